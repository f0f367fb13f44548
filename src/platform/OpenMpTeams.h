#pragma once

// OpenMP team sizes that follow the processors the process may use, for
// every thread.  Header-only, for the code with OpenMP loops of its own that
// cannot link the platform library (the raw plug-in compiles
// UsableProcessors.cpp in); the render layer's Parallel.h comes here too.

#include "platform/UsableProcessors.h"

#include <omp.h>

#include <cstdlib>
#include <thread>

namespace platform {

// What a thread's teams take until it sets a size: the runtime's default,
// counted once at its start.  Read on a thread of its own, since the
// calling thread may have set a size of its own already.
inline int openMpDefaultTeamSize()
{
    static const int size = [] {
        int n = 0;
        std::thread([&n] { n = omp_get_max_threads(); }).join();
        return n;
    }();
    return size;
}

// Sizes the calling thread's OpenMP teams by the processors the process
// may use, once per thread, before its first team.  A thread's teams start
// from the runtime's default, not from the size another thread set; and
// the runtime knows no cgroup quota nor a CPU set narrowed after it
// started.  A size the thread set for itself (omp_set_num_threads) stands,
// and so does OMP_NUM_THREADS.  Any thread.
inline void followUsableProcessorsInOpenMp()
{
    static thread_local bool followed = false;
    if (followed)
        return;
    followed = true;
    static const bool told = [] {
        const char* size = std::getenv("OMP_NUM_THREADS");
        return size && *size;
    }();
    if (!told && omp_get_max_threads() == openMpDefaultTeamSize() && usableProcessors() != openMpDefaultTeamSize())
        omp_set_num_threads(usableProcessors());
}

} // namespace platform
