#include "OrdinaryPictureTest.h"

#include "develop/CDevelopProcessor.h"
#include "pimage/CDirect2DManager.h"

#include <cmath>
#include <functional>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

class OrdinaryToneStageTest : public OrdinaryPictureTest {};

// Active groups at their neutral values are a tone run that changes nothing.
TEST_F(OrdinaryToneStageTest, NeutralSettingsLeaveEveryDepthUnchanged)
{
    const std::vector<RGB> colours{{0.1, 0.5, 0.9}, {0.7, 0.2, 0.3}, {0.5, 0.5, 0.5}, {1, 1, 0}};
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        s.m_pWhiteBalance->Active = 1;
        s.m_pToneCurves->Active = 1;
        s.m_pAdvancedHSL->Active = 1;
        const CDIBRef in = patches(colours, bits);
        const CDIBRef out = develop(in, s);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), bits);
        EXPECT_LE(largestDifference(in, out), 1);
    }
}

// Exposure in stops brightens or darkens every depth the same way; +1
// stop lifts a dark grey by more than it lifts a light one, and never
// past white.
TEST_F(OrdinaryToneStageTest, ExposureBrightensAndDarkensEveryDepth)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        const CDIBRef in = patches(greys, bits);
        for (double stops : {1.0, -1.0}) {
            SCOPED_TRACE(stops);
            CDevelopParams s = settings();
            s.m_pExposure->Active = 1;
            s.m_pExposure->Exposure = stops;
            const CDIBRef out = develop(in, s);
            ASSERT_FALSE(out.IsEmpty());
            for (int i = 0; i < int(greys.size()); ++i) {
                const RGB v = at(out, i);
                if (stops > 0)
                    EXPECT_GT(v.g, greys[std::size_t(i)].g + 0.02) << "patch " << i;
                else
                    EXPECT_LT(v.g, greys[std::size_t(i)].g - 0.02) << "patch " << i;
                EXPECT_LE(v.g, 1.0);
                EXPECT_NEAR(v.r, v.g, 1.0 / 255);
                EXPECT_NEAR(v.b, v.g, 1.0 / 255);
            }
        }
    }
}

// The tone settings move patches the way their names say, at 8 and 16 bits.
TEST_F(OrdinaryToneStageTest, ToneAndColourSettingsMovePatchesTheRightWay)
{
    struct Case {
        const char* what;
        std::function<void(CDevelopParams&)> set;
        RGB patch;
        std::function<void(const RGB& before, const RGB& after)> check;
    };
    const Case cases[] = {
        {"contrast darkens a shadow", [](CDevelopParams& s) { s.m_pExposure->Contrast = 60; }, {0.2, 0.2, 0.2},
         [](const RGB& b, const RGB& a) { EXPECT_LT(a.g, b.g - 0.01); }},
        {"contrast lifts a highlight", [](CDevelopParams& s) { s.m_pExposure->Contrast = 60; }, {0.8, 0.8, 0.8},
         [](const RGB& b, const RGB& a) { EXPECT_GT(a.g, b.g + 0.01); }},
        {"fill light lifts a shadow", [](CDevelopParams& s) { s.m_pExposure->FillLight = 0.5; }, {0.1, 0.1, 0.1},
         [](const RGB& b, const RGB& a) { EXPECT_GT(a.g, b.g + 0.05); }},
        {"black point darkens", [](CDevelopParams& s) { s.m_pExposure->BlackPoint = 40; }, {0.3, 0.3, 0.3},
         [](const RGB& b, const RGB& a) { EXPECT_LT(a.g, b.g - 0.05); }},
        {"saturation strengthens a colour", [](CDevelopParams& s) { s.m_pExposure->Saturation = 50; },
         {0.6, 0.4, 0.4}, [](const RGB& b, const RGB& a) { EXPECT_GT(a.r - a.g, (b.r - b.g) + 0.03); }},
        {"split tone blues the shadows",
         [](CDevelopParams& s) {
             auto& st = *s.m_pSplitTone;
             st.Active = 1;
             st.ShadowsHue = 240;
             st.ShadowsSaturation = 80;
             st.HighlightsHue = 40;
         },
         {0.2, 0.2, 0.2}, [](const RGB&, const RGB& a) { EXPECT_GT(a.b - a.r, 0.02); }},
        {"split tone warms the highlights",
         [](CDevelopParams& s) {
             auto& st = *s.m_pSplitTone;
             st.Active = 1;
             st.HighlightsHue = 30;
             st.HighlightsSaturation = 80;
         },
         {0.8, 0.8, 0.8}, [](const RGB&, const RGB& a) { EXPECT_GT(a.r - a.b, 0.02); }},
        {"desaturation greys a colour", [](CDevelopParams& s) { s.m_pExposure->Saturation = -100; },
         {0.6, 0.4, 0.4},
         [](const RGB&, const RGB& a) {
             EXPECT_NEAR(a.r, a.g, 0.01);
             EXPECT_NEAR(a.b, a.g, 0.01);
         }},
    };
    for (int bits : {24, 64}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(bits));
            CDevelopParams s = settings();
            s.m_pExposure->Active = 1;
            c.set(s);
            const CDIBRef out = develop(patches({c.patch}, bits), s);
            ASSERT_FALSE(out.IsEmpty());
            c.check(c.patch, at(out, 0));
        }
    }
}

