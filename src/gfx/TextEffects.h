#pragma once

#include "gfx/CustomEffect.h"

namespace gfx {

// Effects of styled text: AdjustAlpha (0 Adjust), AlphaThreshold
// (0 AlphaThreshold, 1 MaxOpacity), BumpMapBlend (0 Exaggerate; inputs
// "Source" and "SecondaryTex") and Emboss (0 Azimuth, 1 Elevation, 2 Weight,
// each -1..1).
VELMORA_CUSTOM_EFFECT(AdjustAlpha)
VELMORA_CUSTOM_EFFECT(AlphaThreshold)
VELMORA_CUSTOM_EFFECT(BumpMapBlend)
VELMORA_CUSTOM_EFFECT(Emboss)

HRESULT RegisterTextEffects(Factory& factory);

} // namespace gfx
