/*
 * Develops one picture for a stored request: the code picks a chain of stages by the request's
 * mode, and keeps intermediate pictures in numbered cache slots between runs. SetRenderRequest
 * must come before Run, since it replaces m_request, which the later steps read, and drops the
 * slots that the new mode or region cannot use. Run then compares sources and settings with those
 * of the previous run, drops what is stale, runs a chain, applies the style stage and cuts out a
 * region not rendered on its own. RunFullChain passes one image handle from stage to stage, and an
 * empty handle or a callback answer of 0 ends the run with an empty result. The settings of a run
 * are stored at its end as the basis for the next comparison.
 */
#include "develop/CDevelopProcessor.h"

#include "develop/stages/RegionGeometry.h"

#include "pimage/CDIBFactory.h"
#include "pimage/DIBOperations.h"
#include "pimage/PixelFormatConversion.h"
#include "platform/Trace.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace develop {

using pimage::CDIBRef;

namespace {

// An empty handle counts as 0 x 0, so sizes can be compared without testing the handle first.
pimage::SIZE developProcessorSizeOf(const CDIBRef& image)
{
    return image.IsEmpty() ? pimage::SIZE{} : pimage::SIZE{image->GetWidth(), image->GetHeight()};
}

bool developProcessorSameSize(const pimage::SIZE& a, const pimage::SIZE& b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

// The part of an image inside rect (rows counted from the top), clamped
// to the image; the image itself when that is all of it.
CDIBRef cropTopDown(const CDIBRef& image, const pimage::RECT& rect)
{
    // An empty image comes back as it is; a rectangle that misses the image gives an empty handle
    // below.
    if (image.IsEmpty())
        return image;
    const int W = image->GetWidth(), H = image->GetHeight();
    const int left = std::clamp(int(rect.left), 0, W), right = std::clamp(int(rect.right), 0, W);
    const int top = std::clamp(int(rect.top), 0, H), bottom = std::clamp(int(rect.bottom), 0, H);
    if (right <= left || bottom <= top)
        return CDIBRef();
    // Hands back the same picture, not a copy. A caller that means to write into the result has to
    // compare the handles first, as RegionPiece does.
    if (left == 0 && top == 0 && right == W && bottom == H)
        return image;
    // Whole bytes per pixel, for the row copy below. Depths under 8 bits give 0 here and are
    // turned away, as their pixels do not start on byte boundaries.
    const int bytes = image->GetBitCount() / 8;
    if (bytes < 1)
        return CDIBRef();
    const int w = right - left, h = bottom - top;
    CDIBRef out = pimage::GetDIBFactoryHandle()->GetDIB(w, h, image->GetBitCount(), image->GetColorCount(),
                                                        image->GetColorTable(), nullptr,
                                                        image->GetHeader()->biCompression == pimage::kCompressionGrey16);
    if (out.IsEmpty())
        return out;
    // Rows are stored bottom first, so both sides are flipped. With H = 100, top = 10 and h = 20,
    // y = 0 copies stored row 89 of the image into stored row 19 of the piece.
    for (int y = 0; y < h; ++y)
        std::memcpy(out->GetRow(h - 1 - y), image->GetRow(H - 1 - (top + y)) + std::size_t(left) * bytes,
                    std::size_t(w) * bytes);
    // The marks travel with the pixels; without them a piece of a demosaiced or repaired picture
    // would look untreated to the hasMark tests.
    out->AddUserFlags(image->GetUserFlags());
    return out;
}

// The result may reach below 0 or past the picture, so callers clamp it before they read pixels by
// it.
pimage::RECT developProcessorGrown(const pimage::RECT& r, int by)
{
    return pimage::RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool hasMark(const CDIBRef& image, int mark)
{
    return !image.IsEmpty() && (image->GetUserFlags() & mark) != 0;
}

// Asks the settings' callback whether to go on at the given point of the
// whole run; false when it answers 0.
bool reportAt(const CDevelopParams& settings, double fraction)
{
    // Without a callback nothing can stop the run.
    if (!settings.progressCallback)
        return true;
    // The fraction becomes a rounded percentage: 0.256 is reported as 26 of 100. The value is
    // bounded before the cast, because converting a NaN or an out-of-range double to int is
    // undefined; NaN and infinity are reported as 0.
    const double v = std::round(fraction * 100.0);
    const int percent = std::isfinite(v) ? int(std::clamp(v, 0.0, 1e6)) : 0;
    return settings.progressCallback(settings.progressContext, std::uint32_t(percent), 100) != 0;
}

// Compares the groups that feed the tone stage. Of the brush and gradient sets only the Active
// switches are compared here. With withPostCropVignette false, a change of that vignette alone
// does not count, which lets the slots of a geometry edit survive it.
bool toneGroupsDiffer(const CDevelopParams& a, const CDevelopParams& b, bool withPostCropVignette = true)
{
    return !a.m_pExposure->IsEqual(*b.m_pExposure) || !a.m_pColorProfile->IsEqual(*b.m_pColorProfile) ||
           !a.m_pWhiteBalance->IsEqual(*b.m_pWhiteBalance) || !a.m_pToneCurves->IsEqual(*b.m_pToneCurves) ||
           !a.m_pLighting->IsEqual(*b.m_pLighting) || !a.m_pAdvancedHSL->IsEqual(*b.m_pAdvancedHSL) ||
           !a.m_pAdvancedBlackAndWhite->IsEqual(*b.m_pAdvancedBlackAndWhite) ||
           !a.m_pSplitTone->IsEqual(*b.m_pSplitTone) ||
           (withPostCropVignette && !a.m_pPostCropVignette->IsEqual(*b.m_pPostCropVignette)) ||
           !a.m_pStyle->IsEqual(*b.m_pStyle) || !a.m_pSoftFocus->IsEqual(*b.m_pSoftFocus) ||
           a.m_tuningBrushes.Active != b.m_tuningBrushes.Active ||
           a.m_tuningGradients.Active != b.m_tuningGradients.Active ||
           a.m_tuningRadialGradients.Active != b.m_tuningRadialGradients.Active;
}

// Decides whether ordinary input needs the tone stage at all; raw input goes through it
// regardless. A group counts as soon as it is switched on, even if its values would change
// nothing.
bool anyToneGroupActive(const CDevelopParams& p)
{
    return p.m_pExposure->Active || p.m_pWhiteBalance->Active || p.m_pColorProfile->Active || p.m_pLighting->Active ||
           p.m_pToneCurves->Active || p.m_pAdvancedHSL->Active || p.m_pAdvancedBlackAndWhite->Active ||
           p.m_pSplitTone->Active || p.m_pPostCropVignette->Active || p.m_pSoftFocus->Active || p.m_pStyle->Active ||
           p.m_tuningBrushes.HasAdjustment(pimage::kAnyAdjustment) ||
           p.m_tuningGradients.HasAdjustment(pimage::kAnyAdjustment) ||
           p.m_tuningRadialGradients.HasAdjustment(pimage::kAnyAdjustment) || p.AnyTuningSetActive();
}

// The shares of the run's progress range, in chain order.
enum Stage { kDemosaicShare, kLensOpcodeShare, kGeometryShare, kCloneHealShare, kLightingShare, kToneShare1,
             kToneShare2, kRedEyeShare, kDetailShare, kShareCount };

// Splits the callback's range from start to end among the stages in proportion to their weights.
// The Stage values index weight, so their order has to follow the order in which the chain enters
// the stages, or progress would jump backwards.
struct ProgressShares {
    double weight[kShareCount] = {};
    double total = 0;
    double start = 0, end = 1;
    // The range of a stage: where the stages before it end, its own width.
    void RangeOf(int stage, double* from, double* to) const
    {
        // With no weighted stage the whole range is handed out, which also avoids dividing by
        // zero.
        if (total <= 0) {
            *from = start;
            *to = end;
            return;
        }
        // With weights 3 for demosaicing and 0.5 for each tone pass, the total is 4: demosaicing
        // takes 0 to 0.75, the first tone pass 0.75 to 0.875 and the second 0.875 to 1. A stage of
        // weight 0 gets a range of no width.
        double before = 0;
        for (int i = 0; i < stage; ++i)
            before += weight[i];
        *from = start + (end - start) * before / total;
        *to = start + (end - start) * (before + weight[stage]) / total;
    }
};

// The full chain's stages' shares of the progress range.
ProgressShares chainShares(const CDevelopParams& settings, const RawDevelopInput& r)
{
    // These conditions mirror the ones in RunFullChain. If a stage runs there but has no weight
    // here, its progress stands still; the reverse leaves a gap in the range.
    const bool raw = r.IsRaw != 0;
    const bool toneNeeded = raw || anyToneGroupActive(settings);
    const bool demosaic = r.DemosaicEnabled != 0 && r.RawInfo.CfaLayout != 0;
    const bool geometry = NeedsGeometry(settings, r);
    const bool lighting = IsLightingActive(settings);
    const bool sharpenMasks = NeedsSharpening(settings, r);
    const bool lensOpcodes = raw && !IsWarpNoOp(r.RawInfo.RenderParams.Warp);
    const bool cloneHeal = settings.m_pCloneHeal->Active && !settings.m_pCloneHeal->Strokes.empty();
    const bool redEye = settings.m_pRedEye->Active != 0;
    const auto& nr = *settings.m_pNoiseReduction;
    const bool noise = nr.Active && (nr.Luma != 0 || nr.Color != 0 || r.NoiseOverrideA || r.NoiseOverrideB ||
                                     r.NoiseOverrideC);
    ProgressShares shares;
    // Lens correction makes geometry the heaviest stage: with it and a perspective or straighten
    // step the weight is 6 + 2 = 8, while a plain crop or turn weighs 1.
    const double lens = IsLensCorrectionActive(settings) ? 6 : 1;
    const double turn = (IsPerspectiveActive(settings) || IsStraightenActive(settings)) ? 2 : 0;
    shares.weight[kDemosaicShare] = demosaic ? 3 : 0;
    shares.weight[kGeometryShare] = geometry ? lens + turn : 0;
    // For raw input lighting weighs as much as geometry plus 1, otherwise just 1. The geometry
    // weight must therefore be set before this line.
    shares.weight[kLightingShare] = lighting ? shares.weight[kGeometryShare] * (raw ? 1 : 0) + 1 : 0;
    shares.weight[kToneShare1] = shares.weight[kToneShare2] = toneNeeded ? 0.5 : 0;
    shares.weight[kDetailShare] = (sharpenMasks ? 1 : 0) + (noise ? 5 : 0);
    shares.weight[kRedEyeShare] = redEye ? 1 : 0;
    shares.weight[kLensOpcodeShare] = lensOpcodes ? 5 : 0;
    shares.weight[kCloneHealShare] = cloneHeal ? 3 : 0;
    for (double w : shares.weight)
        shares.total += w;
    // The stages' ranges then stop short of the end. Raw input with demosaicing (3), lighting (1)
    // and tone (1) has a total of 6, so the second tone pass ends at 5/6, and RunFullChain's
    // closing report covers the rest.
    shares.total += lighting ? 1 : 0; // the analysis's own share is counted, no stage takes it
    return shares;
}

} // namespace

// True when the warp leaves every plane in place, so that the lens step and its extra source
// margin can be skipped.
bool IsWarpNoOp(const DngWarpRectilinear& w)
{
    if (w.Planes <= 0)
        return true;
    // A plane maps onto itself only with a radial factor of exactly 1, no higher radial terms and
    // no tangential terms. One differing plane is enough to need the warp, as it would shift that
    // colour against the others.
    for (int k = 0; k < w.Planes; ++k)
        if (w.Radial[k][0] != 1 || w.Radial[k][1] != 0 || w.Radial[k][2] != 0 || w.Radial[k][3] != 0 ||
            w.Tangential[k][0] != 0 || w.Tangential[k][1] != 0)
            return false;
    return true;
}


// Both parameter sets exist from the start, so the first run can compare against defaults without
// a null test.
CDevelopProcessor::CDevelopProcessor()
    : m_pDemosaik(std::make_unique<CDemosaik>())
{
    supportedFormats = {pimage::PF_BGR24, pimage::PF_RGBA64, pimage::PF_GREY8, pimage::PF_GREY16};
    m_pLastParams = std::make_unique<CDevelopParams>();
    m_pLightCurveParams = std::make_unique<CDevelopParams>();
    alphaMode = 3;
}

CDevelopProcessor::~CDevelopProcessor() = default;

// Only the base class lets go of its input here; the stage cache stays for the next run.
void CDevelopProcessor::ReleaseInput()
{
    CImageFilter::ReleaseInput();
}

// Takes over the manager. Passing null leaves an empty holder, which the later tests skip, so no
// repair results are kept between runs.
void CDevelopProcessor::SetCloneHealCache(std::unique_ptr<CCloneHealCacheMgr> manager)
{
    m_cloneHealCache = manager ? CloneHealCacheHolder(std::move(manager)) : CloneHealCacheHolder();
}

// The numbers index m_stageCache directly and must lie within its size. Resetting a slot that is
// already empty does no harm, so callers may drop the same slot for several reasons.
void CDevelopProcessor::dropSlots(std::initializer_list<int> which)
{
    for (int s : which)
        m_stageCache[std::size_t(s)].Reset();
}

// Compares the new request with the old one, which is why m_request is overwritten only at the
// end.
void CDevelopProcessor::SetRenderRequest(const RawDevelopInput& request)
{
    // Slots belong to modes: 2 and 3 serve mode 2, 0 and 1 serve mode 3, 4 serves mode 4, and 5 is
    // shared by modes 1, 2 and 4. Going from mode 2 to mode 4, for instance, drops 0 to 3 but
    // keeps 5.
    if (request.Mode != 2)
        dropSlots({2, 3});
    if (request.Mode != 3)
        dropSlots({0, 1});
    if (request.Mode != 4)
        dropSlots({4});
    if (request.Mode != 1 && request.Mode != 2 && request.Mode != 4)
        dropSlots({5});
    const pimage::SIZE preview = developProcessorSizeOf(m_request.ImageC);
    if (!developProcessorSameSize(preview, m_lastPreviewSize))
        m_lastPreviewSize = preview;
    // Slots 2, 4 and 5 depend on the region of interest; the others stay usable when only the
    // region moves.
    if (!(request.Rect == m_request.Rect))
        dropSlots({2, 5, 4});
    // After an eight-bit run, a request for full depth from a source of 48 bits or more cannot
    // reuse pictures of the earlier run, since their channels may already have been reduced.
    if (request.EightBitOutput == 0 && m_request.EightBitOutput == 1 && !request.ImageA.IsEmpty() &&
        request.ImageA->GetBitCount() >= 48) {
        dropSlots({0, 1, 2, 3, 4, 5});
        // Zero sizes and reset settings make the next InvalidateCaches see a change, so nothing
        // from the eight-bit run passes as current.
        m_lastInputSize = m_lastPreviewSize = m_lastLightingSourceSize = pimage::SIZE{};
        m_pLastParams->Reset(m_request.IsRaw != 0);
        m_lightCurveReady = 0;
    }
    m_request = request;
}

// All four pictures have to match, because the cached stages may derive from the input or from any
// picture of the request.
bool CDevelopProcessor::sameSources(const CDIBRef& input) const
{
    const Sources& l = m_lastSources;
    return l.input == input && l.full == m_request.ImageA && l.lighting == m_request.ImageB &&
           l.preview == m_request.ImageC;
}

// Drops whatever was computed from the pixels of the earlier sources, including the light curve,
// the local contrast cache and the analysis size. Settings are left alone, as InvalidateCaches
// still compares them.
void CDevelopProcessor::forgetSourceResults()
{
    dropSlots({0, 1, 2, 3, 4, 5});
    if (m_cloneHealCache)
        m_cloneHealCache->Clear();
    m_lightCurveReady = 0;
    if (m_localContrast)
        m_localContrast->ClearCache();
    m_lightingAnalysisSize = pimage::SIZE{};
}

// Works out which groups differ from m_pLastParams and drops just the slots that depend on them.
// It has to run before the chain, and before Run stores the new settings, or there would be no
// difference left to see.
void CDevelopProcessor::InvalidateCaches(const CDevelopParams& p, const CDIBRef& input)
{
    // Settings and sizes alone do not tell two pictures apart.
    if (!sameSources(input)) {
        forgetSourceResults();
        m_lastSources = Sources{input, m_request.ImageA, m_request.ImageB, m_request.ImageC};
    }
    const CDevelopParams& l = *m_pLastParams;
    const pimage::SIZE inputSize = developProcessorSizeOf(input);
    // Lighting is analysed from ImageB when the request has one and from the input otherwise, so
    // the size to watch follows the same choice.
    const pimage::SIZE lightSize = m_request.ImageB.IsEmpty() ? inputSize : developProcessorSizeOf(m_request.ImageB);
    const bool sizeChanged = !developProcessorSameSize(inputSize, m_lastInputSize);
    const bool lightSourceChanged = !developProcessorSameSize(lightSize, m_lastLightingSourceSize);
    const bool toneChanged = toneGroupsDiffer(l, p);
    const bool detailChanged =
        !l.m_pSharpening->IsEqual(*p.m_pSharpening) || !l.m_pNoiseReduction->IsEqual(*p.m_pNoiseReduction);
    const bool geometrySame = IsGeometryEqual(l, p);
    // Geometry without the colour fringe settings: these groups move or shade the picture and so
    // outdate the light curve.
    const bool geometryNoColorChanged = !l.m_pRotation->IsEqual(*p.m_pRotation) ||
                                        !l.m_pLensDistortion->IsEqual(*p.m_pLensDistortion) ||
                                        !l.m_pPerspective->IsEqual(*p.m_pPerspective) ||
                                        !l.m_pCrop->IsEqual(*p.m_pCrop) || !l.m_pVignette->IsEqual(*p.m_pVignette);
    const bool redEyeSame = l.m_pRedEye->IsEqual(*p.m_pRedEye);
    const bool cloneHealSame = l.m_pCloneHeal->IsEqual(*p.m_pCloneHeal);
    const auto& caL = *l.m_pChromaticAberration;
    const auto& caP = *p.m_pChromaticAberration;
    const bool defringeRadiusChanged = caL.nDefringeRadius != caP.nDefringeRadius;
    const bool defringeChanged = defringeRadiusChanged || caL.nDefringeStrength != caP.nDefringeStrength ||
                                 caL.nDefringeColor != caP.nDefringeColor || caL.bActive != caP.bActive;
    const bool noiseSame = l.m_pNoiseReduction->IsEqual(*p.m_pNoiseReduction);
    const bool detailMasksBefore = l.HasEnabledDetailArea();
    const bool detailMasksNow = p.HasEnabledDetailArea();
    // The same picture may arrive first as a mosaic and later demosaiced, at an unchanged size;
    // the mark tells the two apart.
    const int demosaicMark = hasMark(input, kMarkDemosaiced) ? 1 : 0;
    const auto& ldL = *l.m_pLensDistortion;
    const auto& ldP = *p.m_pLensDistortion;
    const bool tcaBefore = ldL.AutoLensCorrection.m_bDoTCA;
    const bool tcaNow = ldP.AutoLensCorrection.m_bDoTCA;
    // The colour part of the automatic lens correction starts or stops mattering when its parent
    // switches change, even though its own flag stays the same.
    const bool tcaNewlyRelevant =
        tcaNow && (ldL.bActive != ldP.bActive || ldL.bIsAutoCorrectionEnabled != ldP.bIsAutoCorrectionEnabled);
    // What the lens colour fix of a geometry edit's kept picture depends on.
    const bool tcaOnBefore = NeedsLensColorFix(l) && ldL.bActive && ldL.bIsAutoCorrectionEnabled && tcaBefore;
    // Evaluated for the old and the new settings alike, so that an edit to the lens data counts
    // only while the colour fix is really in effect.
    const bool tcaOnNow = NeedsLensColorFix(p) && ldP.bActive && ldP.bIsAutoCorrectionEnabled && tcaNow;
    const bool colourFixChanged = caL.bActive != caP.bActive || caL.nRedCyan != caP.nRedCyan ||
                                  caL.nBlueYellow != caP.nBlueYellow || tcaOnBefore != tcaOnNow ||
                                  (tcaOnNow && !(ldL.AutoLensCorrection == ldP.AutoLensCorrection));
    const auto& vL = *l.m_pVignette;
    const auto& vP = *p.m_pVignette;
    const bool vignetteChanged = vL.Active != vP.Active || vL.Radius != vP.Radius || vL.Strength != vP.Strength;

    // Slot 5 follows geometry, sizes and the defringe radius. The repair cache is cleared for the
    // same reasons except the radius, which does not move any pixels.
    if (sizeChanged || defringeRadiusChanged || !geometrySame || lightSourceChanged) {
        dropSlots({5});
        if ((sizeChanged || !geometrySame || lightSourceChanged) && m_cloneHealCache)
            m_cloneHealCache->Clear();
    }
    // Whatever survived is checked against the new strokes and settings; a cache supplied with the
    // request gets the same check below.
    if (m_cloneHealCache)
        m_cloneHealCache->Validate(&p);
    if (m_request.RequestCloneHealCache)
        m_request.RequestCloneHealCache->Validate(&p);
    const auto& eL = *l.m_pExposure;
    const auto& eP = *p.m_pExposure;
    // Named fields are compared instead of the whole exposure group, so a change of clarity alone
    // leaves slot 5 in place.
    if (eL.Active != eP.Active || eL.Exposure != eP.Exposure || eL.FillLight != eP.FillLight ||
        eL.HighlightRecovery != eP.HighlightRecovery || !l.m_pWhiteBalance->IsEqual(*p.m_pWhiteBalance) ||
        !l.m_pCameraCurves->IsEqual(*p.m_pCameraCurves))
        dropSlots({5});
    // Slots 2 and 3 hold toned results, so a change of tone, geometry, red eye or repair outdates
    // them both.
    if (toneChanged || !geometrySame || !redEyeSame || !cloneHealSame)
        dropSlots({2, 3});
    // Slot 2 depends on the source's size and state as well; slot 3 is not dropped for these.
    if (sizeChanged || demosaicMark != m_lastInputDemosaiced || lightSourceChanged)
        dropSlots({2});
    // The unframed picture of a geometry edit has no post-crop vignette: it
    // follows the crop, drawn after the framing.
    const bool toneButVignetteChanged = toneChanged && toneGroupsDiffer(l, p, false);
    // Geometry as such is missing from this list: slots 0 and 1 hold the picture before framing,
    // so a crop can be dragged without developing it again. Lens vignette and colour fixes are
    // listed because they change the pixels.
    if (sizeChanged || toneButVignetteChanged || detailChanged || defringeChanged ||
        vignetteChanged || !cloneHealSame || tcaBefore != tcaNow || tcaNewlyRelevant || colourFixChanged)
        dropSlots({0, 1});
    // Slot 1 also depends on the lens distortion and on quarter turns. Other changes within the
    // rotation group keep it.
    if (!ldL.IsEqual(ldP) || l.m_pRotation->Active != p.m_pRotation->Active ||
        l.m_pRotation->Rotate90 != p.m_pRotation->Rotate90)
        dropSlots({1});
    // Red eye is absent here, so changing it alone keeps slot 4.
    if (sizeChanged || toneChanged || !geometrySame || !cloneHealSame || lightSourceChanged)
        dropSlots({4});
    if (lightSourceChanged || geometryNoColorChanged || !cloneHealSame)
        m_lightCurveReady = 0;
    (void)noiseSame;
    (void)detailMasksBefore;
    (void)detailMasksNow;
    // Remembered for the next call, even if the chain that follows fails or is stopped.
    m_lastInputDemosaiced = demosaicMark;
    m_lastInputSize = inputSize;
    m_lastLightingSourceSize = lightSize;
}

// Runs the request set last. An empty result means failure, a stop from the callback or a refusal;
// for a refusal the reason is kept in m_refusal.
CDIBRef CDevelopProcessor::Run(const CDIBRef& source, const pimage::CFilterParams* params)
{
    const auto* settings = ParamsAs<CDevelopParams>(params);
    // Settings of another type end the call before any cache or state is touched.
    if (!settings)
        return CDIBRef();
    // Most modes start from the source. A final render in mode 2 that needs both the lens colour
    // fix and lighting starts from ImageA, and mode 4 from ImageC.
    CDIBRef chainInput = source;
    const bool lensAndLighting = NeedsLensColorFix(*settings) && IsLightingActive(*settings);
    if (m_request.Mode == 2 && m_request.FinalRender == 1 && lensAndLighting)
        chainInput = m_request.ImageA;
    else if (m_request.Mode == 4)
        chainInput = m_request.ImageC;
    InvalidateCaches(*settings, chainInput);
    // Noted for MayWriteInto, which has to recognise the caller's pictures; cleared again before
    // returning so that they do not outlast the run.
    m_callerPictures[0] = source.Get();
    m_callerPictures[1] = chainInput.Get();
    // Compares the exposure in effect, with a switched-off group counting as 0. Switching exposure
    // on at 0 therefore keeps the light curve, while going from 0 to 0.5 discards it.
    const double exposureBefore = m_pLightCurveParams->m_pExposure->Active ? m_pLightCurveParams->m_pExposure->Exposure : 0;
    const double exposureNow = settings->m_pExposure->Active ? settings->m_pExposure->Exposure : 0;
    if (exposureBefore != exposureNow)
        m_lightCurveReady = 0;
    // Stays at 3 unless RunFullChain gets past its last progress report and sets 1.
    m_runState = 3;
    m_regionRendered = false;
    m_refusal.clear();
    CDIBRef result;
    // A chain input that a request names but does not hold is no input: the
    // request is refused rather than run on nothing.
    const pimage::RECT& roi = m_request.Rect;
    // Only four zeros mean "no region". A rectangle such as (10, 10, 10, 40) has no width and is
    // refused, not taken as the whole picture. The right and bottom edges are checked later, once
    // the size of the developed picture is known.
    const bool noRegion = roi.left == 0 && roi.top == 0 && roi.right == 0 && roi.bottom == 0;
    if (!noRegion && (IsRectEmpty(roi) || roi.left < 0 || roi.top < 0))
        refuse(QStringLiteral("the region of interest (%1, %2, %3, %4) is not a rectangle inside the picture")
                   .arg(roi.left)
                   .arg(roi.top)
                   .arg(roi.right)
                   .arg(roi.bottom));
    else if (!source.IsEmpty() && !chainInput.IsEmpty()) {
        switch (m_request.Mode) {
        case 0:
            result = RunFullChain(chainInput, *settings);
            break;
        case 1:
            result = RunPreviewToneChain(*settings);
            break;
        case 2:
            if (m_request.FinalRender && lensAndLighting) {
                // With ImageB gone, the full chain analyses its own image for the lighting.
                m_request.ImageB.Reset();
                result = RunFullChain(chainInput, *settings);
            } else {
                result = RunDetailEditChain(chainInput, *settings);
            }
            break;
        case 3:
            // A final geometry edit falls back to the full chain when a lens colour fix, a visible
            // post-crop vignette or repair strokes are involved; otherwise the shorter chain does.
            if (m_request.FinalRender &&
                (NeedsLensColorFix(*settings) || (settings->m_pPostCropVignette->Active &&
                                                  settings->m_pPostCropVignette->Strength != 0) ||
                 (settings->m_pCloneHeal->Active && !settings->m_pCloneHeal->Strokes.empty()))) {
                m_request.ImageB.Reset();
                result = RunFullChain(chainInput, *settings);
            } else {
                result = RunGeometryEditChain(chainInput, *settings);
            }
            break;
        case 4:
            result = RunCloneHealEditChain(chainInput, *settings);
            break;
        default:
            break;
        }
    }
    // The style stage makes a 64-bit input opaque first: a picture it hands
    // back as it got it needs no second pass over its alpha.
    bool opaque = false;
    // Applied to the result of any chain, and before the region is cut, so that it works on the
    // whole picture unless the chain rendered the region alone.
    if (!result.IsEmpty() && !settings->m_skipStyle) {
        const pimage::CDIB* styled = result.Get();
        result = RunStyleStage(result, *settings, developProcessorSizeOf(result));
        opaque = !result.IsEmpty() && result.Get() == styled && result->GetBitCount() == 64;
    }
    // A region of interest the chain did not render alone is cut from the
    // whole picture.
    if (!result.IsEmpty() && !IsRectEmpty(m_request.Rect) && !m_regionRendered) {
        // Checked here because cropTopDown would clamp the rectangle silently and return a smaller
        // picture than was asked for.
        if (roi.right > result->GetWidth() || roi.bottom > result->GetHeight()) {
            refuse(QStringLiteral("the region of interest reaches (%1, %2), outside the %3 x %4 picture")
                       .arg(roi.right)
                       .arg(roi.bottom)
                       .arg(result->GetWidth())
                       .arg(result->GetHeight()));
            result.Reset();
        } else {
            result = cropTopDown(result, m_request.Rect);
        }
    }
    // (A region cut from it keeps its alpha.)
    if (!result.IsEmpty() && !opaque &&
        (result->GetPixelFormat() == pimage::PF_BGRA32 || result->GetPixelFormat() == pimage::PF_RGBA64))
        result = opaqueResult(result);
    // Stored after failed and stopped runs too, matching InvalidateCaches, which has already
    // dropped slots on the strength of these settings.
    m_pLastParams->Assign(*settings);
    m_callerPictures[0] = m_callerPictures[1] = nullptr;
    return result;
}

// Tones the image in one pass for ordinary input and in two for raw. wholeSize is the size of the
// full picture, which tells a piece from the whole; betweenPasses may be null and stops the raw
// work when it returns false.
CDIBRef CDevelopProcessor::RunTonePasses(CDIBRef image, const CDevelopParams& settings, pimage::RECT* region,
                                         pimage::SIZE wholeSize, const std::function<bool()>& betweenPasses,
                                         bool postCropVignette)
{
    const RawDevelopInput& r = m_request;
    ++m_stageRuns.tone;
    if (!r.IsRaw) {
        ToneStageArgs args;
        args.NoStatistics = r.ForceToneStage ? 0 : 1;
        args.DevelopRaw = 0;
        args.LocalEffects = 1;
        args.NoPostCropVignette = postCropVignette ? 0 : 1;
        return ApplyToneAndLocalAdjustments(image, region, settings, args);
    }
    // First the raw steps into the working space, then, along the colour
    // fringes found in that, the colour and tone work.
    ToneStageArgs first, second;
    // Only the second set departs from the defaults: raw development is switched off there, as the
    // first pass has done it, and local effects are switched on.
    second.BypassExposure = 1;
    second.NoStatistics = r.ForceToneStage ? 0 : 1;
    second.DevelopRaw = 0;
    second.LocalEffects = 1;
    second.NoPostCropVignette = postCropVignette ? 0 : 1;
    bool handled = false;
    CDIBRef out;
    // The combined passes are tried only on a whole picture. If they leave handled false, the two
    // separate passes below do the work; if they set it, their result stands, even an empty one.
    if (developProcessorSameSize(developProcessorSizeOf(image), wholeSize))
        out = ApplyRawTonePasses(image, region, settings, first, second, betweenPasses, &handled);
    if (!handled) {
        const CDIBRef working = ApplyToneAndColor(image, region, settings, first);
        // A picture the caller handed over is given up here, so that the
        // second pass can take its block.
        image.Reset();
        if (working.IsEmpty())
            return CDIBRef();
        // The fringe mask is made from the output of the first pass and read by the second, so it
        // has to be built between them. With defringing off the mask stays empty, and only an
        // empty result from ApplyDefringe itself counts as failure.
        const auto& ca = *settings.m_pChromaticAberration;
        CDIBRef fringes;
        if (ca.bActive && ca.nDefringeStrength != 0) {
            fringes = ApplyDefringe(working, settings, float(r.Scale), false);
            if (fringes.IsEmpty())
                return CDIBRef();
        }
        if (betweenPasses && !betweenPasses())
            return CDIBRef();
        // A piece is toned with the full picture's dimensions at hand. An 800 x 600 piece of a
        // 6000 x 4000 picture, for instance, passes 6000 and 4000 here.
        if (!IsRectEmpty(*region) && !developProcessorSameSize(developProcessorSizeOf(working), wholeSize)) {
            second.IsRegionPass = 1;
            second.FullWidth = wholeSize.cx;
            second.FullHeight = wholeSize.cy;
        }
        second.DefringeMask = fringes;
        out = ApplyToneAndColor(working, region, settings, second);
    }
    // Cleared after the raw passes, so that no later picture is toned with this one's local
    // contrast.
    if (m_localContrast)
        m_localContrast->ClearCache();
    return out;
}

// The reason stays readable until the next Run clears it.
void CDevelopProcessor::refuse(const QString& reason)
{
    m_refusal = reason;
    platform::traceWarning(QStringLiteral("CDevelopProcessor: ") + reason);
}

// Renders the region from as little of the source as possible. The rectangle is followed backwards
// from the developed picture through repair, geometry, lens correction and demosaicing, growing by
// what each step reads around it. The piece cut out is then taken forwards through the same steps,
// apart from the repair.
CDIBRef CDevelopProcessor::RegionPiece(const CDIBRef& input, const CDevelopParams& settings, bool demosaic)
{
    const RawDevelopInput& r = m_request;
    const pimage::SIZE inputSize = developProcessorSizeOf(input);
    const pimage::SIZE developed = GetDevelopedSize(inputSize, 0, settings, r);
    const pimage::RECT target = r.Rect;
    // The region is given in the developed picture's coordinates, so it is checked against that
    // size and not the input's.
    if (target.right > developed.cx || target.bottom > developed.cy) {
        refuse(QStringLiteral("the region of interest reaches (%1, %2), outside the %3 x %4 picture")
                   .arg(target.right)
                   .arg(target.bottom)
                   .arg(developed.cx)
                   .arg(developed.cy));
        return CDIBRef();
    }
    const bool sixBySix = r.RawInfo.CfaLayout == CDemosaik::kPattern6x6;
    // Strokes that reach the region bring the squares they copy from.
    const pimage::RECT reach = AddCloneHealToRegion(target, settings, r, inputSize);
    // Geometry samples between pixels, so the rectangle found in the source needs a margin for the
    // neighbours read at its edge.
    const pimage::RECT taps = developProcessorGrown(GeometryReverseTransformROI(settings, inputSize, reach), kRegionTapMargin);
    const pimage::RECT R0 = ClampedRect(taps, inputSize);
    // The camera's own lens correction of R0 reads the source around it (a
    // region wholly outside the source shows the background alone).
    const bool lensOpcodes = r.IsRaw && !IsWarpNoOp(r.RawInfo.RenderParams.Warp) &&
                             !hasMark(input, kMarkLensOpcodes) && !IsRectEmpty(R0);
    // Left unclamped without a lens step, since the demosaic margin is added first and one clamp
    // then covers both.
    pimage::RECT R = lensOpcodes ? LensOpcodeReach(R0, inputSize) : taps;
    if (demosaic)
        R = developProcessorGrown(R, sixBySix ? kRegionDemosaicMargin6x6 : kRegionDemosaicMargin);
    R = ClampedRect(R, inputSize);
    if (IsRectEmpty(R))
        return CDIBRef();
    CDIBRef piece;
    if (demosaic) {
        // The mosaic's pattern starts on even stored rows and columns: the
        // piece keeps that phase.
        const int H = inputSize.cy;
        // Makes the first stored row even. With H = 4000 and bottom = 2501 the piece would start
        // at stored row 1499; raising bottom to 2502 moves that to 1498.
        if (((H - R.bottom) & 1) && R.bottom < H)
            ++R.bottom;
        // Rounds down to an even column, 1235 becoming 1234; the piece may only grow, never lose
        // wanted pixels.
        R.left &= ~1;
        // The rectangle is turned into stored rows here, hence the swapped and subtracted top and
        // bottom.
        piece = DemosaicRegion(input, pimage::RECT{R.left, H - R.bottom, R.right, H - R.top}, settings, 1, false);
    } else {
        // When the piece is the whole input, cropTopDown returns the input itself; the copy keeps
        // the later steps from writing into the source.
        piece = cropTopDown(input, R);
        if (!piece.IsEmpty() && piece.Get() == input.Get())
            piece = pimage::GetDIBFactoryHandle()->CopyDIB(input);
    }
    if (!piece.IsEmpty() && lensOpcodes) {
        piece = ApplyLensOpcodes(piece, settings, &R, inputSize);
        // Cuts off the border that only the lens step needed. The rectangle is relative to the
        // piece: with R.left = 100 and R0.left = 130, the cut starts at column 30.
        if (!piece.IsEmpty() && !(R == R0))
            piece = cropTopDown(piece, pimage::RECT{R0.left - R.left, R0.top - R.top, R0.right - R.left,
                                                    R0.bottom - R.top});
        // R has to describe where the piece now lies, because the geometry step places it in the
        // full picture by this rectangle.
        R = R0;
    }
    if (piece.IsEmpty())
        return CDIBRef();
    pimage::SIZE full = inputSize;
    return ApplyGeometryToRegion(piece, settings, &full, &R, target, true, false);
}

// Does the demosaic step of a full chain before Run is called, using the request already set. When
// the terms below are not met, the mosaic comes back untouched; an empty handle in exchange for a
// mosaic means a stop or a failure.
CDIBRef CDevelopProcessor::DemosaicAhead(CDIBRef mosaic, const CDevelopParams& callerSettings)
{
    const RawDevelopInput& r = m_request;
    // The chain demosaics the whole mosaic first under just these terms.
    if (mosaic.IsEmpty() || r.Mode != 0 || !r.IsRaw || !r.DemosaicEnabled || r.RawInfo.CfaLayout == 0 ||
        !IsRectEmpty(r.Rect) || hasMark(mosaic, kMarkDemosaiced))
        return mosaic;
    CDevelopParams settings(callerSettings);
    // Takes the same share of the range as the chain itself would give to demosaicing, so the
    // callback sees no difference in the percentages.
    ProgressShares shares = chainShares(settings, r);
    shares.start = callerSettings.progressStart;
    shares.end = callerSettings.progressEnd;
    shares.RangeOf(kDemosaicShare, &settings.progressStart, &settings.progressEnd);
    if (!reportAt(settings, settings.progressStart))
        return CDIBRef();
    // Demosaiced in its own rows: no copy, and no fresh block whose every
    // page the kernel clears first.
    const pimage::RECT whole{0, 0, mosaic->GetWidth(), mosaic->GetHeight()};
    // The handle is moved in, so this function keeps no second one that would make the picture
    // look shared.
    return demosaic(std::move(mosaic), whole, settings, 1, false, true);
}

// Tells a stage whether it may overwrite a picture instead of allocating a new one.
bool CDevelopProcessor::MayWriteInto(const CDIBRef& image) const
{
    // (A view's rows are another picture's; rows borrowed from a decoder's
    // page are writable, and the caller's to hand over.)
    if (image.IsEmpty() || image->IsView())
        return false;
    // With no other handle around, nobody can notice the change.
    if (pimage::GetDIBFactoryHandle()->IsSoleHandle(image))
        return true;
    // Other handles exist: writing is then allowed only into a picture that Run noted as the
    // caller's, and only if the request says it was handed over.
    if (!m_request.SourceHandedOver || (image.Get() != m_callerPictures[0] && image.Get() != m_callerPictures[1]))
        return false;
    // A picture held in a slot will be read again by a later run and so must keep its pixels.
    for (const CDIBRef& kept : m_stageCache)
        if (kept.Get() == image.Get())
            return false;
    return true;
}

// Runs the stages in a fixed order: demosaic, lens correction, geometry, repair, lighting
// analysis, tone, red eye, detail. Stages that are not needed are skipped and the image is passed
// on.
CDIBRef CDevelopProcessor::RunFullChain(const CDIBRef& input, const CDevelopParams& callerSettings)
{
    // A private copy, because the progress range in it is rewritten for each stage while the
    // caller's settings stay constant.
    CDevelopParams settings(callerSettings);
    const RawDevelopInput& r = m_request;
    const bool raw = r.IsRaw != 0;
    const bool toneNeeded = raw || anyToneGroupActive(settings);
    const bool demosaic = r.DemosaicEnabled != 0 && r.RawInfo.CfaLayout != 0;
    const bool geometry = NeedsGeometry(settings, r);
    const bool lighting = IsLightingActive(settings);
    const bool lensOpcodes = raw && !IsWarpNoOp(r.RawInfo.RenderParams.Warp);
    const bool cloneHeal = settings.m_pCloneHeal->Active && !settings.m_pCloneHeal->Strokes.empty();
    const bool redEye = settings.m_pRedEye->Active != 0;

    ProgressShares shares = chainShares(settings, r);
    shares.start = callerSettings.progressStart;
    shares.end = callerSettings.progressEnd;

    // Each stage gets its share of the range; one that is not built yet
    // passes its image on, after asking the callback whether to go on.
    auto enter = [&](int stage) {
        // Stages find their range in the settings, so this has to be called before the stage it
        // announces. A false return means the callback asked to stop.
        shares.RangeOf(stage, &settings.progressStart, &settings.progressEnd);
        return reportAt(settings, settings.progressStart);
    };

    CDIBRef image = input;
    // A region of interest whose later steps all work pixel by pixel is
    // rendered from the piece of the source that reaches it.
    const auto& caR = *settings.m_pChromaticAberration;
    const auto& pcvR = *settings.m_pPostCropVignette;
    const auto& eR = *settings.m_pExposure;
    // Steps that look at neighbouring pixels or at the picture as a whole rule this shortcut out,
    // since a piece would give them different results at its edges. A raw mosaic also has to have
    // a row and column step of at most 1.
    const bool regionAlone =
        !IsRectEmpty(r.Rect) && !r.ForceToneStage && !lighting && !redEye && !NeedsDetailStage(settings, r) &&
        !(caR.bActive && caR.nDefringeStrength != 0) && !settings.NeedsStyleStage() && !(pcvR.Active && pcvR.Strength != 0) &&
        !(eR.Active && eR.ClarityStrength != 0) && !(settings.m_pSoftFocus->Active && settings.m_pSoftFocus->Strength != 0) &&
        !settings.m_tuningBrushes.Active && !settings.m_tuningGradients.Active &&
        !settings.m_tuningRadialGradients.Active &&
        (!raw || !demosaic || hasMark(image, kMarkDemosaiced) || (r.RawInfo.RowStep <= 1 && r.RawInfo.ColumnStep <= 1));
    if (regionAlone) {
        // Without geometry the work is reported under the demosaic share, the earliest one.
        if (!enter(geometry ? kGeometryShare : kDemosaicShare))
            return CDIBRef();
        image = RegionPiece(input, settings, raw && demosaic && !hasMark(input, kMarkDemosaiced));
        if (image.IsEmpty())
            return CDIBRef();
        // Keeps Run from cutting the region out a second time.
        m_regionRendered = true;
    }
    // An image that is demosaiced already (marked) is never demosaiced again.
    if (!regionAlone && raw && demosaic && !hasMark(image, kMarkDemosaiced)) {
        if (!enter(kDemosaicShare))
            return CDIBRef();
        image = DemosaicRegion(image, pimage::RECT{0, 0, image->GetWidth(), image->GetHeight()}, settings, 1, false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // The mark keeps an image whose lens correction has been applied from being warped twice.
    if (!regionAlone && raw && lensOpcodes && !hasMark(image, kMarkLensOpcodes)) {
        if (!enter(kLensOpcodeShare))
            return CDIBRef();
        image = ApplyLensOpcodes(image, settings);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // Raw and ordinary input share the order of what follows.
    if (geometry && !regionAlone) {
        if (!enter(kGeometryShare))
            return CDIBRef();
        // The mask images go through the same geometry as the picture, so that local adjustments
        // stay on the parts they were drawn for.
        std::vector<pimage::CAdjustmentMaskSet*> sets;
        settings.CollectMaskSets(&sets);
        for (pimage::CAdjustmentMaskSet* set : sets)
            ApplyGeometryToMaskImages(r, set, settings, raw);
        image = ApplyGeometry(image, settings, true, false, false, false, 0, CloneHealCacheHolder(), false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (cloneHeal && !regionAlone && !hasMark(image, kMarkCloneHeal)) {
        if (!enter(kCloneHealShare))
            return CDIBRef();
        // A manager of its own for this run, seeded with the picture as it stands after geometry;
        // m_cloneHealCache is not touched.
        auto fresh = std::make_shared<CCloneHealCacheMgr>();
        fresh->SetCachedDIB(image);
        image = RunRepairStage(settings, fresh, developProcessorSizeOf(input), nullptr);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (lighting) {
        if (!enter(kLightingShare))
            return CDIBRef();
        // The neighbourhood levels the lighting works from.
        if (!PrepareLightingAnalysis(r.ImageB.IsEmpty() ? image : r.ImageB, settings, nullptr))
            return CDIBRef();
    }
    if (raw) {
        // First the raw steps into the working space, then, along the
        // colour fringes found in that, the colour and tone work.
        if (!enter(kToneShare1))
            return CDIBRef();
        // An empty region means the whole image is toned.
        pimage::RECT region{};
        // Without geometry the region of interest is a region of this
        // image, and when every later step works pixel by pixel only it
        // needs toning.
        const auto& ca0 = *settings.m_pChromaticAberration;
        const auto& pcv = *settings.m_pPostCropVignette;
        const auto& e = *settings.m_pExposure;
        // The absence of geometry matters here because only then do the region's coordinates fit
        // this image directly.
        const bool pixelByPixel = !r.ForceToneStage && !geometry && !lighting && !redEye && !NeedsDetailStage(settings, r) &&
                                  !(ca0.bActive && ca0.nDefringeStrength != 0) && !settings.NeedsStyleStage() &&
                                  !(pcv.Active && pcv.Strength != 0) && !(e.Active && e.ClarityStrength != 0) &&
                                  !(settings.m_pSoftFocus->Active && settings.m_pSoftFocus->Strength != 0) &&
                                  !settings.m_tuningBrushes.Active && !settings.m_tuningGradients.Active &&
                                  !settings.m_tuningRadialGradients.Active;
        if (pixelByPixel && !regionAlone && !IsRectEmpty(r.Rect)) {
            // Clamped to the image; a region lying wholly outside leaves nothing to tone and ends
            // the run.
            region = pimage::RECT{std::max(0, int(r.Rect.left)), std::max(0, int(r.Rect.top)),
                                  std::min(image->GetWidth(), int(r.Rect.right)),
                                  std::min(image->GetHeight(), int(r.Rect.bottom))};
            if (IsRectEmpty(region))
                return CDIBRef();
            m_regionRendered = true;
        }
        // Taken in a statement of its own: inside the call below, the handle might already have
        // been moved from when its size is asked for.
        const pimage::SIZE wholeSize = developProcessorSizeOf(image);
        // The callback moves the progress range on to the second tone share. RunTonePasses holds a
        // reference to this same settings object, so its second pass sees the new range.
        image = RunTonePasses(std::move(image), settings, &region, wholeSize, [&] { return enter(kToneShare2); });
        if (image.IsEmpty())
            return CDIBRef();
    } else if (toneNeeded || r.ForceToneStage) {
        if (!enter(kToneShare1))
            return CDIBRef();
        pimage::RECT region{};
        // Ordinary input has a single pass, so no callback is needed between passes, and the input
        // handle is kept for the comparisons further down.
        image = RunTonePasses(image, settings, &region, developProcessorSizeOf(image), nullptr);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (r.EightBitOutput) {
        // The reduction works in place. If no stage has replaced the input by now, a copy is
        // reduced, so that the caller's picture keeps its depth.
        if (image.Get() == input.Get())
            image = pimage::GetDIBFactoryHandle()->CopyDIB(image);
        if (image.IsEmpty() || !pimage::ReduceDIBToEightBitChannels(image))
            return CDIBRef();
    }
    if (redEye) {
        if (!enter(kRedEyeShare))
            return CDIBRef();
        // Changed in place only when this run made the image and no cache
        // slot holds it.
        bool produced = image.Get() != input.Get();
        for (const CDIBRef& kept : m_stageCache)
            produced = produced && kept.Get() != image.Get();
        image = ApplyRedEye(image, settings, developProcessorSizeOf(input), produced);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (NeedsDetailStage(settings, r)) {
        if (!enter(kDetailShare))
            return CDIBRef();
        // Handed over, so that a picture this chain made alone can be
        // sharpened in place.
        const bool isSource = image.Get() == input.Get();
        image = ApplyDetail(std::move(image), nullptr, settings, true, isSource, true, false, pimage::SIZE{}, false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // A stop is still honoured here: answering 0 at the final report discards the finished
    // picture.
    if (!reportAt(settings, shares.end))
        return CDIBRef();
    m_runState = 1;
    return image;
}

} // namespace develop
