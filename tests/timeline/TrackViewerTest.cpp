/*
 * Drives a real CTrackViewer and compares its conversions, scroll state, service callbacks and
 * painted pixels with values worked out by hand or with a second paint. The window and document
 * mostly come from TrackViewerFixture; the zoom and relayout tests build their own, because they
 * need callbacks that the fixture leaves unset. One viewer at a time owns the main timeline, so a
 * window must be gone before the next can have one. Times become pixels through the frame rate and
 * the zoom level, so tests that expect positions for given times fix both first. A clip has an
 * empty rectangle until a layout runs, so clips are added first, then Layout() or a document
 * notification follows, and only then are pixels read.
 */
#include "TrackViewerFixture.h"

#include "model/NotificationCodes.h"

#include "core/CGenericOptions.h"
#include "timeline/CTimelineVideoUnit.h"
#include "uicontrols/CMoScrollControl.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Takes the view rectangle's height, not the widget's, because the last scroll position is the
// document's height less this one.
int ViewHeight(const CTrackViewer& w)
{
    return w.GetViewRect().Height();
}

TEST(TrackViewer, OwnsTheMainTimelineAndStartsAtTheStoredZoom)
{
    struct Case {
        int stored, level, storedAfter;
    };
    // The 100 stops make 0 to 99 the valid levels. 60 and 0 are kept, while 150, 100 and also the
    // negative -5 end at 99, and the corrected level is written back to the options.
    const Case cases[] = {{60, 60, 60}, {150, 99, 99}, {100, 99, 99}, {0, 0, 0}, {-5, 99, 99}};
    for (const Case& c : cases) {
        TempHome home;
        COptions options;
        {
            // The braces end this lock's life before the viewer is built, since the viewer's
            // constructor reads and rewrites the same option.
            COptionsGroupLock<CGenericOptions> g(options.GetGenericOptions());
            g->timelineZoomFactor = c.stored;
        }
        auto doc = CTDocument::Create(nullptr);
        doc->InitNew();
        // -1 is no valid level, so a callback that is not called shows up even in the case that
        // expects 0.
        int reported = -1;
        TrackViewerServices s;
        s.options = &options;
        s.zoomApplied = [&](int stop, int, bool) { reported = stop; };
        CTrackViewer w(doc, s);
        ASSERT_TRUE(w.GetTimeline()) << c.stored;
        EXPECT_EQ(reported, c.level) << c.stored;
        EXPECT_EQ(w.GetTimeline()->GetStops().size(), 100u);
        COptionsGroupLock<CGenericOptions> g(options.GetGenericOptions());
        EXPECT_EQ(g->timelineZoomFactor, c.storedAfter) << c.stored;
        EXPECT_EQ(doc->GetViewer(), &w);
    }
}

TEST(TrackViewer, SecondWindowRunsWithoutTimelineUntilTheFirstIsGone)
{
    TrackViewerFixture f;
    auto doc2 = CTDocument::Create(nullptr);
    doc2->InitNew();
    {
        // Built while the fixture's window still holds the main timeline, so this viewer has to
        // work without one.
        CTrackViewer second(doc2, {});
        EXPECT_FALSE(second.GetTimeline());
        // Without a unit the conversions give 0.
        EXPECT_EQ(second.TimeToPixels(3.0, false, 1), 0);
        EXPECT_EQ(second.PixelsToTime(300, false), 0.0);
    }
    // The second viewer ended with its block above; now the owner goes too, and the next viewer
    // built gets the timeline.
    f.window.reset();
    CTrackViewer third(doc2, {});
    EXPECT_TRUE(third.GetTimeline());
}

