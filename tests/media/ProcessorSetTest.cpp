// The pools and codec thread counts follow the processors the process may
// use: the test program runs itself again with a CPU set of two, and the
// counts there must be those of two processors, not the machine's.
#include "develop/tables/DevelopToneTables.h"
#include "develop/tables/PrepareToneTables.h"
#include "engine/ThreadCounts.h"
#include "gfx/Parallel.h"
#include "media/CMediaDecodeQueue.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CImageFilter.h"
#include "pimage/DIBOperations.h"
#include "platform/RowBlocks.h"
#include "platform/UsableProcessors.h"
#include "plugins/CPlugInManager.h"
#include "plugins/PlugInAbi.h"
#include "plugins/RawFixtures.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <omp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr char kNarrowed[] = "VELMORA_TEST_NARROWED_PROCESSORS";
constexpr char kNarrowedLate[] = "VELMORA_TEST_PROCESSORS_NARROWED_LATE";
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
    EXPECT_EQ(KerboVE::colourGraphThreads(), n);
    EXPECT_EQ(KerboVE::colourGraphThreads(2), std::max(1, n / 2));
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

// An HDR clip's colour graph takes the processors' share of the layers
// converting beside it: all of them alone (a produce converts one layer at
// a time), a share each side by side, never none.
TEST(ProcessorSet, ColourGraphsShareTheProcessorsByTheLayersBesideThem)
{
    const int n = platform::usableProcessors();
    const struct {
        int sideBySide, threads;
    } cases[] = {
        {1, n}, {0, n}, {-3, n}, {2, std::max(1, n / 2)}, {3, std::max(1, n / 3)}, {n, 1}, {n + 1, 1}, {4 * n, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KerboVE::colourGraphThreads(c.sideBySide), c.threads)
            << c.sideBySide << " side by side, " << n << " processors";
}

// The first two processors of the calling thread's set; false when it has
// fewer than four to narrow.
bool firstTwoProcessors(cpu_set_t* whole, cpu_set_t* two)
{
    CPU_ZERO(whole);
    if (sched_getaffinity(0, sizeof *whole, whole) != 0 || CPU_COUNT(whole) < 4)
        return false;
    CPU_ZERO(two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, whole)) {
            CPU_SET(cpu, two);
            ++taken;
        }
    return true;
}

// Runs this program's one test in a child with `variable` set, on the CPU
// set given (nullptr: this thread's); its exit status.
int runChild(const char* test, const char* variable, const cpu_set_t* narrowed)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(variable) + "=2");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = std::string("--gtest_filter=ProcessorSet.") + test;
    char* argv[] = {self.data(), filter.data(), nullptr};

    // The child inherits the mask of the thread that starts it.
    cpu_set_t whole;
    CPU_ZERO(&whole);
    sched_getaffinity(0, sizeof whole, &whole);
    if (narrowed && sched_setaffinity(0, sizeof *narrowed, narrowed) != 0)
        return -1;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data());
    if (narrowed)
        sched_setaffinity(0, sizeof whole, &whole);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProcessorSet, FollowTheAffinityMask)
{
    if (std::getenv(kNarrowed) || std::getenv(kNarrowedLate))
        GTEST_SKIP();
    cpu_set_t whole, two;
    if (!firstTwoProcessors(&whole, &two))
        GTEST_SKIP() << "needs four processors to narrow to two";
    EXPECT_EQ(runChild("CountsInANarrowedProcess", kNarrowed, &two), 0)
        << "the counts in a process on two processors (its output above)";
}

// The team size of an OpenMP team opened on a thread of its own by each of
// the layers that open teams: the render layer's rows, the image core's and
// the develop's loops, and the raw plug-in's decode (LibRaw's and its own).
// Each runs on a fresh thread, whose teams start from the runtime's default
// and not from any other thread's size.
struct WorkerTeams {
    int rows = 0, imageCore = 0, develop = 0, rawPlugIn = 0;
};

