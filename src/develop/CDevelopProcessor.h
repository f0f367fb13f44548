#pragma once

#include "develop/RawDevelopInput.h"
#include "develop/filters/CAdvancedColorProcessor.h"
#include "develop/filters/CDemosaik.h"
#include "develop/filters/CLocalContrastEnhancement.h"
#include "develop/filters/CVignetteCorrection.h"
#include "develop/settings/CDevelopParams.h"
#include "develop/stages/LocalAdjustmentMasks.h"
#include "develop/stages/ToneAndColorStage.h"
#include "develop/tables/CLCELightCurve.h"
#include "develop/tables/ChannelHistograms.h"
#include "develop/tables/DevelopToneTables.h"
#include "pimage/CImageFilter.h"
#include "pimage/CUnsharpMask.h"

#include <array>
#include <functional>
#include <memory>

namespace develop {

// The develop pipeline as one image filter: a render request (set before
// each run) and the settings record as the filter parameters turn a raw
// sensor image or an ordinary picture into the developed picture.  The
// stages keep images for the next run of the same processor; a change of
// settings or input drops what it makes stale.  One run at a time.
struct ToneStageContext;

class CDevelopProcessor : public pimage::CImageFilter {
public:
    CDevelopProcessor();
    ~CDevelopProcessor() override;

    bool SupportsBands() const override { return false; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }
    void ReleaseInput() override;

    void SetRenderRequest(const RawDevelopInput& request);
    const RawDevelopInput& Request() const { return m_request; }
    void SetCloneHealCache(std::unique_ptr<CCloneHealCacheMgr> manager);
    const CloneHealCacheHolder& CloneHealCache() const { return m_cloneHealCache; }
    // 3 while running (and after a failed chain), 1 after a delivered image,
    // 2 when a chain found nothing new to render.
    int RunState() const { return m_runState; }
    static constexpr int kStageSlots = 6;
    const pimage::CDIBRef& StageCache(int slot) const { return m_stageCache[std::size_t(slot)]; }

    // The whole mosaic of a full-chain request demosaiced ahead of the
    // chain (which then skips its demosaic), for a caller that hands the
    // mosaic over: it is let go as soon as its copy is made, not when the
    // run ends.  Anything else comes back as it is.
    pimage::CDIBRef DemosaicAhead(pimage::CDIBRef mosaic, const CDevelopParams& settings);
    // Whether a stage may write its result into the picture it reads:
    // nothing else holds it, or it is the source the caller handed over.
    bool MayWriteInto(const pimage::CDIBRef& image) const;

    // Stages, each empty on failure or a stop.
    pimage::CDIBRef DemosaicRegion(pimage::CDIBRef raw, const pimage::RECT& rect, const CDevelopParams& settings,
                                   int quality, bool useInputAsIs);
    // The user's framing of the image; never the source object itself
    // unless allowSameImage.
    pimage::CDIBRef ApplyGeometry(const pimage::CDIBRef& source, const CDevelopParams& settings, bool allowSameImage,
                                  bool skipLensVignette, bool maskMode, bool ignoreRawOrientation, int cloneHealMode,
                                  CloneHealCacheHolder cloneHealCache, bool lowQuality);

    // The source rectangle (of a source of inputSize) whose pixels reach
    // the output rectangle, within the source.
    pimage::RECT GeometryReverseTransformROI(const CDevelopParams& settings, pimage::SIZE inputSize,
                                             const pimage::RECT& output) const;
    // The framing of a piece placed at *region in a source of *fullSize,
    // each transform computed for the whole picture, cut to target (output
    // coordinates); region and fullSize end as the result's.  Empty when
    // the piece does not fit its place or does not cover the target.
    pimage::CDIBRef ApplyGeometryToRegion(const pimage::CDIBRef& piece, const CDevelopParams& settings,
                                          pimage::SIZE* fullSize, pimage::RECT* region, const pimage::RECT& target,
                                          bool allowSameImage, bool skipLensVignette);
    // The framed region of the request (ImageA the full source, ImageC the
    // preview whose coordinates Rect is given in) at the preview's scale.
    // source, when given, stands for ImageA (its demosaiced form).
    pimage::CDIBRef RenderRegionGeometry(const CDevelopParams& settings, const pimage::CDIBRef* source = nullptr);

