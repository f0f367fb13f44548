/*
 * Builds and collapses a pyramid of difference images with 8- or 16-bit samples. Build halves the
 * image repeatedly with Reduce, then replaces each level but the top by its difference from the
 * enlarged next level, stored around a mid value. CollapseTop undoes one such step per call,
 * adding the top level into the one below and dropping it. Both directions go through
 * imagePyramidCombine, so what was subtracted is what is added back. Between the two, levels can
 * be read or replaced with Level and SetLevel.
 */
#include "pimage/CImagePyramid.h"

#include "pimage/CDIBFactory.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pimage {

namespace {

// The mid value that stands for a zero difference. Combined samples run from 0 to twice this, 254
// or 65534, which gives positive and negative differences equal room.
int zOf(const CDIB& d)
{
    return d.GetBitCount() == 16 ? 32767 : 127;
}

int imagePyramidSample(const CDIB& d, int y, int x)
{
    const std::uint8_t* row = d.GetRow(y);
    return d.GetBitCount() == 16 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
}

bool imagePyramidReport(FilterProgressCallback progress, void* context, double start, double end, double fraction)
{
    if (!progress)
        return true;
    // start and end are fractions of the whole job: a step from 0.5 to 1 that is half done reports
    // 75 of 100.
    const double v = (start + fraction * (end - start)) * 100.0;
    return progress(context, std::uint32_t(std::clamp(v, 0.0, 100.0)), 100) != 0;
}

template <typename T>
const T* imagePyramidRowOf(const CDIB& d, int y)
{
    return reinterpret_cast<const T*>(d.GetRow(y));
}

bool imagePyramidUsable(const CDIBRef& d)
{
    return !d.IsEmpty() && (d->GetBitCount() == 8 || d->GetBitCount() == 16);
}

// fine = clamp(fine + sign * EXPAND(coarse), 0, 2z), rows in parallel.  The
// expansion's weights are separable and its sums exact integers, so each row
// takes the column sums of its two or three coarse rows once and then the
// row sums of those.
template <typename T>
bool combineT(const CDIB& fine, const CDIB& coarse, int sign, FilterProgressCallback progress, void* context,
              double start, double end)
{
    // In 8 bits, a fine value of 200 over a flat coarse 180 becomes 200 - (180 - 127) = 147, which
    // is 127 plus the difference of 20. With sign +1 the same 53 turns 147 back into 200.
    const int z = zOf(coarse), z2 = 2 * zOf(fine);
    const int h = fine.GetHeight(), w = fine.GetWidth();
    const int ch = coarse.GetHeight(), cw = coarse.GetWidth();
    return ForEachRowShared(0, h, [&](int y, int worker) {
        // One buffer per thread, kept between rows and resized because levels differ in width.
        thread_local std::vector<int> columns;
        columns.resize(std::size_t(cw));
        const int d = y / 2;
        // Even rows weigh coarse rows d - 1, d, d + 1 by 1 8 1, odd ones d, d + 1 by 5 5.
        const bool even = y % 2 == 0;
        // Row 4 reads coarse rows 1, 2 and 3, and row 3 reads rows 1 and 2, leaving r[2] unused.
        // At the borders the edge row is repeated.
        const T* r[3] = {imagePyramidRowOf<T>(coarse, std::clamp(even ? d - 1 : d, 0, ch - 1)),
                         imagePyramidRowOf<T>(coarse, std::clamp(even ? d : d + 1, 0, ch - 1)),
                         imagePyramidRowOf<T>(coarse, std::clamp(d + 1, 0, ch - 1))};
        int* v = columns.data();
        if (even)
            for (int e = 0; e < cw; ++e)
                v[e] = (int(r[0][e]) - z) + 8 * (int(r[1][e]) - z) + (int(r[2][e]) - z);
        else
            for (int e = 0; e < cw; ++e)
                v[e] = 5 * (int(r[0][e]) - z) + 5 * (int(r[1][e]) - z);
        // The result is written in place, although the image is passed as const.
        T* out = reinterpret_cast<T*>(fine.GetRow(y));
        auto at = [&](int e) { return v[std::clamp(e, 0, cw - 1)]; };
        for (int x = 0; x < w; ++x) {
            const int e = x / 2;
            const int sum = x % 2 == 0 ? at(e - 1) + 8 * at(e) + at(e + 1) : 5 * at(e) + 5 * at(e + 1);
            // The weights add up to 10 along each axis, hence 100. The rounded term is the same
            // for either sign, so adding undoes subtracting exactly unless the clamp cut a value.
            out[x] = T(std::clamp(int(out[x]) + sign * ((sum + 50) / 100), 0, z2));
        }
        // Only worker 0 reports, so the callback is not entered by several workers at once.
        return worker != 0 || imagePyramidReport(progress, context, start, end, double(y + 1) / h);
    }, SerialBelowRows(w));
}

bool imagePyramidCombine(const CDIB& fine, const CDIB& coarse, int sign, FilterProgressCallback progress, void* context,
             double start, double end)
{
    // One sample type reads both images, so their depths must match.
    if (coarse.GetWidth() <= 0 || coarse.GetHeight() <= 0 || coarse.GetBitCount() != fine.GetBitCount())
        return false;
    return fine.GetBitCount() == 16 ? combineT<std::uint16_t>(fine, coarse, sign, progress, context, start, end)
                                    : combineT<std::uint8_t>(fine, coarse, sign, progress, context, start, end);
}

} // namespace

