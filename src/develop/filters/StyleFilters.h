#pragma once

#include "gfx/CustomEffect.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

namespace develop {

using pimage::CAddSolidColorParams;
using pimage::CGradientMapParams;
using pimage::CPhotoEffectParams;

// The style stage's looks.  Each returns a new image of the source's size
// and format; the stage blends it over its picture with the settings'
// opacity and blend mode afterwards.

// Every pixel becomes the point of a two-colour gradient (colorDark for
// black, colorLight for white, COLORREF red lowest) its luminance selects.
class CGradientMap : public pimage::CImageFilter {
public:
    CGradientMap();
    int GetFilterType() const override { return 60; }
    int GetNameStringID() const override { return 8236; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

// One of the 21 ready-made looks, through the image core's photo effect and
// the look picture of the index.  An index outside 0..20 gives no image
// rather than a read past the table.
class CPhotoEffect : public pimage::CImageFilter {
public:
    CPhotoEffect();
    int GetFilterType() const override { return 67; }
    int GetNameStringID() const override { return 8240; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }
    // The look picture of an index; 0 for an index outside the table.
    static int LookPictureOf(int index);
    // The source through the photo effect with the look picture of this
    // number (any number the theme's look folder holds a picture for).
    pimage::CDIBRef ApplyLookPicture(const pimage::CDIBRef& source, std::uint32_t picture);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

// The add-colour kernel: every pixel moves by Alpha toward the colour
// (Red, Green, Blue) laid over it in the colour blend, the colour's hue and
// saturation at the pixel's own luminance (0.3, 0.59, 0.11), shifted by the
// luminance difference and pulled toward the luminance where it would leave
// the range.  Alpha is kept.  Properties 0..3 (Red, Green, Blue, Alpha) are
// floats stored limited to 0..1, not-a-number as 0, and are the kernel's
// whole 16-byte constant block in that order.
class CD2DEffectAddSolidColor : public gfx::CustomEffect {
public:
    static constexpr const char* kClassId = "AddSolidColor";
    CD2DEffectAddSolidColor();
    static gfx::HRESULT Register(gfx::Factory& factory)
    {
        return gfx::RegisterCustomEffect<CD2DEffectAddSolidColor>(factory);
    }

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;
};

// Tints the picture with one colour through the add-colour kernel: the
// COLORREF bytes each / 256 (255 gives 0.99609375) and a fixed strength
// Alpha 0.3.  The result is 64-bit for a 16-bit source, 32-bit otherwise;
// empty when the render layer cannot run it.
class CAddColor : public pimage::CImageFilter {
public:
    static constexpr float kAlpha = 0.3f;
    CAddColor();
    int GetFilterType() const override { return 68; }
    int GetNameStringID() const override { return 8226; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

} // namespace develop
