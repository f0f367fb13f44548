#pragma once

#include "pimage/TableFilter.h"

namespace pimage {

class CHybridNoiseRemovalParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;

    int size = 5;                // largest neighbourhood: distances size/2, size/5, size/9 and 1
    double lumaStrength = 0.5;   // luminance (or grey) thresholds
    double chromaStrength = 0.5; // Cb and Cr thresholds
};

// Distances, widest first, with the threshold below which a hybrid median
// replaces the pixel.
struct HybridScaleSet {
    int distance[10] = {};
    std::int64_t threshold[10] = {};
    int count = 0;
};

// Replaces a pixel by the hybrid median of the first distance whose median
// differs from it by less than that distance's threshold; colour images are
// filtered as Y, Cb and Cr.
class CHybridNoiseRemoval : public CTableFilter {
public:
    CHybridNoiseRemoval() : CTableFilter("CHybridNoiseRemoval") {}
    bool HandlesAlpha(const CFilterParams*) const override { return false; }
    int BandOverlapRows(int height, const CFilterParams* params) const override;

    static bool ApplyHybridNoiseRemoval(CDIB& result, const CDIB& source, const CHybridNoiseRemovalParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
