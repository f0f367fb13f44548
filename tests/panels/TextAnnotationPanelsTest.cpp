// The transform panels of texts and of mosaic regions: their edits go
// through the commands that record text values and region settings, preview
// live, and reload on undo and redo.
#include "PanelFixture.h"

#include "model/CAnnotationItem.h"
#include "model/properties/CAnimationProperty.h"
#include "model/NotificationCodes.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CPortionMosaicProperty.h"
#include "model/properties/CTextProperty.h"
#include "panels/CPropertyAnnotationWnd.h"
#include "panels/CPropertyTextWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CPixaltoFancySlider.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drags a slider along its track row.
void DragSlider(CPixaltoFancySlider* s, int fromX, int toX, bool release)
{
    // The track row lies six pixels above the slider's bottom edge; a press elsewhere might not
    // take hold of the slider. Both x values are in the slider's own coordinates.
    panelinput::drag(s, s->height() - 6, fromX, toX, release);
}

// Selecting the old text first makes the typed text replace it instead of being added to it.
// Return commits the edit, and settling lets queued work finish before the caller checks the
// history.
void TypeAndEnter(CMoNumberEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    panelinput::settle();
}

// A text from 0 to 10 on a track of its own, already selected. The base SetUp has to run first,
// because it creates the pane and places the picture that SelectOnly deselects here.
struct TextPanel : PanelFixture {
    TrackPtr textTrack;
    ElementPtr text;
    CPropertyTextWnd* panel = nullptr;
    void SetUp() override
    {
        PanelFixture::SetUp();
        textTrack = AddTrack();
        text = CElementFactory::CreateTextElement(doc, textTrack, nullptr);
        text->SetBeginTime(0);
        text->SetEndTime(10);
        textTrack->AddChild(text);
        SelectOnly(text);
        panel = dynamic_cast<CPropertyTextWnd*>(pane->FindPanel(PropertyTypeId::Text));
        Reset();
    }
    CPropertyController* c() const { return text->GetController(); }
    // Looked up through the controller on each call, so a check made after a commit, undo or redo
    // reads the text property that is current then.
    const CImageProperty& Transform() const { return *c()->GetTextProperty()->GetTransform(); }
};

TEST_F(TextPanel, ATextShowsOnlyItsTextPanelWithAllGroups)
{
    ASSERT_TRUE(panel);
    ASSERT_EQ(pane->shownPanels().size(), 1u);
    EXPECT_EQ(pane->shownPanels()[0], panel);
    EXPECT_EQ(panel->controlId(), 34172);
    EXPECT_EQ(panel->height(), panel->GetContentHeight());
    // A text has position edits and a size line, unlike a mosaic region, whose panel returns no
    // position edit and an empty size text.
    ASSERT_TRUE(panel->positionEdit(0));
    EXPECT_FALSE(panel->sizeText().isEmpty());
    EXPECT_TRUE(panel->IsDefault());
    // The reset button follows IsDefault: it is hidden while the values are the defaults and
    // appears once one of them differs.
    EXPECT_TRUE(panel->resetButton()->isHidden());
    Picture(panel, QStringLiteral("panel-text"));
}

TEST_F(TextPanel, OpacityDragPreviewsAndReleaseRecordsTheTextValueFromBeforeTheDrag)
{
    CPixaltoFancySlider* s = panel->opacitySlider();
    // The button stays down, so the test can look at the state in mid-drag: the opacity is already
    // live on the text, yet nothing is in the history and the project is not marked modified. The
    // controller holds a copy with the old opacity, 100, which undo has to return to.
    DragSlider(s, s->width() - 60, 60, false);
    const float dragged = Transform().opacity;
    EXPECT_LT(dragged, 100.0f) << "live on the text";
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    ASSERT_TRUE(c()->GetPreviewTextProperty()) << "the text value before the edit is kept";
    EXPECT_EQ(c()->GetPreviewTextProperty()->GetTransform()->opacity, 100.0f);
    // The release comes at x = 60, where the move ended, so the value does not change again and
    // the one command runs from 100 to the dragged opacity.
    panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(60, s->height() - 6));
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_TEXT_PROPERTY"));
    EXPECT_FALSE(c()->GetPreviewTextProperty()) << "both edit copies are discarded";
    EXPECT_FALSE(c()->GetPreviewImageProperty());
    EXPECT_EQ(Transform().opacity, dragged);
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Transform().opacity, 100.0f);
    EXPECT_EQ(s->GetValueInt(), 100) << "undo reloads the panel";
    history.Redo();
    panelinput::settle();
    EXPECT_EQ(Transform().opacity, dragged);
    // The slider shows whole numbers while the text keeps a float, hence the truncation before
    // comparing.
    EXPECT_EQ(s->GetValueInt(), int(dragged));
}

