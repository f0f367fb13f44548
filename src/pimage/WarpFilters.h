/*
 * Declares five filters that move pixels about, and the parameters of three of them; the two wave
 * filters take theirs from elsewhere. A filter is used through its CTableFilter base, as Run is
 * protected. Centres are thousandths of the width and height.
 */
#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

class CSwirlParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int centerX = 500;
    int centerY = 500;
    int radius = 400;  // thousandths of the diagonal
    int angle = 100;   // units of pi / 200
    // Power of the cosine that fades the turn, held to 1 .. 100 by Run.
    int falloff = 2;
    int displaceX = 1;
    int displaceY = 1;
    // When not 0, a coordinate that leaves the image falls back to the pixel's own; otherwise the
    // pixel takes backgroundColor.
    int keepEdges = 1;
    COLORREF backgroundColor = 0;
};

class CBulgeParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int centerX = 500;
    int centerY = 500;
    int radius = 400;
    int strength = 50; // positive magnifies, negative pinches
    int displaceX = 1;
    int displaceY = 1;
    int keepEdges = 1;
    COLORREF backgroundColor = 0;
    // 0 nearest, 1 bilinear, anything else bicubic.
    int interpolation = 2;
};

class CShearParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    // Slide per row or column, in units of 0.003 pixels.
    int amount = 50;
    // Thousandths of the height, or of the width when vertical, from the middle.
    int centerOffset = 0;
    int vertical = 0;
    int interpolation = 2;
    COLORREF backgroundColor = 0;
};

class CSwirl : public CTableFilter {
public:
    CSwirl() : CTableFilter("CSwirl") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CBulge : public CTableFilter {
public:
    CBulge() : CTableFilter("CBulge") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CShear : public CTableFilter {
public:
    CShear() : CTableFilter("CShear") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CRipple : public CTableFilter {
public:
    CRipple() : CTableFilter("CRipple") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CRadialWaves : public CTableFilter {
public:
    CRadialWaves() : CTableFilter("CRadialWaves") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
