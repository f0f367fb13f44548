/*
 * Checks that a settings document read by ReadDevelopSettings fills the right fields of
 * CDevelopParams, and that IsEqual compares two records by each group's own rules. One table of
 * keys, built by keyIndex, drives three of the tests: documentOf turns it into a single large
 * document, while the other loops build small documents around one key at a time. The defaults
 * test also uses that large document, to fill a record before resetting it. The last test skips
 * documents and sets fields directly on the group types. New keys belong in the table, with a
 * value that differs from the default.
 */
#include "DevelopTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace develop;

namespace {

// The key index of the settings document as data: each key with its item
// type, a non-default value, the field it fills and whether the group's
// equality looks at that field when only it changes.
struct Key {
    // Not owned by the row. It points either at a string literal or into one of the static name
    // lists in keyIndex, so the row can be copied freely as long as those lists keep their strings
    // in place.
    const char* key;
    const char* type;
    // Written into the document as it stands. Array types put the element count first, so "2 5 6"
    // is two elements, 5 and 6.
    const char* text;
    // Returns a double whatever the field's type, so one numeric check serves every row. Strings
    // go through name(), containers through their size or one element, and some accessors fold two
    // fields into one number.
    std::function<double(const CDevelopParams&)> field;
    // What the accessor returns once the key has been read. It must not be what a fresh record
    // gives, or the row would pass even if the key were ignored; the first test checks this.
    double expected;
    // False means the records stay equal when this key alone is set, on top of what addCompanions
    // supplies. WhiteBalance.Temperature is such a case: 6500 is read into its field, but AsShot
    // is still 1 and keeps the temperature out of the comparison.
    bool compared = true;
};

// Maps a string field onto the numeric check: 1 on an exact, case-sensitive match, otherwise 0.
// Rows using it therefore expect 1, and the default string must differ from the expected one.
double name(const QString& text, const char* expected)
{
    return text == QLatin1String(expected) ? 1 : 0;
}

// Builds the table anew on each call: first the literal rows, then generated rows for the two
// curve groups and the six adjustment sets. The accessors hold no record, so the same rows can be
// applied to a fresh record and to one that was read. The names of generated keys live in static
// lists that grow with every call, which limits how often this may run in one process.
std::vector<Key> keyIndex()
{
    using P = const CDevelopParams&;
    // Array rows look at one element, picked so that a shifted index or a lost count shows up: "8
    // 1 2 3 4 5 6 7 9" must leave 9 at index 7. The NodesX rows fold the node count in as well: "3
    // 0 0.4 1" gives 0.4 * 10 + 3 = 7, and "4 0 0.2 0.6 1" gives 0.6 * 10 + 4 = 10. Accessors into
    // the red eye and stroke lists return 0 when the list is empty, because they also run on a
    // fresh record, where indexing would be out of range.
    std::vector<Key> keys = {
        {"Exposure.Active", "int", "1", [](P p) { return p.m_pExposure->Active; }, 1},
        {"Exposure.Treatment", "int", "2", [](P p) { return p.m_pExposure->Treatment; }, 2},
        {"Exposure.Exposure", "float", "0.5", [](P p) { return p.m_pExposure->Exposure; }, 0.5},
        {"Exposure.HighlightRecovery", "float", "0.25", [](P p) { return p.m_pExposure->HighlightRecovery; }, 0.25},
        {"Exposure.FillLight", "float", "0.75", [](P p) { return p.m_pExposure->FillLight; }, 0.75},
        {"Exposure.Contrast", "int", "-7", [](P p) { return p.m_pExposure->Contrast; }, -7},
        {"Exposure.Saturation", "int", "8", [](P p) { return p.m_pExposure->Saturation; }, 8},
        {"Exposure.Dehaze", "int", "9", [](P p) { return p.m_pExposure->Dehaze; }, 9},
        {"Exposure.Vibrance", "int", "10", [](P p) { return p.m_pExposure->Vibrance; }, 10},
        {"Exposure.ClarityStrength", "float", "1.5", [](P p) { return p.m_pExposure->ClarityStrength; }, 1.5},
        {"WhiteBalance.Active", "int", "1", [](P p) { return p.m_pWhiteBalance->Active; }, 1},
        {"WhiteBalance.AsShot", "int", "0", [](P p) { return p.m_pWhiteBalance->AsShot; }, 0},
        {"WhiteBalance.Temperature", "int", "6500", [](P p) { return p.m_pWhiteBalance->Temperature; }, 6500, false},
        {"WhiteBalance.Tint", "int", "12", [](P p) { return p.m_pWhiteBalance->Tint; }, 12, false},
        {"WhiteBalance.Strength", "int", "80", [](P p) { return p.m_pWhiteBalance->Strength; }, 80},
        {"ColorProfile.ProfileName", "string", "AdobeRGB1998.icc",
         [](P p) { return name(p.m_pColorProfile->ProfileName, "AdobeRGB1998.icc"); }, 1},
        {"ColorProfile.Active", "int", "1", [](P p) { return p.m_pColorProfile->Active; }, 1},
        {"AdvancedHSL.Active", "int", "1", [](P p) { return p.m_pAdvancedHSL->Active; }, 1},
        {"AdvancedHSL.Mode", "int", "2", [](P p) { return p.m_pAdvancedHSL->Mode; }, 2, false},
        {"AdvancedHSL.SaturationCurve", "int-array", "2 5 6",
         [](P p) { return p.m_pAdvancedHSL->SaturationCurve[1]; }, 6, false},
        {"AdvancedHSL.BrightnessCurve", "int-array", "1 7",
         [](P p) { return p.m_pAdvancedHSL->BrightnessCurve[0]; }, 7, false},
        {"AdvancedHSL.HueCurve", "int-array", "1 8", [](P p) { return p.m_pAdvancedHSL->HueCurve[0]; }, 8, false},
        {"AdvancedHSL.SaturationSliders", "int-array", "8 1 2 3 4 5 6 7 9",
         [](P p) { return p.m_pAdvancedHSL->SaturationSliders[7]; }, 9},
        {"AdvancedHSL.BrightnessSliders", "int-array", "2 0 -3",
         [](P p) { return p.m_pAdvancedHSL->BrightnessSliders[1]; }, -3},
        {"AdvancedHSL.HueSliders", "int-array", "1 4", [](P p) { return p.m_pAdvancedHSL->HueSliders[0]; }, 4},
        {"AdvancedHSL.SaturationNodesX", "float-array", "3 0 0.5 1",
         [](P p) { return p.m_pAdvancedHSL->SaturationNodesX[1] * 10 + p.m_pAdvancedHSL->NumSaturationNodes; }, 8},
        {"AdvancedHSL.SaturationNodesY", "float-array", "3 0.25 0.75 0.5",
         [](P p) { return p.m_pAdvancedHSL->SaturationNodesY[0]; }, 0.25},
        {"AdvancedHSL.BrightnessNodesX", "float-array", "3 0 0.4 1",
         [](P p) { return p.m_pAdvancedHSL->BrightnessNodesX[1] * 10 + p.m_pAdvancedHSL->NumBrightnessNodes; }, 7},
        {"AdvancedHSL.BrightnessNodesY", "float-array", "3 0.1 0.9 0.5",
         [](P p) { return p.m_pAdvancedHSL->BrightnessNodesY[1]; }, 0.9},
        {"AdvancedHSL.HueNodesX", "float-array", "4 0 0.2 0.6 1",
         [](P p) { return p.m_pAdvancedHSL->HueNodesX[2] * 10 + p.m_pAdvancedHSL->NumHueNodes; }, 10},
        {"AdvancedHSL.HueNodesY", "float-array", "4 0.3 0.3 0.3 0.3", [](P p) { return p.m_pAdvancedHSL->HueNodesY[0]; },
         0.3},
        {"AdvancedHSL.VerticalSaturation", "int", "3", [](P p) { return p.m_pAdvancedHSL->VerticalSaturation; }, 3},
        {"AdvancedHSL.VerticalBrightness", "int", "4", [](P p) { return p.m_pAdvancedHSL->VerticalBrightness; }, 4},
        {"AdvancedHSL.VerticalHue", "int", "5", [](P p) { return p.m_pAdvancedHSL->VerticalHue; }, 5},
        {"AdvancedBlackAndWhite.Active", "int", "1", [](P p) { return p.m_pAdvancedBlackAndWhite->Active; }, 1},
        {"AdvancedBlackAndWhite.BrightnessBandValues", "int-array", "8 1 2 3 4 5 6 7 8",
         [](P p) { return p.m_pAdvancedBlackAndWhite->BrightnessBandValues[7]; }, 8},
        {"AdvancedBlackAndWhite.TintAmount", "int", "20", [](P p) { return p.m_pAdvancedBlackAndWhite->TintAmount; },
         20},
        {"AdvancedBlackAndWhite.TintHue", "int", "30", [](P p) { return p.m_pAdvancedBlackAndWhite->TintHue; }, 30},
        {"Lighting.Active", "int", "1", [](P p) { return p.m_pLighting->Active; }, 1},
        {"Lighting.Mode", "int", "2", [](P p) { return p.m_pLighting->Mode; }, 2, false},
        {"Lighting.Simple.Shadows", "float", "0.1", [](P p) { return p.m_pLighting->Shadows; }, 0.1, false},
        {"Lighting.Simple.Midtones", "float", "0.2", [](P p) { return p.m_pLighting->Midtones; }, 0.2, false},
        {"Lighting.Simple.Highlights", "float", "0.3", [](P p) { return p.m_pLighting->Highlights; }, 0.3, false},
        {"Lighting.Tonvari.Brightening", "float", "0.4", [](P p) { return p.m_pLighting->TonvariBrightening; }, 0.4,
         false},
        {"Lighting.Tonvari.Darkening", "float", "0.5", [](P p) { return p.m_pLighting->TonvariDarkening; }, 0.5,
         false},
        {"Lighting.Tonvari.IsAutoBrightenCurve", "int", "0",
         [](P p) { return p.m_pLighting->TonvariIsAutoBrightenCurve; }, 0, false},
        {"Lighting.Tonvari.IsAutoDarkenCurve", "int", "0", [](P p) { return p.m_pLighting->TonvariIsAutoDarkenCurve; },
         0, false},
        {"Lighting.Advanced.IsAutoBrightenCurve", "int", "0",
         [](P p) { return p.m_pLighting->AdvancedIsAutoBrightenCurve; }, 0, false},
        {"Lighting.Advanced.IsAutoDarkenCurve", "int", "0",
         [](P p) { return p.m_pLighting->AdvancedIsAutoDarkenCurve; }, 0, false},
        {"Lighting.Advanced.BrighteningComp", "float", "0.6", [](P p) { return p.m_pLighting->BrighteningComp; }, 0.6,
         false},
        {"Lighting.Advanced.DarkeningComp", "float", "0.7", [](P p) { return p.m_pLighting->DarkeningComp; }, 0.7,
         false},
        {"Lighting.Advanced.BrighteningAmp", "float", "1.1", [](P p) { return p.m_pLighting->BrighteningAmp; }, 1.1,
         false},
        {"Lighting.Advanced.DarkeningAmp", "float", "1.2", [](P p) { return p.m_pLighting->DarkeningAmp; }, 1.2,
         false},
        {"SplitTone.Active", "int", "1", [](P p) { return p.m_pSplitTone->Active; }, 1},
        {"SplitTone.HighlightsHue", "int", "11", [](P p) { return p.m_pSplitTone->HighlightsHue; }, 11},
        {"SplitTone.HighlightsSaturation", "int", "12", [](P p) { return p.m_pSplitTone->HighlightsSaturation; }, 12},
        {"SplitTone.ShadowsHue", "int", "13", [](P p) { return p.m_pSplitTone->ShadowsHue; }, 13},
        {"SplitTone.ShadowsSaturation", "int", "14", [](P p) { return p.m_pSplitTone->ShadowsSaturation; }, 14},
        {"SplitTone.Balance", "int", "-15", [](P p) { return p.m_pSplitTone->Balance; }, -15},
        {"Sharpening.Active", "int", "1", [](P p) { return p.m_pSharpening->Active; }, 1},
        {"Sharpening.Amount", "int", "60", [](P p) { return p.m_pSharpening->Amount; }, 60},
        {"Sharpening.Radius", "int", "3", [](P p) { return p.m_pSharpening->Radius; }, 3},
        {"Sharpening.Threshold", "int", "4", [](P p) { return p.m_pSharpening->Threshold; }, 4},
        {"Sharpening.MaskAmount", "int", "5", [](P p) { return p.m_pSharpening->MaskAmount; }, 5},
        {"Sharpening.Detail", "int", "70", [](P p) { return p.m_pSharpening->Detail; }, 70},
        {"NoiseReduction.Active", "int", "1", [](P p) { return p.m_pNoiseReduction->Active; }, 1},
        {"NoiseReduction.Luma", "float", "0.4", [](P p) { return p.m_pNoiseReduction->Luma; }, 0.4},
        {"NoiseReduction.LumaStrength", "float", "0.3", [](P p) { return p.m_pNoiseReduction->LumaStrength; }, 0.3},
        {"NoiseReduction.Color", "float", "0.2", [](P p) { return p.m_pNoiseReduction->Color; }, 0.2},
        {"NoiseReduction.PreserveDetail", "float", "0.1", [](P p) { return p.m_pNoiseReduction->PreserveDetail; },
         0.1},
        {"NoiseReduction.PreserveDetailThreshold", "float", "0.6",
         [](P p) { return p.m_pNoiseReduction->PreserveDetailThreshold; }, 0.6},
        {"SkinTune.Active", "int", "1", [](P p) { return p.m_pSkinTune->Active; }, 1},
        {"SkinTune.Smoothing", "int", "20", [](P p) { return p.m_pSkinTune->Smoothing; }, 20},
        {"SkinTune.Glow", "int", "30", [](P p) { return p.m_pSkinTune->Glow; }, 30},
        {"SkinTune.Radius", "int", "40", [](P p) { return p.m_pSkinTune->Radius; }, 40},
        {"ChromaticAberration.bActive", "int", "1", [](P p) { return p.m_pChromaticAberration->bActive; }, 1},
        {"ChromaticAberration.nRedCyan", "int", "2", [](P p) { return p.m_pChromaticAberration->nRedCyan; }, 2},
        {"ChromaticAberration.nBlueYellow", "int", "3", [](P p) { return p.m_pChromaticAberration->nBlueYellow; }, 3},
        {"ChromaticAberration.nDefringeStrength", "int", "4",
         [](P p) { return p.m_pChromaticAberration->nDefringeStrength; }, 4},
        {"ChromaticAberration.nDefringeRadius", "int", "5",
         [](P p) { return p.m_pChromaticAberration->nDefringeRadius; }, 5},
        {"ChromaticAberration.nDefringeColor", "int", "6",
         [](P p) { return p.m_pChromaticAberration->nDefringeColor; }, 6},
        {"LensDistortion.bActive", "int", "1", [](P p) { return p.m_pLensDistortion->bActive; }, 1},
        {"LensDistortion.nCorrection", "int", "7", [](P p) { return p.m_pLensDistortion->nCorrection; }, 7},
        {"LensDistortion.bLegacyScaleCalculation", "int", "1",
         [](P p) { return p.m_pLensDistortion->bLegacyScaleCalculation; }, 1},
        {"LensDistortion.bIsAutoCorrectionEnabled", "int", "1",
         [](P p) { return p.m_pLensDistortion->bIsAutoCorrectionEnabled; }, 1},
        {"Rotation.Active", "int", "1", [](P p) { return p.m_pRotation->Active; }, 1},
        {"Rotation.Rotate90", "int", "-1", [](P p) { return p.m_pRotation->Rotate90; }, -1},
        {"Rotation.StraightenAngle", "float", "2.5", [](P p) { return p.m_pRotation->StraightenAngle; }, 2.5},
        {"Perspective.Active", "int", "1", [](P p) { return p.m_pPerspective->Active; }, 1},
        {"Perspective.Vertical", "int", "2", [](P p) { return p.m_pPerspective->Vertical; }, 2},
        {"Perspective.Horizontal", "int", "3", [](P p) { return p.m_pPerspective->Horizontal; }, 3},
        {"Perspective.TrapezoidH", "int", "4", [](P p) { return p.m_pPerspective->TrapezoidH; }, 4},
        {"Perspective.TrapezoidV", "int", "5", [](P p) { return p.m_pPerspective->TrapezoidV; }, 5},
        {"Vignette.Active", "int", "1", [](P p) { return p.m_pVignette->Active; }, 1},
        {"Vignette.Radius", "int", "20", [](P p) { return p.m_pVignette->Radius; }, 20},
        {"Vignette.Strength", "int", "-30", [](P p) { return p.m_pVignette->Strength; }, -30},
        {"PostCropVignette.Active", "int", "1", [](P p) { return p.m_pPostCropVignette->Active; }, 1},
        {"PostCropVignette.Strength", "float", "0.1", [](P p) { return p.m_pPostCropVignette->Strength; }, 0.1},
        {"PostCropVignette.Radius", "float", "0.2", [](P p) { return p.m_pPostCropVignette->Radius; }, 0.2},
        {"PostCropVignette.Feathering", "float", "0.3", [](P p) { return p.m_pPostCropVignette->Feathering; }, 0.3},
        {"PostCropVignette.Roundness", "float", "0.4", [](P p) { return p.m_pPostCropVignette->Roundness; }, 0.4},
        {"SoftFocus.Active", "int", "1", [](P p) { return p.m_pSoftFocus->Active; }, 1},
        {"SoftFocus.Strength", "float", "0.1", [](P p) { return p.m_pSoftFocus->Strength; }, 0.1},
        {"SoftFocus.Brightness", "float", "0.2", [](P p) { return p.m_pSoftFocus->Brightness; }, 0.2},
        {"SoftFocus.Contrast", "float", "0.3", [](P p) { return p.m_pSoftFocus->Contrast; }, 0.3},
        {"SoftFocus.TonalWidth", "float", "0.4", [](P p) { return p.m_pSoftFocus->TonalWidth; }, 0.4},
        {"Style.Active", "int", "1", [](P p) { return p.m_pStyle->Active; }, 1},
        {"Style.CrossProcessStrength", "float", "0.5", [](P p) { return p.m_pStyle->CrossProcessStrength; }, 0.5},
        {"Style.EnablePhotoEffect", "int", "1", [](P p) { return p.m_pStyle->EnablePhotoEffect; }, 1},
        {"Style.PhotoEffectOpacity", "int", "50", [](P p) { return p.m_pStyle->PhotoEffectOpacity; }, 50},
        {"Style.PhotoEffectBlendMode", "int", "3", [](P p) { return p.m_pStyle->PhotoEffectBlendMode; }, 3},
        {"Style.PhotoEffect", "int", "4", [](P p) { return p.m_pStyle->PhotoEffect; }, 4},
        {"Style.EnableAddColor", "int", "1", [](P p) { return p.m_pStyle->EnableAddColor; }, 1},
        {"Style.AddColorOpacity", "int", "40", [](P p) { return p.m_pStyle->AddColorOpacity; }, 40},
        {"Style.AddColorBlendMode", "int", "5", [](P p) { return p.m_pStyle->AddColorBlendMode; }, 5},
        {"Style.AddColorColor", "int", "255", [](P p) { return p.m_pStyle->AddColorColor; }, 255},
        {"Style.EnableGradientMap", "int", "1", [](P p) { return p.m_pStyle->EnableGradientMap; }, 1},
        {"Style.GradientMapOpacity", "int", "30", [](P p) { return p.m_pStyle->GradientMapOpacity; }, 30},
        {"Style.GradientMapBlendMode", "int", "6", [](P p) { return p.m_pStyle->GradientMapBlendMode; }, 6},
        {"Style.GradientMapColorDark", "int", "16", [](P p) { return p.m_pStyle->GradientMapColorDark; }, 16},
        {"Style.GradientMapColorLight", "int", "17", [](P p) { return p.m_pStyle->GradientMapColorLight; }, 17},
        {"Crop.Active", "int", "1", [](P p) { return p.m_pCrop->Active; }, 1},
        {"Crop.Automatic", "int", "0", [](P p) { return p.m_pCrop->Automatic; }, 0},
        {"Crop.Left", "float", "0.1", [](P p) { return p.m_pCrop->Left; }, 0.1},
        {"Crop.Top", "float", "0.2", [](P p) { return p.m_pCrop->Top; }, 0.2},
        {"Crop.Right", "float", "0.8", [](P p) { return p.m_pCrop->Right; }, 0.8},
        {"Crop.Bottom", "float", "0.9", [](P p) { return p.m_pCrop->Bottom; }, 0.9},
        {"Crop.ProportionConstrained", "int", "0", [](P p) { return p.m_pCrop->ProportionConstrained; }, 0},
        {"Crop.ProportionConstrainedOriginal", "int", "0",
         [](P p) { return p.m_pCrop->ProportionConstrainedOriginal; }, 0},
        {"Crop.ProportionOrientation", "int", "1", [](P p) { return p.m_pCrop->ProportionOrientation; }, 1},
        {"Crop.ProportionNum", "int", "3", [](P p) { return p.m_pCrop->ProportionNum; }, 3, false},
        {"Crop.ProportionDen", "int", "2", [](P p) { return p.m_pCrop->ProportionDen; }, 2, false},
        {"RedEye.Active", "int", "1", [](P p) { return p.m_pRedEye->Active; }, 1},
        {"CloneHeal.Active", "int", "1", [](P p) { return p.m_pCloneHeal->Active; }, 1},
        {"Platform", "string", "Mac", [](P p) { return p.m_platform; }, 0},
        {"SkinTune.Version", "int", "4", [](P p) { return p.m_pSkinTune->Version; }, 4, false}, // read with the group only
        // Read only with one of the group's counting keys, compared only with
        // automatic correction on.
        {"LensDistortion.AutoLensCorrectionParams.strCameraMaker", "string", "Maker",
         [](P p) { return name(p.m_pLensDistortion->AutoLensCorrection.strCameraMaker, "Maker"); }, 1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_strCameraModel", "string", "Body",
         [](P p) { return name(p.m_pLensDistortion->AutoLensCorrection.m_strCameraModel, "Body"); }, 1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_strLensMaker", "string", "Glass",
         [](P p) { return name(p.m_pLensDistortion->AutoLensCorrection.m_strLensMaker, "Glass"); }, 1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_strLensModel", "string", "Zoom",
         [](P p) { return name(p.m_pLensDistortion->AutoLensCorrection.m_strLensModel, "Zoom"); }, 1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dFocalLength", "float", "50",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dFocalLength; }, 50, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dAperture", "float", "2.8",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dAperture; }, 2.8, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dFocalDistance", "float", "3",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dFocalDistance; }, 3, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dScale", "float", "1.1",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dScale; }, 1.1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_eDistModel", "int", "2",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_eDistModel; }, 2, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dDistortionTerms[2]", "float", "0.01",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dDistortionTerms[2]; }, 0.01, false},
        {"LensDistortion.AutoLensCorrectionParams.m_bDoTCA", "int", "1",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_bDoTCA ? 1 : 0; }, 1, false},
        {"LensDistortion.AutoLensCorrectionParams.m_eTCAModel", "int", "3",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_eTCAModel; }, 3, false},
        {"LensDistortion.AutoLensCorrectionParams.m_dTCATerms[5]", "float", "0.02",
         [](P p) { return p.m_pLensDistortion->AutoLensCorrection.m_dTCATerms[5]; }, 0.02, false},
        {"Lighting.Tonvari.NumEQPoints", "int", "2", [](P p) { return p.m_pLighting->NumEQPoints; }, 2, false},
        {"Lighting.Tonvari.BrighteningEQPoints", "float-array", "2 0.5 0.75",
         [](P p) { return p.m_pLighting->BrighteningEQPoints[1]; }, 0.75, false},
        {"Lighting.Tonvari.DarkeningEQPoints", "float-array", "2 0.25 0.5",
         [](P p) { return p.m_pLighting->DarkeningEQPoints[0]; }, 0.25, false},
        {"RedEye.EyeCount", "int", "1", [](P p) { return double(p.m_pRedEye->EyePositions.size()); }, 1, false},
        {"RedEye.EyePositionsX", "float-array", "1 0.4",
         [](P p) { return p.m_pRedEye->EyePositions.empty() ? 0 : p.m_pRedEye->EyePositions[0].x; }, 0.4, false},
        {"RedEye.EyePositionsY", "float-array", "1 0.6",
         [](P p) { return p.m_pRedEye->EyePositions.empty() ? 0 : p.m_pRedEye->EyePositions[0].y; }, 0.6, false},
        {"RedEye.EyeSizes", "float-array", "1 0.05",
         [](P p) { return p.m_pRedEye->EyeSizes.empty() ? 0 : p.m_pRedEye->EyeSizes[0]; }, 0.05, false},
        {"RedEye.EyeDarkeningAmounts", "float-array", "1 0.7",
         [](P p) { return p.m_pRedEye->EyeDarkeningAmounts.empty() ? 0 : p.m_pRedEye->EyeDarkeningAmounts[0]; }, 0.7,
         false},
        {"CloneHealBrushes.NumStrokes", "int", "1", [](P p) { return double(p.m_pCloneHeal->Strokes.size()); }, 1,
         false},
        {"CloneHealBrushes.[0]", "string", "heal",
         [](P p) { return p.m_pCloneHeal->Strokes.empty() ? 0 : name(p.m_pCloneHeal->Strokes[0], "heal"); }, 1, false},
    };
    // The curve groups: every channel key of both forms read into their record.
    static const char* const channels[4] = {"RGB", "R", "G", "B"};
    for (const char* prefix : {"ToneCurves", "BrightnessContrastCurves"}) {
        // The first letter is enough to tell the two prefixes apart. A third prefix starting with
        // T would need a real comparison.
        const bool tone = prefix[0] == 'T';
        // ToneCurves keys fill m_pToneCurves, BrightnessContrastCurves keys fill m_pCameraCurves.
        // The flag is captured by value, and the accessors below copy this lambda, because they
        // are stored in the table and outlive the loop iteration.
        auto record = [tone](P p) -> const DevelopCurveSettings& { return tone ? *p.m_pToneCurves : *p.m_pCameraCurves; };
        // Gives the generated names a lifetime beyond this function, since a row holds only a char
        // pointer. The list is shared by both prefixes and by all calls.
        static std::vector<std::string> names;
        auto keep = [](std::string s) { names.push_back(std::move(s)); return names.back().c_str(); };
        // The list must not reallocate: moving a short string can move its characters and leave
        // earlier rows with dangling pointers. Each prefix adds 1 + 4 * 5 = 21 names, so a call
        // adds 42 and the four tests that call keyIndex once each reach 168 of the 200. Raise the
        // number when adding keys or callers.
        names.reserve(200);
        keys.push_back({keep(std::string(prefix) + ".Active"), "int", "1", [record](P p) { return record(p).Active; }, 1});
        // The index c is also the position in Channels, so the order of the names array matters:
        // RGB is 0, R is 1, G is 2 and B is 3.
        for (int c = 0; c < 4; ++c) {
            const std::string k = std::string(prefix) + "." + channels[c];
            // Checks the middle node and the node count together: 0.5 * 10 + 3 = 8. A curve whose
            // nodes arrive but whose count does not would give another number.
            keys.push_back({keep(k + "NodesX"), "float-array", "3 0 0.5 1",
                            [record, c](P p) { return record(p).Channels[c].x[1] * 10 + record(p).Channels[c].nodeCount; },
                            8});
            keys.push_back({keep(k + "NodesY"), "float-array", "3 0 0.25 1",
                            [record, c](P p) { return record(p).Channels[c].y[1]; }, 0.25});
            keys.push_back({keep(k + "Gamma"), "float", "1.25",
                            [record, c](P p) { return record(p).Channels[c].gamma; }, 1.25});
            keys.push_back({keep(k + "BlackPoint"), "int", "5",
                            [record, c](P p) { return record(p).Channels[c].blackPoint; }, 5});
            keys.push_back({keep(k + "WhitePoint"), "int", "250",
                            [record, c](P p) { return record(p).Channels[c].whitePoint; }, 250});
        }
        // Only the camera curve group has this key. The name is a literal, so it needs no place in
        // the static list.
        if (!tone)
            keys.push_back({"BrightnessContrastCurves.UseLegacyCameraCurve", "int", "1",
                            [](P p) { return p.m_pCameraCurves->UseLegacyCameraCurve; }, 1, false});
    }
    // The local adjustment sets: set keys, and the keys of area 2 with its
    // second stroke.
    for (const char* prefix : {"TuningBrushes", "TuningGradients", "TuningRadialGradients", "DetailBrushes",
                               "DetailGradients", "DetailRadialGradients"}) {
        // A second list, separate from the one for the curves because it is a static of this loop
        // body. Its strings must outlive the rows in the same way.
        static std::vector<std::string> names;
        // Room is counted over the whole process. A tuning set adds 10 names and a detail set 6,
        // with one more for each radial set, so a call adds 31 + 19 = 50. The four tests calling
        // keyIndex once each fill the 200 exactly; one more key or caller needs a larger number
        // here, or a reallocation would invalidate names already handed out.
        names.reserve(200);
        auto keep = [](std::string s) { names.push_back(std::move(s)); return names.back().c_str(); };
        const std::string set(prefix);
        // Finds the set that belongs to the prefix inside whichever record the accessor is given.
        // The prefix is captured as a copy because the lambda lives on in the table, and the
        // result refers to a set inside the record, so it is valid only as long as that record.
        auto maskSet = [set](P p) -> const pimage::CAdjustmentMaskSet& {
            std::vector<pimage::CAdjustmentMaskSet*> sets;
            // CollectMaskSets is called through a non-const reference, hence the cast. The records
            // handed to the accessors in these tests are not const objects themselves, so casting
            // the const away is well defined.
            const_cast<CDevelopParams&>(p).CollectMaskSets(&sets);
            // The names must stand in the sequence in which CollectMaskSets delivers the sets, as
            // the position found here indexes its result. Swapping two entries would make rows
            // read the wrong set.
            static const char* const order[] = {"TuningBrushes",   "TuningGradients", "TuningRadialGradients",
                                                "DetailBrushes",   "DetailGradients", "DetailRadialGradients"};
            for (int i = 0; i < 6; ++i)
                if (set == order[i])
                    return *sets[std::size_t(i)];
            // Not reached for the six prefixes of the loop, which are all in the order list; it
            // gives the lambda a return on every path.
            return *sets[0];
        };
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The two flags are independent: DetailRadialGradients is radial but not tuning, and
        // gets Feathering and Sharpness.
        const bool tuning = set.rfind("Tuning", 0) == 0, radial = set.find("Radial") != std::string::npos;
        // The switch of the whole set takes part in the comparison, unlike the area keys below,
        // where one key set alone leaves the records equal.
        keys.push_back({keep(set + ".Active"), "int", "1", [maskSet](P p) { return maskSet(p).Active; }, 1});
        // The number in brackets is the zero-based index into Items, so these keys fill the third
        // area.
        const std::string area = set + ".[2]";
        keys.push_back({keep(area + ".Enabled"), "int", "1", [maskSet](P p) { return maskSet(p).Items[2].Enabled; }, 1,
                        false});
        keys.push_back({keep(area + ".Active"), "int", "1", [maskSet](P p) { return maskSet(p).Items[2].Active; }, 1,
                        false});
        // The document announces two strokes but supplies only the one with index 1. The expected
        // size is 1, so the list holds the strokes actually found, not the announced number.
        keys.push_back({keep(area + ".NumStrokes"), "int", "2",
                        [maskSet](P p) { return double(maskSet(p).Items[2].Strokes.size()); }, 1, false});
        // The area and stroke indexes follow each other without a dot, so the key is built from
        // the set name, for example "TuningBrushes.[2][1]". Stroke 1 ends up at Strokes[0] because
        // stroke 0 is absent. An empty list yields 0, which is what a fresh record needs.
        keys.push_back({keep(set + ".[2][1]"), "string", "stroke",
                        [maskSet](P p) {
                            const auto& s = maskSet(p).Items[2].Strokes;
                            return s.empty() ? 0 : name(s[0], "stroke");
                        },
                        1, false});
        if (radial)
            keys.push_back({keep(area + ".Feathering"), "int", "60",
                            [maskSet](P p) { return maskSet(p).Items[2].Feathering; }, 60, false});
        // The two families carry different amounts: tuning areas have the tonal ones, detail areas
        // only Sharpness.
        if (tuning) {
            keys.push_back({keep(area + ".Exposure"), "float", "0.5",
                            [maskSet](P p) { return maskSet(p).Items[2].Exposure; }, 0.5, false});
            keys.push_back({keep(area + ".FillLight"), "float", "0.25",
                            [maskSet](P p) { return maskSet(p).Items[2].FillLight; }, 0.25, false});
            keys.push_back({keep(area + ".Contrast"), "int", "3",
                            [maskSet](P p) { return maskSet(p).Items[2].Contrast; }, 3, false});
            keys.push_back({keep(area + ".Saturation"), "int", "4",
                            [maskSet](P p) { return maskSet(p).Items[2].Saturation; }, 4, false});
            keys.push_back({keep(area + ".Clarity"), "int", "5",
                            [maskSet](P p) { return maskSet(p).Items[2].Clarity; }, 5, false});
        } else {
            keys.push_back({keep(area + ".Sharpness"), "int", "-6",
                            [maskSet](P p) { return maskSet(p).Items[2].Sharpness; }, -6, false});
        }
    }
    return keys;
}

