#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <atomic>

namespace develop {

using pimage::CVariableBlurParams;

// Blurs every pixel by its own radius: from an 8-bit mask image (a share of
// maxRadius), or, with develop settings, from the detail masks whose
// negative sharpness (plus a third of the global sharpening) asks for a
// local blur.  Separable box passes from running sums, repeated `passes`
// times; fractional radii blend two neighbouring box widths.
//
// Parameter fields: maxRadius, mask, passes, developParams (detail-mask
// mode when set), useDetailMasks the mask overlay of that mode, regionRect
// where the source lies in the full picture (top-down) and imageSize the
// full picture's size; the base's scale is full-picture pixels per image
// pixel.
class CVariableBlur : public pimage::CImageFilter {
public:
    CVariableBlur();
    int GetFilterType() const override { return 49; }
    int GetNameStringID() const override { return 8152; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    bool blurByMask(const pimage::CDIBRef& destination, const pimage::CDIBRef& source,
                    const CVariableBlurParams& p);
    template <typename T>
    bool blurByMaskOf(const pimage::CDIBRef& destination, const pimage::CDIBRef& source,
                      const CVariableBlurParams& p);
    bool blurByDetailMasks(const pimage::CDIBRef& destination, const pimage::CDIBRef& source,
                           const CVariableBlurParams& p);
    // One line finished; false when the callback asks to stop.
    bool lineDone(const CVariableBlurParams& p, bool reporter);

    std::atomic<int> progressDone_{0};
    int progressTotal_ = 0;
    std::atomic<bool> go_{true};
};

} // namespace develop
