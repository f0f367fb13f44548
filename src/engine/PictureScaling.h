#pragma once

#include <cstddef>
#include <cstdint>

namespace KerboVE {

// Scales packed 8-bit BGR (3 bytes a pixel) or BGRA (4) rows into BGRA rows
// of another size with the general scaler's bicubic, the filter ffmpeg's
// scale filter uses by default: every source pixel weighed by where its
// centre falls.  An opaque source gives alpha 255.  Either stride may be
// negative (bottom-up memory, the pointer at the first row in picture
// order).  False when the scaler cannot be made for the sizes.
bool scalePictureToBgra(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel,
                        std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight);

} // namespace KerboVE
