#include "DevelopImageTest.h"
#include "NumberedPicture.h"

#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDevelopGeometryMapper.h"
#include "pimage/CFreeAngleRotate.h"

#include <cmath>
#include <functional>

using develop::CDevelopGeometryMapper;
using develop::CDevelopParams;
using develop::CDevelopProcessor;
using develop::RawDevelopInput;
using pimage::CDIBRef;
using pimage::POINT;
using pimage::SIZE;

namespace {

class DevelopGeometryMapperTest : public DevelopImageTest {
protected:
    CDIBRef numbered(int w, int h) { return NumberedPicture(factory, w, h); }
    static std::pair<int, int> placeAt(const CDIBRef& d, int x, int y) { return NumberedPlaceAt(d, x, y); }
};

// One row of the table below. The function receives fresh default settings and switches on just
// the groups it needs, so no row depends on another.
struct Settings {
    const char* name;
    std::function<void(CDevelopParams&)> set;
    // Each stage rounds to whole pixels: a chain of them may drift by one more.
    int slack = 1;
};

// Rows without a third value keep the slack of 1 pixel. The two rows that chain several resampling
// stages raise it to 2.
const Settings kSettings[] = {
    {"nothing", [](CDevelopParams&) {}},
    {"turn 90", [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1; }},
    {"turn 180", [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 2; }},
    {"turn -90", [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = -1; }},
    {"barrel", [](CDevelopParams& p) { p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = 30; }},
    {"pincushion",
     [](CDevelopParams& p) { p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = -40; }},
    {"legacy scale",
     [](CDevelopParams& p) {
         p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = 28;
         p.m_pLensDistortion->bLegacyScaleCalculation = 1;
     }},
    {"keystone", [](CDevelopParams& p) { p.m_pPerspective->Active = 1, p.m_pPerspective->Vertical = 15; }},
    {"trapezoid",
     [](CDevelopParams& p) { p.m_pPerspective->Active = 1, p.m_pPerspective->TrapezoidH = -10; }},
    {"straighten", [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->StraightenAngle = 7.5; }},
    {"straighten back", [](CDevelopParams& p) { p.m_pRotation->Active = 1, p.m_pRotation->StraightenAngle = -4; }},
    {"crop",
     [](CDevelopParams& p) {
         auto& c = *p.m_pCrop;
         // The edges are fractions of the picture's sides: for 160 x 120 the left edge is at 16
         // and the top at 24. The first row of test points, y = 24, thus lands on the output's top
         // edge and is skipped by the border check.
         c.Active = 1, c.Left = 0.1, c.Top = 0.2, c.Right = 0.85, c.Bottom = 0.9;
     }},
    {"everything",
     [](CDevelopParams& p) {
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1, p.m_pRotation->StraightenAngle = 3;
         p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = 20;
         p.m_pPerspective->Active = 1, p.m_pPerspective->Horizontal = -12;
         auto& c = *p.m_pCrop;
         c.Active = 1, c.Left = 0.05, c.Top = 0.1, c.Right = 0.9, c.Bottom = 0.95;
     },
     2},
    {"turn, lens, straighten, crop",
     [](CDevelopParams& p) {
         p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = -1, p.m_pRotation->StraightenAngle = -6;
         p.m_pLensDistortion->bActive = 1, p.m_pLensDistortion->nCorrection = -25;
         auto& c = *p.m_pCrop;
         c.Active = 1, c.Left = 0.2, c.Top = 0.0, c.Right = 1.0, c.Bottom = 0.7;
     },
     2},
};

} // namespace

// Each setting moves marked points to the pixels the geometry stages move
// them to: the output pixel at a mapped point names a source place within
// one pixel of the point it came from.
TEST_F(DevelopGeometryMapperTest, PointsLandWhereTheStagesPutTheirPixels)
{
    // Unequal sides let a swap of width and height show up in the sizes.
    const int W = 160, H = 120;
    const CDIBRef source = numbered(W, H);
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        CDevelopParams p;
        s.set(p);
        CDevelopProcessor processor;
        processor.SetRenderRequest(RawDevelopInput());
        const CDIBRef out = processor.ApplyGeometry(source, p, false, false, false, false, 0, nullptr, false);
        ASSERT_FALSE(out.IsEmpty());
        CDevelopGeometryMapper mapper(&p, {W, H}, 0, false);
        mapper.ComputeSizes();
        // Sizes get no slack: one pixel too many or too few here would shift or rescale what later
        // stages do.
        EXPECT_EQ(mapper.m_sizeOutput, (SIZE{out->GetWidth(), out->GetHeight()}));
        int checked = 0;
        // The middle three fifths give 9 rows (24 to 96) by 9 columns (32 to 120), 81 points in
        // all.
        for (int y = H / 5; y <= H * 4 / 5; y += 9)
            for (int x = W / 5; x <= W * 4 / 5; x += 11) {
                POINT q;
                mapper.MapPoint({x, y}, &q);
                // A crop may have cut the point away, and reading there would leave the picture.
                // The outermost pixels are left out as well.
                if (q.x < 1 || q.y < 1 || q.x >= out->GetWidth() - 1 || q.y >= out->GetHeight() - 1)
                    continue;
                const auto [sx, sy] = placeAt(out, q.x, q.y);
                EXPECT_LE(std::abs(sx - x), s.slack) << x << "," << y << " -> " << q.x << "," << q.y;
                EXPECT_LE(std::abs(sy - y), s.slack) << x << "," << y << " -> " << q.x << "," << q.y;
                ++checked;
            }
        // Without this a mapper that sent each point outside the picture would pass, because
        // nothing would have been compared.
        EXPECT_GT(checked, 20);
    }
}

