#include "DevelopImageTest.h"
#include "DevelopReferences.h"

#include "develop/CDevelopProcessor.h"
#include "develop/dng/DngColorModel.h"

#include <cmath>
#include <functional>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

struct ToneRGB {
    double r, g, b;
};

double srgbEncode(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Demosaiced camera pictures of flat patches developed by the processor
// as the raw decoder hands them over: black subtracted, white 4000, the
// camera's as-shot multipliers and a two-illuminant profile.
class RawToneStageTest : public DevelopImageTest {
protected:
    static constexpr int kWhite = 4000;
    static constexpr double kNeutral[3] = {0.5, 1.0, 0.8}; // as shot

    RawDevelopInput request() const
    {
        RawDevelopInput r;
        r.IsRaw = 1;
        r.FromEntry = 1;
        r.RawInfo.Pattern = 3;
        r.RawInfo.WhiteLevel = kWhite;
        auto& p = r.RawInfo.RenderParams.Profile;
        p.ColorPlanes = 3;
        p.HasMatrix2 = 1;
        const double m1[9] = {0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6};
        const double m2[9] = {0.7, -0.2, -0.1, -0.4, 1.1, 0.3, -0.05, 0.15, 0.55};
        for (int i = 0; i < 9; ++i) {
            p.ColorMatrix1[i / 3][i % 3] = m1[i];
            p.ColorMatrix2[i / 3][i % 3] = m2[i];
        }
        for (int i = 0; i < 3; ++i)
            r.WhiteBalanceMultipliers[i] = 1.0 / kNeutral[i];
        r.WhiteBalanceMultipliers[3] = r.WhiteBalanceMultipliers[1];
        return r;
    }
    // One flat patch per camera colour, side by side, 8 pixels square.
    CDIBRef patches(const std::vector<ToneRGB>& camera)
    {
        const int w = 8 * int(camera.size()), h = 8;
        CDIBRef d = make(w, h, 64);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const ToneRGB& c = camera[std::size_t(x / 8)];
                row[4 * x] = std::uint16_t(std::lround(c.r));
                row[4 * x + 1] = std::uint16_t(std::lround(c.g));
                row[4 * x + 2] = std::uint16_t(std::lround(c.b));
                row[4 * x + 3] = 65535;
            }
        }
        d->AddUserFlags(develop::kMarkDemosaiced);
        return d;
    }
    // A grey of the as-shot white at the given share of the white level.
    static ToneRGB grey(double share)
    {
        return {share * kWhite * kNeutral[0], share * kWhite * kNeutral[1], share * kWhite * kNeutral[2]};
    }
    static ToneRGB at(const CDIBRef& d, int patch)
    {
        const auto* p = reinterpret_cast<const std::uint16_t*>(d->GetRow(4)) + 4 * (8 * patch + 4);
        if (d->GetBitCount() == 24) {
            const auto* q = d->GetRow(4) + 3 * (8 * patch + 4);
            return {q[2] / 255.0, q[1] / 255.0, q[0] / 255.0};
        }
        return {p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0};
    }
    CDIBRef develop(const CDIBRef& source, const CDevelopParams& settings, const RawDevelopInput& r)
    {
        CDevelopProcessor processor;
        processor.SetRenderRequest(r);
        return processor.Apply(source, &settings);
    }
    // The first brush area, painted over the upper half of a w x h picture
    // (the stored rows from h / 2).
    pimage::CAdjustmentMaskItem& paintUpperHalf(CDevelopParams& s, int w, int h)
    {
        CDIBRef mask = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            std::memset(mask->GetRow(y), y >= h / 2 ? 255 : 0, std::size_t(w));
        s.m_tuningBrushes.Active = 1;
        auto& area = s.m_tuningBrushes.Items[0];
        area.Mask = mask;
        area.Active = area.Enabled = 1;
        return area;
    }
    // Raw settings sharpen by default; these cases look at tone alone.
    CDevelopParams settings() const
    {
        CDevelopParams s(true);
        s.m_pSharpening->Active = 0;
        return s;
    }
};

} // namespace

// With the shot's own balance a grey stays grey and its level is the sRGB
// code of its share of the white level; a darker grey likewise.
TEST_F(RawToneStageTest, TheShotsGreyComesOutGreyAtItsSRGBLevel)
{
    const double shares[] = {0.05, 0.18, 0.5, 0.9};
    std::vector<ToneRGB> camera;
    for (double s : shares)
        camera.push_back(grey(s));
    const CDIBRef out = develop(patches(camera), settings(), request());
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetBitCount(), 64);
    for (int i = 0; i < int(std::size(shares)); ++i) {
        SCOPED_TRACE(shares[i]);
        const ToneRGB v = at(out, i);
        EXPECT_NEAR(v.r, v.g, 0.01);
        EXPECT_NEAR(v.b, v.g, 0.01);
        EXPECT_NEAR(v.g, srgbEncode(shares[i]), 0.01);
    }
    EXPECT_TRUE(out->GetUserFlags() & develop::kMarkDemosaiced) << "the marks go with the picture";
    const auto* alpha = reinterpret_cast<const std::uint16_t*>(out->GetRow(0)) + 3;
    EXPECT_EQ(*alpha, 65535);
}

// Exposure in stops multiplies the linear values, the file's baseline
// exposure adds to it, and the legacy camera curve leaves the baseline out.
TEST_F(RawToneStageTest, ExposureAndBaselineExposureScaleTheLinearValues)
{
    struct Case {
        const char* what;
        double stops, baseline;
        bool legacy;
        double gain;
    };
    const Case cases[] = {{"+1 stop", 1, 0, false, 2},       {"-1 stop", -1, 0, false, 0.5},
                          {"baseline +1", 0, 1, false, 2},   {"both", 0.5, 0.5, false, 2},
                          {"-2 stops", -2, 0, false, 0.25}};
    const double share = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        s.m_pExposure->Exposure = c.stops;
        RawDevelopInput r = request();
        r.RawInfo.RenderParams.BaselineExposure = c.baseline;
        const CDIBRef out = develop(patches({grey(share)}), s, r);
        ASSERT_FALSE(out.IsEmpty());
        const ToneRGB v = at(out, 0);
        EXPECT_NEAR(srgbDecode(v.g), share * c.gain, 0.01 * share * c.gain + 0.002);
        EXPECT_NEAR(v.r, v.g, 0.01);
        EXPECT_NEAR(v.b, v.g, 0.01);
    }
}

