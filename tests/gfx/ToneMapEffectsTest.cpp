/*
 * Checks the local tone map, its hybrid smoothing step and the LCE effect that holds a tone map
 * inside. Small pictures are built in code, go in through SetInput and come out of Evaluate; the
 * results are held against hand-worked numbers or, byte for byte, against a second route to the
 * same picture. Properties are set by index: for the tone map 0 is the radius, 1 the luminance
 * mode and 2 the level count. Level radii and the down scale are read after BuildGraph or Evaluate
 * has worked them out. The wide-kernel switch and the worker count belong to no single effect, so
 * the tests that change them also set them back.
 */
#include "SurfaceFixtures.h"
#include "gfx/ToneMapEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace gfx;

namespace {

// Alpha is 1 throughout, so the premultiplied values equal the plain colours and can be compared
// with the numbers used here.
BitmapPtr toneScene(int w, int h, DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A dark left half and a bright right half with fine texture.
            const float base = x < w / 2 ? 0.15f : 0.75f;
            // The texture term steps through -0.05, 0 and 0.05 along a row, so red is 0.10, 0.15
            // or 0.20 on the left and 0.70, 0.75 or 0.80 on the right.
            const float v = base + 0.05f * float((x + y) % 3 - 1);
            row[std::size_t(x)] = {v, v * 0.9f, v * 0.8f, 1};
        }
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// Reads through loadRow, so the same call serves 8-bit and 16-bit surfaces and gives floats.
F4 toneAt(const Bitmap& b, int x, int y)
{
    F4 p;
    loadRow(b, y, x, 1, &p);
    return p;
}

// The tolerance is relative, one part in 100000 of the wanted value, so a wanted 0 would need an
// exact match. The size assertion leaves only this helper, before the loop could index past the
// shorter list.
void expectFloats(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], want[i] * 1e-5f) << i;
}

TEST(LocalToneMap, LevelRadiiDeviationsAndScale)
{
    CD2DEffectLocalToneMap e;
    e.BuildGraph();
    // Each radius is the next one divided by 2.5, down from the full radius at the last level: 64,
    // 25.6, 10.24, 4.096. Each blur deviation is a quarter of its level's radius.
    expectFloats(e.GetLevelRadii(), {4.096f, 10.24f, 25.6f, 64.0f});
    expectFloats(e.GetLevelBlurDeviations(), {1.024f, 2.56f, 6.4f, 16.0f});
    EXPECT_EQ(e.GetDownScale(), 1.0f);
    e.SetValue(0, 250.0f);
    e.BuildGraph();
    // The working radius is capped at 100, so 250 reduces the picture by 100 / 250 = 0.4 and the
    // last level runs at 100.
    EXPECT_FLOAT_EQ(e.GetDownScale(), 0.4f);
    expectFloats(e.GetLevelRadii(), {6.4f, 16.0f, 40.0f, 100.0f});
    // L = 3, R = 5: level 0 stores its minimum 1 while its blur takes 0.2.
    e.SetValue(0, 5.0f);
    e.SetValue(2, std::uint32_t(3));
    e.BuildGraph();
    // From 5 the steps are 5, 2 and 0.8. The stored radius is raised to 1, but the deviation still
    // comes from the unraised 0.8, giving 0.2 and not 0.25.
    expectFloats(e.GetLevelRadii(), {1.0f, 2.0f, 5.0f});
    expectFloats(e.GetLevelBlurDeviations(), {0.2f, 0.5f, 1.25f});
    e.SetValue(2, std::uint32_t(1));
    e.BuildGraph();
    // A single level takes the whole radius, and the three levels built before must be gone.
    expectFloats(e.GetLevelRadii(), {5.0f});
}

