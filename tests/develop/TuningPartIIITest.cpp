/*
 * Draws small synthetic pictures whose correct result is known beforehand, runs them through
 * CDevelopTuningPartIII::Apply and checks the pixels, the texture energy or whether an image came
 * back. The fixture's helpers draw the pictures and measure the results. Several tests reuse one
 * parameter block over many calls, so later steps depend on fields that earlier steps or lambdas
 * left set. Pixels of 24 bits are handled as blue, green, red, those of 64 bits as red, green,
 * blue, alpha.
 */
#include "DevelopRenderImageTest.h"

#include "develop/filters/CDevelopTuningPartIII.h"
#include "develop/settings/CDevelopParams.h"

#include <cmath>
#include <omp.h>

using develop::CDevelopTuningPartIII;
using develop::CDevelopTuningPartIIIParams;
using develop::CDevelopParams;
using pimage::CDIBRef;

namespace {

class TuningPartIIITest : public DevelopRenderImageTest {
protected:
    // Left half flat grey 128, right half a fine checker of 96 and 160.
    CDIBRef patches(int w, int h, int bpp)
    {
        // Halving x and y before the parity test makes the checker squares 2 x 2 pixels, so a row
        // steps by 64 at every second pixel. A 1 x 1 picture has no left half, since w / 2 is 0,
        // and its pixel becomes 160.
        CDIBRef d = make(w, h, bpp);
        const int channels = bpp / 8;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    d->GetRow(y)[x * channels + c] = std::uint8_t(x < w / 2 ? 128 : ((x / 2 + y / 2) % 2 ? 96 : 160));
        return d;
    }
    // Takes the colour in the byte order of 24-bit pixels, blue first, so callers holding R G B
    // pass it reversed.
    CDIBRef flat(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = d->GetRow(y) + 3 * x;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        return d;
    }
    // One 16-bit colour (8-bit values x 257) and alpha everywhere.
    CDIBRef flat16(int w, int h, const int (&rgb)[3], std::uint16_t alpha)
    {
        CDIBRef d = make(w, h, 64);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* px = reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
                // Times 257 maps 255 to 65535 and 190 to 48830, so dividing a result by 257 gives
                // the 8-bit scale back.
                for (int k = 0; k < 3; ++k)
                    px[k] = std::uint16_t(rgb[k] * 257);
                px[3] = alpha;
            }
        return d;
    }
    // Mean squared difference between horizontal neighbours in a column range.
    static double energy(const CDIBRef& d, int x0, int x1, int channel = 0)
    {
        // The first and last 8 rows are left out, so a picture of 16 rows or fewer gives 0. On the
        // untouched checker, columns 66 to 95 have 29 steps in a row, 14 of them of 64, which
        // gives 14 x 4096 / 29, about 1977.
        const int ch = d->GetBitCount() / 8;
        double sum = 0;
        int n = 0;
        for (int y = 8; y < d->GetHeight() - 8; ++y)
            for (int x = x0; x + 1 < x1; ++x) {
                const double diff = double(d->GetRow(y)[x * ch + channel]) - d->GetRow(y)[(x + 1) * ch + channel];
                sum += diff * diff;
                ++n;
            }
        return sum / std::max(n, 1);
    }
    static int maxDeviation(const CDIBRef& d, int x0, int x1, int value)
    {
        const int ch = d->GetBitCount() / 8;
        int worst = 0;
        for (int y = 0; y < d->GetHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < ch; ++c)
                    worst = std::max(worst, std::abs(d->GetRow(y)[x * ch + c] - value));
        return worst;
    }
};

} // namespace

