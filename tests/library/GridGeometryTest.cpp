/*
 * Checks the arithmetic behind the library grid without creating a widget: how cells fill a client
 * area, how a scroll position is clamped, how sizes follow the DPI, and what a scroll request or
 * wheel turn amounts to. The layout tests set the DPI, take scaled metrics from it and pass those
 * to LayoutLibraryGrid with a client size, an item count and a wanted position. The DPI is shared
 * state, so it must be set before Scaled() is called.
 */
#include "LibraryTestSupport.h"

#include "core/CDpiHelper.h"
#include "library/LibraryGridGeometry.h"

#include <gtest/gtest.h>

namespace {

struct GridCase {
    int width, height, count;
    // The content height is never less than the client's. 16 rows need 16 * 90 + 15 * 10 + 20 =
    // 1610, while 2 rows need only 210 and so report the client's 1000.
    int columns, rows, contentHeight;
    bool scroll;
    // A third of the width left over by the cells, rounded down and not below 0: (400 - 3 * 120) /
    // 3 = 13, and with the bar (300 - 17 - 2 * 120) / 3 = 14.
    int gap;
};

// 96-DPI pixels.
const GridCase kGrids[] = {
    {400, 1000, 6, 3, 2, 1000, false, 13}, // no bar: the content is the client
    {300, 1610, 32, 2, 16, 1610, false, 20},    // exactly fits: no bar
    {300, 1609, 32, 2, 16, 1610, true, 14},     // one short: the bar takes 17
    {137, 500, 3, 1, 3, 500, false, 5},
    {50, 300, 4, 1, 4, 4 * 90 + 3 * 10 + 20, true, 0}, // narrower than a cell
    {0, 0, 5, 1, 5, 5 * 90 + 4 * 10 + 20, true, 0},
    {400, 300, 0, 3, 0, 300, false, 13},
};

} // namespace

TEST(LibraryGrid, GeometryOverWidthsAndCounts)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    const LibraryGridMetrics m = LibraryGridMetrics::Scaled();
    for (const GridCase& c : kGrids) {
        const LibraryGridLayout g = LayoutLibraryGrid(QSize(c.width, c.height), c.count, 0, m);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " count " << c.count);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.contentHeight, c.contentHeight);
        EXPECT_EQ(g.scrollShown, c.scroll);
        EXPECT_EQ(g.gap, c.gap);
        ASSERT_EQ(int(g.items.size()), c.count);
    }
    // Item places: row-major, gap before each column, 10 below the top.
    const LibraryGridLayout g = LayoutLibraryGrid(QSize(400, 1000), 6, 0, m);
    EXPECT_EQ(g.items[0], QRect(13, 10, 120, 90));
    EXPECT_EQ(g.items[2], QRect(13 + 2 * 133, 10, 120, 90));
    // Item 4 of 3 columns is in row 1, column 1, so its top is 10 + 90 + 10 = 110. The caption
    // starts 2 below the 70 high thumbnail and ends with the cell at 200.
    EXPECT_EQ(g.items[4], QRect(13 + 133, 110, 120, 90));
    EXPECT_EQ(g.thumbs[4], QRect(13 + 133, 110, 120, 70));
    EXPECT_EQ(g.captions[4], QRect(13 + 133, 182, 120, 18));
}

TEST(LibraryGrid, ScrollPositionIsClampedAndMovesItems)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    const LibraryGridMetrics m = LibraryGridMetrics::Scaled();
    // 32 items in 2 columns, content 1610 in a client of 400.
    LibraryGridLayout g = LayoutLibraryGrid(QSize(300, 400), 32, 5000, m);
    EXPECT_EQ(g.scrollPos, 1210);
    EXPECT_EQ(g.items[0].top(), 10 - 1210);
    g = LayoutLibraryGrid(QSize(300, 400), 32, -30, m);
    EXPECT_EQ(g.scrollPos, 0);
    // Without a bar the position returns to 0.
    g = LayoutLibraryGrid(QSize(300, 2000), 32, 300, m);
    EXPECT_EQ(g.scrollPos, 0);
}

TEST(LibraryGrid, MetricsFollowTheDpiSteps)
{
    struct DpiCase {
        int dpi;
        int cell, cellHeight, scroll, columnsAt400;
    };
    // Scaled sizes round down: 17 * 1.5 = 25.5 gives 25.
    const DpiCase cases[] = {{96, 120, 90, 17, 3}, {144, 180, 135, 25, 2}, {192, 240, 180, 34, 1}};
    for (const DpiCase& c : cases) {
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        const LibraryGridMetrics m = LibraryGridMetrics::Scaled();
        EXPECT_EQ(m.cellWidth, c.cell) << c.dpi;
        EXPECT_EQ(m.cellHeight, c.cellHeight) << c.dpi;
        EXPECT_EQ(m.scrollWidth, c.scroll) << c.dpi;
        EXPECT_EQ(LayoutLibraryGrid(QSize(400, 100), 10, 0, m).columns, c.columnsAt400) << c.dpi;
    }
    // Without this the last case's 192 would carry over into later tests of the same process.
    CDpiHelper::SetDpiForTesting(96, 96);
}

TEST(LibraryGrid, ScrollRequestsAndWheelNotches)
{
    struct ScrollCase {
        int request, position, track, expected;
    };
    // maximum 1610, page 400, line 20.
    const ScrollCase cases[] = {
        {GridScroll::LineDown, 0, 0, 20},     {GridScroll::LineUp, 0, 0, 0},
        {GridScroll::LineUp, 30, 0, 10},      {GridScroll::PageDown, 1000, 0, 1210},
        {GridScroll::PageUp, 300, 0, 0},      {GridScroll::Track, 0, 700, 700},
        {GridScroll::Track, 0, 9000, 1210},   {GridScroll::Top, 800, 0, 0},
        {GridScroll::Bottom, 0, 0, 1210},
    };
    for (const ScrollCase& c : cases)
        EXPECT_EQ(ScrolledPosition(c.request, c.position, c.track, 1610, 400, 20), c.expected) << c.request;
    // 120 units make one line; parts of it are cut off towards zero, and a positive turn scrolls
    // up.
    EXPECT_EQ(WheelLines(60), 0);
    EXPECT_EQ(WheelLines(-119), 0);
    EXPECT_EQ(WheelLines(120), -1);
    EXPECT_EQ(WheelLines(240), -2);
    EXPECT_EQ(WheelLines(-360), 3);
}
