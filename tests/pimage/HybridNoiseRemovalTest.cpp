/*
 * Tests the conversion between RGB and YCbCr, a median of five, and the noise filter that goes
 * with them. The converters are held to their integer formulas, for single pixels, for whole rows
 * and, at 8 bits, for every possible input. The filter tests then use small flat pictures whose
 * thresholds can be worked out by hand, followed by noisy pictures in several formats that must
 * come out alike for any number of threads.
 */
#include "FilterTestSupport.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/YCbCrConverters.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace pimage;

namespace {

TEST(YCbCr, FixedPointNumbers)
{
    CRGBToYCbCr to;
    CYCbCrToRGB from;
    struct Case { int b, g, r; };
    const Case cases[] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {12, 200, 99}, {1, 2, 3}};
    for (const Case& c : cases) {
        // The 8-bit pixels are stored blue first, while the 16-bit pixels further down start with
        // red.
        const std::uint8_t px[3] = {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r)};
        std::uint8_t y, cb, cr;
        to.ConvertRow(px, &y, &cb, &cr, 1, 3);
        // The luma weights add up to 16384, which is 1 << 14, so white stays 255 and black stays
        // 0; the 8192 rounds to nearest.
        EXPECT_EQ(y, (4899 * c.r + 9617 * c.g + 1868 * c.b + 8192) >> 14);
        // The chroma weights add up to zero, so any grey lands on the offset. That offset is 128 *
        // 16384 + 8191, one less than an exact half: pure blue gives 8192 * 255 + 2105343 =
        // 4194303, which shifts down to 255. One more would give 256 and wrap to 0 in a byte.
        EXPECT_EQ(cb, (-2765 * c.r - 5427 * c.g + 8192 * c.b + 2105343) >> 14);
        EXPECT_EQ(cr, (8192 * c.r - 6860 * c.g - 1332 * c.b + 2105343) >> 14);
        std::uint8_t back[4] = {0, 0, 0, 77};
        from.ConvertRow(&y, &cb, &cr, back, 1, 4);
        EXPECT_NEAR(back[0], c.b, 2);
        EXPECT_NEAR(back[1], c.g, 2);
        EXPECT_NEAR(back[2], c.r, 2);
        EXPECT_EQ(back[3], 77) << "a fourth byte stays";
        // Multiplying by 257 stretches 0..255 exactly onto 0..65535. The fourth word goes in as 9
        // to the forward conversion, and the way back writes 0 there, unlike the 8-bit converter,
        // which leaves its fourth byte alone.
        const std::uint16_t wide[4] = {std::uint16_t(c.r * 257), std::uint16_t(c.g * 257), std::uint16_t(c.b * 257), 9};
        std::uint16_t Y, Cb, Cr, out[4];
        CRGBToYCbCr16().ConvertRow(wide, &Y, &Cb, &Cr, 1, 4);
        EXPECT_EQ(Y, (4899 * wide[0] + 9617 * wide[1] + 1868 * wide[2] + 8192) >> 14);
        CYCbCrToRGB16().ConvertRow(&Y, &Cb, &Cr, out, 1, 4);
        EXPECT_NEAR(out[0], wide[0], 8);
        EXPECT_NEAR(out[2], wide[2], 8);
        EXPECT_EQ(out[3], 0);
    }
    // A combination no real colour produces. Blue comes to -3707904 >> 14 = -227 and must clamp to
    // 0; red comes to (22970 * 255 - 2931968) >> 14 = 178.
    std::uint8_t y = 0, cb = 0, cr = 255, rgb[3];
    from.ConvertRow(&y, &cb, &cr, rgb, 1, 3);
    EXPECT_EQ(rgb[0], 0) << "the range table clamps below";
    EXPECT_EQ(rgb[2], 178);
}

