#pragma once

#include "gfx/CustomEffect.h"

namespace gfx {

// The adjustment layers' own effects: one input "Source", 4-byte properties
// at offset 4 x index.
VELMORA_CUSTOM_EFFECT(PortionMosaic)
VELMORA_CUSTOM_EFFECT(ColorPass)
VELMORA_CUSTOM_EFFECT(RGB)
VELMORA_CUSTOM_EFFECT(BlackAndWhite)
VELMORA_CUSTOM_EFFECT(Exposure)
VELMORA_CUSTOM_EFFECT(Vibrance)
VELMORA_CUSTOM_EFFECT(Vignette)
VELMORA_CUSTOM_EFFECT(Reflection)
VELMORA_CUSTOM_EFFECT(TVWall)
VELMORA_CUSTOM_EFFECT(VerticalDivide)
VELMORA_CUSTOM_EFFECT(PartialMosaic)
VELMORA_CUSTOM_EFFECT(HueShift)
VELMORA_CUSTOM_EFFECT(Mirror)
VELMORA_CUSTOM_EFFECT(ColorFence)
VELMORA_CUSTOM_EFFECT(Season)
VELMORA_CUSTOM_EFFECT(Shake)
VELMORA_CUSTOM_EFFECT(Pane)
VELMORA_CUSTOM_EFFECT(RemoveColor)

// The class ids of the eighteen, in the order above.
extern const char* const kAdjustmentEffectIds[18];
HRESULT RegisterAdjustmentEffects(Factory& factory);

} // namespace gfx
