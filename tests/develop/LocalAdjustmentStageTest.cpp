#include "OrdinaryPictureTest.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <array>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

// Brushes and gradients on ordinary pictures, developed by processor runs:
// a flat picture, 48 x 16, and 8-bit masks whose value depends on the
// column only (masks are addressed top-down, as the picture).
class LocalAdjustmentStageTest : public OrdinaryPictureTest {
protected:
    static constexpr int kW = 48, kH = 16;
    CDIBRef flat(int bits, const RGB& c)
    {
        CDIBRef d = make(kW, kH, bits, bits == 16);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                put(d->GetRow(y), x, bits, c);
        return d;
    }
    CDIBRef columnMask(const std::function<int(int)>& value, int w = kW, int h = kH)
    {
        CDIBRef m = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m->GetRow(y)[x] = std::uint8_t(value(x));
        return m;
    }
    // Painted (255) left of column 20, feathered (128) at 20 .. 23, bare from 24.
    CDIBRef brushMask(int w = kW, int h = kH)
    {
        const int scale = kW / w;
        return columnMask([scale](int x) { return x * scale < 20 ? 255 : (x * scale < 24 ? 128 : 0); }, w, h);
    }
    static pimage::CAdjustmentMaskItem& paint(pimage::CAdjustmentMaskSet& set, const CDIBRef& mask, int item = 0)
    {
        set.Active = 1;
        auto& area = set.Items[std::size_t(item)];
        area.Mask = mask;
        area.Active = area.Enabled = 1;
        return area;
    }
    // A pixel's three values in code values (grey repeated).
    static std::array<int, 3> pixel(const CDIBRef& d, int x, int y = 5)
    {
        const std::uint8_t* row = d->GetRow(y);
        const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
        switch (d->GetBitCount()) {
        case 8:
            return {row[x], row[x], row[x]};
        case 16:
            return {row16[x], row16[x], row16[x]};
        case 24:
            return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        default:
            return {row16[4 * x], row16[4 * x + 1], row16[4 * x + 2]};
        }
    }
    CDIBRef developWith(const CDIBRef& in, const CDevelopParams& s, const std::function<void(RawDevelopInput&)>& ask,
                        CDevelopProcessor* kept = nullptr)
    {
        CDevelopProcessor fresh;
        CDevelopProcessor& processor = kept ? *kept : fresh;
        RawDevelopInput r;
        r.FromEntry = 1;
        ask(r);
        processor.SetRenderRequest(r);
        return processor.Apply(in, &s);
    }
    static int full(int bits) { return bits == 16 || bits == 64 ? 65535 : 255; }
};

// A brush of +1 stop gives the painted part what a global +1 stop gives
// the whole picture, leaves the bare part exactly as it was and puts the
// feathered edge in between; at every depth, with a mask of the picture's
// size or of half of it.
TEST_F(LocalAdjustmentStageTest, ABrushExposureBrightensOnlyWherePainted)
{
    const RGB grey{0.2, 0.25, 0.3};
    for (int bits : kDepths)
        for (int maskWidth : {kW, kW / 2}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, mask width " << maskWidth);
            const CDIBRef in = flat(bits, grey);
            CDevelopParams s = settings();
            paint(s.m_tuningBrushes, brushMask(maskWidth, maskWidth * kH / kW)).Exposure = 1.0;
            CDevelopParams global = settings();
            global.m_pExposure->Active = 1;
            global.m_pExposure->Exposure = 1.0;
            const CDIBRef out = develop(in, s);
            const CDIBRef lifted = develop(in, global);
            ASSERT_FALSE(out.IsEmpty());
            ASSERT_EQ(out->GetBitCount(), bits);
            const int tolerance = full(bits) / 100 + 1;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(pixel(out, 5)[c], pixel(lifted, 5)[c], tolerance) << "painted, channel " << c;
                EXPECT_EQ(pixel(out, 40)[c], pixel(in, 40)[c]) << "bare, channel " << c;
                EXPECT_GT(pixel(out, 21)[c], pixel(in, 21)[c] + tolerance) << "feathered, channel " << c;
                EXPECT_LT(pixel(out, 21)[c], pixel(lifted, 21)[c] - tolerance) << "feathered, channel " << c;
            }
        }
}

