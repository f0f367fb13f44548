#pragma once

#include "pimage/CDIBFactory.h"
#include "pimage/FilterTestSupport.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// Generated pictures and comparisons for the demosaic tests.
namespace demosaic_fixtures {

using Rgb = std::array<int, 3>;

inline std::uint16_t* px(const pimage::CDIBRef& d, int row, int col)
{
    return reinterpret_cast<std::uint16_t*>(d->GetRow(row)) + 4 * col;
}

// A full-colour 64-bit picture from a function of (row, column).
template <typename F>
pimage::CDIBRef colourPicture(int w, int h, F f)
{
    pimage::CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const Rgb v = f(r, c);
            std::uint16_t* p = px(d, r, c);
            for (int k = 0; k < 3; ++k)
                p[k] = std::uint16_t(std::clamp(v[std::size_t(k)], 0, 65535));
            p[3] = 0;
        }
    return d;
}

// PSNR over channels 0..2, leaving `margin` pixels at every edge out.
inline double psnr(const pimage::CDIBRef& a, const pimage::CDIBRef& b, int margin)
{
    double sum = 0;
    long n = 0;
    for (int r = margin; r < a->GetHeight() - margin; ++r)
        for (int c = margin; c < a->GetWidth() - margin; ++c)
            for (int k = 0; k < 3; ++k) {
                const double d = double(px(a, r, c)[k]) - double(px(b, r, c)[k]);
                sum += d * d;
                ++n;
            }
    const double mse = sum / double(std::max(1L, n));
    return mse == 0 ? 99.0 : 10.0 * std::log10(65535.0 * 65535.0 / mse);
}

inline bool samePixels(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
{
    if (a->GetSize() != b->GetSize())
        return false;
    for (int r = 0; r < a->GetHeight(); ++r)
        if (std::memcmp(a->GetRow(r), b->GetRow(r), std::size_t(a->GetWidth()) * 8) != 0)
            return false;
    return true;
}

inline pimage::CDIBRef gradientPicture(int w, int h)
{
    return colourPicture(w, h, [&](int r, int c) {
        return Rgb{8000 + c * 40000 / w, 6000 + r * 50000 / h, 60000 - (r + c) * 25000 / (w + h)};
    });
}

// Four flat patches of strong colours in a 2 x 2 grid.
inline pimage::CDIBRef patchPicture(int w, int h)
{
    const Rgb colours[4] = {{60000, 5000, 12000}, {3000, 50000, 20000}, {9000, 15000, 62000}, {40000, 40000, 4000}};
    return colourPicture(w, h, [&](int r, int c) { return colours[(r < h / 2 ? 0 : 2) + (c < w / 2 ? 0 : 1)]; });
}

// ffmpeg's test picture with edges, text and colour bars, widened to 16
// bits.  Rendered at a quarter of the size and enlarged, as a lens would
// soften it before the sensor: at its own size its one-pixel edges between
// saturated colours defeat any colour-difference demosaic (bilinear
// interpolation included, near 20 dB).  Empty when ffmpeg gave nothing.
inline pimage::CDIBRef detailedPicture(int w, int h)
{
    pimage::CDIBRef rgb = LavfiPicture(QStringLiteral("testsrc2=s=%1x%2,scale").arg(w / 4).arg(h / 4), w, h);
    if (rgb.IsEmpty())
        return rgb;
    return colourPicture(w, h, [&](int r, int c) {
        const std::uint8_t* p = rgb->GetRow(r) + 3 * c;
        return Rgb{p[2] * 257, p[1] * 257, p[0] * 257};
    });
}

} // namespace demosaic_fixtures
