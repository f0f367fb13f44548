#pragma once

#include <cstdint>

namespace KerboVE {

// The matrices YUV samples are coded with.
enum class YuvMatrix : std::uint8_t { Bt601, Bt709, Bt2020, Fcc, Smpte240 };

// How a picture's YUV samples stand for colours: their matrix and range.
// BT.709 in limited range is the engine's own: the 4:2:0 planes pictures
// carry (SourcePlanes) and what the encoders take are in it, and produced
// files are tagged so.
struct YuvColour {
    YuvMatrix matrix = YuvMatrix::Bt709;
    bool fullRange = false;
    bool operator==(const YuvColour&) const = default;
};

inline constexpr YuvColour kPlaneColour{};

} // namespace KerboVE