TEST(LocalToneMap, SettersAndOneBuildPerSetting)
{
    CD2DEffectLocalToneMap e;
    // A refused count must leave the default of 4 in place. The variable starts at 0, so the 4 can
    // only come from GetValue.
    EXPECT_EQ(e.SetValue(2, std::uint32_t(0)), E_INVALIDARG);
    std::uint32_t levels = 0;
    e.GetValue(2, &levels, 4);
    EXPECT_EQ(levels, 4u);
    // NaN ends up at the minimum of 1, the same as the too small 0.3 below.
    e.SetValue(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.GetRadius(), 1.0f);
    e.SetValue(0, 0.3f);
    EXPECT_EQ(e.GetRadius(), 1.0f);
    e.SetValue(0, 12.0f);
    const BitmapPtr in = toneScene(48, 24);
    e.SetInput(0, in);
    // The graph is built on the first Evaluate and reused until a property changes, so three calls
    // count one build and the new radius adds exactly one.
    ASSERT_TRUE(e.Evaluate().bitmap);
    e.Evaluate();
    e.Evaluate();
    EXPECT_EQ(e.GetBuildCount(), 1) << "frames do not add to the graph";
    e.SetValue(0, 20.0f);
    e.Evaluate();
    EXPECT_EQ(e.GetBuildCount(), 2);
    EXPECT_EQ(e.GetLevelRadii().size(), 4u) << "a rebuild replaces the earlier levels";
}

TEST(LocalToneMap, SmoothsTextureButKeepsTheEdgeAndTheSize)
{
    const BitmapPtr in = toneScene(360, 40);
    CD2DEffectLocalToneMap e;
    e.SetValue(0, 150.0f); // reduced by 2/3 and enlarged again
    e.SetInput(0, in);
    const BitmapPtr out = e.Evaluate().bitmap;
    ASSERT_TRUE(out);
    // The reduced picture has to be enlarged to exactly the input's size, not merely near it.
    EXPECT_EQ(out->GetPixelSize(), in->GetPixelSize());
    // Inside each half the texture is flattened; the halves stay apart.
    const float dark = toneAt(*out, 60, 20).r, bright = toneAt(*out, 300, 20).r;
    EXPECT_NEAR(dark, 0.15f, 0.04f);
    EXPECT_NEAR(bright, 0.75f, 0.05f);
    // In the input these neighbours are 0.20 and 0.10, a step of 0.1 that must shrink below 0.03.
    EXPECT_LT(std::fabs(toneAt(*out, 60, 20).r - toneAt(*out, 61, 20).r), 0.03f);
}

TEST(HybridSmooth, InputRegionGrowsByTheCeilingOfTheRadius)
{
    CD2DTransformHybridSmooth t;
    EXPECT_EQ(t.GetRadius(), 40.0f);
    EXPECT_EQ(t.GetLuminanceMode(), 1);
    EXPECT_EQ(t.GetInputNames(), (std::vector<std::string>{"Source", "Blurred"}));
    t.SetRadius(4.2f);
    // Only input 1, the blurred picture, is read around each pixel. A radius of 4.2 rounds up to
    // 5, so 10..20 becomes 5..25; rounding down would lose the outermost samples. Input 0 is read
    // at the pixel itself and keeps its rectangle.
    EXPECT_EQ(t.MapOutputRectToInputRect(1, RectL{10, 10, 20, 20}), (RectL{5, 5, 25, 25}));
    EXPECT_EQ(t.MapOutputRectToInputRect(0, RectL{10, 10, 20, 20}), (RectL{10, 10, 20, 20}));
    t.SetRadius(0.2f);
    EXPECT_EQ(t.GetRadius(), 1.0f);
}

