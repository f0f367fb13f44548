#pragma once

#include <atomic>
#include <omp.h>

namespace gfx {

// Row loops: rows 0..count-1 split into one contiguous block per worker
// (static schedule), as every pixel operation of the image core does.
template <typename RowFn>
void parallelRows(int count, RowFn&& fn)
{
    if (count <= 0)
        return;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < count; ++y)
        fn(y);
}

// The same with a progress callback that only the first worker calls; a zero
// answer sets a shared stop flag that makes every worker skip its remaining
// rows.  Returns false when stopped.
template <typename RowFn, typename Progress>
bool parallelRowsWithProgress(int count, Progress&& progress, RowFn&& fn)
{
    std::atomic<bool> stop{false};
    if (count <= 0)
        return true;
#pragma omp parallel
    {
        const int threads = omp_get_num_threads();
        const int id = omp_get_thread_num();
        const int per = count / threads;
        const int extra = count % threads;
        const int begin = id * per + (id < extra ? id : extra);
        const int end = begin + per + (id < extra ? 1 : 0);
        for (int y = begin; y < end; ++y) {
            if (stop.load(std::memory_order_relaxed))
                break;
            fn(y);
            if (id == 0 && !progress(y, count))
                stop.store(true, std::memory_order_relaxed);
        }
    }
    return !stop.load();
}

// Number of workers the row loops use; 0 restores the default (all cores).
void setWorkerCount(int count);
int workerCount();

} // namespace gfx
