/*
 * Checks that developing or framing a rectangle gives the same pixels as doing the whole picture
 * and cutting the rectangle out. A synthetic picture whose misplaced pixels are easy to see goes
 * through a table of framings, once straight through the geometry calls and once as a camera
 * mosaic through the full develop. In both cases the whole result is made first, then the piece,
 * and the two are compared sample by sample within a small tolerance. Further tests cover the size
 * and rectangle arithmetic behind this, the refusal of rectangles that do not fit, regions given
 * at preview scale, and clone strokes that pull in pixels from elsewhere.
 */
#include "DevelopImageTest.h"
#include "SensorFixtures.h"

#include "develop/CDevelopProcessor.h"
#include "develop/CLensDatabaseBinding.h"
#include "develop/stages/GeometryStage.h"
#include "develop/stages/RegionGeometry.h"
#include "develop/filters/CRepairToolInstructions.h"
#include "pimage/CCrop.h"
#include "pimage/ResizeDIB.h"

#include <cstdint>
#include <string>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;
using pimage::RECT;
using pimage::SIZE;

namespace {

// A 64-bit picture of ramps and noise: a pixel placed one off shows as a
// jump of thousands of code values.
CDIBRef texturedPicture(const pimage::CDIBFactoryHandle& factory, int w, int h)
{
    // Each sample is written below, so the buffer's starting content does not matter. The ramps
    // hold up to a width or height of 263, since 262 * 250 = 65500 still fits 16 bits; a larger
    // picture would wrap them.
    CDIBRef d = factory->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        // y counts from the top of the picture while rows are stored bottom first, so y = 0 lands
        // in the last stored row.
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            // The noise is a hash of the position, not a random draw, so the same picture comes
            // back on each run. The unsigned products wrap, and the top 16 bits of the result
            // become the third sample.
            std::uint32_t n = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            n = (n ^ (n >> 13)) * 0x5bd1e995u;
            row[4 * x] = std::uint16_t(x * 250);
            row[4 * x + 1] = std::uint16_t(y * 250);
            row[4 * x + 2] = std::uint16_t(n >> 16);
            row[4 * x + 3] = 65535;
        }
    }
    return d;
}

// The largest difference of any sample, or -1 when the shapes differ.
int largestRegionDifference(const CDIBRef& a, const CDIBRef& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != 64 || b->GetBitCount() != 64)
        return -1;
    // Both pictures are walked in stored row order, and the fourth sample of a pixel counts like
    // the other three.
    int worst = 0;
    for (int y = 0; y < a->GetHeight(); ++y) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(a->GetRow(y));
        const auto* q = reinterpret_cast<const std::uint16_t*>(b->GetRow(y));
        for (int i = 0; i < 4 * a->GetWidth(); ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

// Reference cut used for source pieces and for expected results. The right and bottom edges are
// exclusive, so {0, 0, 10, 10} gives 10 x 10 pixels.
CDIBRef cut(const CDIBRef& image, const RECT& r)
{
    pimage::CCropParams p;
    p.cropRect = r;
    pimage::CCrop crop;
    return crop.Apply(image, &p);
}

// A lens the lens library models from the record's own terms alone: a
// strong distortion and a lateral colour spread that parts red from blue
// by several pixels towards the corners.
develop::AutoLensCorrectionParams strongLens()
{
    develop::AutoLensCorrectionParams lens;
    lens.strCameraMaker = QStringLiteral("Nobody");
    lens.m_strCameraModel = QStringLiteral("No Such Camera");
    lens.m_strLensModel = QStringLiteral("No Such Lens");
    lens.m_dFocalLength = 24;
    lens.m_dAperture = 8;
    lens.m_dScale = 1;
    lens.m_eDistModel = 1;
    lens.m_dDistortionTerms[1] = -0.25; // a tenth of the radius at half of it
    lens.m_bDoTCA = true;
    lens.m_eTCAModel = 1;
    lens.m_dTCATerms[0] = 1.15, lens.m_dTCATerms[1] = 0.85;
    return lens;
}

// Switches the lens settings on together with their automatic part and fills in the lens record.
// nCorrection is left alone, so a framing can add a manual distortion on top of the modelled lens.
void useStrongLens(CDevelopParams& p)
{
    p.m_pLensDistortion->bActive = 1;
    p.m_pLensDistortion->bIsAutoCorrectionEnabled = 1;
    p.m_pLensDistortion->AutoLensCorrection = strongLens();
}

// One way of framing a picture. The setter gets both the develop settings and the request, because
// some geometry belongs to the raw record (orientation, flip, camera warp) and not to the user's
// settings. It is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Framing {
    const char* name;
    void (*set)(CDevelopParams& p, RawDevelopInput& r);
};

