#pragma once

#include <array>
#include <memory>
#include <vector>

namespace develop {

// The shadow, ends and midtone weights the advanced colour code blends its
// adjustments by, at full and at one third strength; rebuilt only when the
// four settings or the length change.
class TonalWeightCurves {
public:
    // Settings: shadow width, ends width (tenths of the curve's sigma, x 5),
    // shadow amplitude and ends amplitude (percent).  True unless the
    // settings record cannot be made.
    bool Update(int s0, int s1, int s2, int s3, int length);

    std::vector<float> ShadowWeight, EndsWeight, MidWeight;
    std::vector<float> ShadowWeightThird, EndsWeightThird, MidWeightThird;

private:
    std::unique_ptr<std::array<int, 4>> settings_;
};

inline double Lerp(double a, double b, double t)
{
    return (1 - t) * a + t * b;
}

} // namespace develop