// A linear gradient of -1 stop darkens the picture step by step along its
// mask, from nothing at its zero end to the global -1 stop at its full end;
// the result does not depend on the thread count.
TEST_F(LocalAdjustmentStageTest, AGradientDarkensAlongItsRamp)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef in = flat(bits, {0.6, 0.6, 0.6});
        CDevelopParams s = settings();
        paint(s.m_tuningGradients, columnMask([](int x) { return x * 255 / (kW - 1); })).Exposure = -1.0;
        const auto [one, many] = onOneAndManyThreads([&] { return develop(in, s); });
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
        CDevelopParams global = settings();
        global.m_pExposure->Active = 1;
        global.m_pExposure->Exposure = -1.0;
        const CDIBRef darkened = develop(in, global);
        EXPECT_EQ(pixel(one, 0)[1], pixel(in, 0)[1]);
        EXPECT_NEAR(pixel(one, kW - 1)[1], pixel(darkened, 0)[1], full(bits) / 100 + 1);
        for (int x = 4; x < kW; x += 4)
            EXPECT_LT(pixel(one, x)[1], pixel(one, x - 4)[1]) << x;
    }
}

// Contrast, fill light and saturation painted with a brush: the painted
// part takes the look the same amount gives globally, the bare part keeps
// the plain develop.
TEST_F(LocalAdjustmentStageTest, PaintedToneAndSaturationMatchTheirGlobalAmounts)
{
    struct Case {
        const char* name;
        std::function<void(pimage::CAdjustmentMaskItem&)> local;
        std::function<void(develop::DevelopExposureSettings&)> global;
        bool exact;
    };
    const std::vector<Case> cases{
        {"contrast", [](auto& a) { a.Contrast = 60; }, [](auto& e) { e.Contrast = 60; }, true},
        {"fill light", [](auto& a) { a.FillLight = 0.5; }, [](auto& e) { e.FillLight = 0.5; }, true},
        {"saturation", [](auto& a) { a.Saturation = 50; }, [](auto& e) { e.Saturation = 50; }, false},
    };
    const std::vector<RGB> colours{{0.15, 0.3, 0.2}, {0.7, 0.4, 0.3}};
    for (const Case& k : cases)
        for (int bits : {24, 64}) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << bits << " bits");
            for (const RGB& colour : colours) {
                const CDIBRef in = flat(bits, colour);
                CDevelopParams s = settings();
                k.local(paint(s.m_tuningBrushes, brushMask()));
                CDevelopParams g = settings();
                g.m_pExposure->Active = 1;
                k.global(*g.m_pExposure);
                const CDIBRef out = develop(in, s);
                const CDIBRef looked = develop(in, g);
                ASSERT_FALSE(out.IsEmpty());
                ASSERT_FALSE(looked.IsEmpty());
                // The colour work's round trip through hue and lightness
                // may move a bare value by a step.
                const int tolerance = k.exact ? 0 : full(bits) / 100 + 1;
                const int bare = k.exact ? 0 : full(bits) / 1000 + 1;
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(pixel(out, 5)[c], pixel(looked, 5)[c], tolerance) << "painted, channel " << c;
                    EXPECT_NEAR(pixel(out, 40)[c], pixel(in, 40)[c], bare) << "bare, channel " << c;
                }
                EXPECT_NE(pixel(out, 5), pixel(in, 5)) << "the look did nothing";
            }
        }
}

// Far below the table's -5 stops a brush darkens no less than at -5: the
// distance from -5 must not brighten again.
TEST_F(LocalAdjustmentStageTest, ExposureBeyondTheTableEndsHoldsAtItsEnds)
{
    auto run = [&](double grey, double global, double brush) {
        const CDIBRef in = flat(24, {grey, grey, grey});
        CDevelopParams s = settings();
        s.m_pExposure->Active = 1;
        s.m_pExposure->Exposure = global;
        paint(s.m_tuningBrushes, brushMask()).Exposure = brush;
        return pixel(develop(in, s), 5)[1];
    };
    EXPECT_EQ(run(0.8, -4, -4), run(0.8, -3, -2));
    EXPECT_LT(run(0.8, -3, -2), run(0.8, -1, -1));
    EXPECT_EQ(run(0.02, 4, 4), run(0.02, 3, 2));
    EXPECT_GT(run(0.02, 3, 2), run(0.02, 1, 1));
}