TEST(TrackViewer, ConvertsThroughTheChosenUnit)
{
    ScopedFrameRate rate(64);
    TrackViewerFixture f;
    f.window->GetTimeline()->SetZoomLevel(nullptr, 99, 0.0); // 30 px per frame
    CTrackViewer& w = *f.window;
    struct Case {
        double t;
        bool nearest;
        int unit, x;
    };
    // At 30 frames per second and 30 px per frame, a second is 900 px. 0.04 s is 1.2 frames and
    // rounds to frame 1, at 30; 0.06 s is 1.8 frames, which gives frame 1 (30) when cut down and
    // frame 2 (60) when rounded to the nearest. Units 3 and -1 do not exist and give 0.
    const Case cases[] = {
        {1.0, false, 1, 900}, {0.04, true, 1, 30},  {0.06, false, 1, 30}, {0.06, true, 1, 60},
        {1.0, false, 2, 900}, {3600.0, false, 0, 110}, {1.0, false, 3, 0},  {1.0, false, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.TimeToPixels(c.t, c.nearest, c.unit), c.x) << c.t << " unit " << c.unit;
    // 44 px is 1.47 frames and is cut down to frame 1; 46 px is 1.53 frames and is rounded to
    // frame 2. XToTimeExact keeps the fraction: 45 / 900 = 0.05 s.
    EXPECT_NEAR(w.PixelsToTime(44, false), 1.0 / 30, 1e-9);
    EXPECT_NEAR(w.PixelsToTime(46, true), 2.0 / 30, 1e-9);
    EXPECT_NEAR(w.XToTimeExact(45), 0.05, 1e-9);
    // Pixels left of the origin give time 0, not a negative time.
    EXPECT_EQ(w.PixelsToTime(-10, false), 0.0);
    EXPECT_EQ(w.SnapX(44), 30);
    EXPECT_NEAR(w.GetTimelineScale(), 1.0 / 30, 1e-12);
    EXPECT_DOUBLE_EQ(w.GetFrameRate(), 30.0);
}

TEST(TrackViewer, VerticalScrollFollowsTheDocument)
{
    // Two tracks fit a 300-pixel window: nothing to scroll.
    TrackViewerFixture f(0, QSize(800, 300));
    CTrackViewer& w = *f.window;
    EXPECT_EQ(w.ScrollBar()->GetPos(), 0);
    // isVisibleTo asks whether the bar would show along with its parent, so the answer does not
    // depend on the window really being on screen.
    EXPECT_FALSE(w.ScrollBar()->isVisibleTo(&w));
    // A line step in a short document stays at 0.
    w.OnVScroll(CXeScrollBarBase::SB_LINEDOWN, 0);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 0);
    EXPECT_EQ(f.doc->GetScrollY(), 0);
    // The count runs from the fixture's construction: one call in all, made although the position
    // is 0 before and after the step.
    EXPECT_EQ(f.headerRepaints, 1);

    // Six more tracks: taller than the view.
    for (int i = 0; i < 6; ++i)
        f.doc->AddChild(CTDocument::CreateTrack(f.doc, false));
    // H is read after this, so that H - h is the last scroll position for all eight tracks.
    f.doc->SetHeight(f.doc->GetRequiredHeight(w.GetViewRect()));
    const int H = f.doc->GetHeight();
    const int h = ViewHeight(w);
    ASSERT_GT(H, h);
    w.SetVerticalScroll(0);
    EXPECT_TRUE(w.ScrollBar()->isVisibleTo(&w));

    // pos matters for the thumb code alone; the other codes work from the current position.
    struct Step {
        int code, pos, expected;
    };
    const int line = CDpiHelper::ScaleY(20);
    // The steps run in order and each starts where the last one ended. The second line up stays at
    // 0, the thumb is held at H - h, and the page up goes back one view height from there, to 0 at
    // the least. The end of scrolling ignores its 7 and leaves the position alone.
    const Step steps[] = {
        {CXeScrollBarBase::SB_LINEDOWN, 0, line},
        {CXeScrollBarBase::SB_LINEUP, 0, 0},
        {CXeScrollBarBase::SB_LINEUP, 0, 0},
        {CXeScrollBarBase::SB_THUMBTRACK, 100000, H - h}, // past the end
        {CXeScrollBarBase::SB_TOP, 0, 0},
        {CXeScrollBarBase::SB_BOTTOM, 0, H - h},
        {CXeScrollBarBase::SB_PAGEUP, 0, std::max(0, H - 2 * h)},
        {CXeScrollBarBase::SB_ENDSCROLL, 7, std::max(0, H - 2 * h)},
    };
    for (const Step& s : steps) {
        w.OnVScroll(s.code, s.pos);
        EXPECT_EQ(w.ScrollBar()->GetPos(), s.expected) << s.code;
        // The bar and the document each hold the position, and both must agree after every step.
        EXPECT_EQ(f.doc->GetScrollY(), s.expected) << s.code;
    }
}

