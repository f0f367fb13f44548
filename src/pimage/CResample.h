#pragma once

#include "pimage/CImageFilter.h"

namespace pimage {

// The resampler: a separable filtered rescale with the Lanczos3 kernel to
// the parameters' width x height.  (The GPU cubic path, method 9, is not
// available here and falls back to the CPU rescale.)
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

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
