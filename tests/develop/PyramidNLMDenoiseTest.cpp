/*
 * Tests noise reduction from its single passes up to the whole filter. The grey passes and the
 * median are compared with slow reference versions written from their definitions, which must
 * agree to the exact code. The whole filter is judged by measurement: clean() paints a known
 * picture, noisy() adds seeded noise, and rms(), stddev() and at() measure what is left in 0..255
 * units at any depth. Further tests cover progress and stopping, state kept between runs, debug
 * views, extreme settings and the Direct2D path, which needs its manager created first.
 */
#include "DevelopImageTest.h"

#include "develop/filters/CPyramidNLMDenoise.h"
#include "develop/filters/ColorDenoise.h"
#include "develop/filters/DenoiseEffects.h"
#include "develop/filters/PyramidNLMGrey.h"
#include "gfx/DeviceContext.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <omp.h>
#include <random>

using develop::CPyramidNLMDenoise;
using develop::DenoiseTableMode;
using pimage::CDIBRef;
using pimage::CPyramidNLMDenoiseParams;

namespace {

// Pictures are drawn in stored rows (row 0 the bottom); nothing here
// depends on the direction.
class DenoiseTest : public DevelopImageTest {
protected:
    CDIBRef grey8(int w, int h, int value)
    {
        CDIBRef d = factory->GetGreyDIB(w, h);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), value, std::size_t(w));
        return d;
    }
    // A smooth gradient with a vertical step edge and colour bars above it.
    CDIBRef clean(int w, int h, int bpp)
    {
        // The lower stored half is a grey ramp with a step at the middle column, and the upper
        // half holds four bars: red, green, blue and yellow.
        CDIBRef d = bpp == 8 ? factory->GetGreyDIB(w, h) : make(w, h, bpp, bpp == 16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // At width 96 the ramp goes from 60 to 89, jumps to 180 at column 48 and ends at
                // 209.
                int r = 60 + x * 60 / w + (x >= w / 2 ? 90 : 0), g = r, b = r;
                if (y >= h / 2) {
                    const int bar = x * 4 / w;
                    r = bar == 0 || bar == 3 ? 190 : 50;
                    g = bar == 1 || bar == 3 ? 180 : 60;
                    b = bar == 2 ? 200 : 70;
                }
                set(d, x, y, r * 257, g * 257, b * 257, 65535);
            }
        return d;
    }
    // Components come in as 16-bit values whatever the depth. Callers widen 8-bit levels by 257,
    // which the shift by 8 undoes exactly: 190 x 257 = 48830, and 48830 >> 8 = 190. Grey depths
    // store green, and 24-bit pictures drop alpha.
    static void set(const CDIBRef& d, int x, int y, int r, int g, int b, int a)
    {
        std::uint8_t* row = d->GetRow(y);
        switch (d->GetBitCount()) {
        case 8:
            row[x] = std::uint8_t(g >> 8);
            break;
        case 16:
            reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(g);
            break;
        case 24:
        case 32: {
            const int n = d->GetBitCount() / 8;
            row[n * x] = std::uint8_t(b >> 8);
            row[n * x + 1] = std::uint8_t(g >> 8);
            row[n * x + 2] = std::uint8_t(r >> 8);
            if (n == 4)
                row[n * x + 3] = std::uint8_t(a >> 8);
            break;
        }
        case 64: {
            auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
            p[0] = std::uint16_t(r);
            p[1] = std::uint16_t(g);
            p[2] = std::uint16_t(b);
            p[3] = std::uint16_t(a);
            break;
        }
        }
    }
    // Sample c (0 r, 1 g, 2 b, 3 a) in 0..255 units.
    static double at(const CDIBRef& d, int x, int y, int c)
    {
        const std::uint8_t* row = d->GetRow(y);
        switch (d->GetBitCount()) {
        case 8:
            return row[x];
        case 16:
            return reinterpret_cast<const std::uint16_t*>(row)[x] / 257.0;
        case 24:
        case 32: {
            const int n = d->GetBitCount() / 8;
            // Colour bytes are stored blue first, so 2 - c turns red, 0, into byte 2. Alpha may
            // only be asked of 32-bit pixels here, as a 24-bit pixel has no fourth byte.
            return row[n * x + (c == 3 ? 3 : 2 - c)];
        }
        default:
            return reinterpret_cast<const std::uint16_t*>(row)[4 * x + c] / 257.0;
        }
    }
    // Alpha is left out, so it does not enter the error measures.
    static int channels(const CDIBRef& d) { return d->GetBitCount() <= 16 ? 1 : 3; }
    CDIBRef noisy(const CDIBRef& cleanImage, double sigma, unsigned seed)
    {
        CDIBRef d = factory->CopyDIB(cleanImage);
        std::mt19937 gen(seed);
        // Sigma is a fraction of full scale: 8 / 255 gives a spread of 8 levels, or 2056 in 16-bit
        // units.
        std::normal_distribution<double> n(0.0, sigma * 65535.0);
        for (int y = 0; y < d->GetHeight(); ++y)
            for (int x = 0; x < d->GetWidth(); ++x) {
                // Three numbers are drawn for a grey pixel too, so a seed gives the green noise of
                // a colour picture and the noise of a grey one in the same sequence.
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = int(std::clamp(at(cleanImage, x, y, c) * 257.0 + n(gen), 0.0, 65535.0));
                // Grey pictures keep the green sample's noise.
                if (channels(d) == 1)
                    v[0] = v[2] = v[1];
                set(d, x, y, v[0], v[1], v[2], 65535);
            }
        return d;
    }
    static double rms(const CDIBRef& a, const CDIBRef& b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
    {
        // A negative x1 stands for the whole picture; otherwise the rectangle excludes its right
        // and upper ends.
        if (x1 < 0)
            x1 = a->GetWidth(), y1 = a->GetHeight();
        double s = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < channels(a); ++c, ++n)
                    s += std::pow(at(a, x, y, c) - at(b, x, y, c), 2);
        return std::sqrt(s / double(n));
    }
    static double stddev(const CDIBRef& a, int x0, int y0, int x1, int y1, int c)
    {
        double s = 0, q = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                s += at(a, x, y, c);
                q += at(a, x, y, c) * at(a, x, y, c);
            }
        // The subtraction can come out slightly below zero on a flat area through rounding, and
        // the root would then not be a number.
        return std::sqrt(std::max(0.0, q / n - (s / n) * (s / n)));
    }
    static CPyramidNLMDenoiseParams params(float luma, float color)
    {
        CPyramidNLMDenoiseParams p;
        p.luma = luma;
        p.color = color;
        return p;
    }
};

