/*
 * Checks CVariableBlur::Apply along its two ways of being told where to blur: a mask image with a
 * largest radius, and develop settings whose detail brush has negative sharpness. Most tests blur
 * a fine checker and compare its roughness inside the masked columns, while the columns outside
 * must stay byte for byte the same. The last test compares every sample with plainMaskBlur, a slow
 * and direct form of the same arithmetic, so a change to the filter's rounding has to be made
 * there too.
 */
#include "DevelopImageTest.h"

#include "develop/filters/CVariableBlur.h"
#include "develop/settings/CDevelopParams.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <omp.h>
#include <vector>

using develop::CDevelopParams;
using develop::CVariableBlur;
using develop::CVariableBlurParams;
using pimage::CDIBRef;

namespace {

class VariableBlurTest : public DevelopImageTest {
protected:
    // A fine checker of 60 and 200 in every channel (alpha opaque).
    CDIBRef checker(int w, int h, int bpp)
    {
        CDIBRef d = bpp == 8 ? make(w, h, 8, false, 256) : make(w, h, bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = (x / 2 + y / 2) % 2 ? 200 : 60;
                std::uint8_t* row = d->GetRow(y);
                if (bpp == 64) {
                    auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                    p[0] = p[1] = p[2] = std::uint16_t(v * 257);
                    p[3] = 65535;
                } else {
                    for (int c = 0; c < bpp / 8; ++c)
                        row[x * bpp / 8 + c] = std::uint8_t(v);
                }
            }
        return d;
    }
    // value receives x and the GetRow index, the same row order the pictures use. It must return 0
    // to 255, since the cast keeps only the low 8 bits.
    CDIBRef maskOf(int w, int h, const std::function<int(int, int)>& value)
    {
        CDIBRef m = make(w, h, 8, false, 256);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m->GetRow(y)[x] = std::uint8_t(value(x, y));
        return m;
    }
    // Mean squared step between horizontal neighbours of channel 0 over columns x0..x1.
    static double roughness(const CDIBRef& d, int x0, int x1, int y0, int y1)
    {
        // Eight bytes a pixel means 16-bit samples; dividing them by 257 brings them to the 8-bit
        // scale, so one limit serves all depths. The untouched checker over columns 45 to 74 has
        // 15 steps of 140 among 29, about 10138.
        const int ch = d->GetBitCount() / 8;
        auto at = [&](int x, int y) {
            return ch == 8 ? reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x] / 257.0
                           : double(d->GetRow(y)[x * ch]);
        };
        double s = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x + 1 < x1; ++x) {
                const double a = at(x, y), b = at(x + 1, y);
                s += (a - b) * (a - b);
                ++n;
            }
        return s / std::max(n, 1);
    }
    // Compares columns x0 up to x1 and rows y0 up to y1, both ends exclusive. The pixel size is
    // taken from a alone, so b must have the same format and cover the same area.
    static bool sameColumns(const CDIBRef& a, const CDIBRef& b, int x0, int x1, int y0, int y1)
    {
        const int bytes = a->GetBitCount() / 8;
        for (int y = y0; y < y1; ++y)
            if (std::memcmp(a->GetRow(y) + x0 * bytes, b->GetRow(y) + x0 * bytes, std::size_t((x1 - x0) * bytes)) != 0)
                return false;
        return true;
    }
};

} // namespace