TEST(TrackViewer, GrowingTheWindowKeepsTheContentBottom)
{
    TrackViewerFixture f(7, QSize(800, 300));
    CTrackViewer& w = *f.window;
    const int H = f.doc->GetHeight();
    ASSERT_GT(H, ViewHeight(w));
    struct Case {
        int p, d;
    };
    // A window that grows by d scrolls back by d, so the same content stays at its lower edge: 120
    // grown by 40 gives 80. From 30 grown by 50 only 30 can be given back, so the position stops
    // at 0.
    const Case cases[] = {{120, 40}, {30, 50}, {0, 10}};
    for (const Case& c : cases) {
        // Back to the small size before the scroll is set, because p is a position in the
        // 300-pixel window.
        w.resize(800, 300);
        w.SetVerticalScroll(c.p);
        // If p were out of range here, the expected p - d below would mean nothing.
        ASSERT_EQ(w.ScrollBar()->GetPos(), c.p);
        w.resize(800, 300 + c.d);
        EXPECT_EQ(w.ScrollBar()->GetPos(), std::max(c.p - c.d, 0)) << c.p << " " << c.d;
        EXPECT_EQ(f.doc->GetScrollY(), std::max(c.p - c.d, 0));
    }
}

TEST(TrackViewer, NotificationScrollReactions)
{
    TrackViewerFixture f(7, QSize(800, 300));
    CTrackViewer& w = *f.window;
    const int H = f.doc->GetHeight();
    const int h = ViewHeight(w);
    const int bottom = H - h;
    // The highest free position below is 40 + 60 = 100; with less room it would be cut to the
    // bottom and the sums would not hold.
    ASSERT_GT(bottom, 100);

    w.SetVerticalScroll(50);
    // The change is added to the position and the sum held between 0 and the bottom: 50 + 30 = 80,
    // then -500 ends at 0 and 100000 at the bottom.
    w.ScrollByHeightChange(30);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 80);
    w.ScrollByHeightChange(-500);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 0);
    w.ScrollByHeightChange(100000);
    EXPECT_EQ(w.ScrollBar()->GetPos(), bottom);

    w.SetVerticalScroll(40);
    // With true the position stays at 40; with false it moves by the height given, 40 + 60 = 100,
    // so that what was in view stays there.
    w.ScrollAfterTrackInserted(true, 60);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 40);
    w.ScrollAfterTrackInserted(false, 60);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 100);

    // Kind 0 changes nothing at all; kind 1 keeps the position.
    w.ScrollAfterPropertyRows(0, 0);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 100);
    w.ScrollAfterPropertyRows(1, 0);
    EXPECT_EQ(w.ScrollBar()->GetPos(), 100);

    // The first track is the virtual one, so the newest track is scrolled into view.
    w.ScrollAfterTrackAdded();
    // T is the height of everything after the first track, so H - T is the first track's own
    // height. If T fits into the view, the position is the bottom; otherwise it is that height
    // less a margin of 15 scaled pixels.
    const int T = H - f.doc->GetTrack(0)->GetHeight();
    EXPECT_EQ(w.ScrollBar()->GetPos(), T < h ? bottom : std::max(0, H - T - CDpiHelper::ScaleY(15)));
}

