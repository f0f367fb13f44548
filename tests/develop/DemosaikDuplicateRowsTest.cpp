#include "DevelopImageTest.h"
#include "MosaicPattern.h"

#include "develop/filters/CDemosaik.h"
#include "develop/filters/CDemosaikDuplicateRows.h"
#include "pimage/CImageFilter.h"

#include <algorithm>
#include <array>
#include <random>
#include <thread>
#include <vector>

using develop::CDemosaik;
using develop::CDemosaikDuplicateRows;
using pimage::CDemosaikParams;
using pimage::CDIBRef;

namespace {

// RGGB in stored rows.
std::uint32_t rggb()
{
    return MosaicPatternWord(0, 1, 1, 2);
}

std::uint16_t* at(const CDIBRef& d, int r, int c)
{
    return reinterpret_cast<std::uint16_t*>(d->GetRow(r)) + 4 * c;
}

class DemosaikDuplicateRowsTest : public DevelopImageTest {
protected:
    void TearDown() override
    {
        pimage::CImageFilter::SetProcessorCountForTests(0);
        DevelopImageTest::TearDown();
    }
    // The mosaic of a picture with bars and slopes, one sample per pixel in
    // the channel of its colour; `fourth` is the sample of colour 3.
    CDIBRef mosaic(int w, int h, std::uint32_t pattern = rggb())
    {
        CDIBRef d = make(w, h, 64);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int g = 30000 + 60 * r + ((r / 7) % 2) * 4000;
                const int v[4] = {20000 + 100 * c + ((c / 9) % 2) * 9000, g, 45000 - 80 * c + 50 * r, g + 500};
                std::uint16_t* p = at(d, r, c);
                std::memset(p, 0, 8);
                const int k = CDemosaik::ColorAt(pattern, r, c);
                p[k] = std::uint16_t(std::clamp(v[k], 0, 65535));
            }
        return d;
    }
    // A mosaic of one flat colour per colour of the pattern.
    CDIBRef flat(int w, int h, std::uint32_t pattern, const int (&v)[4])
    {
        CDIBRef d = make(w, h, 64);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                std::uint16_t* p = at(d, r, c);
                std::memset(p, 0, 8);
                const int k = CDemosaik::ColorAt(pattern, r, c);
                p[k] = std::uint16_t(v[k]);
            }
        return d;
    }
    // Every row stored `k` times, and `extra` rows of noise after them.
    CDIBRef repeated(const CDIBRef& reduced, int k, int extra)
    {
        const int w = reduced->GetWidth(), h = reduced->GetHeight();
        CDIBRef d = make(w, h * k + extra, 64);
        for (int r = 0; r < h * k + extra; ++r)
            for (int x = 0; x < w * 4; ++x)
                reinterpret_cast<std::uint16_t*>(d->GetRow(r))[x] =
                    r < h * k ? reinterpret_cast<const std::uint16_t*>(reduced->GetRow(r / k))[x]
                              : std::uint16_t(777 * x);
        return d;
    }
    CDIBRef rows(const CDIBRef& d, int first, int count)
    {
        CDIBRef out = make(d->GetWidth(), count, 64);
        for (int r = 0; r < count; ++r)
            std::memcpy(out->GetRow(r), d->GetRow(first + r), std::size_t(d->GetWidth()) * 8);
        return out;
    }
    static bool sameRow(const CDIBRef& a, int ra, const CDIBRef& b, int rb)
    {
        return std::memcmp(a->GetRow(ra), b->GetRow(rb), std::size_t(a->GetWidth()) * 8) == 0;
    }
    // Rows not dropped (a column step), so the road runs on the mosaic as
    // it is.
    static CDemosaikParams params(int quality, int binY = 1, int binX = 2)
    {
        CDemosaikParams p;
        p.method = int(rggb());
        p.variant = quality;
        p.binY = binY;
        p.binX = binX;
        return p;
    }
};

