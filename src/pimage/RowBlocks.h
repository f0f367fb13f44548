#pragma once

#include "gfx/Parallel.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace pimage {

// The team a row loop of this thread may use: the thread's OpenMP team size,
// which band threads lower to their share of the cores.
inline int RowTeamSize()
{
    return gfx::teamSize();
}

// Rows first .. end - 1 on the render layer's row workers (which wait
// passively: a spinning OpenMP team on a loaded machine cost more than its
// rows), in chunks taken in turn; fn(row, worker) returns false to stop, and
// the rows not yet begun are then skipped.  Worker 0 is the calling thread
// and takes the first chunk (so a stop its reports ask for is seen); fn must
// not depend on which worker runs a row except for reporting.  Fewer than
// minimumRows rows stay on the calling thread.  False when stopped; every
// row has been left when it returns.
template <typename Fn>
bool ForEachRowBlock(int first, int end, Fn&& fn, int minimumRows = 16)
{
    const int count = end - first;
    if (count <= 0)
        return true;
    const int team = count >= minimumRows ? RowTeamSize() : 1;
    return gfx::runRowChunks(count, team, 0, [&](int r, int worker) { return bool(fn(first + r, worker)); });
}

// As ForEachRowBlock, with one worker for every four times minimumRows rows
// at most (a small image is not worth waking all cores for) and smaller
// chunks.
template <typename Fn>
bool ForEachRowShared(int first, int end, Fn&& fn, int minimumRows = 16)
{
    const int count = end - first;
    if (count <= 0)
        return true;
    const int team = count >= minimumRows ? std::clamp(count / std::max(1, 4 * minimumRows), 1, RowTeamSize()) : 1;
    const int chunk = std::max(1, count / (team * 8));
    return gfx::runRowChunks(count, team, chunk, [&](int r, int worker) { return bool(fn(first + r, worker)); });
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
