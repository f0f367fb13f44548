#include "FilterTestSupport.h"
#include "pimage/AreaResample.h"
#include "pimage/CResample.h"
#include "pimage/ClassicFilterParams.h"
#include "platform/Trace.h"

#include <omp.h>

#include <cstring>
#include <vector>

using namespace pimage;

namespace {

class ResampleTest : public FilterTest {
protected:
    CDIBRef resample(const CDIBRef& image, int w, int h, int method, float sharpness = 0.5f, int guard = 0)
    {
        CResample filter;
        CResampleParams params;
        params.width = w;
        params.height = h;
        params.method = method;
        params.areaFactor = sharpness;
        params.areaOption = guard;
        return filter.Apply(image, &params);
    }

    // A 24-bit image whose every row holds the given blue, green and red per
    // column.
    CDIBRef columns24(const std::vector<int>& values, int h)
    {
        CDIBRef d = make(int(values.size()), h, 24);
        for (int y = 0; y < h; ++y)
            for (std::size_t x = 0; x < values.size(); ++x)
                std::memset(d->GetRow(y) + 3 * x, values[x], 3);
        return d;
    }

    CDIBRef fill(CDIBRef d, int byte)
    {
        for (int y = 0; y < d->GetHeight(); ++y)
            std::memset(d->GetRow(y), byte, std::size_t(d->GetStride()));
        return d;
    }

    static bool allBytes(const CDIBRef& d, int byte)
    {
        const std::size_t bytes = std::size_t((d->GetWidth() * d->GetBitCount() + 7) / 8);
        for (int y = 0; y < d->GetHeight(); ++y)
            for (std::size_t i = 0; i < bytes; ++i)
                if (d->GetRow(y)[i] != byte)
                    return false;
        return true;
    }
};

// Columns alternating between 100 and 200.
std::vector<int> stripes(std::size_t count)
{
    std::vector<int> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = i % 2 ? 200 : 100;
    return values;
}

std::vector<QString> traced;
void keepTrace(const QString& line)
{
    traced.push_back(line);
}

// ---------------------------------------------------------------- filtered road

TEST_F(ResampleTest, IdenticalPixelsKeepTheirValueUnderEveryKernel)
{
    struct Case { int bpp; bool grey16; };
    const Case depths[] = {{8, false}, {16, true}, {24, false}, {32, false}, {64, false}};
    for (const Case& c : depths)
        for (int method = Box; method <= Mitchell; ++method)
            for (QSize target : {QSize(29, 7), QSize(5, 3), QSize(61, 40)}) {
                CDIBRef flat = fill(make(17, 13, c.bpp, c.grey16), 0xA7);
                CDIBRef out = resample(flat, target.width(), target.height(), method);
                ASSERT_FALSE(out.IsEmpty()) << c.bpp << " method " << method;
                EXPECT_EQ(out->GetBitCount(), c.bpp);
                EXPECT_TRUE(allBytes(out, 0xA7)) << c.bpp << " method " << method << " to " << target.width();
            }
}

TEST_F(ResampleTest, EnlargingWithTheTriangleReflectsAtTheEdge)
{
    // Destination 0 lies at -0.25: 3/4 of pixel 0 and, reflected from -1,
    // 1/4 of pixel 1.  Colour bytes take the floor, alpha rounds.
    CDIBRef image = make(4, 4, 32);
    for (int y = 0; y < 4; ++y) {
        std::uint8_t* row = image->GetRow(y);
        const std::uint8_t px[4][4] = {{201, 201, 201, 201}, {100, 100, 100, 100}, {0, 0, 0, 255}, {0, 0, 0, 255}};
        std::memcpy(row, px, 16);
    }
    CDIBRef out = resample(image, 8, 4, Triangle);
    ASSERT_FALSE(out.IsEmpty());
    const std::uint8_t* row = out->GetRow(2);
    EXPECT_EQ(row[0], 175) << "49152 * 201 + 16384 * 100 is 175.75 pixels' worth";
    EXPECT_EQ(row[3], 176) << "the alpha byte rounds its sum / 65535";
}

TEST_F(ResampleTest, HalvingCentresOnEveryOtherPixelWithoutShift)
{
    CDIBRef image = columns24({10, 20, 30, 40, 50, 60, 70, 80}, 2);
    CDIBRef out = resample(image, 4, 2, Box);
    ASSERT_FALSE(out.IsEmpty());
    const int expected[] = {15, 25, 45, 65}; // output i is the mean of 2i - 1 and 2i
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out->GetRow(0)[3 * x], expected[x]) << x;
}

