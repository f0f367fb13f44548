/*
 * Tests the pixel-level helpers under the image filters: sampling between pixels,
 * nearest-neighbour row scaling, and packing or expanding rows. Most expected values are worked
 * out by hand from tiny blocks; the others come from comparing two routes to the same answer, such
 * as plain against per-channel bicubic or separate against shared buffers. Targets are often
 * filled with a marker byte first, so that missing or stray writes are noticed. Some bicubic tests
 * change the floating-point rounding mode and put it back afterwards, because the mode affects the
 * results.
 */
#include "pimage/RowConverters.h"
#include "pimage/RowScalers.h"
#include "pimage/SubPixelInterpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <random>
#include <vector>

using namespace pimage;

namespace {

// A w x h image of one-byte samples with `channels` per pixel, random.
std::vector<std::uint8_t> randomBlock(int w, int h, int channels, unsigned seed)
{
    // Rows are packed without padding, so callers use w * channels as the stride. A given seed
    // always yields the same block, as the mt19937 sequence is fixed by the standard.
    std::vector<std::uint8_t> block(std::size_t(w * h * channels));
    std::mt19937 gen(seed);
    for (auto& b : block)
        b = std::uint8_t(gen());
    return block;
}

} // namespace

TEST(SubPixel, QuarterPelCutsFractionsToQuarters)
{
    const int w = 3, h = 2;
    const std::uint8_t block[] = {0, 40, 80, 100, 140, 180};
    std::uint8_t out = 0;
    struct Case { double x, y; int expected; };
    // Fractions are cut down to quarters, so 0.2 counts as 0. At (0.75, 0.25) the weights in
    // sixteenths are 3, 9, 1 and 3, giving (0 + 360 + 100 + 420) >> 4 = 55. Positions outside the
    // block take the nearest edge pixel, as (5, 7) does with 180.
    const Case cases[] = {
        {1.0, 0.0, 40},   {0.2, 0.2, 0},         {0.25, 0.0, 10},  {0.5, 0.5, (8 * 0 + 8 * 40 + 8 * 100 + 8 * 140) >> 5},
        {2.9, 0.0, 80},   {0.0, 0.75, (4 * 0 + 12 * 100) >> 4}, {0.75, 0.25, (3 * 0 + 9 * 40 + 1 * 100 + 3 * 140) >> 4},
        {-0.5, -0.25, 0}, {5.0, 7.0, 180},
    };
    for (const Case& c : cases) {
        // The marker is not among the expected values, so a call that writes nothing fails.
        out = 0xEE;
        InterpolateQuarterPel8(block, w, &out, w, h, c.x, c.y);
        EXPECT_EQ(out, c.expected) << c.x << "," << c.y;
    }
    // 24-bit: each channel on its own.
    const std::uint8_t rgb[] = {0, 10, 20, 100, 110, 120};
    std::uint8_t px[3];
    InterpolateQuarterPelRGB24(rgb, 6, px, 2, 1, 0.5, 0.0);
    EXPECT_EQ(px[0], 50);
    EXPECT_EQ(px[1], 60);
    EXPECT_EQ(px[2], 70);
}

TEST(SubPixel, BilinearReadsTheLastColumnTwice)
{
    const std::uint8_t upper[] = {0, 0, 0, 0, 100, 200, 40, 255};
    const std::uint8_t lower[] = {0, 0, 0, 0, 200, 100, 40, 255};
    std::uint8_t out[4];
    // At x = 1.5 the right neighbour would be column 2 of a two-column row, so column 1 serves for
    // both. Only the rows still blend: (100 + 200) / 2 = 150.
    InterpolateBilinearBGRA32(upper, lower, 2, out, 1.5, 0.5, 0);
    EXPECT_EQ(out[0], 150);
    EXPECT_EQ(out[1], 150);
    EXPECT_EQ(out[3], 255);
    InterpolateBilinearBGRA32(upper, lower, 2, out, -0.5, -0.5, 0);
    EXPECT_EQ(out[0], 0) << "a position before the first pixel gives the first pixel";
    const std::uint16_t wide[] = {1000, 2000, 3000, 65535};
    std::uint16_t o64[4];
    // Both row pointers and the single column give one and the same pixel, so the weights must
    // return it exactly, without overflow at 65535.
    InterpolateBilinearRGBA64(reinterpret_cast<const std::uint8_t*>(wide), reinterpret_cast<const std::uint8_t*>(wide),
                              1, reinterpret_cast<std::uint8_t*>(o64), 0.3, 0.7, 0);
    EXPECT_EQ(o64[1], 2000);
    EXPECT_EQ(o64[3], 65535);
}

