/*
 * Builds a scene of saturated bars, veils it with a known haze and checks that the filter takes
 * much of it out again. The tests go from the inside outwards: first the clarity effect and its
 * transform, then the dehaze effect with its graph values and pixel rule, and last the filter on
 * whole pictures. Filter results are judged by dark channel, neighbour contrast and distance to
 * the clean scene. The filter needs the render layer's manager, which one test destroys and
 * creates again before it ends.
 */
#include "DevelopRenderTest.h"

#include "develop/filters/CDehaze.h"
#include "develop/filters/DehazeEffects.h"
#include "gfx/Parallel.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/DIBInterchange.h"

#include <QDir>
#include <QImage>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>

using namespace develop;
using pimage::CDIBRef;

namespace {

// Colour as fractions from 0 to 1, independent of storage order: set and get translate to
// blue-first bytes at 32 bits and red-first words at 64.
struct DehazeRGB {
    double r, g, b;
};

// The clean scene: bars of saturated hues at several values, a grey ramp at
// the bottom and fine stripes, so that most regions have a dark channel.
DehazeRGB cleanScene(int x, int y, int w, int h)
{
    if (y < h / 8)
        return {double(x) / (w - 1), double(x) / (w - 1), double(x) / (w - 1)};
    const int bar = (x * 6) / w;
    // x is below w, so bar runs from 0 to 5. The value takes four steps over the height: 0.35,
    // 0.55, 0.75 and 0.95.
    const double value = 0.35 + 0.6 * double((y * 4) / h) / 3.0;
    // Every hue has a channel at 0, so the clean bars have a dark channel of 0 and what is
    // measured there in the hazy scene comes from the haze.
    static const DehazeRGB hues[6] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    DehazeRGB c = hues[bar];
    // Two columns at 0.8 alternate with two at 1.0, a fine texture for localContrast to pick up.
    const double stripe = ((x / 2) % 2) ? 1.0 : 0.8;
    return {c.r * value * stripe, c.g * value * stripe, c.b * value * stripe};
}

// Slightly blue, so haze tints the picture as well as lifting it.
constexpr DehazeRGB kLight{0.86, 0.89, 0.93};

// Transmission falling from 0.9 at the bottom stored row to 0.35 at the top.
double transmission(int y, int h)
{
    return 0.9 - 0.55 * double(y) / double(h - 1);
}

class DehazeTest : public DevelopRenderTest {
protected:

