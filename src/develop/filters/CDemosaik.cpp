#include "develop/filters/CDemosaik.h"

#include "develop/filters/BayerRowsAvx2.h"
#include "develop/filters/CDemosaikDuplicateRows.h"
#include "develop/filters/CDemosaikXTrans.h"
#include "develop/filters/DemosaicSteps.h"
#include "develop/filters/SharedOpenCLContext.h"

#include "core/DebugTrace.h"
#include "platform/Trace.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <memory>
#include <tuple>
#include <omp.h>
#include <type_traits>
#include <utility>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;
using pimage::CDemosaikParams;

namespace {

using namespace demosaic_steps;

// A 2 x 2 layout of one red, one blue and two greens on a diagonal: every
// red or blue has greens beside, above and below it and the other colour
// on its diagonals, which the wide row steps take as given.
bool isBayer(std::uint32_t pattern)
{
    int at[2][2];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c) {
            const int f = CDemosaik::ColorAt(pattern, r, c);
            if (r < 2)
                at[r][c] = f;
            else if (f != at[r & 1][c])
                return false;
        }
    const bool greens = (at[0][0] == 1 && at[1][1] == 1) || (at[0][1] == 1 && at[1][0] == 1);
    const int a = at[0][0] == 1 ? at[0][1] : at[0][0], b = at[1][0] == 1 ? at[1][1] : at[1][0];
    return greens && ((a == 0 && b == 2) || (a == 2 && b == 0));
}

// How far up each stage of a band runs behind the one before it: the
// farthest any stage reads from its row.
constexpr int kStageLag = 2;
constexpr int kMostStages = 10;
// Rows each stage of a band takes in turn: a strip's rows and planes stay
// in the worker's caches from one stage to the next.
constexpr int kStripRows = 16;
static_assert(kStripRows >= 2 * kStageLag, "a strip's stage reads only the strip before it");
// A band's stages also go over the rows beyond its edges, up to a dozen
// on each side, so bands are cut no thinner than a few times that; two a
// worker let one that was descheduled hold up only half its share.
constexpr int kLeastBandRows = 64;
constexpr int kBandsPerWorker = 2;
// Rows of a band's difference planes in use at once: a strip, and the
// rows the plane-reading stages lag behind the green one.
constexpr int kRingRows = kStripRows + kStageLag * kMostStages + 4;

} // namespace

CDemosaik::CDemosaik()
{
    SetClassDefaults(*pimage::FindFilterClass("CDemosaik"));
    supportedFormats = {pimage::PF_RGBA64};
    alphaMode = 1;
}

CDemosaik::~CDemosaik() = default;

bool CDemosaik::CanUseOpenCL(const CFilterParams* params) const
{
    const auto* p = ParamsAs<CDemosaikParams>(params);
    return p && std::uint32_t(p->method) != kPattern6x6;
}

CDIBRef CDemosaik::RunOpenCL(const CDIBRef&, const CFilterParams*, bool*)
{
    // Without a shared context the fallback flag stays as it is.
    return CDIBRef();
}

// Rows run on the render layer's workers and the calling thread, which
// alone reports progress, from `from` to `to` of the chain's share of the
// range: a stage is a short loop, and an OpenMP team's join waits for its
// slowest, possibly descheduled, member (on a loaded machine more threads
// were no faster than one).  The rows of a stage are independent, so the
// order they run in changes nothing.
template <typename RowFn>
bool CDemosaik::runStage(int first, int end, double from, double to, RowFn&& fn)
{
    if (end <= first)
        return true;
    std::atomic<int> counter{0};
    std::atomic<bool> stop{false};
    const pimage::FilterProgressCallback callback = params_->progressCallback;
    void* context = params_->progressContext;
    const double start = params_->progressStart;
    const double span = params_->progressEnd - params_->progressStart;
    const int count = end - first;
    const std::function<bool(int, int)> each = [&](int i, int worker) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        fn(first + i);
        const int done = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (callback && worker == 0) {
            const double at = from + (to - from) * double(done) / double(count);
            const double value = std::round((at * span + start) * 100.0);
            const int v = std::isfinite(value) ? int(std::clamp(value, -2e9, 2e9)) : 0;
            if (callback(context, std::uint32_t(std::max(0, v)), 100) == 0)
                stop.store(true, std::memory_order_relaxed);
        }
        return !stop.load(std::memory_order_relaxed);
    };
    gfx::runRowChunks(count, count >= 32 ? gfx::teamSize() : 1, 0, each);
    return !stop.load();
}