TEST(TrackViewer, WheelStepsGoToTheEditArea)
{
    struct Case {
        int delta;
        std::vector<int> steps;
    };
    // A wheel step is 120 units. 240 gives two steps of 0 and then one closing 8; -250 gives two
    // of 1 and the 8, and the 10 units left over make no third step. Less than 120 either way
    // sends nothing, not even the 8.
    const Case cases[] = {{240, {0, 0, 8}}, {-120, {1, 8}}, {60, {}}, {-119, {}}, {-250, {1, 1, 8}}};
    TrackViewerFixture f;
    for (const Case& c : cases) {
        // The fixture's list keeps growing, so each case starts it afresh.
        f.wheel.clear();
        QWheelEvent e(QPointF(10, 60), QPointF(10, 60), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.window.get(), &e);
        EXPECT_EQ(f.wheel, c.steps) << c.delta;
    }
}

// Blends one colour over another by alpha out of 255; adding 127 rounds to the nearest value
// instead of cutting down. For back 10, top 100 and alpha 101 the sum is 11640, and 11767 / 255
// gives 46 where 11640 / 255 would give 45.
QColor Over(QColor back, QColor top, int alpha)
{
    auto mix = [&](int b, int t) { return (t * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(back.red(), top.red()), mix(back.green(), top.green()), mix(back.blue(), top.blue()));
}

// Compares channel by channel and ignores alpha. The tolerance takes up rounding differences
// between the painter's blending and Over().
bool Near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(TrackViewer, PaintsTheSelectionOverlayOnlyForARange)
{
    ScopedFrameRate rate(64);
    TrackViewerFixture f(2, QSize(600, 300));
    CTrackViewer& w = *f.window;
    f.AddClip(1, 0.0, 4.0);
    f.AddClip(2, 2.0, 6.0);
    w.Layout();
    const QColor back = themeColor(CColorScheme::TrackViewerBack());
    // Plain background lies in this row, so the overlay's colour there can be worked out from the
    // background colour alone.
    const int y = w.GetViewRect().bottom - 2; // below the tracks
    const QColor overlay = platform::colorFromColorref(CTrackViewer::kSelectionOverlayColor);

    // The view positions are written straight into the markers, after Layout(). Equal positions
    // make an empty range.
    f.doc->GetLeftMarker()->viewX = 100;
    f.doc->GetRightMarker()->viewX = 100;
    QImage empty = w.grab().toImage();
    EXPECT_TRUE(Near(empty.pixelColor(150, y), back)) << empty.pixelColor(150, y).name().toStdString();

    f.doc->GetRightMarker()->viewX = 300;
    QImage ranged = w.grab().toImage();
    ranged.save(TimelineArtifactDir() + "/window-selection.png");
    EXPECT_TRUE(Near(ranged.pixelColor(150, y), Over(back, overlay, CTrackViewer::kSelectionOverlayAlpha)))
        << ranged.pixelColor(150, y).name().toStdString();
    // The overlay starts one past the start handle, whose line is at 100.
    EXPECT_TRUE(Near(ranged.pixelColor(99, y), back));
    EXPECT_EQ(ranged.pixelColor(100, y), themeColor(CColorScheme::SelectionStartMarker()));
    EXPECT_TRUE(Near(ranged.pixelColor(301, y), back));
    // The ruler strip under the range.
    const int r = CDpiHelper::ScaleYStep(CTrackViewer::kRulerHeight);
    EXPECT_EQ(ranged.pixelColor(150, r - 2), platform::colorFromColorref(CTrackViewer::kSelectionStripColor));
    // The same pixel without a range has another colour, so the strip comes from the range and not
    // from the ruler itself.
    EXPECT_NE(empty.pixelColor(150, r - 2), platform::colorFromColorref(CTrackViewer::kSelectionStripColor));
    // Painting only a part gives the same pixels as painting all of it.
    QImage part(ranged.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels that PaintArea leaves out stay black and differ from the full paint.
    part.fill(Qt::black);
    {
        // The block ends the painter before the image is read.
        QPainter p(&part);
        w.PaintArea(p, QRect(120, 0, 100, 300));
    }
    for (int x = 120; x < 220; x += 7)
        for (int yy = 0; yy < 300; yy += 11)
            ASSERT_EQ(part.pixel(x, yy), ranged.pixel(x, yy)) << x << "," << yy;
}

TEST(TrackViewer, CursorKinds)
{
    TrackViewerFixture f;
    // The index in this array is the cursor kind, so its order is what the test checks.
    const Qt::CursorShape shapes[] = {Qt::ArrowCursor,  Qt::PointingHandCursor, Qt::SizeHorCursor,
                                      Qt::SizeVerCursor, Qt::SplitHCursor,       Qt::ForbiddenCursor};
    for (int kind = 0; kind < 6; ++kind) {
        f.window->SetCursorKind(kind);
        EXPECT_EQ(f.window->GetCursorKind(), kind);
        EXPECT_EQ(f.window->cursor().shape(), shapes[kind]) << kind;
    }
    // An unknown kind falls back to 0; it does not keep the 5 set last.
    f.window->SetCursorKind(9);
    EXPECT_EQ(f.window->GetCursorKind(), 0);
}

} // namespace

namespace {

TEST(TrackViewer, RelayoutNotificationScrollsByItsOffsetAndPlacesTheMarkers)
{
    ScopedFrameRate rate(64);
    TempHome home;
    COptions options;
    auto doc = CTDocument::Create(nullptr);
    doc->InitNew();
    std::vector<int> scrolledTo;
    TrackViewerServices s;
    s.options = &options;
    s.scrollTo = [&](int x) { scrolledTo.push_back(x); };
    CTrackViewer w(doc, s);
    w.resize(600, 200);
    w.GetTimeline()->SetZoomLevel(nullptr, 88, 0.0); // 100 px per second
    doc->SetScroll(40, 0);
    doc->GetPlayheadItem()->time = 2.0;
    // A code the viewer has no scroll reaction for must not reach scrollTo.
    CObserverNotificationData other(33);
    doc->Notify(&other);
    EXPECT_TRUE(scrolledTo.empty());
    CObserverNotificationData relayout(Notification::TimelineRelayout);
    relayout.value1 = 25;
    doc->Notify(&relayout);
    // The notification's value1 is an offset to the current scroll: 40 + 25 = 65, asked for
    // exactly once.
    EXPECT_EQ(scrolledTo, std::vector<int>{65});
    EXPECT_EQ(doc->GetPlayheadItem()->x, 200);
    // x counts from the start of the timeline, 2 s at 100 px, and viewX from the left edge of the
    // view. The callback only records, so the scroll is still 40 and viewX is 200 - 40.
    EXPECT_EQ(doc->GetPlayheadItem()->viewX, 160);
}

} // namespace

namespace {

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on; with true the widget would not get to paint at all.
        return false;
    }
};

