#pragma once

#include "gfx/TransitionEffects.h"
#include "pimage/CAdjustmentLayerEffectChain.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <cstdint>
#include <memory>
#include <string>

// What one image of a transition goes through at one progress: an effect
// chain and a 2-D transform that says where the image lands.  Made per
// frame and per image by the transition preparation, filled, asked once and
// dropped with the frame.
class CD2DTransition {
public:
    CD2DTransition() = default;
    virtual ~CD2DTransition() = default;
    CD2DTransition(const CD2DTransition&) = delete;
    CD2DTransition& operator=(const CD2DTransition&) = delete;

    // The chain for the current fields, or an empty handle (the base, or an
    // effect that cannot be made: the image is then drawn unchanged).
    virtual std::shared_ptr<pimage::CAdjustmentLayerEffectChain>
    CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper);
    // Where the built chain puts the image; the identity unless a kind
    // moves or scales it.
    virtual gfx::Matrix3x2F GetTransform() const { return gfx::Matrix3x2F::Identity(); }

    float progress = 0;
    std::int32_t size = 0; // pixels: the slide distance, the fold's offset
    std::int32_t left = 0; // the side flag of the kinds that have one
};
using TransitionBuilderPtr = std::shared_ptr<CD2DTransition>;

// A kind drawn by one of the program's transition kernels, found under its
// effect name in the context's factory (the kernels are registered there
// on first need).  A name nothing is registered under yields an empty
// handle.
class CD2DCustomTransition : public CD2DTransition {
public:
    CD2DCustomTransition(std::string effectName, bool hasLeft) : effectName_(std::move(effectName)), hasLeft_(hasLeft) {}
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain>
    CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper) override;
    const std::string& GetEffectName() const { return effectName_; }

protected:
    // The value of property 0 (the progress; the Pixelate width).
    virtual float firstValue() const { return progress; }
    // The effect made and set, or null.
    gfx::EffectPtr makeEffect(const pimage::CDirect2DContextWrapperPtr& wrapper) const;

private:
    std::string effectName_;
    bool hasLeft_;
};

// The slides: the image is moved by size x progress through the render
// layer's affine transform; the transform keeps that translation.
class CD2DSlideTransition : public CD2DTransition {
public:
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain>
    CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper) override;
    gfx::Matrix3x2F GetTransform() const override { return transform_; }

protected:
    // The direction of travel, a unit step in x or y.
    virtual gfx::PointF direction() const = 0;

private:
    gfx::Matrix3x2F transform_;
};

class CD2DTransitionSlideLeft : public CD2DSlideTransition {
    gfx::PointF direction() const override { return {-1, 0}; }
};
class CD2DTransitionSlideRight : public CD2DSlideTransition {
    gfx::PointF direction() const override { return {1, 0}; }
};
// The picture space is bottom-up: up the screen is +y.
class CD2DTransitionSlideTop : public CD2DSlideTransition {
    gfx::PointF direction() const override { return {0, 1}; }
};
class CD2DTransitionSlideBottom : public CD2DSlideTransition {
    gfx::PointF direction() const override { return {0, -1}; }
};

// Fold: the kernel shades the folding image and the transform narrows it
// towards its left edge (left 1) or widens it from half width, shifted
// right by size (left 0).  The kernel does not move pixels, so the chain
// carries the transform as a second step after it.
class CD2DTransitionFold : public CD2DCustomTransition {
public:
    CD2DTransitionFold() : CD2DCustomTransition(gfx::CD2DEffectFold::kClassId, true) {}
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain>
    CreateEffects(const pimage::CDirect2DContextWrapperPtr& wrapper) override;
    gfx::Matrix3x2F GetTransform() const override { return transform_; }

private:
    gfx::Matrix3x2F transform_;
};

// Pixelate: property 0 is the block width, 2 x min(p, 1 - p) in hundredths.
class CD2DTransitionPixelate : public CD2DCustomTransition {
public:
    CD2DTransitionPixelate() : CD2DCustomTransition(gfx::CD2DEffectPixelate::kClassId, false) {}
    static float WidthFor(float progress);

protected:
    float firstValue() const override { return WidthFor(progress); }
};

#define VELMORA_CUSTOM_TRANSITION(Name, HasLeft)                                                                      \
    class CD2DTransition##Name : public CD2DCustomTransition {                                                        \
    public:                                                                                                           \
        CD2DTransition##Name() : CD2DCustomTransition(gfx::CD2DEffect##Name::kClassId, HasLeft) {}                   \
    };

VELMORA_CUSTOM_TRANSITION(Barn, false)
VELMORA_CUSTOM_TRANSITION(Insert, false)
VELMORA_CUSTOM_TRANSITION(DepositUp, false)
VELMORA_CUSTOM_TRANSITION(Blinds, false)
VELMORA_CUSTOM_TRANSITION(Checkerboard, false)
VELMORA_CUSTOM_TRANSITION(Skew, false)
VELMORA_CUSTOM_TRANSITION(RoundZoom, false)
VELMORA_CUSTOM_TRANSITION(Fade, false)
VELMORA_CUSTOM_TRANSITION(ZigZag, false)
VELMORA_CUSTOM_TRANSITION(FadeThroughBlack, false)
VELMORA_CUSTOM_TRANSITION(Iris, false)
VELMORA_CUSTOM_TRANSITION(RadialWipe, false)
VELMORA_CUSTOM_TRANSITION(Wheel, false)
VELMORA_CUSTOM_TRANSITION(Strips, false)
VELMORA_CUSTOM_TRANSITION(PuzzleIn, true)
VELMORA_CUSTOM_TRANSITION(PuzzleOut, false)
VELMORA_CUSTOM_TRANSITION(Stretch, true)
VELMORA_CUSTOM_TRANSITION(Spiral, false)
VELMORA_CUSTOM_TRANSITION(Flip, false)
VELMORA_CUSTOM_TRANSITION(FadeThroughWhite, false)
VELMORA_CUSTOM_TRANSITION(Ripple, false)
VELMORA_CUSTOM_TRANSITION(CircleStretch, true)
VELMORA_CUSTOM_TRANSITION(Cube, true)
VELMORA_CUSTOM_TRANSITION(GradientWipe, true)
VELMORA_CUSTOM_TRANSITION(RandomDissolve, false)
VELMORA_CUSTOM_TRANSITION(RandomBars, false)

#undef VELMORA_CUSTOM_TRANSITION

// Transition kinds as the project stores them.
namespace TransitionKind {
enum : int {
    SlideLeft = 0, SlideRight = 1, Barn = 2, Insert = 3, DepositUp = 4, Blinds = 5, Checkerboard = 6, Skew = 7,
    Fold = 8, RoundZoom = 9, Fade = 10, ZigZag = 11, Pixelate = 12, FadeThroughBlack = 13, Iris = 14,
    RadialWipe = 15, Wheel = 16, Strips = 17, SlideTop = 18, SlideBottom = 19, PuzzleIn = 20, PuzzleOut = 21,
    Stretch = 22, Spiral = 23, Flip = 24, FadeThroughWhite = 25, Ripple = 26, CircleStretch = 27, Cube = 28,
    GradientWipe = 29, RandomDissolve = 30, RandomBars = 31, Count = 32
};
}

// A new builder of the kind, or null for a kind outside 0..31.
TransitionBuilderPtr MakeTransitionBuilder(int kind);
