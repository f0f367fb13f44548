#include "engine/PictureScaling.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace KerboVE {

bool scalePictureToBgra(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel,
                        std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight)
{
    if (!src || !dst || width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0
        || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    // Full chroma and accurate rounding: RGB in and out, nothing to subsample.
    SwsContext* context = sws_getContext(width, height, bytesPerPixel == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA,
                                         dstWidth, dstHeight, AV_PIX_FMT_BGRA,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr);
    if (!context)
        return false;
    const std::uint8_t* const in[4] = {src, nullptr, nullptr, nullptr};
    const int inStride[4] = {int(srcStride), 0, 0, 0};
    std::uint8_t* const out[4] = {dst, nullptr, nullptr, nullptr};
    const int outStride[4] = {int(dstStride), 0, 0, 0};
    const int rows = sws_scale(context, in, inStride, 0, height, out, outStride);
    sws_freeContext(context);
    return rows == dstHeight;
}

} // namespace KerboVE
