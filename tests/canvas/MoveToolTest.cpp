/*
 * Tests the canvas move tool on a ToolRig whose picture, view and canvas are 800 x 400, so view
 * and canvas pixels match at the starting zoom. Tests that need the tool set the picture's
 * transform in Build, then drive the tool directly with SetHitKind, button down, moves and button
 * up, or send Qt events to the view, which has to find the hit by itself. Results are read from
 * the tool's Outline, the clip's transform and rig.edits. An entry reaches that list when an edit
 * is recorded, so its size shows whether a gesture was committed, and how often.
 */
#include "ToolRig.h"

#include "composition/AlignTargets.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using MoveRig = ToolRig<CMoMoveTool>;

// Corners are compared in the order top left, top right, bottom right, bottom left of the unturned
// picture, so a quad of the right shape that starts at another corner fails.
void ExpectQuad(const pimage::CQuad& q, const std::array<QPointF, 4>& expected, float tolerance = 0.01f)
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(q.corner[i].x, expected[std::size_t(i)].x(), tolerance);
        EXPECT_NEAR(q.corner[i].y, expected[std::size_t(i)].y(), tolerance);
    }
}

} // namespace

TEST(MoveTool, OutlineCoversTheVisiblePartOfThePicture)
{
    {
        MoveRig rig;
        // Half scale makes the picture 400 x 200 around (400, 200), so x runs from 200 to 600 and
        // y from 100 to 300.
        rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.5f; });
        ExpectQuad(rig.tool->Outline(), {QPointF(200, 100), {600, 100}, {600, 300}, {200, 300}});
        EXPECT_NEAR(rig.tool->Pivot().x(), 400, 0.01);
        EXPECT_NEAR(rig.tool->Pivot().y(), 200, 0.01);
    }
    {
        // The right half cropped away: the outline is the left half, the
        // pivot stays at the whole picture's centre.
        MoveRig rig;
        rig.Build([](ImageTransform& t) { t.cropRight = 0.5f; });
        ExpectQuad(rig.tool->Outline(), {QPointF(0, 0), {400, 0}, {400, 400}, {0, 400}});
        EXPECT_NEAR(rig.tool->Pivot().x(), 400, 0.01);
    }
}

// A turn of 180 degrees about x or y puts another picture corner at the screen's top left. The hit
// codes must follow the screen and not the corner indexes, so the three cases expect the same
// answers.
TEST(MoveTool, HandlesAnswerAsSeenOnMirroredLayers)
{
    struct Case {
        const char* name;
        float xRotate, yRotate;
        int topLeft, topEdge, leftEdge;
    };
    const Case cases[] = {
        {"plain", 0, 0, MoveHit::TopLeft, MoveHit::Top, MoveHit::Left},
        {"upside down", 180, 0, MoveHit::TopLeft, MoveHit::Top, MoveHit::Left},
        {"mirrored", 0, 180, MoveHit::TopLeft, MoveHit::Top, MoveHit::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRig rig;
        rig.Build([&](ImageTransform& t) {
            t.xScale = t.yScale = 0.5f;
            t.xRotate = c.xRotate;
            t.yRotate = c.yRotate;
        });
        // Whatever corner of the picture lies there, the handle at the
        // screen's top left is answered as the top-left one.
        pimage::CQuadPoint topLeft{1e9f, 1e9f};
        // The smallest x + y picks the corner at the screen's top left: (200, 100) sums to 300,
        // the others to 700, 900 and 500.
        for (const auto& p : rig.tool->Outline().corner)
            if (p.x + p.y < topLeft.x + topLeft.y)
                topLeft = p;
        const QPoint at = rig.ViewOf(topLeft);
        EXPECT_EQ(rig.tool->HitTest(at), c.topLeft);
        // Half the width and half the height of the 400 x 200 outline lead from the corner to the
        // middles of the top and left edges, where the edge handles lie.
        EXPECT_EQ(rig.tool->HitTest(at + QPoint(200, 0)), c.topEdge);
        EXPECT_EQ(rig.tool->HitTest(at + QPoint(0, 100)), c.leftEdge);
    }
}

TEST(MoveTool, RotationHandleInsideAndNothing)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.05f; }); // 40 x 20 around (400, 200)
    // The knob sits 30 pixels right of the centre, outside the bounds.
    EXPECT_EQ(rig.tool->HitTest(QPoint(430, 200)), MoveHit::Rotate);
    // The picture ends at x 420, so the knob stands clear of it; six pixels past the knob's centre
    // still hits.
    EXPECT_EQ(rig.tool->HitTest(QPoint(436, 200)), MoveHit::Rotate);
    EXPECT_EQ(rig.tool->HitTest(QPoint(400, 200)), MoveHit::Inside);
    EXPECT_EQ(rig.tool->HitTest(QPoint(300, 300)), MoveHit::Nothing);

    MoveRig big;
    big.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.5f; });
    // Inside the bounds grown by 4 but off the picture and every handle.
    EXPECT_EQ(big.tool->HitTest(QPoint(300, 97)), MoveHit::Nothing);
    // This point is 100 pixels from both the bottom handle at (400, 300) and the corner at (600,
    // 300), so an edge by itself does not resize. Two pixels off the bottom handle, as in the next
    // check, still hits it.
    EXPECT_EQ(big.tool->HitTest(QPoint(500, 300)), MoveHit::Nothing) << "on the edge between handles";
    EXPECT_EQ(big.tool->HitTest(QPoint(400, 302)), MoveHit::Bottom);
}

