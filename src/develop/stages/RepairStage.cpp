/*
 * Replays the clone and heal strokes of the settings onto a cached picture and stores the result
 * in the cache again, so that a later run can go on from it. Each stroke's positions, given as
 * fractions of the source size, are mapped to picture pixels and stamped as dabs into a mask of
 * the picture's size. Through that mask the stroke either copies a shifted area or hands the work
 * to the repair brush. Raw pictures of 64 bits are worked on in a gamma space and brought back at
 * the end.
 */
#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDevelopGeometryMapper.h"
#include "develop/filters/CRepairBrush.h"
#include "develop/filters/CRepairToolInstructions.h"
#include "develop/tables/BrushDabCache.h"
#include "pimage/CDIBFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace develop {

using pimage::CDIBRef;

namespace {

// Halves go up: 2.5 gives 3 and -2.5 gives -2. The clamp comes before the cast because converting
// a double outside the range of int is undefined; NaN and infinities give 0.
int roundHalfUp(double v)
{
    return std::isfinite(v) ? int(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)) : 0;
}

// Samples of one top-down row as channel values, whatever the depth.
struct PixelRows {
    // A reference, not a holder: the CDIBRef handed in must outlive this object.
    const CDIBRef& image;
    int channels, wide;
    explicit PixelRows(const CDIBRef& d)
        : image(d), channels(IsWide(d) ? d->GetBitCount() / 16 : d->GetBitCount() / 8), wide(IsWide(d))
    {
    }
    static bool IsWide(const CDIBRef& d)
    {
        const int bits = d->GetBitCount();
        return bits == 64 || bits == 48 || d->GetPixelFormat() == pimage::PF_GREY16;
    }
    // y counts from the top while GetRow's index runs the other way: in a picture 100 high, y 0 is
    // row 99.
    std::uint8_t* row(int y) const { return image->GetRow(image->GetHeight() - 1 - y); }
    int get(const std::uint8_t* r, int x, int c) const
    {
        return wide ? reinterpret_cast<const std::uint16_t*>(r)[channels * x + c] : r[channels * x + c];
    }
    // The value is cast without a clamp, so the caller must keep it within the channel's depth.
    void set(std::uint8_t* r, int x, int c, int v) const
    {
        if (wide)
            reinterpret_cast<std::uint16_t*>(r)[channels * x + c] = std::uint16_t(v);
        else
            r[channels * x + c] = std::uint8_t(v);
    }
};

// The stroke's footprint: white laid through the dab at every point, so
// that overlapping dabs add up towards full cover.
void stampDabs(const CDIBRef& mask, const CDIBRef& dab, const std::vector<pimage::POINT>& points, int offset)
{
    const bool wide = mask->GetBitCount() == 16;
    const int full = wide ? 65535 : 255;
    const int side = dab->GetWidth(), W = mask->GetWidth(), H = mask->GetHeight();
    for (const pimage::POINT& p : points)
        for (int dy = 0; dy < side; ++dy) {
            // offset is the distance from the dab's top left corner to the stroke's point; parts
            // of a dab beyond the picture are skipped.
            const int y = p.y - offset + dy;
            if (y < 0 || y >= H)
                continue;
            const std::uint8_t* d = dab->GetRow(side - 1 - dy);
            std::uint8_t* m = mask->GetRow(H - 1 - y);
            for (int dx = 0; dx < side; ++dx) {
                const int x = p.x - offset + dx;
                if (x < 0 || x >= W)
                    continue;
                // Each dab covers its share of what is still open: in 8 bits, 100 under a dab
                // value of 128 becomes 100 + 155 * 128 / 255 = 177. The mask therefore nears full
                // and cannot wrap. The wide product needs 64 bits, as 65535 * 65535 does not fit
                // an int.
                if (wide) {
                    auto* mv = reinterpret_cast<std::uint16_t*>(m) + x;
                    const int a = reinterpret_cast<const std::uint16_t*>(d)[dx];
                    *mv = std::uint16_t(*mv + (full - *mv) * std::int64_t(a) / full);
                } else {
                    m[x] = std::uint8_t(m[x] + (full - m[x]) * d[dx] / full);
                }
            }
        }
}