struct ProgressLog {
    std::vector<std::uint32_t> values;
    std::size_t refuseAt = SIZE_MAX;
    static int record(void* self, std::uint32_t done, std::uint32_t total)
    {
        auto* log = static_cast<ProgressLog*>(self);
        EXPECT_EQ(total, 100u);
        log->values.push_back(done);
        return log->values.size() == log->refuseAt ? 0 : 1;
    }
};

} // namespace

TEST_F(DemosaikDuplicateRowsTest, RepeatedRowsAreDemosaicedOnceAndWrittenToTheirWholeGroup)
{
    // 100 reduced rows run as one band, 240 as two.
    for (int h : {100, 240})
        for (int k : {2, 3}) {
            SCOPED_TRACE(testing::Message() << h << " rows, factor " << k);
            const CDIBRef reduced = mosaic(96, h);
            const CDIBRef expected = CDemosaikDuplicateRows::Run(reduced, params(1));
            ASSERT_FALSE(expected.IsEmpty());
            const CDIBRef source = repeated(reduced, k, 1);
            CDemosaik filter;
            const CDemosaikParams p = params(1, k, 1);
            const CDIBRef out = filter.Apply(source, &p);
            ASSERT_FALSE(out.IsEmpty());
            ASSERT_EQ(out->GetSize(), source->GetSize());
            for (int r = 0; r < k * h; ++r)
                ASSERT_TRUE(sameRow(out, r, expected, r / k)) << r;
            // The row past the last whole group stays as it was.
            EXPECT_TRUE(sameRow(out, k * h, source, k * h));
            // The balance stages' team size changes nothing.
            const auto [one, many] = onOneAndManyThreads([&] { return filter.Apply(source, &p); });
            EXPECT_TRUE(sameImage(one, out));
            EXPECT_TRUE(sameImage(many, out));
        }
}

TEST_F(DemosaikDuplicateRowsTest, TwoBandsAreTheirOwnRunsJoinedByTheSeamStrip)
{
    pimage::CImageFilter::SetProcessorCountForTests(2);
    // Even and odd halves, even and odd heights: the seam strip is 33 or 34
    // rows from an even row.
    for (int h : {161, 200, 250, 251}) {
        SCOPED_TRACE(h);
        const CDIBRef source = mosaic(72, h);
        const int m = (h / 2) & ~1, p = (h - m - 16) % 2, s = h - m - 16 - p;
        // Quick chains reach four rows: the strip's middle gives the rows of
        // one band exactly.
        const CDIBRef quick = CDemosaikDuplicateRows::Run(source, params(0));
        EXPECT_TRUE(sameImage(quick, CDemosaikDuplicateRows::Run(source, params(0), 1)));
        // The full chain's in-place median reaches farther: each part is what
        // a run on its own rows gives.
        for (int quality : {1, 2}) {
            SCOPED_TRACE(quality);
            const CDIBRef out = CDemosaikDuplicateRows::Run(source, params(quality));
            ASSERT_FALSE(out.IsEmpty());
            const CDIBRef lower = CDemosaikDuplicateRows::Run(rows(source, 0, m - 1), params(quality), 1);
            const CDIBRef seam = CDemosaikDuplicateRows::Run(rows(source, s, 33 + p), params(quality), 1);
            const CDIBRef upper = CDemosaikDuplicateRows::Run(rows(source, m, h - m), params(quality), 1);
            for (int r = 0; r < h; ++r) {
                if (r < s + 8)
                    ASSERT_TRUE(sameRow(out, r, lower, r)) << r;
                else if (r <= s + 24 + p)
                    ASSERT_TRUE(sameRow(out, r, seam, r - s)) << r;
                else
                    ASSERT_TRUE(sameRow(out, r, upper, r - m)) << r;
            }
        }
    }
}