// The local exposure table is built again only when the highlight amount
// moves by more than 1e-4, or a palette picture follows a plain one.
TEST_F(LocalAdjustmentStageTest, TheLocalExposureTableIsBuiltOnlyWhenItsInputsChange)
{
    CDevelopProcessor processor;
    const CDIBRef in = flat(24, {0.5, 0.5, 0.5});
    CDevelopParams s = settings();
    s.m_pExposure->Active = 1;
    s.m_pExposure->HighlightRecovery = 0.3;
    paint(s.m_tuningBrushes, brushMask()).Exposure = 0.5;
    auto run = [&](const CDIBRef& picture) { return developWith(picture, s, [](RawDevelopInput&) {}, &processor); };
    ASSERT_FALSE(run(in).IsEmpty());
    EXPECT_EQ(processor.LocalExposureTableBuilds(), 1);
    s.m_pExposure->HighlightRecovery = 0.30005;
    run(in);
    EXPECT_EQ(processor.LocalExposureTableBuilds(), 1);
    s.m_pExposure->HighlightRecovery = 0.31;
    run(in);
    EXPECT_EQ(processor.LocalExposureTableBuilds(), 2);

    // An 8-bit palette picture whose entries run backwards reads its levels
    // through the palette.
    std::vector<pimage::RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = pimage::RGBQUAD{std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0};
    CDIBRef indexed = make(kW, kH, 8, false, 256, palette.data());
    for (int y = 0; y < kH; ++y)
        std::memset(indexed->GetRow(y), 200, kW);
    const CDIBRef out = run(indexed);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(processor.LocalExposureTableBuilds(), 3);
    EXPECT_GT(pixel(out, 5)[0], 55 + 5) << "palette level 55 lifted by the brush";
    EXPECT_LT(pixel(out, 5)[0], 120) << "the index was taken for the level";
}

// The solo area: only its painted pixels are worked on; the others are
// black (never what the picture's memory held before), and the painted
// pixels after a bare run stay in line at every depth.
TEST_F(LocalAdjustmentStageTest, TheSoloAreaWorksOnlyOnItsPaint)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        const CDIBRef in = flat(bits, {0.3, 0.3, 0.3});
        CDevelopParams plain = settings();
        plain.m_pExposure->Active = 1;
        plain.m_pExposure->Exposure = 1;
        CDevelopParams s = plain;
        paint(s.m_tuningBrushes, columnMask([](int x) { return x < 10 || (x >= 30 && x < 40) ? 255 : 0; }))
            .ShowOverlay = 1;
        s.m_tuningBrushes.SoloItem = 0;
        const CDIBRef out = develop(in, s);
        const CDIBRef lifted = develop(in, plain);
        ASSERT_FALSE(out.IsEmpty());
        for (int x : {10, 20, 29, 40, 47})
            EXPECT_EQ(pixel(out, x), (std::array<int, 3>{0, 0, 0})) << x;
        for (int x : {0, 9, 30, 35, 39})
            EXPECT_EQ(pixel(out, x), pixel(lifted, x)) << x;
        EXPECT_GT(pixel(out, 35)[1], pixel(in, 35)[1]);
        // Without a solo area the whole picture is worked on; the brushes'
        // rectangle limits the work to itself.
        s.m_tuningBrushes.SoloItem = -1;
        EXPECT_TRUE(sameImage(develop(in, s), lifted));
        s.m_tuningBrushes.Rect = pimage::RECT{8, 2, 24, 10};
        const CDIBRef part = develop(in, s);
        ASSERT_FALSE(part.IsEmpty());
        EXPECT_EQ(part->GetWidth(), 16);
        EXPECT_EQ(part->GetHeight(), 8);
        EXPECT_EQ(pixel(part, 3, 3), pixel(lifted, 11, 5));
    }
}

// The mask overlay shows the painted part in the brushes' colour (blue
// here): blue rises and red falls under the paint, in proportion to the
// mask; the bare part and grey pictures are left alone.
TEST_F(LocalAdjustmentStageTest, TheMaskOverlayColoursThePaintedPart)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        const CDIBRef in = flat(bits, {0.5, 0.5, 0.5});
        CDevelopParams s = settings();
        auto& area = paint(s.m_tuningBrushes, brushMask());
        area.ShowOverlay = 1;
        s.m_tuningBrushes.OverlayColor = 0xFF0000; // blue in the third byte
        const CDIBRef out = developWith(in, s, [](RawDevelopInput& r) { r.MaskOverlay = 1; });
        ASSERT_FALSE(out.IsEmpty());
        const int mid = pixel(in, 0)[0];
        if (bits == 8 || bits == 16) {
            EXPECT_EQ(pixel(out, 5), pixel(in, 5));
            continue;
        }
        // 150 of 255 (or 38550 of 65535) of the way to the colour under full paint.
        const double share = 150.0 / 255;
        EXPECT_NEAR(pixel(out, 5)[2], mid + (full(bits) - mid) * share, full(bits) / 100);
        EXPECT_NEAR(pixel(out, 5)[0], mid * (1 - share), full(bits) / 100);
        EXPECT_GT(pixel(out, 21)[2], mid);
        EXPECT_LT(pixel(out, 21)[2], pixel(out, 5)[2]);
        EXPECT_EQ(pixel(out, 40), pixel(in, 40));
        // Without the request's overlay flag nothing is coloured.
        EXPECT_EQ(pixel(develop(in, s), 5), pixel(in, 5));
    }
}

