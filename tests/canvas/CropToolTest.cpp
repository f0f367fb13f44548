/*
 * Drags the handles of a crop tool and compares the stored crop, the frame on screen and the edits
 * produced. The picture matches the canvas at 1000 x 500, so a horizontal drag of 100 pixels is
 * 0.1 of its width and a vertical one of 100 is 0.2 of its height. A test builds the rig,
 * optionally with an altered transform, then drags and reads the property. Targets for snapping
 * are added after Build, and Prepare brings the frame back in line with the stored values.
 */
#include "ToolRig.h"

#include "canvas/CMoCropTool.h"
#include "composition/AlignTargets.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A 1000 x 500 picture filling a canvas of the same size at scale 1.
struct CropRig : ToolRig<CMoCropTool> {
    CropRig() : ToolRig<CMoCropTool>(QSize(1000, 500), QSize(1000, 500)) {}
    // Left, top, right and bottom as fractions of the picture, so {0, 0, 1, 1} is uncropped.
    std::array<float, 4> Crop() const
    {
        const ImageTransform& t = Property()->transform;
        return {t.cropLeft, t.cropTop, t.cropRight, t.cropBottom};
    }
    // Corners run clockwise from the top left: 1 and 2 give the right edge, 3 and 0 the left, 2
    // and 3 the bottom. Opposite corners such as 0 and 2 give the centre.
    QPoint Mid(int a, int b) const { return (Corner(a) + Corner(b)) / 2; }
};

void ExpectCrop(const std::array<float, 4>& got, const std::array<float, 4>& want)
{
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i], want[i], 1e-3f);
    }
}

} // namespace

// Right edge in by 250 of 1000 pixels gives 0.75. A corner moved 100 sideways takes 0.1 off the
// width and, to keep the 2:1 shape, 0.1 off the height, which is 50 pixels. An edge dragged past
// its opposite stops one pixel short: 1 - 1/1000 = 0.999.
TEST(CropTool, HandlesCropWithinThePicture)
{
    struct Case {
        const char* name;
        int hit;
        QPoint by;
        int flags;
        std::array<float, 4> crop;
    };
    // A plain drag keeps the frame's 2:1 aspect on corners; edges never do.
    const Case cases[] = {
        {"right edge in by 250", MoveHit::Right, {-250, 0}, 0, {0, 0, 0.75f, 1}},
        {"right edge out stops at the picture", MoveHit::Right, {100, 0}, 0, {0, 0, 1, 1}},
        {"edge ignores the other axis", MoveHit::Left, {100, 40}, 0, {0.1f, 0, 1, 1}},
        {"corner keeps the aspect", MoveHit::TopLeft, {100, 0}, 0, {0.1f, 0.1f, 1, 1}},
        {"shift frees the corner", MoveHit::TopLeft, {100, 0}, int(Qt::ShiftModifier), {0.1f, 0, 1, 1}},
        {"left edge past the right keeps a pixel", MoveHit::Left, {2000, 0}, 0, {0.999f, 0, 1, 1}},
        {"bottom edge up", MoveHit::Bottom, {0, -100}, 0, {0, 0, 1, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CropRig rig;
        rig.Build();
        const QPoint from = c.hit == MoveHit::Right   ? rig.Mid(1, 2)
                            : c.hit == MoveHit::Left  ? rig.Mid(3, 0)
                            : c.hit == MoveHit::Bottom ? rig.Mid(2, 3)
                                                       : rig.Corner(c.hit);
        // Control is held in these drags; the snapping test further down leaves it out where
        // targets are meant to pull.
        rig.Drag(c.hit, from, from + c.by, c.flags | int(Qt::ControlModifier), 2);
        ExpectCrop(rig.Crop(), c.crop);
        const auto& t = rig.Property()->transform;
        EXPECT_FLOAT_EQ(t.xOffset, 0) << "the picture stays where it is";
        EXPECT_FLOAT_EQ(t.xScale, 1);
        EXPECT_EQ(rig.edits.size(), 1u);
        // The frame follows the stored crop at the next refresh.
        const pimage::CQuad dragged = rig.tool->Outline();
        rig.tool->Prepare();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rig.tool->Outline().corner[i].x, dragged.corner[i].x, 1.01f);
            EXPECT_NEAR(rig.tool->Outline().corner[i].y, dragged.corner[i].y, 1.01f);
        }
        rig.edits[0]->Undo();
        ExpectCrop(rig.Crop(), {0, 0, 1, 1});
    }
}

