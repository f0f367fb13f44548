/*
 * Holds the blend routines to hand-computed tables and single pixels, in 8 and 16 bits per
 * channel. Two tables drive every row through the colour routine at full weight, and the 8-bit one
 * also through the grey routine, so one expected value ties two routines together. The remaining
 * tests cover what a table of equal channels cannot show: partial weights, whole-pixel and HSL
 * modes, alpha handling and Dissolve. Dissolve alone depends on outside state, a generator that
 * has to be installed before the pixels are blended and removed afterwards.
 */
#include "pimage/BlendModes.h"
#include "pimage/RowRandom.h"

#include <gtest/gtest.h>

#include <array>

using namespace pimage;

namespace {

// One channel of three-channel 8-bit pixels, hand-computed from the formulas.
struct ChannelCase {
    int mode;
    int s, d;     // every channel of the pixel
    // The value at full weight, where the mode's result replaces the destination unmixed.
    int expected;
};
// Products are mostly scaled by a shift, not by 255, so Multiply of two whites is 65025 >> 8 =
// 254, while Screen divides by 255 and keeps 255. Overlay and Vivid Light choose their half by the
// destination, Hard Light by the source: Overlay with s 200 and d 100 multiplies to 2 * 78 = 156,
// as Hard Light does with the two swapped. Linear Light uses 255 below the middle (100 + 200 - 255
// = 45) but 256 above it (100 + 400 - 256 = 244).
const ChannelCase k8[] = {
    {BlendNormal, 10, 200, 10},
    {BlendScreen, 255, 255, 255},
    {BlendScreen, 100, 50, 100 + 50 - 5000 / 255},
    {BlendMultiply, 255, 255, 254},
    {BlendMultiply, 100, 50, 5000 >> 8},
    {BlendDodge, 100, 100, std::min(100 + ((100 * 100) >> 7), 255)},
    {BlendDodge, 200, 200, 255},
    {BlendBurn, 100, 200, std::max(200 - ((155 * 55) >> 8), 0)},
    {BlendBurn, 0, 10, 0},
    {BlendOverlay, 200, 100, 2 * ((200 * 100) >> 8)},
    {BlendOverlay, 100, 200, 2 * (100 + 200 - 20000 / 255) - 255},
    {BlendDifference, 30, 200, 170},
    {BlendDarken, 30, 200, 30},
    {BlendLighten, 30, 200, 200},
    {BlendHardLight, 100, 200, 2 * ((100 * 200) >> 8)},
    {BlendHardLight, 200, 100, 2 * (200 + 100 - 20000 / 255) - 255},
    // dark = max(100 - ((155 * 55) >> 10), 0) = 92; light = min((100 + ((100*200) >> 7)) >> 1, 255) = 128
    {BlendSoftLight, 200, 100, int((1.0 - 200 / 255.0) * 92 + (200 / 255.0) * 128)},
    {BlendExclusion, 100, 50, 150 - 2 * (5000 >> 8)},
    {BlendExclusion, 255, 1, 255},  // the formula's 256 is held at the maximum
    {BlendExclusion, 1, 255, 255},
    {BlendVividLight, 100, 0, 0},
    {BlendVividLight, 100, 255, 255},
    {BlendVividLight, 100, 200, std::min(100 * 256 / (511 - 400), 255)},
    {BlendVividLight, 100, 50, std::max(255 + ((100 - 255) * 256) / 100, 0)},
    {BlendPinLight, 250, 100, 245},
    {BlendPinLight, 20, 100, 40},
    {BlendPinLight, 100, 100, 100},
    {BlendLinearLight, 128, 255, 255},
    {BlendLinearLight, 100, 100, 45},
    {BlendLinearLight, 200, 100, 244},
    {BlendHardMix, 155, 100, 255},
    {BlendHardMix, 154, 100, 0},
    {BlendSubtract, 30, 20, 0},
    {BlendSubtract, 20, 30, 10},
    {BlendDivide, 100, 0, 255},
    {BlendDivide, 100, 150, 255},
    {BlendDivide, 100, 50, 50 * 256 / 101},
    {LinearBurn, 100, 100, 0},
    {LinearBurn, 200, 100, 45},
    {LinearDodge, 200, 100, 255},
    {LinearDodge, 20, 100, 120},
    {BlendScreenOverlay, 77, 9, 77},
};

// All channels are equal, so checking one of them is enough, and a single row can serve the grey
// routine too. Pixel-wide effects need their own tests.
TEST(BlendModes, EightBitChannelsFollowTheTable)
{
    for (const ChannelCase& c : k8) {
        // A fresh destination for every row, because the blend writes its result into it.
        std::uint8_t d[3] = {std::uint8_t(c.d), std::uint8_t(c.d), std::uint8_t(c.d)};
        const std::uint8_t s[3] = {std::uint8_t(c.s), std::uint8_t(c.s), std::uint8_t(c.s)};
        // 255 must bypass the weighted mix: for Linear Dodge of 20 on 100 the mix would give 100 +
        // ((20 * 255) >> 8) = 119 instead of 120. The null pointer means no Screen/Overlay weight,
        // in which case BlendScreenOverlay yields the source, 77.
        BlendPixel8(d, s, 255, c.mode, 3, nullptr);
        EXPECT_EQ(d[0], c.expected) << BlendModeName(c.mode) << " s " << c.s << " d " << c.d;
        // The grey routine runs the same table with avg = d.
        std::uint8_t g = std::uint8_t(c.d), gs = std::uint8_t(c.s);
        BlendGreyPixel8(&g, &gs, 255, c.mode, nullptr);
        EXPECT_EQ(g, c.expected) << "grey " << BlendModeName(c.mode);
    }
}

// The products are written in unsigned 64-bit because 65535 * 65535 does not fit an int. Divide
// adds 255 to the divisor: 10000 * 65791 / 20255 = 32481.4, cut to 32481. Burn gives 60000 - 15535
// * 5535 / 65535 = 58687.9, cut to 58687. Hard Mix is tried just either side of the switch, with
// sums of 65536 and 65534.
const ChannelCase k16[] = {
    {BlendScreen, 65535, 65535, 65535},
    {BlendMultiply, 65535, 65535, 65534},
    {BlendExclusion, 65535, 1, 65535},
    {BlendExclusion, 1000, 2000, 3000 - 2 * int((1000ull * 2000) >> 16)},
    {BlendDodge, 30000, 30000, std::min(30000 + int((30000ull * 30000) >> 15), 65535)},
    {BlendOverlay, 40000, 20000, 2 * int((40000ull * 20000) >> 16)},
    {BlendDivide, 10, 0, 65535},
    {BlendDivide, 20000, 10000, int(10000.0f * 65791.0f / 20255.0f)},
    {BlendVividLight, 5, 0, 0},
    {BlendVividLight, 5, 65535, 65535},
    {BlendLinearLight, 32768, 65535, 65535},
    {BlendHardMix, 35536, 30000, 65535},
    {BlendHardMix, 35534, 30000, 0},
    {LinearBurn, 40000, 40000, 14465},
    {LinearDodge, 40000, 40000, 65535},
    {BlendPinLight, 60000, 100, 54465},
    // Burn in double: D - (1 - S)(1 - A) with A the destination mean
    {BlendBurn, 50000, 60000, int((60000 / 65535.0 - (1 - 50000 / 65535.0) * (1 - 60000 / 65535.0)) * 65535.0)},
};

TEST(BlendModes, SixteenBitChannelsFollowTheTable)
{
    for (const ChannelCase& c : k16) {
        // The fourth values differ, 9 here and 7 in the source, so a routine that ignored the
        // channel count of 3 would be noticed.
        std::uint16_t d[4] = {std::uint16_t(c.d), std::uint16_t(c.d), std::uint16_t(c.d), 9};
        const std::uint16_t s[4] = {std::uint16_t(c.s), std::uint16_t(c.s), std::uint16_t(c.s), 7};
        BlendPixel16(d, s, 65535, c.mode, 3, nullptr);
        EXPECT_EQ(d[0], c.expected) << BlendModeName(c.mode) << " s " << c.s << " d " << c.d;
        EXPECT_EQ(d[3], 9) << "three channels leave the fourth";
    }
}

TEST(BlendModes, WeightMixRoundsTowardMinusInfinity)
{
    // -190 * 128 and 190 * 128 are exact multiples of 256, so both directions move by 95 and meet
    // at 105; equal channels stay put.
    std::uint8_t d[3] = {200, 10, 100};
    const std::uint8_t s[3] = {10, 200, 100};
    BlendPixel8(d, s, 128, BlendNormal, 3, nullptr);
    EXPECT_EQ(d[0], 200 + ((-190 * 128) >> 8)); // 105
    EXPECT_EQ(d[1], 10 + ((190 * 128) >> 8));   // 105
    EXPECT_EQ(d[2], 100);
    // Weight 0 changes nothing in any mode, Dissolve included.
    for (int mode = 0; mode <= 27; ++mode) {
        // The four destination values differ from the source and from one another, so a mode that
        // wrote a channel or swapped two would show.
        std::uint8_t p[4] = {12, 34, 56, 78};
        const std::uint8_t q[4] = {250, 3, 99, 1};
        BlendPixel8(p, q, 0, mode, 4, nullptr);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{12, 34, 56, 78})) << mode;
        std::uint16_t p16[4] = {1200, 3400, 5600, 7800};
        const std::uint16_t q16[4] = {65000, 3, 9999, 1};
        BlendPixel16(p16, q16, 0, mode, 4, nullptr);
        EXPECT_EQ(p16[0], 1200) << mode;
        EXPECT_EQ(p16[3], 7800) << mode;
    }
    // 16-bit products beyond 32 bits keep their sign and size.
    std::uint16_t w[3] = {65535, 0, 0};
    // 65535 * 65534 is 65533 * 65536 + 2. The shift therefore yields -65534 for the falling
    // channel, leaving 1, but 65533 for the rising one. Division would cut toward zero and leave
    // 2. The weight stays one below full so that the mix really runs.
    const std::uint16_t z[3] = {0, 65535, 0};
    BlendPixel16(w, z, 65534, BlendNormal, 3, nullptr);
    EXPECT_EQ(w[0], 65535 + ((-65535ll * 65534) >> 16));
    EXPECT_EQ(w[1], (65535ll * 65534) >> 16);
}

