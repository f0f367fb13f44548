// Options every fuzz target's sanitizers start with (the environment's
// ASAN_OPTIONS still add to them and override them).
//
// intercept_tls_get_addr=0: the sanitizer runtime then takes the thread-
// local blocks of libraries loaded at run time (a plug-in's) from what it
// finds beside each thread, not from its own record of __tls_get_addr.
// That record misreads this C library's table of such blocks: at exit the
// leak check's tracer read a block at a made-up address, faulted, and the
// run ended with exit code 1 after every input that reached a plug-in.
//
// fast_unwind_on_malloc=0 (targets built with VELMORA_FUZZ_EXACT_MALLOC_STACKS):
// the call stack of every allocation is walked by the unwind tables, not by
// frame pointers.  The JSON library and Qt come without frame pointers, so
// the quick walk through them reads stray stack words as return addresses:
// nearly every allocation they make was recorded as a call stack never seen
// before, and the record of stacks, which is never freed, grew without end
// (the text-style, caption and JSON preset targets past 1 GB with 25 MB of
// live heap).  The exact walk costs those targets four fifths of their speed.
extern "C" const char* __asan_default_options()
{
#ifdef VELMORA_FUZZ_EXACT_MALLOC_STACKS
    return "intercept_tls_get_addr=0:fast_unwind_on_malloc=0";
#else
    return "intercept_tls_get_addr=0";
#endif
}
