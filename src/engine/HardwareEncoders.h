#pragma once

#include "engine/KerboVETypes.h"

#include <vector>

namespace KerboVE {

// Hardware H.264 encoders whose device opens on this machine, by kind
// (1 NVENC, 2 Quick Sync, 3 VA-API). Looked up once per process.
const std::vector<HardwareDeviceInfo>& hardwareEncoders();

// The encoder name for a device kind and a codec id ("h264_nvenc"), or
// null when the kind or codec has none.
const char* hardwareEncoderName(int32_t kind, int32_t codecId);

} // namespace KerboVE
