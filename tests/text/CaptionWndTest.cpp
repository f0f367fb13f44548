/*
 * Drives the caption pane, its style popup and its editor through handlers, emitted signals and
 * simulated mouse events. The fixture puts a pane on a document, attaches it so that document
 * notifications reach it, starts editing a short caption and empties the command history. Pane and
 * popup work on the same caption options, which the tests read and write through style(); a
 * finished change also becomes a command, so tests can check both the value and the undo count.
 * The popup's mouse hook is state outside the pane and is reset after each test.
 */
#include "CaptionEditorFixture.h"
#include "SliderGround.h"

#include "commands/CaptionCommands.h"
#include "commands/CommandRunHelpers.h"
#include "text/CCaptionEditOptionDialog.h"
#include "text/CCaptionWnd.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/PopupMouseHook.h"

#include <QSignalBlocker>
#include <QSignalSpy>

namespace {

// The services handed to the pane read editArea and main through the fixture at the time of the
// call, so a test can change them after SetUp. resized collects the offsets the pane reports for a
// resize.
struct CaptionWindowFixture : CaptionEditorFixture {
    QWidget main;
    CCaptionWnd* pane = nullptr;
    int editArea = 200;
    std::vector<QPoint> resized;

    void SetUp() override
    {
        CaptionEditorFixture::SetUp();
        main.resize(1200, 1000);
        CCaptionWnd::Services services;
        services.editAreaHeight = [this] { return editArea; };
        services.mainWindow = [this] { return &main; };
        pane = new CCaptionWnd(f.doc, &main, services);
        pane->setGeometry(0, 300, 1000, 300);
        QObject::connect(pane, &CCaptionWnd::captionResized, [this](QPoint o) { resized.push_back(o); });
        f.doc->Attach(pane);
        main.show();
        EnablePopupMouseHook();
        caption->GetContent()->SetText(QStringLiteral("abc\r\n"));
        pane->Editor()->StartEdit(caption, true);
        // Emptied last, so that every test starts with an undo count of 0.
        CCommandHistory::Release();
    }
    void TearDown() override
    {
        // The pane leaves the document before the base tears the fixture down, so no later
        // notification can reach it.
        f.doc->Detach(pane);
        ResetPopupMouseHookForTesting();
        CaptionEditorFixture::TearDown();
    }
    template <typename T>
    T* lastCommand()
    {
        // Null when the latest command is of another type, which is how tests check the kind of
        // step made. The raw pointer is only good while the history keeps that command.
        return dynamic_cast<T*>(history().LastUndo().get());
    }
};

} // namespace

TEST_F(CaptionWindowFixture, SlidersPreviewLiveAndCommitOnceWithTheValueBeforeTheDrag)
{
    struct Case {
        const char* name;
        std::function<void(int, int)> send;
        std::function<int&()> field;
    };
    const Case cases[] = {
        {"opacity", [this](int v, int r) { pane->OnOpacity(v, r); }, [this]() -> int& { return style().opacity; }},
        {"size", [this](int v, int r) { pane->OnSize(v, r); }, [this]() -> int& { return style().fontSize; }},
    };
    for (const Case& c : cases) {
        CCommandHistory::Release();
        c.field() = 40;
        // The second argument is 0 while dragging and 1 on release.
        c.send(50, 0);
        c.send(60, 0);
        EXPECT_EQ(c.field(), 60) << c.name << ": live";
        EXPECT_EQ(history().UndoCount(), 0) << c.name << ": no step while dragging";
        c.send(60, 1);
        ASSERT_EQ(history().UndoCount(), 1) << c.name;
        // Several live values came before the release, yet the step has to hold 40, the value from
        // before the first of them, and not 50 or 60.
        history().Undo();
        EXPECT_EQ(c.field(), 40) << c.name << ": undo gives the value before the drag";
        history().Redo();
        EXPECT_EQ(c.field(), 60) << c.name;

        c.send(70, 0);
        // The drag began at 60 and ends at 60, so the passing 70 leaves no trace in the history.
        c.send(60, 1);
        EXPECT_EQ(history().UndoCount(), 1) << c.name << ": back where it began, no step";
        c.send(60, 1);
        EXPECT_EQ(history().UndoCount(), 1) << c.name << ": released where it stands, no step";

        // The options change elsewhere (an undo, a load): the next step
        // starts from the value in force, not from the last release here.
        c.field() = 30;
        c.send(35, 0);
        c.send(36, 1);
        // Undo has to give 30; 60 would mean that the value of the last release was kept.
        history().Undo();
        EXPECT_EQ(c.field(), 30) << c.name;
    }
}

