#include "DevelopImageTest.h"
#include "SensorFixtures.h"

#include "develop/CDevelopProcessor.h"
#include "develop/CLensDatabaseBinding.h"
#include "develop/filters/CRepairToolInstructions.h"
#include "develop/stages/HalfSizeMosaic.h"
#include "pimage/CCrop.h"
#include "pimage/ResizeDIB.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::IsRectEmpty;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

// A mosaic of ramps and a few flat blocks (stored rows); another shift
// gives another picture of the same size.
CDIBRef rampMosaic(int w, int h, const develop::RawSensorInfo& info, int shift = 0)
{
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x) {
            const int k = SiteChannel(info, y, x);
            const int block = ((x / 8) + (y / 8) + shift) % 3;
            const int v = 1500 + (x + 7 * shift) % w * 60 + y * 30 + (block == k ? 4000 : 0);
            for (int j = 0; j < 4; ++j)
                row[4 * x + j] = j == k ? std::uint16_t(v) : 0;
        }
    }
    return d;
}

int largestDifference(const CDIBRef& a, const CDIBRef& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return -1;
    const int samples = a->GetWidth() * a->GetBitCount() / 16;
    int worst = 0;
    for (int y = 0; y < a->GetHeight(); ++y) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(a->GetRow(y));
        const auto* q = reinterpret_cast<const std::uint16_t*>(b->GetRow(y));
        for (int i = 0; i < samples; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

struct Step {
    const char* change;
    std::function<void(CDevelopParams&)> apply;
    // Which stages run again: demosaic, geometry, tone, detail.
    int demosaic, geometry, tone, detail;
};

void expectRuns(const CDevelopProcessor& p, const CDevelopProcessor::StageRuns& before, const Step& step)
{
    const auto& now = p.StageRunCounts();
    EXPECT_EQ(now.demosaic - before.demosaic, step.demosaic) << step.change << ": demosaic";
    EXPECT_EQ(now.geometry - before.geometry, step.geometry) << step.change << ": geometry";
    EXPECT_EQ(now.tone - before.tone, step.tone) << step.change << ": tone";
    EXPECT_EQ(now.detail - before.detail, step.detail) << step.change << ": detail";
}


class ReRenderChainsTest : public DevelopImageTest {
protected:
    void SetUp() override
    {
        DevelopImageTest::SetUp();
        raw = rampMosaic(64, 48, info);
        CDevelopProcessor demosaic;
        RawDevelopInput r;
        r.RawInfo = info;
        demosaic.SetRenderRequest(r);
        preview = demosaic.DemosaicRegion(raw, pimage::RECT{0, 0, 64, 48}, CDevelopParams(true), 1, false);
    }
    void TearDown() override
    {
        raw.Reset();
        preview.Reset();
        DevelopImageTest::TearDown();
    }
    RawDevelopInput request(int mode) const { return request(mode, raw, preview); }
    RawDevelopInput request(int mode, const CDIBRef& full, const CDIBRef& shown) const
    {
        RawDevelopInput r;
        r.Mode = mode;
        r.IsRaw = 1;
        r.DemosaicEnabled = 1;
        r.RawInfo = info;
        for (double& m : r.WhiteBalanceMultipliers)
            m = 1.0;
        r.ImageA = full;
        r.ImageC = shown; // the whole picture demosaiced, as an editor shows it
        return r;
    }
    CDIBRef fresh(const RawDevelopInput& r, const CDevelopParams& s) { return fresh(r, s, raw); }
    static CDIBRef fresh(const RawDevelopInput& r, const CDevelopParams& s, const CDIBRef& source)
    {
        CDevelopProcessor processor;
        processor.SetRenderRequest(r);
        return processor.Apply(source, &s);
    }
    static CDevelopParams base()
    {
        CDevelopParams s(true);
        s.m_pSharpening->Active = 1;
        s.m_pSharpening->Amount = 60;
        return s;
    }

    // Each step changes the settings of a kept processor and re-renders:
    // the stages it names run again, and the picture is a fresh
    // processor's; the kept picture is never handed out.
    template <std::size_t N>
    void runSteps(int mode, const Step (&steps)[N], CDevelopProcessor* kept, CDevelopParams* s)
    {
        for (const Step& step : steps) {
            step.apply(*s);
            kept->SetRenderRequest(request(mode));
            const CDevelopProcessor::StageRuns before = kept->StageRunCounts();
            const CDIBRef again = kept->Apply(raw, s);
            ASSERT_FALSE(again.IsEmpty()) << step.change;
            EXPECT_EQ(kept->RunState(), 1);
            expectRuns(*kept, before, step);
            for (const CDIBRef& cached : {kept->StageCache(0), kept->StageCache(2)})
                EXPECT_NE(again.Get(), cached.Get()) << "a kept picture was handed out";
            EXPECT_EQ(largestDifference(again, fresh(request(mode), *s)), 0) << step.change;
        }
    }

    develop::RawSensorInfo info = TestSensor(false);
    CDIBRef raw, preview;
};

} // namespace

// The detail edit chain keeps the toned picture: a change of sharpening
// alone runs the detail stage on it, a change of tone builds it again;
// either way the kept processor gives a fresh one's pixels.
TEST_F(ReRenderChainsTest, DetailEditsReuseTheTonedPicture)
{
    const Step steps[] = {
        {"first run", [](CDevelopParams&) {}, 1, 0, 1, 1},
        {"sharpening amount", [](CDevelopParams& s) { s.m_pSharpening->Amount = 140; }, 0, 0, 0, 1},
        {"sharpening radius", [](CDevelopParams& s) { s.m_pSharpening->Radius = 2.0; }, 0, 0, 0, 1},
        {"exposure", [](CDevelopParams& s) { s.m_pExposure->Active = 1, s.m_pExposure->Exposure = 0.7; }, 1, 0, 1, 1},
        {"a turn", [](CDevelopParams& s) { s.m_pRotation->Active = 1, s.m_pRotation->Rotate90 = 1; }, 1, 1, 1, 1},
    };
    CDevelopProcessor kept;
    CDevelopParams s = base();
    runSteps(2, steps, &kept, &s);
    // A draft request of a detail edit has nothing new: no stage runs.
    RawDevelopInput draft = request(2);
    draft.Quality = 1;
    kept.SetRenderRequest(draft);
    const CDevelopProcessor::StageRuns before = kept.StageRunCounts();
    EXPECT_TRUE(kept.Apply(raw, &s).IsEmpty());
    EXPECT_EQ(kept.RunState(), 2);
    expectRuns(kept, before, Step{"draft", nullptr, 0, 0, 0, 0});
}

// The detail edit of a framed picture renders the framing from the full
// source, in the order of the full chain: the same picture as mode 0.
TEST_F(ReRenderChainsTest, AFramedDetailEditIsTheFullChainsPicture)
{
    CDevelopParams s = base();
    s.m_pSharpening->Active = 0;
    s.m_pRotation->Active = 1;
    s.m_pRotation->Rotate90 = -1;
    s.m_pCrop->Active = 1;
    s.m_pCrop->Left = 0.2, s.m_pCrop->Top = 0.1, s.m_pCrop->Right = 0.9, s.m_pCrop->Bottom = 0.8;
    // With the camera's lens warp too, and for the whole picture or a
    // region at its corner: the region's piece is warped as part of the
    // whole.
    for (const bool warped : {false, true})
        for (const pimage::RECT& region : {pimage::RECT{}, pimage::RECT{20, 0, 34, 12}}) {
            RawDevelopInput r = request(2);
            RawDevelopInput whole0 = request(0);
            if (warped)
                for (RawDevelopInput* q : {&r, &whole0}) {
                    auto& warp = q->RawInfo.RenderParams.Warp;
                    warp.Planes = 1;
                    warp.Radial[0][0] = 1.0, warp.Radial[0][1] = -0.9, warp.Radial[0][2] = 0.2;
                }
            // The preview has the developed picture's size.
            r.ImageC = factory->GetDIB(34, 45, 64);
            r.Rect = region;
            const CDIBRef edit = fresh(r, s);
            const CDIBRef whole = fresh(whole0, s);
            ASSERT_FALSE(whole.IsEmpty());
            ASSERT_EQ(whole->GetWidth(), 34);
            const CDIBRef expected = IsRectEmpty(region) ? whole : [&] {
                pimage::CCropParams p;
                p.cropRect = region;
                return pimage::CCrop().Apply(whole, &p);
            }();
            EXPECT_LE(largestDifference(edit, expected), 1) << warped << " " << region.left;
            if (warped && IsRectEmpty(region)) {
                RawDevelopInput plain = whole0;
                plain.RawInfo.RenderParams.Warp.Planes = 0;
                EXPECT_GT(largestDifference(fresh(plain, s), expected), 1000) << "the warp moved nothing";
            }
        }
    RawDevelopInput r = request(2);
    r.ImageC = factory->GetDIB(34, 45, 64);
    // Without the full source the framing cannot be rendered.
    r.ImageA.Reset();
    CDevelopProcessor processor;
    processor.SetRenderRequest(r);
    EXPECT_TRUE(processor.Apply(raw, &s).IsEmpty());
    EXPECT_FALSE(processor.Refusal().isEmpty());
}

// The geometry edit chain keeps everything but the framing: turns,
// keystone and crop run the geometry stage alone.
TEST_F(ReRenderChainsTest, GeometryEditsReuseTheUnframedPicture)
{
    const Step steps[] = {
        {"first run", [](CDevelopParams&) {}, 1, 1, 1, 1},
        {"a turn", [](CDevelopParams& s) { s.m_pRotation->Active = 1, s.m_pRotation->Rotate90 = 1; }, 0, 1, 0, 0},
        {"keystone", [](CDevelopParams& s) { s.m_pPerspective->Active = 1, s.m_pPerspective->Vertical = 20; }, 0, 1, 0,
         0},
        {"straighten", [](CDevelopParams& s) { s.m_pRotation->StraightenAngle = 3; }, 0, 1, 0, 0},
        {"tone curve",
         [](CDevelopParams& s) {
             s.m_pToneCurves->Active = 1;
             auto& c = s.m_pToneCurves->Channels[0];
             c.nodeCount = 3;
             c.x[0] = 0, c.y[0] = 0, c.x[1] = 0.4, c.y[1] = 0.6, c.x[2] = 1, c.y[2] = 1;
         },
         1, 1, 1, 1},
    };
    CDevelopProcessor kept;
    CDevelopParams s = base();
    runSteps(3, steps, &kept, &s);
    // Editing the framing shows the whole picture: the crop waits for the
    // final render.
    s.m_pCrop->Active = 1;
    s.m_pCrop->Right = 0.5;
    const CDIBRef uncropped = kept.Apply(raw, &s);
    CDevelopParams noCrop(s);
    noCrop.m_pCrop->Active = 0;
    EXPECT_EQ(largestDifference(uncropped, fresh(request(3), noCrop)), 0);
}

// The kept picture of a geometry edit carries the lens colour fix (the
// colour shifts and the lens model's lateral colour): framing edits, the
// manual distortion among them, run the geometry stage alone and a change
// of the fix builds the picture again. Without framing the picture is the
// full chain's: the fix is made once, before the tone.
TEST_F(ReRenderChainsTest, AGeometryEditKeepsTheLensColourFix)
{
    // A lens the lens library models from the record's lateral colour terms
    // alone.
    develop::AutoLensCorrectionParams lens;
    lens.strCameraMaker = QStringLiteral("Nobody");
    lens.m_strCameraModel = QStringLiteral("No Such Camera");
    lens.m_strLensModel = QStringLiteral("No Such Lens");
    lens.m_dFocalLength = 24, lens.m_dAperture = 8, lens.m_dScale = 1;
    lens.m_bDoTCA = true;
    lens.m_eTCAModel = 1;
    lens.m_dTCATerms[0] = 1.04, lens.m_dTCATerms[1] = 0.96;
    ASSERT_NE(develop::CLensDatabaseBinding::GetInstance()->CreateModifier(lens), nullptr);
    auto colourFix = [lens](CDevelopParams& s) {
        s.m_pChromaticAberration->bActive = 1;
        s.m_pChromaticAberration->nRedCyan = 100, s.m_pChromaticAberration->nBlueYellow = -100;
        s.m_pLensDistortion->bActive = 1;
        s.m_pLensDistortion->bIsAutoCorrectionEnabled = 1;
        s.m_pLensDistortion->AutoLensCorrection = lens;
    };
    const Step steps[] = {
        {"colour shifts and lateral colour", colourFix, 1, 1, 1, 1},
        {"a turn", [](CDevelopParams& s) { s.m_pRotation->Active = 1, s.m_pRotation->Rotate90 = 1; }, 0, 1, 0, 0},
        {"keystone", [](CDevelopParams& s) { s.m_pPerspective->Active = 1, s.m_pPerspective->Vertical = 20; }, 0, 1, 0,
         0},
        {"other colour shifts", [](CDevelopParams& s) { s.m_pChromaticAberration->nRedCyan = -60; }, 1, 1, 1, 1},
        {"manual distortion", [](CDevelopParams& s) { s.m_pLensDistortion->nCorrection = 30; }, 0, 1, 0, 0},
        {"other lateral colour",
         [](CDevelopParams& s) { s.m_pLensDistortion->AutoLensCorrection.m_dTCATerms[0] = 0.97; }, 1, 1, 1, 1},
        {"lateral colour off", [](CDevelopParams& s) { s.m_pLensDistortion->AutoLensCorrection.m_bDoTCA = false; }, 1,
         1, 1, 1},
    };
    CDevelopProcessor kept;
    CDevelopParams s = base();
    runSteps(3, steps, &kept, &s);

    CDevelopParams once = base();
    colourFix(once);
    const CDIBRef edited = fresh(request(3), once), full = fresh(request(0), once);
    CDevelopParams none = base();
    EXPECT_GT(largestDifference(edited, fresh(request(3), none)), 1000) << "no colour was fixed";
    EXPECT_EQ(largestDifference(edited, full), 0);
}

// The post-crop vignette of a geometry edit lies around the crop of the
// uncut picture: it follows the crop and the turn, and changing it or the
// crop runs the framing alone on the kept picture.
TEST_F(ReRenderChainsTest, AGeometryEditsPostCropVignetteFollowsTheCrop)
{
    auto crop = [](double left, double top, double right, double bottom) {
        return [=](CDevelopParams& s) {
            s.m_pCrop->Active = 1;
            s.m_pCrop->Left = left, s.m_pCrop->Top = top, s.m_pCrop->Right = right, s.m_pCrop->Bottom = bottom;
        };
    };
    const Step steps[] = {
        {"first run", [](CDevelopParams& s) { s.m_pRotation->Active = 1, s.m_pRotation->Rotate90 = 1; }, 1, 1, 1, 1},
        {"post-crop vignette",
         [](CDevelopParams& s) { s.m_pPostCropVignette->Active = 1, s.m_pPostCropVignette->Strength = -0.8; }, 0, 1, 0,
         0},
        {"a crop", crop(0.1, 0.2, 0.7, 0.8), 0, 1, 0, 0},
        {"vignette radius", [](CDevelopParams& s) { s.m_pPostCropVignette->Radius = 0.2; }, 0, 1, 0, 0},
        {"another crop", crop(0.3, 0.05, 0.95, 0.6), 0, 1, 0, 0},
    };
    CDevelopProcessor kept;
    CDevelopParams s = base();
    runSteps(3, steps, &kept, &s);

    kept.SetRenderRequest(request(3));
    const CDIBRef shown = kept.Apply(raw, &s);
    CDevelopParams plain = s;
    plain.m_pPostCropVignette->Active = 0;
    const CDIBRef unvignetted = fresh(request(3), plain);
    ASSERT_FALSE(shown.IsEmpty() || unvignetted.IsEmpty());
    ASSERT_EQ(shown->GetWidth(), 48); // turned, uncut
    ASSERT_EQ(shown->GetHeight(), 64);
    const pimage::RECT frame{14, 3, 46, 38}; // the last crop in the turned picture
    auto green = [](const CDIBRef& d, int x, int y) {
        return int(reinterpret_cast<const std::uint16_t*>(d->GetRow(d->GetHeight() - 1 - y))[4 * x + 1]);
    };
    int outsideChanged = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            if (x < frame.left || x >= frame.right || y < frame.top || y >= frame.bottom)
                outsideChanged += green(shown, x, y) != green(unvignetted, x, y);
    EXPECT_EQ(outsideChanged, 0) << "the vignette reached past the crop";
    // Darkest in the crop's corners, nearly nothing at its centre.
    for (const auto& [x, y] : {std::pair{14, 3}, std::pair{45, 3}, std::pair{14, 37}, std::pair{45, 37}})
        EXPECT_LT(green(shown, x, y), green(unvignetted, x, y) * 0.6) << x << ", " << y;
    EXPECT_GT(green(shown, 30, 20), green(unvignetted, 30, 20) * 0.97);
}

// The preview tone chain tones the preview picture it is given.
TEST_F(ReRenderChainsTest, PreviewToneEditsStartFromThePreview)
{
    RawDevelopInput r = request(1);
    ASSERT_FALSE(r.ImageC.IsEmpty());
    CDevelopProcessor kept;
    CDevelopParams s = base();
    for (double exposure : {0.0, 0.5, -0.4}) {
        s.m_pExposure->Active = 1;
        s.m_pExposure->Exposure = exposure;
        kept.SetRenderRequest(r);
        const CDevelopProcessor::StageRuns before = kept.StageRunCounts();
        const CDIBRef again = kept.Apply(raw, &s);
        ASSERT_FALSE(again.IsEmpty()) << exposure;
        EXPECT_EQ(kept.StageRunCounts().demosaic, before.demosaic) << "the preview is demosaiced already";
        CDevelopProcessor processor;
        processor.SetRenderRequest(r);
        EXPECT_EQ(largestDifference(again, processor.Apply(raw, &s)), 0) << exposure;
    }
    // A region of the preview is toned alone: the whole render's part
    // (unsharpened: sharpening a region lacks the neighbours at its edge).
    s.m_pSharpening->Active = 0;
    const CDIBRef whole = kept.Apply(raw, &s);
    r.Rect = pimage::RECT{8, 6, 40, 30};
    kept.SetRenderRequest(r);
    const CDIBRef part = kept.Apply(raw, &s);
    ASSERT_FALSE(part.IsEmpty());
    EXPECT_TRUE(kept.RegionRenderedAlone());
    ASSERT_EQ(part->GetWidth(), 32);
    ASSERT_EQ(part->GetHeight(), 24);
    int worst = 0;
    for (int y = 0; y < 24; ++y) {
        const auto* a = reinterpret_cast<const std::uint16_t*>(part->GetRow(23 - y));
        const auto* b = reinterpret_cast<const std::uint16_t*>(whole->GetRow(whole->GetHeight() - 1 - (y + 6))) + 4 * 8;
        for (int i = 0; i < 4 * 32; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    EXPECT_LE(worst, 1);
    r.Rect = pimage::RECT{};
    // Without a preview there is nothing to start from.
    r.ImageC.Reset();
    kept.SetRenderRequest(r);
    EXPECT_TRUE(kept.Apply(raw, &s).IsEmpty());
    EXPECT_EQ(kept.RunState(), 3);
    EXPECT_FALSE(kept.Refusal().isEmpty());
}

namespace {

QString strokeText(float x, float y, float fromX)
{
    develop::CRepairToolInstructions stroke;
    stroke.Size() = 0.06f;
    stroke.Feather() = 0.3f;
    stroke.Points.push_back({x, y});
    stroke.Points.push_back({x + 0.05f, y});
    stroke.Source = {fromX, y};
    stroke.Target = {x, y};
    return stroke.ToString();
}

void strokeAtCentre(CDevelopParams& s)
{
    s.m_pCloneHeal->Active = 1;
    s.m_pCloneHeal->Strokes.push_back(strokeText(0.5f, 0.5f, 0.2f));
}

void turned(CDevelopParams& s)
{
    s.m_pRotation->Active = 1;
    s.m_pRotation->Rotate90 = 1;
}

} // namespace

// The clone-heal edit chain keeps the retouched, toned preview: a change
// of sharpening runs the detail stage alone, a new stroke retouches again.
TEST_F(ReRenderChainsTest, CloneHealEditsReuseTheRetouchedPreview)
{
    const Step steps[] = {
        {"first stroke",
         [](CDevelopParams& s) {
             s.m_pCloneHeal->Active = 1;
             s.m_pCloneHeal->Strokes.push_back(strokeText(0.5f, 0.5f, 0.2f));
         },
         0, 0, 1, 1},
        {"sharpening amount", [](CDevelopParams& s) { s.m_pSharpening->Amount = 150; }, 0, 0, 0, 1},
        {"second stroke", [](CDevelopParams& s) { s.m_pCloneHeal->Strokes.push_back(strokeText(0.3f, 0.7f, 0.8f)); },
         0, 0, 1, 1},
    };
    CDevelopProcessor kept;
    CDevelopParams s = base();
    runSteps(4, steps, &kept, &s);
    // The strokes changed the picture.
    CDevelopParams unretouched = s;
    unretouched.m_pCloneHeal->Active = 0;
    EXPECT_GT(largestDifference(fresh(request(4), unretouched), fresh(request(4), s)), 1000);
    // A final render keeps no base.
    RawDevelopInput final = request(4);
    final.FinalRender = 1;
    CDevelopProcessor once;
    once.SetRenderRequest(final);
    ASSERT_FALSE(once.Apply(raw, &s).IsEmpty());
    EXPECT_TRUE(once.StageCache(4).IsEmpty());
}

namespace {

// The pixel at column x of top-down row y of a 64-bit picture.
std::uint16_t* PixelAt(const CDIBRef& d, int x, int y)
{
    return reinterpret_cast<std::uint16_t*>(d->GetRow(d->GetHeight() - 1 - y)) + 4 * x;
}

// A stroke's picture of w x h with 8-bit alpha; at(x, y) gives its
// blue, green, red and alpha (y counted from the top).
CDIBRef strokeImage(int w, int h, const std::function<std::array<int, 4>(int, int)>& at)
{
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = d->GetRow(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const auto v = at(x, y);
            for (int j = 0; j < 4; ++j)
                row[4 * x + j] = std::uint8_t(v[std::size_t(j)]);
        }
    }
    return d;
}

} // namespace

// A stroke being drawn shows over the retouched picture: the area it copies
// from lands on its area, and its own picture lies over that by its alpha.
// The kept processor's picture is the fresh render of the strokes drawn
// with those two laid over it.
TEST_F(ReRenderChainsTest, AStrokeBeingDrawnLiesOverTheRetouchedPicture)
{
    auto varying = [](int x, int y) {
        return std::array<int, 4>{40 + 3 * x, 200 - 2 * y, 90, (x * 37 + y * 11) % 256};
    };
    auto even = [](int, int) { return std::array<int, 4>{30, 220, 140, 160}; };
    struct Case {
        const char* name;
        int scale; // the stroke's picture against the preview
        std::function<std::array<int, 4>(int, int)> picture;
        pimage::RECT area;
        pimage::POINT from, to; // in the stroke picture's pixels
        pimage::RECT region;
        bool tuningGradient;
    };
    const Case cases[] = {
        {"the preview's size", 1, varying, {10, 8, 30, 24}, {40, 30}, {20, 20}, {}, false},
        {"twice the preview's size", 2, even, {10, 8, 30, 24}, {80, 60}, {40, 40}, {}, false},
        {"copying from the left edge", 1, varying, {4, 20, 24, 36}, {0, 10}, {10, 10}, {}, false},
        {"a region the copied area leaves", 1, varying, {10, 8, 30, 24}, {40, 30}, {20, 20}, {4, 6, 44, 28}, false},
        {"under a gradient's masks", 1, varying, {10, 8, 30, 24}, {40, 30}, {20, 20}, {}, true},
    };
    for (const Case& c : cases) {
        CDevelopParams s = base();
        s.m_pSharpening->Active = 0;
        if (c.tuningGradient) {
            // Darkening along the columns, so that where a pixel is toned shows.
            CDIBRef ramp = factory->GetDIB(64, 48, 8, 256);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ramp->GetRow(y)[x] = std::uint8_t(x * 4);
            s.m_tuningGradients.Active = 1;
            auto& item = s.m_tuningGradients.Items[0];
            item.Mask = ramp;
            item.Active = item.Enabled = 1;
            item.Exposure = -1.0;
        } else {
            strokeAtCentre(s);
        }
        RawDevelopInput r = request(4);
        r.Rect = c.region;
        CDevelopProcessor kept;
        kept.SetRenderRequest(r);
        ASSERT_FALSE(kept.Apply(raw, &s).IsEmpty()) << c.name;

        s.m_pCloneHeal->EditImage = strokeImage(64 * c.scale, 48 * c.scale, c.picture);
        s.m_pCloneHeal->EditRect = c.area;
        s.m_pCloneHeal->EditPoint1 = c.from;
        s.m_pCloneHeal->EditPoint2 = c.to;
        kept.SetRenderRequest(r);
        const CDIBRef shown = kept.Apply(raw, &s);
        ASSERT_FALSE(shown.IsEmpty()) << c.name << ": " << kept.Refusal().toStdString();

        // The expected picture: the whole fresh render; under a gradient the
        // copied pixels are toned where they land, as a fresh render of the
        // preview with them pasted there gives them.
        CDevelopParams plain = s;
        plain.m_pCloneHeal->EditImage.Reset();
        const CDIBRef whole = fresh(request(4), plain);
        ASSERT_FALSE(whole.IsEmpty()) << c.name;
        const int dx = (c.from.x - c.to.x) / c.scale, dy = (c.from.y - c.to.y) / c.scale;
        const pimage::RECT area{std::max(int(c.area.left), -dx), c.area.top, c.area.right, c.area.bottom};
        CDIBRef copiedFrom = whole;
        if (c.tuningGradient) {
            CDIBRef pasted = factory->CopyDIB(preview);
            for (int y = area.top; y < area.bottom; ++y)
                std::memcpy(PixelAt(pasted, area.left, y), PixelAt(preview, area.left + dx, y + dy),
                            std::size_t(area.right - area.left) * 8);
            copiedFrom = fresh(request(4, raw, pasted), plain, raw);
            ASSERT_FALSE(copiedFrom.IsEmpty());
        }
        const int left = IsRectEmpty(c.region) ? 0 : c.region.left, top = IsRectEmpty(c.region) ? 0 : c.region.top;
        ASSERT_EQ(shown->GetWidth(), IsRectEmpty(c.region) ? 64 : c.region.right - c.region.left) << c.name;
        const CDIBRef& edit = s.m_pCloneHeal->EditImage;
        int worst = 0;
        for (int y = 0; y < shown->GetHeight(); ++y)
            for (int x = 0; x < shown->GetWidth(); ++x) {
                const int X = x + left, Y = y + top;
                const bool inArea = X >= area.left && X < area.right && Y >= area.top && Y < area.bottom;
                const bool inDrawn = X >= c.area.left && X < c.area.right && Y >= c.area.top && Y < c.area.bottom;
                const auto* got = PixelAt(shown, x, y);
                const std::uint16_t* under = PixelAt(whole, X, Y);
                if (inArea)
                    under = c.tuningGradient ? PixelAt(copiedFrom, X, Y) : PixelAt(whole, X + dx, Y + dy);
                const std::uint8_t* e = edit->GetRow(edit->GetHeight() - 1 - Y * c.scale) + 4 * X * c.scale;
                const double a = inDrawn ? e[3] / 255.0 : 0.0;
                // Eight-bit values widen by 256, as every picture conversion does.
                const int colour[3] = {e[2] * 256, e[1] * 256, e[0] * 256};
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst,
                                     std::abs(int(got[k]) - int(std::lround(under[k] + (colour[k] - under[k]) * a))));
            }
        EXPECT_LE(worst, 2) << c.name;
    }
    // An empty area, or one wholly outside the picture, shows nothing.
    for (const pimage::RECT area : {pimage::RECT{5, 5, 5, 9}, pimage::RECT{70, 10, 80, 20}}) {
        CDevelopParams s = base();
        strokeAtCentre(s);
        s.m_pCloneHeal->EditImage = strokeImage(64, 48, even);
        s.m_pCloneHeal->EditRect = area;
        CDevelopProcessor editing;
        editing.SetRenderRequest(request(4));
        EXPECT_TRUE(editing.Apply(raw, &s).IsEmpty());
        EXPECT_FALSE(editing.Refusal().isEmpty());
    }
}

// The strokes of clone and heal show while the framing is edited; they lie
// on the unframed picture, so without framing they are the full chain's.
TEST_F(ReRenderChainsTest, AGeometryEditShowsTheCloneHealStrokes)
{
    for (const bool turn : {false, true}) {
        CDevelopParams s = base();
        s.m_pSharpening->Active = 0;
        strokeAtCentre(s);
        if (turn)
            turned(s);
        const CDIBRef edited = fresh(request(3), s);
        const CDIBRef full = fresh(request(0), s);
        CDevelopParams unretouched = s;
        unretouched.m_pCloneHeal->Active = 0;
        if (!turn) {
            EXPECT_LE(largestDifference(edited, full), 1);
        }
        EXPECT_GT(largestDifference(edited, fresh(request(3), unretouched)), 1000) << turn;
    }
}

namespace {

// The chains a kept processor serves, each with what makes its stage
// images worth keeping.
struct KeptChain {
    const char* name;
    int mode;
    bool region;
    bool halfSize;
    bool framed; // the detail edit renders the framing from the full source
    std::function<void(CDevelopParams&)> settings;
};

} // namespace

// A kept processor given another picture of the same size and settings
// runs its stages again and gives a fresh processor's picture of it; the
// same picture again reuses what was kept.
TEST_F(ReRenderChainsTest, AnotherPictureOfTheSameSizeIsRenderedAnew)
{
    const KeptChain chains[] = {
        {"detail edit", 2, false, false, false, [](CDevelopParams&) {}},
        {"detail edit of a region", 2, true, false, false, [](CDevelopParams&) {}},
        {"detail edit at half size", 2, false, true, false, [](CDevelopParams&) {}},
        {"framed detail edit of a region", 2, true, false, true, turned},
        {"geometry edit", 3, false, false, false, turned},
        {"geometry edit at half size", 3, false, true, false, turned},
        {"clone-heal edit", 4, false, false, false, strokeAtCentre},
        {"clone-heal edit of a region", 4, true, false, false, strokeAtCentre},
        {"preview tone edit of a region", 1, true, false, false, [](CDevelopParams&) {}},
    };
    struct Picture {
        CDIBRef full, shown;
        // A framed detail edit's preview has the developed size.
        CDIBRef framedPreview = pimage::GetDIBFactoryHandle()->GetDIB(48, 64, 64);
    };
    auto pictureOf = [&](int shift, bool halfSize) {
        const CDIBRef mosaic = rampMosaic(64, 48, info, shift);
        CDevelopProcessor demosaic;
        RawDevelopInput r;
        r.RawInfo = info;
        demosaic.SetRenderRequest(r);
        if (halfSize) {
            const CDIBRef half = develop::HalveMosaic(mosaic, info, &demosaic);
            return Picture{half, half};
        }
        return Picture{mosaic, demosaic.DemosaicRegion(mosaic, pimage::RECT{0, 0, 64, 48}, CDevelopParams(true), 1,
                                                       false)};
    };
    for (const KeptChain& c : chains) {
        const Picture first = pictureOf(0, c.halfSize), second = pictureOf(1, c.halfSize);
        ASSERT_FALSE(first.full.IsEmpty() || first.shown.IsEmpty() || second.shown.IsEmpty()) << c.name;
        CDevelopParams s = base();
        c.settings(s);
        auto requestOf = [&](const Picture& p) {
            RawDevelopInput r = request(c.mode, p.full, c.framed ? p.framedPreview : p.shown);
            if (c.halfSize)
                r.Scale = 0.5;
            if (c.region)
                r.Rect = pimage::RECT{4, 6, 20, 18};
            return r;
        };
        CDevelopProcessor kept;
        kept.SetRenderRequest(requestOf(first));
        const CDIBRef a = kept.Apply(first.full, &s);
        ASSERT_FALSE(a.IsEmpty()) << c.name << ": " << kept.Refusal().toStdString();
        // The same picture again: the kept chains tone nothing anew.
        kept.SetRenderRequest(requestOf(first));
        CDevelopProcessor::StageRuns before = kept.StageRunCounts();
        const CDIBRef again = kept.Apply(first.full, &s);
        EXPECT_EQ(largestDifference(again, a), 0) << c.name;
        if (c.mode != 1) {
            EXPECT_EQ(kept.StageRunCounts().tone, before.tone) << c.name << ": the same picture was toned again";
            EXPECT_EQ(kept.StageRunCounts().demosaic, before.demosaic) << c.name;
        }
        // Another picture of the same size.
        kept.SetRenderRequest(requestOf(second));
        before = kept.StageRunCounts();
        const CDIBRef b = kept.Apply(second.full, &s);
        ASSERT_FALSE(b.IsEmpty()) << c.name;
        EXPECT_GT(kept.StageRunCounts().tone, before.tone) << c.name << ": the other picture was not toned";
        const CDIBRef expected = fresh(requestOf(second), s, second.full);
        EXPECT_EQ(largestDifference(b, expected), 0) << c.name << ": not the other picture's render";
        EXPECT_GT(largestDifference(b, a), 100) << c.name << ": the two pictures render alike";
    }
}

// A final render of a photo shot turned or mirrored tones the picture
// before turning it, so masks painted on the turned picture (state 1) are
// turned back first; masks that lie on the picture as it is (state 0) are
// used as they are. The caller's masks stay as they were given.
TEST_F(ReRenderChainsTest, AFinalRenderTurnsMasksPaintedOnTheTurnedPhoto)
{
    const struct {
        int angle;
        bool flip;
    } cases[] = {{90, false}, {270, false}, {180, false}, {0, true}, {90, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees" << (c.flip ? ", mirrored" : ""));
        RawDevelopInput r = request(3);
        r.FinalRender = 1;
        r.RawInfo.OrientationAngle = c.angle;
        r.RawInfo.OrientationFlip = c.flip;
        // Painted over the upper left part of the turned picture.
        const bool swapped = c.angle == 90 || c.angle == 270;
        const int w = swapped ? 48 : 64, h = swapped ? 64 : 48;
        CDIBRef painted = make(w, h, 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                painted->GetRow(y)[x] = y < 20 && x < 30 ? 255 : 0;
        const auto withMask = [&](const CDIBRef& mask, int state) {
            CDevelopParams s = base();
            auto& set = s.m_tuningBrushes;
            set.Active = 1;
            set.MaskState = state;
            auto& area = set.Items[0];
            area.Mask = mask;
            area.Active = area.Enabled = 1;
            area.Exposure = 1.0;
            return s;
        };
        CDIBRef stored = pimage::RotateDIB(painted, -c.angle, nullptr, nullptr, 0.0, 1.0);
        if (c.flip)
            stored = pimage::FlipDIB(stored, false, true, nullptr, nullptr, 0.0, 1.0);
        const CDevelopParams onTurned = withMask(painted, 1);
        const CDevelopParams onStored = withMask(stored, 0);
        const CDIBRef turnedBack = fresh(r, onTurned);
        ASSERT_FALSE(turnedBack.IsEmpty());
        EXPECT_EQ(largestDifference(turnedBack, fresh(r, onStored)), 0);
        EXPECT_GT(largestDifference(turnedBack, fresh(r, base())), 1000) << "the brush's exposure shows";
        EXPECT_EQ(onTurned.m_tuningBrushes.Items[0].Mask.Get(), painted.Get());
        EXPECT_EQ(onTurned.m_tuningBrushes.MaskState, 1);
        // A kept processor renders it the same, and after it a plain edit
        // still matches a fresh processor.
        CDevelopProcessor kept;
        kept.SetRenderRequest(r);
        EXPECT_EQ(largestDifference(kept.Apply(raw, &onTurned), turnedBack), 0);
        RawDevelopInput edit = request(3);
        kept.SetRenderRequest(edit);
        EXPECT_EQ(largestDifference(kept.Apply(raw, &onStored), fresh(edit, onStored)), 0);
    }
}
