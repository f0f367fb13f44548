// Media that is legal but unusual: single pictures, transport streams,
// streams that start apart, alpha, variable rates, pictures under a video
// name.
#include "MediaFixtures.h"

#include "engine/AudioReader.h"
#include "engine/FfmpegSupport.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/MediaInfoReader.h"

#include <gtest/gtest.h>

#include <QFile>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace KerboVE;
using fixtures::u16;

namespace {

class AwkwardMediaTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Preview); }
    KerboVERef<KerboVEMediaSample> frame(const QString& path, double t)
    {
        int w = 0, h = 0;
        return KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(path), t, PixelFormat::BGRA32, &w, &h));
    }
    KerboVERef<KerboVEMediaInfo> info(const QString& path, bool full = true)
    {
        return KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(path), full));
    }
};

QString jpegStill()
{
    return fixtures::make("still.jpg", {"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1"});
}

// A JPEG picture under a video file's name (the picture demuxer reads it
// by its content and knows no duration).
QString pictureNamedMp4()
{
    return fixtures::make("picture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1", "-c:v",
                                          "mjpeg", "-f", "image2"});
}

// A display matrix between right angles (an editor's or a gimbal's slight
// turn) is drawn as the nearest right angle, so that the picture keeps its
// aspect: a turn the sizes are not swapped for would stretch it.
TEST(DisplayMatrix, TurnsBetweenRightAnglesAreReadAsTheNearestOne)
{
    const struct {
        double read;   // the matrix's angle as av_display_rotation_get (and ffprobe) read it
        int clockwise; // the turn drawn
    } cases[] = {{0, 0}, {-90, 90}, {90, 270}, {-180, 180}, {-30, 0}, {-80, 90}, {-100, 90}, {-170, 180}, {30, 0},
                 {100, 270}, {-44, 0}, {-46, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        AVFormatContext* format = avformat_alloc_context();
        ASSERT_TRUE(format);
        AVStream* stream = avformat_new_stream(format, nullptr);
        ASSERT_TRUE(stream);
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        ASSERT_TRUE(matrix);
        // The setter and the getter count the angle opposite ways.
        av_display_rotation_set(matrix, -c.read);
        ASSERT_NEAR(av_display_rotation_get(matrix), c.read, 1e-3);
        EXPECT_EQ(ff::streamRotation(stream), c.clockwise);
        avformat_free_context(format);
    }
}

TEST_F(AwkwardMediaTest, SinglePicturesDecodeAtEveryTime)
{
    for (const QString& path : {jpegStill(), fixtures::stillPicture(), pictureNamedMp4()}) {
        ASSERT_FALSE(path.isEmpty());
        int w = 0, h = 0;
        const std::vector<uint8_t> ref = fixtures::referenceFrame(path, 0.0, &w, &h);
        // Later times first: a decoder that was never read must not seek
        // itself to the end.
        for (double t : {3.0, 0.0, 1e-7, 0.5, 10.0, 0.0}) {
            KerboVERef<KerboVEMediaSample> s = frame(path, t);
            ASSERT_TRUE(s) << path.toStdString() << " at " << t;
            EXPECT_GT(fixtures::psnr(*s, ref), 40.0) << path.toStdString() << " at " << t;
        }
        ShutdownKerboVedioEngine(); // a fresh decoder for the next file and the first-frame probe
        KerboVERef<KerboVEMediaInfo> probed = info(path);
        ASSERT_TRUE(probed) << path.toStdString();
        if (KerboVEMediaVideoStream* v = probed->GetVideoStream()) {
            EXPECT_NE(v->GetFirstFrame(), nullptr) << path.toStdString();
        }
    }
}

// Transport streams start late (1.4 s in) and key frames are far apart:
// seeking to a time lands after the frame shown there.
TEST_F(AwkwardMediaTest, TransportStreamsNeverShowALaterFrame)
{
    const QString path = fixtures::make(
        "start.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v", "libx264", "-preset",
                     "ultrafast", "-g", "50", "-bf", "2", "-pix_fmt", "yuv420p", "-f", "mpegts"});
    ASSERT_FALSE(path.isEmpty());
    for (double t : {0.0, 0.2, 0.48, 0.04, 1.96, 1.0, 0.0, 2.5, 0.6}) {
        ShutdownKerboVedioEngine(); // every time a fresh decoder, so each one seeks
        KerboVERef<KerboVEMediaSample> s = frame(path, t + 1e-7);
        ASSERT_TRUE(s) << t;
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t + 1e-7, &w, &h)), 45.0) << "at " << t;
    }
}

