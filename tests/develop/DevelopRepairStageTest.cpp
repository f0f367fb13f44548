#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"
#include "develop/filters/CRepairToolInstructions.h"

#include <cstdlib>

using develop::CCloneHealCacheMgr;
using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::CRepairToolInstructions;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

constexpr int W = 64, H = 48;

// Retouching through the processor on a picture whose rows are each one
// shade (so a stroke cloned along a row puts back exactly what a spot hid)
// with dark spots to take out.
class DevelopRepairStageTest : public DevelopImageTest {
protected:
    static int shade(int y) { return 60 + 3 * y; }
    CDIBRef spotted(int bits, std::initializer_list<std::pair<int, int>> spots)
    {
        CDIBRef d = make(W, H, bits);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool dark = false;
                for (auto [sx, sy] : spots)
                    dark = dark || (std::abs(x - sx) <= 2 && std::abs(y - sy) <= 2);
                set(d, x, y, dark ? 10 : shade(y));
            }
        return d;
    }
    static void set(const CDIBRef& d, int x, int y, int v)
    {
        std::uint8_t* row = d->GetRow(H - 1 - y);
        if (d->GetBitCount() == 64) {
            auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
            p[0] = p[1] = p[2] = std::uint16_t(v * 200);
            p[3] = 65535;
        } else {
            std::memset(row + 3 * x, v, 3);
        }
    }
    // Green in 8-bit units (the 16-bit pictures hold 200 x the shade).
    static double at(const CDIBRef& d, int x, int y)
    {
        const std::uint8_t* row = d->GetRow(H - 1 - y);
        if (d->GetBitCount() == 64)
            return reinterpret_cast<const std::uint16_t*>(row)[4 * x + 1] / 200.0;
        return row[3 * x + 1];
    }
    // A stroke over a spot at (x, y), fed from dx pixels to the side.
    static QString stroke(int x, int y, int dx, int mode = 0)
    {
        CRepairToolInstructions s;
        s.Size() = 10.0f / (W + H);
        s.Feather() = 0.0f;
        s.Mode() = mode;
        s.Points = {{float(x) / W, float(y) / H}, {float(x + 1) / W, float(y) / H}};
        s.Target = {float(x) / W, float(y) / H};
        s.Source = {float(x + dx) / W, float(y) / H};
        return s.ToString();
    }
    CDIBRef develop(const CDIBRef& source, const CDevelopParams& settings, const RawDevelopInput& request = {})
    {
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        return processor.Apply(source, &settings);
    }
};

} // namespace

TEST_F(DevelopRepairStageTest, ACloneStrokeCoversTheSpotFromItsSourceAndNothingElse)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef source = spotted(bits, {{40, 24}});
        const CDIBRef before = factory->CopyDIB(source);
        CDevelopParams settings;
        settings.m_pCloneHeal->Active = 1;
        settings.m_pCloneHeal->Strokes = {stroke(40, 24, -20)};
        RawDevelopInput request;
        request.IsRaw = bits == 64;
        request.RawInfo.DemosaicGainsA[0] = 2.0;
        request.RawInfo.DemosaicGainsA[1] = 1.0;
        request.RawInfo.DemosaicGainsB[0] = 1.5;
        request.RawInfo.DemosaicGainsB[1] = 1.0;
        request.RawInfo.WhiteLevel = 65535;
        const CDIBRef out = develop(source, settings, request);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(out->GetUserFlags() & develop::kMarkCloneHeal);
        // Raw data is toned after the retouch: the picture to expect is the
        // unspotted one developed with the retouch marked as done.
        auto developedAsDone = [&](const CDIBRef& picture) {
            const CDIBRef marked = factory->CopyDIB(picture);
            marked->AddUserFlags(develop::kMarkCloneHeal);
            return develop(marked, settings, request);
        };
        const CDIBRef clean = bits == 64 ? developedAsDone(spotted(bits, {})) : CDIBRef();
        const CDIBRef far = bits == 64 ? clean : before;
        for (int y = 22; y <= 26; ++y)
            for (int x = 38; x <= 42; ++x)
                ASSERT_NEAR(at(out, x, y), bits == 64 ? at(clean, x, y) : shade(y), 1.0) << x << "," << y;
        // Far from the stroke (and for raw data, through the gamma and back)
        // the picture is what it was.
        for (auto [x, y] : {std::pair{5, 5}, {60, 40}, {20, 24}, {40, 2}})
            EXPECT_NEAR(at(out, x, y), at(far, x, y), bits == 64 ? 0.05 : 0.01) << x << "," << y;
        EXPECT_TRUE(sameImage(source, before)) << "the caller's picture was changed";
        // Already retouched: not again.
        const CDIBRef spotKept = bits == 64 ? developedAsDone(before) : before;
        source->AddUserFlags(develop::kMarkCloneHeal);
        EXPECT_EQ(at(develop(source, settings, request), 40, 24), at(spotKept, 40, 24));
    }
}

