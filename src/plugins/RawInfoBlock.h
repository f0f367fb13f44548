#pragma once

// The raw information a raw decoder plug-in attaches to a decoded page
// (PageDecodeResult::rawInfo with kResultRawInfo).  The plug-in owns the
// block; it stays valid until the plug-in's next call on the same image.

#include "develop/dng/RawRecords.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kRawInfoSettings = 0x1;     // developSettings
constexpr std::uint32_t kRawInfoCameraValues = 0x2; // cameraValues
constexpr std::uint32_t kRawInfoSensor = 0x4;       // sensor, with its render parameters

struct RawInfoBlock {
    std::uint32_t flags;
    std::uint32_t reserved4;
    const char16_t* developSettings; // a develop settings document, ended by 0
    float cameraValues[4];           // as-shot multipliers per colour plane, green 1
    const develop::RawSensorInfo* sensor;
};
static_assert(offsetof(RawInfoBlock, developSettings) == 8 && offsetof(RawInfoBlock, cameraValues) == 16 &&
              offsetof(RawInfoBlock, sensor) == 32);
