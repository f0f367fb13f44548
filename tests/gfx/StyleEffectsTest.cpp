/*
 * Checks the shadow, convolve, table transfer, brightness and affine transform effects by drawing
 * small pictures, evaluating an effect on them and reading single pixels back as floats. Expected
 * values are worked out by hand or from the stored input, and compared within a tolerance tied to
 * the bitmap format. Colours are premultiplied throughout, so an effect that works on straight
 * colour is expected to give its result times alpha. Most tests keep one effect object and change
 * its properties step by step, so a setting stays in force until a later line replaces it, and the
 * order of the blocks matters. The last test links several effects and evaluates only the final
 * one.
 */
#include "gfx/StyleEffects.h"
#include "gfx/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace gfx;

namespace {

// One step of an 8-bit channel. Tolerances are given in multiples of it; below half a step, two
// 8-bit results have to be the same byte.
constexpr float kLevel = 1.0f / 255;

// Calls pixel(x, y) for premultiplied colours and stores them a row at a time. The format rounds
// what is stored, so tests that need exact input values read them back with styleAt instead of
// calling pixel again.
BitmapPtr stylePicture(int w, int h, DxgiFormat f, const std::function<F4(int, int)>& pixel)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[std::size_t(x)] = pixel(x, y);
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// The colour is premultiplied as well: half-transparent white is {0.5, 0.5, 0.5, 0.5}.
BitmapPtr flat(int w, int h, F4 c, DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm)
{
    return stylePicture(w, h, f, [c](int, int) { return c; });
}

// Premultiplied colours that vary in every channel, partly transparent.
BitmapPtr pattern(DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm)
{
    return stylePicture(12, 9, f, [](int x, int y) {
        const float a = 0.25f + 0.75f * float((x * 7 + y * 3) % 11) / 10.0f;
        return F4{a * float(x) / 11.0f, a * float(y) / 8.0f, a * float((x + y) % 5) / 4.0f, a};
    });
}

// Loads a row of length one starting at column x, which gives floats in r, g, b, a order for any
// of the formats used here. x and y must lie inside the bitmap.
F4 styleAt(const Bitmap& b, int x, int y)
{
    F4 p;
    loadRow(b, y, x, 1, &p);
    return p;
}

// Replaces input 0 and leaves the properties as they are, so one effect can be run again with new
// settings or a new picture. Tests check the first result for null before reading pixels from it.
BitmapPtr run(const EffectPtr& e, const BitmapPtr& input)
{
    e->SetInput(0, input);
    return e->Evaluate().bitmap;
}

// The largest difference in any channel of any pixel, so one wrong pixel is enough to fail a test.
// The loops follow a's size, so b must be at least as large.
float styleDifference(const Bitmap& a, const Bitmap& b)
{
    float d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const F4 p = styleAt(a, x, y), q = styleAt(b, x, y);
            d = std::max({d, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
        }
    return d;
}

// Uses EXPECT rather than ASSERT so that all four channels are reported; what names the case in
// the message.
void expectNear(const F4& got, const F4& want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

// The property takes four floats, 16 bytes, in straight colour with alpha last. A failed ASSERT
// here leaves only this helper, and the calling test goes on.
void setColour(const EffectPtr& e, float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    ASSERT_EQ(e->SetValue(SHADOW_PROP_COLOR, c, 16), S_OK);
}

// The byte size tells the effect how many entries the table has, so {0.5f} sets a table of one and
// {0, 1, 0} a table of three.
void setTable(const EffectPtr& e, std::uint32_t index, std::vector<float> t)
{
    ASSERT_EQ(e->SetValue(index, t.data(), std::uint32_t(4 * t.size())), S_OK);
}

} // namespace

// A single opaque pixel has a total alpha of 1, and blurring only spreads it, so the output sums
// to the shadow colour itself: 1, 0.5, 0 and 1. The dot sits 12 pixels from each edge, six
// deviations at a deviation of 2, so practically nothing falls outside the picture.
TEST(ShadowEffect, SinglePixelSpreadsTheColoursWeightAndIgnoresItsColour)
{
    // 16-bit so the sum is not lost to 8-bit rounding of the faint tail.
    BitmapPtr dot = stylePicture(25, 25, DxgiFormat::R16G16B16A16_UNorm,
                                 [](int x, int y) { return x == 12 && y == 12 ? F4{0, 0, 1, 1} : F4{0, 0, 0, 0}; });
    EffectPtr e = CreateShadowEffect();
    ASSERT_EQ(e->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 2.0f), S_OK);
    setColour(e, 1.0f, 0.5f, 0.0f, 1.0f);
    BitmapPtr out = run(e, dot);
    ASSERT_TRUE(out);
    double sum[4] = {0, 0, 0, 0};
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) {
            const F4 p = styleAt(*out, x, y);
            sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
            EXPECT_LE(p.r, p.a + 1e-4f) << "premultiplied at " << x << "," << y;
        }
    EXPECT_NEAR(sum[0], 1.0, 0.01);
    EXPECT_NEAR(sum[1], 0.5, 0.01);
    EXPECT_NEAR(sum[2], 0.0, 1e-6) << "the input's own blue is not carried";
    EXPECT_NEAR(sum[3], 1.0, 0.01);
    // The weight must fall with distance, and two pixels to the left must equal two to the right,
    // which would catch a kernel that is off centre.
    EXPECT_GT(styleAt(*out, 12, 12).a, styleAt(*out, 14, 12).a);
    EXPECT_NEAR(styleAt(*out, 10, 12).a, styleAt(*out, 14, 12).a, 1e-4f) << "symmetric about the pixel";
}

