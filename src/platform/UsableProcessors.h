#pragma once

#include <string>

namespace platform {

// The processors this process may run on: the CPU set it was started
// with (taskset, a container's cpuset), lowered to the cgroup's CPU quota
// where one is set (a container given "2 CPUs" on a 16-core host).  Every
// pool and every codec thread count is sized by this, never by the
// machine's count: more threads than usable processors only queue, and
// codecs whose threads spin on each other (VP8's rows) slow down many
// times over.  Read once; at least 1.
int usableProcessors();

// The same reading from the given sources, for tests: the count of the
// affinity mask (0: unknown) and the text of cgroup v2's cpu.max or, for
// cgroup v1, "quota period" from cfs_quota_us and cfs_period_us.
int usableProcessorsFrom(int affinityCount, const std::string& cpuMax, int machineCount);

} // namespace platform
