/*
 * Checks two ways of spreading rows over threads. The first gives each thread one contiguous block
 * and calls back per row; the second hands out fixed-size blocks as begin and end, end excluded,
 * and may be called from several threads at once. Both must run each row exactly once and make no
 * call for a zero or negative count. The callbacks record what ran and on which thread, and the
 * checks follow once the calls have returned.
 */
#include "platform/RowBlocks.h"
#include "platform/SharedRowPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

// Every row runs once; each thread gets one contiguous block, the caller
// the first; blocks differ by at most one row; never more threads than rows.
TEST(RowBlocks, OneContiguousBlockPerThreadAndEveryRowOnce)
{
    const struct {
        // The expected thread count is the smaller of rows and threads: 2 rows on 8 threads use 2.
        int count, threads, used;
    } cases[] = {{10, 3, 3}, {2, 8, 2}, {1, 4, 1}, {17, 1, 1}, {100, 16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows on " + std::to_string(c.threads));
        EXPECT_EQ(platform::rowBlockThreads(c.count, c.threads), c.used);
        std::mutex m; // guards byThread and runs
        std::map<std::thread::id, std::vector<int>> byThread;
        std::vector<int> runs(std::size_t(c.count), 0);
        platform::runRowBlocks(c.count, c.threads, [&](int y) {
            std::lock_guard<std::mutex> lock(m);
            byThread[std::this_thread::get_id()].push_back(y);
            ++runs[std::size_t(y)];
        });
        for (int n : runs)
            EXPECT_EQ(n, 1);
        EXPECT_EQ(int(byThread.size()), c.used);
        ASSERT_TRUE(byThread.count(std::this_thread::get_id()));
        // Row 0 at the front shows that the caller took the first block.
        EXPECT_EQ(byThread[std::this_thread::get_id()].front(), 0);
        size_t smallest = size_t(c.count), largest = 0;
        for (const auto& [id, rows] : byThread) {
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_EQ(rows[i], rows[i - 1] + 1);
            smallest = std::min(smallest, rows.size());
            largest = std::max(largest, rows.size());
        }
        // For example, 10 rows on 3 threads split into 4, 3 and 3; 100 on 16 give blocks of 6 or
        // 7.
        EXPECT_LE(largest - smallest, 1u);
    }
    int calls = 0;
    platform::runRowBlocks(0, 4, [&](int) { ++calls; });
    platform::runRowBlocks(-2, 4, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Zero requested threads must still yield at least one.
    EXPECT_GE(platform::rowBlockThreads(1000, 0), 1);
}

// The shared pool: every row once, in blocks of the size asked (the last
// one short), from several callers at once; one thread or one block stays
// on the caller.
TEST(SharedRowBlocks, EveryRowOnceInWholeBlocksFromSeveralCallersAtOnce)
{
    const struct {
        // The counts cover a short last block (1080 in 32s leaves 24), a single block shorter than
        // the size (5 in 8s), and a last block of one row (33 in 32s).
        int count, block, threads;
    } cases[] = {{1080, 32, 2}, {1000, 7, 4}, {5, 8, 4}, {64, 1, 0}, {33, 32, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows in blocks of " + std::to_string(c.block));
        constexpr int kCallers = 4, kRounds = 20;
        // Each caller has its own tally, so a row run for the wrong caller shows up. Atomics
        // cannot be copied, hence the vectors built at full size and moved in.
        std::vector<std::vector<std::atomic<int>>> runs(kCallers);
        for (auto& r : runs)
            r = std::vector<std::atomic<int>>(std::size_t(c.count));
        std::atomic<int> misplaced{0};
        std::vector<std::thread> callers;
        for (int k = 0; k < kCallers; ++k)
            callers.emplace_back([&, k] {
                for (int round = 0; round < kRounds; ++round)
                    platform::runSharedRowBlocks(c.count, c.block, c.threads, [&](int begin, int end) {
                        // A block must start on a multiple of the size, not exceed it, and be
                        // short only at the end: with 33 rows in 32s, 32 to 33 passes because its
                        // end is the count.
                        if (begin % c.block != 0 || end - begin > c.block || (end - begin < c.block && end != c.count))
                            ++misplaced;
                        for (int y = begin; y < end; ++y)
                            ++runs[std::size_t(k)][std::size_t(y)];
                    });
            });
        for (auto& t : callers)
            t.join();
        EXPECT_EQ(misplaced.load(), 0);
        // Fewer than kRounds means a lost row, more means a repeated one.
        for (const auto& r : runs)
            for (const auto& n : r)
                ASSERT_EQ(n.load(), kRounds);
    }

    int calls = 0;
    platform::runSharedRowBlocks(0, 8, 4, [&](int, int) { ++calls; });
    platform::runSharedRowBlocks(-3, 8, 4, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    // The first case allows one thread; the second has 8, but its 10 rows fit in one block of 64,
    // so nothing is left to share.
    for (const auto& [count, block, threads] : {std::tuple{100, 10, 1}, std::tuple{10, 64, 8}}) {
        std::set<std::thread::id> ran;
        // The set has no lock because each call is expected on this thread.
        platform::runSharedRowBlocks(count, block, threads, [&](int, int) { ran.insert(std::this_thread::get_id()); });
        EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()}) << count << " rows, " << threads;
    }
}
