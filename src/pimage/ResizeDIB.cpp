/*
 * Resizes, rotates and flips images, returning a new image or an empty reference on bad arguments,
 * failed allocation or a stop from the callback. ResizeDIB chooses between a general resampler,
 * nearest-row copying and area reduction, while rotation and flipping allocate a matching target
 * and leave the pixel work to helpers. Targets come from the DIB factory, except on the resampler
 * path, where CResample supplies the result.
 */
#include "pimage/ResizeDIB.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CResample.h"
#include "pimage/CRowScaler.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RightAngleTransforms.h"
#include "pimage/RowScalers.h"

namespace pimage {

namespace {

// Tests the compression field because a bit count of 16 alone does not tell grey from colour.
bool isGrey16(const CDIB& dib)
{
    return dib.GetHeader() && dib.GetHeader()->biCompression == kCompressionGrey16;
}

CDIBRef resample(const CDIBRef& image, int width, int height, int method, FilterProgressCallback progress,
                 void* context, int simd)
{
    CResample resampler;
    CResampleParams params;
    params.width = width;
    params.height = height;
    params.method = method;
    params.progressCallback = progress;
    params.progressContext = context;
    params.allowVectorPath = simd;
    return resampler.Apply(image, &params);
}

// MulDiv's rounding for the non-negative values used here.
int resizeDIBMulDiv(int a, int b, int c)
{
    // The product is formed in 64 bits, so large sides cannot overflow it; adding c / 2 rounds to
    // nearest.
    return int((std::int64_t(a) * b + c / 2) / c);
}

// Picks whole source pixels without mixing them, so the target keeps the source's depth and colour
// table and palette indexes stay valid.
CDIBRef nearest(const CDIBRef& image, int width, int height, FilterProgressCallback progress, void* context)
{
    const CDIB& src = *image;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return {};
    CDIBRef target = factory->GetDIB(width, height, src.GetBitCount(), src.GetColorCount(), src.GetColorTable(),
                                     nullptr, src.GetPixelFormat() == PF_GREY16);
    if (target.IsEmpty())
        return {};
    const int sh = src.GetHeight();
    for (int r = 0; r < height; ++r) {
        // Reducing 10 rows to 4 reads rows 0, 3, 5 and 8. The cap matters only when enlarging: 2
        // rows to 8 would give row 2 for r = 7. ResizeDIB sends such sizes to the resampler
        // instead.
        const int from = std::min(resizeDIBMulDiv(r, sh, height), sh - 1);
        // The 64-bit scaler's outcome is not examined and counts as success; the other one signals
        // failure with 0.
        const bool ok = src.GetBitCount() == 64
            ? (ScaleRowNearest64Bit(src.GetRow(from), src.GetWidth(), target->GetRow(r), width), true)
            : ScaleRowNearest(src.GetRow(from), src.GetWidth(), target->GetRow(r), width, src.GetBitCount()) != 0;
        if (!ok)
            return {};
        if (progress && !progress(context, std::uint32_t(r), std::uint32_t(height)))
            return {};
    }
    return target;
}

// Area reduction as the rows arrive, each source row pushed once through
// the row scaler (sharpened output rows for mode 1), the last one again
// while the scaler still owes rows; progress after every push.
CDIBRef areaReduce(const CDIBRef& image, int width, int height, bool sharpen, FilterProgressCallback progress,
                   void* context)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return {};
    const int depth = image->GetBitCount();
    // The row scaler reads 1- to 24-bit rows; deeper sources are resampled
    // in their own depth rather than losing their alpha.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24)
        return resample(image, width, height, 5, progress, context, 1);
    const bool grey = image->IsGreyscale();
    // Grey pictures of other forms (16-bit grey among them) are read as
    // 8-bit grey rows.
    const CDIBRef source = grey && image->GetPixelFormat() != PF_GREY8 ? ConvertDIBPixelFormat(image, PF_GREY8) : image;
    if (source.IsEmpty())
        return {};
    const CDIB& src = *source;
    const int bpp = src.GetBitCount();
    // Colour results are 24-bit even for palette sources, because averaged pixels need not match
    // any table entry.
    CDIBRef target = grey ? factory->GetGreyDIB(width, height) : factory->GetDIB(width, height, 24);
    if (target.IsEmpty())
        return {};
    // The scaler takes a full table for the depth; a shorter one is padded.
    std::vector<RGBQUAD> palette;
    if (bpp <= 8) {
        // A 4-bit image with 10 colours gets 16 entries, the last 6 black. Holding a negative
        // colour count at 0 keeps the cast to an unsigned size from becoming huge.
        palette.assign(std::size_t(1) << bpp, RGBQUAD{0, 0, 0, 0});
        if (const RGBQUAD* table = src.GetColorTable())
            std::copy(table, table + std::min<std::size_t>(palette.size(), std::size_t(std::max(src.GetColorCount(), 0))),
                      palette.begin());
    }
    CRowScaler scaler;
    scaler.Init(src.GetWidth(), src.GetHeight(), width, height, bpp, grey, palette.empty() ? nullptr : palette.data(),
                sharpen);
    const int sh = src.GetHeight();
    int pushed = 0, written = 0;
    while (written < height) {
        // PushRow returns true once the target row is complete, and only then does written
        // advance. One push finishes at most one row, and the loop condition keeps written a valid
        // row index.
        if (scaler.PushRow(src.GetRow(std::min(pushed, sh - 1)), target->GetRow(written)))
            ++written;
        ++pushed;
        // Progress counts source rows and stays at sh while the last row is being repeated.
        if (progress && !progress(context, std::uint32_t(std::min(pushed, sh)), std::uint32_t(sh)))
            return {};
        // A scaler that owes rows long after the source ended has failed.
        if (pushed > 2 * sh + height)
            return {};
    }
    return target;
}

} // namespace

