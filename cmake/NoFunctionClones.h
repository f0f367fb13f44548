// Force-included by the ThreadSanitizer and the fuzz builds (see
// CMakeLists.txt): every function with clones becomes its plain version.
#define target_clones(...) unused
