/*
 * Computes the neighbourhood light levels of a picture and turns them, with the lighting settings,
 * into the light curve held in m_lightCurve. Two level pictures of the image's size must be in
 * m_localContrast first, as PrepareLightingAnalysis leaves them, because the histogram builders
 * read them and fail without them. SetupLightCurve picks the source of the curve, and only its
 * automatic mode goes on to EnsureLightCurve, which counts level against colour by a raw or an
 * ordinary path. Both paths count through jointCounts and end in keepJointHistograms, which hands
 * the histograms to the curve and sets m_lightCurveReady.
 */
#include "develop/CDevelopProcessor.h"
#include "develop/tables/PrepareToneTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RightAngleTransforms.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;

namespace {

// The joint histogram pair of each thread: [A level][largest channel] by
// weightA, [B level][each channel] by 1.  rgbOf gives a pixel's three
// 8-bit values from its row.
template <typename RgbOf>
std::vector<int> jointCounts(const pimage::CDIB& image, const pimage::CDIB& a, const pimage::CDIB& b, int weightA,
                             int threads, RgbOf rgbOf)
{
    constexpr int kCells = CLCELightCurve::kHistogramSize;
    // Each thread owns two blocks of kCells, A then B, so the loop needs no locks. A thread that
    // gets no rows leaves zeros, which add nothing when the blocks are merged.
    std::vector<int> perThread(std::size_t(threads) * 2 * kCells, 0);
    const int w = image.GetWidth(), h = image.GetHeight();
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = 0; y < h; ++y) {
        int* histA = perThread.data() + std::size_t(omp_get_thread_num()) * 2 * kCells;
        int* histB = histA + kCells;
        const std::uint8_t* row = image.GetRow(y);
        const std::uint8_t* rowA = a.GetRow(y);
        const std::uint8_t* rowB = b.GetRow(y);
        for (int x = 0; x < w; ++x) {
            int rgb[3];
            rgbOf(row, x, rgb);
            // A pixel counts here once, by its largest channel, but three times in B, once for
            // each channel. With A level 10 and colours 20, 200 and 90 the cell is 10 * 256 + 200
            // = 2760. The colours must lie in 0..255, or a count would land in another level's
            // cells.
            histA[rowA[x] * 256 + std::max({rgb[0], rgb[1], rgb[2]})] += weightA;
            for (int c : rgb)
                histB[rowB[x] * 256 + c] += 1;
        }
    }
    return perThread;
}

} // namespace

// Gives an empty reference while m_localContrast is null, which the histogram builders treat as a
// failure.
CDIBRef CDevelopProcessor::LightingIntermediateA() const
{
    return m_localContrast ? m_localContrast->GetLocalWhiteImage() : CDIBRef();
}

CDIBRef CDevelopProcessor::LightingIntermediateB() const
{
    return m_localContrast ? m_localContrast->GetLocalBlackImage() : CDIBRef();
}

