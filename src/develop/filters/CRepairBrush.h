#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

namespace develop {

using pimage::CExtractTextureParams;
using pimage::CRepairBrushParams;
using pimage::CRepairParams;

// The grey detail of a picture around the mid level: (c0 + c1 + c2) / 3 +
// mid - baseLevel in the first three channels.
class CExtractTexture : public pimage::CImageFilter {
public:
    CExtractTexture();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

// A smooth base (params.base) plus a grey detail image (params.texture)
// less the mid level.
class CRepair : public pimage::CImageFilter {
public:
    CRepair();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

// Heals a stroke: the target area keeps the colours and brightness of its
// own surroundings (drawn inwards by the outside-in fill and smoothed) and
// takes the fine texture of the source area, blended in through the
// feathered stroke mask.
//
// Parameter fields: blurRadius the feather in pixels, size the brush
// diameter, image the painted stroke mask (the picture's size, 8-bit grey,
// 16-bit grey for 16-bit channels), targetRect the area to repair
// (top-down), sourceOffset where the source area lies from it, stroke the
// points (top-down pixels).
class CRepairBrush : public pimage::CImageFilter {
public:
    CRepairBrush();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

    // Heals the working picture from the source picture; false (the working
    // picture unchanged) on any failure.
    bool HealRegion(const pimage::CDIBRef& working, const pimage::CDIBRef& source, const CRepairBrushParams& p);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

// Target and source rectangles of equal size inside a W x H picture; false
// when nothing is left to heal.
bool ClipHealRects(pimage::RECT* target, pimage::RECT* source, pimage::POINT offset, int width, int height);

// The texture less its source's local mean: grey - local mean + mid.
void NormaliseTextureLevel(const pimage::CDIBRef& sourcePatch, const pimage::CDIBRef& texture, int level,
                           int brushSize);

// The integer mean of (c0 + c1 + c2) / 3 under the non-zero mask pixels; 0
// for an all-zero mask, -1 when the images do not fit.
int GetMaskedMeanLevel(const pimage::CDIBRef& image, const pimage::CDIBRef& mask);

// The brush stamp: a disc of diameter D in a (D + 2F) square, blurred by
// the feather F; the last one is kept for the next stroke.
class CBrushStampCache {
public:
    pimage::CDIBRef GetStamp(int size, int feather, int depth);
    int Builds() const { return builds_; }

private:
    pimage::CDIBRef stamp_;
    int size_ = 0;
    int feather_ = 0;
    int builds_ = 0;
};

} // namespace develop