TEST(ShadowEffect, ZeroDeviationTintsTheAlphaAndFlatStaysFlat)
{
    EffectPtr e = CreateShadowEffect();
    ASSERT_EQ(e->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 0.0f), S_OK);
    setColour(e, 1, 1, 1, 1);
    // The red of 0.5 is there to be ignored: only the alpha of 128 / 255 counts, and white at that
    // alpha is 128 in all four bytes.
    BitmapPtr half = flat(4, 4, F4{0.5f, 0, 0, 128 / 255.0f});
    BitmapPtr out = run(e, half);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetFormat(), DxgiFormat::B8G8R8A8_UNorm);
    // Bytes 4 to 7 are the second pixel of the row.
    const std::uint8_t* p = out->row(2);
    EXPECT_EQ(p[4], 128);
    EXPECT_EQ(p[5], 128);
    EXPECT_EQ(p[6], 128);
    EXPECT_EQ(p[7], 128);
    // A colour at half alpha halves the shadow (premultiplied).
    setColour(e, 0, 0, 1, 0.5f);
    out = run(e, flat(4, 4, F4{1, 1, 1, 1}));
    expectNear(styleAt(*out, 1, 1), F4{0, 0, 0.5f, 0.5f}, kLevel, "half-alpha colour");

    // Inside a flat opaque area a blurred shadow is the colour itself.
    ASSERT_EQ(e->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 3.0f), S_OK);
    setColour(e, 0.2f, 0.4f, 0.6f, 1);
    // Pixel 30 is at least 29 pixels from every edge, over nine deviations, so the transparent
    // surroundings do not reach it. At the corner most of the kernel lies outside the picture, and
    // alpha drops well below 0.9.
    out = run(e, flat(60, 60, F4{1, 1, 1, 1}));
    expectNear(styleAt(*out, 30, 30), F4{0.2f, 0.4f, 0.6f, 1}, kLevel, "flat interior");
    EXPECT_LT(styleAt(*out, 0, 0).a, 0.9f) << "beyond the edge counts as transparent";
}

// Out-of-range numbers are not refused but stored clamped, so each is read back: a deviation of
// 900 becomes 250, and colour channels NaN, 2 and -1 become 0, 1 and 0. A wrong byte size, by
// contrast, is an error.
TEST(ShadowEffect, PropertyClamps)
{
    EffectPtr e = CreateShadowEffect();
    EXPECT_EQ(e->GetPropertyCount(), 3u);
    float v = 0;
    e->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 900.0f);
    e->GetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, &v, 4);
    EXPECT_EQ(v, 250.0f);
    setColour(e, std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 1.0f);
    float c[4];
    e->GetValue(SHADOW_PROP_COLOR, c, 16);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_EQ(e->SetValue(SHADOW_PROP_COLOR, c, 12), E_INVALIDARG);
    // 7 is no valid optimization here and reads back as the quality setting.
    std::uint32_t q = 7;
    e->SetValue(SHADOW_PROP_OPTIMIZATION, q);
    e->GetValue(SHADOW_PROP_OPTIMIZATION, &q, 4);
    EXPECT_EQ(q, SHADOW_OPTIMIZATION_QUALITY);
}

