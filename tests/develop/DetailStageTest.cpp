#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"

#include <cmath>
#include <functional>
#include <random>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

// Sharpening and noise reduction of ordinary pictures through processor
// runs: a vertical step between two greys, and a flat grey with noise.
class DetailStageTest : public DevelopImageTest {
protected:
    static constexpr int kW = 48, kH = 32;
    // Grey level of column x of the step picture (0..1).
    static double stepLevel(int x) { return x < kW / 2 ? 0.3 : 0.6; }
    CDIBRef picture(int bits, const std::function<double(int, int)>& level)
    {
        CDIBRef d = make(kW, kH, bits);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = d->GetRow(y);
            auto* row16 = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < kW; ++x) {
                const double v = std::clamp(level(x, y), 0.0, 1.0);
                if (bits == 24) {
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = std::uint8_t(std::lround(v * 255));
                } else {
                    row16[4 * x] = row16[4 * x + 1] = row16[4 * x + 2] = std::uint16_t(std::lround(v * 65535));
                    row16[4 * x + 3] = 65535;
                }
            }
        }
        return d;
    }
    static double green(const CDIBRef& d, int x, int y)
    {
        if (d->GetBitCount() == 24)
            return d->GetRow(y)[3 * x + 1] / 255.0;
        return reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + 1] / 65535.0;
    }
    // The standard deviation of green inside the picture, 4 pixels from
    // every border.
    static double spread(const CDIBRef& d)
    {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 4; y < kH - 4; ++y)
            for (int x = 4; x < kW - 4; ++x) {
                const double v = green(d, x, y);
                sum += v, sq += v * v, ++n;
            }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sq / n - mean * mean));
    }
    CDIBRef develop(const CDIBRef& source, const CDevelopParams& settings, CDevelopProcessor* kept = nullptr,
                    RawDevelopInput r = {})
    {
        CDevelopProcessor fresh;
        CDevelopProcessor& processor = kept ? *kept : fresh;
        r.FromEntry = 1;
        processor.SetRenderRequest(r);
        return processor.Apply(source, &settings);
    }
    static CDevelopParams sharpening(int amount, int radius)
    {
        CDevelopParams s(false);
        s.m_pSharpening->Active = 1;
        s.m_pSharpening->Amount = amount;
        s.m_pSharpening->Radius = radius;
        return s;
    }
};

// Sharpening darkens the dark side and brightens the light side next to
// the edge, and leaves the flat parts far from it as they were.
TEST_F(DetailStageTest, SharpeningRaisesEdgeContrastAndLeavesFlatAreas)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef in = picture(bits, [](int x, int) { return stepLevel(x); });
        const CDIBRef out = develop(in, sharpening(150, 1));
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), bits);
        const int y = kH / 2;
        const double before = green(in, kW / 2, y) - green(in, kW / 2 - 1, y);
        const double after = green(out, kW / 2, y) - green(out, kW / 2 - 1, y);
        EXPECT_GT(after, before + 0.05);
        EXPECT_LT(green(out, kW / 2 - 1, y), stepLevel(0) - 0.02);
        EXPECT_GT(green(out, kW / 2, y), stepLevel(kW - 1) + 0.02);
        for (int x : {1, 4, kW - 5, kW - 2})
            EXPECT_NEAR(green(out, x, y), green(in, x, y), 1.5 / 255) << "column " << x;
    }
}

// Zero amounts leave the picture as it was, whether the groups are on or off.
TEST_F(DetailStageTest, ZeroAmountsLeaveThePictureUnchanged)
{
    std::mt19937 noise(7);
    std::normal_distribution<double> n(0, 0.05);
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef in = picture(bits, [&](int x, int) { return stepLevel(x) + n(noise); });
        CDevelopParams s = sharpening(0, 2);
        s.m_pNoiseReduction->Active = 1;
        const CDIBRef out = develop(in, s);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(sameImage(in, out));
        // The stage called directly with both groups on and nothing to do.
        CDevelopProcessor processor;
        processor.SetRenderRequest(RawDevelopInput{});
        const CDIBRef direct = processor.ApplyDetail(in, nullptr, s, true, true, true, false, {}, false);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(sameImage(in, direct));
    }
}

// The stage sharpens a picture handed to it alone in place, with the pixels
// (alpha included) of sharpening a copy; a picture someone still holds is
// never changed.
TEST_F(DetailStageTest, OnlyAPictureHandedOverAloneIsSharpenedInPlace)
{
    std::mt19937 noise(3);
    std::normal_distribution<double> n(0, 0.05);
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef in = picture(bits, [&](int x, int) { return stepLevel(x) + n(noise); });
        const CDIBRef before = factory->CopyDIB(in);
        const CDevelopParams s = sharpening(150, 1);
        CDevelopProcessor processor;
        processor.SetRenderRequest(RawDevelopInput{});
        const CDIBRef held = processor.ApplyDetail(in, nullptr, s, true, true, true, false, {}, false);
        ASSERT_FALSE(held.IsEmpty());
        EXPECT_NE(held.Get(), in.Get());
        EXPECT_TRUE(sameImage(in, before)) << "the caller's picture changed";
        EXPECT_FALSE(sameImage(held, before));

        CDIBRef alone = factory->CopyDIB(in);
        const pimage::CDIB* address = alone.Get();
        CDevelopProcessor second;
        second.SetRenderRequest(RawDevelopInput{});
        const CDIBRef out = second.ApplyDetail(std::move(alone), nullptr, s, true, false, true, false, {}, false);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out.Get(), address) << "not sharpened in place";
        EXPECT_TRUE(sameImage(out, held));
    }
}

