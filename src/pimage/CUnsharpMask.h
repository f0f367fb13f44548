#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

// The correction of one luminance sample: T threshold, W detail width (sample
// units), P and Q the MulDiv scales of the amount.
struct SharpenScales {
    int T = 0, W = 0, P = 0, Q = 0;
    bool sixteen = false;
    // amount <= 0 gives scales that leave every sample alone.
    static SharpenScales For(int threshold, int detail, int amount, bool sixteen);
    int Correct(int v, int b) const; // the corrected sample, clamped
    std::int64_t Correction(int d) const; // what Correct adds for a blur d above the sample
};

// Sharpens luminance by the unsharp mask, with threshold ramp, detail width,
// per-pixel amounts from the develop settings' detail masks and an optional
// edge mask.  Intermediate images are kept between runs for the same source
// (identity and content) and radius.
class CUnsharpMask : public CTableFilter {
public:
    CUnsharpMask();
    ~CUnsharpMask() override;
    bool HandlesAlpha(const CFilterParams*) const override { return false; }
    void SetCacheEnabled(bool enable) override;
    void ClearCaches();

    // Edge masking (the masking stage of Run).
    int BuildEdgeMask(const CDIBRef& edgeSource, const CUnsharpMaskParams& params);
    bool IsEdgeMaskCached(const CDIBRef& image, const CUnsharpMaskParams& params) const;
    int ApplyEdgeMask(const CDIBRef& source, CDIBRef& output, const CDIBRef& mask, const CUnsharpMaskParams& params);
    const CDIBRef& EdgeMask() const { return edgeMask_; }
    int EdgeMaskBuilds() const { return edgeMaskBuilds_; }
    int PlaneBuilds() const { return planeBuilds_; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;

private:
    CDIBRef getBlurredLuma(float radius, const CUnsharpMaskParams& params);
    int sharpenLuma(CDIB& output, const CUnsharpMaskParams& params, bool sixteen);
    int sharpenDirect64(CDIB& output, const CUnsharpMaskParams& params);
    void maskingStage(const CDIBRef& source, CDIBRef& output, const CUnsharpMaskParams& params);
    bool report(const CUnsharpMaskParams& p, double from, double to, int row, int height) const;

    // The luma of the last colour source (Cb and Cr are worked out again
    // row by row as the result is written, from the same source row).
    CDIBRef luma_;
    CachedImageKey planesSource_;
    CachedImageKey lumaKey_;
    CDIBRef edgeMask_;
    SIZE maskSize_{-1, -1};
    RECT maskRect_;
    int maskRegionFlag_ = 0;
    CachedImageKey maskSource_;
    int edgeMaskBuilds_ = 0;
    int planeBuilds_ = 0;
    double m_[7] = {0.0, 0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
};

} // namespace pimage
