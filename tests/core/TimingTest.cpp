#include "common/TempDir.h"
#include "core/CFrameRateTable.h"
#include "core/CTimingOptions.h"

#include <gtest/gtest.h>

TEST(Timing, SnapsToWholeFrames)
{
    struct Case { double t; double fps; double expected; };
    const Case cases[] = {
        {2.0, 30, 2.0},
        {2.0, 29.97, 60 / 29.97},  // 59 frames end farther from 2.0 than 60
        {0.01, 30, 1.0 / 30},      // never snaps to zero
        {0.0, 25, 1.0 / 25},
        {1.05, 20, 1.05},          // exactly 21 frames
        {1.01, 20, 1.0},
    };
    for (const Case& c : cases) {
        double t = c.t;
        SnapTimeToFrame(t, c.fps);
        EXPECT_NEAR(t, c.expected, 1e-12) << c.t << " at " << c.fps;
    }
    double untouched = 3.0;
    SnapTimeToFrame(untouched, 0.0);
    EXPECT_EQ(untouched, 3.0);
}

TEST(Timing, CurrentFrameRateIsThirtyAtStart)
{
    const FrameRateEntry current = CFrameRateTable::Instance().GetCurrent();
    EXPECT_EQ(current.flag, 64);
    EXPECT_EQ(current.fps, 30.0);
    double t = 0.01;
    SnapTimeToFrame(t);
    EXPECT_DOUBLE_EQ(t, 1.0 / 30);

    const auto enabled = CFrameRateTable::Instance().GetEnabled();
    ASSERT_EQ(enabled.size(), 7u);
    EXPECT_EQ(enabled.front().fps, 23.97);
    EXPECT_EQ(CFrameRateTable::Instance().FindNearest(29.9).flag, 32);
    EXPECT_FALSE(CFrameRateTable::Instance().SetCurrentByFlag(1)); // 15 fps is not enabled
}

TEST(Timing, StoredAsMicroseconds)
{
    TempHome home;
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        key.SetDword("ImageDuration", 2500000);
        key.SetString("CaptionDuration", "not a number");
    }
    CTimingOptions timing(kProductSubKey);
    timing.Load();
    EXPECT_EQ(timing.imageDuration, 2.5);
    EXPECT_EQ(timing.captionDuration, 4.0); // another type falls back to the default
    EXPECT_EQ(timing.ReadDuration("ImageDuration", 1), 2.5);

    timing.textDuration = 4.0000009;
    timing.annotationDuration = 5000.0; // beyond 32 bits of microseconds
    ASSERT_TRUE(timing.Save());
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    EXPECT_EQ(key.QueryDword("TextDuration", 0), 4000000u);
    EXPECT_EQ(key.QueryDword("AnnotationDuration", 0), 0xFFFFFFFFu); // clamped, not wrapped
    EXPECT_EQ(DurationToStored(-1), 0u);
}

// A default duration is snapped in the options themselves: what the page
// shows and the store keeps is the length the timeline used.
TEST(Timing, ADefaultDurationSnapsInTheOptionsAndIsSavedSnapped)
{
    TempHome home;
    {
        COptions options;
        COptions::SetInstance(&options);
        const double at2997 = DefaultElementLength(&CTimingOptions::imageDuration, 5.0, 29.97);
        EXPECT_NEAR(at2997, 150 / 29.97, 1e-12);
        {
            COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
            EXPECT_NEAR(timing->imageDuration, 150 / 29.97, 1e-12) << "the group keeps the snapped value";
            EXPECT_EQ(timing->captionDuration, 4.0) << "the durations not read stay as they were";
        }
        EXPECT_NEAR(SnappedTimingDuration(&CTimingOptions::animationDuration, 1.0, 29.97), 30 / 29.97, 1e-12);
        EXPECT_TRUE(options.SaveAll());
        COptions::SetInstance(nullptr);
    }
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    EXPECT_EQ(key.QueryDword("ImageDuration", 0), 5005005u);
    EXPECT_EQ(key.QueryDword("AnimationDuration", 0), 1001001u);

    // At 30 fps the stored 5.005 s is 150 frames again.
    COptions options;
    COptions::SetInstance(&options);
    EXPECT_DOUBLE_EQ(DefaultElementLength(&CTimingOptions::imageDuration, 5.0, 30), 5.0);
    COptions::SetInstance(nullptr);
    // Without options the fallback is snapped and nothing is kept.
    EXPECT_NEAR(SnappedTimingDuration(&CTimingOptions::imageDuration, 5.0, 29.97), 150 / 29.97, 1e-12);
}
