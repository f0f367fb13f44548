/*
 * Checks the skin tune at two levels: its lookup table and radius value by themselves, then the
 * whole filter over a synthetic picture, half skin and half blue. The fixture paints that picture
 * from a fixed seed, so the thresholds meet the same noise on every run of a build. Smoothing is
 * judged by the spread of the pixel values in the skin half and glow by a ratio of sums, while the
 * blue half is the control that must hardly move. The last test takes the Direct2D manager away
 * for one call and creates it again before it ends.
 */
#include "DevelopRenderImageTest.h"

#include "develop/filters/CSkinTune.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cmath>
#include <random>

using develop::CSkinTune;
using develop::CSkinTuneParams;
using pimage::CDIBRef;

namespace {

class SkinTuneTest : public DevelopRenderImageTest {
protected:
    // Left half a noisy skin tone, right half a noisy blue (64-bit R G B A).
    CDIBRef patches(int w, int h)
    {
        CDIBRef d = make(w, h, 64);
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* p = reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
                // One noise value goes into all three channels, so the noise varies brightness and
                // does not add separate colour speckle.
                const double n = noise(random);
                const double rgb[3] = {x < w / 2 ? 215 + n : 40 + n, x < w / 2 ? 150 + n : 60 + n,
                                       x < w / 2 ? 120 + n : 200 + n};
                // The clamp has to come before the scale by 257, which maps 255 to 65535: a red of
                // 215 plus noise of 50 would give 68105 and not fit in 16 bits.
                for (int c = 0; c < 3; ++c)
                    p[c] = std::uint16_t(std::clamp(rgb[c], 0.0, 255.0) * 257);
                p[3] = 65535;
            }
        return d;
    }
    // Standard deviation of channel c over columns x0 to x1 - 1, in 8-bit units. Eight rows at the
    // top and bottom are left out, so the picture must be taller than 16 rows or n stays 0.
    static double deviation(const CDIBRef& d, int x0, int x1, int c)
    {
        double s = 0, s2 = 0;
        int n = 0;
        for (int y = 8; y < d->GetHeight() - 8; ++y)
            for (int x = x0; x < x1; ++x) {
                const double v = reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + c] / 257.0;
                s += v, s2 += v * v, ++n;
            }
        const double m = s / n;
        // Rounding can leave the variance of a flat area just below zero, where sqrt would return
        // NaN.
        return std::sqrt(std::max(s2 / n - m * m, 0.0));
    }
};

} // namespace

TEST(SkinTuneTable, HoldsTheSkinWeightsAndFalloff)
{
    const std::vector<float> t = develop::BuildSkinTuneTable(0.5f, 0.8f);
    ASSERT_EQ(t.size(), 256u * 16 * 4);
    // Blue picks one of sixteen blocks across, red the column inside the block and green the row:
    // x = 16 * blue + red.
    auto texel = [&](int x, int y, int c) { return t[(std::size_t(y) * 256 + std::size_t(x)) * 4 + std::size_t(c)]; };
    EXPECT_EQ(texel(0, 0, 0), 0.0f);    // black
    EXPECT_EQ(texel(255, 15, 0), 0.0f); // white
    // Pure red: hue 1, saturation 1, hue weight about 0.99995.
    const float red = float(std::min(1.0, std::exp(-50.0) + std::exp(-50.0 * 0.001 * 0.001))) * float(1 - std::exp(-50.0));
    EXPECT_NEAR(texel(15, 0, 0), red * 0.5f, 1e-5);
    EXPECT_NEAR(texel(15, 0, 1), std::sqrt(red) * 0.8f, 1e-5);
    // (1, 7/15, 0): hue 1/6 - (8/15) / 6, saturation 1.
    const double h = 1.0 / 6 - (8.0 / 15) / 6;
    // With h about 0.078 the first term is near 0.74 and the second, measured from the far end of
    // the hue range, is negligible. Times the 0.5 passed in, the texel is about 0.37.
    const double w = std::min(1.0, std::exp(-50 * h * h) + std::exp(-50 * (0.999 - h) * (0.999 - h)));
    EXPECT_NEAR(texel(15, 7, 0), w * (1 - std::exp(-50.0)) * 0.5, 1e-4);
    // A blue (block 15, red 0, green 0) weighs next to nothing, a grey nothing.
    EXPECT_LT(texel(15 * 16, 0, 0), 0.002f);
    EXPECT_EQ(texel(7 * 16 + 7, 7, 0), 0.0f);
    // The third channel is a falloff along x, apart from the colour blocks: 1 at x = 0, about 0.29
    // at 100, about 0.0003 at 255.
    for (int x : {0, 100, 255}) {
        EXPECT_NEAR(texel(x, 3, 2), std::exp(-8.0 * (x / 255.0) * (x / 255.0)), 1e-4);
        EXPECT_EQ(texel(x, 3, 3), 1.0f);
    }
    const std::vector<float> off = develop::BuildSkinTuneTable(0, 0);
    for (std::size_t i = 0; i < off.size(); i += 4)
        ASSERT_TRUE(off[i] == 0 && off[i + 1] == 0);

    // The three values fit 0.0005 + 0.02 * radius. A zero reference size leaves that unscaled,
    // while a reference twice the picture's size doubles 0.0205 to 0.041.
    EXPECT_FLOAT_EQ(develop::SkinTuneRadiusValue(0, 4000, 3000, 0, 0), 0.0005f);
    EXPECT_FLOAT_EQ(develop::SkinTuneRadiusValue(1, 4000, 3000, 0, 0), 0.0205f);
    EXPECT_FLOAT_EQ(develop::SkinTuneRadiusValue(1, 400, 300, 800, 600), 0.041f);
}

