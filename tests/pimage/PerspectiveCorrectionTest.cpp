/*
 * Warps pictures onto four given corners and checks where the pixels land, which shapes are
 * refused, and how size, edges, progress and thread count behave. The fixture builds the
 * parameters and runs a fresh filter for each warp, so no filter state passes from one call to the
 * next. The separate point-mapping functions serve as the yardstick: marks drawn in the source
 * must show up in the warped picture where those functions say. Picture rows are stored bottom up
 * while corners and points count y from the top, so most checks flip the row. The last test covers
 * the quadrilateral type by itself.
 */
#include "FilterTestSupport.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/CQuad.h"

using namespace pimage;

namespace {

class PerspectiveTest : public FilterTest {
protected:
    // Corners are given in the order top left, top right, bottom right, bottom left when the frame
    // itself is meant. The frame starts at the origin and its right and bottom are w and h, one
    // past the last pixel.
    CPerspectiveCorrectionParams params(int w, int h, std::vector<POINT> corners, int interpolation = 0)
    {
        CPerspectiveCorrectionParams p;
        p.corners = std::move(corners);
        p.frameRect = {0, 0, w, h};
        p.interpolation = interpolation;
        return p;
    }
    CDIBRef warp(const CDIBRef& image, const CPerspectiveCorrectionParams& p)
    {
        CPerspectiveCorrection filter;
        return filter.Apply(image, &p);
    }
    // Reads the first byte of a pixel, with y counted from the top: in a picture 100 high, y = 0
    // reads row 99. Points outside the picture give 0, so a search around a point near the border
    // needs no checks of its own.
    static int top(const CDIBRef& d, int x, int y)
    {
        if (x < 0 || y < 0 || x >= d->GetWidth() || y >= d->GetHeight())
            return 0;
        return d->GetRow(d->GetHeight() - 1 - y)[x * d->GetBitCount() / 8];
    }
};

TEST_F(PerspectiveTest, FrameCornersGiveTheSourceBack)
{
    CDIBRef image = noise(64, 48, 24);
    CDIBRef out = warp(image, params(64, 48, {{0, 0}, {64, 0}, {64, 48}, {0, 48}}));
    ASSERT_FALSE(out.IsEmpty());
    // Truncation may take a left or lower neighbour where j / w * w falls
    // just below the whole number: allow that, nothing else.
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* o = out->GetRow(y) + 3 * x;
            const bool same = std::memcmp(o, image->GetRow(y) + 3 * x, 3) == 0;
            const bool left = x > 0 && std::memcmp(o, image->GetRow(y) + 3 * (x - 1), 3) == 0;
            const bool lower = y > 0 && std::memcmp(o, image->GetRow(y - 1) + 3 * x, 3) == 0;
            // Mismatches are counted and tested once, so a bad warp gives one failure with a total
            // instead of up to 3072 messages.
            wrong += !(same || left || lower);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PerspectiveTest, ShapeCheck)
{
    CDIBRef image = noise(100, 100, 24);
    // The third corner makes the shape concave: 40 + 40 is less than 100, so it lies on the near
    // side of the line from (100, 0) to (0, 100).
    const std::vector<POINT> concave = {{0, 0}, {100, 0}, {40, 40}, {0, 100}};
    CDIBRef refused = warp(image, params(100, 100, concave));
    EXPECT_TRUE(samePixels(refused, image)) << "a concave quadrilateral leaves the picture";
    auto forced = params(100, 100, concave);
    forced.skipShapeCheck = 1;
    EXPECT_FALSE(samePixels(warp(image, forced), image));
    EXPECT_TRUE(CPerspectiveCorrection::AcceptsShape({0, 0, 1, 1}, {1, 0, 0, 1})) << "reverse order passes";
}

TEST_F(PerspectiveTest, EmptyFramesAndDamagedCornersAreRefused)
{
    CDIBRef image = noise(20, 20, 24);
    auto p = params(20, 20, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    p.frameRect = {};
    // An unusable frame or corner list gives an empty handle, unlike a refused shape, which gives
    // the source back.
    EXPECT_TRUE(warp(image, p).IsEmpty());
    // Left equals right, so this frame has no width although it is 25 high.
    p.frameRect = {5, 5, 5, 30};
    EXPECT_TRUE(warp(image, p).IsEmpty());
    auto three = params(20, 20, {{0, 0}, {20, 0}, {20, 20}});
    EXPECT_TRUE(warp(image, three).IsEmpty());
    // A degenerate quadrilateral (all corners on one point) stays defined.
    auto point = params(20, 20, {{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    point.skipShapeCheck = 1;
    EXPECT_FALSE(warp(image, point).IsEmpty());
}

TEST_F(PerspectiveTest, MarksLandOnMappedPointsBothWays)
{
    const std::vector<POINT> points = {{20, 20}, {100, 15}, {60, 50}, {25, 80}, {110, 85}};
    CDIBRef image = make(128, 100, 24);
    for (int y = 0; y < 100; ++y)
        std::memset(image->GetRow(y), 0, std::size_t(image->GetStride()));
    // Each point becomes a 3 by 3 white block on black. The row is flipped, so a point at y = 20
    // fills rows 78 to 80.
    for (const POINT& pt : points)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                std::memset(image->GetRow(99 - (pt.y + dy)) + 3 * (pt.x + dx), 255, 3);
    const POINT corners[4] = {{10, 5}, {120, 12}, {110, 95}, {3, 90}};
    for (int interpolation : {0, 1, 2}) {
        auto p = params(128, 100, {corners[0], corners[1], corners[2], corners[3]}, interpolation);
        CDIBRef out = warp(image, p);
        ASSERT_FALSE(out.IsEmpty());
        std::vector<POINT> mapped = points;
        // The points are replaced in place, hence the copy. The frame size and corners have to be
        // the ones given to the warp, or the marks would be looked for in the wrong place.
        MapPointsByPerspective({128, 100}, corners, mapped.data(), int(mapped.size()));
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            // Mapped points are whole numbers and interpolation can dim a small mark, so the
            // brightest of nine neighbours is taken and 150 is enough.
            int best = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::max(best, top(out, mapped[i].x + dx, mapped[i].y + dy));
            EXPECT_GT(best, 150) << "interpolation " << interpolation << " point " << i;
        }
        std::vector<POINT> back = mapped;
        // The way back starts from points already brought to whole pixels, so it may miss the
        // original by one.
        UnmapPointsByPerspective({128, 100}, corners, back.data(), int(back.size()));
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_NEAR(back[i].x, points[i].x, 1);
            EXPECT_NEAR(back[i].y, points[i].y, 1);
        }
    }
    double cx[4], cy[4];
    for (int i = 0; i < 4; ++i)
        cx[i] = corners[i].x, cy[i] = corners[i].y;
    double x[1] = {0.0}, y[1] = {0.0};
    // This form takes x and y in separate arrays and keeps fractions, which allows a far tighter
    // tolerance than the whole-pixel form.
    MapDoublePointsByPerspective({128, 100}, cx, cy, x, y, 1);
    EXPECT_NEAR(x[0], 10.0, 1e-9) << "the top-left corner goes to corner 0";
    EXPECT_NEAR(y[0], 5.0, 1e-9);
}

// The context is the vector that collects the reports. A nonzero return lets the filter go on.
int recordPerspective(void* context, std::uint32_t done, std::uint32_t)
{
    static_cast<std::vector<int>*>(context)->push_back(int(done));
    return 1;
}
// Returning 0 stops the filter, and the warp then gives an empty handle.
int stopPerspective(void*, std::uint32_t, std::uint32_t) { return 0; }

TEST_F(PerspectiveTest, SizesEdgesProgressAndThreads)
{
    CDIBRef image = noise(40, 30, 24, 8);
    auto p = params(40, 30, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    p.outputSize = {60, 50};
    p.keepEdges = 1;
    CDIBRef big = warp(image, p);
    ASSERT_FALSE(big.IsEmpty());
    EXPECT_EQ(big->GetWidth(), 60);
    // oy = hs - ho: the output's top rows line up with the source's top rows.
    EXPECT_EQ(std::memcmp(big->GetRow(49), image->GetRow(29), 3), 0);
    // The source ends at column 39, so column 55 of the wider output has to repeat it when edges
    // are kept.
    EXPECT_EQ(std::memcmp(big->GetRow(49) + 3 * 55, image->GetRow(29) + 3 * 39, 3), 0) << "the last column repeats";
    std::vector<int> seen;
    auto q = params(40, 30, {{2, 0}, {40, 3}, {38, 30}, {0, 28}});
    q.progressCallback = recordPerspective;
    q.progressContext = &seen;
    q.progressStart = 0.5;
    // The callback appends to a plain vector without a lock. One thread keeps the reports in
    // order, so front and back really are the first and the last.
    CImageFilter::SetProcessorCountForTests(1);
    omp_set_num_threads(1);
    ASSERT_FALSE(warp(image, q).IsEmpty());
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    // A start of 0.5 moves the reports into the upper half, from 50 to 100.
    EXPECT_GE(seen.front(), 50);
    q.progressCallback = stopPerspective;
    EXPECT_TRUE(warp(image, q).IsEmpty());
    q.progressCallback = nullptr;
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    auto r = params(160, 120, {{10, 4}, {150, 0}, {160, 120}, {0, 110}}, 2);
    ExpectSameForAnyThreadCount([&] { return warp(picture, r); }, "perspective");
    // The frame and corners still describe 160 by 120 while these pictures are 40 by 30, so the
    // frame reaches past the source. A result of the same depth is all that is asked.
    for (int bpp : {8, 32, 64})
        for (int interpolation : {0, 1, 2}) {
            r.interpolation = interpolation;
            CDIBRef out = warp(noise(40, 30, bpp), r);
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_EQ(out->GetBitCount(), bpp);
        }
}

TEST(Quad, BoundsLengthsAndTransforms)
{
    CQuad q;
    q.corner[0] = {0.9f, 0.9f}, q.corner[1] = {10.9f, 0.9f}, q.corner[2] = {10.9f, 5.9f}, q.corner[3] = {0.9f, 5.9f};
    // Bounds are cut towards zero: 0.9 becomes 0 and 10.9 becomes 10. The negative case below
    // shows it is not a floor, as -0.7 gives 0 and -1.5 gives -1.
    EXPECT_EQ(q.GetBoundingRect(), (RECT{0, 0, 10, 5}));
    CQuad n;
    n.corner[0] = {-0.7f, -1.5f};
    EXPECT_EQ(n.GetBoundingRect(), (RECT{0, -1, 0, 0}));
    CQuad c;
    c.Assign(q).Clear();
    EXPECT_EQ(c.Width(), 0.0f);
    EXPECT_EQ(c.GetBoundingRect(), RECT{});
    CQuad r;
    r.Assign(q);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    r.Transform(identity);
    EXPECT_EQ(r.corner[2].x, q.corner[2].x);
    // With x' = a*x + c*y and y' = b*x + d*y, this quarter turn takes (10.9, 0.9) to (-0.9, 10.9).
    // Width and height follow the edges, so they stay 10 and 5 although the upright box is now 5
    // wide.
    const float quarter[6] = {0, 1, -1, 0, 0, 0};
    r.Transform(quarter);
    EXPECT_FLOAT_EQ(r.corner[1].x, -0.9f);
    EXPECT_FLOAT_EQ(r.corner[1].y, 10.9f);
    EXPECT_NEAR(r.Width(), 10.0f, 1e-5);
    EXPECT_NEAR(r.Height(), 5.0f, 1e-5);
    // One matrix for each corner: corner 0 moves by 1 in x (0.9 to 1.9), corner 1 by 2 in y (0.9
    // to 2.9), and corner 3 is doubled (0.9 to 1.8).
    const float moves[4][6] = {{1, 0, 0, 1, 1, 0}, {1, 0, 0, 1, 0, 2}, {1, 0, 0, 1, 0, 0}, {2, 0, 0, 2, 0, 0}};
    CQuad s;
    s.Assign(q).TransformCorners(moves);
    EXPECT_FLOAT_EQ(s.corner[0].x, 1.9f);
    EXPECT_FLOAT_EQ(s.corner[1].y, 2.9f);
    EXPECT_FLOAT_EQ(s.corner[3].x, 1.8f);
}

} // namespace
