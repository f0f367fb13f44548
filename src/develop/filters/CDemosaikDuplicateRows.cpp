#include "develop/filters/CDemosaikDuplicateRows.h"

#include "develop/filters/CDemosaik.h"
#include "develop/filters/DemosaicSteps.h"
#include "develop/stages/RoundToLevel.h"

#include "gfx/Parallel.h"
#include "platform/Trace.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CImageFilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <omp.h>
#include <system_error>
#include <thread>
#include <vector>

namespace develop {

using pimage::CDIBRef;
using namespace demosaic_steps;

namespace {

// A value of the progress range for `at` (0..1) of a run, as the callback
// takes it; `rounded` rounds to the nearest, else the fraction is dropped.
std::uint32_t progressValue(const pimage::CDemosaikParams& p, double at, bool rounded)
{
    double v = (at * (p.progressEnd - p.progressStart) + p.progressStart) * 100.0;
    v = rounded ? std::round(v) : std::trunc(v);
    return std::isfinite(v) ? std::uint32_t(std::clamp(v, 0.0, 2e9)) : 0;
}

// The pattern word of the rows from `first` on, so that a copy of them
// keeps each pixel's colour.
std::uint32_t patternFrom(std::uint32_t pattern, int first)
{
    std::uint32_t word = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c)
            word |= std::uint32_t(CDemosaik::ColorAt(pattern, r + first, c)) << ((((r << 1) & 14) + c) << 1);
    return word;
}

// The worker band's progress: it only asks whether to go on, from the
// run's own flag (two runs at once each have theirs).
int keepGoing(void* flag, std::uint32_t, std::uint32_t)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Both planes of a pair at once.
typedef std::int32_t PairLanes __attribute__((vector_size(8)));

inline void order(PairLanes& a, PairLanes& b)
{
    const PairLanes lo = b < a ? b : a;
    b = b < a ? a : b;
    a = lo;
}

inline PairLanes lanesMin(PairLanes a, PairLanes b)
{
    return b < a ? b : a;
}

inline PairLanes lanesMax(PairLanes a, PairLanes b)
{
    return b < a ? a : b;
}

inline PairLanes lanesMed3(PairLanes a, PairLanes b, PairLanes c)
{
    return lanesMax(lanesMin(a, b), lanesMin(lanesMax(a, b), c));
}

// A window column of three, sorted.
inline void sortColumn(PairLanes* v)
{
    order(v[0], v[1]);
    order(v[1], v[2]);
    order(v[0], v[1]);
}

// The exact median of nine from three sorted columns: the median of the
// largest of the smallest, the median of the middles and the smallest of
// the largest.
inline PairLanes median9(const PairLanes* a, const PairLanes* b, const PairLanes* c)
{
    return lanesMed3(lanesMax(lanesMax(a[0], b[0]), c[0]), lanesMed3(a[1], b[1], c[1]),
                     lanesMin(lanesMin(a[2], b[2]), c[2]));
}

// The 13th smallest of 25, through the comparators that settle it.
PairLanes median25(PairLanes* v)
{
    static const std::vector<std::pair<int, int>>& network = MedianNetwork25();
    for (const auto& [a, b] : network)
        order(v[a], v[b]);
    return v[12];
}

// How far the median stays from a band's edges: rows and columns 5 in for
// 3 x 3, 7 in for 5 x 5.
int medianEdge(int size)
{
    return size == 5 ? 7 : 5;
}

// One row of the median stage, each pair replaced as soon as it is known,
// so the windows further on see it.
void medianRow(std::int32_t* pairs, int width, int r, int size)
{
    const int half = size / 2, edge = medianEdge(size);
    auto at = [&](int y, int x) { return pairs + 2 * (std::size_t(y) * std::size_t(width) + std::size_t(x)); };
    auto load = [&](int y, int x) {
        PairLanes v;
        std::memcpy(&v, at(y, x), sizeof v);
        return v;
    };
    if (size == 5) {
        PairLanes v[25];
        for (int c = edge; c < width - edge; ++c) {
            for (int k = 0; k < 25; ++k)
                v[k] = load(r - half + k / 5, c - half + k % 5);
            const PairLanes m = median25(v);
            std::memcpy(at(r, c), &m, sizeof m);
        }
        return;
    }
    // Sorted window columns: the one left of the pixel is sorted again
    // after its middle entry changed; the pixel's own is still good.
    PairLanes columns[3][3];
    auto column = [&](PairLanes* out, int x) {
        for (int k = 0; k < 3; ++k)
            out[k] = load(r - 1 + k, x);
        sortColumn(out);
    };
    if (edge >= width - edge)
        return;
    column(columns[edge % 3], edge);
    for (int c = edge; c < width - edge; ++c) {
        PairLanes* left = columns[(c - 1) % 3];
        PairLanes* mid = columns[c % 3];
        PairLanes* right = columns[(c + 1) % 3];
        column(left, c - 1);
        column(right, c + 1);
        const PairLanes m = median9(left, mid, right);
        std::memcpy(at(r, c), &m, sizeof m);
    }
}

struct Rows {
    CDIBRef image;
    std::vector<std::uint16_t*> rows;
};

// The row table of an image, whether held in one block or in strips.
void demosaikDuplicateRowsRowsOf(const CDIBRef& image, Rows* out)
{
    out->image = image;
    out->rows.resize(std::size_t(image->GetHeight()));
    for (int r = 0; r < image->GetHeight(); ++r)
        out->rows[std::size_t(r)] = reinterpret_cast<std::uint16_t*>(image->GetRow(r));
}

} // namespace