// Puts all rows into one document in table order. Read this way, keys that depend on others in
// their group find them, such as the eye positions with EyeCount, which single-key documents
// cannot offer.
QString documentOf(const std::vector<Key>& keys)
{
    SettingsDocument d;
    for (const Key& k : keys)
        d.add(k.type, QLatin1String(k.key), QLatin1String(k.text));
    return d.text();
}

TEST(DevelopGroups, EveryKeyOfTheIndexFillsItsField)
{
    const std::vector<Key> keys = keyIndex();
    CDevelopParams fresh;
    // Guards the table itself: if an expected value equalled the default, the check after reading
    // would prove nothing. The accessors run here on empty lists and unset strings.
    for (const Key& k : keys)
        EXPECT_NE(k.field(fresh), k.expected) << k.key << ": the value must differ from the default";
    CDevelopParams read;
    DevelopGroupFlags flags;
    // An assertion that ends the test, because after a failed read each row below would only
    // report the same failure again.
    ASSERT_TRUE(ReadDevelopSettings(documentOf(keys), &read, &flags));
    // Compares with a tolerance of a few units in the last place, which the folded values need:
    // 0.4 * 10 + 3 goes through floating-point arithmetic before it meets 7.
    for (const Key& k : keys)
        EXPECT_DOUBLE_EQ(k.field(read), k.expected) << k.key;
    EXPECT_FALSE(read.IsEqual(&fresh));
}

