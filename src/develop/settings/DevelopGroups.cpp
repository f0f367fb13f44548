/*
 * Holds the rules by which two records of a setting group count as equal, and the resets and
 * constructors that need more than member defaults. CDevelopParams::IsEqual combines these rules
 * into one answer, so a field left out of a rule can change without the settings looking changed.
 * Many fractional settings go through NearlyEqual, while switches, versions and stepped values are
 * compared exactly. Some rules skip values that another field of the same record overrides. Most
 * rules do not look at whether the group is Active before comparing the rest.
 */
#include "develop/settings/DevelopGroups.h"

#include "pimage/NearlyEqual.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace develop {

using pimage::NearlyEqual;

namespace {

// Node counts come from documents: never index past the arrays.
int usable(int count, int size)
{
    // For arrays of 16, a count of 40 gives 16 and a count of -2 gives 0.
    return std::clamp(count, 0, size);
}

// One count serves both sides, so the caller must already have found the two counts equal. Entries
// past the count are ignored, which keeps leftovers of removed nodes from making a difference. A
// count of 0 or less compares nothing and gives true.
bool nodesEqual(int count, const double* ax, const double* ay, const double* bx, const double* by, int size)
{
    const int n = usable(count, size);
    for (int i = 0; i < n; ++i)
        if (!NearlyEqual(ax[i], bx[i]) || !NearlyEqual(ay[i], by[i]))
            return false;
    return true;
}

// Lays out two nodes, (0, y0) and (1, y1), and zeroes the rest; x[0] gets its 0 from the fill. The
// arrays need at least two entries, as index 1 is written without a test.
void resetNodes(double* x, double* y, int size, double y0, double y1)
{
    std::fill(x, x + size, 0.0);
    std::fill(y, y + size, 0.0);
    x[1] = 1.0;
    y[0] = y0;
    y[1] = y1;
}

} // namespace

// Every field named here counts even when Active is 0 on both sides, so moving a slider of a
// switched-off group still reads as a change.
bool DevelopExposureSettings::IsEqual(const DevelopExposureSettings& o) const
{
    return Active == o.Active && Version == o.Version && Treatment == o.Treatment && Contrast == o.Contrast
           && BlackPoint == o.BlackPoint && WhitePoint == o.WhitePoint && Saturation == o.Saturation
           && Vibrance == o.Vibrance && Reserved4 == o.Reserved4 && Dehaze == o.Dehaze
           && NearlyEqual(Exposure, o.Exposure) && NearlyEqual(HighlightRecovery, o.HighlightRecovery)
           && NearlyEqual(FillLight, o.FillLight) && NearlyEqual(ClarityStrength, o.ClarityStrength);
}

bool DevelopWhiteBalanceSettings::IsEqual(const DevelopWhiteBalanceSettings& o) const
{
    if (Active != o.Active || Version != o.Version || AsShot != o.AsShot || Strength != o.Strength)
        return false;
    // The first test has already made AsShot the same on both sides. When it is set, Temperature
    // and Tint are ignored: 5000 and 6500 are equal with AsShot 1 and different with AsShot 0.
    return AsShot != 0 || (Temperature == o.Temperature && Tint == o.Tint);
}

void DevelopCurveSettings::Reset()
{
    Active = 0;
    Version = kGroupVersion;
    UseLegacyCameraCurve = 0;
    Reserved = 0;
    // The channels are reset in place, each by its own rule. Tone and camera curves both use this
    // record and so get the same defaults.
    for (DevelopCurveChannel& channel : Channels)
        channel.Reset();
}

bool DevelopCurveSettings::IsEqual(const DevelopCurveSettings& o) const
{
    if (Active != o.Active || Version != o.Version)
        return false;
    // The bound is a fixed 4, whereas Reset walks whatever Channels holds, so a change to the
    // number of channels has to be repeated here.
    for (int c = 0; c < 4; ++c)
        if (!Channels[c].IsEqual(o.Channels[c]))
            return false;
    return true;
}

bool DevelopColorProfileSettings::IsEqual(const DevelopColorProfileSettings& o) const
{
    return Active == o.Active && Version == o.Version && ProfileName == o.ProfileName;
}

bool IsKnownColorProfileName(const QString& name)
{
    // The whole name must match, letter case included: "prophoto.icm" or a name with a folder in
    // front gives false.
    return name == u"ProPhoto.icm" || name == u"ColorMatchRGB.icc" || name == u"AdobeRGB1998.icc"
           || name == u"sRGB Color Space Profile.icm";
}