TEST(MoveTool, ResizeCursorsTurnWithTheLayer)
{
    struct Case {
        int hit;
        float angle;
        Qt::CursorShape cursor;
    };
    // The expected shapes fit a handle direction turned counter-clockwise and taken to the nearest
    // 45 degrees. The top-left handle points to 135 degrees; 30 more make 165, nearest to 180,
    // hence the horizontal cursor. Inside and Nothing keep their cursors on a turned layer.
    const Case cases[] = {
        {MoveHit::TopLeft, 0, Qt::SizeFDiagCursor},  {MoveHit::Top, 0, Qt::SizeVerCursor},
        {MoveHit::TopLeft, 30, Qt::SizeHorCursor},   {MoveHit::Top, 30, Qt::SizeFDiagCursor},
        {MoveHit::Right, 90, Qt::SizeVerCursor},     {MoveHit::Inside, 30, Qt::SizeAllCursor},
        {MoveHit::Nothing, 30, Qt::ArrowCursor},     {MoveHit::BottomLeft, -45, Qt::SizeHorCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hit << " at " << c.angle);
        EXPECT_EQ(CMoMoveTool::HandleCursor(c.hit, c.angle), c.cursor);
    }
}

TEST(MoveTool, DragDistancesBecomeWholePixels)
{
    struct Case {
        double in;
        int out;
    };
    // A distance of 0.1 counts as no movement, but 0.2 already gives a full pixel. Further out the
    // nearest whole number is expected: -1.6 gives -2 and 2.4 gives 2.
    for (const Case& c : {Case{0.05, 0}, Case{0.1, 0}, Case{0.2, 1}, Case{-0.2, -1}, Case{-1.6, -2}, Case{2.4, 2}}) {
        SCOPED_TRACE(c.in);
        // Passing y with the opposite sign checks in one call that both axes follow the same rule
        // and that it is symmetric about zero.
        EXPECT_EQ(CMoMoveTool::WholeDelta(QPointF(c.in, -c.in)), QPoint(c.out, -c.out));
    }
}