CDIBRef CDemosaik::Run(const CDIBRef& source, const CFilterParams* params)
{
    DeltaTimer timer(QStringLiteral("CDemosaik::Run"));
    const auto* p = ParamsAs<CDemosaikParams>(params);
    if (!p || source.IsEmpty() || source->GetPixelFormat() != pimage::PF_RGBA64)
        return CDIBRef();
    params_ = p;
    height_ = source->GetHeight();
    width_ = source->GetWidth();
    pattern_ = std::uint32_t(p->method);

    auto fail = [this](const char* why) {
        if (why)
            platform::traceWarning(QStringLiteral("demosaic: %1").arg(QLatin1String(why)));
        rows_ = {};
        working_ = CDIBRef();
        params_ = nullptr;
        return CDIBRef();
    };

    // The 6 x 6 pattern takes its own road whatever the row steps.
    if ((p->binX > 1 || p->binY > 1) && pattern_ != kPattern6x6) {
        fail(nullptr);
        return CDemosaikDuplicateRows::Run(source, *p);
    }
    if (pattern_ == 0)
        return fail(nullptr);

    // The source is the caller's (often cached) mosaic: only inPlace lets
    // the stages write into it.
    if (p->inPlace)
        working_ = source;
    else {
        working_ = pimage::GetDIBFactoryHandle()->CopyDIB(source);
        if (working_.IsEmpty())
            return fail("no memory for the working copy");
    }
    width_ = working_->GetWidth();
    height_ = working_->GetHeight();
    // Only a Bayer layout's stages have rows that read nothing their own
    // stage writes, which the bands running side by side need.
    bandWorkers_ = isBayer(pattern_) ? gfx::teamSize() : 1;
    try {
        rows_.resize(std::size_t(height_));
    } catch (const std::bad_alloc&) {
        return fail("no memory for the row table");
    }
    for (int r = 0; r < height_; ++r)
        rows_[std::size_t(r)] = reinterpret_cast<std::uint16_t*>(working_->GetRow(r));
    top_ = 0;
    bottom_ = height_;

    if (p->applyChannelGains) {
        for (int k = 0; k < 3; ++k)
            if (!validMultiplier(p->channelGains[std::size_t(k)]))
                return fail("channel multipliers must be positive numbers");
    }
    bool done;
    if (pattern_ == kPattern6x6) {
        done = demosaicPattern6x6((source->GetUserFlags() & kDemosaicedFlag) != 0);
    } else {
        if (p->noFastPath || p->colorCount != 3)
            return fail(nullptr);
        bool quick = false;
        int medianSize = 3;
        switch (p->variant) {
        case 0: quick = true; break;
        case 1: break;
        case 2: medianSize = 5; break;
        default: return fail("unknown quality");
        }
        done = runChain(quick, medianSize);
    }
    if (!done) {
        if (p->inPlace)
            source->AddUserFlags(kDemosaicIncompleteFlag);
        return fail(nullptr);
    }
    CDIBRef result = working_;
    rows_ = {};
    params_ = nullptr;
    return result;
}

bool CDemosaik::demosaicPattern6x6(bool alreadyDemosaiced)
{
    // An image the develop engine already demosaiced passes untouched.
    if (alreadyDemosaiced)
        return true;
    const auto& layout = params_->layout6x6;
    bool own = false;
    for (const auto& row : layout)
        for (std::uint8_t colour : row)
            own = own || colour != 0;
    return colorBalance()
           && CPattern6x6Demosaic::Run(rows_.data(), width_, height_, params_->progressCallback,
                                       params_->progressContext, params_->progressStart, params_->progressEnd, 0,
                                       own ? &layout : nullptr)
           && inverseColorBalance();
}