// A white balance away from the neutral setting tints a grey; a lower
// temperature cools it.
TEST_F(OrdinaryToneStageTest, WhiteBalanceTintsAGreyTheRightWay)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDevelopParams s = settings();
        auto& wb = *s.m_pWhiteBalance;
        wb.Active = 1;
        wb.AsShot = 0;
        wb.Temperature = 3000;
        const CDIBRef cooler = develop(patches({{0.4, 0.4, 0.4}}, bits), s);
        wb.Temperature = 9000;
        const CDIBRef warmer = develop(patches({{0.4, 0.4, 0.4}}, bits), s);
        ASSERT_FALSE(cooler.IsEmpty());
        ASSERT_FALSE(warmer.IsEmpty());
        const RGB c = at(cooler, 0), w = at(warmer, 0);
        EXPECT_GT(c.b - c.r, 0.02);
        EXPECT_GT(w.r - w.b, 0.02);
    }
}

// A tone curve through a raised midpoint brightens the middle grey and
// keeps black and white; built again when the depth changes.
TEST_F(OrdinaryToneStageTest, ToneCurveBrightensTheMiddleAtBothDepths)
{
    CDevelopProcessor kept;
    for (int bits : {64, 24, 8}) {
        SCOPED_TRACE(bits);
        CDevelopParams s = settings();
        auto& tc = *s.m_pToneCurves;
        tc.Active = 1;
        auto& master = tc.Channels[0];
        master.nodeCount = 3;
        master.x[0] = 0, master.y[0] = 0;
        master.x[1] = 0.5, master.y[1] = 0.7;
        master.x[2] = 1, master.y[2] = 1;
        const CDIBRef out = develop(patches({{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}}, bits), s, &kept);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_NEAR(at(out, 0).g, 0, 0.01);
        EXPECT_GT(at(out, 1).g, 0.6);
        EXPECT_NEAR(at(out, 2).g, 1, 0.01);
    }
}

// The rows shared among threads give the same picture as one thread.
TEST_F(OrdinaryToneStageTest, ThreadCountDoesNotChangeThePicture)
{
    CDevelopParams s = settings();
    s.m_pExposure->Active = 1;
    s.m_pExposure->Exposure = 0.7;
    s.m_pExposure->Contrast = 30;
    s.m_pExposure->Saturation = 20;
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDIBRef in = make(96, 64, bits);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                put(in->GetRow(y), x, bits, {x / 95.0, y / 63.0, ((x * 7 + y * 3) % 50) / 49.0});
        const auto [one, many] = onOneAndManyThreads([&] { return develop(in, s); });
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
    }
}