    // Stored rows (row 0 at the bottom) in either depth; hazy by I t + A (1 - t).
    CDIBRef scene(int w, int h, int bits, bool hazy, int alpha = 255)
    {
        CDIBRef d = make(w, h, bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                DehazeRGB c = cleanScene(x, y, w, h);
                if (hazy) {
                    const double t = transmission(y, h);
                    // At t = 0.35 a red of 0 becomes 0.86 x 0.65, about 0.56: the veil lifts the
                    // dark channel and squeezes contrast to 35 percent.
                    c = {c.r * t + kLight.r * (1 - t), c.g * t + kLight.g * (1 - t), c.b * t + kLight.b * (1 - t)};
                }
                set(d, x, y, c, alpha / 255.0);
            }
        return d;
    }
    static void set(const CDIBRef& d, int x, int y, DehazeRGB c, double a)
    {
        if (d->GetBitCount() == 32) {
            std::uint8_t* p = d->GetRow(y) + 4 * x;
            p[0] = std::uint8_t(std::lround(c.b * 255));
            p[1] = std::uint8_t(std::lround(c.g * 255));
            p[2] = std::uint8_t(std::lround(c.r * 255));
            p[3] = std::uint8_t(std::lround(a * 255));
        } else {
            auto* p = reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
            p[0] = std::uint16_t(std::lround(c.r * 65535));
            p[1] = std::uint16_t(std::lround(c.g * 65535));
            p[2] = std::uint16_t(std::lround(c.b * 65535));
            p[3] = std::uint16_t(std::lround(a * 65535));
        }
    }
    // Undoes set for the same depth; alpha is read only when the caller passes a place for it.
    static DehazeRGB get(const CDIBRef& d, int x, int y, double* alpha = nullptr)
    {
        if (d->GetBitCount() == 32) {
            const std::uint8_t* p = d->GetRow(y) + 4 * x;
            if (alpha)
                *alpha = p[3] / 255.0;
            return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
        }
        const auto* p = reinterpret_cast<const std::uint16_t*>(d->GetRow(y)) + 4 * x;
        if (alpha)
            *alpha = p[3] / 65535.0;
        return {p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0};
    }
    // Mean of the darkest channel over 5 x 5 windows (the dark channel).
    static double darkChannel(const CDIBRef& d)
    {
        double sum = 0;
        int n = 0;
        // Windows are centred every 3 pixels and begin 2 in from the edge, so each fits whole. The
        // picture must be at least 5 x 5 for n to leave 0.
        for (int y = 2; y + 2 < d->GetHeight(); y += 3)
            for (int x = 2; x + 2 < d->GetWidth(); x += 3) {
                double m = 1;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) {
                        const DehazeRGB c = get(d, x + i, y + j);
                        m = std::min({m, c.r, c.g, c.b});
                    }
                sum += m;
                ++n;
            }
        return sum / n;
    }
    // Mean absolute difference of horizontal neighbours' luma.
    static double localContrast(const CDIBRef& d)
    {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < d->GetHeight(); ++y)
            for (int x = 1; x < d->GetWidth(); ++x) {
                const DehazeRGB a = get(d, x - 1, y), b = get(d, x, y);
                // The weights add up to 1, so a grey step of 0.2 counts as 0.2.
                sum += std::fabs((0.3 * a.r + 0.59 * a.g + 0.11 * a.b) - (0.3 * b.r + 0.59 * b.g + 0.11 * b.b));
                ++n;
            }
        return sum / n;
    }
    static double rms(const CDIBRef& a, const CDIBRef& b)
    {
        double sum = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int x = 0; x < a->GetWidth(); ++x) {
                const DehazeRGB p = get(a, x, y), q = get(b, x, y);
                // Alpha takes no part, and b must be at least as large as a.
                sum += (p.r - q.r) * (p.r - q.r) + (p.g - q.g) * (p.g - q.g) + (p.b - q.b) * (p.b - q.b);
            }
        return std::sqrt(sum / (3.0 * a->GetWidth() * a->GetHeight()));
    }
    static double maxDifference(const CDIBRef& a, const CDIBRef& b)
    {
        double worst = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int x = 0; x < a->GetWidth(); ++x) {
                double aa = 0, ab = 0;
                const DehazeRGB p = get(a, x, y, &aa), q = get(b, x, y, &ab);
                // Unlike rms this takes alpha in and returns the single worst channel, which suits
                // checks for unchanged pictures.
                worst = std::max({worst, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b),
                                  std::fabs(aa - ab)});
            }
        return worst;
    }
    CDIBRef dehaze(CDehaze& filter, const CDIBRef& src, float amount)
    {
        pimage::CDehazeParams p;
        p.amount = amount;
        return filter.Apply(src, &p);
    }
    static void keepPicture(const QString& name, const CDIBRef& d)
    {
        // The PNG is there to look at; no test reads it back. A failed assertion here ends only
        // this helper, not the test that called it.
        const QImage img = pimage::QImageFromDIB(d);
        ASSERT_FALSE(img.isNull());
        QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS));
        // Stored rows run bottom-up.
        img.mirrored(false, true).save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/%1.png").arg(name));
    }
};

// ---- the clarity chain ----

TEST(DehazeClarityEffect, LevelRadiiAndCountsFollowTheLevelCount)
{
    struct Case {
        std::uint32_t levels;
        float radius;
        std::vector<float> radii;      // the transforms', raised to 1
        std::vector<float> deviations; // the blurs', not raised
    };
    // Each step is 2.5 times the one before and the last equals Radius: 20 / 2.5 = 8, 8 / 2.5 =
    // 3.2. A blur's deviation is a quarter of its step before raising: with Radius 1.5 and 3
    // levels the first step is 0.6, giving a transform radius of 1 but a deviation of 0.15. The
    // number of steps is the level count less one, and at least one.
    const Case cases[] = {
        {1, 20.0f, {20.0f}, {5.0f}},
        {2, 20.0f, {20.0f}, {5.0f}},
        {3, 20.0f, {8.0f, 20.0f}, {2.0f, 5.0f}},
        {4, 20.0f, {3.2f, 8.0f, 20.0f}, {0.8f, 2.0f, 5.0f}},
        {3, 1.5f, {1.0f, 1.5f}, {0.15f, 0.375f}},
        {4, 0.2f, {1.0f, 1.0f, 1.0f}, {0.04f, 0.1f, 0.25f}}, // Radius is raised to 1 first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, radius " << c.radius);
        CD2DEffectDehazeClarity e;
        ASSERT_EQ(e.SetValue(CD2DEffectDehazeClarity::kPropRadius, c.radius), gfx::S_OK);
        ASSERT_EQ(e.SetValue(CD2DEffectDehazeClarity::kPropMultiscaleLevels, c.levels), gfx::S_OK);
        // Radii and deviations are read after SetGraph, which builds the chain from the properties
        // set before it.
        ASSERT_EQ(e.SetGraph(), gfx::S_OK);
        const std::vector<float> radii = e.GetLevelRadii(), dev = e.GetBlurDeviations();
        ASSERT_EQ(radii.size(), c.radii.size());
        ASSERT_EQ(dev.size(), c.deviations.size());
        for (std::size_t i = 0; i < radii.size(); ++i) {
            EXPECT_NEAR(radii[i], c.radii[i], 1e-5f) << i;
            EXPECT_NEAR(dev[i], c.deviations[i], 1e-5f) << i;
        }
    }
    // A damaged count builds a bounded chain that still ends at Radius.
    CD2DEffectDehazeClarity e;
    e.SetValue(CD2DEffectDehazeClarity::kPropMultiscaleLevels, std::uint32_t(4000000000u));
    ASSERT_EQ(e.SetGraph(), gfx::S_OK);
    ASSERT_EQ(e.GetLevelRadii().size(), 32u);
    // 8 is the default radius, since only the level count was set; the chain stops at 32 steps.
    EXPECT_NEAR(e.GetLevelRadii().back(), 8.0f, 1e-4f);
}

