/*
 * Checks the vignette filter by darkening a flat picture with an independently computed profile
 * and asking that Apply makes it flat again, in 8-bit, 16-bit and linear 16-bit form. Two free
 * functions give the expected level at a pixel and the dark sample that such a level lifts to the
 * top. Further tests cover the strength's sign, mask reuse, threads, partial pictures, stopping
 * and extreme parameters. Rows are stored bottom first, so a y counted from the top becomes row H
 * - 1 - y wherever position matters.
 */
#include "DevelopImageTest.h"

#include "develop/filters/CVignetteCorrection.h"

#include <cmath>
#include <omp.h>

using develop::CVignetteCorrection;
using develop::CVignetteCorrectionParams;
using pimage::CDIBRef;

namespace {

// The undithered level of the radial Gaussian at a pixel (x, y from the
// top) of a W x H picture, written from the profile's definition.
int expectedLevel(int W, int H, int x, int y, int radius, int level)
{
    const int hw = W / 2, hh = H / 2;
    const double D = std::sqrt(double(hw) * hw + double(hh) * hh);
    const int N = int(std::trunc(D + 0.5));
    // The radius is halved in integers, so 50 and 51 give the same spread. For 180 x 120 and
    // radius 80, D is 108.17 and N is 108, so spread is trunc(40 * 0.01 * 2 * 108) = 86 and sigma
    // is 21.5. The lower bound keeps sigma above zero for radius 0 or 1; std::clamp needs N to be
    // at least 1.
    const int spread = std::clamp(int(std::trunc(radius / 2 * 0.01 * 2 * N)), 1, N);
    const double sigma = spread * 0.25;
    const int stored = H - 1 - y;
    const double dy = std::abs(stored - H / 2);
    // Columns right of the middle are mirrored: with W = 180, x = 179 gives j = 0 and so the same
    // dx of 91 as x = 0.
    const int j = x <= W / 2 ? x : W - 1 - x;
    const double dx = W / 2 + 1 - j;
    // k counts whole pixels inward from the corner. At a corner of the 180 x 120 picture the
    // distance is 108.45, a little over D, so k is 0 and the level is full; near the centre k is
    // about 107 and the level rounds to 0.
    const int k = std::max(int(std::trunc(D - std::sqrt(dx * dx + dy * dy))), 0);
    return int(std::trunc(level * std::exp(-double(k) * k / (2 * sigma * sigma)) + 0.5));
}

// The sample a brightening of gain g lifts to the top of the range: the
// inverse of the log-gain tone curve at 1.
double darkenedFraction(double g)
{
    // Solves g^3 * (500^(v^3) - 1) / 499 = 1 for v. A gain of 1 gives 1; a gain of 1 + 2 * 255 /
    // 256 = 2.99 gives about 0.78, which is 200 of 255.
    return std::cbrt(std::log(1 + 499 / (g * g * g)) / std::log(500.0));
}

class VignetteCorrectionTest : public DevelopImageTest {
protected:
    CDIBRef flat(int w, int h, int bpp, int value)
    {
        CDIBRef d = make(w, h, bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp / 8; ++x)
                d->GetRow(y)[x] = std::uint8_t(value);
        return d;
    }
    static int at8(const CDIBRef& d, int x, int y, int c = 1) { return d->GetRow(d->GetHeight() - 1 - y)[3 * x + c]; }
};

} // namespace