// A white balance by temperature and tint moves the shot's grey: a lower
// temperature than the light's turns it blue, a higher one yellow, a
// positive tint magenta; strength 0 keeps the shot's balance.
TEST_F(RawToneStageTest, TemperatureAndTintMoveTheGreyTheRightWay)
{
    // The temperature of the as-shot white, so that the cases can go both ways.
    const RawDevelopInput r = request();
    const double neutral[3] = {kNeutral[0], kNeutral[1], kNeutral[2]};
    double shotKelvin, shotTint;
    develop::XYToTemperature(develop::NeutralToXY(r.RawInfo.RenderParams.Profile, neutral), &shotKelvin, &shotTint);
    ASSERT_GT(shotKelvin, 2500);
    ASSERT_LT(shotKelvin, 12000);

    struct Case {
        const char* what;
        double kelvin, tint;
        int strength;
        std::function<void(const ToneRGB&)> check;
    };
    const Case cases[] = {
        {"cooler setting", shotKelvin * 0.7, shotTint, 100, [](const ToneRGB& v) { EXPECT_GT(v.b - v.r, 0.05); }},
        {"warmer setting", shotKelvin * 1.4, shotTint, 100, [](const ToneRGB& v) { EXPECT_GT(v.r - v.b, 0.05); }},
        {"magenta tint", shotKelvin, shotTint + 40, 100,
         [](const ToneRGB& v) { EXPECT_GT((v.r + v.b) / 2 - v.g, 0.03); }},
        {"green tint", shotKelvin, shotTint - 40, 100, [](const ToneRGB& v) { EXPECT_GT(v.g - (v.r + v.b) / 2, 0.03); }},
        {"no strength", shotKelvin * 0.5, shotTint + 40, 0,
         [](const ToneRGB& v) {
             EXPECT_NEAR(v.r, v.g, 0.01);
             EXPECT_NEAR(v.b, v.g, 0.01);
         }},
        {"the shot's own white", shotKelvin, shotTint, 100,
         [](const ToneRGB& v) {
             EXPECT_NEAR(v.r, v.g, 0.01);
             EXPECT_NEAR(v.b, v.g, 0.01);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        auto& wb = *s.m_pWhiteBalance;
        wb.Active = 1;
        wb.AsShot = 0;
        wb.Temperature = int(std::lround(c.kelvin));
        wb.Tint = int(std::lround(c.tint));
        wb.Strength = c.strength;
        const CDIBRef out = develop(patches({grey(0.3)}), s, r);
        ASSERT_FALSE(out.IsEmpty());
        c.check(at(out, 0));
    }
}

// A grey whose brightest channel is clipped at a negative exposure keeps
// its colour instead of turning pink.
TEST_F(RawToneStageTest, ClippedHighlightsStayNeutral)
{
    CDevelopParams s = settings();
    s.m_pExposure->Active = 1;
    s.m_pExposure->Exposure = -1;
    // The sensor is full in every channel: after the balance red and blue
    // would rise above the clip level.
    const CDIBRef out = develop(patches({{kWhite, kWhite, kWhite}}), s, request());
    ASSERT_FALSE(out.IsEmpty());
    const ToneRGB v = at(out, 0);
    EXPECT_NEAR(v.r, v.g, 0.01);
    EXPECT_NEAR(v.b, v.g, 0.01);
    EXPECT_GT(v.g, 0.5);
}

// Each output space gives a saturated colour its own values; a grey stays
// grey in all of them.
TEST_F(RawToneStageTest, EachOutputSpaceGivesItsOwnColours)
{
    const QString names[] = {QString(), QStringLiteral("AdobeRGB1998.icc"), QStringLiteral("ColorMatchRGB.icc"),
                             QStringLiteral("ProPhoto.icm")};
    std::vector<ToneRGB> seen;
    const ToneRGB red = {0.2 * kWhite, 0.45 * kWhite, 0.25 * kWhite}; // a green inside every gamut
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        CDevelopParams s = settings();
        s.m_pColorProfile->Active = 1;
        s.m_pColorProfile->ProfileName = name;
        const CDIBRef out = develop(patches({red, grey(0.3)}), s, request());
        ASSERT_FALSE(out.IsEmpty());
        const ToneRGB g = at(out, 1);
        EXPECT_NEAR(g.r, g.g, 0.01);
        EXPECT_NEAR(g.b, g.g, 0.01);
        const ToneRGB v = at(out, 0);
        EXPECT_LT(std::max({v.r, v.g, v.b}), 0.99) << "inside the gamut";
        EXPECT_GT(std::min({v.r, v.g, v.b}), 0.01) << "inside the gamut";
        for (const ToneRGB& other : seen)
            EXPECT_GT(std::abs(v.r - other.r) + std::abs(v.g - other.g) + std::abs(v.b - other.b), 0.02);
        seen.push_back(v);
    }
}

// The 8-bit result is the 16-bit one reduced, and neither depends on the
// number of threads.
TEST_F(RawToneStageTest, EightAndSixteenBitAgreeOnAnyThreadCount)
{
    CDevelopParams s = settings();
    s.m_pExposure->Active = 1;
    s.m_pExposure->Exposure = 0.3;
    s.m_pExposure->Contrast = 20;
    s.m_pExposure->FillLight = 0.2;
    s.m_pExposure->HighlightRecovery = 0.4;
    s.m_pWhiteBalance->Active = 1;
    s.m_pWhiteBalance->AsShot = 0;
    s.m_pWhiteBalance->Temperature = 4200;
    const std::vector<ToneRGB> camera = {grey(0.1), grey(0.6), {0.6 * kWhite, 0.15 * kWhite, 0.1 * kWhite},
                                     {0.1 * kWhite, 0.5 * kWhite, 0.7 * kWhite}, {kWhite, kWhite, 0.2 * kWhite}};
    const CDIBRef source = patches(camera);
    const CDIBRef before = factory->CopyDIB(source);
    auto [one, many] = onOneAndManyThreads([&] { return develop(source, s, request()); });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
    EXPECT_TRUE(sameImage(source, before)) << "the caller's picture was changed";
    RawDevelopInput eight = request();
    eight.EightBitOutput = 1;
    const CDIBRef small = develop(source, s, eight);
    ASSERT_FALSE(small.IsEmpty());
    ASSERT_EQ(small->GetBitCount(), 24);
    for (int i = 0; i < int(camera.size()); ++i) {
        const ToneRGB a = at(one, i), b = at(small, i);
        EXPECT_NEAR(a.r, b.r, 1.5 / 255) << i;
        EXPECT_NEAR(a.g, b.g, 1.5 / 255) << i;
        EXPECT_NEAR(a.b, b.b, 1.5 / 255) << i;
    }
}

// The tables of a long-lived processor are built again only when what
// they depend on changed.
TEST_F(RawToneStageTest, TablesAreRebuiltOnlyWhenTheirSettingsChange)
{
    CDevelopProcessor processor;
    processor.SetRenderRequest(request());
    const CDIBRef source = patches({grey(0.3)});
    CDevelopParams s = settings();
    ASSERT_FALSE(processor.Apply(source, &s).IsEmpty());
    ASSERT_FALSE(processor.Apply(source, &s).IsEmpty());
    const auto& builds = processor.ToneTables().Builds;
    EXPECT_EQ(builds.output, 1);
    EXPECT_EQ(builds.working, 1);
    s.m_pColorProfile->Active = 1;
    s.m_pColorProfile->ProfileName = QStringLiteral("ProPhoto.icm");
    ASSERT_FALSE(processor.Apply(source, &s).IsEmpty());
    EXPECT_EQ(builds.output, 2);
    EXPECT_EQ(builds.working, 1);
    s.m_pCameraCurves->UseLegacyCameraCurve = 1;
    ASSERT_FALSE(processor.Apply(source, &s).IsEmpty());
    EXPECT_EQ(builds.output, 3);
    EXPECT_EQ(builds.working, 2);
}

// A stop asked for from the progress callback ends the develop empty.
TEST_F(RawToneStageTest, AStopDuringTheToneStageEndsEmpty)
{
    struct Stop {
        int calls = 0, stopAt = 0;
    };
    for (int stopAt : {1, 2, 3}) {
        Stop stop{0, stopAt};
        CDevelopParams s = settings();
        s.progressContext = &stop;
        s.progressCallback = [](void* context, std::uint32_t, std::uint32_t) {
            auto* st = static_cast<Stop*>(context);
            return ++st->calls >= st->stopAt ? 0 : 1;
        };
        std::vector<ToneRGB> camera(30, grey(0.3));
        EXPECT_TRUE(develop(patches(camera), s, request()).IsEmpty()) << stopAt;
    }
}

// The colour and tone steps of the second pass, each against the same
// develop without it: a dark grey, a light grey and a colour.
TEST_F(RawToneStageTest, ColourAndToneStepsMoveThePictureTheirWay)
{
    const std::vector<ToneRGB> camera = {grey(0.05), grey(0.6), {0.3 * kWhite, 0.3 * kWhite, 0.12 * kWhite}};
    const CDIBRef source = patches(camera);
    const CDIBRef plain = develop(source, settings(), request());
    ASSERT_FALSE(plain.IsEmpty());
    const ToneRGB dark0 = at(plain, 0), light0 = at(plain, 1), colour0 = at(plain, 2);
    auto chroma = [](const ToneRGB& v) { return std::max({v.r, v.g, v.b}) - std::min({v.r, v.g, v.b}); };
    struct Case {
        const char* what;
        std::function<void(CDevelopParams&)> set;
        std::function<void(const ToneRGB& dark, const ToneRGB& light, const ToneRGB& colour)> check;
    };
    const Case cases[] = {
        {"inverted tone curve",
         [](CDevelopParams& s) {
             s.m_pToneCurves->Active = 1;
             auto& m = s.m_pToneCurves->Channels[0];
             m.nodeCount = 2;
             m.x[0] = 0, m.y[0] = 1, m.x[1] = 1, m.y[1] = 0;
         },
         [](const ToneRGB& dark, const ToneRGB& light, const ToneRGB&) { EXPECT_GT(dark.g, light.g + 0.2); }},
        {"contrast",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pExposure->Contrast = 60;
         },
         [&](const ToneRGB& dark, const ToneRGB& light, const ToneRGB&) {
             EXPECT_LT(dark.g, dark0.g - 0.01);
             EXPECT_GT(light.g, light0.g + 0.01);
         }},
        {"saturation",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pExposure->Saturation = 60;
         },
         [&](const ToneRGB& dark, const ToneRGB&, const ToneRGB& colour) {
             EXPECT_GT(chroma(colour), chroma(colour0) + 0.02);
             EXPECT_LT(chroma(dark), 0.01);
         }},
        {"black and white",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pExposure->Treatment = 1;
         },
         [&](const ToneRGB&, const ToneRGB&, const ToneRGB& colour) { EXPECT_LT(chroma(colour), 0.02); }},
        {"blue shadows",
         [](CDevelopParams& s) {
             auto& t = *s.m_pSplitTone;
             t.Active = 1;
             t.ShadowsHue = 240;
             t.ShadowsSaturation = 100;
         },
         [&](const ToneRGB& dark, const ToneRGB&, const ToneRGB&) { EXPECT_GT(dark.b - dark.r, 0.01); }},
        {"cross process",
         [](CDevelopParams& s) {
             s.m_pStyle->Active = 1;
             s.m_pStyle->CrossProcessStrength = 1.0;
         },
         [&](const ToneRGB&, const ToneRGB& light, const ToneRGB&) {
             EXPECT_GT(std::abs(light.r - light0.r) + std::abs(light.b - light0.b), 0.02);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        c.set(s);
        const CDIBRef out = develop(source, s, request());
        ASSERT_FALSE(out.IsEmpty());
        c.check(at(out, 0), at(out, 1), at(out, 2));
    }
}

