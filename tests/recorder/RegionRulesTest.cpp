/*
 * Checks the arithmetic behind the recorder's region: sizing by a handle, moving, typed and preset
 * sizes, and restoring a stored region. Most cases call a free function with a proposed rectangle
 * and its bounds and compare the result exactly, so rounding is part of what is fixed here. The
 * window tests build a real region window, place it and query its shape or send it mouse events.
 * Their points are in window coordinates, not desktop ones.
 */
#include "RecorderTestSupport.h"
#include "recorder/CRegionWnd.h"
#include "recorder/RegionRules.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace recorder;

namespace {
// The order is left, top, right, bottom, so the third and fourth numbers are positions, not a
// size.
const Edges kBounds{0, 0, 1920, 1080};
}

// The dragged side gives way and the opposite one stays put. With a minimum of 40, a top-left drag
// to (390, 290) against the corner (400, 300) ends at 400 - 40 = 360 and 300 - 40 = 260.
TEST(RegionRules, DragsNeverGoBelowTheMinimum)
{
    // Each handle dragged far past the opposite side, unlocked.
    struct Case {
        int handle;
        Edges proposed, expected;
    } cases[] = {
        {TopLeft, {390, 290, 400, 300}, {360, 260, 400, 300}},
        {TopRight, {100, 290, 105, 300}, {100, 260, 140, 300}},
        {BottomLeft, {395, 100, 400, 102}, {360, 100, 400, 140}},
        {BottomRight, {100, 100, 101, 101}, {100, 100, 140, 140}},
        {TopEdge, {100, 299, 400, 300}, {100, 260, 400, 300}},
        {BottomEdge, {100, 100, 400, 110}, {100, 100, 400, 140}},
        {LeftEdge, {390, 100, 400, 300}, {360, 100, 400, 300}},
        {RightEdge, {100, 100, 120, 300}, {100, 100, 140, 300}},
    };
    for (const Case& c : cases) {
        // The ratio of 0 is harmless only together with the unlocked flag before it.
        const Edges got = ApplySizingRule(c.handle, c.proposed, kBounds, false, 0);
        EXPECT_EQ(got, c.expected) << "handle " << c.handle;
        EXPECT_GE(got.width(), kRegionMinimum);
        EXPECT_GE(got.height(), kRegionMinimum);
    }
}

TEST(RegionRules, DraggedSideStaysInTheBounds)
{
    // For this corner only the left side is expected to be held, -50 becoming 0, while the top of
    // -20 comes back unchanged. The top edge dragged alone, below, does go from -5 to 0.
    EXPECT_EQ(ApplySizingRule(TopLeft, {-50, -20, 400, 300}, kBounds, false, 0), (Edges{0, -20, 400, 300}));
    EXPECT_EQ(ApplySizingRule(RightEdge, {100, 100, 2000, 300}, kBounds, false, 0), (Edges{100, 100, 1920, 300}));
    EXPECT_EQ(ApplySizingRule(BottomEdge, {100, 100, 400, 1200}, kBounds, false, 0), (Edges{100, 100, 400, 1080}));
    EXPECT_EQ(ApplySizingRule(TopEdge, {100, -5, 400, 300}, kBounds, false, 0), (Edges{100, 0, 400, 300}));
}

