/*
 * Pins down the rules of the develop parameter classes and the numbers of the image services
 * tested beside them. The parameter tests clone an object, change one field and ask IsEqual, which
 * shows what is copied, what is shared and what a comparison ignores. The service tests feed tiny
 * grey pictures or short arrays to the pyramid, the range weights, the Gaussian curve and the edge
 * filter, and compare with integer or double arithmetic written out in the test.
 * DevelopServicesTest supplies the grey pictures and pixel reads for the pyramid tests.
 */
#include "FilterTestSupport.h"
#include "pimage/CEdgeDetect.h"
#include "pimage/CImagePyramid.h"
#include "pimage/CRangeWeightTable.h"
#include "pimage/DevelopFilterParams.h"

#include <cmath>
#include <numbers>

using namespace pimage;

namespace {

// Takes ownership of the raw pointer that Clone returns. The static_cast is unchecked, so it holds
// only while Clone creates an object of the same class as its source.
template <typename C>
std::unique_ptr<C> cloneOf(const C& c)
{
    return std::unique_ptr<C>(static_cast<C*>(c.Clone()));
}

TEST(DevelopParams, RedEyePositionsCompareWithinATolerance)
{
    CRedEyeParams a;
    a.eyePositions = {{0.25, 0.5}};
    a.eyeSizes = {0.01};
    auto b = cloneOf(a);
    EXPECT_TRUE(a.IsEqual(b.get()));
    // The shifts add up: 0.0005 still compares equal, and the next step brings the total to 0.002,
    // which does not. The tolerance therefore lies between the two.
    b->eyePositions[0].first += 0.0005;
    EXPECT_TRUE(a.IsEqual(b.get()));
    b->eyePositions[0].first += 0.0015;
    EXPECT_FALSE(a.IsEqual(b.get()));
    auto c = cloneOf(a);
    c->eyeSizes[0] += 1e-9;
    EXPECT_FALSE(a.IsEqual(c.get())) << "sizes compare exactly";
    auto d = cloneOf(a);
    // An extra position makes the lists differ in length, which must count as unequal before any
    // elements are paired.
    d->eyePositions.push_back({0.0, 0.0});
    EXPECT_FALSE(a.IsEqual(d.get()));
}

// Only the address of this function matters in these tests; nothing here relies on it being
// called.
int callback(void*, std::uint32_t, std::uint32_t) { return 1; }

TEST(DevelopParams, VignetteResetKeepsTheBase)
{
    CVignetteCorrectionParams v;
    v.strength = 40;
    v.regionRect = {1, 2, 3, 4};
    v.progressCallback = callback;
    // Reset restores this class's own defaults, such as radius 50 rather than 0, but leaves the
    // callback of the base in place.
    v.Reset();
    EXPECT_EQ(v.strength, 0);
    EXPECT_EQ(v.radius, 50);
    EXPECT_EQ(v.maxLevel, 0xFFFF);
    EXPECT_EQ(v.regionRect, RECT{});
    EXPECT_EQ(v.progressCallback, &callback);
    // Every other class keeps its fields on Reset.
    CSkinTuneParams s;
    s.glow = 0.5f;
    s.progressCallback = callback;
    // The opposite of the vignette case: the class's own field survives and the base's callback is
    // cleared.
    s.Reset();
    EXPECT_EQ(s.glow, 0.5f);
    EXPECT_EQ(s.progressCallback, nullptr);
}

TEST(DevelopParams, ComparisonRules)
{
    CEdgeDetectParams e1, e2;
    // A callback belongs to one run and not to the settings, so two objects that differ only in it
    // are equal.
    e2.progressCallback = callback;
    EXPECT_TRUE(e1.IsEqual(&e2));
    // IsEqual accepts any parameter object, so it has to check the class before it compares
    // fields.
    const CSkinTuneParams other;
    EXPECT_FALSE(e1.IsEqual(&other));
    CSkinTuneParams s1;
    auto s2 = cloneOf(s1);
    s2->referenceSize.cy = 7;
    EXPECT_FALSE(s1.IsEqual(s2.get()));

    CDemosaikParams d;
    CDemosaikParams copy(d);
    EXPECT_TRUE(d.IsEqual(&copy));
    // 0.0 and -0.0 are equal as numbers but differ in the sign bit, so this separates a bitwise
    // comparison from one with ==.
    d.channelGains[2] = 0.0;
    copy.channelGains[2] = -0.0;
    EXPECT_FALSE(d.IsEqual(&copy)) << "gains compare by their bits";

    CDevelopTuningPartIIIParams t;
    auto t2 = cloneOf(t);
    EXPECT_TRUE(t.IsEqual(t2.get()));
    t2->colorMatrix.rows = t2->colorMatrix.cols = 3;
    t2->colorMatrix.m[1][1] = 1.0;
    EXPECT_FALSE(t.IsEqual(t2.get()));
    // The clone is taken after the matrix was filled, so equality here needs its size and elements
    // carried over, not a default matrix.
    auto t3 = cloneOf(*t2);
    EXPECT_TRUE(t2->IsEqual(t3.get())) << "the matrix is copied";

    CDNGLensCorrectionParams l;
    auto l2 = cloneOf(l);
    EXPECT_TRUE(l.IsEqual(l2.get()));
    l2->warpParams.radial[0][1] = 0.01;
    EXPECT_FALSE(l.IsEqual(l2.get()));
}

TEST_F(FilterTest, VariableBlurCloneSharesTheMaskAndPointsAtTheSettings)
{
    CVariableBlurParams v;
    v.mask = make(4, 4, 8);
    auto* settings = reinterpret_cast<CDevelopParams*>(&v); // any address: never dereferenced
    v.developParams = settings;
    auto c = cloneOf(v);
    // The clone holds the same mask picture, so pixels written through one object are seen through
    // the other.
    EXPECT_EQ(c->mask, v.mask);
    EXPECT_EQ(c->developParams, settings);
    EXPECT_TRUE(v.IsEqual(c.get()));
    // The new mask has the same size and depth, yet being another picture is enough to make the
    // objects unequal.
    c->mask = make(4, 4, 8);
    EXPECT_FALSE(v.IsEqual(c.get())) << "images compare by identity";
}

TEST(DevelopParams, DefaultPyramidLevels)
{
    CPyramidLevelSettings luma[4], chroma[4];
    // Set before the call to show that the defaults are written field by field; a caller must
    // initialise this member itself.
    luma[2].reserved = 9.0;
    SetDefaultPyramidLevels(luma, chroma);
    const double thresholds[4] = {200.0, 50.0, 12.0, 6.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(luma[i].amount, 0.8);
        EXPECT_EQ(luma[i].detailThreshold, thresholds[i]);
        EXPECT_EQ(luma[i].medianWeight, i == 0 ? 1.0 : 0.0);
        EXPECT_EQ(luma[i].radius, 3);
        EXPECT_EQ(luma[i].iterations, 3);
    }
    EXPECT_EQ(luma[2].reserved, 9.0) << "the reserved double is not written";
    // Chroma entry 0 is switched off, with amount and iterations both 0, so the loop below starts
    // at 1.
    EXPECT_EQ(chroma[0].amount, 0.0);
    EXPECT_EQ(chroma[0].iterations, 0);
    const double ranges[4] = {0.0, 0.8, 0.4, 0.2};
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(chroma[i].amount, 1.0);
        EXPECT_EQ(chroma[i].rangeScale, ranges[i]);
        EXPECT_EQ(chroma[i].radius, 2);
        EXPECT_EQ(chroma[i].iterations, 5);
    }
}