// Shared by the geometry test and the full develop test, so an entry added here is run by both.
// Setters write just the fields they need and expect freshly made settings; reusing one settings
// object for two entries would mix their framings. The name appears in failure messages.
const Framing kFramings[] = {
    {"turn 90", [](CDevelopParams& p, RawDevelopInput&) { p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1; }},
    {"turn -90 and crop",
     [](CDevelopParams& p, RawDevelopInput&) {
         // The crop fractions refer to the turned picture. A 160 x 120 source becomes 120 x 160
         // first, so Left 0.1 and Right 0.85 keep columns 12 to 102, and Top 0.2 and Bottom 0.9
         // keep rows 32 to 144.
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = -1;
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.1, p.m_pCrop->Top = 0.2, p.m_pCrop->Right = 0.85,
         p.m_pCrop->Bottom = 0.9;
     }},
    {"raw 270 with flip",
     [](CDevelopParams&, RawDevelopInput& r) {
         r.IsRaw = 1, r.RawInfo.OrientationAngle = 270, r.RawInfo.OrientationFlip = 1;
     }},
    {"raw flip and turn 180",
     [](CDevelopParams& p, RawDevelopInput& r) {
         // The flip comes from the raw record and the half turn from the user's settings, so the
         // two sources of orientation have to be combined in the right order.
         r.IsRaw = 1, r.RawInfo.OrientationFlip = 1;
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 2;
     }},
    {"crop", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.25, p.m_pCrop->Top = 0.1, p.m_pCrop->Right = 0.8,
         p.m_pCrop->Bottom = 0.7;
     }},
    {"keystone", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pPerspective->Active = 1, p.m_pPerspective->Vertical = 15, p.m_pPerspective->TrapezoidH = -8;
     }},
    {"keystone, straighten and crop",
     [](CDevelopParams& p, RawDevelopInput&) {
         // Keystone, a free angle and a crop together: the reverse mapping has to undo the three
         // of them before it knows which source pixels a target needs.
         p.m_pPerspective->Active = 1, p.m_pPerspective->Horizontal = -12;
         p.m_pRotation->Active = 1, p.m_pRotation->StraightenAngle = 4.5;
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.15, p.m_pCrop->Top = 0.15, p.m_pCrop->Right = 0.9,
         p.m_pCrop->Bottom = 0.8;
     }},
    {"barrel correction", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = -40;
     }},
    {"pincushion correction with a turn", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = 35;
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1;
     }},
    {"lens vignette", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pVignette->Active = 1, p.m_pVignette->Strength = 60, p.m_pVignette->Radius = 40;
     }},
    // Strong enough to read well past the demosaic's own margin.
    {"camera lens warp", [](CDevelopParams&, RawDevelopInput& r) {
         auto& warp = r.RawInfo.RenderParams.Warp;
         warp.Planes = 1;
         warp.Radial[0][0] = 1.0, warp.Radial[0][1] = -0.25, warp.Radial[0][2] = 0.05;
     }},
    {"camera lens warp by colour off centre, turned and cropped", [](CDevelopParams& p, RawDevelopInput& r) {
         auto& warp = r.RawInfo.RenderParams.Warp;
         warp.Planes = 3;
         // The second radial term differs by plane, 0.15, 0.18 and 0.21, so the colours of one
         // output pixel come from different source positions. The piece has to cover the positions
         // of all three planes.
         for (int k = 0; k < 3; ++k) {
             warp.Radial[k][0] = 1.0, warp.Radial[k][1] = 0.15 + 0.03 * k, warp.Radial[k][2] = -0.02;
             warp.Tangential[k][0] = 0.004, warp.Tangential[k][1] = -0.003;
         }
         // Moves the centre of the warp away from the middle of the picture. Code that took the
         // piece's own middle, or the picture's, as the centre would show a shift here.
         warp.CenterX = 0.6, warp.CenterY = 0.4;
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1;
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.05, p.m_pCrop->Top = 0.1, p.m_pCrop->Right = 0.9,
         p.m_pCrop->Bottom = 0.95;
     }},
    {"straighten", [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pRotation->Active = 1, p.m_pRotation->StraightenAngle = 7.25;
     }},
    {"lens model", [](CDevelopParams& p, RawDevelopInput&) { useStrongLens(p); }},
    {"colour shifts", [](CDevelopParams& p, RawDevelopInput&) {
         // The two shifts have opposite signs here and swapped signs in the combined framing
         // below, which covers both directions of each.
         p.m_pChromaticAberration->bActive = 1;
         p.m_pChromaticAberration->nRedCyan = 100, p.m_pChromaticAberration->nBlueYellow = -100;
     }},
    {"lens model, distortion and colour shifts, turned and cropped",
     [](CDevelopParams& p, RawDevelopInput&) {
         useStrongLens(p);
         // Adds a manual distortion to the modelled lens, so the two corrections act on the same
         // picture along with the colour shifts, the turn and the crop.
         p.m_pLensDistortion->nCorrection = 25;
         p.m_pChromaticAberration->bActive = 1;
         p.m_pChromaticAberration->nRedCyan = -100, p.m_pChromaticAberration->nBlueYellow = 100;
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = -1;
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.1, p.m_pCrop->Top = 0.05, p.m_pCrop->Right = 0.95,
         p.m_pCrop->Bottom = 0.9;
     }},
    {"straighten back and crop with a turn",
     [](CDevelopParams& p, RawDevelopInput&) {
         p.m_pRotation->Active = 1, p.m_pRotation->StraightenAngle = -11, p.m_pRotation->Rotate90 = 1;
         p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.2, p.m_pCrop->Top = 0.1, p.m_pCrop->Right = 0.75,
         p.m_pCrop->Bottom = 0.95;
     }},
};