// Saturation, brightness and hue curves each start as a level line at 0.5 from x 0 to x 1. The
// node counts are not touched here.
DevelopAdvancedHSLSettings::DevelopAdvancedHSLSettings()
{
    resetNodes(SaturationNodesX, SaturationNodesY, kCurveSize, 0.5, 0.5);
    resetNodes(BrightnessNodesX, BrightnessNodesY, kCurveSize, 0.5, 0.5);
    resetNodes(HueNodesX, HueNodesY, kCurveSize, 0.5, 0.5);
}

bool DevelopAdvancedHSLSettings::IsEqual(const DevelopAdvancedHSLSettings& o) const
{
    if (Active != o.Active || Version != o.Version)
        return false;
    // A Mode of -1 on either side matches any mode: 0 and 1 differ, but 0 and -1 go on to the
    // other fields. Equality therefore does not carry over, since 0 matches -1 and -1 matches 1
    // while 0 and 1 do not match.
    if (Mode != o.Mode && Mode != -1 && o.Mode != -1)
        return false;
    if (VerticalSaturation != o.VerticalSaturation || VerticalBrightness != o.VerticalBrightness
        || VerticalHue != o.VerticalHue)
        return false;
    if (!std::equal(std::begin(SaturationSliders), std::end(SaturationSliders), o.SaturationSliders)
        || !std::equal(std::begin(BrightnessSliders), std::end(BrightnessSliders), o.BrightnessSliders)
        || !std::equal(std::begin(HueSliders), std::end(HueSliders), o.HueSliders))
        return false;
    // This has to precede the node comparison, which is given only this record's counts. The
    // counts are compared as they stand, before any limiting, so two different counts beyond the
    // array size still make the records unequal.
    if (NumSaturationNodes != o.NumSaturationNodes || NumBrightnessNodes != o.NumBrightnessNodes
        || NumHueNodes != o.NumHueNodes)
        return false;
    return nodesEqual(NumSaturationNodes, SaturationNodesX, SaturationNodesY, o.SaturationNodesX, o.SaturationNodesY,
                      kCurveSize)
           && nodesEqual(NumBrightnessNodes, BrightnessNodesX, BrightnessNodesY, o.BrightnessNodesX,
                         o.BrightnessNodesY, kCurveSize)
           && nodesEqual(NumHueNodes, HueNodesX, HueNodesY, o.HueNodesX, o.HueNodesY, kCurveSize);
}

bool DevelopAdvancedBlackAndWhiteSettings::IsEqual(const DevelopAdvancedBlackAndWhiteSettings& o) const
{
    return Active == o.Active && Version == o.Version && TintAmount == o.TintAmount && TintHue == o.TintHue
           && std::equal(std::begin(BrightnessBandValues), std::end(BrightnessBandValues), o.BrightnessBandValues);
}

// Every entry of both curves starts at 1.0. IsEqual looks at the entries only while CurvesValid is
// 1.
DevelopLightingSettings::DevelopLightingSettings()
{
    std::fill(std::begin(BrighteningCurve), std::end(BrighteningCurve), 1.0);
    std::fill(std::begin(DarkeningCurve), std::end(DarkeningCurve), 1.0);
}

bool DevelopLightingSettings::IsEqual(const DevelopLightingSettings& o) const
{
    if (Active != o.Active || Version != o.Version || UseResponseCurves != o.UseResponseCurves)
        return false;
    if (o.Mode != -1 && CurvesValid != o.CurvesValid)
        return false;
    // With CurvesValid at 1 the curves decide and the three sliders are left out, so equal curves
    // with Shadows 10 and 30 are still equal. With any other value the sliders decide and the
    // curves are left out.
    if (CurvesValid == 1) {
        for (int i = 0; i < kCurveSize; ++i)
            if (!NearlyEqual(BrighteningCurve[i], o.BrighteningCurve[i])
                || !NearlyEqual(DarkeningCurve[i], o.DarkeningCurve[i]))
                return false;
        return true;
    }
    return NearlyEqual(Shadows, o.Shadows) && NearlyEqual(Midtones, o.Midtones)
           && NearlyEqual(Highlights, o.Highlights);
}

void DevelopSharpeningSettings::Reset(bool raw)
{
    *this = {};
    // The record is back at its member defaults by now, so raw changes just these two fields and
    // Radius, Threshold and the others keep their defaults. CDevelopParams::Reset applies the
    // stored raw settings after this, and they may replace both values.
    if (raw) {
        Active = 1;
        Amount = 75;
    }
}

