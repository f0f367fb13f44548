/*
 * Drives the row scaler the way a decoder would, pushing source rows one at a time and collecting
 * an output row whenever PushRow reports one. Init fixes source size, target size, depth, grey
 * flag, palette and sharpening, in that order, and must come before DstStride, PushRow or
 * ScaleRow. ScaleRow is tested beside it as the path that scales a single row on its own.
 * Sharpened output lags behind the pushes, which is why the helper goes on pushing after the
 * source has ended.
 */
#include "pimage/CRowScaler.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<std::uint8_t> greyPalette()
{
    // The bytes are laid out as RGBQUAD entries, 4 x 256 = 1024 of them, because the tests cast
    // this vector's data to that type.
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 256; ++i)
        p.insert(p.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    return p;
}

// Pushes rows in order, then the last again until every output row came.
std::vector<std::vector<std::uint8_t>> run(CRowScaler& s, const std::vector<std::vector<std::uint8_t>>& rows, int outRows)
{
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> buffer(size_t(s.DstStride()) + 8);
    size_t i = 0;
    // The guard ends the loop after 1000 pushes, so a scaler that never completes a row gives a
    // short result instead of a hang.
    for (int guard = 0; int(out.size()) < outRows && guard < 1000; ++guard) {
        if (s.PushRow(rows[std::min(i, rows.size() - 1)].data(), buffer.data()))
            out.emplace_back(buffer.begin(), buffer.begin() + s.DstStride());
        ++i;
    }
    return out;
}

TEST(RowScaler, HalvesFourRowsAsTheWorkedExample)
{
    const auto palette = greyPalette();
    CRowScaler s;
    s.Init(2, 4, 2, 2, 8, true, reinterpret_cast<const pimage::RGBQUAD*>(palette.data()), false);
    // Two samples per row, padded to the 4-byte stride. The expected values leave row 3 out: 25.5
    // becomes 26 and 30.5 becomes 31.
    const std::vector<std::vector<std::uint8_t>> rows = {{10, 10, 0, 0}, {20, 21, 0, 0}, {31, 40, 0, 0}, {90, 90, 0, 0}};
    const auto out = run(s, rows, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0], 10);          // row 0 alone
    EXPECT_EQ(out[1][0], 26);          // (20 + 31) / 2 rounded half up
    EXPECT_EQ(out[1][1], 31);          // (21 + 40) / 2 rounded half up
}

TEST(RowScaler, UniformRowsStayUniformInColourAndGrey)
{
    for (const bool grey : {false, true}) {
        const auto palette = greyPalette();
        CRowScaler s;
        const int bits = grey ? 8 : 24;
        // Neither ratio is whole (37 / 10 and 23 / 7), so boxes differ in size. The weights must
        // still add up to exactly one, or a flat colour would drift.
        s.Init(37, 23, 10, 7, bits, grey, reinterpret_cast<const pimage::RGBQUAD*>(palette.data()), false);
        std::vector<std::uint8_t> row(37 * 3 + 4, 0);
        for (int x = 0; x < 37; ++x) {
            if (grey)
                row[size_t(x)] = 77;
            else
                row[size_t(3 * x)] = 10, row[size_t(3 * x + 1)] = 120, row[size_t(3 * x + 2)] = 250;
        }
        const auto out = run(s, std::vector<std::vector<std::uint8_t>>(23, row), 7);
        ASSERT_EQ(out.size(), 7u);
        for (const auto& r : out)
            for (int x = 0; x < 10; ++x) {
                if (grey) {
                    EXPECT_EQ(r[size_t(x)], 77) << x;
                } else {
                    EXPECT_EQ(r[size_t(3 * x)], 10) << x;
                    EXPECT_EQ(r[size_t(3 * x + 2)], 250) << x;
                }
            }
    }
}

TEST(RowScaler, OneBitGreyOfWidthThirteenCountsEveryPixel)
{
    const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    CRowScaler s;
    // The three low bits of 0xF8 are padding. Counting them as pixels, or dropping the last five,
    // would disturb the mean of 26 white pixels.
    s.Init(13, 2, 1, 1, 1, true, reinterpret_cast<const pimage::RGBQUAD*>(palette), false);
    // All white, the last byte's five pixels included.
    const std::vector<std::vector<std::uint8_t>> rows = {{0xFF, 0xF8, 0, 0}, {0xFF, 0xF8, 0, 0}};
    const auto out = run(s, rows, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], 255);
}

