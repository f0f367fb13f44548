#pragma once

#include <algorithm>
#include <cmath>

namespace pimage {

// The tolerance with which develop settings values compare: a value that went
// through the settings document's text form and back still counts as
// unchanged, so nothing is rendered again for it.
inline constexpr double kDevelopRelativeTolerance = 1e-5;
inline constexpr double kDevelopAbsoluteTolerance = 1e-37;

// Equal when the difference is below absolute, or at most relative of the
// larger magnitude.  Identical values (infinities too) are always equal; a
// NaN equals nothing.
inline bool NearlyEqual(double a, double b, double relative = kDevelopRelativeTolerance,
                        double absolute = kDevelopAbsoluteTolerance)
{
    if (a == b)
        return true;
    const double difference = std::fabs(a - b);
    if (difference < absolute)
        return true;
    return difference / std::max(std::fabs(a), std::fabs(b)) <= relative;
}

} // namespace pimage
