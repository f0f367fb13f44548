/*
 * Runs three row-wise filters on single-channel images: a 5x5 median that keeps thin lines, a
 * coring step that shrinks small deviations from mid-scale, and a range-weighted mean over a disc.
 * The public functions at the end pick the 8- or 16-bit template instance, and the templates hand
 * their rows to ForEachRowShared. The median and the mean read neighbours from the source and
 * write one destination row per call, so rows do not depend on each other. Coring can work in
 * place because each result depends on its own sample alone.
 */
#include "pimage/PyramidDenoisePasses.h"

#include "pimage/CRangeWeightTable.h"
#include "pimage/RowBlocks.h"
#include "pimage/YCbCrConverters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace pimage {

namespace {

// 16.16 fixed point of a weight held to 0 .. 1 (weights above one would
// take samples out of their range).
std::int64_t fixedWeight(double w)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(w > 0))
        return 0;
    return std::int64_t(std::min(w, 1.0) * 65536.0 + 0.5);
}

// Maps the finished rows of one pass into its share of the whole job: with start 0.25, end 0.5 and
// half the rows done, the callback gets 37 of 100. A callback result of 0 means stop; without a
// callback the pass runs on.
bool pyramidDenoisePassesReport(FilterProgressCallback cb, void* ctx, double start, double end, int done, int height)
{
    if (!cb)
        return true;
    // The clamp comes before the cast because converting a negative or too large double to an
    // unsigned integer is undefined.
    const double v = (double(done) / height) * (end - start) * 100.0 + start * 100.0;
    return cb(ctx, std::uint32_t(std::clamp(v, 0.0, 4294967295.0)), 100) != 0;
}

template <typename T>
bool hybrid(const CDIB& src, CDIB& dst, double weight, FilterProgressCallback cb, void* ctx, double start, double end)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    const std::int64_t f = fixedWeight(weight), g = 65536 - f;
    std::atomic<int> done{0};
    return ForEachRowShared(0, h, [&](int r, int worker) {
        const T* rows[5];
        // Rows beyond the top or bottom are replaced by the nearest edge row, so the row pointers
        // need no further checks.
        for (int k = -2; k <= 2; ++k)
            rows[k + 2] = reinterpret_cast<const T*>(src.GetRow(std::clamp(r + k, 0, h - 1)));
        T* out = reinterpret_cast<T*>(dst.GetRow(r));
        auto blend = [&](int c, auto&& at) {
            const T C = rows[2][c];
            // Medians along the row, the column and the two diagonals, each including the centre
            // sample.
            const T H = Median5Of<T>(at(0, c - 2), at(0, c - 1), C, at(0, c + 1), at(0, c + 2));
            const T V = Median5Of<T>(at(-2, c), at(-1, c), C, at(1, c), at(2, c));
            const T G = Median5Of<T>(at(-2, c - 2), at(-1, c - 1), C, at(1, c + 1), at(2, c + 2));
            const T A = Median5Of<T>(at(2, c - 2), at(1, c - 1), C, at(-1, c + 1), at(-2, c + 2));
            // A line one sample wide survives if it follows any of the four directions: with C and
            // H at 200 and the other medians at 100, the inner results are 200 and 100, and M is
            // 200. An isolated 200 has all four medians at 100 and becomes 100.
            const T M = Median3<T>(C, Median3<T>(C, H, A), Median3<T>(C, V, G));
            // The 32768 rounds to nearest, and f + g is 65536, so the result stays between M and
            // C.
            out[c] = T((std::int64_t(M) * f + std::int64_t(C) * g + 32768) >> 16);
        };
        auto clamped = [&](int dr, int c) { return rows[dr + 2][std::clamp(c, 0, w - 1)]; };
        auto direct = [&](int dr, int c) { return rows[dr + 2][c]; };
        // Columns two or more from either side read no clamped column.
        const int inner = std::min(2, w), innerEnd = std::max(inner, w - 2);
        // The three loops visit each column once even in narrow images: with w = 3 the bounds are
        // 2 and 2, so the middle loop is empty and column 2 falls to the last one.
        for (int c = 0; c < inner; ++c)
            blend(c, clamped);
        for (int c = inner; c < innerEnd; ++c)
            blend(c, direct);
        for (int c = innerEnd; c < w; ++c)
            blend(c, clamped);
        const int n = done.fetch_add(1) + 1;
        // Only worker 0 calls the callback, but the counter is shared, so its figure includes the
        // rows finished by the others.
        return worker != 0 || pyramidDenoisePassesReport(cb, ctx, start, end, n, h);
    }, SerialBelowRows(w));
}

