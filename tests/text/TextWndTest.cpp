// The text pane on its own, in a host that records the messages the main
// window would get.
#include "TextFixture.h"

#include "text/CTextWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Puts a whole pane around the fixture's document and text, and points box at the pane's own
// editor so that Key and Type drive it. The skin is a member declared before host: it is loaded
// before SetUp creates the pane, and it is reset only after host has destroyed the pane.
struct TextPane : TextBoxFixture {
    SkinLoaded skin;
    MessageParent host;
    CTextWnd* pane = nullptr;

    void SetUp() override
    {
        TextBoxFixture::SetUp();
        host.resize(900, 320);
        pane = new CTextWnd(&host);
        // The 60 pixels above the pane leave room for the test that drags its top edge up by 30.
        pane->setGeometry(0, 60, 900, 260);
        host.show();
        pane->AttachDocument(doc);
        doc->Detach(&forwarder); // the pane forwards notification 6 itself
        // With the forwarder still connected, a content change would have a second route besides
        // the pane's.
        forwarder.box = nullptr;
        Show(QStringLiteral("Hello world"));
    }
    void TearDown() override
    {
        pane->AttachDocument(nullptr);
        // The base teardown detaches the forwarder, so it is attached again to restore the state
        // that code expects. Its box is null, so it ignores whatever arrives in between.
        doc->Attach(&forwarder);
        TextBoxFixture::TearDown();
    }
    // On the first call Bind still works on the fixture's own editor; box is switched to the
    // pane's editor afterwards. The pane then receives the new element through SetElement.
    void Show(const QString& content)
    {
        Bind(content);
        box = pane->Editor();
        pane->SetElement(text);
        Reset();
    }
    // The buttons post their clicks.
    void Click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        // Without this delivery the checks after a click would still see the state from before it.
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(TextPane, ControlsFollowTheCaretAndTheFontListHoldsWholeNames)
{
    EXPECT_EQ(pane->FontList()->count(), int(QFontDatabase::families().size()))
        << "every installed family is offered";
    const QStringList families = QFontDatabase::families();
    // Longer family names such as "DejaVu Sans Mono" begin with this one, so a lookup by prefix
    // could pick the wrong entry.
    ASSERT_TRUE(families.contains(QStringLiteral("DejaVu Sans")));

    style().SetFontNameRange({QStringLiteral("DejaVu Sans"), {{0, 4}}});
    style().SetFontColorRange({0x0000FF, {{0, 4}}});
    style().textBold = {{0, 4}};
    style().alignment = 2;
    // The caret is placed at 1 and the arrow key moves it to 2, inside the styled range 0 to 4.
    // The key press gives the pane a caret move to follow, as a user's would.
    box->Select(1, 1, 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(pane->FontList()->currentText(), "DejaVu Sans") << "the whole name, not a longer family";
    EXPECT_TRUE(pane->ButtonAt(CTextWnd::Bold)->GetCheck());
    EXPECT_FALSE(pane->ButtonAt(CTextWnd::Italic)->GetCheck());
    EXPECT_EQ(pane->ColorButton()->GetColor(), 0x0000FFu);
    EXPECT_EQ(pane->SizeSlider()->GetValueInt(), 100);
    EXPECT_TRUE(pane->ButtonAt(CTextWnd::Center)->GetCheck());
    EXPECT_FALSE(pane->ButtonAt(CTextWnd::Left)->GetCheck());

    // Now the caret goes from 9 to 10, in "world", where nothing is bold.
    box->Select(9, 9, 9);
    Key(Qt::Key_Right);
    EXPECT_FALSE(pane->ButtonAt(CTextWnd::Bold)->GetCheck());
    // The range 0 to 10 covers all eleven characters, so the missing family is found wherever the
    // caret stands.
    style().SetFontNameRange({QStringLiteral("No Such Family"), {{0, 10}}});
    Key(Qt::Key_Left);
    EXPECT_EQ(pane->FontList()->currentIndex(), -1) << "a family that is not installed selects nothing";
}

TEST_F(TextPane, ButtonsRestyleTheSelectionAndTheLayout)
{
    // The selection ends before position 5, while stored ranges include their last character;
    // "Hello" therefore comes back as 0 to 4.
    box->Select(0, 0, 5);
    Click(pane->ButtonAt(CTextWnd::Italic));
    EXPECT_EQ(style().textItalic, (TextRangeList{{0, 4}}));
    EXPECT_TRUE(pane->ButtonAt(CTextWnd::Italic)->GetCheck());
    Click(pane->ButtonAt(CTextWnd::Right));
    EXPECT_EQ(style().alignment, 1);
    Click(pane->ButtonAt(CTextWnd::Bottom));
    EXPECT_EQ(style().position, 2);
    Click(pane->ButtonAt(CTextWnd::Vertical));
    EXPECT_EQ(style().horizontal, 0);
    // Four edits have been made since Bind emptied the history: italic, right, bottom and
    // vertical. A second click on Vertical must leave the count at 4.
    const int steps = history.UndoCount();
    Click(pane->ButtonAt(CTextWnd::Vertical));
    EXPECT_EQ(history.UndoCount(), steps) << "the direction in force is no edit";
    EXPECT_EQ(steps, 4);
    history.Undo();
    EXPECT_TRUE(pane->ButtonAt(CTextWnd::Horizontal)->GetCheck()) << "undo reaches the controls";

    // Undo of a content edit made in the box reloads it through the pane.
    box->Select(11, 11, 11);
    // Typing moves the caret from 11 to 12, and undo has to bring it back to 11 along with the old
    // content.
    Type(QStringLiteral("!"));
    history.Undo();
    EXPECT_EQ(box->CaretIndex(), 11);
    EXPECT_TRUE(pane->EffectsButton()->isVisible());
    EXPECT_TRUE(pane->SaveButton()->isVisible());

    QImage picture(pane->size(), QImage::Format_ARGB32);
    pane->render(&picture);
    EXPECT_TRUE(picture.save(ArtifactFolder() + QStringLiteral("/text-pane.png")));
}

TEST_F(TextPane, ATallTextScrollsWithTheCaret)
{
    Show(QString());
    EXPECT_FALSE(pane->ScrollBar()->isVisible());
    // Ten lines are typed one key at a time, so the bar has to appear and the offset has to follow
    // during editing, not only on load.
    Type(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    ASSERT_TRUE(pane->ScrollBar()->isVisible()) << "the text is taller than the box";
    EXPECT_GT(box->ScrollOffset(), 0) << "the caret's line is in view";
    // QRect::right() is the last column inside the rectangle, so one more is the first column
    // beyond the box.
    EXPECT_EQ(box->geometry().right() + 1, pane->ScrollBar()->x()) << "the box ends where the bar begins";
    // The bar's signals are emitted directly, which tests the pane's response without depending on
    // the bar's own mouse handling.
    emit pane->ScrollBar()->scrolled(CXeScrollBarBase::SB_TOP, 0);
    EXPECT_EQ(box->ScrollOffset(), 0);
    emit pane->ScrollBar()->scrolled(CXeScrollBarBase::SB_LINEDOWN, 0);
    EXPECT_GT(box->ScrollOffset(), 0);
    // An angle delta of 240 is two wheel notches of 120, and positive means up. That must undo at
    // least the single line scrolled just before, and the offset must stop at 0.
    QWheelEvent up(QPointF(10, 10), pane->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &up);
    EXPECT_EQ(box->ScrollOffset(), 0) << "a wheel turn up scrolls to the top";
}

TEST_F(TextPane, TheEyedropperTurnsColourPickingOnAndOff)
{
    std::vector<int> modes;
    // The handler gets 1 when picking starts and 0 when it stops.
    pane->SetColorPickHandler([&](int mode) { modes.push_back(mode); });
    emit pane->ColorButton()->pickMode(true);
    emit pane->ColorButton()->pickMode(false);
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

TEST_F(TextPane, TheTopEdgeDragTellsTheHost)
{
    const QPoint grip = pane->gripRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, grip, pane->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pane, &press);
    ASSERT_TRUE(pane->isResizing());
    const QPoint up(grip.x(), grip.y() - 30);
    // A move names no changed button but reports the left one as held; the release reverses this.
    // A drag depends on these states being right.
    QMouseEvent move(QEvent::MouseMove, up, pane->mapToGlobal(up), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, up, pane->mapToGlobal(up), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(pane, &release);
    // The whole gesture of press, move and release gives the host exactly one message.
    EXPECT_EQ(host.count(WM_TEXTPANE_RESIZED), 1);
}

TEST_F(TextPane, TheSizeShownFollowsTheTextAfterPlayheadAndPictureChanges)
{
    box->Select(3, 3, 3);
    const int shown = pane->SizeSlider()->GetValueInt();
    // Each of these may change the style at the playhead; the pane asks
    // again once the posted refresh arrives, not before.
    int size = shown;
    namespace P = Notification::Payload;
    // The record is a copy because Notify takes a pointer to non-const data. Starting from 100,
    // the rounds set 107, 114, 121, 128 and 135, so a refresh missed in one round cannot pass for
    // the value of the next.
    for (CObserverNotificationData record :
         {Notification::make(P::FrameForwardSecond{}), Notification::make(P::PlayheadToEndSecond{}),
          Notification::make(P::ImagePropertyChanged{}), Notification::make(P::PreviewRefresh{}),
          Notification::make(P::ImagePropertyReset{})}) {
        SCOPED_TRACE(record.code);
        const int before = size;
        size += 7;
        style().SetFontSize(size);
        doc->Notify(&record);
        EXPECT_EQ(pane->SizeSlider()->GetValueInt(), before) << "posted, not at once";
        // Only events posted to the pane are delivered, so the new value must come from the pane's
        // own refresh.
        QCoreApplication::sendPostedEvents(pane);
        EXPECT_EQ(pane->SizeSlider()->GetValueInt(), size);
    }
    // A notification the size does not depend on asks nothing.
    style().SetFontSize(shown);
    Notification::send(*doc, P::TrackLockChanged{});
    QCoreApplication::sendPostedEvents(pane);
    EXPECT_EQ(pane->SizeSlider()->GetValueInt(), size);
}

} // namespace

// "Save as Custom" is written whole on a face as large as its button.
TEST_F(TextPane, TheSaveButtonShowsItsWholeCaption)
{
    CRoundButton* save = pane->SaveButton();
    ASSERT_TRUE(save->isVisible());
    const SkinStrip face = CSkinResources::TextEditSave()->strip();
    // The face may fall short of the button by at most 2 pixels in each direction.
    EXPECT_GE(face.frameWidth(), save->width() - 2);
    EXPECT_GE(face.frameHeight(), save->height() - 2);
    QFont font(CSkinResources::TahomaFace());
    font.setPixelSize(14);
    // The caption is measured at 14 pixels in the skin's font and has to be narrower than the
    // face, or it would be cut off.
    EXPECT_LT(QFontMetrics(font).horizontalAdvance(QStringLiteral("Save as Custom")), face.frameWidth());
}
