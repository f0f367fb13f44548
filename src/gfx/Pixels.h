#pragma once

#include "gfx/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace gfx {

// (v * a) / 255 rounded, exact for every 8-bit v and a.
inline std::uint32_t mulDiv255(std::uint32_t v, std::uint32_t a)
{
    const std::uint32_t t = v * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Source-over of premultiplied 8-bit pixels in integers: out = src + dst *
// (255 - src alpha) / 255.  out may be dst.
inline void sourceOverRow8(const std::uint8_t* dst, const std::uint8_t* src, std::uint8_t* out, int n)
{
    const int bytes = 4 * n;
    const auto opaqueBlock = [src](int i) {
        return (src[i + 3] & src[i + 7] & src[i + 11] & src[i + 15]) == 255;
    };
    int i = 0;
    while (i < bytes) {
        // Runs of opaque source pixels (most video frames) are plain copies:
        // src + dst * 0 is src.
        if (i + 16 <= bytes && opaqueBlock(i)) {
            int j = i + 16;
            while (j + 16 <= bytes && opaqueBlock(j))
                j += 16;
            std::memmove(out + i, src + i, std::size_t(j - i));
            i = j;
            continue;
        }
        const int blockEnd = std::min(i + 16, bytes);
        for (; i < blockEnd; i += 4) {
            const std::uint32_t inv = 255u - src[i + 3];
            for (int c = 0; c < 4; ++c)
                out[i + c] = std::uint8_t(std::min(255u, src[i + c] + mulDiv255(dst[i + c], inv)));
        }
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
    for (int i = 0; i < 4 * n; i += 4) {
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

// Reads pixels x0..x0+n-1 of row y into out.
inline void loadRow(const Bitmap& b, int y, int x0, int n, F4* out)
{
    const std::uint8_t* p = b.row(y);
    switch (b.GetFormat()) {
    case DxgiFormat::B8G8R8A8_UNorm: {
        const bool ignore = b.GetAlphaMode() == AlphaMode::Ignore;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* q = p + 4 * (x0 + i);
            out[i] = {q[2] * (1.0f / 255), q[1] * (1.0f / 255), q[0] * (1.0f / 255), ignore ? 1.0f : q[3] * (1.0f / 255)};
        }
        break;
    }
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
        for (int i = 0; i < n; ++i) {
            std::uint8_t* q = p + 4 * (x0 + i);
            q[0] = to8(in[i].b); q[1] = to8(in[i].g); q[2] = to8(in[i].r); q[3] = to8(in[i].a);
        }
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