TEST(BlendModes, WholePixelModes)
{
    // B, G, R: luma (117 b + 601 g + 306 r + 512) >> 10.
    std::uint8_t d[4] = {0, 100, 0, 50};
    // The luma of the destination is (601 * 100 + 512) >> 10 = 59 and that of this source 53, so
    // the whole source pixel is taken, alpha included.
    const std::uint8_t darker[4] = {0, 90, 0, 200};
    BlendPixel8(d, darker, 255, BlendDarkerColor, 4, nullptr);
    EXPECT_EQ(d[1], 90);
    EXPECT_EQ(d[3], 200) << "the fourth channel moves with the colour";
    // The same colour with another alpha. If either mode accepted equality, the fourth channel
    // would turn into 7.
    const std::uint8_t same[4] = {0, 90, 0, 7};
    BlendPixel8(d, same, 255, BlendDarkerColor, 4, nullptr);
    BlendPixel8(d, same, 255, BlendLighterColor, 4, nullptr);
    EXPECT_EQ(d[3], 200) << "equal luminance keeps the destination";
    // Green 255 has a luma of 150 against 53, so this pixel wins in the opposite mode and brings
    // its alpha of 1 along.
    const std::uint8_t lighter[4] = {0, 255, 0, 1};
    BlendPixel8(d, lighter, 255, BlendLighterColor, 4, nullptr);
    EXPECT_EQ(d[1], 255);
    EXPECT_EQ(d[3], 1);
}

