/*
 * Exercises the denoise effect from its stored properties through to finished pixels. Amounts,
 * image size and quality go in through SetValue. SetGraph then turns them into a pyramid of scale,
 * composite and denoise nodes, and SetDrawInfo on a pass packs its strengths into the constant
 * block. The early tests read each of those steps back as numbers, so a failure there points at
 * the step at fault. The last test runs Evaluate on a seeded noisy picture and measures the result
 * against the clean one.
 */
#include "develop/filters/DenoiseEffects.h"
#include "gfx/DeviceContext.h"
#include "gfx/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using develop::CD2DEffectDenoise;
using develop::CD2DTransformDenoise;
using develop::CD2DTransformDenoiseNLM;
using develop::CD2DTransformDenoiseSWA;
using gfx::F4;
using gfx::RectL;

namespace {

// Starts from -99, which no test expects, so a GetValue that reports success but writes nothing
// shows up as a mismatch instead of passing for a stored 0.
float floatAt(const gfx::Effect& e, std::uint32_t index)
{
    float v = -99.0f;
    EXPECT_EQ(e.GetValue(index, &v, 4), gfx::S_OK);
    return v;
}

// Copies the bytes out because a byte block gives no promise of float alignment. The offset is in
// bytes and unchecked: offset + 4 must not pass the end, which is why the callers assert the block
// size first.
float termAt(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    float v = 0;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}

// The factory is local and gone on return, so the effect has to live on through its shared pointer
// alone. If the class id made some other type, the cast gives null, which the caller has to test.
std::shared_ptr<CD2DEffectDenoise> created()
{
    gfx::Factory factory;
    EXPECT_EQ(CD2DEffectDenoise::Register(factory), gfx::S_OK);
    gfx::EffectPtr e;
    EXPECT_EQ(factory.CreateEffect(CD2DEffectDenoise::kClassId, &e), gfx::S_OK);
    return std::dynamic_pointer_cast<CD2DEffectDenoise>(e);
}

// A picture with flat areas, a sharp step and colour bars, as straight
// colour in 0..1, and the same with seeded Gaussian noise.
struct Pictures {
    int w, h;
    // Row by row, with pixel (x, y) at y * w + x, so one index names the same place in both.
    std::vector<F4> clean, noisy;
};

// The seed fixes the generator, but the standard leaves the algorithm of normal_distribution to
// the library. The noise can therefore differ between toolchains, and limits based on it need some
// slack.
Pictures pictures(int w, int h, float sigma, unsigned seed)
{
    Pictures p{w, h, {}, {}};
    std::mt19937 gen(seed);
    std::normal_distribution<float> n(0.0f, sigma);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            F4 c;
            if (y < h / 2) {
                // Green is 0.9 of the level, so the halves have 0.27 and 0.63. The step check in
                // the last test uses these two numbers and must change with them.
                const float v = x < w / 2 ? 0.3f : 0.7f;
                c = F4{v, v * 0.9f, v * 0.8f, 1};
            } else {
                // Integer division cuts the width into four bars: at w = 96, columns 0 to 23 give
                // bar 0 and 72 to 95 give bar 3. The bars are reddish, greenish, bluish and
                // yellowish, so colour edges occur as well as the grey step.
                const int bar = x * 4 / w;
                c = F4{bar == 0 || bar == 3 ? 0.75f : 0.2f, bar == 1 || bar == 3 ? 0.7f : 0.25f, bar == 2 ? 0.8f : 0.3f,
                       1};
            }
            p.clean.push_back(c);
            // Braced initialisers run left to right, so the draws go red, green, blue in a fixed
            // order. With a sigma of 10/255 the levels 0.2 to 0.8 lie about five sigmas from
            // either end, so the clamp seldom acts and hardly shifts the mean.
            p.noisy.push_back(F4{std::clamp(c.r + n(gen), 0.0f, 1.0f), std::clamp(c.g + n(gen), 0.0f, 1.0f),
                                 std::clamp(c.b + n(gen), 0.0f, 1.0f), 1});
        }
    return p;
}