// Gives these tests their own suite name; the factory that makes their pictures is inherited from
// the base fixture. Tests of plain size arithmetic need no picture and use TEST without it.
class RegionGeometryTest : public DevelopImageTest {};

} // namespace

TEST(DevelopRegionSizes, DevelopedAndNeededSizesFollowTheFraming)
{
    RawDevelopInput request;
    CDevelopParams none;
    // Without geometry both sizes pass through.
    EXPECT_EQ(develop::GetDevelopedSize(SIZE{300, 200}, 0, none, request), (SIZE{300, 200}));
    // The wanted size is smaller than the source, and with no geometry the input needed for it is
    // exactly that size.
    EXPECT_EQ(develop::GetInputSizeForOutput(SIZE{90, 60}, SIZE{300, 200}, none, request), (SIZE{90, 60}));
    CDevelopParams wholeCrop;
    wholeCrop.m_pCrop->Active = 1; // (0, 0, 1, 1) is no crop
    EXPECT_EQ(develop::GetDevelopedSize(SIZE{300, 200}, 0, wholeCrop, request), (SIZE{300, 200}));

    struct Case {
        const char* name;
        int pass;
        SIZE developed;
    };
    // Shows the order of steps: the turn makes 200 x 300 out of 300 x 200, then the crop keeps
    // half the width and three quarters of the height, 100 x 225. Cropping first would give 150 x
    // 150, turned or not. Passes 0 and 3 apply the framing; pass 1 leaves the size as it came.
    CDevelopParams p;
    p.m_pRotation->Active = 1;
    p.m_pRotation->Rotate90 = 1;
    p.m_pCrop->Active = 1;
    p.m_pCrop->Right = 0.5;
    p.m_pCrop->Bottom = 0.75;
    for (const Case& c : {Case{"pass 0", 0, {100, 225}}, Case{"pass 3", 3, {100, 225}}, Case{"pass 1", 1, {300, 200}}})
        EXPECT_EQ(develop::GetDevelopedSize(SIZE{300, 200}, c.pass, p, request), c.developed) << c.name;
    // Raw orientation turns the size too; the flip alone does not.
    RawDevelopInput raw;
    raw.IsRaw = 1;
    raw.RawInfo.OrientationAngle = 90;
    EXPECT_EQ(develop::GetDevelopedSize(SIZE{300, 200}, 0, CDevelopParams(true), raw), (SIZE{200, 300}));
    raw.RawInfo.OrientationAngle = 0;
    raw.RawInfo.OrientationFlip = 1;
    EXPECT_EQ(develop::GetDevelopedSize(SIZE{300, 200}, 0, CDevelopParams(true), raw), (SIZE{300, 200}));

    // The needed input: the smallest 1 % step whose developed size still
    // covers the wanted one.  A half crop needs the whole source for half
    // its size, and 61 % of it for 30 % (60 % gives exactly 30 %, no more).
    CDevelopParams half;
    half.m_pCrop->Active = 1;
    half.m_pCrop->Right = 0.5;
    half.m_pCrop->Bottom = 0.5;
    EXPECT_EQ(develop::GetInputSizeForOutput(SIZE{150, 100}, SIZE{300, 200}, half, request), (SIZE{300, 200}));
    const SIZE needed = develop::GetInputSizeForOutput(SIZE{90, 60}, SIZE{300, 200}, half, request);
    EXPECT_EQ(needed, (SIZE{183, 122}));
    // Feeds the answer back through the forward calculation. Half of 183 x 122 is 91.5 x 61, so
    // the result is tested for covering 90 x 60 and not for equality.
    const SIZE developed = develop::GetDevelopedSize(needed, 0, half, request);
    EXPECT_GE(developed.cx, 90);
    EXPECT_GE(developed.cy, 60);
}