TEST_F(ResampleTest, TargetsNarrowerThanTheKernelUseTheBox)
{
    CDIBRef image = noise(16, 16, 24);
    struct Case { int method, width; };
    for (const Case c : {Case{BSpline, 1}, Case{Lanczos3, 2}, Case{Mitchell, 1}, Case{42, 2}}) {
        const int method = c.method;
        CDIBRef wide = resample(image, c.width, 16, method);
        CDIBRef box = resample(image, c.width, 16, Box);
        ASSERT_FALSE(wide.IsEmpty());
        EXPECT_TRUE(samePixels(wide, box)) << method;
    }
    EXPECT_FALSE(samePixels(resample(image, 4, 16, Lanczos3), resample(image, 4, 16, Box)));
}

TEST_F(ResampleTest, KernelsHaveTheirShapeAndReach)
{
    struct Case { int method; double x; double value; double support; };
    const Case cases[] = {
        {Box, 0.5, 1.0, 0.5}, {Box, -0.5, 0.0, 0.5}, {Triangle, 0.25, 0.75, 1.0}, {Hermite, 0.5, 0.5, 1.0},
        {Bell, 0.0, 0.75, 1.5}, {Bell, 1.0, 0.125, 1.5}, {BSpline, 0.0, 2.0 / 3.0, 2.0}, {BSpline, 1.0, 1.0 / 6.0, 2.0},
        {Lanczos3, 0.0, 1.0, 3.0}, {Lanczos3, 1.0, 0.0, 3.0}, {Mitchell, 0.0, 8.0 / 9.0, 2.0},
        {Mitchell, 1.0, 1.0 / 18.0, 2.0}, {99, 3.0, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        const ResampleKernel k = ResampleKernelFor(c.method);
        EXPECT_NEAR(k.weight(c.x), c.value, 1e-12) << c.method << " at " << c.x;
        EXPECT_EQ(k.support, c.support) << c.method;
    }
}

TEST_F(ResampleTest, StrongReductionsKeepTheBrightness)
{
    // 20000 box taps of 1/20000 each: rounding every weight alone would
    // lose a tenth of the sum.
    CDIBRef out = resample(columns24(stripes(60000), 2), 3, 2, Box);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 3; ++x)
        EXPECT_NEAR(out->GetRow(1)[3 * x], 150, 1) << x;
}

TEST_F(ResampleTest, OnePixelImagesAndTargets)
{
    CDIBRef dot = fill(make(1, 1, 24), 90);
    CDIBRef big = resample(dot, 9, 7, Lanczos3);
    ASSERT_FALSE(big.IsEmpty());
    EXPECT_TRUE(allBytes(big, 90)) << "every tap of a one-pixel axis is that pixel";
    CDIBRef image = columns24({0, 255, 0, 255, 0}, 5);
    CDIBRef one = resample(image, 1, 1, Lanczos3);
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_EQ(one->GetSize(), QSize(1, 1));
}

TEST_F(ResampleTest, RefusedSizesGiveNoImage)
{
    CDIBRef image = noise(8, 8, 24);
    EXPECT_TRUE(resample(image, 0, 5, Lanczos3).IsEmpty());
    EXPECT_TRUE(resample(image, -3, 5, Lanczos3).IsEmpty());
    const int before = factory->RegistrationCount();
    EXPECT_TRUE(resample(image, 40000, 20000, Lanczos3).IsEmpty()) << "beyond 2 GB of pixels";
    EXPECT_EQ(factory->RegistrationCount(), before);
}

TEST_F(ResampleTest, ACancelAtTheFirstReportGivesNoImage)
{
    auto stop = [](void* calls, std::uint32_t, std::uint32_t) {
        ++*static_cast<int*>(calls);
        return 0;
    };
    struct Case { int bpp; int method; int w, h; };
    const Case cases[] = {{24, Lanczos3, 40, 30}, {8, NearestGrey, 40, 30}, {24, Area, 40, 30}, {24, Area, 9, 9}};
    for (const Case& c : cases) {
        CResample filter;
        CResampleParams params;
        params.width = c.w;
        params.height = c.h;
        params.method = c.method;
        int calls = 0;
        params.progressCallback = stop;
        params.progressContext = &calls;
        EXPECT_TRUE(filter.Apply(noise(20, 20, c.bpp), &params).IsEmpty()) << c.method;
        EXPECT_GE(calls, 1) << c.method;
    }
}

