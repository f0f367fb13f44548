/*
 * Paints single shapes onto small transparent images and reads pixels back to check edges, alpha,
 * clipping and rounded corners. Paint makes the canvas, runs the given drawing code and returns
 * the finished image, and Alpha reads one pixel of it. Since the canvas starts out fully
 * transparent, a non-zero alpha must come from the shape under test. Rectangles leave out their
 * right and bottom edges, so one from 5 to 25 covers pixels 5 to 24.
 */
#include "TimelineTestSupport.h"

#include "timeline/TimelineDrawingHelpers.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace TimelineDrawing;

namespace {

constexpr platform::COLORREF kRed = platform::makeColorref(255, 0, 0);

QImage Canvas(int w = 40, int h = 40)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the tests for alpha 0 would mean nothing without this
    // fill.
    img.fill(Qt::transparent);
    return img;
}

template <typename Draw>
QImage Paint(Draw draw, int w = 40, int h = 40)
{
    QImage img = Canvas(w, h);
    QPainter p(&img);
    draw(&p);
    // Painting has to be finished before the image is handed to the caller.
    p.end();
    return img;
}

int Alpha(const QImage& img, int x, int y)
{
    return qAlpha(img.pixel(x, y));
}

TEST(TimelineDrawing, MarkerIsHardEdgedAtAnyAlpha)
{
    const QImage img = Paint([](QPainter* p) { FillMarker(p, TRect(5, 5, 25, 15), kRed, 80); });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 25 && y >= 5 && y < 15;
            // Exact values on both sides of the edge: an antialiased border would show up as an
            // alpha between 0 and 80.
            ASSERT_EQ(Alpha(img, x, y), inside ? 80 : 0) << x << "," << y;
        }
}

