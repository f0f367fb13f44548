/*
 * Checks the cache of clone and heal strokes, two rectangle helpers, the 16-bit channel curves and
 * the tone lookup tables with small inputs whose results can be worked out by hand. The repair
 * cases build on the image fixture, while the tone table cases need no image and work on a
 * DevelopToneTables directly. Several cases carry one object through successive calls, so a later
 * expectation depends on what earlier calls left in it. Expected values are mostly recomputed
 * beside the call, including its rounding and clipping.
 */
#include "DevelopImageTest.h"
#include "DevelopTestSupport.h"
#include "develop/tables/CloneHealCache.h"
#include "develop/tables/DevelopToneTables.h"

#include <cmath>

using namespace develop;
using pimage::CDIBRef;

namespace {

class RepairTest : public DevelopImageTest {};

// The strokes go in as plain strings, since the cache compares their text and never has to parse
// them here.
CDevelopParams withStrokes(std::vector<QString> strokes)
{
    CDevelopParams p;
    p.m_pCloneHeal->Strokes = std::move(strokes);
    return p;
}

// The cache survives as long as its strokes are the leading ones of the settings, and it is
// current only when none follow them. With a, b cached, the settings a, b, c keep the image but
// leave c to be painted, while a alone drops it. Letter case separates the two checks: A, b still
// counts as current, yet Validate empties the cache.
TEST_F(RepairTest, CacheKeepsAPrefixOfTheStrokes)
{
    struct Case {
        const char* name;
        std::vector<QString> settings;
        bool kept;
        bool current;
    };
    const Case cases[] = {
        {"the same strokes", {"a", "b"}, true, true},
        {"more strokes behind", {"a", "b", "c"}, true, false},
        {"the first changed", {"x", "b", "c"}, false, false},
        {"one removed", {"a"}, false, false},
        {"letter case differs", {"A", "b"}, false, true},
    };
    for (const Case& c : cases) {
        auto cache = std::make_shared<CCloneHealCacheMgr>();
        cache->SetCachedDIB(make(2, 2, 64));
        cache->AddStroke("a");
        cache->AddStroke("b");
        const CDevelopParams settings = withStrokes(c.settings);
        // Asked before Validate, which may empty the cache and so change the answer.
        EXPECT_EQ(IsCloneHealCacheCurrent(cache, &settings), c.current) << c.name;
        cache->Validate(&settings);
        EXPECT_EQ(!cache->GetCachedDIB().IsEmpty(), c.kept) << c.name;
        // Strokes and image go together: a dropped cache has neither.
        EXPECT_EQ(cache->StrokeCount(), c.kept ? 2 : 0) << c.name;
    }
    CCloneHealCacheMgr cache;
    cache.AddStroke("a");
    // An index below zero or past the last stroke gives an empty string.
    EXPECT_EQ(cache.GetStroke(-1), QString());
    EXPECT_EQ(cache.GetStroke(1), QString());
    EXPECT_EQ(cache.GetStroke(0), "a");
    // Without settings there is nothing to compare with, and the stroke stays.
    cache.Validate(nullptr);
    EXPECT_EQ(cache.StrokeCount(), 1);
}

TEST_F(RepairTest, RectanglesAgainstTheImage)
{
    using pimage::POINT;
    using pimage::RECT;
    RECT out{};
    // The second rectangle is expressed from the first one's corner: 15 - 10 = 5 and 25 - 20 = 5,
    // then 30 - 10 = 20 and 40 - 20 = 20.
    RectRelativeTo(RECT{10, 20, 50, 60}, RECT{15, 25, 30, 40}, &out);
    EXPECT_EQ(out, (RECT{5, 5, 20, 20}));

    // Values that no successful clip would give here, so that a write on the failing path shows
    // up.
    POINT cut{-1, -1};
    RECT clipped{7, 7, 7, 7};
    EXPECT_FALSE(ClipRectToImage(RECT{-30, 5, -10, 9}, POINT{0, 0}, POINT{0, 0}, pimage::SIZE{100, 50}, &cut, &clipped));
    EXPECT_EQ(cut, (POINT{-1, -1})) << "nothing written";
    EXPECT_EQ(clipped, (RECT{7, 7, 7, 7}));
    // The rectangle first moves by the difference of the points, (2, 0), which puts its corner at
    // (-3, -3). Clipping then cuts 3 from the left and 3 from the top. The clipped right and
    // bottom are the last pixel, 99 and 49, not the width and height.
    ASSERT_TRUE(ClipRectToImage(RECT{-5, -3, 200, 80}, POINT{12, 10}, POINT{10, 10}, pimage::SIZE{100, 50}, &cut,
                                &clipped));
    EXPECT_EQ(clipped, (RECT{0, 0, 99, 49}));
    EXPECT_EQ(cut, (POINT{3, 3}));
}

TEST_F(RepairTest, ChannelCurvesOnARamp)
{
    CDIBRef ramp = make(256, 1, 64);
    auto* p = reinterpret_cast<std::uint16_t*>(ramp->GetRow(0));
    // 257 spreads 0..255 over the full 16-bit range, as 255 * 257 = 65535.
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 4; ++k)
            p[4 * x + k] = std::uint16_t(x * 257);
    const double ones[4] = {1, 1, 1, 1};
    CDIBRef copy = ApplyChannelCurves16Copy(ramp, ones, 1.0);
    ASSERT_FALSE(copy.IsEmpty());
    // The row has 256 pixels of four 16-bit channels, hence 8 bytes each.
    EXPECT_EQ(std::memcmp(copy->GetRow(0), ramp->GetRow(0), 256 * 8), 0) << "exponent 1, gains 1: unchanged";
    ASSERT_TRUE(ApplyChannelCurves16(copy, ones, 1.0));
    EXPECT_EQ(std::memcmp(copy->GetRow(0), ramp->GetRow(0), 256 * 8), 0);

