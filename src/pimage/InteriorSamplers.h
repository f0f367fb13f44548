#pragma once

#include <cstdint>
#include <cstring>

namespace pimage {

// The weighing steps of the quarter-pixel and bilinear samplers of
// SubPixelInterpolation, given their four taps: the samplers call them after
// holding their positions to the image, and the geometric filters call them
// straight for positions already inside it (the same numbers either way).

// C channels of bytes; qx and qy the quarter steps (0 .. 3) to the right and
// lower taps.
template <int C>
inline void QuarterPelTaps(const std::uint8_t* p00, const std::uint8_t* p10, const std::uint8_t* p01,
                           const std::uint8_t* p11, int qx, int qy, std::uint8_t* dst)
{
    const int w00 = (4 - qx) * (4 - qy), w10 = qx * (4 - qy), w01 = (4 - qx) * qy, w11 = qx * qy;
    for (int c = 0; c < C; ++c)
        dst[c] = std::uint8_t((w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) >> 4);
}

// Four channels of T; fx and fy the fractions (0 .. 1) to the right and
// lower taps; truncated.
template <typename T>
inline void BilinearTaps(const std::uint8_t* p00, const std::uint8_t* p10, const std::uint8_t* p01,
                         const std::uint8_t* p11, double fx, double fy, std::uint8_t* dst)
{
    const auto at = [](const std::uint8_t* p, int c) {
        T v;
        std::memcpy(&v, p + c * sizeof(T), sizeof(T));
        return double(v);
    };
    for (int c = 0; c < 4; ++c) {
        const double a = at(p00, c), b = at(p10, c), d0 = at(p01, c), d1 = at(p11, c);
        const T v = T((a * (1 - fx) + b * fx) * (1 - fy) + (d0 * (1 - fx) + d1 * fx) * fy);
        std::memcpy(dst + c * sizeof(T), &v, sizeof(T));
    }
}

} // namespace pimage