CDemosaikDuplicateRows::CDemosaikDuplicateRows(std::uint16_t* const* rows, int width, int height,
                                               std::uint32_t pattern, const pimage::CDemosaikParams& params,
                                               std::int32_t* pairs)
    : rows_(rows), width_(width), height_(height), pattern_(pattern), params_(params), pairs_(pairs)
{
}

int CDemosaikDuplicateRows::fc(int row, int column) const
{
    return CDemosaik::ColorAt(pattern_, row, column);
}

bool CDemosaikDuplicateRows::reportRow(int row, int offset) const
{
    if (!params_.progressCallback)
        return true;
    const std::uint32_t v = progressValue(params_, (double(row) + offset) / total_, false);
    return params_.progressCallback(params_.progressContext, v, 100) != 0;
}

template <typename RowFn>
bool CDemosaikDuplicateRows::eachRow(int first, int end, int offset, int reportShift, RowFn&& fn)
{
    for (int r = first; r < end; ++r) {
        fn(r);
        if (!reportRow(r + reportShift, offset))
            return false;
    }
    return true;
}

bool CDemosaikDuplicateRows::demosaik(int first, int end)
{
    if (pattern_ == 0 || params_.noFastPath || params_.colorCount != 3)
        return false;
    bool quick = false;
    int medianSize = 3;
    switch (params_.variant) {
    case 0: quick = true; break;
    case 1: break;
    case 2: medianSize = 5; break;
    default: return false;
    }
    top_ = first;
    bottom_ = end;
    const int h = height_;
    total_ = double(quick ? 6 : 11) * h;
    int stage = 0;
    auto next = [&] { return h * stage++; };
    // The inner stages leave two rows at either band edge (and W <= 4
    // leaves no columns).
    const int in0 = top_ + 2, in1 = bottom_ - 2;
    using Self = CDemosaikDuplicateRows;
    auto plain = [&](int lo, int hi, void (Self::*fn)(int)) {
        return eachRow(lo, hi, next(), 0, [&](int r) { (this->*fn)(r); });
    };
    if (!balance(false, next()) || !plain(in0, in1, &Self::interpolateGreen)
        || !plain(in0, in1, &Self::interpolateRedAtBlueBlueAtRed)
        || !plain(in0, in1, &Self::interpolateRedAndBlueAtGreen))
        return false;
    if (!quick) {
        if (!plain(in0, in1, &Self::enhanceGreen) || !plain(in0, in1, &Self::interpolateRedAtBlueBlueAtRed)
            || !plain(in0, in1, &Self::interpolateRedAndBlueAtGreen))
            return false;
        const int edge = medianEdge(medianSize);
        const int offset = next();
        for (int r = top_ + edge; r < bottom_ - edge; ++r) {
            medianRow(pairs_, width_, r, medianSize);
            if (!reportRow(r, offset))
                return false;
        }
        if (!plain(top_ + 4, bottom_ - 4, &Self::recombine))
            return false;
    }
    // The border stage reports two rows on.
    if (!eachRow(top_, bottom_, next(), 2, [&](int r) { interpolateBorder(r); }))
        return false;
    return balance(true, next());
}

