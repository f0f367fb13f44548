/*
 * Runs the local contrast filter on generated pictures and checks when its stored levels are
 * reused, which pixels come out and what its diagnostic histograms count. Apply and
 * ComputeLocalLevels both move the LevelComputations counter, so a cache hit shows as a counter
 * that stands still. Where tuning matters, a test writes an ini file, names it in an environment
 * variable, runs the filter and unsets the variable before it asserts on the result. The thread
 * tests build a new filter for each thread count, so levels stored by one run cannot hide a
 * difference in the next.
 */
#include "DevelopImageTest.h"
#include "DevelopReferences.h"

#include "develop/filters/CLocalContrastEnhancement.h"
#include "develop/tables/CLCELightCurve.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <omp.h>
#include <random>
#include <tuple>
#include <vector>

using develop::CLocalContrastEnhancement;
using develop::CLocalContrastEnhancementParams;
using pimage::CDIBRef;

namespace {

// Holds the helpers the tests share: a textured picture that depends on a seed, curves that
// visibly change it, and a byte comparison.
class LocalContrastTest : public DevelopImageTest {
protected:
    // The seed shifts the channels, so two pictures of one size differ in content. That is what
    // the cache tests need: a filter that compared sizes alone would hand back stale levels.
    CDIBRef picture(int w, int h, int seed)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = d->GetRow(y) + 3 * x;
                p[0] = std::uint8_t((x * 3 + seed) & 255);
                // Squares of 8 by 8 pixels give hard edges. At seed 0, pixel (0, 0) gets 40 and
                // pixel (8, 0) gets 200, so nearby windows see quite different minima and maxima.
                p[1] = std::uint8_t(((x / 8 + y / 8) % 2) ? 200 : 40 + seed);
                p[2] = std::uint8_t((y * 2 + seed * 5) & 255);
            }
        return d;
    }
    // The two radii differ and neither curve is flat, so swapping black and white or skipping a
    // curve would change the output.
    static CLocalContrastEnhancementParams params()
    {
        CLocalContrastEnhancementParams p;
        p.whiteRadius = 24;
        p.blackRadius = 6;
        for (int i = 0; i < 256; ++i) {
            // Falls from 1.6375 at index 0 to 1.0 at 255, while the black stretch rises from 1.0
            // to 1.425. The entries are assigned without a resize, so the curves must already hold
            // 256 values when constructed.
            p.whiteGain[std::size_t(i)] = 1.0 + (255 - i) / 400.0;
            p.blackStretch[std::size_t(i)] = 1.0 + i / 600.0;
        }
        return p;
    }
    // Size and depth are compared first, since the row loop reads both pictures with the measures
    // of a.
    static bool same(const CDIBRef& a, const CDIBRef& b)
    {
        if (a->GetSize() != b->GetSize() || a->GetBitCount() != b->GetBitCount())
            return false;
        // Counts pixel bytes only, such as 64 * 24 / 8 = 192, so padding at the end of a row
        // cannot make equal pictures differ.
        const std::size_t bytes = std::size_t(a->GetWidth() * a->GetBitCount() / 8);
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRow(y), b->GetRow(y), bytes) != 0)
                return false;
        return true;
    }
};

} // namespace