// Turned by 180 degrees about the vertical axis, the picture shows its left side on the right.
// Pulling the right-hand screen edge outwards by 100 must therefore lower cropLeft from 0.25 to
// 0.15 and leave cropRight at 1.
TEST(CropTool, MirroredPictureGrowsTheEdgeSeenOnScreen)
{
    CropRig rig;
    rig.Build([](ImageTransform& t) {
        t.yRotate = 180;
        t.cropLeft = 0.25f;
    });
    // The picture's cropped left side shows on the right of the screen.
    float right = -1;
    int edge = 0;
    // Mirroring changes which corner pair lies on the right, so the edge is found by the largest x
    // of its midpoint and not by a fixed index.
    for (int i = 0; i < 4; ++i) {
        const float x = (rig.tool->Outline().corner[i].x + rig.tool->Outline().corner[(i + 1) % 4].x) / 2;
        if (x > right) {
            right = x;
            edge = i;
        }
    }
    const QPoint from = rig.Mid(edge, (edge + 1) % 4);
    EXPECT_EQ(rig.tool->HitTest(from), MoveHit::Right);
    rig.Drag(MoveHit::Right, from, from + QPoint(100, 0), int(Qt::ControlModifier));
    ExpectCrop(rig.Crop(), {0.15f, 0, 1, 1});
}

// Moving inside the frame changes the offsets and not the crop. Screen y runs downwards and the
// offset upwards, so a drag of -7 gives +7.
TEST(CropTool, InsideMovesThePictureWithItsCrop)
{
    CropRig rig;
    rig.Build([](ImageTransform& t) { t.cropRight = 0.5f; });
    const QPoint from = rig.Mid(0, 2);
    rig.Drag(MoveHit::Inside, from, from + QPoint(12, -7), int(Qt::ControlModifier), 3);
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 12);
    EXPECT_FLOAT_EQ(rig.Property()->transform.yOffset, 7);
    ExpectCrop(rig.Crop(), {0, 0, 0.5f, 1});
}

TEST(CropTool, RotationWithShiftStepsBy45)
{
    CropRig rig;
    rig.Build();
    const QPoint pivot = rig.Centre();
    // The drag starts level with the pivot and ends 100 right and 160 up, an angle of about 58
    // degrees. The nearest multiple of 45 is 45, as the next step would begin at 67.5.
    rig.Drag(MoveHit::Rotate, pivot + QPoint(30, 0), pivot + QPoint(100, -160), int(Qt::ShiftModifier));
    EXPECT_FLOAT_EQ(rig.Property()->transform.zRotate, 45);
    ExpectCrop(rig.Crop(), {0, 0, 1, 1});
}

TEST(CropTool, EdgesIgnorePixelSnapsInsideTakesThem)
{
    struct Case {
        int hit;
        float snap;
        float left;
    };
    // The left edge is dragged to x = 100. A target at 101 is one pixel away and is ignored,
    // leaving 0.1; one at 105 pulls the edge over and gives 0.105.
    for (const Case& c : {Case{MoveHit::Left, 1, 0.1f}, Case{MoveHit::Left, 5, 0.105f}}) {
        SCOPED_TRACE(c.snap);
        CropRig rig;
        rig.Build();
        rig.tool->Aligner().AddTarget(
            std::make_shared<FixedAlignee>(kKeyOfNoElement, std::vector<gfx::PointF>{{100 + c.snap, -900}}));
        const QPoint from = rig.Mid(3, 0);
        rig.Drag(c.hit, from, from + QPoint(100, 0));
        ExpectCrop(rig.Crop(), {c.left, 0, 1, 1});
    }
    CropRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.5f; });
    // At half scale the picture spans x 250 to 750. A move of 10 brings its left side to 260, and
    // the target at 261 adds the last pixel.
    rig.tool->Aligner().AddTarget(std::make_shared<FixedAlignee>(kKeyOfNoElement, std::vector<gfx::PointF>{{261, -900}}));
    const QPoint from = rig.Mid(0, 2);
    rig.Drag(MoveHit::Inside, from, from + QPoint(10, 0));
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 11) << "a one-pixel snap moves the picture";
}

