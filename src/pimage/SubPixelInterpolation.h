#pragma once

#include <cmath>
#include <cstdint>

namespace pimage {

// Point samplers of the geometric filters: one destination pixel from one
// source position (x the column, y the row in memory order).  Layouts:
// 8-bit one value; 24-bit B, G, R; 32-bit B, G, R, A; 64-bit R, G, B, A
// 16-bit words.  The bicubic samplers convert to integers in the current
// rounding mode of the floating-point unit.

// Quarter-pixel bilinear; positions are clamped into the image first, so
// every call writes a pixel.
void InterpolateQuarterPel8(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                            double y);
void InterpolateQuarterPelRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                                double x, double y);

// Bilinear between an upper and a lower row (the same row at the last row);
// iy = trunc(y).  x is clamped into the row and the row fraction to 0 .. 1.
void InterpolateBilinearBGRA32(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* dst,
                               double x, double y, int iy);
void InterpolateBilinearRGBA64(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* dst,
                               double x, double y, int iy);

// Bicubic (cubic convolution, a = -1) over 4 x 4 taps.  With the background
// mode on, taps outside the image take the background value; otherwise the
// edge rows and columns repeat.
void InterpolateBicubic8(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                         double y, int backgroundMode, int background);
// background: a COLORREF (red in the low byte).
void InterpolateBicubicRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                             double x, double y, int backgroundMode, std::uint32_t background);
// rows: rows iy - 1 .. iy + 2, each clamped to the image by the caller.
// With alphaTest on, an interior position whose taps hold an alpha of 0
// writes nothing and gives false.
bool InterpolateBicubicBGRA32(const std::uint8_t* const rows[4], std::uint8_t* dst, int width, int height, double x,
                              double y, int iy, int backgroundMode, std::uint32_t background, int alphaTest);
bool InterpolateBicubicRGBA64(const std::uint8_t* const rows[4], std::uint8_t* dst, int width, int height, double x,
                              double y, int iy, int backgroundMode, std::uint64_t background, int alphaTest);

// Per-channel bicubic: green (and alpha), red and blue each at their own
// position; background a COLORREF (alpha opaque).  Meant for the round-down
// mode, where the bases bracket the positions.
void InterpolateBicubicPerChannelRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width,
                                       int height, double greenX, double greenY, double redX, double redY,
                                       double blueX, double blueY, int backgroundMode, std::uint32_t background);
void InterpolateBicubicPerChannelBGRA32(const std::uint8_t* const* rowTable, std::uint8_t* dst, int width,
                                        int height, double greenX, double greenY, double redX, double redY,
                                        double blueX, double blueY, int backgroundMode, std::uint32_t background);
void InterpolateBicubicPerChannelRGBA64(const std::uint8_t* const* rowTable, std::uint8_t* dst, int width,
                                        int height, double greenX, double greenY, double redX, double redY,
                                        double blueX, double blueY, int backgroundMode, std::uint32_t background);

// The cubic convolution kernel, in float; inline, as the samplers call it
// eight times for each pixel position.
inline float CubicKernel(double distance)
{
    const float t = std::fabs(float(distance));
    if (t < 1.0f)
        return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f)
        return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

} // namespace pimage