// The stage of ordinary pictures refuses what it cannot read and a region
// outside the picture, rather than reading past it.
TEST_F(OrdinaryToneStageTest, RegionOutsideThePictureFails)
{
    CDevelopProcessor processor;
    RawDevelopInput r;
    processor.SetRenderRequest(r);
    CDevelopParams s = settings();
    s.m_pExposure->Active = 1;
    s.m_pExposure->Exposure = 1;
    const CDIBRef in = patches(greys, 24);
    pimage::RECT outside{0, 0, in->GetWidth() + 1, in->GetHeight()};
    EXPECT_TRUE(processor.ApplyToneAndLocalAdjustments(in, &outside, s, develop::ToneStageArgs{}).IsEmpty());
    pimage::RECT inside{8, 2, 16, 6};
    const CDIBRef part = processor.ApplyToneAndLocalAdjustments(in, &inside, s, develop::ToneStageArgs{});
    ASSERT_FALSE(part.IsEmpty());
    EXPECT_EQ(part->GetWidth(), 8);
    EXPECT_EQ(part->GetHeight(), 4);
}

} // namespace

namespace {

// The neighbourhood effects run on ordinary pictures too: a darkening
// post-crop vignette darkens the corners and keeps the centre; clarity
// raises the contrast at a step between two greys.
TEST_F(OrdinaryToneStageTest, VignetteAndClarityWorkOnOrdinaryPictures)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDIBRef flat = make(64, 48, bits);
        CDIBRef step = make(64, 48, bits);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                put(flat->GetRow(y), x, bits, {0.6, 0.6, 0.6});
                const double v = x < 32 ? 0.35 : 0.65;
                put(step->GetRow(y), x, bits, {v, v, v});
            }
        CDevelopParams s = settings();
        s.m_pPostCropVignette->Active = 1;
        s.m_pPostCropVignette->Strength = -0.8;
        const CDIBRef vignetted = develop(flat, s);
        ASSERT_FALSE(vignetted.IsEmpty());
        auto level = [](const CDIBRef& d, int x, int y) {
            if (d->GetBitCount() == 24)
                return d->GetRow(y)[3 * x + 1] / 255.0;
            return reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + 1] / 65535.0;
        };
        EXPECT_LT(level(vignetted, 0, 0), 0.6 - 0.1);
        EXPECT_NEAR(level(vignetted, 32, 24), 0.6, 0.02);

        // 16-bit channel pictures blur through the render layer, whose
        // manager the program makes at start-up.
        pimage::CreateDirect2DManager();
        CDevelopParams c = settings();
        c.m_pExposure->Active = 1;
        c.m_pExposure->ClarityStrength = 80;
        const CDIBRef clear = develop(step, c);
        ASSERT_FALSE(clear.IsEmpty());
        EXPECT_GT(level(clear, 33, 24) - level(clear, 30, 24), 0.3 + 0.01);
    }
}

// With the clipping display on, a clipped white turns red and a clipped
// black green; other pixels keep their values.
TEST_F(OrdinaryToneStageTest, ClippingDisplayMarksClippedPixels)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        CDevelopProcessor processor;
        RawDevelopInput r;
        r.ShowClipping = 1;
        processor.SetRenderRequest(r);
        const CDIBRef out = processor.Apply(patches({{1, 1, 1}, {0, 0, 0}, {0.5, 0.4, 0.3}}, bits), &s);
        ASSERT_FALSE(out.IsEmpty());
        const RGB white = at(out, 0), black = at(out, 1), middle = at(out, 2);
        EXPECT_GT(white.r, 0.9);
        EXPECT_LT(white.g, 0.1);
        EXPECT_GT(black.g, 0.9);
        EXPECT_LT(black.r, 0.1);
        EXPECT_NEAR(middle.r, 0.5, 1.0 / 255);
        EXPECT_NEAR(middle.b, 0.3, 1.0 / 255);
    }
}

} // namespace

