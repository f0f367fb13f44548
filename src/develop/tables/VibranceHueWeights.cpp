#include "develop/tables/VibranceHueWeights.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace develop {

namespace {

// Skin tones sit around hue 25 degrees (orange-red).  Vibrance is meant to
// lift dull colours without turning faces orange, so the weight dips over
// the skin hues: the centre value within 10 degrees of 25, falling linearly
// to the shoulder value at 25 degrees away, and rising linearly back to 1 at
// 45 degrees away.  Every other hue has weight 1.  The profile is the same
// for both signs; only the control values differ.
constexpr double kSkinHue = 25.0;
constexpr double kCore = 10.0;
constexpr double kShoulder = 25.0;
constexpr double kEdge = 45.0;

float weightAt(double hue, double centre, double shoulder)
{
    double d = std::fabs(hue - kSkinHue);
    d = std::min(d, 360.0 - d); // hue is circular
    if (d <= kCore)
        return float(centre);
    if (d <= kShoulder)
        return float(centre + (shoulder - centre) * (d - kCore) / (kShoulder - kCore));
    if (d <= kEdge)
        return float(shoulder + (1.0 - shoulder) * (d - kShoulder) / (kEdge - kShoulder));
    return 1.0f;
}

} // namespace

bool BuildVibranceHueWeights(CVibranceHueWeightBuilder& builder, int skinPositive, int skinNegative,
                             int shoulderPositive, int shoulderNegative, int count)
{
    const std::array<int, 4> controls{skinPositive, skinNegative, shoulderPositive, shoulderNegative};
    if (count < 1 || count > 65536) {
        builder.positive_.clear();
        builder.negative_.clear();
        builder.controls_ = {-1, -1, -1, -1};
        return false;
    }
    if (controls == builder.controls_ && builder.Count() == count)
        return true;
    auto fraction = [](int percent) { return std::clamp(percent, 0, 100) / 100.0; };
    try {
        std::vector<float> positive(static_cast<std::size_t>(count)), negative(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) {
            const double hue = 360.0 * j / count;
            positive[std::size_t(j)] = weightAt(hue, fraction(skinPositive), fraction(shoulderPositive));
            negative[std::size_t(j)] = weightAt(hue, fraction(skinNegative), fraction(shoulderNegative));
        }
        builder.positive_ = std::move(positive);
        builder.negative_ = std::move(negative);
    } catch (const std::bad_alloc&) {
        builder.positive_.clear();
        builder.negative_.clear();
        builder.controls_ = {-1, -1, -1, -1};
        return false;
    }
    builder.controls_ = controls;
    ++builder.builds_;
    return true;
}

} // namespace develop
