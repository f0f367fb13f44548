#include "DevelopImageTest.h"
#include "DevelopReferences.h"

#include "develop/filters/LocalMinMax.h"
#include "develop/tables/CLCELightCurve.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <omp.h>
#include <random>

using develop::ComputeLocalMinMax;
using develop::LocalLevelsRadii;
using develop::LocalLevelsTuning;
using pimage::CDIBRef;

namespace {

class LocalMinMaxTest : public DevelopImageTest {
protected:
    // Rows in stored order; f gives B, G, R for column x.
    template <typename F>
    CDIBRef colour(int w, int h, F f)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<int, 3> bgr = f(x, y);
                for (int k = 0; k < 3; ++k)
                    d->GetRow(y)[3 * x + k] = std::uint8_t(bgr[std::size_t(k)]);
            }
        return d;
    }
    CDIBRef grey(int w, int h, int left, int right)
    {
        CDIBRef d = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->GetRow(y)[x] = std::uint8_t(x < w / 2 ? left : right);
        return d;
    }
    std::uint8_t at(const CDIBRef& d, int x, int y) { return d->GetRow(y)[x]; }
    bool same(const CDIBRef& a, const CDIBRef& b)
    {
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRow(y), b->GetRow(y), std::size_t(a->GetWidth())) != 0)
                return false;
        return true;
    }
    // The column where row y of a level image first reaches the middle of
    // lo and hi.
    int crossing(const CDIBRef& d, int y, int lo, int hi)
    {
        for (int x = 0; x < d->GetWidth(); ++x)
            if (at(d, x, y) >= (lo + hi) / 2)
                return x;
        return -1;
    }
};

} // namespace

TEST(LocalLevelsRadii, ShrinkGeometricallyAndStayBounded)
{
    const LocalLevelsTuning defaults;
    EXPECT_EQ(LocalLevelsRadii(100, 0, defaults), (std::vector<int>{100, 50, 25, 13}));
    EXPECT_EQ(LocalLevelsRadii(540, 2, defaults), (std::vector<int>{540, 108, 21, 4, 1}));
    EXPECT_EQ(LocalLevelsRadii(5, 0, defaults), (std::vector<int>{5}));
    EXPECT_EQ(LocalLevelsRadii(0, 1, defaults), (std::vector<int>{0}));
    // A divisor of 2 with a minimum of 1 would repeat 1 for ever.
    LocalLevelsTuning halving;
    halving.IterDivFac = 2;
    halving.IterMinRad = 1;
    const std::vector<int> list = LocalLevelsRadii(1000, 3, halving);
    EXPECT_LE(list.size(), 32u);
    EXPECT_GE(list.back(), 2);
}

TEST(LocalLevelsTuningFile, OnlyANamedFileWithValuesInRangeCounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tuning.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[LocalLevels]\nIterDivFac=1\nMFac=0\nDFac=3\nIterMinRad=abc\n[SMCM]\nT=0\n[GIWO]\nDivFac=60\n");
    file.close();
    EXPECT_EQ(develop::LoadLocalLevelsTuning().IterDivFac, 5) << "no variable, no file";
    qputenv(develop::kLCETuningVariable, path.toUtf8());
    const LocalLevelsTuning t = develop::LoadLocalLevelsTuning();
    qunsetenv(develop::kLCETuningVariable);
    EXPECT_EQ(t.IterDivFac, 5);
    EXPECT_EQ(t.MFac, 2);
    EXPECT_EQ(t.DFac, 3);
    EXPECT_EQ(t.IterMinRad, 1);
    EXPECT_EQ(t.SmcmT, 35);
    EXPECT_EQ(t.GiwoDivFac, 60);
}

