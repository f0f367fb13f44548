/*
 * Heals a brushed area by adding the fine texture of another place to colour drawn in from around
 * the stroke. HealRegion leads the work: it clips both rectangles, gets the colour from
 * COutsideIn, reduces the source patch to a grey texture with CExtractTexture and
 * NormaliseTextureLevel, joins the two in CRepair and blends the result through the softened mask.
 * The texture travels as an offset around a middle grey, so these steps must agree on that middle.
 * CBrushStampCache stands apart: it makes round masks and keeps the last one.
 */
#include "develop/filters/CRepairBrush.h"

#include "develop/filters/COutsideIn.h"

#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/FilterClassTable.h"
#include "pimage/MaskedBlend.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

// Samples of a row as ints, by depth: 24-bit B, G, R or 64-bit R, G, B, A.
struct Pixels {
    explicit Pixels(const CDIBRef& image) : wide(image->GetBitCount() == 64), channels(wide ? 4 : 3) {}
    int Get(const std::uint8_t* row, int x, int c) const
    {
        return wide ? reinterpret_cast<const std::uint16_t*>(row)[channels * x + c] : row[channels * x + c];
    }
    // Narrows v without a check, so callers pass values already within 0 to Max().
    void Set(std::uint8_t* row, int x, int c, int v) const
    {
        if (wide)
            reinterpret_cast<std::uint16_t*>(row)[channels * x + c] = std::uint16_t(v);
        else
            row[channels * x + c] = std::uint8_t(v);
    }
    // The grey that stands for no texture: CExtractTexture adds it and CRepair takes it off again,
    // which leaves room for darker as well as lighter detail.
    int Mid() const { return wide ? 32768 : 128; }
    int Max() const { return wide ? 65535 : 255; }
    // Has to stay declared ahead of channels: members are initialised in declaration order, and
    // channels is worked out from wide.
    bool wide;
    int channels;
};

// A new image like the source for the texture and repair filters; empty
// for a depth they do not work on.
CDIBRef outputLike(const CDIBRef& source)
{
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return CDIBRef();
    return pimage::GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(), bits,
                                                 source->GetColorCount(), source->GetColorTable());
}

// Reads only the two progress fields of its last argument, so the parameters of any filter will
// do.
CDIBRef blurred(const CDIBRef& image, double radius, const CFilterParams& progress)
{
    pimage::CGaussianBlur blur;
    pimage::CGaussianBlurParams p;
    p.radius = float(radius);
    p.alternateKernel = 1;
    p.progressCallback = progress.progressCallback;
    p.progressContext = progress.progressContext;
    return blur.Apply(image, &p);
}

CDIBRef repairBrushCropped(const CDIBRef& image, const pimage::RECT& rect)
{
    pimage::CCrop crop;
    pimage::CCropParams p;
    p.cropRect = rect;
    return crop.Apply(image, &p);
}

// The per-pixel loop of the texture and repair filters: rows in parallel,
// progress from the first worker, a stop skipping the rows left.
template <typename Fn>
bool forRows(int height, const CFilterParams* params, Fn&& fn)
{
    // Relaxed order is enough for this flag, as it guards no other data.
    std::atomic<bool> go{true};
    const bool finished = pimage::ForEachRowBlock(0, height, [&](int y, int worker) {
        if (!go.load(std::memory_order_relaxed))
            return false;
        fn(y);
        if (worker == 0 && params->progressCallback
            && !params->progressCallback(params->progressContext, std::uint32_t(y), std::uint32_t(height))) {
            go = false;
            return false;
        }
        return true;
    });
    // go is tested as well, so a stop counts as unfinished whatever ForEachRowBlock reports.
    return finished && go.load();
}

} // namespace

CExtractTexture::CExtractTexture()
{
    SetClassDefaults(*pimage::FindFilterClass("CExtractTexture"));
}

CDIBRef CExtractTexture::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CExtractTextureParams>(source, params);
    if (!p)
        return CDIBRef();
    currentInput = CDIBRef();
    CDIBRef output = outputLike(source);
    if (output.IsEmpty())
        return CDIBRef();
    const Pixels px(source);
    const int w = source->GetWidth();
    const bool ok = forRows(source->GetHeight(), p, [&](int y) {
        const std::uint8_t* in = source->GetRow(y);
        std::uint8_t* out = output->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Stores the grey mean as its distance from baseLevel, centred on Mid. In 24 bits a
            // pixel of 90, 100, 110 has the mean 100 and with baseLevel 80 becomes 100 + 128 - 80
            // = 148.
            const int g = std::clamp((px.Get(in, x, 0) + px.Get(in, x, 1) + px.Get(in, x, 2)) / 3 + px.Mid()
                                         - p->baseLevel,
                                     0, px.Max());
            for (int c = 0; c < 3; ++c)
                px.Set(out, x, c, g);
        }
    });
    return ok ? output : CDIBRef();
}