    // The finishing looks on a finished picture (size: the full result's);
    // the image itself when no look applies, empty when one fails.
    pimage::CDIBRef RunStyleStage(const pimage::CDIBRef& image, const CDevelopParams& settings, pimage::SIZE size);
    // The lens vignette correction; region and full size are given together
    // or not at all.  The result carries the vignette mark.
    pimage::CDIBRef ApplyVignetteCorrection(int pass, const pimage::CDIBRef& image, const CDevelopParams& settings,
                                            const pimage::RECT* region, const pimage::SIZE* full);
    // The camera's own lens correction read from the raw file, marked; on a
    // piece of the picture when place (top-down) puts it in a whole of
    // wholeSize.  Only the part of the piece inside LensOpcodeReach's
    // rectangle for it is that of the whole picture.
    pimage::CDIBRef ApplyLensOpcodes(const pimage::CDIBRef& image, const CDevelopParams& settings,
                                     const pimage::RECT* place = nullptr, pimage::SIZE wholeSize = {});
    // The part of a picture of wholeSize that the camera's lens correction
    // of rect reads, rect included.
    pimage::RECT LensOpcodeReach(const pimage::RECT& rect, pimage::SIZE wholeSize) const;
    // Red eyes, placed through the geometry from the chain input's size.
    pimage::CDIBRef ApplyRedEye(const pimage::CDIBRef& image, const CDevelopParams& settings,
                                pimage::SIZE chainInputSize, bool produced);

    // The soft edge mask the tone stage takes colour fringes out along
    // (8-bit grey); with keep it stays for runs of the same size.
    pimage::CDIBRef ApplyDefringe(const pimage::CDIBRef& image, const CDevelopParams& settings, float radiusScale,
                                  bool keep);
    // The tone and colour of 16-bit input for the region (the whole image
    // when empty; the region used is handed back): a new image of the
    // region's size, empty on failure or a stop.
    pimage::CDIBRef ApplyToneAndColor(const pimage::CDIBRef& input, pimage::RECT* region,
                                      const CDevelopParams& settings, const ToneStageArgs& args);
    // Both raw tone passes row by row in one sweep (betweenPasses is asked
    // after the rows), when the second needs only the same pixel of the
    // first; handled is false, and nothing was done, otherwise.
    pimage::CDIBRef ApplyRawTonePasses(const pimage::CDIBRef& input, pimage::RECT* region, const CDevelopParams& settings,
                                       const ToneStageArgs& first, const ToneStageArgs& second,
                                       const std::function<bool()>& betweenPasses, bool* handled);
    const DevelopToneTables& ToneTables() const { return m_toneTables; }
    // Noise reduction, soft focus of the detail masks and sharpening of a
    // developed picture (then the looks when runStyle); the picture itself
    // when none applies, empty on failure or a stop.  The sharpener keeps
    // its planes between runs while the noise overrides stay.
    pimage::CDIBRef ApplyDetail(pimage::CDIBRef image, const pimage::RECT* region, const CDevelopParams& settings,
                                bool useScale, bool inputIsSource, bool applyDetailMasks, bool useGivenSize,
                                pimage::SIZE givenSize, bool runStyle);
    int SharpenPlaneBuilds() const { return m_sharpen ? m_sharpen->PlaneBuilds() : 0; }
    // The tone stage of ordinary pictures (8- or 16-bit channels, colour or
    // grey) for the region (the whole image when empty); raw input goes to
    // ApplyToneAndColor.  A new image of the region's size, empty on
    // failure or a stop.
    pimage::CDIBRef ApplyToneAndLocalAdjustments(const pimage::CDIBRef& input, pimage::RECT* region,
                                                 const CDevelopParams& settings, const ToneStageArgs& args);
    // The base picture of clone and heal editing: the strokes drawn through
    // the processor's clone-heal cache (taking the request's when its own
    // is empty) at the preview's size, then lighting and tone for the
    // region (the whole picture when empty or null), 8 bits per channel
    // when the request asks.  Empty on failure or a stop.
    pimage::CDIBRef ApplyRetouchAndTone(pimage::CDIBRef image, const CDevelopParams& settings,
                                        const pimage::RECT* region, int maskOffsetX, int maskOffsetY);
    // Whether the last run toned its region of interest alone rather than
    // cutting it from the whole picture.
    bool RegionRenderedAlone() const { return m_regionRendered; }
    // How often the ordinary pictures' local exposure table was built.
    int LocalExposureTableBuilds() const { return m_localExposureTable.Builds(); }
    // Why the last run refused its request (empty when it did not).
    const QString& Refusal() const { return m_refusal; }
    // How often the costly stages ran in this processor's life: what the
    // stage caches of a kept processor spare shows here.
    struct StageRuns {
        int demosaic = 0, geometry = 0, tone = 0, detail = 0;
    };
    const StageRuns& StageRunCounts() const { return m_stageRuns; }

