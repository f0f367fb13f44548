/*
 * Tests how the develop settings move pixels: turns, keystone, lens scale, crop and the raw
 * orientation. The plain tests call the arithmetic functions directly and compare numbers. The
 * fixture tests develop a numbered picture, whose pixels tell the place they came from, so that a
 * result can be traced back to its source pixel by pixel. One test compares a single-threaded run
 * with a parallel one, and the last follows the brush masks, which have to turn with the picture
 * they belong to.
 */
#include "DevelopImageTest.h"
#include "NumberedPicture.h"

#include "develop/CDevelopProcessor.h"
#include "develop/stages/GeometryStage.h"

#include <omp.h>

#include <limits>

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;

namespace {

class GeometryStageTest : public DevelopImageTest {
protected:
    CDIBRef numbered(int w, int h) { return NumberedPicture(factory, w, h); }
    static std::pair<int, int> placeAt(const CDIBRef& d, int x, int y) { return NumberedPlaceAt(d, x, y); }
    CDIBRef geometry(const CDIBRef& source, const CDevelopParams& settings, const RawDevelopInput& request)
    {
        // A new processor for each call keeps one develop from influencing the next. The request
        // goes in before ApplyGeometry, because the raw orientation reaches the stage only through
        // it.
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        return processor.ApplyGeometry(source, settings, false, false, false, false, 0, nullptr, false);
    }
};

} // namespace

TEST(DevelopGeometry, DistortionScaleAndTurnAnglesFollowTheSettings)
{
    struct Scale {
        int correction, legacy, width, height, percent;
    };
    // Small corrections leave the scale at 100 %: -9 without the legacy rule and 13 with it.
    // Larger ones move it in opposite directions, -25 up to 102 and 28 down to 98.
    const Scale scales[] = {{-25, 0, 400, 300, 102}, {-9, 0, 400, 300, 100}, {28, 1, 400, 300, 98},
                            {13, 1, 400, 300, 100}, {0, 0, 400, 300, 100}};
    for (const Scale& s : scales) {
        develop::DevelopLensDistortionSettings lens;
        lens.nCorrection = s.correction;
        lens.bLegacyScaleCalculation = s.legacy;
        EXPECT_EQ(develop::DistortionScalePercent(lens, s.width, s.height), s.percent) << s.correction;
    }
    // Without the legacy rule a positive correction is solved on the
    // picture's shape: some other scale, never a wild one.
    develop::DevelopLensDistortionSettings cubic;
    cubic.nCorrection = 30;
    const int solved = develop::DistortionScalePercent(cubic, 400, 300);
    EXPECT_NE(solved, 100);
    EXPECT_GT(solved, 50);
    EXPECT_LT(solved, 150);

    struct Turn {
        int active, rotate90, angle;
    };
    // Only 1, 2 and -1 count as turns. Values such as 3 and -2 are not wrapped round to an
    // equivalent turn but give 0, and so does a valid turn in an inactive group.
    for (const Turn& t : {Turn{1, 1, 90}, Turn{1, 2, 180}, Turn{1, -1, -90}, Turn{1, 3, 0}, Turn{1, -2, 0},
                          Turn{0, 1, 0}}) {
        CDevelopParams p;
        p.m_pRotation->Active = t.active;
        p.m_pRotation->Rotate90 = t.rotate90;
        EXPECT_EQ(develop::TurnAngle(p), t.angle) << t.rotate90;
    }
}