TEST_F(DevelopGeometryMapperTest, TheRawOrientationComesFirst)
{
    // The engine hands a picture mirrored top to bottom and turned by t as a
    // mirror left to right and a turn by t + 180.
    const int W = 90, H = 60;
    const CDIBRef source = numbered(W, H);
    for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        CDevelopParams p;
        p.m_pRotation->Active = 1, p.m_pRotation->Rotate90 = 1;
        RawDevelopInput request;
        request.IsRaw = 1;
        request.RawInfo.OrientationAngle = angle;
        request.RawInfo.OrientationFlip = 1;
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        const CDIBRef out = processor.ApplyGeometry(source, p, false, false, false, false, 0, nullptr, false);
        ASSERT_FALSE(out.IsEmpty());
        // A mirror top to bottom equals one left to right followed by a half turn, hence the 180.
        // The sum may pass a full circle: 270 + 180 plus the user's 90 is 540, which has to act as
        // 180.
        CDevelopGeometryMapper mapper(&p, {W, H}, angle + 180, true);
        mapper.ComputeSizes();
        ASSERT_EQ(mapper.m_sizeOutput, (SIZE{out->GetWidth(), out->GetHeight()}));
        // Three corners and an inner point pin down both turn and mirror. At angle 0 the point
        // (17, 41) is mirrored to (72, 41) and turned by 270 in all, which puts it at (41, 17) of
        // the 60 x 90 result. Quarter turns and mirrors move whole pixels, so the match must be
        // exact.
        for (POINT pt : {POINT{0, 0}, POINT{W - 1, 0}, POINT{17, 41}, POINT{W - 1, H - 1}}) {
            POINT q;
            mapper.MapPoint(pt, &q);
            EXPECT_EQ(placeAt(out, q.x, q.y), (std::pair{pt.x, pt.y})) << pt.x << "," << pt.y;
        }
    }
}

