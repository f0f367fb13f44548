#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/FilteredRescale.h"

namespace pimage {

class CResampleParams;

// The resampler: scales to the parameters' width x height by method (see
// ResampleMethod): the render layer's high-quality cubic for 32- and 64-bit
// images, nearest neighbour for 8-bit grey, the area method, or the
// separable filtered rescale with one of seven kernels.
class CResample : public CImageFilter {
public:
    CResample();
    int GetFilterType() const override { return 7; }
    int GetNameStringID() const override { return 8162; }
    QSize GetOutputSize(const CDIBRef& source, const CFilterParams* params) const override;
    bool SupportsFormat(int pixelFormat, const CFilterParams* params) const override;
    CDIBRef ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams* params) override;
    bool HandlesAlpha(const CFilterParams* params) const override;
    int GetThreadCount() const override;

    // The cubic of the render layer; empty when it cannot run.
    CDIBRef IP_HighQualityCubicOnGPU(const CDIBRef& source, const CResampleParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Nearest neighbour for 8-bit grey: source pixel round(x * source / target),
// rounding half to even.  Empty on failure or a cancel.
CDIBRef ResampleNearestGrey(const CDIBRef& source, const CResampleParams& params);

} // namespace pimage