TEST(DevelopParams, DefaultsAndKeys)
{
    CGradientMapParams g;
    EXPECT_EQ(g.colorDark, 0xFF0000u);
    EXPECT_EQ(g.colorLight, 0x007CFFu);
    CSkinTuneParams s;
    EXPECT_FLOAT_EQ(s.radius, 0.003f);
    CPyramidNLMDenoiseParams n;
    EXPECT_FLOAT_EQ(n.preserveDetailThreshold, 0.5f);
    EXPECT_FLOAT_EQ(n.lumaStrength, 1.0f);
    CDevelopTuningPartIIIParams t;
    EXPECT_EQ(t.softClipLimit, 255);
    EXPECT_EQ(t.postCropVignetteFeathering, 0.5);
    CDemosaikParams d;
    EXPECT_EQ(d.variant, 1);
    EXPECT_EQ(d.colorCount, 3);
    EXPECT_STREQ(DevelopKeys::NoisePreserveDetailThreshold, "NoiseReduction.PreserveDetailThreshold");
    EXPECT_STREQ(DevelopKeys::PostCropVignetteRoundness, "PostCropVignette.Roundness");
}

// Fixture for tests that need grey pictures with computed contents and a pixel read that works for
// both depths.
class DevelopServicesTest : public FilterTest {
protected:
    // Fills a grey picture from value(x, y), with y as the memory row. The result is cast to the
    // pixel type, so a value beyond 255 or 65535 would wrap instead of being clamped.
    CDIBRef grey(int w, int h, int bits, const std::function<int(int, int)>& value)
    {
        CDIBRef d = make(w, h, bits, bits == 16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bits == 16)
                    reinterpret_cast<std::uint16_t*>(d->GetRow(y))[x] = std::uint16_t(value(x, y));
                else
                    d->GetRow(y)[x] = std::uint8_t(value(x, y));
            }
        return d;
    }
    static int at(const CDIBRef& d, int x, int y)
    {
        return d->GetBitCount() == 16 ? reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[x] : d->GetRow(y)[x];
    }
};

