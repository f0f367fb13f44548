/*
 * Checks ApplyLocalLevels on small synthetic pictures: at each pixel the white level image picks a
 * gain from the curve v1 and the black level image picks a stretch from v2. A test fills the
 * fixture's curves, level images and tone settings, calls run, and compares the output with
 * hand-worked numbers, a lookup table or a formula in double precision. These settings carry over
 * from one run to the next within a test, so blocks that follow each other put changed values
 * back. The level images have to match the source in size, so they are made anew when the picture
 * size changes.
 */
#include "DevelopImageTest.h"

#include "develop/filters/LocalLevelsTone.h"

#include <cmath>
#include <cstring>
#include <omp.h>
#include <random>

using develop::ApplyLocalLevels;
using develop::LocalLevelsTone;
using pimage::CDIBRef;

namespace {

class LocalLevelsToneTest : public DevelopImageTest {
protected:
    void SetUp() override
    {
        DevelopImageTest::SetUp();
        std::fill(std::begin(v1), std::end(v1), 1.0);
        std::fill(std::begin(v2), std::end(v2), 1.0);
        // The settings refer to the fixture's own arrays, so a test that writes v1[i] or v2[i]
        // later changes the next run without assigning these again.
        tone.v1 = v1;
        tone.v2 = v2;
    }
    void TearDown() override
    {
        black = CDIBRef();
        white = CDIBRef();
        DevelopImageTest::TearDown();
    }
    // Level images with one black and one white level everywhere.
    void levels(int w, int h, int b, int wl)
    {
        // Both images are replaced, not refilled, so one test can go on to another picture size.
        // Only the w pixel bytes of a row are set, not any padding behind them.
        black = make(w, h, 8);
        white = make(w, h, 8);
        for (int y = 0; y < h; ++y) {
            std::memset(black->GetRow(y), b, std::size_t(w));
            std::memset(white->GetRow(y), wl, std::size_t(w));
        }
    }
    // Passes the member histogram and no progress callback. The result is false when the call
    // refuses its input, so callers assert it before they look at pixels.
    bool run(const CDIBRef& out, const CDIBRef& src)
    {
        return ApplyLocalLevels(out, src, black, white, tone, &histogram, nullptr, nullptr, 0, 1);
    }
    // x counts pixels, not samples: four 16-bit samples make one pixel, the colours at 0 to 2 and
    // alpha at 3.
    static std::uint16_t* px64(const CDIBRef& d, int x, int y)
    {
        return reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
    }
    double v1[256];
    double v2[256];
    LocalLevelsTone tone;
    CDIBRef black, white;
    std::array<std::uint32_t, 256> histogram{};
};

} // namespace

TEST_F(LocalLevelsToneTest, NeutralCurvesLeaveEveryFormatUnchanged)
{
    for (int bpp : {8, 16, 24, 32, 64}) {
        for (bool lut : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, LUT " << lut);
            const CDIBRef src = make(37, 11, bpp, bpp == 16);
            const int rowBytes = 37 * bpp / 8;
            for (int y = 0; y < 11; ++y)
                for (int i = 0; i < rowBytes; ++i)
                    src->GetRow(y)[i] = std::uint8_t(i * 29 + y * 7);
            // With both curves at 1.0 throughout, any pair of levels would do; 90 and 160 just
            // pick two neutral entries.
            levels(37, 11, 90, 160);
            tone.lutMode = lut;
            const CDIBRef out = make(37, 11, bpp, bpp == 16);
            ASSERT_TRUE(run(out, src));
            int worst = 0;
            // Wide formats are compared as 16-bit samples, two bytes a step. A 64-bit pixel takes
            // 8 bytes and its fourth sample starts at byte 6, so i % 8 == 6 is alpha, which has to
            // match exactly even in LUT mode.
            const bool wide = bpp == 16 || bpp == 64;
            for (int y = 0; y < 11; ++y)
                for (int i = 0; i < rowBytes; i += wide ? 2 : 1) {
                    int a, b;
                    if (wide) {
                        std::uint16_t p, q;
                        std::memcpy(&p, src->GetRow(y) + i, 2);
                        std::memcpy(&q, out->GetRow(y) + i, 2);
                        a = p;
                        b = q;
                    } else {
                        a = src->GetRow(y)[i];
                        b = out->GetRow(y)[i];
                    }
                    // The 16-bit table's gain for the top byte 0 is 0.
                    if (lut && wide && a < 256 && (bpp == 16 || i % 8 != 6))
                        EXPECT_EQ(b, 0);
                    else if (!(bpp == 64 && i % 8 == 6))
                        worst = std::max(worst, std::abs(a - b));
                    else
                        EXPECT_EQ(a, b) << "alpha";
                }
            // The tone table of a curve of 1.0 is the identity up to float
            // rounding; 16-bit samples scale its gain, a few steps.
            EXPECT_LE(worst, lut ? (wide ? 4 : 1) : 0);
        }
    }
}

