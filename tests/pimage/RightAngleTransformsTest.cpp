#include "FilterTestSupport.h"
#include "pimage/RightAngleTransforms.h"

#include <vector>

using namespace pimage;

namespace {

class RightAngleTest : public FilterTest {
protected:
    // Pixel x of memory row y as one number, whatever the depth.
    static std::uint64_t pixel(const CDIB& d, int x, int y)
    {
        const std::uint8_t* row = d.GetRow(y);
        const int bits = d.GetBitCount();
        if (bits == 1)
            return (row[x / 8] >> (7 - x % 8)) & 1;
        if (bits == 4)
            return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        std::uint64_t v = 0;
        for (int i = 0; i < bits / 8; ++i)
            v = v << 8 | row[std::size_t(x) * std::size_t(bits / 8) + std::size_t(i)];
        return v;
    }
};

TEST_F(RightAngleTest, TurnsPutEveryPixelWhereTheAngleSays)
{
    for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
        CDIBRef src = noise(5, 3, bits, unsigned(bits));
        for (int angle : {90, 180, 270, -90, 450}) {
            const int a = ((angle + 360) % 360);
            const bool quarter = a == 90 || a == 270;
            CDIBRef dst = make(quarter ? 3 : 5, quarter ? 5 : 3, bits);
            for (int y = 0; y < dst->GetHeight(); ++y)
                std::memset(dst->GetRow(y), 0xFF, std::size_t(dst->GetStride()));
            ASSERT_TRUE(RotateDIBInto(*src, *dst, angle, nullptr, nullptr, 0, 1)) << bits << " " << angle;
            for (int r = 0; r < 3; ++r)
                for (int x = 0; x < 5; ++x) {
                    const int dx = a == 90 ? r : a == 270 ? 2 - r : 4 - x;
                    const int dy = a == 90 ? 4 - x : a == 270 ? x : 2 - r;
                    EXPECT_EQ(pixel(*dst, dx, dy), pixel(*src, x, r)) << bits << " bits, " << angle << " at " << x;
                }
        }
    }
}

TEST_F(RightAngleTest, ATurnAndItsReverseGiveTheImageBack)
{
    // Large enough to be turned on several threads.
    CDIBRef src = noise(300, 280, 24), there = make(280, 300, 24), back = make(300, 280, 24);
    ASSERT_TRUE(RotateDIBInto(*src, *there, 90, nullptr, nullptr, 0, 1));
    ASSERT_TRUE(RotateDIBInto(*there, *back, 270, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(samePixels(src, back));
}

TEST_F(RightAngleTest, FlipsAndMirrors)
{
    for (int bits : {1, 4, 8, 24, 64}) {
        CDIBRef src = noise(13, 4, bits, 2);
        for (int mirror : {0, 1})
            for (int flip : {0, 1}) {
                CDIBRef dst = make(13, 4, bits);
                ASSERT_TRUE(CopyDIBFlipped(*src, *dst, mirror, flip, nullptr, nullptr, 0, 1));
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 13; ++x)
                        EXPECT_EQ(pixel(*dst, x, y), pixel(*src, mirror ? 12 - x : x, flip ? 3 - y : y)) << bits;
            }
    }
}

TEST_F(RightAngleTest, RefusesWrongShapesAndAngles)
{
    CDIBRef src = noise(5, 3, 24);
    CDIBRef same = make(5, 3, 24), turned = make(3, 5, 24), grey = make(5, 3, 8);
    EXPECT_FALSE(RotateDIBInto(*src, *same, 45, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIBInto(*src, *same, -450, nullptr, nullptr, 0, 1)) << "stays negative";
    EXPECT_FALSE(RotateDIBInto(*src, *same, 90, nullptr, nullptr, 0, 1)) << "sides not swapped";
    EXPECT_FALSE(RotateDIBInto(*src, *grey, 180, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(CopyDIBFlipped(*src, *turned, true, false, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(RotateDIBInto(*src, *turned, 270, nullptr, nullptr, 0, 1));
}

TEST_F(RightAngleTest, PointsAndSizesTurnWithThePicture)
{
    EXPECT_EQ(GetRotatedSize90(QSize(5, 3), 90), QSize(3, 5));
    EXPECT_EQ(GetRotatedSize90(QSize(5, 3), -180), QSize(5, 3));
    EXPECT_EQ(GetRotatedSize90(QSize(5, 3), -450), QSize(5, 3));
    struct Case { int angle; QPoint to; };
    const Case cases[] = {{90, {1, 1}}, {180, {3, 1}}, {270, {1, 3}}, {-90, {1, 3}}, {-450, {1, 1}}, {0, {1, 1}}};
    for (const Case& c : cases) {
        QPoint p(1, 1);
        RotatePoints90(QSize(5, 3), c.angle, &p, 1);
        EXPECT_EQ(p, c.to) << c.angle;
    }
    // The same turn as the image's, seen with row 0 at the top.
    CDIBRef src = make(5, 3, 8), dst = make(3, 5, 8);
    for (int y = 0; y < 3; ++y)
        std::memset(src->GetRow(y), 0, std::size_t(src->GetStride()));
    src->GetRow(3 - 1 - 2)[4] = 9; // picture point (4, 2)
    ASSERT_TRUE(RotateDIBInto(*src, *dst, 90, nullptr, nullptr, 0, 1));
    QPoint p(4, 2);
    RotatePoints90(QSize(5, 3), 90, &p, 1);
    EXPECT_EQ(dst->GetRow(5 - 1 - p.y())[p.x()], 9);
}

TEST_F(RightAngleTest, ProgressReportsEachPercentOnceAndStops)
{
    CDIBRef src = noise(4, 200, 8), dst = make(4, 200, 8);
    std::vector<std::uint32_t> seen;
    auto note = [](void* c, std::uint32_t v, std::uint32_t total) {
        EXPECT_EQ(total, 100u);
        static_cast<std::vector<std::uint32_t>*>(c)->push_back(v);
        return 1;
    };
    ASSERT_TRUE(CopyDIBFlipped(*src, *dst, false, true, note, &seen, 0, 1));
    ASSERT_EQ(seen.size(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i + 1);
    auto stop = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_FALSE(CopyDIBFlipped(*src, *dst, false, true, stop, nullptr, 0, 1));
    CDIBRef turned = make(200, 4, 8);
    EXPECT_FALSE(RotateDIBInto(*src, *turned, 90, stop, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIBInto(*src, *dst, 180, stop, nullptr, 0, 1));
    EXPECT_TRUE(RotateDIBInto(*src, *dst, 0, stop, nullptr, 0, 1)) << "a plain copy reports nothing";
}

TEST(LogGainCurve, KeepsLevelsAtGainOneAndBrightensAbove)
{
    struct Case { double v, g, expected; };
    const Case cases[] = {{0.5, 1.0, 0.5}, {0.0, 2.0, 0.0}, {0.0, 0.5, 0.0}, {1.0, 2.0, 1.1009}, {0.5, 2.0, 0.7223},
                          {0.8, 1.0, 0.8}};
    for (const Case& c : cases)
        EXPECT_NEAR(ApplyLogGainCurve(c.v, c.g), c.expected, 1e-4) << c.v << ", " << c.g;
    EXPECT_LT(ApplyLogGainCurve(0.5, 0.5), 0.5);
}

} // namespace