TEST_F(TuningPartIIITest, ClarityRaisesTextureAndKeepsFlatAreas)
{
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        // patches makes its 8-bit picture without the two further arguments given to make here, so
        // the pattern is drawn separately and copied in. Only the bytes of the 96 pixels are
        // copied, not any padding after them.
        const CDIBRef src = bpp == 8 ? make(96, 64, 8, false, 256) : make(96, 64, 24);
        const CDIBRef pattern = patches(96, 64, bpp);
        for (int y = 0; y < 64; ++y)
            std::memcpy(src->GetRow(y), pattern->GetRow(y), std::size_t(96 * bpp / 8));
        CDevelopTuningPartIII filter;
        CDevelopTuningPartIIIParams p;
        p.clarityRadius = 6;
        p.clarityStrength = 0.8;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        // Away from the seam between the halves.
        EXPECT_LE(maxDeviation(out, 0, 30, 128), 1);
        // The seam is at column 48 and the radius is 6, so columns 0 to 29 and 66 to 95 both stay
        // at least three radii from it.
        EXPECT_GT(energy(out, 66, 96), 1.2 * energy(src, 66, 96));

        p.clarityStrength = 0;
        EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
    }
}

// Runs the same picture and clarity strength twice with only the exposure group's Active changed.
// The flag counts once developParams is set; the clarity test above leaves that field alone and
// gets its effect without it.
TEST_F(TuningPartIIITest, GlobalClarityNeedsAnActiveExposureGroup)
{
    const CDIBRef src = patches(64, 48, 24);
    CDevelopParams settings;
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.clarityRadius = 6;
    p.clarityStrength = 1.0;
    // p holds the address of settings, so later changes to Active reach the next Apply without
    // setting this field again, and settings must outlive the calls.
    p.developParams = &settings;
    settings.m_pExposure->Active = 0;
    EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
    settings.m_pExposure->Active = 1;
    EXPECT_FALSE(sameImage(filter.Apply(src, &p), src));
}

TEST_F(TuningPartIIITest, SoftFocusLowersFineDetail)
{
    const CDIBRef src = patches(96, 64, 24);
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.clarityRadius = 4;
    struct Case {
        double brightness, contrast;
    };
    for (Case c : {Case{0, 0}, Case{0.3, 0}, Case{0, 0.3}}) {
        SCOPED_TRACE(c.brightness + 10 * c.contrast);
        p.softFocusStrength = 1.0;
        p.softFocusBrightness = c.brightness;
        p.softFocusContrast = c.contrast;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_LT(energy(out, 66, 96), 0.7 * energy(src, 66, 96));
    }
}

// Soft focus on a flat picture is a tone curve of its colour alone (the
// blur is the picture), and clarity leaves it as it is: the same on 16 bits
// as on 8, on a small picture as on a big one, and whatever the alpha
// channel holds (the develop's 16-bit pictures carry alpha 0 until it
// ends).  The screen and overlay steps multiply two samples, which on 16
// bits passes a 32-bit integer.
TEST_F(TuningPartIIITest, NeighbourhoodEffectsOnAFlatPictureAnyDepthSizeAndAlpha)
{
    struct Settings {
        double strength, brightness, contrast, clarity;
    };
    // The first three rows use soft focus alone and the last clarity alone, so the exact
    // comparison for clarity is not disturbed by soft focus.
    const Settings settings[] = {{0.8, 0.3, 0.2, 0}, {1.0, 0.6, 0, 0}, {0.5, 0, 0.7, 0}, {0, 0, 0, 0.8}};
    // In R G B order. Bright colours matter for the products: 250 is 64250 in 16 bits, and its
    // square, 4128062500, does not fit a signed 32-bit integer.
    const int colours[][3] = {{190, 120, 80}, {40, 60, 200}, {250, 245, 230}, {128, 128, 128}};
    for (const Settings& s : settings)
        for (const auto& c : colours)
            for (const auto& [w, h] : {std::pair{48, 36}, std::pair{480, 360}})
                for (const std::uint16_t alpha : {0, 65535}) {
                    SCOPED_TRACE(testing::Message() << s.strength << "/" << s.brightness << "/" << s.contrast << "/"
                                                    << s.clarity << " on ("
                                                    << c[0] << ", " << c[1] << ", " << c[2] << ") " << w << " x " << h
                                                    << ", alpha " << alpha);
                    CDevelopTuningPartIIIParams p;
                    // The radius is 2 percent of the diagonal but at least 1: 48 x 36 has a
                    // diagonal of 60 and gets 1, 480 x 360 has 600 and gets 12.
                    p.clarityRadius = int(std::rint(std::max(1.0, std::hypot(w, h) * 0.02)));
                    p.softFocusStrength = s.strength;
                    p.softFocusBrightness = s.brightness;
                    p.softFocusContrast = s.contrast;
                    p.softFocusTonalWidth = 0.6;
                    p.clarityStrength = s.clarity;
                    const CDIBRef eight = flat(w, h, std::uint8_t(c[2]), std::uint8_t(c[1]), std::uint8_t(c[0]));
                    const CDIBRef sixteen = flat16(w, h, c, alpha);
                    CDevelopTuningPartIII filter;
                    const CDIBRef out8 = filter.Apply(eight, &p);
                    const CDIBRef out16 = filter.Apply(sixteen, &p);
                    ASSERT_FALSE(out8.IsEmpty());
                    ASSERT_FALSE(out16.IsEmpty()) << filter.LastError().toStdString();
                    // The middle pixel, far from the blur's edges, in R G B.
                    const std::uint8_t* p8 = out8->GetRow(h / 2) + 3 * (w / 2);
                    const auto* p16 = reinterpret_cast<const std::uint16_t*>(out16->GetRow(h / 2)) + 4 * (w / 2);
                    const int got8[3] = {p8[2], p8[1], p8[0]};
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_NEAR(p16[k] / 257.0, got8[k], 1.5) << "channel " << k;
                        if (s.clarity != 0) {
                            EXPECT_EQ(got8[k], c[k]) << "channel " << k;
                        }
                    }
                    EXPECT_EQ(p16[3], alpha);
                }
}

