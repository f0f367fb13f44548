#include "platform/UsableProcessors.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>

namespace platform {

namespace {

std::string readSmallFile(const char* path)
{
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    return line;
}

// The quota a cgroup grants, in processors, or 0 where none is set.
double quotaProcessors(const std::string& cpuMax)
{
    std::istringstream in(cpuMax);
    in.imbue(std::locale::classic());
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    long long q = 0;
    try {
        q = std::stoll(quota);
    } catch (...) {
        return 0;
    }
    return q > 0 ? double(q) / double(period) : 0;
}

std::string cgroupCpuMax()
{
    // cgroup v2 first; v1's two files are joined into the same form.
    std::string v2 = readSmallFile("/sys/fs/cgroup/cpu.max");
    if (!v2.empty())
        return v2;
    const std::string quota = readSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const std::string period = readSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (quota.empty() || period.empty())
        return {};
    return quota + " " + period;
}

int affinityCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

} // namespace

int usableProcessorsFrom(int affinity, const std::string& cpuMax, int machineCount)
{
    int n = affinity > 0 ? affinity : std::max(1, machineCount);
    const double quota = quotaProcessors(cpuMax);
    // A quota of 1.5 processors runs two threads at three quarters each
    // better than one: round up.
    if (quota > 0)
        n = std::min(n, int(std::ceil(quota - 1e-9)));
    return std::max(1, n);
}

int usableProcessors()
{
    static const int count =
        usableProcessorsFrom(affinityCount(), cgroupCpuMax(), int(std::thread::hardware_concurrency()));
    return count;
}

} // namespace platform