TEST_F(DevelopServicesTest, ReduceAndExpandNumbers)
{
    // 2 x 2 with one corner lit: row and column weights 14 and 6.
    CDIBRef tiny = grey(2, 2, 8, [](int x, int y) { return x == 0 && y == 0 ? 100 : 0; });
    CDIBRef r = CImagePyramid::Reduce(tiny);
    ASSERT_FALSE(r.IsEmpty());
    EXPECT_EQ(r->GetWidth(), 1);
    // The weights add up to 20 per axis, 400 in all, and 200 is added to round: (196 * 100 + 200)
    // / 400 = 49.
    EXPECT_EQ(at(r, 0, 0), (14 * 14 * 100 + 200) / 400);
    CDIBRef odd = grey(5, 3, 16, [](int, int) { return 4000; });
    CDIBRef r16 = CImagePyramid::Reduce(odd);
    ASSERT_FALSE(r16.IsEmpty());
    // Odd sizes round up when halved: 5 x 3 becomes 3 x 2. A flat picture must keep its value up
    // to the edges, so weights there have to be normalised.
    EXPECT_EQ(r16->GetWidth(), 3);
    EXPECT_EQ(r16->GetHeight(), 2);
    EXPECT_EQ(at(r16, 2, 1), 4000);
    // A side of one pixel cannot be halved further, and the result is empty.
    EXPECT_TRUE(CImagePyramid::Reduce(grey(1, 5, 8, [](int, int) { return 0; })).IsEmpty());
    // EXPAND divides with truncation toward zero.
    for (auto [v, expected] : {std::pair{126, 0}, {125, -1}, {128, 1}, {127, 0}, {0, -126}, {255, 128}}) {
        // Values are offsets from 127, and the result is (offset * 100 + 50) / 100. For 126 that
        // is -50 / 100 = 0, for 125 it is -150 / 100 = -1, and for 0 it is -12650 / 100 = -126.
        // Flooring would lower these negative results by one.
        CDIBRef c = grey(3, 3, 8, [v](int, int) { return v; });
        EXPECT_EQ(CImagePyramid::Expand(*c, 2, 3), expected) << v;
    }
    // An odd position takes 5 and 5 of two coarse samples.
    CDIBRef two = grey(2, 1, 8, [](int x, int) { return x == 0 ? 127 : 227; });
    EXPECT_EQ(CImagePyramid::Expand(*two, 0, 1), (50 * 100 + 50) / 100);
    EXPECT_EQ(CImagePyramid::Expand(*two, 0, 0), (10 * 100 + 50) / 100);
}