// The bitmap is premultiplied while the pixels are straight colour. With the alpha of 1 that
// pictures() gives every pixel, both forms are the same numbers.
gfx::BitmapPtr bitmapOf(const std::vector<F4>& px, int w, int h, gfx::DxgiFormat format)
{
    gfx::BitmapPtr b = gfx::Bitmap::Create(gfx::SizeU{std::uint32_t(w), std::uint32_t(h)}, format,
                                           gfx::AlphaMode::Premultiplied, gfx::BITMAP_OPTIONS_TARGET);
    for (int y = 0; y < h; ++y)
        gfx::storeRow(*b, y, 0, w, px.data() + std::size_t(y) * std::size_t(w));
    return b;
}

std::vector<F4> pixelsOf(const gfx::Bitmap& b)
{
    std::vector<F4> px(std::size_t(b.width()) * std::size_t(b.height()));
    for (int y = 0; y < b.height(); ++y)
        gfx::loadRow(b, y, 0, b.width(), px.data() + std::size_t(y) * std::size_t(b.width()));
    return px;
}

// Over the colour channels, in 8-bit units.
double rms(const std::vector<F4>& a, const std::vector<F4>& b, int w, int x0, int y0, int x1, int y1)
{
    double s = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const F4 p = a[std::size_t(y * w + x)], q = b[std::size_t(y * w + x)];
            for (float d : {p.r - q.r, p.g - q.g, p.b - q.b}) {
                // Scaling by 255 squared puts the result in 8-bit levels: a difference of 10/255
                // in every channel gives an rms of 10.
                s += double(d) * d * 255.0 * 255.0;
                ++n;
            }
        }
    // n counts channel values, three per pixel. An empty rectangle would give 0 / 0, a NaN, and
    // any EXPECT_LT on it fails.
    return std::sqrt(s / double(n));
}

} // namespace

TEST(DenoiseEffect, PropertiesClampTheAmountsAndKeepTheRest)
{
    const std::shared_ptr<CD2DEffectDenoise> e = created();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetPropertyCount(), 5u);
    EXPECT_EQ(floatAt(*e, 0), 0.5f);
    EXPECT_EQ(floatAt(*e, 1), 0.5f);
    EXPECT_EQ(floatAt(*e, 3), 1.0f);
    float size[2] = {0, 0};
    EXPECT_EQ(e->GetValue(2, size, 8), gfx::S_OK);
    EXPECT_EQ(size[0], 1000.0f);
    EXPECT_EQ(size[1], 1000.0f);
    std::uint32_t quality = 0;
    EXPECT_EQ(e->GetValue(4, &quality, 4), gfx::S_OK);
    EXPECT_EQ(quality, 1u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        // The NaN row expects a plain 0, so it also shows that NaN doesn't slip past the clamp.
        // The 0.25 row has to stay last: it leaves 0.25 in property 0, which the refused writes
        // further down rely on.
        float given, stored;
    } cases[] = {{-0.3f, 0.0f}, {1.7f, 1.0f}, {nan, 0.0f}, {0.25f, 0.25f}};
    for (std::uint32_t index : {0u, 1u, 3u})
        for (const auto& c : cases) {
            EXPECT_EQ(e->SetValue(index, c.given), gfx::S_OK);
            EXPECT_EQ(floatAt(*e, index), c.stored) << index << " given " << c.given;
        }
    // Unlike the amounts, the image size is kept exactly as given, negative and NaN parts
    // included, so whoever uses it must cope with such values.
    const float odd[2] = {-5.0f, nan};
    EXPECT_EQ(e->SetValue(2, odd, 8), gfx::S_OK);
    EXPECT_EQ(e->GetValue(2, size, 8), gfx::S_OK);
    EXPECT_EQ(size[0], -5.0f);
    EXPECT_TRUE(std::isnan(size[1]));
    EXPECT_EQ(e->SetValue(4, std::uint32_t(7)), gfx::S_OK);
    EXPECT_EQ(e->GetValue(4, &quality, 4), gfx::S_OK);
    EXPECT_EQ(quality, 7u) << "stored without a range check";

    // These are named after their byte sizes, not their values. A float property takes exactly
    // four bytes, so both are refused although 1 and 0.75 would be valid amounts.
    const std::uint16_t two = 1;
    const double eight = 0.75;
    EXPECT_EQ(e->SetValue(0, &two, 2), gfx::E_INVALIDARG);
    EXPECT_EQ(e->SetValue(0, &eight, 8), gfx::E_INVALIDARG);
    EXPECT_EQ(floatAt(*e, 0), 0.25f) << "a refused value leaves the old one";
    EXPECT_EQ(e->GetValue(2, size, 4), gfx::E_INSUFFICIENT_BUFFER);
    std::uint32_t actual = 0;
    // A null buffer of length 0 is a question about the size, not an error: the call succeeds and
    // reports 8 bytes for the two floats.
    EXPECT_EQ(e->GetValue(2, nullptr, 0, &actual), gfx::S_OK);
    EXPECT_EQ(actual, 8u);
}

