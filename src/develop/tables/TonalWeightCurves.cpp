/*
 * Keeps two sets of shadow, ends and midtone weights, one at full and one at a third of the
 * amplitudes. Update compares the settings and vector sizes with the last build and refills all
 * six vectors when anything differs.
 */
#include "develop/tables/TonalWeightCurves.h"

#include "pimage/GeometryFunctions.h"

#include <algorithm>
#include <new>

namespace develop {

namespace {

// The three vectors must already hold n entries, since they are written by index.
void weights(float shadowAmplitude, float endsAmplitude, int s0, int s1, int n, std::vector<float>* shadow,
             std::vector<float>* ends, std::vector<float>* mid)
{
    const float fn = float(n);
    pimage::ComputeGaussianCurve(fn * 0.054f, 0.0f, shadowAmplitude, float(s0) * 0.2f, shadow->data(), n);
    std::vector<float> low(static_cast<std::size_t>(n)), high(static_cast<std::size_t>(n));
    pimage::ComputeGaussianCurve(fn * 0.001f, 0.0f, endsAmplitude, float(s1) * 0.2f, low.data(), n);
    pimage::ComputeGaussianCurve(fn * 0.999f, 0.0f, endsAmplitude, float(s1) * 0.2f, high.data(), n);
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        (*ends)[i] = std::max(low[i], high[i]);
        (*mid)[i] = 1.0f - std::max((*shadow)[i], (*ends)[i]);
    }
}

} // namespace

bool TonalWeightCurves::Update(int s0, int s1, int s2, int s3, int length)
{
    if (!settings_) {
        // These starting values do not pass for a finished build, because the size check below
        // still fails while the vectors are empty.
        settings_.reset(new (std::nothrow) std::array<int, 4>{50, 50, 85, 85});
        if (!settings_)
            return false;
    }
    // A negative length counts as 0 and gives empty vectors.
    const int n = std::max(length, 0);
    const std::array<int, 4> wanted{s0, s1, s2, s3};
    const std::size_t size = std::size_t(n);
    // The length is not part of the stored settings, so it is checked through the vector sizes.
    if (*settings_ == wanted && ShadowWeight.size() == size && EndsWeight.size() == size && MidWeight.size() == size &&
        ShadowWeightThird.size() == size && EndsWeightThird.size() == size && MidWeightThird.size() == size)
        return true;
    for (auto* v : {&ShadowWeight, &EndsWeight, &MidWeight, &ShadowWeightThird, &EndsWeightThird, &MidWeightThird})
        v->assign(size, 0.0f);
    const float third = 1.0f / 3.0f;
    weights(float(s2) / 100.0f, float(s3) / 100.0f, s0, s1, n, &ShadowWeight, &EndsWeight, &MidWeight);
    // Only the amplitudes are divided by three. The midtones are worked out again, so a shadow
    // weight of 0.9 with mid 0.1 becomes 0.3 with mid 0.7.
    weights(float(s2) / 100.0f * third, float(s3) / 100.0f * third, s0, s1, n, &ShadowWeightThird, &EndsWeightThird,
            &MidWeightThird);
    *settings_ = wanted;
    return true;
}

} // namespace develop