TEST_F(CaptionWindowFixture, ColoursFontAlignmentPositionAndStyles)
{
    CCaptionEditOptionDialog* popup = pane->StylePopup();
    style().textColor = 0x00FFFFFF;
    popup->selectedTextColor = 0x000000FF;
    // The popup holds the colour being picked. This call copies it into the options without making
    // a step.
    pane->OnColorChanging(true);
    EXPECT_EQ(style().textColor, 0x000000FFu);
    EXPECT_EQ(history().UndoCount(), 0);
    // The options already hold the new colour by now, so the old one is passed in for the command
    // to restore.
    pane->OnColorCommitted(true, 0x00FFFFFF);
    ASSERT_TRUE(lastCommand<CCommandEditCaptionTextColor>());
    EXPECT_EQ(lastCommand<CCommandEditCaptionTextColor>()->OldValue(), 0x00FFFFFFu);
    popup->selectedBackgroundColor = 0x00123456;
    pane->OnColorCommitted(false, 0);
    EXPECT_EQ(style().backgroundColor, 0x00123456u);
    ASSERT_TRUE(lastCommand<CCommandEditCaptionBkColor>());

    const QString before = style().fontName;
    pane->OnFontChosen(QStringLiteral("No Such Family 123"));
    EXPECT_EQ(style().fontName, before) << "not installed: the font stays";
    EXPECT_EQ(history().UndoCount(), 3) << "the step is made all the same";

    pane->OnAlignment(3);
    EXPECT_EQ(style().alignmentPreset, 3);
    ASSERT_TRUE(lastCommand<CCommandEditCaptionAlignment>());
    pane->OnPosition(2);
    EXPECT_EQ(style().position, 2);
    ASSERT_TRUE(lastCommand<CCommandEditCaptionPosition>());
    history().Undo();
    EXPECT_EQ(style().position, 0);

    // Bold from the popup reaches the selected characters as one step.
    pane->Editor()->Caption()->SelectRange(1, 1, 1, 3, 1);
    pane->OnStyleToggled(1, 0);
    EXPECT_EQ(pane->Editor()->Caption()->Paragraphs()[0]->CharacterAt(0)->bold, 1);
    EXPECT_EQ(pane->Editor()->Caption()->Paragraphs()[0]->CharacterAt(2)->bold, 0);
    ASSERT_TRUE(lastCommand<CCommandEditCharacterInfo>());
}

TEST_F(CaptionWindowFixture, BoldWithNothingSelectedIsTheWholeCaptionsAndOneUndoableStep)
{
    // The slash separates two paragraphs of five letters each, and the caret stands in the second
    // one after its last letter.
    start(QStringLiteral("Hello/world"), {2, 6});
    CCaptionInfo& c = *pane->Editor()->Caption();
    ASSERT_FALSE(c.HasSelection());
    auto boldCount = [this] {
        int n = 0;
        for (const ParagraphPtr& p : pane->Editor()->Caption()->Paragraphs())
            for (const CharacterPtr& ch : p->Characters())
                n += ch->bold;
        return n;
    };
    const int steps = history().UndoCount();
    pane->OnStyleToggled(1, 0);
    EXPECT_EQ(boldCount(), 10) << "every character of both paragraphs";
    EXPECT_FALSE(c.HasSelection()) << "nothing is left selected";
    EXPECT_EQ(history().UndoCount(), steps + 1);
    // What is typed next is bold too, and the popup shows Bold when it opens.
    type(QStringLiteral("!"));
    const ParagraphPtr second = pane->Editor()->Caption()->Paragraphs()[1];
    ASSERT_EQ(second->Count(), 6);
    EXPECT_EQ(second->CharacterAt(5)->text, QStringLiteral("!"));
    EXPECT_EQ(second->CharacterAt(5)->bold, 1);
    pane->ShowStylePopup();
    EXPECT_EQ(pane->StylePopup()->boldChecked, 1);
    pane->CloseStylePopup();
    // Undone (the typing, then the style), the text is regular again.
    history().Undo();
    history().Undo();
    EXPECT_EQ(boldCount(), 0);
    // An empty caption takes the style for what is typed.
    start(QString());
    pane->OnStyleToggled(1, 0);
    type(QStringLiteral("ab"));
    EXPECT_EQ(boldCount(), 2);
}

