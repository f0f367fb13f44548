/*
 * Punches black holes or paints marked areas into known pictures and checks that the outside-in
 * filter fills them from what lies around. The smooth gradient serves as both source and expected
 * answer, since a good fill should nearly restore it. Strokes and expectations use top-down
 * coordinates while the stored rows run bottom-up, so the helpers flip y on each access. The tests
 * cover strokes, a target rectangle, the mode without an outline, thread counts and damaged
 * settings.
 */
#include "DevelopImageTest.h"

#include "develop/filters/COutsideIn.h"

#include <cmath>
#include <omp.h>

using develop::COutsideIn;
using develop::COutsideInParams;
using pimage::CDIBRef;
using pimage::POINT;

namespace {

class OutsideInTest : public DevelopImageTest {
protected:
    // A smooth gradient (a quarter level per pixel at most), top-down.
    static int gradient(int x, int y, int c) { return 40 + x / 4 + y / 5 + 10 * c; }
    CDIBRef gradientPicture(int w, int h)
    {
        // In the 120 x 100 picture the gradient runs from 40 to 108, so it holds no zero and a
        // black sample can only come from a hole.
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    d->GetRow(h - 1 - y)[3 * x + c] = std::uint8_t(gradient(x, y, c));
        return d;
    }
    static int at(const CDIBRef& d, int x, int y, int c) { return d->GetRow(d->GetHeight() - 1 - y)[3 * x + c]; }
    // Blackens the union of discs around the stroke's points, in place; a pixel exactly at the
    // radius is kept.
    static void punch(const CDIBRef& d, const std::vector<POINT>& stroke, double radius)
    {
        for (int y = 0; y < d->GetHeight(); ++y)
            for (int x = 0; x < d->GetWidth(); ++x)
                for (const POINT& p : stroke)
                    if (std::hypot(x - p.x, y - p.y) < radius)
                        std::memset(d->GetRow(d->GetHeight() - 1 - y) + 3 * x, 0, 3);
    }
    // Spaces the points evenly with both ends included. The count must be at least 2, because the
    // step divides by count - 1; 61 points from 30 to 90 give one for each pixel.
    static std::vector<POINT> line(POINT a, POINT b, int count)
    {
        std::vector<POINT> pts;
        for (int i = 0; i < count; ++i)
            pts.push_back({a.x + (b.x - a.x) * i / (count - 1), a.y + (b.y - a.y) * i / (count - 1)});
        return pts;
    }
};

} // namespace

TEST_F(OutsideInTest, AHoleInAGradientFillsFromItsSurroundings)
{
    struct Case {
        const char* name;
        std::vector<POINT> stroke;
    };
    const Case cases[] = {
        {"dab", {{60, 50}}},
        {"horizontal", line({30, 50}, {90, 50}, 61)},
        {"vertical", line({60, 20}, {60, 80}, 61)},
        {"diagonal", line({30, 25}, {90, 75}, 61)},
        {"three points", {{50, 50}, {51, 50}, {52, 51}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBRef src = gradientPicture(120, 100);
        punch(src, c.stroke, 8); // a brush a little wider than the blemish, as a heal is drawn
        COutsideIn filter;
        COutsideInParams p;
        p.bandWidth = 20;
        p.outline = c.stroke;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        int worst = 0, holes = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // Samples still black after the run were not filled. The error is taken over
                    // the whole picture, so damage outside the hole would show as well.
                    holes += at(out, x, y, ch) == 0;
                    worst = std::max(worst, std::abs(at(out, x, y, ch) - gradient(x, y, ch)));
                }
        EXPECT_EQ(holes, 0);
        EXPECT_LE(worst, 3);
    }
}

TEST_F(OutsideInTest, ADabTakesTheRingJustOutsideTheBrush)
{
    // Rings of distinct colours around the point.
    CDIBRef src = make(60, 60, 24);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            // The ring from 8.6 to 12 pixels is 200, and both the disc inside it and the area
            // beyond are 50. A filled pixel of 200 can therefore only have come from the ring, not
            // from the brush itself or from further out.
            const double r = std::hypot(x - 30, y - 30);
            std::memset(src->GetRow(59 - y) + 3 * x, std::hypot(x - 30, y - 30) >= 8.6 ? (r <= 12 ? 200 : 50) : 50, 3);
        }
    COutsideIn filter;
    COutsideInParams p;
    p.bandWidth = 20;
    p.outline = {{30, 30}};
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    // The box reaches 8 pixels each way, enough for the disc of radius 8.5 at whole-pixel
    // distances.
    for (int y = 22; y <= 38; ++y)
        for (int x = 22; x <= 38; ++x)
            if (std::hypot(x - 30, y - 30) < 8.5) {
                EXPECT_EQ(at(out, x, y, 0), 200) << x << "," << y;
            }
    EXPECT_EQ(at(out, 5, 5, 0), 50); // far outside: untouched
}

