#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

class CEmbossParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int azimuth = 135;     // degrees
    int elevation = 45;    // degrees; a light below the horizon gives black
    int depth = 3;
    int restoreFormat = 1; // 1: the grey relief goes back to the source's format
};

class COilPaintParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int radius = 3;      // pixels; negative counts as 0
    int levels = 32;
    int colourBoost = 0; // -10 .. 10
};

// An arbitrary odd square integer kernel with divisor, bias and an optional
// copy of the border, on 24-bit images.
class CConvolve : public CTableFilter {
public:
    CConvolve() : CTableFilter("CConvolve") {}
    // 1 done, 0 for a kernel that is no odd square, an image smaller than the
    // kernel, or a stop.
    static int ApplyKernel(CDIB& destination, const CDIB& source, const CConvolveParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// The convolution with one fixed 5 x 5 kernel.
class CCrosshatch : public CTableFilter {
public:
    CCrosshatch() : CTableFilter("CCrosshatch") {}
    static const std::vector<int>& Kernel();

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Per channel the larger of the vertical and horizontal Sobel responses.
class CSobel : public CTableFilter {
public:
    CSobel() : CTableFilter("CSobel") {}
    static int DetectEdges(CDIB* destination, const CDIB* source, const CFilterParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Grey relief lit by a distant light.
class CEmboss : public CTableFilter {
public:
    CEmboss() : CTableFilter("CEmboss") {}
    static int EmbossGrey(CDIB& destination, const CDIB& source, const CEmbossParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// The mean colour of the most frequent luminance level of a square window.
class COilPaint : public CTableFilter {
public:
    COilPaint() : CTableFilter("COilPaint") {}
    int BandOverlapRows(int height, const CFilterParams* params) const override;
    static int Paint(CDIB& destination, const CDIB& source, const COilPaintParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
