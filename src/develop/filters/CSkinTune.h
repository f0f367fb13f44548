#pragma once

#include "gfx/CustomEffect.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <array>
#include <vector>

namespace develop {

using pimage::CSkinTuneParams;

// The skin lookup table: 256 x 16 texels of four floats, a 16 x 16 x 16
// colour cube (red across each 16-texel block, green down, one block per
// blue step).  Channels: skin weight x smoothing, sqrt(skin weight) x glow,
// exp(-8 (x / 255)²) along the column, 1.
std::vector<float> BuildSkinTuneTable(float smoothing, float glow);
// The blur size the filter hands the effect: (0.02 radius² + 0.0005),
// scaled by the reference diagonal over the image's when a reference width
// is given.
float SkinTuneRadiusValue(float radius, int width, int height, int referenceWidth, int referenceHeight);

// Makes skin tones smoother and brighter.  The graph: the source blurred by
// a Gaussian of deviation diagonal x Radius / 2, the image core's hybrid
// smooth (colour variant, radius 4 deviations) over the source and the
// blur, and this kernel over the source and the smoothed image with the
// skin table read trilinearly at the source colour:
//   smoothed = source + (table channel 0) (hybrid - source)
//   result   = smoothed + (table channel 1) (screen(smoothed, blur) - smoothed)
// where channel 0 is w x Smoothing and channel 1 sqrt(w) x Glow for the
// colour's skin weight w.  Grey and blue colours have w = 0 and pass
// unchanged; alpha is kept.
class CD2DEffectSkinTune : public gfx::CustomEffect {
public:
    static constexpr const char* kClassId = "SkinTune";
    CD2DEffectSkinTune();
    static gfx::HRESULT Register(gfx::Factory& factory) { return gfx::RegisterCustomEffect<CD2DEffectSkinTune>(factory); }

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    std::array<float, 2> tableFor_{-1, -1};
    gfx::EffectPtr blur_;
};

// The style stage's skin tune through the render layer; an empty image
// when the render layer cannot run it.
class CSkinTune : public pimage::CImageFilter {
public:
    CSkinTune();
    int GetFilterType() const override { return 63; }
    int GetNameStringID() const override { return 8238; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

} // namespace develop
