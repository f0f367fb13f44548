/*
 * Checks that a row's random numbers depend on seed and row alone, and that the two-pass quantizer
 * builds small palettes correctly. The quantizer tests keep one call order: Init, count rows if
 * there are any, FinishHistogram, GetPalette, MapRow, Free.
 */
#include "pimage/ColourQuantizers.h"
#include "pimage/RowRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace pimage;

TEST(RowRandom, ARowGetsTheSameNumbersOnAnyThread)
{
    std::vector<int> here, there;
    RowRandom a(7, 123);
    for (int i = 0; i < 16; ++i)
        here.push_back(a.Next());
    // The second generator is built inside the thread, so a state shared between generators or
    // kept per thread would make the two lists differ.
    std::thread t([&] {
        RowRandom b(7, 123);
        for (int i = 0; i < 16; ++i)
            there.push_back(b.Next());
    });
    t.join();
    EXPECT_EQ(here, there);
    std::set<int> firsts;
    for (int row = 0; row < 64; ++row) {
        RowRandom r(7, row);
        const int v = r.Next();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
        firsts.insert(v);
    }
    // At least 61 of the 64 first numbers must differ, so up to three chance repeats are accepted.
    EXPECT_GT(firsts.size(), 60u) << "rows start from different states";
    EXPECT_NE(RowRandom(8, 5).Next(), RowRandom(7, 5).Next());
}

TEST(Quantizers, AnEmptyHistogramGivesOneBlackColour)
{
    auto quantizer = std::make_unique<CTwoPassQuantizer>();
    CTwoPassQuantizer& q = *quantizer;
    ASSERT_TRUE(q.Init(16, true, 4));
    q.FinishHistogram();
    RGBQUAD palette[256];
    ASSERT_EQ(q.GetPalette(palette), 1);
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[0].rgbGreen, 0);
    EXPECT_EQ(palette[0].rgbBlue, 0);
    const std::uint8_t row[12] = {10, 20, 30, 200, 100, 50, 0, 0, 0, 255, 255, 255};
    // The 9s are no valid index in a one-entry palette, so an index left unwritten shows.
    std::uint8_t out[4] = {9, 9, 9, 9};
    q.MapRow(row, out, 4);
    for (std::uint8_t v : out)
        EXPECT_EQ(v, 0);
    q.Free();
}

TEST(Quantizers, FewColoursGiveOnePaletteEntryEach)
{
    auto quantizer = std::make_unique<CTwoPassQuantizer>();
    CTwoPassQuantizer& q = *quantizer;
    ASSERT_TRUE(q.Init(8, false, 3));
    const std::uint8_t row[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0}; // red, green, blue (B, G, R order)
    for (int i = 0; i < 5; ++i)
        q.CountRow(row);
    q.FinishHistogram();
    RGBQUAD palette[256];
    const int n = q.GetPalette(palette);
    EXPECT_EQ(n, 3);
    std::uint8_t out[3];
    q.MapRow(row, out, 3);
    std::set<int> distinct(out, out + 3);
    EXPECT_EQ(distinct.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Palette order is left open, so each colour is found through its mapped index.
        const RGBQUAD& e = palette[out[i]];
        EXPECT_NEAR(e.rgbBlue, row[3 * i], 8);
        EXPECT_NEAR(e.rgbGreen, row[3 * i + 1], 8);
        EXPECT_NEAR(e.rgbRed, row[3 * i + 2], 8);
    }
    q.Free();
}