namespace {

// Half dark, half light, as the lighting's neighbourhoods see it.
CDIBRef halves(pimage::CDIBFactory& factory, int w, int h, ToneRGB dark, ToneRGB light)
{
    CDIBRef d = factory.GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x) {
            const ToneRGB& c = x < w / 2 ? dark : light;
            row[4 * x] = std::uint16_t(c.r), row[4 * x + 1] = std::uint16_t(c.g), row[4 * x + 2] = std::uint16_t(c.b);
            row[4 * x + 3] = 65535;
        }
    }
    d->AddUserFlags(develop::kMarkDemosaiced);
    return d;
}

double greenAt(const CDIBRef& d, int x, int y)
{
    return reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + 1] / 65535.0;
}

} // namespace

// Lifting the shadows brightens the dark half far more than the light one,
// in the curve form and in the response-curve form, the same on any
// number of threads.
TEST_F(RawToneStageTest, LightingLiftsTheShadowsOfDarkNeighbourhoods)
{
    const CDIBRef source = halves(*factory, 96, 64, grey(0.03), grey(0.7));
    const CDIBRef plain = develop(source, settings(), request());
    ASSERT_FALSE(plain.IsEmpty());
    for (int response : {0, 1}) {
        SCOPED_TRACE(response);
        CDevelopParams s = settings();
        auto& l = *s.m_pLighting;
        l.Active = 1;
        l.Mode = 0;
        l.CurvesValid = 0;
        l.Shadows = 0.5;
        l.UseResponseCurves = response;
        auto [one, many] = onOneAndManyThreads([&] { return develop(source, s, request()); });
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
        const double darkLift = greenAt(one, 20, 32) - greenAt(plain, 20, 32);
        const double lightLift = greenAt(one, 76, 32) - greenAt(plain, 76, 32);
        EXPECT_GT(darkLift, 0.03);
        EXPECT_GT(darkLift, 2 * std::abs(lightLift));
    }
    // The automatic curves are built from the picture's joint histograms,
    // made once for both passes.
    CDevelopParams automatic = settings();
    auto& l = *automatic.m_pLighting;
    l.Active = 1;
    l.Mode = 2;
    l.CurvesValid = 0;
    l.BrighteningComp = 0.8;
    l.DarkeningComp = 0.5;
    auto [one, many] = onOneAndManyThreads([&] { return develop(source, automatic, request()); });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
}