TEST_F(ResampleTest, FilteredProgressRunsThroughTheRange)
{
    omp_set_num_threads(1);
    std::vector<std::uint32_t> seen;
    CResample filter;
    CResampleParams params;
    params.width = 50;
    params.height = 20;
    params.progressStart = 0.5;
    params.progressEnd = 1.0;
    params.progressContext = &seen;
    params.progressCallback = [](void* c, std::uint32_t v, std::uint32_t total) {
        EXPECT_EQ(total, 100u);
        static_cast<std::vector<std::uint32_t>*>(c)->push_back(v);
        return 1;
    };
    ASSERT_FALSE(filter.Apply(noise(30, 300, 24), &params).IsEmpty());
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front(), 50u);
    EXPECT_EQ(seen.back(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// The second size is large enough for the workers to share the rows.
TEST_F(ResampleTest, BandsWriteOnlyTheirRows)
{
    struct Size {
        int w, h, outW, outH;
    };
    for (const Size& z : {Size{20, 30, 25, 16}, Size{400, 300, 250, 160}}) {
        CDIBRef image = noise(z.w, z.h, 24);
        CDIBRef whole = resample(image, z.outW, z.outH, Lanczos3);
        CDIBRef shared = fill(make(z.outW, z.outH, 24), 0);
        const int half = z.outH / 2;
        for (int top : {0, half}) {
            CResample filter;
            CResampleParams params;
            params.width = z.outW;
            params.height = z.outH;
            params.destination = shared;
            params.bandFirstRow = top;
            params.bandEndRow = top + half;
            params.convertFormat = 0;
            ASSERT_FALSE(filter.Apply(image, &params).IsEmpty());
            if (top == 0) {
                for (int y = half; y < z.outH; ++y)
                    EXPECT_EQ(shared->GetRow(y)[5], 0) << "row " << y << " belongs to the other band";
            }
        }
        EXPECT_TRUE(samePixels(whole, shared)) << "two bands make the whole, " << z.w << " x " << z.h;
    }
}

// One worker filters source rows in its own ring as the rows need them;
// several filter every row once beforehand (bytes) or in rings of their own
// runs (wider samples): the image must not depend on which.  Sizes large
// enough for the workers to share the rows, a reduction and an enlargement,
// an odd height so the last group of eight rows is short.
TEST_F(ResampleTest, EveryWorkerCountGivesTheSameImage)
{
    struct Case {
        int bits;
        bool grey16;
        int w, h;
    };
    const Case cases[] = {{24, false, 400, 251}, {8, false, 420, 203}, {32, false, 400, 219},
                          {16, true, 410, 201},  {64, false, 400, 201}, {4, false, 400, 203}};
    for (const Case& c : cases)
        for (int method : {Lanczos3, Triangle})
            for (auto [w, h] : {std::pair{c.w / 2 + 3, c.h / 2 - 1}, std::pair{c.w * 2 - 5, c.h * 2 + 7}}) {
                const CDIBRef image = noise(c.w, c.h, c.bits, 7, c.grey16);
                omp_set_num_threads(1);
                const CDIBRef one = resample(image, w, h, method);
                for (int threads : {3, omp_get_num_procs()}) {
                    omp_set_num_threads(threads);
                    const CDIBRef many = resample(image, w, h, method);
                    ASSERT_FALSE(one.IsEmpty());
                    ASSERT_FALSE(many.IsEmpty());
                    EXPECT_TRUE(samePixels(one, many)) << c.bits << " bits, method " << method << ", " << w << " x "
                                                       << h << ", " << threads << " workers";
                }
                omp_set_num_threads(omp_get_num_procs());
            }
}

// ---------------------------------------------------------------- other roads

TEST_F(ResampleTest, NearestGreyRoundsHalfToEven)
{
    CDIBRef grey = factory->GetGreyDIB(4, 1);
    for (int x = 0; x < 4; ++x)
        grey->GetRow(0)[x] = std::uint8_t(x);
    CDIBRef out = resample(grey, 12, 1, NearestGrey);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), PF_GREY8);
    const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(out->GetRow(0)[x], expected[x]) << x;
    EXPECT_FALSE(samePixels(resample(grey, 12, 1, Lanczos3), out)) << "method 8 only";
}