// Returns 1 when level pictures for the image are ready, whether kept from an earlier call or
// computed now, and 0 for an empty image or a failed step. A raw picture is first developed with
// plain settings; other pictures are analysed as they are, reduced to 8 bits a channel.
int CDevelopProcessor::PrepareLightingAnalysis(const CDIBRef& image, const CDevelopParams& settings,
                                               const pimage::SIZE* size)
{
    if (image.IsEmpty())
        return 0;
    if (!m_localContrast)
        m_localContrast = std::make_unique<CLocalContrastEnhancement>();
    // Kept levels are matched by dimensions, not by content or settings, and by the requested size
    // only when one is given.
    const CDIBRef cachedB = LightingIntermediateB();
    if (!cachedB.IsEmpty() && cachedB->GetWidth() == image->GetWidth() && cachedB->GetHeight() == image->GetHeight() &&
        (!size || (size->cx == m_lightingAnalysisSize.cx && size->cy == m_lightingAnalysisSize.cy)))
        return 1;
    const double s = settings.progressStart, e = settings.progressEnd;
    const double d = m_request.IsRaw ? 1 : 0;
    // A raw picture spends the first sixth of the progress range on its two tone passes: from 0 to
    // 60, m is 10. For other pictures m equals s and the level computation gets the whole range.
    const double m = s + (e - s) * d / (d + 5);
    CDIBRef analysed = image;
    if (m_request.IsRaw) {
        // The neighbourhood levels are of the picture as it will look, not
        // of the linear camera data.
        CDevelopParams plain(false);
        plain.progressCallback = settings.progressCallback;
        plain.progressContext = settings.progressContext;
        plain.progressStart = s;
        plain.progressEnd = m;
        pimage::RECT region{};
        ToneStageArgs first;
        const CDIBRef working = ApplyToneAndColor(image, &region, plain, first);
        if (working.IsEmpty())
            return 0;
        // The second pass takes the result of the first, so its flags switch off exposure and raw
        // development.
        ToneStageArgs second;
        second.BypassExposure = 1;
        second.DevelopRaw = 0;
        analysed = ApplyToneAndColor(working, &region, plain, second);
        // The analysis must not leave the plain settings' tables behind.
        m_toneTables.LastParams->Reset(true);
    } else {
        // The reduction below changes the depth of what it is given, so it gets a copy and the
        // caller's picture stays as it was.
        analysed = pimage::GetDIBFactoryHandle()->CopyDIB(image);
    }
    if (analysed.IsEmpty() || !pimage::ReduceDIBToEightBitChannels(analysed))
        return 0;
    const bool response = settings.m_pLighting->UseResponseCurves != 0;
    // Both extents follow the shorter side. A 3000 x 2000 picture gives 1000 and 200, or 1000 and
    // 1000 with response curves.
    const int k = std::min(image->GetWidth(), image->GetHeight());
    m_localContrast->SetCacheEnabled(true);
    m_localContrast->SetOutputHistogramEnabled(0);
    m_localContrast->SetLevelHistogramsEnabled(0);
    if (!m_localContrast->ComputeLocalLevels(analysed, k / 2, response ? k / 2 : k / 10, response ? 0 : 1, 2, false,
                                             settings.progressCallback, settings.progressContext, float(m), float(e),
                                             nullptr))
        return 0;
    // Stored only after success, so a failed run does not record a size for levels it never made.
    m_lightingAnalysisSize = size ? *size : pimage::SIZE{image->GetWidth(), image->GetHeight()};
    return 1;
}

// Curves stored in the settings win over every mode. Otherwise mode 0 builds from three values,
// mode 1 from equaliser points and mode 2 from the picture's histograms. Returns 0 for an unknown
// mode or when the histograms can't be built.
int CDevelopProcessor::SetupLightCurve(const CDIBRef& image, const CDevelopParams& settings)
{
    const auto& l = *settings.m_pLighting;
    if (l.CurvesValid) {
        m_lightCurve.SetBrightenCurve(l.BrighteningCurve);
        m_lightCurve.SetDarkenCurve(l.DarkeningCurve);
        return 1;
    }
    switch (l.Mode) {
    case 0:
        m_lightCurve.BuildSimple(l.Shadows, l.Midtones, l.Highlights);
        return 1;
    case 1: {
        // The clamp keeps the count within the point arrays. With no points the reset curves
        // stand, and the division by n below is not reached; five points give 150 / 5 = 30.
        const int n = std::clamp(l.NumEQPoints, 0, DevelopLightingSettings::kMaxEQPoints);
        m_lightCurve.ResetBrightenCurve();
        m_lightCurve.ResetDarkenCurve();
        if (n > 0)
            m_lightCurve.BuildBanded(n, l.BrighteningEQPoints, l.DarkeningEQPoints, 150.0 / n, 3.5, 1.5);
        return 1;
    }
    case 2:
        if (!EnsureLightCurve(image, settings))
            return 0;
        m_lightCurve.BuildAutoBrighten(l.BrighteningComp, 0.001, l.BrighteningAmp);
        m_lightCurve.BuildAutoDarken(l.DarkeningComp, 0.01, l.DarkeningAmp);
        return 1;
    default:
        return 0;
    }
}

