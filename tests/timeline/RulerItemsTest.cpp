/*
 * Checks how the ruler's playhead and selection markers are placed, snapped to frames, drawn, hit
 * by the mouse and described in tooltips. A marker keeps three linked values: viewX in the window,
 * x with the scroll added, and a time that lies on a frame. The geometry tests write viewX
 * directly, while the first test goes through SetPosition, which derives all three from a view
 * position.
 */
#include "TrackViewerFixture.h"

#include "model/elements/CTimelineMarkerItem.h"
#include "timeline/RulerItems.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Within the file's namespace, so that it is the Kind its tests find even
// where another namespace's Kind is in scope.
using RulerItems::Kind;

TEST(RulerItems, SetPositionLeftOfTimeZero)
{
    ScopedFrameRate rate(64);
    TrackViewerFixture f;
    f.window->GetTimeline()->SetZoomLevel(nullptr, 99, 0.0); // 30 px per frame
    CTimelineMarkerItem& playhead = *f.doc->GetPlayheadItem();
    f.doc->SetScroll(10, 0);
    // View -30 plus scroll 10 is absolute -20, left of time zero. Only x and time are held at 0;
    // viewX keeps the value passed in.
    RulerItems::SetPosition(*f.doc, playhead, -30);
    EXPECT_EQ(playhead.viewX, -30);
    EXPECT_EQ(playhead.x, 0);
    EXPECT_EQ(playhead.time, 0.0);
    RulerItems::SetPosition(*f.doc, playhead, 40); // absolute 50: frame 2 is nearer
    // Only the time snaps: x stays at 50, although frame 2 begins at 60.
    EXPECT_EQ(playhead.x, 50);
    EXPECT_NEAR(playhead.time, 2.0 / 30, 1e-9);
}

TEST(RulerItems, SnapToFrameFromTheTimeOrTheSavedTime)
{
    struct Case {
        double time;
        double expectedFrames;
    };
    // At 30 frames per second 1.02 s is frame 30.6 and goes to 31, while 1.01 s is 30.3 and goes
    // to 30. The last case is frame 0.85, which goes up to 1.
    const Case cases[] = {{1.02, 31}, {1.01, 30}, {0.0, 0}, {2.0, 60}, {1.0 / 30 - 0.005, 1}};
    for (const Case& c : cases) {
        CTimelineMarkerItem item;
        item.time = c.time;
        item.SnapToFrame(30.0, false);
        EXPECT_NEAR(item.time, c.expectedFrames / 30.0, 1e-9) << c.time;
    }
    // Exactly half-way (1.02 s at 25 fps lies between 1.00 and 1.04) goes to the later frame.
    CTimelineMarkerItem halfway;
    halfway.time = 1.02;
    halfway.SnapToFrame(25.0, false);
    EXPECT_NEAR(halfway.time, 1.04, 1e-9);
    // Rate changes each snap from the time saved before the first one.
    CTimelineMarkerItem item;
    item.time = 1.02;
    item.BackupTime();
    item.SnapToFrame(24.0, true);
    EXPECT_NEAR(item.time, 1.0, 1e-9);
    // Had this started from the snapped 1.0 s it would stay at frame 30. Frame 31 shows that the
    // saved 1.02 s was used. With false the current time is snapped instead, and being on a frame
    // already it does not move.
    item.SnapToFrame(30.0, true);
    EXPECT_NEAR(item.time, 31.0 / 30, 1e-9);
    item.SnapToFrame(30.0, false);
    EXPECT_NEAR(item.time, 31.0 / 30, 1e-9);
}