// The picture is cut into bands that run side by side and never wait for
// one another: each stage of a band also goes over the rows beyond the
// band's edges that the later stages read (as many as their reaches add
// up to), working on copies of those rows taken before any band begins.
// Within a band the stages take its rows a strip at a time, each kStageLag
// rows above the one before it: a stage's predecessors are final where it
// reads and its successors have not yet changed them.  So every row a band
// owns sees what it saw when every stage went over the whole picture in
// row order, whatever the bands.
bool CDemosaik::runChain(bool quick, int medianSize)
{
    const bool wide = isBayer(pattern_) && bayer_rows::Available();
    const int h = height_, w = width_;
    // reach: how many rows from its own a stage reads.
    struct Step {
        int first, end;
        void (Band::*row)(int);
        int reach;
    };
    std::vector<Step> steps;
    if (params_->applyChannelGains) {
        setUpGains();
        steps.push_back({top_, bottom_, nullptr, 0});
    }
    // Rows outside the green stage's range only have their entries cleared.
    steps.push_back({top_, bottom_, &Band::interpolateGreen, 2});
    const Step diagonal{top_ + 2, bottom_ - 2, &Band::interpolateRedAtBlueBlueAtRed, 1};
    const Step atGreen{top_ + 2, bottom_ - 2, &Band::interpolateRedAndBlueAtGreen, 1};
    steps.push_back(diagonal);
    steps.push_back(atGreen);
    if (!quick) {
        steps.push_back({top_ + 2, bottom_ - 2, &Band::enhanceGreen, 2});
        steps.push_back(diagonal);
        steps.push_back(atGreen);
        if (medianSize == 5) {
            const bool room = bottom_ - 7 > top_ + 7 && w - 7 > 3;
            steps.push_back({top_ + 7, room ? bottom_ - 7 : top_ + 7, &Band::median5, 2});
        } else {
            steps.push_back({top_ + 5, bottom_ - 5, &Band::median3, 1});
        }
    }
    steps.push_back({top_, bottom_, &Band::interpolateBorder, 1});
    if (params_->applyChannelGains)
        steps.push_back({top_, bottom_, nullptr, 0});
    const int count = int(steps.size());
    // Gains at both ends, and the full chain with the 5 x 5 median, between.
    if (count > kMostStages)
        return false;
    int bands = 1;
    if (bandWorkers_ > 1)
        bands = std::clamp(h / kLeastBandRows, 1, bandWorkers_ * kBandsPerWorker);
    std::vector<int> edges(std::size_t(bands) + 1);
    for (int b = 0; b <= bands; ++b)
        edges[std::size_t(b)] = int(std::int64_t(h) * b / bands);
    // Stage k of band b goes over rows [first, second): its own and those
    // the later stages read beyond them.
    std::vector<int> beyond(std::size_t(count) + 1, 0);
    for (int k = count - 1; k >= 0; --k)
        beyond[std::size_t(k)] = beyond[std::size_t(k) + 1] + steps[std::size_t(k)].reach;
    const auto stageRows = [&](int b, int k) {
        const Step& step = steps[std::size_t(k)];
        const int rows = beyond[std::size_t(k) + 1];
        const int low = b == 0 ? step.first : std::max(step.first, edges[std::size_t(b)] - rows);
        const int high = b == bands - 1 ? step.end : std::min(step.end, edges[std::size_t(b) + 1] + rows);
        return std::pair<int, int>(low, std::max(low, high));
    };
    // The rows beyond band b's edges its stages reach, first the ones
    // above it, then the ones below, as copies of the untouched mosaic.
    const int reach = beyond[0];
    std::vector<int> copyFrom;
    std::vector<std::size_t> firstCopy(std::size_t(bands) + 1);
    for (int b = 0; b < bands; ++b) {
        firstCopy[std::size_t(b)] = copyFrom.size();
        const int top = edges[std::size_t(b)], end = edges[std::size_t(b) + 1];
        for (int r = b == 0 ? top : std::max(0, top - reach); r < top; ++r)
            copyFrom.push_back(r);
        for (int r = end; r < (b == bands - 1 ? end : std::min(h, end + reach)); ++r)
            copyFrom.push_back(r);
    }
    firstCopy[std::size_t(bands)] = copyFrom.size();
    const std::size_t rowSamples = std::size_t(w) * 4;
    std::vector<std::uint16_t, platform::UninitialisedAllocator<std::uint16_t>> copies;
    try {
        copies.resize(copyFrom.size() * rowSamples);
    } catch (const std::bad_alloc&) {
        platform::traceWarning(QStringLiteral("demosaic: no memory for the rows beyond the bands' edges"));
        return false;
    }
    gfx::parallelMemoryRows(int(copyFrom.size()), [&](int i) {
        std::memcpy(copies.data() + std::size_t(i) * rowSamples, rows_[std::size_t(copyFrom[std::size_t(i)])],
                    rowSamples * sizeof(std::uint16_t));
    });

    // The chain's part of the progress range: ten shares of eleven for the
    // full chain (as its ten stages had), all of it for the quick one.
    const double share = quick ? 1.0 : 10.0 / 11.0;
    const pimage::FilterProgressCallback callback = params_->progressCallback;
    int reported = -1;
    auto report = [&](double at) {
        const double span = params_->progressEnd - params_->progressStart;
        const double value = std::round((at * span + params_->progressStart) * 100.0);
        const int v = std::max(0, std::isfinite(value) ? int(std::clamp(value, -2e9, 2e9)) : 0);
        if (!callback || v == reported)
            return true;
        reported = v;
        return callback(params_->progressContext, std::uint32_t(v), 100) != 0;
    };
    double total = 0;
    for (int b = 0; b < bands; ++b)
        for (int k = 0; k < count; ++k) {
            const auto [low, high] = stageRows(b, k);
            total += high - low;
        }
    std::atomic<std::int64_t> finished{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> noMemory{false};
    // One band's working set for each worker, kept from band to band.
    std::vector<std::unique_ptr<Band>> lanes(std::size_t(std::max(1, gfx::workerCount())));
    const std::function<bool(int, int)> band = [&](int b, int worker) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        std::unique_ptr<Band> own;
        Band* lane = nullptr;
        try {
            std::unique_ptr<Band>& slot = std::size_t(worker) < lanes.size() ? lanes[std::size_t(worker)] : own;
            if (!slot) {
                slot = std::make_unique<Band>();
                const int ringRows = std::min(h, kRingRows);
                for (Plane* d : {&slot->d0_, &slot->d2_}) {
                    d->ring.resize(std::size_t(ringRows) * std::size_t(w));
                    d->rows.resize(std::size_t(h));
                    for (int r = 0; r < h; ++r)
                        d->rows[std::size_t(r)] = d->ring.data() + std::size_t(r % ringRows) * std::size_t(w);
                }
                slot->rows_.resize(std::size_t(h));
            }
            lane = slot.get();
        } catch (const std::bad_alloc&) {
            noMemory.store(true);
            stop.store(true);
            return false;
        }
        lane->width_ = w;
        lane->height_ = h;
        lane->top_ = top_;
        lane->bottom_ = bottom_;
        lane->pattern_ = pattern_;
        lane->wide_ = wide;
        std::fill(lane->rows_.begin(), lane->rows_.end(), nullptr);
        for (int r = edges[std::size_t(b)]; r < edges[std::size_t(b) + 1]; ++r)
            lane->rows_[std::size_t(r)] = rows_[std::size_t(r)];
        for (std::size_t i = firstCopy[std::size_t(b)]; i < firstCopy[std::size_t(b) + 1]; ++i)
            lane->rows_[std::size_t(copyFrom[i])] = copies.data() + i * rowSamples;

        int next[kMostStages], last[kMostStages];
        for (int k = 0; k < count; ++k)
            std::tie(next[k], last[k]) = stageRows(b, k);
        for (int top = next[0] + kStripRows;; top += kStripRows) {
            bool left = false;
            for (int k = 0; k < count; ++k) {
                const int high = std::min(last[k], top - k * kStageLag);
                if (high > next[k]) {
                    if (stop.load(std::memory_order_relaxed))
                        return false;
                    const Step& step = steps[std::size_t(k)];
                    for (int r = next[k]; r < high; ++r) {
                        if (step.row)
                            (lane->*step.row)(r);
                        else if (k == 0)
                            bayer_rows::Gains(lane->pixel(r, 0), w, scale_);
                        else
                            bayer_rows::InverseGains(lane->pixel(r, 0), w, inverse_);
                    }
                    const std::int64_t rows = finished.fetch_add(high - next[k], std::memory_order_relaxed) +
                                              (high - next[k]);
                    next[k] = high;
                    if (worker == 0 && !report(share * double(rows) / total)) {
                        stop.store(true);
                        return false;
                    }
                }
                left = left || next[k] < last[k];
            }
            if (!left)
                return true;
        }
    };
    const bool done = gfx::runRowChunks(bands, bandWorkers_, 1, band) && !stop.load();
    if (noMemory.load())
        platform::traceWarning(QStringLiteral("demosaic: no memory for a band's difference planes"));
    return done && report(share);
}