TEST(DehazeClarityEffect, PropertiesSetAndRefuseAsRegistered)
{
    CD2DEffectDehazeClarity e;
    float f = 0;
    std::uint32_t u = 0;
    // Defaults.
    e.GetValue(0, &f, 4);
    EXPECT_EQ(f, 0.0f);
    e.GetValue(1, &f, 4);
    EXPECT_EQ(f, 8.0f);
    e.GetValue(2, &u, 4);
    EXPECT_EQ(u, 4u);
    struct FloatCase {
        std::uint32_t index;
        float in;
        float stored;
    };
    // Amount (0) is stored as given, even when negative. Radius (1) is raised to at least 1, NaN
    // included, while 33 goes through unchanged.
    for (const FloatCase c : {FloatCase{0, 1.5f, 1.5f}, FloatCase{0, -0.5f, -0.5f}, FloatCase{1, 0.25f, 1.0f},
                              FloatCase{1, -3.0f, 1.0f}, FloatCase{1, std::nanf(""), 1.0f},
                              FloatCase{1, 33.0f, 33.0f}}) {
        ASSERT_EQ(e.SetValue(c.index, c.in), gfx::S_OK);
        e.GetValue(c.index, &f, 4);
        EXPECT_EQ(f, c.stored) << c.index << " " << c.in;
    }
    // A level count of 0 is refused and must leave the former value in place.
    EXPECT_EQ(e.SetValue(2, std::uint32_t(0)), gfx::E_INVALIDARG);
    e.GetValue(2, &u, 4);
    EXPECT_EQ(u, 4u);
    EXPECT_EQ(e.SetValue(2, std::uint32_t(7)), gfx::S_OK);
    e.GetValue(2, &u, 4);
    EXPECT_EQ(u, 7u);
    // A double is 8 bytes against the property's 4, so its size alone gets it refused.
    const double wrongSize = 1.0;
    EXPECT_EQ(e.SetValue(0, wrongSize), gfx::E_INVALIDARG);
    std::uint16_t small = 0;
    EXPECT_EQ(e.GetValue(0, &small, 2), gfx::E_INSUFFICIENT_BUFFER);

    // The transform's 8-byte block: radius at 0 (at least 1), amount at 4.
    CD2DTransformDehazeClarity t;
    t.SetRadius(0.3f);
    t.SetAmount(0.7f);
    const std::vector<std::uint8_t> block = t.GetConstantBuffer();
    ASSERT_EQ(block.size(), 8u);
    float r = 0, a = 0;
    std::memcpy(&r, block.data(), 4);
    std::memcpy(&a, block.data() + 4, 4);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(a, 0.7f);
    EXPECT_EQ(t.GetInputCount(), 3);
}

