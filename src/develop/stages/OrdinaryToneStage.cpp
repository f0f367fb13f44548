#include "develop/CDevelopProcessor.h"

#include "develop/filters/CDevelopTuningPartIII.h"
#include "develop/tables/SmallCurveTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "pimage/CDIBFactory.h"
#include "pimage/GeometryFunctions.h"
#include "pimage/RightAngleTransforms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <omp.h>

namespace develop {

using pimage::CDIBRef;

namespace {

// Everything the row body reads; shared by all threads, read-only but for
// the counters.
struct OrdinaryToneContext {
    const pimage::CDIB* input = nullptr;
    pimage::CDIB* output = nullptr;
    pimage::RECT region{};
    int max = 255;
    bool sixteen = false, grey = false;
    int channels = 3;      // samples per pixel in memory
    int sampleBytes = 1;   // bytes per sample
    std::vector<int> exposure, contrast, wbWeight;
    double wbMul[3] = {1, 1, 1};
    bool exposureStep = false, contrastStep = false, whiteBalance = false;
    const CAdvancedColorProcessor* colour = nullptr;
    bool useTransform = false;
    int globalSaturation = 0;
    std::vector<std::uint16_t> cross16;
    std::vector<std::uint8_t> cross8;
    double crossStrength = 0;
    bool splitTone = false;
    bool clipping = false; // marks clipped pixels red (white) or green (black)
    // Every statStep-th row and column counted into four 256-bin histograms
    // (red, green, blue, luma) per thread, before and after the tone curves.
    bool statistics = false;
    int statStep = 1, histogramShift = 0;
    std::vector<int> before, after;
    std::vector<long long> samples;
    SplitToneTables split;
    const std::uint16_t* outputLut = nullptr;
    double progressStart = 0, progressEnd = 1;
    std::atomic<int> rowsDone{0};
    std::atomic<int> cancelled{0};
};

int clampTo(double v, int max)
{
    return std::isfinite(v) ? int(std::clamp(v, 0.0, double(max))) : 0;
}

// Levels through the highlight curve and the exposure gain.
std::vector<int> exposureTable(int max, double highlight, double gain, const pimage::RGBQUAD* palette)
{
    std::vector<int> t(std::size_t(max) + 1);
    for (int i = 0; i <= max; ++i) {
        double x = (palette ? palette[i].rgbGreen : i) / double(max);
        if (highlight > 0)
            x += ((std::log((0.01 - 1) * x + 1) * (-1 / std::log(100.0))) - x) * highlight * 0.3;
        if (gain != 1)
            x = pimage::ApplyLogGainCurve(x, gain);
        t[std::size_t(i)] = clampTo(std::trunc(x * max + 0.5), max);
    }
    return t;
}

// Black and white points, the sine contrast and the logarithmic fill light.
std::vector<int> contrastTable(int max, double fill, double contrast, double black, double white)
{
    const double F = fill > 0 ? 20 * fill + 1 : (fill == 0 ? 1 : fill + 1.000001);
    const double k = std::log(F);
    std::vector<int> t(std::size_t(max) + 1);
    for (int i = 0; i <= max; ++i) {
        double x = double(i) / max;
        if (white != black)
            x = (x - black) / (white - black);
        if (contrast != 0)
            x = std::clamp(((std::sin((i - max / 2.0) * std::numbers::pi / max) + 1) * 0.5 - x) * contrast + x, 0.0,
                           1.0);
        if (fill != 0 && k != 0)
            x = std::log((F - 1) * x + 1) / k;
        t[std::size_t(i)] = clampTo(std::trunc(x * max + 0.5), max);
    }
    return t;
}

// One pixel's tone and colour work, values in 0..max (r = g = b for grey).
void tonePixel(const OrdinaryToneContext& c, int v[3])
{
    const int n = c.grey ? 1 : 3;
    if (c.exposureStep)
        for (int i = 0; i < n; ++i)
            v[i] = c.exposure[std::size_t(std::clamp(v[i], 0, c.max))];
    if (c.contrastStep)
        for (int i = 0; i < n; ++i)
            v[i] = c.contrast[std::size_t(std::clamp(v[i], 0, c.max))];
    if (c.grey)
        v[1] = v[2] = v[0];
    if (c.whiteBalance && !c.grey) {
        const int luma = std::clamp((v[1] * 601 + v[0] * 306 + v[2] * 117 + 512) >> 10, 0, c.max);
        const std::int64_t w = c.wbWeight[std::size_t(luma)];
        for (int i = 0; i < 3; ++i) {
            const std::int64_t s = v[i];
            v[i] = std::clamp(int((std::int64_t(std::rint(double(s) * double(w) * c.wbMul[i])) + s * (16384 - w)) >> 14),
                              0, c.max);
        }
    }
    if (c.colour && !c.grey) {
        if (c.useTransform)
            TransformColor(*c.colour, v[0], v[1], v[2]);
        else
            AdjustHsl(*c.colour, v[0], v[1], v[2], c.globalSaturation);
    }
    if (c.crossStrength != 0) {
        const double k = c.crossStrength;
        for (int i = 0; i < 3; ++i) {
            const int s = std::clamp(v[i], 0, c.max);
            // 16-bit entries are red, green, blue; 8-bit ones blue, green, red.
            const double target = c.sixteen ? c.cross16[std::size_t(s) * 4 + std::size_t(i)]
                                             : c.cross8[std::size_t(s) * 4 + std::size_t(2 - i)];
            v[i] = clampTo(std::rint(target * k + (1 - k) * s), c.max);
        }
    }
    if (c.splitTone)
        ApplySplitTone(c.split, c.max, v);
    for (int i = 0; i < 3; ++i)
        v[i] = std::clamp(v[i], 0, c.max);
}

void applyCurves(const OrdinaryToneContext& c, int v[3])
{
    if (c.outputLut) {
        const std::size_t levels = std::size_t(c.max) + 1;
        for (int i = 0; i < 3; ++i)
            v[i] = c.outputLut[std::size_t(i) * levels + std::size_t(v[i])];
    }
}

constexpr int kBlock = 4 * 256;

void countPixel(int* h, const int v[3], int shift)
{
    const int r = v[0] >> shift, g = v[1] >> shift, b = v[2] >> shift;
    ++h[r];
    ++h[256 + g];
    ++h[512 + b];
    ++h[768 + std::clamp((b * 117 + g * 601 + r * 306 + 512) >> 10, 0, 255)];
}

int readSample(const std::uint8_t* p, bool sixteen)
{
    return sixteen ? *reinterpret_cast<const std::uint16_t*>(p) : *p;
}

void writeSample(std::uint8_t* p, bool sixteen, int v)
{
    if (sixteen)
        *reinterpret_cast<std::uint16_t*>(p) = std::uint16_t(v);
    else
        *p = std::uint8_t(v);
}

// The rows of the region, shared statically among the threads.
void ordinaryToneRows(OrdinaryToneContext& c, const CDevelopParams& settings, int threads)
{
    const pimage::RECT& r = c.region;
    const int height = std::max(1, int(r.bottom - r.top));
    const int inputHeight = c.input->GetHeight(), outputHeight = c.output->GetHeight();
    const std::size_t pixelBytes = std::size_t(c.channels * c.sampleBytes);
    // Memory order of the colour samples: 24-bit is blue, green, red; 64-bit
    // red, green, blue, alpha.
    const int order[3] = {c.sixteen ? 0 : 2, 1, c.sixteen ? 2 : 0};
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = int(r.top); y < int(r.bottom); ++y) {
        if (c.cancelled.load(std::memory_order_relaxed))
            continue;
        const std::uint8_t* in = c.input->GetRow(inputHeight - 1 - y) + std::size_t(r.left) * pixelBytes;
        std::uint8_t* out = c.output->GetRow(outputHeight - 1 - (y - int(r.top)));
        const bool statisticsRow = c.statistics && y % c.statStep == 0;
        for (int x = int(r.left); x < int(r.right); ++x, in += pixelBytes, out += pixelBytes) {
            int v[3];
            if (c.grey) {
                v[0] = v[1] = v[2] = readSample(in, c.sixteen);
            } else {
                for (int i = 0; i < 3; ++i)
                    v[i] = readSample(in + order[i] * c.sampleBytes, c.sixteen);
            }
            tonePixel(c, v);
            int* counts = nullptr;
            if (statisticsRow && x % c.statStep == 0) {
                counts = c.before.data() + std::size_t(omp_get_thread_num()) * kBlock;
                countPixel(counts, v, c.histogramShift);
                c.samples[std::size_t(omp_get_thread_num())] += 3;
            }
            applyCurves(c, v);
            if (counts)
                countPixel(c.after.data() + std::size_t(omp_get_thread_num()) * kBlock, v, c.histogramShift);
            if (c.clipping)
                pimage::SoftClipRGB(v[0], v[1], v[2], c.max, 0, c.max);
            if (c.grey) {
                writeSample(out, c.sixteen, v[1]);
            } else {
                for (int i = 0; i < 3; ++i)
                    writeSample(out + order[i] * c.sampleBytes, c.sixteen, v[i]);
                if (c.channels == 4) // alpha is carried over
                    writeSample(out + 3 * c.sampleBytes, c.sixteen, readSample(in + 3 * c.sampleBytes, c.sixteen));
            }
        }
        const int done = c.rowsDone.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0 && settings.progressCallback) {
            const double f = (double(done) / height * (c.progressEnd - c.progressStart) + c.progressStart) * 100;
            const int percent = std::isfinite(f) ? int(std::clamp(std::rint(f), 0.0, 1e6)) : 0;
            if (settings.progressCallback(settings.progressContext, std::uint32_t(percent), 100) == 0)
                c.cancelled.store(1);
        }
    }
}

} // namespace

