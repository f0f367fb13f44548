/*
 * Splits a range of rows into contiguous blocks, runs block 0 on the calling thread and the others
 * on threads started for this call, then joins them.
 */
#include "platform/RowBlocks.h"

#include "platform/UsableProcessors.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

int rowBlockThreads(int count, int threads)
{
    if (count <= 0)
        return 0;
    if (threads <= 0)
        threads = usableProcessors();
    return std::min(threads, count);
}

void runRowBlocks(int count, int threads, const std::function<void(int)>& fn)
{
    const int n = rowBlockThreads(count, threads);
    if (n == 0)
        return;
    auto block = [&](int b) {
        // Rows spread as evenly as they go: the first count % n blocks get
        // one row more.
        const int per = count / n, extra = count % n;
        // With 10 rows and 4 threads, per is 2 and extra is 2, giving rows 0-2, 3-5, 6-7 and 8-9.
        const int begin = b * per + std::min(b, extra);
        const int end = begin + per + (b < extra ? 1 : 0);
        for (int y = begin; y < end; ++y)
            fn(y);
    };
    std::vector<std::thread> started;
    std::vector<int> leftOver;
    started.reserve(std::size_t(n));
    for (int b = 1; b < n; ++b) {
        try {
            started.emplace_back(block, b);
        } catch (const std::system_error&) {
            leftOver.push_back(b);
        }
    }
    block(0);
    for (int b : leftOver)
        block(b);
    // The threads use this function's locals by reference, so it must not return before they end.
    for (std::thread& t : started)
        t.join();
}

} // namespace platform