TEST(TimelineDrawing, FixedAlphas)
{
    // The frame ignores any alpha the caller meant; the soft polygon is always 179.
    const QImage frame = Paint([](QPainter* p) { DrawFrameRect(p, TRect(5, 5, 30, 30), kRed, 1); });
    EXPECT_EQ(Alpha(frame, 5, 5), 100);
    EXPECT_EQ(Alpha(frame, 20, 5), 100);
    // The middle stays empty because only the outline is drawn.
    EXPECT_EQ(Alpha(frame, 20, 20), 0);
    EXPECT_EQ(qRed(frame.pixel(20, 5)), 255);

    // The polygon covers the whole canvas, so the clip alone shapes the result. The centre is read
    // because it lies far from the clip's rounded edge.
    const QPoint square[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    const QImage soft =
        Paint([&](QPainter* p) { FillPolygonInRoundClipSoft(p, TRect(10, 10, 30, 30), kRed, square, 4); });
    EXPECT_EQ(Alpha(soft, 20, 20), 179);
}

TEST(TimelineDrawing, ClippedShapesStayInsideTheRoundedClip)
{
    const TRect clip(10, 10, 30, 30);
    // Reaches past the canvas on every side, so whatever stays empty was cut by the clip and not
    // by the polygon's own edge.
    const QPoint big[] = {{-10, -10}, {60, -10}, {60, 60}, {-10, 60}};
    // The plus sign turns each lambda into a plain function pointer. That gives them one common
    // type, which the list needs, and is why they all take the points even where these go unused.
    const auto draws = {
        +[](QPainter* p, const TRect& c, const QPoint* pts) {
            FillPolygonInRoundClip(p, c, kRed, pts, 4, 255, Qt::OddEvenFill);
        },
        +[](QPainter* p, const TRect& c, const QPoint*) { DrawLineInRoundClip(p, c, kRed, 6, {0, 0}, {40, 40}); },
        +[](QPainter* p, const TRect& c, const QPoint*) { FillEllipseInRoundClip(p, c, kRed, -20, -20, 80, 80, 255); },
        +[](QPainter* p, const TRect& c, const QPoint* pts) { FillPolygonInRoundClipSoft(p, c, kRed, pts, 4); },
    };
    int index = 0;
    for (auto draw : draws) {
        const QImage img = Paint([&](QPainter* p) { draw(p, clip, big); });
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (x < 10 || x >= 30 || y < 10 || y >= 30) {
                    ASSERT_EQ(Alpha(img, x, y), 0) << "shape " << index << " at " << x << "," << y;
                }
        // A shape that drew nothing would pass the scan above, so the centre must be painted. The
        // diagonal line runs through it too.
        EXPECT_GT(Alpha(img, 20, 20), 0) << index;
        ++index;
    }
}

TEST(TimelineDrawing, NotchedRectLeavesItsCornersOpen)
{
    const QImage img = Paint([](QPainter* p) { FillNotchedRect(p, kRed, TRect(5, 5, 25, 15)); });
    EXPECT_EQ(Alpha(img, 15, 10), 255);
    EXPECT_EQ(Alpha(img, 5, 10), 255);
    EXPECT_EQ(Alpha(img, 15, 5), 255);
    // Column 25 is the first one past the right edge.
    EXPECT_EQ(Alpha(img, 25, 10), 0);
    // The two rectangles leave the corner pixels open; only the top-left
    // pie lands on its corner, the other three lie one pixel inside.
    EXPECT_EQ(Alpha(img, 5, 5), 255);
    EXPECT_EQ(Alpha(img, 24, 5), 0);
    EXPECT_EQ(Alpha(img, 24, 14), 0);
    EXPECT_EQ(Alpha(img, 5, 14), 0);
}

TEST(TimelineDrawing, RoundedCornersRoundOnlyTheFlaggedSide)
{
    // Each case names a corner pixel that its flag must round and another that must stay full. The
    // rectangle covers columns 4 to 35 and rows 4 to 23, so these are its outermost pixels.
    struct Case {
        int flag;
        QPoint rounded, square;
    };
    const TRect r(4, 4, 36, 24);
    const Case cases[] = {
        {1, {4, 4}, {35, 4}}, {2, {35, 23}, {4, 4}}, {4, {35, 4}, {4, 23}}, {8, {4, 23}, {35, 4}}};
    for (const Case& c : cases) {
        const QImage img = Paint([&](QPainter* p) { FillRoundedCorners(p, kRed, r, c.flag, 6, 6); });
        // The arc leaves most of a rounded corner pixel uncovered, hence an alpha under half.
        EXPECT_LT(Alpha(img, c.rounded.x(), c.rounded.y()), 128) << c.flag;
        EXPECT_EQ(Alpha(img, c.square.x(), c.square.y()), 255) << c.flag;
        EXPECT_EQ(Alpha(img, 20, 14), 255) << c.flag;
    }
}

TEST(TimelineDrawing, RoundedRectPathKeepsTheFirstFailure)
{
    RoundedRectPath ok;
    AddRoundedRectPath(&ok, 0, 0, 20, 10, 3, 3);
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(ok.path.boundingRect().contains(QRectF(1, 1, 18, 8)));

    // Empty corner boxes fail; the straight edges are still added and a
    // later good arc does not clear the status.
    RoundedRectPath bad;
    AddRoundedRectPath(&bad, 0, 0, 20, 10, 0, 3);
    EXPECT_EQ(bad.status, kInvalidParameter);
    AddRoundedRectPath(&bad, 30, 0, 20, 10, 3, 3);
    EXPECT_EQ(bad.status, kInvalidParameter);
    // The second rectangle runs from x 30 to 50 and the failed one starts at 0. Bounds that reach
    // both show that a failure does not stop later edges from being added.
    EXPECT_GE(bad.path.boundingRect().right(), 49.0);
    EXPECT_LE(bad.path.boundingRect().left(), 0.0);

    const QImage img = Paint([](QPainter* p) { FillRoundedRectAlpha(p, TRect(4, 4, 36, 24), 6, 6, kRed, 200); });
    EXPECT_EQ(Alpha(img, 20, 14), 200);
    EXPECT_LT(Alpha(img, 4, 4), 100);
    // Kept for looking at; the result of saving is not part of the test.
    img.save(TimelineArtifactDir() + "/rounded-rect.png");
}

} // namespace