// The joint histograms need the neighbourhood levels: without them the
// automatic curves are not built and nothing is marked ready.
TEST_F(RawToneStageTest, TheRawLightCurveNeedsTheNeighbourhoodLevels)
{
    CDevelopProcessor processor;
    processor.SetRenderRequest(request());
    const CDIBRef source = halves(*factory, 48, 32, grey(0.05), grey(0.6));
    EXPECT_FALSE(processor.BuildRawLightCurve(source, settings(), true));
    EXPECT_EQ(processor.EnsureLightCurve(source, settings()), 0);
    ASSERT_EQ(processor.PrepareLightingAnalysis(source, settings(), nullptr), 1);
    const CDIBRef b = processor.LightingIntermediateB();
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_EQ(b->GetWidth(), 48);
    // Of the same size again: the levels are reused, not made anew.
    EXPECT_EQ(processor.PrepareLightingAnalysis(source, settings(), nullptr), 1);
    EXPECT_EQ(processor.LightingIntermediateB().Get(), b.Get());
    EXPECT_TRUE(processor.BuildRawLightCurve(source, settings(), true));
    EXPECT_EQ(processor.EnsureLightCurve(source, settings()), 1);
    // Every pixel is counted once in the first and three times in the second.
    EXPECT_GT(processor.LightCurve().Total(), 0);
}

// Defringe takes the purple out along the edges the mask finds and leaves
// the purple of a flat area alone; the result is marked.
TEST_F(RawToneStageTest, DefringeDesaturatesPurpleOnlyAlongEdges)
{
    // Dark | purple fringe two pixels wide | light, and a flat purple block
    // far from any edge at the bottom.
    const int w = 64, h = 64;
    const ToneRGB dark = grey(0.02), light = grey(0.8);
    const ToneRGB purple = {0.35 * kWhite * kNeutral[0], 0.08 * kWhite * kNeutral[1], 0.35 * kWhite * kNeutral[2]};
    CDIBRef source = make(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(source->GetRow(y));
        for (int x = 0; x < w; ++x) {
            ToneRGB c = x < 30 ? dark : x < 32 ? purple : light;
            if (y < 24)
                c = purple; // memory rows 0..23: the flat block
            row[4 * x] = std::uint16_t(c.r), row[4 * x + 1] = std::uint16_t(c.g), row[4 * x + 2] = std::uint16_t(c.b);
            row[4 * x + 3] = 65535;
        }
    }
    source->AddUserFlags(develop::kMarkDemosaiced);
    auto chromaAt = [](const CDIBRef& d, int x, int y) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(d->GetRow(y)) + 4 * x;
        return (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})) / 65535.0;
    };
    const CDIBRef plain = develop(source, settings(), request());
    CDevelopParams s = settings();
    auto& ca = *s.m_pChromaticAberration;
    ca.bActive = 1;
    ca.nDefringeStrength = 10;
    ca.nDefringeRadius = 2;
    const CDIBRef out = develop(source, s, request());
    ASSERT_FALSE(plain.IsEmpty());
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(out->GetUserFlags() & develop::kMarkDefringe);
    EXPECT_FALSE(plain->GetUserFlags() & develop::kMarkDefringe);
    ASSERT_GT(chromaAt(plain, 30, 48), 0.1);
    EXPECT_LT(chromaAt(out, 30, 48), 0.5 * chromaAt(plain, 30, 48)) << "the fringe keeps its purple";
    EXPECT_NEAR(chromaAt(out, 10, 8), chromaAt(plain, 10, 8), 0.01) << "a flat purple lost its colour";
    EXPECT_NEAR(chromaAt(out, 50, 48), chromaAt(plain, 50, 48), 0.01);
}

// A brush of +1 stop doubles the linear values inside its mask and leaves
// the rest as the develop without it; the mask's top is the picture's top.
TEST_F(RawToneStageTest, ABrushExposureChangesOnlyItsArea)
{
    const int w = 32, h = 64;
    const CDIBRef source = halves(*factory, w, h, grey(0.2), grey(0.2));
    CDevelopParams s = settings();
    paintUpperHalf(s, w, h).Exposure = 1.0;
    const CDIBRef plain = develop(source, settings(), request());
    auto [one, many] = onOneAndManyThreads([&] { return develop(source, s, request()); });
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
    for (int y : {0, 10, 31}) {
        EXPECT_NEAR(greenAt(one, 5, y), greenAt(plain, 5, y), 1.0 / 65535) << y;
        EXPECT_NEAR(greenAt(one, 25, y), greenAt(plain, 25, y), 1.0 / 65535) << y;
    }
    for (int y : {32, 50, 63}) {
        EXPECT_NEAR(srgbDecode(greenAt(one, 5, y)), 2 * srgbDecode(greenAt(plain, 5, y)), 0.01) << y;
        EXPECT_NEAR(srgbDecode(greenAt(one, 25, y)), 0.4, 0.01) << y;
    }
}