// Once m_lightCurveReady is set, neither the image nor the settings are looked at again, so
// whoever changes them must clear the flag to get new histograms.
int CDevelopProcessor::EnsureLightCurve(const CDIBRef& image, const CDevelopParams& settings)
{
    if (m_lightCurveReady)
        return 1;
    if (m_request.IsRaw)
        return BuildRawLightCurve(image, settings, true) ? 1 : 0;
    return BuildLightCurveFromHistograms(image, settings);
}

// Applies exposure and white balance through tables, one entry per level, and counts the resulting
// 8-bit colours against the two level pictures. All three pictures are read at the same x and y,
// so their sizes must be equal.
int CDevelopProcessor::BuildLightCurveFromHistograms(const CDIBRef& image, const CDevelopParams& settings)
{
    const CDIBRef a = LightingIntermediateA(), b = LightingIntermediateB();
    if (image.IsEmpty() || a.IsEmpty() || b.IsEmpty() || a->GetSize() != image->GetSize() ||
        b->GetSize() != image->GetSize())
        return 0;
    const int bits = image->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return 0;
    const bool wide = bits == 16 || bits == 64;
    const int levels = wide ? 65536 : 256, top = levels - 1;
    double m[3];
    GetWhiteBalanceMultipliers(settings, &m[0], &m[1], &m[2]);
    const auto& e = *settings.m_pExposure;
    // Exposure is in stops: +1 gives 2 and -1 gives 0.5. An inactive or non-finite value gives 1,
    // which skips the gain curve below.
    const double x = e.Active && std::isfinite(e.Exposure) ? std::exp2(std::clamp(e.Exposure, -10.0, 10.0)) : 1.0;
    // Red, green and blue tables over the levels (8-bit palettes through
    // their green).
    const pimage::RGBQUAD* palette = bits == 8 && image->GetColorCount() > 0 ? image->GetColorTable() : nullptr;
    std::vector<int> table[3];
    for (int k = 0; k < 3; ++k) {
        table[k].resize(std::size_t(levels));
        for (int v = 0; v < levels; ++v) {
            double c = (palette && v < image->GetColorCount() ? palette[v].rgbGreen : v) / double(top);
            if (x != 1)
                c = pimage::ApplyLogGainCurve(c, x);
            // Adding 0.5 before truncation rounds to nearest. For 8-bit channels without gain,
            // level 100 and a multiplier of 1.5 give 150; level 200 would give 300 and stops at
            // 255.
            table[k][std::size_t(v)] = int(std::clamp(std::trunc(top * c * m[k] + 0.5), 0.0, double(top)));
        }
    }
    const int shift = wide ? 8 : 0;
    const int threads = gfx::teamSize();
    // The weight of 3 gives A the same total as B, which receives three counts a pixel.
    const std::vector<int> perThread =
        jointCounts(*image, *a, *b, 3, threads, [&](const std::uint8_t* row, int x, int rgb[3]) {
            switch (bits) {
            case 8:
                rgb[0] = rgb[1] = rgb[2] = table[2][row[x]];
                break;
            case 16:
                rgb[0] = rgb[1] = rgb[2] = table[2][reinterpret_cast<const std::uint16_t*>(row)[x]] >> shift;
                break;
            case 64: {
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = table[k][p[k]] >> shift;
                break;
            }
            // Pixels of 24 and 32 bits store blue first, unlike the 64-bit ones above, so the
            // indexes run backwards.
            default: {
                const std::uint8_t* p = row + std::size_t(x) * std::size_t(bits / 8);
                rgb[0] = table[0][p[2]], rgb[1] = table[1][p[1]], rgb[2] = table[2][p[0]];
                break;
            }
            }
        });
    keepJointHistograms(perThread, threads, settings);
    return 1;
}

// Adds up the blocks of all threads. The thread count must be the one jointCounts was given, since
// it fixes how many blocks are read.
void CDevelopProcessor::keepJointHistograms(const std::vector<int>& perThread, int threads,
                                            const CDevelopParams& settings)
{
    constexpr int kCells = CLCELightCurve::kHistogramSize;
    m_jointHistogramA.assign(kCells, 0);
    m_jointHistogramB.assign(kCells, 0);
    for (int t = 0; t < threads; ++t) {
        const int* histA = perThread.data() + std::size_t(t) * 2 * kCells;
        for (int i = 0; i < kCells; ++i) {
            m_jointHistogramA[std::size_t(i)] += histA[i];
            m_jointHistogramB[std::size_t(i)] += histA[kCells + i];
        }
    }
    // The light curve's first histogram is of the brightening level.
    m_lightCurve.SetHistograms(m_jointHistogramB.data(), m_jointHistogramA.data());
    m_pLightCurveParams->Assign(settings);
    m_lightCurveReady = 1;
}

