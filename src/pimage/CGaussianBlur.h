#pragma once

#include "pimage/CImageFilter.h"

namespace pimage {

// Gaussian blur by a radius in pixels (a standard deviation of a third of
// it): 32- and 64-bit images through the render layer's Gaussian blur, all
// four channels (on the CPU with the tents, premultiplied, when the render
// layer is not there); 8-bit grey, 16-bit grey and 24-bit images on the CPU with
// the tent kernels, the float or the integer family as the parameters say.
class CGaussianBlur : public CImageFilter {
public:
    CGaussianBlur();
    int GetFilterType() const override { return 10; }
    int GetNameStringID() const override { return 8152; }
    CDIBRef ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams* params) override;

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
