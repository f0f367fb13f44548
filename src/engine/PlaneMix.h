#pragma once

#include "engine/KerboVEMediaSample.h"

#include <memory>

namespace KerboVE {

// The planes of a mix of two 4:2:0 pictures of one size, each sample
// a's share of a plus the rest of b, rounded: a dissolve as the encoder's
// own format shows it, with the colours 8-bit RGB cannot hold.  Weights
// outside 0..1 are brought within it; null for pictures of other sizes.
std::shared_ptr<const SourcePlanes> MixYuv420Planes(const SourcePlanes& a, const SourcePlanes& b, float shareOfA);

} // namespace KerboVE