TEST(RulerItems, HeadsHangFromTheirLines)
{
    struct Case {
        Kind kind;
        int width;
        int left, right; // relative to x, right one past the last column
    };
    // The playhead's head is centred on its line, so an even width gains a column: width 10 covers
    // -5 to 5, eleven columns. The start marker's head ends on its line and the end marker's
    // begins there, so both lie outside the selection.
    const Case cases[] = {
        {Kind::Playhead, 9, -4, 5},       {Kind::Playhead, 10, -5, 6},
        {Kind::SelectionStart, 9, -8, 1}, {Kind::SelectionStart, 10, -9, 1},
        {Kind::SelectionEnd, 9, 0, 9},    {Kind::SelectionEnd, 10, 0, 10},
    };
    for (const Case& c : cases) {
        const TRect r = RulerItems::HeadRect(c.kind, 100, QSize(c.width, 16));
        EXPECT_EQ(r.left, 100 + c.left) << int(c.kind) << " " << c.width;
        EXPECT_EQ(r.right, 100 + c.right) << int(c.kind) << " " << c.width;
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.bottom, 16);
    }
    // The text box begins 10 px right of the head, 106 + 10 = 116, and is 120 px wide.
    const TRect text = RulerItems::PlayheadTextRect(TRect(95, 0, 106, 16));
    EXPECT_EQ(text.left, 116);
    EXPECT_EQ(text.right, 236);
    EXPECT_EQ(text.bottom, 16);
}

TEST(RulerItems, GrabOffsets)
{
    struct Case {
        Kind kind;
        int px;
        bool hit;
        int offset;
    };
    const QSize picture(9, 16);
    // The offset is the distance from the line to the mouse. For the start marker it counts
    // leftwards, so 95 gives 5; for the other two it counts rightwards, so the playhead gives -3
    // at 97.
    const Case cases[] = {
        {Kind::SelectionStart, 100, true, 0}, {Kind::SelectionStart, 95, true, 5},
        {Kind::SelectionStart, 101, false, 0}, {Kind::SelectionEnd, 100, true, 0},
        {Kind::SelectionEnd, 106, true, 6},   {Kind::SelectionEnd, 99, false, 0},
        {Kind::Playhead, 97, true, -3},       {Kind::Playhead, 104, true, 4},
        {Kind::Playhead, 105, false, 0},
    };
    CTimelineMarkerItem item;
    item.viewX = 100;
    for (const Case& c : cases) {
        // 77 is none of the expected offsets, so the misses also prove that HitTest writes 0 when
        // nothing is hit.
        int offset = 77;
        EXPECT_EQ(RulerItems::HitTest(c.kind, item, picture, QPoint(c.px, 5), &offset), c.hit) << c.px;
        EXPECT_EQ(offset, c.offset) << int(c.kind) << " at " << c.px;
    }
    // The bottom edge is outside the head.
    EXPECT_FALSE(RulerItems::HitTest(Kind::Playhead, item, picture, QPoint(100, 16), nullptr));
}

TEST(RulerItems, LinesRunThroughARepaintedTrackArea)
{
    TrackViewerFixture f(1, QSize(500, 300));
    f.doc->GetLeftMarker()->viewX = 100;
    f.doc->GetRightMarker()->viewX = 250;
    f.doc->GetPlayheadItem()->viewX = 400;
    QImage img(500, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        f.window->PaintArea(p, QRect(0, 120, 500, 100)); // below the ruler only
    }
    img.save(TimelineArtifactDir() + "/ruler-item-lines.png");
    struct Case {
        Kind kind;
        int x;
    };
    for (const Case& c : {Case{Kind::SelectionStart, 100}, Case{Kind::SelectionEnd, 250}, Case{Kind::Playhead, 400}}) {
        // These are the first, a middle and the last row of the painted band, so a line with a gap
        // at either edge fails.
        for (int y : {120, 170, 219})
            EXPECT_EQ(img.pixelColor(c.x, y), RulerItems::LineColor(c.kind)) << int(c.kind) << " y " << y;
        EXPECT_NE(img.pixelColor(c.x + 2, 170), RulerItems::LineColor(c.kind));
    }
}

TEST(RulerItems, TooltipTexts)
{
    ScopedFrameRate rate(64);
    EXPECT_TRUE(RulerItems::TooltipText(Kind::Playhead, 3.0, 1.0).isEmpty());
    // The second argument is the marker's time and the third the duration. At 30 frames per second
    // 1.5 s is one second and 15 frames, and a duration of 0.1 s is 3 frames.
    EXPECT_EQ(RulerItems::TooltipText(Kind::SelectionStart, 1.5, 2.0).toStdString(),
              "Selection start:  0:00:01;15\nDuration:  0:00:02;00");
    EXPECT_EQ(RulerItems::TooltipText(Kind::SelectionEnd, 61.0, 0.1).toStdString(),
              "Selection end:  0:01:01;00\nDuration:  0:00:00;03");
}

} // namespace