TEST(BlendModes, HslModes)
{
    // A grey source has no hue: Hue and Color give a grey of the destination's lightness.
    const std::uint8_t grey[3] = {128, 128, 128};
    for (int mode : {BlendHue, BlendColor}) {
        std::uint8_t d[3] = {0, 0, 255}; // pure red (B, G, R)
        BlendPixel8(d, grey, 255, mode, 3, nullptr);
        EXPECT_EQ(d[0], d[1]) << mode;
        EXPECT_EQ(d[1], d[2]) << mode;
        // 0.5 * 255 is 127.5, and the conversion back rounds it up.
        EXPECT_EQ(d[0], 128) << "lightness 0.5 of pure red";
    }
    std::uint8_t d[3] = {0, 0, 255};
    // Hue takes only the angle from the source. Red and blue are both fully saturated at lightness
    // 0.5, so the result is exactly pure blue.
    const std::uint8_t blue[3] = {255, 0, 0};
    BlendPixel8(d, blue, 255, BlendHue, 3, nullptr);
    EXPECT_EQ((std::array<int, 3>{d[0], d[1], d[2]}), (std::array<int, 3>{255, 0, 0}));
    // Grey pixels keep themselves in the HSL modes and take the source in Luminosity.
    for (int mode : {BlendHue, BlendSaturation, BlendColor}) {
        std::uint8_t g = 40, s = 200;
        BlendGreyPixel8(&g, &s, 255, mode, nullptr);
        EXPECT_EQ(g, 40);
    }
    // A grey pixel has no hue or saturation to exchange, but it does have a lightness, so this
    // mode replaces it outright.
    std::uint8_t g = 40, s = 200;
    BlendGreyPixel8(&g, &s, 255, BlendLuminosity, nullptr);
    EXPECT_EQ(g, 200);
    // Luminosity on colour: the luma difference added to every channel.
    std::uint8_t c[3] = {10, 20, 30};
    const std::uint8_t w[3] = {110, 120, 130};
    BlendPixel8(c, w, 255, BlendLuminosity, 3, nullptr);
    // Computed with the same weights and the same cut to int as the expected rule. The true
    // difference is 100, but floating-point error could bring it just below and make it 99, so a
    // literal 100 would be fragile.
    const int delta = int((0.3 * 130 + 0.59 * 120 + 0.11 * 110) - (0.3 * 30 + 0.59 * 20 + 0.11 * 10));
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), (std::array<int, 3>{10 + delta, 20 + delta, 30 + delta}));
}

