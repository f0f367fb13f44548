#pragma once

#include <cstdint>
#include <vector>

namespace develop {

// The cross-process look's channel curves, count + 1 entries held to
// 0..count: red 1.1 x^1.3, green a sine S, blue 0.8 x + 0.1.  The 16-bit
// table holds red, green, blue and a free fourth value per entry; the 8-bit
// table blue, green, red and a free fourth byte (a 32-bit pixel's order).
void BuildCrossProcessTable(std::vector<std::uint16_t>* table16, std::vector<std::uint8_t>* table8, int count,
                            bool is16Bit);

// A tone curve through nodes (x, y in 0..1, x increasing) by natural cubic
// spline, entry i the curve's y at i / count scaled to count; the identity
// pair gives the identity.  False (nothing written) for more than 256
// nodes, fewer than 2, or a count below 1.
bool BuildCurveFromNodes(int n, const double* x, const double* y, int* table, int count);

} // namespace develop