TEST_F(LocalContrastTest, LevelsAreReusedOnlyForTheSamePictureAndKey)
{
    const CDIBRef src = picture(64, 48, 0);
    CLocalContrastEnhancement filter;
    CLocalContrastEnhancementParams p = params();
    const CDIBRef first = filter.Apply(src, &p);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(filter.LevelComputations(), 1);

    // Tone settings only: the levels stay.
    p.colorWeight = 40;
    p.contrast = 30;
    p.whiteGain[10] = 1.7;
    ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
    EXPECT_EQ(filter.LevelComputations(), 1);

    // One setting that belongs to the cache key, with a name for the failure message.
    struct Change {
        const char* what;
        std::function<void(CLocalContrastEnhancementParams&)> apply;
    };
    // The changes pile up in p, so each Apply differs from the one before it by a single key
    // setting. A rise of the counter can then be blamed on that setting alone.
    const Change keys[] = {{"white radius", [](auto& q) { q.whiteRadius = 30; }},
                           {"black radius", [](auto& q) { q.blackRadius = 8; }},
                           {"mode", [](auto& q) { q.levelMode = 0; }},
                           {"kind", [](auto& q) { q.smoothingKind = 0; }}};
    int expected = 1;
    for (const Change& c : keys) {
        c.apply(p);
        ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
        EXPECT_EQ(filter.LevelComputations(), ++expected) << c.what;
    }
    // Another picture of the same size must not get the old levels.
    const CDIBRef other = picture(64, 48, 9);
    // The counter shows that the levels were computed again, and the comparison with a new filter
    // shows that nothing of the first picture is left in the result.
    const CDIBRef fromCache = filter.Apply(other, &p);
    EXPECT_EQ(filter.LevelComputations(), ++expected);
    CLocalContrastEnhancement fresh;
    EXPECT_TRUE(same(fromCache, fresh.Apply(other, &p)));
    // Another size, and the cache switched off, recompute too.
    ASSERT_FALSE(filter.Apply(picture(60, 48, 9), &p).IsEmpty());
    EXPECT_EQ(filter.LevelComputations(), ++expected);
    filter.SetCacheEnabled(false);
    // Switching the cache off also drops the levels already held, before any further Apply.
    EXPECT_TRUE(filter.GetLocalBlackImage().IsEmpty());
    ASSERT_FALSE(filter.Apply(other, &p).IsEmpty());
    ASSERT_FALSE(filter.Apply(other, &p).IsEmpty());
    // Picture and settings are the same in both calls, so with the cache on the second would have
    // been a hit. Here both count, which takes the total from 7 to 9.
    EXPECT_EQ(filter.LevelComputations(), expected + 2);
}