TEST_F(CaptionWindowFixture, PopupReportsOnlyChanges)
{
    CCaptionEditOptionDialog* popup = pane->StylePopup();
    style().alignmentPreset = 2;
    // The popup compares a click with what it loaded, so the preset has to be reloaded before the
    // clicks.
    popup->ReloadFromOptions();
    QSignalSpy alignment(popup, &CCaptionEditOptionDialog::alignmentChosen);
    QSignalSpy styles(popup, &CCaptionEditOptionDialog::styleToggled);
    QSignalSpy fonts(popup, &CCaptionEditOptionDialog::fontChosen);
    QSignalSpy opacity(popup, &CCaptionEditOptionDialog::opacityChanged);
    QSignalSpy size(popup, &CCaptionEditOptionDialog::sizeChanged);

    emit popup->AlignmentButton(2)->clicked(2118);
    EXPECT_EQ(alignment.count(), 0) << "the preset in force";
    emit popup->AlignmentButton(3)->clicked(2119);
    ASSERT_EQ(alignment.count(), 1);
    EXPECT_EQ(alignment[0][0].toInt(), 3);
    EXPECT_TRUE(popup->AlignmentButton(3)->GetCheck());
    EXPECT_FALSE(popup->AlignmentButton(2)->GetCheck());

    emit popup->StyleButton(0)->clicked(2113);
    emit popup->StyleButton(0)->clicked(2113);
    ASSERT_EQ(styles.count(), 2);
    EXPECT_EQ(styles[0][0].toInt(), 1);
    EXPECT_EQ(styles[1][0].toInt(), 0);
    EXPECT_EQ(styles[1][1].toInt(), 0);

    CMoGroupComboBox* list = popup->FontList();
    ASSERT_GT(list->count(), 1);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    // Ordinal order of the UTF-16 units, so "Nimbus" comes before "cmex10".
    QStringList sorted = items;
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(items, sorted) << "the font list is sorted";

    popup->selectedFontName = QStringLiteral("DejaVu Sans");
    list->addItem(QStringLiteral("@Vertical Face"));
    popup->OnFontSelected(list->count() - 1);
    ASSERT_EQ(fonts.count(), 1);
    EXPECT_EQ(fonts[0][0].toString(), "Vertical Face") << "the at sign dropped";
    // Families are compared without regard to case, so choosing the same one again is not a
    // change.
    popup->selectedFontName = QStringLiteral("dejavu sans");
    popup->OnFontSelected(list->findText(QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(fonts.count(), 1) << "the family in use, in other letters";

    style().fontName = QStringLiteral("Not In The List");
    popup->ReloadFromOptions();
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(popup->selectedFontName, list->itemText(0));
    EXPECT_EQ(fonts.count(), 1) << "taking the first item reports nothing";

    {
        // The blocker silences the slider while its value is set; the three reports counted below
        // then come only from the three direct calls.
        const QSignalBlocker quiet(popup->OpacitySlider());
        popup->OpacitySlider()->SetValueInt(30, false);
    }
    popup->OnSliderTracking(popup->OpacitySlider());
    popup->OnSliderTracking(popup->OpacitySlider());
    popup->OnSliderReleased(popup->OpacitySlider());
    ASSERT_EQ(opacity.count(), 3);
    EXPECT_EQ(opacity[0][1].toInt(), 0);
    // Tracking reports each time, even with the same value, and carries 0; the release carries 1.
    EXPECT_EQ(opacity[2][1].toInt(), 1);
    EXPECT_EQ(opacity[2][0].toInt(), 30);
    popup->OnSliderTracking(popup->SizeSlider());
    pane->Editor()->setFocus();
    popup->OnSliderReleased(popup->SizeSlider());
    ASSERT_EQ(size.count(), 1) << "no release report while the focus is elsewhere";
    EXPECT_EQ(size[0][1].toInt(), 0);

    // A real drag of the size slider: live values, then one release.
    pane->ShowStylePopup();
    size.clear();
    QWidget* track = popup->SizeSlider()->renderer();
    const QPoint from(track->width() / 3, track->height() / 2), to(track->width() / 2, track->height() / 2);
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(track, to);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(size.last()[1].toInt(), 1) << "the release commits";
    for (int i = 0; i + 1 < size.count(); ++i)
        EXPECT_EQ(size[i][1].toInt(), 0);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    pane->ShowStylePopup();
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(pane->IsStylePopupShown()) << "Enter in the font list leaves the popup open";
    popup->grab().toImage().save(artifact(QStringLiteral("caption-style-popup.png")));
}

TEST_F(CaptionWindowFixture, PressesOutsideCloseAndSaveTheOptions)
{
    pane->ShowStylePopup();
    ASSERT_TRUE(pane->IsStylePopupShown());
    // Opening the popup installs the hook with the pane as its target; presses are then passed to
    // the pane while the popup is open.
    EXPECT_TRUE(popupHookState().installed);
    EXPECT_EQ(popupHookState().target, pane);

    const QPoint inEditor = pane->Editor()->mapToGlobal(QPoint(10, 10));
    // False means the press is left alone: a press in the editor or in the popup itself does not
    // close it.
    EXPECT_FALSE(pane->OnPressWhilePopupOpen(inEditor));
    const QPoint inPopup = pane->StylePopup()->mapToGlobal(QPoint(5, 5));
    EXPECT_FALSE(pane->OnPressWhilePopupOpen(inPopup));
    EXPECT_TRUE(pane->IsStylePopupShown());

    style().fontSize = 99;
    const QPoint onCanvas = main.mapToGlobal(QPoint(500, 50));
    const QPoint at = onCanvas;
    // The message carries the address of a local point. That works because sendMessage returns the
    // handler's result, so the point is still alive while it is read.
    const std::intptr_t result = platform::sendMessage(pane, platform::msg::WM_POPUP_MOUSE_CLICK, 0x201,
                                                       reinterpret_cast<std::intptr_t>(&at));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(pane->IsStylePopupShown());
    EXPECT_FALSE(popupHookState().installed);
    // A new options object has to read the value from storage, so 99 shows that it was written and
    // not just held in memory.
    CCaptionOptions stored(QStringLiteral("Software/Test/CaptionEditor"));
    EXPECT_EQ(stored.fontSize, 99) << "closing saved the options";

    // Real presses reach the window through the application's hook.
    pane->ShowStylePopup();
    QTest::mouseClick(pane->Editor(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(pane->IsStylePopupShown()) << "a press in the editor leaves it open";
    QTest::mouseClick(&main, Qt::LeftButton, Qt::NoModifier, QPoint(1100, 50));
    EXPECT_FALSE(pane->IsStylePopupShown()) << "a press on the canvas closes it";

    // Starting the eyedropper closes it too.
    pane->ShowStylePopup();
    emit pane->StylePopup()->eyedropper(1);
    EXPECT_FALSE(pane->IsStylePopupShown());
}

TEST_F(CaptionWindowFixture, PopupPlacementsResizeLimitsAndWarning)
{
    // 400 pixels below the pane's bottom: the first place.
    pane->setGeometry(0, 300, 1000, 300);
    const QPoint origin = pane->mapToGlobal(QPoint(0, 0));
    // The main window is 1000 high and the pane ends at 600. The popup goes 10 pixels above that
    // edge, at 590, and 33 to the right.
    EXPECT_EQ(pane->StylePopupPlace(), QPoint(origin.x() + 33, origin.y() + 300 - 10));
    pane->setGeometry(0, 500, 1000, 300);
    const QPoint low = pane->mapToGlobal(QPoint(0, 0));
    // The pane now ends at 800 with 200 pixels left, so the second place is used: 60 to the right
    // and 35 above the edge, at 765.
    EXPECT_EQ(pane->StylePopupPlace(), QPoint(low.x() + 60, low.y() + 300 - 35)) << "near the bottom";

    pane->BeginResize();
    const QRect limit = pane->limitRect();
    const int bottom = pane->mapToGlobal(QPoint(0, pane->height())).y();
    // The pane's bottom stays put while its top is dragged, so limits are measured from the
    // bottom: 1000 - 200 - 174 allows a height of 626.
    EXPECT_EQ(bottom - limit.top(), main.height() - editArea - CCaptionWnd::kEditAreaMargin)
        << "the highest top: H - E - 174 high";
    // The limit rectangle holds the tracking strip whole. QRect::bottom() is the last row inside,
    // hence the + 1; taking off the strip's height gives its lowest top.
    EXPECT_EQ(bottom - (limit.bottom() + 1 - pane->trackingRect().height()), CCaptionWnd::kMinHeight)
        << "the lowest top: 193 high";
    QMouseEvent move(QEvent::MouseMove, QPointF(10, -400), pane->mapToGlobal(QPointF(10, -400)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    pane->EndResize();
    ASSERT_EQ(resized.size(), 1u);
    // The drag asks for 400 pixels up. The pane is 300 high and may grow to 626, so the reported
    // offset is -326.
    EXPECT_EQ(resized[0].y(), limit.top() - (pane->mapToGlobal(QPoint(0, 0)).y())) << "stopped at the limit";

    EXPECT_FALSE(pane->OverHeight());
    style().fontSize = 254;
    QString many;
    for (int i = 0; i < 12; ++i)
        many += QStringLiteral("line\r\n");
    caption->GetContent()->SetText(many);
    // Text and size were written directly, so the test asks for the new layout itself; the height
    // flag follows from it.
    pane->Editor()->Relayout();
    EXPECT_TRUE(pane->OverHeight());
    pane->grab().toImage().save(artifact(QStringLiteral("caption-window-overheight.png")));
    caption->GetContent()->SetText(QStringLiteral("x\r\n"));
    pane->Editor()->Relayout();
    EXPECT_FALSE(pane->OverHeight());
}

TEST_F(CaptionWindowFixture, CaptionNotificationsRelayoutTheEditor)
{
    // Index 2 is the c of abc, so its right edge tells how wide the text was laid out.
    const float before = caption->GetContent()->Paragraphs()[0]->CharacterAt(2)->layoutBox.right;
    style().fontSize = 32;
    // The option already holds the new size; the command gets the old and the new one, so that
    // undo can go back to 64.
    ASSERT_TRUE(RunEditCaptionFontSizeCommand(f.doc, 64, 32));
    const float after = caption->GetContent()->Paragraphs()[0]->CharacterAt(2)->layoutBox.right;
    EXPECT_LT(after, before * 0.75f) << "notification 2 laid the caption out at the new size";
    history().Undo();
    EXPECT_EQ(style().fontSize, 64);
    EXPECT_FLOAT_EQ(caption->GetContent()->Paragraphs()[0]->CharacterAt(2)->layoutBox.right, before);

    pane->hide();
    style().fontSize = 20;
    ASSERT_TRUE(RunEditCaptionFontSizeCommand(f.doc, 64, 20));
    // The command still succeeds at size 20, but the boxes keep the positions from size 64.
    EXPECT_FLOAT_EQ(caption->GetContent()->Paragraphs()[0]->CharacterAt(2)->layoutBox.right, before)
        << "a hidden pane does not follow";
}

// The popup's two sliders lie on the popup's own dark ground, not on the
// toolkit's light window colour.
TEST_F(CaptionWindowFixture, ThePopupsSlidersAreDrawnOnThePopupsGround)
{
    pane->ShowStylePopup();
    CCaptionEditOptionDialog* popup = pane->StylePopup();
    ASSERT_TRUE(popup->isVisible());
    const QImage shown = popup->grab().toImage();
    shown.save(artifact(QStringLiteral("caption-style-popup-sliders.png")));
    const QColor ground = platform::colorFromColorref(CColorScheme::CaptionEditPopupBack());
    for (CPixaltoFancySlider* slider : {popup->SizeSlider(), popup->OpacitySlider()}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        const SliderGround g = SliderGroundIn(shown, slider->geometry(), ground);
        ASSERT_GT(g.all, 0);
        // Multiplying avoids fractions: more than half the pixels must be ground and fewer than
        // one in twenty light. For 5000 pixels that is at least 2501 and at most 249.
        EXPECT_GT(g.ground * 2, g.all) << g.ground << " of " << g.all << " pixels on the popup's ground";
        EXPECT_LT(g.light * 20, g.all) << g.light << " light pixels";
    }
}