TEST(DenoiseEffect, GraphIsAThreeLevelPyramidWithHalvingStrengths)
{
    using Kind = CD2DEffectDenoise::NodeKind;
    CD2DEffectDenoise e;
    // Odd sides make the rounding visible: 1001 halves to 501 and then 251, 667 to 334 and then
    // 167, rounding up each time.
    const float size[2] = {1001.0f, 667.0f};
    ASSERT_EQ(e.SetValue(2, size, 8), gfx::S_OK);
    ASSERT_EQ(e.SetGraph(), gfx::S_OK);
    const auto& n = e.GetNodes();
    ASSERT_EQ(n.size(), 13u);
    const Kind kinds[13] = {Kind::Scale, Kind::Scale, Kind::Composite, Kind::Scale, Kind::Scale,
                            Kind::Composite, Kind::Transform, Kind::Scale, Kind::Composite, Kind::Transform,
                            Kind::Scale, Kind::Composite, Kind::Transform};
    // Inputs by node (-1: the effect's input), after the graph's table.
    const int inputs[13][2] = {{-1, -1}, {0, -1}, {1, -1}, {0, -1}, {3, -1}, {4, 0}, {3, -1},
                               {6, -1},  {7, 5},  {8, -1}, {9, -1}, {10, 2}, {11, -1}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(n[std::size_t(i)].kind, kinds[i]) << i;
        EXPECT_EQ(n[std::size_t(i)].input0, inputs[i][0]) << i;
        if (kinds[i] == Kind::Composite) {
            EXPECT_EQ(n[std::size_t(i)].input1, inputs[i][1]) << i;
        }
    }
    EXPECT_EQ(e.GetOutputNode(), 12);
    // Level 1 is 501 x 334, level 2 251 x 167.
    auto scaleOf = [&](int i) {
        float s[2] = {0, 0};
        EXPECT_EQ(n[std::size_t(i)].effect->GetValue(gfx::SCALE_PROP_SCALE, s, 8), gfx::S_OK);
        return std::array<float, 2>{s[0], s[1]};
    };
    // The factors are ratios of whole-pixel sizes, not a flat 0.5 and 2. Doubling 501 would give
    // 1002, one column more than the detail picture it is combined with.
    EXPECT_EQ(scaleOf(0), (std::array<float, 2>{501.0f / 1001.0f, 334.0f / 667.0f}));
    EXPECT_EQ(scaleOf(1), (std::array<float, 2>{1001.0f / 501.0f, 667.0f / 334.0f}));
    EXPECT_EQ(scaleOf(3), (std::array<float, 2>{251.0f / 501.0f, 167.0f / 334.0f}));
    EXPECT_EQ(scaleOf(4), (std::array<float, 2>{501.0f / 251.0f, 334.0f / 167.0f}));
    EXPECT_EQ(scaleOf(7), scaleOf(4));
    EXPECT_EQ(scaleOf(10), scaleOf(1));
    // Read as weights for product, first input, second input and constant, node 2 stores half the
    // difference around 0.5, and node 11 undoes it. For a pixel of 0.7 whose enlarged copy is 0.6,
    // the detail is -0.3 + 0.35 + 0.5 = 0.55, and 0.6 + 1.1 - 1 gives 0.7 back.
    float coefficients[4];
    ASSERT_EQ(n[2].effect->GetValue(0, coefficients, 16), gfx::S_OK);
    EXPECT_EQ((std::array<float, 4>{coefficients[0], coefficients[1], coefficients[2], coefficients[3]}),
              (std::array<float, 4>{0, -0.5f, 0.5f, 0.5f}));
    ASSERT_EQ(n[11].effect->GetValue(0, coefficients, 16), gfx::S_OK);
    EXPECT_EQ((std::array<float, 4>{coefficients[0], coefficients[1], coefficients[2], coefficients[3]}),
              (std::array<float, 4>{0, 1, 2, -1}));

    // Scale 1, amounts 0.5: luma 0.125, 0.25, 0.5 from the coarsest level
    // down, colour 0.5 on all of them.
    auto transforms = e.GetTransforms();
    ASSERT_EQ(transforms.size(), 3u);
    const float luma[3] = {0.125f, 0.25f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::dynamic_pointer_cast<CD2DTransformDenoiseNLM>(transforms[std::size_t(i)]));
        EXPECT_FLOAT_EQ(transforms[std::size_t(i)]->GetLumaStrength(), luma[i]);
        EXPECT_FLOAT_EQ(transforms[std::size_t(i)]->GetColorStrength(), 0.5f);
        EXPECT_EQ(transforms[std::size_t(i)]->GetFactorA(), 1.0f);
        EXPECT_EQ(transforms[std::size_t(i)]->GetFactorB(), 1.0f);
    }
    // Scale 0.25: 0.25^0.6 for non-local means, the square root otherwise.
    e.SetValue(3, 0.25f);
    e.SetValue(1, 1.0f);
    // Only quality 1 picks non-local means; 0, 2 and the out-of-range 9 share the other pass. The
    // colour amount is now 1, so its strength is the scale factor itself: 0.25^0.6 = 0.4353, or
    // 0.5 by the square root.
    for (std::uint32_t quality : {1u, 0u, 2u, 9u}) {
        e.SetValue(4, quality);
        ASSERT_EQ(e.SetGraph(), gfx::S_OK);
        transforms = e.GetTransforms();
        ASSERT_EQ(transforms.size(), 3u);
        const bool nlm = quality == 1;
        EXPECT_EQ(bool(std::dynamic_pointer_cast<CD2DTransformDenoiseSWA>(transforms[2])), !nlm) << quality;
        EXPECT_NEAR(transforms[2]->GetColorStrength(), nlm ? 0.4353f : 0.5f, 1e-4f) << quality;
        EXPECT_NEAR(transforms[2]->GetLumaStrength(), 0.5f * (nlm ? 0.4353f : 0.5f), 1e-4f) << quality;
    }
    // A one-pixel picture: every level is one pixel, every factor 1.
    const float one[2] = {1.0f, 1.0f};
    // Rounding up keeps a side of 1 at 1 on each level. Rounding down would give a level of size 0
    // and a division by it in the enlarging factor.
    e.SetValue(2, one, 8);
    ASSERT_EQ(e.SetGraph(), gfx::S_OK);
    for (int i : {0, 1, 3, 4, 7, 10})
        EXPECT_EQ(scaleOf(i), (std::array<float, 2>{1.0f, 1.0f})) << i;
}

