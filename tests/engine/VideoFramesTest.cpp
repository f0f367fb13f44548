// Frames at a time: frame-accurate, sized, in the sample layout callers copy.
#include "MediaFixtures.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/VideoFrameReader.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace KerboVE;
using fixtures::u16;

namespace {

class VideoFramesTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Preview); }
    KerboVERef<KerboVEMediaSample> frame(const QString& path, double t, int w = 0, int h = 0)
    {
        return KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(path), t, PixelFormat::BGRA32, &w, &h));
    }
};

// Times in any order (forward steps, jumps back, repeats), each carrying the
// callers' 100 ns, compared with the command's own decode of that frame.
TEST_F(VideoFramesTest, FrameAccurateAtChosenTimes)
{
    const QString path = fixtures::cfrWithSound();
    const double times[] = {0.0, 0.04, 0.08, 0.52, 1.0, 0.48, 1.96, 0.0, 1.32, 1.36};
    for (double t : times) {
        const double at = t + 1e-7;
        KerboVERef<KerboVEMediaSample> s = frame(path, at);
        ASSERT_TRUE(s) << t;
        EXPECT_EQ(s->GetWidth(), 160);
        EXPECT_EQ(s->GetHeight(), 120);
        EXPECT_TRUE(s->IsBottomUp());
        int w = 0, h = 0;
        const std::vector<uint8_t> ref = fixtures::referenceFrame(path, at, &w, &h);
        EXPECT_GT(fixtures::psnr(*s, ref), 45.0) << "at " << t;
    }
}

TEST_F(VideoFramesTest, TheNeighbourFrameDoesNotMatch)
{
    // Guards the comparison itself: adjacent frames of the source differ.
    const QString path = fixtures::cfrWithSound();
    KerboVERef<KerboVEMediaSample> s = frame(path, 0.52 + 1e-7);
    ASSERT_TRUE(s);
    int w = 0, h = 0;
    EXPECT_LT(fixtures::psnr(*s, fixtures::referenceFrame(path, 0.56 + 1e-7, &w, &h)), 35.0);
}

TEST_F(VideoFramesTest, VariableFrameRateTakesTheLastFrameNotAfterT)
{
    const QString path = fixtures::vfr();
    // Frames at 0.0 .. 0.5 every 0.1, then 0.9, 1.0, ... (a 0.3 s gap).
    for (double t : {0.05, 0.55, 0.75, 0.85, 0.95, 1.5, 0.3}) {
        KerboVERef<KerboVEMediaSample> s = frame(path, t);
        ASSERT_TRUE(s) << t;
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t, &w, &h)), 45.0) << "at " << t;
    }
}

// A seek decodes on from the key frame before it; the pictures on the way
// that nothing refers to are left undecoded, and the frame shown is still
// the one at the time asked (B-frames of H.264, and HEVC's, whose
// pyramid keeps some of them as references).
TEST_F(VideoFramesTest, ASeekLeavesOutThePicturesItPassesAndShowsTheFrameAsked)
{
    struct Case {
        const char* name;
        QStringList encode;
    };
    const Case cases[] = {
        {"passing-h264.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "30"}},
        {"passing-hevc.mp4",
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "bframes=4:keyint=30:min-keyint=30:log-level=error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixtures::make(
            c.name, QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2"} + c.encode
                        + QStringList{"-pix_fmt", "yuv420p"});
        ASSERT_FALSE(path.isEmpty());
        for (const int frameNumber : {27, 45, 59, 3}) {
            const double t = frameNumber / 30.0 + 1e-4;
            VideoFrameReader reader;
            std::string error;
            ASSERT_TRUE(reader.open(u16(path), &error)) << error;
            auto s = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(t, PixelFormat::BGRA32, 160, 120, 0, true));
            ASSERT_TRUE(s) << frameNumber;
            int w = 0, h = 0;
            EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t, &w, &h)), 45.0) << "frame " << frameNumber;
            // From the key frame (every 30th) to the frame asked.
            const int onTheWay = frameNumber % 30 + 1;
            if (onTheWay > 8) {
                EXPECT_GT(reader.picturesPassed(), 0) << "frame " << frameNumber;
                EXPECT_LT(reader.framesDecoded(), onTheWay) << "frame " << frameNumber;
            }
        }
    }
}

