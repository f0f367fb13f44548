#pragma once

#include <cstdint>

namespace pimage {

// a x b / c with a 64-bit product, rounded to nearest with halves away from
// zero; -1 when c is 0 or the result does not fit in 32 bits.
inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t p = std::int64_t(a) * b;
    std::int64_t q = p / c;
    const std::int64_t r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -std::int64_t(c) : std::int64_t(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > 2147483647 || q < -2147483647 - 1)
        return -1;
    return int(q);
}

} // namespace pimage