// Keys a group reads together: without them the group's own rules (the
// profile switched off, the orientation cleared, the curves invalid) would
// hide what one key changes.
void addCompanions(SettingsDocument& d, const QString& key)
{
    // The same companions go into the document with the key and the one without it, so the key
    // under test stays the only difference between the two records.
    if (key == u"ColorProfile.ProfileName")
        d.i("ColorProfile.Active", 1);
    if (key == u"ColorProfile.Active")
        d.s("ColorProfile.ProfileName", "AdobeRGB1998.icc");
    // Also works when the orientation is the key under test: one document then holds 1 followed by
    // 2, the first wins, and the base record has 2, so the two differ.
    if (key.startsWith(u"Crop."))
        d.i("Crop.ProportionOrientation", 2);
    // With both curves present they decide the comparison and the simple amounts take no part,
    // which is why the Lighting.Simple rows are marked as not compared. Without them a change of
    // Midtones would make the records differ.
    if (key.startsWith(u"Lighting.")) {
        // The leading 256 is the element count; the loop then appends as many values, each 1. A
        // count that disagreed with the values would not describe a full curve.
        QString ones = QStringLiteral("256");
        for (int i = 0; i < 256; ++i)
            ones += QStringLiteral(" 1");
        d.add("float-array", "Lighting.BrighteningCurve", ones).add("float-array", "Lighting.DarkeningCurve", ones);
    }
}

