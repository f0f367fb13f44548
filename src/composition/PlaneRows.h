#pragma once

#include "engine/KerboVEMediaSample.h"

#include <cstddef>
#include <cstdint>

// A produced frame's limited-range 4:2:0 planes shown as the 32-bit rows
// of a picture of their size, in bands across the render workers: `top` is
// the picture's first row in picture order, `stride` negative for the
// bottom-up pictures the compositor draws.
void ConvertPlanesToRows(const KerboVE::SourcePlanes& planes, std::uint8_t* top, std::ptrdiff_t stride);