TEST(DevelopGeometry, KeystoneCornersAndCropRectangles)
{
    CDevelopParams p;
    pimage::POINT corners[4];
    // Nothing set: the picture's own rectangle.
    pimage::SIZE size = develop::GetKeystoneBounds(pimage::SIZE{200, 100}, p, corners);
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(size.cy, 100);
    EXPECT_EQ(corners[2].x, 200);
    EXPECT_EQ(corners[2].y, 100);
    // Trapezoid H moves the top corners in by w x 0.002 per step and the
    // bottom ones out.
    p.m_pPerspective->Active = 1;
    p.m_pPerspective->TrapezoidH = 10;
    // Ten steps move a corner by 200 x 0.002 x 10 = 4 pixels. The corners are then shifted so that
    // the leftmost sits at 0: corner 3 goes from -4 to 0 and corner 0 from 4 to 8. The bounds run
    // from -4 to 204, hence 208.
    size = develop::GetKeystoneBounds(pimage::SIZE{200, 100}, p, corners);
    EXPECT_EQ(corners[0].x, 8);
    EXPECT_EQ(corners[1].x, 208);
    EXPECT_EQ(corners[3].x, 0);
    EXPECT_EQ(size.cx, 208);
    // A quarter turn about the centre swaps the bounds.
    p.m_pPerspective->TrapezoidH = 0;
    p.m_pRotation->Active = 1;
    p.m_pRotation->StraightenAngle = 90;
    size = develop::GetKeystoneBounds(pimage::SIZE{200, 100}, p, corners);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 200);

    develop::DevelopCropSettings crop;
    crop.Left = 0.1, crop.Top = 0.25, crop.Right = 0.6, crop.Bottom = 1.0;
    // Fractions scale by the picture's sides: 0.1 x 200 = 20 and 0.25 x 100 = 25 for the left and
    // top, 0.6 x 200 = 120 and 1.0 x 100 = 100 for the right and bottom.
    const pimage::RECT r = develop::CropRectFor(crop, 200, 100);
    EXPECT_EQ(r, (pimage::RECT{20, 25, 120, 100}));
    // A left edge past the picture is raised to 0; the right edge keeps the
    // width measured from the unraised one.
    crop.Left = -0.2, crop.Right = 0.5;
    EXPECT_EQ(develop::CropRectFor(crop, 200, 100).left, 0);
    EXPECT_EQ(develop::CropRectFor(crop, 200, 100).right, 101);
}

// The raw file's orientation turns the page upright: each pixel lands where
// the EXIF orientation says.
TEST_F(GeometryStageTest, RawOrientationTurnsThePageUpright)
{
    struct Case {
        int angle, flip;
        // Where stored pixel (x, y) of a w x h page lands.
        std::pair<int, int> (*to)(int x, int y, int w, int h);
    };
    // In these pairs the flip is a vertical mirror made before the turn. With angle 90 and flip 1,
    // (x, y) first becomes (x, h - 1 - y), and the clockwise turn then takes that to (y, x).
    // Mirroring after the turn would give the transverse instead, so the order matters for 90 and
    // 270.
    const Case cases[] = {
        {0, 0, [](int x, int y, int, int) { return std::pair{x, y}; }},
        {180, 1, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},          // mirror
        {180, 0, [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }},
        {0, 1, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},            // mirror vertically
        {90, 1, [](int x, int y, int, int) { return std::pair{y, x}; }},                     // transpose
        {90, 0, [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; }},           // clockwise
        {270, 1, [](int x, int y, int w, int h) { return std::pair{h - 1 - y, w - 1 - x}; }},// transverse
        {270, 0, [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; }},          // anticlockwise
    };
    // Unequal sides show up a swapped width and height. Clockwise, the bottom-left pixel (0, 4)
    // lands at (4 - 4, 0) = (0, 0).
    const int w = 7, h = 5;
    const CDIBRef source = numbered(w, h);
    for (const Case& c : cases) {
        RawDevelopInput request;
        request.IsRaw = 1;
        request.RawInfo.OrientationAngle = c.angle;
        request.RawInfo.OrientationFlip = c.flip;
        const CDIBRef out = geometry(source, CDevelopParams(true), request);
        ASSERT_FALSE(out.IsEmpty());
        const bool swapped = c.angle == 90 || c.angle == 270;
        ASSERT_EQ(out->GetWidth(), swapped ? h : w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [tx, ty] = c.to(x, y, w, h);
                EXPECT_EQ(placeAt(out, tx, ty), (std::pair{x, y})) << c.angle << "/" << c.flip << " " << x << "," << y;
            }
    }
}

TEST_F(GeometryStageTest, NothingActiveGivesACopyAndACropOfTheWholeIsNoCrop)
{
    const CDIBRef source = numbered(20, 10);
    CDevelopParams p;
    p.m_pCrop->Active = 1; // (0, 0, 1, 1)
    const CDIBRef out = geometry(source, p, RawDevelopInput());
    ASSERT_FALSE(out.IsEmpty());
    // Even with nothing to do the result is a separate image, so a caller may write to it without
    // changing the source.
    EXPECT_NE(out.Get(), source.Get());
    EXPECT_TRUE(sameImage(out, source));
    p.m_pCrop->Left = 0.25;
    p.m_pCrop->Right = 0.75;
    const CDIBRef cropped = geometry(source, p, RawDevelopInput());
    // Columns 0.25 x 20 = 5 up to 0.75 x 20 = 15 remain, so the width is 10 and the first pixel is
    // source column 5.
    ASSERT_EQ(cropped->GetWidth(), 10);
    EXPECT_EQ(placeAt(cropped, 0, 0), (std::pair{5, 0}));
}