TEST_F(DevelopServicesTest, PyramidCollapsesBackToThePicture)
{
    for (int bits : {8, 16}) {
        const int scale = bits == 16 ? 200 : 1;
        CDIBRef image = grey(37, 29, bits, [scale](int x, int y) { return (60 + x * 2 + y) * scale; });
        // Copied before Build, so the final comparison does not depend on what the pyramid does
        // with the picture it was given.
        CDIBRef original = factory->CopyDIB(image);
        CImagePyramid pyramid;
        ASSERT_TRUE(pyramid.Build(image, 4, nullptr, nullptr, 0.0, 1.0));
        EXPECT_EQ(pyramid.Count(), 4);
        // The width halves, rounding up, three times: 37, 19, 10, 5.
        EXPECT_EQ(pyramid.Level(3)->GetWidth(), 5);
        // Levels below the top hold signed detail shifted to mid-range, 127 or 32767. On this
        // smooth ramp the detail is nearly zero, so the stored value stays close to that centre.
        EXPECT_NEAR(at(pyramid.Level(0), 10, 10), bits == 16 ? 32767 : 127, 3 * scale) << "detail centred on z";
        CDIBRef top;
        // Four levels need three merges, each folding the top into the level beneath it; the last
        // returns the full-size picture. After that only level 0 is left, so a further merge
        // yields nothing and level 1 can no longer be set.
        for (int i = 0; i < 3; ++i)
            top = pyramid.CollapseTop(nullptr, nullptr, 0.0, 1.0);
        ASSERT_FALSE(top.IsEmpty());
        EXPECT_TRUE(samePixels(top, original)) << bits;
        EXPECT_TRUE(pyramid.CollapseTop(nullptr, nullptr, 0.0, 1.0).IsEmpty());
        EXPECT_FALSE(pyramid.SetLevel(1, top));
        EXPECT_TRUE(pyramid.SetLevel(0, top));
    }
    CImagePyramid p;
    EXPECT_FALSE(p.Build(make(8, 8, 24), 3, nullptr, nullptr, 0.0, 1.0));
    EXPECT_FALSE(p.Build(grey(8, 8, 8, [](int, int) { return 1; }), 0, nullptr, nullptr, 0.0, 1.0));
    // The sides shrink 3, 2, 1, and the third reduction is refused. A failed Build leaves no
    // levels behind, as the count of 0 shows.
    EXPECT_FALSE(p.Build(grey(3, 3, 8, [](int, int) { return 1; }), 4, nullptr, nullptr, 0.0, 1.0))
        << "too small to reduce three times";
    EXPECT_EQ(p.Count(), 0);
}

