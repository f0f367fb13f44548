#pragma once

#include "pimage/CDIBFactory.h"

#include <cstdint>
#include <utility>

// A 64-bit picture whose every pixel names its place: x, y, x ^ y, 0; and
// the place a pixel of a geometric result names (x, y from the top).
inline pimage::CDIBRef NumberedPicture(const pimage::CDIBFactoryHandle& factory, int w, int h)
{
    pimage::CDIBRef d = factory->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(d->GetHeight() - 1 - y));
        for (int x = 0; x < w; ++x) {
            row[4 * x] = std::uint16_t(x);
            row[4 * x + 1] = std::uint16_t(y);
            row[4 * x + 2] = std::uint16_t(x ^ y);
            row[4 * x + 3] = 0;
        }
    }
    return d;
}

inline std::pair<int, int> NumberedPlaceAt(const pimage::CDIBRef& d, int x, int y)
{
    const auto* row = reinterpret_cast<const std::uint16_t*>(d->GetRow(d->GetHeight() - 1 - y));
    return {row[4 * x], row[4 * x + 1]};
}
