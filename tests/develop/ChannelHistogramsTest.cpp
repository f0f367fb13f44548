/*
 * Tests counting pixels into histograms per channel and for luma, for each picture format, and the
 * clipping fractions worked out from them. ComputeHistogram fills the arrays the caller passes and
 * skips null ones, while CHistogramSet keeps results in numbered slots of 256 bins. A failed
 * Compute or SetHistogram marks its slot invalid, and the clipping fractions are then not written.
 */
#include "DevelopImageTest.h"
#include "develop/tables/ChannelHistograms.h"

#include <cstring>

using namespace develop;
using pimage::CDIBRef;

namespace {

class HistogramTest : public DevelopImageTest {};

TEST_F(HistogramTest, EveryFormatCountsItsChannelsAndLuma)
{
    // Each picture: 4 × 2 pixels, the first row (R, G, B) = (200, 100, 50),
    // the other (0, 0, 0) except one white pixel.
    const int lumaColour = Luma8(200, 100, 50);
    // 61200 + 60100 + 5850 = 127150, and shifting by 10 bits gives 124.
    ASSERT_EQ(lumaColour, (306 * 200 + 601 * 100 + 117 * 50) >> 10);
    for (int bpp : {24, 32}) {
        CDIBRef d = make(4, 2, bpp);
        for (int y = 0; y < 2; ++y)
            std::memset(d->GetRow(y), 0, std::size_t(d->GetStride()));
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = d->GetRow(1) + x * (bpp / 8);
            // 24 and 32-bit pixels are stored blue first, the reverse of the 64-bit ones below.
            p[0] = 50, p[1] = 100, p[2] = 200;
        }
        std::memset(d->GetRow(0), 255, std::size_t(bpp / 8));
        CHistogramSet set;
        ASSERT_TRUE(set.Compute(d)) << bpp;
        const CChannelHistogram& h = set.Slot(0);
        EXPECT_EQ(h.Red[200], 4) << bpp;
        EXPECT_EQ(h.Blue[50], 4) << bpp;
        EXPECT_EQ(h.Luma[std::size_t(lumaColour)], 4) << bpp;
        EXPECT_EQ(h.Luma[255], 1) << bpp;
        EXPECT_EQ(h.Red[0], 3) << bpp;
        EXPECT_EQ(h.MaxRed, 4);
        EXPECT_EQ(set.IsGrey, 0);
        EXPECT_EQ(set.PixelCount, 8);
    }
    // 64 bits: red, green, blue words; 256 bins, bin k = values 256k .. 256k + 255.
    CDIBRef wide = make(3, 1, 64);
    auto* p = reinterpret_cast<std::uint16_t*>(wide->GetRow(0));
    // Chosen at the edges of bins: red 255, 511 and 512 fall in bins 0, 1 and 2, and blue 65535
    // and 65280 (255 * 256) share bin 255.
    const std::uint16_t values[3][4] = {{255, 256, 65535, 0}, {511, 0, 65280, 0}, {512, 1, 2, 0}};
    std::memcpy(p, values, sizeof values);
    CHistogramSet set;
    ASSERT_TRUE(set.Compute(wide));
    const CChannelHistogram& h = set.Slot(-1);
    EXPECT_EQ(h.BinCount, 256);
    EXPECT_EQ(h.Red[0], 1);
    EXPECT_EQ(h.Red[1], 1);
    EXPECT_EQ(h.Red[2], 1);
    EXPECT_EQ(h.Blue[255], 2);
    EXPECT_EQ(h.Green[1], 1);
    // Called directly, a 64-bit picture is counted in 65536 bins, so a 256-entry array would be
    // overrun.
    std::vector<int> luma(65536);
    ASSERT_TRUE(ComputeHistogram(*wide, nullptr, nullptr, nullptr, luma.data()));
    EXPECT_EQ(luma[std::size_t((299 * 255 + 587 * 256 + 114 * 65535) / 1000)], 1) << "16-bit luma weights";

    // Grey: luma only, 16-bit grey by its high byte.
    CDIBRef grey16 = make(2, 2, 16, true);
    for (int y = 0; y < 2; ++y) {
        auto* g = reinterpret_cast<std::uint16_t*>(grey16->GetRow(y));
        // 0x12FF is just below 0x1300 and must still count in bin 0x12: the low byte is dropped,
        // not rounded.
        g[0] = 0xFFFF, g[1] = 0x12FF;
    }
    CHistogramSet greySet;
    ASSERT_TRUE(greySet.Compute(grey16, 1));
    EXPECT_EQ(greySet.Slot(1).Luma[255], 2);
    EXPECT_EQ(greySet.Slot(1).Luma[0x12], 2);
    EXPECT_EQ(greySet.IsGrey, 1);
    CDIBRef grey8 = make(3, 1, 8);
    grey8->GetRow(0)[0] = 0, grey8->GetRow(0)[1] = 7, grey8->GetRow(0)[2] = 255;
    ASSERT_TRUE(greySet.Compute(grey8, 2));
    EXPECT_EQ(greySet.Slot(2).Luma[7], 1);
    EXPECT_EQ(greySet.Slot(2).MaxRed, 0);

