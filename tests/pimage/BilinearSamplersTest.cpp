/*
 * Checks the sampling, processor-query and geometry helpers against numbers worked out by hand.
 * The sampler tests read small pixel arrays on the stack: a 3 x 2 BGR picture whose rows carry
 * padding, so that width and stride cannot be confused, and single rows of two 32-bit or 64-bit
 * pixels. The tests call the helpers directly and share no state, so their order does not matter.
 */
#include "pimage/BilinearSamplers.h"
#include "pimage/GeometryFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pimage;

namespace {

TEST(CubicWeight, KeysKernelWithMinusOne)
{
    // With a = -1 the kernel is t^3 - 2t^2 + 1 up to 1, and -t^3 + 5t^2 - 8t + 4 from there to 2.
    // So 0.5 gives 0.125 - 0.5 + 1 = 0.625, and 1.5 gives -3.375 + 11.25 - 12 + 4 = -0.125.
    const std::pair<float, float> cases[] = {{0, 1}, {1, 0}, {0.5f, 0.625f}, {-0.5f, 0.625f}, {1.5f, -0.125f},
                                             {2, 0}, {3, 0}};
    for (auto [t, w] : cases)
        EXPECT_FLOAT_EQ(CubicWeight(t), w) << t;
}

// A 3 x 2 24-bit image (B, G, R) with a stride of 12.
struct Rgb24 {
    std::uint8_t bytes[24] = {10, 20, 30, 50, 60, 70, 90, 100, 110, 0, 0, 0,
                              130, 140, 150, 170, 180, 190, 210, 220, 230, 0, 0, 0};
    // These point into the object's own bytes, so a copied Rgb24 would still refer to the rows of
    // the one it was copied from.
    const std::uint8_t* rows[2] = {bytes, bytes + 12};
};

TEST(BilinearRGB24, BlendsFourNeighboursAndKeepsTheIntegerPart)
{
    Rgb24 img;
    std::uint8_t out[3];
    InterpolateBilinearRGB24(img.bytes, 12, out, 3, 2, 0.5, 0.5);
    // ((10 + 50) / 2 + (130 + 170) / 2) / 2 = 90
    EXPECT_EQ(out[0], 90);
    InterpolateBilinearRGB24(img.bytes, 12, out, 3, 2, 0.25, 0.0);
    EXPECT_EQ(out[0], 20); // 10 * 0.75 + 50 * 0.25
    // Red is 30 * 0.75 + 70 * 0.25.
    EXPECT_EQ(out[2], 40);
    InterpolateBilinearRGB24(img.bytes, 12, out, 3, 2, 0.3, 0.0);
    EXPECT_EQ(out[0], 22); // 22.0 exactly or just below: the integer part
    // The last column and row clamp their partners: the pixel itself.
    InterpolateBilinearRGB24(img.bytes, 12, out, 3, 2, 2.0, 1.0);
    EXPECT_EQ(out[0], 210);
    EXPECT_EQ(out[1], 220);
    EXPECT_EQ(out[2], 230);
}

TEST(BilinearPerChannel, EachChannelAtItsOwnPosition)
{
    Rgb24 img;
    std::uint8_t out[3];
    // All three on pixel (1, 1): that pixel.
    InterpolateBilinearPerChannelRGB24(img.rows, out, 3, 2, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(out[0], 170);
    EXPECT_EQ(out[1], 180);
    EXPECT_EQ(out[2], 190);
    // Red at (2, 0), blue at (0, 1), green half way between columns 0 and 1 of row 0.
    InterpolateBilinearPerChannelRGB24(img.rows, out, 3, 2, 2, 0, 0, 1, 0.5, 0);
    // The coordinate pairs come in the order red, blue, green, while the output stays B, G, R;
    // hence red is checked in out[2] and blue in out[0].
    EXPECT_EQ(out[2], 110);
    EXPECT_EQ(out[0], 130);
    EXPECT_EQ(out[1], 40); // (20 + 60) / 2
    // A fraction below the base blends toward the left neighbour, never beyond.
    InterpolateBilinearPerChannelRGB24(img.rows, out, 3, 2, 1.75, 0, 1.75, 0, 1.75, 0);
    EXPECT_EQ(out[0], 80); // 50 * 0.25 + 90 * 0.75 = 80
}

TEST(BilinearPerChannel, FourAndEightByteLayouts)
{
    std::uint8_t bgra[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const std::uint8_t* rows[1] = {bgra};
    std::uint8_t out[4];
    InterpolateBilinearPerChannelBGRA32(rows, out, 2, 1, 0, 0, 1, 0, 0.5, 0);
    EXPECT_EQ(out[2], 30); // red at pixel 0
    EXPECT_EQ(out[0], 50); // blue at pixel 1
    EXPECT_EQ(out[1], 40); // green half way
    EXPECT_EQ(out[3], 60); // alpha at green's position
    // 5001 is odd on purpose: the red mean becomes 3000.5, which tells ties-to-even (3000) from
    // rounding half up (3001).
    std::uint16_t rgba[8] = {1000, 2000, 3000, 4000, 5001, 6000, 7000, 8000};
    const std::uint8_t* rows64[1] = {reinterpret_cast<const std::uint8_t*>(rgba)};
    std::uint16_t out64[4];
    // Here red comes first in memory. Only red sits between the pixels; blue, and green with
    // alpha, are at pixel 1 and must come out unblended.
    InterpolateBilinearPerChannelRGBA64(rows64, reinterpret_cast<std::uint8_t*>(out64), 2, 1, 0.5, 0, 1, 0, 1, 0);
    EXPECT_EQ(out64[0], 3000); // (1000 + 5001) / 2 = 3000.5, ties to even
    EXPECT_EQ(out64[1], 6000);
    EXPECT_EQ(out64[2], 7000);
    EXPECT_EQ(out64[3], 8000);
}

TEST(CPUFeatures, KnownIndexesOnly)
{
    // 12 is the highest index queried here as known; 13 and negative numbers must answer 0.
    EXPECT_EQ(IsCPUFeatureSupported(13), 0);
    EXPECT_EQ(IsCPUFeatureSupported(-1), 0);
#if defined(__x86_64__)
    EXPECT_EQ(IsCPUFeatureSupported(2), 1); // every x86-64 processor has SSE2 and long mode
    EXPECT_EQ(IsCPUFeatureSupported(12), 1);
#endif
}

TEST(Geometry, PointsAndRectangles)
{
    const RECT r{10, 10, 20, 20};
    EXPECT_TRUE(IsPointNearRect(POINT{15, 15}, r, 1));
    // The point lies 3 to the right of the rectangle, and 3 * 3 = 9 is below 4 * 4 = 16.
    EXPECT_TRUE(IsPointNearRect(POINT{23, 10}, r, 4));
    EXPECT_FALSE(IsPointNearRect(POINT{23, 24}, r, 5)); // 9 + 16 is not below 25
    RECT c{0, 5, 100, 50};
    // The limits are passed as left, right, top, bottom, not in RECT order.
    ClipRect(c, 10, 40, 0, 30);
    EXPECT_EQ(c, (RECT{10, 5, 40, 30}));
    // 1.5 and 7.5 go to 2 and 8, where truncation would give 1 and 7.
    EXPECT_EQ(ScalePoint(POINT{3, 5}, 0.5, 1.5), (POINT{2, 8}));
    EXPECT_EQ(ScaleRect(RECT{1, 2, 3, 4}, 2.0, 0.5), (RECT{2, 1, 6, 2}));
    EXPECT_EQ(RotatePointAround(POINT{10, 0}, 0, 0, 3.14159265358979 / 2), (POINT{0, 10}));
    EXPECT_DOUBLE_EQ(AngleBetweenPoints(POINT{0, 0}, POINT{0, 5}), 3.14159265358979323846 / 2);
    EXPECT_FLOAT_EQ(DistanceF(QPointF(0, 0), QPointF(3, 4)), 5.0f);
    EXPECT_EQ(MidPoint(QPointF(0, 2), QPointF(4, 6)), QPointF(2, 4));
    EXPECT_FLOAT_EQ(Lerp(2, 6, 0.25f), 3.0f);
    const POINT quad[4] = {{5, 1}, {-2, 7}, {9, 3}, {0, -4}};
    // Right and bottom are the largest coordinates themselves, with no 1 added.
    EXPECT_EQ(BoundingRectOfQuad(quad), (RECT{-2, -4, 9, 7}));
}

TEST(Geometry, DensifyPolylineKeepsTheRepeatedEnd)
{
    std::vector<POINT> p = {{0, 0}, {3, 0}};
    DensifyPolyline(p);
    const std::vector<POINT> want = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}};
    EXPECT_EQ(p, want);
    std::vector<POINT> diagonal = {{0, 0}, {1, 1}, {1, 5}};
    DensifyPolyline(diagonal);
    // The inner corner (1, 1) appears once although two segments share it; only the final point is
    // doubled.
    const std::vector<POINT> want2 = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 5}};
    EXPECT_EQ(diagonal, want2);
}

