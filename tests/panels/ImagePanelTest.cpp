/*
 * Puts mouse, keyboard and signal input into the image panel and compares the value on the picture
 * element, the state of the widgets and the number of undo commands. A drag or typed text changes
 * the element at once as a preview, and the command follows on release, on Enter or when the field
 * loses focus. SetUp selects the picture and finds the panel; Base gives the element's current
 * property.
 */
#include "PanelFixture.h"

#include "panels/CPropertyImageWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ImagePanel : PanelFixture {
    CPropertyImageWnd* panel = nullptr;
    void SetUp() override
    {
        PanelFixture::SetUp();
        SelectOnly(picture);
        panel = dynamic_cast<CPropertyImageWnd*>(pane->FindPanel(PropertyTypeId::Image));
        Reset();
    }
    // Asked of the controller each time rather than kept, so a check after Undo or Redo reads the
    // property in force then.
    ImagePropertyPtr Base() const { return picture->GetController()->GetImageProperty(); }
};

TEST_F(ImagePanel, ShowsFirstAndItsOpacityDragIsOneCommandWithTheOldValues)
{
    ASSERT_TRUE(panel);
    ASSERT_FALSE(pane->shownPanels().empty());
    EXPECT_EQ(pane->shownPanels()[0], panel);
    EXPECT_EQ(panel->height(), 393);
    Picture(panel, QStringLiteral("panel-image"));
    EXPECT_TRUE(panel->IsDefault());
    CPixaltoFancySlider* s = panel->opacitySlider();
    // Press and move share this height, so the drag is purely horizontal: from 60 pixels short of
    // the right edge to 60 pixels from the left.
    const int y = s->height() - 6;
    panelinput::mouse(s, QEvent::MouseButtonPress, QPoint(s->width() - 60, y));
    panelinput::mouse(s, QEvent::MouseMove, QPoint(60, y));
    panelinput::settle();
    // Kept because the exact opacity depends on the slider's width. The redo check compares with
    // it cut to a whole number, so 37.8 would have to read 37.
    const float dragged = Base()->opacity;
    EXPECT_LT(dragged, 100.0f) << "live on the element";
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(60, y));
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_IMAGE_PROPERTY"));
    EXPECT_FALSE(panel->IsDefault());
    // The element already holds the previewed opacity when the command is made, so the command
    // needs the values from before the press to bring 100 back.
    history.Undo();
    EXPECT_EQ(Base()->opacity, 100.0f) << "the values before the drag";
    panelinput::settle();
    EXPECT_EQ(s->GetValueInt(), 100) << "undo reloads the panel";
    history.Redo();
    panelinput::settle();
    EXPECT_EQ(s->GetValueInt(), int(dragged));
}

TEST_F(ImagePanel, BlendChoiceIsOneCommandWithoutPreview)
{
    CMoComboBox* box = panel->blendBox();
    ASSERT_EQ(box->count(), 25);
    EXPECT_EQ(box->itemText(2), QStringLiteral("Multiply"));
    EXPECT_EQ(box->itemText(24), QStringLiteral("Lighter Color"));
    box->setCurrentIndex(2);
    // In Qt, setCurrentIndex does not emit activated, so the test sends the signal that a user's
    // choice would.
    emit box->activated(2);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(picture->GetController()->blendMode, 2);
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(picture->GetController()->blendMode, 0);
    EXPECT_EQ(box->currentIndex(), 0) << "the undo carries no sender, so the panel reloads";
}

// "X:" and "Y:" stay on one line before their fields, whatever their font.
TEST_F(ImagePanel, ThePositionLabelsKeepTheirColonOnTheirLine)
{
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        CMoStatic* label = panel->positionLabel(axis);
        CMoNumberEdit* edit = panel->positionEdit(axis);
        ASSERT_NE(label, nullptr);
        // At a width of 100000 the text cannot wrap, so equal heights mean that it takes one line
        // at the label's real width too.
        EXPECT_EQ(label->TextHeightFor(label->width()), label->TextHeightFor(100000)) << "broken over lines";
        EXPECT_LE(label->TextHeightFor(label->width()), label->height());
        EXPECT_GE(label->width(), label->TextSize().width());
        EXPECT_LE(label->geometry().right(), edit->x());
    }
}