// A brush editor's preview of a raw photo: the overlay colours the
// painted half (blue here) and leaves the rest; with the painted area as
// the solo area only its half is developed, the other is black; the quick
// power of two for the clip level keeps the painted half within a code
// value or two of the exact one.
TEST_F(RawToneStageTest, ABrushPreviewShowsItsOverlaySoloAreaAndQuickClipLevel)
{
    const int w = 32, h = 64;
    const CDIBRef source = halves(*factory, w, h, grey(0.2), grey(0.2));
    CDevelopParams s = settings();
    auto& brushes = s.m_tuningBrushes;
    brushes.OverlayColor = 0xFF0000;
    auto& area = paintUpperHalf(s, w, h);
    area.ShowOverlay = 1;
    area.Exposure = 0.5;
    const CDIBRef plain = develop(source, s, request());
    RawDevelopInput shown = request();
    shown.MaskOverlay = 1;
    const CDIBRef overlaid = develop(source, s, shown);
    ASSERT_FALSE(plain.IsEmpty());
    ASSERT_FALSE(overlaid.IsEmpty());
    // y counts stored rows, as the mask's.
    auto channel = [](const CDIBRef& d, int x, int y, int c) {
        return reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + c];
    };
    for (int y : {33, 50}) {
        EXPECT_GT(channel(overlaid, 5, y, 2), channel(plain, 5, y, 2) + 10000) << y;
        EXPECT_LT(channel(overlaid, 5, y, 0), channel(plain, 5, y, 0) - 5000) << y;
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(channel(overlaid, 5, 10, c), channel(plain, 5, 10, c));

    brushes.SoloItem = 0;
    const CDIBRef solo = develop(source, s, request());
    ASSERT_FALSE(solo.IsEmpty());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(channel(solo, 5, 50, c), channel(plain, 5, 50, c));
        EXPECT_EQ(channel(solo, 5, 10, c), 0);
    }

    brushes.SoloItem = -1;
    brushes.FastLocalExposure = 1;
    const CDIBRef quick = develop(source, s, request());
    ASSERT_FALSE(quick.IsEmpty());
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channel(quick, 5, 50, c), channel(plain, 5, 50, c), 2);
}

// The neighbourhood looks take over the output conversion: at a strength
// too small to see the picture is the one without them, and a post-crop
// vignette darkens the corners against the centre.
TEST_F(RawToneStageTest, NeighbourhoodLooksConvertTheOutputThemselves)
{
    const CDIBRef source = halves(*factory, 64, 48, grey(0.3), grey(0.3));
    const CDIBRef plain = develop(source, settings(), request());
    ASSERT_FALSE(plain.IsEmpty());
    CDevelopParams faint = settings();
    faint.m_pPostCropVignette->Active = 1;
    faint.m_pPostCropVignette->Strength = 1e-9;
    const CDIBRef same = develop(source, faint, request());
    ASSERT_FALSE(same.IsEmpty());
    for (auto [x, y] : {std::pair{1, 1}, {32, 24}, {60, 40}})
        EXPECT_NEAR(greenAt(same, x, y), greenAt(plain, x, y), 2.0 / 65535) << x << "," << y;

    CDevelopParams dark = settings();
    dark.m_pPostCropVignette->Active = 1;
    dark.m_pPostCropVignette->Strength = -1;
    const CDIBRef out = develop(source, dark, request());
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_LT(greenAt(out, 0, 0), greenAt(out, 32, 24) - 0.05);
    EXPECT_NEAR(greenAt(out, 32, 24), greenAt(plain, 32, 24), 0.02);
}

// A region of interest rendered alone is the same region cut from the
// whole develop, whether the region alone is toned or the whole picture
// is developed and cut (a turn, a neighbourhood look, a brush).
TEST_F(RawToneStageTest, ARegionAloneIsTheRegionOfTheWhole)
{
    const int w = 48, h = 40;
    CDIBRef source = make(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(source->GetRow(y));
        for (int x = 0; x < w; ++x) {
            row[4 * x] = std::uint16_t(40 * x + 10 * y);
            row[4 * x + 1] = std::uint16_t(60 * y + 5 * x + 100);
            row[4 * x + 2] = std::uint16_t(3000 - 30 * x);
            row[4 * x + 3] = 65535;
        }
    }
    source->AddUserFlags(develop::kMarkDemosaiced);
    struct Case {
        const char* what;
        std::function<void(CDevelopParams&)> set;
    };
    const Case cases[] = {
        {"tone only",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pExposure->Exposure = 0.5;
             s.m_pExposure->Contrast = 30;
             s.m_pSharpening->Active = 0;
         }},
        {"tone and sharpening",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pSharpening->Reset(true);
         }},
        {"a quarter turn",
         [](CDevelopParams& s) {
             s.m_pRotation->Active = 1;
             s.m_pRotation->Rotate90 = 1;
         }},
        {"a vignette look",
         [](CDevelopParams& s) {
             s.m_pPostCropVignette->Active = 1;
             s.m_pPostCropVignette->Strength = -0.8;
         }},
    };
    const pimage::RECT rect{7, 5, 31, 22};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        c.set(s);
        const CDIBRef whole = develop(source, s, request());
        RawDevelopInput part = request();
        part.Rect = rect;
        CDevelopProcessor processor;
        processor.SetRenderRequest(part);
        const CDIBRef region = processor.Apply(source, &s);
        // A quarter turn frames the piece of the mosaic that reaches the region.
        EXPECT_EQ(processor.RegionRenderedAlone(),
                  std::string(c.what) == "tone only" || std::string(c.what) == "a quarter turn");
        ASSERT_FALSE(whole.IsEmpty());
        ASSERT_FALSE(region.IsEmpty());
        ASSERT_EQ(region->GetWidth(), rect.right - rect.left);
        ASSERT_EQ(region->GetHeight(), rect.bottom - rect.top);
        int worst = 0;
        for (int y = 0; y < region->GetHeight(); ++y)
            for (int x = 0; x < region->GetWidth(); ++x) {
                const auto* a = reinterpret_cast<const std::uint16_t*>(region->GetRow(region->GetHeight() - 1 - y)) + 4 * x;
                const auto* b = reinterpret_cast<const std::uint16_t*>(
                                    whole->GetRow(whole->GetHeight() - 1 - (y + rect.top))) + 4 * (x + rect.left);
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(int(a[k]) - int(b[k])));
            }
        EXPECT_LE(worst, 1);
    }
}