TEST(RowScaler, HugeReductionsEndAndStayInsideTheRow)
{
    // A source thousands of times wider than the target gives a step of 0
    // by rounding; the scaler still completes its rows.
    CRowScaler s;
    const int width = 20000;
    s.Init(width, 3, 1, 1, 24, false, nullptr, true);
    std::vector<std::uint8_t> row(size_t(width) * 3, 200);
    const auto out = run(s, {row, row, row}, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0][0], 200, 2);
    std::vector<std::uint8_t> scaled(size_t(s.DstStride()) + 8);
    s.ScaleRow(row.data(), scaled.data());
    EXPECT_NEAR(scaled[0], 200, 2);
}

TEST(RowScaler, SharpenedRowsAllArrive)
{
    CRowScaler s;
    s.Init(40, 40, 10, 10, 24, false, nullptr, true);
    std::vector<std::vector<std::uint8_t>> rows;
    // The last row holds 39 * 5 = 195, so the ramp doesn't wrap within a byte.
    for (int y = 0; y < 40; ++y)
        rows.emplace_back(size_t(40) * 3, std::uint8_t(y * 5));
    const auto out = run(s, rows, 10);
    EXPECT_EQ(out.size(), 10u);
}

TEST(RowScaler, SixteenBitRowsExpandByTheirOwnRule)
{
    // Pure blue 31: pushed rows spread 5 bits over 0..255, a row scaled on
    // its own shifts them.
    CRowScaler s;
    s.Init(2, 1, 2, 1, 16, false, nullptr, false);
    // Low byte first, the pixels are 0x001F and 0x0010, blue 31 and 16. Pushed, 16 becomes 4096 /
    // 31 = 132; scaled alone it becomes 16 << 3 = 128.
    const std::vector<std::uint8_t> row = {0x1F, 0x00, 0x10, 0x00};
    std::vector<std::uint8_t> out(size_t(s.DstStride()) + 8);
    ASSERT_EQ(s.PushRow(row.data(), out.data()), 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], (16 * 255 + 16) / 31);
    s.ScaleRow(row.data(), out.data());
    EXPECT_EQ(out[0], 248) << "equal widths copy the converted row";
    EXPECT_EQ(out[3], 128);
}

TEST(RowScaler, SharpenedRowsComeOnePushLate)
{
    // Returns the indexes of the pushes that delivered a row. Twelve pushes for eight source rows
    // leave room for the delayed last one.
    auto pushesWithRows = [](bool sharpen) {
        CRowScaler s;
        s.Init(12, 8, 6, 4, 24, false, nullptr, sharpen);
        std::vector<std::uint8_t> row(12 * 3 + 4, 90), out(size_t(s.DstStride()) + 8);
        std::vector<int> pushes;
        for (int i = 0; i < 12; ++i)
            if (s.PushRow(row.data(), out.data()))
                pushes.push_back(i);
        return pushes;
    };
    const std::vector<int> plain = pushesWithRows(false), sharp = pushesWithRows(true);
    ASSERT_EQ(plain.size(), 4u);
    ASSERT_EQ(sharp.size(), 4u);
    EXPECT_EQ(sharp[0], plain[1]) << "the first row comes with the second completed one";
    EXPECT_EQ(sharp[2], plain[3]);
    EXPECT_EQ(sharp[3], plain[3] + 1) << "the last one on the push after the last completed row";
}

TEST(RowScaler, OddDepthsAndSizesStayInsideTheirRows)
{
    for (int bits : {-3, 0, 2, 32}) {
        CRowScaler s;
        s.Init(5, 2, 3, 1, bits, bits == 2, nullptr, false);
        std::vector<std::uint8_t> row(64, 0xFF), out(size_t(s.DstStride()) + 8, 0x11);
        const auto rows = run(s, {row, row}, 1);
        ASSERT_EQ(rows.size(), 1u) << bits;
        EXPECT_EQ(rows[0][0], 0) << "a depth the scaler cannot read adds nothing";
    }
    CRowScaler big;
    // The stride is that of a width cut to kMaxDIBSide, rounded up to whole 32-bit words: 3 pixels
    // of 24 bits would take (72 + 31) / 32 * 4 = 12 bytes.
    big.Init(1 << 30, 4, 1 << 29, 2, 24, false, nullptr, false);
    EXPECT_EQ(big.DstStride(), (24 * (int(pimage::kMaxDIBSide)) + 31) / 32 * 4) << "sides are bounded";
}

} // namespace
