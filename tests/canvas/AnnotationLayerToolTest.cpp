// A mosaic region is placed on the canvas with the same tools as a picture:
// picked by a click, moved, resized, turned, nudged, scaled and cropped,
// each change one undoable edit of the region's own placement.
#include "ToolRig.h"

#include "canvas/CMoCropTool.h"
#include "commands/CCommandHistory.h"
#include "model/CAdvanceItemManager.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/properties/CAnnotationProperty.h"

#include <QTest>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// One-pixel black and white columns.
pimage::CDIBRef Stripes(QSize size)
{
    // Starts all black, so the loop below only has to paint the odd columns.
    pimage::CDIBRef dib = SolidPicture(size.width(), size.height(), Qt::black);
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* row = dib->GetRow(y);
        // Columns 1, 3, 5 and so on turn white. A pixel takes four bytes; three are set here and
        // the fourth keeps what SolidPicture gave it.
        for (int x = 1; x < size.width(); x += 2)
            std::memset(row + 4 * x, 0xFF, 3);
    }
    return dib;
}

// Keeps the code of each notification in order of arrival. Nothing clears the list, so Has answers
// for the whole time since the rig attached it.
struct Codes : CObserver {
    std::vector<int> codes;
    void Notify(CObservable*, CObserverNotificationData* d) override { codes.push_back(d->code); }
    bool Has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

// The rig's picture, striped, on the lower track and a mosaic region over
// it on the upper one.  The region's layer is a quarter of the 800 x 400
// canvas, 200 x 100, centred: (300, 150) to (500, 250).
template <class Tool>
struct RegionRig : ToolRig<Tool> {
    RegionRig()
    {
        // Finished edits go where the program's go: the application history.
        CCommandHistory::Release();
        this->stack.services.recordEdit = nullptr;
        auto& d = this->stack.doc;
        // The clip moves down a track to free the upper one for the region, which then has the
        // stripes beneath it to blur.
        d.Track(1)->RemoveChild(this->clip);
        d.Track(2)->AddChild(this->clip);
        // The picture has the canvas's own size, so the columns stay one pixel wide; scaled
        // stripes could blend and spoil what Mosaiced looks for.
        this->stack.pictures[this->clip.get()] = Stripes({800, 400});
        auto item = CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic);
        mark = CTAnnotationBasic::Create(d.Track(1), d.doc, item);
        mark->SetBeginTime(0);
        mark->SetEndTime(10);
        d.Track(1)->AddChild(mark);
        // Built only once both elements are on their tracks. The renderer must then be given this
        // new manager, or it would not draw the layers the tool works on.
        this->manager = this->stack.Build();
        this->renderer->SetLayerManager(this->manager);
        // Attached last, so that codes holds nothing from the set-up above.
        d.doc->Attach(&codes);
    }
    ~RegionRig()
    {
        // Members of this struct are destroyed before those of the base, so without this the
        // document in the base's stack would still point at a dead observer.
        this->stack.doc.doc->Detach(&codes);
        CCommandHistory::Release();
    }
    static CCommandHistory& History() { return CCommandHistory::GetInstance(); }
    // Selects the region as the canvas host does after a selection.
    void Select()
    {
        // The document's selection comes first, then the manager's layer, and Prepare last,
        // because the tool takes its outline from the selected layer.
        DocumentQueries::SelectOnly(*this->stack.doc.doc, mark);
        this->manager->SelectLayerByElement(mark.get());
        this->tool->Prepare();
    }
    const ImageTransform& Placement() const
    {
        // Fetched anew on each call, so a check after an undo reads the placement the region has
        // by then.
        return mark->GetController()->GetAnnotationProperty()->GetImageProperty()->transform;
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {})
    {
        // sendEvent delivers at once: the tool has handled the event when this returns.
        QMouseEvent e(type, QPointF(at), this->view->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(this->view, &e);
    }
    // A real mouse drag over the view: hover (which picks the handle),
    // press, moves in steps, release.
    void ViewDrag(QPoint from, QPoint to, int steps = 4, Qt::KeyboardModifiers modifiers = {})
    {
        Send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
        QTest::mousePress(this->view, Qt::LeftButton, modifiers, from);
        // The last step lands exactly on the end point, so the release adds no movement. A drag by
        // (100, 40) in four steps passes (25, 10), (50, 20) and (75, 30).
        for (int i = 1; i <= steps; ++i)
            Send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, modifiers);
        QTest::mouseRelease(this->view, Qt::LeftButton, modifiers, to);
    }
    QImage Shot() const
    {
        QImage shot(this->view->size(), QImage::Format_ARGB32);
        this->view->render(&shot);
        return shot;
    }
    std::shared_ptr<CTAnnotationBasic> mark;
    Codes codes;
};