TEST(DenoiseEffect, PassesCarryTheirStrengthTerms)
{
    // Strength 0 (a Scale of 0): the non-local-means terms are 0.5 / 0.001^3,
    // the similarity-weighted ones almost 0.
    CD2DTransformDenoiseNLM nlm;
    nlm.SetDrawInfo();
    std::vector<std::uint8_t> b = nlm.GetConstantBuffer();
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(termAt(b, 0), 0.5f) << "factor A before the builder sets it";
    EXPECT_EQ(termAt(b, 4), 1.0f);
    EXPECT_NEAR(termAt(b, 8), 5e8f, 1e6f);
    EXPECT_NEAR(termAt(b, 12), 5e8f, 1e6f);
    nlm.SetLumaStrength(0.5f);
    nlm.SetColorStrength(1.0f);
    nlm.SetFactorA(1.0f);
    EXPECT_NEAR(termAt(nlm.GetConstantBuffer(), 8), 5e8f, 1e6f) << "stored until the next draw info";
    nlm.SetDrawInfo();
    b = nlm.GetConstantBuffer();
    EXPECT_EQ(termAt(b, 0), 1.0f);
    // A greater strength gives a smaller term: luma 0.5 makes 0.5 / 0.186^3, about 77.7, while
    // colour 1 makes 0.5 / 0.371^3, about 9.8. The added 0.001 keeps the divisor above zero at
    // strength 0.
    EXPECT_FLOAT_EQ(termAt(b, 8), 0.5f / std::pow(0.5f * 0.37f + 0.001f, 3.0f));
    EXPECT_FLOAT_EQ(termAt(b, 12), 0.5f / std::pow(0.37f + 0.001f, 3.0f));

    CD2DTransformDenoiseSWA swa;
    swa.SetDrawInfo();
    b = swa.GetConstantBuffer();
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(termAt(b, 0), 4.0f);
    EXPECT_EQ(termAt(b, 4), 1.0f);
    EXPECT_NEAR(termAt(b, 12), 1e-13f, 1e-15f);
    EXPECT_NEAR(termAt(b, 16), 3e-14f, 1e-15f);
    EXPECT_EQ(termAt(b, 20), 0.5f);
    swa.SetLumaStrength(0.5f);
    swa.SetDrawInfo();
    // Here the term grows with the strength, the opposite of non-local means: 0.501^4 * 0.1 is
    // about 0.0063, against 1e-13 at strength 0.
    EXPECT_FLOAT_EQ(termAt(swa.GetConstantBuffer(), 12), std::pow(0.501f, 4.0f) * 0.1f);
}

