#pragma once

// Timeline times are seconds in doubles; two times are the same time when
// they differ by less than kModelTimeEpsilon.
constexpr double kModelTimeEpsilon = 1e-6;

// The frame rate used when none is known or the known one is unusable.
constexpr double kFallbackFrameRate = 30.0;

inline bool TimesEqual(double a, double b)
{
    const double d = a - b;
    return d < kModelTimeEpsilon && d > -kModelTimeEpsilon;
}
// a lies before b and is not the same time.
inline bool IsStrictlyBefore(double a, double b)
{
    return a < b && !TimesEqual(a, b);
}
inline bool IsStrictlyAfter(double a, double b)
{
    return a > b && !TimesEqual(a, b);
}

// A frame rate that can be divided by: the given one when positive and
// finite, else the fallback.
double UsableFrameRate(double fps);

// Moves a time to the nearer frame boundary at fps (the later one on a tie;
// less than 0.01 frame below a boundary counts as on it).  Unlike the
// duration snapping of the options, 0 stays 0.
double SnapToFrameBoundary(double t, double fps);
