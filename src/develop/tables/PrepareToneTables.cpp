/*
 * Brings the tables for one develop run up to date inside a shared DevelopToneTables.
 * PrepareToneTables does camera colour and exposure first, then the camera curves, fill light,
 * lighting and contrast, and last the output and working transfer tables. For the transfer tables
 * an empty vector is the request to build, so a change of settings clears them and the code below
 * refills them. LastParams must exist; it holds the previous run's settings until the end of the
 * call, when the current ones replace it.
 */
#include "develop/tables/PrepareToneTables.h"

#include "develop/tables/OutputCurveTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "develop/tables/TransferTable.h"
#include "gfx/Parallel.h"

#include <algorithm>
#include <cmath>

namespace develop {

namespace {

bool prepareToneTablesLegacyCurve(const CDevelopParams& settings)
{
    return settings.m_pCameraCurves->UseLegacyCameraCurve != 0;
}

// A missing, negative or non-finite multiplier counts as 1, so its reciprocal can be used as a
// neutral.
double multiplier(const RawDevelopInput& request, int i)
{
    const double m = request.WhiteBalanceMultipliers[i];
    return std::isfinite(m) && m > 0 ? m : 1.0;
}

// A profile our colour model can work with: three planes and an
// invertible first matrix.
bool usableProfile(const DngCameraProfile& p, int planes)
{
    if (planes != 3 || p.ColorPlanes != 3)
        return false;
    // Only the first three columns of the profile's matrix are tested, and a non-finite entry is
    // turned down before the inversion.
    Matrix3 m{}, inverse;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[std::size_t(r)][std::size_t(c)] = p.ColorMatrix1[r][c];
    for (const auto& row : m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return Invert(m, &inverse);
}

// Column c is multiplied by scale[c], which scales input channel c before the matrix applies. The
// fourth column stays zero.
DevelopMatrix toDevelopMatrix(const Matrix3& m, const double scale[3])
{
    DevelopMatrix out;
    out.Rows = 3;
    out.Cols = 4;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double v = m[std::size_t(r)][std::size_t(c)] * scale[c];
            out.M[r][c] = std::isfinite(v) ? v : 0.0;
        }
    return out;
}

// A failed fill leaves the table empty, which the callers read as not built.
bool fillTransfer(std::vector<int>* table, int kind)
{
    table->resize(DevelopToneTables::kLevels);
    if (FillTransferTable(DevelopToneTables::kLevels, kind, table->data()))
        return true;
    table->clear();
    return false;
}

} // namespace

WorkingSpace MakeWorkingColorSpace(const CDevelopParams& settings)
{
    return prepareToneTablesLegacyCurve(settings) ? WorkingSpace::SRGB : WorkingSpace::ProPhoto;
}

// Names are compared exactly, so any other name gets sRGB with the sRGB curve.
WorkingSpace OutputSpaceOf(const QString& name, int* kind)
{
    if (name == QLatin1String("ProPhoto.icm")) {
        *kind = kGamma18Encode;
        return WorkingSpace::ProPhoto;
    }
    if (name == QLatin1String("ColorMatchRGB.icc")) {
        *kind = kGamma18Encode;
        return WorkingSpace::ColorMatch;
    }
    if (name == QLatin1String("AdobeRGB1998.icc")) {
        *kind = kGamma22Encode;
        return WorkingSpace::AdobeRGB;
    }
    *kind = kSRGBEncode;
    return WorkingSpace::SRGB;
}

void GetCameraToWorking(const DevelopToneTables& tables, DevelopMatrix* out)
{
    *out = tables.CameraToWorking;
}

// The tables hold 700 × 256 entries per channel, indexed 256 × level + step. The call returns
// early when the seven key values equal those of the last build.
void BuildLocalExposureTables(DevelopToneTables& t, const double wb[4], double baselineGain, double scale,
                              double white, double hr, int maxValue)
{
    const double key[7] = {wb[0], wb[1], wb[2], wb[3], baselineGain, scale, hr};
    const bool built = !t.LocalExposureLut[0].empty();
    if (built && std::equal(key, key + 7, t.LocalExposureKey))
        return;
    constexpr int kSteps = 700 * 256;
    for (auto& lut : t.LocalExposureLut)
        lut.assign(kSteps, 0);
    if (hr > 0)
        t.HighlightLut.resize(DevelopToneTables::kLevels);
    const double f = t.HighlightResponse(maxValue, hr);
    // r1 is how far the response lowers full scale, and r2 is its inverse. If the response at
    // maxValue were 0.8 × maxValue, r1 would be 0.8 and r2 1.25. A response of zero or less leaves
    // r2 at 1.
    const double r1 = f / maxValue, r2 = f > 0 ? maxValue / f : 1.0;
    const double top = double(std::clamp(maxValue, 0, 65535));
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < 700; ++i) {
        // Seventy levels make one stop: level 350 gives a factor of 1, level 420 gives 2 and level
        // 0 gives 1/32, each times the baseline gain.
        const double k = std::exp2(i / 70.0 - 5) * baselineGain;
        for (int j = 0; j < 256; ++j) {
            // The sample is cut at the white level before any gain. With white 16383, step 64
            // stands for 16384 and is held to 16383.
            const double m = std::min(white, 256.0 * j) * scale;
            const int index = 256 * i + j;
            for (int c = 0; c < 4; ++c) {
                double v = m * k * wb[c];
                if (hr > 0)
                    v *= r1;
                t.LocalExposureLut[c][std::size_t(index)] = std::uint16_t(std::clamp(std::trunc(v + 0.5), 0.0, top));
            }
            if (hr > 0) {
                // 65535 / 179199: the running index spread over the table.
                const int at = int(std::trunc(index * 0.3657107461537174));
                // The value depends on at alone, so neighbouring indices that land on one entry
                // store the same number there.
                t.HighlightLut[std::size_t(at)] = int(std::trunc(t.HighlightResponse(at * r2, hr) + 0.5));
            }
        }
    }
    // The key is stored after the fill, so it describes tables that are complete.
    std::copy(key, key + 7, t.LocalExposureKey);
    ++t.Builds.localExposure;
}