// Feathering stays 0, so with a strength of 1 or -1 a checked pixel is either fully painted or
// exactly 128, and each expectation tells on which side of the shape's edge a point lies.
TEST_F(TuningPartIIITest, PostCropVignetteFollowsItsShapeAndFrame)
{
    const CDIBRef src = flat(200, 100, 128, 128, 128);
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.postCropVignetteFeathering = 0;
    // GetRow counts from the bottom, so a row counted from the top is turned round: topDownY 0 in
    // this 100-row picture reads row 99.
    auto value = [](const CDIBRef& d, int x, int topDownY) { return int(d->GetRow(d->GetHeight() - 1 - topDownY)[3 * x]); };

    // Black outside the ellipse, untouched inside, white for positive strength.
    p.postCropVignetteStrength = -1;
    p.postCropVignetteRadius = 0.5;
    CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(value(out, 100, 50), 128);
    EXPECT_EQ(value(out, 0, 0), 0);
    EXPECT_EQ(value(out, 199, 99), 0);
    p.postCropVignetteStrength = 1;
    out = filter.Apply(src, &p);
    EXPECT_EQ(value(out, 0, 0), 255);
    EXPECT_EQ(value(out, 100, 50), 128);

    // Semi-axes (0.125 Ra + 0.401) x (W, H): a larger radius keeps more.
    auto untouched = [&](double radius, double roundness) {
        // These writes stay in p after the lambda returns. Strength goes from 1 back to -1 here,
        // and the checks for black further down rely on that.
        p.postCropVignetteStrength = -1;
        p.postCropVignetteRadius = radius;
        p.postCropVignetteRoundness = roundness;
        const CDIBRef o = filter.Apply(src, &p);
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                n += value(o, x, y) == 128;
        return n;
    };
    EXPECT_LT(untouched(0.0, 0), untouched(0.5, 0));
    EXPECT_LT(untouched(0.5, 0), untouched(1.0, 0));
    // Semi-axes 0.526 (W, H) at radius 0.5: a rectangle with elliptical
    // corners at roundness -1 (half sides 0.451 (W, H)), a circle of the
    // mean at +1.
    p.postCropVignetteRadius = 0.5;
    // Reads the pixel dx columns right of column 100 and dyUp rows above row 49. The semi-axes are
    // 105.2 and 52.6 pixels, so for the ellipse the point (85, 40) gives 0.65 + 0.58 = 1.23, which
    // is beyond 1 and therefore black.
    auto at = [&](double roundness, int dx, int dyUp) {
        p.postCropVignetteRoundness = roundness;
        return value(filter.Apply(src, &p), 100 + dx, 49 - dyUp);
    };
    EXPECT_EQ(at(0, 85, 40), 0);
    // Half sides of 90.2 and 45.1 take in the same point, while 95 along the axis passes 90.2 but
    // not the ellipse's 105.2. The circle's radius is (105.2 + 52.6) / 2 = 78.9, so 82 across is
    // outside and 49 up is inside.
    EXPECT_EQ(at(-1, 85, 40), 128);
    EXPECT_EQ(at(-1, 95, 0), 0);
    EXPECT_EQ(at(0, 95, 0), 128);
    EXPECT_EQ(at(1, 82, 0), 0);
    EXPECT_EQ(at(1, 0, 49), 128);
    // At radius 0 the ellipse ends at A = 0.401 W along the horizontal axis.
    p.postCropVignetteRoundness = 0;
    p.postCropVignetteRadius = 0;
    out = filter.Apply(src, &p);
    EXPECT_EQ(value(out, 100 + 78, 49), 128);
    EXPECT_EQ(value(out, 100 + 82, 49), 0);
    p.postCropVignetteRadius = 0.5;

    // Crop: only the frame is processed and the shape centres on it.
    p.frameRect = {20, 10, 120, 60};
    out = filter.Apply(src, &p);
    // The frame is left, top, right, bottom, so its centre is (70, 35) and the semi-axes shrink to
    // 52.6 and 26.3. The point (21, 11) is 49 and 24 away, which gives 0.87 + 0.83 = 1.70 and so
    // black.
    EXPECT_EQ(value(out, 70, 35), 128);
    EXPECT_EQ(value(out, 21, 11), 0);
    EXPECT_EQ(value(out, 119, 59), 0);
    EXPECT_EQ(value(out, 150, 80), 128); // outside the frame
    EXPECT_EQ(value(out, 10, 5), 128);
}