// The 16-bit converters over whole rows (long enough for every vector lane
// and a tail, 3- and 4-word pixels, the extremes among random values) give
// what they give one pixel at a time, and write nothing past the row.
TEST(YCbCr, SixteenBitRowsMatchOnePixelAtATime)
{
    std::mt19937 random(7);
    // An odd length, so that no vector width divides it and some pixels are left for the tail.
    const int n = 203;
    for (int step : {3, 4}) {
        std::vector<std::uint16_t> px(std::size_t(n * step));
        // 7 and 11 share no factor with a step of 3 or 4, so the extremes fall on each channel in
        // turn.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = i % 7 == 0 ? 65535 : i % 11 == 0 ? 0 : std::uint16_t(random());
        // One element more than the row needs, holding a known value: if it is no longer 5 after
        // the conversion, a vector store ran past the end.
        std::vector<std::uint16_t> y(n + 1, 5), cb(n + 1, 5), cr(n + 1, 5);
        CRGBToYCbCr16().ConvertRow(px.data(), y.data(), cb.data(), cr.data(), n, step);
        EXPECT_EQ(y[n], 5);
        EXPECT_EQ(cb[n], 5);
        EXPECT_EQ(cr[n], 5);
        std::vector<std::uint16_t> out(std::size_t((n + 1) * step), 9);
        // Planes that reach every corner of the back conversion's clamps.
        for (int i = 0; i < n; ++i)
            cb[std::size_t(i)] = std::uint16_t(random()), cr[std::size_t(i)] = i % 5 == 0 ? 65535 : std::uint16_t(random());
        CYCbCrToRGB16().ConvertRow(y.data(), cb.data(), cr.data(), out.data(), n, step);
        for (int s = 0; s < step; ++s)
            EXPECT_EQ(out[std::size_t(n * step + s)], 9);
        // Mismatches are counted and checked once per step, which keeps a broken converter from
        // printing thousands of failures.
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
            std::uint16_t Y, Cb, Cr;
            CRGBToYCbCr16().ConvertRow(px.data() + std::size_t(i * step), &Y, &Cb, &Cr, 1, step);
            std::array<std::uint16_t, 4> one{9, 9, 9, 9};
            CYCbCrToRGB16().ConvertRow(&y[std::size_t(i)], &cb[std::size_t(i)], &cr[std::size_t(i)], one.data(), 1,
                                       step);
            // Only Y can be compared here, since the chroma planes now hold the random values used
            // for the way back.
            wrong += Y != y[std::size_t(i)];
            for (int s = 0; s < step; ++s)
                wrong += one[std::size_t(s)] != out[std::size_t(i * step + s)];
            if (step == 4)
                wrong += out[std::size_t(i * step + 3)] != 0;
        }
        if (step == 4) {
            // Keeping alpha: the same colour words, the fourth left alone.
            std::vector<std::uint16_t> kept(std::size_t((n + 1) * 4));
            // Each word gets a value that tells its position. The largest is 815 * 31 = 25265,
            // which fits 16 bits, so a word that was wrongly touched or moved shows up.
            for (std::size_t i = 0; i < kept.size(); ++i)
                kept[i] = std::uint16_t(i * 31);
            CYCbCrToRGB16().ConvertRowKeepingAlpha(y.data(), cb.data(), cr.data(), kept.data(), n);
            for (int i = 0; i <= n; ++i)
                for (int s = 0; s < 4; ++s) {
                    const std::size_t at = std::size_t(i * 4 + s);
                    wrong += kept[at] != (s == 3 || i == n ? std::uint16_t(at * 31) : out[at]);
                }
        }
        // Cb and Cr were overwritten above: check them on a second pass.
        std::vector<std::uint16_t> y2(n), cb2(n), cr2(n);
        CRGBToYCbCr16().ConvertRow(px.data(), y2.data(), cb2.data(), cr2.data(), n, step);
        for (int i = 0; i < n; ++i) {
            std::uint16_t Y, Cb, Cr;
            CRGBToYCbCr16().ConvertRow(px.data() + std::size_t(i * step), &Y, &Cb, &Cr, 1, step);
            wrong += Cb != cb2[std::size_t(i)] || Cr != cr2[std::size_t(i)];
        }
        EXPECT_EQ(wrong, 0) << "step " << step;
    }
}