// A reader asked for a frame further on in its file goes on from where it
// is while that is the shortest way, and seeks to the key frame before the
// frame when one lies well past where it is: the frames between, which the
// clock has passed, are not decoded (key frames every 30th frame).
TEST_F(VideoFramesTest, AFrameFurtherOnIsDecodedFromTheNearestKeyFrameOnTheWay)
{
    const QString path = fixtures::make(
        "keys30.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=3", "-c:v", "libx264", "-preset",
                       "ultrafast", "-g", "30", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        const char* name;
        int from, to;
        int most; // pictures decoded on the way there, the one after it included
    };
    const Case cases[] = {
        {"in the same group of pictures", 5, 25, 21},
        {"past a key frame far ahead", 5, 50, 22},
        {"past a key frame a few frames ahead", 27, 40, 14},
        {"past two key frames", 10, 68, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrameReader reader;
        std::string error;
        ASSERT_TRUE(reader.open(u16(path), &error, 1)) << error;
        ASSERT_TRUE(reader.frameAt(c.from / 30.0 + 1e-4));
        const std::int64_t before = reader.framesDecoded();
        const double t = c.to / 30.0 + 1e-4;
        auto s = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(t, PixelFormat::BGRA32, 160, 120, 0, true));
        ASSERT_TRUE(s);
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t, &w, &h)), 45.0);
        EXPECT_LE(reader.framesDecoded() - before, c.most);
    }
}

TEST_F(VideoFramesTest, BeyondTheEndGivesTheLastFrame)
{
    const QString path = fixtures::cfrWithSound();
    KerboVERef<KerboVEMediaSample> s = frame(path, 5.0);
    ASSERT_TRUE(s);
    int w = 0, h = 0;
    EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, 5.0, &w, &h)), 45.0);
    KerboVERef<KerboVEMediaSample> single = frame(fixtures::veryShort(), 0.7);
    EXPECT_TRUE(single);
}

TEST_F(VideoFramesTest, FitsIntoTheWantedSizeAndReportsIt)
{
    struct Case {
        int w, h, gotW, gotH;
    };
    const Case cases[] = {{120, 70, 93, 70}, {80, 200, 80, 60}, {0, 0, 160, 120}, {4096, 4096, 160, 120}};
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        KerboVERef<KerboVEMediaSample> s = KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(fixtures::cfrWithSound()), 1.0, PixelFormat::BGRA32, &w, &h));
        ASSERT_TRUE(s);
        EXPECT_EQ(w, c.gotW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.gotH) << c.w << "x" << c.h;
        EXPECT_EQ(s->GetWidth(), w);
        EXPECT_EQ(s->GetHeight(), h);
        EXPECT_EQ(s->GetBitsPerPixel(), 32);
        EXPECT_EQ(s->GetStride(), w * 4);
    }
}

TEST_F(VideoFramesTest, RotationIsNotApplied)
{
    KerboVERef<KerboVEMediaSample> s = frame(fixtures::rotated90(), 0.5);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetWidth(), 160);
    EXPECT_EQ(s->GetHeight(), 120);
}

TEST_F(VideoFramesTest, GreyMasksAndRefusedFormats)
{
    int w = 0, h = 0;
    KerboVERef<KerboVEMediaSample> g = KerboVERef<KerboVEMediaSample>::adopt(
        engine()->GetVideoFrame(u16(fixtures::cfrWithSound()), 0.5, PixelFormat::Gray8, &w, &h));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetBitsPerPixel(), 8);
    EXPECT_EQ(g->GetStride() % 4, 0);
    w = h = 0;
    EXPECT_EQ(engine()->GetVideoFrame(u16(fixtures::cfrWithSound()), 0.5, 48, &w, &h), nullptr);
    EXPECT_EQ(engine()->GetVideoFrame(u16(fixtures::notMedia()), 0.5, PixelFormat::BGRA32, &w, &h), nullptr);
    EXPECT_EQ(engine()->GetVideoFrame(u16(fixtures::soundOnly()), 0.5, PixelFormat::BGRA32, &w, &h), nullptr);
}

TEST_F(VideoFramesTest, StillPicturesAndGifs)
{
    KerboVERef<KerboVEMediaSample> still = frame(fixtures::stillPicture(), 3.0);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->GetWidth(), 160);
    for (double t : {0.55, 0.15, 0.95}) {
        KerboVERef<KerboVEMediaSample> g = frame(fixtures::animatedGif(), t);
        ASSERT_TRUE(g) << t;
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*g, fixtures::referenceFrame(fixtures::animatedGif(), t, &w, &h)), 40.0) << t;
    }
}

