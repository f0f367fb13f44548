// Opening media: quick and full information, tags and first frames.
#include "MediaFixtures.h"

#include "engine/IKerboVideoEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KerboVE;
using fixtures::u16;

namespace {

// Opens fixture clips through the engine and checks the stream facts, first frames and tags it
// reports against known values or against ffmpeg's own decode. The tests take the engine from
// engine() and wrap what they open in a KerboVERef, so a failed open shows as an empty ref. The
// stream and frame pointers read from an info stay plain and are used only while that info is
// held. One test stands apart from the engine and feeds stated facts directly to checkStatedFacts;
// the last one returns to this fixture and shows the same refusal with a real file.
class MediaInfoTest : public ::testing::Test {
protected:
    // Runs after every test of the fixture, also after one that a failed ASSERT cut short, so no
    // test inherits the engine of the one before.
    void TearDown() override { ShutdownKerboVedioEngine(); }
    // Asked for at each use instead of being kept in a member, since TearDown shuts the engine
    // down between tests.
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Application); }
    KerboVERef<KerboVEMediaInfo> open(const QString& path, bool full)
    {
        // adopt takes over the reference that OpenMediaInfo returns, so the tests never call
        // Release themselves.
        return KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(path), full));
    }
};

TEST_F(MediaInfoTest, QuickAndFullDescribeVideoAndSound)
{
    const QString path = fixtures::cfrWithSound();
    ASSERT_FALSE(path.isEmpty());
    for (bool full : {false, true}) {
        KerboVERef<KerboVEMediaInfo> info = open(path, full);
        ASSERT_TRUE(info) << full;
        KerboVEMediaVideoStream* v = info->GetVideoStream();
        ASSERT_NE(v, nullptr);
        // The slack of 0.1 s is two and a half frames at 25 fps; AAC sound comes in blocks of 1024
        // samples, about 23 ms here, so its length need not be exactly 2 s either.
        EXPECT_NEAR(v->GetDuration(), 2.0, 0.1);
        EXPECT_EQ(v->GetWidth(), 160);
        EXPECT_EQ(v->GetHeight(), 120);
        EXPECT_NEAR(v->GetFrameRate(), 25.0, 0.01);
        EXPECT_EQ(v->GetCodecName(), u"H264");
        EXPECT_GT(v->GetBitRate(), 0);
        EXPECT_EQ(v->GetRotation(), 0);
        KerboVEMediaAudioStream* a = info->GetAudioStream();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetChannels(), 2);
        EXPECT_EQ(a->GetSampleRate(), 44100);
        EXPECT_EQ(a->GetCodecName(), u"AAC");
        EXPECT_NEAR(a->GetDuration(), 2.0, 0.1);
        EXPECT_NEAR(info->GetDuration(), 2.0, 0.1);
        EXPECT_NE(info->GetContainerName().find(u"mp4"), std::u16string::npos);
    }
}

TEST_F(MediaInfoTest, FirstFrameIsBottomUpBgraOfTheFirstPicture)
{
    const QString path = fixtures::cfrWithSound();
    KerboVERef<KerboVEMediaInfo> info = open(path, true);
    ASSERT_TRUE(info);
    const KerboVEVideoFrame* f = info->GetVideoStream()->GetFirstFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetWidth(), 160);
    EXPECT_EQ(f->GetHeight(), 120);
    EXPECT_EQ(f->GetBitsPerPixel(), 32);
    // At least 640 bytes, not exactly: rows may be padded, so the loop below steps through the
    // frame by its stride.
    EXPECT_GE(f->GetStride(), 160 * 4);
    EXPECT_EQ(info->GetVideoStream()->GetFirstFrame(), f); // owned by the stream, made once

    int w = 0, h = 0;
    const std::vector<uint8_t> ref = fixtures::referenceFrame(path, 0.0, &w, &h);
    // Must stop the test on a mismatch, because the loop indexes ref without further checks; a
    // failed reference decode gives an empty vector and ends here.
    ASSERT_EQ(ref.size(), size_t(160 * 120 * 4));
    // Memory row 0 is the picture's bottom row.
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            if (x % 4 != 3) {
                // Row y of the top-down reference is compared with row h - 1 - y in memory, so y =
                // 0 reads row 119. The reference has no padding, hence its step of w * 4. Every
                // fourth byte, the alpha, is left out.
                const double d = double(f->GetData()[size_t(h - 1 - y) * f->GetStride() + x]) - ref[size_t(y) * w * 4 + x];
                sum += d * d;
            }
    // Averaged over the three colour bytes of each pixel, 57600 values; the bound of 2.0 is a PSNR
    // of about 45 dB.
    const double mse = sum / (w * h * 3.0);
    EXPECT_LT(mse, 2.0);
}

