#pragma once

#include "pimage/CImageFilter.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace develop {

class CLocalContrastEnhancementParams : public pimage::CFilterParams {
public:
    bool IsEqual(const pimage::CFilterParams* other) const override;
    pimage::CFilterParams* Clone() const override;

    std::vector<double> whiteGain = std::vector<double>(256, 1.0);
    std::vector<double> blackStretch = std::vector<double>(256, 1.0);
    int whiteRadius = 0;
    int blackRadius = 0;
    int colorWeight = 100;
    int logTone = 0;
    int sineTone = 0;
    int lutMode = 0;
    int levelMode = 1;
    int gainLast = 0;
    int smoothingKind = 2;
    int brightening = 0;
    int contrast = 0;
    int showClipping = 0;
    QRect region; // pixels, stored rows; empty for the whole source
    int normalizeLevels = 0;
};

// Raises local contrast: every pixel is remapped by the black and white
// levels of its neighbourhood.  The level images are cached, keyed by the
// radii, mode and kind and by the source's size and pixels, so a caller
// that only changes tone settings does not recompute them.
class CLocalContrastEnhancement : public pimage::CImageFilter {
public:
    CLocalContrastEnhancement();
    ~CLocalContrastEnhancement() override;

    void SetCacheEnabled(bool enable) override;
    bool SupportsBands() const override { return false; }
    bool CanUseOpenCL(const pimage::CFilterParams*) const override { return false; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

    void ClearCache();
    void SetOutputHistogramEnabled(int enabled) { outputHistogramEnabled_ = enabled; }
    pimage::CDIBRef GetLocalBlackImage() const { return black_; }
    pimage::CDIBRef GetLocalWhiteImage() const { return white_; }
    QPoint GetOrigin() const { return origin_; }
    const std::array<std::uint32_t, 256>& OutputHistogram() const { return outputHistogram_; }
    // Diagnostic counts for inspection: when enabled, every computation of
    // the level images also counts, for each black (white) level 0..255,
    // the pixel values that lie at it (level x 256 + value), and the
    // luminance of every pixel.  Null until first built.
    void SetLevelHistogramsEnabled(int enabled) { levelHistogramsEnabled_ = enabled; }
    const std::uint32_t* BlackLevelHistogram() const { return blackHistogram_.get(); }
    const std::uint32_t* WhiteLevelHistogram() const { return whiteHistogram_.get(); }
    const std::array<std::uint32_t, 256>& LuminanceHistogram() const { return luminanceHistogram_; }
    // The level histograms of source against the cached level images;
    // false when the sizes differ (the counts stay as they were) or for a
    // pixel format without a count (the counts are zero then).
    bool BuildLevelHistograms(const pimage::CDIBRef& source);
    // How many times the level images were computed (for callers that
    // measure the cache).
    int LevelComputations() const { return computations_; }

    // The level images of source, reused when the cache allows it.  With an
    // origin the cache is keyed by it instead of the source's size.
    bool ComputeLocalLevels(const pimage::CDIBRef& source, int whiteRadius, int blackRadius, int mode, int kind,
                            bool normalize, pimage::FilterProgressCallback callback, void* context, float start,
                            float end, const QPoint* origin);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    bool updateLocalLevels(const pimage::CDIBRef& source, int whiteRadius, int blackRadius, int mode, int kind,
                           bool normalize, pimage::FilterProgressCallback callback, void* context, float start,
                           float end, const QPoint* origin);
    bool reusable(const pimage::CDIBRef& source, int whiteRadius, int blackRadius, int mode, int kind,
                  const QPoint* origin) const;

    pimage::CDIBRef black_;
    pimage::CDIBRef white_;
    QPoint origin_;
    int cachedWhiteRadius_ = -9999;
    int cachedBlackRadius_ = -9999;
    int cachedMode_ = 1;
    int cachedKind_ = -1;
    std::uint64_t cachedFingerprint_ = 0;
    int cacheOn_ = 1;
    int outputHistogramEnabled_ = 0;
    std::array<std::uint32_t, 256> outputHistogram_{};
    std::unique_ptr<std::uint32_t[]> blackHistogram_;
    std::unique_ptr<std::uint32_t[]> whiteHistogram_;
    std::array<std::uint32_t, 256> luminanceHistogram_{};
    int levelHistogramsEnabled_ = 0;
    int computations_ = 0;
};

} // namespace develop
