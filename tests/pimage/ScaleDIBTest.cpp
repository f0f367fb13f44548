/*
 * Tests whole-image scaling: how source samples are dealt into boxes, how boxes are averaged, and
 * which output format ScaleDIB picks for each kind of source. BoxReduceDIBTo24 fills a 24-bit
 * target made by the caller, while ScaleDIB puts an image of its own choice into the handle passed
 * as output. Expected values come from patterns whose pixels can be computed from their
 * coordinates. Both functions return 1 on success and 0 on refusal.
 */
#include "FilterTestSupport.h"
#include "pimage/ScaleDIB.h"

using namespace pimage;

namespace {

class ScaleDIBTest : public FilterTest {
protected:
    // A 24-bit image whose pixel (x, y) is (x * 7, y * 5, x + y) mod 256.
    CDIBRef ramp24(int w, int h)
    {
        // One channel follows x, one y and one both, so swapped axes or channels can't go
        // unnoticed.
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = d->GetRow(y) + 3 * x;
                p[0] = std::uint8_t(x * 7), p[1] = std::uint8_t(y * 5), p[2] = std::uint8_t(x + y);
            }
        return d;
    }
    // Valid for 24-bit images only, since it steps three bytes per pixel; c is 0 for blue, 1 for
    // green and 2 for red.
    static int px(const CDIBRef& d, int x, int y, int c) { return d->GetRow(y)[3 * x + c]; }
};

} // namespace

TEST(BoxCounts, DealingRule)
{
    // The result has one entry more than there are boxes. For 5 into 2 the boxes take 2 and 3
    // samples, and the trailing 1 belongs to neither.
    EXPECT_EQ(DealBoxCounts(5, 2), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(DealBoxCounts(3, 2), (std::vector<int>{1, 2, 1}));
    const std::vector<int> same = DealBoxCounts(4, 4);
    EXPECT_EQ(std::vector<int>(same.begin(), same.end() - 1), std::vector<int>(4, 1));
    // With ratios that aren't whole, each box still needs a sample and the first d counts must use
    // up the source exactly. The extra entry stays out of the sum.
    for (auto [s, d] : {std::pair{100, 7}, std::pair{31, 30}, std::pair{1000, 999}}) {
        const std::vector<int> c = DealBoxCounts(s, d);
        int sum = 0;
        for (int k = 0; k < d; ++k) {
            EXPECT_GE(c[std::size_t(k)], 1);
            sum += c[std::size_t(k)];
        }
        EXPECT_EQ(sum, s) << s << "/" << d;
    }
}

TEST_F(ScaleDIBTest, SameSizeTwentyFourBitIsACopy)
{
    CDIBRef src = ramp24(9, 6), out;
    ASSERT_EQ(ScaleDIB(src, out, 9, 6, 1), 1);
    EXPECT_TRUE(samePixels(src, out));
}

TEST_F(ScaleDIBTest, ReductionsAverageTheTopLeftBlock)
{
    struct Case { int factor, side; };
    // The side can be smaller than the factor: 3 averages 2 x 2 samples and 10 averages 8 x 8, the
    // rest of the block being ignored. For factor 3, target pixel (1, 0) reads columns 3 and 4, so
    // its blue is (21 + 28 + 21 + 28) / 4 = 24, cut down from 24.5.
    for (const Case& c : {Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{8, 8}, Case{10, 8}}) {
        const int tw = 3, th = 2;
        CDIBRef target = make(tw, th, 24);
        CDIBRef exact = ramp24(tw * c.factor, th * c.factor);
        ASSERT_EQ(BoxReduceDIBTo24(exact, target), 1);
        for (int k = 0; k < tw; ++k)
            for (int j = 0; j < th; ++j)
                for (int ch = 0; ch < 3; ++ch) {
                    int sum = 0;
                    for (int dy = 0; dy < c.side; ++dy)
                        for (int dx = 0; dx < c.side; ++dx)
                            sum += px(exact, k * c.factor + dx, j * c.factor + dy, ch);
                    ASSERT_EQ(px(target, k, j, ch), sum / (c.side * c.side))
                        << "factor " << c.factor << " at " << k << "," << j;
                }
    }
}

TEST_F(ScaleDIBTest, PaletteAnd555SourcesGoThroughTheirColours)
{
    CDIBRef pal = make(4, 3, 8);
    // Blue rises and green falls with the index. Pixel (2, 1) holds index 21, so its colour must
    // be blue 21, green 234, red 9.
    for (int i = 0; i < 256; ++i)
        pal->GetColorTable()[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), 9, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pal->GetRow(y)[x] = std::uint8_t(x * 10 + y);
    CDIBRef out;
    ASSERT_EQ(ScaleDIB(pal, out, 4, 3, 1), 1);
    EXPECT_EQ(out->GetBitCount(), 24);
    EXPECT_EQ(px(out, 2, 1, 0), 21);
    EXPECT_EQ(px(out, 2, 1, 1), 255 - 21);
    EXPECT_EQ(px(out, 2, 1, 2), 9);

    CDIBRef white = make(2, 2, 16);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // The two bytes form 0x7FFF, all three 5-bit channels at 31. Shifting by three gives
            // 248, not 255.
            white->GetRow(y)[2 * x] = 0xFF;
            white->GetRow(y)[2 * x + 1] = 0x7F;
        }
    ASSERT_EQ(ScaleDIB(white, out, 2, 2, 1), 1);
    EXPECT_EQ(px(out, 1, 1, 0), 248);
    EXPECT_EQ(px(out, 1, 1, 2), 248);
}