CDIBRef CDevelopProcessor::ApplyToneAndLocalAdjustments(const CDIBRef& input, pimage::RECT* regionInOut,
                                                         const CDevelopParams& settings, const ToneStageArgs& args)
{
    if (input.IsEmpty())
        return CDIBRef();
    if (m_request.IsRaw)
        return ApplyToneAndColor(input, regionInOut, settings, args);

    OrdinaryToneContext c;
    const int bits = input->GetBitCount();
    const bool grey16 = input->GetHeader()->biCompression == pimage::kCompressionGrey16;
    switch (bits) {
    case 8:
        c.grey = true, c.channels = 1, c.sampleBytes = 1;
        break;
    case 16:
        c.grey = true, c.sixteen = true, c.channels = 1, c.sampleBytes = 2;
        break;
    case 24:
        c.channels = 3, c.sampleBytes = 1;
        break;
    case 64:
        c.sixteen = true, c.channels = 4, c.sampleBytes = 2;
        break;
    default:
        return CDIBRef(); // other formats are converted before the chain
    }
    if (bits == 16 && !grey16)
        return CDIBRef();
    c.max = c.sixteen ? 65535 : 255;
    const int width = input->GetWidth(), height = input->GetHeight();

    pimage::RECT region = regionInOut ? *regionInOut : pimage::RECT{};
    if (IsRectEmpty(region))
        region = pimage::RECT{0, 0, width, height};
    // A region reaching outside the picture is refused before anything is made.
    if (region.left < 0 || region.top < 0 || region.right > width || region.bottom > height)
        return CDIBRef();

    const auto& e = *settings.m_pExposure;
    // Damaged settings must not turn into NaN tables.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double stops = e.Active ? std::clamp(finite(e.Exposure), -10.0, 10.0) : 0.0;
    const double gain = std::exp2(stops);
    const double highlight = e.Active ? std::clamp(finite(e.HighlightRecovery), 0.0, 1.0) : 0.0;
    const double fill = e.Active ? finite(e.FillLight) * finite(e.FillLight) : 0.0;
    const double contrast = e.Active ? (e.Contrast > 0 ? e.Contrast * 0.02 : e.Contrast * 0.01) : 0.0;
    const double black = e.Active ? std::clamp(e.BlackPoint, 0, 255) / 255.0 : 0.0;
    const double white = e.Active ? std::clamp(e.WhitePoint, 0, 255) / 255.0 : 1.0;

    const pimage::RGBQUAD* palette = bits == 8 && input->GetColorCount() >= 256 ? input->GetColorTable() : nullptr;
    c.exposureStep = gain != 1 || highlight > 0 || palette;
    if (c.exposureStep)
        c.exposure = exposureTable(c.max, highlight, gain, palette);
    c.contrastStep = fill != 0 || contrast != 0 || black != 0 || white != 1;
    if (c.contrastStep)
        c.contrast = contrastTable(c.max, fill, contrast, black, white);

    const auto& wb = *settings.m_pWhiteBalance;
    c.whiteBalance = wb.Active && !wb.AsShot && (wb.Temperature != 4990 || wb.Tint != 0);
    if (c.whiteBalance) {
        GetWhiteBalanceMultipliers(settings, &c.wbMul[0], &c.wbMul[1], &c.wbMul[2]);
        for (double& m : c.wbMul)
            m = std::isfinite(m) ? std::clamp(m, 0.0, 8.0) : 1.0;
        c.wbWeight.resize(std::size_t(c.max) + 1);
        for (int i = 0; i <= c.max; ++i)
            c.wbWeight[std::size_t(i)] = int(std::lround((1 - std::pow(double(i) / c.max, 8)) * 16384));
    }

    const bool vibrance = e.Active && e.Vibrance != 0;
    const int saturationAmount = e.Active ? int(std::lround(highlight * 20)) + e.Saturation : 0;
    if (!c.grey && (IsColorAdjustmentActive(settings) || vibrance || saturationAmount != 0)) {
        CAdvancedColorProcessorParams p = ColourProcessorParams(settings);
        p.m_fSaturation = float(saturationAmount * 0.01);
        if (!m_pAdvancedColor)
            m_pAdvancedColor = std::make_unique<CAdvancedColorProcessor>();
        // A colour table that cannot be made fails the stage rather than
        // leave the colour work reading a missing table.
        if (!m_pAdvancedColor->Prepare(p, c.sixteen, false))
            return CDIBRef();
        c.colour = m_pAdvancedColor.get();
        c.useTransform = p.m_nMode != 0;
        c.globalSaturation = m_pAdvancedColor->GetSaturationPercent();
    }

    const auto& style = *settings.m_pStyle;
    if (!c.grey && style.Active && style.CrossProcessStrength != 0 && std::isfinite(style.CrossProcessStrength)) {
        BuildCrossProcessTable(&c.cross16, &c.cross8, c.max, c.sixteen);
        const std::size_t need = (std::size_t(c.max) + 1) * 4;
        if ((c.sixteen ? c.cross16.size() : c.cross8.size()) >= need)
            c.crossStrength = std::clamp(double(style.CrossProcessStrength), -1.0, 1.0);
    }

    const auto& st = *settings.m_pSplitTone;
    c.splitTone = !c.grey && st.Active && (st.ShadowsSaturation != 0 || st.HighlightsSaturation != 0);
    if (c.splitTone)
        BuildSplitToneTables(st, c.max, &c.split);

    c.outputLut = EnsureOutputCurves(settings, c.max + 1);

    // The effects that read a neighbourhood run on the toned picture.
    const auto& pcv = *settings.m_pPostCropVignette;
    const auto& sf = *settings.m_pSoftFocus;
    const bool vignette = pcv.Active && pcv.Strength != 0 && !args.NoPostCropVignette;
    const bool clarity = e.Active && e.ClarityStrength != 0 && std::isfinite(e.ClarityStrength);
    const bool softFocus = sf.Active && sf.Strength != 0;
    const bool neighbourhood = vignette || clarity || softFocus;
    c.clipping = m_request.ShowClipping && !c.grey && !neighbourhood;

    const int w = region.right - region.left, h = region.bottom - region.top;
    CDIBRef output = pimage::GetDIBFactoryHandle()->GetDIB(w, h, bits, input->GetColorCount(), input->GetColorTable(),
                                                           nullptr, grey16);
    if (output.IsEmpty())
        return CDIBRef();
    c.input = input.Get();
    c.output = output.Get();
    c.region = region;
    c.progressStart = settings.progressStart;
    c.progressEnd = settings.progressEnd;
    const int threads = std::max(1, omp_get_max_threads());
    const bool anyTuning = settings.m_tuningBrushes.IsActive() || settings.m_tuningGradients.IsActive() ||
                           settings.m_tuningRadialGradients.IsActive();
    c.statistics = !args.NoStatistics && !(anyTuning && m_request.BrushEditing);
    if (c.statistics) {
        c.statStep = std::max(1, int(std::trunc(std::sqrt(double(width) * height * 1e-5))));
        c.histogramShift = c.sixteen ? 8 : 0;
        c.before.assign(std::size_t(threads) * kBlock, 0);
        c.after.assign(std::size_t(threads) * kBlock, 0);
        c.samples.assign(std::size_t(threads), 0);
    }
    ordinaryToneRows(c, settings, threads);
    if (c.cancelled.load())
        return CDIBRef();
    if (neighbourhood) {
        CDevelopTuningPartIIIParams p;
        const int fullW = args.IsRegionPass ? args.FullWidth : width;
        const int fullH = args.IsRegionPass ? args.FullHeight : height;
        FillNeighbourhoodEffects(settings, clarity, softFocus, vignette, fullW, fullH, &p);
        p.softClip = m_request.ShowClipping && !c.grey ? 1 : 0;
        p.softClipOption = 0;
        p.softClipLimit = c.max;
        p.engineFlag = 0;
        p.imageSize = pimage::SIZE{fullW, fullH};
        p.regionRect = region;
        p.frameRect = region;
        p.developParams = const_cast<CDevelopParams*>(&settings);
        CDevelopTuningPartIII tuningFilter;
        const CDIBRef toned = tuningFilter.Apply(output, &p);
        if (toned.IsEmpty())
            return CDIBRef();
        output = toned;
    }
    if (c.statistics) {
        // Each thread counted into its own block; the sums are made here.
        const std::vector<int> first = SumThreadHistograms(c.before, threads);
        const std::vector<int> second = SumThreadHistograms(c.after, threads);
        long long samples = 0;
        for (long long n : c.samples)
            samples += n;
        const int pixels = int(std::min<long long>(samples / 3, 1 << 30));
        m_levels.SetHistogram(first.data(), first.data() + 256, first.data() + 512, first.data() + 768, 256, pixels, 0);
        if (neighbourhood || settings.NeedsStyleStage())
            m_levels.Compute(output, 1); // the effects change what the counts saw
        else
            m_levels.SetHistogram(second.data(), second.data() + 256, second.data() + 512, second.data() + 768, 256,
                                  pixels, 1);
        m_levels.SetCurrentSlot(1);
        m_levels.GetClippingFractions(&m_highlightClipFraction, &m_shadowClipFraction);
    }
    if (regionInOut)
        *regionInOut = region;
    output->AddUserFlags(input->GetUserFlags());
    return output;
}

} // namespace develop