bool DevelopSharpeningSettings::IsEqual(const DevelopSharpeningSettings& o) const
{
    return Active == o.Active && Version == o.Version && Amount == o.Amount && Radius == o.Radius
           && Threshold == o.Threshold && MaskAmount == o.MaskAmount && Detail == o.Detail;
}

DevelopNoiseReductionSettings::DevelopNoiseReductionSettings()
{
    pimage::SetDefaultPyramidLevels(LumaLevels, ChromaLevels);
}

// The pyramid levels filled in by the constructor take no part in the comparison.
bool DevelopNoiseReductionSettings::IsEqual(const DevelopNoiseReductionSettings& o) const
{
    return Active == o.Active && Version == o.Version && NearlyEqual(Luma, o.Luma)
           && NearlyEqual(LumaStrength, o.LumaStrength) && NearlyEqual(Color, o.Color)
           && NearlyEqual(PreserveDetail, o.PreserveDetail)
           && NearlyEqual(PreserveDetailThreshold, o.PreserveDetailThreshold);
}

// Radius counts here although NeedsStyleStage does not ask for it, so changing it with Smoothing
// and Glow at 0 still makes the records unequal.
bool DevelopSkinTuneSettings::IsEqual(const DevelopSkinTuneSettings& o) const
{
    return Active == o.Active && Version == o.Version && Smoothing == o.Smoothing && Glow == o.Glow
           && Radius == o.Radius;
}

bool DevelopChromaticAberrationSettings::IsEqual(const DevelopChromaticAberrationSettings& o) const
{
    return bActive == o.bActive && Version == o.Version && nRedCyan == o.nRedCyan && nBlueYellow == o.nBlueYellow
           && nDefringeStrength == o.nDefringeStrength && nDefringeRadius == o.nDefringeRadius
           && nDefringeColor == o.nDefringeColor;
}

// All fields are compared exactly, the distortion and TCA terms included, so the smallest change
// in a term counts.
bool AutoLensCorrectionParams::operator==(const AutoLensCorrectionParams& o) const
{
    return strCameraMaker == o.strCameraMaker && m_strCameraModel == o.m_strCameraModel
           && m_strLensMaker == o.m_strLensMaker && m_strLensModel == o.m_strLensModel
           && m_dFocalLength == o.m_dFocalLength && m_dAperture == o.m_dAperture
           && m_dFocalDistance == o.m_dFocalDistance && m_dScale == o.m_dScale && m_bFlag1 == o.m_bFlag1
           && m_bFlag2 == o.m_bFlag2 && m_eDistModel == o.m_eDistModel
           && std::equal(std::begin(m_dDistortionTerms), std::end(m_dDistortionTerms), o.m_dDistortionTerms)
           && m_bDoTCA == o.m_bDoTCA && m_eTCAModel == o.m_eTCAModel
           && std::equal(std::begin(m_dTCATerms), std::end(m_dTCATerms), o.m_dTCATerms);
}

bool DevelopLensDistortionSettings::IsEqual(const DevelopLensDistortionSettings& o) const
{
    if (bActive != o.bActive || Version != o.Version || nCorrection != o.nCorrection
        || bLegacyScaleCalculation != o.bLegacyScaleCalculation
        || bIsAutoCorrectionEnabled != o.bIsAutoCorrectionEnabled)
        return false;
    // The correction data matters only while automatic correction is on, which the test above has
    // made the same for both. With it off, records holding data for two different lenses are equal
    // if the other fields agree.
    return !bIsAutoCorrectionEnabled || AutoLensCorrection == o.AutoLensCorrection;
}

bool DevelopRotationSettings::IsEqual(const DevelopRotationSettings& o) const
{
    return Active == o.Active && Version == o.Version && Rotate90 == o.Rotate90
           && NearlyEqual(StraightenAngle, o.StraightenAngle);
}

bool DevelopPerspectiveSettings::IsEqual(const DevelopPerspectiveSettings& o) const
{
    return Active == o.Active && Version == o.Version && Vertical == o.Vertical && Horizontal == o.Horizontal
           && TrapezoidH == o.TrapezoidH && TrapezoidV == o.TrapezoidV;
}

bool DevelopVignetteSettings::IsEqual(const DevelopVignetteSettings& o) const
{
    return Active == o.Active && Version == o.Version && Radius == o.Radius && Strength == o.Strength;
}

