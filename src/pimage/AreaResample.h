#pragma once

#include "pimage/CFilterParams.h"

namespace pimage {

// The resampler's area method for 24-bit and 64-bit images: a cubic of
// adjustable sharpness (0 B-spline .. 1.5 Catmull-Rom) or, for strong
// reductions, a stretched cubic window; when the image grows, a second pass
// that re-computes the pixels on edges (Lanczos3 with sharpening along the
// edge, overshoot limited, thresholds raised on skin tones when
// skinToneGuard is set).  The destination is made by the caller in the
// source's depth; the fourth channel of 64-bit pixels is left alone.
// 1 when the passes ran; 0 when refused (depths, an unchanged size, a side
// below 8 pixels, a first sharpness outside 0..1.5) or cancelled.
int AreaResample(const CDIB& source, CDIB& destination, float sharpness, int skinToneGuard,
                 FilterProgressCallback callback, void* context);

// The Pythagorean sum of the edge tests (an iteration stopped at a ratio
// below 0.01, so results are close to but not exactly the hypotenuse).
float PythagoreanSum(float a, float b);

} // namespace pimage