TEST_F(LocalContrastTest, OriginKeysTheCacheWithoutSizes)
{
    CLocalContrastEnhancement filter;
    const QPoint origin(5, 7);
    ASSERT_TRUE(filter.ComputeLocalLevels(picture(40, 30, 1), 20, 5, 1, 2, false, nullptr, nullptr, 0, 1, &origin));
    EXPECT_EQ(filter.GetOrigin(), origin);
    // Size and content both differ from the first call, yet the levels are reused because the
    // origin and the settings match. A caller that passes an origin therefore vouches for the
    // picture itself.
    ASSERT_TRUE(filter.ComputeLocalLevels(picture(50, 30, 2), 20, 5, 1, 2, false, nullptr, nullptr, 0, 1, &origin));
    EXPECT_EQ(filter.LevelComputations(), 1);
    // Without an origin the stored one (not 0, 0) forbids reuse.
    ASSERT_TRUE(filter.ComputeLocalLevels(picture(40, 30, 1), 20, 5, 1, 2, false, nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(filter.LevelComputations(), 2);
    filter.ClearCache();
    EXPECT_TRUE(filter.GetLocalWhiteImage().IsEmpty());
    EXPECT_EQ(filter.GetOrigin(), QPoint());
}

TEST_F(LocalContrastTest, RegionsAndNeutralCurves)
{
    const CDIBRef src = picture(64, 48, 3);
    CLocalContrastEnhancement filter;
    CLocalContrastEnhancementParams p = params();
    const CDIBRef whole = filter.Apply(src, &p);
    ASSERT_FALSE(whole.IsEmpty());
    p.region = QRect(10, 5, 30, 20);
    // Reuses the settings of the whole run except for the region, so the result must be a plain
    // cut-out, including its border pixels, whose surroundings lie outside the region.
    const CDIBRef part = filter.Apply(src, &p);
    ASSERT_FALSE(part.IsEmpty());
    ASSERT_EQ(part->GetSize(), QSize(30, 20));
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(part->GetRow(y), whole->GetRow(y + 5) + 30, 90), 0) << y;
    // The first reaches column 69 of a picture 64 wide, the second has its right edge left of its
    // left edge, and the third starts at column -1. They are refused with an empty picture, not
    // clipped.
    for (const QRect bad : {QRect(40, 0, 30, 10), QRect(QPoint(10, 10), QPoint(5, 20)), QRect(-1, 0, 5, 5)}) {
        p.region = bad;
        EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
    }
    CLocalContrastEnhancementParams neutral;
    neutral.whiteRadius = 10;
    neutral.blackRadius = 10;
    // Default curves must return the source bytes unchanged, even though the radii are set.
    EXPECT_TRUE(same(filter.Apply(src, &neutral), src));
    neutral.whiteGain.clear();
    EXPECT_TRUE(filter.Apply(src, &neutral).IsEmpty()) << "a short curve is refused";
}

TEST_F(LocalContrastTest, SameOutputForAnyThreadCount)
{
    const CDIBRef src = picture(120, 260, 4);
    CLocalContrastEnhancementParams p = params();
    p.colorWeight = 70;
    CDIBRef first;
    // Includes an odd count, which splits the 260 rows unevenly, and at least four threads even on
    // a machine with fewer processors.
    for (int threads : {1, 2, 3, std::max(4, omp_get_num_procs())}) {
        omp_set_num_threads(threads);
        CLocalContrastEnhancement filter;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        if (first.IsEmpty())
            first = out;
        else
            EXPECT_TRUE(same(out, first)) << threads;
    }
    // The thread count outlives the test, so it is put back for the tests that run later in the
    // same process.
    omp_set_num_threads(omp_get_num_procs());
}

TEST_F(LocalContrastTest, NormalizingStretchesLevelsOrLeavesFullRanges)
{
    CLocalContrastEnhancement filter;
    // A flat picture has equal levels everywhere: they become 128.
    const CDIBRef flat = make(20, 20, 8);
    for (int y = 0; y < 20; ++y)
        std::memset(flat->GetRow(y), 70, 20);
    ASSERT_TRUE(filter.ComputeLocalLevels(flat, 12, 12, 0, 0, true, nullptr, nullptr, 0, 1, nullptr));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(filter.GetLocalBlackImage()->GetRow(y)[x], 128);
    // Levels that already span 0..255 are left alone.
    const CDIBRef bars = make(40, 10, 8);
    // Bars 20 pixels wide against a radius of 2 leave columns whose surroundings are all 0 or all
    // 255, so the levels reach both ends of the range and have nothing to stretch.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            bars->GetRow(y)[x] = x < 20 ? 0 : 255;
    CLocalContrastEnhancement plain;
    ASSERT_TRUE(plain.ComputeLocalLevels(bars, 2, 2, 0, 0, false, nullptr, nullptr, 0, 1, nullptr));
    ASSERT_TRUE(filter.ComputeLocalLevels(bars, 2, 2, 0, 0, true, nullptr, nullptr, 0, 1, nullptr));
    EXPECT_TRUE(same(plain.GetLocalBlackImage(), filter.GetLocalBlackImage()));
}

TEST_F(LocalContrastTest, DebugViewOnlyFromANamedTuningFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    const CDIBRef src = picture(32, 32, 5);
    const CLocalContrastEnhancementParams p = params();
    for (int view : {1, 2, 3}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening with WriteOnly empties the file first, so the file holds one Debug key for each
        // view.
        file.write(QByteArray("[LocalLevels]\nDebug=") + QByteArray::number(view) + "\n");
        file.close();
        qputenv(develop::kLCETuningVariable, path.toUtf8());
        CLocalContrastEnhancement filter;
        const CDIBRef out = filter.Apply(src, &p);
        // Unset before the assertions: a failed ASSERT leaves the test at once and would otherwise
        // carry the tuning into later tests.
        qunsetenv(develop::kLCETuningVariable);
        if (view == 3)
            EXPECT_TRUE(out.IsEmpty());
        else {
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_EQ(out->GetBitCount(), 8);
        }
        // Holds for the refused view 3 and for the two that return a grey picture: a debug run
        // leaves no levels behind for a later call.
        EXPECT_TRUE(filter.GetLocalBlackImage().IsEmpty());
    }
}

// The whole filter on noisy textured pictures at the engine's radii (white
// half the shorter side, black a tenth) keeps its reference pictures,
// recorded from the plain pass-by-pass code, on awkward sizes, and gives
// the same bytes on any thread count.  The references hold three tiles of
// each picture.
TEST_F(LocalContrastTest, OutputKeepsItsReferencePicturesOnAnyThreadCount)
{
    struct Case {
        int w, h, bpp;
    };
    const Case cases[] = {{1003, 667, 24}, {389, 601, 32}, {421, 277, 64}};
    // One generator runs through all cases, so the noise of a picture depends on those before it.
    // Reordering the cases or changing a size alters later pictures, and their references no
    // longer match.
    std::mt19937 random(5);
    for (const Case& c : cases) {
        const std::string name =
            "LocalContrast-" + std::to_string(c.w) + "x" + std::to_string(c.h) + "-" + std::to_string(c.bpp) + "-bit";
        SCOPED_TRACE(name);
        const CDIBRef src = make(c.w, c.h, c.bpp);
        const int bytes = c.bpp / 8;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * bytes; ++x) {
                // Blocks of 53 by 31 pixels alternate between bases of 40 to 79 and 180 to 219.
                // With noise of -20 to 20 the bytes stay within 20 to 239. Dividing by the pixel
                // size gives the bytes of one pixel the same base.
                const int px = x / bytes, base = ((px / 53 + y / 31) % 2 ? 180 : 40) + (px * 3 + y) % 40;
                src->GetRow(y)[x] = std::uint8_t(std::clamp(base + int(random() % 41) - 20, 0, 255));
            }
        CLocalContrastEnhancementParams p = params();
        p.whiteRadius = std::min(c.w, c.h) / 2;
        p.blackRadius = std::min(c.w, c.h) / 10;
        p.smoothingKind = 2;
        p.levelMode = 1;
        CDIBRef first;
        for (const int threads : {1, 3, 7}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            CLocalContrastEnhancement filter;
            const CDIBRef out = filter.Apply(src, &p);
            ASSERT_FALSE(out.IsEmpty());
            if (first.IsEmpty())
                first = out;
            else
                EXPECT_TRUE(sameImage(out, first));
        }
        // The stored reference is compared once, with the single-thread output; the other thread
        // counts are tied to it through sameImage.
        EXPECT_TRUE(matchesDevelopReference(testrefs::heldPart(channelsOf(first), 32), name.c_str()));
    }
    omp_set_num_threads(omp_get_num_procs());
}