void CDemosaik::setUpGains()
{
    channelScales(params_->channelGains, scale_, inverse_);
}

// Gains are at most 1, so the products stay within a level.
bool CDemosaik::colorBalance()
{
    if (!params_->applyChannelGains)
        return true;
    setUpGains();
    const int w = width_;
    return runStage(top_, bottom_, 0.0, 1.0, [&](int r) { bayer_rows::Gains(pixel(r, 0), w, scale_); });
}

bool CDemosaik::inverseColorBalance()
{
    if (!params_->applyChannelGains)
        return true;
    const int w = width_;
    return runStage(top_, bottom_, 0.0, 1.0,
                    [&](int r) { bayer_rows::InverseGains(pixel(r, 0), w, inverse_); });
}

namespace {

// fn(c, colour) for the red and blue columns of stored row r between 2 and
// w - 3: a colour repeats every second column, so each parity is taken
// once, whole.  wide(c, f), when given, takes the first columns of a
// parity and returns where the per-sample code goes on.
template <typename Fn, typename Wide = std::nullptr_t>
void forRedAndBlueColumns(std::uint32_t pattern, int r, int w, Fn&& fn, Wide&& wide = nullptr)
{
    for (int c0 = 2; c0 < 4; ++c0) {
        const int f = CDemosaik::ColorAt(pattern, r, c0);
        if (f != 0 && f != 2)
            continue;
        int c = c0;
        if constexpr (!std::is_same_v<std::decay_t<Wide>, std::nullptr_t>)
            c = wide(c, f);
        for (; c < w - 2; c += 2)
            fn(c, f);
    }
}

} // namespace

