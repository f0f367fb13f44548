/*
 * Converts a small sample picture between pixel formats and checks the resulting format, the
 * values, and the rules for stopping, choosing the nearest format and quantizing. One helper
 * builds the 6 by 3 sample in whichever format a test needs, mostly through the conversion under
 * test, so a broken conversion out of 24 bits shows up in many tests at once. Exact channel values
 * are therefore checked on one-pixel pictures filled by hand. Pictures are passed as handles, and
 * an empty handle is the sign of failure throughout.
 */
#include "ImageTestSupport.h"

#include "pimage/PixelFormatConversion.h"

#include <cstring>

using namespace pimage;

namespace {

// Used both as sources and as targets: 11 formats give 121 pairs, a format to itself included.
const int kAll[] = {PF_RGB555, PF_BGR24, PF_RGBA64, PF_GREY1, PF_GREY4, PF_GREY8,
                    PF_GREY16, PF_PAL1, PF_PAL4, PF_PAL8, PF_BGRA32};

// A small picture of greys and colours in the given format.
CDIBRef makeSample(CDIBFactory& f, int format)
{
    const int w = 6, h = 3;
    CDIBRef bgr = f.GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // No channel wraps in this range: the pixel at x = 5, y = 2 has blue 200, green 200
            // and red 55. Only at x = 0 is red at its full 255.
            std::uint8_t* p = bgr->GetRow(y) + 3 * x;
            p[0] = std::uint8_t(40 * x);
            p[1] = std::uint8_t(80 * y + 8 * x);
            p[2] = std::uint8_t(255 - 40 * x);
        }
    if (format == PF_BGR24)
        return bgr;
    if (format == PF_PAL1) {
        // Conversions to 1 bit always use black and white: build it directly.
        const RGBQUAD table[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
        CDIBRef pal = f.GetDIB(w, h, 1, 2, table);
        // Six one-bit pixels fit in one byte, leftmost in the highest bit. 0xA4 is 10100100, so
        // row 0 reads 1 0 1 0 0 1, and each further row shifts the pattern right by one.
        for (int y = 0; y < h; ++y)
            pal->GetRow(y)[0] = std::uint8_t(0xA4 >> y);
        return pal;
    }
    if (format == PF_PAL4 || format == PF_PAL8) {
        // The low four bits of these two formats hold the index depth, so the table gets 16 or 256
        // entries.
        const int bits = format & 15;
        RGBQUAD table[256] = {};
        // No entry is a grey: green 3i and red 255 - i would have to agree, which needs 4i to
        // leave 255 modulo 256, and 4i is even. The result therefore is not taken for a grey
        // palette.
        for (int i = 0; i < (1 << bits); ++i)
            table[i] = RGBQUAD{std::uint8_t(i * 7), std::uint8_t(i * 3), std::uint8_t(255 - i), 0};
        return ConvertDIBPixelFormat(bgr, format, nullptr, nullptr, table, 1 << bits);
    }
    return ConvertDIBPixelFormat(bgr, format);
}

// Asks to stop at the first progress report.
int zeroOnFirstCall(void*, int, int) { return 0; }

} // namespace

TEST_F(DIBTest, EveryPairConvertsToItsTargetFormat)
{
    for (int from : kAll) {
        CDIBRef src = makeSample(*factory, from);
        ASSERT_FALSE(src.IsEmpty()) << from;
        ASSERT_EQ(src->GetPixelFormat(), from);
        for (int to : kAll) {
            CDIBRef out = ConvertDIBPixelFormat(src, to);
            ASSERT_FALSE(out.IsEmpty()) << from << " -> " << to;
            // A colour palette made of greys only reads back as a grey palette.
            const int got = out->GetPixelFormat();
            // Taking 64 away turns the palette bit 128 into the grey bit 64 and keeps the depth,
            // so an 8-bit palette may read back as 8-bit grey, 72.
            const bool greyPalette = (to & 128) && got == to - 64;
            EXPECT_TRUE(got == to || greyPalette) << from << " -> " << to << " gave " << got;
            EXPECT_EQ(out->GetWidth(), 6);
            EXPECT_EQ(out->GetHeight(), 3);
        }
    }
}