TEST_F(DemosaikDuplicateRowsTest, TheFourthColourIsBalancedAndTakenAsGreen)
{
    // Red, green / fourth colour, blue; the fourth colour's sample differs
    // from green's so that the border's averages show which it took.
    const std::uint32_t pattern = MosaicPatternWord(0, 1, 3, 2);
    const int v[4] = {10000, 20000, 30000, 24000};
    struct Case {
        std::array<double, 4> gains;
        int green; // at a fourth-colour pixel: its sample times s3 / s1
    };
    const Case cases[] = {{{1, 1, 1, 1}, 24000}, {{1, 1, 1, 0.5}, 12000}, {{2, 1, 1, 1}, 24000}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.gains[3]);
        const CDIBRef source = flat(40, 40, pattern, v);
        CDemosaikParams p = params(0);
        p.method = int(pattern);
        p.channelGains = t.gains;
        const CDIBRef out = CDemosaikDuplicateRows::Run(source, p);
        ASSERT_FALSE(out.IsEmpty());
        for (int r = 3; r < 37; r += 2)
            for (int c = 4; c < 36; c += 2) {
                ASSERT_EQ(CDemosaik::ColorAt(pattern, r, c), 3);
                ASSERT_EQ(at(out, r, c)[1], t.green) << r << "," << c;
            }
    }
    // Within a flat picture red and blue reach the fourth colour's pixels
    // as they reach green's.
    const int level[4] = {10000, 20000, 30000, 20000};
    CDemosaikParams p = params(0);
    p.method = int(pattern);
    const CDIBRef even = CDemosaikDuplicateRows::Run(flat(40, 40, pattern, level), p);
    ASSERT_FALSE(even.IsEmpty());
    for (int c : {10, 11}) {
        EXPECT_EQ(at(even, 11, c)[0], 10000) << c;
        EXPECT_EQ(at(even, 11, c)[1], 20000) << c;
        EXPECT_EQ(at(even, 11, c)[2], 30000) << c;
    }
    const CDIBRef out = CDemosaikDuplicateRows::Run(flat(40, 40, pattern, v), p);
    ASSERT_FALSE(out.IsEmpty());
    // At the border its samples fill the green bucket: red (0, 0) has a
    // green and a fourth-colour neighbour; the fourth colour (1, 0) counts
    // its own sample with two greens.
    EXPECT_EQ(at(out, 0, 0)[1], (20000 + 24000) / 2);
    EXPECT_EQ(at(out, 1, 0)[1], (24000 + 2 * 20000) / 3);
    EXPECT_EQ(at(out, 1, 0)[0], 10000);
    EXPECT_EQ(at(out, 1, 0)[2], 30000);
}

TEST_F(DemosaikDuplicateRowsTest, MediansAreExactAndWrittenBackInRowOrder)
{
    std::mt19937 random(7);
    for (int size : {3, 5}) {
        SCOPED_TRACE(size);
        const int w = 23, first = 3, end = 29;
        std::vector<std::int32_t> pairs(std::size_t(w) * std::size_t(end + 2) * 2);
        for (auto& d : pairs)
            d = int(random() % 2001) - 1000;
        std::vector<std::int32_t> expected = pairs;
        // Rows first + 5 .. end - 6 and columns 5 .. w - 6 for 3 x 3,
        // 7 in for 5 x 5.
        const int edge = size == 3 ? 5 : 7, half = size / 2;
        for (int r = first + edge; r < end - edge; ++r)
            for (int c = edge; c < w - edge; ++c)
                for (int i = 0; i < 2; ++i) {
                    std::vector<std::int32_t> window;
                    for (int y = r - half; y <= r + half; ++y)
                        for (int x = c - half; x <= c + half; ++x)
                            window.push_back(expected[2 * std::size_t(y * w + x) + std::size_t(i)]);
                    std::nth_element(window.begin(), window.begin() + long(window.size() / 2), window.end());
                    expected[2 * std::size_t(r * w + c) + std::size_t(i)] = window[window.size() / 2];
                }
        CDemosaikDuplicateRows::MedianInPlace(pairs.data(), w, first, end, size);
        EXPECT_EQ(pairs, expected);
    }
}

