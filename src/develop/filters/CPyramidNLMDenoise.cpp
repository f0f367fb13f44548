/*
 * Denoises a picture, then lays a more lightly denoised copy back over its edges. Run hands the
 * picture to denoise, which picks a kernel by bit depth, and passes the result to
 * applyPreserveDetail. That step builds an edge mask, gets the light copy from a second, inner
 * instance of the same class and blends it in through the mask. Three small caches keep the
 * denoised picture, the light copy and the mask, each under the settings that decide whether it
 * may be reused. An empty picture stands for a failure or a stop, so the stages test for it before
 * going on.
 */
#include "develop/filters/CPyramidNLMDenoise.h"

#include "develop/filters/ColorDenoise.h"
#include "develop/filters/DenoiseEffects.h"
#include "develop/filters/PyramidNLMGrey.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/FilterClassTable.h"
#include "pimage/MaskedBlend.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CPyramidNLMDenoiseParams;

// Replaces the kept picture together with its key values, so that the two belong to the same run.
// Null parameters leave the earlier entry standing.
void CCachedDIBWithParams::Store(const CDIBRef& image, const CPyramidNLMDenoiseParams* params)
{
    if (!params)
        return;
    dib_ = image;
    values_ = keys(*params);
}

CDIBRef CCachedDIBWithParams::Get(const CPyramidNLMDenoiseParams* params) const
{
    if (!params || dib_.IsEmpty())
        return CDIBRef();
    const std::vector<double> now = keys(*params);
    // Guards the indexing below, should keys ever return a different number of values than it did
    // for Store.
    if (now.size() != values_.size())
        return CDIBRef();
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!(now[i] == values_[i])) // a NaN never matches
            return CDIBRef();
    return dib_;
}

void CCachedDIBWithParams::Reset()
{
    // The empty picture is what makes the next Get miss; zeros alone could match a run whose
    // settings are all zero.
    std::fill(values_.begin(), values_.end(), 0.0);
    dib_ = CDIBRef();
}

std::vector<double> CCachedDIBWithParamsDetailPreserve::keys(const CPyramidNLMDenoiseParams& p) const
{
    // luma is left out because the light pass runs with a fixed luma of 0.5, so a change of that
    // amount can reuse the picture.
    return {p.lumaStrength, p.color, p.colorStrength, p.imageScale};
}

std::vector<double> CCachedDIBWithParamsNoiseRemoved::keys(const CPyramidNLMDenoiseParams& p) const
{
    // preserveDetail and its threshold are absent because the kept picture is the one before
    // detail is blended back; changing them repeats only the later steps.
    return {p.lumaStrength, p.luma, p.color, p.colorStrength, p.imageScale};
}

CDIBRef CCachedDIBWithParamsNoiseRemoved::Get(const CPyramidNLMDenoiseParams* params) const
{
    const CDIBRef kept = CCachedDIBWithParams::Get(params);
    return kept.IsEmpty() ? kept : pimage::GetDIBFactoryHandle()->CopyDIB(kept);
}

std::vector<double> CCachedDIBWithParamsPreserveDetailMask::keys(const CPyramidNLMDenoiseParams& p) const
{
    // imageScale counts here because it sets the radius of the mask's final blur.
    return {p.preserveDetail, p.preserveDetailThreshold, p.imageScale};
}

