#include "pimage/PerChannelBilinear.h"

#include <algorithm>
#include <cmath>

namespace pimage {

namespace {

template <typename T, int Channels>
T sampleOne(const std::uint8_t* const* rows, int width, int height, double x, double y, int channel)
{
    const int x0 = std::clamp(int(std::lrintf(float(x))), 0, width - 1);
    const int y0 = std::clamp(int(std::lrintf(float(y))), 0, height - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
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
    dst[2] = sampleOne<std::uint8_t, 4>(rows, w, h, rx, ry, 2);
    dst[0] = sampleOne<std::uint8_t, 4>(rows, w, h, bx, by, 0);
    dst[1] = sampleOne<std::uint8_t, 4>(rows, w, h, gx, gy, 1);
    dst[3] = sampleOne<std::uint8_t, 4>(rows, w, h, gx, gy, 3);
}

void BilinearPerChannelRGBA64(const std::uint8_t* const* rows, std::uint8_t* dst, int w, int h, double rx, double ry,
                              double bx, double by, double gx, double gy)
{
    auto* d = reinterpret_cast<std::uint16_t*>(dst);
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