TEST_F(LocalLevelsToneTest, HandComputedPixels)
{
    // 8-bit grey, black stretch 1.5: 200 x 1.5 - 127.5 = 172.5 -> 173;
    // 85 -> 0.
    {
        levels(2, 1, 40, 0);
        // The black level 40 selects this entry. The stretch takes away (1.5 - 1) x 255 = 127.5,
        // which is just what 85 x 1.5 gives, so 85 is the highest input that ends at 0 without
        // being cut off.
        v2[40] = 1.5;
        const CDIBRef src = make(2, 1, 8), out = make(2, 1, 8);
        src->GetRow(0)[0] = 200;
        src->GetRow(0)[1] = 85;
        ASSERT_TRUE(run(out, src));
        EXPECT_EQ(out->GetRow(0)[0], 173);
        EXPECT_EQ(out->GetRow(0)[1], 0);
        // The histogram counts results, not sources: the pixel that was 200 is found at 173.
        EXPECT_EQ(histogram[173], 1u);
        EXPECT_EQ(histogram[0], 1u);
        // Back to neutral, so that the blocks below start from curves of 1.0.
        v2[40] = 1.0;
    }
    // 24-bit, colour weight 50, white gain 1.2: Y = 124, each channel
    // c x 1.1 + 0.5 x 124 x 0.2.
    {
        levels(1, 1, 0, 200);
        // At weight 50 half of the extra gain of 0.2 acts on the channel itself and half on the
        // luminance: blue gives 50 x 1.1 + 12.4 = 67.4, green 177.4 and red 122.4, which round to
        // the values below.
        v1[200] = 1.2;
        tone.colorWeight = 50;
        const CDIBRef src = make(1, 1, 24), out = make(1, 1, 24);
        const std::uint8_t bgr[3] = {50, 150, 100};
        std::memcpy(src->GetRow(0), bgr, 3);
        ASSERT_TRUE(run(out, src));
        EXPECT_EQ(out->GetRow(0)[0], 67);
        EXPECT_EQ(out->GetRow(0)[1], 177);
        EXPECT_EQ(out->GetRow(0)[2], 122);
        v1[200] = 1.0;
        tone.colorWeight = 100;
    }
    // 64-bit, stretch 1.25 at full colour weight: c x 1.25 - 16383.75.
    {
        levels(1, 1, 7, 0);
        // The offset scales with the sample range: 0.25 x 65535 = 16383.75. So 40000 becomes 50000
        // - 16383.75 = 33616.25, stored as 33616, while the fourth sample passes through
        // untouched.
        v2[7] = 1.25;
        const CDIBRef src = make(1, 1, 64), out = make(1, 1, 64);
        const std::uint16_t p[4] = {40000, 30000, 20000, 1234};
        std::memcpy(src->GetRow(0), p, 8);
        ASSERT_TRUE(run(out, src));
        EXPECT_EQ(px64(out, 0, 0)[0], 33616);
        EXPECT_EQ(px64(out, 0, 0)[1], 21116);
        EXPECT_EQ(px64(out, 0, 0)[2], 8616);
        EXPECT_EQ(px64(out, 0, 0)[3], 1234);
        v2[7] = 1.0;
    }
    // Brightening 100 maps the middle grey to ln 11 / ln 21 of the range.
    {
        levels(1, 1, 0, 0);
        tone.brightening = 100;
        const CDIBRef src = make(1, 1, 8), out = make(1, 1, 8);
        src->GetRow(0)[0] = 128;
        ASSERT_TRUE(run(out, src));
        // The formula gives about 201.14, so cutting off and rounding both end at 201 and the
        // check does not depend on which one is used.
        EXPECT_EQ(out->GetRow(0)[0], int(255 * std::log(1 + 128 * 20.0 / 255) / std::log(21.0)));
        tone.brightening = 0;
    }
}