TEST_F(TuningPartIIITest, ColourMatrixMovesPrimariesExactly)
{
    CDIBRef src = make(3, 1, 24);
    const std::uint8_t primaries[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0}; // red, green, blue
    std::memcpy(src->GetRow(0), primaries, 9);
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.colorMatrix.rows = p.colorMatrix.cols = 3;
    p.colorMatrix.m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const CDIBRef same = filter.Apply(src, &p);
    ASSERT_FALSE(same.IsEmpty());
    // Output red takes input green, green takes blue, blue takes red.
    p.colorMatrix.m = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    // Each matrix row makes one output channel from input red, green and blue. For the red pixel
    // (1, 0, 0) the rows give red 0, green 0 and blue 1, so its bytes become full, 0, 0.
    const CDIBRef turned = filter.Apply(src, &p);
    ASSERT_FALSE(turned.IsEmpty());
    const std::uint8_t* s = same->GetRow(0);
    const std::uint8_t* t = turned->GetRow(0);
    // The red byte of the red pixel. What the identity matrix makes of 255 serves as full scale,
    // so a few levels lost on the way through the matrix step do not count against the
    // permutation.
    const int full = s[2];
    EXPECT_GE(full, 250);
    // Red pixel -> blue, green -> red, blue -> green; zeros stay zero.
    const std::uint8_t expected[9] = {std::uint8_t(full), 0, 0, 0, 0, std::uint8_t(full), 0, std::uint8_t(full), 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t[i], expected[i]) << i;
}

TEST_F(TuningPartIIITest, ClippingWarningPaintsOnlyClippedPixels)
{
    CDIBRef src = make(4, 1, 24);
    // In blue, green, red order: a middling pixel, one with blue at 255, one with blue at 3, and
    // one just under the limit of 251. A single high or low channel is enough to get the second
    // and third painted; the paint colour itself is left open.
    const std::uint8_t pixels[12] = {100, 120, 140, 255, 90, 90, 3, 100, 100, 250, 250, 250};
    std::memcpy(src->GetRow(0), pixels, 12);
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.softClip = 1;
    p.softClipOption = 5;
    p.softClipLimit = 251;
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    const std::uint8_t* o = out->GetRow(0);
    for (int x : {0, 3})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(o[3 * x + c], pixels[3 * x + c]) << x;
    EXPECT_NE(std::memcmp(o + 3, pixels + 3, 3), 0);
    EXPECT_NE(std::memcmp(o + 6, pixels + 6, 3), 0);
}

