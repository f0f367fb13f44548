/*
 * Checks the chain from zoom level to ruler: a controller supplies 100 levels, a unit turns one
 * level into pixels, times and labels, and a CTimeline picks units by stop and draws with them.
 * Level 0 is the coarsest, at an hour per major tick, and level 99 the finest, at 5 frames. A stop
 * is an index into the list that Init builds, so it equals the level only when that list holds all
 * 100 in rising order. Most expected numbers rest on 30 frames per second, which ScopedFrameRate
 * sets with flag 64.
 */
#include "TimelineTestSupport.h"

#include "core/CTimelineUnitController.h"
#include "timeline/CTimeline.h"
#include "timeline/CTimelineVideoUnit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace KerboTimeline;

namespace {

// The controller is built on first use and then shared by the tests that need only levels, also
// when they run under different frame rates.
const CTimelineUnitController& Levels100()
{
    static const CTimelineUnitController c(100);
    return c;
}

CTimelineVideoUnit UnitAt(int level)
{
    CTimelineVideoUnit u;
    u.InitLevel(Levels100().GetLevel(level));
    return u;
}

TEST(TimelineVideoUnit, TimeToPixelSnapsOnlyAtFrameLevel)
{
    ScopedFrameRate rate(64);
    struct Case {
        int level;
        double t;
        bool nearest;
        uint64_t x;
    };
    // At level 99 a second is 900 px, so 0.06 s would be 54 px without snapping. The result is a
    // whole frame either way: 60 with nearest, 30 without.
    const Case cases[] = {
        {73, 1.0, false, 30},    // not at frame level: 150 px per 5 s
        {99, 1.0, false, 900},   // 30 px per frame
        {99, 0.04, true, 30},    // frame 1 is nearer
        {99, 0.06, true, 60},    // frame 2 is nearer
        {99, 0.06, false, 30},   // the frame that holds 0.06 s
        {99, 0.05, true, 60},    // exactly half-way goes to the later frame
        {0, 3600.0, false, 110}, // one hour per major tick
        {99, 0.0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitAt(c.level).TimeToPixel(c.t, c.nearest), c.x) << c.level << " " << c.t << " " << c.nearest;
}

TEST(TimelineVideoUnit, PixelToTimeAndFrameSnap)
{
    ScopedFrameRate rate(64);
    const CTimelineVideoUnit u = UnitAt(99);
    // 44 px is 1.47 frames and goes back to frame 1; 45 px is exactly 1.5 and goes on to frame 2.
    EXPECT_EQ(u.SnapPixelToFrame(44), 30u);
    EXPECT_EQ(u.SnapPixelToFrame(45), 60u);
    EXPECT_EQ(u.SnapPixelToFrame(0), 0u);
    EXPECT_EQ(UnitAt(60).SnapPixelToFrame(44), 44u); // coarse levels do not snap
    // The raw time keeps the fraction of a frame. PixelToTime drops or rounds it, so 44 px gives
    // frame 1 both ways, while 46 px, at 1.53 frames, rounds up to frame 2.
    EXPECT_NEAR(u.PixelToTimeRaw(44), 44.0 / 900.0, 1e-12);
    EXPECT_NEAR(u.PixelToTime(44, false), 1.0 / 30, 1e-9);
    EXPECT_NEAR(u.PixelToTime(44, true), 1.0 / 30, 1e-9);
    EXPECT_NEAR(u.PixelToTime(46, true), 2.0 / 30, 1e-9);
    // Even at a coarse level the time comes back on a frame.
    const double t = UnitAt(60).PixelToTime(7, false);
    EXPECT_NEAR(t * 30, std::round(t * 30), 1e-6);
    EXPECT_TRUE(u.IsFrameLevel());
    // Level 73 shows one frame per pixel, 150 px for 150 frames, and that is still too coarse to
    // count as frame level.
    EXPECT_FALSE(UnitAt(73).IsFrameLevel());
    EXPECT_DOUBLE_EQ(UnitAt(73).GetFramesPerPixel(), 1.0);
}

TEST(TimelineVideoUnit, LabelsAreTimeCodesAtTheProjectRate)
{
    struct Case {
        int flag, level;
        int64_t tick;
        const char* text;
    };
    // A tick at levels 97 and 99 is 5 frames. Tick 7 is thus frame 35, or 1;05 at 30 per second,
    // and tick 13 under flag 256 is frame 65, or 1;05 at 60 per second.
    const Case cases[] = {
        {64, 60, 1, "0:00:10;00"}, {64, 97, 7, "0:00:01;05"}, {64, 0, 0, "0:00:00;00"}, {64, 99, 0, "0:00:00;00"},
        {64, 0, 3, "3:00:00;00"},  {32, 97, 6, "0:00:01;00"}, {32, 99, 5, "0:00:00;25"},
        {256, 97, 13, "0:00:01;05"},
    };
    for (const Case& c : cases) {
        ScopedFrameRate rate(c.flag);
        EXPECT_EQ(UnitAt(c.level).FormatLabel(c.tick).toStdString(), c.text) << c.flag << " " << c.tick;
    }
}

TEST(TimelineVideoUnit, FittedUnitSpansTheWidth)
{
    // 98 pixels split by none of 10, 5, 6 and 8: ten uneven divisions.
    CTimelineVideoUnit u;
    // Level 68 has 150 frames per tick, so 1830 frames in 1200 px leave 1200 * 150 / 1830 = 98.4,
    // cut to 98 px per tick. Ten divisions of 9 px use 90 of them and leave a remainder of 8.
    u.InitFitted(Levels100().GetLevel(68), 1830, 1200);
    EXPECT_EQ(u.PixelsPerTick(), 98u);
    EXPECT_EQ(u.Divisions(), 10);
    EXPECT_EQ(u.PixelsPerDivision(), 9);
    EXPECT_TRUE(u.IsUneven());
    EXPECT_EQ(u.Remainder(), 8);

    struct Case {
        int frames, width;
        unsigned pixels;
        int divisions, perDivision;
    };
    // The width per tick decides the divisions. 120 could be split by 10, 5, 6 or 8, and 10 wins;
    // 104 divides only by 8, 115 only by 5 and 84 only by 6.
    const Case cases[] = {{1500, 1200, 120, 10, 12}, {1800, 1250, 104, 8, 13}, {1800, 1380, 115, 5, 23},
                          {1800, 1320, 110, 10, 11}, {1800, 1008, 84, 6, 14}};
    for (const Case& c : cases) {
        CTimelineVideoUnit f;
        f.InitFitted(Levels100().GetLevel(68), c.frames, c.width);
        EXPECT_EQ(f.PixelsPerTick(), c.pixels) << c.width;
        EXPECT_EQ(f.Divisions(), c.divisions) << c.width;
        EXPECT_EQ(f.PixelsPerDivision(), c.perDivision) << c.width;
        EXPECT_FALSE(f.IsUneven());
        EXPECT_EQ(f.TickLengths().size(), size_t(c.divisions));
    }
}

TEST(Timeline, InitBuildsStops)
{
    CTimeline t(std::make_shared<CTimelineUnitController>(100), QStringLiteral("T"));
    std::vector<int> expected;
    // Asking for 5 stops gives 10, the smallest count. With true they are the ten finest levels in
    // a row; with false, further down, they run from fine to coarse in even steps over the whole
    // range.
    t.Init(nullptr, 5, 0, true);
    for (int i = 90; i <= 99; ++i)
        expected.push_back(i);
    EXPECT_EQ(t.GetStops(), expected);

    t.Init(nullptr, 5, 0, false);
    expected.clear();
    for (int i = 90; i >= 0; i -= 10)
        expected.push_back(i);
    EXPECT_EQ(t.GetStops(), expected);

    // The step is 100 / 30 = 3 levels, so thirty stops run from 29 * 3 = 87 down to 0.
    t.Init(nullptr, 30, 0, false);
    ASSERT_EQ(t.GetStops().size(), 30u);
    EXPECT_EQ(t.GetStops().front(), 87);
    EXPECT_EQ(t.GetStops()[1], 84);
    EXPECT_EQ(t.GetStops().back(), 0);

    // A request for more stops than there are levels is cut to one stop per level.
    t.Init(nullptr, 200, 0, true);
    EXPECT_EQ(t.GetStops().size(), 100u);

    int reported = -1;
    // Start stop 120 lies outside the 100 stops, so Init falls back to stop 50 and reports that
    // one to the callback.
    t.Init([&](int stop, int, bool) { reported = stop; }, 100, 120, true);
    EXPECT_EQ(reported, 50);
    EXPECT_EQ(std::static_pointer_cast<CTimelineVideoUnit>(t.GetUnit())->FramesPerTick(), 900u);
}

TEST(Timeline, ZoomKeepsTheAnchorAndIgnoresStopsOutOfRange)
{
    ScopedFrameRate rate(64);
    CTimeline t(std::make_shared<CTimelineUnitController>(100), QStringLiteral("T"));
    t.Init(nullptr, 100, 73, true);
    int calls = 0, stop = -1, shift = 0;
    bool absolute = true;
    auto cb = [&](int s, int d, bool a) {
        ++calls;
        stop = s;
        shift = d;
        absolute = a;
    };
    // The anchor at 1.0 s moves from pixel 30 to pixel 900. The callback gets the difference, 870,
    // as a relative shift, so a view that scrolls by it keeps the anchor in place.
    t.SetZoomLevel(cb, 99, 1.0); // from 30 px to 900 px
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stop, 99);
    EXPECT_EQ(shift, 870);
    EXPECT_FALSE(absolute);
    auto before = t.GetUnit();
    // 100 is one past the last stop. A bad stop must neither call back nor replace the unit, hence
    // the comparison of the pointers.
    for (int bad : {100, -1, 1000}) {
        t.SetZoomLevel(cb, bad, 1.0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(t.GetUnit(), before);
    }
}

TEST(Timeline, ZoomToFit)
{
    ScopedFrameRate rate(64);
    CTimeline t(std::make_shared<CTimelineUnitController>(100), QStringLiteral("T"));
    // Before Init only the unit changes.
    int calls = 0, stop = -1;
    bool absolute = false;
    auto cb = [&](int s, int, bool a) {
        ++calls;
        stop = s;
        absolute = a;
    };
    t.ZoomToFit(cb, 60.0, 1200);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(t.GetUnit());

    t.Init(nullptr, 100, 60, true);
    // 60 s is 1800 frames, or 12 ticks of 150 frames, which fill 1200 px at exactly 100 px each.
    // The 61 s below make 12.2 ticks, so a tick shrinks to 98 px at the same level.
    t.ZoomToFit(cb, 60.0, 1200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stop, 68);
    EXPECT_TRUE(absolute);
    auto exact = std::static_pointer_cast<CTimelineVideoUnit>(t.GetUnit());
    EXPECT_EQ(exact->PixelsPerTick(), 100u);
    EXPECT_EQ(exact->FramesPerTick(), 150u);

    t.ZoomToFit(cb, 61.0, 1200);
    EXPECT_EQ(stop, 68);
    auto fitted = std::static_pointer_cast<CTimelineVideoUnit>(t.GetUnit());
    EXPECT_EQ(fitted->PixelsPerTick(), 98u);
    EXPECT_TRUE(fitted->IsUneven());

    // Extremes clamp to the ends; descending stops report the nearest stop.
    t.ZoomToFit(cb, 0.1, 5000);
    EXPECT_EQ(stop, 99);
    t.Init(nullptr, 10, 0, false); // levels 90, 80, ..., 0
    t.ZoomToFit(cb, 60.0, 1200);   // level 68: nearest stop is level 70
    // The callback reports an index, not a level. In this falling list level 70 has index 2, so
    // the stop has to be looked up before it is compared.
    EXPECT_EQ(t.GetStops()[size_t(stop)], 70);
    t.ZoomToFit(cb, 1e9, 10);
    EXPECT_EQ(t.GetStops()[size_t(stop)], 0);
}

TEST(Timeline, UnitKindAndStopUnits)
{
    CTimeline t(std::make_shared<CTimelineUnitController>(100), QStringLiteral("T"));
    EXPECT_EQ(t.GetCoarsestStopUnit(), nullptr);
    // SetUnitKind returns the kind that was set before the call, so setting 1 gives 0 and setting
    // 2 later gives 1.
    EXPECT_EQ(t.SetUnitKind(0), 0);
    EXPECT_EQ(t.SetUnitKind(1), 0);
    t.Init(nullptr, 100, 50, true);
    // The cast is unchecked, so it is used only on units made before the switch to kind 2. 108000
    // frames are one hour at 30 per second.
    auto coarse = std::static_pointer_cast<CTimelineVideoUnit>(t.GetCoarsestStopUnit());
    auto fine = std::static_pointer_cast<CTimelineVideoUnit>(t.GetFinestStopUnit());
    EXPECT_EQ(coarse->FramesPerTick(), 108000u);
    EXPECT_EQ(fine->FramesPerTick(), 5u);
    auto kept = t.GetUnit();
    EXPECT_EQ(t.SetUnitKind(2), 1);
    EXPECT_EQ(t.GetUnit(), kept); // takes effect with the next unit
    t.SetLevel(99);
    // A unit made under kind 2 gives pixel 0 and a zero label even for 5 s and tick 9, where a
    // video unit at this level would move on.
    EXPECT_EQ(t.GetUnit()->TimeToPixel(5.0, false), 0u);
    EXPECT_EQ(t.GetUnit()->FormatLabel(9).toStdString(), "0:00:00;00");
}

TEST(Timeline, CreateTimelineChecksNames)
{
    int status = -1;
    // The name must be free when the test starts, or this first call would already give status 2,
    // the answer to a duplicate. Status 1 stands for an empty name. Both failures return null.
    auto a = CreateTimeline(QStringLiteral("UnitTestTimeline"), &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(CFrameRateTable::Instance().FindTimeline(QStringLiteral("UnitTestTimeline")), a);
    EXPECT_EQ(CreateTimeline(QStringLiteral("UnitTestTimeline"), &status), nullptr);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(CreateTimeline(QString(), &status), nullptr);
    EXPECT_EQ(status, 1);
}

TEST(Timeline, DrawRulerPaintsTicksOnlyInsideTheUpdate)
{
    ScopedFrameRate rate(64);
    CTimeline t(std::make_shared<CTimelineUnitController>(100), QStringLiteral("T"));
    t.Init(nullptr, 100, 99, true); // 150 px per 5 frames, 5 divisions of 30 px
    QImage img(400, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        // The last argument is the scroll: ticks shift left by 10 px, which puts the major ones at
        // 140 and 290 and the first minor one after 140 at 170.
        t.DrawRuler(&p, TRect(0, 0, 400, 40), TRect(0, 0, 400, 40), 10);
    }
    img.save(TimelineArtifactDir() + "/ruler-level99.png");
    // The image starts fully transparent, so a pixel with some alpha was drawn by the ruler.
    auto painted = [&](int x, int y) { return qAlpha(img.pixel(x, y)) != 0; };
    // Major ticks at 150 k - 10, 15 px long; minor ones 7 px; none between.
    EXPECT_TRUE(painted(140, 1));
    EXPECT_TRUE(painted(140, 15));
    EXPECT_FALSE(painted(140, 16));
    EXPECT_TRUE(painted(170, 7));
    EXPECT_FALSE(painted(170, 8));
    EXPECT_FALSE(painted(155, 4));
    EXPECT_TRUE(painted(290, 1));
    bool labelInk = false;
    // The search starts at row 17, below the major tick's last row 15, so ink found here belongs
    // to the label and not to a tick.
    for (int x = 140; x < 200 && !labelInk; ++x)
        for (int y = 17; y < 40 && !labelInk; ++y)
            labelInk = painted(x, y);
    EXPECT_TRUE(labelInk);
}

} // namespace