TEST(DehazeClarityEffect, TransformReadsTheBlurWiderByItsRadius)
{
    CD2DTransformDehazeClarity t;
    // Input 1, the blur, is read wider by the radius rounded up: 2.5 becomes 3, so 10 to 20 grows
    // to 7 to 23. Inputs 0 and 2 are read at the output's own place.
    t.SetRadius(2.5f);
    gfx::RectL in[3];
    ASSERT_EQ(t.MapOutputRectToInputRects({10, 10, 20, 20}, in, 3), gfx::S_OK);
    EXPECT_EQ(in[0], (gfx::RectL{10, 10, 20, 20}));
    EXPECT_EQ(in[1], (gfx::RectL{7, 7, 23, 23}));
    EXPECT_EQ(in[2], (gfx::RectL{10, 10, 20, 20}));
    EXPECT_EQ(t.MapOutputRectToInputRects({10, 10, 20, 20}, in, 2), gfx::E_INVALIDARG);
    t.SetRadius(3e9f);
    ASSERT_EQ(t.MapOutputRectToInputRects({0, 0, 5, 5}, in, 3), gfx::S_OK);
    EXPECT_EQ(in[1].left, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(in[1].right, std::numeric_limits<std::int32_t>::min());
    // The opaque rectangle starts with values other than zero, so the check below sees it being
    // cleared.
    gfx::RectL out, opaque{1, 1, 1, 1};
    const gfx::RectL inputs[3] = {{0, 0, 30, 40}, {-5, -5, 35, 45}, {0, 0, 30, 40}};
    ASSERT_EQ(t.MapInputRectsToOutputRect(inputs, 3, &out, &opaque), gfx::S_OK);
    EXPECT_EQ(out, inputs[0]);
    EXPECT_EQ(opaque, gfx::RectL{});
    // MapInvalidRect is given no rectangles here; it answers with the one remembered from the
    // mapping call above, so the order matters.
    EXPECT_EQ(t.MapInvalidRect(2), inputs[0]);
    EXPECT_EQ(t.MapInputRectsToOutputRect(inputs, 4, &out, &opaque), gfx::E_INVALIDARG);
}

TEST(DehazeClarityEffect, PixelRuleAddsLimitedDetailWhereTheMaskIsBright)
{
    using gfx::F4;
    const F4 white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const F4 s{0.5f, 0.4f, 0.3f, 1}, texture{0.45f, 0.35f, 0.25f, 1}, edge{0.0f, 0.0f, 0.0f, 1};
    // Nothing changes without amount, under a black mask or on flat areas.
    for (const F4& r : {CD2DTransformDehazeClarity::Combine(s, texture, white, 0.0f),
                        CD2DTransformDehazeClarity::Combine(s, texture, black, 1.0f),
                        CD2DTransformDehazeClarity::Combine(s, s, white, 1.0f)}) {
        EXPECT_FLOAT_EQ(r.r, s.r);
        EXPECT_FLOAT_EQ(r.g, s.g);
        EXPECT_FLOAT_EQ(r.b, s.b);
    }
    // Texture is about doubled at amount 1; every channel moves alike.
    const F4 t = CD2DTransformDehazeClarity::Combine(s, texture, white, 1.0f);
    // The pixel exceeds its blur by 0.05 in each channel, and the gain is 2 x 0.05 / 1.5, about
    // 0.067. The 1.5 fits a soft limit of 1 + 0.05 / 0.1.
    EXPECT_NEAR(t.r - s.r, 2 * 0.05f / 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(t.r - s.r, t.b - s.b);
    // A big step is limited: the overshoot stays under 2 x 0.1.
    const F4 e = CD2DTransformDehazeClarity::Combine(s, edge, white, 1.0f);
    // Here the pixel stands 0.3 to 0.5 above a black blur, so twice the detail without a limit
    // would add far more than 0.2.
    EXPECT_LT(e.r - s.r, 0.2f);
    EXPECT_GT(e.r - s.r, 0.1f);
    // Half the mask's brightness halves the gain.
    const F4 grey{0.5f, 0.5f, 0.5f, 1};
    const F4 h = CD2DTransformDehazeClarity::Combine(s, texture, grey, 1.0f);
    EXPECT_NEAR(h.r - s.r, (t.r - s.r) / 2, 1e-5f);
}

// ---- the dehaze graph ----

TEST(DehazeEffect, GraphValuesFollowTheQualityLevel)
{
    // With this diagonal the expected radii are easy to check: 500 x 0.0125 x 2 levels = 12.5 for
    // the tone map, 18.75 for 3 levels and 25 for 4.
    const float w = 300, h = 400, d = 500; // a 3-4-5 diagonal
    struct Case {
        std::uint32_t quality;
        std::uint32_t levels;
        bool clarity;
    };
    // These qualities give two levels more than their number, and the lowest has no clarity step
    // at all.
    for (const Case c : {Case{0, 2, false}, Case{1, 3, true}, Case{2, 4, true}}) {
        SCOPED_TRACE(c.quality);
        CD2DEffectDehaze e;
        const float size[2] = {w, h};
        ASSERT_EQ(e.SetValue(CD2DEffectDehaze::kPropImageSize, size, 8), gfx::S_OK);
        ASSERT_EQ(e.SetValue(CD2DEffectDehaze::kPropQualityLevel, c.quality), gfx::S_OK);
        ASSERT_EQ(e.SetValue(CD2DEffectDehaze::kPropAmount, 0.6f), gfx::S_OK);
        ASSERT_EQ(e.SetGraph(), gfx::S_OK);
        ASSERT_TRUE(e.GetToneMap());
        float v = 0;
        std::int32_t mode = -1;
        std::uint32_t u = 0;
        e.GetToneMap()->GetValue(0, &v, 4);
        EXPECT_NEAR(v, d * 0.0125f * float(c.levels), 1e-3f);
        e.GetToneMap()->GetValue(1, &mode, 4);
        EXPECT_EQ(mode, 0);
        e.GetToneMap()->GetValue(2, &u, 4);
        EXPECT_EQ(u, c.levels);
        float s[2], g[2];
        e.GetShrinkScale(s);
        e.GetEnlargeScale(g);
        // The picture is shrunk to 6 x 6 pixels and enlarged back, so the two scales are
        // reciprocals: 0.02 and 50 across the width.
        EXPECT_FLOAT_EQ(s[0], 6 / w);
        EXPECT_FLOAT_EQ(s[1], 6 / h);
        EXPECT_FLOAT_EQ(g[0], w / 6);
        EXPECT_FLOAT_EQ(g[1], h / 6);
        ASSERT_EQ(bool(e.GetClarity()), c.clarity);
        if (c.clarity) {
            // Clarity gets half the amount, 0.6 / 2, and a tenth of the tone map's radius: 500 x
            // 0.00125 x 3 = 1.875 at quality 1.
            EXPECT_FLOAT_EQ(e.GetClarity()->GetAmount(), 0.3f);
            EXPECT_NEAR(e.GetClarity()->GetRadius(), d * 0.00125f * float(c.levels), 1e-4f);
            EXPECT_EQ(e.GetClarity()->GetMultiscaleLevels(), c.levels);
        }
    }
}

TEST(DehazeEffect, PropertiesClampAndStoreAsRegistered)
{
    CD2DEffectDehaze e;
    struct Case {
        float in;
        float stored;
    };
    // Amount and haze are both held to the range 0 to 1; NaN becomes 0 and infinity 1, so neither
    // reaches the constant block.
    for (const Case c : {Case{0.4f, 0.4f}, Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{std::nanf(""), 0.0f},
                         Case{std::numeric_limits<float>::infinity(), 1.0f}}) {
        ASSERT_EQ(e.SetValue(CD2DEffectDehaze::kPropAmount, c.in), gfx::S_OK);
        float v = -1;
        e.GetValue(CD2DEffectDehaze::kPropAmount, &v, 4);
        EXPECT_EQ(v, c.stored) << c.in;
        // The amount is the whole 4-byte constant block.
        const std::vector<std::uint8_t> block = e.GetConstantBuffer();
        ASSERT_EQ(block.size(), 4u);
        std::memcpy(&v, block.data(), 4);
        EXPECT_EQ(v, c.stored);
        ASSERT_EQ(e.SetValue(CD2DEffectDehaze::kPropHaze, c.in), gfx::S_OK);
        EXPECT_EQ(e.GetHaze(), c.stored);
    }
    float size[2] = {0, 0};
    e.GetValue(CD2DEffectDehaze::kPropImageSize, size, 8);
    EXPECT_EQ(size[0], 1000.0f);
    EXPECT_EQ(size[1], 1000.0f);
    // One float is 4 bytes where the size needs two floats.
    EXPECT_EQ(e.SetValue(CD2DEffectDehaze::kPropImageSize, 5.0f), gfx::E_INVALIDARG);
    const float tiny[2] = {0.5f, -2.0f};
    EXPECT_EQ(e.SetValue(CD2DEffectDehaze::kPropImageSize, tiny, 8), gfx::S_OK);
    e.GetValue(CD2DEffectDehaze::kPropImageSize, size, 8);
    EXPECT_EQ(size[1], -2.0f); // stored unchanged
    EXPECT_EQ(e.GetQualityLevel(), 1u);
    // Stored as given and limited only when the graph is built, where 9 acts like 2 and gives 4
    // levels.
    EXPECT_EQ(e.SetValue(CD2DEffectDehaze::kPropQualityLevel, std::uint32_t(9)), gfx::S_OK);
    EXPECT_EQ(e.GetQualityLevel(), 9u);
    EXPECT_EQ(e.SetGraph(), gfx::S_OK); // read as the highest quality
    ASSERT_TRUE(e.GetClarity());
    EXPECT_EQ(e.GetClarity()->GetMultiscaleLevels(), 4u);
    std::uint16_t small = 0;
    EXPECT_EQ(e.GetValue(CD2DEffectDehaze::kPropImageSize, &small, 2), gfx::E_INSUFFICIENT_BUFFER);

    // Registering twice succeeds, and brings the graph's effects along.
    gfx::Factory factory;
    EXPECT_EQ(CD2DEffectDehaze::Register(factory), gfx::S_OK);
    EXPECT_EQ(CD2DEffectDehaze::Register(factory), gfx::S_OK);
    EXPECT_TRUE(factory.IsRegistered(CD2DEffectDehaze::kClassId));
    EXPECT_TRUE(factory.IsRegistered(CD2DEffectDehazeClarity::kClassId));
    EXPECT_TRUE(factory.IsRegistered(gfx::CD2DEffectLocalToneMap::kClassId));
    gfx::EffectPtr made;
    ASSERT_EQ(factory.CreateEffect(CD2DEffectDehaze::kClassId, &made), gfx::S_OK);
    EXPECT_TRUE(dynamic_cast<CD2DEffectDehaze*>(made.get()));
}

TEST(DehazeEffect, PixelRuleInvertsTheHazeModel)
{
    using gfx::F4;
    const F4 light{0.9f, 0.9f, 0.9f, 1};
    // A pixel of clean colour (0.8, 0.1, 0) behind transmission 0.5.
    const float t = 0.5f;
    // Gives 0.85, 0.5 and 0.45. Blue is the darkest against the light, 0.45 / 0.9 = 0.5, which is
    // exactly 1 - t.
    const F4 hazy{0.8f * t + 0.9f * (1 - t), 0.1f * t + 0.9f * (1 - t), 0.0f * t + 0.9f * (1 - t), 1};
    // With the tone map equal to the pixel the dark channel is 1 - t.
    const F4 full = CD2DEffectDehaze::Recover(hazy, hazy, light, 1.0f, 0.0f);
    // Only 95 percent of the haze is taken out: te is 0.525 instead of 0.5, so blue returns to
    // about 0.043, not quite 0.
    const float te = 1 - 0.95f * (1 - t);
    EXPECT_NEAR(full.r, (hazy.r - 0.9f) / te + 0.9f, 1e-5f);
    EXPECT_NEAR(full.b, (hazy.b - 0.9f) / te + 0.9f, 1e-5f);
    EXPECT_LT(std::fabs(full.g - 0.1f), std::fabs(hazy.g - 0.1f));
    const F4 none = CD2DEffectDehaze::Recover(hazy, hazy, light, 0.0f, 0.0f);
    EXPECT_EQ(none.r, hazy.r);
    const F4 half = CD2DEffectDehaze::Recover(hazy, hazy, light, 0.5f, 0.0f);
    EXPECT_NEAR(half.r, (hazy.r + full.r) / 2, 1e-5f);
    // Dense haze keeps a transmission of 0.1: no blow-up to black.
    const F4 fog = CD2DEffectDehaze::Recover(light, light, light, 1.0f, 0.0f);
    // 1 - 0.95 x 1 would leave 0.05, so the lower limit of 0.1 acts. A pixel equal to the light
    // keeps its value whatever the divisor.
    EXPECT_NEAR(fog.r, 0.9f, 1e-5f);
    // Haze moves toward light grey with a quarter of the light's tint.
    const F4 dim{0.3f, 0.45f, 0.6f, 1};
    const F4 added = CD2DEffectDehaze::Recover(F4{0.2f, 0.1f, 0.0f, 1}, F4{}, dim, 0.0f, 1.0f);
    // The light's brightest channel, 0.6, times 0.9 sets the haze level of 0.54. Red has the tint
    // 0.3 / 0.6 = 0.5 and ends at 0.08 + 0.54 x 0.875, about 0.55; the factor 0.4 is what remains
    // of the pixel.
    EXPECT_NEAR(added.b, 0.6f * 0.9f, 1e-5f);
    EXPECT_NEAR(added.r, 0.2f * 0.4f + 0.6f * 0.9f * (0.75f + 0.25f * 0.5f), 1e-5f);
}

// ---- the filter ----

TEST_F(DehazeTest, TakesHazeOutOfAHazyPictureInBothDepths)
{
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        const int w = 240, h = 160;
        CDIBRef clean = scene(w, h, bits, false);
        CDIBRef hazy = scene(w, h, bits, true);
        CDehaze filter;
        CDIBRef out = dehaze(filter, hazy, 0.8f);
        ASSERT_FALSE(out.IsEmpty()) << filter.LastError().toStdString();
        EXPECT_EQ(out->GetSize(), hazy->GetSize());
        EXPECT_EQ(out->GetBitCount(), bits);
        // Three separate views: haze gone, texture back, colours nearer the clean scene. The
        // limits are relative to the input, so the same ones serve both depths.
        const double dcIn = darkChannel(hazy), dcOut = darkChannel(out);
        const double lcIn = localContrast(hazy), lcOut = localContrast(out);
        const double errIn = rms(hazy, clean), errOut = rms(out, clean);
        EXPECT_LT(dcOut, dcIn * 0.7) << dcIn << " -> " << dcOut;
        EXPECT_GT(lcOut, lcIn * 1.2) << lcIn << " -> " << lcOut;
        EXPECT_LT(errOut, errIn * 0.8) << errIn << " -> " << errOut;
        if (bits == 32) {
            keepPicture(QStringLiteral("dehaze-before"), hazy);
            keepPicture(QStringLiteral("dehaze-after"), out);
        }

        // Negative strengths add haze: the dark channel rises.
        CDIBRef more = dehaze(filter, clean, -0.7f);
        ASSERT_FALSE(more.IsEmpty());
        // The clean scene's dark channel is 0 in the bars, so a rise of 0.15 must come from haze
        // put in.
        EXPECT_GT(darkChannel(more), darkChannel(clean) + 0.15);
        if (bits == 32)
            keepPicture(QStringLiteral("dehaze-negative"), more);
    }
}

TEST_F(DehazeTest, AmountZeroKeepsThePictureAndAlphaIsKept)
{
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        CDIBRef hazy = scene(90, 70, bits, true);
        CDehaze filter;
        CDIBRef out = dehaze(filter, hazy, 0.0f);
        ASSERT_FALSE(out.IsEmpty());
        // One 8-bit step is allowed for rounding on the way through the graph; 1e-9 covers the
        // error of the divisions.
        EXPECT_LE(maxDifference(out, hazy), 1.0 / 255 + 1e-9);
    }
    // A 32-bit picture with partial alpha keeps its alpha through a run
    // that does change the colours.
    CDIBRef src = scene(64, 48, 32, true, 200);
    for (int y = 0; y < 48; ++y)
        src->GetRow(y)[4 * 10 + 3] = 0; // a transparent column
    CDehaze filter;
    CDIBRef out = dehaze(filter, src, 1.0f);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Byte 3 of each pixel is alpha, 200 in general and 0 in column 10; both must survive
            // within one step.
            const int a = out->GetRow(y)[4 * x + 3], e = src->GetRow(y)[4 * x + 3];
            ASSERT_NEAR(a, e, 1) << x << "," << y;
        }
}