// The first sample louder than a whisper, in seconds.
double firstSound(const QString& path)
{
    AudioReader r;
    std::string why;
    if (!r.open(u16(path), 44100, 2, &why))
        return -1;
    std::vector<float> all;
    while (r.read(4096, &all) > 0) {
    }
    for (size_t i = 0; i < all.size(); ++i)
        if (std::fabs(all[i]) > 0.1f)
            return double(i / 2) / 44100.0;
    return -1;
}

// Both readers count from the file's common start, the earliest stream's.
TEST_F(AwkwardMediaTest, SoundAndPictureKeepTheirOffset)
{
    const QString lateSound = fixtures::make(
        "late-sound.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-itsoffset", "0.48", "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.5", "-c:v", "libx264",
                           "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(lateSound.isEmpty());
    EXPECT_NEAR(firstSound(lateSound), 0.48, 0.03);

    const QString latePicture = fixtures::make(
        "late-picture.mkv", {"-itsoffset", "0.48", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(latePicture.isEmpty());
    EXPECT_NEAR(firstSound(latePicture), 0.0, 0.03);
    // The picture at 1.0 in the file is the clip's frame 0.52 into the
    // picture stream (the reference counts from the picture's first frame).
    for (double t : {1.0, 0.6, 1.8}) {
        KerboVERef<KerboVEMediaSample> s = frame(latePicture, t + 1e-7);
        ASSERT_TRUE(s) << t;
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(latePicture, t - 0.48 + 1e-7, &w, &h)), 45.0) << t;
    }
}

// A picture that starts a second after its sound: the file lasts until
// its last stream ends, whichever began first, and the first frame stands
// in for the times before it.
TEST_F(AwkwardMediaTest, StreamsThatStartApartSpanTheirUnion)
{
    // (MP4 keeps the lead as an empty edit, which its reader does not show
    // as a later start: it is no case of this.)
    for (const char* name : {"picture-after-sound.mkv", "picture-after-sound.ts"}) {
        const QString path = fixtures::make(
            name, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-itsoffset", "1", "-f",
                   "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-map", "1:v", "-map", "0:a", "-c:v",
                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
        ASSERT_FALSE(path.isEmpty());
        KerboVERef<KerboVEMediaInfo> i = info(path);
        ASSERT_TRUE(i);
        const MediaFacts facts = describeMedia(*i);
        ASSERT_TRUE(facts.hasVideo && facts.hasAudio) << name;
        EXPECT_NEAR(facts.LengthAs(true), 4.0, 0.05) << name;
        EXPECT_NEAR(i->GetVideoStream()->GetFrameRate(), 25.0, 0.01) << name;
        EXPECT_FALSE(i->GetVideoStream()->IsVariableFrameRate()) << name;
        int w = 0, h = 0;
        // Before the picture starts: its first frame; in the file's last
        // second: the picture's own last frames. The times lie within one
        // frame whether the sound's encoder delay (23 ms) moved the
        // picture's start or not.
        for (double t : {0.3, 1.515, 3.515, 3.955}) {
            KerboVERef<KerboVEMediaSample> s = frame(path, t + 1e-7);
            ASSERT_TRUE(s) << name << " at " << t;
            const double inPicture = std::max(0.0, t - 1.0);
            EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, inPicture + 1e-7, &w, &h)), 45.0)
                << name << " at " << t;
        }
    }
    // Streams that start together but end apart: the longer one counts.
    const QString longSound = fixtures::make(
        "long-sound.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", "libx264", "-preset",
                           "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    ASSERT_FALSE(longSound.isEmpty());
    KerboVERef<KerboVEMediaInfo> i = info(longSound);
    ASSERT_TRUE(i);
    EXPECT_NEAR(describeMedia(*i).LengthAs(true), 3.0, 0.05);
    // Under the sound that outlasts it, the picture's last frame stays.
    KerboVERef<KerboVEMediaSample> late = frame(longSound, 2.5);
    ASSERT_TRUE(late);
    int w = 0, h = 0;
    EXPECT_GT(fixtures::psnr(*late, fixtures::referenceFrame(longSound, 1.99, &w, &h)), 45.0);
}