// Samples are deviations around the mid value z. Those closer to z than T0 are pulled in by d * d
// / T0, while larger ones stay untouched. At a distance of T0 the formula would give T0 itself, so
// there is no jump at the threshold.
template <typename T>
void core(CDIB& level, double threshold, double weight)
{
    if (!(threshold > 0) || !(weight > 0))
        return;
    weight = std::min(weight, 1.0);
    const bool wide = sizeof(T) == 2;
    const int z = wide ? 32767 : 127;
    // Rounds the threshold to a whole number, then scales it for 16-bit samples; the cap at 1e9
    // keeps the cast in range.
    const std::int64_t T0 = std::int64_t(std::min(threshold + 0.5, 1e9)) * (wide ? 256 : 1);
    // A threshold under 0.5 rounds to 0, which would otherwise be a divisor below.
    if (T0 <= 0)
        return;
    const int w = level.GetWidth(), h = level.GetHeight();
    ForEachRowShared(0, h, [&](int r, int) {
        T* row = reinterpret_cast<T*>(level.GetRow(r));
        for (int c = 0; c < w; ++c) {
            const std::int64_t d = std::int64_t(row[c]) - z;
            if ((d < 0 ? -d : d) >= T0)
                continue;
            // In 8 bits with T0 = 4, a sample of 129 has d = 2 and q = (4 + 2) / 4 = 1, so it
            // moves to 128. The sign is put back on the next line.
            const std::int64_t q = (d * d + (T0 >> 1)) / T0;
            const std::int64_t t = d >= 0 ? z + q : z - q;
            row[c] = T(std::clamp<double>(std::trunc(double(t) * weight + (1 - weight) * row[c]), 0.0, 2.0 * z + 1));
        }
        return true;
    }, SerialBelowRows(w));
}