TEST(MoveTool, CornersKeepTheAspectUnlessShiftEdgesNever)
{
    struct Case {
        const char* name;
        int hit;
        // Mouse travel in view pixels, y down. At the top-left handle a negative x makes the
        // outline wider: -20 turns 200 into 220.
        QPoint by;
        int flags;
        float width, height;
    };
    // A 200 x 100 outline from (300, 150) to (500, 250).
    const Case cases[] = {
        {"corner keeps 2:1", MoveHit::BottomRight, {30, 0}, 0, 230, 115},
        {"shift frees the corner", MoveHit::BottomRight, {30, 0}, int(Qt::ShiftModifier), 230, 100},
        {"edge ignores the height", MoveHit::Right, {30, 20}, 0, 230, 100},
        {"edge with shift", MoveHit::Right, {30, 20}, int(Qt::ShiftModifier), 230, 100},
        {"top-left corner", MoveHit::TopLeft, {-20, 0}, 0, 220, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRig rig;
        rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
        // The corner hit codes serve as indexes into the outline's corners here; the right edge's
        // handle lies midway between corners 1 and 2.
        const QPoint from = c.hit == MoveHit::Right ? (rig.Corner(1) + rig.Corner(2)) / 2 : rig.Corner(c.hit);
        // Ctrl keeps snapping out, so the size depends on the mouse travel alone.
        rig.Drag(c.hit, from, from + c.by, c.flags | int(Qt::ControlModifier));
        EXPECT_NEAR(rig.Width(), c.width, 0.5f);
        EXPECT_NEAR(rig.Height(), c.height, 0.5f);
        ASSERT_EQ(rig.edits.size(), 1u);
        // With the aspect kept, 230 / 800 and 115 / 400 are both 0.2875; a freed corner leaves
        // yScale at 0.25.
        EXPECT_NEAR(rig.Property()->transform.xScale, c.width / 800.0f, 1e-3f);
        EXPECT_NEAR(rig.Property()->transform.yScale, c.height / 400.0f, 1e-3f);
    }
}

TEST(MoveTool, TopEdgeOfATurnedLayerFollowsTheLayersOwnAxis)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) {
        t.xScale = t.yScale = 0.25f;
        t.zRotate = 90;
    });
    // Turned counter-clockwise, the top edge lies on the left of the screen.
    const QPoint top = (rig.Corner(0) + rig.Corner(1)) / 2;
    EXPECT_LT(top.x(), rig.Centre().x());
    // Ten pixels to the right push this edge towards the centre, along the layer's own y axis. The
    // height falls from 100 to 90, a yScale of 0.225, and the width stays 200.
    rig.Drag(MoveHit::Top, top, top + QPoint(10, 0), int(Qt::ControlModifier));
    EXPECT_NEAR(rig.Property()->transform.yScale * 400, 90, 0.5);
    EXPECT_NEAR(rig.Property()->transform.xScale * 800, 200, 0.5);
    EXPECT_FLOAT_EQ(rig.Property()->transform.zRotate, 90);
}

TEST(MoveTool, RotationWithShiftStepsBy45Degrees)
{
    struct Case {
        QPoint towards; // from the pivot, y down
        float angle;
    };
    // The angle is cut to a step towards zero. Rounding to the nearest would turn 44.9 into 45,
    // and rounding down would turn -44.9 into -45; both must stay at 0.
    const Case cases[] = {
        {{1000, -997}, 0},  // 44.9 degrees
        {{1000, 997}, 0},   // -44.9 degrees
        {{1000, -1000}, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        MoveRig rig;
        rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
        const QPoint pivot = rig.Centre();
        // The press is on the knob, right of the pivot at angle 0, so the direction of the end
        // point is the whole turn.
        rig.Drag(MoveHit::Rotate, pivot + QPoint(30, 0), pivot + c.towards, int(Qt::ShiftModifier));
        EXPECT_NEAR(rig.Property()->transform.zRotate, c.angle, 1e-4);
        EXPECT_EQ(rig.edits.size(), 1u);
    }
}

TEST(MoveTool, TurnsAccumulateAroundThePivot)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
    const QPointF c = rig.Centre();
    // Sent by hand because Prepare has to run between the moves, which rig.Drag does not do.
    rig.tool->SetHitKind(MoveHit::Rotate);
    rig.tool->OnLButtonDown(int(Qt::LeftButton), (c + QPointF(30, 0)).toPoint());
    // 54 steps of 10 degrees make 540. The last mouse position alone would read as 180, so the
    // tool must add up the turns from move to move and keep the sum through Prepare.
    for (int step = 1; step <= 54; ++step) {
        const double a = step * 10.0 * 3.14159265358979 / 180.0;
        // The sine is negated because view y points down while positive angles turn
        // counter-clockwise. Rounding to whole pixels at radius 150 shifts the angle by less than
        // 0.3 degrees, within the tolerance of 0.5 below.
        rig.tool->OnMouseMove(int(Qt::LeftButton), (c + QPointF(150 * std::cos(a), -150 * std::sin(a))).toPoint());
        rig.tool->Prepare(); // what the view does at every paint of a turn
    }
    // This point lies at 180 degrees, the same direction as 540, so the release adds no further
    // turn.
    rig.tool->OnLButtonUp(0, (c + QPointF(-150, 0)).toPoint());
    EXPECT_NEAR(rig.Property()->transform.zRotate, 540, 0.5);
    ASSERT_EQ(rig.edits.size(), 1u);
    rig.edits[0]->Undo();
    EXPECT_FLOAT_EQ(rig.Property()->transform.zRotate, 0);
}