TEST_F(VignetteCorrectionTest, DarkenedCornersComeOutFlatInBothModes)
{
    const int W = 180, H = 120, radius = 80;
    struct Mode {
        int bpp, linear;
    };
    for (Mode mode : {Mode{24, 0}, Mode{64, 0}, Mode{64, 1}}) {
        SCOPED_TRACE(mode.bpp * 10 + mode.linear);
        CDIBRef src = make(W, H, mode.bpp);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The full level is 255 for the tone curve and 65280 in linear mode. A linear
                // corner sample is thus 60000 / (1 + 65280 / 28160), about 18082, which the
                // matching gain takes back to 60000.
                const int m = expectedLevel(W, H, x, y, radius, mode.linear ? 65280 : 255);
                std::uint8_t* row = src->GetRow(H - 1 - y);
                if (mode.bpp == 24) {
                    const auto v = std::uint8_t(std::lround(255 * darkenedFraction(1 + 2.0 * m / 256)));
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
                } else {
                    const double v = mode.linear ? 60000 / (1 + m / 28160.0)
                                                 : 65535 * darkenedFraction(1 + 2.0 * m / 256);
                    auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                    p[0] = p[1] = p[2] = std::uint16_t(std::lround(v));
                    p[3] = mode.linear ? 60000 : 65535;
                }
            }
        CVignetteCorrection filter;
        CVignetteCorrectionParams p;
        p.radius = radius;
        p.strength = 100;
        p.direct16Bit = mode.linear;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        const double top = mode.linear ? 60000 : mode.bpp == 24 ? 255 : 65535;
        // Dividing 16-bit errors by 257 turns them into 8-bit steps, so one tolerance of 2 serves
        // the three modes.
        const double unit = mode.bpp == 24 ? 1 : 257;
        double worst = 0, darkest = top;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::uint8_t* row = out->GetRow(y);
                    const std::uint8_t* in = src->GetRow(y);
                    const double v = mode.bpp == 24 ? row[3 * x + c]
                                                    : reinterpret_cast<const std::uint16_t*>(row)[4 * x + c];
                    const double before = mode.bpp == 24 ? in[3 * x + c]
                                                         : reinterpret_cast<const std::uint16_t*>(in)[4 * x + c];
                    worst = std::max(worst, std::abs(v - top) / unit);
                    darkest = std::min(darkest, before);
                }
        EXPECT_LE(worst, 2.0);
        EXPECT_LT(darkest, 0.85 * top); // the corners were dark
    }
}

TEST_F(VignetteCorrectionTest, StrengthSignsAndZero)
{
    const CDIBRef src = flat(120, 80, 24, 150);
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.radius = 60;
    EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
    p.strength = -70;
    const CDIBRef darker = filter.Apply(src, &p);
    ASSERT_FALSE(darker.IsEmpty());
    EXPECT_LT(at8(darker, 0, 0), 100);
    EXPECT_LT(at8(darker, 119, 79), 100);
    EXPECT_EQ(at8(darker, 60, 40), 150);
    p.strength = 70;
    const CDIBRef brighter = filter.Apply(src, &p);
    EXPECT_GT(at8(brighter, 0, 79), 200);
    EXPECT_EQ(at8(brighter, 60, 40), 150);
    // Radius 0 and 1: only the very corners change.
    p.radius = 1;
    // Half of 1 is 0 in integers, so the spread is clamped to 1 and sigma is 0.25. One pixel
    // inward the profile is already exp(-8), which rounds to level 0, while the corner itself has
    // k = 0 and the full level.
    const CDIBRef corners = filter.Apply(src, &p);
    EXPECT_EQ(at8(corners, 5, 5), 150);
    EXPECT_NE(at8(corners, 0, 0), 150);

    // In linear mode the magnitude counts and nothing passes the white level.
    CDIBRef wide = make(60, 40, 64);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
            reinterpret_cast<std::uint16_t*>(wide->GetRow(y))[x] = 3000;
    CVignetteCorrectionParams lin;
    lin.direct16Bit = 1;
    // The full gain would take a corner sample of 3000 to about 9955, so this limit decides the
    // result there.
    lin.maxLevel = 4000;
    lin.radius = 100;
    lin.strength = -100;
    const CDIBRef a = filter.Apply(wide, &lin);
    lin.strength = 100;
    const CDIBRef b = filter.Apply(wide, &lin);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(sameImage(a, b));
    const auto* corner = reinterpret_cast<const std::uint16_t*>(a->GetRow(0));
    EXPECT_EQ(corner[0], 4000);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
            EXPECT_LE(reinterpret_cast<const std::uint16_t*>(a->GetRow(y))[x], 4000);
}