TEST(TrackViewer, APaintOfPartOfTheWindowShowsEveryClipInIt)
{
    // A waveform's progress repaints only its clip; the playhead and the
    // markers repaint thin strips. Each such paint shows what a paint of the
    // whole window shows there.
    ScopedFrameRate rate(64);
    TrackViewerFixture f(2, QSize(600, 300));
    CTrackViewer& w = *f.window;
    w.GetTimeline()->SetZoomLevel(nullptr, 88, 0.0); // 100 px per second
    const auto first = f.AddClip(1, 0.5, 1.5);
    const auto second = f.AddClip(2, 2.0, 3.5);
    w.Layout();
    const QImage whole = w.grab().toImage();
    const QColor back = themeColor(CColorScheme::TrackViewerBack());
    const TRect a = first->GetViewRect();
    const TRect b = second->GetViewRect();
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    const QPoint inside((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    // Without a visibly painted clip, two images of bare background would match and prove nothing.
    ASSERT_FALSE(Near(whole.pixelColor(inside), back));
    const QRect areas[] = {
        b.ToQRect().adjusted(-1, -1, 1, 1),             // the second clip's own repaint
        QRect(inside.x() - 1, 0, 3, w.height()),         // a playhead's strip across both tracks
        QRect(a.left + 10, a.top + 5, b.right - a.left, b.Height()), // across the two tracks
        QRect(b.right - 4, b.bottom - 6, 40, 40),        // a corner of the clip and what is past it
    };
    for (const QRect& area : areas) {
        SCOPED_TRACE(testing::Message() << area.x() << "," << area.y() << " " << area.width() << "x" << area.height());
        QImage part(whole.size(), QImage::Format_ARGB32_Premultiplied);
        // A colour that stands out, so that a pixel left unpainted counts as wrong.
        part.fill(Qt::magenta);
        // render() puts the region's top left corner at the offset given, so passing the area's
        // own corner keeps every pixel at its place in the whole image.
        w.render(&part, area.topLeft(), QRegion(area));
        // An area may reach past the window, and reading pixels there would be out of range.
        const QRect shown = area.intersected(part.rect());
        int wrong = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                wrong += part.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "of " << shown.width() * shown.height() << " pixels";
    }
}

TEST(TrackViewer, EveryChangeOfTheDocumentItDrawsLaysOutAndRepaintsAtOnce)
{
    // Nothing but the document's own notifications reaches the window: no
    // other observer lays it out, and no click.
    ScopedFrameRate rate(64);
    TrackViewerFixture f(1, QSize(600, 300));
    CTrackViewer& w = *f.window;
    w.GetTimeline()->SetZoomLevel(nullptr, 88, 0.0); // 100 px per second
    w.Layout();
    PaintCounter counter;
    w.installEventFilter(&counter);
    // Paints still pending from the setup are delivered now, so that they are not counted for the
    // first case.
    QCoreApplication::processEvents();
    const QColor back = themeColor(CColorScheme::TrackViewerBack());
    struct Case {
        const char* what;
        std::function<void(const ElementPtr&)> change;
    };
    const Case cases[] = {
        {"the timeline changed", [&](const ElementPtr&) { f.doc->NotifyTimelineChanged(); }},
        {"the document was reset", [&](const ElementPtr&) {
             CObserverNotificationData reset(Notification::DocumentReset);
             f.doc->Notify(&reset);
         }},
        {"relayout", [&](const ElementPtr&) {
             CObserverNotificationData relayout(Notification::TimelineRelayout);
             f.doc->Notify(&relayout);
         }},
    };
    // One-second clips start at 0.5, 2.0 and 3.5 s. They do not overlap, and the last ends at 450
    // px, inside the 600-pixel window.
    double at = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clip = f.AddClip(2, at, at + 1.0);
        // Adding the clip has not placed it, so a rectangle found later comes from the
        // notification.
        ASSERT_TRUE(clip->GetRect().IsEmpty()) << "not laid out yet";
        counter.paints = 0;
        c.change(clip);
        // A repaint that is only requested waits in the event queue; this delivers it.
        QCoreApplication::processEvents();
        EXPECT_GE(counter.paints, 1);
        const TRect r = clip->GetViewRect();
        ASSERT_FALSE(r.IsEmpty());
        EXPECT_NEAR(r.left, int(at * 100) - f.doc->GetScrollX(), 2);
        // grab() makes the window paint as well, so the count is checked before it.
        const QImage shown = w.grab().toImage();
        const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_FALSE(Near(shown.pixelColor(inside), back)) << shown.pixelColor(inside).name().toStdString();
        at += 1.5;
    }
    // A change that only repaints (a text typed, a selection) repaints too.
    counter.paints = 0;
    CObserverNotificationData typed(Notification::TextContentChanged);
    f.doc->Notify(&typed);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    w.removeEventFilter(&counter);
}

} // namespace
