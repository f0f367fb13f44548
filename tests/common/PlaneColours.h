#pragma once

// The colours 8-bit 4:2:0 planes stand for, for tests that compare planes
// coded in different matrices by what they show.
#include "engine/YuvToBgra.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_colours {

// The planes' BGRA rows, top row first.
inline std::vector<std::uint8_t> colours(const std::uint8_t* const data[3], const int stride[3], int w, int h,
                                         KerboVE::YuvColour colour)
{
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    KerboVE::convertYuv420ToBgra(data, stride, w, h, colour, rows.data(), w * 4, 0, h);
    return rows;
}

// PSNR of two pictures' colour channels (alpha left out).
inline double colourPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3)
            sum += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    const double mse = sum / (double(a.size()) * 3 / 4);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace testing_colours