TEST(DevelopRegionSizes, ReverseMappedRectanglesStayInsideTheSource)
{
    // Stacks flip, raw turn, strong keystone, straightening, distortion and a colour shift, so
    // that the mapped rectangles are pushed well beyond the source edges and the clamping has work
    // to do.
    RawDevelopInput request;
    request.IsRaw = 1;
    request.RawInfo.OrientationFlip = 1;
    request.RawInfo.OrientationAngle = 90;
    CDevelopParams p(true);
    p.m_pPerspective->Active = 1;
    p.m_pPerspective->Vertical = 40;
    p.m_pRotation->Active = 1;
    p.m_pRotation->StraightenAngle = -20;
    p.m_pLensDistortion->bActive = 1;
    p.m_pLensDistortion->nCorrection = -100;
    p.m_pChromaticAberration->bActive = 1;
    p.m_pChromaticAberration->nRedCyan = 100;
    CDevelopProcessor processor;
    processor.SetRenderRequest(request);
    const SIZE input{240, 160};
    // The rectangles below are in developed coordinates, so they are built from this size and not
    // from the input size, which the raw quarter turn swaps.
    const SIZE out = develop::GetDevelopedSize(input, 0, p, request);
    // The last one too large to walk pixel by pixel.
    for (const RECT& r : {RECT{0, 0, out.cx, out.cy}, RECT{-50, -50, 10, 10},
                          RECT{out.cx - 5, out.cy - 5, out.cx + 90, out.cy + 90},
                          RECT{-1000000000, -1000000000, 1000000000, 1000000000}}) {
        // The rectangle passed in may lie partly or far outside the developed picture; the answer
        // still has to be within the source, because callers cut pixels with it. The largest one
        // is 2000000000 wide, which still fits a signed 32-bit integer.
        const RECT s = processor.GeometryReverseTransformROI(p, input, r);
        EXPECT_GE(s.left, 0);
        EXPECT_GE(s.top, 0);
        EXPECT_LE(s.right, input.cx);
        EXPECT_LE(s.bottom, input.cy);
    }
    // Without any framing the rectangle is its own source.
    CDevelopProcessor plain;
    plain.SetRenderRequest(RawDevelopInput());
    EXPECT_EQ(plain.GeometryReverseTransformROI(CDevelopParams(), input, RECT{10, 20, 60, 70}),
              (RECT{10, 20, 60, 70}));
    // The distortion scale of the strongest corrections either way.
    develop::DevelopLensDistortionSettings lens;
    // The two strongest settings give 110 and 93 percent. The second also sets the legacy flag, so
    // it pins the older way of calculating the scale and not just the other sign.
    lens.nCorrection = -100;
    EXPECT_EQ(develop::DistortionScalePercent(lens, 240, 160), 110);
    lens.nCorrection = 100;
    lens.bLegacyScaleCalculation = 1;
    EXPECT_EQ(develop::DistortionScalePercent(lens, 240, 160), 93);
}