TEST(LCE, CurveValues)
{
    // The arguments are x, y, b and d. With y = 0 and b = 1 the first term adds 4 * (1 - 0.25 -
    // 0.5) = 1 to 0.5. At y = 1 its factor 1 - sqrt(y) is 0, so b has no effect; d in turn has
    // none at y = 0.
    EXPECT_EQ(CD2DEffectLCE::Curve(0.5f, 0, 1, 0), 1.0f);  // 1.5 clamped
    EXPECT_EQ(CD2DEffectLCE::Curve(0.5f, 1, 1, 0), 0.5f);
    EXPECT_EQ(CD2DEffectLCE::Curve(0.5f, 1, 0, 1), 0.0f);  // -0.25 clamped
    EXPECT_EQ(CD2DEffectLCE::Curve(0.5f, 0, 0, 1), 0.5f);
    for (float x : {0.0f, 0.1f, 0.37f, 1.0f})
        for (float y : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(CD2DEffectLCE::Curve(x, y, 0, 0), x);
    // The float formula in its order.
    const float x = 0.3f, y = 0.6f, b = 0.7f, d = 0.4f;
    // The comparison is exact, so the operations must stay in this order: regrouping them, for
    // example writing x - x * x for the bracket, may change the last bit. The inputs keep the
    // result inside 0..1, where no clamp hides a difference.
    float a = x + (1 - std::sqrt(y)) * b * 4 * (1 - (1 - x) * (1 - x) - x);
    a = a + y * y * d * 3 * (a * a - a);
    EXPECT_EQ(CD2DEffectLCE::Curve(x, y, b, d), a);
}

TEST(LCE, PropertiesRadiusAndTexture)
{
    Factory f;
    ASSERT_EQ(CD2DEffectLCE::Register(f), S_OK);
    // Registering LCE also registers the tone map it uses.
    EXPECT_TRUE(f.IsRegistered("LocalToneMap"));
    EffectPtr made;
    ASSERT_EQ(f.CreateEffect("LCE", &made), S_OK);
    auto e = std::dynamic_pointer_cast<CD2DEffectLCE>(made);
    EXPECT_EQ(e->GetPropertyCount(), 8u);
    e->SetValue(4, 3.0f);
    float eq = 0;
    e->GetValue(4, &eq, 4);
    EXPECT_EQ(eq, 1.0f);
    const float size4 = 5;
    // Property 7 is two floats, so a write of 4 bytes is refused and the default size of 1000
    // stays.
    EXPECT_EQ(e->SetValue(7, &size4, 4), E_INVALIDARG);
    float size[2] = {0, 0};
    e->GetValue(7, size, 8);
    EXPECT_EQ(size[0], 1000.0f);
    // Prepare carries the size over to the inner tone map as a radius of 5% of the diagonal:
    // 1414.2 * 0.05 = 70.71 for the default, 2202.9 * 0.05 = 110.14 for 1920 by 1080. It has to
    // run again after the size changes.
    e->Prepare();
    EXPECT_NEAR(e->GetToneMap()->GetRadius(), std::sqrt(2.0f) * 50, 1e-3);
    const float hd[2] = {1920, 1080};
    ASSERT_EQ(e->SetValue(7, hd, 8), S_OK);
    e->Prepare();
    EXPECT_NEAR(e->GetToneMap()->GetRadius(), 110.14f, 0.01f);
    e->GetToneMap()->BuildGraph();
    // 100 / 110.14 = 0.908, the same cap as in the tone map's own test.
    EXPECT_NEAR(e->GetToneMap()->GetDownScale(), 0.908f, 0.001f);
    const ResourceTexturePtr curve = e->GetResourceTexture(2);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->GetSize(), (SizeU{256, 16}));
    // Column and row run from 0 to 1 over 255 and 15 steps. The expected value multiplies by the
    // reciprocals because the match is exact and a division could round differently.
    EXPECT_EQ(curve->Texel(128, 7).r, CD2DEffectLCE::Curve(128 * (1.0f / 255), 7 * (1.0f / 15), 0, 0));
}

TEST(LCE, BrighteningLiftsTheDarkSideAndTheEqualizerChangesNothing)
{
    const BitmapPtr in = toneScene(80, 30);
    CD2DEffectLCE e;
    // Giving the picture's real size keeps the radius near 4.3 pixels; the default size would make
    // it 70.7.
    const float small[2] = {80, 30};
    e.SetValue(7, small, 8);
    e.SetInput(0, in);
    const BitmapPtr same = e.Evaluate().bitmap;
    ASSERT_TRUE(same);
    EXPECT_NEAR(toneAt(*same, 10, 10).r, toneAt(*in, 10, 10).r, 2.0f / 255) << "both 0: the identity curve";
    e.SetValue(0, 0.8f);
    const BitmapPtr lifted = e.Evaluate().bitmap;
    EXPECT_GT(toneAt(*lifted, 10, 10).r, toneAt(*in, 10, 10).r + 0.05f);
    EXPECT_EQ(toneAt(*lifted, 10, 10).a, 1.0f);
    e.SetValue(4, 0.9f);
    const BitmapPtr again = e.Evaluate().bitmap;
    // 320 bytes are one row of 80 pixels at four bytes each.
    EXPECT_EQ(std::memcmp(again->row(10), lifted->row(10), 320), 0);
}

} // namespace