TEST_F(LocalLevelsToneTest, WhiteCurveInLutModeFollowsTheToneTable)
{
    levels(1, 1, 0, 31);
    v1[31] = 1.6;
    tone.lutMode = true;
    const std::vector<float> table = develop::BuildLocalToneLUT(v1, false);
    const CDIBRef src = make(1, 1, 8), out = make(1, 1, 8);
    src->GetRow(0)[0] = 60;
    ASSERT_TRUE(run(out, src));
    // The table holds 256 entries for each white level, so level 31 and sample 60 meet at 31 * 256
    // + 60. The float entry is rounded half up to give the stored byte.
    EXPECT_EQ(out->GetRow(0)[0], int(table[31 * 256 + 60] + 0.5f));
    EXPECT_GT(out->GetRow(0)[0], 60) << "a gain above 1 brightens";
    // The identity row stays the identity.
    for (int v = 0; v < 256; ++v)
        EXPECT_NEAR(table[5 * 256 + v], v, 0.01);
}

TEST_F(LocalLevelsToneTest, ClippingIsPaintedOnColourOnly)
{
    levels(3, 1, 9, 0);
    v2[9] = 2.0; // 2c - 255
    tone.showClipping = true;
    const CDIBRef src = make(3, 1, 32), out = make(3, 1, 32);
    // With 2c - 255 the first pixel gives -235, -215 and -195, all below 0. The second gives 145,
    // 25 and 245, and the third 45 three times.
    const std::uint8_t pixels[12] = {10, 20, 30, 77, 200, 140, 250, 88, 150, 150, 150, 99};
    std::memcpy(src->GetRow(0), pixels, 12);
    ASSERT_TRUE(run(out, src));
    // Stays valid for the second run below, because that run writes into the same output image.
    const std::uint8_t* o = out->GetRow(0);
    // All three below: green; only some below: stored as computed.
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[1], 255);
    EXPECT_EQ(o[2], 0);
    EXPECT_EQ(o[3], 77);
    EXPECT_EQ(o[4], 145); // 2 x 200 - 255, partly below: not painted
    EXPECT_EQ(o[6], 245);
    EXPECT_EQ(o[11], 99);
    // A gain that pushes a channel past the top paints red.
    levels(3, 1, 0, 50);
    // The black level is now 0, where v2 is still 1.0, so only the gain acts. The second pixel
    // gives 360, 252 and 450: green still fits, but a single channel past 255 is enough for red.
    v1[50] = 1.8;
    ASSERT_TRUE(run(out, src));
    EXPECT_EQ(o[4], 0);
    EXPECT_EQ(o[5], 0);
    EXPECT_EQ(o[6], 255);
    EXPECT_EQ(o[7], 88);
    // Grey never shows clipping colours.
    const CDIBRef g = make(1, 1, 8), go = make(1, 1, 8);
    g->GetRow(0)[0] = 250;
    // The level images shrink to 1 x 1 along with the grey source; the 3 x 1 ones would not fit
    // it. 250 x 1.8 = 450 is then held at 255.
    levels(1, 1, 0, 50);
    ASSERT_TRUE(run(go, g));
    EXPECT_EQ(go->GetRow(0)[0], 255);
}

