/*
 * Drives a single-file player through its whole life: open with an option, pull pictures and sound
 * one sample at a time, seek, stop and open again. The clips are generated by the media fixtures,
 * and one helper turns a path, size, rate and stream selector into an option. A false return is
 * how a fetch reports its end, a stop or an absent stream, so the tests loop until it comes and
 * then check the last times. Pictures are compared with reference frames of the source by PSNR,
 * and times mostly exactly. Later tests put the player between threads, where a stop must free a
 * blocked fetch.
 */
#include "MediaFixtures.h"
#include "PlayerFixtures.h"

#include "engine/KerboVEPlayer.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace KerboVE;

namespace {

// Six frames at 12 per second make half a second, enough for the two pictures the size test takes
// while keeping a 4K encode short.
QString clip4k()
{
    return fixtures::make("single4k.mp4", {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=12", "-frames:v", "6",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString clip1080()
{
    return fixtures::make("single1080.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v",
                                             "6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The rate is part of the file name, so clips of different rates never share a file. Each has one
// second of pictures and no sound, which the stream selection tests rely on.
QString clipAt(int fps)
{
    return fixtures::make(QString("single%1.mp4").arg(fps),
                          {"-f", "lavfi", "-i", QString("testsrc2=size=160x120:rate=%1:duration=1").arg(fps), "-c:v",
                           "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"});
}

// One second of pictures, two of sound.
QString pictureShorterThanSound()
{
    // Nothing here cuts the output to its shorter input, so the sound runs a second past the last
    // picture.
    return fixtures::make("shortpicture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f",
                                               "lavfi", "-i", "sine=frequency=500:sample_rate=44100:duration=2", "-ac",
                                               "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                               "-c:a", "aac"});
}

QString fourSeconds()
{
    return fixtures::make("four.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// One second of pictures starting a second after two seconds of sound, and
// one second of sound starting a second after two seconds of pictures; in
// MPEG-TS, whose streams keep their own start and length.
QString pictureStartingLate()
{
    // The offset applies to the input named after it, so here it delays the pictures and leaves
    // the sound at zero.
    return fixtures::make("latepicture.ts", {"-itsoffset", "1", "-f", "lavfi", "-i",
                                              "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                              "sine=frequency=500:sample_rate=44100:duration=2", "-ac", "2", "-c:v",
                                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

QString soundStartingLate()
{
    // Placed after the first input, the offset delays only the sound.
    return fixtures::make("latesound.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
                                            "-itsoffset", "1", "-f", "lavfi", "-i",
                                            "sine=frequency=500:sample_rate=44100:duration=1", "-ac", "2", "-c:v",
                                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// Of the stream selector, 1 asks for pictures only, 2 for sound only and 3 for both; with 3 a file
// that has just one of them still opens. A duration of 0 leaves the file's own length in force,
// while 2.4 ends a longer file there.
KerboVERef<KerboVESinglePlayOption> optionFor(const QString& path, int w, int h, double fps, int streams = 3,
                                              int rotation = 0, double duration = 0)
{
    auto o = KerboVERef<KerboVESinglePlayOption>::adopt(CreateSinglePlayOption());
    o->SetPath(fixtures::u16(path));
    o->SetWidth(w);
    o->SetHeight(h);
    o->SetRotation(rotation);
    o->SetFormat(PixelFormat::BGRA32);
    o->SetFrameRate(fps);
    o->SetDuration(duration);
    o->SetStreams(streams);
    return o;
}

KerboVERef<KerboVESinglePlayer> newPlayer() { return KerboVERef<KerboVESinglePlayer>::adopt(CreateSinglePlayer()); }

// Turns a top-down picture of four bytes a pixel a quarter clockwise. The result is h wide and w
// high: source pixel (x, y) goes to row x, column h - 1 - y. For 1920x1080 the top left pixel (0,
// 0) lands in row 0, column 1079, the top right corner.
std::vector<uint8_t> turnedClockwise(const std::vector<uint8_t>& src, int w, int h)
{
    std::vector<uint8_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&out[(size_t(x) * h + (h - 1 - y)) * 4], &src[(size_t(y) * w + x) * 4], 4);
    return out;
}

} // namespace

TEST(SinglePlayer, PicturesFitTheHostsTextureAfterTurning)
{
    struct SizeCase {
        const char* name;
        QString (*clip)();
        int boxW, boxH, rotation;
        double fps;
        int w, h;
    };
    // The box is fitted with the shape kept and is measured before the turn. 3840x2160 into
    // 2880x2160 scales by 0.75 to 2880x1620; 1920x1080 fills its box and only then becomes
    // 1080x1920. Fitted after a quarter turn, it would have shrunk to a height of 1080.
    const SizeCase cases[] = {
        {"4K asked at 2880 x 2160", clip4k, 2880, 2160, 0, 12, 2880, 1620},
        {"1080p turned a quarter", clip1080, 1920, 1080, 90, 30, 1080, 1920},
        {"1080p turned half", clip1080, 1920, 1080, 180, 30, 1920, 1080},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = newPlayer();
        auto option = optionFor(c.clip(), c.boxW, c.boxH, c.fps, 3, c.rotation);
        ASSERT_TRUE(player->Open(option.get()));
        KerboVESampleRecord rec;
        ASSERT_TRUE(player->NextVideoSample(&rec));
        // The second picture is the one examined, since its time of one frame interval also shows
        // that the option's rate is used.
        ASSERT_TRUE(player->NextVideoSample(&rec));
        EXPECT_EQ(rec.time, 1.0 / c.fps);
        ASSERT_TRUE(rec.sample);
        EXPECT_EQ(rec.sample->GetKind(), SampleKind::Video);
        EXPECT_TRUE(rec.sample->IsBottomUp());
        EXPECT_EQ(rec.sample->GetWidth(), c.w);
        EXPECT_EQ(rec.sample->GetHeight(), c.h);
        // The size alone cannot tell a clockwise quarter turn from a counterclockwise one, so the
        // pixels are compared too. The reference comes unturned and is turned here.
        if (c.rotation == 90) {
            int w = 0, h = 0;
            const auto ref = fixtures::referenceFrame(c.clip(), 1.0 / c.fps + 2e-5, &w, &h);
            EXPECT_GE(fixtures::psnr(*rec.sample, turnedClockwise(ref, w, h)), 40.0);
        }
    }
}

TEST(SinglePlayer, FramesComeAtTheOptionsRate)
{
    // One rate below the asked 30 and one above: from 25 a second, five pictures must be repeated;
    // from 60, every other one is left out.
    for (int sourceFps : {25, 60}) {
        SCOPED_TRACE(sourceFps);
        const QString clip = clipAt(sourceFps);
        auto player = newPlayer();
        auto option = optionFor(clip, 160, 120, 30, 1);
        ASSERT_TRUE(player->Open(option.get()));
        KerboVESampleRecord rec;
        int n = 0;
        while (player->NextVideoSample(&rec)) {
            // Exact equality holds the player to times computed from the picture's index; adding
            // up 1/30 step by step could drift in the last bits.
            EXPECT_EQ(rec.time, double(n) / 30) << n;
            // Samples pictures 0, 7, 14, 21 and 28. Picture 7 is at 0.2333 s, which falls in
            // source frame 5 at 25 a second (0.20 to 0.24) and on frame 14 at 60. The small
            // addition to the time keeps rounding from landing just before a frame's start.
            if (n % 7 == 0) {
                int w = 0, h = 0;
                EXPECT_GE(fixtures::psnr(*rec.sample, fixtures::referenceFrame(clip, double(n) / 30 + 2e-5, &w, &h)),
                          40.0)
                    << n;
            }
            ++n;
        }
        EXPECT_EQ(n, 30); // one second, duplicated or dropped to 30
        KerboVESampleRecord sound;
        EXPECT_FALSE(player->NextAudioSample(&sound)); // video only
    }
}

TEST(SinglePlayer, SoundOnlyAndPicturesEndingBeforeTheSound)
{
    {
        auto player = newPlayer();
        auto option = optionFor(fixtures::soundOnly(), 0, 0, 20);
        ASSERT_TRUE(player->Open(option.get()));
        KerboVESampleRecord rec;
        EXPECT_FALSE(player->NextVideoSample(&rec));
        // Counts sample frames of four bytes. Each block must start exactly where the one before
        // ended, so a gap or overlap of a single frame fails; rounding only removes the error of
        // the time in seconds.
        int64_t next = 0;
        while (player->NextAudioSample(&rec)) {
            EXPECT_EQ(rec.sample->GetKind(), SampleKind::Audio);
            EXPECT_EQ(std::llround(rec.time * 44100), next);
            next += rec.sample->GetLength() / 4;
        }
        EXPECT_NEAR(double(next) / 44100, 2.0, 0.05);
    }
    {
        auto player = newPlayer();
        auto option = optionFor(pictureShorterThanSound(), 160, 120, 30);
        ASSERT_TRUE(player->Open(option.get()));
        KerboVESampleRecord rec;
        double lastPicture = -1;
        while (player->NextVideoSample(&rec))
            lastPicture = rec.time;
        // One second at 30 gives pictures 0 to 29, so the last is at 29/30: the pictures end with
        // their own stream and are not held on until the sound ends.
        EXPECT_NEAR(lastPicture, 29.0 / 30, 1e-9);
        double lastSound = -1;
        // A block's time is its start, so its length in seconds, at 44100 frames of four bytes, is
        // added to get where the sound ends.
        while (player->NextAudioSample(&rec))
            lastSound = rec.time + double(rec.sample->GetLength()) / (44100 * 4);
        EXPECT_NEAR(lastSound, 2.0, 0.05);
    }
    {
        // A selector of 2 plays the sound only; a file without the
        // selected stream does not open.
        auto player = newPlayer();
        auto soundOnly = optionFor(pictureShorterThanSound(), 160, 120, 30, 2);
        ASSERT_TRUE(player->Open(soundOnly.get()));
        KerboVESampleRecord rec;
        EXPECT_FALSE(player->NextVideoSample(&rec));
        EXPECT_TRUE(player->NextAudioSample(&rec));
        auto noSound = optionFor(clipAt(25), 160, 120, 30, 2);
        EXPECT_FALSE(player->Open(noSound.get()));
        auto missing = optionFor(QStringLiteral("/nonexistent/file.mp4"), 160, 120, 30);
        EXPECT_FALSE(player->Open(missing.get()));
        // The player had a file with sound open before the two failed opens; none of it may still
        // be delivered.
        EXPECT_FALSE(player->NextAudioSample(&rec));
    }
}

TEST(SinglePlayer, StreamsThatStartLateEndLate)
{
    // Each stream ends at its start offset plus its length, on the file's
    // common time: neither stops a second early.
    struct EndCase {
        const char* name;
        QString (*clip)();
    };
    for (const EndCase& c : {EndCase{"picture late", pictureStartingLate}, EndCase{"sound late", soundStartingLate}}) {
        SCOPED_TRACE(c.name);
        const QString clip = c.clip();
        auto player = newPlayer();
        auto option = optionFor(clip, 160, 120, 30);
        ASSERT_TRUE(player->Open(option.get()));
        KerboVESampleRecord rec;
        double lastPicture = -1;
        while (player->NextVideoSample(&rec))
            lastPicture = rec.time;
        // The last picture starts one frame before the end, at 59/30 = 1.967 s, which the
        // tolerance admits. Pictures that stopped at their stream's bare length of one second
        // would not pass.
        EXPECT_NEAR(lastPicture, 2.0, 0.05);
        double lastSound = -1;
        while (player->NextAudioSample(&rec))
            lastSound = rec.time + double(rec.sample->GetLength()) / (44100 * 4);
        EXPECT_NEAR(lastSound, 2.0, 0.06);
    }
    // The late picture's last frame is one of the source's last, not its
    // first held over: the same pictures, encoded alike without the offset,
    // are the reference.
    auto player = newPlayer();
    auto option = optionFor(pictureStartingLate(), 160, 120, 30, 1);
    ASSERT_TRUE(player->Open(option.get()));
    // The delayed pictures end at 1 + 1 = 2 s, so what is shown here should come from the end of
    // the source.
    ASSERT_TRUE(player->Seek(2.0));
    KerboVESampleRecord rec;
    ASSERT_TRUE(player->NextVideoSample(&rec));
    int best = -1, w = 0, h = 0;
    double bestPsnr = 0;
    // Finds which of the 25 source frames the picture resembles most; the index is the source
    // frame's number.
    for (int i = 0; i < 25; ++i) {
        const double p = fixtures::psnr(*rec.sample, fixtures::referenceFrame(pictureShorterThanSound(), i / 25.0 + 2e-5, &w, &h));
        if (p > bestPsnr)
            best = i, bestPsnr = p;
    }
    // Frames 22 to 24 count as the end of the source; its first frame held over would give a best
    // match near 0.
    EXPECT_GE(best, 22);
    // Some frame always scores best, even against an unrelated picture, so the match must also be
    // a good one.
    EXPECT_GE(bestPsnr, 30.0);
}

TEST(SinglePlayer, SeeksToTheLastFrameAndBothStreamsFromTwoThreads)
{
    const QString clip = fixtures::cfrWithSound(); // 2 s at 25
    auto player = newPlayer();
    auto option = optionFor(clip, 160, 120, 30);
    ASSERT_TRUE(player->Open(option.get()));
    // Two seconds at 30 make pictures 0 to 59; this is the start of the last one, after which the
    // next fetch must fail.
    const double last = 59.0 / 30;
    ASSERT_TRUE(player->Seek(last));
    KerboVESampleRecord rec;
    ASSERT_TRUE(player->NextVideoSample(&rec));
    EXPECT_EQ(rec.time, last);
    int w = 0, h = 0;
    EXPECT_GE(fixtures::psnr(*rec.sample, fixtures::referenceFrame(clip, last + 2e-5, &w, &h)), 40.0);
    EXPECT_FALSE(player->NextVideoSample(&rec));
    EXPECT_FALSE(player->Seek(2.5));
    EXPECT_FALSE(player->Seek(-1));

    // The pictures have run out and two seeks were refused; this one must bring both streams back
    // to the start, or the threads would not count all 60 pictures.
    ASSERT_TRUE(player->Seek(0));
    // Both threads add to the order count, so it is atomic; the totals are checked only after the
    // joins.
    std::atomic<int> pictures{0}, blocks{0}, order{0};
    std::thread video([&] {
        KerboVESampleRecord r;
        double prev = -1;
        while (player->NextVideoSample(&r)) {
            if (r.time <= prev)
                ++order;
            prev = r.time;
            ++pictures;
        }
    });
    std::thread sound([&] {
        KerboVESampleRecord r;
        double prev = -1;
        while (player->NextAudioSample(&r)) {
            if (r.time <= prev)
                ++order;
            prev = r.time;
            ++blocks;
        }
    });
    video.join();
    sound.join();
    EXPECT_EQ(pictures.load(), 60);
    EXPECT_GT(blocks.load(), 40);
    EXPECT_EQ(order.load(), 0);
}

TEST(SinglePlayer, HoverPreviewEndsLoopsStopsAndOpensAgain)
{
    auto player = newPlayer();
    // The limit of 2.4 s cuts the four-second clip to 2.4 x 30 = 72 pictures, the last at 71/30 =
    // 2.367 s.
    auto option = optionFor(fourSeconds(), 96, 72, 30, 1, 0, 2.4);
    ASSERT_TRUE(player->Open(option.get()));
    KerboVESampleRecord rec;
    int n = 0;
    while (player->NextVideoSample(&rec)) {
        EXPECT_EQ(rec.sample->GetWidth(), 96);
        EXPECT_EQ(rec.sample->GetHeight(), 72);
        EXPECT_LT(rec.time, 2.4);
        ++n;
    }
    EXPECT_EQ(n, 72);
    ASSERT_TRUE(player->Seek(0)); // loop
    ASSERT_TRUE(player->NextVideoSample(&rec));
    EXPECT_EQ(rec.time, 0.0);
    // A second reference, held apart from the record that later fetches write to.
    KerboVERef<KerboVEMediaSample> kept = rec.sample;

    player->Stop();
    EXPECT_FALSE(player->NextVideoSample(&rec));
    EXPECT_EQ(kept->GetWidth(), 96); // what the caller kept outlives the stop
    auto other = optionFor(clipAt(25), 64, 48, 30, 1, 0, 2.4);
    ASSERT_TRUE(player->Open(other.get()));
    ASSERT_TRUE(player->NextVideoSample(&rec));
    EXPECT_EQ(rec.sample->GetWidth(), 64);
    auto missing = optionFor(QStringLiteral("/nonexistent/file.mp4"), 64, 48, 30, 1, 0, 2.4);
    EXPECT_FALSE(player->Open(missing.get()));

    // Two threads driving one preview player: open, next, seek and stop
    // in any order leave it sound.
    auto first = optionFor(fourSeconds(), 96, 72, 30, 1, 0, 2.4);
    auto second = optionFor(clipAt(25), 64, 48, 30, 1, 0, 2.4);
    // Results of open, seek and stop are ignored because the other thread may replace or stop the
    // file between any two calls. A fetched picture may therefore belong to either option, and
    // only a width that is neither 96 nor 64 is wrong. The options are owned outside and outlive
    // both threads.
    auto drive = [&](KerboVESinglePlayOption* o) {
        KerboVESampleRecord r;
        for (int i = 0; i < 15; ++i) {
            player->Open(o);
            for (int k = 0; k < 4; ++k)
                if (player->NextVideoSample(&r) && r.sample && r.sample->GetWidth() != 96 && r.sample->GetWidth() != 64)
                    ADD_FAILURE() << "a picture of neither size";
            player->Seek(0);
            if (i % 3 == 0)
                player->Stop();
        }
    };
    std::thread a(drive, first.get());
    std::thread b(drive, second.get());
    a.join();
    b.join();
}

TEST(SinglePlayer, StopInterruptsAReadThatStoppedAnswering)
{
    // The fast start flag puts the index at the front, so the file opens from its first half. With
    // a keyframe interval as long as the clip's 120 frames, reaching a late picture means reading
    // on from the start, past the half where the server stalls.
    const QString clip = fixtures::make("singlefaststart.mp4",
                                        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=4", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-g", "120", "-pix_fmt", "yuv420p",
                                         "-movflags", "+faststart"});
    playerfixtures::StallingServer server(clip, QFileInfo(clip).size() / 2);
    auto player = newPlayer();
    auto option = optionFor(server.url(), 640, 360, 30, 1);
    ASSERT_TRUE(player->Open(option.get()));
    // This runs on the test's own thread with nobody to stop it, so the seek must return without
    // waiting for the stalled data. At 30 a second it aims at picture 117 of 120.
    ASSERT_TRUE(player->Seek(3.9));
    // Stays -1 until the fetch returns, then 0 for no picture or 1 for a picture.
    std::atomic<int> result{-1};
    std::thread fetch([&] {
        KerboVESampleRecord rec;
        result = player->NextVideoSample(&rec) ? 1 : 0;
    });
    // The stop must not come before the read is blocked; otherwise the fetch could fail without
    // any read having been interrupted.
    ASSERT_TRUE(server.waitForStall(60));
    // The server never answers again: the fetch ends only because the stop
    // interrupted it (how soon is a matter of the machine's load).
    player->Stop();
    fetch.join();
    EXPECT_EQ(result.load(), 0);
    // The player is free for another file.
    auto other = optionFor(clipAt(25), 64, 48, 30, 1);
    ASSERT_TRUE(player->Open(other.get()));
    KerboVESampleRecord rec;
    EXPECT_TRUE(player->NextVideoSample(&rec));
}
