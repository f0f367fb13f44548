#pragma once

#include "pimage/CFilterParams.h"
#include "outside/CLensFunModWrapper.h"
#include "platform/Colorref.h"

#include <array>
#include <memory>
#include <vector>

namespace pimage {

using platform::COLORREF;

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RECT&) const = default;
};
struct SIZE {
    int cx = 0, cy = 0;
    bool operator==(const SIZE&) const = default;
};
struct POINT {
    int x = 0, y = 0;
    bool operator==(const POINT&) const = default;
};

} // namespace pimage

// The develop settings record of the develop engine; parameter objects only
// point at it and never own it, and reach its masks through
// pimage/CAdjustmentMaskSets.h.
namespace develop {
class CDevelopParams;
}

namespace pimage {

using develop::CDevelopParams;

// Parameter classes of the classic filters, the resampler and the Gaussian
// blur.  Each compares only its own fields (false for another class) and
// clones through its copy constructor; Reset is the base's.

class CConvolveParams : public CFilterParams {
public:
    CConvolveParams();
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    std::vector<int> kernel;
    int divisor = 1;
    int bias = 0;
    int copyEdges = 0;
    std::array<int, 9> defaultKernel{0, -1, 0, -1, 4, -1, 0, -1, 0};
};

class CCropParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    RECT cropRect;
    RECT secondRect;
};

class CUnsharpMaskParams : public CFilterParams {
public:
    CUnsharpMaskParams() = default;
    CUnsharpMaskParams(const CUnsharpMaskParams& other) = default;
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int amount = 200;
    float radius = 4.0f;
    int threshold = 0;
    int detail = 50;
    int reserved1 = 0;
    int allowFastPath = 0;
    int showMask = 0;
    int maskAmount = 0;
    CDIBRef mask;
    int cropMask = 0;
    SIZE maskSize;
    SIZE imageSize;
    RECT regionRect;
    CDevelopParams* developParams = nullptr;
    int showDetailOverlay = 0;
    int reserved2 = 0;
};

class CGammaParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    double gamma = 0.0;
    std::vector<RGBQUAD> palette;
};

// The ripple and the radial waves share their fields and differ in defaults.
class CWaveParams : public CFilterParams {
public:
    int centerX = 500;
    int centerY = 500;
    int amplitude = 8;
    int wavelength = 20;
    int shading = 30;
    int displaceX = 1;
    int displaceY = 1;
    int keepEdges = 1;
    COLORREF backgroundColor = 0;

protected:
    bool WaveFieldsEqual(const CWaveParams& other) const;
};

class CRippleParams : public CWaveParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
};

class CRadialWavesParams : public CWaveParams {
public:
    CRadialWavesParams();
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
};

class CFreeAngleRotateParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    double angle = 0.0;
    int interpolation = 2;
    COLORREF backgroundColor = 0;
    int smoothEdges = 0;
    int transparentBackground = 0;
    int useSourceFrame = 0;
    RECT sourceRect;
    SIZE sourceSize;
    int useOutputRect = 0;
    RECT outputRect;
    int skipTransparentTaps = 0;
};

class CDistortionCorrectionParams : public CFilterParams {
public:
    CDistortionCorrectionParams() = default;
    // The copy leaves lensModel empty: the lens object has one owner.
    CDistortionCorrectionParams(const CDistortionCorrectionParams& other);
    CDistortionCorrectionParams& operator=(const CDistortionCorrectionParams&) = delete;
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int centerX = 500;
    int centerY = 500;
    int amount = 0;
    int distortionType = 0;
    int keepEdges = 0;
    int transparentBackground = 0;
    int smoothEdges = 0;
    COLORREF backgroundColor = 0;
    int interpolation = 2;
    int scalePercent = 100;
    int useSourceFrame = 0;
    SIZE sourceSize;
    RECT sourceRect;
    int useLensMap = 0;
    int perChannelLensMap = 0;
    int redShift = 0;
    int blueShift = 0;
    int defringeAmount = 0;
    int defringeRadius = 1;
    int defringeHue = 50;
    int useChannelMultipliers = 0;
    std::vector<double> channelMultipliers = std::vector<double>(4, 0.0);
    std::unique_ptr<CLensFunModWrapper> lensModel;
};

class CPerspectiveCorrectionParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    std::vector<POINT> corners;
    int keepEdges = 0;
    int transparentBackground = 0;
    int smoothEdges = 0;
    COLORREF backgroundColor = 0;
    int interpolation = 2;
    RECT frameRect;
    SIZE outputSize;
    int useFrames = 0;
    RECT sourceRect;
    RECT outputRect;
    int skipShapeCheck = 0;
    int skipTransparentTaps = 0;
};

class CResampleParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int width = 0;
    int height = 0;
    int method = 5;              // a ResampleMethod
    float areaFactor = 0.0f;     // area method: sharpness of its cubic, 0 (B-spline) .. 1.5 (Catmull-Rom)
    int areaOption = 0;          // area method: nonzero guards skin tones from edge sharpening
    int allowVectorPath = 1;     // nonzero: 64-bit images are filtered in single-precision floats
};

class CGaussianBlurParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    float radius = 30.0f;        // pixels; negative gives no image
    int alternateKernel = 0;     // nonzero: the integer tent instead of the float tent (CPU only)
    int normalizeEdges = 1;      // nonzero: the tent is renormalised at the borders, else the border repeats
};

} // namespace pimage