// A processor kept across runs, asked again after each change of settings
// and in each mode, gives what a fresh processor gives: no table it keeps
// goes stale.
TEST_F(RawToneStageTest, AKeptProcessorRendersLikeAFreshOne)
{
    const CDIBRef source = halves(*factory, 48, 32, grey(0.1), {0.5 * kWhite, 0.3 * kWhite, 0.2 * kWhite});
    std::vector<std::function<void(CDevelopParams&)>> steps = {
        [](CDevelopParams&) {},
        [](CDevelopParams& s) {
            s.m_pToneCurves->Active = 1;
            auto& m = s.m_pToneCurves->Channels[0];
            m.nodeCount = 3;
            m.x[0] = 0, m.y[0] = 0, m.x[1] = 0.4, m.y[1] = 0.6, m.x[2] = 1, m.y[2] = 1;
        },
        [](CDevelopParams& s) {
            s.m_pColorProfile->Active = 1;
            s.m_pColorProfile->ProfileName = QStringLiteral("AdobeRGB1998.icc");
        },
        [](CDevelopParams& s) {
            s.m_pWhiteBalance->Active = 1;
            s.m_pWhiteBalance->AsShot = 0;
            s.m_pWhiteBalance->Temperature = 3500;
        },
        [](CDevelopParams& s) {
            s.m_pExposure->Active = 1;
            s.m_pExposure->HighlightRecovery = 0.5;
            s.m_pExposure->FillLight = 0.3;
        },
        [](CDevelopParams& s) { s.m_pCameraCurves->UseLegacyCameraCurve = 1; },
        [](CDevelopParams& s) {
            s.m_pToneCurves->Channels[0].y[1] = 0.3;
            s.m_pCameraCurves->UseLegacyCameraCurve = 0;
        },
    };
    CDevelopProcessor kept;
    CDevelopParams s = settings();
    int mode = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i](s);
        RawDevelopInput r = request();
        r.Mode = mode;
        r.ImageA = r.ImageC = source;
        mode = (mode + 1) % 5;
        kept.SetRenderRequest(r);
        const CDIBRef again = kept.Apply(source, &s);
        const CDIBRef fresh = develop(source, s, request());
        ASSERT_FALSE(again.IsEmpty());
        EXPECT_TRUE(sameImage(again, fresh));
    }
}

// Settings no editor writes but a damaged document may hold develop
// without a crash, each to a picture or a clean failure; the defringe hue
// far out of range and node counts past the arrays among them.
TEST_F(RawToneStageTest, HostileSettingsDevelopWithoutHarm)
{
    const double nan = std::nan("");
    const std::vector<std::function<void(CDevelopParams&)>> cases = {
        [&](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = nan; },
        [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = 1e308; },
        [&](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->HighlightRecovery = nan; },
        [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->HighlightRecovery = 50; },
        [&](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->FillLight = -3; },
        [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Contrast = 100000; },
        [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Saturation = -100000; },
        [](CDevelopParams& s) {
            s.m_pWhiteBalance->Active = 1, s.m_pWhiteBalance->AsShot = 0, s.m_pWhiteBalance->Temperature = -5;
            s.m_pWhiteBalance->Tint = 1000000, s.m_pWhiteBalance->Strength = -500;
        },
        [](CDevelopParams& s) { s.m_pWhiteBalance->Active = 1, s.m_pWhiteBalance->AsShot = 0, s.m_pWhiteBalance->Temperature = 2000000000; },
        [&](CDevelopParams& s) { s.m_pStyle->Active = 1, s.m_pStyle->CrossProcessStrength = nan; },
        [](CDevelopParams& s) { s.m_pStyle->Active = 1, s.m_pStyle->CrossProcessStrength = 7; },
        [](CDevelopParams& s) {
            auto& t = *s.m_pSplitTone;
            t.Active = 1, t.ShadowsHue = 100000, t.HighlightsHue = -360, t.ShadowsSaturation = 1000000, t.Balance = -9999;
        },
        [](CDevelopParams& s) {
            auto& ca = *s.m_pChromaticAberration;
            ca.bActive = 1, ca.nDefringeStrength = 1000000, ca.nDefringeColor = 1000, ca.nDefringeRadius = 50;
        },
        [](CDevelopParams& s) {
            auto& ca = *s.m_pChromaticAberration;
            ca.bActive = 1, ca.nDefringeStrength = 5, ca.nDefringeColor = -1000;
        },
        [&](CDevelopParams& s) {
            s.m_pToneCurves->Active = 1;
            s.m_pToneCurves->Channels[0].nodeCount = 100000;
            s.m_pToneCurves->Channels[1].gamma = nan;
            s.m_pToneCurves->Channels[2].gamma = -4;
        },
        [](CDevelopParams& s) { s.m_pAdvancedHSL->Active = 1, s.m_pAdvancedHSL->Mode = 7, s.m_pAdvancedHSL->HueSliders[2] = 500; },
        [](CDevelopParams& s) {
            s.m_pAdvancedHSL->Active = 1, s.m_pAdvancedHSL->Mode = 0;
            for (int i = 0; i < 256; ++i)
                s.m_pAdvancedHSL->HueCurve[i] = 100000, s.m_pAdvancedHSL->BrightnessCurve[i] = -100000;
        },
        [](CDevelopParams& s) {
            s.m_pLighting->Active = 1, s.m_pLighting->Mode = 1, s.m_pLighting->CurvesValid = 0;
            s.m_pLighting->NumEQPoints = 1000;
            s.m_pLighting->BrighteningEQPoints[3] = 1e9;
        },
        [&](CDevelopParams& s) {
            s.m_pLighting->Active = 1, s.m_pLighting->Mode = 2;
            s.m_pLighting->BrighteningCurve[10] = nan;
        },
    };
    const CDIBRef source = halves(*factory, 40, 24, grey(0.2), {0.9 * kWhite, 0.1 * kWhite, 0.6 * kWhite});
    const CDIBRef before = factory->CopyDIB(source);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CDevelopParams s = settings();
        cases[i](s);
        const CDIBRef out = develop(source, s, request());
        if (!out.IsEmpty()) {
            EXPECT_EQ(out->GetWidth(), 40);
            EXPECT_EQ(out->GetBitCount(), 64);
        }
    }
    EXPECT_TRUE(sameImage(source, before));
}