TEST(ConvolveMatrixEffect, IdentityBoxAndEdgeKernels)
{
    EffectPtr e = CreateConvolveMatrixEffect();
    EXPECT_EQ(e->GetPropertyCount(), 11u);
    BitmapPtr in = pattern();
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    EXPECT_LE(styleDifference(*out, *in), kLevel) << "the default kernel is one centre 1";

    const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Nine floats make 36 bytes. The divisor has to follow the kernel: nine ones without the 9
    // would make flat areas nine times as strong.
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, ones, 36), S_OK);
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 9.0f), S_OK);
    out = run(e, in);
    // Visits x = 1, 5, 9 and y = 1, 4, 7, so the 3 by 3 neighbourhood stays inside the 12 by 9
    // picture and the mean needs no edge rule.
    for (int y = 1; y < 8; y += 3)
        for (int x = 1; x < 11; x += 4) {
            F4 mean{0, 0, 0, 0};
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const F4 p = styleAt(*in, x + i, y + j);
                    mean.r += p.r / 9, mean.g += p.g / 9, mean.b += p.b / 9, mean.a += p.a / 9;
                }
            expectNear(styleAt(*out, x, y), mean, kLevel, "box of ones over 9");
        }
    out = run(e, flat(6, 6, F4{0.5f, 0.5f, 0.5f, 1}));
    expectNear(styleAt(*out, 3, 3), F4{0.5f, 0.5f, 0.5f, 1}, kLevel, "flat stays flat");
    // At the corner only four of the nine samples lie inside the opaque picture, hence an alpha of
    // 4 / 9.
    EXPECT_NEAR(styleAt(*out, 0, 0).a, 4 / 9.0f, kLevel) << "beyond the edge counts as transparent";

    // The edge kernel of the inner glow: zero on flat areas, clamped on edges.
    const float edge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, edge, 36), S_OK);
    // The 9 from the box kernel is still set and would scale the sums down. The edge kernel's own
    // weights add up to 0, so a divisor taken from them would not do either.
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 1.0f), S_OK);
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_CLAMP_OUTPUT, 1u), S_OK);
    BitmapPtr square = stylePicture(10, 10, DxgiFormat::R16G16B16A16_UNorm, [](int x, int y) {
        return x >= 3 && x < 7 && y >= 3 && y < 7 ? F4{0.8f, 0.2f, 0.4f, 1} : F4{0, 0, 0, 0};
    });
    out = run(e, square);
    // All nine samples have the same colour here: 8 - 8 = 0.
    expectNear(styleAt(*out, 4, 4), F4{0, 0, 0, 0}, 1e-4f, "inside the square");
    expectNear(styleAt(*out, 0, 0), F4{0, 0, 0, 0}, 1e-4f, "far outside");
    // The corner has three neighbours inside the square, leaving 5 times its colour: 4, 1, 2 and
    // alpha 5. Each channel ends at 1.
    expectNear(styleAt(*out, 3, 3), F4{1, 1, 1, 1}, 1e-4f, "corner: 8 - 3 = 5 clamped to 1");
    const F4 rim = styleAt(*out, 2, 4); // -3 of the square's colour and alpha
    expectNear(rim, F4{0, 0, 0, 0}, 1e-4f, "negative sums clamp to 0");
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const F4 p = styleAt(*out, x, y);
            EXPECT_LE(std::max({p.r, p.g, p.b}), p.a + 1e-4f) << "premultiplied at " << x << "," << y;
        }
}