TEST_F(TextPanel, RotationAndPositionTypedCommitOnceAndEveryArrowClickIsAStep)
{
    TypeAndEnter(panel->rotationEdit(0), QStringLiteral("30"));
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(Transform().transform.zRotate, 30.0f);
    // Each click adds 0.1, so three take 30 to 30.3 and the history from 1 to 4 steps. The tenths
    // are summed in floats, which is why the angle is compared within a tolerance.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(panel->rotationArrow(0, true), Qt::LeftButton);
    panelinput::settle();
    // Unlike a picture's, a text's update never merges: one step a click.
    EXPECT_EQ(history.UndoCount(), 4);
    EXPECT_NEAR(Transform().transform.zRotate, 30.3f, 1e-4);
    history.Undo();
    panelinput::settle();
    EXPECT_NEAR(Transform().transform.zRotate, 30.2f, 1e-4) << "undo takes back the last click only";
    history.Redo();
    panelinput::settle();
    EXPECT_NEAR(Transform().transform.zRotate, 30.3f, 1e-4);

    CMoNumberEdit* x = panel->positionEdit(0);
    x->setFocus();
    x->selectAll();
    // No Return is sent here. The digits change the text at once, but the history stays at 4 until
    // the edit loses the focus.
    QTest::keyClicks(x, QStringLiteral("25"));
    panelinput::settle();
    EXPECT_EQ(Transform().transform.xOffset, 25.0f) << "typing previews";
    EXPECT_EQ(history.UndoCount(), 4);
    // Moving the focus to the other position edit is what ends the edit of x and records the fifth
    // step.
    panel->positionEdit(1)->setFocus();
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 5) << "leaving the edit commits";

    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Transform().transform.xOffset, 0.0f);
    EXPECT_EQ(x->text(), QStringLiteral("0"));
    // The first undo took back the position, the fifth step. This one takes back the third arrow
    // click and so leads to 30.2, not to 30 or 0.
    history.Undo();
    panelinput::settle();
    EXPECT_NEAR(Transform().transform.zRotate, 30.2f, 1e-4);
    EXPECT_EQ(panel->rotationEdit(0)->text(), QStringLiteral("30.2"));
}

TEST_F(TextPanel, ResetIsOneCommandBackToTheDefaultsAndBlendNormal)
{
    TypeAndEnter(panel->rotationEdit(0), QStringLiteral("45"));
    CMoComboBox* box = panel->blendBox();
    // In Qt, setCurrentIndex does not emit activated, which is kept for choices made by the user.
    // The test emits it by hand; without it the panel would not hear of the choice through that
    // signal.
    box->setCurrentIndex(1);
    emit box->activated(1);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 2);
    EXPECT_EQ(c()->blendMode, 1);
    EXPECT_FALSE(panel->IsDefault());
    EXPECT_FALSE(panel->resetButton()->isHidden());
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    panelinput::settle();
    // Rotation and blend mode were two steps, but the reset that takes both back is a single third
    // one. One undo therefore has to bring back 45 degrees and blend mode 1 together.
    ASSERT_EQ(history.UndoCount(), 3);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: RESET_TEXT_IMAGE_PROPERTY_COMMON_VALUE"));
    EXPECT_EQ(Transform().transform.zRotate, 0.0f);
    EXPECT_EQ(c()->blendMode, 0);
    EXPECT_TRUE(panel->IsDefault());
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Transform().transform.zRotate, 45.0f);
    EXPECT_EQ(c()->blendMode, 1);
    EXPECT_EQ(box->currentIndex(), 1);
}