TEST(DevelopGeometryMapper, SizesAndWorkedExamples)
{
    // The blocks below share these settings and add to them, so their order matters: the first
    // needs them untouched.
    CDevelopParams p;
    {
        CDevelopGeometryMapper m(&p, {400, 300}, 0, false);
        m.ComputeSizes();
        EXPECT_EQ(m.m_sizeOutput, (SIZE{400, 300}));
        POINT q;
        m.MapPoint({123, 45}, &q);
        EXPECT_EQ(q, (POINT{123, 45}));
    }
    p.m_pRotation->Active = 1;
    p.m_pRotation->Rotate90 = 1;
    {
        CDevelopGeometryMapper m(&p, {400, 300}, 0, false);
        m.ComputeSizes();
        EXPECT_EQ(m.m_sizeRotated, (SIZE{300, 400}));
        POINT q;
        m.MapPoint({0, 0}, &q);
        // The turn is clockwise: x becomes 300 - 1 - y and y becomes the old x, which sends the
        // top left corner to the top right.
        EXPECT_EQ(q, (POINT{299, 0}));
        // A turn of 270 more adds up to a whole one.
        CDevelopGeometryMapper whole(&p, {400, 300}, 270, false);
        whole.ComputeSizes();
        EXPECT_EQ(whole.m_sizeOutput, (SIZE{400, 300}));
        whole.MapPoint({10, 20}, &q);
        EXPECT_EQ(q, (POINT{10, 20}));
        // The mirror alone.
        CDevelopGeometryMapper mirrored(nullptr, {400, 300}, 0, true);
        mirrored.ComputeSizes();
        mirrored.MapPoint({10, 20}, &q);
        EXPECT_EQ(q, (POINT{389, 20}));
    }
    CDevelopParams c;
    c.m_pCrop->Active = 1;
    c.m_pCrop->Left = 0.1, c.m_pCrop->Top = 0.2, c.m_pCrop->Right = 0.9, c.m_pCrop->Bottom = 0.8;
    {
        CDevelopGeometryMapper m(&c, {1000, 500}, 0, false);
        m.ComputeSizes();
        // The crop runs from 100 to 900 across and from 100 to 400 down, leaving 800 x 300 with
        // the source point (100, 100) as its new origin.
        EXPECT_EQ(m.m_sizeOutput, (SIZE{800, 300}));
        POINT q;
        m.MapPoint({100, 100}, &q);
        EXPECT_EQ(q, (POINT{0, 0}));
        // The switch-off flag and an override replace the copy's crop.
        CDevelopGeometryMapper off(&c, {1000, 500}, 0, false, true);
        off.ComputeSizes();
        EXPECT_EQ(off.m_sizeOutput, (SIZE{1000, 500}));
        develop::DevelopCropSettings half;
        // Just the left edge is set. The other edges keep defaults that cut nothing, so 1000 x 500
        // becomes 500 x 500.
        half.Active = 1, half.Left = 0.5;
        CDevelopGeometryMapper over(&c, {1000, 500}, 0, false, false, &half);
        over.ComputeSizes();
        EXPECT_EQ(over.m_sizeOutput, (SIZE{500, 500}));
        EXPECT_EQ(c.m_pCrop->Left, 0.1); // the caller's settings stay
    }
    // Perspective and straighten together: no separate straighten size.
    CDevelopParams ps;
    ps.m_pRotation->Active = 1, ps.m_pRotation->StraightenAngle = 10;
    CDevelopGeometryMapper straightOnly(&ps, {400, 300}, 0, false);
    straightOnly.ComputeSizes();
    EXPECT_EQ(straightOnly.m_sizeStraightened, pimage::GetRotatedBoundingSize({400, 300}, 10));
    ps.m_pPerspective->Active = 1, ps.m_pPerspective->Vertical = 5;
    CDevelopGeometryMapper both(&ps, {400, 300}, 0, false);
    both.ComputeSizes();
    // Once perspective is on, straightening adds no bounding box of its own, so its input and
    // output sizes both equal the perspective result.
    EXPECT_EQ(both.m_sizeStraightened, both.m_sizePerspectiveOut);
    EXPECT_EQ(both.m_sizeStraightenIn, both.m_sizePerspectiveOut);
}

TEST(DevelopGeometryMapper, CirclesFollowTheCentreAndScaleToTheTarget)
{
    CDevelopParams c;
    c.m_pCrop->Active = 1;
    c.m_pCrop->Left = 0.25, c.m_pCrop->Right = 0.75;
    CDevelopGeometryMapper m(&c, {300, 400}, 0, false);
    m.ComputeSizes();
    ASSERT_EQ(m.m_sizeOutput, (SIZE{150, 400}));
    double rel[4];
    pimage::RECT px;
    // Diagonal 500: a radius of 0.02 is 10 pixels, whatever the stages do.
    m.MapCircle(0.5, 0.25, 0.02, {150, 400}, rel, &px);
    // The centre is (150, 100) in the 300 x 400 source. The crop starts at column 75 and moves it
    // to (75, 100), and 10 pixels either way give 65 to 85 and 90 to 110.
    EXPECT_EQ(px, (pimage::RECT{65, 90, 85, 110}));
    // The relative values are ordered left, right, top, bottom, unlike the fields of RECT.
    EXPECT_DOUBLE_EQ(rel[0], 65.0 / 150);
    EXPECT_DOUBLE_EQ(rel[1], 85.0 / 150);
    EXPECT_DOUBLE_EQ(rel[2], 90.0 / 400);
    EXPECT_DOUBLE_EQ(rel[3], 110.0 / 400);
    m.MapCircle(0.5, 0.25, 0.02, {75, 200}, rel, &px);
    // At half the target size the sides are 32.5 and 42.5, which come out as 32 and 42.
    EXPECT_EQ(px, (pimage::RECT{32, 45, 42, 55}));
}

namespace {

// A lens that moves every point 3 pixels right and 2 down, with or without
// per-channel positions (red and blue then off by one more).
class ShiftLens : public pimage::CLensFunModWrapper {
public:
    explicit ShiftLens(bool perChannel) : perChannel_(perChannel) {}
    // Height comes before width here and in Matches, while SIZE holds the width first; swapping
    // them would break the size check in the test below.
    int Prepare(int height, int width) override
    {
        prepared = {width, height};
        return 1;
    }
    void MapRow(float x, float y, int count, int, float* out) override
    {
        for (int i = 0; i < count; ++i) {
            // Each point takes two floats, or six when the channels have positions of their own,
            // so the caller must size its buffer from IsPerChannel.
            float* o = out + i * (perChannel_ ? 6 : 2);
            const float px = x + float(i) + 3.f, py = y + 2.f;
            if (perChannel_) {
                // The three pairs are red, green and blue, with the unshifted position in the
                // middle pair.
                o[0] = px - 1, o[1] = py, o[2] = px, o[3] = py, o[4] = px + 1, o[5] = py;
            } else {
                o[0] = px, o[1] = py;
            }
        }
    }
    int IsPerChannel() override { return perChannel_; }
    int Matches(const void*, int height, int width) override { return SIZE{width, height} == prepared; }
    SIZE prepared;

private:
    bool perChannel_;
};

} // namespace

