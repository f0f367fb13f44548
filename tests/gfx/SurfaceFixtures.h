#pragma once

#include "gfx/Pixels.h"

#include <cstdint>
#include <vector>

// A copy of a surface in another format, through the float rows.
inline gfx::BitmapPtr copyAs(const gfx::Bitmap& src, gfx::DxgiFormat f)
{
    gfx::BitmapPtr b = gfx::Bitmap::Create(src.GetPixelSize(), f, gfx::AlphaMode::Premultiplied, 0);
    std::vector<gfx::F4> row(std::size_t(src.width()));
    for (int y = 0; y < src.height(); ++y) {
        gfx::loadRow(src, y, 0, src.width(), row.data());
        gfx::storeRow(*b, y, 0, src.width(), row.data());
    }
    return b;
}

// Premultiplied pixels of every kind (opaque, translucent, clear) from a hash
// of the position, so that each seed gives another picture.
inline gfx::BitmapPtr picture(int w, int h, gfx::DxgiFormat f, unsigned seed)
{
    gfx::BitmapPtr b =
        gfx::Bitmap::Create(gfx::SizeU{std::uint32_t(w), std::uint32_t(h)}, f, gfx::AlphaMode::Premultiplied, 0);
    std::vector<gfx::F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ seed * 83492791u;
            v = (v ^ (v >> 13)) * 2654435761u;
            const auto part = [&v](int shift) { return float((v >> shift) & 255) / 255.0f; };
            const int kind = int(v % 10);
            const float a = kind < 3 ? 1.0f : kind == 3 ? 0.0f : float((v >> 4) & 0xFFFF) / 65535.0f;
            row[std::size_t(x)] = gfx::F4{part(3) * a, part(11) * a, part(19) * a, a};
        }
        gfx::storeRow(*b, y, 0, w, row.data());
    }
    return b;
}
