/*
 * Checks how a settings text becomes a CDevelopParams and a set of group flags. Most tests build a
 * small document, read it through readOf into a record with default values, and compare fields,
 * stamped versions and the flag mask. Some read twice into one record instead, to show what a read
 * resets and what a failed read leaves alone. The crop test also passes its result on to the
 * geometry stage, and the last test exercises the flag set without any document. One test switches
 * the process-wide locale and must put it back before it can return.
 */
#include "DevelopTestSupport.h"
#include "develop/stages/GeometryStage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace develop;
using F = DevelopGroupFlags;

namespace {

// Reads the document into a newly made record, so a field the document does not name shows its
// default or what the reader puts there. The caller owns the result. Failure is reported with
// EXPECT because the ASSERT macros return without a value and do not compile in a function that
// returns one.
std::unique_ptr<CDevelopParams> readOf(const SettingsDocument& d, DevelopGroupFlags* flags = nullptr)
{
    auto p = std::make_unique<CDevelopParams>();
    // Takes the flags when the caller does not ask for them, so the reader is given a flag set on
    // each call.
    DevelopGroupFlags own;
    EXPECT_TRUE(ReadDevelopSettings(d.text(), p.get(), flags ? flags : &own));
    return p;
}

TEST(DevelopSettingsReader, VersionRuleAndPresenceFlags)
{
    // A new flag set has its used bits on (see FixedBitsAndIntersection), so a mask of 0 after the
    // first read proves that the reader clears it. The same object then serves the later reads,
    // where a bit left over from the read before would break the mask comparisons.
    DevelopGroupFlags flags;
    auto p = readOf(SettingsDocument().i("Exposure.Active", 1), &flags);
    EXPECT_EQ(p->m_pExposure->Active, 1);
    EXPECT_EQ(flags.ToMask(), 0u) << "Exposure.Active does not count";
    // The document holds no Exposure.Version, and the record still ends at 9.
    EXPECT_EQ(p->m_pExposure->Version, 9);

    p = readOf(SettingsDocument().i("Sharpening.Amount", 40), &flags);
    EXPECT_EQ(flags.ToMask(), std::uint64_t(1) << 15);
    EXPECT_EQ(p->m_pSharpening->Version, 9) << "-1 while reading, stamped afterwards";

    // Both groups state version 4. Vignette is raised to 9 while SkinTune keeps 4, and the mask
    // holds bits 42 and 24 but no longer bit 15 from the read before.
    p = readOf(SettingsDocument().i("SkinTune.Glow", 5).i("SkinTune.Version", 4).i("Vignette.Strength", 3)
                   .i("Vignette.Version", 4),
               &flags);
    EXPECT_EQ(p->m_pSkinTune->Version, 4) << "the skin-tune group is never stamped";
    EXPECT_EQ(p->m_pVignette->Version, 9);
    EXPECT_EQ(flags.ToMask(), (std::uint64_t(1) << 42) | (std::uint64_t(1) << 24));

    p = readOf(SettingsDocument().i("SkinTune.Glow", 5), &flags);
    EXPECT_EQ(p->m_pSkinTune->Version, -1) << "present without a Version key, and not stamped";

    // Two items share one id: the float with 2 is passed over and the int with 7 is taken. The
    // exposure group has a flag for each setting, so Dehaze turns on bit 41 and leaves the one for
    // Exposure off.
    p = readOf(SettingsDocument().f("Exposure.Dehaze", 2).i("Exposure.Dehaze", 7).i("Exposure.Version", 3), &flags);
    EXPECT_EQ(p->m_pExposure->Dehaze, 7) << "the item's type decides";
    EXPECT_TRUE(flags.Has(F::ExposureDehaze));
    EXPECT_FALSE(flags.Has(F::ExposureExposure));
    EXPECT_EQ(flags.ToMask(), std::uint64_t(1) << 41);
    EXPECT_EQ(p->m_pExposure->Version, 9);
}

TEST(DevelopSettingsReader, Upgrades)
{
    // Each case writes Luma 0.8 and Color 0.4, and the fields after strength are what must come
    // out. Version 5 without a strength gives 0.4, 0.3 and a LumaStrength of 0.5. From version 6
    // on the two amounts pass unchanged, and the strength is 1.0 when the document has none.
    struct Case {
        int version;
        bool strength;
        double luma, color, lumaStrength;
    };
    const Case cases[] = {
        {5, false, 0.4, 0.3, 0.5}, // old scale
        {5, true, 0.8, 0.4, 0.7},  // the strength says it is of the new scale
        {6, false, 0.8, 0.4, 1.0},
        {9, false, 0.8, 0.4, 1.0},
    };
    for (const Case& c : cases) {
        SettingsDocument d;
        d.f("NoiseReduction.Luma", 0.8).f("NoiseReduction.Color", 0.4).i("NoiseReduction.Version", c.version);
        // The key is left out altogether rather than written as 0, since its mere presence decides
        // whether version 5 amounts are converted.
        if (c.strength)
            d.f("NoiseReduction.LumaStrength", 0.7);
        const auto p = readOf(d);
        EXPECT_DOUBLE_EQ(p->m_pNoiseReduction->Luma, c.luma) << c.version << c.strength;
        EXPECT_DOUBLE_EQ(p->m_pNoiseReduction->Color, c.color) << c.version << c.strength;
        EXPECT_DOUBLE_EQ(p->m_pNoiseReduction->LumaStrength, c.lumaStrength) << c.version << c.strength;
        // The stamp must come after the upgrade: were the version set to 9 first, the 5 that calls
        // for the conversion would be lost.
        EXPECT_EQ(p->m_pNoiseReduction->Version, 9);
    }
    // A group present without a version counts as old.
    EXPECT_DOUBLE_EQ(readOf(SettingsDocument().f("NoiseReduction.Luma", 0.8))->m_pNoiseReduction->Luma, 0.4);

    // Mode -1 becomes 0 below version 6 and stays -1 from version 6. An old document with another
    // mode, here 2, keeps it.
    EXPECT_EQ(readOf(SettingsDocument().i("AdvancedHSL.Mode", -1).i("AdvancedHSL.Version", 5))->m_pAdvancedHSL->Mode, 0);
    EXPECT_EQ(readOf(SettingsDocument().i("AdvancedHSL.Mode", -1).i("AdvancedHSL.Version", 6))->m_pAdvancedHSL->Mode,
              -1);
    EXPECT_EQ(readOf(SettingsDocument().i("AdvancedHSL.Mode", 2).i("AdvancedHSL.Version", 5))->m_pAdvancedHSL->Mode, 2);
}

TEST(DevelopSettingsReader, GroupRules)
{
    DevelopGroupFlags flags;
    // With Active 0 the name is dropped even though ProPhoto.icm is a profile the reader accepts,
    // as the third read shows.
    auto p = readOf(SettingsDocument().s("ColorProfile.ProfileName", "ProPhoto.icm").i("ColorProfile.Active", 0),
                              &flags);
    EXPECT_TRUE(p->m_pColorProfile->ProfileName.isEmpty());
    EXPECT_FALSE(flags.Has(F::ColorProfile));
    p = readOf(SettingsDocument().s("ColorProfile.ProfileName", "Mine.icc").i("ColorProfile.Active", 1), &flags);
    EXPECT_EQ(p->m_pColorProfile->Active, 0) << "an unknown profile switches the group off";
    EXPECT_FALSE(flags.Has(F::ColorProfile));
    p = readOf(SettingsDocument().s("ColorProfile.ProfileName", "ProPhoto.icm").i("ColorProfile.Active", 1), &flags);
    EXPECT_EQ(p->m_pColorProfile->ProfileName, "ProPhoto.icm");
    EXPECT_TRUE(flags.Has(F::ColorProfile));

    // The older camera-curve form fills the brightness and contrast record.
    p = readOf(SettingsDocument()
                   .i("CameraCurves.Active", 0)
                   .add("float-array", "CameraCurves.GNodesX", "3 0 0.5 1")
                   .i("CameraCurves.BWhitePoint", 200)
                   .i("BrightnessContrastCurves.BWhitePoint", 100)
                   .i("LensDistortion.bActive", 1)
                   .i("LensDistortion.bLegacyScaleCalculation", 0),
               &flags);
    // The document says Active 0, yet the curve comes out active and marked as legacy.
    EXPECT_EQ(p->m_pCameraCurves->Active, 1);
    EXPECT_EQ(p->m_pCameraCurves->UseLegacyCameraCurve, 1);
    // Channel 0 is the combined RGB curve, followed by red, green and blue, so GNodesX lands in
    // channel 2 and its leading 3 becomes the node count.
    EXPECT_EQ(p->m_pCameraCurves->Channels[2].nodeCount, 3);
    // The CameraCurves key gives 200 and wins over the 100 that the BrightnessContrastCurves key
    // states later in the document.
    EXPECT_EQ(p->m_pCameraCurves->Channels[3].whitePoint, 200);
    // The key says 0, but for an active group in a document without a LensDistortion version the
    // result is 1.
    EXPECT_EQ(p->m_pLensDistortion->bLegacyScaleCalculation, 1);
    EXPECT_TRUE(flags.Has(F::CameraCurves));

    // An array text starts with its own length. The loop adds 255 values to both strings, and the
    // line after it adds the last one to ones256, so each stated length matches its contents.
    QString ones255 = QStringLiteral("255"), ones256 = QStringLiteral("256");
    for (int i = 0; i < 255; ++i)
        ones255 += QStringLiteral(" 0.5"), ones256 += QStringLiteral(" 0.5");
    ones256 += QStringLiteral(" 0.5");
    p = readOf(SettingsDocument()
                   .add("float-array", "Lighting.BrighteningCurve", ones255)
                   .add("float-array", "Lighting.DarkeningCurve", ones256));
    // One curve has 256 values and the other only 255, which is enough to make the pair invalid.
    // The short curve fills elements 0 to 254, and element 255, which the text does not give, is
    // 1.0.
    EXPECT_EQ(p->m_pLighting->CurvesValid, 0);
    EXPECT_EQ(p->m_pLighting->BrighteningCurve[254], 0.5) << "stored all the same";
    EXPECT_EQ(p->m_pLighting->BrighteningCurve[255], 1.0);

    // EQ points: capped at 16, and counting only when both arrays match.
    p = readOf(SettingsDocument()
                   .i("Lighting.Tonvari.NumEQPoints", 40)
                   .add("float-array", "Lighting.Tonvari.BrighteningEQPoints", "2 0.5 0.25"),
               &flags);
    EXPECT_EQ(p->m_pLighting->NumEQPoints, 16);
    EXPECT_EQ(p->m_pLighting->BrighteningEQPoints[1], 0.25);
    EXPECT_FALSE(flags.Has(F::Lighting));

    // The orientation alone is enough to mark the crop group as present. Without the key, as in
    // the next read, the field is -1 and not 0.
    p = readOf(SettingsDocument().i("Crop.ProportionOrientation", 1), &flags);
    EXPECT_EQ(p->m_pCrop->ProportionOrientation, 1);
    EXPECT_TRUE(flags.Has(F::Crop));
    p = readOf(SettingsDocument().f("Crop.Left", 0.1));
    EXPECT_EQ(p->m_pCrop->ProportionOrientation, -1);

    // This record is reused on purpose: eyes from an earlier read must not survive a document that
    // says nothing about red eye.
    CDevelopParams eyes;
    eyes.m_pRedEye->EyeSizes = {1};
    eyes.m_pRedEye->EyePositions = {{1, 1}};
    ASSERT_TRUE(ReadDevelopSettings(SettingsDocument().i("Sharpening.Amount", 1).text(), &eyes));
    EXPECT_TRUE(eyes.m_pRedEye->EyeSizes.empty());
    EXPECT_TRUE(eyes.m_pRedEye->EyePositions.empty());
    eyes.m_pStyle->GradientMapColorDark = 5;
    eyes.m_pStyle->AddColorBlendMode = 5;
    // A document without items is still read successfully, and these two style fields are reset
    // even so.
    ASSERT_TRUE(ReadDevelopSettings(SettingsDocument().text(), &eyes));
    EXPECT_EQ(eyes.m_pStyle->GradientMapColorDark, 0xFF0000u) << "always written";
    EXPECT_EQ(eyes.m_pStyle->AddColorBlendMode, 0);

    p = readOf(SettingsDocument()
                   .i("RedEye.EyeCount", 2)
                   .add("float-array", "RedEye.EyePositionsX", "2 0.1 0.2")
                   .add("float-array", "RedEye.EyePositionsY", "1 0.3")
                   .add("float-array", "RedEye.EyeSizes", "2 0.05 0.06"));
    // EyePositionsX and EyeSizes hold two values and EyePositionsY one, so the second eye has x
    // 0.2 and no y of its own.
    ASSERT_EQ(p->m_pRedEye->EyePositions.size(), 2u) << "as many as the last array read";
    EXPECT_EQ(p->m_pRedEye->EyePositions[1].x, 0.2);
    EXPECT_EQ(p->m_pRedEye->EyePositions[1].y, 0.0) << "missing values are 0";
    EXPECT_EQ(p->m_pRedEye->EyeSizes, (std::vector<double>{0.05, 0.06}));

    p = readOf(SettingsDocument().s("Platform", "Mac"));
    EXPECT_EQ(p->m_platform, 0);
    // Set again so that the next check does not depend on the read above: the lower-case name is
    // not recognised and the field keeps this value.
    p->m_platform = 0;
    ReadDevelopSettings(SettingsDocument().s("Platform", "windows").text(), p.get());
    EXPECT_EQ(p->m_platform, 0) << "names compare exactly";
}

TEST(DevelopSettingsReader, MaskSetsAndStrokes)
{
    // In these keys the first index is the area and the second the stroke within it. One document
    // covers several sets at once, so a value that strays into the wrong set or area shows up in
    // the checks below.
    SettingsDocument d;
    d.i("TuningBrushes.Active", 1)
        .i("TuningBrushes.Version", 7)
        .i("TuningBrushes.[1].Enabled", 1)
        .i("TuningBrushes.[1].Active", 1)
        .f("TuningBrushes.[1].Exposure", 0.5)
        .i("TuningBrushes.[1].Clarity", 9)
        .i("TuningBrushes.[1].Sharpness", 9)
        .i("TuningBrushes.[1].NumStrokes", 3)
        .s("TuningBrushes.[1][0]", "first")
        .s("TuningBrushes.[1][2]", "third")
        .f("TuningBrushes.[0].Exposure", 2) // area 0 is not enabled
        .i("TuningRadialGradients.Active", 1)
        .i("TuningRadialGradients.[6].Enabled", 1)
        .i("TuningRadialGradients.[6].Feathering", 70)
        .i("DetailBrushes.[0].Enabled", 1) // no set Active key: the set is skipped
        .i("DetailBrushes.[0].Sharpness", 5)
        .i("DetailRadialGradients.Active", 0)
        .i("DetailRadialGradients.[2].Enabled", 1)
        .i("DetailRadialGradients.[2].Sharpness", -20)
        .i("DetailRadialGradients.[2].Feathering", 10)
        .f("DetailRadialGradients.[2].Exposure", 1)
        .i("DetailRadialGradients.[7].Enabled", 1)
        .i("CloneHeal.Active", 1)
        .i("CloneHealBrushes.NumStrokes", 2)
        .s("CloneHealBrushes.[0]", "heal 0")
        .s("CloneHealBrushes.[1]", "heal 1");
    DevelopGroupFlags flags;
    const auto p = readOf(d, &flags);
    const auto& area = p->m_tuningBrushes.Items[1];
    EXPECT_EQ(p->m_tuningBrushes.Active, 1u);
    EXPECT_EQ(p->m_tuningBrushes.Version, 9) << "stamped";
    EXPECT_EQ(area.Exposure, 0.5);
    EXPECT_EQ(area.Clarity, 9);
    EXPECT_EQ(area.Sharpness, 0) << "tuning sets have no sharpness";
    // NumStrokes is 3 but stroke 1 has no key. It is skipped without leaving an empty entry, so
    // the third text moves up to index 1.
    EXPECT_EQ(area.Strokes, (std::vector<QString>{"first", "third"}));
    EXPECT_EQ(p->m_tuningBrushes.Items[0].Exposure, 0.0);
    EXPECT_EQ(p->m_tuningRadialGradients.Items[6].Feathering, 70);
    EXPECT_EQ(p->m_detailBrushes.Items[0].Sharpness, 0);
    // This set states Active 0 and is read all the same, and its flag is set too. What counts is
    // that the key is there, whereas DetailBrushes has no such key and is skipped with its flag
    // off.
    const auto& detail = p->m_detailRadialGradients.Items[2];
    EXPECT_EQ(detail.Sharpness, -20);
    EXPECT_EQ(detail.Feathering, 10);
    EXPECT_EQ(detail.Exposure, 0.0) << "detail sets have no tuning amounts";
    // The group is switched on under CloneHeal, but its strokes and their count stand under
    // CloneHealBrushes.
    EXPECT_EQ(p->m_pCloneHeal->Strokes, (std::vector<QString>{"heal 0", "heal 1"}));
    EXPECT_TRUE(flags.Has(F::TuningBrushes));
    EXPECT_TRUE(flags.Has(F::DetailRadialGradients));
    EXPECT_FALSE(flags.Has(F::DetailBrushes));
    EXPECT_TRUE(flags.Has(F::CloneHeal));
}

TEST(DevelopSettingsReader, HostileCountsStayBounded)
{
    // Counts come from the document and must not decide how much is allocated or indexed. Node
    // counts are held to 0 to 256, so 100000 becomes 256 and -5 becomes 0.
    SettingsDocument d;
    d.i("ToneCurves.RGBNodeCount", 100000)
        .i("ToneCurves.RNodeCount", -5)
        .i("AdvancedHSL.iNumHueNodes", 1 << 30)
        .i("RedEye.EyeCount", 2147483647)
        .add("float-array", "RedEye.EyeSizes", "2147483647 0.5 0.25")
        .i("CloneHeal.Active", 1)
        .i("CloneHealBrushes.NumStrokes", 2147483647)
        .s("CloneHealBrushes.[0]", "a")
        .i("DetailBrushes.Active", 1)
        .i("DetailBrushes.[0].Enabled", 1)
        .i("DetailBrushes.[0].NumStrokes", 2147483647)
        .add("float-array", "ToneCurves.GNodesX", "2147483647 0.5");
    const auto p = readOf(d);
    EXPECT_EQ(p->m_pToneCurves->Channels[0].nodeCount, 256);
    EXPECT_EQ(p->m_pToneCurves->Channels[1].nodeCount, 0);
    EXPECT_EQ(p->m_pToneCurves->Channels[2].nodeCount, 2) << "an array stating more than it holds is refused";
    EXPECT_EQ(p->m_pAdvancedHSL->NumHueNodes, 256);
    EXPECT_LE(p->m_pRedEye->EyeSizes.size(), std::size_t(kMaxRedEyes));
    // The count claims 2147483647 strokes and one exists, so the list ends up with that one and is
    // not padded to the count.
    EXPECT_EQ(p->m_pCloneHeal->Strokes, std::vector<QString>{"a"});
    // The records still compare without reading past their arrays.
    EXPECT_TRUE(p->IsEqual(p.get()));
}

// "nan" and "inf" are no setting: the value is refused and the default
// stays, for single values and whole arrays alike.
TEST(DevelopSettingsReader, ValuesThatAreNotFiniteAreRefused)
{
    // The last two are well-formed numbers too large for a double, whose limit is about 1.8e308,
    // so checking for the words alone would miss them.
    for (const char* bad : {"nan", "-nan", "inf", "-inf", "infinity", "1e999", "-1e400"}) {
        DevelopGroupFlags flags;
        const auto p = readOf(SettingsDocument()
                                  .add("float", "Exposure.Exposure", QString::fromLatin1(bad))
                                  .add("float", "NoiseReduction.Luma", QString::fromLatin1(bad))
                                  .add("float-array", "ToneCurves.RGBNodesX",
                                       QStringLiteral("3 0 %1 1").arg(QLatin1String(bad)))
                                  .add("float", "Exposure.FillLight", QStringLiteral("0.25")),
                              &flags);
        const CDevelopParams defaults;
        EXPECT_EQ(p->m_pExposure->Exposure, defaults.m_pExposure->Exposure) << bad;
        EXPECT_EQ(p->m_pNoiseReduction->Luma, defaults.m_pNoiseReduction->Luma) << bad;
        EXPECT_FALSE(flags.Has(F::ExposureExposure)) << bad;
        EXPECT_FALSE(flags.Has(F::NoiseReduction)) << bad;
        const DevelopCurveChannel& rgb = p->m_pToneCurves->Channels[0];
        // One bad element refuses the whole array: of "3 0 nan 1" neither the count 3 nor the
        // finite values beside it may reach the channel.
        const DevelopCurveChannel& fresh = defaults.m_pToneCurves->Channels[0];
        EXPECT_EQ(rgb.nodeCount, fresh.nodeCount) << bad;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rgb.x[i], fresh.x[i]) << bad << " " << i;
        EXPECT_EQ(p->m_pExposure->FillLight, 0.25) << "finite values beside them are read";
    }
}

