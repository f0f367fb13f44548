#pragma once

#include "pimage/CDIB.h"

#include <mutex>

namespace develop {

// The soft round dab a retouching stroke is stamped with: (2 × feather +
// diameter) pixels square, 8- or 16-bit grey, full inside the diameter and
// easing to nothing across the feather.  A stroke stamps the same dab at
// every point, so the last one made is kept while its three values stay.
class BrushDabCache {
public:
    // Empty for a diameter under 1, a negative feather, a side beyond the
    // image limits or a depth other than 8 or 16.
    pimage::CDIBRef Get(int diameter, int feather, int bitsPerPixel);
    void Clear();

private:
    std::mutex lock_;
    pimage::CDIBRef dab_;
    int diameter_ = 0;
    int feather_ = 0;
    int bits_ = 0;
};

// The dab's value at a distance from its centre, 0..1: 1 within the radius,
// then a smoothstep down to 0 at radius + feather.
double BrushDabWeight(double distance, double radius, double feather);

} // namespace develop