TEST_F(DehazeTest, OneContextAndOneEffectServeEveryRunAndReuseChangesNothing)
{
    CDIBRef hazy = scene(80, 60, 32, true);
    CDehaze filter;
    CDIBRef a = dehaze(filter, hazy, 0.9f);
    ASSERT_FALSE(a.IsEmpty());
    // Kept as a plain address, only to be compared after the later runs.
    const gfx::Effect* effect = filter.GetRunner()->GetEffect().get();
    CDIBRef b = dehaze(filter, hazy, 0.3f);
    CDIBRef c = dehaze(filter, scene(50, 40, 32, true), 0.5f);
    ASSERT_FALSE(b.IsEmpty());
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(c->GetWidth(), 50);
    EXPECT_EQ(filter.GetEffectCreations(), 1);
    EXPECT_EQ(filter.GetRunner()->GetContextCreations(), 1);
    EXPECT_EQ(filter.GetRunner()->GetEffect().get(), effect);
    // The second run equals a fresh filter's, and did not alter the first.
    CDehaze fresh;
    EXPECT_TRUE(sameImage(b, dehaze(fresh, hazy, 0.3f)));
    CDehaze again;
    // Compared after the later runs, so it also shows that they did not write into the first
    // result's pixels.
    EXPECT_TRUE(sameImage(a, dehaze(again, hazy, 0.9f)));
}