TEST(MoveTool, SnapsPullMovesButNotHandlesByAPixel)
{
    struct Case {
        const char* name;
        int hit;
        int flags;
        float snapX; // the target lies this far right of the dragged point
        float moved; // resulting change of the left edge
    };
    // A move is pulled over a gap of one pixel as well as six: 10 dragged plus 1 or 6 gives 11 or
    // 16. A corner ignores the one-pixel gap and stays at 10, but follows the six-pixel one. Ctrl
    // switches the pull off.
    const Case cases[] = {
        {"inside, one pixel", MoveHit::Inside, 0, 1, 11},
        {"inside, six pixels", MoveHit::Inside, 0, 6, 16},
        {"inside with ctrl", MoveHit::Inside, int(Qt::ControlModifier), 6, 10},
        {"corner, one pixel", MoveHit::TopLeft, int(Qt::ShiftModifier), 1, 10},
        {"corner, six pixels", MoveHit::TopLeft, int(Qt::ShiftModifier), 6, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRig rig;
        rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
        // Read before the drag, as the zero for both the target and the measured change. The
        // picture starts at x 300, so a target one pixel off is at 311.
        const float left = rig.tool->Outline().corner[0].x;
        // A target on the x of the left edge after a 10-pixel move, far
        // from every y.
        rig.tool->Aligner().AddTarget(std::make_shared<FixedAlignee>(
            kKeyOfNoElement, std::vector<gfx::PointF>{{left + 10 + c.snapX, -500}}));
        const QPoint from = c.hit == MoveHit::Inside ? rig.Centre() : rig.Corner(0);
        rig.Drag(c.hit, from, from + QPoint(10, 0), c.flags);
        EXPECT_NEAR(rig.tool->Outline().corner[0].x - left, c.moved, 0.01f);
        EXPECT_EQ(rig.edits.size(), 1u);
    }
}

TEST(MoveTool, GuidesShowWhileDraggingAndAreDrawn)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
    // The deleter does nothing because the view belongs to its parent widget in the rig; an owning
    // pointer would delete it a second time.
    auto canvasTarget = std::shared_ptr<CMoImageAlignee>(rig.view, [](CMoImageAlignee*) {});
    rig.tool->Aligner().AddTarget(canvasTarget);
    // Drag the layer so that its left edge lands on the canvas's left edge.
    const QPoint from = rig.Centre();
    // Sent step by step because rig.Drag would release the button before the guide could be looked
    // at.
    rig.tool->SetHitKind(MoveHit::Inside);
    rig.tool->OnLButtonDown(int(Qt::LeftButton), from);
    // The left edge starts at 300, so this move brings it to 4 and the snap has to cover the rest.
    // Ctrl is left out, as it would stop the snap.
    rig.tool->OnMouseMove(int(Qt::LeftButton), from - QPoint(296, 0));
    EXPECT_NEAR(rig.tool->Outline().corner[0].x, 0, 0.01f) << "pulled the last four pixels";
    QImage shot(rig.view->size(), QImage::Format_ARGB32);
    rig.view->render(&shot);
    // Ends the test when there is no guide, since the next lines index the first one.
    ASSERT_FALSE(rig.tool->ShownGuides().empty());
    EXPECT_EQ(rig.tool->ShownGuides()[0].horizontal, 0);
    EXPECT_NEAR(rig.tool->ShownGuides()[0].ownX, 0, 0.5f);
    // The guide runs down the whole view in the handle colour; row 390
    // lies below the layer.
    EXPECT_EQ(QColor(shot.pixel(0, 390)).rgb() & 0xFFFFFF, QColor(55, 113, 199).rgb() & 0xFFFFFF);
    QDir().mkpath(VELMORA_TEST_ARTIFACTS);
    shot.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/move-tool-guide.png"));
    rig.tool->OnLButtonUp(0, from - QPoint(296, 0));
    EXPECT_EQ(rig.edits.size(), 1u);
}

