/*
 * Tests two ways of reducing 24-bit rows to few colours. The one-pass quantizer works from a fixed
 * colour cube, or from 5 bits per channel, and maps rows at once, either plainly, with an ordered
 * matrix or with error diffusion. The two-pass one first counts rows, builds a palette by median
 * cut in FinishHistogram, and then maps; SetPalette can supply a palette instead. Both carry
 * diffusion errors from row to row inside the object, so the tests feed rows in order and use
 * separate objects when comparing runs. Expected values come from hand-worked pixels or from plain
 * reference code written in the tests.
 */
#include "pimage/ColourQuantizers.h"
#include "pimage/RowConverters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace pimage;

namespace {

// Repeats each value as blue, green and red. Values are cut to a byte, so callers must stay within
// 0 to 255.
std::vector<std::uint8_t> greyRow(const std::vector<int>& values)
{
    std::vector<std::uint8_t> row;
    for (int v : values)
        row.insert(row.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    return row;
}

// Joins the two output bytes of pixel x, low byte first, independent of the machine's own byte
// order.
int word(const std::uint8_t* out, int x) { return out[2 * x] | (out[2 * x + 1] << 8); }

// Makes an initialised quantizer. Init reports refusal with a null pointer, so a bad request shows
// up here and not later in the mapping.
std::unique_ptr<CTwoPassQuantizer> twoPass(int colours, int dither, int width)
{
    auto q = std::make_unique<CTwoPassQuantizer>();
    EXPECT_NE(q->Init(colours, dither, width), nullptr);
    return q;
}

} // namespace

// ---------------------------------------------------------------- one-pass

struct CubeCase { int wanted; int blue, green, red; };
// The cube never has more entries than were asked for, though it may have fewer: 16 gives 2 x 3 x
// 2 = 12, 200 gives 180 and 256 gives 252.
const CubeCase kCubes[] = {
    {8, 2, 2, 2}, {16, 2, 3, 2}, {200, 5, 6, 6}, {212, 5, 6, 6}, {216, 6, 6, 6}, {240, 5, 8, 6}, {256, 6, 7, 6},
};

TEST(OnePassQuantizer, CubeSizesLevelsAndPaletteOrder)
{
    for (const auto& c : kCubes) {
        COnePassQuantizer q;
        ASSERT_NE(q.Init(c.wanted, 0, 4, 24, nullptr, 0), nullptr) << c.wanted;
        RGBQUAD palette[256];
        const int n = q.GetPalette(palette);
        ASSERT_EQ(n, c.blue * c.green * c.red) << c.wanted;
        // Blue varies slowest, red fastest; level j of N is (255 j + (N - 1) / 2) / (N - 1).
        auto level = [](int j, int levels) { return (j * 255 + (levels - 1) / 2) / (levels - 1); };
        for (int b = 0; b < c.blue; ++b)
            for (int g = 0; g < c.green; ++g)
                for (int r = 0; r < c.red; ++r) {
                    const RGBQUAD& e = palette[(b * c.green + g) * c.red + r];
                    EXPECT_EQ(e.rgbBlue, level(b, c.blue)) << c.wanted;
                    EXPECT_EQ(e.rgbGreen, level(g, c.green)) << c.wanted;
                    EXPECT_EQ(e.rgbRed, level(r, c.red)) << c.wanted;
                    EXPECT_EQ(e.rgbReserved, 0);
                }
        // Free is called while the object is still alive, so the destructor that follows must cope
        // with storage already released.
        q.Free();
    }
    COnePassQuantizer five;
    five.Init(240, 0, 1, 24, nullptr, 0);
    RGBQUAD palette[256];
    five.GetPalette(palette);
    // The rounding shows in these values: level 1 of 5 is (255 + 2) / 4 = 64, and level 1 of 8 is
    // (255 + 3) / 7 = 36. In the palette one blue step skips 8 x 6 = 48 entries and one green step
    // 6.
    const int blues[] = {0, 64, 128, 191, 255}, greens[] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(palette[j * 48].rgbBlue, blues[j]);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(palette[j * 6].rgbGreen, greens[j]);
}

TEST(OnePassQuantizer, RefusesRequestsWithNoMapping)
{
    COnePassQuantizer q;
    // The smallest cube is 2 x 2 x 2, so fewer than 8 colours are refused in every mode, the 5-bit
    // modes included.
    for (int wanted = 0; wanted < 8; ++wanted)
        for (int mode = 0; mode <= 4; ++mode)
            EXPECT_EQ(q.Init(wanted, mode, 4, 24, nullptr, 0), nullptr) << wanted << " colours, mode " << mode;
    EXPECT_EQ(q.Init(257, 1, 4, 24, nullptr, 0), nullptr) << "ordered dither needs a cube";
    EXPECT_EQ(q.Init(65536, 2, 4, 24, nullptr, 0), nullptr) << "diffusion needs a cube";
    EXPECT_EQ(q.Init(16, 1, 4, 8, nullptr, 0), nullptr) << "indices need a palette";
    EXPECT_EQ(q.Init(16, 0, 4, 8, nullptr, 0), nullptr) << "mode 0 reads 24-bit rows";
    EXPECT_EQ(q.Init(16, 5, 4, 24, nullptr, 0), nullptr);
    // A row width of zero is refused too, even with everything else valid.
    EXPECT_EQ(q.Init(16, 0, 0, 24, nullptr, 0), nullptr);
    // A refused object maps nothing and has no palette.
    std::uint8_t out[4] = {7, 7, 7, 7};
    // The buffer is filled with 7 beforehand so that an unwanted write by MapRow can be noticed.
    const std::vector<std::uint8_t> row = greyRow({1, 2, 3, 4});
    q.MapRow(row.data(), out, 0);
    EXPECT_EQ(out[0], 7);
    RGBQUAD palette[256];
    EXPECT_EQ(q.GetPalette(palette), 0);
    // Refusals do not spoil the object: the same one accepts a valid request afterwards, and
    // success returns its own address.
    EXPECT_EQ(q.Init(8, 2, 4, 24, nullptr, 0), &q);
}

TEST(OnePassQuantizer, PlainMappingUsesTheLevelBounds)
{
    COnePassQuantizer q;
    ASSERT_NE(q.Init(216, 0, 4, 24, nullptr, 0), nullptr);
    // Six levels: 26 is the last value of level 0, 27 the first of level 1.
    const std::uint8_t row[] = {26, 27, 255, 27, 26, 0, 0, 0, 0, 255, 255, 255}; // B, G, R
    std::uint8_t out[4];
    q.MapRow(row, out, 0);
    EXPECT_EQ(out[0], 0 * 36 + 1 * 6 + 5);
    EXPECT_EQ(out[1], 1 * 36 + 0 * 6 + 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 215);

    COnePassQuantizer words;
    ASSERT_NE(words.Init(65536, 0, 2, 24, nullptr, 0), nullptr);
    RGBQUAD palette[256];
    // Direct 5-bit output has no palette, so the count is 0.
    EXPECT_EQ(words.GetPalette(palette), 0);
    // The second pixel has five-bit values 2, 5 and 19 for blue, green and red, which pack to
    // 0x4CA2 with red highest. Each output pixel takes two bytes, and the top bit stays clear.
    const std::uint8_t pixels[] = {255, 255, 255, 0x17, 0x2F, 0x9C};
    std::uint8_t w[4];
    words.MapRow(pixels, w, 0);
    EXPECT_EQ(word(w, 0), 0x7FFF);
    EXPECT_EQ(word(w, 1), (0x9C >> 3) << 10 | (0x2F >> 3) << 5 | (0x17 >> 3));
}

TEST(OnePassQuantizer, OrderedDitherFoldsTheMatrixOffsets)
{
    COnePassQuantizer q;
    ASSERT_NE(q.Init(216, 1, 16, 24, nullptr, 0), nullptr);
    std::vector<std::uint8_t> out(16);
    // Cell 0 of row 0: blue offset +25 (matrix value 0), green -14 (51), red -9 (44).
    const std::vector<std::uint8_t> dark = greyRow(std::vector<int>(16, 20));
    q.MapRow(dark.data(), out.data(), 0);
    EXPECT_EQ(out[0], 36) << "blue 45 reaches level 1, green 6 and red 11 stay at 0";
    std::vector<std::uint8_t> again(16);
    // The row number chooses the matrix row, so row 8 must equal row 0, while the neighbouring row
    // 1 must not.
    q.MapRow(dark.data(), again.data(), 8);
    EXPECT_EQ(out, again) << "the matrix repeats every eight rows";
    q.MapRow(dark.data(), again.data(), 1);
    EXPECT_NE(out, again);

    // A value on a level stays there at every cell; one between two levels mixes just those two.
    for (int y = 0; y < 8; ++y) {
        // 102 is level 2 of six (2 x 51). The offsets are too small to carry it past the bound on
        // either side, so flat areas on a level show no pattern.
        const std::vector<std::uint8_t> onLevel = greyRow(std::vector<int>(16, 102));
        q.MapRow(onLevel.data(), out.data(), y);
        for (std::uint8_t v : out)
            EXPECT_EQ(v, 2 * 36 + 2 * 6 + 2) << "row " << y;
    }
    // Blue 127 lies between the levels 102 and 153. Dividing the index by 36 leaves the blue level
    // alone, and the set must contain both neighbours and nothing further away.
    std::set<int> blues;
    for (int y = 0; y < 8; ++y) {
        std::vector<std::uint8_t> between(16 * 3, 0);
        for (int x = 0; x < 16; ++x)
            between[std::size_t(3 * x)] = 127;
        q.MapRow(between.data(), out.data(), y);
        for (std::uint8_t v : out)
            blues.insert(v / 36);
    }
    EXPECT_EQ(blues, (std::set<int>{2, 3}));
}

TEST(OnePassQuantizer, IndexAndFiveFiveFiveSourcesMatchTheirColours)
{
    RGBQUAD table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = RGBQUAD{std::uint8_t(i * 17), std::uint8_t(255 - i * 13), std::uint8_t(i * 5 + 40), 0};
    const int width = 13;
    const std::uint8_t indices[width] = {0, 1, 15, 7, 8, 3, 3, 12, 1, 0, 9, 14, 2};
    // The odd width of 13 leaves the last byte of the packed rows partly used: 4-bit pixels need 7
    // bytes and 1-bit pixels 2.
    std::vector<std::uint8_t> four((width + 1) / 2), one((width + 7) / 8), eight(indices, indices + width);
    PackRow8To4Bit(indices, four.data(), width);
    std::vector<std::uint8_t> bits(width);
    // One-bit pixels can reach only the first two palette entries, so the low bit of each index is
    // used.
    for (int x = 0; x < width; ++x)
        bits[std::size_t(x)] = indices[x] & 1;
    PackRow8To1Bit(bits.data(), one.data(), width);
    std::vector<std::uint8_t> rgb8(width * 3), rgb4(width * 3), rgb1(width * 3), rgb555(width * 3);
    ConvertRow8BitTo24(eight.data(), rgb8.data(), width, table);
    ConvertRow4BitTo24(four.data(), rgb4.data(), width, table);
    ConvertRow1BitTo24(one.data(), rgb1.data(), width, table);
    std::vector<std::uint8_t> words(width * 2);
    for (int x = 0; x < width; ++x) {
        // Masking to 15 bits keeps the unused top bit of the word clear.
        const int w = (x * 2371) & 0x7FFF;
        words[std::size_t(2 * x)] = std::uint8_t(w);
        words[std::size_t(2 * x + 1)] = std::uint8_t(w >> 8);
    }
    ConvertRow555To24(words.data(), rgb555.data(), width);

    // Pairs a packed source row with the same pixels already expanded to 24 bits; mapping either
    // one must give the same indices.
    struct Source { int bits; const std::uint8_t* row; const std::vector<std::uint8_t>* colours; };
    const Source sources[] = {{8, eight.data(), &rgb8}, {4, four.data(), &rgb4}, {1, one.data(), &rgb1},
                              {16, words.data(), &rgb555}};
    // Plain mode 0 is left out because it accepts only 24-bit rows.
    for (int mode : {1, 2})
        for (const auto& s : sources) {
            COnePassQuantizer fromIndex, fromColour;
            // A 16-bit source carries its own colours and needs no palette, whereas the indexed
            // sources are refused without one.
            ASSERT_NE(fromIndex.Init(64, mode, width, s.bits, s.bits == 16 ? nullptr : table, 16), nullptr);
            ASSERT_NE(fromColour.Init(64, mode, width, 24, nullptr, 0), nullptr);
            // Both objects take rows 0 to 2 in step, because diffusion depends on the errors left
            // by earlier rows and on the row's direction.
            for (int y = 0; y < 3; ++y) {
                std::vector<std::uint8_t> a(width), b(width);
                fromIndex.MapRow(s.row, a.data(), y);
                fromColour.MapRow(s.colours->data(), b.data(), y);
                EXPECT_EQ(a, b) << "mode " << mode << ", " << s.bits << " bits, row " << y;
            }
        }
}

TEST(OnePassQuantizer, DiffusionCarriesErrorsAcrossAndDown)
{
    // Eight colours: levels 0 and 255, values up to 128 fall to level 0.
    COnePassQuantizer q;
    ASSERT_NE(q.Init(8, 2, 2, 24, nullptr, 0), nullptr);
    const std::vector<std::uint8_t> row = greyRow({100, 100});
    std::uint8_t out[2];
    q.MapRow(row.data(), out, 0); // 100 -> 0 (error 100); 100 + 44 -> 255
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 7);
    // Row 0 left errors of 100 and 144 - 255 = -111. In sixteenths, pixel 0 receives 5 x 100 - 3 x
    // 111 = 167 from above and pixel 1 receives 100 - 5 x 111 = -455, which rounds to -28. Pixel 1
    // goes first and drops to 0 with error 72, passing 7 x 72 = 504 to pixel 0.
    q.MapRow(row.data(), out, 1); // right to left: 100 - 28 -> 0; 100 + (504 + 167 + 8) / 16 -> 255
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[0], 7);

    // A grey on a cube level gives that level's index everywhere.
    COnePassQuantizer grey;
    // 153 is exactly level 3 of six, so no error arises and nothing can build up over the rows.
    ASSERT_NE(grey.Init(216, 2, 9, 24, nullptr, 0), nullptr);
    const std::vector<std::uint8_t> flat = greyRow(std::vector<int>(9, 153));
    for (int y = 0; y < 4; ++y) {
        std::vector<std::uint8_t> mapped(9);
        grey.MapRow(flat.data(), mapped.data(), y);
        for (std::uint8_t v : mapped)
            EXPECT_EQ(v, 3 * 36 + 3 * 6 + 3);
    }

    // Odd row numbers run right to left from fresh errors: a mirrored row mirrors the result.
    const std::vector<int> ramp = {3, 90, 140, 17, 200, 66, 250, 128, 31};
    std::vector<int> reversed(ramp.rbegin(), ramp.rend());
    // Two objects are needed, because the errors left by the first row would otherwise disturb the
    // second. Rows 4 and 7 show that only odd or even counts for the direction, not the number
    // itself.
    COnePassQuantizer even, odd;
    ASSERT_NE(even.Init(27, 2, 9, 24, nullptr, 0), nullptr);
    ASSERT_NE(odd.Init(27, 2, 9, 24, nullptr, 0), nullptr);
    std::vector<std::uint8_t> a(9), b(9);
    even.MapRow(greyRow(ramp).data(), a.data(), 4);
    odd.MapRow(greyRow(reversed).data(), b.data(), 7);
    EXPECT_EQ(a, std::vector<std::uint8_t>(b.rbegin(), b.rend()));
}