TEST_F(DehazeTest, SameResultForAnyThreadCount)
{
    // 121 rows do not split evenly among 2, 4 or 8 threads. The filter is new in each run, which
    // keeps earlier state out of the comparison.
    CDIBRef hazy = scene(173, 121, 64, true);
    expectSameForAnyThreadCount([&] {
        CDehaze filter;
        return dehaze(filter, hazy, 0.7f);
    });
}

int stopAfter(void* context, std::uint32_t done, std::uint32_t total)
{
    // The context is the test's list of calls. The third call returns 0, which asks the filter to
    // stop; 1 lets it go on.
    auto* calls = static_cast<std::vector<std::uint32_t>*>(context);
    EXPECT_EQ(total, 100u);
    calls->push_back(done);
    return calls->size() >= 3 ? 0 : 1;
}

int keepGoing(void* context, std::uint32_t done, std::uint32_t)
{
    static_cast<std::vector<std::uint32_t>*>(context)->push_back(done);
    return 1;
}

TEST_F(DehazeTest, ProgressRunsOverTheRangeAndAStopGivesNothing)
{
    CDIBRef hazy = scene(60, 40, 32, true);
    pimage::CDehazeParams p;
    p.amount = 0.5f;
    p.progressStart = 0.5;
    p.progressEnd = 0.9;
    std::vector<std::uint32_t> calls;
    p.progressContext = &calls;
    p.progressCallback = keepGoing;
    CDehaze filter;
    ASSERT_FALSE(filter.Apply(hazy, &p).IsEmpty());
    ASSERT_GE(calls.size(), 5u); // start, the graph's stages, end
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    // The range 0.5 to 0.9 of the total 100 gives reports from 50 to 90.
    EXPECT_EQ(calls.front(), 50u);
    EXPECT_EQ(calls.back(), 90u);
    // stopAfter counts by the list's length, so the list must start empty.
    calls.clear();
    p.progressCallback = stopAfter;
    EXPECT_TRUE(filter.Apply(hazy, &p).IsEmpty());
    EXPECT_EQ(calls.size(), 3u); // nothing is asked after the stop
    // The filter still works afterwards.
    p.progressCallback = nullptr;
    EXPECT_FALSE(filter.Apply(hazy, &p).IsEmpty());
}

