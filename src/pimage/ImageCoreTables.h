#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace pimage {

// The image core's process-wide tables.  Each is a function-local constant,
// built on its first use (never before main), and never written again.

// 141 one-byte switches; only 98, the alpha-channel switch, is on, for the
// whole run.  Any other number, in range or not, is off.
constexpr int kImageFeatureSwitchCount = 141;
constexpr int kAlphaChannelSwitch = 98;
std::uint8_t IsImageFeatureEnabled(int number);

// The XML element names of the 27 adjustment-layer kinds, "AdjustmentLayer"
// and the kind's name, with their kind numbers.
struct AdjustmentLayerElementName {
    int kind;
    const char* name;
};
const std::array<AdjustmentLayerElementName, 27>& AdjustmentLayerElementNames();

// The bucket counts of the plug-in quarantine's open-file map, and the one it
// starts with (the first of them that is at least 2729).
const std::array<std::uint32_t, 23>& QuarantineBucketPrimes();
std::uint32_t QuarantineInitialBuckets();

// Brings up the image core's process-wide objects (the image factory and the
// device-context manager) at the program's start and releases them at its
// exit; the application calls these once from main's start-up.
bool StartImageCore();
void StopImageCore();

} // namespace pimage
