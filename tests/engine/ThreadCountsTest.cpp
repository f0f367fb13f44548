// A produce's x264 threads each hold some eight pictures of their own: as
// many as x264 picks for our processors, as far as those pictures fit in
// about 256 MB, never fewer than eight (or than x264 picks).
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
    for (const Case c : {Case{640, 360}, Case{1280, 720}, Case{1920, 1080}, Case{3840, 2160}, Case{7680, 4320}}) {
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
    // Without a size it is x264's own pick.
    EXPECT_EQ(KerboVE::encoderThreadCount("libx264", false, 30), own);
}