TEST_F(ImagePanel, PositionTypedPreviewsAndLeavingCommitsOnceClamped)
{
    CMoNumberEdit* x = panel->positionEdit(0);
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("-12000"));
    panelinput::settle();
    EXPECT_EQ(Base()->transform.xOffset, -9999.0f) << "previewed clamped";
    EXPECT_EQ(history.UndoCount(), 0);
    // Taking the focus away commits the typed -12000 as -9999, and the field's text is rewritten
    // to match. The second visit then finds the text equal to the committed value, so the count
    // stays at 1.
    panel->positionEdit(1)->setFocus();
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(x->text(), QStringLiteral("-9999"));
    EXPECT_EQ(Base()->transform.xOffset, -9999.0f);
    x->setFocus();
    panel->positionEdit(1)->setFocus();
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 1) << "leaving with the committed text makes no command";
}

TEST_F(ImagePanel, RotationTypedAndEnterCommitsAndResetRestoresTheDefaults)
{
    // Index 0 is the field for zRotate; index 1, used in the range test, sets yRotate.
    CMoNumberEdit* z = panel->rotationEdit(0);
    z->setFocus();
    z->selectAll();
    QTest::keyClicks(z, QStringLiteral("45"));
    QTest::keyClick(z, Qt::Key_Return);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(Base()->transform.zRotate, 45.0f);
    EXPECT_EQ(z->text(), QStringLiteral("45.0"));
    EXPECT_FALSE(panel->IsDefault());
    panel->OnReset();
    EXPECT_EQ(history.UndoCount(), 2);
    EXPECT_EQ(Base()->transform.zRotate, 0.0f);
    EXPECT_TRUE(panel->IsDefault());
    EXPECT_TRUE(panel->resetButton()->isHidden());
}

TEST_F(ImagePanel, ThreeUpArrowClicksMergeIntoOneUndoStep)
{
    CMoNumberEdit* z = panel->rotationEdit(0);
    z->setFocus();
    z->selectAll();
    QTest::keyClicks(z, QStringLiteral("10"));
    QTest::keyClick(z, Qt::Key_Return);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    // Each click adds 0.1, so 10.0 ends at 10.3. With the typed 10 as the first command, the
    // merged clicks bring the count to 2, and one undo goes back to 10.0, not 10.2.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(panel->rotationArrow(0, true), Qt::LeftButton);
    panelinput::settle();
    EXPECT_EQ(z->text(), QStringLiteral("10.3"));
    EXPECT_NEAR(Base()->transform.zRotate, 10.3f, 1e-4);
    EXPECT_EQ(history.UndoCount(), 2) << "the three steps are one undo step";
    history.Undo();
    EXPECT_NEAR(Base()->transform.zRotate, 10.0f, 1e-4);
}

TEST_F(ImagePanel, OutOfRangeTypingShowsTheRangeTipAndClamps)
{
    struct Row {
        CMoNumberEdit* edit;
        const char* typed;
        const char* tip;
    };
    const Row rows[] = {
        {panel->rotationEdit(1), "25000", "Please enter a number between -20000.0 and 20000.0"},
        {panel->positionEdit(1), "-12000", "Please enter a number between -9999 and 9999"},
    };
    for (const Row& r : rows) {
        r.edit->setFocus();
        r.edit->selectAll();
        QTest::keyClicks(r.edit, QString::fromLatin1(r.typed));
        EXPECT_EQ(tip->text(), QString::fromLatin1(r.tip));
        // This tip is the fixture's, while r.tip is the expected text. Waiting or shown both
        // count, so the check does not depend on a display delay.
        EXPECT_TRUE(tip->isPending() || tip->isVisible());
        r.edit->selectAll();
        QTest::keyClicks(r.edit, QStringLiteral("5"));
        EXPECT_FALSE(tip->isVisible()) << "a value in range hides it";
    }
    EXPECT_EQ(Base()->transform.yRotate, 5.0f);
}

TEST_F(ImagePanel, TheCropToolTitlesTheSizeBandCropAreaSize)
{
    EXPECT_EQ(panel->sizeTitle(), QStringLiteral("Media Dimension"));
    // One notification object serves both switches, so the new tool has to be read from toolKind,
    // which must be set before Notify.
    toolKind = 1;
    CObserverNotificationData tool(17);
    doc->Notify(&tool);
    EXPECT_EQ(panel->sizeTitle(), QStringLiteral("Crop Area Size"));
    toolKind = 0;
    doc->Notify(&tool);
    EXPECT_EQ(panel->sizeTitle(), QStringLiteral("Media Dimension"));
}

} // namespace
