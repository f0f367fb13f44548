#include "pimage/BilinearSamplers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pimage {

void InterpolateBilinearRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                              double x, double y)
{
    const int bx = std::clamp(int(x), 0, width - 1), by = std::clamp(int(y), 0, height - 1);
    const double fx = x - int(x), fy = y - int(y);
    const int rx = bx + 1 < width ? bx + 1 : bx;
    const int ry = by + 1 < height ? by + 1 : by;
    const std::uint8_t* top = block + std::ptrdiff_t(by) * stride;
    const std::uint8_t* bottom = block + std::ptrdiff_t(ry) * stride;
    for (int c = 0; c < 3; ++c) {
        const double upper = top[3 * bx + c] * (1 - fx) + top[3 * rx + c] * fx;
        const double lower = bottom[3 * bx + c] * (1 - fx) + bottom[3 * rx + c] * fx;
        dst[c] = std::uint8_t(std::clamp(upper * (1 - fy) + lower * fy, 0.0, 255.0));
    }
}

namespace {

// The four taps and weights of one position.  The base is the nearest pixel
// and the partner lies on the side of the fraction, so the blend never
// extrapolates (a partner always at base + 1 would, for fractions below 0).
struct Taps {
    int x0, x1, y0, y1;
    double fx, fy;
};

Taps tapsAt(double x, double y, int width, int height)
{
    Taps t;
    const int bx = std::clamp(int(std::nearbyint(x)), 0, width - 1);
    const int by = std::clamp(int(std::nearbyint(y)), 0, height - 1);
    const double fx = std::clamp(x - bx, -0.5, 0.5), fy = std::clamp(y - by, -0.5, 0.5);
    t.x0 = bx;
    t.y0 = by;
    t.x1 = std::clamp(fx < 0 ? bx - 1 : bx + 1, 0, width - 1);
    t.y1 = std::clamp(fy < 0 ? by - 1 : by + 1, 0, height - 1);
    t.fx = std::fabs(fx);
    t.fy = std::fabs(fy);
    return t;
}

template <typename T>
double blend(const std::uint8_t* const* rows, const Taps& t, int pixelSize, int channel)
{
    auto at = [&](int x, int y) {
        T v;
        std::memcpy(&v, rows[y] + std::ptrdiff_t(x) * pixelSize + std::ptrdiff_t(channel) * std::ptrdiff_t(sizeof(T)),
                    sizeof(T));
        return double(v);
    };
    const double upper = at(t.x0, t.y0) * (1 - t.fx) + at(t.x1, t.y0) * t.fx;
    const double lower = at(t.x0, t.y1) * (1 - t.fx) + at(t.x1, t.y1) * t.fx;
    return upper * (1 - t.fy) + lower * t.fy;
}

template <typename T>
void bilinearSamplersStore(std::uint8_t* dst, int channel, double v, double hi)
{
    const T out = T(std::clamp(std::nearbyint(v), 0.0, hi));
    std::memcpy(dst + std::ptrdiff_t(channel) * std::ptrdiff_t(sizeof(T)), &out, sizeof(T));
}

// Channel slots: red, green, blue and alpha (-1 none).
template <typename T>
void bilinearSamplersPerChannel(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height, int pixelSize, int red,
                int green, int blue, int alpha, double rx, double ry, double bx, double by, double gx, double gy)
{
    const double hi = sizeof(T) == 1 ? 255.0 : 65535.0;
    const Taps tr = tapsAt(rx, ry, width, height), tb = tapsAt(bx, by, width, height),
               tg = tapsAt(gx, gy, width, height);
    bilinearSamplersStore<T>(dst, red, blend<T>(rows, tr, pixelSize, red), hi);
    bilinearSamplersStore<T>(dst, blue, blend<T>(rows, tb, pixelSize, blue), hi);
    bilinearSamplersStore<T>(dst, green, blend<T>(rows, tg, pixelSize, green), hi);
    if (alpha >= 0)
        bilinearSamplersStore<T>(dst, alpha, blend<T>(rows, tg, pixelSize, alpha), hi);
}

} // namespace

void InterpolateBilinearPerChannelBGRA32(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                         double redX, double redY, double blueX, double blueY, double greenX,
                                         double greenY)
{
    bilinearSamplersPerChannel<std::uint8_t>(rows, dst, width, height, 4, 2, 1, 0, 3, redX, redY, blueX, blueY, greenX, greenY);
}

void InterpolateBilinearPerChannelRGBA64(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                         double redX, double redY, double blueX, double blueY, double greenX,
                                         double greenY)
{
    bilinearSamplersPerChannel<std::uint16_t>(rows, dst, width, height, 8, 0, 1, 2, 3, redX, redY, blueX, blueY, greenX, greenY);
}

void InterpolateBilinearPerChannelRGB24(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                        double redX, double redY, double blueX, double blueY, double greenX,
                                        double greenY)
{
    bilinearSamplersPerChannel<std::uint8_t>(rows, dst, width, height, 3, 2, 1, 0, -1, redX, redY, blueX, blueY, greenX, greenY);
}

float CubicWeight(float t)
{
    const float a = std::fabs(t);
    if (a < 1.0f)
        return 1.0f - 2.0f * t * t + a * a * a;
    if (a < 2.0f)
        return 4.0f - 8.0f * a + 5.0f * t * t - a * a * a;
    return 0.0f;
}

int IsCPUFeatureSupported(int feature)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    unsigned ec = 0, ed = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    if (__get_cpuid(0x80000001u, &a, &b, &ec, &ed) == 0)
        ec = ed = 0;
    auto bit = [](unsigned r, int n) { return int((r >> n) & 1u); };
    switch (feature) {
    case 0: return bit(d, 23);
    case 1: return bit(d, 25);
    case 2: return bit(d, 26);
    case 3: return bit(c, 0);
    case 4: return bit(c, 9);
    case 5: return bit(c, 19);
    case 6: return bit(c, 20);
    case 7: return bit(ec, 6);
    case 8: return bit(c, 28);
    case 9: return bit(ec, 11);
    case 10: return bit(c, 12);
    case 11: return bit(ec, 16);
    case 12: return bit(ed, 29);
    default: return 0;
    }
#else
    (void)feature;
    return 0;
#endif
}

} // namespace pimage