TEST(SubPixel, BicubicKeepsWholePixelsAndFlatImages)
{
    const int w = 12, h = 10;
    std::vector<std::uint8_t> block = randomBlock(w, h, 3, 5);
    std::uint8_t px[3];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At a whole position the result must be the pixel itself, at the borders too, where
            // part of the 4 x 4 neighbourhood lies outside the image.
            InterpolateBicubicRGB24(block.data(), w * 3, px, w, h, x, y, 0, 0);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(px[c], block[std::size_t((y * w + x) * 3 + c)]) << x << "," << y;
        }
    std::vector<std::uint8_t> flat(std::size_t(w * h), 77);
    std::uint8_t g;
    // Several of these positions lie near or beyond an edge. The neighbours that remain must be
    // weighted back to a full sum, or 77 would come out darker.
    for (double x : {-1.5, 0.3, 5.5, 10.7, 11.9})
        for (double y : {-0.7, 0.4, 4.5, 8.8, 10.2}) {
            InterpolateBicubic8(flat.data(), w, &g, w, h, x, y, 0, 0);
            ASSERT_EQ(g, 77) << x << "," << y;
        }
    // The background flag is 1 here and the colour 0x1234; an 8-bit target takes its low byte.
    InterpolateBicubic8(flat.data(), w, &g, w, h, -20.0, -20.0, 1, 0x1234);
    EXPECT_EQ(g, 0x34) << "outside with the background on";
    InterpolateBicubic8(flat.data(), w, &g, w, h, 5.5, 14.0, 0, 0);
    EXPECT_EQ(g, 0) << "two rows beyond the last: no weight left";
}

