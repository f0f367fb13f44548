#pragma once

#include "pimage/CDIB.h"

namespace pimage {

class CGaussianBlurParams;

// The CPU kernels of the Gaussian blur: a tent down every column from the
// source into the target, then along every row of the target in place, with
// running sums so the cost does not grow with the radius.  The float tent
// has the half-width sqrt(0.5625 r^2 + 1) with fractional outer weights, the
// integer tent the whole half-width trunc(0.75 r + 0.5) + 1.  The one-block
// forms take 8-bit, 16-bit and 24-bit samples, the row forms (for images in
// strips) 24-bit only.  The target has the source's size and depth.  1 when
// done; 0 for another depth, a radius out of reach, a failed allocation or
// a cancel through the parameters' progress callback.
int FloatTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params);
int FloatTentBlurRows(CDIB& target, const CDIB& source, const CGaussianBlurParams& params);
int IntegerTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params);
int IntegerTentBlurRows(CDIB& target, const CDIB& source, const CGaussianBlurParams& params);

// 32-bit and 64-bit images when the render layer is not there: the four
// channels premultiplied, blurred with the tent of the parameters' family
// and divided back, as the render layer blurs them.  The target has the
// source's size and depth; 1 when done, 0 as above.
int AlphaTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params);

// The tent's shape for a radius.
struct FloatTent {
    int f;   // whole half-width
    float L; // weight of the two outermost samples
    float N; // sum of the weights
};
struct IntegerTent {
    int d;          // centre weight; the tent reaches d - 1 each way
    std::int64_t N; // d * d
};
FloatTent FloatTentFor(float radius);
IntegerTent IntegerTentFor(float radius);

} // namespace pimage