// Every input of the 8-bit converters, a row of 256 at a time (so that the
// vector lanes and the tail are all used), in 3- and 4-byte pixels, against
// the converters' tables as first defined: products per value, sums shifted
// down and a range table from -256 to 511.
TEST(YCbCr, EveryValueMatchesTheTables)
{
    // The offsets are 128 times each factor, with half a unit mixed in for rounding: 22970 * 128 -
    // 8192 = 2931968. Green is the sum of two tables shifted once, so the half is added in only
    // one of them, cbg.
    std::array<int, 256> crr, cbb, crg, cbg;
    for (int i = 0; i < 256; ++i) {
        crr[std::size_t(i)] = (22970 * i - 2931968) >> 14;
        cbb[std::size_t(i)] = (29032 * i - 3707904) >> 14;
        crg[std::size_t(i)] = 1497600 - 11700 * i;
        cbg[std::size_t(i)] = 729856 - 5638 * i;
    }
    // Verifies that the range table is wide enough. The extremes come from blue: -227 at Y = 0, Cb
    // = 0 and 255 + 225 = 480 at the other end, both inside -256..511.
    auto limit = [](int v) {
        EXPECT_TRUE(v >= -256 && v < 512);
        return std::clamp(v, 0, 255);
    };
    CRGBToYCbCr to;
    CYCbCrToRGB from;
    int wrong = 0;
    for (int step : {3, 4}) {
        std::vector<std::uint8_t> px(256 * std::size_t(step), 99), y(256), cb(256), cr(256);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                // Blue and green are fixed for the row and red runs along it, so the column index
                // is the red value. The pixels have to be refilled each time because the way back
                // below writes into the same buffer; the fourth byte is never refilled and must
                // still be 99 at the end.
                for (int c = 0; c < 256; ++c)
                    px[std::size_t(c * step)] = std::uint8_t(a), px[std::size_t(c * step + 1)] = std::uint8_t(b),
                                      px[std::size_t(c * step + 2)] = std::uint8_t(c);
                to.ConvertRow(px.data(), y.data(), cb.data(), cr.data(), 256, step);
                for (int R = 0; R < 256; ++R) {
                    const int B = a, G = b;
                    wrong += y[std::size_t(R)] != ((4899 * R + 9617 * G + 1868 * B + 8192) >> 14);
                    wrong += cb[std::size_t(R)] != ((-2765 * R - 5427 * G + 8192 * B + 2105343) >> 14);
                    wrong += cr[std::size_t(R)] != ((8192 * R - 6860 * G - 1332 * B + 2105343) >> 14);
                }
                // Back: Y = a, Cb = b, Cr along the row.
                std::fill(y.begin(), y.end(), std::uint8_t(a));
                std::fill(cb.begin(), cb.end(), std::uint8_t(b));
                for (int c = 0; c < 256; ++c)
                    cr[std::size_t(c)] = std::uint8_t(c);
                from.ConvertRow(y.data(), cb.data(), cr.data(), px.data(), 256, step);
                for (int Cr = 0; Cr < 256; ++Cr) {
                    const std::uint8_t* d = px.data() + std::size_t(Cr * step);
                    wrong += d[2] != limit(a + crr[std::size_t(Cr)]);
                    wrong += d[1] != limit(a + ((crg[std::size_t(Cr)] + cbg[std::size_t(b)]) >> 14));
                    wrong += d[0] != limit(a + cbb[std::size_t(b)]);
                    if (step == 4)
                        wrong += d[3] != 99;
                }
            }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Median, FiveValues)
{
    std::mt19937 gen(3);
    for (int i = 0; i < 20000; ++i) {
        // Taking only six different values makes ties frequent, which is where a chain of
        // comparisons is easiest to get wrong. The 16-bit form gets the same numbers times 1000,
        // beyond the range of a byte.
        std::uint8_t v[5];
        for (auto& x : v)
            x = std::uint8_t(gen() % 6);
        std::uint8_t s[5];
        std::copy(v, v + 5, s);
        std::sort(s, s + 5);
        ASSERT_EQ(Median5(v[0], v[1], v[2], v[3], v[4]), s[2]);
        ASSERT_EQ(Median5U16(v[0] * 1000, v[1] * 1000, v[2] * 1000, v[3] * 1000, v[4] * 1000), s[2] * 1000);
    }
}

class HybridTest : public FilterTest {
protected:
    // Conversion is on unless a test passes 0, which makes the filter work on the format as it is
    // or return an empty result.
    CDIBRef run(const CDIBRef& image, int size, double luma, double chroma, int convert = 1)
    {
        CHybridNoiseRemoval filter;
        CHybridNoiseRemovalParams p;
        p.size = size;
        p.lumaStrength = luma;
        p.chromaStrength = chroma;
        p.convertFormat = convert;
        return filter.Apply(image, &p);
    }
    CDIBRef flatGrey(int w, int h, std::uint8_t v)
    {
        CDIBRef d = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), v, std::size_t(d->GetStride()));
        return d;
    }
};

TEST_F(HybridTest, IsolatedNoiseGoesAndEdgesStay)
{
    CDIBRef image = flatGrey(20, 20, 100);
    // The speck differs from its surroundings by 20, the number that the thresholds below are
    // measured against.
    image->GetRow(10)[10] = 120;        // a speck 20 above
    image->GetRow(0)[5] = 120;          // on the outer ring
    CDIBRef out = run(image, 1, 0.5, 0.5, 0);
    ASSERT_FALSE(out.IsEmpty());
    // Distance 1, threshold 10 x 50 = 500: the speck goes.
    EXPECT_EQ(out->GetRow(10)[10], 100);
    EXPECT_EQ(out->GetRow(0)[5], 120) << "the outermost ring never changes";
    // A threshold equal to the difference is refused: strength 0.02 gives s = 2, 10 s = 20.
    CDIBRef strict = run(image, 1, 0.02, 0.5, 0);
    EXPECT_EQ(strict->GetRow(10)[10], 120);
    // Strength 0.03 gives s = 3 and a threshold of 30, which is above 20, so the speck is
    // replaced. Together with the case before, this pins the comparison as strictly less than.
    CDIBRef wider = run(image, 1, 0.03, 0.5, 0);
    EXPECT_EQ(wider->GetRow(10)[10], 100);
    // Strength 0: nothing changes, though the result is a new image.
    CDIBRef none = run(image, 9, 0.0, 0.0, 0);
    EXPECT_NE(none, image);
    EXPECT_TRUE(samePixels(none, image));
    // A straight line survives the hybrid median.
    CDIBRef line = flatGrey(20, 20, 100);
    // The line differs by 40, well under the threshold for strength 1.0, so it is not the
    // threshold that protects it: its neighbours along the row carry the same value and keep the
    // median at 140.
    for (int x = 0; x < 20; ++x)
        line->GetRow(8)[x] = 140;
    EXPECT_TRUE(samePixels(run(line, 1, 1.0, 1.0, 0), line));
}