TEST(RegionRules, LockedRatioIsKept)
{
    // Width over height. A width of 320 gives 320 * 9 / 16 = 180 high, whatever height was
    // proposed.
    const double r = 16.0 / 9.0;
    // When the derived side leaves the bounds, it is cut there and the other is worked out again:
    // 150 high gives 266.67, so 266 wide, and 300 wide gives 168.75, so 168 high. In the top-left
    // case 800 high needs 1422.2 of width, and the left side 1600 - 1422.2 = 177.8 is cut to 177;
    // rounding the width first would give 178.
    struct Case {
        const char* what;
        int handle;
        Edges proposed, bounds, expected;
    } cases[] = {
        {"right edge sets the height", RightEdge, {0, 0, 320, 90}, kBounds, {0, 0, 320, 180}},
        {"height past the bottom narrows instead", RightEdge, {0, 0, 320, 90}, {0, 0, 1920, 150}, {0, 0, 266, 150}},
        {"bottom edge sets the width", BottomEdge, {0, 0, 160, 180}, kBounds, {0, 0, 320, 180}},
        {"width past the right lowers instead", BottomEdge, {0, 0, 160, 180}, {0, 0, 300, 1080}, {0, 0, 300, 168}},
        {"bottom-right follows the width", BottomRight, {0, 0, 640, 100}, kBounds, {0, 0, 640, 360}},
        {"top-left past the top", TopLeft, {0, 0, 1600, 900}, {0, 100, 1920, 1080}, {177, 100, 1600, 900}},
        {"a small lock keeps the minimum height", BottomRight, {0, 0, 50, 10}, kBounds, {0, 0, 71, 40}},
    };
    // The minimum applies to both sides with the ratio kept: 50 wide would be only 28 high, so the
    // height becomes 40 and the width 71.
    for (const Case& c : cases)
        EXPECT_EQ(ApplySizingRule(c.handle, c.proposed, c.bounds, true, r), c.expected) << c.what;
    // A tall ratio: the width is the one held at the minimum.
    EXPECT_EQ(ApplySizingRule(BottomRight, {0, 0, 20, 10}, kBounds, true, 0.5), (Edges{0, 0, 40, 80}));
}