// The raw counterpart of BuildLightCurveFromHistograms, for 64-bit pictures only. With colour set,
// samples pass through the channel tables, camera matrix, encoding and output curves; without it,
// the high bytes of the samples are counted directly.
bool CDevelopProcessor::BuildRawLightCurve(const CDIBRef& image, const CDevelopParams& settings, bool colour)
{
    const CDIBRef a = LightingIntermediateA(), b = LightingIntermediateB();
    if (image.IsEmpty() || image->GetBitCount() != 64 || a.IsEmpty() || b.IsEmpty() ||
        a->GetSize() != image->GetSize() || b->GetSize() != image->GetSize())
        return false;
    constexpr int kMax = 65535;
    // Must run before the matrix and the lookup tables are read, as both come from m_toneTables.
    PrepareToneTables(m_toneTables, settings, m_request, nullptr, nullptr, kMax, DevelopToneTables::kLevels);
    DevelopMatrix m;
    GetCameraToWorking(m_toneTables, &m);
    // Without a camera matrix the first three channels pass straight through as red, green and
    // blue.
    if (m.IsEmpty()) {
        m.Rows = 3, m.Cols = 4;
        for (int i = 0; i < 3; ++i)
            m.M[i][i] = 1;
    }
    const int pattern = m_request.RawInfo.Pattern;
    if (pattern == 3)
        for (auto& row : m.M)
            row[3] = 0;
    const auto& e = *settings.m_pExposure;
    const double gain = (e.Active && std::isfinite(e.Exposure) ? std::exp2(std::clamp(e.Exposure, -10.0, 10.0)) : 1.0) *
                        GetExposureGain(m_request, settings);
    // One ceiling for all channels before the matrix. A gain of 0.5 gives 32767; the cap of 1e9
    // keeps a huge gain within the range of int.
    const int clip = int(std::min(1e9, std::trunc(kMax * gain)));
    const bool legacy = settings.m_pCameraCurves->UseLegacyCameraCurve != 0;
    const std::vector<int>& encode = m_toneTables.WorkingEncodeLut;
    // The output curves are three tables laid end to end, one per colour. If the vector has any
    // other size the step is skipped, so it is never indexed past its end.
    const bool curves = m_outputLut.size() == std::size_t(3) * DevelopToneTables::kLevels;
    const int threads = gfx::teamSize();
    const std::vector<int> perThread =
        jointCounts(*image, *a, *b, 1, threads, [&](const std::uint8_t* row, int x, int rgb[3]) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
            if (pattern < 2) {
                rgb[0] = rgb[1] = rgb[2] = s[0] >> 8;
            } else if (colour) {
                double v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = std::min(int(m_toneTables.ChannelLut[k][s[k]]), clip);
                for (int r = 0; r < 3; ++r) {
                    // The matrix can give negative or too large values; the clamp makes the result
                    // usable as a table index and keeps its high byte within 0..255.
                    int o = int(std::clamp(m.M[r][0] * v[0] + m.M[r][1] * v[1] + m.M[r][2] * v[2] + m.M[r][3] * v[3],
                                           0.0, double(kMax)));
                    if (!legacy && !encode.empty())
                        o = std::clamp(encode[std::size_t(o)], 0, kMax);
                    if (curves)
                        o = m_outputLut[std::size_t(r) * DevelopToneTables::kLevels + std::size_t(o)];
                    rgb[r] = o >> 8;
                }
            } else {
                rgb[0] = s[0] >> 8, rgb[1] = s[1] >> 8, rgb[2] = s[2] >> 8;
            }
        });
    keepJointHistograms(perThread, threads, settings);
    return true;
}

} // namespace develop
