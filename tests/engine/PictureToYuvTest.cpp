#include "engine/PictureToYuv.h"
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

// A BGRA picture and the 4:2:0 planes converted from it.
struct Bgra {
    int w, h;
    std::vector<std::uint8_t> rows;
    Bgra(int width, int height) : w(width), h(height), rows(std::size_t(width) * height * 4, 255) {}
    std::uint8_t* at(int x, int y) { return rows.data() + (std::size_t(y) * w + x) * 4; }
    void fill(std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                at(x, y)[0] = b, at(x, y)[1] = g, at(x, y)[2] = r;
            }
    }
    // Every channel and alpha at random.
    void noise(unsigned seed)
    {
        for (std::uint8_t& c : rows) {
            seed = seed * 1103515245u + 12345u;
            c = std::uint8_t(seed >> 23);
        }
    }
    // Slow ramps in every channel, as a composed frame's photograph has.
    void ramps()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                at(x, y)[0] = std::uint8_t(20 + 200 * x / w);
                at(x, y)[1] = std::uint8_t(230 - 200 * y / h);
                at(x, y)[2] = std::uint8_t(30 + 100 * (x + y) / (w + h));
            }
    }
};

struct Yuv {
    int w, h, cw, ch;
    std::vector<std::uint8_t> y, u, v;
    std::uint8_t* planes[3];
    int strides[3];
    Yuv(int width, int height)
        : w(width), h(height), cw((width + 1) / 2), ch((height + 1) / 2), y(std::size_t(w) * h, 7),
          u(std::size_t(cw) * ch, 7), v(u.size(), 7), planes{y.data(), u.data(), v.data()}, strides{w, cw, cw}
    {
    }
};

Yuv convert(Bgra& in, bool bottomUp = false)
{
    Yuv out(in.w, in.h);
    if (bottomUp) {
        // The same picture kept with its last row first in memory.
        std::vector<std::uint8_t> flipped(in.rows.size());
        const std::size_t row = std::size_t(in.w) * 4;
        for (int y = 0; y < in.h; ++y)
            std::copy_n(in.rows.data() + y * row, row, flipped.data() + (in.h - 1 - y) * row);
        convertBgraToYuv420(flipped.data() + (in.h - 1) * row, -std::ptrdiff_t(row), in.w, in.h, out.planes,
                            out.strides, 0, yuv420RowPairs(in.h));
    } else {
        convertBgraToYuv420(in.rows.data(), in.w * 4, in.w, in.h, out.planes, out.strides, 0, yuv420RowPairs(in.h));
    }
    return out;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

} // namespace

