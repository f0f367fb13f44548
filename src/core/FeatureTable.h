#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Which features of the image library are available, by fixed index.  Built
// on first use and never changed afterwards.
constexpr int kFeatureCount = 130;
const std::array<std::uint8_t, kFeatureCount>& FeatureAvailabilityTable();

// Nonzero when the feature at index is available; an index outside the
// table is not available.
int IsFeatureAvailable(int index);

// The features callers ask for by name.
constexpr int kFeatureDiscBurning = 32;
constexpr int kFeatureGpuBlurAndResample = 98;