// Reads two documents per row that differ in one key and expects IsEqual to notice exactly when
// the row says so. Exposure.Contrast at -7 must make a difference; Lighting.Mode at 2 must not. It
// covers both directions, so a field newly added to a comparison fails here until its row is
// changed.
TEST(DevelopGroups, EachComparedFieldAloneMakesTheRecordDiffer)
{
    for (const Key& k : keyIndex()) {
        const QString key = QLatin1String(k.key);
        // New records for every row, so nothing read for an earlier key can influence this
        // comparison.
        CDevelopParams base, changed;
        SettingsDocument withKey, without;
        withKey.add(k.type, key, QLatin1String(k.text)); // first: it wins over a companion of the same id
        addCompanions(withKey, key);
        addCompanions(without, key);
        ASSERT_TRUE(ReadDevelopSettings(without.text(), &base)) << k.key;
        ASSERT_TRUE(ReadDevelopSettings(withKey.text(), &changed)) << k.key;
        EXPECT_EQ(!base.IsEqual(&changed), k.compared) << k.key;
    }
}

TEST(DevelopGroups, DoublesCompareWithinTheTolerance)
{
    for (const Key& k : keyIndex()) {
        // The type is wrapped in a std::string because comparing two char pointers would compare
        // addresses. Rows that are not compared are skipped: for them the last expectation could
        // not hold.
        if (std::string(k.type) != "float" || !k.compared)
            continue;
        const double v = QString::fromLatin1(k.text).toDouble();
        CDevelopParams a, b, c;
        ReadDevelopSettings(SettingsDocument().f(QLatin1String(k.key), v).text(), &a);
        // The steps are relative to the value, and the table shows that the tolerance must be too:
        // 2.5 may move by 1e-5 and stay equal, while 0.1 must count as different after 3e-6. The
        // text must keep enough digits for this, and a value of 0 would not work, as all three
        // documents would then be the same.
        ReadDevelopSettings(SettingsDocument().f(QLatin1String(k.key), v * (1 + 4e-6)).text(), &b);
        ReadDevelopSettings(SettingsDocument().f(QLatin1String(k.key), v * (1 + 3e-5)).text(), &c);
        EXPECT_TRUE(a.IsEqual(&b)) << k.key;
        EXPECT_FALSE(a.IsEqual(&c)) << k.key;
    }
}