// The white balance is split over two places: the exposure tables multiply each channel by
// WhiteBalance, and the columns of CameraToWorking carry the reciprocals. The two must change
// together, or the balance would be applied twice or not at all.
void PrepareCameraColor(DevelopToneTables& t, const CDevelopParams& settings, const RawDevelopInput& request,
                        int maxValue)
{
    maxValue = std::clamp(maxValue, 1, 65535);
    double white = GetWhiteLevel(request.RawInfo.RenderParams, settings, request);
    // An unusable white level falls back to maxValue, which makes scale 1.
    if (!std::isfinite(white) || white < 1)
        white = maxValue;
    const double scale = maxValue / white;
    // Without a usable profile these ones remain, and the camera matrices are left as they were.
    std::fill(t.WhiteBalance, t.WhiteBalance + 4, 1.0);

    const int planes = request.RawInfo.Pattern;
    DngCameraProfile profile = request.RawInfo.RenderParams.Profile;
    if (planes > 1 && usableProfile(profile, planes)) {
        if (prepareToneTablesLegacyCurve(settings) && profile.HasMatrix2) {
            // With the legacy curve the second matrix and its illuminant replace the first. Only
            // the local copy of the profile changes; the request keeps its own.
            std::copy(&profile.ColorMatrix2[0][0], &profile.ColorMatrix2[0][0] + 12, &profile.ColorMatrix1[0][0]);
            profile.CalibrationIlluminant1 = profile.CalibrationIlluminant2;
        }
        double neutral[3], asShotNeutral[3];
        // The neutral is the camera's answer to white, the reciprocal of the multipliers: 2, 1,
        // 1.6 give 0.5, 1, 0.625.
        for (int i = 0; i < 3; ++i)
            neutral[i] = asShotNeutral[i] = 1.0 / multiplier(request, i);
        const ChromaticityXY asShot = NeutralToXY(profile, neutral);
        ChromaticityXY white = asShot;
        const auto& wb = *settings.m_pWhiteBalance;
        if (!wb.Active || wb.AsShot) {
            for (int i = 0; i < 3; ++i)
                t.WhiteBalance[i] = multiplier(request, i);
            // The fourth channel takes the second one's multiplier.
            t.WhiteBalance[3] = t.WhiteBalance[1];
        } else {
            const ChromaticityXY target = TemperatureToXY(wb.Temperature, wb.Tint);
            // Strength moves the white along the line from the as-shot point to the target: 0
            // stays at the as-shot white, 100 reaches the target, and 200 goes as far again beyond
            // it.
            const double k = std::clamp(wb.Strength * 0.01, -10.0, 10.0);
            white.x = (target.x - asShot.x) * k + asShot.x;
            white.y = (target.y - asShot.y) * k + asShot.y;
            // The test is written as a negated range so that NaN also falls back to the as-shot
            // white.
            if (!(white.x > 0.05 && white.x < 0.8 && white.y > 0.05 && white.y < 0.8))
                white = asShot;
            const auto c = CameraWhite(profile, white);
            const double m = std::min({c[0], c[1], c[2]});
            // No channel is lifted more than three times.
            for (int i = 0; i < 3; ++i) {
                // When the smallest response is 0.25, the numerator is 0.75: that channel gets 3,
                // and a channel with response 1 gets 0.75. The ratios between channels stay the
                // same.
                t.WhiteBalance[i] = (m >= 0.33 ? 1.0 : 3 * m) / c[std::size_t(i)];
                // The neutral has to follow the new multipliers, because the matrix below is
                // scaled by it.
                neutral[i] = 1.0 / t.WhiteBalance[i];
            }
            t.WhiteBalance[3] = t.WhiteBalance[1];
        }
        const Matrix3& fromPCS = MatrixFromPCS(MakeWorkingColorSpace(settings));
        t.CameraToWorking = toDevelopMatrix(Multiply(fromPCS, UnbalancedCameraToPCS(profile, white)), neutral);
        if (t.CameraToWorkingAsShot.IsEmpty())
            t.CameraToWorkingAsShot =
                toDevelopMatrix(Multiply(fromPCS, UnbalancedCameraToPCS(profile, asShot)), asShotNeutral);
    }

    const auto& e = *settings.m_pExposure;
    const double hr = e.Active && std::isfinite(e.HighlightRecovery) ? std::clamp(e.HighlightRecovery, 0.0, 1.0) : 0.0;
    const double f = t.HighlightResponse(maxValue, hr);
    const double r1 = f / maxValue, r2 = f > 0 ? maxValue / f : 1.0;
    // The log table is made only once highlight recovery is in use, and the counter goes up only
    // when it is about to be filled.
    if (hr > 0 && t.HighlightLut.empty()) {
        t.HighlightLut.resize(DevelopToneTables::kLevels);
        if (t.HighlightLogTable.empty())
            ++t.Builds.highlightLog;
        BuildHighlightLogTable(t);
    }
    const double baseline = GetExposureGain(request, settings);
    // Exposure painted through a mask needs a table for many exposure levels, so the local tables
    // are built instead of the channel tables. The global exposure value does not enter them.
    if (!AnyTuningHas(settings, pimage::kExposureAdjustment)) {
        const double stops = e.Active && std::isfinite(e.Exposure) ? std::clamp(e.Exposure, -10.0, 10.0) : 0.0;
        // One stop doubles the gain: exposure 1 with baseline gain 1.5 gives 3.
        const double g = std::exp2(stops) * baseline;
        double gains[4];
        for (int i = 0; i < 4; ++i)
            gains[i] = g * t.WhiteBalance[i];
        // The white level is capped at 1e9 so that the conversion to int cannot overflow.
        FillChannelLuts(t, gains, scale, int(std::min(white, 1e9)), maxValue, r1, r2, hr);
        ++t.Builds.channel;
    } else {
        BuildLocalExposureTables(t, t.WhiteBalance, baseline, scale, white, hr, maxValue);
    }
    t.Valid = 1;
}

