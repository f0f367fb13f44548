#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/ImageCaches.h"
#include "pimage/TableFilter.h"

#include <array>
#include <memory>

namespace pimage {

// Radial (cubic or fisheye) and lateral chromatic lens correction, an
// optional per-pixel lens map and purple-fringe reduction.  The output has
// the source's size.
class CDistortionCorrection : public CTableFilter {
public:
    CDistortionCorrection();
    bool HandlesAlpha(const CFilterParams*) const override { return true; }
    // The blurred edge strength of the source, kept between runs for the
    // same image (identity and content), size, rectangle and radius.
    int BuildEdgeMask(const CDIBRef& source, SIZE size, RECT rect, float radius);
    const CDIBRef& EdgeMask() const { return edgeMask_; }
    int EdgeMaskBuilds() const { return edgeMaskBuilds_; }
    // The body of Run: 1 done, 0 for another depth or a stop.
    int CorrectDistortion(CDIB& output, const CDIB& source, CDistortionCorrectionParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;

private:
    CDIBRef edgeMask_;
    SIZE maskSize_{-1, -1};
    RECT maskRect_;
    float maskRadius_ = 1.0f;
    CachedImageKey maskSource_;
    int edgeMaskBuilds_ = 0;
    std::array<float, 256> hueWeights_{};
};

// The real root x of k x^3 + x - u = 0 the correction uses (k not 0).
double SolveCubic(double k, double u);

// The source pixels (rows from the top, right and bottom exclusive, not
// held to the picture) that the filter with these parameters reads for the
// part of the output rectangle inside a picture of this size, every colour
// counted; the sampler's taps beyond the pixel and its next neighbour are
// the caller's margin.  A lens model in the parameters is prepared for the
// size.
RECT DistortionSourceReach(const CDistortionCorrectionParams& params, SIZE size, const RECT& wanted);

// Output points back to source points, and source points forward to output
// points, in place (the centre is the middle of the picture).
void UnmapPointsByDistortion(SIZE size, int amount, int distortionType, int scalePercent, POINT* points, int count,
                             std::shared_ptr<CLensFunModWrapper> lens);
void MapPointsByDistortion(SIZE size, int amount, int distortionType, int scalePercent, POINT* points, int count,
                           std::shared_ptr<CLensFunModWrapper> lens);

} // namespace pimage