TEST_F(MediaInfoTest, FirstFrameFromTheProbesOwnOpenIsFittedIntoTheBox)
{
    const QString path = fixtures::cfrWithSound();
    const uint64_t before = MediaFilesOpened();
    // Starts as a failure so that the None expected below has to be written by the call.
    MediaOpenFailure::Enum why = MediaOpenFailure::Damaged;
    KerboVERef<KerboVEMediaInfo> info =
        KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfoWithFirstFrame(u16(path), false, 80, 80, &why));
    ASSERT_TRUE(info);
    EXPECT_EQ(why, MediaOpenFailure::None);
    KerboVEMediaVideoStream* v = info->GetVideoStream();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetWidth(), 160); // the stream's own size is still told
    const KerboVEVideoFrame* f = v->GetFirstFrame();
    ASSERT_NE(f, nullptr);
    // The picture keeps its shape in the 80x80 box: 160x120 is halved by its wider side, giving
    // 80x60.
    EXPECT_EQ(f->GetWidth(), 80);
    EXPECT_EQ(f->GetHeight(), 60);
    // Counted after GetFirstFrame, so a second open made to fetch the picture would show, and
    // before GetVideoFrame below, whose own file access must not count.
    EXPECT_EQ(MediaFilesOpened() - before, 1u);
    ASSERT_NE(info->GetAudioStream(), nullptr); // the sound is described all the same
    EXPECT_EQ(info->GetAudioStream()->GetSampleRate(), 44100);

    // The same picture as the engine's frame of the file at 0 in that box
    // (shrunk the cheap way of previews, so not to the byte).
    int bw = 80, bh = 80;
    auto frame = KerboVERef<KerboVEMediaSample>::adopt(
        engine()->GetVideoFrame(u16(path), 0.0, PixelFormat::BGRA32, &bw, &bh));
    ASSERT_TRUE(frame);
    ASSERT_EQ(bw, 80);
    ASSERT_EQ(bh, 60);
    double sum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            for (int c = 0; c < 3; ++c) {
                // Both pictures are read at the same y, each by its own stride, so they have to
                // agree in row order as well as in content.
                const double d = double(frame->GetBuffer()[size_t(y) * frame->GetStride() + x * 4 + c])
                               - f->GetData()[size_t(y) * f->GetStride() + x * 4 + c];
                sum += d * d;
            }
    const double mse = sum / (80 * 60 * 3);
    // Identical pictures give an error of zero, which would divide by zero, so they count as 99
    // dB. The limit of 30 dB allows a mean squared error of about 65.
    EXPECT_GT(mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, 30.0);

    // A file that does not open says why, as the plain open does.
    info = KerboVERef<KerboVEMediaInfo>::adopt(
        engine()->OpenMediaInfoWithFirstFrame(u16(fixtures::notMedia()), false, 80, 80, &why));
    EXPECT_FALSE(info);
    // why still held None from the first call, so this value comes from the failed open.
    EXPECT_EQ(why, MediaOpenFailure::NotMedia);
}

