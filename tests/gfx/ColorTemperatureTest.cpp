#include "gfx/ColorTemperature.h"

#include <gtest/gtest.h>

#include <cmath>

using gfx::CColorTemperature;

namespace {

int channel(std::uint32_t c, int k)
{
    return int((c >> (8 * k)) & 0xFF);
}

} // namespace

// A black body at the temperature of the colour system's own white comes
// out neutral: illuminant A is a black body at 2856 K, D65 and D50 lie
// close to the locus at 6504 K and 5003 K.
TEST(ColorTemperature, ABlackBodyAtTheWhitePointsTemperatureIsNeutral)
{
    struct Case {
        int system, white, kelvin, atLeast;
    };
    const Case cases[] = {
        {4, 5, 2856, 252}, // CIE primaries, illuminant A
        {5, 3, 6504, 240}, // Rec. 709 with D65
        {4, 2, 5003, 245}, // the white balance's own system, D50
        {8, 2, 5003, 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        CColorTemperature converter;
        converter.SelectColorSystem(c.system, c.white, 0);
        const std::uint32_t rgb = converter.TemperatureToRGB(c.kelvin);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(channel(rgb, k), c.atLeast) << "channel " << k;
        EXPECT_EQ(rgb >> 24, 0u);
    }
    // Away from the white the colour leans warm below, cool above.
    CColorTemperature converter;
    converter.SelectColorSystem(4, 5, 0);
    const std::uint32_t cool = converter.TemperatureToRGB(6500), warm = converter.TemperatureToRGB(1920);
    EXPECT_EQ(channel(cool, 2), 255);
    EXPECT_LT(channel(cool, 0), 220);
    EXPECT_EQ(channel(warm, 0), 255);
    EXPECT_LT(channel(warm, 2), 140);
}

TEST(ColorTemperature, SystemsWhitePointsAndTransfers)
{
    CColorTemperature c;
    EXPECT_EQ(c.System().name, u"CIE");
    EXPECT_DOUBLE_EQ(c.System().xWhite, 0.3457);
    EXPECT_DOUBLE_EQ(c.System().transfer, 0.00304);
    for (int outside : {-1, 5, 9, 100}) {
        c.SelectColorSystem(outside, -1, 0);
        EXPECT_EQ(c.System().name, u"CIE REC 709") << outside;
        EXPECT_DOUBLE_EQ(c.System().xWhite, 0.312713);
        EXPECT_DOUBLE_EQ(c.System().transfer, 0.00304);
    }
    c.SelectColorSystem(0, 5, 2);
    EXPECT_EQ(c.System().name, u"NTSC");
    EXPECT_DOUBLE_EQ(c.System().xWhite, 0.4476);
    EXPECT_DOUBLE_EQ(c.System().yWhite, 0.4074);
    EXPECT_DOUBLE_EQ(c.System().transfer, 0.00304);
    c.SelectColorSystem(5, 7, 1);
    EXPECT_DOUBLE_EQ(c.System().transfer, 1.0);
    EXPECT_DOUBLE_EQ(c.System().xWhite, 0.312713);

    // The curves: each end maps to itself, the pieces meet at their knees.
    c.SelectColorSystem(3, -1, 1);
    EXPECT_NEAR(c.ApplyTransfer(1.0), 1.0, 1e-12);
    EXPECT_NEAR(c.ApplyTransfer(0.018), 0.018 * 4.513774668618915, 1e-6);
    EXPECT_NEAR(c.ApplyTransfer(0.0180001), c.ApplyTransfer(0.0179999), 1e-5);
    c.SelectColorSystem(5, -1, 2);
    EXPECT_NEAR(c.ApplyTransfer(1.0), 1.0, 1e-12);
    EXPECT_NEAR(c.ApplyTransfer(0.5), 0.735357, 1e-5);
    EXPECT_DOUBLE_EQ(c.ApplyTransfer(0.002), 0.002 * 12.92);
}

TEST(ColorTemperature, TintColours)
{
    struct Case {
        int tint, r, g, b;
    };
    const Case cases[] = {
        {0, 255, 255, 255}, {-100, 205, 155, 255}, {100, 155, 255, 155},
        {-1, 255, 254, 255}, {40, 215, 255, 215}, {300, 211, 255, 211}, // bytes wrap
    };
    for (const Case& c : cases) {
        const std::uint32_t v = gfx::TintToColor(c.tint);
        EXPECT_EQ(channel(v, 0), c.r) << c.tint;
        EXPECT_EQ(channel(v, 1), c.g) << c.tint;
        EXPECT_EQ(channel(v, 2), c.b) << c.tint;
    }
}

TEST(ColorTemperature, WhiteBalanceGainsCorrectTowardsTheOffsetsColour)
{
    float r, g, b;
    gfx::ComputeWhiteBalanceGains(0, 0, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 1.0f);
    // The gains are the light's colour over its luma: a filter divides by
    // them, so a warm offset takes red out and a cool one blue.
    gfx::ComputeWhiteBalanceGains(-1, 0, &r, &g, &b);
    EXPECT_GT(r, 1.2f);
    EXPECT_LT(b, 0.6f);
    gfx::ComputeWhiteBalanceGains(1, 0, &r, &g, &b);
    EXPECT_LT(r, 0.8f);
    EXPECT_GT(b, 1.3f);
    // A tint alone: green above, magenta below, around a near-white 4990 K.
    gfx::ComputeWhiteBalanceGains(0, 1, &r, &g, &b);
    EXPECT_GT(g, r + 0.3f);
    gfx::ComputeWhiteBalanceGains(0, -1, &r, &g, &b);
    EXPECT_LT(g, b - 0.3f);
    // Luma-weighted, the gains average about 1.
    for (float t : {-1.0f, -0.3f, 0.4f, 1.0f}) {
        gfx::ComputeWhiteBalanceGains(t, 0.2f, &r, &g, &b);
        EXPECT_NEAR((306 * r + 601 * g + 117 * b) / 1024, 1.0, 0.03) << t;
    }
}
