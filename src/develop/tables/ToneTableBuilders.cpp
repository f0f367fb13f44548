/*
 * Computes the gains and look-up tables for exposure, white balance, fill light, lighting,
 * highlights and contrast from the develop settings. For fill light and contrast, an active mask
 * adjustment selects a two-dimensional table over value and strength, and otherwise a single curve
 * for the global setting is made. The table builders write into the DevelopToneTables they are
 * given and keep no state of their own.
 */
#include "develop/tables/ToneTableBuilders.h"

#include "gfx/ColorTemperature.h"
#include "gfx/Parallel.h"

#include <algorithm>
#include <cmath>

namespace develop {

namespace {

// Infinity becomes maxValue; negative infinity and NaN become 0, because neither compares greater
// than 0. Converting such values to int directly would be undefined.
int clampTrunc(double v, int maxValue)
{
    if (!std::isfinite(v))
        return v > 0 ? maxValue : 0;
    return int(std::clamp(std::trunc(v), 0.0, double(maxValue)));
}

bool toneTableBuildersLegacyCurve(const CDevelopParams& settings)
{
    return settings.m_pCameraCurves->UseLegacyCameraCurve != 0;
}

} // namespace

// A set that is switched off does not count, even if it holds the adjustment.
bool AnyTuningHas(const CDevelopParams& s, int kind)
{
    for (const pimage::CAdjustmentMaskSet* set : {&s.m_tuningBrushes, &s.m_tuningGradients, &s.m_tuningRadialGradients})
        if (set->Active && set->HasAdjustment(kind))
            return true;
    return false;
}

// The baseline exposure is in stops, so 1 gives a gain of 2. The legacy curve takes no baseline
// gain, and an unusable result counts as 1.
double GetExposureGain(const RawDevelopInput& request, const CDevelopParams& settings)
{
    if (toneTableBuildersLegacyCurve(settings))
        return 1.0;
    const double gain = std::exp2(request.RawInfo.RenderParams.BaselineExposure);
    return std::isfinite(gain) && gain > 0 ? gain : 1.0;
}

double GetWhiteLevel(const CRAWRenderParams& render, const CDevelopParams& settings, const RawDevelopInput& request)
{
    // The legacy level is moved and scaled like the samples: level 16383 with offset 1023 and
    // scale 4 gives 61440. A level of 0 means none was given.
    if (toneTableBuildersLegacyCurve(settings) && render.WhiteLevel != 0)
        return (double(render.WhiteLevel) - request.RawInfo.WhiteLevelOffset) * request.RawInfo.WhiteLevelScale;
    return request.RawInfo.WhiteLevel;
}

void GetWhiteBalanceMultipliers(const CDevelopParams& settings, double* red, double* green, double* blue)
{
    *red = *green = *blue = 1.0;
    const auto& wb = *settings.m_pWhiteBalance;
    // The outputs are already 1, so each of these cases leaves the colours unchanged.
    if (!wb.Active || wb.AsShot || (wb.Temperature == 0 && wb.Tint == 0))
        return;
    gfx::CColorTemperature converter;
    converter.SelectColorSystem(4, 2, 2);
    const std::uint32_t c = converter.TemperatureToRGB(wb.Temperature);
    const std::uint32_t t = gfx::TintToColor(wb.Tint);
    auto channel = [](std::uint32_t v, int k) { return int((v >> (8 * k)) & 0xFF); };
    auto luma = [&](std::uint32_t v) {
        // The weights add up to 1024, so the shift by 10 divides by their sum. A luma of 0 becomes
        // 1 because it is used as a divisor.
        const int l = (306 * channel(v, 0) + 601 * channel(v, 1) + 117 * channel(v, 2)) >> 10;
        return l == 0 ? 1 : l;
    };
    const double lc = luma(c), lt = luma(t), p = wb.Strength * 0.01;
    double* out[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        // Each colour is taken relative to its own luma, so brightness drops out. With a neutral
        // tint, channel 200 over luma 160 is 1.25: strength 100 gives 1 / 1.25 = 0.8, and strength
        // 50 gives 1 / 1.125 = 0.89.
        const double m = 1.0 / ((channel(c, k) / lc * (channel(t, k) / lt) - 1.0) * p + 1.0);
        *out[k] = std::isfinite(m) ? m : 1.0;
    }
}

void BuildFillLightTables(DevelopToneTables& tables, const CDevelopParams& settings, int maxValue, int count)
{
    if (maxValue < 1 || count < 1)
        return;
    // Rows are values in steps of 256, and columns are fill strengths in steps of 1/256.
    if (tables.LocalFillLightLut.empty() && AnyTuningHas(settings, pimage::kFillLightAdjustment)) {
        tables.LocalFillLightLut.assign(257 * 256, 0);
        gfx::followUsableProcessors();
#pragma omp parallel for
        for (int a = 0; a < 256; ++a) {
            const double A = 256.0 * a;
            // Strength 0 would make h = 1 and divide by log 1 = 0, so column 0 is skipped and
            // keeps its zeros.
            for (int j = 1; j < 256; ++j) {
                const double q = double(j) / 256, h = 1 + 20 * q * q;
                const double v = maxValue * std::log(A / maxValue * (h - 1) + 1) / std::log(h) + 0.5;
                tables.LocalFillLightLut[std::size_t(256 * a + j)] = std::uint16_t(clampTrunc(v, maxValue));
            }
        }
        // Row 256 repeats row 255, so a read of the row after the last one stays inside the table.
        // The copy has to wait until the loop has filled row 255.
        std::copy_n(tables.LocalFillLightLut.begin() + 255 * 256, 256, tables.LocalFillLightLut.begin() + 256 * 256);
        return;
    }
    const auto& e = *settings.m_pExposure;
    // A fill of 0 would make d = 1 and divide by log 1, so no table is made for it.
    if (!e.Active || e.FillLight == 0)
        return;
    tables.FillLightLut.resize(std::size_t(count));
    // Fill 0.5 gives d = 6. A value at 0.2 of full scale then rises to log 2 / log 6 = 0.387,
    // while 0 and full scale stay in place.
    const double d = 1 + 20 * e.FillLight * e.FillLight;
    for (int i = 0; i < count; ++i)
        tables.FillLightLut[std::size_t(i)] = std::uint16_t(
            clampTrunc(std::log(double(i) / maxValue * (d - 1) + 1) / std::log(d) * maxValue + 0.5, maxValue));
}

void BuildLightingGains(DevelopToneTables& tables, const double* brighten, const double* darken)
{
    // Cleared first, so that missing curves leave lighting switched off.
    tables.LightingActive = 0;
    if (!brighten || !darken)
        return;
    tables.BrightenGain.resize(256);
    tables.DarkenGain.resize(256);
    tables.DarkenOffset.resize(256);
    bool brightens = false, darkens = false;
    for (int i = 0; i < 256; ++i) {
        // A non-finite entry counts as 1, which changes nothing.
        const double b = std::isfinite(brighten[i]) ? std::clamp(brighten[i], -1e5, 1e5) : 1.0;
        const double d = std::isfinite(darken[i]) ? std::clamp(darken[i], -1e5, 1e5) : 1.0;
        // Gains are fixed point with 4096 for 1.0, so 1.5 is stored as 6144.
        tables.BrightenGain[std::size_t(i)] = int(b * 4096);
        tables.DarkenGain[std::size_t(i)] = int(d * 4096);
        // The offset is (1 - d) × 65535 rounded, so that gain and offset together keep 65535 in
        // place. For d = 0.5 it is 32768, and for d = 1 it is 0.
        tables.DarkenOffset[std::size_t(i)] = int(0.5 - (d - 1) * 65535);
        brightens = brightens || b != 1;
        darkens = darkens || d != 1;
    }
    // Two int flags side by side: brighten in the low word, darken above.
    tables.LightingActive = (brightens ? 1u : 0u) | (darkens ? std::uint64_t(1) << 32 : 0u);
}

// The contents depend on no setting, so one build serves every later run.
void BuildHighlightLogTable(DevelopToneTables& tables)
{
    if (!tables.HighlightLogTable.empty())
        return;
    tables.HighlightLogTable.resize(200000);
    gfx::followUsableProcessors();
#pragma omp parallel for
    for (int i = 0; i < 200000; ++i) {
        double x = double(i) / 65535;
        // The log is nested ten times, each pass lowering x further: 1 becomes 0.693, then 0.527,
        // and so on.
        for (int k = 0; k < 10; ++k)
            x = std::log(x + 1);
        tables.HighlightLogTable[std::size_t(i)] = x;
    }
}

void BuildContrastTables(DevelopToneTables& tables, const CDevelopParams& settings, int maxValue, int count)
{
    if (maxValue < 1 || count < 1)
        return;
    const float pi = 3.1415927410125732f;
    const int mid = maxValue / 2;
    if (AnyTuningHas(settings, pimage::kContrastAdjustment)) {
        // No contrast setting enters this table, as every strength has its own column, so an
        // existing one is kept.
        if (!tables.LocalContrastLut.empty())
            return;
        tables.LocalContrastLut.resize(256 * 256);
        for (int a = 0; a < 256; ++a) {
            const double f = 256.0 * a;
            for (int j = 0; j < 256; ++j) {
                // Column j stands for contrast -100 + 0.78125 × j, so column 128 is 0. The factor
                // k × h runs from -1 at column 0 to about 1.98 at column 255.
                const double h = -100 + 0.78125 * j, k = h > 0 ? 0.02 : 0.01;
                // Half a sine wave, steeper than the straight line around mid and flatter towards
                // both ends.
                const double curve = (std::sin((f - mid) * pi / maxValue) + 1) * mid;
                tables.LocalContrastLut[std::size_t(256 * a + j)] = clampTrunc(f + k * h * (curve - f), maxValue);
            }
        }
        return;
    }
    const auto& e = *settings.m_pExposure;
    const int d = e.Active ? e.Contrast : 0;
    if (d == 0)
        return;
    tables.ContrastLut.resize(std::size_t(count));
    // The factor is the share of the sine curve that is mixed in: contrast 50 gives 1, the full
    // curve, and 100 gives 2, twice its distance from the straight line. Negative contrast moves
    // the other way at half that rate.
    const double k = d > 0 ? d * 0.02 : d * 0.01;
    for (int i = 0; i < count; ++i)
        tables.ContrastLut[std::size_t(i)] =
            clampTrunc(((std::sin((i - mid) * pi / maxValue) + 1) * mid - i) * k + i, maxValue);
}

} // namespace develop
