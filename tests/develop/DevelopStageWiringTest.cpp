/*
 * Develops small generated pictures through the whole processor and judges each stage by the
 * finished pixels. The expected picture comes either from running a single filter by hand, from
 * arithmetic on known input colours, or from a second develop with one condition changed. Stages
 * that work on the geometry or light of the full picture are paired with a crop, so a wrong order
 * shows up as a shifted or wrongly lit result. Several tests also compare the source with a copy
 * or a known value afterwards, because a develop must leave the caller's picture as it was.
 */
#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDNGLensCorrection.h"
#include "develop/filters/StyleFilters.h"
#include "pimage/DIBOperations.h"

#include <cstdlib>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

// Channels are plain ints so that expectations such as in + look or eye.r - eye.g can pass 255 or
// drop below 0 without wrapping.
struct WiringRGB {
    int r, g, b;
};

// Runs of the whole processor on small generated pictures, each looking at
// what one stage did to the result.
class DevelopStageWiringTest : public DevelopImageTest {
protected:
    CDIBRef flat(int w, int h, WiringRGB c)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(d, x, y, c);
        return d;
    }
    // Tests count rows from the top while the picture stores the bottom row first, so in a picture
    // 8 high row 0 is GetRow(7). Pixels are three bytes in blue, green, red order, which ties put
    // and get to 24-bit pictures.
    static void put(const CDIBRef& d, int x, int topDownY, WiringRGB c)
    {
        std::uint8_t* p = d->GetRow(d->GetHeight() - 1 - topDownY) + 3 * x;
        p[0] = std::uint8_t(c.b), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.r);
    }
    static WiringRGB get(const CDIBRef& d, int x, int topDownY)
    {
        const std::uint8_t* p = d->GetRow(d->GetHeight() - 1 - topDownY) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    // A horizontal ramp with a little colour, so that every look changes it.
    CDIBRef ramp(int w, int h)
    {
        // The divisions by w - 1 need a width of at least 2. At width 32, red climbs from 0 to 255
        // and blue falls from 200 to 50 across the row.
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(d, x, y, {x * 255 / (w - 1), 40 + y, 200 - x * 150 / (w - 1)});
        return d;
    }
    CDIBRef develop(const CDIBRef& source, const CDevelopParams& settings, const RawDevelopInput& request = {})
    {
        // A new processor for each call keeps one run's state, such as a refusal, out of the next
        // comparison.
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        return processor.Apply(source, &settings);
    }
    CDIBRef copy(const CDIBRef& d) { return factory->CopyDIB(d); }
};

} // namespace

TEST_F(DevelopStageWiringTest, StyleLooksRunInOrderWithTheirOpacityAndBlendMode)
{
    const CDIBRef source = ramp(32, 8);
    const CDIBRef original = copy(source);
    develop::CGradientMap gradient;
    develop::CGradientMapParams gp;
    // The look on its own is the reference for all the cases below. Both gp and the style settings
    // keep their default gradient, so the two renderings can be compared directly.
    const CDIBRef mapped = gradient.Apply(source, &gp);
    ASSERT_FALSE(mapped.IsEmpty());

    CDevelopParams settings;
    settings.m_pStyle->Active = 1;
    settings.m_pStyle->EnableGradientMap = 1;
    // Fully opaque in the normal mode: the look's own picture.
    EXPECT_TRUE(sameImage(develop(source, settings), mapped));

    struct Case {
        int opacity, blendSetting;
        int (*expect)(int in, int look);
    };
    // With in = 200 and look = 100, half opacity gives (200 + 100 + 1) / 2 = 150, dodge gives 300
    // held at 255, and burn gives 300 - 255 = 45. The comparison allows one step for rounding.
    const Case cases[] = {
        {50, 0, [](int in, int look) { return (in + look + 1) / 2; }},
        {100, 3, [](int in, int look) { return std::min(255, in + look); }},     // linear dodge
        {100, 4, [](int in, int look) { return std::max(0, in + look - 255); }}, // linear burn
    };
    for (const Case& c : cases) {
        // Labels a failure by opacity and blend setting in one number: 50 and 0 read as 500, 100
        // and 3 as 1003.
        SCOPED_TRACE(c.opacity * 10 + c.blendSetting);
        settings.m_pStyle->GradientMapOpacity = c.opacity;
        settings.m_pStyle->GradientMapBlendMode = c.blendSetting;
        const CDIBRef out = develop(source, settings);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) {
                const WiringRGB in = get(source, x, y), look = get(mapped, x, y), o = get(out, x, y);
                ASSERT_NEAR(o.r, c.expect(in.r, look.r), 1) << x << "," << y;
                ASSERT_NEAR(o.g, c.expect(in.g, look.g), 1) << x << "," << y;
                ASSERT_NEAR(o.b, c.expect(in.b, look.b), 1) << x << "," << y;
            }
    }
    EXPECT_TRUE(sameImage(source, original)) << "the caller's picture was changed";
}

