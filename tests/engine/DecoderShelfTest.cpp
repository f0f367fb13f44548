#include "MediaFixtures.h"

#include "engine/DecoderShelf.h"
#include "engine/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace KerboVE;

namespace {

// 2 s of HEVC 10-bit at 25 fps, key frames 10 apart with B-frames between,
// told from the others by its hue: a phone's clip in small.
QString phoneClip(const char* name, int hue, const char* size = "320x240")
{
    return fixtures::make(name, {"-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=%1:rate=25:duration=2,hue=h=%2").arg(QLatin1String(size)).arg(hue),
                                 "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                 "keyint=10:min-keyint=10:bframes=3:log-level=error", "-pix_fmt", "yuv420p10le"});
}

// A reader of the file on the shelf, at its first frame.
std::unique_ptr<VideoFrameReader> openOn(const std::shared_ptr<DecoderShelf>& shelf, const QString& path, int threads = 2)
{
    auto reader = std::make_unique<VideoFrameReader>();
    reader->setDecoderShelf(shelf);
    std::string error;
    EXPECT_TRUE(reader->open(fixtures::u16(path), &error, threads)) << error;
    return reader;
}

KerboVERef<KerboVEMediaSample> pictureAt(VideoFrameReader& reader, double t)
{
    return KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(t + 1e-7, PixelFormat::BGRA32, 0, 0, 0, false));
}

// The reader's frame at t is the one a reader with a decoder of its own
// shows there, to the byte, and ffmpeg's decode of that frame (within what
// its 10-bit conversion differs by; the frames beside it differ by more).
void expectFrameAt(VideoFrameReader& reader, const QString& path, double t)
{
    KerboVERef<KerboVEMediaSample> s = pictureAt(reader, t);
    ASSERT_TRUE(s) << path.toStdString() << " at " << t;
    VideoFrameReader own;
    std::string error;
    ASSERT_TRUE(own.open(fixtures::u16(path), &error, 1)) << error;
    KerboVERef<KerboVEMediaSample> expected = pictureAt(own, t);
    ASSERT_TRUE(expected);
    ASSERT_EQ(s->GetWidth(), expected->GetWidth());
    ASSERT_EQ(s->GetHeight(), expected->GetHeight());
    bool same = true;
    for (int y = 0; y < s->GetHeight() && same; ++y)
        same = std::memcmp(s->Row(y), expected->Row(y), std::size_t(s->GetWidth()) * 4) == 0;
    EXPECT_TRUE(same) << path.toStdString() << " at " << t;
    int w = 0, h = 0;
    EXPECT_GT(fixtures::psnr(*s, fixtures::referenceFrame(path, t + 1e-7, &w, &h)), 30.0)
        << path.toStdString() << " at " << t;
}

} // namespace

// Cuts between clips of one phone go on with one decoder, as a
// concatenation does, and each shows its own frames from it, after a seek
// too; a clip of another size opens its own.
TEST(DecoderShelf, AReaderOfAFileAlikeGoesOnWithTheDecoderOfTheOneBefore)
{
    const QString a = phoneClip("shelf-a.mp4", 0);
    const QString b = phoneClip("shelf-b.mp4", 150);
    const QString smaller = phoneClip("shelf-small.mp4", 60, "256x144");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(smaller.isEmpty());
    auto shelf = std::make_shared<DecoderShelf>(2);
    {
        auto reader = openOn(shelf, a);
        expectFrameAt(*reader, a, 0.52);
    }
    EXPECT_EQ(shelf->size(), 1u) << "the ended reader's decoder was not kept";
    {
        auto reader = openOn(shelf, smaller);
        EXPECT_EQ(shelf->reused(), 0u) << "a decoder went to a stream of another size";
        expectFrameAt(*reader, smaller, 0.3);
    }
    ASSERT_EQ(shelf->size(), 2u);
    {
        auto reader = openOn(shelf, b);
        EXPECT_EQ(shelf->reused(), 1u);
        EXPECT_EQ(shelf->size(), 1u);
        // Inside a group of pictures, then back (a seek), then on past a
        // key frame: the other file's pictures every time.
        for (double t : {0.76, 0.12, 0.2, 1.64})
            expectFrameAt(*reader, b, t);
    }
    // A shelf at rest keeps nothing.
    ASSERT_EQ(shelf->size(), 2u);
    shelf->setOpen(false);
    EXPECT_EQ(shelf->size(), 0u);
    {
        auto reader = openOn(shelf, a);
        expectFrameAt(*reader, a, 1.0);
    }
    EXPECT_EQ(shelf->size(), 0u);
}

// The produce's first cut opens with more threads than the cuts it opens
// ahead: its decoder, left on the shelf, would hold its frames through the
// next cut for nothing.
TEST(DecoderShelf, ADecoderOfAnotherThreadCountIsLetGoWhenALikeStreamAsks)
{
    // Large enough for decoder threads: a smaller stream decodes on one.
    const QString a = phoneClip("shelf-a-360p.mp4", 0, "640x360");
    const QString b = phoneClip("shelf-b-360p.mp4", 150, "640x360");
    const QString smaller = phoneClip("shelf-small.mp4", 60, "256x144");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(smaller.isEmpty());
    auto shelf = std::make_shared<DecoderShelf>(2);
    (void)openOn(shelf, a, 3);
    (void)openOn(shelf, smaller, 3);
    ASSERT_EQ(shelf->size(), 2u);
    {
        auto reader = openOn(shelf, b, 2);
        EXPECT_EQ(shelf->reused(), 0u) << "a decoder went to a reader asking for another thread count";
        EXPECT_EQ(shelf->size(), 1u) << "the like stream's decoder of three threads was kept";
        expectFrameAt(*reader, b, 0.76);
    }
    // The other stream's stays, and the one just ended is taken alike.
    {
        auto reader = openOn(shelf, a, 2);
        EXPECT_EQ(shelf->reused(), 1u);
        expectFrameAt(*reader, a, 0.52);
    }
    {
        auto reader = openOn(shelf, smaller, 3);
        EXPECT_EQ(shelf->reused(), 2u) << "a decoder of another stream was let go";
    }
}

// A produce's shelf opens one reader at a time: one that finds no decoder
// alike lets the kept ones go before it opens its own, so that no third
// decoder holds its frames beside the two at work; a play's keeps them for
// the cuts of its other layers.
TEST(DecoderShelf, AShelfThatLetsGoOnAMissKeepsNothingBesideTheReaderItCouldNotServe)
{
    const QString a = phoneClip("shelf-a.mp4", 0);
    const QString other = phoneClip("shelf-small.mp4", 60, "256x144");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        DecoderShelf::Miss miss;
        std::size_t keptBeside; // decoders kept while the other stream's reader is open
    };
    const Case cases[] = {{"a play's", DecoderShelf::Miss::Keep, 1u}, {"a produce's", DecoderShelf::Miss::LetGo, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shelf = std::make_shared<DecoderShelf>(2, c.miss);
        (void)openOn(shelf, a);
        ASSERT_EQ(shelf->size(), 1u);
        auto reader = openOn(shelf, other);
        EXPECT_EQ(shelf->size(), c.keptBeside);
        expectFrameAt(*reader, other, 0.4);
        reader.reset();
        // A stream alike is still served by what is kept.
        auto again = openOn(shelf, other);
        EXPECT_EQ(shelf->reused(), 1u);
    }
}