TEST(RegionRules, MovesStayInsideAllMonitors)
{
    // The size stays 320 x 240, so in bounds ending at 1920 x 1080 the furthest position is 1920 -
    // 320 = 1600 and 1080 - 240 = 840. The left limit is that of the bounds and may be negative.
    struct Case {
        QPoint wished;
        Edges bounds;
        QPoint expected;
    } cases[] = {
        {{1800, 100}, kBounds, {1600, 100}},                 // right side on the right edge
        {{-30, -10}, kBounds, {0, 0}},
        {{-2000, 500}, {-1280, 0, 1920, 1080}, {-1280, 500}}, // a monitor left of the primary
        {{1700, 900}, {-1280, 0, 1920, 1080}, {1600, 840}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampIntoBounds(c.wished, QSize(320, 240), c.bounds), c.expected);
}

TEST(RegionRules, HandleLayout)
{
    // 60 wide: no room for the move handle (60 - 20 - 30 < 29), but the top
    // and bottom handles stay (60 - 20 >= 10).
    const RegionHandleLayout narrow = LayOutRegionHandles(60, 200);
    EXPECT_TRUE(narrow.move.isEmpty());
    EXPECT_FALSE(narrow.top.isEmpty());
    EXPECT_FALSE(narrow.bottom.isEmpty());
    const RegionHandleLayout wide = LayOutRegionHandles(400, 300);
    // Centre and half size are halved separately as integers: 200 - 14 = 186 and 150 - 14 = 136.
    // Halving 400 - 29 in one go would give 185.
    EXPECT_EQ(wide.move, QRect(186, 136, 29, 29));
    EXPECT_EQ(wide.bottomRight, QRect(390, 290, 10, 10));
    EXPECT_EQ(wide.right, QRect(390, 145, 10, 10));
}

TEST(RegionWindow, ShapeLeavesTheInsideOpen)
{
    CRegionWnd w;
    w.SetBounds(QRect(0, 0, 1920, 1080));
    w.Place(QRect(100, 100, 400, 300));
    // This is a copy, so the shape has to be asked for again after the move handle is hidden.
    const QRegion shape = w.Shape();
    EXPECT_TRUE(shape.contains(QPoint(0, 50)));     // the left line
    EXPECT_TRUE(shape.contains(QPoint(395, 295)));  // a corner handle
    EXPECT_TRUE(shape.contains(QPoint(200, 150)));  // the move handle
    EXPECT_FALSE(shape.contains(QPoint(100, 80)));  // inside: the desktop shows
    EXPECT_EQ(w.HandleAt(QPoint(200, 150)), MoveHandle);
    // The corner handle covers the first 10 pixels each way, so (2, 2) hits it and not just the
    // frame line.
    EXPECT_EQ(w.HandleAt(QPoint(2, 2)), TopLeft);
    EXPECT_EQ(w.HandleAt(QPoint(100, 80)), NoHandle);
    w.ShowMoveHandle(false);
    EXPECT_FALSE(w.Shape().contains(QPoint(200, 150)));
    SaveArtifact(w.grab().toImage(), QStringLiteral("region-window"));
}

// The pointer over each handle takes the shape of what a drag there does,
// and keeps it while the drag goes on; off the handles it is the arrow.
TEST(RegionWindow, ThePointerShowsWhatEachHandleDoes)
{
    CRegionWnd w;
    w.SetBounds(QRect(0, 0, 1920, 1080));
    w.Place(QRect(100, 100, 400, 300));
    // Must be given the size passed to Place() above, or the points below miss the handles.
    const RegionHandleLayout l = LayOutRegionHandles(400, 300);
    const struct {
        const char* name;
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {"top-left", l.topLeft.center(), Qt::SizeFDiagCursor},
        {"bottom-right", l.bottomRight.center(), Qt::SizeFDiagCursor},
        {"top-right", l.topRight.center(), Qt::SizeBDiagCursor},
        {"bottom-left", l.bottomLeft.center(), Qt::SizeBDiagCursor},
        {"top", l.top.center(), Qt::SizeVerCursor},
        {"bottom", l.bottom.center(), Qt::SizeVerCursor},
        {"left", l.left.center(), Qt::SizeHorCursor},
        {"right", l.right.center(), Qt::SizeHorCursor},
        {"move", l.move.center(), Qt::SizeAllCursor},
        {"the frame line", QPoint(0, 60), Qt::ArrowCursor},
    };
    // Without buttons this is a hover; with the left button held it continues a drag. The button
    // that caused the event is none either way, as Qt has it for moves.
    auto moveTo = [&w](QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        moveTo(c.at);
        EXPECT_EQ(w.cursor().shape(), c.shape);
    }
    // A drag of the left edge keeps its arrows, whatever it passes over.
    const QPoint left = l.left.center();
    moveTo(left);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(left), QPointF(w.mapToGlobal(left)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    // Hovering here would show the four-way cursor, so the horizontal one proves that the drag
    // keeps its own.
    moveTo(l.move.center(), Qt::LeftButton);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(left), QPointF(w.mapToGlobal(left)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

TEST(SizeControls, EditedSizes)
{
    // The sizes before the edit are the fallback when a locked size does not fit.
    auto edit = [](int w, int h) {
        EditedSize e;
        e.width = w;
        e.height = h;
        e.previousWidth = 1280;
        e.previousHeight = 720;
        e.boundsWidth = 3840;
        e.boundsHeight = 1080;
        return e;
    };
    // Unlocked, each side is limited by itself, to the 3840 x 1080 bounds above and to 40 below.
    EXPECT_EQ(ApplyEditedSize(edit(5000, 600)), QSize(3840, 600));
    EXPECT_EQ(ApplyEditedSize(edit(10, 600)), QSize(40, 600));
    EXPECT_EQ(ApplyEditedSize(edit(800, 2000)), QSize(800, 1080));

    // The one object is changed step by step from here on, so each check builds on the fields set
    // before it. The height of 0 does not matter while the width leads.
    EditedSize locked = edit(1600, 0);
    locked.locked = true;
    locked.ratio = 16.0 / 9.0;
    EXPECT_EQ(ApplyEditedSize(locked), QSize(1600, 900));
    locked.width = 3000; // 1687 high: more than the desktop
    // Too high a result is not cut to fit: the previous size comes back whole.
    EXPECT_EQ(ApplyEditedSize(locked), QSize(1280, 720));
    locked.width = 20;
    EXPECT_EQ(ApplyEditedSize(locked), QSize(71, 40));
    // Now the height leads, 450 * 16 / 9 = 800, and the width of 20 left from before is ignored.
    locked.widthEditedLast = false;
    locked.height = 450;
    EXPECT_EQ(ApplyEditedSize(locked), QSize(800, 450));
    // With this flag off, the typed width of 123 stands although the ratio is locked.
    locked.hadRecordWidth = false;
    locked.width = 123;
    EXPECT_EQ(ApplyEditedSize(locked), QSize(123, 450));
}

TEST(SizeControls, TheListHoldsOnlyThePresetsTheScreenCanHold)
{
    // A preset must fit in both directions, and an exact fit counts: 1366 x 768 keeps 1024 x 768
    // but drops 1440 x 900, and a screen of 639 loses 640 x 480. The order of the list is compared
    // too.
    const struct {
        QSize screen;
        std::vector<int> kinds;
    } cases[] = {
        {{1920, 1080}, {FullScreenSize, CustomSize, Size1440x900, Size1280x720, Size854x480, Size1024x768, Size640x480}},
        {{1366, 768}, {FullScreenSize, CustomSize, Size1280x720, Size854x480, Size1024x768, Size640x480}},
        {{1024, 600}, {FullScreenSize, CustomSize, Size854x480, Size640x480}},
        {{640, 480}, {FullScreenSize, CustomSize, Size640x480}},
        {{639, 480}, {FullScreenSize, CustomSize}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeListKinds(c.screen), c.kinds) << c.screen.width() << "x" << c.screen.height();
}

TEST(SizeControls, KindsAndPlacement)
{
    const QSize monitor(1920, 1080);
    EXPECT_EQ(FindSizeKind({1920, 1080}, monitor), FullScreenSize);
    EXPECT_EQ(FindSizeKind({1280, 720}, monitor), Size1280x720);
    // One pixel off a preset is already a custom size.
    EXPECT_EQ(FindSizeKind({1281, 720}, monitor), CustomSize);
    EXPECT_EQ(FindSizeKind({640, 480}, monitor), Size640x480);
    const Edges desktop{0, 0, 1920, 1080};
    // A preset that would stick out is pushed back just far enough: 1920 - 1440 = 480 here, and
    // 1080 - 900 = 180 below.
    EXPECT_EQ(PlacePresetSize(QRect(1000, 100, 300, 200), {1440, 900}, desktop), QRect(480, 100, 1440, 900));
    EXPECT_EQ(PlacePresetSize(QRect(100, 500, 300, 200), {1440, 900}, desktop), QRect(100, 180, 1440, 900));
    // An edited size that sticks out, 1000 + 1200 = 2200, goes to the left edge at 0, not to 720
    // as a preset would.
    EXPECT_EQ(PlaceEditedSize(QRect(1000, 100, 300, 200), {1200, 300}, desktop), QRect(0, 100, 1200, 300));
    EXPECT_EQ(PlaceEditedSize(QRect(100, 100, 300, 200), {300, 300}, desktop), QRect(100, 100, 300, 300));
}

TEST(RegionRestore, StoredRegionCases)
{
    const QSize primary(1920, 1080);
    // The second monitor begins where the primary ends. A region starting there is on a monitor,
    // yet 2000 + 100 exceeds the primary's 1920 and it is restored as full screen.
    const std::vector<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* what;
        bool fullScreen;
        QRect stored;
        QRect rect;
        bool full;
    } cases[] = {
        {"full screen", true, QRect(100, 100, 640, 480), QRect(0, 0, 1920, 1080), true},
        {"a region that fits", false, QRect(100, 100, 640, 480), QRect(100, 100, 640, 480), false},
        {"top-left on no monitor", false, QRect(-500, 100, 640, 480), QRect(0, 0, 1920, 1080), false},
        {"past the primary monitor", false, QRect(1500, 100, 640, 480), QRect(0, 0, 1920, 1080), true},
        {"on the second monitor, past the primary's size", false, QRect(2000, 10, 100, 100), QRect(0, 0, 1920, 1080), true},
        {"empty", false, QRect(100, 100, 0, 0), QRect(100, 100, 1280, 720), false},
    };
    for (const Case& c : cases) {
        const RestoredRegion r = RestoreRegion(c.fullScreen, c.stored, primary, monitors);
        EXPECT_EQ(r.rect, c.rect) << c.what;
        // The flag is what tells two cases apart: a corner on no monitor gives the primary's
        // rectangle without full screen, a region running past the primary gives the same
        // rectangle with it. An empty region keeps its corner and gets 1280 x 720.
        EXPECT_EQ(r.fullScreen, c.full) << c.what;
    }
}