// An OpenMP loop over the band's rows; the team's first thread reports the
// rows done so far.
bool CDemosaikDuplicateRows::balance(bool inverse, int offset)
{
    if (!params_.applyChannelGains)
        return true;
    if (!inverse)
        channelScales(params_.channelGains, scale_, inverse_);
    const float* gain = inverse ? inverse_ : scale_;
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    const int w = width_;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int r = top_; r < bottom_; ++r) {
        if (stop.load(std::memory_order_relaxed))
            continue;
        std::uint16_t* px = pixel(r, 0);
        for (int c = 0; c < w; ++c, px += 4) {
            const std::uint16_t g0 = px[1];
            for (int k = 0; k < 3; ++k)
                px[k] = std::uint16_t(RoundToLevel(float(px[k]) * gain[k]));
            // The fourth colour is balanced like the others (its scale may
            // exceed 1); the inverse leaves the balanced green there.
            px[3] = inverse ? g0 : std::uint16_t(RoundToLevel(float(px[3]) * gain[3]));
        }
        const int rowsDone = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (params_.progressCallback && omp_get_thread_num() == 0
            && params_.progressCallback(params_.progressContext,
                                        progressValue(params_, (rowsDone + offset) / total_, true), 100)
                   == 0)
            stop.store(true, std::memory_order_relaxed);
    }
    return !stop.load();
}

// fn(c, colour) for the columns 2 .. W - 3 of row r whose colour `wanted`
// accepts: a colour repeats every second column, so each parity is taken
// once, whole.
template <typename Wanted, typename Fn>
void CDemosaikDuplicateRows::eachColumn(int r, Wanted&& wanted, Fn&& fn) const
{
    for (int c0 = 2; c0 < 4; ++c0) {
        const int f = fc(r, c0);
        if (!wanted(f))
            continue;
        for (int c = c0; c < width_ - 2; c += 2)
            fn(c, f);
    }
}

void CDemosaikDuplicateRows::interpolateGreen(int r)
{
    const Neighbours even = neighbours(r, 2), odd = neighbours(r, 3);
    eachColumn(r, [](int f) { return f != 1; }, [&](int c, int f) {
        std::uint16_t* px = pixel(r, c);
        if (f == 3) {
            px[1] = px[3];
            return;
        }
        const Cross x = cross(r, c, f, c & 1 ? odd : even);
        const int g = interpolatedGreen(x);
        px[1] = std::uint16_t(g);
        pair(r, c)[f == 0 ? 0 : 1] = g - x.C;
    });
}

void CDemosaikDuplicateRows::interpolateRedAtBlueBlueAtRed(int r)
{
    eachColumn(r, [](int f) { return f == 0 || f == 2; }, [&](int c, int f) {
        // At blue the red difference, at red the blue one.
        const int i = f == 2 ? 0 : 1;
        const int v = estimate(pair(r - 1, c - 1)[i], pair(r + 1, c + 1)[i], pair(r - 1, c + 1)[i],
                               pair(r + 1, c - 1)[i])
                      >> 1;
        pair(r, c)[i] = v;
        std::uint16_t* px = pixel(r, c);
        px[f == 2 ? 0 : 2] = std::uint16_t(clamp16(px[1] - v));
    });
}