TEST_F(ResampleTest, HighQualityCubicRunsOnTheRenderLayerForAlphaImagesOnly)
{
    traced.clear();
    platform::setTraceSink(keepTrace);
    CDIBRef colour = noise(12, 10, 24);
    EXPECT_TRUE(samePixels(resample(colour, 30, 20, HighQualityCubic), resample(colour, 30, 20, Lanczos3)));
    CDIBRef alpha = noise(12, 10, 32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            alpha->GetRow(y)[4 * x + 3] = 255;
    CDIBRef cubic = resample(alpha, 30, 20, HighQualityCubic);
    ASSERT_FALSE(cubic.IsEmpty());
    EXPECT_EQ(cubic->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(cubic->GetSize(), QSize(30, 20));
    EXPECT_FALSE(samePixels(cubic, resample(alpha, 30, 20, Lanczos3)));
    CDIBRef wide = resample(fill(make(6, 6, 64), 0x80), 9, 9, HighQualityCubic);
    ASSERT_FALSE(wide.IsEmpty());
    EXPECT_EQ(wide->GetPixelFormat(), PF_RGBA64);
    platform::setTraceSink(nullptr);
    EXPECT_TRUE(traced.empty()) << traced.front().toStdString();
}

TEST_F(ResampleTest, SmallAreaTargetsAndSourcesAreFiltered)
{
    CDIBRef image = noise(20, 20, 24);
    EXPECT_TRUE(samePixels(resample(image, 4, 4, Area), resample(image, 4, 4, Lanczos3)));
    CDIBRef small = noise(5, 6, 24);
    EXPECT_TRUE(samePixels(resample(small, 30, 30, Area), resample(small, 30, 30, Lanczos3)))
        << "a source below 8 pixels has no 5 x 5 neighbourhoods";
}

// ---------------------------------------------------------------- area road

TEST_F(ResampleTest, AreaRefusesAnUnchangedSizeAndConvertsAlphaImages)
{
    EXPECT_TRUE(resample(noise(100, 100, 24), 100, 100, Area).IsEmpty());
    CDIBRef alpha = fill(make(20, 20, 32), 0x60);
    CDIBRef out = resample(alpha, 30, 30, Area);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32) << "back in the source's format";
    EXPECT_EQ(out->GetRow(15)[3], 0x60) << "the alpha plane resampled on its own";
}

TEST_F(ResampleTest, AreaKeepsFlatImagesFlat)
{
    for (QSize target : {QSize(60, 100), QSize(40, 40), QSize(130, 120), QSize(100, 180)}) {
        CDIBRef out = resample(fill(make(100, 100, 24), 0x71), target.width(), target.height(), Area, 1.0f);
        ASSERT_FALSE(out.IsEmpty()) << target.width();
        EXPECT_TRUE(allBytes(out, 0x71)) << target.width() << " x " << target.height();
    }
    CDIBRef wide = resample(fill(make(30, 30, 64), 0x71), 45, 45, Area, 1.0f);
    ASSERT_FALSE(wide.IsEmpty());
    const std::uint16_t* px = reinterpret_cast<const std::uint16_t*>(wide->GetRow(20));
    EXPECT_NEAR(px[0], 0x7171, 1);
}

// A vertical step from lo to hi in the middle of a 24-bit image.
CDIBRef stepImage(CDIBRef d, int lo, int hi)
{
    for (int y = 0; y < d->GetHeight(); ++y)
        for (int x = 0; x < d->GetWidth(); ++x)
            std::memset(d->GetRow(y) + 3 * x, x < d->GetWidth() / 2 ? lo : hi, 3);
    return d;
}

TEST_F(ResampleTest, AreaSharpnessRunsFromBSplineToCatmullRom)
{
    // Shrinking a little (cubic mode, no edge pass): the B-spline stays
    // inside the step's range, Catmull-Rom overshoots it.
    auto range = [&](float sharpness) {
        CDIBRef out = resample(stepImage(make(24, 24, 24), 50, 200), 17, 18, Area, sharpness);
        int lo = 255, hi = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 17; ++x) {
                lo = std::min<int>(lo, out->GetRow(y)[3 * x]);
                hi = std::max<int>(hi, out->GetRow(y)[3 * x]);
            }
        return std::pair(lo, hi);
    };
    const auto smooth = range(0.0f);
    EXPECT_GE(smooth.first, 49);
    EXPECT_LE(smooth.second, 200);
    const auto sharp = range(1.5f);
    EXPECT_TRUE(sharp.first < 49 || sharp.second > 200) << sharp.first << " .. " << sharp.second;
}