// Averages the disc around each sample, weighting neighbours by how much they differ from it.
// Samples whose disc lies wholly inside the image take a direct loop; those near a border go
// through the table's own mean functions, which get the mask and the image bounds.
template <typename T>
bool smooth(const CDIB& src, CDIB& dst, double amount, double rangeScale, int radius, int centre,
            FilterProgressCallback cb, void* ctx, double start, double end)
{
    const bool wide = sizeof(T) == 2;
    const int w = src.GetWidth(), h = src.GetHeight();
    radius = std::clamp(radius, 0, std::max(w, h));
    CRangeWeightTable table(wide ? 65535 : 255);
    // The range scale is given in 8-bit units, so it is multiplied by 256 for 16-bit differences.
    table.BuildCauchy(12, wide ? 256.0 * rangeScale : rangeScale);
    const int side = 2 * radius + 1;
    std::vector<int> mask(std::size_t(side) * std::size_t(side), 0);
    for (int i = -radius; i <= radius; ++i)
        for (int j = -radius; j <= radius; ++j)
            mask[std::size_t(i + radius) * side + std::size_t(j + radius)] = std::sqrt(double(i * i + j * j)) <= radius;
    // Replaces the disc's own centre entry: 0 leaves the sample out of its mean.
    mask[std::size_t(radius) * side + std::size_t(radius)] = centre;
    const std::int64_t f = fixedWeight(amount), g = 65536 - f;
    // Away from the borders every sample of the disc is in the image: the
    // mean is taken over the disc's offsets with the weights read straight
    // from a table of every difference (the sums are exact integers, so the
    // order does not matter).
    const int top = wide ? 65535 : 255;
    std::vector<std::uint32_t> weights(std::size_t(2 * top + 1));
    // Negative weights are raised to 0, since they would wrap to huge values as unsigned numbers.
    for (int d = -top; d <= top; ++d)
        weights[std::size_t(d + top)] = std::uint32_t(std::max(table.Weight(d), 0));
    struct Offset {
        int row, column;
    };
    std::vector<Offset> disc;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            if (mask[std::size_t(i) * side + std::size_t(j)])
                disc.push_back({i, j - radius});
    // Points at the entry for difference 0, so negative differences are valid indexes: C = 10 and
    // v = 30 read entry -20.
    const std::uint32_t* weightOf = weights.data() + top;
    std::atomic<int> done{0};
    return ForEachRowShared(0, h, [&](int r, int worker) {
        // Kept per thread to reuse its storage; it is refilled for each row. Rows outside the
        // image stay null, and the direct loop never meets them because it requires innerRow.
        thread_local std::vector<const T*> rows;
        rows.assign(std::size_t(side), nullptr);
        for (int k = 0; k < side; ++k) {
            const int y = r - radius + k;
            rows[std::size_t(k)] = y >= 0 && y < h ? reinterpret_cast<const T*>(src.GetRow(y)) : nullptr;
        }
        T* out = reinterpret_cast<T*>(dst.GetRow(r));
        const bool innerRow = r >= radius && r + radius < h;
        for (int c = 0; c < w; ++c) {
            T m;
            const T C = rows[std::size_t(radius)][c];
            if (innerRow && c >= radius && c + radius < w) {
                std::uint64_t sw = 0, swv = 0;
                for (const Offset& o : disc) {
                    const int v = rows[std::size_t(o.row)][c + o.column];
                    const std::uint64_t wv = weightOf[int(C) - v];
                    sw += wv;
                    swv += wv * std::uint64_t(v);
                }
                // Rounds to nearest. The sum is 0 when the disc is empty or all its weights are 0,
                // and the sample is then kept.
                m = sw ? T((swv + sw / 2) / sw) : C;
            } else if constexpr (sizeof(T) == 2) {
                m = table.WeightedMean16(rows.data(), c, r, w, h, radius, mask.data());
            } else {
                m = table.WeightedMean(rows.data(), c, r, w, h, radius, mask.data());
            }
            out[c] = g != 0 ? T((g * C + f * m + 32768) >> 16) : m;
        }
        const int n = done.fetch_add(1) + 1;
        return worker != 0 || pyramidDenoisePassesReport(cb, ctx, start, end, n, h);
    }, SerialBelowRows(w * side));
}

bool sameShape(const CDIB& a, const CDIB& b)
{
    return a.GetSize() == b.GetSize() && a.GetBitCount() == b.GetBitCount()
           && (a.GetBitCount() == 8 || a.GetBitCount() == 16);
}

} // namespace

// False stands for a shape mismatch, which leaves the destination untouched, as well as for a
// stop, after which some rows may already be written.
bool HybridMedianBlend5x5(const CDIB& source, CDIB& destination, double weight, FilterProgressCallback callback,
                          void* context, double start, double end)
{
    if (!sameShape(source, destination))
        return false;
    return source.GetBitCount() == 16
               ? hybrid<std::uint16_t>(source, destination, weight, callback, context, start, end)
               : hybrid<std::uint8_t>(source, destination, weight, callback, context, start, end);
}

// Levels of any other depth are left as they are, without a report.
void CoreDetailLevel(CDIB& level, double threshold, double weight)
{
    if (level.GetBitCount() == 16)
        core<std::uint16_t>(level, threshold, weight);
    else if (level.GetBitCount() == 8)
        core<std::uint8_t>(level, threshold, weight);
}

bool SmoothRangeWeighted(const CDIB& source, CDIB& destination, double amount, double rangeScale, int radius,
                         int centreMask, FilterProgressCallback callback, void* context, double start, double end)
{
    if (!sameShape(source, destination))
        return false;
    return source.GetBitCount() == 16
               ? smooth<std::uint16_t>(source, destination, amount, rangeScale, radius, centreMask, callback, context,
                                       start, end)
               : smooth<std::uint8_t>(source, destination, amount, rangeScale, radius, centreMask, callback, context,
                                      start, end);
}

} // namespace pimage