TEST(MoveTool, NudgeIsOneEditAtTheKeyRelease)
{
    struct Case {
        int zoom;
        float moved;
    };
    // One press and five repeats are six steps of one view pixel. At zoom 10000, which is 100 %,
    // that makes 6 canvas pixels; at 20000 a view pixel is half a canvas pixel, which makes 3.
    for (const Case& c : {Case{10000, 6}, Case{20000, 3}}) {
        SCOPED_TRACE(c.zoom);
        MoveRig rig;
        rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
        rig.view->SetZoom(c.zoom);
        rig.tool->Prepare();
        rig.view->setFocus();
        QTest::keyPress(rig.view, Qt::Key_Right, Qt::ControlModifier);
        // The last constructor argument marks the events as auto-repeat. A release with that mark
        // must not end the nudge, or edits would be recorded before the key is let go.
        for (int i = 0; i < 5; ++i) {
            // A held key repeats as release and press pairs.
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, QString(), true);
            QCoreApplication::sendEvent(rig.view, &up);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), true);
            QCoreApplication::sendEvent(rig.view, &down);
        }
        EXPECT_TRUE(rig.edits.empty());
        EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, c.moved) << "shown live";
        // This release is no auto-repeat, so it ends the nudge and commits the six steps together.
        QTest::keyRelease(rig.view, Qt::Key_Right, Qt::ControlModifier);
        ASSERT_EQ(rig.edits.size(), 1u);
        EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, c.moved);
        EXPECT_FLOAT_EQ(rig.Property()->transform.yOffset, 0);
        rig.edits[0]->Undo();
        EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 0);
    }
}

TEST(MoveTool, ClickCommitsTheUnchangedGeometryOnce)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) {
        t.xScale = t.yScale = 0.25f;
        // An offset other than 0 would show a commit that puts the geometry back to its defaults.
        t.xOffset = 7;
    });
    const QPoint corner = rig.Corner(2);
    // Zero steps leave out the mouse moves: the tool gets a press and a release at one point,
    // which still makes one edit.
    rig.Drag(MoveHit::BottomRight, corner, corner, 0, 0);
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 7);
    EXPECT_NEAR(rig.Property()->transform.xScale, 0.25f, 1e-5f);
}

TEST(MoveTool, DragThroughTheViewIsOneUndoableEdit)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) { t.xScale = t.yScale = 0.25f; });
    const QPoint from = rig.Centre();
    // SetHitKind is not called here. The hover, with no button down, lets the view find what lies
    // under the mouse before the press arrives.
    QMouseEvent hover(QEvent::MouseMove, QPointF(from), rig.view->mapToGlobal(QPointF(from)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view, &hover);
    EXPECT_EQ(rig.tool->HitKind(), MoveHit::Inside);
    QTest::mousePress(rig.view, Qt::LeftButton, Qt::ControlModifier, from);
    // The moves are built by hand because QTest::mouseMove takes neither buttons nor modifiers,
    // and this drag needs the left button down and Ctrl against snapping.
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(10 * i, 5 * i)), rig.view->mapToGlobal(QPointF(from)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(rig.view, &move);
    }
    EXPECT_TRUE(rig.edits.empty());
    QTest::mouseRelease(rig.view, Qt::LeftButton, Qt::ControlModifier, from + QPoint(40, 20));
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 40);
    EXPECT_FLOAT_EQ(rig.Property()->transform.yOffset, -20) << "the offset's y axis points up";
    rig.edits[0]->Undo();
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 0);
    EXPECT_FLOAT_EQ(rig.Property()->transform.yOffset, 0);
    // No preview property may stay on the controller once the drag is over.
    EXPECT_FALSE(rig.clip->GetController()->GetPreviewImageProperty());
}

