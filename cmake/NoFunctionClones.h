// Force-included by the ThreadSanitizer build (see CMakeLists.txt): every
// function with clones becomes its plain version.
#define target_clones(...) unused