TEST_F(AwkwardMediaTest, VariableRatesReportTheirAverage)
{
    // 160 frames over 10 s at uneven times, in containers that store a
    // nominal rate of 30: MP4 counts its frames, Matroska does not.
    for (const char* name : {"variable.mp4", "variable.mkv"}) {
        const QString path = fixtures::make(
            name, {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30:duration=10", "-vf",
                   "select='lt(mod(n\\,30)\\,15)+eq(mod(n\\,30)\\,20)'", "-fps_mode", "vfr", "-c:v", "libx264",
                   "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(path.isEmpty());
        const int frames =
            fixtures::streamOf(fixtures::probe(path), "video").value("nb_read_frames").toString().toInt();
        ASSERT_GT(frames, 100);
        for (bool full : {false, true}) {
            KerboVERef<KerboVEMediaInfo> i = info(path, full);
            ASSERT_TRUE(i);
            KerboVEMediaVideoStream* v = i->GetVideoStream();
            ASSERT_NE(v, nullptr);
            EXPECT_NEAR(v->GetFrameRate(), frames / v->GetDuration(), 0.3) << name << " " << frames;
            EXPECT_TRUE(v->IsVariableFrameRate()) << name;
        }
    }
    // A steady Matroska file measures its own rate, not a variable one.
    const QString steady = fixtures::make("steady.mkv", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4",
                                                         "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2",
                                                         "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(steady.isEmpty());
    KerboVERef<KerboVEMediaInfo> steadyInfo = info(steady);
    ASSERT_TRUE(steadyInfo);
    EXPECT_NEAR(steadyInfo->GetVideoStream()->GetFrameRate(), 25.0, 0.01);
    EXPECT_FALSE(steadyInfo->GetVideoStream()->IsVariableFrameRate());
    KerboVERef<KerboVEMediaInfo> constant = info(fixtures::cfrWithSound());
    ASSERT_TRUE(constant);
    EXPECT_NEAR(constant->GetVideoStream()->GetFrameRate(), 25.0, 0.01);
    EXPECT_FALSE(constant->GetVideoStream()->IsVariableFrameRate());
}

TEST_F(AwkwardMediaTest, Vp9AlphaIsDecoded)
{
    const QString path = fixtures::make(
        "alpha.webm", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5,format=yuva420p,"
                                            "geq=lum='p(X,Y)':cb='p(X,Y)':cr='p(X,Y)':a='if(lt(X,32),255,64)'",
                       "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-b:v", "0", "-crf", "20"});
    ASSERT_FALSE(path.isEmpty());
    KerboVERef<KerboVEMediaSample> s = frame(path, 0.2);
    ASSERT_TRUE(s);
    const uint8_t* row = s->Row(20);
    EXPECT_GT(row[10 * 4 + 3], 230);
    EXPECT_NEAR(row[50 * 4 + 3], 64, 12);
    KerboVERef<KerboVEMediaInfo> i = info(path);
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->GetVideoStream()->HasAlpha());
    KerboVERef<KerboVEMediaInfo> opaque = info(fixtures::cfrWithSound());
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->GetVideoStream()->HasAlpha());
}