TEST(DenoiseEffect, PassesAskForTheirMarginOfInput)
{
    CD2DTransformDenoiseNLM nlm;
    CD2DTransformDenoiseSWA swa;
    const RectL out{10, 20, 110, 220};
    RectL in[2];
    ASSERT_EQ(nlm.MapOutputRectToInputRects(out, in, 1), gfx::S_OK);
    // Non-local means reads 3 pixels beyond each side of the output and the other pass 4, so 10
    // becomes 7 or 6 and 110 becomes 113 or 114.
    EXPECT_EQ(in[0], (RectL{7, 17, 113, 223}));
    ASSERT_EQ(swa.MapOutputRectToInputRects(out, in, 1), gfx::S_OK);
    EXPECT_EQ(in[0], (RectL{6, 16, 114, 224}));
    for (CD2DTransformDenoise* t : {static_cast<CD2DTransformDenoise*>(&nlm), static_cast<CD2DTransformDenoise*>(&swa)}) {
        EXPECT_EQ(t->MapOutputRectToInputRects(out, in, 2), gfx::E_INVALIDARG);
        // The opaque rectangle starts non-empty so that the check below sees it being cleared.
        RectL result, opaque{1, 1, 2, 2};
        const RectL given[2] = {{3, 4, 50, 60}, {0, 0, 1, 1}};
        EXPECT_EQ(t->MapInputRectsToOutputRect(given, 2, &result, &opaque), gfx::E_INVALIDARG);
        ASSERT_EQ(t->MapInputRectsToOutputRect(given, 1, &result, &opaque), gfx::S_OK);
        EXPECT_EQ(result, given[0]);
        EXPECT_EQ(opaque, RectL{});
        // The answer comes from the input rectangle remembered by the mapping call above, so the
        // order of these calls matters.
        EXPECT_EQ(t->MapInvalidRect(0), given[0]);
    }
}