    const double gains[4] = {0.5, 1, 2, 1};
    CDIBRef encoded = ApplyChannelCurves16Copy(ramp, gains, 1 / 1.8);
    ASSERT_FALSE(encoded.IsEmpty());
    const auto* e = reinterpret_cast<const std::uint16_t*>(encoded->GetRow(0));
    for (int x : {0, 64, 128, 255}) {
        const double v = x * 257;
        // The gain is applied and rounded to a whole value before the power, so the expectation
        // rounds twice. At x = 255 the halved value is 32767.5, where that first rounding matters.
        EXPECT_EQ(e[4 * x + 0], std::uint16_t(std::nearbyint(std::pow(std::nearbyint(v * 0.5) / 65535, 1 / 1.8) * 65535)))
            << x;
        // Doubling a whole number needs no rounding. At x = 128 the product is 65792, already
        // above 65535, so the result is clipped.
        EXPECT_EQ(e[4 * x + 2], std::uint16_t(std::min(65535.0, std::nearbyint(std::pow(v * 2 / 65535, 1 / 1.8) * 65535))))
            << "held to the 16-bit range " << x;
    }
    ASSERT_TRUE(ApplyChannelCurves16(encoded, ones, 1.8));
    const auto* d = reinterpret_cast<const std::uint16_t*>(encoded->GetRow(0));
    // Only channel 1 is compared, because its gain was 1 and nothing was scaled or clipped. The
    // tolerance of 2 covers rounding to 16 bits in both directions.
    for (int x = 0; x < 256; x += 17)
        EXPECT_NEAR(d[4 * x + 1], x * 257, 2) << "1.8 undoes 1/1.8";
    // Pixels that are not 64 bits deep are refused, in place with false and in the copying form
    // with an empty image.
    EXPECT_FALSE(ApplyChannelCurves16(make(2, 2, 24), ones, 1.0));
    EXPECT_TRUE(ApplyChannelCurves16Copy(make(2, 2, 32), ones, 1.0).IsEmpty());
}