TEST_F(TextPanel, ContentAndToolNotificationsReloadButNeverRetitleTheSizeBand)
{
    const QString media = panel->sizeTitle();
    EXPECT_EQ(media, QStringLiteral("Media Dimension"));
    // The pane reads toolKind through the service the fixture handed it, so the new value must be
    // in place before code 17 goes out.
    toolKind = 1;
    CObserverNotificationData tool(17);
    doc->Notify(&tool);
    panelinput::settle();
    EXPECT_EQ(panel->sizeTitle(), media) << "the crop tool leaves the text's band alone";
    // A change made elsewhere, then a content notification: the panel follows.
    c()->GetTextProperty()->GetTransform()->opacity = 40;
    for (int code : {6, 7}) {
        SCOPED_TRACE(code);
        // The text holds 40 while the slider is pushed to 100, so a return to 40 can only come
        // from a reload. Doing this again for each code keeps the first reload from hiding a
        // missing second one.
        panel->opacitySlider()->SetValueInt(100, false);
        CObserverNotificationData changed(code);
        doc->Notify(&changed);
        panelinput::settle();
        EXPECT_EQ(panel->opacitySlider()->GetValueInt(), 40);
    }
    // Its own preview does not reload it.
    panel->opacitySlider()->SetValueInt(100, false);
    CObserverNotificationData own(4);
    // The record names the panel itself as the source. The slider has to stay at 100 although the
    // text holds 40: reloading on its own preview would overwrite a control that is being used.
    own.extra = panel;
    doc->Notify(&own);
    panelinput::settle();
    EXPECT_EQ(panel->opacitySlider()->GetValueInt(), 100);
}

TEST_F(TextPanel, AnEditInsideATextAnimationSplitsItOnceAsTheOneUndoStep)
{
    auto bar = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c(), PropertyTypeId::TextAnimation, 0));
    ASSERT_TRUE(bar);
    bar->SetTimes(1, 5);
    c()->GetAnimationController()->AddAnimation(bar);
    // Time 3 lies inside the bar from 1 to 5, so an edit made there has to split the animation.
    doc->SetPlayheadTime(3);
    SelectOnly(text);
    Reset();
    // Counted after the bar was added and before the edit. The edit must raise the number, and a
    // single undo must bring back exactly this one, which shows that split and rotation share one
    // step.
    const size_t barsBefore = c()->GetAnimationController()->GetAnimations().size();
    TypeAndEnter(panel->rotationEdit(0), QStringLiteral("20"));
    ASSERT_EQ(history.UndoCount(), 1) << "the split is the edit's one step";
    EXPECT_GT(c()->GetAnimationController()->GetAnimations().size(), barsBefore);
    EXPECT_EQ(c()->splitRecorded, 0) << "the split mark is cleared by the commit";
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(c()->GetAnimationController()->GetAnimations().size(), barsBefore);
}