TEST(SubPixel, BicubicRoundsInTheCurrentMode)
{
    // Two columns 127 and 128: the sum at a third of the way is 127.x.
    const int w = 8, h = 8;
    std::vector<std::uint8_t> block(std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            block[std::size_t(y * w + x)] = std::uint8_t(x < 4 ? 127 : 128);
    std::uint8_t nearest, down;
    // Position 3.6 lies between column 3, which holds 127, and column 4, which holds 128. The sum
    // is above 127.5, so rounding to nearest gives 128 and rounding down gives 127.
    InterpolateBicubic8(block.data(), w, &nearest, w, h, 3.6, 2.0, 0, 0);
    const int saved = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    InterpolateBicubic8(block.data(), w, &down, w, h, 3.6, 2.0, 0, 0);
    // The mode stays set for the thread, so it is restored before the checks and before later
    // tests run.
    std::fesetround(saved);
    EXPECT_EQ(nearest, 128);
    EXPECT_EQ(down, 127);
}

TEST(SubPixel, BicubicAlphaTestOnlyInTheInterior)
{
    const int w = 10, h = 10;
    std::vector<std::uint8_t> block(std::size_t(w * h * 4), 200);
    // Only the alpha of pixel (5, 5) is cleared. A sample at (4.5, 4.5) covers columns and rows 3
    // to 6 and so includes it.
    block[std::size_t((5 * w + 5) * 4 + 3)] = 0;
    std::uint8_t out[4] = {1, 1, 1, 1};
    // Collects the four rows from iy - 1 to iy + 2, repeating the edge rows where the image ends:
    // iy = 0 gives rows 0, 0, 1, 2.
    auto rowsAt = [&](int iy, const std::uint8_t* rows[4]) {
        for (int j = 0; j < 4; ++j)
            rows[j] = block.data() + std::size_t(std::clamp(iy - 1 + j, 0, h - 1) * w * 4);
    };
    const std::uint8_t* rows[4];
    rowsAt(4, rows);
    EXPECT_FALSE(InterpolateBicubicBGRA32(rows, out, w, h, 4.5, 4.5, 4, 0, 0, 1));
    EXPECT_EQ(out[0], 1) << "nothing written";
    EXPECT_TRUE(InterpolateBicubicBGRA32(rows, out, w, h, 4.5, 4.5, 4, 0, 0, 0));
    // Same neighbourhood reached through the edge band: no alpha test.
    block[std::size_t((1 * w + 1) * 4 + 3)] = 0;
    rowsAt(0, rows);
    // Pixel (1, 1) is transparent and within reach, yet the call succeeds with the test switched
    // on, because the neighbourhood begins at -1 and so counts as edge.
    EXPECT_TRUE(InterpolateBicubicBGRA32(rows, out, w, h, 0.5, 0.5, 0, 0, 0, 1));
}

TEST(SubPixel, PerChannelAtOnePositionIsThePlainBicubic)
{
    const int w = 9, h = 7;
    std::vector<std::uint8_t> block = randomBlock(w, h, 4, 9);
    // The per-channel version takes the pointers of all rows, since each channel may lie at
    // another height. The plain one gets just the four around iy.
    std::vector<const std::uint8_t*> table;
    for (int y = 0; y < h; ++y)
        table.push_back(block.data() + std::size_t(y * w * 4));
    const int saved = std::fegetround();
    // Both versions run with rounding set downward, so their results are compared under the same
    // mode.
    std::fesetround(FE_DOWNWARD);
    for (double x : {0.0, 0.4, 3.3, 7.9})
        for (double y : {0.0, 2.5, 6.2}) {
            std::uint8_t plain[4], split[4];
            const int iy = int(y);
            const std::uint8_t* rows[4];
            for (int j = 0; j < 4; ++j)
                rows[j] = table[std::size_t(std::clamp(iy - 1 + j, 0, h - 1))];
            InterpolateBicubicBGRA32(rows, plain, w, h, x, y, iy, 0, 0, 0);
            // The position is passed three times, once per colour channel; with all three equal
            // the split result must match the plain one.
            InterpolateBicubicPerChannelBGRA32(table.data(), split, w, h, x, y, x, y, x, y, 0, 0);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(split[c], plain[c]) << x << "," << y << " channel " << c;
        }
    std::fesetround(saved);
}

TEST(RowScalers, NearestTakesTheLastPixelOfEachSpan)
{
    struct Case { int s, d; std::vector<int> picks; };
    // The picks fit ceil((j + 1) * S / D) - 1. For 5 to 2 that is ceil(2.5) - 1 = 2, then 5 - 1 =
    // 4; when growing from 2 to 5, pixels repeat.
    const Case cases[] = {{4, 4, {0, 1, 2, 3}}, {4, 2, {1, 3}}, {5, 2, {2, 4}}, {5, 1, {4}}, {2, 5, {0, 0, 1, 1, 1}},
                          {7, 3, {2, 4, 6}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> src(std::size_t(c.s * 8));
        // Each source byte holds its own offset, so a copied pixel tells where it came from: pixel
        // 2 at three bytes must read 6, 7, 8. The largest row has 56 bytes, so no offset wraps.
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = std::uint8_t(i);
        for (int bytes : {1, 2, 3, 4, 8}) {
            std::vector<std::uint8_t> dst(std::size_t(c.d * bytes), 0xEE);
            // Eight-byte pixels have a function of their own; ScaleRowNearest refuses a depth of
            // 64, as checked at the end.
            if (bytes == 8)
                ScaleRowNearest64Bit(src.data(), c.s, dst.data(), c.d);
            else
                ASSERT_EQ(ScaleRowNearest(src.data(), c.s, dst.data(), c.d, bytes * 8), 1);
            for (int j = 0; j < c.d; ++j)
                for (int b = 0; b < bytes; ++b)
                    ASSERT_EQ(dst[std::size_t(j * bytes + b)], c.picks[std::size_t(j)] * bytes + b)
                        << c.s << "->" << c.d << " at " << bytes;
        }
        // 4-bit: nibble values 0..15 as indexes; the target's old bits never show.
        std::vector<std::uint8_t> nib((std::size_t(c.s) + 1) / 2);
        // Even pixels sit in the high nibble. Values start at 1, so a target nibble left at 0
        // can't pass for a picked pixel.
        for (int i = 0; i < c.s; ++i)
            nib[std::size_t(i / 2)] |= std::uint8_t((i + 1) << (i % 2 ? 0 : 4));
        // With the 0xFF fill, code that merely ORs new nibbles into the target would fail.
        for (std::uint8_t fill : {std::uint8_t(0), std::uint8_t(0xFF)}) {
            std::vector<std::uint8_t> dst((std::size_t(c.d) + 1) / 2, fill);
            ScaleRowNearest4Bit(nib.data(), c.s, dst.data(), c.d);
            for (int j = 0; j < c.d; ++j) {
                const int v = j % 2 ? dst[std::size_t(j / 2)] & 0x0F : dst[std::size_t(j / 2)] >> 4;
                ASSERT_EQ(v, c.picks[std::size_t(j)] + 1);
            }
        }
    }
    // The null buffers require that an unsupported depth is refused before either row is touched.
    EXPECT_EQ(ScaleRowNearest(nullptr, 1, nullptr, 1, 64), 0);
    EXPECT_EQ(ScaleRowNearest(nullptr, 1, nullptr, 1, 2), 0);
}

TEST(RowScalers, OneBitRowsClearTheTarget)
{
    const std::uint8_t src[] = {0xA5, 0xF0}; // 1010 0101 1111 0000
    std::uint8_t dst[2] = {0xFF, 0xFF};
    ScaleRowNearest1Bit(src, 16, dst, 8); // pixels 1, 3, 5, 7, 9, 11, 13, 15
    const int expected[] = {0, 0, 1, 1, 1, 1, 0, 0};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ((dst[0] >> (7 - j)) & 1, expected[j]) << j;
    EXPECT_EQ(dst[1], 0xFF) << "only (D + 7) / 8 bytes are touched";
}

TEST(RowConverters, PackingOrder)
{
    const std::uint8_t bits[] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1};
    std::uint8_t packed[2];
    // The first pixel goes into the top bit: 1011 0001 is 0xB1. The two left over give 11 followed
    // by zeros, 0xC0.
    PackRow8To1Bit(bits, packed, 10);
    EXPECT_EQ(packed[0], 0xB1);
    EXPECT_EQ(packed[1], 0xC0);
    const std::uint8_t nibbles[] = {1, 2, 3};
    PackRow8To4Bit(nibbles, packed, 3);
    EXPECT_EQ(packed[0], 0x12);
    EXPECT_EQ(packed[1], 0x30);
    // The words are 0x7FFF, which is white, and 0x8000, whose only set bit belongs to no 5-5-5
    // channel and so gives black.
    const std::uint8_t words[] = {0xFF, 0x7F, 0x00, 0x80};
    std::uint8_t rgb[6];
    ConvertRow555To24(words, rgb, 2);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[2], 248);
    EXPECT_EQ(rgb[3], 0);
    EXPECT_EQ(rgb[5], 0);
}