namespace {

// Either option turns off both the result cache and the detail step, so the picture shown is
// exactly what the kernel returned.
bool showNoise(const CPyramidNLMDenoiseParams& p)
{
    return p.engineOption1 || p.engineOption2;
}

bool detailActive(const CPyramidNLMDenoiseParams& p)
{
    // A NaN amount compares false and so counts as off.
    return p.preserveDetail > 0 && !showNoise(p);
}

// Turns NaN and infinity into 0 before they reach std::min, std::max or std::clamp, which do not
// reliably filter a NaN, and the conversions to int behind them.
float finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

CPyramidNLMDenoise::CPyramidNLMDenoise()
{
    if (const auto* info = pimage::FindFilterClass("CPyramidNLMDenoise"))
        SetClassDefaults(*info);
    supportedFormats = {pimage::PF_BGR24, pimage::PF_BGRA32, pimage::PF_RGBA64, pimage::PF_GREY8,
                        pimage::PF_GREY16};
}

CPyramidNLMDenoise::~CPyramidNLMDenoise() = default;

void CPyramidNLMDenoise::SetCacheEnabled(bool enable)
{
    // The pictures are dropped at once: the keys do not include the image, so an entry left here
    // could answer for another image once caching is turned on again.
    if (!enable) {
        detailPreserve_.Reset();
        noiseRemoved_.Reset();
        preserveDetailMask_.Reset();
    }
    CImageFilter::SetCacheEnabled(enable);
}

CDIBRef CPyramidNLMDenoise::Run(const CDIBRef& source, const pimage::CFilterParams* params)
{
    // Parameters of another class end the run with an empty picture, just as null ones do.
    const auto* p = dynamic_cast<const CPyramidNLMDenoiseParams*>(params);
    if (source.IsEmpty() || !p)
        return CDIBRef();
    // Chroma handed over from an earlier run belongs to that run's image:
    // only the inner detail pass of this run may take it.
    if (!inner_) {
        chromaB_ = CDIBRef();
        chromaR_ = CDIBRef();
    }
    // The detail step needs the noisy original after denoise has finished. An in-place run may
    // overwrite source, so a real copy is taken first; otherwise a second reference is enough.
    CDIBRef unfiltered = source;
    if (p->inPlace && detailActive(*p)) {
        unfiltered = pimage::GetDIBFactoryHandle()->CopyDIB(source);
        if (unfiltered.IsEmpty())
            return CDIBRef();
    }
    if (p->useDirect2D)
        return denoiseOnRenderLayer(source, *p);
    return applyPreserveDetail(unfiltered, denoise(source, *p, true), *p);
}

// The amounts go to the effect as they are, neither squared nor scaled as
// on the CPU road; its own defaults stand for the quality.
CDIBRef CPyramidNLMDenoise::denoiseOnRenderLayer(const CDIBRef& source, const CPyramidNLMDenoiseParams& p)
{
    const int w = source->GetWidth(), h = source->GetHeight();
    const float luma = p.luma, color = p.color, scale = p.imageScale;
    // The lambda takes the size and the amounts by value, so it holds no reference to p. Each exit
    // before the effect is complete returns an empty pointer.
    return pimage::RunD2DEffectOnDIB(
        this, source, w, h, [=](const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
            const std::shared_ptr<gfx::Factory> factory = wrapper ? wrapper->GetFactory() : nullptr;
            if (!factory || !input || !gfx::Succeeded(CD2DEffectDenoise::Register(*factory)))
                return gfx::EffectPtr();
            const std::shared_ptr<gfx::DeviceContext> dc = wrapper->GetDeviceContext();
            gfx::EffectPtr effect;
            if (!dc || !gfx::Succeeded(dc->CreateEffect(CD2DEffectDenoise::kClassId, &effect)) || !effect)
                return gfx::EffectPtr();
            const float size[2] = {float(w), float(h)};
            effect->SetValue(CD2DEffectDenoise::kPropLumaAmount, luma);
            effect->SetValue(CD2DEffectDenoise::kPropColorAmount, color);
            // 8 is the size of the two floats in bytes.
            effect->SetValue(CD2DEffectDenoise::kPropImageSize, size, 8);
            effect->SetValue(CD2DEffectDenoise::kPropScale, scale);
            effect->SetInput(0, input, true);
            return effect;
        });
}

CDIBRef CPyramidNLMDenoise::denoise(const CDIBRef& source, const CPyramidNLMDenoiseParams& p, bool)
{
    // A scale below 1 weakens both amounts by its square root; a larger one leaves them as they
    // are. For imageScale 0.25, s is 0.5; luma 0.6 then gives lumaK 0.6 * 0.6 * 0.5 = 0.18 and
    // preLuma 0.36.
    const float s = std::min(std::sqrt(std::max(finite(p.imageScale), 0.0f)), 1.0f);
    const float luma = finite(p.luma), color = finite(p.color);
    const float lumaK = luma * luma * s, colorK = color * color * s;
    // The added constants keep the strengths above zero: a lumaStrength of 0 gives 0.1 and 1 gives
    // 0.75, while colorStrength goes from 0.35 to 1.0 over the same range.
    const float lumaStrength = std::max(finite(p.lumaStrength), 0.0f) * 0.65f + 0.1f;
    const float colorStrength = std::max(finite(p.colorStrength), 0.0f) * 0.65f + 0.35f;
    const float preLuma = std::min(2.0f * lumaK, 1.0f);
    const bool views = showNoise(p);
    const bool useCache = p.useDetailCache && !views;
    // A hit skips the kernel and does not raise denoiseRuns_.
    if (useCache) {
        CDIBRef kept = noiseRemoved_.Get(&p);
        if (!kept.IsEmpty())
            return kept;
    }
    const double start = p.progressStart;
    // With the detail step on, the last quarter of the progress range is left for the inner pass:
    // for 0 to 1 this part ends at 0.75, which is where detailPreserveImage starts.
    const double end = detailActive(p) ? p.progressEnd - 0.25 * (p.progressEnd - p.progressStart) : p.progressEnd;
    const bool inPlace = p.inPlace != 0;
    CDIBRef denoised;
    ++denoiseRuns_;
    switch (source->GetBitCount()) {
    case 8:
        denoised = DenoiseLumaGrey8(source, lumaK, lumaStrength, preLuma, true, p.engineOption1 != 0,
                                    p.progressCallback, p.progressContext, start, end, inPlace);
        break;
    case 16:
        denoised = DenoiseLumaGrey16(source, lumaK, lumaStrength, preLuma, true, p.engineOption1 != 0,
                                     p.progressCallback, p.progressContext, start, end, inPlace);
        break;
    case 24:
    case 32:
        denoised = DenoiseColor24(source, lumaK, lumaStrength, preLuma, colorK, colorStrength, colorK, true,
                                  p.engineOption1 != 0, p.engineOption2 != 0, p.progressCallback, p.progressContext,
                                  start, end, inPlace, !p.useDetailCache, chromaB_, chromaR_);
        break;
    case 64:
        denoised = DenoiseColor64(source, lumaK, lumaStrength, preLuma, colorK, colorStrength, colorK, true,
                                  p.engineOption1 != 0, p.engineOption2 != 0, p.progressCallback, p.progressContext,
                                  start, end, inPlace, !p.useDetailCache, chromaB_, chromaR_);
        break;
    default:
        // Other depths pass through undenoised.
        denoised = source;
        break;
    }
    // An empty result is not stored, so a failed or stopped run cannot displace the earlier entry.
    if (!denoised.IsEmpty() && useCache)
        noiseRemoved_.Store(denoised, &p);
    return denoised;
}

// Goes through mask, light copy and blend in turn. A missing mask costs only the detail and
// returns the denoised picture, whereas a missing light copy ends the run.
CDIBRef CPyramidNLMDenoise::applyPreserveDetail(const CDIBRef& unfiltered, CDIBRef denoised,
                                                const CPyramidNLMDenoiseParams& p)
{
    if (denoised.IsEmpty() || !detailActive(p))
        return denoised;
    const CDIBRef mask = preserveDetailMask(unfiltered, p);
    if (mask.IsEmpty())
        return denoised;
    // The mask view leaves before the luma test, so the mask can be seen even at a luma too low
    // for the detail pass.
    if (p.engineOption3)
        return pimage::ConvertDIBPixelFormat(mask, unfiltered->GetPixelFormat());
    // The light copy is made with luma 0.5; at or below that, its amount would be no lower than
    // that of the picture it is blended into.
    if (!(p.luma > 0.5f))
        return denoised;
    // The detail pass reports progress and can be stopped: a stopped (or
    // failed) pass ends the whole run empty, never as a picture without it.
    const CDIBRef detail = detailPreserveImage(unfiltered, p);
    if (detail.IsEmpty())
        return CDIBRef();
    pimage::BlendOptions options;
    // Opacity reaches its limit of 100 at preserveDetail 0.5; 0.25 gives 50.
    options.opacity = std::max(0, int(std::trunc(std::min(p.preserveDetail * 200.0f, 100.0f))));
    // With the cache on, denoised can be the very picture noiseRemoved_ has just stored. Blending
    // in place would put the detail into the kept picture, and the next hit would blend it in a
    // second time.
    if (p.useDetailCache)
        return pimage::BlendDIBWithMaskCopy(denoised, CDIBRef(), detail, mask, options, nullptr, nullptr);
    if (pimage::BlendDIBWithMask(denoised, CDIBRef(), detail, mask, options, nullptr, nullptr) != 1)
        return CDIBRef();
    return denoised;
}

CDIBRef CPyramidNLMDenoise::preserveDetailMask(const CDIBRef& unfiltered, const CPyramidNLMDenoiseParams& p)
{
    // The kept mask is handed out without a copy, so callers must only read it.
    if (p.useDetailCache) {
        CDIBRef kept = preserveDetailMask_.Get(&p);
        if (!kept.IsEmpty())
            return kept;
    }
    const CDIBRef rgb = pimage::ConvertDIBPixelFormat(unfiltered, pimage::PF_BGR24);
    if (rgb.IsEmpty())
        return CDIBRef();
    const float threshold = std::clamp(finite(p.preserveDetailThreshold), 0.0f, 1.0f);
    // The threshold is turned round: a preserveDetailThreshold of 1 lets through any gradient
    // above 0, while 0 asks for more than 255. preserveDetail also steepens the map, 0.2 giving a
    // gain of 1.
    const CDIBRef edges = DetailEdgeMap(rgb, 1.0f, p.preserveDetail * 5.0f, 1.0f - threshold);
    if (edges.IsEmpty())
        return CDIBRef();
    // 16 bits per channel blend through a 16-bit mask (grey 16-bit images
    // included, which an 8-bit mask cannot serve).
    const int bits = unfiltered->GetBitCount();
    const CDIBRef grey =
        pimage::ConvertDIBPixelFormat(edges, bits == 64 || bits == 16 ? pimage::PF_GREY16 : pimage::PF_GREY8);
    if (grey.IsEmpty())
        return CDIBRef();
    pimage::CGaussianBlur blur;
    pimage::CGaussianBlurParams bp;
    // The blur widens the thin edge lines into soft bands that grow with the scale; the clamp caps
    // the radius at 64 * 5 = 320.
    bp.radius = std::clamp(finite(p.imageScale), 0.0f, 64.0f) * 5.0f;
    bp.alternateKernel = 0;
    const CDIBRef mask = blur.Apply(grey, &bp);
    if (!mask.IsEmpty() && p.useDetailCache)
        preserveDetailMask_.Store(mask, &p);
    return mask;
}

CDIBRef CPyramidNLMDenoise::DetailEdgeMap(const CDIBRef& image, float blurRadius, float gain,
                                          float thresholdFraction)
{
    if (image.IsEmpty() || (image->GetBitCount() != 24 && image->GetBitCount() != 32))
        return CDIBRef();
    // Cut down to a whole level: 0.5 becomes 127.
    const int threshold = int(std::trunc(std::clamp(finite(thresholdFraction), 0.0f, 1.0f) * 255.0f));
    CDIBRef grey = pimage::ConvertDIBPixelFormat(image, pimage::PF_GREY8);
    if (grey.IsEmpty())
        return CDIBRef();
    // Copied only for its size and format. The pixels are cleared below, which is what makes the
    // border zero, as the edge loop does not write the outermost rows and columns.
    CDIBRef out = pimage::GetDIBFactoryHandle()->CopyDIB(grey);
    if (out.IsEmpty())
        return CDIBRef();
    const int w = grey->GetWidth(), h = grey->GetHeight();
    for (int y = 0; y < h; ++y)
        std::fill_n(out->GetRow(y), w, std::uint8_t(0));
    pimage::CGaussianBlur blur;
    pimage::CGaussianBlurParams bp;
    bp.radius = blurRadius;
    bp.alternateKernel = 0;
    grey = blur.Apply(grey, &bp);
    if (grey.IsEmpty())
        return CDIBRef();
    gain = finite(gain);
    // Each pass of the loop writes only its own row of out and reads the blurred grey, so rows may
    // run in any order. A picture under three pixels high or wide has no interior and stays all
    // zero.
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* a = grey->GetRow(y - 1);
        const std::uint8_t* c = grey->GetRow(y);
        const std::uint8_t* b = grey->GetRow(y + 1);
        std::uint8_t* o = out->GetRow(y);
        for (int x = 1; x < w - 1; ++x) {
            const int gy = 2 * (a[x] - b[x]) + a[x - 1] + a[x + 1] - b[x - 1] - b[x + 1];
            const int gx = 2 * (c[x - 1] - c[x + 1]) + a[x - 1] + b[x - 1] - a[x + 1] - b[x + 1];
            // Neighbour columns that differ by 10 levels give gx a size of 40; with a threshold
            // under 40 and gain 5 the pixel becomes 200. A hard edge can reach 1020 in one
            // direction, hence the clamp before narrowing.
            const float m = std::sqrt(float(gx * gx + gy * gy));
            o[x] = m > float(threshold) ? std::uint8_t(std::clamp(std::nearbyint(m * gain), 0.0f, 255.0f)) : 0;
        }
    }
    return out;
}

