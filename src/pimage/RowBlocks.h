#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace pimage {

// Rows first .. end - 1 split into one contiguous block per OpenMP worker;
// fn(row, worker) returns false to stop, and every worker then skips its
// remaining rows.  False when stopped.  The team is joined before return.
template <typename Fn>
bool ForEachRowBlock(int first, int end, Fn&& fn, int minimumRows = 16)
{
    const int count = end - first;
    if (count <= 0)
        return true;
    std::atomic<int> run{1};
#pragma omp parallel if (count >= minimumRows)
    {
        const int threads = omp_get_num_threads(), id = omp_get_thread_num();
        const int per = count / threads, extra = count % threads;
        const int begin = first + id * per + std::min(id, extra);
        const int stop = begin + per + (id < extra ? 1 : 0);
        for (int r = begin; r < stop; ++r) {
            if (!run.load(std::memory_order_relaxed))
                break;
            if (!fn(r, id))
                run.store(0, std::memory_order_relaxed);
        }
    }
    return run.load() != 0;
}

// As ForEachRowBlock, but the rows are handed out in small chunks to
// whichever worker is free, so that a worker the system holds back does not
// keep the others waiting, and the team has one worker for every four times
// minimumRows rows at most (a small image is not worth a team of all cores).
// Worker 0 always takes the first chunk (so a stop its reports ask for is
// seen); fn must not depend on which worker runs a row except for reporting.
template <typename Fn>
bool ForEachRowShared(int first, int end, Fn&& fn, int minimumRows = 16)
{
    const int count = end - first;
    if (count <= 0)
        return true;
    std::atomic<int> run{1};
    std::atomic<int> next{0};
    const int team = std::clamp(count / std::max(1, 4 * minimumRows), 1, std::max(1, omp_get_max_threads()));
#pragma omp parallel if (count >= minimumRows) num_threads(team)
    {
        const int threads = omp_get_num_threads(), id = omp_get_thread_num();
        const int chunk = std::max(1, count / (threads * 8));
        const int chunks = (count + chunk - 1) / chunk;
        // Chunk 0 is worker 0's; the others are taken in turn from 1 on.
        for (int c = id == 0 ? 0 : next.fetch_add(1) + 1; c < chunks;
             c = next.fetch_add(1) + 1) {
            const int stop = std::min(count, (c + 1) * chunk);
            for (int r = first + c * chunk; r < first + stop; ++r) {
                if (!run.load(std::memory_order_relaxed))
                    break;
                if (!fn(r, id))
                    run.store(0, std::memory_order_relaxed);
            }
            if (!run.load(std::memory_order_relaxed))
                break;
        }
    }
    return run.load() != 0;
}

// The row count below which a loop over rows of this width stays on the
// calling thread: waking a team for a small image costs more than its rows
// (a team's join waits for its slowest member on a loaded machine).
inline int SerialBelowRows(int width)
{
    const long long pixels = 1 << 15;
    return width <= 0 ? 1 << 30 : int(std::min<long long>(pixels / width + 1, 1 << 30));
}

} // namespace pimage