int CDemosaik::Band::wideGreens(GreenStep step, int r, int c, int f)
{
    return wide_ ? step(&rows_[std::size_t(r - 2)], f, c, width_ - 2, &plane(f == 0 ? d0_ : d2_, r, 0)) : c;
}

void CDemosaik::Band::interpolateGreen(int r)
{
    const int w = width_;
    // The later stages read entries this one leaves alone as zero, so it
    // clears every row, inside its range or not.
    std::fill_n(d0_.rows[std::size_t(r)], w, 0);
    std::fill_n(d2_.rows[std::size_t(r)], w, 0);
    if (r < top_ + 2 || r >= bottom_ - 2)
        return;
    forRedAndBlueColumns(pattern_, r, w, [&](int c, int f) {
        std::uint16_t* px = pixel(r, c);
        const Cross x = cross(r, c, f);
        const int g = interpolatedGreen(x);
        px[1] = std::uint16_t(g);
        plane(f == 0 ? d0_ : d2_, r, c) = g - x.C;
    }, [&](int c, int f) { return wideGreens(bayer_rows::Green, r, c, f); });
}

void CDemosaik::Band::interpolateRedAtBlueBlueAtRed(int r)
{
    const int w = width_;
    forRedAndBlueColumns(pattern_, r, w, [&](int c, int f) {
        // At blue the red difference, at red the blue one.
        const Plane& d = f == 2 ? d0_ : d2_;
        const int v = estimate(plane(d, r - 1, c - 1), plane(d, r + 1, c + 1), plane(d, r - 1, c + 1),
                               plane(d, r + 1, c - 1))
                      >> 1;
        plane(d, r, c) = v;
        std::uint16_t* px = pixel(r, c);
        px[f == 2 ? 0 : 2] = std::uint16_t(clamp16(px[1] - v));
    }, [&](int c, int f) {
        return wide_ ? bayer_rows::Diagonal(&rows_[std::size_t(r - 1)], f, c, w - 2,
                                            &(f == 2 ? d0_ : d2_).rows[std::size_t(r - 1)])
                     : c;
    });
}

