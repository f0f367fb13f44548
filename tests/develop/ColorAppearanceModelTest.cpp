#include "develop/filters/ColorAppearanceModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace develop;

namespace {

ViewingConditions developConditions()
{
    ViewingConditions vc; // D65 x 100, Yb 20, La 4, average, D 1
    return vc;
}

// A grid of colours over the sRGB cube (linear, in XYZ x 100).
template <typename Fn>
void forEachColour(Fn&& fn)
{
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j)
            for (int k = 0; k <= 6; ++k) {
                const double r = 0.02 + 0.98 * i / 6.0, g = 0.02 + 0.98 * j / 6.0, b = 0.02 + 0.98 * k / 6.0;
                fn(100 * (0.4124 * r + 0.3576 * g + 0.1805 * b), 100 * (0.2126 * r + 0.7152 * g + 0.0722 * b),
                   100 * (0.0193 * r + 0.1192 * g + 0.9505 * b));
            }
}

void expectRoundTrip(const ColorAppearanceModel& m, double tolerance)
{
    forEachColour([&](double X, double Y, double Z) {
        const AppearanceCorrelates c = m.Forward(X, Y, Z);
        const XYZColor back = m.Reverse(c.J, c.s, c.h);
        EXPECT_NEAR(back.X, X, tolerance * X) << X << " " << Y << " " << Z;
        EXPECT_NEAR(back.Y, Y, tolerance * Y) << X << " " << Y << " " << Z;
        EXPECT_NEAR(back.Z, Z, tolerance * Z) << X << " " << Y << " " << Z;
    });
}

TEST(ColorAppearanceModel, ReverseUndoesForwardUnderEveryViewingCondition)
{
    for (int surround : {1, 2, 3, 4, 9}) {
        for (double D : {1.0, 0.8, -1.0}) {
            SCOPED_TRACE(testing::Message() << "surround " << surround << " D " << D);
            ViewingConditions vc = developConditions();
            vc.surround = surround;
            vc.D = D;
            vc.La = surround == 1 ? 4.0 : 64.0;
            const auto ours = ColorAppearanceModel::Create(vc);
            const auto standard = ColorAppearanceModel::CreateStandard(vc);
            ASSERT_TRUE(ours && standard);
            // Degrees turn into radians with pi to ten digits, so a hue
            // wrapped by 180 or 360 degrees comes back up to 8e-10 radians
            // off: the round trip holds to a few parts in 1e9.
            expectRoundTrip(*ours, 1e-8);
            expectRoundTrip(*standard, 1e-8);
        }
    }
}

TEST(ColorAppearanceModel, TheUnchangedChainGivesThePublishedValues)
{
    // The worked example in common use for CIECAM02 (average surround).
    ViewingConditions vc;
    vc.whiteX = 95.05, vc.whiteY = 100.0, vc.whiteZ = 108.88;
    vc.La = 318.31, vc.Yb = 20.0, vc.surround = 1, vc.D = -1;
    const auto m = ColorAppearanceModel::CreateStandard(vc);
    ASSERT_TRUE(m);
    const AppearanceCorrelates c = m->Forward(19.01, 20.00, 21.78);
    EXPECT_NEAR(c.J, 41.7310911, 1e-4);
    EXPECT_NEAR(c.C, 0.1047077, 1e-4);
    EXPECT_NEAR(c.h, 219.0484326, 1e-4);
    EXPECT_NEAR(c.s, 2.3603053, 1e-4);
    EXPECT_NEAR(c.Q, 195.3713259, 1e-4);
    EXPECT_NEAR(c.M, 0.1088421, 1e-4);
    // Passing Z through moves the white's third response, so the changed
    // chain gives other correlates for the same colour, its white still J 100.
    const auto ours = ColorAppearanceModel::Create(vc);
    EXPECT_NEAR(ours->Forward(vc.whiteX, vc.whiteY, vc.whiteZ).J, 100.0, 1e-9);
    EXPECT_GT(std::fabs(ours->Forward(19.01, 20.00, 21.78).h - c.h), 1e-3);
}

TEST(ColorAppearanceModel, WhiteNeutralsAndTheDegreeOfAdaptation)
{
    const auto m = ColorAppearanceModel::Create(developConditions());
    ASSERT_TRUE(m);
    const AppearanceCorrelates white = m->Forward(95.047, 100.0, 108.883);
    EXPECT_NEAR(white.J, 100.0, 1e-9);
    EXPECT_LT(white.s, 1.0); // the adaptation matrices are rounded
    // Greys keep their lightness order and have next to no saturation.
    double last = -1;
    for (double y : {5.0, 20.0, 50.0, 90.0}) {
        const AppearanceCorrelates g = m->Forward(0.95047 * y, y, 1.08883 * y);
        EXPECT_GT(g.J, last);
        EXPECT_LT(g.s, 1.0);
        last = g.J;
    }
    // A colour without chroma comes back from the reverse without a hue.
    const XYZColor grey = m->Reverse(50.0, 0.0, 123.0);
    const XYZColor grey2 = m->Reverse(50.0, 0.0, 0.0);
    EXPECT_NEAR(grey.X, grey2.X, 1e-12);
    EXPECT_NEAR(grey.Z, grey2.Z, 1e-12);
    // D computed from La 4 and the average surround.
    ViewingConditions vc = developConditions();
    vc.D = -1;
    EXPECT_NEAR(ColorAppearanceModel::Create(vc)->GetD(), 1.0 - (1.0 / 3.6) * std::exp(-46.0 / 92.0), 1e-12);
    // Hues go round in the order red, yellow, green, blue.
    const AppearanceCorrelates red = m->Forward(41.24, 21.26, 1.93), yellow = m->Forward(77.0, 92.78, 13.85),
                               green = m->Forward(35.76, 71.52, 11.92), blue = m->Forward(18.05, 7.22, 95.05);
    EXPECT_LT(red.h, yellow.h);
    EXPECT_LT(yellow.h, green.h);
    EXPECT_LT(green.h, blue.h);
}

} // namespace
