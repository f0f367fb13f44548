#include "engine/PictureScaling.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace KerboVE {

namespace {

// More than the widest vector load of the scaler's row readers.
constexpr std::size_t kScalerOverread = 64;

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

int bytesPerPixelOf(PictureRowLayout layout)
{
    switch (layout) {
    case PictureRowLayout::Bgr24: return 3;
    case PictureRowLayout::Bgra32: return 4;
    case PictureRowLayout::Grey8: return 1;
    case PictureRowLayout::Grey16: return 2;
    case PictureRowLayout::Rgba64: return 8;
    }
    return 4;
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
    // The scaler's row readers load whole vectors and may read a little
    // past a row's end.  Inside the picture that is the next row; past the
    // row at the highest address it is whatever follows the buffer, which
    // for a large picture is the end of its own mapping: that row is
    // scaled from a padded copy, as its own slice.
    const std::size_t rowBytes = std::size_t(source.width) * bytesPerPixelOf(source.layout);
    const int last = source.stride >= 0 ? source.height - 1 : 0;
    std::vector<std::uint8_t> padded(rowBytes + kScalerOverread);
    std::memcpy(padded.data(), source.rows + std::ptrdiff_t(last) * source.stride, rowBytes);
    std::uint8_t* const out[4] = {dst, nullptr, nullptr, nullptr};
    const int outStride[4] = {int(dstStride), 0, 0, 0};
    const int inStride[4] = {int(source.stride), 0, 0, 0};
    const auto slice = [&](const std::uint8_t* first, int y, int count) {
        const std::uint8_t* const in[4] = {first, nullptr, nullptr, nullptr};
        return count > 0 ? sws_scale(context, in, inStride, y, count, out, outStride) : 0;
    };
    int rows = 0;
    if (last == 0) {
        rows += slice(padded.data(), 0, 1);
        rows += slice(source.rows + source.stride, 1, source.height - 1);
    } else {
        rows += slice(source.rows, 0, source.height - 1);
        rows += slice(padded.data(), last, 1);
    }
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