TEST(CropTool, ReleaseWithoutMovementCommitsNothingAndTheWheelHasAFloor)
{
    CropRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.03f; });
    const QPoint corner = rig.Corner(2);
    // Pressed and released on the same point, so there must be no edit to undo.
    rig.Drag(MoveHit::BottomRight, corner, corner, 0, 0);
    EXPECT_TRUE(rig.edits.empty());
    // At a scale of 0.03 a notch down is refused with 0 and changes nothing, while a notch up is
    // taken with 1 and gives 0.06.
    EXPECT_EQ(rig.tool->OnMouseWheel(int(Qt::ControlModifier), -120, corner), 0);
    EXPECT_FLOAT_EQ(rig.Property()->transform.xScale, 0.03f);
    rig.tool->Prepare();
    EXPECT_EQ(rig.tool->OnMouseWheel(int(Qt::ControlModifier), 120, corner), 1);
    EXPECT_NEAR(rig.Property()->transform.xScale, 0.06f, 1e-6f);
}

TEST(CropTool, FrameScreenshot)
{
    CropRig rig;
    rig.Build([](ImageTransform& t) {
        t.xScale = t.yScale = 0.6f;
        t.cropLeft = 0.2f;
    });
    QImage shot(rig.view->size(), QImage::Format_ARGB32);
    rig.view->render(&shot);
    // The mask drops the alpha byte, so just the frame's colour at its first corner is compared.
    EXPECT_EQ(QColor(shot.pixel(rig.Corner(0))).rgb() & 0xFFFFFF, QColor(97, 222, 208).rgb() & 0xFFFFFF);
    // QImage::save does not create directories, so the folder has to exist first.
    QDir().mkpath(VELMORA_TEST_ARTIFACTS);
    shot.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/crop-tool-frame.png"));
}

// The button handlers are called directly so that the crop can be read in the middle of the drag:
// 200 pixels in gives 0.8 while the button is still down.
TEST(CropTool, DragBackToTheStartLeavesTheCropAsItWas)
{
    CropRig rig;
    rig.Build();
    const QPoint from = rig.Mid(1, 2);
    // Names the handle before the press, in place of a hover over the right edge.
    rig.tool->SetHitKind(MoveHit::Right);
    rig.tool->OnLButtonDown(int(Qt::LeftButton), from);
    rig.tool->OnMouseMove(int(Qt::LeftButton) | int(Qt::ControlModifier), from - QPoint(200, 0));
    ExpectCrop(rig.Crop(), {0, 0, 0.8f, 1});
    rig.tool->OnMouseMove(int(Qt::LeftButton) | int(Qt::ControlModifier), from);
    rig.tool->OnLButtonUp(int(Qt::ControlModifier), from);
    ExpectCrop(rig.Crop(), {0, 0, 1, 1});
    EXPECT_FALSE(rig.clip->GetController()->GetPreviewImageProperty()) << "no preview copy is left behind";
    // Returning to the start may count as no edit or as a single one; both are accepted.
    EXPECT_LE(rig.edits.size(), 1u);
}

// Ties the frame to the rendered pixels. With the bottom half cut, y 0 to 250 remains, so (500,
// 100) is red and inside, and (500, 400) is black, outside and no handle. The points lie at least
// 100 pixels from the frame's edges, clear of its lines.
TEST(CropTool, FrameCoversWhatIsDrawn)
{
    struct Case {
        const char* name;
        std::array<float, 4> crop;
        QPoint inside, outside;
    };
    const Case cases[] = {
        {"bottom cut", {0, 0, 1, 0.5f}, {500, 100}, {500, 400}},
        {"top cut", {0, 0.5f, 1, 1}, {500, 400}, {500, 100}},
        {"left cut", {0.5f, 0, 1, 1}, {800, 250}, {200, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CropRig rig;
        rig.Build([&](ImageTransform& t) {
            t.cropLeft = c.crop[0];
            t.cropTop = c.crop[1];
            t.cropRight = c.crop[2];
            t.cropBottom = c.crop[3];
        });
        QImage shot(rig.view->size(), QImage::Format_ARGB32);
        rig.view->render(&shot);
        EXPECT_EQ(QColor(shot.pixel(c.inside)), QColor(Qt::red));
        EXPECT_EQ(QColor(shot.pixel(c.outside)), QColor(Qt::black));
        const pimage::CQuad& o = rig.tool->Outline();
        EXPECT_TRUE(o.ContainsPoint(float(c.inside.x()), float(c.inside.y())));
        EXPECT_FALSE(o.ContainsPoint(float(c.outside.x()), float(c.outside.y())));
        EXPECT_EQ(rig.tool->HitTest(c.outside), MoveHit::Nothing);
    }
}