TEST_F(AwkwardMediaTest, APictureUnderAVideoNameIsNoVideo)
{
    KerboVERef<KerboVEMediaInfo> i = info(pictureNamedMp4());
    ASSERT_TRUE(i);
    ASSERT_NE(i->GetVideoStream(), nullptr);
    EXPECT_TRUE(i->GetVideoStream()->IsStillPicture());
    EXPECT_EQ(i->GetVideoStream()->GetDuration(), kUnknownDuration);
    EXPECT_EQ(i->GetDuration(), kUnknownDuration);
    EXPECT_NE(i->GetVideoStream()->GetFirstFrame(), nullptr);
    // A picture whose demuxer gives it a length (a .jpg) keeps that length;
    // one-frame videos are videos.
    for (const QString& path : {jpegStill(), fixtures::veryShort()}) {
        KerboVERef<KerboVEMediaInfo> known = info(path);
        ASSERT_TRUE(known);
        ASSERT_NE(known->GetVideoStream(), nullptr);
        EXPECT_GT(known->GetVideoStream()->GetDuration(), 0.0) << path.toStdString();
        EXPECT_FALSE(known->GetVideoStream()->IsStillPicture()) << path.toStdString();
    }
    KerboVERef<KerboVEMediaInfo> video = info(fixtures::cfrWithSound());
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->GetVideoStream()->IsStillPicture());
    // A sound stream whose length is unknown says so rather than 0.
    const QString rawSound = fixtures::make("sound.aac", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac",
                                                          "-f", "adts"});
    KerboVERef<KerboVEMediaInfo> adts = info(rawSound);
    ASSERT_TRUE(adts);
    ASSERT_NE(adts->GetAudioStream(), nullptr);
    const double d = adts->GetAudioStream()->GetDuration();
    EXPECT_TRUE(d == kUnknownDuration || std::fabs(d - 1.0) < 0.2) << d;
}

QString emptyFile()
{
    const QString path = fixtures::folder() + "/empty.mp4";
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) ? path : QString();
}

// The file's bytes with the four at `at` replaced.
QString withBytes(const QString& from, const QString& name, qsizetype at, const char* four)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    bytes.replace(at, 4, four, 4);
    const QString path = fixtures::folder() + "/" + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// Containers are told by their content, whatever the name says, and the
// ISO family is known from its first box without the names deciding:
// look-alikes that share the box (JPEG 2000) and QuickTime files that
// begin with another box still reach their own readers.
TEST_F(AwkwardMediaTest, ContainersAreKnownByTheirContent)
{
    const QString mp4 = fixtures::cfrWithSound();
    ASSERT_FALSE(mp4.isEmpty());
    const QString source = "testsrc2=size=160x120:rate=25:duration=1";
    const struct {
        QString path;
        const char* container; // the start of the reader's name
        bool sound;
    } cases[] = {
        {mp4, "mov,", true},
        {fixtures::make("mp4-named.avi", {"-i", mp4, "-c", "copy", "-f", "mp4"}), "mov,", true},
        {fixtures::make("quicktime.mov", {"-f", "lavfi", "-i", source, "-c:v", "mpeg4"}), "mov,", false},
        {fixtures::make("matroska-named.mp4", {"-i", mp4, "-c", "copy", "-f", "matroska"}), "matroska", true},
        // The box's type changed: an unknown box first, the rest as it was.
        {withBytes(mp4, "free-first.mp4", 4, "free"), "mov,", true},
        {fixtures::make("picture.jp2", {"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1", "-c:v",
                                        "jpeg2000", "-format", "jp2", "-f", "image2"}),
         "j2k_pipe", false},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.path.isEmpty());
        KerboVERef<KerboVEMediaInfo> i = info(c.path);
        ASSERT_TRUE(i) << c.path.toStdString();
        const std::string container = ff::toUtf8(i->GetContainerName());
        EXPECT_EQ(container.rfind(c.container, 0), 0u) << c.path.toStdString() << ": " << container;
        ASSERT_NE(i->GetVideoStream(), nullptr) << c.path.toStdString();
        EXPECT_NE(i->GetVideoStream()->GetFirstFrame(), nullptr) << c.path.toStdString();
        EXPECT_EQ(i->GetAudioStream() != nullptr, c.sound) << c.path.toStdString();
    }
    // The sound of an M4A file is found as before.
    KerboVERef<KerboVEMediaInfo> sound = info(fixtures::soundOnly());
    ASSERT_TRUE(sound);
    ASSERT_NE(sound->GetAudioStream(), nullptr);
    EXPECT_NEAR(sound->GetAudioStream()->GetDuration(), 2.0, 0.1);
}

} // namespace

