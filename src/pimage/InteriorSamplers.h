#pragma once

#include <array>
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

} // namespace pimage
