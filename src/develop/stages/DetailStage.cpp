/*
 * Runs the detail steps on a picture in a fixed order: noise reduction, soft focus from the detail
 * masks, sharpening and, on request, the style stage. Each step works on the picture the one
 * before returned and is skipped when the settings ask nothing of it. An empty picture from noise
 * reduction, blur or sharpening ends the run with an empty result. The sharpener and the noise
 * overrides it last ran with outlive the call, so that its caches can serve the next one.
 */
#include "develop/CDevelopProcessor.h"

#include "develop/filters/CPyramidNLMDenoise.h"
#include "develop/filters/CVariableBlur.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CUnsharpMask.h"

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;

namespace {

bool detailSetsHave(const CDevelopParams& p, int kind)
{
    return p.m_detailBrushes.HasAdjustment(kind) || p.m_detailGradients.HasAdjustment(kind) ||
           p.m_detailRadialGradients.HasAdjustment(kind);
}

// Asks for an overlay rather than an adjustment, and in active sets alone; an index of -1 means
// the set has none.
bool detailOverlay(const CDevelopParams& p)
{
    for (const pimage::CAdjustmentMaskSet* set : {&p.m_detailBrushes, &p.m_detailGradients, &p.m_detailRadialGradients})
        if (set->IsActive() && set->FirstOverlayIndex() != -1)
            return true;
    return false;
}

float finiteFloat(double v, float fallback)
{
    return std::isfinite(v) ? float(v) : fallback;
}

void handOnProgress(const CDevelopParams& settings, double from, double to, pimage::CFilterParams* p)
{
    p->progressCallback = settings.progressCallback;
    p->progressContext = settings.progressContext;
    p->progressStart = from;
    p->progressEnd = to;
}

} // namespace