// Copies the source area (box moved by offset, what lies outside the
// picture left out) into the box through the mask.
void cloneThroughMask(const CDIBRef& image, const CDIBRef& mask, const pimage::RECT& box, pimage::POINT offset)
{
    // The source area may overlap the box, so pixels are read from a copy; read from the image
    // itself, they could be ones this stroke has already replaced.
    const CDIBRef before = pimage::GetDIBFactoryHandle()->CopyDIB(image);
    if (before.IsEmpty())
        return;
    const PixelRows out(image), in(before);
    const bool wideMask = mask->GetBitCount() == 16;
    const std::int64_t full = wideMask ? 65535 : 255;
    const int W = image->GetWidth(), H = image->GetHeight();
    for (int y = box.top; y < box.bottom; ++y) {
        const int sy = y + offset.y;
        if (sy < 0 || sy >= H)
            continue;
        std::uint8_t* o = out.row(y);
        const std::uint8_t* s = in.row(sy);
        const std::uint8_t* m = mask->GetRow(H - 1 - y);
        for (int x = box.left; x < box.right; ++x) {
            const int sx = x + offset.x;
            const std::int64_t a = wideMask ? reinterpret_cast<const std::uint16_t*>(m)[x] : m[x];
            if (sx < 0 || sx >= W || a == 0)
                continue;
            for (int c = 0; c < out.channels; ++c) {
                const std::int64_t v = out.get(o, x, c), t = in.get(s, sx, c);
                // Integer division cuts towards zero, so half of full is added with the sign of
                // the difference to round both ways alike. With full 255 and a 128, 10 towards 20
                // gives 10 + 1407 / 255 = 15, and 20 towards 10 gives 15 as well.
                out.set(o, x, c, int(v + ((t - v) * a + (t >= v ? full / 2 : -full / 2)) / full));
            }
        }
    }
}

} // namespace