// Modes: 2 resamples, 3 takes nearest pixels, 1 reduces by area with sharpening, and any other
// value reduces by area without it. The method and simd arguments count only when the resampler is
// chosen here.
CDIBRef ResizeDIB(const CDIBRef& image, int width, int height, int mode, FilterProgressCallback progress,
                  void* context, int method, int simd)
{
    if (image.IsEmpty() || !image->GetHeader() || width <= 0 || height <= 0 || width > kMaxDIBSide
        || height > kMaxDIBSide)
        return {};
    // Area reduction only shrinks, so growth in either direction switches to resampling, even if
    // the other side gets smaller.
    if (width > image->GetWidth() || height > image->GetHeight())
        mode = 2;
    if (mode == 2)
        return resample(image, width, height, method, progress, context, simd);
    if (mode == 3)
        return nearest(image, width, height, progress, context);
    return areaReduce(image, width, height, mode == 1, progress, context);
}

// Always uses the resampler, whether the image grows or shrinks, and passes no callback, so the
// caller cannot stop it.
CDIBRef ResampleDIB(const CDIBRef& image, int width, int height, int method)
{
    if (image.IsEmpty() || width <= 0 || height <= 0)
        return {};
    return resample(image, width, height, method, nullptr, nullptr, 1);
}

CDIBRef RotateDIB(const CDIBRef& image, int angle, FilterProgressCallback progress, void* context, double start,
                  double end)
{
    if (image.IsEmpty() || !image->GetHeader())
        return {};
    // Brings small negative angles into range: -90 becomes 270, and 450 becomes 90. Anything that
    // is then not a multiple of a right angle gives an empty result.
    angle = (angle + 360) % 360;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return {};
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return {};
    const CDIB& src = *image;
    // Quarter turns exchange the sides, so a 640 x 480 image needs a 480 x 640 target. Angle 0
    // still produces a new image.
    const bool swap = angle == 90 || angle == 270;
    CDIBRef target = factory->GetDIB(swap ? src.GetHeight() : src.GetWidth(), swap ? src.GetWidth() : src.GetHeight(),
                                     src.GetBitCount(), src.GetColorCount(), src.GetColorTable(), nullptr, isGrey16(src));
    if (target.IsEmpty() || !RotateDIBInto(src, *target, angle, progress, context, start, end))
        return {};
    return target;
}

// The target has the source's size, depth and colour table, and is allocated even if neither
// direction is requested. If the copy fails or is stopped, the partly filled target is dropped and
// the result is empty.
CDIBRef FlipDIB(const CDIBRef& image, bool leftRight, bool topBottom, FilterProgressCallback progress, void* context,
                double start, double end)
{
    if (image.IsEmpty() || !image->GetHeader())
        return {};
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return {};
    const CDIB& src = *image;
    CDIBRef target = factory->GetDIB(src.GetWidth(), src.GetHeight(), src.GetBitCount(), src.GetColorCount(),
                                     src.GetColorTable(), nullptr, isGrey16(src));
    if (target.IsEmpty() || !CopyDIBFlipped(src, *target, leftRight, topBottom, progress, context, start, end))
        return {};
    return target;
}

} // namespace pimage