TEST(RangeWeights, CauchyAndMeans)
{
    CRangeWeightTable t(255);
    // The first argument is a power of two that scales the weights to integers: 10 gives the 1024
    // used in expected().
    t.BuildCauchy(10, 0.5);
    const auto expected = [](int d) {
        const double c = d / 255.0;
        return std::int32_t((1024.0 / (c * c * std::numbers::pi + 0.5 * (std::numbers::pi / 4) * 0.5)) * 0.25);
    };
    // At difference 0 the formula is 1024 / 0.19635 * 0.25 = 1303.8, truncated to 1303.
    EXPECT_EQ(t.Weight(0), 1303);
    for (int d : {-255, -100, -1, 1, 37, 255})
        EXPECT_EQ(t.Weight(d), expected(d)) << d;
    EXPECT_EQ(t.Weight(1000), t.Weight(255)) << "differences beyond the table are held at its ends";
    EXPECT_EQ(t.Weight(0), t.Weight(0));
    // A 3 x 3 mean of 10 and 20 around a centre of 10.
    std::uint8_t r0[3] = {10, 20, 10}, r1[3] = {10, 10, 10}, r2[3] = {20, 10, 10};
    const std::uint8_t* rows[3] = {r0, r1, r2};
    const int mask[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::uint64_t w0 = std::uint64_t(t.Weight(0)), w10 = std::uint64_t(t.Weight(-10));
    // Seven pixels equal the centre and two differ by 10. With weights 1303 and 1272 the sums are
    // 11665 and 142090, a mean of 12.18 that rounds to 12.
    const std::uint64_t sw = 7 * w0 + 2 * w10, swv = 70 * w0 + 40 * w10;
    EXPECT_EQ(t.WeightedMean(rows, 1, 1, 3, 3, 1, mask), (swv + sw / 2) / sw);
    // At a corner only the positions inside the image count.
    // rows[0] stands for row -1 and is not read.
    const std::uint8_t* cornerRows[3] = {nullptr, r1, r2};
    // Four positions lie inside the image: three of value 10 and one of value 20. The null row
    // pointer would crash the test if the outside row were read.
    const std::uint64_t cw = 3 * w0 + w10, cwv = 30 * w0 + 20 * w10;
    EXPECT_EQ(t.WeightedMean(cornerRows, 0, 0, 3, 3, 1, mask), (cwv + cw / 2) / cw) << "no weight from outside";
    // A mask of zeros makes the weight sum 0, so the division has to be avoided.
    const int none[9] = {};
    EXPECT_EQ(t.WeightedMean(rows, 1, 1, 3, 3, 1, none), 10) << "no weight: the centre";
    std::uint16_t q0[1] = {50000};
    const std::uint16_t* q[1] = {q0};
    const int one[1] = {1};
    CRangeWeightTable wide(65535);
    wide.BuildCauchy(16, 0.1);
    EXPECT_EQ(wide.WeightedMean16(q, 0, 0, 1, 1, 0, one), 50000);
    CRangeWeightTable zero(0);
    // With scale 0 the formula's denominator is 0 at difference 0, so this case needs its own
    // answer.
    zero.BuildCauchy(8, 0.0);
    EXPECT_EQ(zero.Weight(0), 0) << "a zero scale weighs nothing";
}

TEST(GaussianCurve, Values)
{
    double v[5];
    FillGaussianCurve(0.5, 0.1, 2.0, 0.25, false, false, v, 5);
    for (int i = 0; i < 5; ++i) {
        const double x = i / 4.0;
        EXPECT_DOUBLE_EQ(v[i], 0.1 + 2.0 * std::exp(-(x - 0.5) * (x - 0.5) / (2 * 0.0625)));
    }
    // The first flag holds the curve at its peak, 0.1 + 2.0, for x below the centre: entries 0 and
    // 1 sit at 0 and 0.25. Beyond the centre it falls as before.
    FillGaussianCurve(0.5, 0.1, 2.0, 0.25, true, false, v, 5);
    EXPECT_DOUBLE_EQ(v[0], 2.1);
    EXPECT_DOUBLE_EQ(v[1], 2.1);
    EXPECT_LT(v[4], 2.1);
    // With a single entry, x = i / (n - 1) would be 0 / 0, so x is taken as 0, which is also the
    // centre here: 1 + 1 = 2.
    FillGaussianCurve(0.0, 1.0, 1.0, 1.0, false, true, v, 1);
    EXPECT_DOUBLE_EQ(v[0], 2.0) << "one entry sits at x = 0";
}

TEST_F(DevelopServicesTest, EdgeDetectKernel)
{
    CDIBRef image = make(5, 5, 24);
    for (int y = 0; y < 5; ++y)
        std::memset(image->GetRow(y), 0, std::size_t(image->GetStride()));
    // Lights the three channels of pixel 2 in row 2, the centre. The kernel gives -8 * 100 there
    // and 1 * 100 at each neighbour, of which two diagonal ones are checked.
    std::memset(image->GetRow(2) + 6, 100, 3);
    CEdgeDetect edges;
    CEdgeDetectParams p;
    CDIBRef out = edges.Apply(image, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetRow(2)[6], 0) << "-800 clamps to 0";
    EXPECT_EQ(out->GetRow(1)[3], 100) << "undivided: the kernel's sum is 0";
    EXPECT_EQ(out->GetRow(3)[9], 100);
    EXPECT_EQ(out->GetRow(0)[0], 0);
    EXPECT_EQ(edges.GetNameStringID(), 8196);
    EXPECT_EQ(CEdgeDetect::Kernel(), (std::vector<int>{1, 1, 1, 1, -8, 1, 1, 1, 1}));
}

} // namespace
