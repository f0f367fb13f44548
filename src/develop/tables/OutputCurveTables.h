#pragma once

#include "develop/tables/DevelopToneTables.h"

#include <cstdint>

namespace develop {

// Three tables of size entries (red, green, blue, one after the other) from
// a master curve and three channel curves: each channel's curve, then the
// master, then the power 1 / (master gamma x channel gamma).  masterOnly
// leaves the channel curves and gammas out.  False (nothing written) when a
// curve has more than 256 nodes or size is outside 2 .. 65536; a curve of
// fewer than two nodes counts as the identity.
bool BuildOutputCurveTables(std::uint16_t* out, const DevelopCurveChannel& master,
                            const DevelopCurveChannel* const channels[3], int size, bool masterOnly);

// The builder the tone tables make their camera curves with.
CurveTableBuilder OutputCurveTableBuilder();

} // namespace develop