// Carries the position at which to stop and counts how often the filter reported.
struct DenoiseStopAt {
    std::uint32_t limit;
    int calls = 0;
};
int stopAt(void* context, std::uint32_t done, std::uint32_t)
{
    auto* s = static_cast<DenoiseStopAt*>(context);
    ++s->calls;
    // Zero asks the filter to stop, anything else lets it go on.
    return done >= s->limit ? 0 : 1;
}

} // namespace

// A 16 x 16 plane of 100 with one raised pixel, patch radius 1 and search
// radius 1 (displacements (0,-1) and (-1,0)): a patch pair holding the
// raised pixel at different places differs by 2 x 50^2 = 5000.
TEST_F(DenoiseTest, NLMPassCountsANeighbourOnlyBelowTheThreshold)
{
    // strength sets the threshold and amount the share of the mean that is blended in.
    struct Case {
        float strength, amount;
        int centre, beside; // expected raised pixel and its neighbour
    };
    // threshold = trunc(strength x 2040 x 9 + 0.5): 5001 matches all four
    // neighbours, (150 + 400 + 2) / 5 = 110 and (100 + 450 + 2) / 5 = 110;
    // exactly 5000 does not match, so nothing moves.
    const Case cases[] = {
        {5001.0f / 18360.0f, 1.0f, 110, 110},
        {5000.0f / 18360.0f, 1.0f, 150, 100},
        {5001.0f / 18360.0f, 0.5f, 131, 105}, // I + int((m - I) x 0.5 + 0.5), truncated to zero
    };
    // The two displacements credit both pixels of a pair, so a pixel gathers four neighbours
    // besides itself. At half amount the raised pixel moves by int(-40 x 0.5 + 0.5) = -19 to 131,
    // and its neighbour by int(10 x 0.5 + 0.5) = 5 to 105.
    for (const Case& c : cases) {
        CDIBRef plane = grey8(16, 16, 100);
        plane->GetRow(8)[8] = 150;
        ASSERT_TRUE(develop::NLMDenoiseGrey8(plane, c.strength, c.amount, 1.0f, 1, false, 1, false,
                                             DenoiseTableMode::Brightness, nullptr, nullptr, 0, 1));
        EXPECT_EQ(plane->GetRow(8)[8], c.centre) << c.strength;
        EXPECT_EQ(plane->GetRow(7)[8], c.beside) << c.strength;
        EXPECT_EQ(plane->GetRow(8)[9], c.beside) << c.strength;
        // A pixel far from the raised one averages equal values, (500 + 2) / 5, and must stay at
        // 100.
        EXPECT_EQ(plane->GetRow(2)[2], 100);
    }
}

TEST_F(DenoiseTest, BlendFactorTableFollowsLevelAndBrightness)
{
    // In both modes the level is scaled by 1.5 where the effect is strongest and by 0.6 where it
    // is weakest. Level 0.75 gives 1.125 and 0.45, level 0.5 gives 0.75 and 0.3. Brightness puts
    // the peak at black, the centred mode at the middle.
    float table[256];
    develop::FillDenoiseFactorTable(0.75f, DenoiseTableMode::Brightness, table);
    EXPECT_FLOAT_EQ(table[0], 1.0f); // 1.125 capped
    EXPECT_NEAR(table[255], 0.45f, 1e-6);
    develop::FillDenoiseFactorTable(0.5f, DenoiseTableMode::NeutralCentred, table);
    EXPECT_NEAR(table[127], 0.75f, 1e-3);
    EXPECT_NEAR(table[0], 0.3f, 1e-6);
    EXPECT_NEAR(table[255], 0.3f, 1e-6);
}

