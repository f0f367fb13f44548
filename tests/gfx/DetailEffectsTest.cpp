/*
 * Checks an unsharp mask and a white balance from their property limits through to the pixels they
 * produce. The unsharp tests follow the radius into the blur deviation and then look at both sides
 * of an edge. The white balance tests follow the chain from offset to temperature and tint colour,
 * on to gains, and from there into the constant buffer and a grey picture. Many comparisons are
 * exact, so a change in rounding or in the order of the arithmetic can fail them.
 */
#include "gfx/DetailEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace gfx;

namespace {

// Opaque grey bars ten pixels wide, the same in each row. x / 10 is 0 at x = 9 and 1 at x = 10, so
// the value steps from 0.3 to 0.7 there, and again at 20 and 30.
BitmapPtr stripes(DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm)
{
    BitmapPtr b = Bitmap::Create(SizeU{40, 8}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(40);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 40; ++x) {
            const float v = (x / 10) % 2 ? 0.7f : 0.3f;
            row[std::size_t(x)] = {v, v, v, 1};
        }
        storeRow(*b, y, 0, 40, row.data());
    }
    return b;
}

F4 detailAt(const Bitmap& b, int x, int y)
{
    F4 p;
    loadRow(b, y, x, 1, &p);
    return p;
}

TEST(UnsharpMask, PropertiesAndTheBlurDeviation)
{
    CD2DEffectUnsharpMask e;
    EXPECT_EQ(e.GetPropertyCount(), 4u);
    EXPECT_EQ(e.GetConstantBuffer(), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(e.GetKernelInputNames(), (std::vector<std::string>{"Source", "Blurred"}));
    // The block is all zero at this point, yet the deviation is 10: it is not derived from the
    // stored radius until a radius has been set.
    EXPECT_EQ(e.GetBlurDeviation(), 10.0f) << "before any Radius";
    e.SetValue(1, 3000.0f);
    float r = 0;
    e.GetValue(1, &r, 4);
    EXPECT_EQ(r, 1000.0f);
    EXPECT_EQ(e.GetBlurDeviation(), 1500.0f) << "half the value passed, before the clamp";
    e.SetValue(1, -4.0f);
    e.GetValue(1, &r, 4);
    EXPECT_EQ(r, 0.0f);
    e.SetValue(1, 6.0f);
    EXPECT_EQ(e.GetBlurDeviation(), 3.0f);
    e.SetValue(3, 250.0f);
    e.SetValue(2, 1.5f);
    float d = 0, t = 0;
    e.GetValue(3, &d, 4);
    e.GetValue(2, &t, 4);
    EXPECT_EQ(d, 100.0f);
    EXPECT_EQ(t, 1.0f);
    // Property n is float n of the block, so the last radius, 6, is at byte 4 and the 250 that was
    // cut to 100 is at byte 12.
    float offsets[4];
    std::memcpy(offsets, e.GetConstantBuffer().data(), 16);
    EXPECT_EQ(offsets[1], 6.0f);
    EXPECT_EQ(offsets[3], 100.0f);
}

TEST(UnsharpMask, SharpensEdgesLeavesFlatAreasAndStrengthZeroChangesNothing)
{
    const BitmapPtr in = stripes();
    CD2DEffectUnsharpMask e;
    e.SetInput(0, in);
    e.SetValue(1, 4.0f);
    BitmapPtr same = e.Evaluate().bitmap;
    // 160 bytes are one whole row, 40 pixels of four bytes. The strength has not been set yet and
    // is still 0.
    EXPECT_EQ(std::memcmp(same->row(4), in->row(4), 160), 0);
    // The same effect is evaluated again, so a property changed after one Evaluate has to show in
    // the next.
    e.SetValue(0, 0.8f);
    BitmapPtr sharp = e.Evaluate().bitmap;
    // Just left of the 0.3 -> 0.7 edge at x = 10 it gets darker, right of it lighter.
    EXPECT_LT(detailAt(*sharp, 9, 4).r, 0.3f - 0.02f);
    EXPECT_GT(detailAt(*sharp, 10, 4).r, 0.7f + 0.02f);
    EXPECT_EQ(detailAt(*sharp, 9, 4).a, 1.0f);
    // A high threshold leaves the edges' small differences alone.
    e.SetValue(2, 1.0f);
    BitmapPtr held = e.Evaluate().bitmap;
    EXPECT_EQ(std::memcmp(held->row(4), in->row(4), 160), 0);
}

TEST(WhiteBalance, TemperatureTintAndLumas)
{
    // The scale is uneven. -0.5 gives 3455, halfway between 1920 and 4990, but 0.5 gives 16242,
    // well below the 27495 halfway between 4990 and 50000.
    const std::pair<float, int> temps[] = {{-1, 1920}, {-0.5f, 3455}, {0.5f, 16242}, {1, 50000}, {0, 4990}};
    for (auto [t, k] : temps)
        EXPECT_EQ(WhiteBalanceTemperature(t), k) << t;
    int c[3];
    // A tint of 0.5 takes 50 from red and blue; -0.5 takes 50 from green and 25 from red. 0.0001
    // is too small to move a byte.
    WhiteBalanceTintColor(0.5f, c);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{205, 255, 205}));
    WhiteBalanceTintColor(-0.5f, c);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{230, 205, 255}));
    WhiteBalanceTintColor(0.0001f, c);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{255, 255, 255}));

    float r, g, b;
    // Two offsets of exactly 0 give gains of 1 whatever the colour at 4990 K is. The tiny tint
    // used next avoids that case while its colour stays white.
    ComputeWhiteBalanceGains(0, 0, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(b, 1.0f);
    // A white tint and a temperature offset of 0: the gains are the 4990 K
    // colour over its luma, computed in double.
    ComputeWhiteBalanceGains(0, 0.0001f, &r, &g, &b);
    int k[3];
    BlackBodyColor(4990, k);
    // The weights add up to 1024, so white has a luma of 255. The integer division drops the
    // fraction, and the expected gains depend on that.
    const int lc = (306 * k[0] + 601 * k[1] + 117 * k[2]) / 1024;
    EXPECT_EQ(r, float(double(k[0]) / lc * (255.0 / 255)));
    EXPECT_EQ(b, float(double(k[2]) / lc * (255.0 / 255)));
    ComputeWhiteBalanceGains(0.3f, -0.4f, &r, &g, &b);
    BlackBodyColor(WhiteBalanceTemperature(0.3f), k);
    int tc[3];
    WhiteBalanceTintColor(-0.4f, tc);
    // Each luma is cut to an integer by itself before the two ratios are multiplied in double;
    // taking one luma of the combined colour could give another result.
    const int lk = (306 * k[0] + 601 * k[1] + 117 * k[2]) / 1024, lt = (306 * tc[0] + 601 * tc[1] + 117 * tc[2]) / 1024;
    EXPECT_EQ(g, float(double(k[1]) / lk * (double(tc[1]) / lt)));
}