// A crop must be a part of the picture with some width and height; any
// other rectangle falls back to the defaults, which leave the picture whole.
// A value that is not finite is not read, so its default takes its place.
TEST(DevelopSettingsReader, CropsOutsideThePictureFallBackToTheDefaults)
{
    // The edges are kept as text because nan, inf and -inf have to reach the reader as a document
    // would spell them.
    struct Crop {
        const char* left;
        const char* top;
        const char* right;
        const char* bottom;
        double want[4]; // left, top, right, bottom after reading
    };
    // Values that are not finite are replaced before the rectangle is judged. In the last row the
    // right edge -inf becomes 1, so 0.7 to 1 is a valid crop and stays. Judged as written it would
    // be inverted, and all four edges would fall back to 0, 0, 1, 1, as they do for 0.6 to 0.1.
    const Crop cases[] = {
        {"0.1", "0.2", "0.6", "0.9", {0.1, 0.2, 0.6, 0.9}},
        {"0", "0", "1", "1", {0, 0, 1, 1}},
        {"0.6", "0.2", "0.1", "0.9", {0, 0, 1, 1}}, // inverted
        {"0.1", "0.9", "0.6", "0.2", {0, 0, 1, 1}},
        {"0.5", "0.2", "0.5", "0.9", {0, 0, 1, 1}}, // no width
        {"0.1", "0.4", "0.6", "0.4", {0, 0, 1, 1}}, // no height
        {"-0.5", "0.2", "0.6", "0.9", {0, 0, 1, 1}},
        {"0.1", "0.2", "0.6", "7", {0, 0, 1, 1}},
        {"nan", "0.2", "0.6", "0.9", {0, 0.2, 0.6, 0.9}},
        {"0.1", "0.2", "inf", "0.9", {0.1, 0.2, 1, 0.9}},
        {"nan", "nan", "nan", "nan", {0, 0, 1, 1}},
        {"0.7", "0.2", "-inf", "0.9", {0.7, 0.2, 1, 0.9}},
    };
    for (const Crop& c : cases) {
        const auto p = readOf(SettingsDocument()
                                  .i("Crop.Active", 1)
                                  .add("float", "Crop.Left", QString::fromLatin1(c.left))
                                  .add("float", "Crop.Top", QString::fromLatin1(c.top))
                                  .add("float", "Crop.Right", QString::fromLatin1(c.right))
                                  .add("float", "Crop.Bottom", QString::fromLatin1(c.bottom)));
        const DevelopCropSettings& crop = *p->m_pCrop;
        const std::string what = std::string(c.left) + " " + c.top + " " + c.right + " " + c.bottom;
        // Exact comparison works here because an edge is either the parsed number itself or a
        // default, with no arithmetic in between.
        EXPECT_EQ(crop.Left, c.want[0]) << what;
        EXPECT_EQ(crop.Top, c.want[1]) << what;
        EXPECT_EQ(crop.Right, c.want[2]) << what;
        EXPECT_EQ(crop.Bottom, c.want[3]) << what;
        // Falling back replaces the edges but does not switch the crop off.
        EXPECT_EQ(crop.Active, 1);
        // Whatever the document said, the geometry stage must get at least one pixel each way,
        // here for a picture of 200 by 100.
        const pimage::RECT r = CropRectFor(crop, 200, 100);
        EXPECT_GT(r.right, r.left) << what;
        EXPECT_GT(r.bottom, r.top) << what;
    }
}