CDIBRef CImagePyramid::Reduce(const CDIBRef& image, FilterProgressCallback progress, void* context, double start,
                              double end)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!imagePyramidUsable(image) || !factory || image->GetWidth() < 2 || image->GetHeight() < 2)
        return CDIBRef();
    const CDIB& s = *image;
    const int w = s.GetWidth(), h = s.GetHeight();
    // Odd sizes round up: 5 columns give 3, centred on columns 0, 2 and 4.
    const int ow = (w + 1) / 2, oh = (h + 1) / 2;
    const bool sixteen = s.GetBitCount() == 16;
    CDIBRef out = factory->GetDIB(ow, oh, s.GetBitCount(), 0, nullptr, nullptr, sixteen);
    if (out.IsEmpty())
        return out;
    bool ok = false;
    // Only the argument's type matters; it selects the sample width.
    auto run = [&](auto sampleType) {
        using T = decltype(sampleType);
        // The 5 x 5 kernel is the product of two 1 5 8 5 1 rows: the column
        // sums first, then their row sums (exact integers either way).
        ok = ForEachRowShared(0, oh, [&](int y, int worker) {
            thread_local std::vector<int> columns;
            columns.resize(std::size_t(w));
            const T* r[5];
            for (int i = 0; i < 5; ++i)
                r[i] = imagePyramidRowOf<T>(s, std::clamp(2 * y + i - 2, 0, h - 1));
            int* v = columns.data();
            for (int c = 0; c < w; ++c)
                v[c] = int(r[0][c]) + 5 * int(r[1][c]) + 8 * int(r[2][c]) + 5 * int(r[3][c]) + int(r[4][c]);
            T* o = reinterpret_cast<T*>(out->GetRow(y));
            auto at = [&](int c) { return v[std::clamp(c, 0, w - 1)]; };
            for (int x = 0; x < ow; ++x) {
                const int c = 2 * x;
                // Interior pixels need no clamping. With w = 5 that is x = 1 alone; x = 0 and x =
                // 2 reach past the edge and repeat the border column.
                const int sum = c >= 2 && c + 2 < w
                                    ? v[c - 2] + 5 * v[c - 1] + 8 * v[c] + 5 * v[c + 1] + v[c + 2]
                                    : at(c - 2) + 5 * at(c - 1) + 8 * at(c) + 5 * at(c + 1) + at(c + 2);
                // A 1 5 8 5 1 row sums to 20, so the kernel sums to 400, and adding 200 rounds to
                // nearest. A flat 100 gives (40000 + 200) / 400 = 100. Even 65535 * 400 fits an
                // int.
                o[x] = T((sum + 200) / 400);
            }
            return worker != 0 || imagePyramidReport(progress, context, start, end, double(y + 1) / oh);
        }, SerialBelowRows(ow * 25));
    };
    if (sixteen)
        run(std::uint16_t{});
    else
        run(std::uint8_t{});
    return ok ? out : CDIBRef();
}

