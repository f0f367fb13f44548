#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"
#include "pimage/CDirect2DManager.h"

#include <cmath>
#include <functional>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

struct RGB {
    double r, g, b;
};

// Ordinary pictures (24-bit, 64-bit, 8- and 16-bit grey) of flat patches,
// 8 pixels square side by side, developed by a processor run.
class OrdinaryToneStageTest : public DevelopImageTest {
protected:
    CDIBRef patches(const std::vector<RGB>& colours, int bits)
    {
        const int w = 8 * int(colours.size()), h = 8;
        CDIBRef d = make(w, h, bits, bits == 16);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = d->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const RGB& c = colours[std::size_t(x / 8)];
                put(row, x, bits, c);
            }
        }
        return d;
    }
    static void put(std::uint8_t* row, int x, int bits, const RGB& c)
    {
        auto* row16 = reinterpret_cast<std::uint16_t*>(row);
        switch (bits) {
        case 8:
            row[x] = std::uint8_t(std::lround(c.g * 255));
            break;
        case 16:
            row16[x] = std::uint16_t(std::lround(c.g * 65535));
            break;
        case 24:
            row[3 * x] = std::uint8_t(std::lround(c.b * 255));
            row[3 * x + 1] = std::uint8_t(std::lround(c.g * 255));
            row[3 * x + 2] = std::uint8_t(std::lround(c.r * 255));
            break;
        default:
            row16[4 * x] = std::uint16_t(std::lround(c.r * 65535));
            row16[4 * x + 1] = std::uint16_t(std::lround(c.g * 65535));
            row16[4 * x + 2] = std::uint16_t(std::lround(c.b * 65535));
            row16[4 * x + 3] = 65535;
        }
    }
    static RGB at(const CDIBRef& d, int patch)
    {
        const int x = 8 * patch + 4;
        const std::uint8_t* row = d->GetRow(4);
        const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
        switch (d->GetBitCount()) {
        case 8:
            return {row[x] / 255.0, row[x] / 255.0, row[x] / 255.0};
        case 16:
            return {row16[x] / 65535.0, row16[x] / 65535.0, row16[x] / 65535.0};
        case 24:
            return {row[3 * x + 2] / 255.0, row[3 * x + 1] / 255.0, row[3 * x] / 255.0};
        default:
            return {row16[4 * x] / 65535.0, row16[4 * x + 1] / 65535.0, row16[4 * x + 2] / 65535.0};
        }
    }
    // The largest difference of two same-format pictures, in code values.
    static int largestDifference(const CDIBRef& a, const CDIBRef& b)
    {
        const bool sixteen = a->GetBitCount() == 16 || a->GetBitCount() == 64;
        const int samples = a->GetWidth() * a->GetBitCount() / (sixteen ? 16 : 8);
        int worst = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int i = 0; i < samples; ++i) {
                const int va = sixteen ? reinterpret_cast<const std::uint16_t*>(a->GetRow(y))[i] : a->GetRow(y)[i];
                const int vb = sixteen ? reinterpret_cast<const std::uint16_t*>(b->GetRow(y))[i] : b->GetRow(y)[i];
                worst = std::max(worst, std::abs(va - vb));
            }
        return worst;
    }
    CDIBRef develop(const CDIBRef& source, const CDevelopParams& settings, CDevelopProcessor* kept = nullptr)
    {
        CDevelopProcessor fresh;
        CDevelopProcessor& processor = kept ? *kept : fresh;
        RawDevelopInput r;
        r.IsRaw = 0;
        r.FromEntry = 1;
        processor.SetRenderRequest(r);
        return processor.Apply(source, &settings);
    }
    static CDevelopParams settings() { return CDevelopParams(false); }
    static constexpr int kDepths[] = {8, 16, 24, 64};
    const std::vector<RGB> greys{{0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.5, 0.5, 0.5}, {0.8, 0.8, 0.8}};
};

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
    }
}

} // namespace
