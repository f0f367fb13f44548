// The pools and codec thread counts follow the processors the process may
// use: the test program runs itself again with a CPU set of two, and the
// counts there must be those of two processors, not the machine's.
#include "engine/ThreadCounts.h"
#include "gfx/Parallel.h"
#include "media/CMediaDecodeQueue.h"
#include "pimage/CImageFilter.h"
#include "platform/RowBlocks.h"
#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>

#include <omp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kNarrowed[] = "VELMORA_TEST_NARROWED_PROCESSORS";
// Decoded 8-bit 4:2:0 pictures.
constexpr std::int64_t kHdPicture = std::int64_t(1920) * 1080 * 3 / 2;
constexpr std::int64_t kUhdPicture = std::int64_t(3840) * 2160 * 3 / 2;

// Runs in the child only, under the narrowed set.
TEST(ProcessorSet, CountsInANarrowedProcess)
{
    const char* narrowed = std::getenv(kNarrowed);
    if (!narrowed)
        GTEST_SKIP() << "run by FollowTheAffinityMask";
    const int n = platform::usableProcessors();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, std::atoi(narrowed));

    EXPECT_EQ(gfx::workerCount(), n);
    // OpenMP's own team follows the mask unless OMP_NUM_THREADS says how
    // many (the sanitized pass runs its teams on one thread).
    if (!std::getenv("OMP_NUM_THREADS")) {
        EXPECT_EQ(omp_get_max_threads(), n);
    }
    EXPECT_EQ(pimage::CImageFilter::ProcessorCount(), n);
    EXPECT_EQ(platform::rowBlockThreads(1000, 0), n);
    EXPECT_EQ(CMediaDecodeQueue::DefaultWorkerCount(), std::max(1, n / 2));

    EXPECT_EQ(KerboVE::encoderThreadCount("libvpx", false, 30), std::max(1, n / 2));
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30), std::max(1, n * 3 / 2));
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", true, 60), std::min(n, 4));
    EXPECT_EQ(KerboVE::encoderThreadCount("libx265", true, 30), n);
    EXPECT_EQ(KerboVE::encoderThreadCount("mpeg4", false, 30), n);
    EXPECT_EQ(KerboVE::x265PoolThreads(), n);
    EXPECT_EQ(KerboVE::cellDecoderThreads(), n);
    EXPECT_EQ(KerboVE::conversionThreads(3840, 2160), n);
    EXPECT_EQ(KerboVE::layerDecoderThreads(kHdPicture, 1), n);
    EXPECT_EQ(KerboVE::layerDecoderThreads(kUhdPicture, 1), std::min(n, 3));
}

// A layer's decoder takes threads by its pictures' size and the layers
// decoding beside it: an HD layer alone as many as the processors allow
// (at most eight), 4K and larger three, several HD layers a share each.
TEST(ProcessorSet, LayerDecodersTakeThreadsByPictureSizeAndLayers)
{
    const int n = platform::usableProcessors();
    const struct {
        std::int64_t picture;
        int layers, threads;
    } cases[] = {
        {kHdPicture, 1, std::min(n, 8)},
        {kHdPicture, 0, std::min(n, 8)},
        {kUhdPicture, 1, std::min(n, 3)},
        {kUhdPicture * 4, 1, std::min(n, 3)},
        {kHdPicture, 4, std::max(std::min(n, 3), std::clamp(n / 4, 1, 8))},
        {kHdPicture * 2, 1, std::min(n, 6)}, // 10-bit HD: twice the bytes a frame
        {0, 1, std::min(n, 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KerboVE::layerDecoderThreads(c.picture, c.layers), c.threads)
            << c.picture << " bytes a picture, " << c.layers << " layers, " << n << " processors";
}

TEST(ProcessorSet, FollowTheAffinityMask)
{
    if (std::getenv(kNarrowed))
        GTEST_SKIP();
    cpu_set_t whole;
    CPU_ZERO(&whole);
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    if (CPU_COUNT(&whole) < 4)
        GTEST_SKIP() << "needs four processors to narrow to two";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &whole)) {
            CPU_SET(cpu, &two);
            ++taken;
        }

    // The child inherits the mask of the thread that starts it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kNarrowed) + "=2");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=ProcessorSet.CountsInANarrowedProcess";
    char* argv[] = {self.data(), filter.data(), nullptr};

    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data());
    ASSERT_EQ(sched_setaffinity(0, sizeof whole, &whole), 0);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the counts in a process on two processors (its output above)";
}

} // namespace