// Gives one sample of the expansion with the mid value taken off: a flat coarse 180 in 8 bits
// yields 53. The weights and rounding equal those of combineT and must stay in step with them.
int CImagePyramid::Expand(const CDIB& c, int y, int x)
{
    const int z = zOf(c);
    const int h = c.GetHeight(), w = c.GetWidth();
    const int d = y / 2, e = x / 2;
    int rows[3], rw[3], nr, cols[3], cw[3], nc;
    if (y % 2 == 0)
        rows[0] = d - 1, rows[1] = d, rows[2] = d + 1, rw[0] = 1, rw[1] = 8, rw[2] = 1, nr = 3;
    else
        rows[0] = d, rows[1] = d + 1, rw[0] = 5, rw[1] = 5, nr = 2;
    if (x % 2 == 0)
        cols[0] = e - 1, cols[1] = e, cols[2] = e + 1, cw[0] = 1, cw[1] = 8, cw[2] = 1, nc = 3;
    else
        cols[0] = e, cols[1] = e + 1, cw[0] = 5, cw[1] = 5, nc = 2;
    int sum = 0;
    for (int i = 0; i < nr; ++i) {
        const int cy = std::clamp(rows[i], 0, h - 1);
        for (int j = 0; j < nc; ++j)
            sum += rw[i] * cw[j] * (imagePyramidSample(c, cy, std::clamp(cols[j], 0, w - 1)) - z);
    }
    return (sum + 50) / 100;
}

bool CImagePyramid::Build(const CDIBRef& image, int count, FilterProgressCallback progress, void* context,
                          double start, double end)
{
    // Checked before Free, so unusable arguments leave an existing pyramid as it was.
    if (count <= 0 || !imagePyramidUsable(image))
        return false;
    Free();
    levels_.push_back(image);
    const double mid = start + (end - start) / 2;
    // This is 0 for a single level, but then neither loop runs and nothing is divided by it.
    const int steps = count - 1;
    for (int k = 1; k < count; ++k) {
        const double a = start + (mid - start) * (k - 1) / steps, b = start + (mid - start) * k / steps;
        // Reduce refuses images under 2 pixels in either direction, which bounds count. A 16 x 16
        // image allows 5 levels (16, 8, 4, 2, 1); asking for 6 empties the pyramid and fails.
        CDIBRef next = Reduce(levels_.back(), progress, context, a, b);
        if (next.IsEmpty()) {
            Free();
            return false;
        }
        levels_.push_back(next);
    }
    // Goes from the finest level upwards, because level k needs level k + 1 as a reduced image,
    // not yet turned into a difference.
    for (int k = 0; k + 1 < count; ++k) {
        const double a = mid + (end - mid) * k / steps, b = mid + (end - mid) * (k + 1) / steps;
        if (!imagePyramidCombine(*levels_[std::size_t(k)], *levels_[std::size_t(k) + 1], -1, progress, context, a, b)) {
            Free();
            return false;
        }
    }
    return true;
}

void CImagePyramid::Free()
{
    levels_.clear();
}

CDIBRef CImagePyramid::CollapseTop(FilterProgressCallback progress, void* context, double start, double end)
{
    // The last remaining level is not collapsed; it can still be fetched with Level(0).
    if (levels_.size() <= 1)
        return CDIBRef();
    const CDIBRef& fine = levels_[levels_.size() - 2];
    if (!imagePyramidCombine(*fine, *levels_.back(), 1, progress, context, start, end))
        return CDIBRef();
    // Dropped only after success. The level below now holds the restored image and is the top for
    // the next call.
    levels_.pop_back();
    return levels_.back();
}

bool CImagePyramid::SetLevel(int index, const CDIBRef& image)
{
    if (index < 0 || index >= Count())
        return false;
    // Size and depth are not checked here. CollapseTop fails when the two top levels differ in
    // depth, and its sampling assumes the upper one has half the lower one's size, rounded up.
    levels_[std::size_t(index)] = image;
    return true;
}

CDIBRef CImagePyramid::Level(int index) const
{
    return index >= 0 && index < Count() ? levels_[std::size_t(index)] : CDIBRef();
}

} // namespace pimage