TEST(ToneTables, HighlightResponseAndExposureFill)
{
    DevelopToneTables t;
    EXPECT_EQ(t.Valid, 0);
    EXPECT_EQ(t.WorkingDecodeMode, 1);
    ASSERT_TRUE(t.LastParams);
    for (double v : {0.0, 1000.0, 40000.0, 65535.0})
        EXPECT_NEAR(t.HighlightResponse(v, 0), v, 1e-9);
    // At full strength the response mixes 0.3 of the value with 0.7 of its log(d + 1) taken ten
    // times over. From 0.5 that ends near 0.147, giving about 0.253 of full scale.
    double d = 0.5;
    for (int i = 0; i < 10; ++i)
        d = std::log(d + 1);
    EXPECT_NEAR(t.HighlightResponse(32767.5, 1), (0.3 * 0.5 + 0.7 * d) * 65535, 1e-6);
    // The constant 0.25 is far from the computed 0.147, so the result tells whether the table was
    // read.
    t.HighlightLogTable.assign(DevelopToneTables::kHighlightLogSize, 0.25);
    EXPECT_NEAR(t.HighlightResponse(32767.5, 1), (0.3 * 0.5 + 0.7 * 0.25) * 65535, 1e-6) << "from the table";
    // Emptied again so that the constant does not reach the fills below.
    t.HighlightLogTable.clear();

    const double gains[4] = {1, 2, 0.5, 1};
    // Inputs stop at 40000 before the exposure of 1.5 applies. From there on channel 0 stays at
    // 60000, channel 1 would be 120000 and is held to 65535, and channel 2 stays at 30000.
    FillChannelLuts(t, gains, 1.5, 40000, 65535, 1, 1, 0);
    for (int i : {0, 100, 20000, 39999, 40000, 65535}) {
        const double base = std::min(i, 40000) * 1.5;
        EXPECT_EQ(t.ChannelLut[0][std::size_t(i)], std::min(65535.0, std::trunc(base + 0.5))) << i;
        EXPECT_EQ(t.ChannelLut[1][std::size_t(i)], std::min(65535.0, std::trunc(2 * base + 0.5))) << i;
        EXPECT_EQ(t.ChannelLut[2][std::size_t(i)], std::trunc(0.5 * base + 0.5)) << i;
    }
    EXPECT_TRUE(t.HighlightLut.empty()) << "no recovery, no table";
    // Here 0.8 scales the channel tables and 1.2 the input of the highlight table, with recovery
    // at 0.5. Entry 30000 becomes 24000 in channel 0, while channel 1 would end at 104856 and is
    // held to 60000.
    FillChannelLuts(t, gains, 1.0, 65535, 60000, 0.8, 1.2, 0.5);
    EXPECT_EQ(t.HighlightLut[30000], int(std::trunc(t.HighlightResponse(30000 * 1.2, 0.5) + 0.5)));
    EXPECT_EQ(t.ChannelLut[0][30000], 24000);
    EXPECT_EQ(t.ChannelLut[1][65535], 60000) << "held to the maximum";
}

TEST(ToneTables, CameraCurveTablesFollowTheRequestAndTheSettings)
{
    int builds = 0;
    // A plain builder: every table entry the master curve's y at x = i / (levels - 1).
    const CurveTableBuilder build = [&builds](const DevelopCurveChannel* const curves[4], int levels,
                                              std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) {
        ++builds;
        for (int i = 0; i < levels; ++i) {
            const double y = curves[0]->y[1] * i / (levels - 1);
            r[i] = g[i] = b[i] = std::uint16_t(std::lround(y * 65535));
        }
    };
    DevelopToneTables t;
    CDevelopParams settings;
    DevelopRequestCurves request;
    t.BuildCameraCurveLut(settings, request, 65536, build);
    // Three planes of 65536 entries lie one after the other, so the last entry of the third is at
    // 2 * 65536 + 65535.
    ASSERT_EQ(t.CameraCurveLut.size(), 3u * 65536);
    EXPECT_EQ(t.CameraCurveLut[1234], 1234);
    EXPECT_EQ(t.CameraCurveLut[65536 * 2 + 65535], 65535) << "identity without curves";
    EXPECT_EQ(builds, 0);

    request.CurvesActive = 1;
    for (auto& c : request.Curves) {
        c.Count = 2;
        c.X[1] = 1;
        c.Y[1] = 0.5;
    }
    t.BuildCameraCurveLut(settings, request, 65536, build);
    EXPECT_EQ(builds, 1);
    // 0.5 * 65535 is 32767.5, which lround takes up to 32768.
    EXPECT_EQ(t.CameraCurveLut[65535], 32768);
    t.BuildCameraCurveLut(settings, request, 65536, build);
    EXPECT_EQ(builds, 1) << "the same request again is not rebuilt";
    // A single changed node value is enough to make the kept table stale.
    request.Curves[0].Y[1] = 0.25;
    t.BuildCameraCurveLut(settings, request, 65536, build);
    EXPECT_EQ(builds, 2);

    // Camera curves in the settings take over once they differ from the last run's.
    ReadDevelopSettings(SettingsDocument().i("BrightnessContrastCurves.Active", 1)
                            .add("float-array", "BrightnessContrastCurves.RGBNodesY", "2 0 1")
                            .text(),
                        &settings);
    t.BuildCameraCurveLut(settings, request, 65536, build);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(t.CameraCurveLut[65535], 65535);
    // Once LastParams holds the same settings there is no difference left to act on, and the next
    // call builds nothing.
    t.LastParams->Assign(settings);
    t.BuildCameraCurveLut(settings, request, 65536, build);
    EXPECT_EQ(builds, 3);
}

} // namespace
