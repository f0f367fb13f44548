#pragma once

#include "pimage/SubPixelInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// QuarterPelTaps<3> for the taps of two neighbouring pixels at top and at
// bottom: the four taps' channels weighed in 16-bit lanes at once (a sum
// reaches 16 x 255 at most, so the lanes hold the very integer sums).
// Reads no byte past the right-hand tap and writes three bytes.
inline void QuarterPelTaps24(const std::uint8_t* top, const std::uint8_t* bottom, int qx, int qy, std::uint8_t* dst)
{
#if defined(__SSE2__)
    // Per quarter pair: the upper taps' weights (left, then right, four
    // lanes each), then the lower taps'.
    struct Weights {
        alignas(16) std::int16_t w[16][2][8];
    };
    static constexpr Weights table = [] {
        Weights t{};
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                for (int k = 0; k < 4; ++k) {
                    t.w[x * 4 + y][0][k] = std::int16_t((4 - x) * (4 - y));
                    t.w[x * 4 + y][0][4 + k] = std::int16_t(x * (4 - y));
                    t.w[x * 4 + y][1][k] = std::int16_t((4 - x) * y);
                    t.w[x * 4 + y][1][4 + k] = std::int16_t(x * y);
                }
        return t;
    }();
    std::uint32_t a, b, c, d;
    std::memcpy(&a, top, 4);
    std::memcpy(&b, top + 2, 4);
    std::memcpy(&c, bottom, 4);
    std::memcpy(&d, bottom + 2, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(b >> 8), int(a)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(d >> 8), int(c)), zero);
    const auto& w = table.w[qx * 4 + qy];
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_load_si128(reinterpret_cast<const __m128i*>(w[0]))),
                                _mm_mullo_epi16(lower, _mm_load_si128(reinterpret_cast<const __m128i*>(w[1]))));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 4);
    const std::uint32_t r = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    std::memcpy(dst, &r, 2);
    dst[2] = std::uint8_t(r >> 16);
#else
    QuarterPelTaps<3>(top, top + 3, bottom, bottom + 3, qx, qy, dst);
#endif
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

// The interior branch of the bicubic samplers: all sixteen taps inside the
// image (1 <= int(x) < width - 4 and 1 <= iy < height - 4, iy the row y
// lies on), rows[j] the row iy - 1 + j; C channels of T, rounded in the
// current mode.
template <int C, typename T>
inline void BicubicTaps(const std::uint8_t* const rows[4], double x, double y, int iy, std::uint8_t* dst)
{
    const int ix = int(x);
    float wx[4], wy[4];
    for (int k = 0; k < 4; ++k)
        wx[k] = CubicKernel(x - (ix - 1 + k));
    for (int j = 0; j < 4; ++j)
        wy[j] = CubicKernel(y - (iy - 1 + j));
#if defined(__SSE2__)
    if constexpr (C >= 3) {
        // The channels in four lanes at once, each lane with the steps of the
        // loop below; the conversion rounds in the current mode as lrint
        // does.  A three-channel tap reads its next byte too, which an
        // interior tap has.
        const __m128i zero = _mm_setzero_si128();
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < 4; ++j) {
            __m128 line = _mm_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t* tap = rows[j] + std::size_t((ix - 1 + k) * C) * sizeof(T);
                __m128i v;
                if constexpr (sizeof(T) == 1) {
                    std::uint32_t bytes;
                    std::memcpy(&bytes, tap, 4);
                    v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero), zero);
                } else {
                    v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tap)), zero);
                }
                line = _mm_add_ps(line, _mm_mul_ps(_mm_set1_ps(wx[k]), _mm_cvtepi32_ps(v)));
            }
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wy[j]), line));
        }
        alignas(16) std::int32_t rounded[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(rounded), _mm_cvtps_epi32(sum));
        for (int c = 0; c < C; ++c) {
            const T v = T(std::clamp<std::int32_t>(rounded[c], 0, sizeof(T) == 1 ? 255 : 65535));
            std::memcpy(dst + std::size_t(c) * sizeof(T), &v, sizeof(T));
        }
        return;
    }
#endif
    constexpr long kMax = sizeof(T) == 1 ? 255 : 65535;
    for (int c = 0; c < C; ++c) {
        float sum = 0;
        for (int j = 0; j < 4; ++j) {
            float line = 0;
            for (int k = 0; k < 4; ++k) {
                T v;
                std::memcpy(&v, rows[j] + std::size_t((ix - 1 + k) * C + c) * sizeof(T), sizeof(T));
                line += wx[k] * float(v);
            }
            sum += wy[j] * line;
        }
        const T v = T(std::clamp(std::lrint(sum), 0L, kMax));
        std::memcpy(dst + std::size_t(c) * sizeof(T), &v, sizeof(T));
    }
}

// BicubicTaps for a pixel of the given depth: 8- and 24-bit rows taken
// from the block and its stride, 32- and 64-bit rows from the row table, as
// the samplers take them.
inline void BicubicInteriorPixel(int bits, const std::uint8_t* block, int stride, const std::uint8_t* const* rowTable,
                                 double x, double y, std::uint8_t* dst)
{
    const int iy = int(y);
    if (bits == 24 || bits == 8) {
        const std::uint8_t* const taps[4] = {block + std::ptrdiff_t(iy - 1) * stride, block + std::ptrdiff_t(iy) * stride,
                                             block + std::ptrdiff_t(iy + 1) * stride,
                                             block + std::ptrdiff_t(iy + 2) * stride};
        if (bits == 24)
            BicubicTaps<3, std::uint8_t>(taps, x, y, iy, dst);
        else
            BicubicTaps<1, std::uint8_t>(taps, x, y, iy, dst);
        return;
    }
    const std::uint8_t* const taps[4] = {rowTable[iy - 1], rowTable[iy], rowTable[iy + 1], rowTable[iy + 2]};
    if (bits == 32)
        BicubicTaps<4, std::uint8_t>(taps, x, y, iy, dst);
    else
        BicubicTaps<4, std::uint16_t>(taps, x, y, iy, dst);
}

} // namespace pimage