// Pins the values a record has before anything is read. Documents may leave out any key, so these
// defaults decide what such a document means, and changing one changes how it reads.
TEST(DevelopGroups, DefaultsAfterConstructionAndReset)
{
    CDevelopParams p;
    // The default is 1; the Platform row of the table reads "Mac" as 0.
    EXPECT_EQ(p.m_platform, 1);
    EXPECT_EQ(p.m_pExposure->WhitePoint, 255);
    EXPECT_EQ(p.m_pExposure->Reserved4, 50);
    EXPECT_EQ(p.m_pWhiteBalance->Temperature, 4990);
    EXPECT_EQ(p.m_pWhiteBalance->AsShot, 1);
    EXPECT_EQ(p.m_pAdvancedHSL->Mode, -1);
    EXPECT_EQ(p.m_pAdvancedHSL->SaturationNodesX[1], 1.0);
    EXPECT_EQ(p.m_pAdvancedHSL->HueNodesY[0], 0.5);
    // The third node differs from the first, so the default nodes are not one repeated value.
    EXPECT_EQ(p.m_pAdvancedHSL->HueNodesY[2], 0.0);
    // A new record starts with valid curves, so the curves rather than the simple amounts are
    // compared by default.
    EXPECT_EQ(p.m_pLighting->CurvesValid, 1);
    EXPECT_EQ(p.m_pLighting->DarkeningCurve[255], 1.0);
    EXPECT_EQ(p.m_pNoiseReduction->PreserveDetailThreshold, 0.85);
    EXPECT_EQ(p.m_pLensDistortion->AutoLensCorrection.m_dFocalDistance, 1000.0);
    EXPECT_TRUE(p.m_pLensDistortion->AutoLensCorrection.m_bFlag2);
    EXPECT_EQ(p.m_pStyle->GradientMapColorDark, 0xFF0000u);
    EXPECT_EQ(p.m_pStyle->GradientMapColorLight, 31999u);
    EXPECT_EQ(p.m_pCrop->ProportionOrientation, 2);
    EXPECT_EQ(p.m_pToneCurves->Channels[3].x[1], 1.0);
    EXPECT_EQ(p.m_pSharpening->Active, 0);
    EXPECT_EQ(p.m_pSharpening->Amount, 0);
    for (const auto* set : {&p.m_tuningBrushes, &p.m_detailRadialGradients}) {
        EXPECT_EQ(set->Version, 9);
        EXPECT_EQ(set->OverlayColor, 255u);
        EXPECT_EQ(set->Items.size(), 7u);
    }
    EXPECT_EQ(p.m_tuningGradients.MaskKind, 3);
    EXPECT_EQ(p.m_detailGradients.MaskGroup, 3);
    // A reset puts back every group; the areas are switched off but keep
    // their amounts.
    CDevelopParams fresh;
    // Fills the record from the whole table first, so that the reset has something to undo in
    // every group.
    ReadDevelopSettings(documentOf(keyIndex()), &p);
    p.Reset(false);
    // The amount of 3 read from the document survives, while the switch goes from 1 to 0 and the
    // stroke list is emptied.
    EXPECT_EQ(p.m_tuningBrushes.Items[2].Contrast, 3);
    EXPECT_EQ(p.m_tuningBrushes.Items[2].Active, 0);
    EXPECT_TRUE(p.m_tuningBrushes.Items[2].Strokes.empty());
    // Replaces the areas with default ones, since the reset keeps their amounts. The comparison
    // with a fresh record below then tests the groups and does not depend on what the areas
    // retained.
    for (auto& item : p.m_tuningBrushes.Items)
        item = pimage::CAdjustmentMaskItem{};
    for (auto* set : {&p.m_tuningGradients, &p.m_tuningRadialGradients, &p.m_detailBrushes, &p.m_detailGradients,
                      &p.m_detailRadialGradients})
        for (auto& item : set->Items)
            item = pimage::CAdjustmentMaskItem{};
    EXPECT_TRUE(p.IsEqual(&fresh));
    // Reset(true) on the group alone gives an active state with amount 75, whereas the same group
    // inside a new CDevelopParams is inactive with amount 0. The argument and the owning record
    // both matter when looking for the sharpening default.
    DevelopSharpeningSettings raw;
    raw.Reset(true);
    EXPECT_EQ(raw.Active, 1);
    EXPECT_EQ(raw.Amount, 75);
}