// A piece of the source framed alone equals the same rectangle cut from
// the framed whole picture: the piece is reverse-mapped, cut, framed with
// the whole picture's transforms and cut to the target.
TEST_F(RegionGeometryTest, AFramedPieceEqualsTheCutOfTheFramedWhole)
{
    const int W = 160, H = 120;
    const CDIBRef source = texturedPicture(factory, W, H);
    // Guards the lens framings. If the library built no modifier for this record, the whole and
    // the piece could both stay uncorrected and agree without testing anything.
    ASSERT_NE(develop::CLensDatabaseBinding::GetInstance()->CreateModifier(strongLens()), nullptr)
        << "the lens library models a lens from the record's terms";
    for (const Framing& framing : kFramings) {
        CDevelopParams settings(true);
        RawDevelopInput request;
        framing.set(settings, request);
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        const CDIBRef whole = processor.ApplyGeometry(source, settings, false, false, false, false, 0, nullptr, false);
        ASSERT_FALSE(whole.IsEmpty()) << framing.name;
        // The size calculation has to agree with the picture actually produced, since the targets
        // below and the region code rely on the calculated size without rendering the whole.
        const SIZE developed = develop::GetDevelopedSize(SIZE{W, H}, 0, settings, request);
        ASSERT_EQ(developed, (SIZE{whole->GetWidth(), whole->GetHeight()})) << framing.name;
        const int dw = developed.cx, dh = developed.cy;
        // An inner rectangle, two opposite corners and a strip across the full width. For a
        // developed size of 160 x 120 they are {40, 40, 71, 57}, {0, 0, 20, 13}, {135, 111, 160,
        // 120} and {0, 60, 160, 65}. The corners matter because sampling there runs out of source
        // pixels.
        const RECT targets[] = {{dw / 4, dh / 3, dw / 4 + 31, dh / 3 + 17}, {0, 0, 20, 13},
                                {dw - 25, dh - 9, dw, dh}, {0, dh / 2, dw, dh / 2 + 5}};
        for (const RECT& target : targets) {
            const std::string where = std::string(framing.name) + " at " + std::to_string(target.left) + "," +
                                      std::to_string(target.top);
            RECT region = develop::ClampedRect(
                [&] {
                    // The margin is added after the reverse mapping, as it counts source pixels:
                    // interpolation reads neighbours around each mapped position. Clamping comes
                    // last, so that the rectangle describes exactly the pixels cut from the
                    // source. A rectangle reaching past the edge would no longer match its piece
                    // and would be refused.
                    RECT s = processor.GeometryReverseTransformROI(settings, SIZE{W, H}, target);
                    return RECT{s.left - develop::kRegionTapMargin, s.top - develop::kRegionTapMargin,
                                s.right + develop::kRegionTapMargin, s.bottom + develop::kRegionTapMargin};
                }(),
                SIZE{W, H});
            const CDIBRef piece = cut(source, region);
            ASSERT_FALSE(piece.IsEmpty()) << where;
            // full and region are passed by address and rewritten. They go in as the source size
            // and the piece's place in the source, and come back as the developed size and the
            // target, which is checked below. That is why both are made anew for each target.
            SIZE full{W, H};
            const CDIBRef framed =
                processor.ApplyGeometryToRegion(piece, settings, &full, &region, target, false, false);
            ASSERT_FALSE(framed.IsEmpty()) << where;
            EXPECT_EQ(region, target) << where;
            EXPECT_EQ(full, developed) << where;
            // Bicubic positions computed from the piece's corner rather than
            // the picture's may round one code value apart.
            EXPECT_LE(largestRegionDifference(framed, cut(whole, target)), 1) << where;
        }
    }
}

// A piece is accepted when its size matches its stated place, the place lies inside the picture
// and the piece covers what the target needs. A failed condition gives an empty picture, not a
// partly filled one.
TEST_F(RegionGeometryTest, PiecesThatDoNotFitOrCoverAreRefused)
{
    const CDIBRef source = texturedPicture(factory, 40, 30);
    CDevelopParams settings;
    settings.m_pRotation->Active = 1;
    settings.m_pRotation->Rotate90 = 1;
    CDevelopProcessor processor;
    processor.SetRenderRequest(RawDevelopInput());
    const CDIBRef piece = cut(source, RECT{0, 0, 10, 10});
    struct Case {
        const char* name;
        RECT region, target;
    };
    // The source is 40 x 30 and the turn makes it 30 x 40. In the second case the size is right,
    // 10 x 10, but the place runs to 45 x 35. In the third the target lies inside the turned
    // picture, yet the piece holds just a 10 x 10 corner of the source.
    const Case cases[] = {
        {"the piece's size is not its place's", {0, 0, 12, 10}, {0, 0, 5, 5}},
        {"a place outside the picture", {35, 25, 45, 35}, {0, 0, 5, 5}},
        {"a target the piece does not reach", {0, 0, 10, 10}, {0, 0, 30, 30}},
    };
    for (const Case& c : cases) {
        // Made afresh for each case because the call can rewrite both.
        SIZE full{40, 30};
        RECT region = c.region;
        EXPECT_TRUE(processor.ApplyGeometryToRegion(piece, settings, &full, &region, c.target, false, false).IsEmpty())
            << c.name;
    }
}

namespace {

// Camera mosaics of the textured picture: each site keeps its colour's
// sample (stored rows).
CDIBRef mosaicOf(const CDIBRef& picture, const develop::RawSensorInfo& info)
{
    // Keeps one sample per pixel, a quarter of its value and so at most 16383, and sets the other
    // three to zero. The colour is looked up by stored row, the same index used for reading and
    // writing, so the pattern stays tied to the storage order and not to the top of the picture.
    const int w = picture->GetWidth(), h = picture->GetHeight();
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(picture->GetRow(y));
        auto* out = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x) {
            const int c = SiteChannel(info, y, x);
            for (int k = 0; k < 4; ++k)
                out[4 * x + k] = k == c ? std::uint16_t(in[4 * x + k] / 4) : 0;
        }
    }
    return d;
}


} // namespace