TEST(BlendModes, HslConversions)
{
    float h, s, l;
    RgbToHsl8(255, 0, 0, &h, &s, &l);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    // Hue is a fraction of a turn, and pure red comes out at the top end as 1, not as 0.
    EXPECT_FLOAT_EQ(h, 1.0f) << "red = max and green = min: 5/6 + 1/6";
    RgbToHsl8(7, 7, 7, &h, &s, &l);
    // -1 marks a colour without hue. Code that takes a hue from this function has to test for it
    // before using the number as an angle.
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    std::uint8_t r, g, b;
    // 24 colours, none of them grey, since blue is 3 or 200 and red is neither. The cut in either
    // direction may cost one level.
    for (int red : {0, 17, 128, 255})
        for (int green : {0, 99, 255})
            for (int blue : {3, 200}) {
                RgbToHsl8(red, green, blue, &h, &s, &l);
                HslToRgb8(h, s, l, &r, &g, &b);
                EXPECT_NEAR(r, red, 1);
                EXPECT_NEAR(g, green, 1);
                EXPECT_NEAR(b, blue, 1);
                std::uint16_t R, G, B;
                // 257 is 65535 / 255, so the 8-bit range spreads over the full 16-bit range: 17
                // becomes 4369 and 255 becomes 65535.
                RgbToHsl16(red * 257, green * 257, blue * 257, &h, &s, &l);
                HslToRgb16(h, s, l, &R, &G, &B);
                EXPECT_NEAR(R, red * 257, 2);
                EXPECT_NEAR(B, blue * 257, 2);
            }
}

