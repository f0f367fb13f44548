#pragma once

#include "engine/KerboVEMediaSample.h"

#include <memory>
#include <string>

namespace KerboVE {

// A JPEG photo's own planes, as FFmpeg's JPEG decoder gives them (4:2:0,
// 4:2:2, 4:4:0, 4:4:4 or 4:1:1, full range), scaled with the general
// scaler's bicubic to width x height in its shown orientation (the EXIF
// turn applied) into 8-bit 4:2:0 planes in the engine's own colour (BT.709,
// limited range), top row first: the encoder's intake as ffmpeg's own scale
// filter makes it from the same file.  Both sides even and no larger than the photo shown.
// Null, with the reason in *error, for anything else (another format, a
// grey or CMYK JPEG, a damaged file).
std::shared_ptr<const SourcePlanes> DecodeJpegPlanes(const std::u16string& path, int width, int height,
                                                     std::string* error);

} // namespace KerboVE