// BT.709's limited-range values of the primaries, black, white and grey.
TEST(PictureToYuv, KnownColoursInLimitedRange)
{
    struct Case {
        std::uint8_t b, g, r, y, u, v;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {0, 0, 255, 63, 102, 240},
        {0, 255, 0, 173, 42, 26},    {255, 0, 0, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
    };
    for (const Case& c : cases) {
        Bgra in(6, 4);
        in.fill(c.b, c.g, c.r);
        const Yuv out = convert(in);
        const std::uint8_t bgr[3] = {c.b, c.g, c.r};
        for (std::uint8_t p : out.y)
            ASSERT_EQ(p, c.y) << int(bgr[2]) << "," << int(bgr[1]) << "," << int(bgr[0]);
        for (std::uint8_t p : out.u)
            ASSERT_EQ(p, c.u) << int(bgr[2]) << "," << int(bgr[1]) << "," << int(bgr[0]);
        for (std::uint8_t p : out.v)
            ASSERT_EQ(p, c.v) << int(bgr[2]) << "," << int(bgr[1]) << "," << int(bgr[0]);
    }
}

// Chroma is the mean of each 2 x 2 block, also of the part blocks at an odd
// right or bottom edge, and every plane byte is written.
TEST(PictureToYuv, ChromaIsTheBlockMeanUpToOddEdges)
{
    for (auto [w, h] : {std::pair{4, 4}, std::pair{5, 3}, std::pair{1, 1}, std::pair{7, 2}}) {
        Bgra in(w, h);
        in.fill(0, 0, 0);
        // Blue 255 in the left column of every block, 0 in the right one:
        // whole blocks hold half blue, an odd edge's blocks full blue.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2)
                in.at(x, y)[0] = 255;
        const Yuv out = convert(in);
        Bgra half(1, 1), full(1, 1);
        half.fill(128, 0, 0);
        full.fill(255, 0, 0);
        const std::uint8_t halfU = convert(half).u[0], fullU = convert(full).u[0];
        for (int cy = 0; cy < out.ch; ++cy)
            for (int cx = 0; cx < out.cw; ++cx) {
                const bool edge = w % 2 && cx == out.cw - 1;
                EXPECT_NEAR(out.u[std::size_t(cy) * out.cw + cx], edge ? fullU : halfU, 1)
                    << w << "x" << h << " at " << cx << "," << cy;
            }
        for (std::uint8_t p : out.v)
            EXPECT_NE(p, 7) << w << "x" << h;
    }
}

TEST(PictureToYuv, BottomUpRowsAndSplitPairsGiveTheSamePlanes)
{
    Bgra in(37, 23);
    in.ramps();
    const Yuv whole = convert(in);
    const Yuv flipped = convert(in, true);
    EXPECT_EQ(flipped.y, whole.y);
    EXPECT_EQ(flipped.u, whole.u);
    EXPECT_EQ(flipped.v, whole.v);
    // Pairs in three parts, as threads would take them.
    Yuv parts(in.w, in.h);
    const int pairs = yuv420RowPairs(in.h);
    for (auto [first, count] : {std::pair{0, 5}, std::pair{5, 1}, std::pair{6, pairs}})
        convertBgraToYuv420(in.rows.data(), in.w * 4, in.w, in.h, parts.planes, parts.strides, first, count);
    EXPECT_EQ(parts.y, whole.y);
    EXPECT_EQ(parts.u, whole.u);
    EXPECT_EQ(parts.v, whole.v);
}

// The plain arithmetic (BT.709 in 15-bit fixed point), one pixel at a time,
// for the vector loops to match.
Yuv plainConversion(Bgra& in)
{
    Yuv out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            const std::uint8_t* p = in.at(x, y);
            out.y[std::size_t(y) * in.w + x] = std::uint8_t((5983 * p[2] + 20127 * p[1] + 2032 * p[0] + (16 << 15) + (1 << 14)) >> 15);
        }
    for (int cy = 0; cy < out.ch; ++cy)
        for (int cx = 0; cx < out.cw; ++cx) {
            int b = 0, g = 0, r = 0, n = 0;
            for (int y = 2 * cy; y < std::min(2 * cy + 2, in.h); ++y)
                for (int x = 2 * cx; x < std::min(2 * cx + 2, in.w); ++x, ++n) {
                    b += in.at(x, y)[0], g += in.at(x, y)[1], r += in.at(x, y)[2];
                }
            // A part block's mean, scaled to four pixels.
            b = b * 4 / n, g = g * 4 / n, r = r * 4 / n;
            const int s = 17, round = (128 << s) + (1 << (s - 1));
            out.u[std::size_t(cy) * out.cw + cx] = std::uint8_t((-3298 * r - 11094 * g + 14392 * b + round) >> s);
            out.v[std::size_t(cy) * out.cw + cx] = std::uint8_t((14392 * r - 13073 * g - 1320 * b + round) >> s);
        }
    return out;
}

// The wide loops take 16 pixels a step and leave the rest to the plain
// ones: widths around those steps, on noise, give the plain bytes.
TEST(PictureToYuv, WideStepsGiveThePlainBytes)
{
    for (int w : {1, 15, 16, 17, 31, 32, 33, 53, 1920}) {
        Bgra in(w, 5);
        in.noise(unsigned(w));
        const Yuv ours = convert(in);
        const Yuv plain = plainConversion(in);
        EXPECT_EQ(ours.y, plain.y) << w;
        EXPECT_EQ(ours.u, plain.u) << w;
        EXPECT_EQ(ours.v, plain.v) << w;
    }
}

