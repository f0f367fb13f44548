/*
 * Feeds settings documents and stroke texts, intact in the seed list and damaged by the replay
 * helper, to the same entry function the fuzz target uses, as an ordinary unit test. The seeds go
 * in as raw bytes, so the entry gets them with no parsing beforehand. Because the random seed is a
 * constant, a failure comes back on the next run with the same input.
 */
#include "common/FuzzCorpus.h"

#include "../../fuzz/DevelopSettingsFuzzEntry.h"

#include <gtest/gtest.h>

// The develop settings fuzz target's entry over a fixed corpus: documents
// and stroke texts damaged with a fixed seed.
TEST(DevelopSettingsFuzz, EntryOverAFixedCorpus)
{
    // Adjacent literals join into one string, so a comma ends a seed: there are five, not one a
    // line. They are a dotted-key document, a stroke text with three points, the single word
    // Invert, a document in the flat key form, and a stroke text whose leading number,
    // 1099511627776, does not fit 32 bits. A comma put between two lines of a document would split
    // it into fragments.
    const std::vector<QByteArray> seeds = {
        R"(<?xml version="1.0"?><command><parameters><string id="Platform">Mac</string>)"
        R"(<int id="Exposure.Dehaze">5</int><float id="Exposure.Exposure">0.5</float><int id="ToneCurves.RGBNodeCount">3</int>)"
        R"(<float-array id="ToneCurves.RGBNodesX">3 0 0.5 1</float-array><float-array id="ToneCurves.RGBNodesY">3 0 0.4 1</float-array>)"
        R"(<int id="CameraCurves.Active">1</int><float-array id="CameraCurves.RNodesX">2 0 1</float-array>)"
        R"(<int id="AdvancedHSL.iNumHueNodes">2</int><float-array id="AdvancedHSL.HueNodesX">2 0 1</float-array>)"
        R"(<int-array id="AdvancedHSL.HueSliders">8 1 2 3 4 5 6 7 8</int-array><int id="AdvancedHSL.Version">5</int>)"
        R"(<int id="Lighting.Tonvari.NumEQPoints">2</int><float-array id="Lighting.Tonvari.BrighteningEQPoints">2 1 2</float-array>)"
        R"(<float-array id="Lighting.Tonvari.DarkeningEQPoints">2 1 2</float-array><float id="NoiseReduction.Luma">0.8</float>)"
        R"(<int id="RedEye.EyeCount">2</int><float-array id="RedEye.EyePositionsX">2 0.1 0.2</float-array>)"
        R"(<float-array id="RedEye.EyeSizes">2 0.1 0.2</float-array><string id="ColorProfile.ProfileName">ProPhoto.icm</string>)"
        R"(<int id="ColorProfile.Active">1</int><int id="LensDistortion.bActive">1</int>)"
        R"(<string id="LensDistortion.AutoLensCorrectionParams.m_strLensModel">L</string>)"
        R"(<int id="TuningBrushes.Active">1</int><int id="TuningBrushes.[0].Enabled">1</int>)"
        R"(<int id="TuningBrushes.[0].NumStrokes">2</int><string id="TuningBrushes.[0][0]">2, 0.5,0.5, 0.25,0.75, 1, 0, 0, 0, 15, 3, 0,100,4,30</string>)"
        R"(<string id="TuningBrushes.[0][1]">Invert</string><int id="CloneHeal.Active">1</int>)"
        R"(<int id="CloneHealBrushes.NumStrokes">1</int><string id="CloneHealBrushes.[0]">stroke</string>)"
        R"(</parameters></command>)",
        "3, 0.100000000000,0.200000000000, 0.300000000000,0.400000000000, 0.5,0.6, 1, 0, 0, 0, 15, 3, 0,100,4,30",
        "Invert",
        R"(<command><parameters><int id="CurveControlWidthEx">200</int><int id="CurveControlHeightEx">100</int>)"
        R"(<int id="NumRGBNodesEx">2</int><int id="NumRedNodesEx">2</int><int id="NumGreenNodesEx">3</int>)"
        R"(<int id="NumBlueNodesEx">2</int><int id="RGBNodesExX1">200</int><int id="GreenNodesExY2">5</int>)"
        R"(</parameters></command>)",
        "1099511627776, 1,2, 1, 0, 0, 0, 15, 3, 0,100,4,30",
    };
    // Handed to Replay by address and used only for the failure message below.
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 1500, 0x9E3779B97F4A7C15ull,
        [](const QByteArray& in) {
            return FuzzDevelopSettingsOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
        },
        &failed);
    // The message is cut to 300 bytes because the first seed alone is far longer than that.
    EXPECT_EQ(failures, 0) << failed.left(300).toStdString();
}