TEST_F(ResampleTest, AreaEdgePassHoldsOvershootAtTheLocalMaximum)
{
    // A step from 20 to 230 between source columns 9 and 10, enlarged 2.5
    // times: destination columns 22 to 26 have both sides of the step in
    // the 3 x 3 centre of their neighbourhood.  Above the bright side they
    // are brought back; below the dark side they may stay.
    CDIBRef out = resample(stepImage(make(20, 20, 24), 20, 230), 50, 50, Area, 1.5f);
    ASSERT_FALSE(out.IsEmpty());
    int hi = 0, lo = 255;
    for (int y = 0; y < 50; ++y)
        for (int x = 22; x <= 26; ++x) {
            hi = std::max<int>(hi, out->GetRow(y)[3 * x]);
            lo = std::min<int>(lo, out->GetRow(y)[3 * x]);
        }
    EXPECT_LE(hi, 231) << "the cubic alone overshoots to 243";
    EXPECT_LT(lo, 20);
}

TEST_F(ResampleTest, AreaSkinGuardKeepsMildEdgesOnSkin)
{
    // A texture within 20 levels: edges for the plain threshold of 8, not
    // for the skin threshold of 24.  The same texture in grey is treated
    // alike with the guard on or off.
    auto texture = [&](const std::uint8_t base[3]) {
        CDIBRef d = make(16, 16, 24);
        std::mt19937 gen(5);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int offset = int(gen() % 21);
                for (int c = 0; c < 3; ++c)
                    d->GetRow(y)[3 * x + c] = std::uint8_t(base[c] + offset);
            }
        return d;
    };
    const std::uint8_t skinTone[3] = {140, 172, 224}, greyTone[3] = {100, 100, 100};
    CDIBRef skin = texture(skinTone), grey = texture(greyTone);
    CDIBRef guarded = resample(skin, 40, 40, Area, 0.5f, 1);
    EXPECT_FALSE(samePixels(guarded, resample(skin, 40, 40, Area, 0.5f, 0)));
    EXPECT_TRUE(samePixels(resample(grey, 40, 40, Area, 0.5f, 1), resample(grey, 40, 40, Area, 0.5f, 0)));
}

TEST_F(ResampleTest, StrongAreaReductionsAverageTheirWindow)
{
    CDIBRef out = resample(columns24(stripes(1000), 12), 40, 10, Area);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 1; x < 39; ++x)
        EXPECT_NEAR(out->GetRow(5)[3 * x], 150, 3) << x;
}

TEST(PythagoreanSum, IsCloseToTheHypotenuse)
{
    // Stopped early by design: within half a percent.
    EXPECT_NEAR(PythagoreanSum(3.0f, 4.0f), 5.0f, 0.025f);
    EXPECT_NEAR(PythagoreanSum(-5.0f, 12.0f), 13.0f, 0.065f);
    EXPECT_EQ(PythagoreanSum(0.005f, 0.002f), 0.002f) << "below 0.01 the smaller one";
    EXPECT_EQ(PythagoreanSum(7.0f, 0.0f), 7.0f);
}

// Runs in a fresh process, so that this is the process's first area resample.
TEST_F(ResampleTest, AFirstSharpnessOutsideTheCubicsRangeGivesNoImage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CDIBRef image = make(20, 20, 24);
            CDIBRef bad = resample(image, 30, 30, Area, 1.6f);
            CDIBRef good = resample(image, 30, 30, Area, 1.0f);
            CDIBRef later = resample(image, 30, 30, Area, 1.6f);
            std::exit(bad.IsEmpty() && !good.IsEmpty() && !later.IsEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
