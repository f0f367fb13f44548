#include "common/ResidentMemory.h"
#include "platform/LargeBlockMemory.h"
#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Only glibc's own allocator has the thresholds; a sanitizer has its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELMORA_GLIBC_ALLOCATOR 1
#include <malloc.h>
#endif

namespace {

#if defined(VELMORA_GLIBC_ALLOCATOR)

// Touched page by page, so that it is resident; the compiler may not drop
// a block it never reads.
char* touchedBlock(std::size_t bytes)
{
    auto* p = static_cast<char*>(std::malloc(bytes));
    if (p)
        std::memset(p, 0x5a, bytes);
    return p;
}

// A process's start as a program's main sees it: a 4K frame freed before
// the call (a library's start-up) has raised glibc's thresholds to its
// size and twice that.  After the call, freed 1080p frames still leave the
// process, and so do the pages of many smaller blocks freed at the top of
// the heap (a decoder's), where the raised trim threshold would keep
// 63 MiB of them.  Exits 0 when all that holds, else says what did not.
[[noreturn]] void checkMemoryGoesBack()
{
    bool ok = true;
    const auto check = [&](bool holds, const char* what, long held, long after) {
        if (!holds)
            std::fprintf(stderr, "%s: %ld KiB held, %ld KiB after the free\n", what, held, after);
        ok = ok && holds;
    };
    const std::size_t uhd = std::size_t(3840) * 2160 * 4, frame = std::size_t(1920) * 1080 * 4;
    std::free(touchedBlock(uhd));
    platform::ReturnLargeBlocksWhenFreed();
    std::free(touchedBlock(uhd));
    for (int round = 0; round < 3; ++round) {
        const std::size_t mappedBefore = mallinfo2().hblkhd;
        char* p = touchedBlock(frame);
        const bool mapped = p && mallinfo2().hblkhd >= mappedBefore + frame;
        const long held = residentKiB();
        std::free(p);
        const long after = residentKiB();
        check(mapped, "a 1080p frame was taken from the heap", held, after);
        check(mallinfo2().hblkhd == mappedBefore, "the frame's mapping stayed", held, after);
        // Other threads may allocate meanwhile, never a frame's worth.
        check(held - after >= long(frame / 1024) - 1024, "the freed frame stayed resident", held, after);
    }
    // 32 MiB in blocks below the threshold: a few may fill holes lower in
    // the heap, the rest come from its top and go back with it. The list
    // is made first: grown among the blocks, it would stand between them
    // and the top, and the blocks below it could not go back.
    std::vector<char*> blocks;
    blocks.reserve(64);
    for (int i = 0; i < 64; ++i)
        blocks.push_back(touchedBlock(512 * 1024));
    const long held = residentKiB();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    const long after = residentKiB();
    check(held - after >= 16 * 1024, "the heap kept its freed top", held, after);
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

bool environmentSetsThresholds()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return platform::UserTunesAllocator(tunables, std::getenv("MALLOC_MMAP_THRESHOLD_"), "mmap_threshold")
           || platform::UserTunesAllocator(tunables, std::getenv("MALLOC_TRIM_THRESHOLD_"), "trim_threshold")
           || platform::UserTunesAllocator(tunables, std::getenv("MALLOC_ARENA_MAX"), "arena_max");
}

// The heaps glibc has made, the main one with them.
int heapCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int heaps = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++heaps;
    std::free(text);
    return heaps;
}

// Threads by the dozen, all alive at once and each taking memory (a
// decoder's for each clip a play opens): they share the heaps, no more of
// them than usable processors, rather than leaving a heap of their own
// behind each with what it keeps free at its top.
[[noreturn]] void checkThreadsShareHeaps()
{
    platform::ReturnLargeBlocksWhenFreed();
    const int processors = platform::usableProcessors();
    const int threads = 4 * processors + 4;
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            char* block = touchedBlock(64 * 1024);
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            allStarted.notify_all();
            allStarted.wait(lock, [&] { return started == threads; });
            lock.unlock();
            std::free(block);
        });
    for (std::thread& t : pool)
        t.join();
    const int heaps = heapCount();
    if (heaps < 1 || heaps > processors)
        std::fprintf(stderr, "%d threads made %d heaps for %d processors\n", threads, heaps, processors);
    std::fflush(stderr);
    std::_Exit(heaps >= 1 && heaps <= processors ? 0 : 1);
}

long pageFaultsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A decoder opened for each file a bin probes takes a few megabytes of
// smaller blocks and frees them all before the next file: after the first
// file they come from the heap again, with no page faulted in anew.
[[noreturn]] void checkWorkingMemoryIsKept()
{
    platform::ReturnLargeBlocksWhenFreed();
    std::vector<char*> blocks;
    blocks.reserve(24);
    long afterFirst = 0;
    for (int file = 0; file < 5; ++file) {
        const long before = pageFaultsSoFar();
        for (int i = 0; i < 24; ++i)
            blocks.push_back(touchedBlock(256 * 1024));
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
        blocks.clear();
        if (file > 0)
            afterFirst += pageFaultsSoFar() - before;
    }
    // 6 MiB a file is 1,536 pages; a heap that gave them back each time
    // faulted them all in again.
    if (afterFirst > 64)
        std::fprintf(stderr, "%ld pages faulted in again over four files\n", afterFirst);
    std::fflush(stderr);
    std::_Exit(afterFirst <= 64 ? 0 : 1);
}
#endif

} // namespace

// Each check in a process of its own: what an earlier test freed into the
// heap would serve its blocks before any threshold is asked.
TEST(LargeBlockMemory, FramesAndLargeFreesGoBackWhileADecodersWorkingMemoryStaysAndThreadsShareHeaps)
{
#if !defined(VELMORA_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    if (environmentSetsThresholds())
        GTEST_SKIP() << "the environment sets the thresholds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkMemoryGoesBack(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(checkWorkingMemoryIsKept(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(checkThreadsShareHeaps(), ::testing::ExitedWithCode(0), "");
#endif
}

// The user's own setting of a tunable wins: the environment's names, in
// GLIBC_TUNABLES or in the old variable.
TEST(LargeBlockMemory, TheUsersTunableIsLeftAsGiven)
{
    const struct {
        const char *tunables, *alias, *name;
        bool given;
    } cases[] = {
        {nullptr, nullptr, "mmap_threshold", false},
        {"", "", "mmap_threshold", false},
        {"glibc.malloc.mmap_threshold=4194304", nullptr, "mmap_threshold", true},
        {"glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=65536", nullptr, "mmap_threshold", true},
        {"glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2", nullptr, "trim_threshold", false},
        {"glibc.malloc.trim_threshold=0", nullptr, "trim_threshold", true},
        {"glibc.malloc.mmap_threshold_x=1", nullptr, "mmap_threshold", false},
        {"glibc.malloc.mmap_thresh=1", nullptr, "mmap_threshold", false},
        {"glibc.malloc.mmap_threshold=", nullptr, "mmap_threshold", false},
        {"glibc.pthread.mmap_threshold=1", nullptr, "mmap_threshold", false},
        {"glibc.malloc.mmap_threshold", nullptr, "mmap_threshold", false},
        {nullptr, "131072", "mmap_threshold", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tunables ? c.tunables : "(unset)") + " / " + (c.alias ? c.alias : "(unset)"));
        EXPECT_EQ(platform::UserTunesAllocator(c.tunables, c.alias, c.name), c.given);
    }
}