CRepair::CRepair()
{
    SetClassDefaults(*pimage::FindFilterClass("CRepair"));
}

CDIBRef CRepair::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CRepairParams>(source, params);
    if (!p)
        return CDIBRef();
    currentInput = CDIBRef();
    const int bits = source->GetBitCount();
    const CDIBRef& texture = p->texture;
    const CDIBRef& fill = p->base;
    // All three pictures are read at the same coordinates and through one Pixels layout, so their
    // sizes and depths must match.
    if (texture.IsEmpty() || fill.IsEmpty() || texture->GetSize() != source->GetSize()
        || fill->GetSize() != source->GetSize() || texture->GetBitCount() != bits || fill->GetBitCount() != bits)
        return CDIBRef();
    CDIBRef output = outputLike(source);
    if (output.IsEmpty())
        return CDIBRef();
    const Pixels px(source);
    const int w = source->GetWidth();
    // Samples run B, G, R in 24 bits and R, G, B, A in 64, so both indexes name blue. In a texture
    // from CExtractTexture the three colours are equal anyway.
    const int textureChannel = px.wide ? 2 : 0;
    const bool ok = forRows(source->GetHeight(), p, [&](int y) {
        const std::uint8_t* t = texture->GetRow(y);
        const std::uint8_t* f = fill->GetRow(y);
        const std::uint8_t* in = source->GetRow(y);
        std::uint8_t* out = output->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // In 24 bits a texture value of 148 means 20 above the middle, so a fill value of 60
            // becomes 80; a texture value of 118 would make it 50.
            const int detail = px.Get(t, x, textureChannel) - px.Mid();
            for (int c = 0; c < 3; ++c)
                px.Set(out, x, c, std::clamp(px.Get(f, x, c) + detail, 0, px.Max()));
            // Alpha is the one thing taken from the source's pixels; its colours are not read.
            if (px.wide)
                px.Set(out, x, 3, px.Get(in, x, 3));
        }
    });
    return ok ? output : CDIBRef();
}

// Derives S from T and the offset, then trims both until they lie inside the W by H picture, have
// equal size and still differ by the offset. Returns false when nothing is left. T from 5 to 25
// with offset.x -10 puts S at -5 to 15; cutting 5 on the left makes them 10 to 25 and 0 to 15.
bool ClipHealRects(pimage::RECT* T, pimage::RECT* S, pimage::POINT offset, int W, int H)
{
    *S = {T->left + offset.x, T->top + offset.y, T->right + offset.x, T->bottom + offset.y};
    // T has to take over the overhang before S is set to 0, which loses the amount.
    if (S->left < 0) {
        T->left -= S->left;
        S->left = 0;
    }
    if (S->top < 0) {
        T->top -= S->top;
        S->top = 0;
    }
    S->right = std::min(S->right, W);
    S->bottom = std::min(S->bottom, H);
    // A target cut on its left or top moves the source with it, so that the
    // two stay aligned.
    if (T->left < 0) {
        S->left -= T->left;
        T->left = 0;
    }
    if (T->top < 0) {
        S->top -= T->top;
        T->top = 0;
    }
    T->right = std::min(T->right, W);
    T->bottom = std::min(T->bottom, H);
    // Right and bottom edges were cut separately, so the smaller extent now goes to both; the left
    // and top corners already correspond.
    const int width = std::min(T->right - T->left, S->right - S->left);
    const int height = std::min(T->bottom - T->top, S->bottom - S->top);
    T->right = T->left + width, S->right = S->left + width;
    T->bottom = T->top + height, S->bottom = S->top + height;
    return width > 0 && height > 0;
}