TEST(OnePassQuantizer, DiffusionMatchesAPlainFloydSteinberg)
{
    // Eight colours (levels 0 and 255) against a direct two-row error diffusion
    // in sixteenths: 7 to the next pixel, 3, 5 and 1 to the row below, serpentine.
    const int width = 11, height = 6;
    std::mt19937 random(11);
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(width * 3));
    for (auto& row : rows)
        for (auto& v : row)
            v = std::uint8_t(random() % 256);
    COnePassQuantizer q;
    ASSERT_NE(q.Init(8, 2, width, 24, nullptr, 0), nullptr);
    // One spare pixel at each end lets the errors of the outermost pixels be written without a
    // bounds check; pixel x is therefore stored at x + 1.
    std::vector<int> above(std::size_t((width + 2) * 3), 0);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> out(width);
        q.MapRow(rows[std::size_t(y)].data(), out.data(), y);
        std::vector<int> below(above.size(), 0);
        // d is the direction of travel. It also mirrors the weights below, so that 3 goes behind
        // the current pixel and 1 ahead of it on odd rows too.
        const int d = y % 2 ? -1 : 1;
        int carry[3] = {0, 0, 0};
        for (int k = 0, x = d > 0 ? 0 : width - 1; k < width; ++k, x += d) {
            int index = 0;
            for (int c = 0; c < 3; ++c) {
                // Errors are summed in sixteenths and rounded just once. Adding 8 before the shift
                // rounds to nearest, for negative sums as well; rounding each share separately
                // would drift from the quantizer's result.
                const int adjust = (carry[c] + above[std::size_t(3 * (x + 1) + c)] + 8) >> 4;
                const int value = std::clamp(rows[std::size_t(y)][std::size_t(3 * x + c)] + adjust, 0, 255);
                const int level = value > 128 ? 1 : 0;
                // The error is taken after clamping, so whatever was cut off at 0 or 255 is lost
                // and not passed on.
                const int e = value - 255 * level;
                index += level * (c == 0 ? 4 : c == 1 ? 2 : 1);
                // Assigned and not added: the old carry was already used in adjust, and the rest
                // of it went into this error. The row below, in contrast, collects shares from up
                // to three pixels.
                carry[c] = 7 * e;
                below[std::size_t(3 * (x + 1 - d) + c)] += 3 * e;
                below[std::size_t(3 * (x + 1) + c)] += 5 * e;
                below[std::size_t(3 * (x + 1 + d) + c)] += e;
            }
            EXPECT_EQ(out[std::size_t(x)], index) << x << "," << y;
        }
        // Only the row directly below receives errors, so the old row can be dropped once its
        // successor is complete.
        above = below;
    }
}

