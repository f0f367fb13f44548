#pragma once

#include "engine/KerboVEMediaSample.h"

#include <cstdint>
#include <string>

namespace KerboVE {

// The frame of a video file shown at t seconds as a produce decodes it:
// 32-bit BGRA rows bottom-up, fitted into boxW x boxH, holding the 4:2:0
// planes it was converted from (SourcePlanes) where the file's frames are
// 4:2:0 and not turned.  One reference for the caller; null when the file
// cannot be read.
KerboVEMediaSample* DecodeFrameWithPlanes(const std::u16string& path, double t, int32_t boxW, int32_t boxH,
                                          std::string* error);

} // namespace KerboVE
