/*
 * Checks the functions that turn develop settings into white balance multipliers, exposure gain,
 * white level and lookup tables. Each test starts from default settings, changes one or a few
 * fields and calls the builder again, so the order of the steps within a test matters. The tables
 * are judged by their ends, their direction and a few exact fixed-point entries, and settings that
 * ask for nothing must leave the curve tables empty.
 */
#include "develop/tables/ToneTableBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

using develop::CDevelopParams;
using develop::DevelopToneTables;
using develop::RawDevelopInput;

TEST(ToneTableBuilders, WhiteBalanceMultipliersOfAnOrdinaryPicture)
{
    CDevelopParams s;
    double r, g, b;
    // Captures by reference, so each call sees the current settings and overwrites r, g and b.
    auto multipliers = [&] { develop::GetWhiteBalanceMultipliers(s, &r, &g, &b); };
    multipliers();
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(b, 1.0);
    s.m_pWhiteBalance->Active = 1;
    s.m_pWhiteBalance->Temperature = 3000;
    multipliers(); // the shot's own balance is kept
    EXPECT_EQ(r, 1.0);
    s.m_pWhiteBalance->AsShot = 0;
    multipliers();
    // Warm light is taken out: red down, blue up.
    EXPECT_LT(r, 0.95);
    EXPECT_GT(b, 1.3);
    const double full[3] = {r, g, b};
    s.m_pWhiteBalance->Strength = 50;
    multipliers();
    const double half[3] = {r, g, b};
    // Strength blends the reciprocals, not the multipliers. A full multiplier of 1.25 has the
    // reciprocal 0.8; at half strength that becomes 0.9, a multiplier of about 1.11 and not 1.125.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(1 / half[k] - 1, (1 / full[k] - 1) / 2, 1e-12) << k;
    s.m_pWhiteBalance->Strength = 0;
    multipliers();
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(b, 1.0);
    // The converter's white is D50: a 5003 K light needs almost nothing.
    s.m_pWhiteBalance->Strength = 100;
    s.m_pWhiteBalance->Temperature = 5003;
    multipliers();
    EXPECT_NEAR(r, 1.0, 0.03);
    EXPECT_NEAR(g, 1.0, 0.03);
    EXPECT_NEAR(b, 1.0, 0.03);
}

TEST(ToneTableBuilders, ExposureGainAndWhiteLevel)
{
    CDevelopParams s;
    RawDevelopInput r;
    r.RawInfo.RenderParams.BaselineExposure = 1.5;
    r.RawInfo.RenderParams.WhiteLevel = 1000;
    r.RawInfo.WhiteLevel = 16383;
    r.RawInfo.WhiteLevelOffset = 40;
    r.RawInfo.WhiteLevelScale = 4;
    EXPECT_DOUBLE_EQ(develop::GetExposureGain(r, s), std::exp2(1.5));
    // The render parameters' own level of 1000 plays no part until the legacy curve is switched
    // on.
    EXPECT_EQ(develop::GetWhiteLevel(r.RawInfo.RenderParams, s, r), 16383);
    s.m_pCameraCurves->UseLegacyCameraCurve = 1;
    EXPECT_EQ(develop::GetExposureGain(r, s), 1.0);
    // The offset comes off before the scale: (1000 - 40) * 4 = 3840.
    EXPECT_EQ(develop::GetWhiteLevel(r.RawInfo.RenderParams, s, r), (1000 - 40) * 4);
    // Zero counts as no level given, so the sensor's 16383 is used even with the legacy curve on.
    r.RawInfo.RenderParams.WhiteLevel = 0;
    EXPECT_EQ(develop::GetWhiteLevel(r.RawInfo.RenderParams, s, r), 16383);
}