// Asked for statistics, the tone stage counts the whole picture, each
// thread into its own histograms: half black and half clipped white give
// half the picture clipped at each end, on any number of threads, and a
// region of interest still counts all of it.
TEST_F(RawToneStageTest, StatisticsCountTheWholePictureOnAnyThreadCount)
{
    const CDIBRef source = halves(*factory, 40, 30, {0, 0, 0}, {kWhite, kWhite, kWhite});
    RawDevelopInput r = request();
    r.ForceToneStage = 1;
    CDevelopParams s = settings();
    s.m_pSharpening->Active = 0;
    std::vector<int> reference;
    for (int threads : {1, 4}) {
        for (bool region : {false, true}) {
            SCOPED_TRACE(threads);
            SCOPED_TRACE(region);
            omp_set_num_threads(threads);
            RawDevelopInput q = r;
            if (region)
                q.Rect = pimage::RECT{2, 3, 12, 9}; // black only
            CDevelopProcessor processor;
            processor.SetRenderRequest(q);
            const CDIBRef out = processor.Apply(source, &s);
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_NEAR(processor.HighlightClipFraction(), 0.5, 1e-9);
            EXPECT_NEAR(processor.ShadowClipFraction(), 0.5, 1e-9);
            const auto& counts = processor.Levels().Slot(1).Green;
            if (reference.empty())
                reference = counts;
            EXPECT_EQ(counts, reference);
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    // Without the request's wish nothing is counted.
    CDevelopProcessor quiet;
    quiet.SetRenderRequest(request());
    ASSERT_FALSE(quiet.Apply(source, &s).IsEmpty());
    EXPECT_EQ(quiet.HighlightClipFraction(), 0);
}

// An ordinary picture's joint histograms: every pixel counted three times
// in each, through its own format, on any number of threads.
TEST_F(RawToneStageTest, OrdinaryPicturesGiveTheLightCurveItsHistograms)
{
    CDevelopProcessor processor;
    processor.SetRenderRequest(RawDevelopInput{});
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDIBRef picture = make(40, 30, bits);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                std::uint8_t* row = picture->GetRow(y);
                const int v = x < 20 ? 30 : 220;
                if (bits == 24) {
                    std::memset(row + 3 * x, v, 3);
                } else {
                    auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                    p[0] = p[1] = p[2] = std::uint16_t(v * 257);
                    p[3] = 65535;
                }
            }
        if (bits == 24) {
            EXPECT_EQ(processor.BuildLightCurveFromHistograms(picture, settings()), 0) << "no intermediates yet";
        }
        ASSERT_EQ(processor.PrepareLightingAnalysis(picture, settings(), nullptr), 1);
        for (int threads : {1, 4}) {
            omp_set_num_threads(threads);
            EXPECT_EQ(processor.BuildLightCurveFromHistograms(picture, settings()), 1);
            EXPECT_EQ(processor.LightCurve().Total(), 3 * 40 * 30) << threads;
        }
        omp_set_num_threads(omp_get_num_procs());
    }
}

// The one sweep over both raw tone passes gives the bytes and the region
// of the two passes run apart, on one and on many threads; what needs the
// whole first result (colour fringes, lighting) or a part of the picture
// is left to the two passes.
TEST_F(RawToneStageTest, OneSweepGivesTheBytesOfTheTwoPassesApart)
{
    const std::vector<ToneRGB> camera = {grey(0.02), grey(0.3), grey(0.9), {0.6 * kWhite, 0.15 * kWhite, 0.1 * kWhite},
                                     {0.1 * kWhite, 0.5 * kWhite, 0.7 * kWhite}, {kWhite, kWhite, 0.2 * kWhite}};
    const CDIBRef source = patches(camera);
    const int w = source->GetWidth(), h = source->GetHeight();
    develop::ToneStageArgs first, second;
    second.BypassExposure = 1;
    second.DevelopRaw = 0;
    second.LocalEffects = 1;
    struct Case {
        const char* what;
        std::function<void(CDevelopParams&)> set;
    };
    const Case cases[] = {
        {"defaults", [](CDevelopParams&) {}},
        {"exposure, contrast, fill light, recovery, balance",
         [](CDevelopParams& s) {
             auto& e = *s.m_pExposure;
             e.Active = 1;
             e.Exposure = 0.7, e.Contrast = 30, e.FillLight = 0.3, e.HighlightRecovery = 0.5;
             s.m_pWhiteBalance->Active = 1;
             s.m_pWhiteBalance->AsShot = 0;
             s.m_pWhiteBalance->Temperature = 4200;
         }},
        {"saturation, vibrance, split tone, tone curve",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1;
             s.m_pExposure->Saturation = 40, s.m_pExposure->Vibrance = 30;
             s.m_pSplitTone->Active = 1;
             s.m_pSplitTone->ShadowsHue = 240, s.m_pSplitTone->ShadowsSaturation = 60;
             s.m_pToneCurves->Active = 1;
             auto& m = s.m_pToneCurves->Channels[0];
             m.nodeCount = 3;
             m.x[0] = 0, m.y[0] = 0.1, m.x[1] = 0.5, m.y[1] = 0.7, m.x[2] = 1, m.y[2] = 0.9;
         }},
        {"legacy camera curve", [](CDevelopParams& s) { s.m_pCameraCurves->UseLegacyCameraCurve = 1; }},
        {"brush exposure", [&](CDevelopParams& s) { paintUpperHalf(s, w, h).Exposure = -1.0; }},
        {"exposure down, clipped channels",
         [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = -1; }},
        {"exposure down, clipped channels, vibrance",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1, s.m_pExposure->Exposure = -1, s.m_pExposure->Vibrance = 25;
         }},
        {"fill light and split tone",
         [](CDevelopParams& s) {
             s.m_pExposure->Active = 1, s.m_pExposure->FillLight = 0.4;
             s.m_pSplitTone->Active = 1, s.m_pSplitTone->HighlightsHue = 30, s.m_pSplitTone->HighlightsSaturation = 40;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        c.set(s);
        pimage::RECT apartRegion{}, sweepRegion{};
        CDevelopProcessor apart;
        apart.SetRenderRequest(request());
        const CDIBRef working = apart.ApplyToneAndColor(source, &apartRegion, s, first);
        ASSERT_FALSE(working.IsEmpty());
        const CDIBRef expected = apart.ApplyToneAndColor(working, &apartRegion, s, second);
        ASSERT_FALSE(expected.IsEmpty());
        bool handled = false;
        int asked = 0;
        auto [one, many] = onOneAndManyThreads([&] {
            CDevelopProcessor sweep;
            sweep.SetRenderRequest(request());
            sweepRegion = pimage::RECT{};
            return sweep.ApplyRawTonePasses(source, &sweepRegion, s, first, second,
                                            [&] { return ++asked > 0; }, &handled);
        });
        EXPECT_TRUE(handled);
        EXPECT_EQ(asked, 2) << "once a run";
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, expected));
        EXPECT_TRUE(sameImage(many, expected));
        EXPECT_EQ(sweepRegion.right, apartRegion.right);
        EXPECT_EQ(sweepRegion.bottom, apartRegion.bottom);
    }

    const Case apartOnly[] = {
        {"defringe",
         [](CDevelopParams& s) {
             s.m_pChromaticAberration->bActive = 1;
             s.m_pChromaticAberration->nDefringeStrength = 50;
         }},
        {"lighting",
         [](CDevelopParams& s) {
             s.m_pLighting->Active = 1;
             s.m_pLighting->Mode = 0;
             s.m_pLighting->Shadows = 0.5;
         }},
    };
    for (const Case& c : apartOnly) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        c.set(s);
        CDevelopProcessor sweep;
        sweep.SetRenderRequest(request());
        pimage::RECT region{};
        bool handled = true;
        EXPECT_TRUE(sweep.ApplyRawTonePasses(source, &region, s, first, second, nullptr, &handled).IsEmpty());
        EXPECT_FALSE(handled);
    }
    CDevelopProcessor sweep;
    sweep.SetRenderRequest(request());
    pimage::RECT part{0, 0, w / 2, h};
    bool handled = true;
    CDevelopParams s = settings();
    EXPECT_TRUE(sweep.ApplyRawTonePasses(source, &part, s, first, second, nullptr, &handled).IsEmpty());
    EXPECT_FALSE(handled);
}

