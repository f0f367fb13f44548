#pragma once

#include <cstdint>

namespace develop {

// The whole quotient sum / count of a sum in 0 .. 2^31 - 1, from the
// count's reciprocal (1.0 / count) and without a division, so that loops of
// box means vectorise on multiplies: (sum + 1/2) / count lies at least
// 1 / (2 count) from the integers beside it, and for such sums the
// rounding of the reciprocal and of the product stays below 2^-21 / count,
// so truncation gives the exact quotient.
inline int WholeQuotient(std::int32_t sum, double reciprocal)
{
    return int((double(sum) + 0.5) * reciprocal);
}

// The same for sums below 2^21 in floats (twice the lanes): the two
// roundings stay below (sum + 1/2) / count * 2^-23 < 1 / (4 count), inside
// the margin of 1 / (2 count).
inline int WholeQuotientSmall(std::int32_t sum, float reciprocal)
{
    return int((float(sum) + 0.5f) * reciprocal);
}

// Sums below this take WholeQuotientSmall.
constexpr std::int32_t kWholeQuotientSmallSums = 1 << 21;

} // namespace develop
