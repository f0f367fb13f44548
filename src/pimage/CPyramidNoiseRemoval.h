#pragma once

#include "pimage/DevelopFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

class CPyramidNoiseRemovalParams : public CFilterParams {
public:
    CPyramidNoiseRemovalParams();
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    // The level table is the develop settings' one, whose thresholds and
    // ranges are meant to be scaled down by these factors: at 1.0 the finest
    // luma detail is cored up to 200 levels and the coarse chroma averaged
    // almost without regard to edges, which blurs more than any noise costs.
    // These defaults core about a noise's worth and keep colour edges.
    double imageScale = 1.0;
    double lumaNoiseFactor = 0.1;
    double chromaNoiseFactor = 0.05;
    double lumaAmountFactor = 0.5;
    CPyramidLevelSettings lumaLevels[4];
    CPyramidLevelSettings chromaLevels[4];
};

// Noise removal scale by scale on a Laplacian pyramid: coring, hybrid
// median and range-weighted smoothing per level; colour images as Y, Cb, Cr.
class CPyramidNoiseRemoval : public CTableFilter {
public:
    CPyramidNoiseRemoval() : CTableFilter("CPyramidNoiseRemoval") {}
    bool SupportsBands() const override { return false; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// One 8- or 16-bit plane; the image itself when no level is active.
CDIBRef PyramidDenoisePlane(const CDIBRef& image, const CPyramidLevelSettings* settings, int count,
                            FilterProgressCallback callback, void* context, double start, double end, bool inPlace);
// A 24- or 64-bit image through Y, Cb and Cr planes.
CDIBRef PyramidDenoiseRGB(const CDIBRef& image, const CPyramidLevelSettings* luma, const CPyramidLevelSettings* chroma,
                          int count, FilterProgressCallback callback, void* context, double start, double end,
                          bool inPlace);

} // namespace pimage
