#include "platform/RowBlocks.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Every row runs once; each thread gets one contiguous block, the caller
// the first; blocks differ by at most one row; never more threads than rows.
TEST(RowBlocks, OneContiguousBlockPerThreadAndEveryRowOnce)
{
    const struct {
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
        EXPECT_EQ(byThread[std::this_thread::get_id()].front(), 0);
        size_t smallest = size_t(c.count), largest = 0;
        for (const auto& [id, rows] : byThread) {
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_EQ(rows[i], rows[i - 1] + 1);
            smallest = std::min(smallest, rows.size());
            largest = std::max(largest, rows.size());
        }
        EXPECT_LE(largest - smallest, 1u);
    }
    int calls = 0;
    platform::runRowBlocks(0, 4, [&](int) { ++calls; });
    platform::runRowBlocks(-2, 4, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_GE(platform::rowBlockThreads(1000, 0), 1);
}
