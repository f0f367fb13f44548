#include "develop/CDevelopProcessor.h"
#include "develop/tables/PrepareToneTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;

CDIBRef CDevelopProcessor::LightingIntermediateA() const
{
    return m_localContrast ? m_localContrast->GetLocalWhiteImage() : CDIBRef();
}

CDIBRef CDevelopProcessor::LightingIntermediateB() const
{
    return m_localContrast ? m_localContrast->GetLocalBlackImage() : CDIBRef();
}

int CDevelopProcessor::PrepareLightingAnalysis(const CDIBRef& image, const CDevelopParams& settings,
                                               const pimage::SIZE* size)
{
    if (image.IsEmpty())
        return 0;
    if (!m_localContrast)
        m_localContrast = std::make_unique<CLocalContrastEnhancement>();
    const CDIBRef cachedB = LightingIntermediateB();
    if (!cachedB.IsEmpty() && cachedB->GetWidth() == image->GetWidth() && cachedB->GetHeight() == image->GetHeight() &&
        (!size || (size->cx == m_lightingAnalysisSize.cx && size->cy == m_lightingAnalysisSize.cy)))
        return 1;
    const double s = settings.progressStart, e = settings.progressEnd;
    const double d = m_request.IsRaw ? 1 : 0;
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
        ToneStageArgs second;
        second.BypassExposure = 1;
        second.DevelopRaw = 0;
        analysed = ApplyToneAndColor(working, &region, plain, second);
        // The analysis must not leave the plain settings' tables behind.
        m_toneTables.LastParams->Reset(true);
    } else {
        analysed = pimage::GetDIBFactoryHandle()->CopyDIB(image);
    }
    if (analysed.IsEmpty() || !pimage::ReduceDIBToEightBitChannels(analysed))
        return 0;
    const bool response = settings.m_pLighting->UseResponseCurves != 0;
    const int k = std::min(image->GetWidth(), image->GetHeight());
    m_localContrast->SetCacheEnabled(true);
    if (!m_localContrast->ComputeLocalLevels(analysed, k / 2, response ? k / 2 : k / 10, response ? 0 : 1, 2, false,
                                             settings.progressCallback, settings.progressContext, float(m), float(e),
                                             nullptr))
        return 0;
    m_lightingAnalysisSize = size ? *size : pimage::SIZE{image->GetWidth(), image->GetHeight()};
    return 1;
}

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

int CDevelopProcessor::EnsureLightCurve(const CDIBRef& image, const CDevelopParams& settings)
{
    if (m_lightCurveReady)
        return 1;
    return BuildRawLightCurve(image, settings, true) ? 1 : 0;
}

bool CDevelopProcessor::BuildRawLightCurve(const CDIBRef& image, const CDevelopParams& settings, bool colour)
{
    const CDIBRef a = LightingIntermediateA(), b = LightingIntermediateB();
    if (image.IsEmpty() || image->GetBitCount() != 64 || a.IsEmpty() || b.IsEmpty() ||
        a->GetSize() != image->GetSize() || b->GetSize() != image->GetSize())
        return false;
    constexpr int kMax = 65535;
    PrepareToneTables(m_toneTables, settings, m_request, nullptr, nullptr, kMax, DevelopToneTables::kLevels);
    DevelopMatrix m;
    GetCameraToWorking(m_toneTables, &m);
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
    const int clip = int(std::min(1e9, std::trunc(kMax * gain)));
    const bool legacy = settings.m_pCameraCurves->UseLegacyCameraCurve != 0;
    const std::vector<int>& encode = m_toneTables.WorkingEncodeLut;
    const bool curves = m_outputLut.size() == std::size_t(3) * DevelopToneTables::kLevels;
    const int w = image->GetWidth(), h = image->GetHeight();
    constexpr int kCells = CLCELightCurve::kHistogramSize;
    const int threads = std::max(1, omp_get_max_threads());
    std::vector<int> perThread(std::size_t(threads) * 2 * kCells, 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = 0; y < h; ++y) {
        int* histA = perThread.data() + std::size_t(omp_get_thread_num()) * 2 * kCells;
        int* histB = histA + kCells;
        const auto* s = reinterpret_cast<const std::uint16_t*>(image->GetRow(y));
        const std::uint8_t* rowA = a->GetRow(y);
        const std::uint8_t* rowB = b->GetRow(y);
        for (int x = 0; x < w; ++x, s += 4) {
            int rgb[3];
            if (pattern < 2) {
                rgb[0] = rgb[1] = rgb[2] = s[0] >> 8;
            } else if (colour) {
                double v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = std::min(int(m_toneTables.ChannelLut[k][s[k]]), clip);
                for (int r = 0; r < 3; ++r) {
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
            histA[rowA[x] * 256 + std::max({rgb[0], rgb[1], rgb[2]})] += 1;
            for (int c : rgb)
                histB[rowB[x] * 256 + c] += 1;
        }
    }
    m_jointHistogramA.assign(kCells, 0);
    m_jointHistogramB.assign(kCells, 0);
    for (int t = 0; t < threads; ++t) {
        const int* histA = perThread.data() + std::size_t(t) * 2 * kCells;
        for (int i = 0; i < kCells; ++i) {
            m_jointHistogramA[std::size_t(i)] += histA[i];
            m_jointHistogramB[std::size_t(i)] += histA[kCells + i];
        }
    }
    m_lightCurve.SetHistograms(m_jointHistogramB.data(), m_jointHistogramA.data());
    m_pLightCurveParams->Assign(settings);
    m_lightCurveReady = 1;
    return true;
}

} // namespace develop
