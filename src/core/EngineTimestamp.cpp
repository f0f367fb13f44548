#include "core/EngineTimestamp.h"

#include <cmath>

std::uint64_t MakeEngineTimestamp(int index, double seconds)
{
    if (index < 0)
        return ~std::uint64_t(0);
    double units = seconds * 10000000.0;
    if (!(units > 0.0)) // negative and NaN
        units = 0.0;
    // 2^64 itself does not fit; anything at or beyond it saturates.
    const std::uint64_t ticks = units >= 18446744073709551616.0 ? ~std::uint64_t(0)
                                                                : std::uint64_t(units);
    return (ticks << 16) | std::uint64_t(index & 0xFFFF);
}