TEST_F(HybridTest, OverlapAndUnconvertedFormats)
{
    CHybridNoiseRemoval filter;
    CHybridNoiseRemovalParams p;
    struct Case { int size, overlap; };
    // The expected overlap is half the size, rounded up: 9 needs 5 rows. A negative size counts as
    // none.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{9, 5}, Case{-4, 0}})
    {
        p.size = c.size;
        EXPECT_EQ(filter.BandOverlapRows(100, &p), c.overlap) << c.size;
    }
    EXPECT_TRUE(run(noise(20, 20, 1), 5, 0.5, 0.5, 0).IsEmpty());
    EXPECT_TRUE(run(noise(20, 20, 32), 5, 0.5, 0.5, 0).IsEmpty());
    CDIBRef palette = noise(20, 20, 8);
    // The entry is set to something recognisable, because the result has to carry the colour table
    // over and not only the indices.
    palette->GetColorTable()[3] = RGBQUAD{9, 8, 7, 0};
    CDIBRef kept = run(palette, 5, 0.5, 0.5, 0);
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(kept->GetColorTable()[3].rgbGreen, 8);
    CDIBRef grey16 = noise(30, 30, 16, 4, true);
    EXPECT_FALSE(run(grey16, 5, 0.5, 0.5, 0).IsEmpty());
}

TEST_F(HybridTest, SameForAnyThreadCountInEveryFormat)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    // Noise on the picture so that there is something to remove.
    std::mt19937 gen(5);
    // 480 bytes are 160 pixels of three bytes. The noise lies between -10 and 10 and is clamped,
    // so that dark and bright areas do not wrap around.
    for (int y = 0; y < 120; ++y)
        for (int i = 0; i < 480; ++i)
            picture->GetRow(y)[i] = std::uint8_t(std::clamp(int(picture->GetRow(y)[i]) + int(gen() % 21) - 10, 0, 255));
    // A separate copy of the pixels, taken after the noise was added, to show later that the
    // filter left its source alone.
    CDIBRef before = factory->CopyDIB(picture);
    CDIBRef out = ExpectSameForAnyThreadCount([&] { return run(picture, 7, 0.4, 0.6); }, "hybrid 24");
    EXPECT_FALSE(samePixels(out, picture));
    EXPECT_TRUE(samePixels(picture, before));
    CDIBRef wide = noise(90, 70, 64, 6);
    // The fourth word of each pixel gets one fixed value, which the noise filter has to hand
    // through unchanged while it works on the colours.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            reinterpret_cast<std::uint16_t*>(wide->GetRow(y))[4 * x + 3] = 4321;
    CDIBRef w = ExpectSameForAnyThreadCount([&] { return run(wide, 5, 0.3, 0.3); }, "hybrid 64");
    ASSERT_FALSE(w.IsEmpty());
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(w->GetRow(3))[4 * 7 + 3], 4321) << "alpha comes back";
    // 32-bit pictures are accepted here because conversion is on; with conversion off the test
    // above expects an empty result. The source is made anew in every run, so it has to come out
    // the same each time.
    ExpectSameForAnyThreadCount([&] { return run(noise(50, 60, 32, 2), 5, 0.5, 0.5); }, "hybrid 32");
    // Damaged sizes and strengths stay defined.
    EXPECT_FALSE(run(picture, 1 << 30, 1e300, -5.0).IsEmpty());
}

// Returning 0 from the progress callback asks the filter to stop, and the caller then gets an
// empty image instead of a half-finished one.
int stopNoiseRemoval(void*, std::uint32_t, std::uint32_t) { return 0; }

TEST_F(HybridTest, Stops)
{
    CHybridNoiseRemoval filter;
    CHybridNoiseRemovalParams p;
    p.progressCallback = stopNoiseRemoval;
    CImageFilter::SetProcessorCountForTests(1);
    EXPECT_TRUE(filter.Apply(noise(30, 30, 24), &p).IsEmpty());
}

} // namespace