TEST_F(LocalMinMaxTest, StepEdgeStaysInPlaceAndBlackNeverExceedsWhite)
{
    // Left: B 80, G 60, R 40 (min 40, max 80); right: min 180, max 220.
    const CDIBRef src = colour(96, 40, [](int x, int) {
        return x < 48 ? std::array<int, 3>{80, 60, 40} : std::array<int, 3>{220, 200, 180};
    });
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        const CDIBRef black = make(96, 40, 8), white = make(96, 40, 8);
        ASSERT_TRUE(ComputeLocalMinMax(src, black, white, 12, 20, 1, kind, nullptr, nullptr, 0, 1));
        for (int y = 0; y < 40; ++y) {
            EXPECT_NEAR(crossing(black, y, 40, 180), 48, 1) << "row " << y;
            EXPECT_NEAR(crossing(white, y, 80, 220), 48, 1) << "row " << y;
            for (int x = 0; x < 96; ++x)
                ASSERT_LE(at(black, x, y), at(white, x, y)) << x << "," << y;
        }
        // Passes of radius 1 round up by up to two levels.
        EXPECT_GE(at(black, 5, 20), 40);
        EXPECT_LE(at(black, 5, 20), 42);
        EXPECT_GE(at(white, 90, 20), 220);
        EXPECT_LE(at(white, 90, 20), 222);
    }
}

TEST_F(LocalMinMaxTest, FlatImagesGiveFlatLevels)
{
    // A half window of 0 rounds up by one in each direction of the box: its
    // table maps v to v + 1.
    struct Case {
        int bpp;
        int radius;
        int kind;
        int expected;
    };
    // Kind 2 at radius 30 passes through radius 1 (30, 6, 1).
    const Case cases[] = {{8, 1, 0, 102}, {8, 30, 0, 100}, {24, 30, 2, 102}, {8, 9, 1, 100}, {24, 16, 3, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits radius " << c.radius << " kind " << c.kind);
        const CDIBRef src = c.bpp == 8 ? grey(50, 30, 100, 100)
                                       : colour(50, 30, [](int, int) { return std::array<int, 3>{100, 100, 100}; });
        const CDIBRef black = make(50, 30, 8), white = make(50, 30, 8);
        ASSERT_TRUE(ComputeLocalMinMax(src, black, white, c.radius, c.radius, 0, c.kind, nullptr, nullptr, 0, 1));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x) {
                ASSERT_EQ(at(black, x, y), c.expected);
                ASSERT_EQ(at(white, x, y), c.expected);
            }
    }
}

TEST_F(LocalMinMaxTest, ChainThreadsAndRowThreadsChangeNothing)
{
    const CDIBRef src = colour(300, 240, [](int x, int y) {
        return std::array<int, 3>{(x * 7 + y * 3) & 255, (x * x / 50 + y) & 255, ((x ^ y) * 5) & 255};
    });
    for (int kind : {0, 2}) {
        const CDIBRef b1 = make(300, 240, 8), w1 = make(300, 240, 8);
        const CDIBRef b2 = make(300, 240, 8), w2 = make(300, 240, 8);
        omp_set_num_threads(1);
        ASSERT_TRUE(ComputeLocalMinMax(src, b1, w1, 40, 25, 1, kind, nullptr, nullptr, 0, 1, false));
        omp_set_num_threads(std::max(4, omp_get_num_procs()));
        ASSERT_TRUE(ComputeLocalMinMax(src, b2, w2, 40, 25, 1, kind, nullptr, nullptr, 0, 1, true));
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_TRUE(same(b1, b2)) << kind;
        EXPECT_TRUE(same(w1, w2)) << kind;
    }
}