TEST_F(LocalLevelsToneTest, HistogramAndPixelsIndependentOfThreadCount)
{
    const int w = 220, h = 450;
    const CDIBRef src = make(w, h, 64);
    black = make(w, h, 8);
    white = make(w, h, 8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The factors keep the first two samples within 16 bits: 219 x 290 = 63510 and 449 x
            // 140 = 62860. The product x * y can reach 98331 and is masked to wrap.
            const std::uint16_t p[4] = {std::uint16_t(x * 290), std::uint16_t(y * 140), std::uint16_t((x * y) & 0xFFFF),
                                        7};
            std::memcpy(src->GetRow(y) + 8 * x, p, 8);
            // Black levels run across the columns and white levels down the rows, so neighbouring
            // pixels and rows use different curve entries and a mix-up between workers would show
            // in the output.
            black->GetRow(y)[x] = std::uint8_t(x);
            white->GetRow(y)[x] = std::uint8_t(y / 2);
        }
    }
    for (int i = 0; i < 256; ++i) {
        v1[i] = 1.0 + i / 300.0;
        v2[i] = 1.0 + i / 500.0;
    }
    tone.colorWeight = 60;
    tone.contrast = 20;
    tone.gainLast = true;
    omp_set_num_threads(1);
    const CDIBRef one = make(w, h, 64);
    ASSERT_TRUE(run(one, src));
    // A copy is needed, as the second run writes into the same member.
    const auto first = histogram;
    // Asks for at least four threads even on a machine with fewer processors, so that the rows are
    // really shared out.
    omp_set_num_threads(std::max(4, omp_get_num_procs()));
    const CDIBRef many = make(w, h, 64);
    ASSERT_TRUE(run(many, src));
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(histogram, first);
    std::uint64_t total = 0;
    for (auto c : histogram)
        total += c;
    // Equal histograms alone could both miss pixels; the sum shows that each of the 99000 pixels
    // was counted once. It also shows that a run starts the counts afresh instead of adding to
    // those of the run before.
    EXPECT_EQ(total, std::uint64_t(w) * h);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(one->GetRow(y), many->GetRow(y), std::size_t(w) * 8), 0) << y;
}