bool DevelopPostCropVignetteSettings::IsEqual(const DevelopPostCropVignetteSettings& o) const
{
    return Active == o.Active && Version == o.Version && NearlyEqual(Strength, o.Strength)
           && NearlyEqual(Radius, o.Radius) && NearlyEqual(Feathering, o.Feathering)
           && NearlyEqual(Roundness, o.Roundness);
}

bool DevelopSoftFocusSettings::IsEqual(const DevelopSoftFocusSettings& o) const
{
    return Active == o.Active && Version == o.Version && NearlyEqual(Strength, o.Strength)
           && NearlyEqual(Brightness, o.Brightness) && NearlyEqual(Contrast, o.Contrast)
           && NearlyEqual(TonalWidth, o.TonalWidth);
}

bool DevelopStyleSettings::IsEqual(const DevelopStyleSettings& o) const
{
    // The values of a look count even while its Enable field is 0: a new AddColorColor with
    // EnableAddColor 0 makes the records unequal.
    return Active == o.Active && Version == o.Version && NearlyEqual(CrossProcessStrength, o.CrossProcessStrength)
           && EnablePhotoEffect == o.EnablePhotoEffect && PhotoEffectOpacity == o.PhotoEffectOpacity
           && PhotoEffectBlendMode == o.PhotoEffectBlendMode && PhotoEffect == o.PhotoEffect
           && EnableAddColor == o.EnableAddColor && AddColorOpacity == o.AddColorOpacity
           && AddColorBlendMode == o.AddColorBlendMode && AddColorColor == o.AddColorColor
           && EnableGradientMap == o.EnableGradientMap && GradientMapOpacity == o.GradientMapOpacity
           && GradientMapBlendMode == o.GradientMapBlendMode && GradientMapColorDark == o.GradientMapColorDark
           && GradientMapColorLight == o.GradientMapColorLight;
}

bool DevelopCropSettings::IsEqual(const DevelopCropSettings& o) const
{
    if (Active != o.Active || Version != o.Version || Automatic != o.Automatic
        || ProportionConstrained != o.ProportionConstrained
        || ProportionConstrainedOriginal != o.ProportionConstrainedOriginal
        || ProportionOrientation != o.ProportionOrientation)
        return false;
    if (!NearlyEqual(Left, o.Left) || !NearlyEqual(Top, o.Top) || !NearlyEqual(Right, o.Right)
        || !NearlyEqual(Bottom, o.Bottom))
        return false;
    // With ProportionConstrainedOriginal set, the stored proportion is ignored, so 3:2 and 4:3 are
    // equal. Otherwise the two numbers are compared and not their ratio, so 3:2 and 6:4 differ.
    return ProportionConstrainedOriginal != 0 || (ProportionNum == o.ProportionNum && ProportionDen == o.ProportionDen);
}

bool DevelopRedEyeSettings::IsEqual(const DevelopRedEyeSettings& o) const
{
    // The number of positions must agree before the loop, which indexes the other record by this
    // one's count.
    if (Active != o.Active || Version != o.Version || EyePositions.size() != o.EyePositions.size())
        return false;
    // Positions are compared pairwise in stored order, so the same eyes in another order are
    // unequal. Each coordinate may be off by up to 0.001: 0.5 and 0.5008 match, 0.5 and 0.502 do
    // not. The negated <= also makes a not-a-number coordinate count as different, which a plain >
    // would let through.
    for (std::size_t i = 0; i < EyePositions.size(); ++i)
        if (!(std::fabs(EyePositions[i].x - o.EyePositions[i].x) <= 0.001)
            || !(std::fabs(EyePositions[i].y - o.EyePositions[i].y) <= 0.001))
            return false;
    return EyeSizes == o.EyeSizes && EyeDarkeningAmounts == o.EyeDarkeningAmounts;
}

bool DevelopCloneHealSettings::IsEqual(const DevelopCloneHealSettings& o) const
{
    return Active == o.Active && Strokes == o.Strokes;
}

bool DevelopSplitToneSettings::IsEqual(const DevelopSplitToneSettings& o) const
{
    // Balance counts even while both saturations are 0, so moving it alone still reads as a
    // change.
    return ShadowsHue == o.ShadowsHue && ShadowsSaturation == o.ShadowsSaturation && HighlightsHue == o.HighlightsHue
           && HighlightsSaturation == o.HighlightsSaturation && Balance == o.Balance && Version == o.Version
           && Active == o.Active;
}

} // namespace develop