// A crop that leaves no pixel (inverted, of no width, not a number, far
// outside) develops into the whole picture, never into an empty one.
TEST_F(GeometryStageTest, ACropOfNoPixelsKeepsTheWholePicture)
{
    // A NaN fails every ordinary comparison and so slips through simple range checks, and
    // converting it or an infinity to an integer is undefined in C++. Such values have to be
    // caught before the rectangle is made.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double left, top, right, bottom;
    } cases[] = {
        {0.75, 0, 0.25, 1}, {0.5, 0, 0.5, 1}, {0, 0.6, 1, 0.2}, {nan, 0, 1, 1},
        {0, 0, inf, 1},     {0, -inf, 1, 1},  {1e300, 0, -1e300, 1}, {0, 0, 0.001, 1},
    };
    const CDIBRef source = numbered(20, 10);
    for (const auto& c : cases) {
        CDevelopParams p;
        p.m_pCrop->Active = 1;
        p.m_pCrop->Left = c.left, p.m_pCrop->Top = c.top, p.m_pCrop->Right = c.right, p.m_pCrop->Bottom = c.bottom;
        // The rectangle is checked by itself first, then through the whole stage. The last case is
        // a valid but tiny crop: 0.001 x 20 = 0.02 of a pixel, which leaves no column.
        EXPECT_EQ(develop::CropRectFor(*p.m_pCrop, 20, 10), (pimage::RECT{0, 0, 20, 10})) << c.left << " " << c.right;
        const CDIBRef out = geometry(source, p, RawDevelopInput());
        ASSERT_FALSE(out.IsEmpty()) << c.left << " " << c.right;
        EXPECT_TRUE(sameImage(out, source)) << c.left << " " << c.right;
    }
}

TEST_F(GeometryStageTest, TurnsAndWarpsGiveTheSamePictureOnOneAndAllThreads)
{
    const CDIBRef source = numbered(120, 90);
    CDevelopParams p;
    p.m_pRotation->Active = 1;
    p.m_pRotation->Rotate90 = 1;
    p.m_pPerspective->Active = 1;
    p.m_pPerspective->Vertical = 12;
    p.m_pRotation->StraightenAngle = 3.5;
    p.m_pLensDistortion->bActive = 1;
    p.m_pLensDistortion->nCorrection = 20;
    const int all = omp_get_max_threads();
    omp_set_num_threads(1);
    const CDIBRef one = geometry(source, p, RawDevelopInput());
    // At least four threads are asked for, so that the work can be divided even where the default
    // is one.
    omp_set_num_threads(std::max(all, 4));
    const CDIBRef many = geometry(source, p, RawDevelopInput());
    // The thread count outlives the test, so it is put back before the assertion below, which
    // would return early on failure.
    omp_set_num_threads(all);
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(sameImage(one, many));
}

TEST_F(GeometryStageTest, MaskImagesFollowTheTurnAndInactiveOnesAreEmptied)
{
    CDevelopParams p;
    p.m_pRotation->Active = 1;
    p.m_pRotation->Rotate90 = 1;
    pimage::CAdjustmentMaskSet& set = p.m_tuningBrushes;
    set.Active = 1;
    CDIBRef mask = make(8, 4, 8, false, 256);
    // The value x * 10 + y names a pixel by its place counted from the top, while rows are stored
    // bottom up, hence 3 - y. The largest value, 73, fits the 8 bits.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            mask->GetRow(3 - y)[x] = std::uint8_t(x * 10 + y);
    set.Items[0].Mask = mask;
    set.Items[0].Active = set.Items[0].Enabled = 1;
    set.Items[0].Exposure = 0.5;
    // A separate image, so that emptying this item's mask cannot be mistaken for a change to item
    // 0's.
    set.Items[1].Mask = factory->CopyDIB(mask);
    set.Items[1].Active = 1; // not enabled
    develop::ApplyGeometryToMaskImages(RawDevelopInput(), &set, p, false);
    ASSERT_FALSE(set.Items[0].Mask.IsEmpty());
    EXPECT_EQ(set.Items[0].Mask->GetWidth(), 4);
    EXPECT_EQ(set.Items[0].Mask->GetHeight(), 8);
    // Clockwise: the top-left pixel came from the bottom-left of the mask.
    EXPECT_EQ(set.Items[0].Mask->GetRow(7)[0], 3);
    EXPECT_TRUE(set.Items[1].Mask.IsEmpty());
}
