/*
 * Runs the warp filters on small images and compares the pixels that come out. Noise images serve
 * where a move must show up as a difference, flat grey where the fill colour must stand out, and a
 * generated test picture where runs with different thread counts must agree. An empty result
 * stands for a failed or stopped run, so results are checked for emptiness before their rows are
 * read.
 */
#include "FilterTestSupport.h"
#include "pimage/WarpFilters.h"

using namespace pimage;

namespace {

class WarpTest : public FilterTest {};

TEST_F(WarpTest, NeutralSettingsCopy)
{
    CDIBRef image = noise(60, 40, 24, 2);
    CSwirl swirl;
    CSwirlParams s;
    s.angle = 0;
    EXPECT_TRUE(samePixels(swirl.Apply(image, &s), image));
    // A real angle is set before the radius drops to 0, so the radius alone has to account for the
    // unchanged picture. The bulge below does the same with its strength.
    s.angle = 100;
    s.radius = 0;
    EXPECT_TRUE(samePixels(swirl.Apply(image, &s), image));
    CBulge bulge;
    CBulgeParams b;
    b.strength = 0;
    EXPECT_TRUE(samePixels(bulge.Apply(image, &b), image));
    b.strength = 40;
    b.radius = 0;
    EXPECT_TRUE(samePixels(bulge.Apply(image, &b), image));
    CShear shear;
    CShearParams sh;
    sh.amount = 0;
    sh.interpolation = 0;
    EXPECT_TRUE(samePixels(shear.Apply(image, &sh), image));
    CRadialWaves waves;
    CRadialWavesParams w;
    w.wavelength = 500;
    EXPECT_TRUE(samePixels(waves.Apply(image, &w), image)) << "no waves: nothing moves, no shading";
}

TEST_F(WarpTest, OutsideTheDiscNothingMoves)
{
    CDIBRef image = noise(80, 60, 24, 3);
    CSwirl swirl;
    CSwirlParams s;
    // An 80 by 60 image has a diagonal of 100, hence the 20 pixels. Around the middle, row 30, the
    // disc ends near row 10, well short of row 0.
    s.radius = 200; // 0.2 of the diagonal: 20 pixels
    CDIBRef out = swirl.Apply(image, &s);
    ASSERT_FALSE(out.IsEmpty());
    // 240 bytes is one full row: 80 pixels of 3 bytes.
    EXPECT_EQ(std::memcmp(out->GetRow(0), image->GetRow(0), 240), 0);
    EXPECT_FALSE(samePixels(out, image));
    CBulge bulge;
    CBulgeParams b;
    b.radius = 200;
    // Both signs are tried, since either way of bending must stop at the disc's edge.
    for (int strength : {60, -60}) {
        b.strength = strength;
        CDIBRef o = bulge.Apply(image, &b);
        ASSERT_FALSE(o.IsEmpty());
        EXPECT_EQ(std::memcmp(o->GetRow(2), image->GetRow(2), 240), 0) << strength;
        EXPECT_FALSE(samePixels(o, image)) << strength;
    }
}

TEST_F(WarpTest, ShearFillsTheUncoveredCorners)
{
    CDIBRef image = make(40, 30, 24);
    for (int y = 0; y < 30; ++y)
        std::memset(image->GetRow(y), 100, std::size_t(image->GetStride()));
    CShear shear;
    CShearParams p;
    p.amount = 100;
    p.backgroundColor = 0x0000FF;
    p.interpolation = 0;
    CDIBRef out = shear.Apply(image, &p);
    ASSERT_FALSE(out.IsEmpty());
    // Byte 3 * 39 + 2 is the third byte of the last pixel in the bottom row. Red is the low byte
    // of the colour value but the third byte of a stored pixel.
    EXPECT_EQ(out->GetRow(29)[3 * 39 + 2], 255) << "a corner shows the background (red)";
    EXPECT_EQ(out->GetRow(15)[3 * 20], 100);
}

TEST_F(WarpTest, RippleShadesAndMovesApart)
{
    CDIBRef image = noise(60, 40, 32, 4);
    CRipple ripple;
    CRippleParams p;
    // Shading and displacement are switched off in turn, so that each effect is seen alone.
    p.shading = 0;
    CDIBRef moved = ripple.Apply(image, &p);
    ASSERT_FALSE(moved.IsEmpty());
    EXPECT_FALSE(samePixels(moved, image));
    p.shading = 30;
    p.displaceX = p.displaceY = 0;
    CDIBRef shaded = ripple.Apply(image, &p);
    ASSERT_FALSE(shaded.IsEmpty());
    // With no displacement every pixel stays in place, so its fourth byte, the alpha, must come
    // through the shading unchanged.
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ(shaded->GetRow(10)[4 * x + 3], image->GetRow(10)[4 * x + 3]) << "alpha moves with the colour";
    CRippleParams keep;
    keep.keepEdges = 1;
    keep.backgroundColor = 0x123456;
    EXPECT_FALSE(ripple.Apply(image, &keep).IsEmpty());
}

TEST_F(WarpTest, BandsThreadsAndFailures)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    CSwirlParams s;
    CBulgeParams b;
    CShearParams sh;
    CRippleParams r;
    CRadialWavesParams w;
    ExpectSameForAnyThreadCount([&] { CSwirl f; return f.Apply(picture, &s); }, "swirl");
    for (int interpolation : {0, 1, 2}) {
        b.interpolation = sh.interpolation = interpolation;
        ExpectSameForAnyThreadCount([&] { CBulge f; return f.Apply(picture, &b); }, "bulge");
        ExpectSameForAnyThreadCount([&] { CShear f; return f.Apply(picture, &sh); }, "shear");
    }
    ExpectSameForAnyThreadCount([&] { CRipple f; return f.Apply(picture, &r); }, "ripple");
    ExpectSameForAnyThreadCount([&] { CRadialWaves f; return f.Apply(picture, &w); }, "radial waves");
    // Set only after the thread comparisons, which need finished pictures: a callback returning 0
    // stops the filter, and Apply then gives an empty image.
    s.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    CImageFilter::SetProcessorCountForTests(1);
    CSwirl swirl;
    EXPECT_TRUE(swirl.Apply(picture, &s).IsEmpty());
    // Damaged values stay defined.
    CSwirlParams bad;
    // Fresh parameters are used because s still carries the stopping callback. Only a non-empty
    // result is asked for, not particular pixels.
    bad.angle = 100000, bad.falloff = -4, bad.radius = 5000, bad.centerX = -9;
    EXPECT_FALSE(swirl.Apply(picture, &bad).IsEmpty());
    CBulgeParams badBulge;
    badBulge.strength = 1 << 30, badBulge.radius = 100000;
    CBulge bulge;
    EXPECT_FALSE(bulge.Apply(picture, &badBulge).IsEmpty());
}

} // namespace
