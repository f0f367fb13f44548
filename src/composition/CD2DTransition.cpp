/*
 * Turns a transition at its current progress into a chain of drawing effects. The base class
 * yields no chain, a custom transition yields one effect created by name, a slide yields an affine
 * transform, and the fold yields a shading effect followed by a horizontal squeeze.
 * MakeTransitionBuilder picks the class for a kind. Size, progress and side are read when
 * CreateEffects runs, so they must be set on the builder before that call.
 */
#include "composition/CD2DTransition.h"

#include "gfx/DeviceContext.h"

#include <cmath>

namespace {

using Chain = pimage::CAdjustmentLayerEffectChain;

// Entries run in the order they are appended, which matters for the fold with its two effects.
void append(Chain& chain, gfx::EffectPtr effect)
{
    auto entry = pimage::CAdjustmentLayerEffect::Create();
    entry->effect = std::move(effect);
    entry->inputIndex = 0;
    chain.entries.push_back(std::move(entry));
}

// The render layer's affine transform set to the matrix, or null.
gfx::EffectPtr affineEffect(gfx::DeviceContext& dc, const gfx::Matrix3x2F& m)
{
    gfx::EffectPtr effect;
    if (!gfx::Succeeded(dc.CreateEffect("affinetransform", &effect)) || !effect)
        return nullptr;
    effect->SetValue(gfx::AFFINETRANSFORM_PROP_INTERPOLATION_MODE, std::uint32_t(gfx::Interpolation::Linear));
    effect->SetValue(gfx::AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &m, sizeof(m));
    return effect;
}

} // namespace

// Null here means that there are no effects to apply; derived classes override this.
std::shared_ptr<Chain> CD2DTransition::CreateEffects(const pimage::CDirect2DContextWrapperPtr&)
{
    return nullptr;
}

// Gives null as soon as one step fails: no wrapper, no device context or factory, a failed
// registration, or an effect that cannot be created.
gfx::EffectPtr CD2DCustomTransition::makeEffect(const pimage::CDirect2DContextWrapperPtr& wrapper) const
{
    if (!wrapper)
        return nullptr;
    const std::shared_ptr<gfx::DeviceContext> dc = wrapper->GetDeviceContext();
    const std::shared_ptr<gfx::Factory> factory = wrapper->GetFactory();
    if (!dc || !factory)
        return nullptr;
    // Registering is idempotent but takes the factory's lock 28 times; once
    // per factory is enough.
    if (!factory->IsRegistered(effectName_) && gfx::RegisterTransitionEffects(*factory) != gfx::S_OK)
        return nullptr;
    // Must come after the registration above, because the effect is created by its registered
    // name.
    gfx::EffectPtr effect;
    if (!gfx::Succeeded(dc->CreateEffect(effectName_, &effect)) || !effect)
        return nullptr;
    // Property 0 is the value the derived class supplies through firstValue(). Property 1, the
    // side, is set only on effects that have one.
    effect->SetValue(0u, firstValue());
    // Exactly 1.0 or 0.0: the kernels compare the flag with 0.5.
    if (hasLeft_)
        effect->SetValue(1u, left ? 1.0f : 0.0f);
    return effect;
}

// A missing effect gives a null chain, unlike the slides, which give an empty one.
std::shared_ptr<Chain> CD2DCustomTransition::CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper)
{
    gfx::EffectPtr effect = makeEffect(wrapper);
    if (!effect)
        return nullptr;
    auto chain = Chain::Create();
    append(*chain, std::move(effect));
    return chain;
}

std::shared_ptr<Chain> CD2DSlideTransition::CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper)
{
    auto chain = Chain::Create();
    const gfx::PointF d = direction();
    // With size 400, progress 0.25 and direction (-1, 0) the distance is 100 and the picture moves
    // by -100 horizontally.
    const float distance = float(size) * progress;
    // Stored before the device context is tested, so transform_ is up to date even when the chain
    // comes back empty.
    transform_ = gfx::Matrix3x2F::Translation(d.x * distance, d.y * distance);
    const std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
    if (!dc)
        return chain;
    // If the effect cannot be created, the chain stays empty and the slide has no movement in it.
    if (gfx::EffectPtr effect = affineEffect(*dc, transform_))
        append(*chain, std::move(effect));
    return chain;
}

