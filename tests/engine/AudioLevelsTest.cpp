// Audio levels: exactly the asked count over the whole file, appended under
// the caller's mutex, stoppable.
#include "MediaFixtures.h"
#include "RecordingCallback.h"

#include "engine/IKerboVideoEngine.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace KerboVE;
using fixtures::u16;

namespace {

// The engine is fetched at each use and shut down after each test, so no test holds a pointer
// across the shutdown.
class AudioLevelsTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Application); }
};

TEST_F(AudioLevelsTest, PeaksFollowTheSoundOverTheWholeDuration)
{
    // One second of silence, then a tone at half of full scale.
    for (int count : {100, 7, 1, 90000}) {
        // Decoding appends, so each count needs a fresh vector for its size check to hold.
        std::mutex m;
        std::vector<uint8_t> levels;
        RecordingCallback cb;
        EXPECT_EQ(engine()->DecodeAudioLevels(u16(fixtures::halfSilent()), count, &cb, &m, &levels), 0);
        ASSERT_EQ(levels.size(), size_t(count)) << count;
        for (uint8_t v : levels)
            EXPECT_LE(v, 100);
        if (count == 100) {
            // The tone sets in at level 50 of 100; levels 48 to 51 go unchecked because they lie
            // around the change.
            for (int i = 0; i < 48; ++i)
                EXPECT_EQ(levels[i], 0) << i;
            for (int i = 52; i < 100; ++i)
                EXPECT_NEAR(levels[i], 50, 2) << i;
        }
        if (count == 1) {
            // A level is a peak, not a mean: averaging in the silent half would give well under
            // 50.
            EXPECT_NEAR(levels[0], 50, 2);
        }
    }
}

TEST_F(AudioLevelsTest, AppendsAfterWhatIsThere)
{
    std::mutex m;
    std::vector<uint8_t> levels{7, 7};
    EXPECT_EQ(engine()->DecodeAudioLevels(u16(fixtures::cfrWithSound()), 50, nullptr, &m, &levels), 0);
    ASSERT_EQ(levels.size(), 52u);
    EXPECT_EQ(levels[0], 7);
    // A full sine from a video's sound track.
    const int loud = std::accumulate(levels.begin() + 2, levels.end(), 0) / 50;
    // The division drops the fraction, so passing takes a sum of at least 300 over the 50 new
    // levels.
    EXPECT_GT(loud, 5);
}

TEST_F(AudioLevelsTest, StopsWhenAsked)
{
    // A longer file so the work spans many polls.
    const QString path = fixtures::make("long.wav", {"-f", "lavfi", "-i", "sine=frequency=300:duration=20",
                                                     "-c:a", "pcm_s16le"});
    std::mutex m;
    std::vector<uint8_t> levels;
    RecordingCallback cb(2);
    // A stopped run returns 1, distinct from the 0 of a full one. Over 20 seconds, each of the
    // 1000 levels would cover 20 milliseconds.
    EXPECT_EQ(engine()->DecodeAudioLevels(u16(path), 1000, &cb, &m, &levels), 1);
    EXPECT_LT(levels.size(), 1000u);
}

TEST_F(AudioLevelsTest, FilesWithoutSoundAndBadCounts)
{
    std::mutex m;
    std::vector<uint8_t> levels;
    EXPECT_NE(engine()->DecodeAudioLevels(u16(fixtures::animatedGif()), 10, nullptr, &m, &levels), 0);
    EXPECT_NE(engine()->DecodeAudioLevels(u16(fixtures::notMedia()), 10, nullptr, &m, &levels), 0);
    // This file decodes in the first test, so only the count can be the reason for refusal.
    EXPECT_NE(engine()->DecodeAudioLevels(u16(fixtures::halfSilent()), 0, nullptr, &m, &levels), 0);
    EXPECT_NE(engine()->DecodeAudioLevels(u16(fixtures::halfSilent()), -5, nullptr, &m, &levels), 0);
    // All four calls share the vector, so one check shows that none of them appended before
    // failing.
    EXPECT_TRUE(levels.empty());
}

} // namespace
