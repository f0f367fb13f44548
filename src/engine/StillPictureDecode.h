#pragma once

#include "engine/KerboVEMediaSample.h"

#include <cstdint>
#include <functional>
#include <string>

namespace KerboVE {

// A still picture as the program's picture decoders read it, for a player
// that shows photos as the produce draws them: upright (turned by its own
// orientation), 32-bit BGRA, rows bottom-up, fitted into boxW x boxH and
// never enlarged; with scale > 0 the picture's own size times scale is
// what is fitted.  Null when no decoder reads the file, with the reason in
// *error.  Called on several decoding threads at once.
using StillPictureDecode = std::function<KerboVERef<KerboVEMediaSample>(
    const std::u16string& path, int32_t boxW, int32_t boxH, float scale, std::string* error)>;

} // namespace KerboVE