// Two chains split the caller's threads so that both end soonest, a chain
// left alone taking them all: with three threads the black chain's four
// passes on two end when the white chain has done two of its five on one,
// and its last three run on all three (3 units; 3.33 the other way round).
TEST(LocalLevelsChainShare, SplitsTheThreadsSoBothChainsEndSoonest)
{
    struct Case {
        int a, b, threads, share;
    };
    const Case cases[] = {
        {4, 5, 3, 2}, {5, 4, 3, 1}, {4, 5, 4, 2}, {4, 4, 2, 1}, {2, 8, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(develop::ChainThreadShare(c.a, c.b, c.threads), c.share) << c.a << " " << c.b << " " << c.threads;
    EXPECT_EQ(develop::ChainThreadShare(4, 5, 1), 1);
}

TEST_F(LocalMinMaxTest, GreySourcesIgnoreTheModeAndEqualRadiiShareTheImage)
{
    const CDIBRef src = grey(60, 30, 20, 220);
    const CDIBRef b0 = make(60, 30, 8), w0 = make(60, 30, 8), b1 = make(60, 30, 8), w1 = make(60, 30, 8);
    ASSERT_TRUE(ComputeLocalMinMax(src, b0, w0, 15, 15, 0, 0, nullptr, nullptr, 0, 1));
    ASSERT_TRUE(ComputeLocalMinMax(src, b1, w1, 15, 15, 1, 0, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(same(b0, w0));
    EXPECT_TRUE(same(b0, b1));
    EXPECT_TRUE(same(w0, w1));
}

// The chains write into the level images themselves: one image given for
// both levels ends with the white ones (the chains run at once in the
// colour case, and the black one may end last), and a grey source given as its own level is read whole
// before it is written.
TEST_F(LocalMinMaxTest, SharedLevelImagesGetWhatSeparateOnesGet)
{
    const CDIBRef colourSrc = colour(300, 240, [](int x, int y) {
        return std::array<int, 3>{(x * 7 + y * 3) & 255, (x * x / 50 + y) & 255, ((x ^ y) * 5) & 255};
    });
    const CDIBRef greySrc = grey(220, 210, 30, 200);
    struct Case {
        bool colour;
        int blackRadius, whiteRadius, mode, kind;
    };
    const Case cases[] = {{true, 200, 3, 1, 2}, {true, 3, 200, 1, 2}, {true, 16, 16, 0, 0}, {false, 20, 20, 0, 2}, {false, 30, 12, 0, 2}};
    omp_set_num_threads(std::max(4, omp_get_num_procs()));
    for (const Case& c : cases) {
        const CDIBRef& src = c.colour ? colourSrc : greySrc;
        const int w = src->GetWidth(), h = src->GetHeight();
        const CDIBRef black = make(w, h, 8), white = make(w, h, 8), both = make(w, h, 8);
        ASSERT_TRUE(ComputeLocalMinMax(src, black, white, c.blackRadius, c.whiteRadius, c.mode, c.kind, nullptr,
                                       nullptr, 0, 1));
        ASSERT_TRUE(ComputeLocalMinMax(src, both, both, c.blackRadius, c.whiteRadius, c.mode, c.kind, nullptr,
                                       nullptr, 0, 1));
        EXPECT_TRUE(same(both, white)) << c.blackRadius << " " << c.whiteRadius;
        if (!c.colour) {
            const CDIBRef own = make(w, h, 8), ownWhite = make(w, h, 8);
            for (int y = 0; y < h; ++y)
                std::memcpy(own->GetRow(y), src->GetRow(y), std::size_t(w));
            ASSERT_TRUE(ComputeLocalMinMax(own, own, ownWhite, c.blackRadius, c.whiteRadius, c.mode, c.kind, nullptr,
                                           nullptr, 0, 1));
            EXPECT_TRUE(same(own, black)) << c.blackRadius << " " << c.whiteRadius;
            EXPECT_TRUE(same(ownWhite, white)) << c.blackRadius << " " << c.whiteRadius;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST_F(LocalMinMaxTest, StopFromTheCallerEndsBothChains)
{
    const CDIBRef src = colour(200, 200, [](int x, int y) { return std::array<int, 3>{x & 255, y & 255, 90}; });
    struct Log {
        std::atomic<int> calls{0};
        // The first report already stops: how many reports a threaded run
        // makes depends on which worker takes which rows.
        static int stopSoon(void* c, std::uint32_t, std::uint32_t)
        {
            static_cast<Log*>(c)->calls.fetch_add(1);
            return 0;
        }
    } log;
    for (bool threads : {true, false}) {
        const CDIBRef black = make(200, 200, 8), white = make(200, 200, 8);
        log.calls = 0;
        EXPECT_FALSE(ComputeLocalMinMax(src, black, white, 60, 60, 1, 2, &Log::stopSoon, &log, 0, 1, threads));
    }
}

TEST_F(LocalMinMaxTest, DamagedInputGivesFalseOrDefinedLevels)
{
    const CDIBRef src = grey(40, 30, 10, 200);
    const CDIBRef black = make(40, 30, 8), white = make(40, 30, 8);
    EXPECT_FALSE(ComputeLocalMinMax(src, black, white, 10, 10, 0, 4, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(ComputeLocalMinMax(src, black, white, 10, 10, 0, -1, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(ComputeLocalMinMax(src, make(20, 30, 8), white, 10, 10, 0, 0, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(ComputeLocalMinMax(src, black, make(40, 30, 24), 10, 10, 0, 0, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(ComputeLocalMinMax(CDIBRef(), black, white, 10, 10, 0, 0, nullptr, nullptr, 0, 1));
    // Images lower or narrower than the neighbour distance, and radii out
    // of any sense, still give levels inside the image's range.
    struct Size {
        int w, h, radius, kind;
    };
    for (const Size s : {Size{1, 1, 10, 0}, Size{50, 1, 40, 0}, Size{1, 50, 40, 2}, Size{7, 3, 100000, 0},
                         Size{9, 4, -5, 1}, Size{9, 4, 1 << 30, 3}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " r " << s.radius << " kind " << s.kind);
        const CDIBRef tiny = grey(s.w, s.h, 30, 90);
        const CDIBRef b = make(s.w, s.h, 8), w = make(s.w, s.h, 8);
        ASSERT_TRUE(ComputeLocalMinMax(tiny, b, w, s.radius, s.radius / 2, 0, s.kind, nullptr, nullptr, 0, 1));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                EXPECT_GE(at(b, x, y), 30);
                EXPECT_LE(at(b, x, y), 92);
            }
    }
}

// The level images of a textured picture (noise over steps and rings) keep
// their reference pictures, recorded from the plain pass-by-pass code, on
// sizes that fit no block or vector width, windows wider than the picture,
// every kind and mode, and give the same bytes on any thread count: a
// faster road must give what the plain one gave.  Each reference holds the
// black level beside the white, large pictures by three of their tiles.
TEST_F(LocalMinMaxTest, LevelsKeepTheirReferencePicturesOnAnyThreadCount)
{
    struct Case {
        const char* name;
        int w, h, bpp, blackRadius, whiteRadius, mode, kind;
    };
    const Case cases[] = {
        {"the engine's radii, both chains", 997, 613, 24, 61, 306, 1, 2},
        {"tall, four channels", 613, 997, 32, 99, 497, 1, 2},
        {"white window wider than the picture", 1001, 211, 24, 40, 1500, 1, 2},
        {"sigma weights", 523, 389, 24, 24, 120, 1, 1},
        {"exponential weights", 389, 523, 24, 33, 77, 1, 3},
        {"luminance, one chain", 419, 241, 24, 30, 90, 0, 2},
        {"16 bits a channel", 419, 241, 64, 30, 90, 1, 2},
        {"grey, one plane for both", 331, 257, 8, 17, 51, 1, 2},
        {"hybrid median", 457, 263, 24, 40, 25, 1, 0},
        {"one column", 1, 977, 24, 20, 200, 1, 2},
        {"one row", 977, 1, 24, 20, 200, 1, 2},
        {"smaller than a vector", 17, 9, 24, 2, 3, 1, 2},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBRef src = make(c.w, c.h, c.bpp);
        const int bytes = std::max(1, c.bpp / 8);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * bytes; ++x) {
                const int px = x / bytes, base = ((px / 41 + y / 29) % 2 ? 170 : 50) + ((px * px + y * y) / 300 & 31);
                src->GetRow(y)[x] = std::uint8_t(std::clamp(base + int(random() % 61) - 30, 0, 255));
            }
        CDIBRef firstBlack, firstWhite;
        for (const int threads : {1, 3, 7}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            const CDIBRef black = make(c.w, c.h, 8), white = make(c.w, c.h, 8);
            ASSERT_TRUE(ComputeLocalMinMax(src, black, white, c.blackRadius, c.whiteRadius, c.mode, c.kind, nullptr,
                                           nullptr, 0, 1));
            if (firstBlack.IsEmpty()) {
                firstBlack = black, firstWhite = white;
                continue;
            }
            EXPECT_TRUE(sameImage(black, firstBlack));
            EXPECT_TRUE(sameImage(white, firstWhite));
        }
        const testrefs::ChannelPicture levels =
            testrefs::sheetOf({testrefs::heldPart(channelsOf(firstBlack), 64),
                               testrefs::heldPart(channelsOf(firstWhite), 64)}, 2);
        EXPECT_TRUE(matchesDevelopReference(levels, (std::string("LocalMinMax-") + c.name).c_str()));
    }
    omp_set_num_threads(omp_get_num_procs());
}