    // A palette picture counts each pixel's palette colour.
    const pimage::RGBQUAD two[2] = {{0, 0, 0, 0}, {10, 20, 30, 0}};
    CDIBRef bits = make(9, 1, 1, false, 2, two);
    std::memset(bits->GetRow(0), 0, 2);
    // The highest bit of a byte is its leftmost pixel, so nine pixels need two bytes and pixel 8
    // is the top bit of the second. The other seven pixels use the black entry.
    bits->GetRow(0)[0] = 0x80;   // pixel 0
    bits->GetRow(0)[1] = 0x80;   // pixel 8
    std::vector<int> red(256), blue(256);
    ASSERT_TRUE(ComputeHistogram(*bits, red.data(), nullptr, blue.data(), nullptr));
    // Palette entries are stored blue, green, red, so {10, 20, 30} counts as red 30 and blue 10.
    EXPECT_EQ(red[30], 2);
    EXPECT_EQ(blue[10], 2);
    EXPECT_EQ(red[0], 7);
}

TEST_F(HistogramTest, ClippingFractionsAndFailures)
{
    // 10 × 10 grey picture: 7 black, 3 white, the rest mid-grey.
    CDIBRef grey = make(10, 10, 8);
    for (int y = 0; y < 10; ++y)
        std::memset(grey->GetRow(y), 128, 10);
    for (int i = 0; i < 7; ++i)
        grey->GetRow(i)[0] = 0;
    for (int i = 0; i < 3; ++i)
        grey->GetRow(9)[9 - i] = 255;
    CHistogramSet set;
    ASSERT_TRUE(set.Compute(grey));
    double high = -1, low = -1;
    set.GetClippingFractions(&high, &low);
    EXPECT_DOUBLE_EQ(high, 0.03);
    EXPECT_DOUBLE_EQ(low, 0.07);

    // Colour: the channels' mean.
    CDIBRef colour = make(2, 2, 24);
    for (int y = 0; y < 2; ++y)
        std::memset(colour->GetRow(y), 128, 6);
    std::memset(colour->GetRow(0), 255, 3);           // white: 3 channels at the top
    colour->GetRow(1)[3] = 0, colour->GetRow(1)[4] = 0; // blue and green of one pixel at 0
    ASSERT_TRUE(set.Compute(colour));
    set.GetClippingFractions(&high, &low);
    EXPECT_DOUBLE_EQ(high, 3.0 / 3 / 4);
    // Two of the pixel's three channels are at 0, which counts as two thirds of one pixel out of
    // four.
    EXPECT_DOUBLE_EQ(low, 2.0 / 3 / 4);

    // A cancel on the first row fails and leaves the slot invalid.
    std::vector<int> red(256);
    // Returning 0 from the progress callback asks for the count to stop.
    auto cancel = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_FALSE(ComputeHistogram(*colour, red.data(), nullptr, nullptr, nullptr, cancel, nullptr));
    // Slot 0 still held the colour picture's result, and an empty picture must invalidate it
    // instead of leaving the old numbers.
    EXPECT_FALSE(set.Compute(CDIBRef()));
    EXPECT_EQ(set.Slot(0).Valid, 0);
    high = low = -1;
    set.GetClippingFractions(&high, &low);
    EXPECT_EQ(high, -1) << "untouched for an invalid slot";
    EXPECT_EQ(low, -1);

    // Histograms from elsewhere: 65536 bins are reduced.
    std::vector<int> wide(65536, 0);
    wide[65535] = 5;
    wide[0] = 1;
    EXPECT_TRUE(set.SetHistogram(wide.data(), wide.data(), wide.data(), wide.data(), 65536, 10));
    // Bin 65535 / 256 = 255 receives the five counts, and with a total of 10 pixels the high
    // fraction is 0.5.
    EXPECT_EQ(set.Slot(0).Red[255], 5);
    set.GetClippingFractions(&high, &low);
    EXPECT_DOUBLE_EQ(high, 0.5);
    EXPECT_FALSE(set.SetHistogram(wide.data(), nullptr, nullptr, nullptr, 100, 10));
    // A refused histogram also invalidates the slot that was valid a moment before.
    EXPECT_EQ(set.Slot(0).Valid, 0);
}

} // namespace
