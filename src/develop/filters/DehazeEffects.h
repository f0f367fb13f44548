#pragma once

#include "develop/filters/CDirect2DFilterRunner.h"
#include "gfx/CustomEffect.h"
#include "gfx/ToneMapEffects.h"

#include <memory>
#include <vector>

namespace develop {

// One level of the clarity chain.  Inputs: 0 the level's source, 1 its
// Gaussian blur, 2 the amount mask.  The 8-byte constant block holds the
// radius (float, at least 1) at offset 0 and the amount (float) at 4.
class CD2DTransformDehazeClarity : public gfx::CustomEffect {
public:
    CD2DTransformDehazeClarity();
    void SetRadius(float r);
    void SetAmount(float a);
    float GetRadius() const { return constant(0); }
    float GetAmount() const { return constant(4); }

    // Input 1 (the blur) is read up to the radius around each output pixel;
    // inputs 0 and 2 at the output pixel.  count must be 3.
    gfx::HRESULT MapOutputRectToInputRects(const gfx::RectL& output, gfx::RectL* inputs, std::uint32_t count) const;
    // The output covers input 0 and is remembered; nothing is opaque.
    gfx::HRESULT MapInputRectsToOutputRect(const gfx::RectL* inputs, std::uint32_t count, gfx::RectL* output,
                                           gfx::RectL* opaque);
    gfx::RectL MapInvalidRect(std::uint32_t) const { return outputRect_; }

    // The pixel rule on straight colours (see the kernel's comment).
    static gfx::F4 Combine(const gfx::F4& source, const gfx::F4& blurred, const gfx::F4& mask, float amount);

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    gfx::RectL outputRect_;
};

// Puts local detail back after the tone-mapping part of dehaze: a chain of
// levels, each a Gaussian blur of the level's source (deviation radius / 4,
// hard border) and one clarity transform, the radius growing by 2.5 per
// level and ending at Radius; MultiscaleLevels n gives n - 1 levels (one
// when n is 1).  Inputs: 0 "Source", 1 "AmountMask".  Properties: 0 Amount
// (float, stored unchanged), 1 Radius (at least 1), 2 MultiscaleLevels
// (0 refused with E_INVALIDARG, the old count kept).
class CD2DEffectDehazeClarity : public gfx::CustomEffect, public CRunnerStages {
public:
    static constexpr const char* kClassId = "DehazeClarity";
    static constexpr std::uint32_t kPropAmount = 0;
    static constexpr std::uint32_t kPropRadius = 1;
    static constexpr std::uint32_t kPropMultiscaleLevels = 2;

    CD2DEffectDehazeClarity();
    static gfx::HRESULT Register(gfx::Factory& factory);

    // Builds the level chain anew from an empty one, as every render does.
    gfx::HRESULT SetGraph();

    float GetAmount() const { return amount_; }
    float GetRadius() const { return radius_; }
    std::uint32_t GetMultiscaleLevels() const { return levels_; }
    // Of the chain last built, in level order.
    const std::vector<std::shared_ptr<CD2DTransformDehazeClarity>>& GetTransforms() const { return transforms_; }
    std::vector<float> GetLevelRadii() const;
    std::vector<float> GetBlurDeviations() const { return deviations_; }

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    float amount_ = 0.0f;
    float radius_ = 8.0f;
    std::uint32_t levels_ = 4;
    std::vector<gfx::EffectPtr> blurs_;
    std::vector<std::shared_ptr<CD2DTransformDehazeClarity>> transforms_;
    std::vector<float> deviations_;
};

// Takes atmospheric haze out of a picture.  The graph feeds the dehaze
// kernel with the source, the local tone map of the source (an edge-keeping
// smooth) and a low-frequency light estimate (the picture shrunk to 6 x 6
// and enlarged back); at quality 1 and 2 the clarity chain follows, fed the
// kernel's output and the light estimate as its amount mask.
// Properties: 0 Amount (0..1; negative or NaN gives 0, above 1 gives 1;
// also the whole 4-byte constant block), 1 ImageSize (two floats, stored
// unchanged), 2 QualityLevel (uint32, stored unchanged), 3 Haze (0..1 like
// Amount: haze added rather than taken away, for negative strengths).
class CD2DEffectDehaze : public gfx::CustomEffect, public CRunnerStages {
public:
    static constexpr const char* kClassId = "Dehaze";
    static constexpr std::uint32_t kPropAmount = 0;
    static constexpr std::uint32_t kPropImageSize = 1;
    static constexpr std::uint32_t kPropQualityLevel = 2;
    static constexpr std::uint32_t kPropHaze = 3;

    CD2DEffectDehaze();
    // This effect, then the local tone map and the clarity effect that its
    // graph creates; the first failure ends the sequence.
    static gfx::HRESULT Register(gfx::Factory& factory);

    // Builds the graph for the current properties, starting from nothing.
    gfx::HRESULT SetGraph();

    float GetAmount() const { return constant(0); }
    float GetHaze() const { return haze_; }
    std::uint32_t GetQualityLevel() const { return quality_; }
    // Of the graph last built (the clarity effect is null at quality 0).
    std::shared_ptr<gfx::CD2DEffectLocalToneMap> GetToneMap() const { return toneMap_; }
    std::shared_ptr<CD2DEffectDehazeClarity> GetClarity() const { return clarity_; }
    void GetShrinkScale(float* xy) const { xy[0] = shrink_[0], xy[1] = shrink_[1]; }
    void GetEnlargeScale(float* xy) const { xy[0] = enlarge_[0], xy[1] = enlarge_[1]; }
    int GetGraphBuilds() const { return builds_; }
    // The atmospheric light of the last render (straight colour).
    gfx::F4 GetAtmosphericLight() const { return light_; }

    // The dehaze pixel rule on straight colours (see the kernel's comment).
    static gfx::F4 Recover(const gfx::F4& source, const gfx::F4& toneMap, const gfx::F4& light, float amount,
                           float haze);

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    float imageSize_[2] = {1000.0f, 1000.0f};
    std::uint32_t quality_ = 1;
    float haze_ = 0.0f;
    std::shared_ptr<gfx::CD2DEffectLocalToneMap> toneMap_;
    std::shared_ptr<CD2DEffectDehazeClarity> clarity_;
    gfx::EffectPtr shrinkEffect_, enlargeEffect_;
    float shrink_[2] = {0, 0};
    float enlarge_[2] = {0, 0};
    int builds_ = 0;
    gfx::F4 light_{1, 1, 1, 1};
};

} // namespace develop