namespace {

// With a neighbourhood effect the levels are of the picture after it (a
// darkening vignette unclips the corners of a clipped half), for a region
// render as for a full one, on any thread count.
TEST_F(OrdinaryToneStageTest, StatisticsSeeTheEffectsForAnyRegion)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        CDIBRef in = make(64, 48, bits, bits == 16);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                put(in->GetRow(y), x, bits, x < 32 ? RGB{0.3, 0.3, 0.3} : RGB{0.9, 0.9, 0.9});
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        s.m_pExposure->Exposure = 1;
        RawDevelopInput r;
        r.ForceToneStage = 1;
        develop::ToneStageArgs args;
        args.NoStatistics = 0;
        auto clipped = [&](const CDevelopParams& settings, pimage::RECT* region) {
            CDevelopProcessor processor;
            processor.SetRenderRequest(r);
            EXPECT_FALSE(processor.ApplyToneAndLocalAdjustments(in, region, settings, args).IsEmpty());
            return processor.HighlightClipFraction();
        };
        const double plain = clipped(s, nullptr);
        EXPECT_NEAR(plain, 0.5, 0.05);
        s.m_pPostCropVignette->Active = 1;
        s.m_pPostCropVignette->Strength = -0.8;
        const int all = omp_get_max_threads();
        omp_set_num_threads(1);
        const double one = clipped(s, nullptr);
        omp_set_num_threads(std::max(all, 4));
        const double many = clipped(s, nullptr);
        pimage::RECT leftHalf{0, 0, 32, 48};
        const double part = clipped(s, &leftHalf);
        omp_set_num_threads(all);
        EXPECT_LT(one, plain - 0.02);
        EXPECT_GT(one, 0.1);
        EXPECT_DOUBLE_EQ(one, many);
        EXPECT_DOUBLE_EQ(part, one);
    }
}

// A tone run that gathers statistics counts the toned picture: after +1
// stop, the light half of a picture clips and the clipped share says so
// at both depths, on any thread count.
TEST_F(OrdinaryToneStageTest, StatisticsCountTheTonedPicture)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        s.m_pExposure->Exposure = 1;
        RawDevelopInput r;
        r.ForceToneStage = 1;
        const CDIBRef in = patches({{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.9, 0.9, 0.9}, {0.9, 0.9, 0.9}}, bits);
        double share[2] = {};
        const int all = omp_get_max_threads();
        for (int run = 0; run < 2; ++run) {
            omp_set_num_threads(run == 0 ? 1 : 4);
            CDevelopProcessor processor;
            processor.SetRenderRequest(r);
            ASSERT_FALSE(processor.Apply(in, &s).IsEmpty());
            share[run] = processor.HighlightClipFraction();
            EXPECT_NEAR(processor.ShadowClipFraction(), 0.0, 0.01);
        }
        omp_set_num_threads(all);
        EXPECT_NEAR(share[0], 0.5, 0.05);
        EXPECT_DOUBLE_EQ(share[0], share[1]);

        // A region of the dark patches alone still counts the whole picture.
        CDevelopProcessor processor;
        processor.SetRenderRequest(r);
        pimage::RECT dark{0, 0, 16, 8};
        develop::ToneStageArgs args;
        args.NoStatistics = 0;
        const CDIBRef part = processor.ApplyToneAndLocalAdjustments(in, &dark, s, args);
        ASSERT_FALSE(part.IsEmpty());
        EXPECT_EQ(part->GetWidth(), 16);
        EXPECT_DOUBLE_EQ(processor.HighlightClipFraction(), share[0]);
        const CDIBRef whole = processor.ApplyToneAndLocalAdjustments(in, nullptr, s, args);
        ASSERT_FALSE(whole.IsEmpty());
        for (int patch : {0, 1}) {
            EXPECT_DOUBLE_EQ(at(part, patch).g, at(whole, patch).g);
            EXPECT_DOUBLE_EQ(at(part, patch).r, at(whole, patch).r);
        }
    }
}

} // namespace