// The pass credits each matching pair to both pixels; with aggregation the
// patch core around a matching centre (radius t - 1), with a step only the
// centres on its grid.  A brute-force count from the definition must give
// the same plane, also on planes larger than the pass's working tiles and
// with odd sizes, where tile seams and plane edges meet.
TEST_F(DenoiseTest, NLMPassAgreesWithDirectEvaluation)
{
    // t is the patch radius, R the search radius and step the spacing of the grid of patch
    // centres.
    struct Case {
        int w, h, bits, t;
        bool aggregate;
        int step;
        float R, strength;
        int shifts; // displacements in the half disc
    };
    // A disc of radius 2 holds 13 whole-pixel points; without the centre and halved, that leaves 6
    // displacements. Radius 4 holds 49, which leaves 24.
    const Case cases[] = {
        {23, 17, 8, 2, true, 1, 2.5f, 0.02f, 10},  {1100, 150, 8, 2, true, 1, 4.0f, 0.02f, 24},
        {1030, 131, 16, 1, false, 1, 3.0f, 0.05f, 14}, {530, 70, 16, 3, true, 1, 2.0f, 0.04f, 6},
        {301, 90, 8, 2, true, 2, 2.0f, 0.03f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.bits << " bits, t " << c.t);
        const int w = c.w, h = c.h, t = c.t;
        // Squared 16-bit differences are divided by 256 before they are summed.
        const int shift = c.bits == 16 ? 8 : 0;
        const long maxValue = c.bits == 16 ? 65535 : 255;
        const long rowLimit = c.bits == 16 ? 0xFFFFFFFFL : 65535;
        // With patch radius 3 the credited window reaches 2 pixels from the centre; without
        // aggregation it is the centre alone.
        const int window = c.aggregate && t > 1 ? t - 1 : 0;
        std::mt19937 gen(7);
        CDIBRef plane = c.bits == 16 ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : grey8(w, h, 0);
        std::vector<long> I(std::size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Levels stay within 80..219, and the 16-bit version adds up to 256 below that
                // scale, at most 56539, so nothing clips. The ramp repeats after 40 columns, and
                // the random part makes some patches match and others not.
                const long v = 80 + (x * 3) % 120 + long(gen() % 21);
                I[std::size_t(y * w + x)] = c.bits == 16 ? v * 257 + long(gen() % 257) : v;
                if (c.bits == 16)
                    reinterpret_cast<std::uint16_t*>(plane->GetRow(y))[x] = std::uint16_t(I[std::size_t(y * w + x)]);
                else
                    plane->GetRow(y)[x] = std::uint8_t(v);
            }
        auto px = [&](int y, int x) { return I[std::size_t(y * w + x)]; };
        // The 16-bit constant is 2040 x 257. A 16-bit difference is 257 times the 8-bit one, and
        // its square divided by 256 is about 258 times as large, so a strength means nearly the
        // same at both depths.
        const double K = c.bits == 16 ? 524280.0 : 2040.0;
        // In the first case this is 0.02 x 2040 x 25, a threshold of 1020 for a 5 x 5 patch.
        const long threshold = long(std::trunc(double(c.strength) * K * double((2 * t + 1) * (2 * t + 1)) + 0.5));
        std::vector<long> sum(I.size()), cnt(I.size());
        int shifts = 0;
        const int Rc = int(std::ceil(c.R));
        // Walks half of the disc. A pair is credited to both of its pixels, so the opposite
        // displacement would count it a second time.
        for (int dy = -Rc; dy <= 0; ++dy)
            for (int dx = -Rc; dx <= Rc; ++dx) {
                if (!(dy < 0 || dx < 0) || std::sqrt(float(dx * dx + dy * dy)) > c.R)
                    continue;
                ++shifts;
                std::vector<int> match(I.size());
                for (int y = 0; y < h; y += 1)
                    for (int x = 0; x < w; ++x) {
                        // Centres off the grid are never compared and keep a match of zero.
                        if (y % c.step || x % c.step)
                            continue;
                        long d = 0;
                        // The patch itself is cut at the plane's edge, but its displaced partner
                        // is clamped to the nearest edge pixel, so a patch near a border is still
                        // compared.
                        for (int yy = std::max(0, y - t); yy <= std::min(h - 1, y + t); ++yy) {
                            long rowSum = 0; // each patch row saturates on its own
                            for (int xx = std::max(0, x - t); xx <= std::min(w - 1, x + t); ++xx) {
                                const long e =
                                    px(std::clamp(yy + dy, 0, h - 1), std::clamp(xx + dx, 0, w - 1)) - px(yy, xx);
                                rowSum += (e * e) >> shift;
                            }
                            // The cap is applied before the rows are added. Capping the finished
                            // sum instead would give another distance for patches with one very
                            // different row.
                            d += std::min(rowSum, rowLimit);
                        }
                        // The comparison is strict: a distance equal to the threshold is no match.
                        match[std::size_t(y * w + x)] = d < threshold;
                    }
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        if (!match[std::size_t(y * w + x)])
                            continue;
                        // Unlike the comparison above, crediting drops a pair when either pixel is
                        // outside the plane; clamping here would count edge pixels repeatedly.
                        for (int yy = y - window; yy <= y + window; ++yy)
                            for (int xx = x - window; xx <= x + window; ++xx) {
                                const int qy = yy + dy, qx = xx + dx;
                                if (yy < 0 || yy >= h || xx < 0 || xx >= w || qy < 0 || qy >= h || qx < 0
                                    || qx >= w)
                                    continue;
                                sum[std::size_t(yy * w + xx)] += px(qy, qx);
                                ++cnt[std::size_t(yy * w + xx)];
                                // The displaced pixel receives this one in return, which stands in
                                // for the half of the disc that is not walked.
                                sum[std::size_t(qy * w + qx)] += px(yy, xx);
                                ++cnt[std::size_t(qy * w + qx)];
                            }
                    }
            }
        // A wrong count would mean that the reference searches another disc than the case intends.
        EXPECT_EQ(shifts, c.shifts);
        float table[256];
        // Must use the same amount and mode as the pass below, since the reference blends through
        // this table.
        develop::FillDenoiseFactorTable(0.8f, DenoiseTableMode::Brightness, table);
        const bool ok =
            c.bits == 16
                ? develop::NLMDenoiseGrey16(plane, c.strength, 0.8f, c.R, t, c.aggregate, c.step, true,
                                            DenoiseTableMode::Brightness, nullptr, nullptr, 0, 1)
                : develop::NLMDenoiseGrey8(plane, c.strength, 0.8f, c.R, t, c.aggregate, c.step, true,
                                           DenoiseTableMode::Brightness, nullptr, nullptr, 0, 1);
        ASSERT_TRUE(ok);
        long moved = 0, wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t k = std::size_t(y * w + x);
                // The pixel itself is one of the n samples, so n is at least 1 and a pixel without
                // matches keeps its value.
                const long n = cnt[k] + 1;
                long m = (n / 2 + I[k] + sum[k]) / n;
                // The factor is looked up by the 8-bit level of the mean, not by that of the
                // original pixel.
                const float f = table[std::min(m, maxValue) >> shift];
                // A factor of exactly 1 takes the mean as it is. Otherwise the cast truncates
                // towards zero after 0.5 is added, so falls and rises round differently; the order
                // of these steps matters for exact agreement.
                if (f != 1.0f)
                    m = I[k] + long(double(m - I[k]) * double(f) + 0.5);
                m = std::clamp(m, 0L, maxValue);
                moved += m != I[k];
                const long got = c.bits == 16 ? reinterpret_cast<const std::uint16_t*>(plane->GetRow(y))[x]
                                              : plane->GetRow(y)[x];
                // Reports the first five differences and merely counts the rest, so a broken pass
                // does not flood the log.
                if (got != m && wrong++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << got << " for " << m;
            }
        EXPECT_EQ(wrong, 0);
        // At least an eighth of the pixels must change in the reference. If nothing matched, the
        // comparison would hold without testing the averaging.
        EXPECT_GT(moved, long(w) * h / 8);
    }
}

