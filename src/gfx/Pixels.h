#pragma once

#include "gfx/Bitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

// (v * a) / 255 rounded, exact for every 8-bit v and a.
inline std::uint32_t mulDiv255(std::uint32_t v, std::uint32_t a)
{
    const std::uint32_t t = v * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Source-over of premultiplied 8-bit pixels in integers: out = src + dst *
// (255 - src alpha) / 255.  out may be dst.
#if defined(__SSE2__)
namespace detail {

// Four pixels at once, the same rounding as mulDiv255 in 16-bit lanes
// (dst * inv + 128 stays below 65536), saturated as the min of the formula.
inline __m128i mulDiv255x8(__m128i v, __m128i a)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha in its four lanes, as 255 - alpha.
inline __m128i inverseAlphax8(__m128i s)
{
    return _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff));
}

// Source channels in 16-bit lanes (already scaled by any opacity) over the
// destination's four pixels.
inline __m128i sourceOver4(__m128i slo, __m128i shi, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vlo = mulDiv255x8(_mm_unpacklo_epi8(d, zero), inverseAlphax8(slo));
    const __m128i vhi = mulDiv255x8(_mm_unpackhi_epi8(d, zero), inverseAlphax8(shi));
    return _mm_packus_epi16(_mm_add_epi16(slo, vlo), _mm_add_epi16(shi, vhi));
}

} // namespace detail
#endif

inline void sourceOverRow8(const std::uint8_t* dst, const std::uint8_t* src, std::uint8_t* out, int n)
{
    const int bytes = 4 * n;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         detail::sourceOver4(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), d));
    }
#endif
    for (; i < bytes; i += 4) {
        const std::uint32_t inv = 255u - src[i + 3];
        for (int c = 0; c < 4; ++c)
            out[i + c] = std::uint8_t(std::min(255u, src[i + c] + mulDiv255(dst[i + c], inv)));
    }
}

// Opacity as a 16.16 factor (65536 is 1).
inline std::uint32_t opacity16(float opacity)
{
    return std::uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 65536.0f + 0.5f);
}

// The same with the source scaled by an opacity first.
inline void sourceOverRowOpacity8(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint32_t op16)
{
    if (op16 >= 65536) {
        sourceOverRow8(dst, src, dst, n);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    // (s * op16 + 32768) >> 16 is the product's high half plus the top bit
    // of its low half.
    const __m128i zero = _mm_setzero_si128();
    const __m128i op = _mm_set1_epi16(static_cast<short>(op16));
    const auto scaled = [&](__m128i v) {
        return _mm_add_epi16(_mm_mulhi_epu16(v, op), _mm_srli_epi16(_mm_mullo_epi16(v, op), 15));
    };
    for (; i + 16 <= 4 * n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         detail::sourceOver4(scaled(_mm_unpacklo_epi8(s, zero)), scaled(_mm_unpackhi_epi8(s, zero)), d));
    }
#endif
    for (; i < 4 * n; i += 4) {
        std::uint32_t s[4];
        for (int c = 0; c < 4; ++c)
            s[c] = (src[i + c] * op16 + 32768u) >> 16;
        const std::uint32_t inv = 255u - s[3];
        for (int c = 0; c < 4; ++c)
            dst[i + c] = std::uint8_t(std::min(255u, s[c] + mulDiv255(dst[i + c], inv)));
    }
}

// Whether a bitmap holds premultiplied BGRA 8-bit pixels, the format of the
// integer fast paths.
inline bool isPremultipliedBgra8(const Bitmap& b)
{
    return b.GetFormat() == DxgiFormat::B8G8R8A8_UNorm && b.GetAlphaMode() != AlphaMode::Ignore;
}


// Held to 0..1 by value, not through std::clamp's references, so that the
// row loops become min and max instructions and vectorise (NaN gives 0).
inline float unitClamp(float v)
{
    const float c = v > 0.0f ? v : 0.0f;
    return c < 1.0f ? c : 1.0f;
}
inline std::uint8_t to8(float v)
{
    return std::uint8_t(unitClamp(v) * 255.0f + 0.5f);
}
inline std::uint16_t to16(float v)
{
    return std::uint16_t(unitClamp(v) * 65535.0f + 0.5f);
}

namespace detail {
// Whether the processor has AVX2, for the loops that choose their eight-lane
// form at run time.
bool haveAvx2();
// The BGRA 8-bit rows of loadRow() and storeRow(), eight lanes at a time
// where the processor has AVX2; the same numbers either way.
void loadBgra8Row(const std::uint8_t* p, int n, bool ignoreAlpha, F4* out);
void storeBgra8Row(std::uint8_t* p, const F4* in, int n);
} // namespace detail

// Reads pixels x0..x0+n-1 of row y into out.
inline void loadRow(const Bitmap& b, int y, int x0, int n, F4* out)
{
    const std::uint8_t* p = b.row(y);
    switch (b.GetFormat()) {
    case DxgiFormat::B8G8R8A8_UNorm:
        detail::loadBgra8Row(p + 4 * x0, n, b.GetAlphaMode() == AlphaMode::Ignore, out);
        break;
    case DxgiFormat::R8G8B8A8_UNorm:
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* q = p + 4 * (x0 + i);
            out[i] = {q[0] * (1.0f / 255), q[1] * (1.0f / 255), q[2] * (1.0f / 255), q[3] * (1.0f / 255)};
        }
        break;
    case DxgiFormat::R16G16B16A16_UNorm: {
        const auto* w = reinterpret_cast<const std::uint16_t*>(p);
        for (int i = 0; i < n; ++i) {
            const std::uint16_t* q = w + 4 * (x0 + i);
            out[i] = {q[0] * (1.0f / 65535), q[1] * (1.0f / 65535), q[2] * (1.0f / 65535), q[3] * (1.0f / 65535)};
        }
        break;
    }
    case DxgiFormat::A8_UNorm:
        for (int i = 0; i < n; ++i)
            out[i] = {0, 0, 0, p[x0 + i] * (1.0f / 255)};
        break;
    case DxgiFormat::R32G32B32A32_Float:
        std::memcpy(out, p + 16 * x0, std::size_t(n) * 16);
        break;
    default:
        std::memset(out, 0, std::size_t(n) * sizeof(F4));
    }
}

inline void storeRow(Bitmap& b, int y, int x0, int n, const F4* in)
{
    std::uint8_t* p = b.row(y);
    switch (b.GetFormat()) {
    case DxgiFormat::B8G8R8A8_UNorm:
        detail::storeBgra8Row(p + 4 * x0, in, n);
        break;
    case DxgiFormat::R8G8B8A8_UNorm:
        for (int i = 0; i < n; ++i) {
            std::uint8_t* q = p + 4 * (x0 + i);
            q[0] = to8(in[i].r); q[1] = to8(in[i].g); q[2] = to8(in[i].b); q[3] = to8(in[i].a);
        }
        break;
    case DxgiFormat::R16G16B16A16_UNorm: {
        auto* w = reinterpret_cast<std::uint16_t*>(p);
        for (int i = 0; i < n; ++i) {
            std::uint16_t* q = w + 4 * (x0 + i);
            q[0] = to16(in[i].r); q[1] = to16(in[i].g); q[2] = to16(in[i].b); q[3] = to16(in[i].a);
        }
        break;
    }
    case DxgiFormat::A8_UNorm:
        for (int i = 0; i < n; ++i)
            p[x0 + i] = to8(in[i].a);
        break;
    case DxgiFormat::R32G32B32A32_Float:
        std::memcpy(p + 16 * x0, in, std::size_t(n) * 16);
        break;
    default:
        break;
    }
}

} // namespace gfx