TEST_F(TuningPartIIITest, OverlayColourOnlyUnderTheSelectedMask)
{
    const CDIBRef src = flat(40, 20, 128, 128, 128);
    CDevelopParams settings;
    pimage::CAdjustmentMaskSet& set = settings.m_tuningBrushes;
    set.Active = 1;
    // The mask has the size passed as imageSize and selects columns 0 to 19. The checked columns 5
    // and 30 lie well away from its edge.
    CDIBRef mask = make(40, 20, 8, false, 256);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            mask->GetRow(y)[x] = x < 20 ? 255 : 0;
    set.Items[0].Mask = mask;
    set.Items[0].Enabled = 1;
    set.Items[0].Active = 1;
    set.Items[0].ShowOverlay = 1;
    set.OverlayColor = 0x0000FF; // red in the lowest byte
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.developParams = &settings;
    p.engineFlag = 1;
    p.imageSize = {40, 20};
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 20; ++y) {
        const std::uint8_t* row = out->GetRow(y);
        EXPECT_GT(row[3 * 5 + 2], 160);
        EXPECT_LT(row[3 * 5 + 0], 100);
        EXPECT_EQ(row[3 * 30 + 0], 128);
        EXPECT_EQ(row[3 * 30 + 2], 128);
    }
    // Without the full picture's size no mask is used.
    p.imageSize = {0, 0};
    EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
}

TEST_F(TuningPartIIITest, SixteenBitsAnyThreadCountAndCancel)
{
    CDIBRef src = make(80, 60, 64);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            auto* px = reinterpret_cast<std::uint16_t*>(src->GetRow(y)) + 4 * x;
            // The sum reaches 81312 in the far corner and wraps to 15776, so this channel holds a
            // sharp fall as well as a ramp.
            px[0] = std::uint16_t((x * 797 + y * 311) % 65536);
            px[1] = std::uint16_t(((x / 3 + y / 3) % 2) ? 20000 : 45000);
            px[2] = std::uint16_t(y * 1000);
            px[3] = 65535;
        }
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.clarityRadius = 5;
    p.clarityStrength = 0.5;
    p.softFocusStrength = 0.5;
    p.postCropVignetteStrength = -0.6;
    // Three effects are on at once and both runs must agree completely, so no stage may let its
    // result depend on how the work is split.
    const auto [one, many] = onOneAndManyThreads([&] { return filter.Apply(src, &p); });
    ASSERT_FALSE(one.IsEmpty()) << filter.LastError().toStdString();
    EXPECT_TRUE(sameImage(one, many));
    EXPECT_FALSE(sameImage(one, src));
    for (int y = 0; y < 60; ++y)
        EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(one->GetRow(y))[3], 65535);

    // A callback that returns 0 stops the work, and the caller gets an empty image instead of a
    // partly processed one.
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
}

TEST_F(TuningPartIIITest, DamagedParametersGiveDefinedResults)
{
    const double nan = std::nan("");
    CDevelopTuningPartIII filter;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{40, 30}}) {
        const CDIBRef src = patches(w, h, 24);
        CDevelopTuningPartIIIParams p;
        // Clarity and soft focus get valid strengths, so the huge radius and the NaN width belong
        // to effects that are really asked for, down to a picture of a single pixel.
        p.clarityRadius = 100000;
        p.clarityStrength = 0.5;
        p.postCropVignetteStrength = nan;
        p.postCropVignetteRadius = 1e300;
        p.postCropVignetteFeathering = nan;
        p.softFocusTonalWidth = nan;
        p.softFocusStrength = 1;
        p.frameRect = {-50, -50, 5000, 5000}; // a crop far outside the image
        p.imageSize = {-3, 7};
        const CDIBRef out = filter.Apply(src, &p);
        // Pixel values are left open. Numbers out of range must still give a picture of the
        // source's size, while an empty source with null parameters gives an empty image.
        ASSERT_FALSE(out.IsEmpty()) << w;
        EXPECT_EQ(out->GetSize(), src->GetSize());
    }
    EXPECT_TRUE(filter.Apply(CDIBRef(), nullptr).IsEmpty());
}
