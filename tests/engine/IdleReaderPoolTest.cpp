// Readers of ended cuts kept for the next cut of the same file: the one
// that decodes forward is handed out, and the pool stays within its count,
// its bytes and its age.
#include "MediaFixtures.h"

#include "engine/IdleReaderPool.h"

#include <gtest/gtest.h>

#include <memory>

#include <malloc.h>

using namespace KerboVE;
using fixtures::u16;

namespace {

// A reader of the file that last showed its frame at t.
std::unique_ptr<VideoFrameReader> readerAt(const QString& path, double t)
{
    auto reader = std::make_unique<VideoFrameReader>();
    if (!reader->open(u16(path), nullptr, 1) || !reader->frameAt(t))
        return {};
    return reader;
}

} // namespace

TEST(IdleReaderPool, HandsOutTheReaderThatDecodesForwardWithinItsCountBytesAndAge)
{
    const auto clip = [](const char* name, const char* source) {
        return fixtures::make(QLatin1String(name), {"-f", "lavfi", "-i", QLatin1String(source), "-c:v", "libx264",
                                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    };
    const QString a = clip("pool-a.mp4", "testsrc2=size=160x120:rate=25:duration=2");
    const QString b = clip("pool-b.mp4", "testsrc2=size=160x120:rate=25:duration=1");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    // 160x120 4:2:0 pictures: ultrafast's one reference, two a thread and
    // two more.
    const std::int64_t one = readerAt(a, 0)->decoderBytes();
    EXPECT_EQ(one, 160 * 120 * 3 / 2 * 5);

    IdleReaderPool pool(3, 3 * one, 5.0);
    pool.give(u16(a), 1.0, readerAt(a, 0.4));
    pool.give(u16(a), 2.0, readerAt(a, 1.2));
    pool.give(u16(b), 2.0, readerAt(b, 0.5));
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool.bytes(), 3 * one);
    EXPECT_FALSE(pool.take(u16(QStringLiteral("/nonexistent.mp4")), 0));

    // Of the file's two readers, the one just before the time.
    struct Take {
        double source;
        double distance; // how far the reader handed out decodes on
        double refill;   // where the reader given back for the next case stands
    };
    for (const Take& t : {Take{1.3, 0.1, 0.4}, Take{0.5, 0.1, 1.2}}) {
        SCOPED_TRACE(t.source);
        const std::unique_ptr<VideoFrameReader> r = pool.take(u16(a), t.source);
        ASSERT_TRUE(r);
        double distance = -1;
        EXPECT_TRUE(r->decodesForwardTo(t.source, &distance));
        EXPECT_NEAR(distance, t.distance, 1e-3);
        EXPECT_EQ(pool.bytes(), 2 * one);
        pool.give(u16(a), 2.0, readerAt(a, t.refill));
    }

    // Full: a newcomer is not kept, and the readers kept stay.
    pool.give(u16(a), 2.0, readerAt(a, 1.9));
    EXPECT_EQ(pool.size(), 3u);
    {
        const std::unique_ptr<VideoFrameReader> r = pool.take(u16(a), 1.95);
        ASSERT_TRUE(r);
        double distance = -1;
        EXPECT_TRUE(r->decodesForwardTo(1.95, &distance));
        EXPECT_GT(distance, 0.5) << "the newcomer was kept";
    }
    // Within the count but past the bytes: not kept either.
    IdleReaderPool small(3, one - 1, 5.0);
    small.give(u16(a), 1.0, readerAt(a, 0.4));
    EXPECT_EQ(small.size(), 0u);

    // A time neither of the file's readers decodes forward to: one of them
    // all the same, which seeks without opening the file again.
    {
        const std::unique_ptr<VideoFrameReader> r = pool.take(u16(a), 0.0);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->decodesForwardTo(0.0));
        ASSERT_TRUE(r->frameAt(0.0));
    }
    EXPECT_EQ(pool.size(), 1u);

    // Far in the timeline from where their cuts ended: dropped.
    pool.give(u16(b), 9.0, readerAt(b, 0.2));
    pool.give(u16(b), 9.0, readerAt(b, 0.6));
    EXPECT_EQ(pool.size(), 3u);
    pool.dropFarFrom(8.0);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_TRUE(pool.take(u16(b), 0.3));
    EXPECT_TRUE(pool.take(u16(b), 0.7));
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.bytes(), 0);
}

// The count comes from glibc's allocator; a sanitizer's keeps its own
// books.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// The pool's bound is only as good as the count it adds up: a 4K decoder
// on a preview layer's three frame threads, a second decoded, holds no
// more than its reader says, nor far less (a count that says too much
// keeps fewer files than fit). An HEVC decoder keeps its level's
// references, which it does not tell as H.264's does.
TEST(IdleReaderPool, TheBytesCountedForA4KReaderCoverWhatItsDecoderHolds)
{
    struct Case {
        const char* name;
        QStringList encode;
    };
    const Case cases[] = {
        {"pool-uhd.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
        {"pool-uhd-hevc10.mp4",
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString uhd = fixtures::make(QLatin1String(c.name),
                                           QStringList{"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=1.2"}
                                               + c.encode);
        ASSERT_FALSE(uhd.isEmpty());
        // Bytes the allocator hands out, not resident pages: pages freed by
        // the tests before this one are used again, so what the process
        // grows by says less than the decoder holds.
        const auto allocated = [] {
            const struct mallinfo2 m = mallinfo2();
            return std::int64_t(m.uordblks + m.hblkhd);
        };
        const std::int64_t before = allocated();
        auto reader = std::make_unique<VideoFrameReader>();
        ASSERT_TRUE(reader->open(u16(uhd), nullptr, 3));
        for (int k = 0; k < 30; ++k)
            ASSERT_TRUE(reader->frameAt(k / 30.0)) << k;
        const std::int64_t held = allocated() - before;
        const std::int64_t counted = reader->decoderBytes();
        EXPECT_LE(held, counted) << "allocated " << held << " bytes";
        EXPECT_GE(held, counted / 2) << "allocated " << held << " bytes";
    }
}

#endif