TEST_F(VariableBlurTest, MaskImageBlursOnlyUnderTheMaskAndMoreWhereItIsStronger)
{
    for (int bpp : {8, 24, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef src = checker(120, 60, bpp);
        CVariableBlur filter;
        CVariableBlurParams p;
        p.maxRadius = 8;
        // Two ways of asking for nothing: a mask of 0 under a radius of 8, then a mask of 255 in
        // the middle under a radius of 0. Both must return the picture unchanged.
        p.mask = maskOf(120, 60, [](int, int) { return 0; });
        EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
        p.mask = maskOf(120, 60, [](int x, int) { return x >= 40 && x < 80 ? 255 : 0; });
        p.maxRadius = 0;
        EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
        p.maxRadius = 8;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        // Pixels outside the mask must not change even right beside it, although the blur inside
        // may average them. The roughness is taken five columns in from the mask's edges.
        EXPECT_TRUE(sameColumns(out, src, 0, 40, 0, 60));
        EXPECT_TRUE(sameColumns(out, src, 80, 120, 0, 60));
        EXPECT_LT(roughness(out, 45, 75, 0, 60), 0.05 * roughness(src, 45, 75, 0, 60));
        if (bpp == 64) {
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 120; ++x)
                    ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + 3], 65535);
        }

        // A ramp: the further right, the larger the radius, the smoother.
        p.maxRadius = 3;
        // Rises from 0 at column 0 through 128 at column 60 to 255 at column 119. The bands start
        // at column 30, which leaves out the left end where the radius is smallest.
        p.mask = maskOf(120, 60, [](int x, int) { return x * 255 / 119; });
        const CDIBRef ramp = filter.Apply(src, &p);
        ASSERT_FALSE(ramp.IsEmpty());
        // More than a picture can give, as the largest step squared is 255 x 255 = 65025, so the
        // first band only sets the value for the next.
        double last = 1e9;
        for (int band = 1; band < 4; ++band) {
            const double r = roughness(ramp, band * 30, band * 30 + 30, 5, 55);
            EXPECT_LT(r, last) << band;
            last = r;
        }
    }
}

TEST_F(VariableBlurTest, FailuresThreadsAndStops)
{
    const CDIBRef src = checker(90, 50, 24);
    CVariableBlur filter;
    CVariableBlurParams p;
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty()); // no mask, no settings
    p.mask = maskOf(89, 50, [](int, int) { return 255; });
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty()); // a mask of another size
    p.mask = maskOf(90, 50, [](int x, int y) { return (x * 7 + y * 3) % 256; });
    p.passes = 0;
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
    p.passes = 2;
    const auto [one, many] = onOneAndManyThreads([&] { return filter.Apply(src, &p); });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
    // A 64-bit picture too wide for the running sums.
    p.progressCallback = nullptr;
    // The callback is cleared, passes is still 2 and the mask has the picture's size, so none of
    // the refusals above can be what makes Apply come back empty.
    p.mask = maskOf(65536, 1, [](int, int) { return 1; });
    EXPECT_TRUE(filter.Apply(make(65536, 1, 64), &p).IsEmpty());
}

namespace {

// Detail settings with one brush whose mask covers the middle third.
void softenMiddle(CDevelopParams& settings, const CDIBRef& mask, int sharpness)
{
    // A reference, so the caller's settings are changed in place. The mask decides the area: 255
    // everywhere softens the whole picture, 0 everywhere softens nothing whatever the sharpness.
    pimage::CAdjustmentMaskSet& set = settings.m_detailBrushes;
    set.Active = 1;
    set.Items[0].Mask = mask;
    set.Items[0].Enabled = 1;
    set.Items[0].Active = 1;
    set.Items[0].Sharpness = sharpness;
}

} // namespace

TEST_F(VariableBlurTest, NegativeSharpnessBlursOnlyUnderTheDetailMask)
{
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef src = checker(120, 60, bpp);
        CDevelopParams settings;
        // Turns the picture-wide amount to 0, so the brush alone decides what happens.
        settings.m_pSharpening->Amount = 0;
        softenMiddle(settings, maskOf(120, 60, [](int x, int) { return x >= 40 && x < 80 ? 255 : 0; }), -60);
        CVariableBlur filter;
        CVariableBlurParams p;
        p.developParams = &settings;
        p.imageSize = {120, 60};
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty()) << filter.LastError().toStdString();
        EXPECT_TRUE(sameColumns(out, src, 0, 40, 0, 60));
        EXPECT_TRUE(sameColumns(out, src, 80, 120, 0, 60));
        EXPECT_LT(roughness(out, 45, 75, 0, 60), 0.2 * roughness(src, 45, 75, 0, 60));
        if (bpp == 64) {
            for (int y = 0; y < 60; ++y)
                ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * 60 + 3], 65535);
        }
        // Stronger softening blurs more (radius 3 against 1.5), positive
        // sharpness does nothing here.
        settings.m_detailBrushes.Items[0].Sharpness = -15;
        // p points at settings, so each new Sharpness takes effect at the next Apply without
        // touching p.
        const CDIBRef strong = filter.Apply(src, &p);
        settings.m_detailBrushes.Items[0].Sharpness = -7;
        const CDIBRef weak = filter.Apply(src, &p);
        EXPECT_GT(roughness(weak, 50, 70, 0, 60), roughness(strong, 50, 70, 0, 60));
        settings.m_detailBrushes.Items[0].Sharpness = 50;
        p.passes = 1;
        EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
    }
    // 8-bit grey comes back as 8-bit grey.
    const CDIBRef grey = checker(60, 30, 8);
    CDevelopParams settings;
    softenMiddle(settings, maskOf(60, 30, [](int, int) { return 255; }), -80);
    CVariableBlur filter;
    CVariableBlurParams p;
    p.developParams = &settings;
    p.imageSize = {60, 30};
    const CDIBRef out = filter.Apply(grey, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), grey->GetPixelFormat());
    EXPECT_LT(roughness(out, 5, 55, 5, 25), 0.2 * roughness(grey, 5, 55, 5, 25));
}