TEST_F(DemosaikDuplicateRowsTest, WorksInPlaceOnlyWhenAllowed)
{
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        const CDIBRef source = repeated(mosaic(48, 60), k, 1);
        const CDIBRef before = factory->CopyDIB(source);
        CDemosaikParams p = params(1, k, k == 1 ? 2 : 1);
        CDemosaik filter;
        const CDIBRef copied = filter.Apply(source, &p);
        ASSERT_FALSE(copied.IsEmpty());
        EXPECT_NE(copied, source);
        EXPECT_TRUE(sameImage(source, before));
        p.inPlace = 1;
        const CDIBRef changed = filter.Apply(source, &p);
        EXPECT_EQ(changed, source);
        EXPECT_TRUE(sameImage(changed, copied));
    }
}

TEST_F(DemosaikDuplicateRowsTest, ProgressComesEveryRowAndAStopEndsTheRun)
{
    const int h = 100;
    const CDIBRef source = mosaic(40, h);
    ProgressLog log;
    CDemosaikParams p = params(0);
    p.progressCallback = ProgressLog::record;
    p.progressContext = &log;
    // On one thread the balance stages too report every row: the two of
    // them and the border every row, the three inner stages all but two at
    // either edge, the last at the end of the range.
    const int team = omp_get_max_threads();
    omp_set_num_threads(1);
    const bool done = !CDemosaikDuplicateRows::Run(source, p).IsEmpty();
    EXPECT_TRUE(done);
    EXPECT_EQ(log.values.size(), std::size_t(3 * h + 3 * (h - 4)));
    ASSERT_FALSE(log.values.empty());
    EXPECT_EQ(log.values.back(), 100u);
    EXPECT_TRUE(std::all_of(log.values.begin(), log.values.end(), [](std::uint32_t v) { return v <= 100; }));

    // A refusal in an inner stage: not one report more, no picture, and an
    // in-place source is marked unfinished.
    for (int quality : {0, 1}) {
        ProgressLog stop;
        stop.refuseAt = std::size_t(h + 10);
        CDemosaikParams q = params(quality);
        q.progressCallback = ProgressLog::record;
        q.progressContext = &stop;
        q.inPlace = 1;
        EXPECT_TRUE(CDemosaikDuplicateRows::Run(source, q).IsEmpty());
        EXPECT_EQ(stop.values.size(), stop.refuseAt);
        EXPECT_NE(source->GetUserFlags() & develop::kDemosaicIncompleteFlag, 0);
    }
    omp_set_num_threads(team);
}

TEST_F(DemosaikDuplicateRowsTest, StopsReachBothBandsAndDamagedInputFails)
{
    pimage::CImageFilter::SetProcessorCountForTests(2);
    const CDIBRef source = repeated(mosaic(64, 200), 2, 0);
    const CDIBRef before = factory->CopyDIB(source);
    CDemosaik filter;
    CDemosaikParams p = params(1, 2, 1);
    p.inPlace = 1;
    // Refused first in the seam strip, then in the calling thread's band,
    // whose stop ends the worker's band through the run's own flag.
    for (std::size_t refuse : {std::size_t(1), std::size_t(1000)}) {
        ProgressLog log;
        log.refuseAt = refuse;
        p.progressCallback = ProgressLog::record;
        p.progressContext = &log;
        EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
        EXPECT_EQ(log.values.size(), refuse);
        // The rows were dropped into a copy: the source is as it was.
        EXPECT_TRUE(sameImage(source, before));
    }
    p.progressCallback = nullptr;
    p.method = 0;
    EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
    for (int bad : {3, 1, 0}) {
        p = params(bad == 3 ? 3 : 1, 2, 1);
        p.noFastPath = bad == 1;
        p.colorCount = bad == 0 ? 4 : 3;
        EXPECT_TRUE(filter.Apply(source, &p).IsEmpty()) << bad;
    }
    // Fewer rows than one group, and a huge factor.
    p = params(1, 1000, 1);
    EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
    p = params(1, 3, 1);
    EXPECT_FALSE(filter.Apply(make(16, 3, 64), &p).IsEmpty());
}
