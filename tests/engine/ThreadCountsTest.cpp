// A produce's x264 threads each hold some eight pictures of their own: as
// many as x264 picks for our processors, as far as those pictures fit in
// about 256 MB, never fewer than eight (or than x264 picks); a picture
// larger than twice HD gets x264's pick up to twelve, within about 1.25 GB.
#include "engine/ThreadCounts.h"
#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

TEST(ThreadCounts, AProducesX264ThreadsHoldTheirPicturesWithinABound)
{
    const int own = std::max(1, platform::usableProcessors() * 3 / 2);
    constexpr std::int64_t kBytes = std::int64_t(256) << 20;
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{640, 360}, Case{1280, 720}, Case{1920, 1080}, Case{2560, 1440}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const int threads = KerboVE::encoderThreadCount("libx264", false, 30, c.w, c.h);
        const std::int64_t held = std::int64_t(threads) * c.w * c.h * 3 / 2 * 8;
        EXPECT_LE(threads, own);
        EXPECT_GE(threads, std::min(own, 8));
        if (threads > std::min(own, 8)) {
            EXPECT_LE(held, kBytes);
        }
        if (threads < own) {
            EXPECT_GT(held + std::int64_t(c.w) * c.h * 3 / 2 * 8, kBytes) << "one more would still fit";
        }
    }
    // 4K: twelve threads' pictures (1.2 GB) fit the larger bound, a
    // thirteenth's would not; 8K keeps the floor of eight.
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30, 3840, 2160), std::min(own, 12));
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30, 4096, 2160), std::min(own, 12));
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30, 7680, 4320), std::min(own, 8));
    // Without a size it is x264's own pick.
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30), own);
}