TEST_F(VariableBlurTest, AnOutputRegionPastTheRightEdgeReadsOnlyTheSource)
{
    const CDIBRef src = checker(100, 40, 24);
    CDevelopParams settings;
    softenMiddle(settings, maskOf(100, 40, [](int, int) { return 0; }), -60);
    settings.detailBrushActive = 1;
    // Output column 0 is source column 90, so output columns 0 to 9 have source pixels behind them
    // and columns 10 to 39 lie past the edge. Reading all 40 columns from a source row would run
    // beyond its 100.
    settings.detailDestinationRegion = {90, 0, 130, 40}; // 30 columns past the source
    CVariableBlur filter;
    CVariableBlurParams p;
    p.developParams = &settings;
    p.regionRect = {0, 0, 100, 40};
    p.imageSize = {100, 40};
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 40);
    // Nothing asks for a blur: the ten columns the source has come through.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(std::memcmp(out->GetRow(y), src->GetRow(y) + 3 * 90, 30), 0) << y;
}

namespace {

// The mask-image blur written plainly: each pass blurs the rows, then the
// columns of that result, every pixel by the box mean of radius R blended
// towards the box of R - 1, windows cut at the picture's edges, means as
// whole numbers; R and the blend from the mask value's share of the pass
// radius.  Samples are 8 or 16 bits, `colours` of `channels` blurred.
std::vector<std::uint32_t> plainMaskBlur(std::vector<std::uint32_t> px, int w, int h, int channels, int colours,
                                         std::uint32_t top, const std::vector<std::uint8_t>& mask, float maxRadius,
                                         int passes)
{
    // The passes share 0.7 of the radius equally, and mask value 255 gets the whole of step. With
    // radius 30, 2 passes and mask value 90, step is 10.5 and fraction 3.71, so R is 4 and t is
    // 0.29.
    const float step = maxRadius * 0.7f / float(passes);
    auto pass = [&](bool across) {
        // A copy, because px is overwritten while its old values are still needed; reading px
        // would feed blurred pixels into later windows.
        const std::vector<std::uint32_t> in = px;
        const int n = across ? w : h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float fraction = float(mask[std::size_t(y * w + x)]) * step * 0.003921569f;
                const int R = int(std::ceil(fraction));
                // A fraction of 0 keeps the pixel as it is, though neighbours may still average it
                // into theirs.
                if (R < 1)
                    continue;
                // t is the weight of the smaller box. At R 1 that box is the pixel itself, so a
                // faint mask value changes little; at a whole fraction t is 0 and the larger box
                // counts alone.
                const float t = float(R) - fraction;
                const int i = across ? x : y;
                auto mean = [&](int lo, int hi, int c) {
                    // A cut window is divided by the pixels left in it: at i 0 with R 4 it covers
                    // 0 to 4 and the divisor is 5. The centre pixel is always inside, so the
                    // divisor cannot be 0.
                    lo = std::max(lo, 0), hi = std::min(hi, n - 1);
                    std::uint64_t sum = 0;
                    for (int k = lo; k <= hi; ++k)
                        sum += in[std::size_t(((across ? y : k) * w + (across ? k : x)) * channels + c)];
                    return float(sum / std::uint64_t(hi - lo + 1));
                };
                std::uint32_t* o = px.data() + std::size_t((y * w + x) * channels);
                for (int c = 0; c < colours; ++c) {
                    const float a1 = mean(i - R, i + R, c), a2 = mean(i - R + 1, i + R - 1, c);
                    // Results are compared for equality, so the form of the blend and the
                    // truncation matter; a1 * (1 - t) + a2 * t could round differently. The
                    // maximum comes before the cast, as converting a float of -1 or less to
                    // unsigned is undefined.
                    o[c] = std::min(std::uint32_t(std::max(0.0f, (a2 - a1) * t + a1)), top);
                }
                // Alpha is not averaged but set to opaque in the pixels the mask blurs.
                if (channels == 4)
                    o[3] = 65535;
            }
    };
    for (int k = 0; k < passes; ++k) {
        // The column pass reads what the row pass wrote, truncated means included, so swapping the
        // two could give other numbers.
        pass(true);
        pass(false);
    }
    return px;
}

} // namespace

