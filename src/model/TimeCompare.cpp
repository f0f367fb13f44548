/*
 * Turns possibly unusable times and frame rates into finite frame boundaries.
 */
#include "model/TimeCompare.h"

#include <cmath>

double UsableFrameRate(double fps)
{
    return (std::isfinite(fps) && fps > 0) ? fps : kFallbackFrameRate;
}

double SnapToFrameBoundary(double t, double fps)
{
    if (!std::isfinite(t))
        return 0.0;
    fps = UsableFrameRate(fps);
    const double d = 1.0 / fps;
    // At 30 fps, 0.4998 s is 14.994 frames; adding 0.01 makes it 15.
    const double frames = std::trunc(t * fps + 0.01);
    const double e = frames / fps;
    return ((e + d) - t > t - e) ? e : e + d;
}