TEST_F(DenoiseTest, MultistageMedianRemovesAnIsolatedPixelAndKeepsAnEdge)
{
    CDIBRef img = grey8(12, 10, 50);
    for (int y = 0; y < 10; ++y)
        for (int x = 6; x < 12; ++x)
            img->GetRow(y)[x] = 200;
    // A lone bright pixel on the flat side, four columns from the edge, so that the two effects do
    // not meet.
    img->GetRow(4)[2] = 255;
    // Copied before the filter overwrites the image, so that the half blend starts from the same
    // input.
    CDIBRef copy = factory->CopyDIB(img);
    // In place (source and target the same image) and blended halfway.
    ASSERT_TRUE(develop::MultistageMedianFilter8(*img, *img, 1.0, nullptr, nullptr, 0, 1));
    EXPECT_EQ(img->GetRow(4)[2], 50);
    // The edge must stay exactly between columns 5 and 6 in every row, the border rows included.
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(img->GetRow(y)[5], 50);
        EXPECT_EQ(img->GetRow(y)[6], 200);
    }
    ASSERT_TRUE(develop::MultistageMedianFilter8(*copy, *copy, 0.5, nullptr, nullptr, 0, 1));
    // Works out to 153, halfway between 50 and 255 with rounding in 16-bit fixed point.
    EXPECT_EQ(copy->GetRow(4)[2], (50 * 32768 + 32768 * 255 + 32768) >> 16);
}