// The eight-pixel paths against the one-pixel steps, byte for byte, over
// pictures with clear, translucent and opaque pixels, widths that leave a
// remainder, 16-bit surfaces and radii past the picture's sides.
TEST(ToneMapKernels, WidePathsGiveThePlainStepsBytes)
{
    struct Case {
        const char* what;
        int w, h;
        DxgiFormat format;
        // Unused in the lighting correction rows, as is luminance: there the radius follows from
        // the size property.
        float radius;
        std::int32_t luminance;
        bool lce;
    };
    // Widths of 37, 29 and 45 leave 5 pixels after whole eights and 19 leaves 3. A radius of 130
    // passes the cap of 100, so that case also runs the scaling.
    const Case cases[] = {
        {"luminance, remainder of 5", 37, 23, DxgiFormat::B8G8R8A8_UNorm, 6, 1, false},
        {"colour, whole eights", 64, 16, DxgiFormat::B8G8R8A8_UNorm, 9, 0, false},
        {"narrower than eight", 5, 9, DxgiFormat::B8G8R8A8_UNorm, 3, 1, false},
        {"reduced first", 71, 40, DxgiFormat::B8G8R8A8_UNorm, 130, 1, false},
        {"16-bit", 29, 17, DxgiFormat::R16G16B16A16_UNorm, 7, 1, false},
        {"lighting correction", 45, 26, DxgiFormat::B8G8R8A8_UNorm, 0, 1, true},
        {"lighting correction, 16-bit", 19, 12, DxgiFormat::R16G16B16A16_UNorm, 0, 1, true},
    };
    for (const Case& c : cases) {
        const BitmapPtr input = picture(c.w, c.h, c.format, 5);
        // Makes a new effect on each call, so nothing built or cached under one kernel setting
        // reaches the other run.
        auto run = [&](bool wide) {
            SetToneMapWideKernelsForTesting(wide);
            EffectPtr e;
            if (c.lce) {
                e = std::make_shared<CD2DEffectLCE>();
                e->SetValue(0, 0.7f);
                e->SetValue(1, 0.4f);
                const float size[2] = {float(c.w), float(c.h)};
                e->SetValue(7, size, 8);
            } else {
                e = std::make_shared<CD2DEffectLocalToneMap>();
                e->SetValue(0, c.radius);
                e->SetValue(1, c.luminance);
            }
            e->SetInput(0, input);
            return e->Evaluate().bitmap;
        };
        const BitmapPtr wide = run(true), plain = run(false);
        // Restored before the assertions, because a failing one returns from the test and would
        // leave later tests on the plain kernels.
        SetToneMapWideKernelsForTesting(true);
        ASSERT_TRUE(wide && plain) << c.what;
        ASSERT_EQ(wide->GetFormat(), plain->GetFormat()) << c.what;
        const std::size_t bytes = std::size_t(c.w) * BytesPerPixel(wide->GetFormat());
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(std::memcmp(wide->row(y), plain->row(y), bytes), 0) << c.what << ", row " << y;
    }
}

// A radius past every side reads only edge pixels, as the largest side
// itself does; a radius beyond the integers must not wrap.
TEST(ToneMapKernels, HugeRadiusReadsTheEdges)
{
    const BitmapPtr input = picture(21, 13, DxgiFormat::B8G8R8A8_UNorm, 2);
    // Any second picture will do in place of a true blur, since both runs read the same one.
    const BitmapPtr blurred = picture(21, 13, DxgiFormat::B8G8R8A8_UNorm, 3);
    auto run = [&](float radius) {
        CD2DTransformHybridSmooth e;
        e.SetRadius(radius);
        e.SetInput(0, input);
        e.SetInput(1, blurred);
        return e.Evaluate().bitmap;
    };
    // 21 is the longer side, so from any pixel it already reaches past every edge. 1e12 is far
    // above the largest 32-bit integer, about 2.1e9.
    const BitmapPtr side = run(21), huge = run(1e12f);
    ASSERT_TRUE(side && huge);
    for (int y = 0; y < 13; ++y)
        ASSERT_EQ(std::memcmp(side->row(y), huge->row(y), 21 * 4), 0) << "row " << y;
}

