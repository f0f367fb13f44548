#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

struct ProcessorCase { int affinity; const char* cpuMax; int machine; int expected; };
const ProcessorCase kProcessorCases[] = {
    {4, "", 15, 4},                 // taskset -c 0-3
    {0, "", 15, 15},                // no mask read: the machine's count
    {15, "max 100000", 15, 15},     // cgroup v2 without a quota
    {15, "200000 100000", 15, 2},   // a container given two processors
    {15, "150000 100000", 15, 2},   // one and a half: two threads
    {15, "50000 100000", 15, 1},    // half a processor still runs one
    {3, "800000 100000", 15, 3},    // the mask is the tighter bound
    {8, "-1 100000", 15, 8},        // cgroup v1 without a quota
    {8, "garbage", 15, 8},
    {0, "", 0, 1},                  // nothing known: one
};

TEST(UsableProcessors, FollowsTheMaskAndTheQuota)
{
    for (const auto& c : kProcessorCases)
        EXPECT_EQ(platform::usableProcessorsFrom(c.affinity, c.cpuMax, c.machine), c.expected)
            << c.affinity << " / " << c.cpuMax;
}

TEST(UsableProcessors, IsAtMostTheProcessMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_GE(platform::usableProcessors(), 1);
    EXPECT_LE(platform::usableProcessors(), CPU_COUNT(&set));
}

} // namespace