// The median of the four lines through each pixel (row, column, both
// diagonals, five samples each, clamped at the edges), taken from sorted
// values on random planes: the side columns and the inside agree.
TEST_F(DenoiseTest, MultistageMedianAgreesWithSortedLines)
{
    for (int bits : {8, 16}) {
        const int w = 37, h = 23;
        std::mt19937 gen(3);
        CDIBRef img = bits == 16 ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : grey8(w, h, 0);
        CDIBRef out = bits == 16 ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : grey8(w, h, 0);
        // One above the largest level, as the remainder below excludes it.
        const int top = bits == 16 ? 65536 : 256;
        auto get = [&](const CDIBRef& d, int x, int y) -> int {
            // Samples beyond an edge repeat the edge pixel.
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
            return bits == 16 ? reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[x] : d->GetRow(y)[x];
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = int(gen() % unsigned(top));
                if (bits == 16)
                    reinterpret_cast<std::uint16_t*>(img->GetRow(y))[x] = std::uint16_t(v);
                else
                    img->GetRow(y)[x] = std::uint8_t(v);
            }
        const double factor = 0.75;
        ASSERT_TRUE(bits == 16 ? develop::MultistageMedianFilter16(*img, *out, factor, nullptr, nullptr, 0, 1)
                               : develop::MultistageMedianFilter8(*img, *out, factor, nullptr, nullptr, 0, 1));
        // Takes its list by value, so sorting leaves the caller's samples alone. The lists have
        // three or five entries, which makes the middle one unique.
        auto med = [](std::vector<int> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const long f = 49152; // 0.75 x 65536
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<int> hz, vt, d1, d2;
                for (int k = -2; k <= 2; ++k) {
                    hz.push_back(get(img, x + k, y));
                    vt.push_back(get(img, x, y + k));
                    d1.push_back(get(img, x + k, y + k));
                    d2.push_back(get(img, x - k, y + k));
                }
                const int c = get(img, x, y);
                // The centre enters at each stage: with the row and column medians, with the two
                // diagonal medians, and then with both results. A line or edge through the pixel
                // can thus hold its value, where a plain median would take it away.
                const int m = med({c, med({c, med(hz), med(vt)}), med({c, med(d1), med(d2)})});
                // Blends three quarters of the median with one quarter of the centre: a median of
                // 60 and a centre of 100 give 70.
                ASSERT_EQ(get(out, x, y), int((m * f + (65536 - f) * c + 32768) >> 16))
                    << bits << " bits at " << x << "," << y;
            }
    }
}

// Seeded noise on the known picture, in every format the filter takes.
TEST_F(DenoiseTest, NoiseFallsWhileTheEdgeStays)
{
    for (int bpp : {8, 16, 24, 32, 64})
        for (double sigma : {8.0 / 255.0, 20.0 / 255.0}) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, sigma " << sigma * 255);
            const CDIBRef cleanImage = clean(96, 64, bpp);
            // The fixed seed makes the noise, and so the measured limits, the same on repeated
            // runs.
            const CDIBRef input = noisy(cleanImage, sigma, 11);
            CPyramidNLMDenoise filter;
            CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
            const CDIBRef out = filter.Apply(input, &p);
            ASSERT_FALSE(out.IsEmpty());
            ASSERT_EQ(out->GetPixelFormat(), input->GetPixelFormat());
            // Away from the step and the bar borders the error halves; over
            // the whole picture (colour borders ring a little) it still falls.
            EXPECT_LT(rms(out, cleanImage), rms(input, cleanImage));
            EXPECT_LE(rms(out, cleanImage, 4, 4, 44, 28), rms(input, cleanImage, 4, 4, 44, 28) / 2);
            // The rectangles keep four columns from the step at 48 and four rows from the bars
            // that begin at row 32.
            EXPECT_LE(rms(out, cleanImage, 52, 4, 92, 28), rms(input, cleanImage, 52, 4, 92, 28) / 2);
            // Flat patch in the left half of the gradient (nearly flat).
            EXPECT_LE(stddev(out, 4, 4, 20, 28, 1) * 3, stddev(input, 4, 4, 20, 28, 1));
            // The step at the middle column stays sharp: the columns two away
            // on either side keep most of the step.
            double left = 0, right = 0;
            // Without noise these columns are 88 and 181. The sum runs over 20 rows, so of a mean
            // step of 93 more than 80 must remain.
            for (int y = 6; y < 26; ++y) {
                left += at(out, 46, y, 1);
                right += at(out, 50, y, 1);
            }
            EXPECT_GT((right - left) / 20, 80.0);
        }
}

TEST_F(DenoiseTest, ZeroAmountsLeaveTheirPlanesNoise)
{
    const CDIBRef cleanImage = clean(64, 48, 24);
    const CDIBRef input = noisy(cleanImage, 12.0 / 255.0, 5);
    auto chromaNoise = [&](const CDIBRef& d) {
        // Spread of R - G on the grey gradient rows: colour noise only.
        double s = 0, q = 0;
        int n = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 28; ++x, ++n) {
                // Red equals green in this part of the clean picture, so the ramp cancels and what
                // varies is the noise.
                const double v = at(d, x, y, 0) - at(d, x, y, 1);
                s += v;
                q += v * v;
            }
        return std::sqrt(q / n - (s / n) * (s / n));
    };
    auto lumaNoise = [&](const CDIBRef& d) {
        double s = 0, q = 0;
        int n = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 28; ++x, ++n) {
                const double v = 0.2126 * at(d, x, y, 0) + 0.7152 * at(d, x, y, 1) + 0.0722 * at(d, x, y, 2);
                s += v;
                q += v * v;
            }
        return std::sqrt(q / n - (s / n) * (s / n));
    };
    CPyramidNLMDenoise a, b;
    // One amount is zero in each set, so a plane whose amount is zero must keep its noise while
    // the other plane is worked on.
    CPyramidNLMDenoiseParams onlyLuma = params(1.0f, 0.0f), onlyColour = params(0.0f, 1.0f);
    const CDIBRef lumaDone = a.Apply(input, &onlyLuma);
    const CDIBRef colourDone = b.Apply(input, &onlyColour);
    ASSERT_FALSE(lumaDone.IsEmpty());
    ASSERT_FALSE(colourDone.IsEmpty());
    EXPECT_GT(chromaNoise(lumaDone), 0.7 * chromaNoise(input));
    EXPECT_LT(chromaNoise(colourDone), 0.5 * chromaNoise(input));
    EXPECT_GT(lumaNoise(colourDone), 0.7 * lumaNoise(input));
    EXPECT_LT(lumaNoise(lumaDone), 0.5 * lumaNoise(input));
}