// Two mosaic regions in a row on one track: a from 0 to 5 with the default degree of 15, and b
// from 5 to 10 with 60. The different degrees show whether the panel mixes up their values when
// the selection moves from one to the other.
struct AnnotationPanel : PanelFixture {
    TrackPtr regionTrack;
    ElementPtr a, b;
    CPropertyAnnotationWnd* panel = nullptr;
    void SetUp() override
    {
        PanelFixture::SetUp();
        regionTrack = AddTrack();
        a = Region(0, 5);
        b = Region(5, 10);
        Settings(b)->degree = 60;
        SelectOnly(a);
        panel = dynamic_cast<CPropertyAnnotationWnd*>(pane->FindPanel(PropertyTypeId::Annotation));
        Reset();
    }
    // The mosaic layer is created here because the tests compare two places that hold the degree:
    // the annotation's own field and the settings of its mosaic. The item's name is what the panel
    // shows as its title.
    ElementPtr Region(double begin, double end)
    {
        auto item = std::make_shared<CAnnotationItem>(6);
        item->name = QStringLiteral("Mosaic");
        ElementPtr e = CElementFactory::CreateAnnotationElement(doc, regionTrack, item);
        e->SetBeginTime(begin);
        e->SetEndTime(end);
        regionTrack->AddChild(e);
        e->GetController()->GetAnnotationProperty()->EnsureMosaicLayer();
        return e;
    }
    static AnnotationPropertyPtr Settings(const ElementPtr& e) { return e->GetController()->GetAnnotationProperty(); }
    // Gives -1 if there is no mosaic or its settings are of another type, so a missing layer fails
    // the comparison with an expected degree instead of crashing the test.
    static int MosaicDegree(const ElementPtr& e)
    {
        auto mosaic = Settings(e)->GetMosaic();
        auto* s = mosaic ? dynamic_cast<CFilterSettings*>(mosaic->settings.get()) : nullptr;
        return s ? int(s->GetInt("degree")) : -1;
    }
    // Moves the degree slider to a value by dragging.
    void DragDegreeTo(int value, bool release)
    {
        CPixaltoFancySlider* s = panel->degreeSlider();
        // Find the x that gives the value, then drag there.
        const int y = s->height() - 6;
        const int start = s->width() / 2;
        // The press takes hold of the slider in the middle; the moves then sweep from the left
        // edge, pixel by pixel, until the value matches. If no pixel gives the value, the loop
        // runs out and the assertion reports it. A failed ASSERT returns from this helper, not
        // from the test that called it.
        panelinput::mouse(s, QEvent::MouseButtonPress, QPoint(start, y));
        int x = 0;
        for (; x < s->width() && s->GetValueInt() != value; ++x)
            panelinput::mouse(s, QEvent::MouseMove, QPoint(x, y));
        panelinput::settle();
        ASSERT_EQ(s->GetValueInt(), value);
        if (release) {
            // The loop has already raised x past the last move, so x - 1 is the place where the
            // value was found. Releasing there keeps the value.
            panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(x - 1, y));
            panelinput::settle();
        }
    }
};

TEST_F(AnnotationPanel, ShowsBlendOpacityRotationAndDegreeOnly)
{
    ASSERT_TRUE(panel);
    ASSERT_EQ(pane->shownPanels().size(), 1u);
    EXPECT_EQ(pane->shownPanels()[0], panel);
    EXPECT_EQ(panel->controlId(), 418);
    // Regions get no position edits and no size text, though the class of edits for rotation is
    // the same as for a text.
    EXPECT_FALSE(panel->positionEdit(0));
    EXPECT_TRUE(panel->sizeText().isEmpty());
    EXPECT_EQ(panel->height(), panel->GetContentHeight() + 51);
    EXPECT_EQ(panel->degreeSlider()->GetValueInt(), 15);
    EXPECT_TRUE(panel->IsDefault());
    EXPECT_EQ(panel->GetTitle(), QStringLiteral("Mosaic")) << "the region's library name";
    Picture(panel, QStringLiteral("panel-annotation"));
}

TEST_F(AnnotationPanel, DegreeDragUpdatesTheMosaicAndReleaseIsOneCommandFromTheDegreeBefore)
{
    DragDegreeTo(40, false);
    EXPECT_EQ(Settings(a)->degree, 40);
    // The annotation's field and the mosaic's settings must change together on a move; the history
    // and the modified mark must wait for the release.
    EXPECT_EQ(MosaicDegree(a), 40) << "the mosaic follows every move";
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    CPixaltoFancySlider* s = panel->degreeSlider();
    // The release is sent at the middle of the slider, not where the drag stopped. The redo below
    // still gives 40, the degree set by the last move.
    panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(s->width() / 2, s->height() - 6));
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND_UPDATE_ANNOTATION_MOSAIC_DEGREE"));
    EXPECT_FALSE(panel->IsDefault());
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Settings(a)->degree, 15);
    EXPECT_EQ(MosaicDegree(a), 15);
    EXPECT_EQ(s->GetValueInt(), 15) << "undo reloads the slider";
    history.Redo();
    panelinput::settle();
    EXPECT_EQ(s->GetValueInt(), 40);
}

