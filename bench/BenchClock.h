#pragma once
// Clocks and settings the benchmark drivers share.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <dirent.h>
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

// Seconds the process's threads (those alive now) have spent runnable but
// waiting for a processor, from /proc/self/task/*/schedstat (-1 when the
// kernel keeps no such count).  On a shared machine a bench's wall time
// follows it where its processor time stays put.
inline double runnableWaitSeconds()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    double waited = 0;
    bool any = false;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/schedstat", task->d_name);
        if (std::FILE* f = std::fopen(path, "r")) {
            unsigned long long ran = 0, wait = 0;
            if (std::fscanf(f, "%llu %llu", &ran, &wait) == 2) {
                waited += double(wait) / 1e9;
                any = true;
            }
            std::fclose(f);
        }
    }
    closedir(tasks);
    return any ? waited : -1;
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
