/*
 * Keeps a partly rendered picture with the stroke texts that produced it, and holds two sets of
 * helpers for rectangles and 16-bit channel curves. Validate drops the picture once its strokes no
 * longer begin the wanted list, whereas IsCloneHealCacheCurrent asks whether the lists match in
 * full. The curve functions work out one table per channel first and then run every pixel through
 * them, so the power is computed per level and not per pixel.
 */
#include "develop/tables/CloneHealCache.h"

#include "develop/settings/CDevelopParams.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include <algorithm>
#include <cmath>

namespace develop {

CCloneHealCacheMgr::CCloneHealCacheMgr() = default;
CCloneHealCacheMgr::~CCloneHealCacheMgr() = default;

// Picture and strokes go together, since the strokes are the only record of what the picture
// contains.
void CCloneHealCacheMgr::Clear()
{
    image_.Reset();
    strokes_.clear();
}

// With A, B cached, a wanted list A, B, C keeps the cache, while A, C or A alone clears it. Letter
// case counts here, unlike in IsCloneHealCacheCurrent. Null settings leave the cache as it is.
void CCloneHealCacheMgr::Validate(const CDevelopParams* settings)
{
    if (!settings)
        return;
    const std::vector<QString>& wanted = settings->m_pCloneHeal->Strokes;
    // This test also keeps wanted[i] in the loop below within bounds.
    if (wanted.size() < strokes_.size()) {
        Clear();
        return;
    }
    for (std::size_t i = 0; i < strokes_.size(); ++i)
        if (strokes_[i] != wanted[i]) {
            Clear();
            return;
        }
}

QString CCloneHealCacheMgr::GetStroke(int index) const
{
    return index >= 0 && index < int(strokes_.size()) ? strokes_[std::size_t(index)] : QString();
}

// Equal counts are required first, which makes the indexing valid. Only the texts are compared;
// the held picture is not looked at.
bool IsCloneHealCacheCurrent(CloneHealCacheHolder holder, const CDevelopParams* settings)
{
    if (!holder || !settings)
        return false;
    const std::vector<QString>& wanted = settings->m_pCloneHeal->Strokes;
    if (int(wanted.size()) != holder->StrokeCount())
        return false;
    for (int i = 0; i < holder->StrokeCount(); ++i)
        if (holder->GetStroke(i).compare(wanted[std::size_t(i)], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

void RectRelativeTo(const pimage::RECT& outer, const pimage::RECT& inner, pimage::RECT* out)
{
    if (out)
        *out = pimage::RECT{inner.left - outer.left, inner.top - outer.top, inner.right - outer.left,
                            inner.bottom - outer.top};
}

bool ClipRectToImage(const pimage::RECT& rect, pimage::POINT origin, pimage::POINT offset, pimage::SIZE size,
                     pimage::POINT* cut, pimage::RECT* out)
{
    const int dx = origin.x - offset.x, dy = origin.y - offset.y;
    pimage::RECT r{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    if (r.bottom <= 0 || r.top >= size.cy - 1 || r.right <= 0 || r.left >= size.cx - 1)
        return false;
    // With left 5, origin.x 0 and offset.x 20 the moved left edge is -15, so cut->x becomes 15 and
    // left 0. An axis with nothing cut leaves its field of cut unwritten, so callers set cut
    // beforehand.
    if (r.left < 0) {
        if (cut)
            cut->x = -r.left;
        r.left = 0;
    }
    if (r.top < 0) {
        if (cut)
            cut->y = -r.top;
        r.top = 0;
    }
    // Right and bottom stop at size - 1: in an image 100 wide, a right edge of 120 becomes 99.
    r.bottom = std::min(r.bottom, size.cy - 1);
    r.right = std::min(r.right, size.cx - 1);
    if (out)
        *out = r;
    return true;
}

namespace {

using Table = std::vector<std::uint16_t>;

std::uint16_t limited(float v)
{
    const float n = std::nearbyint(v); // halves to even
    return std::uint16_t(std::clamp(n, 0.0f, 65535.0f));
}

bool is64(const pimage::CDIBRef& image)
{
    return !image.IsEmpty() && image->GetBitCount() == 64 && image->GetBits();
}

// Four values make a pixel, so i & 3 picks the channel's table. Each value is read once and
// written to the same position, which allows source and target to be one image; target must be at
// least as large as source.
void cloneHealCacheApply(const pimage::CDIB& source, const pimage::CDIB& target, const Table tables[4])
{
    const int w = source.GetWidth(), h = source.GetHeight();
    gfx::followUsableProcessors();
#pragma omp parallel for
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(source.GetRow(y));
        auto* out = reinterpret_cast<std::uint16_t*>(target.GetRow(y));
        for (int i = 0; i < 4 * w; ++i)
            out[i] = tables[i & 3][in[i]];
    }
}

} // namespace

bool ApplyChannelCurves16(const pimage::CDIBRef& image, const double gains[4], double exponent)
{
    if (!is64(image) || !gains)
        return false;
    Table tables[4];
    for (int k = 0; k < 4; ++k) {
        tables[k].resize(65536);
        gfx::followUsableProcessors();
#pragma omp parallel for
        // The gain multiplies the result of the power: level 13107 with exponent 2 and gain 2
        // gives 0.04 * 65535 * 2, rounded to 5243.
        for (int i = 0; i < 65536; ++i)
            tables[k][std::size_t(i)] = limited(float(std::pow(i / 65535.0, exponent) * 65535.0 * gains[k]));
    }
    cloneHealCacheApply(*image, *image, tables);
    return true;
}

pimage::CDIBRef ApplyChannelCurves16Copy(const pimage::CDIBRef& image, const double gains[4], double exponent)
{
    if (!is64(image) || !gains)
        return {};
    auto factory = pimage::GetDIBFactoryHandle();
    if (!factory)
        return {};
    pimage::CDIBRef copy = factory->GetDIB(image->GetWidth(), image->GetHeight(), 64);
    if (copy.IsEmpty())
        return {};
    Table tables[4];
    for (int k = 0; k < 4; ++k) {
        tables[k].resize(65536);
        gfx::followUsableProcessors();
#pragma omp parallel for
        for (int i = 0; i < 65536; ++i) {
            // The gained level is rounded but not limited before the power; only the final value
            // is held to 16 bits. Level 13107 with exponent 2 and gain 2 becomes 26214 and then
            // 10486, against 5243 in the in-place function.
            const float g = std::nearbyint(float(i * gains[k]));
            tables[k][std::size_t(i)] = limited(float(std::pow(double(g) / 65535.0, exponent) * 65535.0));
        }
    }
    cloneHealCacheApply(*image, *copy, tables);
    return copy;
}

} // namespace develop