TEST_F(DenoiseTest, SameOutputForAnyThreadCount)
{
    for (int bpp : {8, 24, 64}) {
        const CDIBRef input = noisy(clean(150, 110, bpp), 15.0 / 255.0, 3);
        CDIBRef first;
        // The first result becomes the reference that the later thread counts are compared with,
        // sample for sample.
        for (int threads : {1, 2, 3, std::max(4, omp_get_num_procs())}) {
            omp_set_num_threads(threads);
            CPyramidNLMDenoise filter;
            CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
            // Switches the detail step on, so that it is covered by the comparison as well.
            p.preserveDetail = 0.3f;
            const CDIBRef out = filter.Apply(input, &p);
            ASSERT_FALSE(out.IsEmpty());
            if (first.IsEmpty())
                first = out;
            else
                EXPECT_TRUE(sameImage(first, out)) << bpp << " bpp, " << threads << " threads";
        }
        // The thread count outlives the test, so it is set back for those that follow.
        omp_set_num_threads(omp_get_num_procs());
    }
}

TEST_F(DenoiseTest, AStopEndsTheRunEmptyAndInsideItsRange)
{
    const CDIBRef input = noisy(clean(80, 60, 24), 10.0 / 255.0, 9);
    // The limits fall at different positions from the beginning to late in the run, so that
    // different stages meet the stop.
    for (std::uint32_t limit : {1u, 20u, 50u, 70u}) {
        CPyramidNLMDenoise filter;
        CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
        // Adds the detail step, which has to obey a stop too.
        p.preserveDetail = 0.4f;
        DenoiseStopAt stop{limit};
        p.progressCallback = stopAt;
        p.progressContext = &stop;
        EXPECT_TRUE(filter.Apply(input, &p).IsEmpty()) << limit;
        EXPECT_GT(stop.calls, 0);
    }
    // Without a stop every position lies in the run's range.
    struct Range {
        // Starts inverted, so the first report replaces both ends.
        std::uint32_t low = 1000, high = 0;
    } range;
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
    // Start and end are fractions of the whole: of a total of 100, the run may report 20 to 60.
    p.progressStart = 0.2;
    p.progressEnd = 0.6;
    p.progressContext = &range;
    p.progressCallback = [](void* c, std::uint32_t done, std::uint32_t total) {
        auto* r = static_cast<Range*>(c);
        // Reports with another total are not on the scale of the checks below and are left out.
        if (total == 100) {
            r->low = std::min(r->low, done);
            r->high = std::max(r->high, done);
        }
        return 1;
    };
    EXPECT_FALSE(filter.Apply(input, &p).IsEmpty());
    EXPECT_GE(range.low, 20u);
    EXPECT_LE(range.high, 60u);
    // Also requires positions near the end; a run that reported 20 throughout would meet the two
    // range checks alone.
    EXPECT_GE(range.high, 50u);
}

// A filter object run on a second picture of the same size gets that
// picture's colours, not chroma kept from the first run.
TEST_F(DenoiseTest, SecondPictureOnOneFilterKeepsItsOwnColours)
{
    CDIBRef red = make(48, 40, 24), blue = make(48, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            set(red, x, y, 200 * 257, 40 * 257, 40 * 257, 0);
            set(blue, x, y, 40 * 257, 40 * 257, 200 * 257, 0);
        }
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
    p.preserveDetail = 0.3f; // the inner detail pass takes the handed-over chroma
    ASSERT_FALSE(filter.Apply(red, &p).IsEmpty());
    // The first run leaves its chroma in the filter, the state that could leak into the next
    // picture.
    EXPECT_FALSE(filter.ChromaB().IsEmpty());
    const CDIBRef out = filter.Apply(blue, &p);
    ASSERT_FALSE(out.IsEmpty());
    // Chroma left over from the red picture would swap the two results, with red high and blue
    // low.
    EXPECT_NEAR(at(out, 20, 20, 2), 200, 3);
    EXPECT_NEAR(at(out, 20, 20, 0), 40, 3);
}