// The curves keep black and white where they are and bend the levels
// between them the way their amount says.
TEST(ToneTableBuilders, ContrastAndFillLightCurves)
{
    constexpr int kMax = 65535, kCount = 65536;
    struct Case {
        int contrast;
        double fill;
    };
    for (const Case c : {Case{40, 0}, Case{-60, 0}, Case{0, 0.5}}) {
        SCOPED_TRACE(c.contrast * 10 + c.fill);
        CDevelopParams s;
        s.m_pExposure->Active = 1;
        s.m_pExposure->Contrast = c.contrast;
        s.m_pExposure->FillLight = c.fill;
        DevelopToneTables t;
        develop::BuildContrastTables(t, s, kMax, kCount);
        develop::BuildFillLightTables(t, s, kMax, kCount);
        // Both arms yield a std::vector<int>, so one set of checks serves either table; the
        // reference keeps the temporary alive.
        const auto& lut = c.contrast ? t.ContrastLut : std::vector<int>(t.FillLightLut.begin(), t.FillLightLut.end());
        ASSERT_EQ(lut.size(), std::size_t(kCount));
        EXPECT_EQ(lut[0], 0);
        EXPECT_NEAR(lut[kMax], kMax, 1);
        for (int i = 1; i < kCount; ++i)
            ASSERT_GE(lut[std::size_t(i)], lut[std::size_t(i - 1)]) << i;
        // The levels compared are 16383 and 49151. Positive contrast pushes them apart around a
        // fixed middle, and negative contrast draws them together.
        const int quarter = lut[kMax / 4], threeQuarters = lut[3 * kMax / 4];
        if (c.contrast > 0) {
            EXPECT_LT(quarter, kMax / 4);
            EXPECT_GT(threeQuarters, 3 * kMax / 4);
            EXPECT_NEAR(lut[kMax / 2], kMax / 2, 1);
        } else if (c.contrast < 0) {
            EXPECT_GT(quarter, kMax / 4);
            EXPECT_LT(threeQuarters, 3 * kMax / 4);
        } else {
            EXPECT_GT(quarter, kMax / 4 + 3000); // the shadows lifted
            EXPECT_TRUE(t.ContrastLut.empty());
        }
    }
    // Nothing asked: nothing built.
    CDevelopParams off;
    DevelopToneTables t;
    develop::BuildContrastTables(t, off, kMax, kCount);
    develop::BuildFillLightTables(t, off, kMax, kCount);
    EXPECT_TRUE(t.ContrastLut.empty());
    EXPECT_TRUE(t.FillLightLut.empty());
}

TEST(ToneTableBuilders, LightingGainsAndHighlightLogTable)
{
    double brighten[256], darken[256];
    for (int i = 0; i < 256; ++i)
        brighten[i] = darken[i] = 1.0;
    DevelopToneTables t;
    develop::BuildLightingGains(t, brighten, darken);
    EXPECT_EQ(t.LightingActive, 0u);
    // The gains are fixed point with 4096 for 1.0, so 0.75 is stored as 3072 and 1.5 as 6144.
    EXPECT_EQ(t.BrightenGain[17], 4096);
    EXPECT_EQ(t.DarkenOffset[17], 0);
    darken[200] = 0.75;
    develop::BuildLightingGains(t, brighten, darken);
    // The darken flag is bit 32 and the brighten flag bit 0; one entry other than 1.0 is enough to
    // set its side.
    EXPECT_EQ(t.LightingActive, std::uint64_t(1) << 32);
    EXPECT_EQ(t.DarkenGain[200], 3072);
    // The offset is what the gain takes from full scale, rounded: 0.25 * 65535 + 0.5 = 16384.25,
    // stored as 16384.
    EXPECT_EQ(t.DarkenOffset[200], int(0.5 + 0.25 * 65535));
    brighten[3] = 1.5;
    develop::BuildLightingGains(t, brighten, darken);
    EXPECT_EQ(t.LightingActive, (std::uint64_t(1) << 32) | 1u);
    EXPECT_EQ(t.BrightenGain[3], 6144);

    develop::BuildHighlightLogTable(t);
    ASSERT_EQ(t.HighlightLogTable.size(), 200000u);
    EXPECT_EQ(t.HighlightLogTable[0], 0.0);
    // Entry 65535 stands for an input of 1.0 put through log1p ten times. The table runs on to
    // about three times that input.
    double x = 1.0;
    for (int k = 0; k < 10; ++k)
        x = std::log1p(x);
    EXPECT_NEAR(t.HighlightLogTable[65535], x, 1e-12);
    // Samples neighbouring pairs at intervals of 997 entries; equal neighbours fail too.
    for (std::size_t i = 1; i < t.HighlightLogTable.size(); i += 997)
        ASSERT_GT(t.HighlightLogTable[i], t.HighlightLogTable[i - 1]);
}
