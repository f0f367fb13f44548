#pragma once

#include <cstddef>
#include <cstdint>

namespace KerboVE {

// How the rows of a picture to scale hold their pixels.
enum class PictureRowLayout {
    Bgr24,  // 8 bits a channel, blue first
    Bgra32, // the same with alpha
    Grey8,
    Grey16, // little-endian
    Rgba64, // 16 bits a channel, red first, little-endian
};

// Rows of a picture as memory holds them: a stride may be negative
// (bottom-up memory, the pointer at the first row in picture order).
struct PictureRows {
    const std::uint8_t* rows = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    PictureRowLayout layout = PictureRowLayout::Bgra32;
};

// Scales a picture into BGRA rows of another size with the general
// scaler's bicubic, the filter ffmpeg's scale filter uses by default: every
// source pixel weighed by where its centre falls, whatever the source's
// depth or layout, so that a grey or 16-bit photo is reduced as a colour
// one is.  An opaque source gives alpha 255.  False when the scaler cannot
// be made for the sizes.
bool scalePictureToBgra(const PictureRows& source, std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth,
                        int dstHeight);

// The same for packed 8-bit BGR (3 bytes a pixel) or BGRA (4) rows.
bool scalePictureToBgra(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height, int bytesPerPixel,
                        std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight);

} // namespace KerboVE
