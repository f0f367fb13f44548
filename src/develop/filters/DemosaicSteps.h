#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// Per-sample pieces that both demosaic chains (the whole-picture one and the
// duplicated-rows bands) compute alike.
namespace develop::demosaic_steps {

inline int clamp16(int v)
{
    return v < 0 ? 0 : v > 65535 ? 65535 : v;
}

inline int med3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The estimate from two opposite pairs: when one pair lies wholly above the
// mean and the other wholly below, the pair that differs less is trusted;
// otherwise the two middle values.  A sum of two values.
inline int estimate(int a, int b, int x, int y)
{
    const int mean = (a + b + x + y) >> 2;
    if ((a > mean && b > mean && x < mean && y < mean) || (a < mean && b < mean && x > mean && y > mean))
        return std::abs(a - b) < std::abs(x - y) ? a + b : x + y;
    const int hi = std::max(std::max(a, b), std::max(x, y));
    const int lo = std::min(std::min(a, b), std::min(x, y));
    return a + b + x + y - hi - lo;
}

// A multiplier the float scales can hold without turning to zero or
// infinity.
inline bool validMultiplier(double m)
{
    return std::isfinite(m) && m >= double(std::numeric_limits<float>::min())
           && m <= double(std::numeric_limits<float>::max());
}

// The balance scales: each multiplier over the largest of the first three
// (so those scales are at most 1), and their reciprocals.  The fourth takes
// no part in the largest; an unusable one scales by 1.  The first three must
// be valid.
inline void channelScales(const std::array<double, 4>& m, float* scale, float* inverse)
{
    const float mx = std::max(std::max(float(m[0]), float(m[1])), float(m[2]));
    for (int k = 0; k < 4; ++k) {
        const double mk = k < 3 || validMultiplier(m[3]) ? m[std::size_t(k)] : mx;
        scale[k] = float(mk) / mx;
        inverse[k] = 1.0f / scale[k];
    }
}

// Red and blue from the pixel's green and its two differences, then the
// green again from all four.
inline void channelsFromDifferences(std::uint16_t* px, int d0, int d2)
{
    const int g = px[1];
    const int p0 = clamp16(g - d0), p2 = clamp16(g - d2);
    px[0] = std::uint16_t(p0);
    px[2] = std::uint16_t(p2);
    px[1] = std::uint16_t(clamp16((p0 + p2 + d0 + d2) >> 1));
}

// A red or blue pixel's own sample C (colour f), the samples of its four
// neighbours (in their own colours) and of its own colour two away.
struct Cross {
    int C, gl, gr, gu, gd, cl, cr, cu, cd;
};

// The green at a red or blue pixel, along the direction with the smaller
// gradient (both when they are equal).
inline int interpolatedGreen(const Cross& x)
{
    const auto [C, gl, gr, gu, gd, cl, cr, cu, cd] = x;
    const int lh = 2 * C - cl - cr, lv = 2 * C - cu - cd;
    const int dh = std::abs(gl - gr) + std::abs(lh), dv = std::abs(gu - gd) + std::abs(lv);
    int g;
    if (dh < dv)
        g = ((gl + gr) >> 1) + (lh >> 1);
    else if (dv < dh)
        g = ((gu + gd) >> 1) + (lv >> 1);
    else
        g = ((4 * C - cl - cr - cu - cd) >> 3) + ((gl + gr + gu + gd) >> 2);
    return clamp16(g);
}

// The weighted green of the full chain; cu1, cd1 and cr1 are the pixel's
// colour at the neighbours above, below and right, filled by then.
inline int enhancedGreen(const Cross& x, int cu1, int cd1, int cr1)
{
    const auto [C, gl, gr, gu, gd, cl, cr, cu, cd] = x;
    const int gv = std::abs(gu - gd), gh = std::abs(gl - gr);
    const double wu = 1.0 / (std::abs(cu - C) + std::abs(cu1 - C) + gv + 1);
    const double wd = 1.0 / (std::abs(cd - C) + std::abs(cd1 - C) + gv + 1);
    // Both horizontal weights take the right neighbour's term.
    const double wl = 1.0 / (std::abs(cl - C) + std::abs(cr1 - C) + gh + 1);
    const double wr = 1.0 / (std::abs(cr - C) + std::abs(cr1 - C) + gh + 1);
    const int eu = gu + ((C - cu) >> 1), ed = gd + ((C - cd) >> 1);
    const int el = gl + ((C - cl) >> 1), er = gr + ((C - cr) >> 1);
    const double g = (wu * eu + wd * ed + wl * el + wr * er) / (wu + wd + wl + wr);
    return clamp16(int(std::trunc(g)));
}

// The border pixels of row r (rows below 3 or from bottom - 3 on whole,
// else the three columns at either side): each channel of 0..2 but the
// pixel's own colour is the mean of that colour's samples in the 3 x 3
// neighbourhood within the h x w picture.  bucket(k) is where a sample of
// colour k counts (3 for none of the channels).
template <typename Colour, typename Pixel, typename Bucket>
void interpolateBorderRow(int r, int bottom, int w, int h, Colour&& colour, Pixel&& pixel, Bucket&& bucket)
{
    const bool borderRow = r < 3 || r >= bottom - 3;
    for (int c = 0; c < w; ++c) {
        if (!borderRow && c == 3 && w - 3 > 3)
            c = w - 3;
        int sum[4] = {0, 0, 0, 0};
        int count[4] = {0, 0, 0, 0};
        for (int y = std::max(r - 1, 0); y <= std::min(r + 1, h - 1); ++y)
            for (int x = std::max(c - 1, 0); x <= std::min(c + 1, w - 1); ++x) {
                const int k = colour(y, x);
                const int b = bucket(k);
                sum[b] += pixel(y, x)[k];
                ++count[b];
            }
        const int f = colour(r, c);
        std::uint16_t* px = pixel(r, c);
        for (int k = 0; k < 3; ++k)
            if (k != f && count[k] > 0)
                px[k] = std::uint16_t(sum[k] / count[k]);
    }
}

} // namespace develop::demosaic_steps