TEST(MoveTool, CtrlWheelStepsTheScale)
{
    struct Case {
        float scale;
        int delta;
        float after;
        int handled;
    };
    // The step is a fixed amount picked by the scale before the turn: 0.03 at 0.99, 0.06 at 1.0,
    // 0.12 at 2.0 and 0.24 at 6.0. At 0.03 a step down would end at 0, so the wheel is refused:
    // the call returns 0 and the scale stays.
    const Case cases[] = {
        {0.99f, 120, 1.02f, 1}, {1.0f, -120, 0.94f, 1}, {2.0f, 120, 2.12f, 1},
        {6.0f, -120, 5.76f, 1}, {0.03f, -120, 0.03f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        MoveRig rig;
        rig.Build([&](ImageTransform& t) { t.xScale = t.yScale = c.scale; });
        EXPECT_EQ(rig.tool->OnMouseWheel(int(Qt::ControlModifier), c.delta, QPoint(400, 200)), c.handled);
        EXPECT_NEAR(rig.Property()->transform.xScale, c.after, 1e-5f);
        EXPECT_NEAR(rig.Property()->transform.yScale, c.after, 1e-5f);
        // The return value doubles as the expected number of edits: a wheel step that is taken is
        // committed at once.
        EXPECT_EQ(rig.edits.size(), std::size_t(c.handled));
    }
}

TEST(MoveTool, HandlesScreenshot)
{
    MoveRig rig;
    rig.Build([](ImageTransform& t) {
        t.xScale = t.yScale = 0.5f;
        // The turn moves the first corner from (200, 100) to about (178, 174), so handles drawn
        // without it would miss the pixel sampled below.
        t.zRotate = 20;
    });
    QImage shot(rig.view->size(), QImage::Format_ARGB32);
    rig.view->render(&shot);
    // A handle dot at the outline's first corner, in the handle colour.
    const QPoint c0 = rig.Corner(0);
    EXPECT_EQ(QColor(shot.pixel(c0)).rgb() & 0xFFFFFF, QColor(55, 113, 199).rgb() & 0xFFFFFF);
    QDir().mkpath(VELMORA_TEST_ARTIFACTS);
    shot.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/move-tool-handles.png"));
}

TEST(MoveTool, PressInsideAHigherLayerDragsThatLayer)
{
    MoveRig rig;
    // A picture on the track below the rig's, selected, under the right
    // half of the rig's picture.
    auto lower = rig.stack.Add(2, QSize(800, 400), Qt::blue);
    auto& t = lower->GetController()->GetImageProperty()->transform;
    t.xScale = t.yScale = 0.25f;
    // The lower picture covers (400, 150) to (600, 250), within the rig picture's (200, 100) to
    // (600, 300).
    t.xOffset = 100;
    rig.Build([](ImageTransform& own) { own.xScale = own.yScale = 0.5f; });
    // Build selected the rig's clip, so the selection is moved to the lower one in the document
    // and in the layer manager; Prepare then hands it to the tool.
    DocumentQueries::SelectOnly(*rig.stack.doc.doc, lower);
    rig.manager->GetLayer(rig.manager->FindLayerIndexByElement(rig.clip.get()))->SetSelected(0);
    rig.manager->SelectLayerByElement(lower.get());
    rig.tool->Prepare();
    const QPoint at(500, 200); // inside both
    QMouseEvent hover(QEvent::MouseMove, QPointF(at), rig.view->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view, &hover);
    ASSERT_EQ(rig.tool->HitKind(), MoveHit::Inside);
    QTest::mousePress(rig.view, Qt::LeftButton, Qt::ControlModifier, at);
    // The view picked the higher layer; the canvas host refreshes the tool.
    ASSERT_EQ(rig.manager->GetSelectedLayerIndex(), rig.manager->FindLayerIndexByElement(rig.clip.get()));
    EXPECT_TRUE(rig.tool->IsDragging());
    // This refresh comes in the middle of the drag. It must keep the drag going on the newly
    // picked layer, whose offset ends at 20 while the lower one stays at 100.
    rig.tool->Prepare();
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(20, 0)), rig.view->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(rig.view, &move);
    QTest::mouseRelease(rig.view, Qt::LeftButton, Qt::ControlModifier, at + QPoint(20, 0));
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_FLOAT_EQ(rig.Property()->transform.xOffset, 20);
    EXPECT_FLOAT_EQ(t.xOffset, 100);
}