TEST(OnePassQuantizer, FiveBitOrderedDither)
{
    // Black is raised to 8 only where the matrix holds 0: red (matrix A) at row 7
    // column 0, green (B) at row 2 column 0, blue (C) at row 6 column 6; white stays white.
    COnePassQuantizer bytes, words;
    // Mode 4 writes three bytes per pixel and mode 3 packs the same result into 15-bit words,
    // hence the two buffer sizes of 48 and 32 bytes.
    ASSERT_NE(bytes.Init(65536, 4, 16, 24, nullptr, 0), nullptr);
    ASSERT_NE(words.Init(32878, 3, 16, 24, nullptr, 0), nullptr);
    std::vector<std::uint8_t> black(16 * 3, 0), white(16 * 3, 255), out(16 * 3), packed(32);
    for (int y = 0; y < 16; ++y) {
        bytes.MapRow(black.data(), out.data(), y);
        words.MapRow(black.data(), packed.data(), y);
        for (int x = 0; x < 16; ++x) {
            const int b = (y % 8 == 6 && x % 8 == 6) ? 8 : 0;
            const int g = (y % 8 == 2 && x % 8 == 0) ? 8 : 0;
            const int r = (y % 8 == 7 && x % 8 == 0) ? 8 : 0;
            EXPECT_EQ(out[std::size_t(3 * x)], b) << x << "," << y;
            EXPECT_EQ(out[std::size_t(3 * x + 1)], g) << x << "," << y;
            EXPECT_EQ(out[std::size_t(3 * x + 2)], r) << x << "," << y;
            // The packed word must hold the dithered bytes with their low three bits removed, so a
            // raised channel of 8 appears as 1.
            EXPECT_EQ(word(packed.data(), x), (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        }
        bytes.MapRow(white.data(), out.data(), y);
        words.MapRow(white.data(), packed.data(), y);
        for (int x = 0; x < 16; ++x) {
            // Dithering has no higher step for white, so it must neither wrap around nor fall
            // short of full brightness.
            EXPECT_EQ(out[std::size_t(3 * x)], 255);
            EXPECT_EQ(out[std::size_t(3 * x + 2)], 255);
            EXPECT_EQ(word(packed.data(), x), 0x7FFF);
        }
    }
    // 100 = 8 x 12 + 4 rounds up where the blue matrix value is 36 or less: 37 of 64 cells.
    std::vector<std::uint8_t> mid(16 * 3, 100); // the quantizer maps 16 pixels; the first 8 cover the matrix row
    // Matrix values 0 to 36 are 37 cells, and the full 8 x 8 block holds each value once, so the
    // count fixes the threshold exactly.
    int raised = 0;
    for (int y = 0; y < 8; ++y) {
        bytes.MapRow(mid.data(), out.data(), y);
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(out[std::size_t(3 * x)] == 96 || out[std::size_t(3 * x)] == 104);
            raised += out[std::size_t(3 * x)] == 104;
        }
    }
    EXPECT_EQ(raised, 37);
}

// ---------------------------------------------------------------- two-pass

TEST(TwoPassQuantizer, MedianCutBoxOrderCentresAndSplitAxis)
{
    // Two cells far apart on blue: the lower half is the first box.
    auto q = twoPass(2, 0, 2);
    // Colours are counted in cells 8 wide in blue and red and 4 wide in green, and the palette is
    // computed from cell centres. Black therefore comes back as 4, 2, 4, and blue 255, in cell 31,
    // as 31 x 8 + 4 = 252.
    const std::uint8_t row[] = {0, 0, 0, 255, 0, 0};
    q->CountRow(row);
    q->FinishHistogram();
    RGBQUAD palette[256];
    ASSERT_EQ(q->GetPalette(palette), 2);
    EXPECT_EQ(palette[0].rgbBlue, 4);
    EXPECT_EQ(palette[0].rgbGreen, 2);
    EXPECT_EQ(palette[0].rgbRed, 4);
    EXPECT_EQ(palette[1].rgbBlue, 252);
    EXPECT_EQ(palette[1].rgbReserved, 0);

    // Blue cells 0..4 and red cells 0..2 have equal scaled lengths (32): blue
    // is not strictly longer, so the cut is on red.
    auto tie = twoPass(2, 0, 3);
    const std::uint8_t cells[] = {0, 0, 0, 32, 0, 0, 32, 0, 16}; // B, G, R
    tie->CountRow(cells);
    tie->FinishHistogram();
    ASSERT_EQ(tie->GetPalette(palette), 2);
    // Cutting on red puts the first two pixels together, so their blue is (4 + 36) / 2 = 20. A cut
    // on blue would have given 4 in the first entry and a red of 12 in the second.
    EXPECT_EQ(palette[0].rgbBlue, 20);
    EXPECT_EQ(palette[0].rgbRed, 4);
    EXPECT_EQ(palette[1].rgbBlue, 36);
    EXPECT_EQ(palette[1].rgbRed, 20);
}

TEST(TwoPassQuantizer, CountsSaturate)
{
    // A cell counted 80,000 times weighs 65,535 against one counted 40,000 times:
    // blue (65535 x 4 + 40000 x 252 + 52767) / 105535 = 98 (87 unsaturated).
    const int width = 40000;
    // A palette of one colour is the weighted mean of everything counted, which makes the weights
    // visible. Two rows of 40,000 pixels go past the 16-bit limit; a counter that wrapped would
    // keep only 14,464 and give a blue of 186.
    auto q = twoPass(1, 0, width);
    std::vector<std::uint8_t> low(std::size_t(width) * 3, 0), high(std::size_t(width) * 3, 0);
    for (int x = 0; x < width; ++x)
        high[std::size_t(3 * x)] = 255;
    q->CountRow(low.data());
    q->CountRow(low.data());
    q->CountRow(high.data());
    q->FinishHistogram();
    RGBQUAD palette[1];
    ASSERT_EQ(q->GetPalette(palette), 1);
    EXPECT_EQ(palette[0].rgbBlue, 98);
}

TEST(TwoPassQuantizer, NearestColourWeightsAndPruning)
{
    // Blue counts once, green three times, red twice: the cell centre (4, 2, 4)
    // is nearer the blue-shifted entry, though plainly nearer the green one.
    {
        auto q = twoPass(2, 0, 1);
        const RGBQUAD table[2] = {{40, 0, 0, 0}, {0, 20, 0, 0}};
        // A palette set directly takes the place of the histogram, so no rows have to be counted
        // first.
        q->SetPalette(table);
        const std::uint8_t black[3] = {0, 0, 0};
        std::uint8_t out = 9;
        // The third argument is the row width here, unlike the one-pass MapRow, which takes the
        // row number. With the weights the squared distances are 1396 to entry 0 and 2996 to entry
        // 1; unweighted they would be 1316 and 356.
        q->MapRow(black, &out, 1);
        EXPECT_EQ(out, 0);
    }
    // Every cell centre against a search over the whole palette; ties keep the lower index.
    std::mt19937 random(5);
    RGBQUAD table[48];
    for (auto& e : table)
        e = RGBQUAD{std::uint8_t(random() & 0xFF), std::uint8_t(random() & 0xFF), std::uint8_t(random() & 0xFF), 0};
    // Two equal entries force ties, so choosing 47 in place of 3 counts as a mismatch.
    table[47] = table[3];
    // One row holds every green and red cell for a single blue value, so 32 calls cover all 65,536
    // cells.
    const int width = 64 * 32;
    auto q = twoPass(48, 0, width);
    q->SetPalette(table);
    std::vector<std::uint8_t> row(std::size_t(width) * 3), out(static_cast<std::size_t>(width));
    int mismatches = 0;
    for (int b = 0; b < 32; ++b) {
        for (int g = 0; g < 64; ++g)
            for (int r = 0; r < 32; ++r) {
                std::uint8_t* p = row.data() + 3 * (g * 32 + r);
                p[0] = std::uint8_t(b * 8 + 4);
                p[1] = std::uint8_t(g * 4 + 2);
                p[2] = std::uint8_t(r * 8 + 4);
            }
        q->MapRow(row.data(), out.data(), width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row.data() + 3 * x;
            int best = 0;
            long bestDistance = -1;
            for (int i = 0; i < 48; ++i) {
                // The differences are weighted before squaring, so green counts nine times and red
                // four times as much as blue in the sum.
                const long db = p[0] - table[i].rgbBlue, dg = 3 * (p[1] - table[i].rgbGreen),
                           dr = 2 * (p[2] - table[i].rgbRed);
                const long d = db * db + dg * dg + dr * dr;
                // The strict comparison keeps the first of several equally near entries, which is
                // the tie rule the quantizer has to match.
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            // Mismatches are counted rather than checked one by one, so a broken search gives one
            // failure and not thousands.
            mismatches += out[std::size_t(x)] != best;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TwoPassQuantizer, DitheredRowsAlternateAndLimitTheError)
{
    const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // 100 leaves an error of 100; the next pixel gets 44 limited to 30, so 90
    // stays black (unlimited it would reach 134 and turn white).
    {
        auto q = twoPass(2, 1, 2);
        // The fixed palette of pure black and white makes each pixel's error simply its distance
        // from 0 or 255.
        q->SetPalette(blackWhite);
        const std::vector<std::uint8_t> row = greyRow({100, 90});
        std::uint8_t out[2] = {9, 9};
        q->MapRow(row.data(), out, 2);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
    }
    // The first call runs left to right, the second right to left: after a row
    // with no error, a mirrored row gives the mirrored result.
    const std::vector<int> ramp = {10, 200, 90, 140, 60, 250, 120, 30};
    std::vector<int> reversed(ramp.rbegin(), ramp.rend());
    auto first = twoPass(2, 1, 8);
    auto second = twoPass(2, 1, 8);
    first->SetPalette(blackWhite);
    second->SetPalette(blackWhite);
    std::vector<std::uint8_t> a(8), b(8), exact(8);
    first->MapRow(greyRow(ramp).data(), a.data(), 8);
    // This row uses up the left-to-right call. Its values are palette colours, so no error is left
    // over, and the next call starts as cleanly as the first one did on the other object.
    second->MapRow(greyRow({0, 255, 0, 255, 0, 255, 0, 255}).data(), exact.data(), 8);
    EXPECT_EQ(exact, (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 1, 0, 1}));
    second->MapRow(greyRow(reversed).data(), b.data(), 8);
    EXPECT_EQ(a, std::vector<std::uint8_t>(b.rbegin(), b.rend()));
}

TEST(TwoPassQuantizer, OutOfOrderUseIsHarmless)
{
    auto refused = std::make_unique<CTwoPassQuantizer>();
    // The colour count must lie between 1 and 256 and the width must be above zero.
    EXPECT_EQ(refused->Init(0, 0, 4), nullptr);
    EXPECT_EQ(refused->Init(257, 0, 4), nullptr);
    EXPECT_EQ(refused->Init(16, 0, 0), nullptr);
    // Mapping before a palette is chosen must not read counts as indexes.
    auto q = twoPass(4, 1, 3);
    const std::vector<std::uint8_t> row = greyRow({10, 20, 30});
    // Five counts per cell exceed the four colours requested, so a count mistaken for an index
    // would point beyond the palette.
    for (int i = 0; i < 5; ++i)
        q->CountRow(row.data());
    // Preset to 9 so that the zeros expected below prove that MapRow wrote its output even without
    // a palette.
    std::uint8_t out[3] = {9, 9, 9};
    q->MapRow(row.data(), out, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0);
}