using MoveRegion = RegionRig<CMoMoveTool>;

// Under the mosaic the columns merge into blocks: two neighbours of a few
// pixels in a row match.  Elsewhere every neighbour differs.
bool Mosaiced(const QImage& shot, QPoint at)
{
    // Compares four pairs across five pixels, 330 to 334 for x = 330. One match is enough, since a
    // block's edge may fall between two of them.
    for (int x = at.x(); x < at.x() + 4; ++x)
        if (shot.pixel(x, at.y()) == shot.pixel(x + 1, at.y()))
            return true;
    return false;
}

} // namespace

TEST(AnnotationOnCanvas, AClickPicksTheRegionAndADragMovesItAsOneUndoableEdit)
{
    MoveRegion rig;
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(400, 200));
    EXPECT_TRUE(rig.mark->IsSelected()) << "the document selected the region";
    // The click has to reach the manager as well as the document: both must name the same layer.
    ASSERT_EQ(rig.manager->GetSelectedLayerIndex(), rig.manager->FindLayerIndexByElement(rig.mark.get()));
    ASSERT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 1);
    rig.tool->Prepare();
    EXPECT_NEAR(rig.Width(), 200, 0.5);
    EXPECT_NEAR(rig.Height(), 100, 0.5);

    QImage before = rig.Shot();
    EXPECT_TRUE(Mosaiced(before, {330, 170}));
    EXPECT_FALSE(Mosaiced(before, {560, 170}));

    rig.ViewDrag(rig.Centre(), rig.Centre() + QPoint(100, 40));
    ASSERT_EQ(rig.History().UndoCount(), 1) << "one edit for the whole drag";
    // The pointer went 100 right and 40 down. The placement's y axis points up, hence -40.
    EXPECT_FLOAT_EQ(rig.Placement().xOffset, 100);
    EXPECT_FLOAT_EQ(rig.Placement().yOffset, -40);
    EXPECT_TRUE(rig.codes.Has(Notification::BlendModeChanged)) << "the region's own notification";
    EXPECT_FALSE(rig.codes.Has(Notification::ImagePropertyChanged));
    EXPECT_FALSE(rig.mark->GetController()->GetPreviewImageProperty());
    rig.tool->Prepare();
    EXPECT_NEAR(rig.Centre().x(), 500, 1) << "the outline follows the region";
    EXPECT_NEAR(rig.Centre().y(), 240, 1);
    QImage after = rig.Shot();
    EXPECT_FALSE(Mosaiced(after, {330, 170})) << "the old place shows the columns again";
    // The region now spans (400, 190) to (600, 290), which takes in this point and leaves (330,
    // 170) outside.
    EXPECT_TRUE(Mosaiced(after, {560, 220})) << "the mosaic moved with the region";

    rig.History().Undo();
    EXPECT_FLOAT_EQ(rig.Placement().xOffset, 0);
    EXPECT_FLOAT_EQ(rig.Placement().yOffset, 0);
    QImage undone = rig.Shot();
    EXPECT_TRUE(Mosaiced(undone, {330, 170}));
    EXPECT_FALSE(Mosaiced(undone, {560, 220}));
}