TEST(DevelopGroups, ConditionalEqualityRules)
{
    DevelopWhiteBalanceSettings w1, w2;
    w2.Temperature = 7000;
    EXPECT_TRUE(w1.IsEqual(w2)) << "as shot: temperature takes no part";
    // Both sides leave the as-shot state, so the default 4990 now meets 7000 and the records
    // differ.
    w1.AsShot = w2.AsShot = 0;
    EXPECT_FALSE(w1.IsEqual(w2));

    DevelopAdvancedHSLSettings h1, h2;
    h2.Mode = 3;
    EXPECT_TRUE(h1.IsEqual(h2)) << "-1 matches any mode";
    // With -1 gone from the left side the modes are compared directly, 2 against 3.
    h1.Mode = 2;
    EXPECT_FALSE(h1.IsEqual(h2));

    DevelopCurveSettings c1, c2;
    c2.Channels[1].x[2] = 0.5;
    EXPECT_TRUE(c1.IsEqual(c2)) << "only the first node-count nodes";
    // The count is far beyond the node arrays, so a comparison looping up to it unchecked would
    // read past their end.
    c1.Channels[1].nodeCount = c2.Channels[1].nodeCount = 100000; // as a document may say
    EXPECT_FALSE(c1.IsEqual(c2)) << "clamped to the arrays, and the third node now counts";

    DevelopLightingSettings l1, l2;
    l2.Mode = 2;
    EXPECT_TRUE(l1.IsEqual(l2));
    // The default curve value is 1, so a single entry off by 0.001 among the 256 is enough.
    l2.BrighteningCurve[100] = 1.001;
    EXPECT_FALSE(l1.IsEqual(l2)) << "valid curves compare value by value";
    // The differing entry at index 100 is still there, as is the differing mode; neither counts
    // once the curves are marked invalid.
    l1.CurvesValid = l2.CurvesValid = 0;
    EXPECT_TRUE(l1.IsEqual(l2)) << "otherwise the simple values do";
    l2.Midtones = 0.1;
    EXPECT_FALSE(l1.IsEqual(l2));

    DevelopCropSettings k1, k2;
    k2.ProportionNum = 4;
    EXPECT_TRUE(k1.IsEqual(k2));
    // The ratio numbers matter only when the original proportion is not in force. The flag is
    // cleared on both sides so that it is not itself the difference.
    k1.ProportionConstrainedOriginal = k2.ProportionConstrainedOriginal = 0;
    EXPECT_FALSE(k1.IsEqual(k2));

    DevelopRedEyeSettings r1, r2;
    r1.EyePositions = {{0.5, 0.5}};
    // Each coordinate is off by 0.0005, half of the allowed distance.
    r2.EyePositions = {{0.5005, 0.4995}};
    r1.EyeSizes = r2.EyeSizes = {0.1};
    EXPECT_TRUE(r1.IsEqual(r2)) << "positions within 0.001";
    // A gap of 1e-12 is far below the position tolerance but still changes the stored double,
    // which shows that sizes get no tolerance.
    r2.EyeSizes = {0.1 + 1e-12};
    EXPECT_FALSE(r1.IsEqual(r2)) << "sizes exactly";

    DevelopLensDistortionSettings d1, d2;
    d2.AutoLensCorrection.m_strLensModel = "Other";
    d2.AutoLensCorrection.m_dFocalLength = 50.0000001;
    EXPECT_TRUE(d1.IsEqual(d2)) << "auto correction off";
    d1.bIsAutoCorrectionEnabled = d2.bIsAutoCorrectionEnabled = 1;
    // Clears the name set above so that it does not decide the result, and gives the other side a
    // focal length of 50, leaving a gap of 1e-7 that the general tolerance for doubles would
    // accept.
    d2.AutoLensCorrection.m_strLensModel.clear();
    d1.AutoLensCorrection.m_dFocalLength = 50;
    EXPECT_FALSE(d1.IsEqual(d2)) << "lens doubles exactly";

    DevelopCloneHealSettings h3, h4;
    h3.Strokes = h4.Strokes = {"a", "b"};
    // Version and edit rectangle are left out of the comparison; the strokes are compared as text,
    // so "b" against "B" already differs.
    h4.Version = 3;
    h4.EditRect = {1, 2, 3, 4};
    EXPECT_TRUE(h3.IsEqual(h4));
    h4.Strokes.back() = "B";
    EXPECT_FALSE(h3.IsEqual(h4));

    DevelopNoiseReductionSettings n1, n2;
    // Neither the luma levels nor the reserved field takes part, so changing them does not mark
    // the settings as different.
    n2.LumaLevels[2].amount = 99;
    n2.Reserved = 7;
    EXPECT_TRUE(n1.IsEqual(n2));

    // Recognition goes by the particular name: an .icm ending alone does not make a profile known.
    EXPECT_TRUE(IsKnownColorProfileName("sRGB Color Space Profile.icm"));
    EXPECT_FALSE(IsKnownColorProfileName("prophoto.icm"));
}

} // namespace
