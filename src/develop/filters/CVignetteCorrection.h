#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <cstdint>
#include <vector>

namespace develop {

using pimage::CVignetteCorrectionParams;

// Brightens the corners to correct lens vignetting (or darkens them to add
// a vignette) along a Gaussian profile of the distance from the picture's
// centre.  The radial mask is kept and reused while the picture's size,
// radius and level stay the same.
//
// Parameter fields: radius the falloff width (percent of the half
// diagonal), strength -100..100, maxLevel the largest 64-bit sample,
// direct16Bit the linear-gain mode of 64-bit raw data, regionRect where the
// image lies in the full picture (top-down) and wholeSize the full
// picture's size (both above 0: the image is a crop of it).
class CVignetteCorrection : public pimage::CImageFilter {
public:
    CVignetteCorrection();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

    // How many times the mask was built (callers that measure the cache).
    int MaskBuilds() const { return maskBuilds_; }
    const pimage::CDIBRef& Mask() const { return m_dibMask; }

    bool BuildVignetteMask(int halfRadius, int width, int height, int level, bool linear);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    bool applyVignetteMask(const pimage::CDIBRef& output, const pimage::CDIBRef& source,
                           const CVignetteCorrectionParams& p);
    void buildGainTable(bool sixteen, int max16, int strength);

    pimage::CDIBRef m_dibMask;
    int m_nMaskRadius = 0;
    int m_nMaskLevel = 0;
    pimage::SIZE m_sizeMask;
    int maskBuilds_ = 0;
    std::vector<std::uint16_t> table_; // 256 rows of 257 entries
};

} // namespace develop