// Noise reduction lowers the spread of a flat noisy grey and keeps its mean.
TEST_F(DetailStageTest, NoiseReductionLowersTheNoiseOfAFlatPatch)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        std::mt19937 noise(11);
        std::normal_distribution<double> n(0, 0.04);
        const CDIBRef in = picture(bits, [&](int, int) { return 0.5 + n(noise); });
        CDevelopParams s(false);
        s.m_pNoiseReduction->Active = 1;
        s.m_pNoiseReduction->Luma = 1.0;
        const CDIBRef out = develop(in, s);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), bits);
        EXPECT_LT(spread(out), spread(in) * 0.7);
        EXPECT_NEAR(green(out, kW / 2, kH / 2), 0.5, 0.05);
    }
}

// A radius below 1 at the render's scale is held at 1 and the amount goes
// down with it: at scale 0.5 radius 1 amount 100 sharpens like radius 1
// amount 50 at full scale.
TEST_F(DetailStageTest, SmallRadiusAtAScaleLowersTheAmount)
{
    const CDIBRef in = picture(64, [](int x, int) { return stepLevel(x); });
    RawDevelopInput half;
    half.Scale = 0.5;
    const CDIBRef scaled = develop(in, sharpening(100, 1), nullptr, half);
    const CDIBRef full = develop(in, sharpening(50, 1));
    ASSERT_FALSE(scaled.IsEmpty());
    ASSERT_FALSE(full.IsEmpty());
    EXPECT_TRUE(sameImage(scaled, full));
}

// The processor's sharpener keeps its planes between runs while the noise
// overrides stay, and builds them again when they change.
TEST_F(DetailStageTest, SharpenCacheIsDroppedWhenTheNoiseOverridesChange)
{
    const CDIBRef in = picture(64, [](int x, int) { return stepLevel(x); });
    CDevelopProcessor kept;
    RawDevelopInput r;
    const CDIBRef first = develop(in, sharpening(120, 2), &kept, r);
    ASSERT_FALSE(first.IsEmpty());
    const int builds = kept.SharpenPlaneBuilds();
    EXPECT_GE(builds, 1);
    const CDIBRef again = develop(in, sharpening(120, 2), &kept, r);
    EXPECT_EQ(kept.SharpenPlaneBuilds(), builds);
    EXPECT_TRUE(sameImage(first, again));
    r.NoiseOverrideC = 1;
    const CDIBRef changed = develop(in, sharpening(120, 2), &kept, r);
    ASSERT_FALSE(changed.IsEmpty());
    EXPECT_GT(kept.SharpenPlaneBuilds(), builds);
}

} // namespace

namespace {

struct DetailStopAfter {
    int calls = 0, limit = 0;
    static int Report(void* context, std::uint32_t, std::uint32_t)
    {
        auto* s = static_cast<DetailStopAfter*>(context);
        return ++s->calls <= s->limit ? 1 : 0;
    }
};

// A stop asked for by the progress callback at any point of a run that
// tones, denoises and sharpens gives an empty result and leaves the
// caller's picture as it was.
TEST_F(DetailStageTest, AStopFromTheCallbackEndsTheRunEmpty)
{
    std::mt19937 noise(3);
    std::normal_distribution<double> n(0, 0.04);
    const CDIBRef in = picture(64, [&](int x, int) { return stepLevel(x) + n(noise); });
    const CDIBRef before = factory->CopyDIB(in);
    CDevelopParams s = sharpening(100, 1);
    s.m_pExposure->Active = 1;
    s.m_pExposure->Exposure = 0.5;
    s.m_pNoiseReduction->Active = 1;
    s.m_pNoiseReduction->Luma = 1.0;
    DetailStopAfter count{0, 1 << 30};
    s.progressCallback = &DetailStopAfter::Report;
    s.progressContext = &count;
    ASSERT_FALSE(develop(in, s).IsEmpty());
    const int total = count.calls;
    ASSERT_GT(total, 3);
    // Workers report as they take rows, so a run's count of reports varies
    // with the scheduling: the stops stay well inside the fewest a run makes.
    for (int limit : {0, 1, total / 10, total / 3}) {
        SCOPED_TRACE(limit);
        DetailStopAfter stop{0, limit};
        s.progressContext = &stop;
        EXPECT_TRUE(develop(in, s).IsEmpty());
    }
    EXPECT_TRUE(sameImage(in, before));
}

} // namespace