TEST_F(AnnotationPanel, ASecondRegionsDragStartsFromItsOwnDegree)
{
    SelectOnly(b);
    panelinput::settle();
    // Selecting b has to load its 60 into the slider. If a's 15 were kept as the starting value,
    // the undo below would write that into b.
    EXPECT_EQ(panel->degreeSlider()->GetValueInt(), 60);
    DragDegreeTo(70, true);
    ASSERT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_EQ(Settings(b)->degree, 60) << "the command ran from 60, not from the first region's 15";
    EXPECT_EQ(Settings(a)->degree, 15);
}

TEST_F(AnnotationPanel, TransformEditsNotifyFiveAndUndoRestoresThePlacement)
{
    TypeAndEnter(panel->rotationEdit(0), QStringLiteral("30"));
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(Settings(a)->GetImageProperty()->transform.zRotate, 30.0f);
    EXPECT_TRUE(recorder.Find(Notification::BlendModeChanged));
    EXPECT_FALSE(recorder.Find(Notification::ImagePropertyChanged)) << "a region's change is a blend change";
    // Unlike a text, whose edit copies are discarded on commit, a region keeps its copy. It must
    // already hold 30, the committed angle, so that the next edit starts from there.
    ASSERT_TRUE(a->GetController()->GetPreviewImageProperty()) << "the edit copy holds the committed values";
    EXPECT_EQ(a->GetController()->GetPreviewImageProperty()->transform.zRotate, 30.0f);
    // Called between the edit and its undo; the history outlives it, as the undo below still takes
    // the rotation back.
    Reset();
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Settings(a)->GetImageProperty()->transform.zRotate, 0.0f);
    EXPECT_TRUE(recorder.Find(Notification::BlendModeChanged));
    EXPECT_EQ(panel->rotationEdit(0)->text(), QStringLiteral("0.0")) << "the undo reloads the panel";
    history.Redo();
    EXPECT_EQ(Settings(a)->GetImageProperty()->transform.zRotate, 30.0f);
}

TEST_F(AnnotationPanel, ResetRestoresDegreeBlendOpacityAndRotationInOneCommandKeepingTheOffsets)
{
    // Written straight into the property, so it adds no step to the history. The four edits that
    // follow, degree, rotation, blend mode and opacity, make up the count of 4.
    Settings(a)->GetImageProperty()->transform.xOffset = 12;
    DragDegreeTo(40, true);
    TypeAndEnter(panel->rotationEdit(0), QStringLiteral("30"));
    CMoComboBox* box = panel->blendBox();
    box->setCurrentIndex(1);
    emit box->activated(1);
    CPixaltoFancySlider* s = panel->opacitySlider();
    DragSlider(s, s->width() - 60, s->width() / 2, true);
    ASSERT_EQ(history.UndoCount(), 4);
    ASSERT_FALSE(panel->IsDefault());
    // The drag's end point fixes no particular opacity, so the result is stored before the reset
    // and compared after the undo.
    const float opacity = Settings(a)->GetImageProperty()->opacity;
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 5);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND : RESET_ANNOTATION_PROPERTY"));
    const CImageProperty& placement = *Settings(a)->GetImageProperty();
    EXPECT_EQ(Settings(a)->degree, 15);
    EXPECT_EQ(MosaicDegree(a), 15);
    EXPECT_EQ(a->GetController()->blendMode, 0);
    EXPECT_EQ(placement.opacity, 100.0f);
    EXPECT_EQ(placement.transform.zRotate, 0.0f);
    // The offset of 12 survives the reset, and the panel still reports its defaults afterwards, so
    // offsets play no part in IsDefault here.
    EXPECT_EQ(placement.transform.xOffset, 12.0f);
    EXPECT_TRUE(panel->IsDefault());
    history.Undo();
    panelinput::settle();
    // One undo has to restore the values of four separate edits. They are looked up again from the
    // region, not read through the reference taken before the undo.
    EXPECT_EQ(Settings(a)->degree, 40);
    EXPECT_EQ(a->GetController()->blendMode, 1);
    EXPECT_EQ(Settings(a)->GetImageProperty()->opacity, opacity);
    EXPECT_EQ(panel->degreeSlider()->GetValueInt(), 40);
    EXPECT_EQ(box->currentIndex(), 1);
}

} // namespace