TEST_F(DIBTest, LosslessRoundTrips)
{
    struct Trip { int from, via; };
    // Each middle format holds everything the first one does, so the way there and back has to be
    // exact to the byte.
    const Trip trips[] = {{PF_BGR24, PF_BGRA32}, {PF_BGRA32, PF_RGBA64}, {PF_GREY8, PF_GREY16},
                          {PF_GREY8, PF_BGRA32}, {PF_BGR24, PF_RGBA64}, {PF_GREY8, PF_BGR24}};
    for (const auto& t : trips) {
        CDIBRef src = makeSample(*factory, t.from);
        // The sample came from 24 bits and carries no alpha of its own. Different values up to 152
        // show that alpha survives the trip through 64 bits.
        if (t.from == PF_BGRA32)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 6; ++x)
                    src->GetRow(y)[4 * x + 3] = std::uint8_t(30 * x + y);
        CDIBRef there = ConvertDIBPixelFormat(src, t.via);
        CDIBRef back = ConvertDIBPixelFormat(there, t.from);
        ASSERT_FALSE(back.IsEmpty()) << t.from << " via " << t.via;
        // Only pixel bytes are compared, 18 for a 24-bit row, because the padding after them is
        // not part of the picture.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(back->GetRow(y), src->GetRow(y), std::size_t(6 * src->GetBitCount() / 8)), 0)
                << t.from << " via " << t.via << " row " << y;
    }
}

TEST_F(DIBTest, KnownValuesOfLossyPairs)
{
    CDIBRef px = factory->GetDIB(1, 1, 32);
    const std::uint8_t bgra[4] = {10, 20, 30, 255};
    std::memcpy(px->GetRow(0), bgra, 4);
    CDIBRef wide = ConvertDIBPixelFormat(px, PF_RGBA64);
    std::uint16_t w[4];
    std::memcpy(w, wide->GetRow(0), 8);
    // Widening multiplies by 256 and turns the order to red, green, blue, alpha: 30 becomes 7680,
    // and 255 becomes 65280, not 65535.
    EXPECT_EQ(w[0], 7680); EXPECT_EQ(w[1], 5120); EXPECT_EQ(w[2], 2560); EXPECT_EQ(w[3], 65280);

    // The low bytes are all 0xFF to show that narrowing cuts and does not round: 0x12FF gives
    // 0x12, where rounding would give 0x13.
    const std::uint16_t hi[4] = {0x12FF, 0x34FF, 0x56FF, 0xFFFF};
    std::memcpy(wide->GetRow(0), hi, 8);
    CDIBRef narrow = ConvertDIBPixelFormat(wide, PF_BGRA32);
    EXPECT_EQ(narrow->GetRow(0)[2], 0x12);
    EXPECT_EQ(narrow->GetRow(0)[0], 0x56);
    EXPECT_EQ(narrow->GetRow(0)[3], 0xFF);
    CDIBRef narrow24 = ConvertDIBPixelFormat(wide, PF_BGR24);
    EXPECT_EQ(narrow24->GetRow(0)[2], 0x12);

    CDIBRef white = factory->GetDIB(1, 1, 24);
    std::memset(white->GetRow(0), 255, 3);
    CDIBRef g16 = ConvertDIBPixelFormat(white, PF_GREY16);
    EXPECT_EQ(g16->GetPixelFormat(), PF_GREY16);
    std::uint16_t g;
    std::memcpy(&g, g16->GetRow(0), 2);
    // White reaches the full 65535 here, unlike the 65280 that widening 32 bits to 64 gives for a
    // full channel.
    EXPECT_EQ(g, 65535);

    // 296 -> 72 takes the blue byte alone.
    CDIBRef grey = ConvertDIBPixelFormat(px, PF_GREY8);
    // The weighted mean of this pixel would be (306 * 30 + 601 * 20 + 117 * 10) >> 10 = 21, so 10
    // tells the two rules apart.
    EXPECT_EQ(grey->GetRow(0)[0], 10);
    // 40 -> 72 weighs 306, 601, 117 over 1024.
    CDIBRef c24 = factory->GetDIB(1, 1, 24);
    const std::uint8_t bgr[3] = {0, 0, 255};
    std::memcpy(c24->GetRow(0), bgr, 3);
    // Pure red gives 78030 >> 10 = 76.
    EXPECT_EQ(ConvertDIBPixelFormat(c24, PF_GREY8)->GetRow(0)[0], (255 * 306) >> 10);
}