void CDemosaikDuplicateRows::interpolateRedAndBlueAtGreen(int r)
{
    // A green reads the entries beside it, which this stage writes when
    // they are green too: then the row goes in column order.
    auto one = [&](int c) {
        std::uint16_t* px = pixel(r, c);
        const int g = px[1];
        for (int k : {2, 0}) {
            const int i = k == 2 ? 1 : 0;
            const int v = estimate(pair(r - 1, c)[i], pair(r + 1, c)[i], pair(r, c - 1)[i], pair(r, c + 1)[i]) >> 1;
            pair(r, c)[i] = v;
            px[k] = std::uint16_t(clamp16(g - v));
        }
    };
    auto greenish = [](int f) { return f == 1 || f == 3; };
    if (greenish(fc(r, 2)) && greenish(fc(r, 3))) {
        for (int c = 2; c < width_ - 2; ++c)
            one(c);
        return;
    }
    eachColumn(r, greenish, [&](int c, int) { one(c); });
}

void CDemosaikDuplicateRows::enhanceGreen(int r)
{
    const Neighbours even = neighbours(r, 2), odd = neighbours(r, 3);
    eachColumn(r, [](int f) { return f == 0 || f == 2; }, [&](int c, int f) {
        std::uint16_t* px = pixel(r, c);
        const Cross x = cross(r, c, f, c & 1 ? odd : even);
        const int gi = enhancedGreen(x, pixel(r - 1, c)[f], pixel(r + 1, c)[f], pixel(r, c + 1)[f]);
        px[1] = std::uint16_t(gi);
        pair(r, c)[f == 0 ? 0 : 1] = gi - x.C;
    });
}

void CDemosaikDuplicateRows::MedianInPlace(std::int32_t* pairs, int width, int first, int end, int size)
{
    const int edge = medianEdge(size);
    for (int r = first + edge; r < end - edge; ++r)
        medianRow(pairs, width, r, size);
}

void CDemosaikDuplicateRows::recombine(int r)
{
    for (int c = 4; c < width_ - 4; ++c)
        channelsFromDifferences(pixel(r, c), pair(r, c)[0], pair(r, c)[1]);
}

void CDemosaikDuplicateRows::interpolateBorder(int r)
{
    // The fourth colour is a second green.
    interpolateBorderRow(r, bottom_, width_, height_, [this](int y, int x) { return fc(y, x); },
                         [this](int y, int x) { return pixel(y, x); }, [](int k) { return k == 3 ? 1 : k; });
}

