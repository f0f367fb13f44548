#pragma once

#include "pimage/CImageFilter.h"

namespace pimage {

// Gaussian blur with a standard deviation of `radius` pixels, separable,
// with the weights renormalised at the image border when normalizeEdges is
// set and the border pixels repeated otherwise.
class CGaussianBlur : public CImageFilter {
public:
    CGaussianBlur();
    int GetFilterType() const override { return 10; }
    int GetNameStringID() const override { return 8152; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