void PrepareToneTables(DevelopToneTables& t, const CDevelopParams& settings, const RawDevelopInput& request,
                       const double* brighten, const double* darken, int maxValue, int count)
{
    PrepareCameraColor(t, settings, request, maxValue);
    t.BuildCameraCurveLut(settings, request.Curves, count, OutputCurveTableBuilder());
    BuildFillLightTables(t, settings, maxValue, count);
    if (brighten && darken)
        BuildLightingGains(t, brighten, darken);
    BuildContrastTables(t, settings, maxValue, count);

    // The comparisons below need the previous settings, so they must come before the Assign at the
    // end.
    const CDevelopParams& last = *t.LastParams;
    const auto& profile = *settings.m_pColorProfile;
    const bool legacyChanged = prepareToneTablesLegacyCurve(settings) != prepareToneTablesLegacyCurve(last);
    if (profile.ProfileName != last.m_pColorProfile->ProfileName || profile.Active != last.m_pColorProfile->Active ||
        legacyChanged) {
        // An emptied table makes the next block build it again. The legacy switch counts as well,
        // since it changes the working space that WorkingToOutput starts from.
        t.OutputEncodeLut.clear();
        t.OutputMode = 0;
    }
    if (t.OutputEncodeLut.empty() && request.IsRaw) {
        int kind = kSRGBEncode;
        const WorkingSpace out = OutputSpaceOf(profile.Active ? profile.ProfileName : QString(), &kind);
        if (fillTransfer(&t.OutputEncodeLut, kind)) {
            // The right-hand matrix applies first: working space to profile connection space, then
            // on to the output space.
            const Matrix3 m = Multiply(MatrixFromPCS(out), MatrixToPCS(MakeWorkingColorSpace(settings)));
            const double one[3] = {1, 1, 1};
            t.WorkingToOutput = toDevelopMatrix(m, one);
            // The helper reports four columns; this matrix takes three channels in.
            t.WorkingToOutput.Cols = 3;
            t.OutputMode = kind;
            ++t.Builds.output;
        }
    }
    // The legacy switch changes the working space between ProPhoto with gamma 1.8 and sRGB with
    // its own curve, so both transfer tables are dropped together.
    if (legacyChanged) {
        t.WorkingEncodeLut.clear();
        t.WorkingDecodeLut.clear();
        t.WorkingDecodeMode = 1;
    }
    if (t.WorkingEncodeLut.empty() && request.IsRaw) {
        const bool legacy = prepareToneTablesLegacyCurve(settings);
        const int decode = legacy ? kSRGBDecode : kGamma18Decode;
        if (fillTransfer(&t.WorkingEncodeLut, legacy ? kSRGBEncode : kGamma18Encode) &&
            fillTransfer(&t.WorkingDecodeLut, decode)) {
            t.WorkingDecodeMode = decode;
            ++t.Builds.working;
        } else {
            // The encode table alone decides whether the pair is built, so it is emptied when
            // either fill fails, and the next raw run tries again.
            t.WorkingEncodeLut.clear();
        }
    }
    t.LastParams->Assign(settings);
}

} // namespace develop