TEST_F(MediaInfoTest, KindsOfFiles)
{
    struct Case {
        QString path;
        // firstFrame is looked at only when there is a video stream, and it is expected in all
        // three modes: a quick open without a box must still give a picture.
        bool opens, video, audio, firstFrame;
    };
    const Case cases[] = {
        {fixtures::soundOnly(), true, false, true, false},
        {fixtures::stillPicture(), true, true, false, true},
        {fixtures::animatedGif(), true, true, false, true},
        {fixtures::veryShort(), true, true, false, true},
        {fixtures::vfr(), true, true, false, true},
        {fixtures::notMedia(), false, false, false, false},
        {fixtures::folder() + "/missing.mp4", false, false, false, false},
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1, 2}) {
            // Quick, full, and quick with the first frame from the same open.
            const bool full = mode == 1;
            KerboVERef<KerboVEMediaInfo> info =
                mode == 2 ? KerboVERef<KerboVEMediaInfo>::adopt(
                                engine()->OpenMediaInfoWithFirstFrame(u16(c.path), false, 120, 70))
                          : open(c.path, full);
            // A file that should not open passes this check with an empty info, and the next line
            // then skips the stream checks.
            ASSERT_EQ(bool(info), c.opens) << c.path.toStdString();
            if (!info)
                continue;
            EXPECT_EQ(info->GetVideoStream() != nullptr, c.video) << c.path.toStdString();
            EXPECT_EQ(info->GetAudioStream() != nullptr, c.audio) << c.path.toStdString();
            if (info->GetVideoStream()) {
                EXPECT_EQ(info->GetVideoStream()->GetFirstFrame() != nullptr, c.firstFrame) << c.path.toStdString();
            }
        }
    }
}

TEST_F(MediaInfoTest, TruncatedFiles)
{
    // Cut in half, an mp4 whose index stands at the end has no index left:
    // it is not media, and no frame comes from it.  One whose index stands
    // first still describes the whole video; the pictures before the cut
    // decode as they are, and a time past the cut gets at most a picture
    // of the file from before that time, never a made-up one.
    for (bool full : {false, true}) {
        EXPECT_FALSE(open(fixtures::truncated(), full)) << full;
        KerboVERef<KerboVEMediaInfo> info = open(fixtures::truncatedIndexFirst(), full);
        ASSERT_TRUE(info) << full;
        KerboVEMediaVideoStream* v = info->GetVideoStream();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetWidth(), 160);
        EXPECT_EQ(v->GetHeight(), 120);
        EXPECT_NEAR(v->GetDuration(), 2.0, 0.1);
        EXPECT_NE(v->GetFirstFrame(), nullptr);
    }
    const QString whole = fixtures::cfrWithSound();
    auto frameAt = [&](const QString& path, double t) {
        // Set afresh on each call, as GetVideoFrame may change the size it is given.
        int w = 160, h = 120;
        return KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(path), t, PixelFormat::BGRA32, &w, &h));
    };
    auto reference = [&](double t) {
        int w = 0, h = 0;
        return fixtures::referenceFrame(whole, t, &w, &h);
    };
    for (double t : {0.0, 0.2, 0.6, 1.0, 1.5, 1.9}) {
        EXPECT_FALSE(frameAt(fixtures::truncated(), t)) << t;
        KerboVERef<KerboVEMediaSample> s = frameAt(fixtures::truncatedIndexFirst(), t);
        // Of the times tried, 0.0, 0.2 and 0.6 must give the right picture; from 1.0 on, no
        // picture at all is also accepted.
        if (t < 0.7) {
            ASSERT_TRUE(s) << t;
            EXPECT_GT(fixtures::psnr(*s, reference(t)), 40.0) << t;
        } else if (s) {
            // Tries the whole video's frames from the start up to t and stops at the first match.
            // For t = 1.9 that is frames 0 to 47, as frame 48 stands at 1.92. The 1e-9 keeps a
            // frame exactly at t from being lost to rounding.
            bool earlier = false;
            for (int frame = 0; !earlier && frame / 25.0 <= t + 1e-9; ++frame)
                earlier = fixtures::psnr(*s, reference(frame / 25.0)) > 40.0;
            EXPECT_TRUE(earlier) << t;
        }
    }
}

