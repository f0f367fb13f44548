#pragma once

#include "gfx/Pixels.h"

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