TEST(WhiteBalance, BlackBodyIsWarmBelowFiveThousandNearWhiteAtItCoolAbove)
{
    // The white balance's colour system has the D50 white, so a black body
    // near 5000 K is white.
    int c[3];
    for (int kelvin : {1920, 2700, 3455, 4500}) {
        BlackBodyColor(kelvin, c);
        EXPECT_EQ(c[0], 255) << kelvin;
        EXPECT_GT(c[0], c[2] + 15) << kelvin;
    }
    BlackBodyColor(4990, c);
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(c[i], 245) << "4990 K channel " << i;
    for (int kelvin : {6500, 9000, 16242, 50000}) {
        BlackBodyColor(kelvin, c);
        EXPECT_EQ(c[2], 255) << kelvin;
        EXPECT_GT(c[2], c[0] + 20) << kelvin;
    }
    // Warmer as the temperature falls.
    int a[3], b[3];
    // Blue is compared because red is already at 255 for the warm temperatures above and could not
    // show the difference.
    BlackBodyColor(3000, a);
    BlackBodyColor(4000, b);
    EXPECT_LT(a[2], b[2]);
}

TEST(WhiteBalance, EffectStoresOffsetsAndUsesTheGains)
{
    CD2DEffectWhiteBalance e;
    float g[3];
    std::memcpy(g, e.GetConstantBuffer().data(), 12);
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[2], 1.0f);
    e.SetValue(0, 2.0f);
    EXPECT_EQ(e.GetTemperatureOffset(), 1.0f);
    // NaN ends at the lower limit, as a value far below the range would.
    e.SetValue(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.GetTemperatureOffset(), -1.0f);
    // Warm correction (low temperature) on grey: red above blue.
    const BitmapPtr in = stripes();
    e.SetInput(0, in);
    e.SetValue(0, -0.6f);
    BitmapPtr out = e.Evaluate().bitmap;
    // Red and blue are equal in the grey input, so a difference between them comes from the gains.
    const F4 p = detailAt(*out, 2, 2);
    EXPECT_GT(p.r, p.b + 0.02f);
    float gains[3];
    e.ComputeGains(gains);
    // Read after Evaluate, when the block has to hold the gains for the offset now set and not the
    // initial ones.
    std::memcpy(g, e.GetConstantBuffer().data(), 12);
    EXPECT_EQ(g[0], gains[0]);
    EXPECT_EQ(g[2], gains[2]);
    e.SetValue(0, 0.0f);
    out = e.Evaluate().bitmap;
    EXPECT_EQ(std::memcmp(out->row(3), in->row(3), 160), 0) << "both offsets 0 change nothing";
}

} // namespace