// Averages the pixels whose mask value is not zero, without weighting by it: means of 100 and 103
// give 101. The result is -1 for pictures that do not fit together but 0 for a mask with no pixel
// set, and HealRegion gives up only on the first.
int GetMaskedMeanLevel(const CDIBRef& image, const CDIBRef& mask)
{
    if (image.IsEmpty() || mask.IsEmpty() || image->GetSize() != mask->GetSize()
        || (image->GetBitCount() != 24 && image->GetBitCount() != 64)
        || (mask->GetBitCount() != 8 && mask->GetBitCount() != 16))
        return -1;
    const Pixels px(image);
    const bool mask16 = mask->GetBitCount() == 16;
    long long sum = 0, count = 0;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const std::uint8_t* in = image->GetRow(y);
        const std::uint8_t* m = mask->GetRow(y);
        for (int x = 0; x < image->GetWidth(); ++x)
            if (mask16 ? reinterpret_cast<const std::uint16_t*>(m)[x] != 0 : m[x] != 0) {
                sum += (px.Get(in, x, 0) + px.Get(in, x, 1) + px.Get(in, x, 2)) / 3;
                ++count;
            }
    }
    return count ? int(sum / count) : 0;
}

// Takes slow changes of brightness out of the texture, in place. The texture holds mean + Mid -
// level; adding level minus the blurred local mean cancels level and leaves Mid plus the pixel's
// difference from its surroundings. With mean 100, level 80 and local mean 90, 148 becomes 138, 10
// above the middle. level must therefore be the baseLevel used for the extraction.
void NormaliseTextureLevel(const CDIBRef& sourcePatch, const CDIBRef& texture, int level, int brushSize)
{
    const CDIBRef smooth = blurred(sourcePatch, 0.6 * brushSize, pimage::CGaussianBlurParams());
    // Without a blurred patch that fits, the texture keeps its values.
    if (smooth.IsEmpty() || smooth->GetSize() != texture->GetSize() || smooth->GetBitCount() != texture->GetBitCount())
        return;
    const Pixels px(texture);
    for (int y = 0; y < texture->GetHeight(); ++y) {
        const std::uint8_t* b = smooth->GetRow(y);
        std::uint8_t* t = texture->GetRow(y);
        for (int x = 0; x < texture->GetWidth(); ++x) {
            const int d = level - (px.Get(b, x, 0) + px.Get(b, x, 1) + px.Get(b, x, 2)) / 3;
            for (int c = 0; c < 3; ++c)
                px.Set(t, x, c, std::clamp(px.Get(t, x, c) + d, 0, px.Max()));
        }
    }
}

CRepairBrush::CRepairBrush()
{
    SetClassDefaults(*pimage::FindFilterClass("CRepairBrush"));
}

CDIBRef CRepairBrush::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CRepairBrushParams>(source, params);
    if (!p)
        return CDIBRef();
    // With inPlace set, working and source are one picture. This works because HealRegion takes
    // all it needs from source before its last step, the only one that writes to working.
    const CDIBRef working = p->inPlace ? source : pimage::GetDIBFactoryHandle()->CopyDIB(source);
    const bool ok = !working.IsEmpty() && HealRegion(working, source, *p);
    currentInput = CDIBRef();
    return ok ? working : CDIBRef();
}

