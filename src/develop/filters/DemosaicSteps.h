#pragma once

#include <algorithm>
#include <array>
#include <cmath>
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

} // namespace develop::demosaic_steps