TEST_F(DIBTest, SameFormatReturnsTheSameImage)
{
    CDIBRef src = makeSample(*factory, PF_BGR24);
    EXPECT_TRUE(ConvertDIBPixelFormat(src, PF_BGR24) == src);
    CDIBRef pal = makeSample(*factory, PF_PAL8);
    EXPECT_TRUE(ConvertDIBPixelFormat(pal, PF_PAL8) == pal);
    EXPECT_TRUE(ConvertDIBPixelFormat(CDIBRef(), PF_BGR24).IsEmpty());
}

TEST_F(DIBTest, SixteenGreysForFourBitGrey)
{
    CDIBRef out = ConvertDIBPixelFormat(makeSample(*factory, PF_BGR24), PF_GREY4);
    ASSERT_EQ(out->GetColorCount(), 16);
    // Steps of 17 spread 16 greys over the whole range, from 0 to 15 * 17 = 255.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out->GetColorTable()[i].rgbRed, 17 * i);
}

TEST_F(DIBTest, StoppedConversionIsEmptyAndSourceUnchanged)
{
    CDIBRef src = makeSample(*factory, PF_BGRA32);
    std::vector<std::uint8_t> before(src->GetBits(), src->GetBits() + src->GetImageSize());
    // Even a picture of three rows has to report progress at least once on each of these paths, or
    // the stop would never be seen.
    for (int to : {PF_GREY8, PF_RGBA64, PF_BGR24, PF_PAL8, PF_GREY1}) {
        EXPECT_TRUE(ConvertDIBPixelFormat(src, to, zeroOnFirstCall, nullptr).IsEmpty()) << to;
    }
    EXPECT_EQ(std::memcmp(before.data(), src->GetBits(), before.size()), 0);
}

TEST_F(DIBTest, NearestFormats)
{
    const int list[] = {PF_BGRA32, PF_RGBA64};
    // Among these targets 24-bit colour goes to 32 bits, while 16-bit grey goes to 64 bits, which
    // keeps its depth. A format that is itself in the list is chosen, and an unknown one gives -1.
    EXPECT_EQ(ChooseNearestPixelFormat(PF_BGR24, list, 2), PF_BGRA32);
    EXPECT_EQ(ChooseNearestPixelFormat(PF_GREY16, list, 2), PF_RGBA64);
    const int upload[] = {PF_BGRA32, PF_GREY8, PF_RGBA64};
    EXPECT_EQ(ChooseNearestPixelFormat(PF_GREY8, upload, 3), PF_GREY8);
    EXPECT_EQ(ChooseNearestPixelFormat(12345, upload, 3), -1);
    EXPECT_EQ(PixelFormatDistance(PF_BGR24, 12345), -1);
    EXPECT_EQ(PixelFormatDistance(PF_PAL1, PF_BGRA32), 10);

    EXPECT_EQ(ConvertDIBToNearestFormat(makeSample(*factory, PF_GREY16))->GetPixelFormat(), PF_RGBA64);
    EXPECT_EQ(ConvertDIBToNearestFormat(makeSample(*factory, PF_BGR24))->GetPixelFormat(), PF_BGRA32);
}

TEST_F(DIBTest, ReduceToEightBitChannelsReplacesTheHandle)
{
    CDIBRef d = makeSample(*factory, PF_RGBA64);
    // The function swaps the caller's handle for a new picture, so the user flags have to be
    // carried over to it.
    d->AddUserFlags(2);
    ASSERT_EQ(ReduceDIBToEightBitChannels(d), 1);
    EXPECT_EQ(d->GetPixelFormat(), PF_BGR24);
    EXPECT_EQ(d->GetUserFlags(), 2);
    CDIBRef g = makeSample(*factory, PF_GREY16);
    ASSERT_EQ(ReduceDIBToEightBitChannels(g), 1);
    EXPECT_EQ(g->GetPixelFormat(), PF_GREY8);
    CDIBRef empty;
    EXPECT_EQ(ReduceDIBToEightBitChannels(empty), 0);
}

