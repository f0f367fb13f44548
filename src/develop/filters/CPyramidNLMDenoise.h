#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <vector>

namespace develop {

// One kept image and the parameter values it was made from.  The image is
// not part of the key: a cache answers for whatever image it was filled from.
class CCachedDIBWithParams {
public:
    virtual ~CCachedDIBWithParams() = default;
    void Store(const pimage::CDIBRef& image, const pimage::CPyramidNLMDenoiseParams* params);
    virtual pimage::CDIBRef Get(const pimage::CPyramidNLMDenoiseParams* params) const;
    void Reset();

protected:
    virtual std::vector<double> keys(const pimage::CPyramidNLMDenoiseParams& p) const = 0;
    pimage::CDIBRef dib_;
    std::vector<double> values_;
};

class CCachedDIBWithParamsDetailPreserve : public CCachedDIBWithParams {
protected:
    std::vector<double> keys(const pimage::CPyramidNLMDenoiseParams& p) const override;
};

// Hands out copies, so that later in-place work on a result leaves the kept
// image alone.
class CCachedDIBWithParamsNoiseRemoved : public CCachedDIBWithParams {
public:
    pimage::CDIBRef Get(const pimage::CPyramidNLMDenoiseParams* params) const override;

protected:
    std::vector<double> keys(const pimage::CPyramidNLMDenoiseParams& p) const override;
};

class CCachedDIBWithParamsPreserveDetailMask : public CCachedDIBWithParams {
protected:
    std::vector<double> keys(const pimage::CPyramidNLMDenoiseParams& p) const override;
};

// The noise reduction of the develop pipeline: luma and colour
// patch-similarity denoise over image pyramids, then optionally a lightly
// denoised copy blended back along edges.  The debug views show the removed
// noise or the edge mask instead.  With the Direct2D flag set the render
// layer's denoise effect does the work instead, and nothing else applies.
class CPyramidNLMDenoise : public pimage::CImageFilter {
public:
    CPyramidNLMDenoise();
    ~CPyramidNLMDenoise() override;

    void SetCacheEnabled(bool enable) override;
    int GetFilterType() const override { return 51; }
    int GetNameStringID() const override { return 8159; }
    bool SupportsBands() const override { return false; }
    bool CanUseOpenCL(const pimage::CFilterParams*) const override { return false; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

    // Chroma planes handed from a colour run to the inner detail pass.
    pimage::CDIBRef ChromaB() const { return chromaB_; }
    pimage::CDIBRef ChromaR() const { return chromaR_; }
    // How many times the denoise kernels ran (for callers measuring caches).
    int DenoiseRuns() const { return denoiseRuns_; }

    // The edge map of a 24- or 32-bit image: Sobel magnitude above the
    // threshold, scaled by gain, on a zero border.
    static pimage::CDIBRef DetailEdgeMap(const pimage::CDIBRef& image, float blurRadius, float gain,
                                         float thresholdFraction);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    pimage::CDIBRef denoise(const pimage::CDIBRef& source, const pimage::CPyramidNLMDenoiseParams& p, bool topLevel);
    pimage::CDIBRef denoiseOnRenderLayer(const pimage::CDIBRef& source, const pimage::CPyramidNLMDenoiseParams& p);
    pimage::CDIBRef applyPreserveDetail(const pimage::CDIBRef& unfiltered, pimage::CDIBRef denoised,
                                        const pimage::CPyramidNLMDenoiseParams& p);
    pimage::CDIBRef preserveDetailMask(const pimage::CDIBRef& unfiltered, const pimage::CPyramidNLMDenoiseParams& p);
    pimage::CDIBRef detailPreserveImage(const pimage::CDIBRef& unfiltered, const pimage::CPyramidNLMDenoiseParams& p);

    CCachedDIBWithParamsDetailPreserve detailPreserve_;
    CCachedDIBWithParamsNoiseRemoved noiseRemoved_;
    CCachedDIBWithParamsPreserveDetailMask preserveDetailMask_;
    pimage::CDIBRef chromaB_;
    pimage::CDIBRef chromaR_;
    bool inner_ = false;
    int denoiseRuns_ = 0;
};

} // namespace develop