CDIBRef CDevelopProcessor::ApplyDetail(CDIBRef image, const pimage::RECT* region, const CDevelopParams& settings,
                                       bool useScale, bool inputIsSource, bool applyDetailMasks, bool useGivenSize,
                                       pimage::SIZE givenSize, bool runStyle)
{
    if (image.IsEmpty())
        return CDIBRef();
    ++m_stageRuns.detail;
    const RawDevelopInput& r = m_request;
    const auto& nr = *settings.m_pNoiseReduction;
    const auto& sh = *settings.m_pSharpening;
    const bool needSharpen = NeedsSharpening(settings, r);
    const bool noiseActive =
        nr.Active && (nr.Luma != 0 || nr.Color != 0 || r.NoiseOverrideA || r.NoiseOverrideB || r.NoiseOverrideC);
    const bool maskDenoise = applyDetailMasks && detailSetsHave(settings, pimage::kOtherAdjustment);
    const double noiseWeight = noiseActive ? 10 : 0, sharpenWeight = needSharpen ? 1 : 0;
    const double total = noiseWeight + sharpenWeight;
    const double Q = settings.progressStart, R = settings.progressEnd;
    // Splits the progress range by weight. With both steps active over 0 to 1, noise reduction
    // ends at 10/11, about 0.91, and sharpening takes the rest. With no weight at all the range's
    // end is returned, which avoids a division by zero.
    auto at = [&](double share) { return total > 0 ? Q + (R - Q) * share / total : R; };
    const double scale = std::isfinite(r.Scale) && r.Scale > 0 ? r.Scale : 1.0;
    const double t = useScale ? scale : 1.0;
    bool denoised = false, blurred = false;

    // Noise first, so that sharpening does not raise it.
    if ((noiseActive || maskDenoise) && (nr.Luma > 0 || nr.Color > 0 || r.NoiseOverrideA || r.NoiseOverrideB)) {
        CPyramidNLMDenoise denoise;
        pimage::CPyramidNLMDenoiseParams p;
        p.imageScale = float(t);
        p.luma = finiteFloat(nr.Luma, 0);
        p.lumaStrength = finiteFloat(nr.LumaStrength, 1);
        p.color = finiteFloat(nr.Color, 0);
        p.colorStrength = 1.0f;
        p.engineOption1 = r.NoiseOverrideA;
        p.engineOption2 = r.NoiseOverrideB;
        p.engineOption3 = r.NoiseOverrideC;
        p.preserveDetail = finiteFloat(nr.PreserveDetail, 0);
        p.preserveDetailThreshold = finiteFloat(nr.PreserveDetailThreshold, 0.85f);
        handOnProgress(settings, Q, total > 0 ? at(noiseWeight) : R, &p);
        image = denoise.Apply(image, &p);
        if (image.IsEmpty())
            return CDIBRef();
        denoised = true;
    }

    // Soft focus where a detail mask asks for negative sharpness.
    if (applyDetailMasks && detailSetsHave(settings, pimage::kSoftenAdjustment)) {
        CVariableBlur blur;
        pimage::CVariableBlurParams p;
        p.developParams = const_cast<CDevelopParams*>(&settings);
        p.useDetailMasks = 1;
        if (region)
            p.regionRect = *region;
        p.imageSize = useGivenSize ? givenSize : pimage::SIZE{image->GetWidth(), image->GetHeight()};
        handOnProgress(settings, Q, R, &p);
        const pimage::SIZE before{image->GetWidth(), image->GetHeight()};
        image = blur.Apply(image, &p);
        if (image.IsEmpty())
            return CDIBRef();
        // The blur can hand back a picture of another size. From here on its real size replaces
        // whatever the caller gave, since the sharpener and the style stage are told the size of
        // the picture they receive.
        if (image->GetWidth() != before.cx || image->GetHeight() != before.cy) {
            useGivenSize = true;
            givenSize = pimage::SIZE{image->GetWidth(), image->GetHeight()};
        }
        blurred = true;
    }

    const bool anyDetail = detailOverlay(settings);
    // An overlay in the detail masks is reason enough to run the sharpener, even at amount 0,
    // provided neither noise reduction nor blur has run in this call.
    const bool maskSharpen = applyDetailMasks && !denoised && !blurred && anyDetail;
    if (needSharpen || maskSharpen) {
        const double radius = std::isfinite(double(sh.Radius)) ? double(sh.Radius) : 1.0;
        // At scale 0.5 a radius of 4 becomes 2 and an amount of 80 stays 80, since 80 * 0.5 * 4 /
        // 2 = 80. A radius of 1.5 would become 0.75, is held at 1, and the amount drops to 80 *
        // 0.5 * 1.5 / 1 = 60.
        const double radius2 = std::max(radius * t, 1.0);
        // A radius held at 1 lowers the amount in proportion.
        const double amount = double(sh.Amount) * t * radius / radius2;
        // A NaN or infinite amount counts as 0; it does not by itself stop the step, which masks
        // or a forced sharpen can still start.
        const int amount2 = std::isfinite(amount) ? int(std::clamp(std::lround(amount), -100000L, 100000L)) : 0;
        const bool kindSix = detailSetsHave(settings, pimage::kSharpnessAdjustment);
        const bool maskArea = applyDetailMasks && kindSix;
        if (amount2 > 0 || maskArea || r.ForceSharpen != 0 || maskSharpen) {
            pimage::CUnsharpMaskParams p;
            p.amount = amount2;
            p.radius = float(radius2);
            p.threshold = sh.Threshold;
            p.reserved1 = r.ForceSharpen;
            p.maskAmount = sh.MaskAmount;
            p.detail = sh.Detail;
            const pimage::SIZE size =
                useGivenSize ? givenSize : pimage::SIZE{image->GetWidth(), image->GetHeight()};
            p.imageSize = p.maskSize = size;
            p.allowFastPath = r.Quality == 2 ? 1 : 0;
            handOnProgress(settings, total > 0 ? at(noiseWeight) : Q, total > 0 ? at(noiseWeight + sharpenWeight) : R,
                           &p);
            p.developParams = const_cast<CDevelopParams*>(&settings);
            p.showMask = r.MaskOverlay && !r.ForceSharpen ? 1 : 0;
            if (region)
                p.regionRect = *region;
            if (p.maskAmount > 0 && p.showMask && settings.HasDetailOverlay())
                p.maskAmount = 0;
            // The noise overrides change the picture the sharpener receives but are not among its
            // parameters, so a change in them has to drop its caches here. A sharpener made just
            // now has nothing to drop. The values are stored after the run for the next call to
            // compare.
            const int noise[3] = {r.NoiseOverrideA, r.NoiseOverrideB, r.NoiseOverrideC};
            if (!m_sharpen)
                m_sharpen = std::make_unique<pimage::CUnsharpMask>();
            else if (!std::equal(noise, noise + 3, m_lastNoise))
                m_sharpen->ClearCaches();
            // A picture nothing else reads again is sharpened in place: a
            // fresh block of its size would cost a page fault a page.
            p.inPlace = MayWriteInto(image) ? 1 : 0;
            image = m_sharpen->Apply(image, &p);
            std::copy(noise, noise + 3, m_lastNoise);
            if (image.IsEmpty())
                return CDIBRef();
        }
    }
    (void)inputIsSource; // a picture the caller still holds is never changed (see inPlace above)

    // The style stage gets the size that the steps above settled on, which is the blur's output
    // size if the blur changed it.
    if (runStyle && !settings.m_skipStyle)
        image = RunStyleStage(image, settings,
                              useGivenSize ? givenSize : pimage::SIZE{image->GetWidth(), image->GetHeight()});
    return image;
}

} // namespace develop