CDIBRef CPyramidNLMDenoise::detailPreserveImage(const CDIBRef& unfiltered, const CPyramidNLMDenoiseParams& p)
{
    if (!detailActive(p) || !(p.luma > 0.5f))
        return CDIBRef();
    CDIBRef kept = detailPreserve_.Get(&p);
    if (!kept.IsEmpty())
        return kept;
    CPyramidNLMDenoiseParams inner;
    inner.luma = 0.5f;
    // Capped so that the copy stays light however strong the main pass is.
    inner.lumaStrength = std::min(p.lumaStrength, 1.0f);
    inner.color = p.color;
    inner.colorStrength = p.colorStrength;
    inner.imageScale = p.imageScale;
    // Zero ends the inner run right after its denoise step: no mask is built, and its whole
    // progress range goes to the kernel.
    inner.preserveDetail = 0.0f;
    inner.engineOption1 = 0;
    inner.engineOption2 = 0;
    inner.progressCallback = p.progressCallback;
    inner.progressContext = p.progressContext;
    inner.progressStart = p.progressStart + 0.75 * (p.progressEnd - p.progressStart);
    inner.progressEnd = p.progressEnd;
    CPyramidNLMDenoise pass;
    // Must be set before Apply, since Run would otherwise clear the chroma planes handed over
    // here.
    pass.inner_ = true;
    pass.chromaB_ = chromaB_;
    pass.chromaR_ = chromaR_;
    const CDIBRef detail = pass.Apply(unfiltered, &inner);
    denoiseRuns_ += pass.denoiseRuns_;
    // A stopped pass stores an empty picture, which Get treats as a miss, so the next run tries
    // again.
    detailPreserve_.Store(detail, &p);
    return detail;
}

} // namespace develop
