// Opening media: quick and full information, tags and first frames.
#include "MediaFixtures.h"

#include "engine/IKerboVideoEngine.h"

#include <gtest/gtest.h>

using namespace KerboVE;
using fixtures::u16;

namespace {

class MediaInfoTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Application); }
    KerboVERef<KerboVEMediaInfo> open(const QString& path, bool full)
    {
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
    EXPECT_GE(f->GetStride(), 160 * 4);
    EXPECT_EQ(info->GetVideoStream()->GetFirstFrame(), f); // owned by the stream, made once

    int w = 0, h = 0;
    const std::vector<uint8_t> ref = fixtures::referenceFrame(path, 0.0, &w, &h);
    ASSERT_EQ(ref.size(), size_t(160 * 120 * 4));
    // Memory row 0 is the picture's bottom row.
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            if (x % 4 != 3) {
                const double d = double(f->GetData()[size_t(h - 1 - y) * f->GetStride() + x]) - ref[size_t(y) * w * 4 + x];
                sum += d * d;
            }
    const double mse = sum / (w * h * 3.0);
    EXPECT_LT(mse, 2.0);
}

TEST_F(MediaInfoTest, KindsOfFiles)
{
    struct Case {
        QString path;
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
        for (bool full : {false, true}) {
            KerboVERef<KerboVEMediaInfo> info = open(c.path, full);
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
        if (t < 0.7) {
            ASSERT_TRUE(s) << t;
            EXPECT_GT(fixtures::psnr(*s, reference(t)), 40.0) << t;
        } else if (s) {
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
    EXPECT_EQ(none[0], 0);
    EXPECT_FALSE(engine()->GetMetadata(u16(fixtures::notMedia()), u"rotate", none, 255));
}

TEST_F(MediaInfoTest, ContainerTagsAndTheBufferBound)
{
    const QString path = fixtures::make("tagged.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=0.2",
                                                       "-c:v", "libx264", "-preset", "ultrafast", "-metadata",
                                                       "title=A rather long title for a tiny clip"});
    char16_t buf[255] = {};
    ASSERT_TRUE(engine()->GetMetadata(u16(path), u"TITLE", buf, 255));
    EXPECT_EQ(std::u16string(buf), u"A rather long title for a tiny clip");
    char16_t small[8];
    ASSERT_TRUE(engine()->GetMetadata(u16(path), u"title", small, 8));
    EXPECT_EQ(std::u16string(small), u"A rathe");
    EXPECT_FALSE(engine()->GetMetadata(u16(path), u"no-such-tag", buf, 255));
}

} // namespace
