#pragma once

#include <cstdint>

// The pattern word of a 2 x 2 layout: colours of row 0 (a, b) and row 1
// (c, d), rows in stored order.
inline std::uint32_t MosaicPatternWord(int a, int b, int c, int d)
{
    std::uint32_t word = 0;
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 2; ++col) {
            const int colour = (r & 1) ? (col ? d : c) : (col ? b : a);
            word |= std::uint32_t(colour) << ((((r << 1) & 14) + col) << 1);
        }
    return word;
}