TEST_F(VignetteCorrectionTest, MaskIsKeptForTheSameSizeRadiusAndLevel)
{
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.radius = 50;
    p.strength = 40;
    const CDIBRef src = flat(64, 48, 24, 100);
    ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
    EXPECT_EQ(filter.MaskBuilds(), 1);
    ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
    p.radius = 51; // the same half radius
    ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
    EXPECT_EQ(filter.MaskBuilds(), 1);
    p.strength = 41;
    ASSERT_FALSE(filter.Apply(src, &p).IsEmpty());
    EXPECT_EQ(filter.MaskBuilds(), 2);
    ASSERT_FALSE(filter.Apply(flat(66, 48, 24, 100), &p).IsEmpty());
    EXPECT_EQ(filter.MaskBuilds(), 3);
    p.radius = 90;
    ASSERT_FALSE(filter.Apply(flat(66, 48, 24, 100), &p).IsEmpty());
    EXPECT_EQ(filter.MaskBuilds(), 4);
}

TEST_F(VignetteCorrectionTest, CropsThreadsAndStops)
{
    CDIBRef src = make(150, 100, 24);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 450; ++x)
            src->GetRow(y)[x] = std::uint8_t(60 + (x * 7 + y * 3) % 120);
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.radius = 70;
    p.strength = 80;
    CVignetteCorrection fresh;
    bool first = true;
    const auto [one, many] = onOneAndManyThreads([&] {
        // The second run gets a filter that has no mask yet, so the mask is built as well as
        // applied under the other thread count. The same filter would reuse the first run's mask.
        const CDIBRef out = (first ? filter : fresh).Apply(src, &p);
        first = false;
        return out;
    });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));

    // A part of the picture, placed in it, gets the same pixels as the whole.
    const pimage::RECT part{30, 55, 110, 95};
    // The part is 80 x 40, so a row is 240 bytes. Picture row 55 from the top is stored row 44 of
    // src and stored row 39 of piece.
    CDIBRef piece = make(80, 40, 24);
    for (int y = part.top; y < part.bottom; ++y)
        std::memcpy(piece->GetRow(39 - (y - part.top)), src->GetRow(99 - y) + 3 * part.left, 240);
    p.regionRect = part;
    p.wholeSize = {150, 100};
    const CDIBRef corrected = filter.Apply(piece, &p);
    ASSERT_FALSE(corrected.IsEmpty());
    for (int y = part.top; y < part.bottom; ++y)
        EXPECT_EQ(std::memcmp(corrected->GetRow(39 - (y - part.top)), one->GetRow(99 - y) + 3 * part.left, 240), 0)
            << y;
    // A rectangle one pixel narrower than the image, or outside the picture.
    p.regionRect = {30, 55, 109, 95};
    EXPECT_TRUE(filter.Apply(piece, &p).IsEmpty());
    p.regionRect = {100, 55, 180, 95};
    EXPECT_TRUE(filter.Apply(piece, &p).IsEmpty());

    // Clearing the region leaves the callback's 0 as the reason for the empty result.
    p.regionRect = {};
    p.wholeSize = {};
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
}

TEST_F(VignetteCorrectionTest, DamagedParameters)
{
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    // A 1 x 1 picture has half sizes of 0, which makes the corner distance 0 too. Pixel values are
    // not checked here, just that an image comes back.
    for (int strength : {1000, -1000, 1})
        for (int radius : {-50, 0, 100000})
            for (pimage::SIZE size : {pimage::SIZE{1, 1}, pimage::SIZE{2, 1}, pimage::SIZE{1, 3}}) {
                p.strength = strength;
                p.radius = radius;
                const CDIBRef out = filter.Apply(flat(size.cx, size.cy, 24, 90), &p);
                EXPECT_FALSE(out.IsEmpty());
            }
}