TEST_F(OutsideInTest, TargetRectangleIsTheResultAndRaysStopAtBorders)
{
    CDIBRef src = gradientPicture(120, 100);
    // The stroke starts 8 pixels from the left border, so rays in that direction soon run out of
    // picture.
    const std::vector<POINT> stroke = line({8, 50}, {70, 50}, 63);
    punch(src, stroke, 4);
    COutsideIn filter;
    COutsideInParams p;
    p.bandWidth = 12;
    p.outline = stroke;
    // The result has the rectangle's size, 80 x 40, rather than the source's; an empty rectangle,
    // set further down, gives the whole picture.
    p.regionRect = {0, 30, 80, 70};
    const CDIBRef part = filter.Apply(src, &p);
    ASSERT_FALSE(part.IsEmpty());
    ASSERT_EQ(part->GetSize(), QSize(80, 40));
    p.regionRect = {};
    const CDIBRef whole = filter.Apply(src, &p);
    ASSERT_FALSE(whole.IsEmpty());
    // Picture row y is stored row 69 - y of the part and 99 - y of the whole, because both count
    // from their own bottom. 240 bytes are 80 pixels of 3.
    for (int y = 30; y < 70; ++y)
        EXPECT_EQ(std::memcmp(part->GetRow(69 - y), whole->GetRow(99 - y), 240), 0) << y;
    for (int y = 46; y <= 54; ++y)
        for (int x = 4; x < 74; ++x)
            EXPECT_LE(std::abs(at(whole, x, y, 1) - gradient(x, y, 1)), 3) << x << "," << y;

    // 64-bit pictures copy whole pixels; the same pixels on any thread count.
    CDIBRef wide = make(60, 40, 64);
    // The loop runs over 16-bit words, four to a pixel. The largest value is 3000 + 8843 + 429 =
    // 12272, so nothing wraps.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
            reinterpret_cast<std::uint16_t*>(wide->GetRow(y))[x] = std::uint16_t(1000 * (x % 4) + 37 * x + 11 * y);
    p.bandWidth = 9;
    p.outline = line({5, 5}, {55, 35}, 40);
    const auto [one, many] = onOneAndManyThreads([&] { return filter.Apply(wide, &p); });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
    // Guards against a filter that returns its input, which would also be equal on any thread
    // count.
    EXPECT_FALSE(sameImage(one, wide));
}

TEST_F(OutsideInTest, CentralDiscTakesTheMeanOfTheOutside)
{
    CDIBRef src = make(50, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            // The disc has half the shorter side as its radius and colours unlike the outside. The
            // outside is flat, so its mean is exact and none of the disc's own colour may leak
            // into the centre.
            const bool centre = std::hypot(x - 25, y - 20) < 20;
            std::uint8_t* p = src->GetRow(y) + 3 * x;
            p[0] = centre ? 0 : 90, p[1] = centre ? 255 : 30, p[2] = centre ? 7 : 150;
        }
    COutsideIn filter;
    COutsideInParams p;
    p.useOutline = 0;
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    const std::uint8_t* c = out->GetRow(20) + 3 * 25;
    EXPECT_EQ(c[0], 90);
    EXPECT_EQ(c[1], 30);
    EXPECT_EQ(c[2], 150);
    EXPECT_EQ(std::memcmp(out->GetRow(0), src->GetRow(0), 3), 0);
}

TEST_F(OutsideInTest, DamagedStrokes)
{
    const CDIBRef src = gradientPicture(30, 20);
    COutsideIn filter;
    COutsideInParams p;
    // No points, no size, points far outside, a huge brush: defined results.
    EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
    // The first stroke lies far outside the picture; the second repeats one point, so the distance
    // from point to point is zero.
    for (int size : {0, -5, 1, 100000})
        for (const std::vector<POINT>& stroke :
             {std::vector<POINT>{{-1000, 5000}}, std::vector<POINT>{{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}}) {
            p.bandWidth = size;
            p.outline = stroke;
            EXPECT_FALSE(filter.Apply(src, &p).IsEmpty());
        }
    p.regionRect = {100, 100, 200, 200}; // outside the picture
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
    p.regionRect = {};
    p.useOutline = 0;
    EXPECT_TRUE(filter.Apply(make(1, 1, 24), &p).IsEmpty()); // nothing outside the disc
}
