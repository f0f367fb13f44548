/*
 * Tests the table of frame rates and the zoom levels of the timeline ruler. Rates are identified
 * by single-bit flags; a mask enables them, and the current rate is chosen among the enabled ones.
 * The table also holds named timelines and, once initialized, a unit controller made for the
 * display's DPI percentage. The controller is then tested alone, without the shared table.
 */
#include "core/CFrameRateTable.h"
#include "core/CTimelineUnitController.h"

#include <gtest/gtest.h>

using KerboTimeline::CTimelineUnitController;
using KerboTimeline::ZoomLevelEntry;

namespace {

// The table is process-wide: every test leaves it as a fresh start-up does.
class FrameRateTableTest : public ::testing::Test {
protected:
    // Initialize acts only once until Release, so a table left initialized would ignore the mask
    // and name of the next test.
    void SetUp() override { CFrameRateTable::Instance().Release(); }
    void TearDown() override { CFrameRateTable::Instance().Release(); }
};

TEST_F(FrameRateTableTest, NearestRateTakesTheEarlierOfEqualsAndSkipsDisabled)
{
    struct Case {
        double fps;
        double expected;
    };
    // 24.5 lies equally far from 24 and 25 and takes 24, which comes first. 15 gives 23.97 because
    // the 15 fps entry is off by default, and rates beyond either end take the nearest enabled
    // one.
    const Case cases[] = {{25.0, 25.0}, {24.5, 24.0}, {15.0, 23.97}, {29.97, 29.97}, {1500.0 / 100, 23.97},
                          {12000.0 / 100, 60.0}, {2997.0 / 100, 29.97}, {-5.0, 23.97}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CFrameRateTable::Instance().FindNearest(c.fps).fps, c.expected) << c.fps;
}

TEST_F(FrameRateTableTest, NothingEnabledAnswersTheCurrentRate)
{
    CFrameRateTable& t = CFrameRateTable::Instance();
    // The current rate must be chosen before the mask is cleared, because a disabled flag is
    // refused.
    ASSERT_TRUE(t.SetCurrentByFlag(16));
    t.EnableByMask(0);
    EXPECT_EQ(t.FindNearest(60.0).flag, 16);
    EXPECT_TRUE(t.GetEnabled().empty());
}

TEST_F(FrameRateTableTest, DisabledOrUnknownFlagKeepsTheCurrentRate)
{
    CFrameRateTable& t = CFrameRateTable::Instance();
    // 892 is 4 + 8 + 16 + 32 + 64 + 256 + 512, so 128 and 1 are disabled. 3 joins two bits, and 0
    // and 2048 match no entry.
    t.Initialize(892, 100, QStringLiteral("Velmora"));
    EXPECT_EQ(t.GetCurrent().flag, 64);
    for (int flag : {128, 1, 3, 0, 2048}) {
        EXPECT_FALSE(t.SetCurrentByFlag(flag)) << flag;
        EXPECT_EQ(t.GetCurrent().flag, 64) << flag;
    }
    EXPECT_TRUE(t.SetCurrentByFlag(256));
    EXPECT_DOUBLE_EQ(t.GetCurrent().fps, 59.94);
}

TEST_F(FrameRateTableTest, InitializeActsOnceAndOnlyAddsEnabledRates)
{
    CFrameRateTable& t = CFrameRateTable::Instance();
    t.Initialize(892 | 128, 150, QStringLiteral("first"));
    // This call must change nothing: the name, the 150 percent and the mask of the first call
    // stay, so flags 1 and 2 remain off.
    t.Initialize(1023, 200, QStringLiteral("second"));
    EXPECT_TRUE(t.IsInitialized());
    EXPECT_EQ(t.GetName(), "first");
    ASSERT_TRUE(t.GetUnitController());
    EXPECT_EQ(t.GetUnitController()->DpiPercent(), 150);

    // The made-up entry shows that GetEnabled keeps what the list already holds.
    std::vector<FrameRateEntry> enabled{{7, 7.0, 1}};
    t.GetEnabled(&enabled);
    std::vector<int> flags;
    for (const FrameRateEntry& e : enabled)
        flags.push_back(e.flag);
    // Appended after what the caller had, in table order; 15 and 20 stay off.
    EXPECT_EQ(flags, (std::vector<int>{7, 4, 8, 16, 32, 64, 128, 256, 512}));
}

TEST_F(FrameRateTableTest, TimelineNamesAreUniqueAndNotEmpty)
{
    CFrameRateTable& t = CFrameRateTable::Instance();
    // The table only stores and returns this pointer, so an int stands in for a timeline. The
    // deleter casts back, so that delete gets the type that new made.
    auto timeline = std::shared_ptr<KerboTimeline::CTimeline>(
        reinterpret_cast<KerboTimeline::CTimeline*>(new int(0)),
        [](KerboTimeline::CTimeline* p) { delete reinterpret_cast<int*>(p); });
    // 0 means added, 1 an empty name, and 2 a name already taken or a null timeline.
    EXPECT_EQ(t.AddTimeline(QString(), timeline), 1);
    EXPECT_EQ(t.AddTimeline(QStringLiteral("Main"), timeline), 0);
    EXPECT_EQ(t.AddTimeline(QStringLiteral("Main"), timeline), 2);
    EXPECT_EQ(t.AddTimeline(QStringLiteral("Other"), nullptr), 2);
    EXPECT_EQ(t.FindTimeline(QStringLiteral("Main")), timeline);
    // Names are compared exactly.
    EXPECT_EQ(t.FindTimeline(QStringLiteral("main")), nullptr);
    t.Release();
    EXPECT_EQ(t.FindTimeline(QStringLiteral("Main")), nullptr);
    EXPECT_FALSE(t.IsInitialized());
    // The table shared ownership while it held the timeline; after Release only the local pointer
    // is left.
    EXPECT_EQ(timeline.use_count(), 1);
}

TEST(TimelineUnitControllerTest, HundredPercentLevels)
{
    CTimelineUnitController c(100);
    ASSERT_TRUE(c.IsSet());
    struct Case {
        int level, pixels, frames, divisions;
    };
    // A level spreads a number of frames over a width in pixels: level 99 shows 5 frames in 150
    // pixels, hence 30 pixels per frame.
    const Case cases[] = {{0, 110, 108000, 10}, {4, 150, 108000, 10}, {26, 90, 9000, 5}, {44, 125, 1800, 5},
                          {45, 140, 1800, 10}, {60, 110, 300, 10},     {68, 100, 150, 10}, {73, 150, 150, 10},
                          {97, 90, 5, 5},       {99, 150, 5, 5}};
    for (const Case& k : cases) {
        const ZoomLevelEntry& e = c.GetLevel(k.level);
        EXPECT_EQ(e.level, k.level);
        EXPECT_EQ(e.pixels, k.pixels) << k.level;
        EXPECT_EQ(e.frames, k.frames) << k.level;
        EXPECT_EQ(e.divisions, k.divisions) << k.level;
    }
    // Zooming in must not shrink a frame; neighbours may be equal. The loop stops at 98 because it
    // also reads the next level.
    for (int i = 0; i < 99; ++i)
        EXPECT_LE(c.GetLevel(i).PixelsPerFrame(), c.GetLevel(i + 1).PixelsPerFrame()) << i;
    EXPECT_DOUBLE_EQ(c.GetLevel(99).PixelsPerFrame(), 30.0);
}

TEST(TimelineUnitControllerTest, OtherDpiClassesWidenAndChangeDivisions)
{
    struct Case {
        int percent, level, pixels, divisions;
    };
    // Widths grow with the percentage but stay multiples of five: 125 * 1.5 = 187.5 becomes 190,
    // and 125 * 1.25 = 156.25 becomes 155. In these rows a width divisible by ten has 10
    // divisions, the others 5.
    const Case cases[] = {
        {200, 0, 220, 10},  {200, 26, 180, 10}, {200, 44, 250, 10}, {200, 37, 200, 10},
        {150, 44, 190, 10}, {150, 0, 165, 5},   {150, 1, 180, 10},  {150, 27, 150, 10}, {150, 26, 135, 5},
        {125, 44, 155, 5},  {125, 3, 175, 5},   {125, 26, 110, 10}, {125, 27, 125, 5},  {125, 25, 210, 10},
    };
    for (const Case& k : cases) {
        CTimelineUnitController c(k.percent);
        ASSERT_TRUE(c.IsSet());
        EXPECT_EQ(c.GetLevel(k.level).pixels, k.pixels) << k.percent << " " << k.level;
        EXPECT_EQ(c.GetLevel(k.level).divisions, k.divisions) << k.percent << " " << k.level;
        // The DPI class changes only the drawing; the frames a level covers must equal those at
        // 100 percent.
        EXPECT_EQ(c.GetLevel(k.level).frames, CTimelineUnitController(100).GetLevel(k.level).frames);
    }
    // 175 percent has no level table, so the controller stays unset and answers with a zero width.
    CTimelineUnitController unset(175);
    EXPECT_FALSE(unset.IsSet());
    EXPECT_EQ(unset.GetLevel(50).pixels, 0);
}

} // namespace