TEST(Geometry, GaussianCurveAndSoftClip)
{
    float out[5];
    // The peak of 3 above a base of 1 stands at index 2. Index 0 is 2 away, so its exponent is -(2
    // * 2) / 2 = -2.
    ComputeGaussianCurve(2, 1, 3, 1, out, 5);
    EXPECT_FLOAT_EQ(out[2], 4.0f);
    EXPECT_FLOAT_EQ(out[1], out[3]);
    EXPECT_FLOAT_EQ(out[0], 1.0f + 3.0f * std::exp(-2.0f));
    ComputeGaussianCurve(0, 0, 1, 1, out, 0); // nothing for n < 1

    int a = 255, b = 100, c = 60;
    // k is a third for each channel outside 5..250. The share of 30 goes to a alone; b and c are
    // only scaled, 100 * 2/3 giving 67 after rounding.
    SoftClipRGB(a, b, c, 30, 5, 250); // one channel high: k = 1/3
    EXPECT_EQ(a, 180);                // 255 * 2/3 + 30 / 3
    EXPECT_EQ(b, 67);
    EXPECT_EQ(c, 40);
    a = 0, b = 2, c = 90;
    // Here b receives the share: 2 / 3 + 90 * 2/3 = 60.67, so 61. a stays 0 * 1/3 = 0, and c
    // becomes 90 / 3 = 30.
    SoftClipRGB(a, b, c, 90, 5, 250); // two low: k = 2/3
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 61);
    EXPECT_EQ(c, 30);
    // With every channel inside the limits k is 0, so the fourth argument must have no effect.
    a = 100, b = 100, c = 100;
    SoftClipRGB(a, b, c, 0, 5, 250);
    EXPECT_EQ(a, 100);
}

} // namespace