// Against the general scaler it replaces, told BT.709: luma within one step
// anywhere, chroma within one step on a smooth picture.
TEST(PictureToYuv, MatchesTheGeneralScalerOnSmoothPictures)
{
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{64, 36}}) {
        Bgra in(w, h);
        in.ramps();
        const Yuv ours = convert(in);
        Yuv theirs(w, h);
        SwsContext* c = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
        ASSERT_NE(c, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(c, bt709, 0, bt709, 0, 0, 1 << 16, 1 << 16);
        const std::uint8_t* src[4] = {in.rows.data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {w * 4, 0, 0, 0};
        std::uint8_t* dst[4] = {theirs.planes[0], theirs.planes[1], theirs.planes[2], nullptr};
        const int dstStride[4] = {theirs.strides[0], theirs.strides[1], theirs.strides[2], 0};
        sws_scale(c, src, srcStride, 0, h, dst, dstStride);
        sws_freeContext(c);
        EXPECT_LE(largestDifference(ours.y, theirs.y), 1) << w;
        EXPECT_LE(largestDifference(ours.u, theirs.u), 1) << w;
        EXPECT_LE(largestDifference(ours.v, theirs.v), 1) << w;
    }
}

// Decoded planes through BGRA and back, as a produced frame goes: blocks
// nobody drew on give the planes' own samples (the trip alone would move
// many of them, and clip the colours outside RGB), blocks drawn on give
// what the plain conversion gives; odd edges are converted.
TEST(PictureToYuv, KeptPlanesWhereNothingWasDrawn)
{
    struct Case {
        int w, h;
        bool bottomUp;
    } cases[] = {{1920, 6, false}, {37, 9, true}, {16, 2, false}, {2, 2, true}, {1, 1, false}, {33, 3, false}};
    for (const Case& c : cases) {
        // Random limited-range samples: many lie outside RGB and clip.
        Yuv decoded(c.w, c.h);
        unsigned seed = unsigned(c.w * 31 + c.h);
        for (std::vector<std::uint8_t>* plane : {&decoded.y, &decoded.u, &decoded.v})
            for (std::uint8_t& s : *plane) {
                seed = seed * 1103515245u + 12345u;
                s = std::uint8_t(16 + (seed >> 16) % 225);
            }
        Bgra shown(c.w, c.h);
        convertYuv420ToBgra(decoded.planes, decoded.strides, c.w, c.h, kPlaneColour, shown.rows.data(), c.w * 4, 0, c.h);
        // A drawn rectangle, one pixel of it the colour already there.
        const int x0 = std::min(3, c.w - 1), x1 = std::min(21, c.w), y0 = std::min(1, c.h - 1), y1 = std::min(4, c.h);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (x != x0 + 1 || y != y0 + 1)
                    shown.at(x, y)[2] = std::uint8_t(shown.at(x, y)[2] ^ 0x40);
        // And one pixel near the right edge, in the last whole block or so.
        const int px = c.w - 2;
        if (px >= x1)
            shown.at(px, 0)[0] = std::uint8_t(shown.at(px, 0)[0] ^ 0x20);
        const Yuv plain = convert(shown);
        Yuv kept(c.w, c.h);
        const std::size_t row = std::size_t(c.w) * 4;
        std::vector<std::uint8_t> memory(shown.rows);
        if (c.bottomUp)
            for (int y = 0; y < c.h; ++y)
                std::copy_n(shown.rows.data() + y * row, row, memory.data() + (c.h - 1 - y) * row);
        const std::uint8_t* const from[3] = {decoded.planes[0], decoded.planes[1], decoded.planes[2]};
        convertBgraToYuv420Keeping(c.bottomUp ? memory.data() + (c.h - 1) * row : memory.data(),
                                   c.bottomUp ? -std::ptrdiff_t(row) : std::ptrdiff_t(row), c.w, c.h, from,
                                   decoded.strides, kept.planes, kept.strides);
        for (int by = 0; by < kept.ch; ++by)
            for (int bx = 0; bx < kept.cw; ++bx) {
                const bool whole = 2 * bx + 1 < c.w && 2 * by + 1 < c.h;
                const bool drawn = (2 * bx + 1 >= x0 && 2 * bx < x1 && 2 * by + 1 >= y0 && 2 * by < y1)
                                   || (px >= x1 && by == 0 && bx == px / 2);
                const Yuv& want = whole && !drawn ? decoded : plain;
                const std::size_t ci = std::size_t(by) * kept.cw + bx;
                ASSERT_EQ(kept.u[ci], want.u[ci]) << c.w << "x" << c.h << " block " << bx << "," << by;
                ASSERT_EQ(kept.v[ci], want.v[ci]) << c.w << "x" << c.h << " block " << bx << "," << by;
                for (int y = 2 * by; y < std::min(2 * by + 2, c.h); ++y)
                    for (int x = 2 * bx; x < std::min(2 * bx + 2, c.w); ++x) {
                        const std::size_t i = std::size_t(y) * c.w + x;
                        ASSERT_EQ(kept.y[i], want.y[i]) << c.w << "x" << c.h << " at " << x << "," << y;
                    }
            }
    }
}

// Told which rows were drawn on, the conversion takes the planes' samples
// as they are in every row pair outside them, without looking at the
// picture (drawn on there too, here, to show it), and gives what the whole
// comparison gives inside them; no rows told: the planes throughout.
TEST(PictureToYuv, RowsOutsideTheChangedOnesKeepTheirPlanes)
{
    constexpr int W = 40, H = 13;
    Yuv decoded(W, H);
    unsigned seed = 7;
    for (std::vector<std::uint8_t>* plane : {&decoded.y, &decoded.u, &decoded.v})
        for (std::uint8_t& s : *plane) {
            seed = seed * 1103515245u + 12345u;
            s = std::uint8_t(16 + (seed >> 16) % 225);
        }
    Bgra shown(W, H);
    convertYuv420ToBgra(decoded.planes, decoded.strides, W, H, kPlaneColour, shown.rows.data(), W * 4, 0, H);
    // Every row drawn on, at a few columns.
    for (int y = 0; y < H; ++y)
        for (int x = 5; x < 9; ++x)
            shown.at(x, y)[1] = std::uint8_t(shown.at(x, y)[1] ^ 0x40);
    const std::uint8_t* const from[3] = {decoded.planes[0], decoded.planes[1], decoded.planes[2]};
    Yuv whole(W, H);
    convertBgraToYuv420Keeping(shown.rows.data(), W * 4, W, H, from, decoded.strides, whole.planes, whole.strides);
    struct Case {
        int first, count;
    } cases[] = {{3, 4}, {4, 2}, {0, 1}, {11, 5}, {0, 0}, {0, H}};
    for (const Case& c : cases) {
        Yuv kept(W, H);
        convertBgraToYuv420Keeping(shown.rows.data(), W * 4, W, H, from, decoded.strides, kept.planes, kept.strides,
                                   c.first, c.count);
        for (int pair = 0; pair < (H + 1) / 2; ++pair) {
            // A pair with a row told, or the odd last row, is looked at.
            const bool told = (2 * pair + 1 >= c.first && 2 * pair < c.first + c.count) || 2 * pair + 1 >= H;
            const Yuv& want = told ? whole : decoded;
            for (int x = 0; x < (W + 1) / 2; ++x) {
                const std::size_t ci = std::size_t(pair) * kept.cw + x;
                ASSERT_EQ(kept.u[ci], want.u[ci]) << c.first << "+" << c.count << " block " << x << "," << pair;
                ASSERT_EQ(kept.v[ci], want.v[ci]) << c.first << "+" << c.count << " block " << x << "," << pair;
            }
            for (int y = 2 * pair; y < std::min(2 * pair + 2, H); ++y)
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = std::size_t(y) * W + x;
                    ASSERT_EQ(kept.y[i], want.y[i]) << c.first << "+" << c.count << " at " << x << "," << y;
                }
        }
    }
}