TEST_F(DenoiseTest, GreyAndAlphaComeBack)
{
    // A neutral grey gives no colour difference and comes back within the
    // dither; alpha is copied exactly in both widths.
    for (int bpp : {32, 64}) {
        CDIBRef img = make(40, 30, bpp);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                set(img, x, y, 128 * 257, 128 * 257, 128 * 257, ((x * 7 + y) & 255) * 257);
        CPyramidNLMDenoise filter;
        // With both amounts at zero, what remains is the conversion to luma and chroma and back,
        // so the colours may differ by hardly more than one level.
        CPyramidNLMDenoiseParams p = params(0.0f, 0.0f);
        const CDIBRef out = filter.Apply(img, &p);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The alpha pattern changes from pixel to pixel and wraps past 255, which would
                // reveal a shifted or constant alpha.
                ASSERT_EQ(at(out, x, y, 3), at(img, x, y, 3));
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(at(out, x, y, c), 128, 1.01);
            }
    }
    develop::CLumaChromaConverter conv;
    // The tables have to be built before a row is converted.
    conv.BuildTables();
    // 255 enters the decode table at code 65407.
    const std::uint8_t white[3] = {255, 255, 255};
    std::uint16_t Y, Cb, Cr;
    conv.RowToPlanes8(white, &Y, &Cb, &Cr, 1, 3);
    EXPECT_NEAR(Y, 65407, 1);
    // Chroma is stored around 32768, so a pixel without colour lands exactly there.
    EXPECT_EQ(Cb, 32768);
    EXPECT_EQ(Cr, 32768);
    // The dither table is the same for every converter.
    develop::CLumaChromaConverter other;
    other.BuildTables();
    EXPECT_EQ(conv.DitherTable(), other.DitherTable());
    EXPECT_EQ(conv.DitherTable().size(), 4093u);
}

TEST_F(DenoiseTest, DebugViewsShowNoiseOrMask)
{
    const CDIBRef cleanImage = clean(64, 48, 24);
    const CDIBRef input = noisy(cleanImage, 10.0 / 255.0, 2);
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
    // Makes the filter return its luma noise view instead of the denoised picture.
    p.engineOption1 = 1;
    const CDIBRef lumaView = filter.Apply(input, &p);
    ASSERT_FALSE(lumaView.IsEmpty());
    // Mid-grey with the finest detail: the picture's bars and gradient gone.
    double mean = 0;
    // Averages over the ramp and bars as well. The detail swings around mid-grey, so the mean must
    // stay near 128, while the spread below shows that the view is not blank.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            mean += at(lumaView, x, y, 1);
    EXPECT_NEAR(mean / (64 * 48), 128, 30);
    EXPECT_GT(stddev(lumaView, 4, 4, 28, 20, 1), 1.0);

    // The colour view: a flat luma with the finest chroma detail on it,
    // more of it when the colour noise is left in.
    p.engineOption1 = 0;
    p.engineOption2 = 1;
    auto colourView = [&](float colour) {
        CPyramidNLMDenoise f;
        // Copies the settings with the view flags already set, so only the colour amount differs
        // between the two calls.
        CPyramidNLMDenoiseParams q = p;
        q.color = colour;
        const CDIBRef v = f.Apply(input, &q);
        EXPECT_FALSE(v.IsEmpty());
        double luma = 0, spread = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 28; ++x) {
                luma += 0.2126 * at(v, x, y, 0) + 0.7152 * at(v, x, y, 1) + 0.0722 * at(v, x, y, 2);
                // Red and blue are equal in a neutral pixel, so their distance measures the chroma
                // drawn on the flat luma.
                spread += std::fabs(at(v, x, y, 0) - at(v, x, y, 2));
            }
        EXPECT_NEAR(luma / (16 * 24), 128, 30);
        return spread / (16 * 24);
    };
    EXPECT_GT(colourView(0.0f), 2 * colourView(1.0f));

    // Turns the colour view off before asking for the mask, so that one view is requested at a
    // time.
    p.engineOption2 = 0;
    p.engineOption3 = 1;
    p.preserveDetail = 0.3f;
    // The step lies at column 32 in the lower rows; the point (8, 36) is in the middle of the
    // first bar, far from any border.
    const CDIBRef maskView = filter.Apply(input, &p);
    ASSERT_FALSE(maskView.IsEmpty());
    EXPECT_EQ(maskView->GetPixelFormat(), input->GetPixelFormat());
    // Bright along the step edge, dark in the flat bar interiors.
    EXPECT_GT(at(maskView, 32, 12, 1), at(maskView, 8, 36, 1) + 40);
}