TEST(RowConverters, ExpandersWorkInPlace)
{
    const RGBQUAD table[16] = {{1, 2, 3, 0}, {200, 150, 100, 0}, {9, 8, 7, 0}};
    // The counts lie on and around byte boundaries, where a partly filled last byte is easiest to
    // mishandle.
    for (int count : {1, 7, 8, 9, 13, 16}) {
        std::vector<std::uint8_t> packed1((count + 7) / 8), packed4((count + 1) / 2), values(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values[std::size_t(i)] = std::uint8_t((i * 5 + 3) % 3 == 0 ? 1 : 0);
        PackRow8To1Bit(values.data(), packed1.data(), count);
        std::vector<std::uint8_t> nibbles(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            nibbles[std::size_t(i)] = std::uint8_t((i * 7 + 2) % 16);
        PackRow8To4Bit(nibbles.data(), packed4.data(), count);

        std::vector<std::uint8_t> apart(std::size_t(count) * 3), inPlace(std::size_t(count) * 3, 0xEE);
        ConvertRow1BitTo24(packed1.data(), apart.data(), count, table);
        std::copy(packed1.begin(), packed1.end(), inPlace.begin());
        // Output is longer than input, so the shared buffer works only if no packed byte is
        // overwritten before it has been read. At 9 pixels, the first pixel's three output bytes
        // alone would cover both packed bytes.
        ConvertRow1BitTo24(inPlace.data(), inPlace.data(), count, table);
        EXPECT_EQ(inPlace, apart) << count;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(apart[std::size_t(3 * i)], values[std::size_t(i)] ? 200 : 1) << count << " " << i;

        std::vector<std::uint8_t> bytes(std::size_t(count), 0xEE);
        std::copy(packed1.begin(), packed1.end(), bytes.begin());
        ConvertRow1BitTo8(bytes.data(), bytes.data(), count, 10, 20);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(bytes[std::size_t(i)], values[std::size_t(i)] ? 20 : 10) << count << " " << i;

        std::vector<std::uint8_t> indices(std::size_t(count), 0xEE);
        std::copy(packed4.begin(), packed4.end(), indices.begin());
        ExpandRow4BitTo8(indices.data(), indices.data(), count);
        EXPECT_EQ(indices, nibbles) << count;
    }
}