TEST(ConvolveMatrixEffect, DivisorBiasAndPreservedAlpha)
{
    EffectPtr e = CreateConvolveMatrixEffect();
    const float twice[9] = {0, 0, 0, 0, 2, 0, 0, 0, 0};
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, twice, 36), S_OK);
    // Two bytes short of nothing but whole floats, eight instead of nine, is still refused. The
    // results below rely on the earlier kernel staying in place.
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, twice, 32), E_INVALIDARG);
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 0.0f), S_OK);
    BitmapPtr in = flat(5, 5, F4{0.2f, 0.1f, 0.3f, 0.4f});
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    // Read back from the bitmap because 8-bit storage rounds 0.1 and 0.3, and the kernel would
    // double that rounding error.
    const F4 p = styleAt(*in, 2, 2);
    expectNear(styleAt(*out, 2, 2), F4{2 * p.r, 2 * p.g, 2 * p.b, 2 * p.a}, kLevel, "divisor 0 counts as 1");

    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 4.0f), S_OK);
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_BIAS, 0.1f), S_OK);
    out = run(e, in);
    // The centre weight 2 over divisor 4 halves each channel, then the bias is added, to alpha as
    // well: 0.4 / 2 + 0.1 = 0.3.
    expectNear(styleAt(*out, 2, 2), F4{p.r / 2 + 0.1f, p.g / 2 + 0.1f, p.b / 2 + 0.1f, p.a / 2 + 0.1f}, kLevel,
               "sum / divisor + bias");

    // Preserving alpha convolves straight colour and keeps each alpha.
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_BIAS, 0.0f), S_OK);
    // A centre weight of 2 over 2 changes nothing, so any difference would come from converting to
    // straight colour and back. The bias had to be reset for this to hold.
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_DIVISOR, 2.0f), S_OK);
    ASSERT_EQ(e->SetValue(CONVOLVEMATRIX_PROP_PRESERVE_ALPHA, 1u), S_OK);
    BitmapPtr pat = pattern();
    out = run(e, pat);
    EXPECT_LE(styleDifference(*out, *pat), kLevel);
}

TEST(TableTransferEffect, IdentityInversionAndConstantTables)
{
    BitmapPtr in = pattern();
    EffectPtr e = CreateTableTransferEffect();
    EXPECT_EQ(e->GetPropertyCount(), 9u);
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    EXPECT_LE(styleDifference(*out, *in), kLevel) << "tables of 0, 1";

    // 1, 0 inverts the straight colour; alpha stays.
    for (std::uint32_t t : {TABLETRANSFER_PROP_RED_TABLE, TABLETRANSFER_PROP_GREEN_TABLE, TABLETRANSFER_PROP_BLUE_TABLE})
        setTable(e, t, {1, 0});
    out = run(e, in);
    for (int y = 0; y < in->height(); y += 2)
        for (int x = 0; x < in->width(); x += 3) {
            const F4 p = styleAt(*in, x, y);
            // The table maps the straight colour c = p.r / p.a to 1 - c; multiplied by alpha
            // again, that is p.a - p.r.
            expectNear(styleAt(*out, x, y), F4{p.a - p.r, p.a - p.g, p.a - p.b, p.a}, 2 * kLevel, "inverted");
        }

    // The glow's tables: every pixel takes one colour, alpha switched off.
    setTable(e, TABLETRANSFER_PROP_RED_TABLE, {0.2f, 0.2f});
    setTable(e, TABLETRANSFER_PROP_GREEN_TABLE, {0.6f, 0.6f});
    setTable(e, TABLETRANSFER_PROP_BLUE_TABLE, {1, 1});
    setTable(e, TABLETRANSFER_PROP_ALPHA_TABLE, {0, 0});
    // Alpha's table is all zeros, so if the switch had no effect the whole picture would turn
    // transparent.
    ASSERT_EQ(e->SetValue(TABLETRANSFER_PROP_ALPHA_DISABLE, 1u), S_OK);
    out = run(e, in);
    for (int x = 0; x < in->width(); ++x) {
        const float a = styleAt(*in, x, 4).a;
        expectNear(styleAt(*out, x, 4), F4{0.2f * a, 0.6f * a, a, a}, 2 * kLevel, "one colour at the input's alpha");
    }

    // The inner shadow's alpha table 1, 0 turns transparent into opaque colour.
    ASSERT_EQ(e->SetValue(TABLETRANSFER_PROP_ALPHA_DISABLE, 0u), S_OK);
    setTable(e, TABLETRANSFER_PROP_ALPHA_TABLE, {1, 0});
    out = run(e, stylePicture(2, 1, DxgiFormat::B8G8R8A8_UNorm,
                              [](int x, int) { return x == 0 ? F4{0, 0, 0, 0} : F4{0.75f, 0.75f, 0.75f, 0.75f}; }));
    expectNear(styleAt(*out, 0, 0), F4{0.2f, 0.6f, 1, 1}, kLevel, "transparent becomes the colour");
    expectNear(styleAt(*out, 1, 0), F4{0.05f, 0.15f, 0.25f, 0.25f}, kLevel, "alpha 0.75 becomes 0.25");
}