// The shading is required, and without it there is no chain. The squeeze is optional: if its
// effect cannot be created, the chain holds the shading alone.
std::shared_ptr<Chain> CD2DTransitionFold::CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper)
{
    gfx::EffectPtr shade = makeEffect(wrapper);
    if (!shade)
        return nullptr;
    constexpr double kPi = 3.141592654;
    // Reset on each call because the branches below set single cells only; an offset in _31 from
    // an earlier call with the other side would otherwise remain.
    transform_ = gfx::Matrix3x2F::Identity();
    if (left) {
        // The horizontal scale follows half a cosine wave: 1 at progress 0, 0.5 at progress 0.5
        // and 0 at progress 1.
        transform_._11 = float(0.5 * std::cos(double(progress) * kPi) + 0.5);
    } else {
        // The other side runs the opposite way, from 0 at progress 0 to 1 at progress 1.
        transform_._11 = float(0.5 * std::cos((1.0 - double(progress)) * kPi) + 0.5);
        // The offset is added after scaling, so x = 0 lands at size whatever the scale is.
        transform_._31 = float(size);
    }
    auto chain = Chain::Create();
    append(*chain, std::move(shade));
    // The wrapper and its device context need no test of their own here, since makeEffect returns
    // an effect only after finding both.
    if (gfx::EffectPtr fold = affineEffect(*wrapper->GetDeviceContext(), transform_))
        append(*chain, std::move(fold));
    return chain;
}

// The width rises from 0 to 1 at the middle of the transition and falls back to 0 at its end, so p
// and 1 - p give the same width apart from rounding. For p = 0.3125, w is 0.625, and truncating
// 62.5 to 62 gives 0.62.
float CD2DTransitionPixelate::WidthFor(float p)
{
    const float w = 2.0f * (p <= 0.5f ? p : 1.0f - p);
    // Hundredths by truncation, in float as the kernel receives it.
    return std::trunc(w * 100.0f) / 100.0f;
}

// Makes a new builder on each call, so size, progress and side set on one do not reach another. A
// kind without a case gives null, which the caller has to test for, and a new transition class can
// be reached through this function only once it has a case here.
TransitionBuilderPtr MakeTransitionBuilder(int kind)
{
    switch (kind) {
    case TransitionKind::SlideLeft: return std::make_shared<CD2DTransitionSlideLeft>();
    case TransitionKind::SlideRight: return std::make_shared<CD2DTransitionSlideRight>();
    case TransitionKind::Barn: return std::make_shared<CD2DTransitionBarn>();
    case TransitionKind::Insert: return std::make_shared<CD2DTransitionInsert>();
    case TransitionKind::DepositUp: return std::make_shared<CD2DTransitionDepositUp>();
    case TransitionKind::Blinds: return std::make_shared<CD2DTransitionBlinds>();
    case TransitionKind::Checkerboard: return std::make_shared<CD2DTransitionCheckerboard>();
    case TransitionKind::Skew: return std::make_shared<CD2DTransitionSkew>();
    case TransitionKind::Fold: return std::make_shared<CD2DTransitionFold>();
    case TransitionKind::RoundZoom: return std::make_shared<CD2DTransitionRoundZoom>();
    case TransitionKind::Fade: return std::make_shared<CD2DTransitionFade>();
    case TransitionKind::ZigZag: return std::make_shared<CD2DTransitionZigZag>();
    case TransitionKind::Pixelate: return std::make_shared<CD2DTransitionPixelate>();
    case TransitionKind::FadeThroughBlack: return std::make_shared<CD2DTransitionFadeThroughBlack>();
    case TransitionKind::Iris: return std::make_shared<CD2DTransitionIris>();
    case TransitionKind::RadialWipe: return std::make_shared<CD2DTransitionRadialWipe>();
    case TransitionKind::Wheel: return std::make_shared<CD2DTransitionWheel>();
    case TransitionKind::Strips: return std::make_shared<CD2DTransitionStrips>();
    case TransitionKind::SlideTop: return std::make_shared<CD2DTransitionSlideTop>();
    case TransitionKind::SlideBottom: return std::make_shared<CD2DTransitionSlideBottom>();
    case TransitionKind::PuzzleIn: return std::make_shared<CD2DTransitionPuzzleIn>();
    case TransitionKind::PuzzleOut: return std::make_shared<CD2DTransitionPuzzleOut>();
    case TransitionKind::Stretch: return std::make_shared<CD2DTransitionStretch>();
    case TransitionKind::Spiral: return std::make_shared<CD2DTransitionSpiral>();
    case TransitionKind::Flip: return std::make_shared<CD2DTransitionFlip>();
    case TransitionKind::FadeThroughWhite: return std::make_shared<CD2DTransitionFadeThroughWhite>();
    case TransitionKind::Ripple: return std::make_shared<CD2DTransitionRipple>();
    case TransitionKind::CircleStretch: return std::make_shared<CD2DTransitionCircleStretch>();
    case TransitionKind::Cube: return std::make_shared<CD2DTransitionCube>();
    case TransitionKind::GradientWipe: return std::make_shared<CD2DTransitionGradientWipe>();
    case TransitionKind::RandomDissolve: return std::make_shared<CD2DTransitionRandomDissolve>();
    case TransitionKind::RandomBars: return std::make_shared<CD2DTransitionRandomBars>();
    default: return nullptr;
    }
}