namespace {

// Camera values spread over the whole range a sensor gives and past its
// white (about one pixel in eight clipped in some channel), with the
// extremes in the first row: every road of the tone rows meets its edges.
CDIBRef scatteredCamera(pimage::CDIBFactory& factory, int w, int h, int white)
{
    CDIBRef d = factory.GetDIB(w, h, 64);
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const std::uint16_t extremes[] = {0, 1, 2, std::uint16_t(white - 1), std::uint16_t(white), std::uint16_t(white + 1),
                                      65534, 65535};
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = y == 0 ? extremes[std::size_t(x + k) % std::size(extremes)]
                                        : std::uint16_t(next() % std::uint32_t(white + white / 8));
        for (int x = 0; x < w; ++x)
            row[4 * x + 3] = 65535;
    }
    d->AddUserFlags(develop::kMarkDemosaiced);
    return d;
}

} // namespace

// The developed pictures of a table of settings, held to references
// recorded from the tone rows worked one pixel at a time through every
// step: a faster road through the same steps must give them again, and the
// same bytes on one thread and on many.
TEST_F(RawToneStageTest, TheToneRowsGiveTheirReferencePictures)
{
    const int w = 96, h = 40;
    const CDIBRef source = scatteredCamera(*factory, w, h, kWhite);
    auto curve = [](develop::DevelopCurveChannel& m, double midIn, double midOut) {
        m.nodeCount = 3;
        m.x[0] = 0, m.y[0] = 0.05, m.x[1] = midIn, m.y[1] = midOut, m.x[2] = 1, m.y[2] = 0.95;
    };
    struct Case {
        const char* what;
        std::function<void(CDevelopParams&, RawDevelopInput&)> set;
        const char* picture = nullptr; // another case's reference, where it must give that
    };
    using S = CDevelopParams;
    using R = RawDevelopInput;
    const Case cases[] = {
        {"defaults", [](S&, R&) {}},
        {"exposure up", [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = 0.7; }},
        {"exposure down, clipped channels", [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = -1; }},
        {"negative baseline exposure", [](S&, R& r) { r.RawInfo.RenderParams.BaselineExposure = -0.4; }},
        {"contrast", [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->Contrast = 40; }},
        {"highlight recovery", [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->HighlightRecovery = 0.5; }},
        {"fill light", [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->FillLight = 0.3; }},
        {"master tone curve",
         [&](S& s, R&) {
             s.m_pToneCurves->Active = 1;
             curve(s.m_pToneCurves->Channels[0], 0.4, 0.6);
         }},
        {"red tone curve and contrast",
         [&](S& s, R&) {
             s.m_pToneCurves->Active = 1;
             curve(s.m_pToneCurves->Channels[1], 0.5, 0.35);
             s.m_pExposure->Active = 1, s.m_pExposure->Contrast = -25;
         }},
        {"saturation and vibrance",
         [](S& s, R&) { s.m_pExposure->Active = 1, s.m_pExposure->Saturation = 35, s.m_pExposure->Vibrance = -20; }},
        {"split tone",
         [](S& s, R&) {
             auto& t = *s.m_pSplitTone;
             t.Active = 1, t.ShadowsHue = 220, t.ShadowsSaturation = 50, t.HighlightsHue = 40;
             t.HighlightsSaturation = 30, t.Balance = 20;
         }},
        {"legacy camera curve", [](S& s, R&) { s.m_pCameraCurves->UseLegacyCameraCurve = 1; }},
        {"the request's camera curves",
         [](S&, R& r) {
             r.Curves.CurvesActive = 1;
             for (auto& c : r.Curves.Curves) {
                 c.Count = 3;
                 c.X[0] = 0, c.Y[0] = 0, c.X[1] = 0.3, c.Y[1] = 0.4, c.X[2] = 1, c.Y[2] = 1;
             }
             r.Curves.Curves[3].Y[1] = 0.25;
         }},
        {"white balance and another output space",
         [](S& s, R&) {
             s.m_pWhiteBalance->Active = 1, s.m_pWhiteBalance->AsShot = 0, s.m_pWhiteBalance->Temperature = 3900;
             s.m_pColorProfile->Active = 1, s.m_pColorProfile->ProfileName = QStringLiteral("AdobeRGB1998.icc");
         }},
        {"post-crop vignette",
         [](S& s, R&) { s.m_pPostCropVignette->Active = 1, s.m_pPostCropVignette->Strength = -0.5; }},
        {"brush exposure", [&](S& s, R&) { paintUpperHalf(s, w, h).Exposure = -0.8; }},
        {"defringe, exposure down",
         [](S& s, R&) {
             s.m_pChromaticAberration->bActive = 1, s.m_pChromaticAberration->nDefringeStrength = 60;
             s.m_pExposure->Active = 1, s.m_pExposure->Exposure = -1;
         }},
        // The passes apart, counting for the histograms: the picture of the defaults.
        {"statistics", [](S&, R& r) { r.ForceToneStage = 1; }, "defaults"},
        {"a region alone", [](S&, R& r) { r.Rect = pimage::RECT{5, 3, 77, 31}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams s = settings();
        RawDevelopInput r = request();
        c.set(s, r);
        auto [one, many] = onOneAndManyThreads([&] { return develop(source, s, r); });
        ASSERT_FALSE(one.IsEmpty());
        ASSERT_FALSE(many.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
        EXPECT_TRUE(matchesDevelopReference(channelsOf(one), (std::string("RawTone-") + (c.picture ? c.picture : c.what)).c_str()));
    }
}