TEST(AnnotationOnCanvas, HandlesResizeAndTurnTheRegion)
{
    struct Case {
        const char* name;
        QPoint (*from)(const MoveRegion&);
        QPoint by;
        float xScale, yScale, zRotate;
    };
    // The width grows by the length of the drag: 200 + 100 gives 300 / 200 = 1.5, and 200 + 50
    // gives 1.25. The turn starts 30 pixels right of the centre and ends 30 above it, a quarter
    // turn that counts as +90.
    const Case cases[] = {
        {"corner keeps the aspect", [](const MoveRegion& r) { return r.Corner(2); }, {100, 0}, 1.5f, 1.5f, 0},
        {"right edge widens only", [](const MoveRegion& r) { return (r.Corner(1) + r.Corner(2)) / 2; }, {50, 0},
         1.25f, 1.0f, 0},
        {"rotation handle turns",
         [](const MoveRegion& r) { return r.Centre() + QPoint(30, 0); }, {-30, -30}, 1.0f, 1.0f, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case empties the shared history, so the count of one below holds
        // every time.
        MoveRegion rig;
        rig.Select();
        const QPoint from = c.from(rig);
        rig.ViewDrag(from, from + c.by, 6);
        ASSERT_EQ(rig.History().UndoCount(), 1);
        EXPECT_NEAR(rig.Placement().xScale, c.xScale, 0.01f);
        EXPECT_NEAR(rig.Placement().yScale, c.yScale, 0.01f);
        EXPECT_NEAR(rig.Placement().zRotate, c.zRotate, 0.5f);
        rig.History().Undo();
        EXPECT_FLOAT_EQ(rig.Placement().xScale, 1);
        EXPECT_FLOAT_EQ(rig.Placement().yScale, 1);
        EXPECT_FLOAT_EQ(rig.Placement().zRotate, 0);
    }
}

TEST(AnnotationOnCanvas, NudgeAndWheelAreOneEditEach)
{
    MoveRegion rig;
    rig.Select();
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(rig.view, Qt::Key_Right, Qt::ControlModifier);
    // Key presses alone record nothing; the release turns the three steps into one edit.
    EXPECT_EQ(rig.History().UndoCount(), 0);
    QTest::keyRelease(rig.view, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(rig.History().UndoCount(), 1);
    EXPECT_FLOAT_EQ(rig.Placement().xOffset, 3);

    SendWheel(rig.view, 120, Qt::ControlModifier);
    ASSERT_EQ(rig.History().UndoCount(), 2);
    EXPECT_NEAR(rig.Placement().xScale, 1.06f, 1e-5f);
    // Undo runs backwards: the wheel's scale goes first, and the nudge's offset only with the
    // second call.
    rig.History().Undo();
    EXPECT_FLOAT_EQ(rig.Placement().xScale, 1);
    rig.History().Undo();
    EXPECT_FLOAT_EQ(rig.Placement().xOffset, 0);
}

TEST(AnnotationOnCanvas, TheCropToolTrimsTheRegionInOneEdit)
{
    RegionRig<CMoCropTool> rig;
    rig.Select();
    const QPoint right = (rig.Corner(1) + rig.Corner(2)) / 2;
    rig.ViewDrag(right, right - QPoint(50, 0));
    ASSERT_EQ(rig.History().UndoCount(), 1);
    // The right edge goes from 500 to 450, leaving 150 of 200 pixels: 0.75, where 1 means
    // untrimmed.
    EXPECT_NEAR(rig.Placement().cropRight, 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(rig.Placement().xScale, 1) << "cropping keeps the size";
    QImage shot = rig.Shot();
    EXPECT_TRUE(Mosaiced(shot, {430, 200}));
    EXPECT_FALSE(Mosaiced(shot, {480, 200})) << "the trimmed part no longer blurs";
    rig.History().Undo();
    EXPECT_FLOAT_EQ(rig.Placement().cropRight, 1);
}
