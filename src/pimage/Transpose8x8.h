#pragma once
// Turns of 8 x 8 blocks of samples, for the filters that run down columns
// what they need along rows.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>

namespace pimage {

// Eight rows of eight bytes (from[i]) into eight columns (to[c] gets byte c
// of every row, in row order).
inline void transpose8x8(const std::uint8_t* const* from, std::uint8_t* const* to)
{
#if defined(__SSE2__)
    __m128i a[8];
    for (int i = 0; i < 8; ++i)
        a[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from[i]));
    // Byte pairs of rows 0-1, 2-3, 4-5, 6-7; then quads of rows 0-3 and 4-7
    // (columns 0-3 low, 4-7 high); then each column's eight rows.
    const __m128i t0 = _mm_unpacklo_epi8(a[0], a[1]), t1 = _mm_unpacklo_epi8(a[2], a[3]);
    const __m128i t2 = _mm_unpacklo_epi8(a[4], a[5]), t3 = _mm_unpacklo_epi8(a[6], a[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                          _mm_unpackhi_epi32(u1, u3)};
    for (int c = 0; c < 4; ++c) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to[2 * c]), v[c]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to[2 * c + 1]), _mm_srli_si128(v[c], 8));
    }
#else
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 8; ++c)
            to[c][i] = from[i][c];
#endif
}

// The same for 16-bit samples (rows of eight words).
inline void transpose8x8(const std::uint16_t* const* from, std::uint16_t* const* to)
{
#if defined(__SSE2__)
    __m128i a[8];
    for (int i = 0; i < 8; ++i)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[i]));
    __m128i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
    }
    // u[0..3]: columns 0-1, 2-3, 4-5, 6-7 of rows 0-3; u[4..7] of rows 4-7.
    for (int half = 0; half < 2; ++half) {
        const __m128i* q = t + 4 * half;
        u[4 * half] = _mm_unpacklo_epi32(q[0], q[2]);
        u[4 * half + 1] = _mm_unpackhi_epi32(q[0], q[2]);
        u[4 * half + 2] = _mm_unpacklo_epi32(q[1], q[3]);
        u[4 * half + 3] = _mm_unpackhi_epi32(q[1], q[3]);
    }
    for (int c = 0; c < 4; ++c) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[2 * c]), _mm_unpacklo_epi64(u[c], u[c + 4]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[2 * c + 1]), _mm_unpackhi_epi64(u[c], u[c + 4]));
    }
#else
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 8; ++c)
            to[c][i] = from[i][c];
#endif
}

} // namespace pimage
