/*
 * Checks gamma correction at two levels: the lookup tables on their own, and the image filter
 * whose rows have to match them. The table tests pin single entries and short rows. The filter
 * tests take those numbers as known, first through several pixel formats and then row by row
 * against a table set to the same gamma, where the thread count must make no difference.
 */
#include "FilterTestSupport.h"
#include "pimage/CGamma.h"

using namespace pimage;

namespace {

TEST(GammaTable, OneIsDeliberatelyNotTheIdentity)
{
    CGammaTable t;
    EXPECT_EQ(t.gamma, 1.0);
    // These 24 entries come out one below their index although the gamma is 1.0, so a plain copy
    // in place of the table fails here: 33 becomes 32, while 34 stays 34.
    const std::vector<int> lower = {33, 37, 41, 45, 49, 53, 57, 61, 66, 74, 82, 90,
                                    98, 106, 114, 122, 132, 148, 164, 180, 196, 212, 228, 244};
    for (int i = 0; i < 256; ++i) {
        const bool low = std::find(lower.begin(), lower.end(), i) != lower.end();
        EXPECT_EQ(t.byteTable[std::size_t(i)], low ? i - 1 : i) << i;
    }
    for (int i = 0; i < 32; ++i) {
        const bool low = i == 9 || i == 13 || i == 18 || i == 26;
        EXPECT_EQ(t.fiveBitTable[std::size_t(i)], low ? i - 1 : i) << i;
    }
    CGammaTable g;
    g.SetGamma(2.2);
    // The expected entries are 255 * (i / 255)^(1 / 2.2), truncated: 1 gives 20.54 and so 20, 254
    // gives 254.54 and so 254. Rounding would give 21 and 255. The five-bit table does the same on
    // a scale of 31, where 16 gives 22.95 and so 22.
    EXPECT_EQ(g.byteTable[1], 20);
    EXPECT_EQ(g.byteTable[64], 136);
    EXPECT_EQ(g.byteTable[128], 186);
    EXPECT_EQ(g.byteTable[254], 254);
    EXPECT_EQ(g.fiveBitTable[1], 6);
    EXPECT_EQ(g.fiveBitTable[16], 22);
    g.SetGamma(1.0);
    // Going back to 1.0 has to rebuild both tables in full, with nothing left over from 2.2.
    EXPECT_EQ(g.byteTable, t.byteTable);
    EXPECT_EQ(g.fiveBitTable, t.fiveBitTable);
    g.SetGamma(0.0);
    EXPECT_EQ(g.gamma, 1.0);
    g.SetGamma(-3.0);
    g.SetGamma(std::nan(""));
    EXPECT_EQ(g.gamma, 1.0) << "NaN counts as no gamma";
}

TEST(GammaTable, Rows)
{
    CGammaTable t;
    t.SetGamma(2.2);
    // The second word packs 1, 16 and 31 into five bits each, which the table turns into 6, 22 and
    // 31. The first word goes in with bit 15 set.
    const std::uint16_t in[2] = {0xFFFF, std::uint16_t((1 << 10) | (16 << 5) | 31)};
    std::uint16_t out[2];
    t.ApplyToRow16(in, out, 2);
    EXPECT_EQ(out[0] & 0x8000, 0) << "bit 15 comes out clear";
    EXPECT_EQ(out[1], std::uint16_t((6 << 10) | (22 << 5) | 31));
    // Two entries of four bytes, corrected in place; the count passed is in entries, not bytes.
    std::uint8_t entries[8] = {1, 64, 128, 7, 254, 0, 1, 9};
    t.ApplyToRow32(entries, 2);
    EXPECT_EQ(entries[0], 20);
    EXPECT_EQ(entries[3], 7) << "the fourth byte stays";
    EXPECT_EQ(entries[7], 9);
}

class GammaTest : public FilterTest {};

TEST_F(GammaTest, FilterFormats)
{
    CGamma gamma;
    CGammaParams p;
    p.gamma = 1.0;
    CDIBRef image = make(4, 2, 24);
    // 33 is one of the values that gamma 1.0 lowers, so 32 in the result shows that the filter
    // applies the table even then.
    std::memset(image->GetRow(0), 33, std::size_t(image->GetStride()));
    std::memset(image->GetRow(1), 255, std::size_t(image->GetStride()));
    CDIBRef out = gamma.Apply(image, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetRow(0)[0], 32);
    EXPECT_EQ(out->GetRow(1)[5], 255);
    // A palette picture keeps its indices and gets a corrected colour table.
    CDIBRef palette = noise(6, 3, 8);
    // RGBQUAD runs blue, green, red, reserved. The entry is set before the table is copied into
    // the parameters, so both calls below start from the same colours.
    palette->GetColorTable()[3] = RGBQUAD{64, 128, 1, 77};
    p.gamma = 2.2;
    p.palette.assign(palette->GetColorTable(), palette->GetColorTable() + palette->GetColorCount());
    CDIBRef pal = gamma.Apply(palette, &p);
    ASSERT_FALSE(pal.IsEmpty());
    EXPECT_TRUE(samePixels(pal, palette));
    EXPECT_EQ(pal->GetColorTable()[3].rgbBlue, 136);
    EXPECT_EQ(pal->GetColorTable()[3].rgbGreen, 186);
    EXPECT_EQ(pal->GetColorTable()[3].rgbRed, 20);
    EXPECT_EQ(pal->GetColorTable()[3].rgbReserved, 77);
    EXPECT_EQ(palette->GetColorTable()[3].rgbBlue, 64) << "the source's table stays";
    p.palette.clear();
    CDIBRef own = gamma.Apply(palette, &p);
    EXPECT_EQ(own->GetColorTable()[3].rgbBlue, 136) << "without a palette: the picture's own";
    // 32-bit pictures are converted first; 5-5-5 pictures are worked directly.
    EXPECT_FALSE(gamma.Apply(noise(5, 5, 32), &p).IsEmpty());
    CDIBRef rgb555 = noise(5, 5, 16);
    ASSERT_EQ(rgb555->GetPixelFormat(), PF_RGB555);
    CDIBRef g16 = gamma.Apply(rgb555, &p);
    ASSERT_FALSE(g16.IsEmpty());
    EXPECT_EQ(g16->GetPixelFormat(), PF_RGB555);
    // In place, the result is the very image passed in, so this comes after the last use of image
    // as a source.
    p.inPlace = 1;
    CDIBRef inPlace = gamma.Apply(image, &p);
    EXPECT_EQ(inPlace, image);
}

// Pictures tall enough for their rows to be shared among threads: every row
// is the table's, in both depths the filter works directly.
TEST_F(GammaTest, SplitRowsAreEachTheTables)
{
    CGammaTable table;
    // Table and filter need the same gamma, or the rows cannot agree.
    table.SetGamma(2.2);
    CGammaParams p;
    p.gamma = 2.2;
    for (int bits : {24, 16}) {
        CDIBRef image = noise(256, 300, bits);
        CDIBRef out = ExpectSameForAnyThreadCount([&] { CGamma g; return g.Apply(image, &p); }, "gamma");
        ASSERT_FALSE(out.IsEmpty());
        CDIBRef expected = make(256, 300, bits);
        for (int y = 0; y < 300; ++y) {
            if (bits == 24)
                table.ApplyToRow24(image->GetRow(y), expected->GetRow(y), 256);
            else
                table.ApplyToRow16(reinterpret_cast<const std::uint16_t*>(image->GetRow(y)),
                                   reinterpret_cast<std::uint16_t*>(expected->GetRow(y)), 256);
        }
        EXPECT_TRUE(samePixels(out, expected)) << bits << "-bit";
    }
}

} // namespace