// Planes recoded from BT.709 to BT.601 read back, by the BT.601 matrix, as
// the colours the BT.709 planes stood for: flat colours to a step; ramps,
// whose chroma changes from block to block, to a few (the luma takes the
// chroma where a decoder places it, between the blocks, and this reader takes
// each block's own); in place as well; odd sizes.
TEST(PictureToYuv, RecodedPlanesShowTheSameColours)
{
    const YuvColour bt601{YuvMatrix::Bt601, false};
    for (auto [w, h] : {std::pair{64, 36}, std::pair{37, 9}, std::pair{1, 1}}) {
        for (const bool flat : {true, false}) {
            Bgra in(w, h);
            if (flat)
                in.fill(40, 200, 90);
            else
                in.ramps();
            Yuv planes = convert(in);
            Bgra want(w, h), got(w, h), inPlace(w, h);
            convertYuv420ToBgra(planes.planes, planes.strides, w, h, kPlaneColour, want.rows.data(), w * 4, 0, h);
            Yuv recoded(w, h);
            convertYuv420Matrix(planes.planes, planes.strides, w, h, YuvMatrix::Bt709, YuvMatrix::Bt601,
                                recoded.planes, recoded.strides);
            convertYuv420ToBgra(recoded.planes, recoded.strides, w, h, bt601, got.rows.data(), w * 4, 0, h);
            EXPECT_LE(largestDifference(got.rows, want.rows), flat ? 1 : 4) << w << (flat ? " flat" : " ramps");
            // Not the same planes: read by the old matrix they would be off.
            EXPECT_NE(recoded.u, planes.u);
            convertYuv420Matrix(planes.planes, planes.strides, w, h, YuvMatrix::Bt709, YuvMatrix::Bt601,
                                planes.planes, planes.strides);
            EXPECT_EQ(planes.y, recoded.y);
            EXPECT_EQ(planes.u, recoded.u);
            EXPECT_EQ(planes.v, recoded.v);
        }
    }
}
