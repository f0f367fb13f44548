#pragma once

#include "gfx/Parallel.h"
#include "pimage/CFilterParams.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace develop {

// Progress of a denoise stage: positions of 100 over start..end.  Row loops
// run on the render workers (as many as OpenMP may use): a stage makes
// thousands of short loops, and an OpenMP team's join waits for its slowest,
// possibly descheduled, member.  Only the calling thread calls back, and a
// zero answer stops every worker before its next row.
class DenoiseProgress {
public:
    DenoiseProgress(pimage::FilterProgressCallback callback, void* context, double start, double end)
        : callback_(callback), context_(context), start_(start), end_(end)
    {
    }

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // From the calling thread, for a fraction of the range.
    bool report(double fraction)
    {
        if (stopped())
            return false;
        if (callback_ && callback_(context_, position(fraction), 100) == 0)
            stop_.store(true);
        return !stopped();
    }

    // fn(y) for every row; the rows' share of the range is base..base+span.
    // False when stopped (now or before).  Fewer than serialBelow rows run
    // on the calling thread alone.
    template <typename Fn>
    bool rows(int count, Fn&& fn, double base = 0.0, double span = 0.0, int serialBelow = 32)
    {
        if (stopped())
            return false;
        std::atomic<int> done{0};
        double last = -1.0;
        const std::function<bool(int, int)> each = [&](int y, int worker) {
            if (stop_.load(std::memory_order_relaxed))
                return false;
            fn(y);
            const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (callback_ && span > 0 && worker == 0) {
                const double f = base + span * double(finished) / double(count);
                if (f - last >= 0.01) {
                    last = f;
                    if (callback_(context_, position(f), 100) == 0)
                        stop_.store(true);
                }
            }
            return !stop_.load(std::memory_order_relaxed);
        };
        // Small planes (the coarse levels) are not worth waking anyone for.
        const int workers = count < serialBelow ? 1 : gfx::teamSize();
        gfx::runRowChunks(count, workers, 0, each);
        return !stopped();
    }

private:
    std::uint32_t position(double fraction) const
    {
        const double v = (start_ + std::clamp(fraction, 0.0, 1.0) * (end_ - start_)) * 100.0;
        return std::uint32_t(std::clamp(v, 0.0, 100.0));
    }

    pimage::FilterProgressCallback callback_;
    void* context_;
    double start_, end_;
    std::atomic<bool> stop_{false};
};

} // namespace develop
