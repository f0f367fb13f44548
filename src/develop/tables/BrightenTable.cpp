/*
 * Tabulates the brightening formula for each level and tone step; finite factors are capped at
 * 1000.
 */
#include "develop/tables/BrightenTable.h"

#include <cmath>

namespace develop {

std::vector<float> BuildBrightenTable(const double brighten[256], bool sixteenBit)
{
    std::vector<float> table(256 * 256);
    for (int r = 0; r < 256; ++r) {
        const double b = std::isfinite(brighten[r]) && brighten[r] > 0 ? std::min(brighten[r], 1e3) : 1.0;
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            // With b = 4 and i = 51, x is 0.2 and the gain 4 / 1.6 = 2.5.
            const double gain = b / (1 + (b - 1) * x);
            table[std::size_t(r) * 256 + std::size_t(i)] = float(sixteenBit ? gain : std::min(255.0, gain * i));
        }
    }
    return table;
}

} // namespace develop