// A look that gives no picture fails the develop, saying which look, and
// wherever it stands in the order: a picture without it is not the one the
// settings describe.
TEST_F(DevelopStageWiringTest, AFailingLookFailsTheDevelopAndSaysWhich)
{
    const CDIBRef source = ramp(32, 8);
    const CDIBRef original = copy(source);
    struct Case {
        const char* what;
        void (*set)(CDevelopParams&);
    };
    const Case cases[] = {
        {"alone", [](CDevelopParams&) {}},
        {"before another look", [](CDevelopParams& p) { p.m_pStyle->EnableGradientMap = 1; }},
        {"after another look",
         [](CDevelopParams& p) {
             p.m_pStyle->EnableAddColor = 1;
             p.m_pStyle->AddColorOpacity = 50;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams settings;
        settings.m_pStyle->Active = 1;
        settings.m_pStyle->EnablePhotoEffect = 1;
        settings.m_pStyle->PhotoEffect = 25; // no such look
        // Runs after the failing photo effect is set up, so each case only adds the neighbour that
        // changes its place in the order.
        c.set(settings);
        CDevelopProcessor processor;
        EXPECT_TRUE(processor.Apply(source, &settings).IsEmpty());
        EXPECT_TRUE(processor.Refusal().contains(QStringLiteral("photo effect"))) << processor.Refusal().toStdString();
    }
    EXPECT_TRUE(sameImage(source, original)) << "the caller's picture was changed";
    // The next run of the same processor is not refused for it.
    CDevelopProcessor processor;
    CDevelopParams bad;
    bad.m_pStyle->Active = bad.m_pStyle->EnablePhotoEffect = 1;
    // A negative number is refused too, not just one past the end. The same processor must then
    // develop the good settings and come back with an empty refusal text, which shows that a
    // refusal lasts for one run.
    bad.m_pStyle->PhotoEffect = -1;
    EXPECT_TRUE(processor.Apply(source, &bad).IsEmpty());
    CDevelopParams good;
    good.m_pStyle->Active = good.m_pStyle->EnableGradientMap = 1;
    EXPECT_FALSE(processor.Apply(source, &good).IsEmpty());
    EXPECT_TRUE(processor.Refusal().isEmpty());
}

TEST_F(DevelopStageWiringTest, LooksTheSettingsDoNotSwitchOnLeaveThePictureAlone)
{
    const CDIBRef source = ramp(16, 4);
    struct Case {
        const char* what;
        void (*set)(CDevelopParams&);
    };
    // Each case sets something that would matter if its stage ran: looks enabled while the style's
    // Active keeps its default, a skin radius with no amount to apply, and an active style
    // overruled by m_skipStyle.
    const Case cases[] = {
        {"style inactive", [](CDevelopParams& p) { p.m_pStyle->EnablePhotoEffect = p.m_pStyle->EnableGradientMap = 1; }},
        {"skin tune without amounts",
         [](CDevelopParams& p) {
             p.m_pSkinTune->Active = 1;
             p.m_pSkinTune->Radius = 80;
         }},
        {"style skipped",
         [](CDevelopParams& p) {
             p.m_pStyle->Active = p.m_pStyle->EnableGradientMap = 1;
             p.m_skipStyle = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams settings;
        c.set(settings);
        EXPECT_TRUE(sameImage(develop(source, settings), source));
    }
}

TEST_F(DevelopStageWiringTest, TheCameraLensCorrectionRunsOnceOnRawInput)
{
    // A demosaiced raw picture (no mosaic left) with a barrel warp.
    CDIBRef source = make(40, 30, 64);
    for (int y = 0; y < 30; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(source->GetRow(y));
        for (int x = 0; x < 40; ++x) {
            // Grid lines every 8 pixels make any shift of the geometry visible, which a flat
            // picture would hide. Both values lie below the white level of 4095 set in the
            // request.
            const bool line = x % 8 == 0 || y % 8 == 0;
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = line ? 3000 : 400;
            row[4 * x + 3] = 65535;
        }
    }
    RawDevelopInput request;
    request.IsRaw = 1;
    request.RawInfo.WhiteLevel = 4095;
    auto& warp = request.RawInfo.RenderParams.Warp;
    warp.Planes = 1;
    // The leading 1.0 on its own leaves every pixel in place, as the plain request further down
    // relies on. The two terms after it do the bending.
    warp.Radial[0][0] = 1.0;
    warp.Radial[0][1] = 0.08;
    warp.Radial[0][2] = -0.02;
    CDevelopParams settings;
    // Taken while the source carries no mark, so it can serve later as a fresh, uncorrected input.
    const CDIBRef before = copy(source);
    const CDIBRef out = develop(source, settings, request);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(out->GetUserFlags() & develop::kMarkLensOpcodes);

    // Raw data is toned after the correction: expected is the corrected
    // picture, marked as corrected, developed.
    develop::CDNGLensCorrection lens;
    pimage::CDNGLensCorrectionParams p;
    p.warpParams = develop::ToRectilinearWarpParams(warp);
    const CDIBRef corrected = lens.Apply(before, &p);
    ASSERT_FALSE(corrected.IsEmpty());
    // Without the mark the second develop would warp this picture again, and the comparison would
    // be with a doubly corrected one.
    corrected->AddUserFlags(develop::kMarkLensOpcodes);
    const CDIBRef expected = develop(corrected, settings, request);
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_TRUE(sameImage(out, expected));
    const CDIBRef uncorrected = factory->CopyDIB(before);
    uncorrected->AddUserFlags(develop::kMarkLensOpcodes);
    // The mark on an unwarped picture gives the toned result without correction. That it differs
    // from out proves the warp changes something here; otherwise the equality above would also
    // hold for a stage that did nothing.
    const CDIBRef asItWas = develop(uncorrected, settings, request);
    EXPECT_FALSE(sameImage(out, asItWas));
    EXPECT_TRUE(sameImage(source, before)) << "the caller's picture was changed";

    // Marked as corrected already: passed on uncorrected.
    source->AddUserFlags(develop::kMarkLensOpcodes);
    EXPECT_TRUE(sameImage(develop(source, settings, request), asItWas));
    // A warp that moves nothing is no stage.
    RawDevelopInput plain = request;
    plain.RawInfo.RenderParams.Warp.Radial[0][1] = plain.RawInfo.RenderParams.Warp.Radial[0][2] = 0;
    // Starts from the unmarked copy because source has been marked by now, and a marked picture
    // would skip the correction for that reason rather than for the flat warp.
    const CDIBRef passed = develop(copy(before), settings, plain);
    ASSERT_FALSE(passed.IsEmpty());
    EXPECT_EQ(passed->GetUserFlags() & develop::kMarkLensOpcodes, 0);
    EXPECT_TRUE(sameImage(passed, asItWas));
}

TEST_F(DevelopStageWiringTest, RedEyesAreFoundThroughTheCrop)
{
    // A red disc on grey at the picture's centre; the crop drops the left
    // quarter, so the eye lands a quarter of the width further left.
    const CDIBRef source = flat(64, 64, {110, 110, 110});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 32) * (x - 32) + (y - 32) * (y - 32) <= 16)
                put(source, x, y, {220, 30, 40});
    const CDIBRef before = copy(source);
    CDevelopParams settings;
    settings.m_pCrop->Active = 1;
    settings.m_pCrop->Left = 0.25;
    settings.m_pRedEye->Active = 1;
    // The position is a fraction of the uncropped picture: 0.5 of 64 is column 32, which lands on
    // 16 once the crop removes 16 columns. Read against the cropped width of 48 it would point at
    // column 24, beside the disc, which covers 12 to 20 there.
    settings.m_pRedEye->EyePositions = {{0.5, 0.5}};
    // The size is given relative to the picture's diagonal: 8 pixels over about 90.5 is roughly
    // 0.088.
    settings.m_pRedEye->EyeSizes = {8.0 / std::sqrt(2.0 * 64 * 64)};
    settings.m_pRedEye->EyeDarkeningAmounts = {1.0};
    const CDIBRef out = develop(source, settings);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 48);
    // The disc went in with red 190 above green. Nearly equal channels show that the colour was
    // removed, and a red below the surrounding 110 shows that the pupil was darkened.
    const WiringRGB eye = get(out, 16, 32);
    EXPECT_LT(std::abs(eye.r - eye.g), 10) << eye.r << " " << eye.g << " " << eye.b;
    EXPECT_LT(eye.r, 110);
    // Column 40 here is column 56 of the source, well away from the eye, so it has to match
    // exactly.
    const WiringRGB grey = get(out, 40, 10);
    EXPECT_EQ(grey.r, 110);
    EXPECT_EQ(grey.g, 110);
    EXPECT_TRUE(sameImage(source, before)) << "the caller's picture was changed";
}

TEST_F(DevelopStageWiringTest, TheLensVignetteIsCorrectedBeforeTheCrop)
{
    // Cropped to the left half: the full picture's centre is now the middle
    // of the right edge, and it stays as it was while the corners brighten.
    const CDIBRef source = flat(120, 80, {150, 150, 150});
    CDevelopParams settings;
    settings.m_pVignette->Active = 1;
    settings.m_pVignette->Radius = 60;
    settings.m_pVignette->Strength = 70;
    settings.m_pCrop->Active = 1;
    // Keeps columns 0 to 59 of 120. Corrected after the crop, the vignette would be centred near
    // column 30 and would brighten the right edge as well. Corrected before it, the centre stays
    // near column 60, so the pixel at 59, 40 keeps its 150 while the left corners, about 72 pixels
    // away, pass 200.
    settings.m_pCrop->Right = 0.5;
    const CDIBRef out = develop(source, settings);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 60);
    EXPECT_TRUE(out->GetUserFlags() & develop::kMarkVignette);
    EXPECT_GT(get(out, 0, 0).g, 200);
    EXPECT_GT(get(out, 0, 79).g, 200);
    EXPECT_NEAR(get(out, 59, 40).g, 150, 1);
    EXPECT_EQ(get(source, 0, 0).g, 150) << "the caller's picture was changed";

    // An image that carries the mark is not corrected twice.
    const CDIBRef marked = flat(120, 80, {150, 150, 150});
    // The same settings lift this corner above 200 on an unmarked picture, so an unchanged 150 can
    // only come from the mark.
    marked->AddUserFlags(develop::kMarkVignette);
    EXPECT_EQ(get(develop(marked, settings), 0, 0).g, 150);
}