TEST(TableTransferEffect, InterpolationSwitchesAndTableSizes)
{
    EffectPtr e = CreateTableTransferEffect();
    // Three entries split 0..1 into two straight pieces with the peak at 0.5, so the inputs 0,
    // 0.25, 0.5 and 0.75 give 0, 0.5, 1 and 0.5.
    setTable(e, TABLETRANSFER_PROP_RED_TABLE, {0, 1, 0});
    // With this table in use green would be 0 everywhere; disabled, it passes the input through.
    setTable(e, TABLETRANSFER_PROP_GREEN_TABLE, {0, 0});
    ASSERT_EQ(e->SetValue(TABLETRANSFER_PROP_GREEN_DISABLE, 1u), S_OK);
    setTable(e, TABLETRANSFER_PROP_BLUE_TABLE, {0.5f});
    BitmapPtr in = stylePicture(4, 1, DxgiFormat::R16G16B16A16_UNorm,
                                [](int x, int) { const float v = float(x) * 0.25f; return F4{v, v, v, 1}; });
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    const float wantRed[4] = {0, 0.5f, 1, 0.5f};
    for (int x = 0; x < 4; ++x) {
        const F4 p = styleAt(*out, x, 0);
        EXPECT_NEAR(p.r, wantRed[x], 1e-3f) << "three-point table at " << x;
        EXPECT_NEAR(p.g, float(x) * 0.25f, 1e-3f) << "green disabled";
        EXPECT_NEAR(p.b, 0.5f, 1e-3f) << "one value is a constant";
    }

    // Refused sizes are one entry too many, no bytes at all, and 6 bytes, which is not a whole
    // number of floats. Exactly the maximum is accepted.
    const std::vector<float> big(TABLETRANSFER_MAX_TABLE + 1, 0.5f);
    EXPECT_EQ(e->SetValue(TABLETRANSFER_PROP_RED_TABLE, big.data(), std::uint32_t(4 * big.size())), E_INVALIDARG);
    EXPECT_EQ(e->SetValue(TABLETRANSFER_PROP_RED_TABLE, big.data(), 0), E_INVALIDARG);
    EXPECT_EQ(e->SetValue(TABLETRANSFER_PROP_RED_TABLE, big.data(), 6), E_INVALIDARG);
    EXPECT_EQ(e->SetValue(TABLETRANSFER_PROP_RED_TABLE, big.data(), 4 * TABLETRANSFER_MAX_TABLE), S_OK);
    const float nan[2] = {std::numeric_limits<float>::quiet_NaN(), 1};
    ASSERT_EQ(e->SetValue(TABLETRANSFER_PROP_RED_TABLE, nan, 8), S_OK);
    out = run(e, in);
    // Pixel 0 has red 0 and so picks the table's first entry, the NaN.
    EXPECT_NEAR(styleAt(*out, 0, 0).r, 0, 1e-3f) << "NaN in a table counts as 0";
}

