#include "engine/PictureScaling.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace KerboVE {

namespace {

AVPixelFormat formatOf(PictureRowLayout layout)
{
    switch (layout) {
    case PictureRowLayout::Bgr24: return AV_PIX_FMT_BGR24;
    case PictureRowLayout::Bgra32: return AV_PIX_FMT_BGRA;
    case PictureRowLayout::Grey8: return AV_PIX_FMT_GRAY8;
    case PictureRowLayout::Grey16: return AV_PIX_FMT_GRAY16LE;
    case PictureRowLayout::Rgba64: return AV_PIX_FMT_RGBA64LE;
    }
    return AV_PIX_FMT_NONE;
}

} // namespace

bool scalePictureToBgra(const PictureRows& source, std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth,
                        int dstHeight)
{
    const AVPixelFormat format = formatOf(source.layout);
    if (!source.rows || !dst || source.width <= 0 || source.height <= 0 || dstWidth <= 0 || dstHeight <= 0
        || format == AV_PIX_FMT_NONE)
        return false;
    // Full chroma and accurate rounding: nothing to subsample.  Grey is
    // taken at full range, as a grey picture file holds it.
    SwsContext* context = sws_getContext(source.width, source.height, format, dstWidth, dstHeight, AV_PIX_FMT_BGRA,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr);
    if (!context)
        return false;
    const std::uint8_t* const in[4] = {source.rows, nullptr, nullptr, nullptr};
    const int inStride[4] = {int(source.stride), 0, 0, 0};
    std::uint8_t* const out[4] = {dst, nullptr, nullptr, nullptr};
    const int outStride[4] = {int(dstStride), 0, 0, 0};
    const int rows = sws_scale(context, in, inStride, 0, source.height, out, outStride);
    sws_freeContext(context);
    return rows == dstHeight;
}

bool scalePictureToBgra(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel,
                        std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return false;
    const PictureRows source{src, srcStride, width, height,
                             bytesPerPixel == 3 ? PictureRowLayout::Bgr24 : PictureRowLayout::Bgra32};
    return scalePictureToBgra(source, dst, dstStride, dstWidth, dstHeight);
}

} // namespace KerboVE