bool CRepairBrush::HealRegion(const CDIBRef& working, const CDIBRef& source, const CRepairBrushParams& p)
{
    const int bits = source->GetBitCount();
    if ((bits != 24 && bits != 64) || p.image.IsEmpty() || p.image->GetSize() != source->GetSize())
        return false;
    pimage::RECT T = p.targetRect, S;
    // COutsideIn takes an empty regionRect to mean the whole picture, so turning away empty
    // rectangles here also keeps fill the size of T.
    if (!ClipHealRects(&T, &S, p.sourceOffset, source->GetWidth(), source->GetHeight()))
        return false;
    // The mask is cut out at T and the texture at S; their equal sizes after clipping let the two
    // be compared pixel by pixel.
    CDIBRef maskPatch = repairBrushCropped(p.image, T);
    const CDIBRef sourcePatch = repairBrushCropped(source, S);
    if (maskPatch.IsEmpty() || sourcePatch.IsEmpty())
        return false;
    // The filter gets the full source and the stroke in whole-picture coordinates, because its
    // rays read colour at the brush edge, which can lie outside T.
    COutsideIn outsideIn;
    COutsideInParams op;
    op.bandWidth = p.size;
    op.useOutline = 1;
    op.regionRect = T;
    op.outline = p.stroke;
    const CDIBRef fill = outsideIn.Apply(source, &op);
    if (fill.IsEmpty())
        return false;
    const CDIBRef softMask = p.blurRadius > 0 ? blurred(maskPatch, p.blurRadius, p)
                                              : pimage::GetDIBFactoryHandle()->CopyDIB(maskPatch);
    // Measured under the hard mask: softening spreads nonzero values past the stroke, and each
    // such pixel would count in full.
    const int level = GetMaskedMeanLevel(sourcePatch, maskPatch);
    maskPatch = CDIBRef();
    if (softMask.IsEmpty() || level < 0)
        return false;
    CExtractTexture extract;
    CExtractTextureParams ep;
    ep.baseLevel = level;
    ep.progressCallback = p.progressCallback;
    ep.progressContext = p.progressContext;
    CDIBRef texture = extract.Apply(sourcePatch, &ep);
    if (texture.IsEmpty())
        return false;
    // For a brush size of 50 the texture is levelled against a blur of radius 30, and the fill is
    // smoothed with radius 10, which evens out differences between neighbouring rays.
    NormaliseTextureLevel(sourcePatch, texture, level, p.size);
    const CDIBRef smoothFill = blurred(fill, 0.2 * p.size, p);
    if (smoothFill.IsEmpty())
        return false;
    CRepair repair;
    CRepairParams rp;
    rp.texture = texture;
    rp.base = smoothFill;
    rp.progressCallback = p.progressCallback;
    rp.progressContext = p.progressContext;
    const CDIBRef repaired = repair.Apply(sourcePatch, &rp);
    texture = CDIBRef();
    if (repaired.IsEmpty())
        return false;
    const CDIBRef greyMask = pimage::ConvertDIBPixelFormat(softMask, source->GetPixelFormat() == 48 ? 80 : 72);
    if (greyMask.IsEmpty())
        return false;
    // repaired and greyMask cover only the target, so the blend is placed at T's corner. A failure
    // before this point leaves working as it was.
    pimage::BlendOptions options;
    options.x = T.left;
    options.y = T.top;
    return pimage::BlendDIBWithMask(working, CDIBRef(), repaired, greyMask, options, nullptr, nullptr) == 1;
}

// Returns a filled disc of diameter D with a margin of F on each side, and builds it only when
// size, feather or depth differ from the kept stamp. What comes back is the kept stamp, not a
// copy, so callers should not draw into it.
CDIBRef CBrushStampCache::GetStamp(int D, int F, int depth)
{
    if (!stamp_.IsEmpty() && D == size_ && F == feather_ && stamp_->GetBitCount() == depth)
        return stamp_;
    // These limits keep the arithmetic below within int: side is at most 3 * 16384 = 49152, so the
    // two squares add up to no more than 2 * 24576 * 24576, about 1.2 thousand million.
    if ((depth != 8 && depth != 16) || D < 1 || F < 0 || D > (1 << 14) || F > (1 << 14))
        return CDIBRef();
    const int side = D + 2 * F;
    CDIBRef stamp = depth == 16 ? pimage::GetDIBFactoryHandle()->GetDIB(side, side, 16, 0, nullptr, nullptr, true)
                                : pimage::GetDIBFactoryHandle()->GetDIB(side, side, 8, 256);
    if (stamp.IsEmpty())
        return CDIBRef();
    // D 20 and F 5 give side 30, c 15 and r 10; truncated distances below 10 then fill columns 6
    // to 24 of the middle row.
    const int c = side / 2, r = D / 2;
    pimage::ForEachRowBlock(0, side, [&](int i, int) {
        std::uint8_t* row = stamp->GetRow(i);
        for (int j = 0; j < side; ++j) {
            const bool inside = int(std::sqrt(float((j - c) * (j - c) + (i - c) * (i - c)))) < r;
            if (depth == 16)
                reinterpret_cast<std::uint16_t*>(row)[j] = inside ? 65535 : 0;
            else
                row[j] = inside ? 255 : 0;
        }
        return true;
    });
    // The margin gives the blur room to fade out beyond the rim. Without a feather the stamp keeps
    // just its two values.
    if (F > 0) {
        stamp = blurred(stamp, F, pimage::CGaussianBlurParams());
        if (stamp.IsEmpty())
            return CDIBRef();
    }
    // Replaced only once the build has succeeded, so a failed request leaves the earlier stamp and
    // its key in place.
    stamp_ = stamp;
    size_ = D;
    feather_ = F;
    ++builds_;
    return stamp_;
}

} // namespace develop