namespace {

TEST_F(AwkwardMediaTest, FailuresSayWhy)
{
    const struct {
        QString path;
        MediaOpenFailure::Enum why;
    } cases[] = {
        {fixtures::notMedia(), MediaOpenFailure::NotMedia},
        {emptyFile(), MediaOpenFailure::NotMedia},
        {fixtures::truncated(), MediaOpenFailure::Damaged},
        {fixtures::folder() + "/missing.mp4", MediaOpenFailure::Unreadable},
        {fixtures::folder(), MediaOpenFailure::Unreadable},
    };
    for (const auto& c : cases) {
        for (bool full : {false, true}) {
            MediaOpenFailure::Enum why = MediaOpenFailure::None;
            KerboVERef<KerboVEMediaInfo> i =
                KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(c.path), full, &why));
            EXPECT_FALSE(i) << c.path.toStdString();
            EXPECT_EQ(why, c.why) << c.path.toStdString();
        }
    }
    MediaOpenFailure::Enum why = MediaOpenFailure::Damaged;
    KerboVERef<KerboVEMediaInfo> good =
        KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(fixtures::cfrWithSound()), true, &why));
    EXPECT_TRUE(good);
    EXPECT_EQ(why, MediaOpenFailure::None);
}

// A few kilobytes of MP4 whose chunk table claims 134 million entries (a
// gigabyte of offsets, which FFmpeg would reserve before it finds the
// entries missing): refused as damaged with the reason, the block never
// taken, by every road into the engine.
TEST_F(AwkwardMediaTest, AFileAskingForAGigabyteAtOnceIsRefusedWithItsReason)
{
    QFile made(fixtures::veryShort());
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    QByteArray bytes = made.readAll();
    const qsizetype at = bytes.indexOf("stco");
    ASSERT_GT(at, 0);
    // The box's type, version and flags, then its count of entries.
    const unsigned char count[4] = {0x08, 0x00, 0x00, 0x00};
    bytes.replace(at + 8, 4, reinterpret_cast<const char*>(count), 4);
    const QString path = fixtures::folder() + "/huge-table.mp4";
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    ASSERT_LT(bytes.size(), 8 * 1024);
    for (bool full : {false, true}) {
        MediaOpenFailure::Enum why = MediaOpenFailure::None;
        EXPECT_FALSE(KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(path), full, &why)));
        EXPECT_EQ(why, MediaOpenFailure::Damaged);
        std::string error;
        EXPECT_EQ(openMediaInfo(u16(path), !full, &error, &why), nullptr);
        EXPECT_NE(error.find("asks for more memory at once than a media file is given"), std::string::npos) << error;
    }
    // Nothing of FFmpeg's takes a gigabyte at once once the engine is up.
    void* block = av_malloc(std::size_t(1) << 30);
    EXPECT_EQ(block, nullptr);
    av_free(block);
}

} // namespace