    // The lighting's neighbourhood levels of the image (the two 8-bit
    // intermediates of the local-contrast filter), reused while the size
    // stays; 1 when they are ready.
    int PrepareLightingAnalysis(const pimage::CDIBRef& image, const CDevelopParams& settings,
                                const pimage::SIZE* size);
    // The brighten and darken curves from the lighting settings; 1 when set.
    int SetupLightCurve(const pimage::CDIBRef& image, const CDevelopParams& settings);
    // The joint histograms the automatic curves need, unless they are ready.
    int EnsureLightCurve(const pimage::CDIBRef& image, const CDevelopParams& settings);
    // Of a 16-bit camera image against the two intermediates; false
    // without them or when the sizes differ.
    bool BuildRawLightCurve(const pimage::CDIBRef& image, const CDevelopParams& settings, bool colour);
    // The same for an ordinary picture (8- or 16-bit grey, 24-, 32- or
    // 64-bit colour) through its white balance and exposure; 0 without the
    // intermediates or for another format.
    int BuildLightCurveFromHistograms(const pimage::CDIBRef& image, const CDevelopParams& settings);
    pimage::CDIBRef LightingIntermediateA() const;
    pimage::CDIBRef LightingIntermediateB() const;
    const CLCELightCurve& LightCurve() const { return m_lightCurve; }
    // The histograms of the last tone run that gathered statistics (slot 0
    // before the tone curves, slot 1 the result) and the shares of the
    // result clipped white and black.
    const CHistogramSet& Levels() const { return m_levels; }
    double HighlightClipFraction() const { return m_highlightClipFraction; }
    double ShadowClipFraction() const { return m_shadowClipFraction; }

    // The clone and heal strokes not yet drawn on the cache's image; the
    // image itself when all are, empty without an image or strokes.  Stroke
    // positions refer to a source of sourceSize.
    pimage::CDIBRef RunRepairStage(const CDevelopParams& settings, CloneHealCacheHolder cache, pimage::SIZE sourceSize,
                                   const DevelopCropSettings* cropOverride);

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    // The tone stage in parts: the set-up of one pass over input for the
    // region (false when it cannot run), its output picture, and the work
    // after the rows.
    // image made opaque: in place, unless it is one of the caller's
    // pictures, which is left as it is when opaque and copied otherwise;
    // empty when that copy cannot be made.
    pimage::CDIBRef opaqueResult(const pimage::CDIBRef& image) const;
    // DemosaicRegion, or with intoInput the whole of raw in its own rows.
    pimage::CDIBRef demosaic(pimage::CDIBRef raw, const pimage::RECT& rect, const CDevelopParams& settings, int quality,
                             bool useInputAsIs, bool intoInput);
    bool PrepareToneStage(const pimage::CDIBRef& input, pimage::RECT& region, const CDevelopParams& settings,
                          const ToneStageArgs& args, ToneStageContext& c);
    pimage::CDIBRef newToneOutput(ToneStageContext& c);
    pimage::CDIBRef FinishToneStage(ToneStageContext& c, const pimage::CDIBRef& input, pimage::CDIBRef output,
                                    const CDevelopParams& settings, pimage::RECT* regionInOut);
    void InvalidateCaches(const CDevelopParams& settings, const pimage::CDIBRef& input);
    void refuse(const QString& reason);
    // The tone work of every chain: for raw input the two passes around the
    // defringe mask (betweenPasses may stop the run), else the ordinary
    // tone stage.  wholeSize is the picture a region pass is part of.
    // The post-crop vignette is left out when the crop is not applied yet.
    pimage::CDIBRef RunTonePasses(pimage::CDIBRef image, const CDevelopParams& settings, pimage::RECT* region,
                                  pimage::SIZE wholeSize, const std::function<bool()>& betweenPasses,
                                  bool postCropVignette = true);
    // The re-render chains of a kept processor (modes 1 to 3); each empty
    // on failure, or with run state 2 when there is nothing new.
    pimage::CDIBRef RunPreviewToneChain(const CDevelopParams& settings);
    pimage::CDIBRef RunDetailEditChain(const pimage::CDIBRef& input, const CDevelopParams& settings);
    pimage::CDIBRef RunGeometryEditChain(const pimage::CDIBRef& input, const CDevelopParams& settings);
    // Mode 4: the preview retouched with the processor's clone-heal cache
    // and toned, kept as the base of the next edit; a stroke being drawn
    // shows over it as the area it copies and its own picture.
    pimage::CDIBRef RunCloneHealEditChain(const pimage::CDIBRef& input, const CDevelopParams& settings);
    pimage::CDIBRef ApplyRetouchAndTone(pimage::CDIBRef image, const CDevelopParams& settings, pimage::RECT* region);
    // The strokes drawn through the clone-heal cache at the preview's size;
    // the image itself without strokes.
    pimage::CDIBRef retouchedPreview(pimage::CDIBRef image, const CDevelopParams& settings);
    // The raw input demosaiced (whole) when it is a mosaic still.
    pimage::CDIBRef demosaicedWhole(const pimage::CDIBRef& input, const CDevelopParams& settings);
    // The framed region of interest from the piece of the input that
    // reaches it (demosaiced first when asked); empty when refused.
    pimage::CDIBRef RegionPiece(const pimage::CDIBRef& input, const CDevelopParams& settings, bool demosaic);
    pimage::CDIBRef RunFullChain(const pimage::CDIBRef& input, const CDevelopParams& settings);
    void dropSlots(std::initializer_list<int> which);
    // The three tone-curve tables of levels entries each, kept while the
    // curve settings and the depth stay; null when the curves are off.
    const std::uint16_t* EnsureOutputCurves(const CDevelopParams& settings, int levels);
    // Sums the threads' joint histogram pairs and hands them to the light curve.
    void keepJointHistograms(const std::vector<int>& perThread, int threads, const CDevelopParams& settings);