TEST_F(DevelopRepairStageTest, GreyPicturesAreClonedSampleBySample)
{
    // 16-bit grey: one wide sample a pixel.
    CDIBRef grey = make(W, H, 16, true);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            reinterpret_cast<std::uint16_t*>(grey->GetRow(H - 1 - y))[x] =
                std::uint16_t(std::abs(x - 40) <= 2 && std::abs(y - 24) <= 2 ? 500 : 1000 * y);
    CDevelopParams settings;
    settings.m_pCloneHeal->Active = 1;
    settings.m_pCloneHeal->Strokes = {stroke(40, 24, -20)};
    CDevelopProcessor processor;
    processor.SetRenderRequest(RawDevelopInput{});
    auto cache = std::make_shared<CCloneHealCacheMgr>();
    cache->SetCachedDIB(grey);
    const CDIBRef out = processor.RunRepairStage(settings, cache, {W, H}, nullptr);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 22; y <= 26; ++y)
        for (int x = 38; x <= 42; ++x)
            ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(H - 1 - y))[x], 1000 * y) << x << "," << y;
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(H - 1 - 24))[60], 24000);
}

TEST_F(DevelopRepairStageTest, StrokesAddedLaterEqualAllStrokesAtOnce)
{
    const CDIBRef source = spotted(24, {{40, 24}, {20, 10}});
    const QString first = stroke(40, 24, -20), second = stroke(20, 10, 15, CRepairToolInstructions::kHealMode);
    CDevelopParams one, both;
    one.m_pCloneHeal->Active = both.m_pCloneHeal->Active = 1;
    one.m_pCloneHeal->Strokes = {first};
    both.m_pCloneHeal->Strokes = {first, second};
    CDevelopProcessor processor;
    processor.SetRenderRequest(RawDevelopInput{});

    auto cache = std::make_shared<CCloneHealCacheMgr>();
    cache->SetCachedDIB(source);
    const CDIBRef afterOne = processor.RunRepairStage(one, cache, {W, H}, nullptr);
    ASSERT_FALSE(afterOne.IsEmpty());
    EXPECT_EQ(cache->StrokeCount(), 1);
    // Nothing new: the cached picture itself.
    EXPECT_EQ(processor.RunRepairStage(one, cache, {W, H}, nullptr).Get(), afterOne.Get());
    const CDIBRef stepwise = processor.RunRepairStage(both, cache, {W, H}, nullptr);
    EXPECT_EQ(cache->StrokeCount(), 2);

    auto fresh = std::make_shared<CCloneHealCacheMgr>();
    fresh->SetCachedDIB(source);
    const CDIBRef atOnce = processor.RunRepairStage(both, fresh, {W, H}, nullptr);
    EXPECT_TRUE(sameImage(stepwise, atOnce));
    EXPECT_LT(std::abs(at(atOnce, 20, 10) - shade(10)), std::abs(10.0 - shade(10)) / 2) << "the heal did little";
}

TEST_F(DevelopRepairStageTest, StrokesThatCannotBePlacedAreLeftForLater)
{
    const CDIBRef source = spotted(24, {{40, 24}});
    CDevelopParams settings;
    settings.m_pCloneHeal->Active = 1;
    CDevelopProcessor processor;
    processor.SetRenderRequest(RawDevelopInput{});
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"path outside the picture", stroke(90, 24, -20)},
        {"source wholly outside", stroke(40, 24, -200)},
        {"not a stroke", QStringLiteral("2, 0.5,0.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.m_pCloneHeal->Strokes = {c.text};
        auto cache = std::make_shared<CCloneHealCacheMgr>();
        cache->SetCachedDIB(source);
        const CDIBRef out = processor.RunRepairStage(settings, cache, {W, H}, nullptr);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(sameImage(out, source));
        EXPECT_EQ(cache->StrokeCount(), 0);
    }
    // Retouching switched off: nothing to retouch, and the cache lets go of
    // its picture.
    settings.m_pCloneHeal->Active = 0;
    settings.m_pCloneHeal->Strokes = {stroke(40, 24, -20)};
    auto cache = std::make_shared<CCloneHealCacheMgr>();
    cache->SetCachedDIB(source);
    EXPECT_TRUE(processor.RunRepairStage(settings, cache, {W, H}, nullptr).IsEmpty());
    EXPECT_TRUE(cache->GetCachedDIB().IsEmpty());
}