void CDemosaik::Band::interpolateRedAndBlueAtGreen(int r)
{
    const int w = width_;
    auto one = [&](int c) {
        std::uint16_t* px = pixel(r, c);
        const int g = px[1];
        for (int k : {2, 0}) {
            const Plane& d = k == 2 ? d2_ : d0_;
            const int v =
                estimate(plane(d, r - 1, c), plane(d, r + 1, c), plane(d, r, c - 1), plane(d, r, c + 1)) >> 1;
            plane(d, r, c) = v;
            px[k] = std::uint16_t(clamp16(g - v));
        }
    };
    // Each green reads its left and right neighbours' entries, which
    // this stage writes when they are green too: only a row whose greens
    // all share one parity may skip the other columns.
    const bool evenGreen = fc(r, 2) == 1, oddGreen = fc(r, 3) == 1;
    if (evenGreen != oddGreen) {
        int c = evenGreen ? 2 : 3;
        if (wide_)
            c = bayer_rows::AtGreen(&rows_[std::size_t(r - 1)], c, w - 2, &d2_.rows[std::size_t(r - 1)],
                                    &d0_.rows[std::size_t(r - 1)]);
        for (; c < w - 2; c += 2)
            one(c);
        return;
    }
    for (int c = 2; c < w - 2; ++c)
        if (fc(r, c) == 1)
            one(c);
}

void CDemosaik::Band::enhanceGreen(int r)
{
    const int w = width_;
    forRedAndBlueColumns(pattern_, r, w, [&](int c, int f) {
        std::uint16_t* px = pixel(r, c);
        const Cross x = cross(r, c, f);
        const int gi = enhancedGreen(x, pixel(r - 1, c)[f], pixel(r + 1, c)[f], pixel(r, c + 1)[f]);
        px[1] = std::uint16_t(gi);
        plane(f == 0 ? d0_ : d2_, r, c) = gi - x.C;
    }, [&](int c, int f) { return wideGreens(bayer_rows::EnhanceGreen, r, c, f); });
}

void CDemosaik::Band::median3(int r)
{
    const int w = width_;
    int c = 5;
    if (wide_)
        c = bayer_rows::Median3(pixel(r, 0), c, w - 5, &d0_.rows[std::size_t(r - 1)],
                                &d2_.rows[std::size_t(r - 1)]);
    for (; c < w - 5; ++c) {
        int m[2];
        for (int i = 0; i < 2; ++i) {
            const Plane& d = i == 0 ? d0_ : d2_;
            const int x = plane(d, r, c);
            const int zh = med3(plane(d, r, c - 1), x, plane(d, r, c + 1));
            const int zv = med3(plane(d, r - 1, c), x, plane(d, r + 1, c));
            const int zd = med3(plane(d, r - 1, c - 1), x, plane(d, r + 1, c + 1));
            const int za = med3(plane(d, r - 1, c + 1), x, plane(d, r + 1, c - 1));
            const int lo = std::min(std::min(zh, zv), std::min(zd, za));
            const int hi = std::max(std::max(zh, zv), std::max(zd, za));
            m[i] = std::clamp(x, lo, hi);
        }
        channelsFromDifferences(pixel(r, c), m[0], m[1]);
    }
}

namespace {

// Batcher's odd-even merge network for 32 values with the comparators that
// touch the last 7 dropped: those places hold +infinity, which no
// comparator moves, so what is left sorts 25 values.  Only places 11 and 12
// (the 12th and 13th smallest) are wanted, so, walking back from the end,
// every comparator that feeds neither of them nor a comparator kept after
// it is dropped too (113 of 140 remain).  Built at compile time, so the
// kernel below is one straight run of minima and maxima.
struct MedianNetwork {
    std::pair<int, int> comparators[140];
    int count = 0;
};

constexpr MedianNetwork buildMedianNetwork25()
{
    constexpr int n = 32;
    MedianNetwork all;
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < std::min(k, n - j - k); ++i)
                    if ((i + j) / (p * 2) == (i + j + k) / (p * 2) && i + j + k < 25)
                        all.comparators[all.count++] = {i + j, i + j + k};
    MedianNetwork kept;
    bool needed[25] = {};
    needed[11] = needed[12] = true;
    for (int c = all.count - 1; c >= 0; --c) {
        const auto [a, b] = all.comparators[c];
        if (needed[a] || needed[b]) {
            needed[a] = needed[b] = true;
            kept.comparators[kept.count++] = {a, b};
        }
    }
    for (int c = 0; c < kept.count / 2; ++c)
        std::swap(kept.comparators[c], kept.comparators[kept.count - 1 - c]);
    return kept;
}

constexpr MedianNetwork kMedianNetwork = buildMedianNetwork25();

constexpr int kMedianLanes = 8;
typedef float MedianLanes __attribute__((vector_size(kMedianLanes * sizeof(float))));
typedef std::int32_t MedianLanesInt __attribute__((vector_size(kMedianLanes * sizeof(std::int32_t))));