TEST(BlendModes, ScreenOverlayWeight)
{
    // The last argument points to a second weight, apart from the opacity: it moves the result
    // from Overlay at the low end to Screen at 255.
    const int full = 255, half = 128;
    std::uint8_t d[3] = {100, 100, 100};
    const std::uint8_t s[3] = {50, 50, 50};
    BlendPixel8(d, s, 255, BlendScreenOverlay, 3, &full);
    EXPECT_EQ(d[0], 50 + 100 - 5000 / 255) << "Screen at full weight";
    std::uint8_t e[3] = {100, 100, 100};
    BlendPixel8(e, s, 255, BlendScreenOverlay, 3, &half);
    // S is 150 - 19 = 131 and O is 2 * 19 = 38, so half weight gives 38 + ((93 * 128) >> 8) = 84.
    const int S = 50 + 100 - 5000 / 255, O = 2 * ((50 * 100) >> 8);
    EXPECT_EQ(e[0], O + (((S - O) * 128) >> 8));
}

TEST(BlendModes, NormalWithAlphaModes)
{
    // Composite: an opaque source over a transparent destination at full weight.
    std::uint8_t d[4] = {9, 9, 9, 0};
    const std::uint8_t s[4] = {10, 20, 30, 255};
    BlendNormalPixel8(d, s, 255, 4, AlphaComposite);
    EXPECT_EQ((std::array<int, 4>{d[0], d[1], d[2], d[3]}), (std::array<int, 4>{10, 20, 30, 255}));
    // Two opaque pixels: the colour mix formula, even at full weight, and alpha stays.
    std::uint8_t o[4] = {100, 100, 100, 255};
    const std::uint8_t t[4] = {200, 0, 100, 255};
    BlendNormalPixel8(o, t, 255, 4, AlphaComposite);
    // 25500 >> 8 is 99 but -25500 >> 8 is -100, so the channels become 199 and 0. In this mode 255
    // does not shortcut to a plain copy.
    EXPECT_EQ((std::array<int, 4>{o[0], o[1], o[2], o[3]}), (std::array<int, 4>{100 + (100 * 255 >> 8), 100 + ((-100 * 255) >> 8), 100, 255}));
    // Half-transparent source over transparent destination keeps the source colour.
    std::uint8_t h[4] = {0, 0, 0, 0};
    // Colours are not premultiplied. A destination with alpha 0 contributes nothing, so the
    // source's 200 must arrive undimmed, and only alpha says that the pixel is half transparent.
    const std::uint8_t hs[4] = {200, 100, 50, 128};
    BlendNormalPixel8(h, hs, 255, 4, AlphaComposite);
    EXPECT_EQ(h[3], 128);
    EXPECT_EQ(h[0], 200);
    // The other alpha modes pick the channels.
    struct Case { int mode; std::array<int, 4> out; };
    // Starting from {9, 9, 9, 0}, each row shows which channels the mode may write: the three
    // colours, all four, or only the last.
    const Case cases[] = {{AlphaColourOnly, {10, 20, 30, 0}}, {AlphaAllChannels, {10, 20, 30, 255}},
                          {AlphaFourthOnly, {9, 9, 9, 255}}};
    for (const Case& c : cases) {
        std::uint8_t p[4] = {9, 9, 9, 0};
        BlendNormalPixel8(p, s, 255, 4, c.mode);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), c.out) << c.mode;
    }
    std::uint16_t w[4] = {0, 0, 0, 0};
    // The same opaque-over-transparent case in 16 bits, where full weight and full alpha are
    // 65535.
    const std::uint16_t ws[4] = {1000, 2000, 3000, 65535};
    BlendNormalPixel16(w, ws, 65535, 4, AlphaComposite);
    EXPECT_EQ((std::array<int, 4>{w[0], w[1], w[2], w[3]}), (std::array<int, 4>{1000, 2000, 3000, 65535}));
    // BlendPixel64 in mode 0 is the normal blend.
    std::uint16_t n[4] = {5, 5, 5, 5};
    BlendPixel64(n, ws, 65535, BlendNormal, AlphaAllChannels);
    EXPECT_EQ(n[3], 65535);
}