// The develop of a region of interest renders only the piece of the mosaic
// that reaches it, and gives the pixels of the whole develop cut there.
TEST_F(RegionGeometryTest, ARegionDevelopEqualsTheWholeDevelopCut)
{
    const int W = 150, H = 110;
    const CDIBRef picture = texturedPicture(factory, W, H);
    // Runs the whole table for both sensor patterns, 2x2 and 6x6. The piece has to be cut so that
    // the pattern still starts at the right colour; a wrong phase would swap colours and show as a
    // large difference.
    for (const bool sixBySix : {false, true}) {
        const develop::RawSensorInfo info = TestSensor(sixBySix);
        const CDIBRef raw = mosaicOf(picture, info);
        for (const Framing& framing : kFramings) {
            CDevelopParams settings(true);
            settings.m_pSharpening->Active = 0; // sharpening needs the whole picture
            RawDevelopInput request;
            request.IsRaw = 1;
            request.DemosaicEnabled = 1;
            request.RawInfo = info;
            for (double& m : request.WhiteBalanceMultipliers)
                m = 1.0;
            // Has to follow the assignment of RawInfo above. Some framings write their orientation
            // or warp into that record, and copying the sensor info afterwards would wipe them
            // out.
            framing.set(settings, request);
            const std::string name = std::string(sixBySix ? "6x6 " : "2x2 ") + framing.name;
            CDevelopProcessor whole;
            whole.SetRenderRequest(request);
            // Rendered before Rect is set on the request, so this processor develops the whole
            // picture and serves as the reference for both targets.
            const CDIBRef full = whole.Apply(raw, &settings);
            ASSERT_FALSE(full.IsEmpty()) << name;
            const int dw = full->GetWidth(), dh = full->GetHeight();
            for (const RECT& target : {RECT{dw / 3, dh / 4, dw / 3 + 27, dh / 4 + 19}, RECT{dw - 16, 0, dw, 11}}) {
                request.Rect = target;
                CDevelopProcessor part;
                part.SetRenderRequest(request);
                const CDIBRef region = part.Apply(raw, &settings);
                ASSERT_FALSE(region.IsEmpty()) << name;
                // Proves that the short path was taken. A region can also be had by developing
                // everything and cutting afterwards, and that would pass the pixel comparison
                // without testing the region code.
                EXPECT_TRUE(part.RegionRenderedAlone()) << name;
                // One code value of a resampled position before the tone
                // curve; the output encoding lifts that to at most 0.2 % of
                // full scale near black.
                EXPECT_LE(largestRegionDifference(region, cut(full, target)), 131) << name << " at " << target.left;
            }
        }
    }
}

TEST_F(RegionGeometryTest, RegionsOutsideThePictureOrNotRectanglesAreRefusedWithAReason)
{
    const develop::RawSensorInfo info = TestSensor(false);
    const CDIBRef raw = mosaicOf(texturedPicture(factory, 60, 40), info);
    CDevelopParams settings(true);
    settings.m_pRotation->Active = 1;
    settings.m_pRotation->Rotate90 = 1; // 40 x 60 developed
    struct Case {
        const char* name;
        RECT rect;
        bool sharpen; // whole develop, then the cut
    };
    // The developed width is 40, so {30, 0, 45, 10} would fit the unturned 60 x 40 picture but not
    // the turned one: limits are checked against the developed size. The same rectangle comes
    // twice because the region path and the whole develop followed by a cut must both refuse it.
    const Case cases[] = {
        {"past the turned width", {30, 0, 45, 10}, false},
        {"past the turned width, developed whole", {30, 0, 45, 10}, true},
        {"inverted", {20, 20, 10, 30}, false},
        {"starting left of the picture", {-4, 0, 10, 10}, false},
    };
    for (const Case& c : cases) {
        RawDevelopInput request;
        request.IsRaw = 1;
        request.DemosaicEnabled = 1;
        request.RawInfo = info;
        request.Rect = c.rect;
        // settings is shared by the cases, so both fields are written in each round; otherwise the
        // sharpening of the second case would carry over into the later ones. Active sharpening is
        // what forces the whole develop.
        settings.m_pSharpening->Active = c.sharpen ? 1 : 0;
        settings.m_pSharpening->Amount = c.sharpen ? 50 : 0;
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        EXPECT_TRUE(processor.Apply(raw, &settings).IsEmpty()) << c.name;
        EXPECT_FALSE(processor.Refusal().isEmpty()) << c.name;
    }
    // Inside, the same processor renders and says nothing.
    RawDevelopInput request;
    request.IsRaw = 1;
    request.DemosaicEnabled = 1;
    request.RawInfo = info;
    // Exactly the full developed picture. Right and bottom are exclusive, so edges equal to the
    // width and height are still inside.
    request.Rect = RECT{0, 0, 40, 60};
    settings.m_pSharpening->Active = 0;
    CDevelopProcessor processor;
    processor.SetRenderRequest(request);
    const CDIBRef out = processor.Apply(raw, &settings);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 40);
    EXPECT_TRUE(processor.Refusal().isEmpty());
}