// A small camera raw file decoded by the raw plug-in, called as the host
// calls it in process; the calling thread's team size after, 0 when the
// decode failed.
int teamAfterRawDecode(void* plugIn)
{
    const auto open = reinterpret_cast<IDP_OpenImageWFn>(dlsym(plugIn, "IDP_OpenImageW"));
    const auto decode = reinterpret_cast<IDP_PageDecodeFn>(dlsym(plugIn, "IDP_PageDecode"));
    const auto close = reinterpret_cast<IDP_CloseImageFn>(dlsym(plugIn, "IDP_CloseImage"));
    if (!open || !decode || !close)
        return 0;
    const QByteArray dng = DngBytes(BayerPatchFixture(64, 48, 8));
    ImageOpenRecord request{};
    request.data = reinterpret_cast<const std::uint8_t*>(dng.constData());
    request.dataSize = std::uint64_t(dng.size());
    std::uint64_t handle = 0;
    if (open(&request, &handle) != 0)
        return 0;
    PageDecodeRequest page{};
    page.flags = kRequestAllowDeep;
    PageDecodeResult result{};
    const bool decoded = decode(handle, &page, &result) == 0 && result.packedDib;
    std::free(result.packedDib);
    close(handle);
    return decoded ? omp_get_max_threads() : 0;
}

WorkerTeams teamsOnWorkers()
{
    WorkerTeams teams;
    std::thread([&] {
        std::atomic<int> widest{0};
        gfx::parallelRowsWithProgress(
            256, [](int, int) { return true; },
            [&](int) {
                const int n = omp_get_num_threads();
                for (int seen = widest.load(); n > seen && !widest.compare_exchange_weak(seen, n);) {
                }
            });
        teams.rows = widest.load();
    }).join();
    pimage::CreateDIBFactory();
    const pimage::CDIBRef picture = pimage::GetDIBFactoryHandle()->GetDIB(64, 64, 64);
    std::thread([&] {
        pimage::GetAverageGrey64(picture);
        teams.imageCore = omp_get_max_threads();
    }).join();
    std::thread([&] {
        develop::DevelopToneTables tables;
        const double balance[4] = {1, 1, 1, 1};
        develop::BuildLocalExposureTables(tables, balance, 1.0, 1.0, 1.0, 0.0, 65535);
        teams.develop = omp_get_max_threads();
    }).join();
    const QByteArray raw = QByteArray(VELMORA_BIN_DIR "/PlugIns/") + kRawDecoderFileName;
    if (void* plugIn = dlopen(raw.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        std::thread([&] { teams.rawPlugIn = teamAfterRawDecode(plugIn); }).join();
        dlclose(plugIn);
    }
    return teams;
}

// Runs in the child only: its set is narrowed after the OpenMP runtime
// counted the processors, as a cgroup's quota is never counted by it.
TEST(ProcessorSet, TeamsOnWorkerThreadsInANarrowedProcess)
{
    if (!std::getenv(kNarrowedLate))
        GTEST_SKIP() << "run by OpenMpTeamsFollowTheSetOnEveryThread";
    cpu_set_t whole, two;
    ASSERT_TRUE(firstTwoProcessors(&whole, &two));
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    ASSERT_EQ(platform::usableProcessors(), 2) << "read before the set was narrowed";
    ASSERT_GT(omp_get_max_threads(), 2) << "the runtime's own default is the whole set";
    const WorkerTeams teams = teamsOnWorkers();
    EXPECT_EQ(teams.rows, 2) << "the render layer's rows";
    EXPECT_EQ(teams.imageCore, 2) << "the image core's loops";
    EXPECT_EQ(teams.develop, 2) << "the develop's loops";
    EXPECT_EQ(teams.rawPlugIn, 2) << "the raw plug-in's decode";
}

TEST(ProcessorSet, OpenMpTeamsFollowTheSetOnEveryThread)
{
    if (std::getenv(kNarrowed) || std::getenv(kNarrowedLate))
        GTEST_SKIP();
    if (std::getenv("OMP_NUM_THREADS"))
        GTEST_SKIP() << "OMP_NUM_THREADS sizes the teams";
    cpu_set_t whole, two;
    if (!firstTwoProcessors(&whole, &two))
        GTEST_SKIP() << "needs four processors to narrow to two";
    EXPECT_EQ(runChild("TeamsOnWorkerThreadsInANarrowedProcess", kNarrowedLate, nullptr), 0)
        << "the teams on worker threads of a process narrowed to two processors (its output above)";
}

} // namespace