TEST_F(ScaleDIBTest, OneBitLineArtTurnsGreyAtEdges)
{
    CDIBRef bits = make(8, 3, 1); // grey ramp: 0 black, 1 white
    bits->GetRow(0)[0] = 0xAA;    // 1010 1010
    bits->GetRow(1)[0] = 0xAA;
    bits->GetRow(2)[0] = 0xAA;
    CDIBRef out;
    ASSERT_EQ(ScaleDIB(bits, out, 8, 3, 1), 1);
    // (255 + 0 + 255 + 0) / 4 is 127.5, cut to 127.
    EXPECT_EQ(px(out, 0, 0, 0), 127) << "2x2 mean of white and black";
    EXPECT_EQ(px(out, 0, 2, 0), 255) << "the last stored row takes single samples";
    EXPECT_EQ(px(out, 1, 2, 0), 0);
}

TEST_F(ScaleDIBTest, GreyRoadsAndFormats)
{
    CDIBRef grey = make(16, 16, 8);
    for (int y = 0; y < 16; ++y)
        std::memset(grey->GetRow(y), 90, 16);
    CDIBRef out;
    ASSERT_EQ(ScaleDIB(grey, out, 4, 4, 0), 1);
    EXPECT_EQ(out->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(out->GetRow(3)[3], 90);
    ASSERT_EQ(ScaleDIB(grey, out, 16, 4, 0), 1);
    EXPECT_EQ(out->GetBitCount(), 24) << "keeps its width: the colour road";

    // Grey 16-bit is reduced as grey, not as 5-5-5 colour.
    CDIBRef grey16 = make(4, 4, 16, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Read as 5-5-5 this value would have blue 0 and red 0, so the 0x80 expected below can
            // only come from the grey reading.
            const std::uint16_t v = 0x8080;
            std::memcpy(grey16->GetRow(y) + 2 * x, &v, 2);
        }
    ASSERT_EQ(ScaleDIB(grey16, out, 2, 2, 1), 1);
    EXPECT_EQ(px(out, 1, 1, 0), 0x80);
    EXPECT_EQ(px(out, 1, 1, 2), 0x80);

    CDIBRef bgra = noise(12, 12, 32);
    ASSERT_EQ(ScaleDIB(bgra, out, 5, 5, 1), 1);
    EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(out->GetSize(), QSize(5, 5));

    CDIBRef small = ramp24(3, 3);
    ASSERT_EQ(ScaleDIB(small, out, 6, 7, 1), 1);
    EXPECT_EQ(out->GetSize(), QSize(6, 7)) << "grows on both axes: the resampler";

    CDIBRef wide = noise(6, 10, 64);
    ASSERT_EQ(ScaleDIB(wide, out, 12, 5, 1), 1);
    EXPECT_EQ(out->GetSize(), QSize(12, 5)) << "grows on one axis, shrinks on the other";
    EXPECT_EQ(out->GetBitCount(), 24);

    // The target starts with a size other than the requested 4 x 4, so a refused call that still
    // replaced it would show.
    CDIBRef kept = make(2, 2, 24);
    EXPECT_EQ(ScaleDIB(CDIBRef(), kept, 4, 4, 1), 0);
    EXPECT_EQ(kept->GetSize(), QSize(2, 2)) << "an empty source leaves the target";
    EXPECT_EQ(BoxReduceDIBTo24(small, make(2, 2, 8)), 0) << "wrong target depth";
}
