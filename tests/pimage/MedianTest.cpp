/*
 * Checks the median helpers against plain sorting, then the median filter on small pictures with
 * known answers and on larger ones for thread independence, alpha and stopping. The helpers come
 * first because an even number of samples has two middle values, and the filter's expected pixels
 * rely on the lower one being chosen.
 */
#include "FilterTestSupport.h"
#include "pimage/CMedian.h"

#include <algorithm>
#include <random>

using namespace pimage;

namespace {

TEST(MedianSelection, NetworkAndQuickselectMatchSorting)
{
    std::mt19937 gen(11);
    for (int i = 0; i < 20000; ++i) {
        std::uint8_t v[9];
        // Only the values 0 to 6 occur, so nearly every set of nine holds duplicates, and both
        // helpers must handle ties.
        for (auto& x : v)
            x = std::uint8_t(gen() % 7);
        std::uint8_t s[9];
        std::copy(v, v + 9, s);
        std::sort(s, s + 9);
        std::uint8_t a[9], b[9];
        std::copy(v, v + 9, a);
        std::copy(v, v + 9, b);
        ASSERT_EQ(MedianOf9(a), s[4]);
        const int n = 1 + int(gen() % 9);
        // Each helper gets a copy, so v stays as drawn for the comparisons that follow.
        std::copy(v, v + 9, b);
        std::uint8_t t[9];
        std::copy(v, v + n, t);
        std::sort(t, t + n);
        // For n = 4 the index is (4 - 1) / 2 = 1, the second smallest value.
        ASSERT_EQ(SelectMedian(b, n), t[(n - 1) / 2]) << n;
        std::uint16_t w[9];
        // Scaling keeps the order, and the largest value, 6 * 9000 = 54000, still fits into 16
        // bits.
        for (int k = 0; k < 9; ++k)
            w[k] = std::uint16_t(v[k] * 9000);
        ASSERT_EQ(MedianOf9(w), s[4] * 9000);
    }
    std::uint8_t four[4] = {40, 10, 30, 20};
    EXPECT_EQ(SelectMedian(four, 4), 20) << "the lower middle value";
}

class MedianTest : public FilterTest {
protected:
    CDIBRef median(const CDIBRef& image, int window)
    {
        CMedian filter;
        CMedianParams p;
        p.window = window;
        return filter.Apply(image, &p);
    }
    CDIBRef grey(int w, int h, std::uint8_t v)
    {
        CDIBRef d = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), v, std::size_t(d->GetStride()));
        return d;
    }
};

TEST_F(MedianTest, WindowShapes)
{
    // One bright pixel is outvoted by its dark neighbours whatever the window number, 7 and -3
    // included.
    for (int window : {0, 1, 2, 7, -3}) {
        CDIBRef speck = grey(9, 9, 0);
        speck->GetRow(4)[4] = 255;
        CDIBRef out = median(speck, window);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetRow(4)[4], 0) << window;
    }
    CDIBRef line = grey(9, 9, 0);
    for (int y = 0; y < 9; ++y)
        line->GetRow(y)[4] = 200;
    // The plus covers three line pixels out of five, a majority. The square covers three out of
    // nine, so the background wins.
    EXPECT_EQ(median(line, 1)->GetRow(4)[4], 200) << "the plus keeps a one-pixel line";
    EXPECT_EQ(median(line, 0)->GetRow(4)[4], 0) << "the square removes it";
    CDIBRef corner = grey(2, 2, 0);
    corner->GetRow(0)[0] = 10, corner->GetRow(0)[1] = 20, corner->GetRow(1)[0] = 30, corner->GetRow(1)[1] = 40;
    // The picture has just four pixels, 10, 20, 30 and 40, and the lower middle one is 20.
    EXPECT_EQ(median(corner, 0)->GetRow(0)[0], 20);
    CDIBRef edge = grey(3, 3, 0);
    edge->GetRow(0)[1] = 50, edge->GetRow(0)[0] = 10, edge->GetRow(0)[2] = 60, edge->GetRow(1)[1] = 70;
    // On the border the plus has four pixels inside the picture: 10, 50, 60 and 70. The lower
    // middle one is 50.
    EXPECT_EQ(median(edge, 1)->GetRow(0)[1], 50);
    CDIBRef thin = noise(1, 30, 8);
    EXPECT_FALSE(median(thin, 2).IsEmpty()) << "one pixel wide";
    EXPECT_FALSE(median(noise(30, 1, 24), 0).IsEmpty()) << "one pixel high";
}

TEST_F(MedianTest, BandsAlphaAndFormats)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    for (int window : {0, 1, 2})
        ExpectSameForAnyThreadCount([&] { return median(picture, window); }, "median");
    CDIBRef wide = noise(40, 30, 64, 3);
    CDIBRef out = ExpectSameForAnyThreadCount([&] { return median(wide, 0); }, "median 64");
    // The fourth channel is not filtered; each value must equal the source's.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + 3],
                      reinterpret_cast<const std::uint16_t*>(wide->GetRow(y))[4 * x + 3]);
    EXPECT_FALSE(median(noise(30, 30, 16, 2, true), 1).IsEmpty());
    EXPECT_FALSE(median(noise(30, 30, 32), 1).IsEmpty());
    CMedianParams p;
    // A callback that returns 0 stops the filter, and the caller then gets an empty reference
    // instead of a half-finished picture.
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    CMedian filter;
    CImageFilter::SetProcessorCountForTests(1);
    EXPECT_TRUE(filter.Apply(picture, &p).IsEmpty());
}

} // namespace