CDIBRef CDemosaikDuplicateRows::Run(const CDIBRef& source, const pimage::CDemosaikParams& params, int bands)
{
    if (source.IsEmpty() || source->GetPixelFormat() != pimage::PF_RGBA64 || params.method == 0)
        return CDIBRef();
    const std::uint32_t pattern = std::uint32_t(params.method);
    if (params.applyChannelGains)
        for (int k = 0; k < 3; ++k)
            if (!validMultiplier(params.channelGains[std::size_t(k)])) {
                platform::traceWarning(QStringLiteral("CDemosaik: channel multipliers must be positive numbers"));
                return CDIBRef();
            }
    const int k = std::max(1, params.binY);
    const int W = source->GetWidth(), H = source->GetHeight();
    const int h = H / k;
    if (h < 1)
        return CDIBRef();
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    const std::size_t bytes = std::size_t(W) * 8;
    // The caller's mosaic changes only when it allows it; a shared or cached
    // one is copied, so a stop never leaves it half demosaiced.
    CDIBRef reduced = k > 1 ? factory->GetDIB(W, h, 64) : params.inPlace ? source : factory->CopyDIB(source);
    if (reduced.IsEmpty()) {
        platform::traceFailure(QStringLiteral("CDemosaik: no memory for the reduced mosaic"));
        return CDIBRef();
    }
    if (k > 1)
        for (int i = 0; i < h; ++i)
            std::memcpy(reduced->GetRow(i), source->GetRow(i * k), bytes);

    const bool split = bands >= 2 && h >= kMinimumSplitRows && pimage::CImageFilter::ProcessorCount() >= 2;
    // The split row (even, so both bands keep the pattern's phase) and the
    // seam strip of 33 or 34 rows from an even row around the rows the
    // bands leave unfinished.
    const int m = (h / 2) & ~1;
    const int p = (h - m - 16) % 2;
    const int stripFirst = h - m - 16 - p, stripRows = 33 + p;
    Rows whole, strip;
    std::vector<std::int32_t> pairs, stripPairs;
    try {
        demosaikDuplicateRowsRowsOf(reduced, &whole);
        pairs.assign(std::size_t(W) * std::size_t(h) * 2, 0);
        if (split) {
            CDIBRef copy = factory->GetDIB(W, stripRows, 64);
            if (copy.IsEmpty())
                throw std::bad_alloc();
            for (int r = 0; r < stripRows; ++r)
                std::memcpy(copy->GetRow(r), reduced->GetRow(stripFirst + r), bytes);
            demosaikDuplicateRowsRowsOf(copy, &strip);
            stripPairs.assign(std::size_t(W) * std::size_t(stripRows) * 2, 0);
        }
    } catch (const std::bad_alloc&) {
        platform::traceFailure(QStringLiteral("CDemosaik: no memory for the difference pairs"));
        return CDIBRef();
    }

    bool ok;
    // Whether the bands went to work on the reduced mosaic (which is the
    // source itself when no rows are dropped in place).
    bool touched = !split;
    if (!split) {
        CDemosaikDuplicateRows band(whole.rows.data(), W, h, pattern, params, pairs.data());
        ok = band.demosaik(0, h);
    } else {
        CDemosaikDuplicateRows seam(strip.rows.data(), W, stripRows, patternFrom(pattern, stripFirst), params,
                                    stripPairs.data());
        ok = seam.demosaik(0, stripRows);
        if (ok) {
            touched = true;
            // The worker's band ends a row short of the split, so that no
            // stage of either band reads what the other writes.
            std::atomic<bool> going{true};
            pimage::CDemosaikParams workerParams = params;
            workerParams.progressCallback = keepGoing;
            workerParams.progressContext = &going;
            // A thread started here would take the process-wide default team
            // size, not the caller's: the two bands share the caller's.
            const int team = gfx::teamSize();
            bool workerOk = false;
            auto lower = [&] {
                CDemosaikDuplicateRows band(whole.rows.data(), W, h, pattern, workerParams, pairs.data());
                workerOk = band.demosaik(0, m - 1);
            };
            std::thread worker;
            try {
                worker = std::thread([&] {
                    omp_set_num_threads(std::max(1, team / 2));
                    lower();
                });
            } catch (const std::system_error&) {
                lower(); // no thread: this one does that band first
            }
            omp_set_num_threads(worker.joinable() ? std::max(1, team - team / 2) : team);
            CDemosaikDuplicateRows upper(whole.rows.data(), W, h, pattern, params, pairs.data());
            ok = upper.demosaik(m, h);
            omp_set_num_threads(team);
            if (!ok)
                going = false;
            if (worker.joinable())
                worker.join();
            // A worker band that did not finish leaves its rows half made:
            // that fails the run too.
            ok = ok && workerOk;
        }
        if (ok)
            for (int r = 8; r <= 24 + p; ++r)
                std::memcpy(reduced->GetRow(stripFirst + r), strip.image->GetRow(r), bytes);
    }
    if (!ok) {
        if (touched && params.inPlace && k == 1)
            source->AddUserFlags(kDemosaicIncompleteFlag);
        return CDIBRef();
    }
    if (k == 1)
        return reduced;
    // Only now is a copy of the whole picture needed.
    CDIBRef image = params.inPlace ? source : factory->CopyDIB(source);
    if (image.IsEmpty())
        return CDIBRef();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < k; ++j)
            std::memcpy(image->GetRow(i * k + j), reduced->GetRow(i), bytes);
    return image;
}

} // namespace develop
