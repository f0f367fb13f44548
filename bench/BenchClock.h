#pragma once
// Clocks and settings the benchmark drivers share.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace bench {

// CPU seconds of RUSAGE_SELF or RUSAGE_CHILDREN, user and system.
inline double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The machines are shared: figures are printed beside the load.
inline double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The process's resident memory now, in KiB (-1 when unknown).
inline long residentKiB()
{
    long kib = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kib = std::strtol(line + 6, nullptr, 10);
        std::fclose(f);
    }
    return kib;
}

// The positive whole number in the environment variable, or `fallback`.
inline int envInt(const char* name, int fallback)
{
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

// VELMORA_BENCH_SECONDS, or `fallback` when unset or below `least`.
inline double benchSeconds(double fallback, double least)
{
    const char* s = std::getenv("VELMORA_BENCH_SECONDS");
    const double v = s ? std::atof(s) : fallback;
    return v >= least ? v : fallback;
}

// The shortest of three timings, ours and the reference taking turns in
// the caller; -1 as soon as one fails.
inline double best(const std::function<double()>& timing)
{
    double shortest = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = timing();
        if (t < 0)
            return -1;
        shortest = shortest < 0 ? t : std::min(shortest, t);
    }
    return shortest;
}

} // namespace bench