// A clarity brush raises the contrast along an edge where it is painted
// (the upper rows) and leaves the edge elsewhere as the plain develop.
TEST_F(LocalAdjustmentStageTest, AClarityBrushSharpensTheEdgeOnlyWherePainted)
{
    const int w = 96, h = 64;
    CDIBRef in = make(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(in->GetRow(y), x, 24, x < w / 2 ? RGB{0.35, 0.35, 0.35} : RGB{0.65, 0.65, 0.65});
    CDIBRef mask = make(w, h, 8);
    for (int y = 0; y < h; ++y)
        std::memset(mask->GetRow(h - 1 - y), y < h / 2 ? 255 : 0, std::size_t(w)); // top-down rows
    CDevelopParams s = settings();
    paint(s.m_tuningBrushes, mask).Clarity = 100;
    const CDIBRef out = develop(in, s);
    ASSERT_FALSE(out.IsEmpty());
    auto step = [&](const CDIBRef& d, int topDownRow) {
        return pixel(d, w / 2 + 1, h - 1 - topDownRow)[1] - pixel(d, w / 2 - 2, h - 1 - topDownRow)[1];
    };
    const int plain = step(in, 10);
    EXPECT_GT(step(out, 10), plain + 4) << "painted";
    EXPECT_NEAR(step(out, 54), plain, 1) << "bare";
}

// Exposure and saturation brushes together on 8- and 16-bit pictures give
// the same picture on one thread and on many.
TEST_F(LocalAdjustmentStageTest, BrushesGiveTheSamePictureOnAnyThreadCount)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        CDIBRef in = make(96, 64, bits, bits == 16);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                put(in->GetRow(y), x, bits, {x / 95.0, y / 63.0, ((x * 7 + y * 3) % 50) / 49.0});
        CDevelopParams s = settings();
        auto& a = paint(s.m_tuningBrushes, columnMask([](int x) { return (x * 37) % 256; }, 96, 64));
        a.Exposure = 0.8;
        a.Saturation = -40;
        a.Contrast = 30;
        paint(s.m_tuningRadialGradients, columnMask([](int x) { return 255 - x * 2; }, 96, 64)).FillLight = 0.3;
        const auto [one, many] = onOneAndManyThreads([&] { return develop(in, s); });
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
    }
}

} // namespace

namespace {

// The lighting's light curve on ordinary pictures, over the neighbourhood
// levels of the chain's analysis: a dark half and a light half side by side.
class OrdinaryLightingTest : public OrdinaryPictureTest {
protected:
    CDIBRef halvesOf(int bits)
    {
        CDIBRef d = make(96, 64, bits, bits == 16);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                put(d->GetRow(y), x, bits, x < 48 ? RGB{0.05, 0.05, 0.05} : RGB{0.7, 0.7, 0.7});
        return d;
    }
    static double greenAt(const CDIBRef& d, int x)
    {
        const std::uint8_t* row = d->GetRow(32);
        const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
        switch (d->GetBitCount()) {
        case 8:
            return row[x] / 255.0;
        case 16:
            return row16[x] / 65535.0;
        case 24:
            return row[3 * x + 1] / 255.0;
        default:
            return row16[4 * x + 1] / 65535.0;
        }
    }
};

// Lifting the shadows brightens the dark half far more than the light
// half, at every depth and on any thread count; the automatic curves
// develop too.
TEST_F(OrdinaryLightingTest, LightingLiftsTheShadowsOfDarkNeighbourhoods)
{
    for (int bits : kDepths) {
        SCOPED_TRACE(bits);
        const CDIBRef in = halvesOf(bits);
        CDevelopParams s = settings();
        auto& l = *s.m_pLighting;
        l.Active = 1;
        l.Mode = 0;
        l.CurvesValid = 0;
        l.Shadows = 0.5;
        auto [one, many] = onOneAndManyThreads([&] { return develop(in, s); });
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_TRUE(sameImage(one, many));
        const double darkLift = greenAt(one, 20) - greenAt(in, 20);
        const double lightLift = greenAt(one, 76) - greenAt(in, 76);
        EXPECT_GT(darkLift, 0.03);
        EXPECT_GT(darkLift, 2 * std::abs(lightLift));

        l.Mode = 2;
        l.BrighteningComp = 0.8;
        l.DarkeningComp = 0.5;
        auto [oneAuto, manyAuto] = onOneAndManyThreads([&] { return develop(in, s); });
        ASSERT_FALSE(oneAuto.IsEmpty());
        EXPECT_TRUE(sameImage(oneAuto, manyAuto));
    }
}

} // namespace
