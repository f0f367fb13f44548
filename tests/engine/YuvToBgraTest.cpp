#include "engine/FfmpegSupport.h"
#include "engine/YuvToBgra.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace KerboVE;

namespace {

struct Planes {
    int w, h, cw, ch;
    std::vector<std::uint8_t> y, u, v;
    Planes(int width, int height)
        : w(width), h(height), cw((width + 1) / 2), ch((height + 1) / 2), y(std::size_t(w) * h), u(std::size_t(cw) * ch),
          v(u.size())
    {
    }
    const std::uint8_t* data[3] = {};
    int strides[3] = {};
    void point()
    {
        data[0] = y.data(), data[1] = u.data(), data[2] = v.data();
        strides[0] = w, strides[1] = cw, strides[2] = cw;
    }
    void noise(unsigned seed)
    {
        for (auto* plane : {&y, &u, &v})
            for (std::uint8_t& c : *plane) {
                seed = seed * 1103515245u + 12345u;
                c = std::uint8_t(seed >> 23);
            }
        point();
    }
    // Every (Y, U, V) triple once: each (U, V) pair has 64 blocks of 2 x 2
    // pixels, whose four luma values run through all 256.
    void everyTriple()
    {
        for (int cy = 0; cy < ch; ++cy)
            for (int cx = 0; cx < cw; ++cx) {
                u[std::size_t(cy) * cw + cx] = std::uint8_t(cx % 256);
                v[std::size_t(cy) * cw + cx] = std::uint8_t(cy % 256);
                const int block = cx / 256 + 8 * (cy / 256);
                for (int k = 0; k < 4; ++k)
                    y[std::size_t(2 * cy + k / 2) * w + 2 * cx + k % 2] = std::uint8_t(4 * block + k);
            }
        point();
    }
};

// The general scaler's same-size picture, into rows padded for its whole
// vector blocks; top-down, tightly packed on return.
std::vector<std::uint8_t> scalerPicture(const Planes& p, YuvColour colour)
{
    const AVPixelFormat from = colour.fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    SwsContext* c = sws_getContext(p.w, p.h, from, p.w, p.h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!c)
        return {};
    const int* table = sws_getCoefficients(ff::swsMatrix(colour.matrix));
    sws_setColorspaceDetails(c, table, colour.fullRange, table, 0, 0, 1 << 16, 1 << 16);
    const int padded = (p.w + 63) / 64 * 64 * 4;
    std::vector<std::uint8_t> rows(std::size_t(padded) * p.h);
    std::uint8_t* dst[4] = {rows.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {padded, 0, 0, 0};
    sws_scale(c, p.data, p.strides, 0, p.h, dst, dstStride);
    sws_freeContext(c);
    std::vector<std::uint8_t> packed(std::size_t(p.w) * 4 * p.h);
    for (int y = 0; y < p.h; ++y)
        std::copy_n(rows.data() + std::size_t(y) * padded, std::size_t(p.w) * 4, packed.data() + std::size_t(y) * p.w * 4);
    return packed;
}

std::vector<std::uint8_t> ourPicture(const Planes& p, YuvColour colour)
{
    std::vector<std::uint8_t> rows(std::size_t(p.w) * 4 * p.h);
    convertYuv420ToBgra(p.data, p.strides, p.w, p.h, colour, rows.data(), p.w * 4, 0, p.h);
    return rows;
}

// The largest channel difference, and where it is.
struct BgraDifference {
    int largest = 0;
    std::size_t at = 0;
};
BgraDifference compareBgra(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    BgraDifference d;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > d.largest)
            d = {std::abs(int(a[i]) - int(b[i])), i};
    return d;
}

} // namespace

// Every combination of Y, U and V, in each matrix and both ranges, gives
// the scaler's bytes (told the same matrix and range) within one code value.
TEST(YuvToBgra, EveryTripleMatchesTheScaler)
{
    Planes p(4096, 4096);
    p.everyTriple();
    const YuvColour colours[] = {{YuvMatrix::Bt601, false},  {YuvMatrix::Bt601, true},   {YuvMatrix::Bt709, false},
                                 {YuvMatrix::Bt709, true},   {YuvMatrix::Bt2020, false}, {YuvMatrix::Fcc, false},
                                 {YuvMatrix::Smpte240, false}};
    for (const YuvColour colour : colours) {
        const std::vector<std::uint8_t> ours = ourPicture(p, colour), theirs = scalerPicture(p, colour);
        ASSERT_EQ(ours.size(), theirs.size());
        const BgraDifference d = compareBgra(ours, theirs);
        const std::size_t pixel = d.at / 4;
        EXPECT_LE(d.largest, 1) << "matrix " << int(colour.matrix) << (colour.fullRange ? " full" : " limited")
                                << " range, channel " << d.at % 4 << " of Y "
                                << int(p.y[pixel]) << " U " << int(p.u[(pixel / p.w / 2) * p.cw + pixel % p.w / 2])
                                << " V " << int(p.v[(pixel / p.w / 2) * p.cw + pixel % p.w / 2]);
        for (std::size_t i = 3; i < ours.size(); i += 4)
            ASSERT_EQ(ours[i], 255);
    }
}

// Widths around the 32- and 16-pixel steps and odd ones (the last chroma
// sample serving one column) match the scaler on noise; nothing is written
// past a row's last pixel, bottom-up rows and rows split as threads take them
// give the same picture.
TEST(YuvToBgra, WidthsStepsAndRowOrder)
{
    for (int w : {1, 2, 7, 15, 16, 17, 31, 32, 33, 47, 48, 61, 63, 64, 65, 1918, 1920}) {
        Planes p(w, 6);
        p.noise(unsigned(w) * 7u + 1u);
        const std::vector<std::uint8_t> theirs = scalerPicture(p, kPlaneColour);
        // One guard pixel after each row.
        const std::size_t row = std::size_t(w) * 4, stride = row + 4;
        std::vector<std::uint8_t> guarded(stride * p.h, 0xA5);
        convertYuv420ToBgra(p.data, p.strides, w, p.h, kPlaneColour, guarded.data(), std::ptrdiff_t(stride), 0, p.h);
        std::vector<std::uint8_t> ours(row * p.h);
        for (int y = 0; y < p.h; ++y) {
            std::copy_n(guarded.data() + y * stride, row, ours.data() + y * row);
            for (std::size_t g = row; g < stride; ++g)
                ASSERT_EQ(guarded[y * stride + g], 0xA5) << "width " << w << " row " << y;
        }
        EXPECT_LE(compareBgra(ours, theirs).largest, 1) << "width " << w;

        std::vector<std::uint8_t> flipped(row * p.h);
        convertYuv420ToBgra(p.data, p.strides, w, p.h, kPlaneColour, flipped.data() + (p.h - 1) * row,
                            -std::ptrdiff_t(row), 0, p.h);
        std::vector<std::uint8_t> parts(row * p.h);
        for (auto [first, count] : {std::pair{0, 3}, std::pair{3, 1}, std::pair{4, 100}})
            convertYuv420ToBgra(p.data, p.strides, w, p.h, kPlaneColour, parts.data(), std::ptrdiff_t(row), first, count);
        for (int y = 0; y < p.h; ++y) {
            EXPECT_TRUE(std::equal(flipped.begin() + (p.h - 1 - y) * row, flipped.begin() + (p.h - y) * row,
                                   ours.begin() + y * row))
                << "width " << w << " bottom-up row " << y;
            EXPECT_TRUE(std::equal(parts.begin() + y * row, parts.begin() + (y + 1) * row, ours.begin() + y * row))
                << "width " << w << " split row " << y;
        }
    }
}