// 16-bit grey pictures blend their detail through a 16-bit mask too.
TEST_F(DenoiseTest, DetailPreservationRaisesEdgeContrast)
{
    for (int bpp : {24, 16, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef input = noisy(clean(96, 64, bpp), 8.0 / 255.0, 4);
        // The mean jump from column 47 to 48 over 24 rows, which is 91 in the clean picture.
        auto edge = [&](const CDIBRef& d) {
            double s = 0;
            for (int y = 4; y < 28; ++y)
                s += at(d, 48, y, 1) - at(d, 47, y, 1);
            return s / 24;
        };
        CPyramidNLMDenoise plain, kept;
        CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
        // Applies to both runs, so the detail settings alone separate them.
        p.lumaStrength = 2.0f;
        const CDIBRef without = plain.Apply(input, &p);
        // Changed only after the first run has finished, because both filters read the same
        // settings object.
        p.preserveDetail = 0.5f;
        p.preserveDetailThreshold = 0.9f;
        const CDIBRef with = kept.Apply(input, &p);
        ASSERT_FALSE(without.IsEmpty());
        ASSERT_FALSE(with.IsEmpty());
        EXPECT_EQ(with->GetPixelFormat(), input->GetPixelFormat());
        EXPECT_GT(edge(with), edge(without));
    }
}

TEST_F(DenoiseTest, CacheServesRepeatedRunsWithACopy)
{
    const CDIBRef input = noisy(clean(64, 48, 24), 10.0 / 255.0, 8);
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p = params(1.0f, 1.0f);
    p.useDetailCache = 1;
    const CDIBRef first = filter.Apply(input, &p);
    // Taken after the first run; a repeated call that is served from the cache must leave the
    // count unchanged.
    const int runs = filter.DenoiseRuns();
    const CDIBRef second = filter.Apply(input, &p);
    EXPECT_EQ(filter.DenoiseRuns(), runs);
    EXPECT_TRUE(sameImage(first, second));
    // The pixels are equal but the picture is another object, so a caller who changes one result
    // does not alter the other.
    EXPECT_NE(first.Get(), second.Get());
    // A changed amount no longer matches what is cached and has to start a new run.
    p.luma = 0.8f;
    filter.Apply(input, &p);
    EXPECT_GT(filter.DenoiseRuns(), runs);
}

TEST_F(DenoiseTest, DamagedSettingsAndTinyPicturesGiveDefinedResults)
{
    // The cases mix values that are not numbers, negative, huge and zero ones with tiny pictures,
    // where the smaller pyramid levels have hardly any pixels.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float luma, color, strength, scale, preserve, threshold;
    };
    const Case cases[] = {
        {nan, nan, nan, nan, nan, nan},   {-3, -3, -1, -1, -1, -1},     {1e6f, 1e6f, 1e6f, 1e6f, 5, 7},
        {1, 1, 1, 0, 0.5f, 0.5f},         {40, 0, 1, 1, 0.3f, 0.5f},
    };
    for (int bpp : {8, 16, 24, 64})
        for (QSize size : {QSize(1, 1), QSize(1, 9), QSize(9, 1), QSize(2, 2), QSize(30, 20)})
            for (const Case& c : cases) {
                const CDIBRef img = noisy(clean(size.width(), size.height(), bpp), 0.05, 1);
                CPyramidNLMDenoise filter;
                CPyramidNLMDenoiseParams p = params(c.luma, c.color);
                p.lumaStrength = c.strength;
                p.imageScale = c.scale;
                p.preserveDetail = c.preserve;
                p.preserveDetailThreshold = c.threshold;
                const CDIBRef out = filter.Apply(img, &p);
                // An empty result is accepted here; a result that does come back must have the
                // input's size and depth.
                if (!out.IsEmpty()) {
                    EXPECT_EQ(out->GetSize(), img->GetSize());
                    EXPECT_EQ(out->GetBitCount(), img->GetBitCount());
                }
            }
}

// With the render-layer flag the filter gives the denoise effect's output,
// the amounts handed over unmapped, whatever the detail and debug settings
// say; 64-bit pictures come back at 16 bits a channel.
TEST_F(DenoiseTest, GpuFlagGivesTheEffectsOutput)
{
    // The render layer has to exist before the filter is run with its flag, and it is taken down
    // after both depths.
    pimage::CreateDirect2DManager();
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef cleanImage = clean(48, 40, bpp);
        const CDIBRef input = noisy(cleanImage, 10.0 / 255.0, 6);
        CPyramidNLMDenoise cpu, gpu;
        CPyramidNLMDenoiseParams p = params(0.6f, 0.6f);
        const CDIBRef a = cpu.Apply(input, &p);
        p.useDirect2D = 1;
        // These settings would change the processor's own result, so equality with the bare effect
        // shows that they are ignored on this path.
        p.preserveDetail = 0.5f;
        p.engineOption1 = 1;
        const CDIBRef b = gpu.Apply(input, &p);
        ASSERT_FALSE(b.IsEmpty());
        EXPECT_EQ(b->GetBitCount(), bpp);
        const CDIBRef direct = pimage::RunD2DEffectOnDIB(
            nullptr, input, 48, 40, [](const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& in) {
                gfx::EffectPtr e;
                // The effect's class has to be registered with the factory before the context can
                // create it by its id.
                develop::CD2DEffectDenoise::Register(*wrapper->GetFactory());
                wrapper->GetDeviceContext()->CreateEffect(develop::CD2DEffectDenoise::kClassId, &e);
                const float size[2] = {48.0f, 40.0f};
                // The amounts go in as the 0.6 given to the filter, so any mapping inside the
                // filter would show as a difference.
                e->SetValue(0, 0.6f);
                e->SetValue(1, 0.6f);
                // The size is passed as raw bytes, two floats of four each.
                e->SetValue(2, size, 8);
                e->SetValue(3, 1.0f);
                e->SetInput(0, in, true);
                return e;
            });
        EXPECT_TRUE(sameImage(b, direct));
        // Differs from the processor's result, which shows that the flag really took the other
        // path.
        EXPECT_FALSE(sameImage(a, b));
        EXPECT_LT(rms(b, cleanImage), rms(input, cleanImage));
        EXPECT_EQ(gpu.GetFilterType(), 51);
        EXPECT_EQ(gpu.GetNameStringID(), 8159);
    }
    pimage::DestroyDirect2DManager();
}