// The region render of a preview edit: Rect is given on the preview, the
// framing is computed on the full source and the piece brought to the
// preview's scale.
TEST_F(RegionGeometryTest, RegionRendersAreAtThePreviewsScale)
{
    const CDIBRef source = texturedPicture(factory, 160, 120);
    CDevelopParams settings;
    settings.m_pRotation->Active = 1;
    settings.m_pRotation->Rotate90 = 1;
    // The source turns to 120 x 160, and the crop keeps 0.25 to 0.75 of the width, 60, and 0.125
    // to 0.875 of the height, 120.
    settings.m_pCrop->Active = 1;
    settings.m_pCrop->Left = 0.25, settings.m_pCrop->Right = 0.75, settings.m_pCrop->Top = 0.125,
    settings.m_pCrop->Bottom = 0.875; // 60 x 120 developed
    RawDevelopInput request;
    request.ImageA = source;
    // Nothing is drawn into the preview: the expected pictures below are made from the source
    // alone, and the preview's 30 x 60 sets the scale of two between it and the developed picture.
    request.ImageC = factory->GetDIB(30, 60, 64); // the preview at half the size
    CDevelopProcessor framing;
    framing.SetRenderRequest(request);
    const CDIBRef whole = framing.ApplyGeometry(source, settings, false, false, false, false, 0, nullptr, false);
    ASSERT_EQ(whole->GetWidth(), 60);
    ASSERT_EQ(whole->GetHeight(), 120);
    struct Case {
        const char* name;
        RECT preview; // empty: all of it
        RECT developed;
    };
    // Preview coordinates times two give developed ones: {5, 10, 25, 40} becomes {10, 20, 50, 80}.
    // An empty Rect stands for the whole preview.
    for (const Case& c : {Case{"all", RECT{}, RECT{0, 0, 60, 120}}, Case{"a part", RECT{5, 10, 25, 40}, RECT{10, 20, 50, 80}}}) {
        request.Rect = c.preview;
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        const CDIBRef out = processor.RenderRegionGeometry(settings);
        ASSERT_FALSE(out.IsEmpty()) << c.name;
        // The reference is cut at full scale and then halved, so the part of 40 x 60 developed
        // pixels ends as 20 x 30, the size of its rectangle on the preview.
        const CDIBRef expected = pimage::ResizeDIB(cut(whole, c.developed), (c.developed.right - c.developed.left) / 2,
                                                   (c.developed.bottom - c.developed.top) / 2, 2, nullptr, nullptr, 5, 1);
        EXPECT_LE(largestRegionDifference(out, expected), 1) << c.name;
    }
    // A region past the preview's edge is refused.
    request.Rect = RECT{20, 50, 40, 70};
    CDevelopProcessor processor;
    processor.SetRenderRequest(request);
    EXPECT_TRUE(processor.RenderRegionGeometry(settings).IsEmpty());
}