TEST_F(MediaInfoTest, RotationFromTheTag)
{
    const QString path = fixtures::rotated90();
    KerboVERef<KerboVEMediaInfo> info = open(path, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetVideoStream()->GetRotation(), 90);
    // Width and height stay those of the stored picture.
    EXPECT_EQ(info->GetVideoStream()->GetWidth(), 160);
    char16_t buf[255] = {};
    ASSERT_TRUE(engine()->GetMetadata(u16(path), u"rotate", buf, 255));
    EXPECT_EQ(std::u16string(buf), u"90");

    char16_t none[255] = {};
    EXPECT_FALSE(engine()->GetMetadata(u16(fixtures::cfrWithSound()), u"rotate", none, 255));
    // The buffer was zeroed beforehand, so a missing tag must leave it reading as an empty string.
    EXPECT_EQ(none[0], 0);
    EXPECT_FALSE(engine()->GetMetadata(u16(fixtures::notMedia()), u"rotate", none, 255));
}

TEST_F(MediaInfoTest, ContainerTagsAndTheBufferBound)
{
    const QString path = fixtures::make("tagged.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=0.2",
                                                       "-c:v", "libx264", "-preset", "ultrafast", "-metadata",
                                                       "title=A rather long title for a tiny clip"});
    char16_t buf[255] = {};
    // The file was tagged "title", so this finds the key whatever its case.
    ASSERT_TRUE(engine()->GetMetadata(u16(path), u"TITLE", buf, 255));
    EXPECT_EQ(std::u16string(buf), u"A rather long title for a tiny clip");
    // Left unset on purpose of the check below: the terminator has to come from the call. Eight
    // units hold seven characters and the zero, "A rathe", and a shortened value still counts as
    // found.
    char16_t small[8];
    ASSERT_TRUE(engine()->GetMetadata(u16(path), u"title", small, 8));
    EXPECT_EQ(std::u16string(small), u"A rathe");
    EXPECT_FALSE(engine()->GetMetadata(u16(path), u"no-such-tag", buf, 255));
}

} // namespace

#include "engine/MediaInfoReader.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace {

// Every fact the probe hands out is checked in one place: what is not
// stated stays unknown, what cannot be so becomes unknown and is named.
TEST(MediaFacts, ImpossibleFactsBecomeUnknownAndAreNamed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const auto video = [](double duration, int64_t w, int64_t h, double fps) {
        // Fields not set here keep their defaults, which the "nothing stated" case shows are taken
        // as unstated, not refused.
        StatedFacts s;
        s.duration = duration;
        s.width = w;
        s.height = h;
        s.frameRate = fps;
        return s;
    };
    const auto sound = [](int64_t rate, int64_t channels, int64_t bitRate) {
        StatedFacts s;
        s.duration = 2;
        s.sampleRate = rate;
        s.channels = channels;
        s.bitRate = bitRate;
        return s;
    };
    const struct {
        const char* what;
        StatedFacts stated;
        // Compared for equality, so a case must name exactly this fact and no other. Some values
        // guard against narrowing to 32 bits: 4294967280 has the bits of -16, and 1 << 40 would
        // become 0 and pass for unstated.
        uint32_t refused;
    } cases[] = {
        {"a good video", video(2, 1920, 1080, 29.97), RefusedFact::None},
        {"nothing stated", StatedFacts{}, RefusedFact::None},
        {"a negative width", video(2, -16, 16, 25), RefusedFact::PictureSize},
        {"one side only", video(2, 64, 0, 25), RefusedFact::PictureSize},
        {"too wide", video(2, 40000, 16, 25), RefusedFact::PictureSize},
        {"too many pixels", video(2, 30000, 30000, 25), RefusedFact::PictureSize},
        {"a million frames a second", video(2, 64, 48, 1e6), RefusedFact::FrameRate},
        {"a rate that is no number", video(2, 64, 48, nan), RefusedFact::FrameRate},
        {"a negative rate", video(2, 64, 48, -25), RefusedFact::FrameRate},
        {"a negative length", video(-5, 64, 48, 25), RefusedFact::Duration},
        {"an endless length", video(inf, 64, 48, 25), RefusedFact::Duration},
        {"a length of ages", video(1e12, 64, 48, 25), RefusedFact::Duration},
        {"good sound", sound(96000, 2, 1411200), RefusedFact::None},
        {"a negative sample rate", sound(-16, 2, 0), RefusedFact::SampleRate},
        {"a sample rate of 4 GHz", sound(4294967280, 2, 0), RefusedFact::SampleRate},
        {"no channels stated", sound(44100, 0, 0), RefusedFact::None},
        {"negative channels", sound(44100, -2, 0), RefusedFact::Channels},
        {"a thousand channels", sound(44100, 1000, 0), RefusedFact::Channels},
        {"a negative bit rate", sound(44100, 2, -5), RefusedFact::BitRate},
        {"a bit rate past 32 bits", sound(44100, 2, int64_t(1) << 40), RefusedFact::BitRate},
    };
    for (const auto& c : cases) {
        const CheckedFacts f = checkStatedFacts(c.stated);
        EXPECT_EQ(f.refused, c.refused) << c.what;
        // Whatever comes out is known and possible, or unknown.
        EXPECT_TRUE(f.duration == kUnknownDuration || (f.duration > 0 && f.duration <= kMaxMediaDuration)) << c.what;
        EXPECT_TRUE(f.frameRate == 0 || (f.frameRate > 0 && f.frameRate <= kMaxFrameRate)) << c.what;
        EXPECT_GE(f.width, 0) << c.what;
        // A size is known as a whole or not at all: 64x0 must come out as 0x0.
        EXPECT_EQ(f.width == 0, f.height == 0) << c.what;
        EXPECT_GE(f.sampleRate, 0) << c.what;
        EXPECT_GE(f.channels, 0) << c.what;
        EXPECT_GE(f.bitRate, 0) << c.what;
        // Facts that pass must come through unchanged, 29.97 to the last bit.
        if (c.refused == RefusedFact::None) {
            EXPECT_EQ(f.width, c.stated.width) << c.what;
            EXPECT_EQ(f.sampleRate, c.stated.sampleRate) << c.what;
            EXPECT_EQ(f.frameRate, c.stated.frameRate) << c.what;
        }
    }
}

// A file whose header states an impossible rate: the probe hands out no
// rate and says why.
TEST_F(MediaInfoTest, AHeaderOfImpossibleValuesGivesUnknownFacts)
{
    const QString path = fixtures::folder() + "/two million fps.y4m";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One 16x16 frame in 4:2:0 takes 256 bytes of luma and two chroma planes of 64, which makes
    // the 384 bytes written.
    f.write("YUV4MPEG2 W16 H16 F2000000:1 C420jpeg\nFRAME\n" + QByteArray(384, '\0'));
    // Closing flushes the buffered bytes to disk before the probe opens the file.
    f.close();
    for (bool full : {false, true}) {
        KerboVERef<KerboVEMediaInfo> i = open(path, full);
        // One impossible fact must not cost the file: it still opens, and the width is still told.
        ASSERT_TRUE(i);
        ASSERT_NE(i->GetVideoStream(), nullptr);
        EXPECT_EQ(i->GetVideoStream()->GetFrameRate(), 0.0);
        EXPECT_EQ(i->GetVideoStream()->GetWidth(), 16);
        // Tests just the rate's bit, so other refused facts would not fail this line.
        EXPECT_TRUE(i->GetRefusedFacts() & RefusedFact::FrameRate) << i->GetRefusedFacts();
    }
    // The counterpart: an ordinary clip must have nothing refused, so the flag above is not simply
    // always set.
    KerboVERef<KerboVEMediaInfo> good = open(fixtures::cfrWithSound(), true);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->GetRefusedFacts(), RefusedFact::None);
}

} // namespace