TEST(BrightnessEffect, CurveBetweenBlackAndWhitePoints)
{
    BitmapPtr in = pattern();
    EffectPtr e = CreateBrightnessEffect();
    EXPECT_EQ(e->GetPropertyCount(), 2u);
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    EXPECT_LE(styleDifference(*out, *in), kLevel) << "white (1, 1) and black (0, 0)";

    const float zero[2] = {0, 0};
    // Black is still at (0, 0), so the two points coincide and the slope between them has no
    // defined value. The result must still be finite: black, with the input's alpha.
    ASSERT_EQ(e->SetValue(BRIGHTNESS_PROP_WHITE_POINT, zero, 8), S_OK);
    out = run(e, in);
    for (int x = 0; x < in->width(); ++x)
        expectNear(styleAt(*out, x, 3), F4{0, 0, 0, styleAt(*in, x, 3).a}, kLevel, "both points at 0 make black, alpha kept");

    // A point pairs an input level (x) with its output level (y); in and want are straight colour
    // values.
    struct Case {
        float bx, by, wx, wy, in, want;
    };
    // Between the points the curve is a straight line: black (0.5, 0) and white (1, 1) take 0.75
    // to (0.75 - 0.5) / 0.5 = 0.5. Outside them it holds the nearer point's output, so 0.25 gives
    // 0 there, and 0.9 gives 1 when white is at 0.5. With outputs 0.2 and 0.8, input 0.5 gives 0.2
    // + 0.5 * 0.6 = 0.5.
    const Case cases[] = {
        {0.5f, 0, 1, 1, 0.75f, 0.5f},  {0.5f, 0, 1, 1, 0.25f, 0},  {0, 0.2f, 1, 0.8f, 0.5f, 0.5f},
        {0, 0, 0.5f, 1, 0.25f, 0.5f}, {0, 0, 0.5f, 1, 0.9f, 1},    {0, 0.2f, 1, 0.8f, 0, 0.2f},
    };
    for (const Case& c : cases) {
        const float w[2] = {c.wx, c.wy}, b[2] = {c.bx, c.by};
        ASSERT_EQ(e->SetValue(BRIGHTNESS_PROP_WHITE_POINT, w, 8), S_OK);
        ASSERT_EQ(e->SetValue(BRIGHTNESS_PROP_BLACK_POINT, b, 8), S_OK);
        // Half alpha: the curve works on straight colour.
        out = run(e, flat(2, 2, F4{c.in * 0.5f, c.in * 0.5f, c.in * 0.5f, 0.5f}, DxgiFormat::R16G16B16A16_UNorm));
        EXPECT_NEAR(styleAt(*out, 1, 1).r, c.want * 0.5f, 1e-3f) << c.bx << " " << c.by << " " << c.wx << " " << c.wy << " at " << c.in;
        EXPECT_NEAR(styleAt(*out, 1, 1).a, 0.5f, 1e-3f);
    }
    const float wild[2] = {2, -1};
    ASSERT_EQ(e->SetValue(BRIGHTNESS_PROP_WHITE_POINT, wild, 8), S_OK);
    float got[2];
    e->GetValue(BRIGHTNESS_PROP_WHITE_POINT, got, 8);
    // Both coordinates are clamped to 0..1 separately: 2 becomes 1 and -1 becomes 0.
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[1], 0.0f);
}

TEST(AffineTransformForText, WholePixelShiftsAreExactAndScalingInterpolates)
{
    BitmapPtr in = pattern();
    EffectPtr e = CreateAffineTransformEffect();
    const Matrix3x2F shift = Matrix3x2F::Translation(2, 1);
    ASSERT_EQ(e->SetValue(AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &shift, 24), S_OK);
    BitmapPtr out = run(e, in);
    ASSERT_TRUE(out);
    for (int y = 0; y < in->height(); ++y)
        for (int x = 0; x < in->width(); ++x) {
            // Output (x, y) comes from input (x - 2, y - 1). The two left columns and the top row
            // have no source and are transparent; what moves past the right and bottom is not
            // looked at.
            const F4 want = x >= 2 && y >= 1 ? styleAt(*in, x - 2, y - 1) : F4{0, 0, 0, 0};
            expectNear(styleAt(*out, x, y), want, 0.5f * kLevel, "moved by (2, 1)");
        }

    // Doubled with linear sampling: output pixel centres fall a quarter of a
    // pixel from the source centres, so neighbours mix 3 : 1.
    BitmapPtr ramp = stylePicture(8, 8, DxgiFormat::R16G16B16A16_UNorm,
                                  [](int x, int) { return F4{float(x) / 8.0f, 0, 0, 1}; });
    const Matrix3x2F twice = Matrix3x2F::Scale(2, 2);
    ASSERT_EQ(e->SetValue(AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &twice, 24), S_OK);
    out = run(e, ramp);
    // Output pixel 3 has its centre at 3.5, which is 1.75 in the source. That is 0.25 past the
    // centre of pixel 1 (1.5) towards pixel 2 (2.5), hence weights 0.75 and 0.25. Output pixel 4
    // lands on 2.25 and swaps the weights.
    EXPECT_NEAR(styleAt(*out, 3, 4).r, 0.75f * (1 / 8.0f) + 0.25f * (2 / 8.0f), 1e-3f);
    EXPECT_NEAR(styleAt(*out, 4, 4).r, 0.75f * (2 / 8.0f) + 0.25f * (1 / 8.0f), 1e-3f);
    EXPECT_NEAR(styleAt(*out, 5, 4).a, 1.0f, 1e-3f);
}

