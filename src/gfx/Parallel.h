#pragma once

#include <atomic>
#include <functional>
#include <omp.h>

namespace gfx {

// Runs fn(y) for rows 0..count-1 on the render workers and the calling
// thread, in chunks taken in turn.  The caller waits only for the rows, never
// for a worker that has not woken: on a loaded machine an OpenMP team's join
// waits for its slowest (descheduled) member, which made more workers slower
// than one.  A call made while the workers are busy (from another thread, or
// from inside a row) runs its rows on the calling thread, and so does a
// batch too small to be worth waking anyone for: the caller runs the first
// chunk before any worker is woken, and wakes only as many as the rest is
// worth (runRowChunks wakes its workers at once, as before).
void runRows(int count, const std::function<void(int)>& fn);

// Rows 0..count-1 in chunks of `chunk` rows (0: a few chunks per worker) on
// at most `workers` threads, the caller included.  fn(row, worker) returns
// false to stop: rows not yet begun are then skipped.  worker is 0 on the
// calling thread, which always runs the first chunk, and a pool thread's own
// number otherwise.  Workers wait on conditions, never spinning, and the
// caller waits only for the rows.  False when stopped.
bool runRowChunks(int count, int workers, int chunk, const std::function<bool(int, int)>& fn);

template <typename RowFn>
void parallelRows(int count, RowFn&& fn)
{
    if (count <= 0)
        return;
    runRows(count, std::function<void(int)>(std::ref(fn)));
}

// For passes bound by memory rather than arithmetic (fills, copies, scans):
// a few threads already take all the bandwidth, and waking the others only
// costs their switches.
template <typename RowFn>
void parallelMemoryRows(int count, RowFn&& fn)
{
    if (count <= 0)
        return;
    const std::function<bool(int, int)> each = [&fn](int y, int) {
        fn(y);
        return true;
    };
    runRowChunks(count, 4, 0, each);
}

// Sizes the calling thread's OpenMP teams by the processors the process
// may use, once per thread, before its first team.  A thread's teams start
// from the runtime's default, counted once at start, not from the size
// another thread set; and the runtime knows no cgroup quota nor a CPU set
// narrowed after it started.  A size the thread set for itself
// (omp_set_num_threads) stands, and so does OMP_NUM_THREADS.  Every
// parallel region of the render layer, the image core and the develop
// calls this first; any thread.
void followUsableProcessors();
// The calling thread's next team size, after followUsableProcessors().
int teamSize();

// Rows split into one contiguous block per OpenMP worker, as the image core's
// pixel operations with progress do: only the first worker calls progress,
// and a zero answer sets a shared stop flag that makes every worker skip its
// remaining rows.  Returns false when stopped.
template <typename RowFn, typename Progress>
bool parallelRowsWithProgress(int count, Progress&& progress, RowFn&& fn)
{
    std::atomic<bool> stop{false};
    if (count <= 0)
        return true;
    followUsableProcessors();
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

// Number of workers both kinds of row loop use, the caller included, and
// the OpenMP team size of the calling thread; 0 restores the default (the
// processors this process may use).
void setWorkerCount(int count);
int workerCount();

// Sizes the calling thread's OpenMP teams by the processors the process may
// use: OpenMP counts the CPU set by itself, but not a cgroup's quota.  The
// size is the calling thread's own; the programs call this at start.
void sizeOpenMpTeams();

} // namespace gfx