TEST(DevelopSettingsReader, FailuresLeaveEverything)
{
    // The exposure and the single flag, bit 42, are set beforehand so that any write by a failing
    // read would show. Neither is what a new object holds.
    CDevelopParams p;
    p.m_pExposure->Exposure = 1.25;
    DevelopGroupFlags flags;
    flags.SetAll(0);
    flags.Set(F::SkinTune);
    for (const QString& text : {QString(), QStringLiteral("not xml"), QStringLiteral("  ")}) {
        EXPECT_FALSE(ReadDevelopSettings(text, &p, &flags)) << text.toStdString();
        EXPECT_EQ(p.m_pExposure->Exposure, 1.25);
        EXPECT_EQ(flags.ToMask(), std::uint64_t(1) << 42);
    }
    // The flat older form goes to its own reader, which knows no dotted keys.
    const QString legacy = SettingsDocument().i("ExposureCompensationAmount", 3).i("Sharpening.Amount", 5).text();
    // The flat amount 3 arrives as 0.03, in hundredths, and Sharpening.Amount 5 is not taken.
    EXPECT_TRUE(ReadDevelopSettings(legacy, &p, &flags));
    EXPECT_EQ(p.m_pExposure->Exposure, 0.03);
    EXPECT_EQ(p.m_pSharpening->Amount, 75);
    // Reading the older form succeeds but leaves the caller's flags as they were, unlike a dotted
    // document, which rewrites them.
    EXPECT_EQ(flags.ToMask(), std::uint64_t(1) << 42);
}

