#pragma once

// Included by the test programs' main files only.
//
// QProcess starts its child with vfork semantics (clone with CLONE_VM and
// CLONE_VFORK): until the exec the child runs in the parent's memory and on
// the starting thread's own thread-local state, which under the thread
// sanitizer is that thread's clock and lock set.  What the child's libc
// calls do to it stays behind, and from then on the sanitizer no longer
// sees that thread's locks: every hand-over it makes is reported as a race.
// In the sanitized build the test programs start children as a fork
// instead, whose copy of the state is the child's own.  The child still
// reports a failed start through QProcess's pipe, so nothing else changes.
#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