TEST(BlendModes, ModeBlendWithComposite)
{
    // Opaque pixels: the mode's result alone; alpha from step 4 stays opaque.
    std::uint8_t d[4] = {100, 100, 100, 255};
    const std::uint8_t s[4] = {50, 50, 50, 255};
    BlendPixelWithAlpha8(d, s, 255, BlendMultiply, 4, AlphaComposite, nullptr);
    // 5000 >> 8 = 19. With both alphas full, compositing must not alter what the mode alone would
    // give.
    EXPECT_EQ(d[0], (50 * 100) >> 8);
    EXPECT_EQ(d[3], 255);
    // A transparent source over an opaque destination: S' = d, T = mode(d, d) weighted by as = 0.
    std::uint8_t e[4] = {100, 100, 100, 255};
    const std::uint8_t z[4] = {50, 50, 50, 0};
    BlendPixelWithAlpha8(e, z, 255, BlendScreen, 4, AlphaComposite, nullptr);
    EXPECT_EQ(e[0], 100);
    EXPECT_EQ(e[3], 255);
    // Colour-only alpha mode never touches channel 3.
    std::uint8_t f[4] = {1, 2, 3, 4};
    // Lighten picks 50 over 1, 2 and 3. The source's alpha of 255 would win as well if the mode
    // reached the fourth channel.
    BlendPixelWithAlpha8(f, s, 255, BlendLighten, 4, AlphaColourOnly, nullptr);
    EXPECT_EQ(f[3], 4);
    EXPECT_EQ(f[0], 50);
}

TEST(BlendModes, DissolveDrawsFromTheGivenGenerator)
{
    // Blends 64 black pixels at about half weight and records which ones took the source. The
    // generator is seeded anew on each call, so a pattern depends on the seed alone.
    auto pattern = [](std::uint32_t seed) {
        CrtRandom generator(seed);
        SetDissolveRandom(&generator);
        std::array<int, 64> taken{};
        for (int& t : taken) {
            std::uint8_t d[3] = {0, 0, 0};
            const std::uint8_t s[3] = {9, 9, 9};
            BlendPixel8(d, s, 128, BlendDissolve, 3, nullptr);
            t = d[0];
        }
        // The generator is a local of this lambda. Left installed, it would be a dangling pointer
        // for the next Dissolve pixel.
        SetDissolveRandom(nullptr);
        return taken;
    };
    EXPECT_EQ(pattern(1), pattern(1));
    EXPECT_NE(pattern(1), pattern(2));
    const auto p = pattern(1);
    const int count = int(std::count(p.begin(), p.end(), 9));
    // At weight 128 about half of the 64 pixels should switch. The bounds are wide because the
    // sequence is fixed and only gross errors matter.
    EXPECT_GT(count, 16);
    EXPECT_LT(count, 48);
    // Full weight always takes the source; rand() % 100 <= 99.
    std::uint8_t d = 0, s = 5;
    // No generator is installed at this point, so Dissolve has to work without one too.
    BlendGreyPixel8(&d, &s, 255, BlendDissolve, nullptr);
    EXPECT_EQ(d, 5);
}

TEST(CrtRandom, IsTheDocumentedSequence)
{
    CrtRandom r(1);
    // The first ten values of the Windows C runtime's rand() after srand(1). Dissolve patterns
    // depend on this exact sequence, so any other generator would change the pictures.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(r.Next(), e);
}

TEST(BlendModes, UnknownModesLeaveTheDestination)
{
    std::uint8_t d[3] = {1, 2, 3};
    // One source value in all channels, unlike the destination, so that falling back to Normal
    // would be seen at once.
    const std::uint8_t s[3] = {9, 9, 9};
    for (int mode : {-1, 28, 29, 1000})
        BlendPixel8(d, s, 255, mode, 3, nullptr);
    EXPECT_EQ((std::array<int, 3>{d[0], d[1], d[2]}), (std::array<int, 3>{1, 2, 3}));
    // Mode 28 has a name but no blending, so a name is no proof that the pixel routines know a
    // mode. Past the last name the result is a null pointer, which callers must expect.
    EXPECT_STREQ(BlendModeName(28), "DiffNoMask");
    EXPECT_EQ(BlendModeName(29), nullptr);
}

} // namespace