TEST_F(DehazeTest, DamagedSettingsAndTinyPicturesGiveDefinedResults)
{
    struct Case {
        int w, h;
        float amount;
    };
    // An amount of NaN must act like 0, and huge or infinite ones must still give a picture of the
    // same size.
    for (const Case c : {Case{1, 1, 0.5f}, Case{1, 9, 1.0f}, Case{9, 1, 1.0f}, Case{20, 20, std::nanf("")},
                         Case{20, 20, 1e30f}, Case{20, 20, -1e30f},
                         Case{20, 20, std::numeric_limits<float>::infinity()}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " amount " << c.amount);
        CDIBRef src = scene(c.w, c.h, 32, true);
        CDehaze filter;
        CDIBRef out = dehaze(filter, src, c.amount);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetSize(), src->GetSize());
        if (std::isnan(c.amount)) {
            EXPECT_LE(maxDifference(out, src), 1.0 / 255 + 1e-9);
        }
    }
    // Parameters of another class, or no picture, give nothing.
    CDehaze filter;
    // A parameter object of another type must be recognised and refused rather than read as
    // CDehazeParams.
    pimage::CSkinTuneParams other;
    EXPECT_TRUE(filter.Apply(scene(8, 8, 32, true), &other).IsEmpty());
    pimage::CDehazeParams p;
    EXPECT_TRUE(filter.Apply(CDIBRef(), &p).IsEmpty());
    // Without the render layer's manager the run fails cleanly.
    pimage::DestroyDirect2DManager();
    CDehaze lonely;
    EXPECT_TRUE(lonely.Apply(scene(8, 8, 32, true), &p).IsEmpty());
    // Put back for the tests after this one. The check above is an EXPECT, so this line is reached
    // even when it fails.
    pimage::CreateDirect2DManager();
}

TEST_F(DehazeTest, OtherFormatsAreConvertedFirst)
{
    // A 24-bit picture comes back as a 32-bit one of the same size.
    CDIBRef rgb = make(30, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            std::uint8_t* p = rgb->GetRow(y) + 3 * x;
            // Pale colours with blue 200, green 190 to 219 and red 180 to 199, all within a byte.
            p[0] = std::uint8_t(200), p[1] = std::uint8_t(190 + x), p[2] = std::uint8_t(180 + y);
        }
    CDehaze filter;
    pimage::CDehazeParams params;
    params.amount = 0.5f;
    CDIBRef out = filter.Apply(rgb, &params);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetSize(), rgb->GetSize());
}

} // namespace