// Runs of one mask value go across the picture together where their
// windows lie inside it, pixels near the edges one by one: both give the
// plain blur's pixels, for a flat mask, steps of a few values, a ramp and a
// mask of scattered values, grey 8 bits, 24 and 64 bits, windows
// within the picture and taller than it.
TEST_F(VariableBlurTest, MaskImageBlurGivesThePlainBoxMeans)
{
    const int w = 97, h = 61;
    const std::function<int(int, int)> masks[] = {
        [](int, int) { return 255; },
        [](int x, int y) { return x < 40 ? 0 : y < 30 ? 255 : 120; },
        [](int x, int) { return x * 255 / 96; },
        [](int x, int y) { return (x * 37 + y * 11) % 7 == 0 ? 200 : 90; },
    };
    for (const int bpp : {8, 24, 64}) {
        const bool wide = bpp == 16 || bpp == 64;
        const int channels = bpp == 64 ? 4 : bpp == 24 ? 3 : 1, colours = std::min(channels, 3);
        CDIBRef src = bpp == 8 ? make(w, h, 8, false, 256) : make(w, h, bpp, bpp == 16);
        std::vector<std::uint32_t> plain(std::size_t(w * h * channels));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    // The 71 sets the colour channels apart, so mixing them up would show. At x 1,
                    // y 2, channel 1 gets 13 + 58 + 71 = 142, which is 36494 in 16 bits.
                    const std::uint32_t v = c == 3 ? 65535 : std::uint32_t((x * 13 + y * 29 + c * 71) % 251);
                    const std::uint32_t s = wide && c < 3 ? v * 257 : v;
                    plain[std::size_t((y * w + x) * channels + c)] = s;
                    if (wide)
                        reinterpret_cast<std::uint16_t*>(src->GetRow(y))[channels * x + c] = std::uint16_t(s);
                    else
                        src->GetRow(y)[channels * x + c] = std::uint8_t(s);
                }
        // The larger radius reaches past the picture's height.
        for (const float radius : {30.0f, 200.0f})
        for (std::size_t k = 0; k < std::size(masks); ++k) {
            CVariableBlurParams p;
            p.maxRadius = radius;
            p.mask = maskOf(w, h, masks[k]);
            std::vector<std::uint8_t> mask(std::size_t(w * h));
            // Copied row by row, as the image may pad its rows while plainMaskBlur finds a mask
            // value at y * w + x.
            for (int y = 0; y < h; ++y)
                std::memcpy(mask.data() + std::size_t(y * w), p.mask->GetRow(y), std::size_t(w));
            CVariableBlur filter;
            const CDIBRef out = filter.Apply(src, &p);
            ASSERT_FALSE(out.IsEmpty());
            const std::vector<std::uint32_t> want = plainMaskBlur(plain, w, h, channels, colours, wide ? 65535 : 255,
                                                                  mask, p.maxRadius, p.passes);
            // Mismatches are counted, alpha included, so a failure prints one line for a depth,
            // mask and radius instead of one for each sample. There is no tolerance.
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < channels; ++c) {
                        const std::uint32_t got =
                            wide ? reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[channels * x + c]
                                 : out->GetRow(y)[channels * x + c];
                        wrong += got != want[std::size_t((y * w + x) * channels + c)];
                    }
            EXPECT_EQ(wrong, 0) << bpp << " bits, mask " << k << ", radius " << radius;
        }
    }
}