// Clone and heal strokes that meet a region grow it by their squares and
// the squares they copy from; strokes elsewhere leave it.
TEST(DevelopRegionSizes, CloneHealStrokesGrowTheRegionTheyMeet)
{
    CDevelopParams settings;
    settings.m_pCloneHeal->Active = 1;
    // Size 0.05 of (w + h) = 20 pixels, feather 0.5: half-side 10 + 10.
    // One point at (0.5, 0.5), copied from 0.25 to the left.
    develop::CRepairToolInstructions stroke;
    stroke.Size() = 0.05f;
    stroke.Feather() = 0.5f;
    stroke.Points.push_back({0.5f, 0.5f});
    stroke.Source = {0.25f, 0.5f};
    stroke.Target = {0.5f, 0.5f};
    settings.m_pCloneHeal->Strokes.push_back(stroke.ToString());
    const SIZE input{200, 200};
    RawDevelopInput request;
    struct Case {
        const char* name;
        RECT rect, grown;
    };
    // On 200 x 200 the stroke's square spans 80 to 120 both ways, and its source square, 50 pixels
    // to the left, spans 30 to 70 across. The first rectangle meets the stroke, so the result is
    // the union of the three: left 30 from the source square, the other edges from the stroke's
    // own. The second rectangle touches neither and stays as it is.
    const Case cases[] = {
        {"meets the square", {95, 95, 105, 105}, {30, 80, 120, 120}},
        {"far from it", {0, 0, 20, 20}, {0, 0, 20, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(develop::AddCloneHealToRegion(c.rect, settings, request, input), c.grown) << c.name;
    // Strokes that are switched off must not enlarge the region, even where they meet it.
    settings.m_pCloneHeal->Active = 0;
    EXPECT_EQ(develop::AddCloneHealToRegion(cases[0].rect, settings, request, input), cases[0].rect);
}

// Clone and heal strokes reach into a region from the squares they copy
// from: the region develop takes those in and matches the whole develop.
TEST_F(RegionGeometryTest, ARegionDevelopWithStrokesEqualsTheWholeDevelopCut)
{
    const develop::RawSensorInfo info = TestSensor(false);
    const CDIBRef raw = mosaicOf(texturedPicture(factory, 120, 90), info);
    auto strokeOf = [](int mode) {
        develop::CRepairToolInstructions stroke;
        stroke.Size() = 0.04f;
        stroke.Feather() = 0.4f;
        stroke.Mode() = mode;
        // Source lies 0.25 to the left of Target and 0.2 above or below it, 30 and 18 pixels on
        // the 120 x 90 picture. The strokes sit near the middle while the pixels they copy lie
        // outside the centre rectangle used below, so the region has to grow to find them.
        stroke.Points.push_back({0.45f, 0.5f});
        stroke.Points.push_back({0.55f, 0.52f});
        stroke.Source = {0.2f, 0.3f};
        stroke.Target = {0.45f, 0.5f};
        return stroke.ToString();
    };
    struct Case {
        const char* name;
        int mode;
        void (*frame)(CDevelopParams&);
    };
    const Case cases[] = {
        {"clone", 0, [](CDevelopParams&) {}},
        {"clone with a turn", 0,
         [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1; }},
        {"clone with keystone and crop", 0, [](CDevelopParams& p) {
             p.m_pPerspective->Active = 1, p.m_pPerspective->Vertical = 12;
             p.m_pCrop->Active = 1, p.m_pCrop->Left = 0.1, p.m_pCrop->Right = 0.9, p.m_pCrop->Bottom = 0.9;
         }},
    };
    for (const Case& c : cases) {
        CDevelopParams settings(true);
        settings.m_pSharpening->Active = 0;
        settings.m_pCloneHeal->Active = 1;
        settings.m_pCloneHeal->Strokes.push_back(strokeOf(c.mode));
        c.frame(settings);
        RawDevelopInput request;
        request.IsRaw = 1;
        request.DemosaicEnabled = 1;
        request.RawInfo = info;
        CDevelopProcessor whole;
        whole.SetRenderRequest(request);
        // The reference is developed while the request still has no Rect. The request is reused
        // for the regions further down, so this has to stay ahead of that loop.
        const CDIBRef full = whole.Apply(raw, &settings);
        ASSERT_FALSE(full.IsEmpty()) << c.name;
        const int dw = full->GetWidth(), dh = full->GetHeight();
        const RECT centre{dw / 2 - 12, dh / 2 - 10, dw / 2 + 14, dh / 2 + 9};
        // The strokes change the centre.
        CDevelopParams untouched(settings);
        untouched.m_pCloneHeal->Active = 0;
        CDevelopProcessor plain;
        plain.SetRenderRequest(request);
        // Without this check the test could pass with strokes that did nothing. The limit of 5000
        // lies far above the tolerance of 131, so a region that lost its strokes cannot slip
        // through the comparison below.
        EXPECT_GT(largestRegionDifference(cut(plain.Apply(raw, &untouched), centre), cut(full, centre)), 5000) << c.name;
        // The centre holds the strokes; the corner lies away from them and checks that a region
        // needing no extra pixels still matches.
        for (const RECT& target : {centre, RECT{0, 0, 15, 12}}) {
            request.Rect = target;
            CDevelopProcessor part;
            part.SetRenderRequest(request);
            const CDIBRef region = part.Apply(raw, &settings);
            ASSERT_FALSE(region.IsEmpty()) << c.name;
            EXPECT_TRUE(part.RegionRenderedAlone()) << c.name;
            // The tolerance is 0.2 % of full scale, 0.002 * 65535 = 131, as in the develop test
            // without strokes.
            EXPECT_LE(largestRegionDifference(region, cut(full, target)), 131) << c.name << " at " << target.left;
        }
    }
}