// A picture decoded from a format without alpha says it is opaque, and is;
// one from a format with alpha (a translucent still, a translucent video)
// never says so, whatever its pixels.
TEST_F(VideoFramesTest, OnlyPicturesWithoutAlphaInTheirFormatAreMarkedOpaque)
{
    struct Case {
        QString path;
        bool opaque;
    };
    const Case cases[] = {
        {fixtures::cfrWithSound(), true},
        {fixtures::make("translucent.png",
                        {"-f", "lavfi", "-i", "color=c=red@0.5:size=64x32,format=rgba", "-frames:v", "1"}),
         false},
        {fixtures::make("translucent-video.mkv", {"-f", "lavfi", "-i",
                                            "color=c=blue@0.25:size=64x32:rate=10:duration=0.3,format=yuva420p",
                                            "-c:v", "ffv1"}),
         false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.path.isEmpty());
        KerboVERef<KerboVEMediaSample> s = frame(c.path, 0.1);
        ASSERT_TRUE(s) << c.path.toStdString();
        EXPECT_EQ(s->IsOpaque(), c.opaque) << c.path.toStdString();
        int full = 0;
        for (int y = 0; y < s->GetHeight(); ++y)
            for (int x = 0; x < s->GetWidth(); ++x)
                full += s->Row(y)[4 * x + 3] == 255;
        EXPECT_EQ(full == s->GetWidth() * s->GetHeight(), c.opaque) << c.path.toStdString();
    }
}

// Pictures this large are converted with slice threads.
TEST_F(VideoFramesTest, LargePicturesConvertTheSame)
{
    const QString path = fixtures::make("large.mp4", {"-f", "lavfi", "-i", "testsrc2=size=800x450:rate=25:duration=0.4",
                                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    for (double t : {0.0, 0.24}) {
        KerboVERef<KerboVEMediaSample> s = frame(path, t + 1e-7);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetWidth(), 800);
        int w = 0, h = 0;
        EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t + 1e-7, &w, &h)), 45.0) << t;
    }
}

// Several threads on two files at once, as the frame-request workers,
// the layer decode threads and the UI thread do.
namespace {
// Frame n of a file through ffmpeg's filters that end in top-down BGRA.
std::vector<uint8_t> filteredFrame(const QString& path, const QString& filters, int n)
{
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", path, "-an", "-vf",
                       QString("select=eq(n\\,%1),").arg(n) + filters, "-frames:v", "1", "-f", "rawvideo", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray bytes = p.readAllStandardOutput();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

// Pictures shown of a clip (whole, and at half size as previews shrink
// them, and at an odd size as bin thumbnails and drawn boxes have them)
// are its colours as its stream states them, HLG and PQ tone-mapped to
// SDR, BT.2020 primaries brought into BT.709's: what ffmpeg's
// colour-managed conversion of the frame shows.
TEST_F(VideoFramesTest, PicturesShowTheColoursTheirClipsState)
{
    for (const fixtures::ColourClip& c : fixtures::colourClips()) {
        SCOPED_TRACE(c.name);
        const QString clip = c.path();
        ASSERT_FALSE(clip.isEmpty());
        for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{960, 540}, std::pair{961, 541}}) {
            SCOPED_TRACE(w);
            KerboVERef<KerboVEMediaSample> s = frame(clip, 0.2 + 1e-7, w, h);
            ASSERT_TRUE(s);
            ASSERT_EQ(s->GetWidth(), w);
            const double psnr = fixtures::psnr(*s, filteredFrame(clip, c.pictureReference(w, h), 5));
            std::printf("%s at %dx%d: %.1f dB against ffmpeg's conversion\n", c.name, w, h, psnr);
            EXPECT_GE(psnr, 35.0);
        }
    }
}

TEST_F(VideoFramesTest, ConcurrentCallersGetTheirOwnFrames)
{
    const QString a = fixtures::cfrWithSound();
    const QString b = fixtures::vfr();
    int w = 0, h = 0;
    const std::vector<uint8_t> refA = fixtures::referenceFrame(a, 1.0 + 1e-7, &w, &h);
    const std::vector<uint8_t> refB = fixtures::referenceFrame(b, 1.25, &w, &h);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 4; ++k) {
                const bool first = (i + k) % 2 == 0;
                int ww = 0, hh = 0;
                KerboVERef<KerboVEMediaSample> s = KerboVERef<KerboVEMediaSample>::adopt(engine()->GetVideoFrame(
                    u16(first ? a : b), first ? 1.0 + 1e-7 : 1.25, PixelFormat::BGRA32, &ww, &hh));
                if (s && fixtures::psnr(*s, first ? refA : refB) > 45.0)
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 24);
}