TEST_F(LocalLevelsToneTest, BadInputAndStops)
{
    levels(8, 300, 0, 0);
    const CDIBRef src = make(8, 300, 24);
    EXPECT_FALSE(run(make(8, 300, 32), src)) << "other bit count";
    EXPECT_FALSE(run(make(8, 299, 24), src)) << "other size";
    // Columns 4 to 11 of a picture 8 wide: the region sticks out on the right although its rows
    // fit.
    tone.region = QRect(4, 250, 8, 50);
    EXPECT_FALSE(run(make(8, 50, 24), src)) << "region outside";
    // Rows 250 to 299 just fit. The output has the size of the region, while the level images keep
    // that of the whole source.
    tone.region = QRect(0, 250, 8, 50);
    EXPECT_TRUE(run(make(8, 50, 24), src));
    // An empty region stands for the whole picture. Left at 50 rows, it would make the full-size
    // calls below fail for the wrong reason.
    tone.region = QRect();
    EXPECT_FALSE(ApplyLocalLevels(make(8, 300, 24), src, make(4, 4, 8), white, tone, nullptr, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(run(make(8, 300, 1), make(8, 300, 1)));
    // A callback that returns 0 stops the work and makes the call return false; the one further
    // down returns 1 to go on.
    const auto stop = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_FALSE(ApplyLocalLevels(make(8, 300, 24), src, black, white, tone, nullptr, stop, nullptr, 0, 1));
    // Reports come from the first finished row on, one in 30 ms at most:
    // 300 short rows (chunks of 100 a worker) take far less than 50 spans.
    static std::atomic<int> reports{0};
    const auto go = [](void*, std::uint32_t, std::uint32_t) {
        ++reports;
        return 1;
    };
    v2[0] = 3.0; // everything clips
    EXPECT_TRUE(ApplyLocalLevels(make(8, 300, 24), src, black, white, tone, nullptr, go, nullptr, 0, 1));
    EXPECT_GE(reports.load(), 1);
    EXPECT_LT(reports.load(), 50);
    // Damaged curves give defined pixels: NaN is neutral, huge values clip.
    const CDIBRef one = make(1, 1, 64), out = make(1, 1, 64);
    const std::uint16_t p[4] = {30000, 20000, 10000, 9};
    std::memcpy(one->GetRow(0), p, 8);
    levels(1, 1, 0, 0);
    for (double bad : {std::nan(""), 1e300, -1e300, HUGE_VAL, -2.0}) {
        v1[0] = bad;
        // Undoes the 3.0 set above, so that only the damaged v1 entry acts on this pixel.
        v2[0] = 1.0;
        for (bool lut : {false, true}) {
            tone.lutMode = lut;
            tone.colorWeight = 30;
            tone.logTone = true;
            EXPECT_TRUE(run(out, one));
            EXPECT_EQ(px64(out, 0, 0)[3], 9);
        }
    }
}

// At full colour weight each channel of a 24- or 32-bit pixel is
// c * v1[white] * v2[black] - (v2[black] - 1) * 255 (the stretch times
// v1[white] too when the gain comes last), rounded and held in 0..255,
// alpha kept: over random pixels, levels and curves, with clipping at both
// ends, on rows whose width is no multiple of a vector step.
TEST_F(LocalLevelsToneTest, FullColourWeightGivesTheStretchedGainOnEveryPixel)
{
    // A fixed seed makes the bytes repeat from run to run. The distributions may differ between
    // standard libraries, which does no harm because the expected values are worked out from the
    // same v1 and v2.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> gain(0.7, 1.6), stretch(0.8, 1.5);
    for (int i = 0; i < 256; ++i) {
        v1[i] = gain(random);
        v2[i] = stretch(random);
    }
    const int w = 67, h = 23;
    black = make(w, h, 8);
    white = make(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            black->GetRow(y)[x] = std::uint8_t(random());
            white->GetRow(y)[x] = std::uint8_t(random());
        }
    for (const auto& [gainLast, bpp] : {std::pair{false, 24}, {false, 32}, {true, 24}, {true, 32}}) {
        tone.gainLast = gainLast;
        const int bytes = bpp / 8;
        const CDIBRef src = make(w, h, bpp), out = make(w, h, bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bytes; ++x)
                src->GetRow(y)[x] = std::uint8_t(random());
        ASSERT_TRUE(run(out, src));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int b = black->GetRow(y)[x], wl = white->GetRow(y)[x];
                for (int c = 0; c < bytes; ++c) {
                    // Starts as the source byte and stays that for the fourth channel, which is
                    // how alpha is checked to be kept.
                    int want = src->GetRow(y)[x * bytes + c];
                    if (c < 3) {
                        // For c = 200, gain 1.2 and stretch 1.5 this is 360 - 127.5 = 232.5,
                        // stored as 233. With the gain last the offset grows to 153 and the result
                        // is 207.
                        const double v = want * (v1[wl] * v2[b]) - (v2[b] - 1.0) * 255 * (gainLast ? v1[wl] : 1.0);
                        // The range is cut before the conversion to int, so results beyond either
                        // end become 0 or 255 instead of wrapping in a byte. Values between -0.5
                        // and 0 truncate to 0.
                        want = v <= -0.5 ? 0 : v >= 255.5 ? 255 : int(std::trunc(v + 0.5));
                    }
                    // Mismatches are summed and checked once per format, so a broken run gives one
                    // message instead of thousands.
                    wrong += out->GetRow(y)[x * bytes + c] != want;
                }
            }
        EXPECT_EQ(wrong, 0) << bpp << " bits, gain last " << gainLast;
    }
}