// Both graphs, 8 and 16 bits: the noise falls to under half in the flat
// areas and over the whole picture it falls too, while the step between
// the flat halves stays a step.
TEST(DenoiseEffect, ReducesNoiseAndKeepsTheStep)
{
    const int w = 96, h = 64;
    const Pictures p = pictures(w, h, 10.0f / 255.0f, 3);
    for (gfx::DxgiFormat format : {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::DxgiFormat::R16G16B16A16_UNorm})
        for (std::uint32_t quality : {1u, 0u}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", 16-bit "
                                            << (format == gfx::DxgiFormat::R16G16B16A16_UNorm));
            CD2DEffectDenoise e;
            const float size[2] = {float(w), float(h)};
            e.SetValue(CD2DEffectDenoise::kPropImageSize, size, 8);
            e.SetValue(CD2DEffectDenoise::kPropLumaAmount, 0.6f);
            e.SetValue(CD2DEffectDenoise::kPropColorAmount, 0.6f);
            e.SetValue(CD2DEffectDenoise::kPropQualityLevel, quality);
            e.SetInput(0, bitmapOf(p.noisy, w, h, format));
            const gfx::Surface s = e.Evaluate();
            ASSERT_TRUE(s.bitmap);
            EXPECT_EQ(s.bitmap->width(), w);
            EXPECT_EQ(s.bitmap->height(), h);
            EXPECT_EQ(s.bitmap->GetFormat(), format);
            const std::vector<F4> out = pixelsOf(*s.bitmap);
            EXPECT_LT(rms(out, p.clean, w, 0, 0, w, h), 0.8 * rms(p.noisy, p.clean, w, 0, 0, w, h));
            // The region stays 6 pixels away from the step, the bars and the borders, so it
            // measures noise on flat colour alone.
            EXPECT_LT(rms(out, p.clean, w, 6, 6, w / 2 - 6, h / 2 - 6),
                      0.5 * rms(p.noisy, p.clean, w, 6, 6, w / 2 - 6, h / 2 - 6));
            double left = 0, right = 0;
            for (int y = 6; y < h / 2 - 6; ++y) {
                // The step lies between columns 47 and 48, so these are columns 46 and 49. Summing
                // 20 rows evens out the remaining noise, and the mean difference must keep 80% of
                // 0.36, that is 0.288.
                left += out[std::size_t(y * w + w / 2 - 2)].g;
                right += out[std::size_t(y * w + w / 2 + 1)].g;
            }
            EXPECT_GT((right - left) / (h / 2 - 12), 0.8 * (0.63 - 0.27)) << "the step two pixels either side";
        }
    // No amount: the pyramid alone gives the picture back (within rounding).
    CD2DEffectDenoise none;
    const float size[2] = {float(w), float(h)};
    none.SetValue(CD2DEffectDenoise::kPropImageSize, size, 8);
    none.SetValue(CD2DEffectDenoise::kPropLumaAmount, 0.0f);
    none.SetValue(CD2DEffectDenoise::kPropColorAmount, 0.0f);
    none.SetInput(0, bitmapOf(p.noisy, w, h, gfx::DxgiFormat::B8G8R8A8_UNorm));
    const gfx::Surface s = none.Evaluate();
    ASSERT_TRUE(s.bitmap);
    // The comparison is with the unrounded floats, so the rounding of the 8-bit input counts
    // towards the limit of one level too.
    EXPECT_LT(rms(pixelsOf(*s.bitmap), p.noisy, w, 0, 0, w, h), 1.0);
}