// A turned clip is fitted at the size it is drawn, converted there and
// turned after: a portrait HLG clip drawn small asks its colour graph for
// the small picture, not the stored 1280x720 one, and shows what ffmpeg's
// autorotate, conversion and fit show. Each turn, in both row orders and
// into a picture handed back for reuse, is the command's own turn.
TEST_F(VideoFramesTest, TurnedClipsAreConvertedAtTheirDrawnSizeAndTurnedAfter)
{
    const QString portrait = fixtures::portraitHlg();
    ASSERT_FALSE(portrait.isEmpty());
    VideoFrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(u16(portrait), &error)) << error;
    ASSERT_EQ(reader.rotation(), 90);
    const std::vector<uint8_t> upright = filteredFrame(
        portrait,
        "zscale=w=360:h=640:npl=203:p=bt709:t=bt709:m=bt709:r=tv,format=yuv420p,"
        "scale=in_color_matrix=bt709:in_range=tv,format=bgra",
        5);
    ASSERT_EQ(upright.size(), size_t(360) * 640 * 4);
    KerboVERef<KerboVEMediaSample> kept;
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp);
        kept = KerboVERef<KerboVEMediaSample>::adopt(
            reader.sampleAt(0.2 + 1e-7, PixelFormat::BGRA32, 360, 640, reader.rotation(), bottomUp, kept.get()));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->GetWidth(), 360);
        EXPECT_EQ(kept->GetHeight(), 640);
        EXPECT_EQ(reader.colourWidth(), 640);
        EXPECT_EQ(reader.colourHeight(), 360);
        const double psnr = fixtures::psnr(*kept, upright);
        std::printf("portrait HLG drawn at 360x640: %.1f dB against ffmpeg's autorotate and fit\n", psnr);
        // 38 here; turned before its conversion (as the 4:2:0 planes lie,
        // their chroma half a sample off) it was 32.
        EXPECT_GE(psnr, 37.0);
    }

    const QString clip = fixtures::sdrPicture();
    VideoFrameReader plain;
    ASSERT_TRUE(plain.open(u16(clip), &error)) << error;
    const struct {
        int rotation;
        const char* filters;
    } turns[] = {{90, "transpose=clock"}, {180, "hflip,vflip"}, {270, "transpose=cclock"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.rotation);
        const std::vector<uint8_t> ref = filteredFrame(clip, QString(turn.filters) + ",format=bgra", 5);
        ASSERT_FALSE(ref.empty());
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(bottomUp);
            for (int again = 0; again < 2; ++again) {
                KerboVEMediaSample* before = kept.get();
                kept = KerboVERef<KerboVEMediaSample>::adopt(
                    plain.sampleAt(0.2 + 1e-7, PixelFormat::BGRA32, 0, 0, turn.rotation, bottomUp, kept.get()));
                ASSERT_TRUE(kept);
                const bool sideways = turn.rotation != 180;
                EXPECT_EQ(kept->GetWidth(), sideways ? 360 : 640);
                EXPECT_EQ(kept->GetHeight(), sideways ? 640 : 360);
                if (again) {
                    EXPECT_EQ(kept.get(), before);
                }
                EXPECT_GE(fixtures::psnr(*kept, ref), 45.0);
            }
        }
    }
}

// An HLG clip shows its reference white at SDR white, as phones show it: a
// picture carried into HLG by BT.2408's mapping comes back at its own
// levels, where the PQ road (linear light at 100 cd/m², the tone map) drew
// its whites at 187 and its mean far darker.
TEST_F(VideoFramesTest, HlgComesBackAtTheLevelsOfTheSdrPictureItCarries)
{
    const QString hlg = fixtures::hlgFromSdr();
    ASSERT_FALSE(hlg.isEmpty());
    for (const auto& [w, h] : {std::pair{640, 360}, std::pair{320, 180}}) {
        SCOPED_TRACE(w);
        KerboVERef<KerboVEMediaSample> s = frame(hlg, 0.2 + 1e-7, w, h);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->GetWidth(), w);
        const std::vector<uint8_t> sdr =
            filteredFrame(fixtures::sdrPicture(), QString("scale=%1:%2:flags=area,format=bgra").arg(w).arg(h), 5);
        const double psnr = fixtures::psnr(*s, sdr);
        double ours = 0, theirs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ours += s->Row(y)[4 * x + 1];
        for (size_t i = 1; i < sdr.size(); i += 4)
            theirs += sdr[i];
        ours /= double(w) * h;
        theirs /= double(w) * h;
        std::printf("HLG from SDR at %dx%d: %.1f dB, mean green %.1f against %.1f\n", w, h, psnr, ours, theirs);
        EXPECT_GE(psnr, 30.0);
        EXPECT_NEAR(ours, theirs, 3.0);
    }
    // Its thumbnail takes the same road, from a quick open and a full one.
    const std::vector<uint8_t> first =
        filteredFrame(fixtures::sdrPicture(), "scale=320:180:flags=area,format=bgra", 0);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        auto info = KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfoWithFirstFrame(u16(hlg), full, 320, 180));
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->GetVideoStream());
        const KerboVEVideoFrame* thumbnail = info->GetVideoStream()->GetFirstFrame();
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->GetWidth(), 320);
        EXPECT_GE(fixtures::psnr(*thumbnail->GetSample(), first), 30.0);
    }
}

} // namespace
