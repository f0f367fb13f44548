// The decoders kept open for single frames are held by the bytes their
// frames take, against a budget the picture caches share: past it the
// least recently used close, an idle one closes on its own, and each is
// given the threads that fit.
#include "MediaFixtures.h"

#include "engine/DecoderCache.h"
#include "engine/PlayingPlayers.h"
#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

using namespace KerboVE;
using fixtures::u16;

namespace {

// 640x360 is the smallest size that decodes on more than one thread.
QString clip(int n)
{
    return fixtures::make(QStringLiteral("decoders-%1.mp4").arg(n),
                          {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=640x360:rate=25:duration=2,hue=h=%1").arg(n * 40),
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A 640x360 8-bit 4:2:0 decoder: ultrafast's one reference, two pictures a
// thread and two more.
std::int64_t decoderBytes(int threads)
{
    return std::int64_t(640) * 360 * 3 / 2 * (1 + 2 * threads + 2);
}

bool sample(DecoderCache& cache, const QString& path, double t = 0.5)
{
    int32_t w = 0, h = 0;
    auto s = KerboVERef<KerboVEMediaSample>::adopt(cache.sampleAt(u16(path), t, PixelFormat::BGRA32, &w, &h));
    return bool(s);
}

// Two frames one after the other from inside the file, as a strip asks
// them: the reader is kept.
bool keep(DecoderCache& cache, const QString& path)
{
    return sample(cache, path, 0.4) && sample(cache, path, 0.5);
}

template <class F> bool becomes(F done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Waits (ten seconds at most) until the idle closer has looked over the
// decoders twice more, the second look begun after this call, or closed one
// (with none left it looks no more).
bool closerLooksTwice(const DecoderCache& cache)
{
    const std::uint64_t until = cache.idleLooks() + 2;
    const size_t open = cache.size();
    return becomes([&] { return cache.idleLooks() >= until || cache.size() != open; });
}

DecoderCache::Limits limits(double share, int threads, std::chrono::milliseconds idle = std::chrono::hours(1))
{
    DecoderCache::Limits l;
    l.share = share;
    l.mostThreads = threads;
    l.idle = idle;
    return l;
}

} // namespace

TEST(DecoderCache, KeepsTheDecodersThatFitTheirShareTheMostRecentFirst)
{
    // Room for two one-thread decoders and a half.
    auto budget = std::make_shared<MemoryBudget>(decoderBytes(1) * 5);
    DecoderCache cache(budget, limits(0.5, 1));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(keep(cache, clip(i))) << i;
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 2 * decoderBytes(1));
    EXPECT_EQ(budget->used(), cache.bytes());
    // The two most recent are still open: asking them again opens nothing.
    ASSERT_TRUE(sample(cache, clip(2), 0.6));
    ASSERT_TRUE(sample(cache, clip(3), 0.6));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(budget->used(), 2 * decoderBytes(1));

    // Pictures kept elsewhere under the same budget leave the decoders
    // less: the next use closes the others but the one it used.
    budget->charge(budget->limit());
    ASSERT_TRUE(keep(cache, clip(0)));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(budget->used(), budget->limit() + decoderBytes(1));
    budget->charge(-budget->limit());

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(budget->used(), 0);
}

TEST(DecoderCache, GivesEachDecoderTheThreadsThatFitItsRoom)
{
    const int most = std::min(4, platform::usableProcessors());
    struct Case {
        std::int64_t budget;
        int threads;
    };
    for (const Case& c : {Case{decoderBytes(most) * 10, most}, Case{decoderBytes(1) + decoderBytes(most) / 2, 1}}) {
        SCOPED_TRACE(c.budget);
        auto budget = std::make_shared<MemoryBudget>(c.budget);
        DecoderCache cache(budget, limits(1.0, 4));
        ASSERT_TRUE(keep(cache, clip(0)));
        EXPECT_EQ(cache.bytes(), decoderBytes(c.threads));
    }
    // A second decoder gets what the first leaves.
    auto budget = std::make_shared<MemoryBudget>(decoderBytes(most) + decoderBytes(1));
    DecoderCache cache(budget, limits(1.0, 4));
    ASSERT_TRUE(keep(cache, clip(0)));
    ASSERT_TRUE(keep(cache, clip(1)));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), decoderBytes(most) + decoderBytes(1));
}

TEST(DecoderCache, ClosesADecoderLeftIdleAndGivesItsBytesBack)
{
    auto budget = std::make_shared<MemoryBudget>(std::int64_t(1) << 30);
    DecoderCache cache(budget, limits(1.0, 2, std::chrono::milliseconds(50)));
    // A kept reader ends up costing what a first picture costs: nothing
    // once idle.
    ASSERT_TRUE(keep(cache, clip(0)));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(becomes([&] { return cache.size() == 0; }));
    EXPECT_EQ(budget->used(), 0);
    EXPECT_EQ(cache.bytes(), 0);
    // And opens again when asked.
    ASSERT_TRUE(keep(cache, clip(0)));
    EXPECT_TRUE(becomes([&] { return cache.size() == 0 && budget->used() == 0; }));
}

// A cut's thumbnail from inside its file costs what one from its start
// costs once it is made; pictures that go on through the file (a strip, a
// scrub forward) keep their decoder, one that jumps back lets it go.
TEST(DecoderCache, KeepsADecoderOnlyWhileItsPicturesGoOnThroughTheFile)
{
    auto budget = std::make_shared<MemoryBudget>(std::int64_t(1) << 30);
    DecoderCache cache(budget, limits(1.0, 2));
    struct Step {
        double t;
        size_t open;
    };
    const Step steps[] = {{1.5, 0}, {0.0, 0}, {1.0, 0}, {1.2, 1}, {1.6, 1}, {1.62, 1}, {0.3, 0}, {0.5, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.t);
        ASSERT_TRUE(sample(cache, clip(0), step.t));
        EXPECT_EQ(cache.size(), step.open);
        EXPECT_EQ(budget->used(), cache.bytes());
        EXPECT_EQ(cache.bytes() > 0, step.open > 0);
    }
    // Each file on its own: a lone picture of another file closes only its
    // own decoder.
    ASSERT_TRUE(sample(cache, clip(1), 1.0));
    EXPECT_EQ(cache.size(), 1u);
}

// While a timeline player plays, the decoders kept for single frames
// close at once rather than after their idle time: the player's own
// decoders need the memory.
TEST(DecoderCache, ClosesItsDecodersWhileATimelinePlays)
{
    auto budget = std::make_shared<MemoryBudget>(std::int64_t(1) << 30);
    DecoderCache cache(budget, limits(1.0, 2));
    ASSERT_TRUE(keep(cache, clip(0)));
    ASSERT_EQ(cache.size(), 1u);
    ASSERT_TRUE(closerLooksTwice(cache));
    EXPECT_EQ(cache.size(), 1u) << "an hour's idle time has not passed";
    PlayingMark playing;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(becomes([&] {
        playing.set(true); // a frame handed out in order, again and again
        return cache.size() == 0;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(budget->used(), 0);
    playing.set(false);
    ASSERT_TRUE(keep(cache, clip(0)));
    ASSERT_TRUE(closerLooksTwice(cache));
    EXPECT_EQ(cache.size(), 1u) << "kept again once the play stopped";
}

TEST(DecoderCache, ABrokenFileHoldsNothing)
{
    auto budget = std::make_shared<MemoryBudget>(std::int64_t(1) << 30);
    DecoderCache cache(budget, limits(1.0, 2));
    int32_t w = 0, h = 0;
    EXPECT_EQ(cache.sampleAt(u16(fixtures::notMedia()), 0.5, PixelFormat::BGRA32, &w, &h), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(budget->used(), 0);
}