// The diagnostic level histograms of a flat picture (R 200, G 100, B 50,
// luminance 124): every pixel lies at one black and one white level, so
// each histogram holds the whole count in the buckets its type names.
TEST_F(LocalContrastTest, LevelHistogramsCountWhatTheirTypesName)
{
    constexpr int kW = 16, kH = 12, kPixels = kW * kH;
    auto flat = [&](int bpp) {
        const CDIBRef d = make(kW, kH, bpp, bpp == 16);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t* p = d->GetRow(y) + x * bpp / 8;
                if (bpp == 8)
                    p[0] = 124;
                else if (bpp == 16)
                    reinterpret_cast<std::uint16_t*>(p)[0] = 124 * 256 + 77;
                else if (bpp == 64) {
                    // The low bytes are chosen to expose rounding: 100 * 256 + 250 is nearly 101 *
                    // 256, but must still count as 100.
                    const std::uint16_t rgba[4] = {200 * 256 + 9, 100 * 256 + 250, 50 * 256, 65535};
                    std::memcpy(p, rgba, 8);
                } else {
                    p[0] = 50, p[1] = 100, p[2] = 200;
                    if (bpp == 32)
                        p[3] = 255;
                }
            }
        return d;
    };
    // The values a histogram counts at the pixels' level, each that many
    // times.
    struct Buckets {
        std::vector<int> values;
        int each;
    };
    struct Case {
        int bpp;
        int mode;
        const char* tuning; // the [LocalLevels] keys, or none
        Buckets black, white;
    };
    const Buckets largest{{200}, kPixels}, smallest{{50}, kPixels}, lum{{124}, kPixels};
    // Each channel: every pixel three times, a third after the division.
    const Buckets channels{{200, 100, 50}, kPixels / 3};
    const Case cases[] = {
        // Channel mode: black counts the largest channel, white each channel.
        {24, 1, nullptr, largest, channels},
        {32, 1, nullptr, largest, channels},
        {64, 1, nullptr, largest, channels},
        // Luminance mode: both count the luminance.
        {24, 0, nullptr, lum, lum},
        // Types from the tuning file.
        {24, 1, "BlackClippingType=0\nWhiteClippingType=0\n", smallest, largest},
        {64, 0, "BlackClippingType=1\nWhiteClippingType=1\n", largest, smallest},
        {32, 0, "BlackClippingType=3\nWhiteClippingType=7\n", channels, Buckets{{}, 0}},
        // Grey pictures count their value (the high byte of 16 bits).
        {8, 0, nullptr, lum, lum},
        {16, 0, nullptr, lum, lum},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, mode " << c.mode << (c.tuning ? ", tuned" : ""));
        if (c.tuning) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[LocalLevels]\n") + c.tuning);
            file.close();
            qputenv(develop::kLCETuningVariable, path.toUtf8());
        }
        const CDIBRef src = flat(c.bpp);
        CLocalContrastEnhancement filter;
        filter.SetLevelHistogramsEnabled(1);
        const bool computed = filter.ComputeLocalLevels(src, 6, 3, c.mode, 2, false, nullptr, nullptr, 0, 1, nullptr);
        qunsetenv(develop::kLCETuningVariable);
        ASSERT_TRUE(computed);
        ASSERT_NE(filter.BlackLevelHistogram(), nullptr);
        ASSERT_NE(filter.WhiteLevelHistogram(), nullptr);
        // The level is read back from the first pixel, so the test does not depend on which level
        // a flat picture gets.
        const int b = filter.GetLocalBlackImage()->GetRow(0)[0], w = filter.GetLocalWhiteImage()->GetRow(0)[0];
        for (const auto& [counts, level, buckets] : {std::tuple{filter.BlackLevelHistogram(), b, c.black},
                                                     std::tuple{filter.WhiteLevelHistogram(), w, c.white}}) {
            long total = 0;
            for (int i = 0; i < 256 * 256; ++i)
                total += counts[i];
            EXPECT_EQ(total, long(buckets.values.size()) * buckets.each);
            // A histogram has 256 counts for each level, so value 50 at level 124 sits at 124 *
            // 256 + 50 = 31794. As the total is already checked, full buckets here also mean that
            // the rest are zero.
            for (int v : buckets.values)
                EXPECT_EQ(counts[level * 256 + v], std::uint32_t(buckets.each)) << "level " << level << ", value " << v;
        }
        EXPECT_EQ(filter.LuminanceHistogram()[124], std::uint32_t(kPixels));
    }
}

TEST_F(LocalContrastTest, LevelHistogramsOnlyWhenAskedAndOfTheLevelsSize)
{
    const CDIBRef src = picture(32, 24, 2);
    CLocalContrastEnhancement filter;
    ASSERT_TRUE(filter.ComputeLocalLevels(src, 8, 4, 1, 2, false, nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(filter.BlackLevelHistogram(), nullptr) << "off unless enabled";
    // Works from the level images of the call above, so histograms can be had afterwards without
    // enabling them or computing the levels again.
    ASSERT_TRUE(filter.BuildLevelHistograms(src));
    // Copied, because the pointer leads into the filter's own counts and comparing them with
    // themselves would prove nothing.
    std::vector<std::uint32_t> before(filter.BlackLevelHistogram(), filter.BlackLevelHistogram() + 256 * 256);
    // Another size than the level images: refused, the counts stay.
    EXPECT_FALSE(filter.BuildLevelHistograms(picture(30, 24, 2)));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), filter.BlackLevelHistogram()));
    filter.ClearCache();
    EXPECT_FALSE(filter.BuildLevelHistograms(src)) << "no level images";
}