TEST(DevelopGeometryMapper, AutomaticLensModelIsMadeOnceAndUsed)
{
    CDevelopParams p;
    p.m_pLensDistortion->bActive = 1;
    p.m_pLensDistortion->bIsAutoCorrectionEnabled = 1;
    for (bool perChannel : {false, true}) {
        CDevelopGeometryMapper m(&p, {200, 100}, 0, false);
        int made = 0;
        std::shared_ptr<ShiftLens> lens;
        // The lambda also keeps the lens in an outer variable, so the test can look at the size
        // the mapper prepared it with.
        m.SetLensModelFactory([&](const develop::AutoLensCorrectionParams&) {
            ++made;
            lens = std::make_shared<ShiftLens>(perChannel);
            return lens;
        });
        m.ComputeSizes();
        POINT q;
        m.MapPoint({50, 40}, &q);
        // Both kinds of lens must give the same point. With separate channels, x = 50 yields 52,
        // 53 and 54, and the expected 53 is the green one.
        EXPECT_EQ(q, (POINT{53, 42}));
        m.MapPoint({10, 10}, &q);
        EXPECT_EQ(q, (POINT{13, 12}));
        // ComputeSizes and two mapped points share one model; making it anew for each point would
        // raise this count.
        EXPECT_EQ(made, 1);
        EXPECT_EQ(lens->prepared, (SIZE{200, 100}));
    }
    // Without a model the radial amount alone moves the point (0: stays).
    CDevelopGeometryMapper none(&p, {200, 100}, 0, false);
    none.SetLensModelFactory(nullptr);
    none.ComputeSizes();
    POINT q;
    none.MapPoint({50, 40}, &q);
    EXPECT_EQ(q, (POINT{50, 40}));
}

TEST(DevelopGeometryMapper, DamagedSettingsGiveDefinedPoints)
{
    CDevelopParams p;
    p.m_pRotation->Active = 1;
    p.m_pRotation->StraightenAngle = std::nan("");
    p.m_pCrop->Active = 1;
    // The edges cover values below 0, above 1, not a number and far too large for an int, which
    // would make a plain conversion undefined.
    p.m_pCrop->Left = -3, p.m_pCrop->Right = 7, p.m_pCrop->Top = std::nan(""), p.m_pCrop->Bottom = 1e300;
    for (SIZE size : {SIZE{0, 0}, SIZE{1, 1}, SIZE{50, 40}}) {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        CDevelopGeometryMapper m(&p, size, 0, false);
        m.ComputeSizes();
        // Every stage's size is a real picture size, no larger than the
        // source could turn into.
        const long reach = 2 * (long(size.cx) + long(size.cy)) + 2;
        for (const SIZE& s : {m.m_sizeRotated, m.m_sizeCropped, m.m_sizeStraightened, m.m_sizePerspectiveOut,
                              m.m_sizeOutput}) {
            EXPECT_GE(s.cx, 0);
            EXPECT_GE(s.cy, 0);
            EXPECT_LE(s.cx, reach);
            EXPECT_LE(s.cy, reach);
        }
        // The start value lies far outside the limit, at most 364 here, so a MapPoint that
        // returned without writing would fail.
        POINT q{-12345, -12345};
        m.MapPoint({0, 0}, &q);
        EXPECT_LE(std::abs(long(q.x)), 2 * reach) << "the corner maps near the picture";
        EXPECT_LE(std::abs(long(q.y)), 2 * reach);
        for (double radius : {1e9, -1.0}) {
            // NaN as the start value means that each of the four has to be written to pass.
            double rel[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
            pimage::RECT r{};
            // The negative radius uses the source size as its target. In the first round that is 0
            // x 0, so the relative values must stay finite even with no width or height to divide
            // by.
            m.MapCircle(0.5, 0.5, radius, radius > 0 ? SIZE{10, 10} : size, rel, &r);
            for (double v : rel)
                EXPECT_TRUE(std::isfinite(v)) << "radius " << radius;
            EXPECT_LE(r.left, r.right) << "radius " << radius;
            EXPECT_LE(r.top, r.bottom) << "radius " << radius;
        }
    }
}