// No property is set, so this checks that each effect's defaults leave the picture alone.
TEST(StyleEffects, IdentitySettingsGiveTheInputInEveryFormat)
{
    struct Case {
        const char* name;
        EffectPtr (*create)();
    };
    const Case effects[] = {{"convolve", CreateConvolveMatrixEffect},
                            {"tables", CreateTableTransferEffect},
                            {"brightness", CreateBrightnessEffect},
                            {"affine", CreateAffineTransformEffect}};
    const DxgiFormat formats[] = {DxgiFormat::B8G8R8A8_UNorm, DxgiFormat::R16G16B16A16_UNorm,
                                  DxgiFormat::R32G32B32A32_Float};
    for (const Case& c : effects)
        for (DxgiFormat f : formats) {
            BitmapPtr in = pattern(f);
            // A new effect for each format, so nothing carries over from the run before.
            BitmapPtr out = run(c.create(), in);
            ASSERT_TRUE(out) << c.name;
            // Half a step means an 8-bit picture must come back byte for byte; the small extra
            // allows for float arithmetic in the wider formats.
            EXPECT_LE(styleDifference(*out, *in), 0.5f * kLevel + 1e-6f) << c.name << " format " << int(f);
        }
}

TEST(StyleEffects, TextShadowChainPutsTheShiftedShadowUnderTheText)
{
    // The text's shadow: tinted alpha, moved by whole pixels, under the text.
    BitmapPtr text = stylePicture(20, 8, DxgiFormat::B8G8R8A8_UNorm,
                                  [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? F4{1, 1, 1, 1} : F4{0, 0, 0, 0}; });
    EffectPtr shade = CreateShadowEffect();
    ASSERT_EQ(shade->SetValue(SHADOW_PROP_BLUR_STANDARD_DEVIATION, 0.0f), S_OK);
    setColour(shade, 1, 0, 0, 1);
    shade->SetInput(0, text);
    EffectPtr shift = CreateAffineTransformEffect();
    const Matrix3x2F m = Matrix3x2F::Translation(10, 0);
    ASSERT_EQ(shift->SetValue(AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &m, 24), S_OK);
    // Links the shadow's output to the shift instead of a finished bitmap. Nothing is run by hand
    // in between: evaluating the composite at the end has to pull the text through both effects.
    shift->SetInputEffect(0, shade);
    EffectPtr over = CreateCompositeEffect();
    over->SetInputEffect(0, shift);
    // The same text bitmap feeds the chain twice, once through the shadow and once directly here.
    over->SetInput(1, text);
    BitmapPtr out = over->Evaluate().bitmap;
    ASSERT_TRUE(out);
    expectNear(styleAt(*out, 3, 3), F4{1, 1, 1, 1}, kLevel, "the text");
    // The text covers columns 2 to 5, so its shadow covers 12 to 15: column 13 is text column 3
    // moved by 10, and column 8 lies in the gap.
    expectNear(styleAt(*out, 13, 3), F4{1, 0, 0, 1}, kLevel, "its shadow ten pixels right");
    expectNear(styleAt(*out, 8, 3), F4{0, 0, 0, 0}, kLevel, "between them");
}