TEST_F(DIBTest, QuantizeRules)
{
    CDIBRef src = makeSample(*factory, PF_BGR24);
    RGBQUAD table[2] = {};
    EXPECT_TRUE(QuantizeDIB(src, 1, 8, 16, table).IsEmpty()); // a table needs method 2
    EXPECT_TRUE(QuantizeDIB(src, 0, 8, 1, nullptr).IsEmpty());
    // A 16-bit result has no palette, so a colour count of 5 is refused while 0, used below, is
    // accepted.
    EXPECT_TRUE(QuantizeDIB(src, 0, 16, 5, nullptr).IsEmpty());
    CDIBRef pal = QuantizeDIB(src, 3, 8, 236, nullptr);
    ASSERT_FALSE(pal.IsEmpty());
    EXPECT_EQ(pal->GetBitCount(), 8);
    CDIBRef direct = QuantizeDIB(src, 0, 16, 0, nullptr);
    ASSERT_FALSE(direct.IsEmpty());
    EXPECT_EQ(direct->GetPixelFormat(), PF_RGB555);
    // A pixel that 5-5-5 holds exactly comes back unchanged.
    std::uint8_t bgr[3];
    // Red is 255 in every row at x = 0. Only its upper five bits are compared, since 5-5-5 stores
    // no more than that.
    direct->GetPixel(0, 2, bgr, nullptr, nullptr);
    EXPECT_EQ(bgr[2] & 0xF8, 248);
}

TEST_F(DIBTest, QuantizeOnePassColourCounts)
{
    CDIBRef src = makeSample(*factory, PF_BGR24);
    // A cube needs at least two levels per channel: fewer than 8 colours is refused.
    for (int method : {0, 1, 2})
        for (int colours = 2; colours < 8; ++colours)
            EXPECT_TRUE(QuantizeDIB(src, method, 8, colours, nullptr).IsEmpty()) << method << " " << colours;
    EXPECT_TRUE(QuantizeDIB(src, 4, 8, 16, nullptr).IsEmpty()) << "no 8-bit output for method 4";
    struct Case { int method, colours, palette; };
    // The palette can be smaller than the count asked for, because three whole numbers of levels
    // must multiply to no more than it: 256 gives 252, which 6 * 6 * 7 makes, and 212 gives 180.
    const Case cases[] = {{0, 8, 8}, {1, 256, 252}, {2, 240, 240}, {0, 212, 180}};
    for (const auto& c : cases) {
        CDIBRef out = QuantizeDIB(src, c.method, 8, c.colours, nullptr);
        ASSERT_FALSE(out.IsEmpty()) << c.method << " " << c.colours;
        EXPECT_EQ(out->GetColorCount(), c.palette) << c.method << " " << c.colours;
    }
    // Index and 5-5-5 rows read directly, and rows taken through 24-bit, give
    // the same indices as the 24-bit form of the same picture.
    for (int from : {PF_BGRA32, PF_PAL8, PF_PAL4, PF_PAL1, PF_RGB555, PF_GREY4})
        for (int method : {0, 1, 2}) {
            CDIBRef picture = makeSample(*factory, from);
            CDIBRef out = QuantizeDIB(picture, method, 8, 64, nullptr);
            CDIBRef reference = QuantizeDIB(ConvertDIBPixelFormat(picture, PF_BGR24), method, 8, 64, nullptr);
            ASSERT_FALSE(out.IsEmpty()) << from << " " << method;
            ASSERT_FALSE(reference.IsEmpty()) << from << " " << method;
            // Six pixels are six index bytes; the padding after them is left out.
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(std::memcmp(out->GetRow(y), reference->GetRow(y), 6), 0) << from << " " << method;
        }
    CDIBRef white24 = factory->GetDIB(3, 2, 24);
    for (int y = 0; y < 2; ++y)
        std::memset(white24->GetRow(y), 255, 9);
    for (int method : {0, 1}) {
        CDIBRef words = QuantizeDIB(ConvertDIBPixelFormat(white24, PF_BGRA32), method, 16, 0, nullptr);
        ASSERT_FALSE(words.IsEmpty()) << method;
        std::uint16_t w;
        std::memcpy(&w, words->GetRow(0), 2);
        // White must fill all three five-bit fields, 31 << 10 | 31 << 5 | 31, and leave the top
        // bit clear.
        EXPECT_EQ(w, 0x7FFF) << method;
    }
}