TEST_F(SkinTuneTest, SmoothsSkinAndLeavesBlue)
{
    const CDIBRef src = patches(160, 80);
    CSkinTune filter;
    CSkinTuneParams p;
    p.smoothing = 1.0f;
    p.radius = 1.0f;
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty()) << filter.LastError().toStdString();
    // Columns 16 to 63 keep 16 columns clear of the picture's edge and of the blue that starts at
    // column 80, so a blur across the border does not count.
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(deviation(out, 16, 64, c), 0.5 * deviation(src, 16, 64, c)) << c;
    int worst = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 100; x < 160; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + c]
                                                 - reinterpret_cast<const std::uint16_t*>(src->GetRow(y))[4 * x + c]));
    // One 8-bit level. The loop takes in the fourth channel, so alpha is held to the same limit.
    EXPECT_LE(worst, 257);

    // Glow brightens the skin.
    p.smoothing = 0;
    p.glow = 1.0f;
    const CDIBRef glow = filter.Apply(src, &p);
    ASSERT_FALSE(glow.IsEmpty());
    double before = 0, after = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 16; x < 64; ++x) {
            before += reinterpret_cast<const std::uint16_t*>(src->GetRow(y))[4 * x + 1];
            after += reinterpret_cast<const std::uint16_t*>(glow->GetRow(y))[4 * x + 1];
        }
    EXPECT_GT(after, before * 1.05);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/develop");
    QDir().mkpath(folder);
    QImage shot(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            for (int k = 0; k < 2; ++k) {
                // The rows are read from the last to the first, which turns the saved picture
                // over; the source is the upper half and the result the lower.
                const auto* px = reinterpret_cast<const std::uint16_t*>((k ? out : src)->GetRow(79 - y)) + 4 * x;
                shot.setPixel(x, y + 80 * k, qRgb(px[0] / 257, px[1] / 257, px[2] / 257));
            }
    shot.save(folder + QStringLiteral("/skin-tune.png"));
}

// The blur follows the picture's diagonal, so a small picture is tuned as a
// big one: the skin brightened by the same share, the blue left alone.
// Without the render layer there is no skin tune, at any size.
TEST_F(SkinTuneTest, SmallPicturesAreTunedLikeBigOnes)
{
    // Returns the skin's sum after over its sum before, or -1 when the filter gives no picture; in
    // that case blueMoved keeps its old value.
    auto brightening = [&](int w, int h, int* blueMoved) {
        const CDIBRef src = patches(w, h);
        CSkinTune filter;
        CSkinTuneParams p;
        p.smoothing = 0.8f;
        p.glow = 0.7f;
        p.radius = 0.6f;
        p.referenceSize = {w, h};
        const CDIBRef out = filter.Apply(src, &p);
        if (out.IsEmpty())
            return -1.0;
        double before = 0, after = 0;
        *blueMoved = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int s = reinterpret_cast<const std::uint16_t*>(src->GetRow(y))[4 * x + c];
                    const int o = reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + c];
                    // An eighth of the width on each side of the border counts for neither half.
                    // At w = 16 the skin is columns 0 to 5 and the blue 11 to 15.
                    if (x < w / 2 - w / 8)
                        before += s, after += o;
                    else if (x > w / 2 + w / 8)
                        *blueMoved = std::max(*blueMoved, std::abs(o - s));
                }
        return after / before;
    };
    int blue = 0;
    const double big = brightening(480, 360, &blue);
    // Without this, a big picture that failed or did not change would be a meaningless yardstick
    // for the small ones.
    ASSERT_GT(big, 1.03);
    for (const auto& [w, h] : {std::pair{48, 36}, std::pair{64, 48}, std::pair{16, 12}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const double small = brightening(w, h, &blue);
        ASSERT_GT(small, 0) << "no picture";
        EXPECT_NEAR(small, big, 0.02);
        EXPECT_LE(blue, 3 * 257) << "the blue within three 8-bit levels";
    }
    // The check between the two manager calls must stay an EXPECT: a failed ASSERT would return
    // early and leave later tests without a manager.
    pimage::DestroyDirect2DManager();
    EXPECT_LT(brightening(48, 36, &blue), 0);
    pimage::CreateDirect2DManager();
}