// A first picture asked of a file nobody has open skips the stream probe
// where the header allows; it must be the picture a reader that knows the
// file's times shows at 0, whatever the file's layout.
TEST_F(AwkwardMediaTest, TheFirstPictureIsTheSameWithoutTheProbe)
{
    const QStringList paths = {
        fixtures::cfrWithSound(),
        fixtures::vfr(),
        fixtures::rotated90(),
        fixtures::veryShort(),
        fixtures::animatedGif(),
        // B-frames: the first packet is not the first picture shown.
        fixtures::make("bframes.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                       "libx264", "-bf", "3", "-pix_fmt", "yuv420p"}),
        // The picture starts after the sound.
        fixtures::make("late-first.mkv", {"-itsoffset", "0.3", "-f", "lavfi", "-i",
                                          "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                          "sine=duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p"}),
        // Cut off its start with an edit list.
        fixtures::make("trimmed.mov", {"-ss", "0.52", "-i", fixtures::cfrWithSound(), "-c", "copy"}),
        fixtures::make("first.webm", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                      "libvpx-vp9", "-b:v", "200k"}),
        // Streams known only once read: the probe runs.
        fixtures::make("first.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                    "libx264", "-bf", "2", "-pix_fmt", "yuv420p", "-f", "mpegts"}),
    };
    for (const QString& path : paths) {
        ASSERT_FALSE(path.isEmpty());
        ShutdownKerboVedioEngine();
        KerboVERef<KerboVEMediaSample> quick = frame(path, 0.0);
        ASSERT_TRUE(quick) << path.toStdString();
        frame(path, 0.5); // a reader that knows the times stays open now
        KerboVERef<KerboVEMediaSample> known = frame(path, 0.0);
        ASSERT_TRUE(known) << path.toStdString();
        ASSERT_EQ(quick->GetWidth(), known->GetWidth());
        ASSERT_EQ(quick->GetHeight(), known->GetHeight());
        for (int y = 0; y < quick->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(quick->Row(y), known->Row(y), size_t(quick->GetWidth()) * 4), 0)
                << path.toStdString() << " row " << y;
    }
}

// An import describes a file and decodes its first picture in one open;
// where the header states the video whole, its probe decodes no picture of
// its own. What it reports must be what a probed description reports, and
// its picture the one a probed file shows first.
TEST_F(AwkwardMediaTest, ADescriptionWithItsPictureIsTheProbedOne)
{
    const QString source = "testsrc2=size=160x120:rate=25:duration=1";
    const struct {
        QString path;
        bool pictureLeftToCaller; // the probe decodes none of the video
    } cases[] = {
        {fixtures::cfrWithSound(), true},
        {fixtures::rotated90(), true},
        {fixtures::veryShort(), true},
        {fixtures::make("bframes.mp4", {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-bf", "3", "-pix_fmt",
                                        "yuv420p"}),
         true},
        {fixtures::make("trimmed.mov", {"-ss", "0.52", "-i", fixtures::cfrWithSound(), "-c", "copy"}), true},
        {fixtures::make("sound-late.mp4", {"-f", "lavfi", "-i", source, "-itsoffset", "0.4", "-f", "lavfi", "-i",
                                           "sine=duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                                           "aac"}),
         true},
        // Frames at uneven times, as phones record them.
        {fixtures::make("variable.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30:duration=10", "-vf",
                                         "select='lt(mod(n\\,30)\\,15)+eq(mod(n\\,30)\\,20)'", "-fps_mode", "vfr",
                                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
         true},
        {fixtures::make("ten-bit.mp4", {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p10le"}),
         true},
        {fixtures::make("hevc.mp4", {"-f", "lavfi", "-i", source, "-c:v", "libx265", "-preset", "ultrafast",
                                     "-x265-params", "log-level=none", "-pix_fmt", "yuv420p"}),
         true},
        // Stated only in fragments, or without its size: probed as before.
        {fixtures::make("fragments.mp4", {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                          "-movflags", "frag_keyframe+empty_moov"}),
         false},
        {fixtures::make("quicktime.mov", {"-f", "lavfi", "-i", source, "-c:v", "mpeg4"}), false},
        {fixtures::vfr(), false},
    };
    for (const auto& c : cases) {
        const std::string name = c.path.toStdString();
        ASSERT_FALSE(c.path.isEmpty());
        for (bool caller : {false, true}) {
            ff::InputFile in;
            ff::OpenLimits limits{true, std::chrono::seconds(5)};
            limits.callerDecodesPicture = caller;
            ASSERT_TRUE(in.open(u16(c.path), limits, nullptr)) << name;
            const int v = ff::findVideoStream(in.get());
            ASSERT_GE(v, 0) << name;
            // An H.264 stream's pixel format is known once a picture is
            // decoded (an HEVC decoder reads it from the header alone).
            if (in->streams[v]->codecpar->codec_id == AV_CODEC_ID_H264) {
                EXPECT_EQ(in->streams[v]->codecpar->format == AV_PIX_FMT_NONE, caller && c.pictureLeftToCaller)
                    << name << (caller ? " left to the caller" : " probed");
            }
        }
        KerboVERef<KerboVEMediaInfo> probed = info(c.path, false);
        KerboVERef<KerboVEMediaInfo> withPicture = KerboVERef<KerboVEMediaInfo>::adopt(
            engine()->OpenMediaInfoWithFirstFrame(u16(c.path), false, 0, 0));
        ASSERT_TRUE(probed && withPicture) << name;
        EXPECT_EQ(probed->GetContainerName(), withPicture->GetContainerName()) << name;
        EXPECT_EQ(probed->GetDuration(), withPicture->GetDuration()) << name;
        EXPECT_EQ(probed->GetRefusedFacts(), withPicture->GetRefusedFacts()) << name;
        KerboVEMediaAudioStream* pa = probed->GetAudioStream();
        KerboVEMediaAudioStream* wa = withPicture->GetAudioStream();
        ASSERT_EQ(pa != nullptr, wa != nullptr) << name;
        if (pa) {
            EXPECT_EQ(pa->GetDuration(), wa->GetDuration()) << name;
            EXPECT_EQ(pa->GetBitRate(), wa->GetBitRate()) << name;
            EXPECT_EQ(pa->GetCodecName(), wa->GetCodecName()) << name;
            EXPECT_EQ(pa->GetChannels(), wa->GetChannels()) << name;
            EXPECT_EQ(pa->GetSampleRate(), wa->GetSampleRate()) << name;
        }
        KerboVEMediaVideoStream* pv = probed->GetVideoStream();
        KerboVEMediaVideoStream* wv = withPicture->GetVideoStream();
        ASSERT_TRUE(pv && wv) << name;
        EXPECT_EQ(pv->GetDuration(), wv->GetDuration()) << name;
        EXPECT_EQ(pv->GetBitRate(), wv->GetBitRate()) << name;
        EXPECT_EQ(pv->GetCodecName(), wv->GetCodecName()) << name;
        EXPECT_EQ(pv->GetWidth(), wv->GetWidth()) << name;
        EXPECT_EQ(pv->GetHeight(), wv->GetHeight()) << name;
        EXPECT_EQ(pv->GetFrameRate(), wv->GetFrameRate()) << name;
        EXPECT_EQ(pv->IsVariableFrameRate(), wv->IsVariableFrameRate()) << name;
        EXPECT_EQ(pv->HasAlpha(), wv->HasAlpha()) << name;
        EXPECT_EQ(pv->GetRotation(), wv->GetRotation()) << name;
        EXPECT_EQ(pv->IsStillPicture(), wv->IsStillPicture()) << name;
        const KerboVEVideoFrame* first = pv->GetFirstFrame();
        const KerboVEVideoFrame* taken = wv->GetFirstFrame();
        ASSERT_TRUE(first && taken) << name;
        ASSERT_EQ(first->GetWidth(), taken->GetWidth()) << name;
        ASSERT_EQ(first->GetHeight(), taken->GetHeight()) << name;
        for (int y = 0; y < first->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(first->GetSample()->Row(y), taken->GetSample()->Row(y),
                                  size_t(first->GetWidth()) * 4),
                      0)
                << name << " row " << y;
    }
}
