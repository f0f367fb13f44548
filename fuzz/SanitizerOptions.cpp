// Options every fuzz target's sanitizers start with (the environment's
// ASAN_OPTIONS still add to them and override them).
//
// intercept_tls_get_addr=0: the sanitizer runtime then takes the thread-
// local blocks of libraries loaded at run time (a plug-in's) from what it
// finds beside each thread, not from its own record of __tls_get_addr.
// That record misreads this C library's table of such blocks: at exit the
// leak check's tracer read a block at a made-up address, faulted, and the
// run ended with exit code 1 after every input that reached a plug-in.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
