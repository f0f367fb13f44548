#include "pimage/CImagePyramid.h"

#include "pimage/CDIBFactory.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>

namespace pimage {

namespace {

int zOf(const CDIB& d)
{
    return d.GetBitCount() == 16 ? 32767 : 127;
}

int sample(const CDIB& d, int y, int x)
{
    const std::uint8_t* row = d.GetRow(y);
    return d.GetBitCount() == 16 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
}

void store(const CDIB& d, int y, int x, int v)
{
    std::uint8_t* row = d.GetRow(y);
    if (d.GetBitCount() == 16)
        reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(v);
    else
        row[x] = std::uint8_t(v);
}

bool report(FilterProgressCallback progress, void* context, double start, double end, double fraction)
{
    if (!progress)
        return true;
    const double v = (start + fraction * (end - start)) * 100.0;
    return progress(context, std::uint32_t(std::clamp(v, 0.0, 100.0)), 100) != 0;
}

bool usable(const CDIBRef& d)
{
    return !d.IsEmpty() && (d->GetBitCount() == 8 || d->GetBitCount() == 16);
}

// fine = clamp(fine + sign * EXPAND(coarse), 0, 2z), rows in parallel.
bool combine(const CDIB& fine, const CDIB& coarse, int sign, FilterProgressCallback progress, void* context,
             double start, double end)
{
    const int z2 = 2 * zOf(fine);
    const int h = fine.GetHeight(), w = fine.GetWidth();
    return ForEachRowBlock(0, h, [&](int y, int worker) {
        for (int x = 0; x < w; ++x)
            store(fine, y, x, std::clamp(sample(fine, y, x) + sign * CImagePyramid::Expand(coarse, y, x), 0, z2));
        return worker != 0 || report(progress, context, start, end, double(y + 1) / h);
    }, SerialBelowRows(w));
}

} // namespace

CDIBRef CImagePyramid::Reduce(const CDIBRef& image, FilterProgressCallback progress, void* context, double start,
                              double end)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!usable(image) || !factory || image->GetWidth() < 2 || image->GetHeight() < 2)
        return CDIBRef();
    const CDIB& s = *image;
    const int w = s.GetWidth(), h = s.GetHeight();
    const int ow = (w + 1) / 2, oh = (h + 1) / 2;
    const bool sixteen = s.GetBitCount() == 16;
    CDIBRef out = factory->GetDIB(ow, oh, s.GetBitCount(), 0, nullptr, nullptr, sixteen);
    if (out.IsEmpty())
        return out;
    static const int k[5] = {1, 5, 8, 5, 1};
    const CDIB& o = *out;
    const bool ok = ForEachRowBlock(0, oh, [&](int y, int worker) {
        for (int x = 0; x < ow; ++x) {
            int sum = 0;
            for (int i = -2; i <= 2; ++i) {
                const int sy = std::clamp(2 * y + i, 0, h - 1);
                for (int j = -2; j <= 2; ++j)
                    sum += k[i + 2] * k[j + 2] * sample(s, sy, std::clamp(2 * x + j, 0, w - 1));
            }
            store(o, y, x, (sum + 200) / 400);
        }
        return worker != 0 || report(progress, context, start, end, double(y + 1) / oh);
    }, SerialBelowRows(ow * 25));
    return ok ? out : CDIBRef();
}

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
            sum += rw[i] * cw[j] * (sample(c, cy, std::clamp(cols[j], 0, w - 1)) - z);
    }
    return (sum + 50) / 100;
}

bool CImagePyramid::Build(const CDIBRef& image, int count, FilterProgressCallback progress, void* context,
                          double start, double end)
{
    if (count <= 0 || !usable(image))
        return false;
    Free();
    levels_.push_back(image);
    const double mid = start + (end - start) / 2;
    const int steps = count - 1;
    for (int k = 1; k < count; ++k) {
        const double a = start + (mid - start) * (k - 1) / steps, b = start + (mid - start) * k / steps;
        CDIBRef next = Reduce(levels_.back(), progress, context, a, b);
        if (next.IsEmpty()) {
            Free();
            return false;
        }
        levels_.push_back(next);
    }
    for (int k = 0; k + 1 < count; ++k) {
        const double a = mid + (end - mid) * k / steps, b = mid + (end - mid) * (k + 1) / steps;
        if (!combine(*levels_[std::size_t(k)], *levels_[std::size_t(k) + 1], -1, progress, context, a, b)) {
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
    if (levels_.size() <= 1)
        return CDIBRef();
    const CDIBRef& fine = levels_[levels_.size() - 2];
    if (!combine(*fine, *levels_.back(), 1, progress, context, start, end))
        return CDIBRef();
    levels_.pop_back();
    return levels_.back();
}

bool CImagePyramid::SetLevel(int index, const CDIBRef& image)
{
    if (index < 0 || index >= Count())
        return false;
    levels_[std::size_t(index)] = image;
    return true;
}

CDIBRef CImagePyramid::Level(int index) const
{
    return index >= 0 && index < Count() ? levels_[std::size_t(index)] : CDIBRef();
}

} // namespace pimage
