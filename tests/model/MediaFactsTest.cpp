#include "model/CAudioInfo.h"
#include "model/CMediaInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The decode worker publishes an item's facts while the UI thread reads
// them: every snapshot a reader takes holds values that belong together.
TEST(MediaFacts, ReadersNeverSeeHalfAnUpdate)
{
    CMediaInfo item;
    constexpr int kUpdates = 20000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kUpdates; ++i)
            item.UpdateFacts([i](MediaFacts& f) {
                f.width = i;
                f.height = 2 * i;
                f.duration = i * 0.5;
                f.frameRate = i + 0.25;
            });
        done = true;
    });
    int reads = 0, last = 0;
    while (!done.load() || reads == 0) {
        const MediaFactsPtr facts = item.Facts();
        ASSERT_TRUE(facts);
        ASSERT_EQ(facts->height, 2 * facts->width);
        ASSERT_DOUBLE_EQ(facts->duration, facts->width * 0.5);
        ASSERT_DOUBLE_EQ(facts->frameRate, facts->width ? facts->width + 0.25 : 0.0);
        ASSERT_GE(facts->width, last); // never an older snapshot after a newer one
        last = facts->width;
        ++reads;
    }
    worker.join();
    EXPECT_EQ(item.Facts()->width, kUpdates);
}

// Two writers changing different facts lose none of each other's changes.
TEST(MediaFacts, ConcurrentWritersLoseNoUpdate)
{
    CMediaInfo item;
    constexpr int kUpdates = 5000;
    auto bump = [&](bool rotation) {
        for (int i = 0; i < kUpdates; ++i)
            item.UpdateFacts([rotation](MediaFacts& f) {
                if (rotation)
                    ++f.rotation;
                else
                    ++f.thumbnailWidth;
            });
    };
    std::thread a(bump, true), b(bump, false);
    a.join();
    b.join();
    EXPECT_EQ(item.Facts()->rotation, kUpdates);
    EXPECT_EQ(item.Facts()->thumbnailWidth, kUpdates);
    // A snapshot taken before a change keeps its values.
    const MediaFactsPtr before = item.Facts();
    item.SetSize(7, 9);
    EXPECT_EQ(before->width, 0);
    EXPECT_EQ(item.Facts()->width, 7);
    EXPECT_EQ(item.Facts()->height, 9);
}

// The sound item of a video is set by the worker while the timeline reads
// it: a reader gets none or a whole item, never a torn pointer.
TEST(MediaFacts, AVideosSoundItemIsSwappedWhole)
{
    CVideoInfo video;
    constexpr int kSwaps = 5000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kSwaps; ++i) {
            auto sound = std::make_shared<CAudioInfo>();
            sound->id = i;
            sound->SetDuration(i);
            video.SetAudio(sound);
        }
        done = true;
    });
    while (!done.load()) {
        if (const AudioInfoPtr sound = video.GetAudio()) {
            ASSERT_DOUBLE_EQ(sound->Facts()->duration, double(sound->id));
        }
    }
    worker.join();
    ASSERT_TRUE(video.GetAudio());
    EXPECT_EQ(video.GetAudio()->id, kSwaps);
}