// The levels run fused in band loops; their bytes are those of the graph's
// nodes (blur, clamped border, hybrid smooth, and the scales) pulled one
// after another, for any level count, reach and depth, on one thread and on
// all cores.
TEST(LocalToneMap, FusedLevelsGiveTheNodesBytes)
{
    struct Case {
        const char* what;
        int w, h;
        DxgiFormat format;
        float radius;
        std::int32_t luminance;
        std::uint32_t levels;
    };
    // Only the radius of 150 passes the cap of 100, so only that case goes through the two scaling
    // steps.
    const Case cases[] = {
        {"one level, a box blur first", 83, 47, DxgiFormat::B8G8R8A8_UNorm, 64, 1, 1},
        {"two levels, colour", 83, 47, DxgiFormat::B8G8R8A8_UNorm, 30, 0, 2},
        {"six levels", 120, 70, DxgiFormat::B8G8R8A8_UNorm, 90, 1, 6},
        {"reduced first, three levels", 77, 130, DxgiFormat::B8G8R8A8_UNorm, 150, 1, 3},
        {"16-bit, two levels", 41, 29, DxgiFormat::R16G16B16A16_UNorm, 25, 1, 2},
        {"one row", 50, 1, DxgiFormat::B8G8R8A8_UNorm, 20, 1, 4},
    };
    for (const Case& c : cases) {
        const BitmapPtr input = picture(c.w, c.h, c.format, 9);
        for (int workers : {1, 0}) {
            setWorkerCount(workers);
            CD2DEffectLocalToneMap tm;
            tm.SetValue(0, c.radius);
            tm.SetValue(1, c.luminance);
            ASSERT_EQ(tm.SetValue(2, c.levels), S_OK);
            tm.SetInput(0, input);
            const BitmapPtr fused = tm.Evaluate().bitmap;
            ASSERT_TRUE(fused) << c.what;
            // The nodes, pulled one by one.
            BitmapPtr current = input;
            // Valid only now: Evaluate above has built the graph, and the scale, radii and
            // deviations are taken from it so that both routes use the same numbers.
            const float s = tm.GetDownScale();
            auto scaled = [](const BitmapPtr& b, float sx, float sy) {
                EffectPtr e = CreateScaleEffect();
                const float v[2] = {sx, sy};
                e->SetValue(SCALE_PROP_SCALE, v, 8);
                e->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(Interpolation::HighQualityCubic));
                e->SetInput(0, b);
                return e->Evaluate().bitmap;
            };
            if (s != 1)
                current = scaled(input, s, s);
            const std::vector<float> radii = tm.GetLevelRadii(), deviations = tm.GetLevelBlurDeviations();
            ASSERT_EQ(radii.size(), std::size_t(c.levels));
            for (std::size_t i = 0; i < radii.size(); ++i) {
                EffectPtr blur = CreateGaussianBlurEffect();
                blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviations[i]);
                blur->SetInput(0, current);
                // The smoothing step reads the blurred picture up to its radius outside the frame,
                // and the border supplies the repeated edge pixels there.
                EffectPtr border = CreateBorderEffect();
                border->SetInputEffect(0, blur);
                CD2DTransformHybridSmooth level;
                level.SetRadius(radii[i]);
                level.SetLuminanceMode(c.luminance);
                // The unblurred picture of this level is input 0 and its blurred, bordered copy
                // input 1. The result then becomes the source of the next, wider level.
                level.SetInput(0, current);
                level.SetInputEffect(1, border);
                current = level.Evaluate().bitmap;
                ASSERT_TRUE(current) << c.what;
            }
            // The factors come from the real reduced size and not from 1 / s, as sizes are whole
            // pixels: 77 * 2/3 is 51.3, so enlarging by 1.5 would not give back exactly 77.
            if (s != 1)
                current = scaled(current, float(double(c.w) / current->width()), float(double(c.h) / current->height()));
            ASSERT_EQ(current->GetPixelSize(), fused->GetPixelSize()) << c.what;
            ASSERT_EQ(current->GetFormat(), fused->GetFormat()) << c.what;
            const std::size_t bytes = std::size_t(c.w) * BytesPerPixel(fused->GetFormat());
            for (int y = 0; y < c.h; ++y)
                ASSERT_EQ(std::memcmp(current->row(y), fused->row(y), bytes), 0)
                    << c.what << ", workers " << workers << ", row " << y;
        }
        setWorkerCount(0);
    }
}
