#pragma once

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
// the look picture of the index.  An index outside 0..20 gives no image, so
// that the style stage skips the look instead of reading past the table.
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

// Tints the picture with one colour by a colour blend: every pixel takes
// the colour's hue and saturation and keeps its own luminance and alpha.
class CAddColor : public pimage::CImageFilter {
public:
    CAddColor();
    int GetFilterType() const override { return 68; }
    int GetNameStringID() const override { return 8226; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

} // namespace develop