template <std::size_t... I>
[[gnu::always_inline]] inline void runMedianNetwork(MedianLanes* v, std::index_sequence<I...>)
{
    auto order = [](MedianLanes& a, MedianLanes& b) {
        const MedianLanes lo = b < a ? b : a, hi = b < a ? a : b;
        a = lo;
        b = hi;
    };
    (order(v[kMedianNetwork.comparators[I].first], v[kMedianNetwork.comparators[I].second]), ...);
}

// The 12th and 13th smallest of the 5 x 5 windows centred on eight
// neighbouring columns: rows[k] points at the top-left sample of the first
// window in its row k.  Floats hold every difference exactly and have
// vector minima and maxima on every x86-64 processor, which 32-bit integers
// lack; the wider units are used where the processor has them.
__attribute__((target_clones("avx2", "default"))) void medianWindows(const std::int32_t* const* rows, int* low,
                                                                     int* high)
{
    MedianLanes v[25];
    for (int k = 0; k < 25; ++k) {
        MedianLanesInt in;
        std::memcpy(&in, rows[k / 5] + k % 5, sizeof in);
        v[k] = __builtin_convertvector(in, MedianLanes);
    }
    runMedianNetwork(v, std::make_index_sequence<std::size_t(kMedianNetwork.count)>());
    const MedianLanesInt lo = __builtin_convertvector(v[11], MedianLanesInt);
    const MedianLanesInt hi = __builtin_convertvector(v[12], MedianLanesInt);
    std::memcpy(low, &lo, sizeof lo);
    std::memcpy(high, &hi, sizeof hi);
}

} // namespace

const std::vector<std::pair<int, int>>& MedianNetwork25()
{
    static const std::vector<std::pair<int, int>> network(kMedianNetwork.comparators,
                                                          kMedianNetwork.comparators + kMedianNetwork.count);
    return network;
}

// The 5 x 5 median settles a running histogram from its last position: the
// position reached lies between the window's 12th and 13th smallest values,
// v12 and v13, and depends on the side it came from.  Working the walk
// through: when v12 = v13 it is v13; otherwise it is the last position held
// to v12 + 1 .. v13 (the walk starts at the bottom of each row).  The two
// values come from a sorting network run on eight columns at once, which
// gives the same positions as the histogram at a fraction of its cost.
void CDemosaik::Band::median5(int r)
{
    constexpr int kLanes = kMedianLanes;
    const int w = width_;
    const Plane* planes[2] = {&d0_, &d2_};
    int previous[2] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    int low[2][kLanes], high[2][kLanes];
    // A short last group reads its windows from a copy padded with
    // zeros, so no read passes the plane's row.
    std::int32_t padded[2][5][kLanes + 4];
    // Column 2 only sets the starting position, as the histogram's
    // first window does.
    for (int c0 = 2; c0 < w - 7; c0 += kLanes) {
        const int lanes = std::min(kLanes, w - 7 - c0);
        for (int i = 0; i < 2; ++i) {
            const std::int32_t* rows[5];
            for (int k = 0; k < 5; ++k)
                rows[k] = &plane(*planes[i], r - 2 + k, c0 - 2);
            if (lanes < kLanes)
                for (int k = 0; k < 5; ++k) {
                    for (int l = 0; l < kLanes + 4; ++l)
                        padded[i][k][l] = l < lanes + 4 ? rows[k][l] : 0;
                    rows[k] = padded[i][k];
                }
            medianWindows(rows, low[i], high[i]);
        }
        for (int l = 0; l < lanes; ++l) {
            int m[2];
            const bool write = c0 + l >= 3;
            for (int i = 0; i < 2; ++i) {
                const int a = low[i][l], b = high[i][l];
                m[i] = SettledMedian(a, b, previous[i]);
                previous[i] = m[i];
            }
            if (!write)
                continue;
            channelsFromDifferences(pixel(r, c0 + l), m[0], m[1]);
        }
    }
}

void CDemosaik::Band::interpolateBorder(int r)
{
    // The fourth colour's samples are gathered and go nowhere.
    interpolateBorderRow(r, bottom_, width_, height_, [this](int y, int x) { return fc(y, x); },
                         [this](int y, int x) { return pixel(y, x); }, [](int k) { return k; });
}

} // namespace develop
