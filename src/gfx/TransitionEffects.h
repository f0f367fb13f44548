#pragma once

#include "gfx/CustomEffect.h"

namespace gfx {

// The transitions between clips: one input "Source" (one clip's frame),
// property 0 the progress (Pixelate: its width), property 1 the side flag
// Left where there is one.  Each transforms its own image only; the
// compositor decides which image gets which progress and which lies on top.
VELMORA_CUSTOM_EFFECT(Barn)
VELMORA_CUSTOM_EFFECT(Blinds)
VELMORA_CUSTOM_EFFECT(Checkerboard)
VELMORA_CUSTOM_EFFECT(CircleStretch)
VELMORA_CUSTOM_EFFECT(Cube)
VELMORA_CUSTOM_EFFECT(DepositUp)
// Fade scales the premultiplied pixels by 1 - progress, as an opacity.
class CD2DEffectFade : public CustomEffect {
public:
    static constexpr const char* kClassId = "Fade";
    CD2DEffectFade();
    static HRESULT Register(Factory& factory) { return RegisterCustomEffect<CD2DEffectFade>(factory); }
    static EffectPtr CreateInstance() { return std::make_shared<CD2DEffectFade>(); }
    float OpacityFor(const Bitmap& input) const override;

protected:
    Surface Render(const std::vector<Surface>& in) override;
};
VELMORA_CUSTOM_EFFECT(FadeThroughBlack)
VELMORA_CUSTOM_EFFECT(FadeThroughWhite)
VELMORA_CUSTOM_EFFECT(Flip)
VELMORA_CUSTOM_EFFECT(Fold)
VELMORA_CUSTOM_EFFECT(GradientWipe)
VELMORA_CUSTOM_EFFECT(Insert)
VELMORA_CUSTOM_EFFECT(Iris)
VELMORA_CUSTOM_EFFECT(Pixelate)
VELMORA_CUSTOM_EFFECT(PuzzleIn)
VELMORA_CUSTOM_EFFECT(PuzzleOut)
VELMORA_CUSTOM_EFFECT(RadialWipe)
VELMORA_CUSTOM_EFFECT(RandomBars)
VELMORA_CUSTOM_EFFECT(RandomDissolve)
VELMORA_CUSTOM_EFFECT(Ripple)
VELMORA_CUSTOM_EFFECT(RoundZoom)
VELMORA_CUSTOM_EFFECT(Skew)
VELMORA_CUSTOM_EFFECT(Spiral)
VELMORA_CUSTOM_EFFECT(Stretch)
VELMORA_CUSTOM_EFFECT(Strips)
VELMORA_CUSTOM_EFFECT(Wheel)
VELMORA_CUSTOM_EFFECT(ZigZag)

extern const char* const kTransitionEffectIds[28];
HRESULT RegisterTransitionEffects(Factory& factory);

} // namespace gfx