// The base picture of clone and heal editing: the strokes are drawn
// through the processor's cache, the picture is brought to the preview's
// size and toned; with no strokes the cache is never touched.
TEST_F(DevelopRepairStageTest, RetouchAndToneRetouchesResizesAndTones)
{
    const CDIBRef source = spotted(24, {{40, 24}});
    CDevelopParams settings(false);
    settings.m_pCloneHeal->Active = 1;
    settings.m_pCloneHeal->Strokes = {stroke(40, 24, -20)};
    settings.m_pExposure->Active = 1;
    settings.m_pExposure->Exposure = 0.5;
    CDevelopParams toneOnly(false);
    toneOnly.m_pExposure->Active = 1;
    toneOnly.m_pExposure->Exposure = 0.5;

    CDevelopProcessor processor;
    RawDevelopInput r;
    r.ImageA = source;
    r.ImageC = make(W, H, 24);
    processor.SetRenderRequest(r);
    const CDIBRef out = processor.ApplyRetouchAndTone(source, settings, nullptr, 0, 0);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_TRUE(processor.CloneHealCache());
    EXPECT_FALSE(processor.CloneHealCache()->GetCachedDIB().IsEmpty());
    const CDIBRef clean = spotted(24, {});
    const CDIBRef expected = processor.ApplyToneAndLocalAdjustments(clean, nullptr, toneOnly, develop::ToneStageArgs{});
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_NEAR(at(out, 40, 24), at(expected, 40, 24), 2) << "the spot is not covered";
    EXPECT_GT(at(out, 10, 10), shade(10) + 10) << "the picture is not toned";
    EXPECT_EQ(at(out, 10, 10), at(expected, 10, 10));

    // A preview of twice the size, 8 bits per channel from a 16-bit picture.
    CDevelopProcessor larger;
    r.ImageC = make(2 * W, 2 * H, 24);
    r.EightBitOutput = 1;
    larger.SetRenderRequest(r);
    const CDIBRef deep = spotted(64, {{40, 24}});
    const CDIBRef big = larger.ApplyRetouchAndTone(deep, settings, nullptr, 0, 0);
    ASSERT_FALSE(big.IsEmpty());
    EXPECT_EQ(big->GetWidth(), 2 * W);
    EXPECT_EQ(big->GetHeight(), 2 * H);
    EXPECT_NE(big->GetBitCount(), 64);
    EXPECT_TRUE(big->GetUserFlags() & develop::kMarkCloneHeal);

    // No strokes: the tone alone, and the cache stays as it was.
    CDevelopProcessor untouched;
    r = RawDevelopInput{};
    untouched.SetRenderRequest(r);
    const CDIBRef toned = untouched.ApplyRetouchAndTone(clean, toneOnly, nullptr, 0, 0);
    ASSERT_FALSE(toned.IsEmpty());
    EXPECT_FALSE(untouched.CloneHealCache());
    EXPECT_TRUE(sameImage(toned, expected));
}

// A processor whose cache is empty goes on from the request's cache when
// that holds a picture, and keeps it for later runs.
TEST_F(DevelopRepairStageTest, RetouchAndToneTakesTheRequestsCache)
{
    const CDIBRef source = spotted(24, {{40, 24}});
    CDevelopParams settings(false);
    settings.m_pCloneHeal->Active = 1;
    settings.m_pCloneHeal->Strokes = {stroke(40, 24, -20)};
    auto given = std::make_shared<CCloneHealCacheMgr>();
    given->SetCachedDIB(source);
    CDevelopProcessor processor;
    processor.SetCloneHealCache(std::make_unique<CCloneHealCacheMgr>());
    RawDevelopInput r;
    r.ImageA = source;
    r.ImageC = source;
    r.RequestCloneHealCache = given;
    processor.SetRenderRequest(r);
    const CDIBRef out = processor.ApplyRetouchAndTone(spotted(24, {{10, 10}}), settings, nullptr, 0, 0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(processor.CloneHealCache(), given);
    // Retouched from the request's picture: its spot is gone and the
    // argument's own spot (not in the cached picture) is not there.
    EXPECT_NEAR(at(out, 40, 24), shade(24), 2);
    EXPECT_NEAR(at(out, 10, 10), shade(10), 2);
}