TEST(DevelopSettingsReader, NumbersIgnoreTheProcessLocale)
{
    // Passing null only asks for the current locale. The text is copied because a later setlocale
    // call may overwrite the buffer the pointer refers to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a parser that follows the locale would stop at the point
    // and read 0.5 as 0. A failed call leaves the locale unchanged, so skipping here needs no
    // restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    // The numbers are given as ready text, so this checks the reading alone and not how the
    // document builder formats a double.
    CDevelopParams p;
    const bool read = ReadDevelopSettings(SettingsDocument()
                                              .add("float", "Exposure.Exposure", "0.5")
                                              .add("float-array", "ToneCurves.RGBNodesX", "3 0 0.25 1")
                                              .text(),
                                          &p);
    // The locale belongs to the whole process, and ASSERT_TRUE returns from the test when it
    // fails, so the old one is put back before anything is checked.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(p.m_pExposure->Exposure, 0.5);
    EXPECT_EQ(p.m_pToneCurves->Channels[0].x[1], 0.25);
}

TEST(DevelopGroupFlags, FixedBitsAndIntersection)
{
    DevelopGroupFlags all;
    // Bits 0 to 42 without 5, 6 and 13, which belong to no flag: 40 groups in all.
    const std::uint64_t mask = all.ToMask();
    EXPECT_EQ(mask, ((std::uint64_t(1) << 43) - 1) & ~((std::uint64_t(1) << 5) | (std::uint64_t(1) << 6)
                                                         | (std::uint64_t(1) << 13)));
    // The bit numbers are written out because they are a fixed mapping that must survive any
    // reordering of the flags in code.
    const std::pair<F::Flag, int> bits[] = {{F::ExposureSaturation, 7}, {F::ExposureDehaze, 41},
                                            {F::ExposureVibrance, 8},   {F::Lighting, 14},
                                            {F::Vignette, 24},          {F::Crop, 21},
                                            {F::SplitTone, 25},         {F::ExposureClarityStrength, 27},
                                            {F::StyleGradientMap, 40},  {F::SkinTune, 42}};
    for (auto [flag, bit] : bits) {
        DevelopGroupFlags one;
        one.SetAll(0);
        one.Set(flag);
        EXPECT_EQ(one.ToMask(), std::uint64_t(1) << bit) << bit;
        DevelopGroupFlags back;
        back.FromMask(std::uint64_t(1) << bit);
        EXPECT_EQ(back.ToMask(), std::uint64_t(1) << bit);
        // Starts with its used bits on, so what is left after Intersect is exactly the one flag of
        // the other set.
        DevelopGroupFlags both;
        both.Intersect(one);
        EXPECT_EQ(both.ToMask(), std::uint64_t(1) << bit);
    }
    DevelopGroupFlags none;
    none.FromMask((std::uint64_t(1) << 5) | (std::uint64_t(1) << 13));
    EXPECT_EQ(none.ToMask(), 0u) << "unused bits are dropped";
}

} // namespace
