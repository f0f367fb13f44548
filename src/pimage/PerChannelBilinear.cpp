/*
 * Computes single output pixels by bilinear mixing of the four nearest source pixels. The three
 * per-channel functions pass each colour's own position to sampleOne, which takes its base pixel
 * and its result from the current floating-point rounding mode. BilinearSampleRGB24 stands apart:
 * it uses one position for all channels, reads a block with a stride instead of a table of row
 * pointers, and truncates whatever the mode is.
 */
#include "pimage/PerChannelBilinear.h"

#include <algorithm>
#include <cmath>

namespace pimage {

namespace {

// Needs a width and height of at least 1.
template <typename T, int Channels>
T sampleOne(const std::uint8_t* const* rows, int width, int height, double x, double y, int channel)
{
    // Under round-down, x = 2.75 gives base 2 and fraction 0.75. Under round-to-nearest the base
    // would be 3 and the fraction, clamped from -0.25, 0, which turns the mix into a plain pick of
    // pixel 3.
    const int x0 = std::clamp(int(std::lrintf(float(x))), 0, width - 1);
    const int y0 = std::clamp(int(std::lrintf(float(y))), 0, height - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    // At the last column or row the neighbour is the base itself, so positions past the edge
    // repeat the edge pixel.
    const int x1 = x0 + 1 < width ? x0 + 1 : x0, y1 = y0 + 1 < height ? y0 + 1 : y0;
    auto at = [&](int yy, int xx) {
        return double(reinterpret_cast<const T*>(rows[yy])[std::size_t(xx) * Channels + std::size_t(channel)]);
    };
    const double v = (at(y1, x1) * fx + at(y1, x0) * (1.0 - fx)) * fy + (at(y0, x0) * (1.0 - fx) + at(y0, x1) * fx) * (1.0 - fy);
    const long r = std::lrintf(float(v));
    return T(std::clamp<long>(r, 0, sizeof(T) == 1 ? 255 : 65535));
}

} // namespace

void BilinearPerChannelBGRA32(const std::uint8_t* const* rows, std::uint8_t* dst, int w, int h, double rx, double ry,
                              double bx, double by, double gx, double gy)
{
    // Bytes lie as B, G, R, A; alpha is sampled at green's position.
    dst[2] = sampleOne<std::uint8_t, 4>(rows, w, h, rx, ry, 2);
    dst[0] = sampleOne<std::uint8_t, 4>(rows, w, h, bx, by, 0);
    dst[1] = sampleOne<std::uint8_t, 4>(rows, w, h, gx, gy, 1);
    dst[3] = sampleOne<std::uint8_t, 4>(rows, w, h, gx, gy, 3);
}

void BilinearPerChannelRGBA64(const std::uint8_t* const* rows, std::uint8_t* dst, int w, int h, double rx, double ry,
                              double bx, double by, double gx, double gy)
{
    auto* d = reinterpret_cast<std::uint16_t*>(dst);
    // Here red comes first and blue third, the reverse of the 8-bit layouts.
    d[0] = sampleOne<std::uint16_t, 4>(rows, w, h, rx, ry, 0);
    d[2] = sampleOne<std::uint16_t, 4>(rows, w, h, bx, by, 2);
    d[1] = sampleOne<std::uint16_t, 4>(rows, w, h, gx, gy, 1);
    d[3] = sampleOne<std::uint16_t, 4>(rows, w, h, gx, gy, 3);
}

void BilinearPerChannelRGB24(const std::uint8_t* const* rows, std::uint8_t* dst, int w, int h, double rx, double ry,
                             double bx, double by, double gx, double gy)
{
    dst[2] = sampleOne<std::uint8_t, 3>(rows, w, h, rx, ry, 2);
    dst[0] = sampleOne<std::uint8_t, 3>(rows, w, h, bx, by, 0);
    dst[1] = sampleOne<std::uint8_t, 3>(rows, w, h, gx, gy, 1);
}

} // namespace pimage

namespace pimage {

void BilinearSampleRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                         double y)
{
    // Clamping first makes the later int cast a floor, since no negative value remains.
    x = std::clamp(x, 0.0, double(width - 1));
    y = std::clamp(y, 0.0, double(height - 1));
    const int ix = int(x), iy = int(y);
    const int rx = ix + 1 < width ? ix + 1 : ix, ry = iy + 1 < height ? iy + 1 : iy;
    const double fx = x - ix, fy = y - iy;
    const std::uint8_t* r0 = block + std::ptrdiff_t(iy) * stride;
    const std::uint8_t* r1 = block + std::ptrdiff_t(ry) * stride;
    for (int c = 0; c < 3; ++c) {
        const double a = r0[3 * ix + c], b = r0[3 * rx + c], cc = r1[3 * ix + c], d = r1[3 * rx + c];
        // Values 100 and 103 with fx = 0.25 and fy = 0 give 100.75, stored as 100.
        dst[c] = std::uint8_t(std::clamp((a * (1 - fx) + b * fx) * (1 - fy) + (cc * (1 - fx) + d * fx) * fy, 0.0, 255.0));
    }
}

} // namespace pimage