    // Whether the run's pictures are those the kept images were made from;
    // when they are not, every kept image and analysis is dropped.
    bool sameSources(const pimage::CDIBRef& input) const;
    void forgetSourceResults();

    RawDevelopInput m_request;
    // The pictures of the last run, held so that no other picture can
    // arrive at the address of one of them while the results are kept.
    struct Sources {
        pimage::CDIBRef input, full, lighting, preview;
    };
    Sources m_lastSources;
    std::unique_ptr<CDevelopParams> m_pLastParams;
    pimage::SIZE m_lastInputSize;
    pimage::SIZE m_lastPreviewSize;
    pimage::SIZE m_lastLightingSourceSize;
    int m_lastInputDemosaiced = 0;
    int m_runState = 0;
    bool m_regionRendered = false; // the chain toned the region of interest alone
    // The pictures the caller handed this run (compared by address only):
    // a chain with nothing to do hands one back, and its alpha stays.
    const pimage::CDIB* m_callerPictures[2] = {};
    bool m_keptDetailIsRegion = false; // the detail chain's kept picture is the region alone
    QString m_refusal;
    StageRuns m_stageRuns;
    std::array<pimage::CDIBRef, kStageSlots> m_stageCache;
    CloneHealCacheHolder m_cloneHealCache;
    int m_lightCurveReady = 0;
    std::unique_ptr<CDevelopParams> m_pLightCurveParams;
    std::unique_ptr<CDemosaik> m_pDemosaik;
    // Keeps its mask between runs of the same size.
    std::unique_ptr<CVignetteCorrection> m_pVignette;
    DevelopToneTables m_toneTables;
    std::vector<std::uint16_t> m_outputLut; // red, green, blue tone curves
    bool m_outputCurvesBuilt = false;
    int m_outputLutLevels = 0;
    std::unique_ptr<pimage::CUnsharpMask> m_sharpen;
    int m_lastNoise[3] = {0, 0, 0};
    std::unique_ptr<CAdvancedColorProcessor> m_pAdvancedColor;
    LocalExposureTable m_localExposureTable;
    std::unique_ptr<CLocalContrastEnhancement> m_localContrast;
    pimage::SIZE m_lightingAnalysisSize;
    CLCELightCurve m_lightCurve;
    std::vector<int> m_jointHistogramA, m_jointHistogramB;
    CHistogramSet m_levels;
    double m_highlightClipFraction = 0, m_shadowClipFraction = 0;
};

// Brings the mask images of a set into the output geometry (masks of
// inactive or disabled areas are emptied).
void ApplyGeometryToMaskImages(const RawDevelopInput& request, pimage::CAdjustmentMaskSet* set,
                               const CDevelopParams& settings, bool rawInput);

// The settings tests the chains decide by.
bool NeedsLensColorFix(const CDevelopParams& p);
bool IsCropActive(const CDevelopParams& p);
bool IsToneCurveActive(const CDevelopParams& p);
bool IsLensCorrectionActive(const CDevelopParams& p);
bool IsPerspectiveActive(const CDevelopParams& p);
bool IsRotate90Active(const CDevelopParams& p);
bool IsStraightenActive(const CDevelopParams& p);
bool IsVignetteActive(const CDevelopParams& p);
bool NeedsGeometry(const CDevelopParams& p, const RawDevelopInput& request);
bool NeedsGeometryNoColor(const CDevelopParams& p, const RawDevelopInput& request);
bool IsLightingActive(const CDevelopParams& p);
bool NeedsDetailStage(const CDevelopParams& p, const RawDevelopInput& request);
bool NeedsSharpening(const CDevelopParams& p, const RawDevelopInput& request);
bool IsGeometryEqual(const CDevelopParams& a, const CDevelopParams& b);
// Whether the camera's lens warp would move nothing.
bool IsWarpNoOp(const DngWarpRectilinear& w);

} // namespace develop
