#pragma once

#include <cstdint>

namespace pimage {

// Bilinear samples with red, blue and green (with alpha) each at its own
// position; every base and result is rounded in the current rounding mode
// (the lens correction sets round-down).  Positions are held to the image.
void BilinearPerChannelBGRA32(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height, double rx,
                              double ry, double bx, double by, double gx, double gy);
void BilinearPerChannelRGBA64(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height, double rx,
                              double ry, double bx, double by, double gx, double gy);
void BilinearPerChannelRGB24(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height, double rx,
                             double ry, double bx, double by, double gx, double gy);

} // namespace pimage

namespace pimage {

// Bilinear sample of a 24-bit pixel (x, y held to the image), each channel
// truncated: the image core's 24-bit bilinear rule.
void BilinearSampleRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                         double y);

} // namespace pimage