// sourceSize is what the strokes' fractions refer to and may differ from the cached picture's
// size. The result is empty when there is no cached picture, no active stroke, or a step failed.
CDIBRef CDevelopProcessor::RunRepairStage(const CDevelopParams& settings, CloneHealCacheHolder cache,
                                          pimage::SIZE sourceSize, const DevelopCropSettings* cropOverride)
{
    if (!cache)
        return CDIBRef();
    const CDIBRef M = cache->GetCachedDIB();
    if (M.IsEmpty())
        return CDIBRef();
    if (IsCloneHealCacheCurrent(cache, &settings))
        return M;
    const auto& group = *settings.m_pCloneHeal;
    if (!group.Active || group.Strokes.empty()) {
        // With the cache emptied, ApplyRetouchAndTone fills it again before the next strokes are
        // drawn.
        cache->SetCachedDIB(CDIBRef());
        return CDIBRef();
    }
    const RawDevelopInput& r = m_request;
    const bool editPreview = r.Mode == 3 && !r.FinalRender;
    CDevelopGeometryMapper map(editPreview ? nullptr : &settings, sourceSize, r.RawInfo.OrientationAngle,
                               r.RawInfo.OrientationFlip != 0, false, editPreview ? nullptr : cropOverride);
    map.ComputeSizes();
    const int W = M->GetWidth(), H = M->GetHeight();
    const bool raw = r.IsRaw != 0;

    // Raw data is retouched in a gamma space with the camera's balance, so
    // that strokes blend as they look; it goes back to linear afterwards.
    double factors[4] = {r.RawInfo.DemosaicGainsA[0], r.RawInfo.DemosaicGainsA[1], r.RawInfo.DemosaicGainsB[0],
                         r.RawInfo.DemosaicGainsB[1]};
    // The largest of the first three gains becomes 1 and the others fractions of it: 2, 1 and 1.5
    // give 1, 0.5 and 0.75. A gain that is zero, negative or NaN counts as 1, so that it is not
    // divided by below.
    const double largest = std::max({factors[0], factors[1], factors[2]});
    double inverse[4];
    for (int k = 0; k < 4; ++k) {
        factors[k] = largest > 0 && std::isfinite(largest) && factors[k] > 0 ? factors[k] / largest : 1.0;
        inverse[k] = 1.0 / factors[k];
    }
    const bool gammaSpace = raw && M->GetBitCount() == 64;
    CDIBRef L = gammaSpace ? ApplyChannelCurves16Copy(M, factors, 1 / 1.8) : pimage::GetDIBFactoryHandle()->CopyDIB(M);
    if (L.IsEmpty())
        return CDIBRef();

    const bool wide = PixelRows::IsWide(M);
    const int minSide = std::min(W, H);
    BrushDabCache dabs;
    for (std::size_t j = 0; j < group.Strokes.size(); ++j) {
        const QString& text = group.Strokes[j];
        // A stroke found at the same position in the cache is already in the picture; drawn again,
        // it would blend over its own result.
        if (cache->GetStroke(int(j)).compare(text, Qt::CaseInsensitive) == 0)
            continue;
        CRepairToolInstructions stroke;
        if (!stroke.FromString(text))
            continue;
        auto toPixels = [&](double fx, double fy) {
            pimage::POINT in{roundHalfUp(sourceSize.cx * fx), roundHalfUp(sourceSize.cy * fy)}, out;
            map.MapPoint(in, &out);
            return out;
        };
        const pimage::POINT source = toPixels(stroke.Source.x, stroke.Source.y);
        const pimage::POINT target = toPixels(stroke.Target.x, stroke.Target.y);
        // The size is a fraction of width plus height: 0.01 of a 6000 x 4000 source is 100 pixels.
        // The feather is in turn a fraction of that size.
        const int B = roundHalfUp(double(sourceSize.cx + sourceSize.cy) * stroke.Size());
        const int F = roundHalfUp(double(B) * stroke.Feather());
        std::vector<pimage::POINT> points;
        // The box starts inside out, so the first point kept sets all four edges.
        pimage::RECT box{W, H, -1, -1};
        for (const auto& p : stroke.Points) {
            const pimage::POINT q = toPixels(p.x, p.y);
            if (q.x < 0 || q.x >= W || q.y < 0 || q.y >= H)
                continue;
            points.push_back(q);
            box = {std::min(box.left, q.x), std::min(box.top, q.y), std::max(box.right, q.x + 1),
                   std::max(box.bottom, q.y + 1)};
        }
        const int d = std::min(B, minSide), f = std::min(F, minSide);
        if (points.empty() || d < 1)
            continue;
        // cloneThroughMask indexes rows and columns of the box unchecked and relies on this clamp
        // to the picture.
        box = {std::max(0, box.left - B - F), std::max(0, box.top - B - F), std::min(W, box.right + B + F),
               std::min(H, box.bottom + B + F)};
        const CDIBRef dab = dabs.Get(d, std::max(f, 0), wide ? 16 : 8);
        CDIBRef mask = wide ? pimage::GetDIBFactoryHandle()->GetDIB(W, H, 16, 0, nullptr, nullptr, true) : pimage::GetDIBFactoryHandle()->GetDIB(W, H, 8, 256);
        if (dab.IsEmpty() || mask.IsEmpty())
            return CDIBRef();
        // stampDabs adds to what the mask holds, so it must start from zero.
        for (int y = 0; y < H; ++y)
            std::memset(mask->GetRow(y), 0, std::size_t(W) * (wide ? 2 : 1));
        stampDabs(mask, dab, points, (d + 1) / 2 + f);
        const pimage::POINT offset{source.x - target.x, source.y - target.y};
        if (stroke.Heals()) {
            pimage::CRepairBrushParams p;
            p.image = mask;
            p.stroke = points;
            p.sourceOffset = offset;
            p.size = B;
            p.blurRadius = F;
            p.targetRect = box;
            p.progressCallback = settings.progressCallback;
            p.progressContext = settings.progressContext;
            CRepairBrush brush;
            const CDIBRef healed = brush.Apply(L, &p);
            if (healed.IsEmpty())
                continue; // the brush declined: tried again on the next run
            L = healed;
        } else {
            const pimage::RECT moved{box.left + offset.x, box.top + offset.y, box.right + offset.x,
                                     box.bottom + offset.y};
            if (moved.right <= 0 || moved.bottom <= 0 || moved.left >= W || moved.top >= H)
                continue;
            cloneThroughMask(L, mask, box, offset);
        }
        // Recorded only once drawn: strokes skipped above stay unrecorded.
        cache->AddStroke(text);
    }
    // Undoes the curves applied before the strokes: the inverse gains with the exponent 1.8
    // against 1 / 1.8.
    if (gammaSpace && !ApplyChannelCurves16(L, inverse, 1.8))
        return CDIBRef();
    L->AddUserFlags(M->GetUserFlags() | kMarkCloneHeal);
    cache->SetCachedDIB(L);
    return L;
}

} // namespace develop
