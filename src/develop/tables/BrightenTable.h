#pragma once

#include <vector>

namespace develop {

// The brightening of the lighting step: for each neighbourhood level r
// (0 .. 255) with its factor brighten[r] and each tone step i (value >> 8),
// table[r x 256 + i].  A factor b lifts the tone x = i / 255 to
// b x / (1 + (b - 1) x): b times in the deep shadows, white stays white.
// 16-bit tables hold the gain (new / old), 8-bit ones the new value.
// Factors that are not numbers or not above 0 count as 1.
std::vector<float> BuildBrightenTable(const double brighten[256], bool sixteenBit);

} // namespace develop
