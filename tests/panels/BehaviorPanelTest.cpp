// The behaviour panel: its three pages, every pick as one command through
// the history, live speed and loop edits, and the page that comes forward.
#include "PanelFixture.h"

#include "document/DocumentNotifications.h"
#include "model/CBehaviorPresetManager.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "panels/CPropertyBehaviorWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CSubMenuButton.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// These ids must match the presets that SetUp writes. In those files type 0 is an in behaviour, 1
// a during and 2 an out.
constexpr int kIn = 301, kOtherIn = 302, kDuring = 311, kOut = 321;

// Runs the panel against presets that it writes itself, so that ids, captions and speeds are
// known. The preset manager is a single shared instance, which is why TearDown has to undo what
// SetUp loads.
struct BehaviorPanel : PanelFixture {
    CPropertyBehaviorWnd* panel = nullptr;
    QString folder;

    void SetUp() override
    {
        PanelFixture::SetUp();
        folder = CBehaviorPresetManager::GetBehaviorPresetFolder();
        // The values serve particular tests: a speed of 0.555 shows whether the slider rounds or
        // cuts, and the easing of 1 is where the movement test starts counting. IDS_FLY_IN has no
        // caption to be found, so the default caption must appear.
        WritePresets({{"in", R"({"id": 301, "type": 0, "duration": 1, "speed": 0.5, "easingfunc": 1,
                                 "default_caption": "Fly In", "caption_key": "IDS_FLY_IN"})"},
                      {"in2", R"({"id": 302, "type": 0, "duration": 1, "default_caption": "Fade In"})"},
                      {"during", R"({"id": 311, "type": 1, "duration": 2, "easingfunc": 1,
                                     "default_caption": "Pulse"})"},
                      {"out", R"({"id": 321, "type": 2, "duration": 1, "speed": 0.555, "easingfunc": 1,
                                  "default_caption": "Fly Out"})"}});
        // The style lists are filled from the manager, so this has to follow the loading in
        // WritePresets.
        pane->ReloadBehaviorStyleLists();
        panel = dynamic_cast<CPropertyBehaviorWnd*>(pane->FindPanel(PropertyTypeId::Behavior));
    }
    void TearDown() override
    {
        // The files go first and the manager loads again afterwards, so the test presets do not
        // stay in memory for tests that run later. The base fixture is taken down last.
        QDir(folder).removeRecursively();
        CBehaviorPresetManager::Instance().LoadAll();
        PanelFixture::TearDown();
    }
    // Files are added to those already in the folder, and the manager then loads the whole folder
    // again. The name serves only as the file name; the id comes from the text. A failed write
    // returns early, before that loading.
    void WritePresets(std::initializer_list<std::pair<const char*, const char*>> presets)
    {
        QDir().mkpath(folder);
        for (const auto& [name, text] : presets)
            ASSERT_TRUE(writeTestFile(folder + "/" + name + ".json", text));
        CBehaviorPresetManager::Instance().LoadAll();
    }
    // The element takes a behaviour of the presets' groups and is selected.
    BehaviorPropertyPtr Give(const ElementPtr& e, std::initializer_list<int> ids)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::Behavior, -1));
        // The preset's own type decides which part it fills, so the order of the ids does not
        // matter. An id the manager does not know is skipped without a message.
        for (int id : ids)
            if (BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id))
                b->SetBehavior(preset->type, preset);
        // The behaviour covers the whole element. The segments are worked out afterwards, since
        // they need both the parts and the times.
        b->SetTimes(e->GetBeginTime(), e->GetEndTime());
        b->UpdateSegments();
        e->GetController()->GetBehaviorController()->SetBehavior(b);
        // Selecting the element is left to the caller, so a test can still change the returned
        // behaviour before the panel loads it.
        return b;
    }
    // Reads what the controller holds now, which is null once the behaviour has been removed.
    // Tests call it again after each step, so they do not depend on an object that a command may
    // have exchanged.
    BehaviorPropertyPtr Placed(const ElementPtr& e) const
    {
        return e->GetController()->GetBehaviorController()->GetBehavior();
    }
    static void PickStyle(CPropertyBehaviorPage* page, int row)
    {
        // Setting the index in code does not emit activated, which Qt keeps for choices by the
        // user. The signal is therefore sent by hand, after the index, as the combo box would do.
        page->styleList()->setCurrentIndex(row);
        emit page->styleList()->activated(row);
        panelinput::settle();
    }
    static void PickMovement(CPropertyBehaviorPage* page, int command)
    {
        // The button's signal is sent directly, which skips opening the popup and finding the
        // entry in it.
        emit page->movementButton()->submenuCommand(command);
        panelinput::settle();
    }
    // The track of these sliders is centred in their height.
    static void Drag(CPixaltoFancySlider* s, int toX, bool release)
    {
        // The drag starts in the middle of the slider's width, whatever value it shows at that
        // moment.
        panelinput::drag(s, s->height() / 2, s->width() / 2, toX, release);
    }
};

TEST_F(BehaviorPanel, TheThirtyMovementsReachTheirEntriesOnEveryPage)
{
    ASSERT_TRUE(panel);
    const auto& entries = BehaviorMovementEntries();
    // 30 is three single entries plus three popups of nine curves. Entry 0 is Bounce, so entry 8
    // is the eighth curve of the first popup.
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries[8].english, QStringLiteral("Ease Both - Back"));
    EXPECT_EQ(entries[8].command, 34092);
    EXPECT_EQ(entries[8].easing, 25);
    Give(picture, {kIn, kDuring, kOut});
    SelectOnly(picture);
    Reset();
    std::vector<CPropertyBehaviorPage*> pages{panel->inPage(), panel->duringPage(), panel->outPage()};
    for (CPropertyBehaviorPage* page : pages) {
        SCOPED_TRACE(page->kind());
        // The menu: Bounce, three popups of nine curves, Linear, Spring.
        QMenu* top = page->movementButton()->popupMenu();
        ASSERT_TRUE(top);
        // The menu is flattened in the order it shows, popups included, so the comparison below
        // checks the order as well as the commands.
        std::vector<int> commands;
        for (QAction* a : top->actions()) {
            if (a->menu()) {
                ASSERT_EQ(a->menu()->actions().size(), 9);
                EXPECT_EQ(a->menu()->actions()[0]->text(), QStringLiteral("Sine"));
                for (QAction* c : a->menu()->actions())
                    commands.push_back(c->data().toInt());
            } else {
                commands.push_back(a->data().toInt());
            }
        }
        std::vector<int> expected;
        for (const auto& e : entries)
            expected.push_back(e.command);
        EXPECT_EQ(commands, expected);
        int steps = history.UndoCount();
        // The presets used here have easing 1, and each page edits its own part, so the count
        // starts from 1 again on every page.
        int easing = 1;
        for (const BehaviorMovementEntry& e : entries) {
            PickMovement(page, e.command);
            const BehaviorPropertyPtr b = Placed(picture);
            // The page's kind selects the part to look at: 0 in, 1 during, anything else out.
            const BehaviorDataPtr part = page->kind() == 0   ? b->GetInBehavior()
                                         : page->kind() == 1 ? b->GetDuringBehavior()
                                                             : b->GetOutBehavior();
            ASSERT_TRUE(part);
            EXPECT_EQ(part->easing, e.easing) << e.command;
            // A command is expected only when the easing really changes. The first pick adds none
            // if its entry has easing 1, as that is what the part already holds.
            if (e.easing != easing)
                ++steps;
            easing = e.easing;
            EXPECT_EQ(history.UndoCount(), steps) << "one command a pick, none for the movement shown";
            EXPECT_EQ(page->movementButton()->text(), e.english) << "the page reloads from the command";
        }
    }
    Picture(panel, QStringLiteral("panel-behavior"));
}

TEST_F(BehaviorPanel, StylePicksAreOneCommandAndNoneTakesThePartAway)
{
    Give(picture, {kIn, kDuring, kOut});
    SelectOnly(picture);
    Reset();
    CPropertyBehaviorInOutWnd* in = panel->inPage();
    // Id 0 stands for the (None) row, which comes before the presets.
    EXPECT_EQ(in->styleIds(), (std::vector<int>{0, kIn, kOtherIn}));
    EXPECT_EQ(in->styleList()->itemText(0), QStringLiteral("(None)"));
    EXPECT_EQ(in->styleList()->itemText(1), QStringLiteral("Fly In")) << "a caption key the file lacks";
    EXPECT_EQ(in->styleList()->currentIndex(), 1);
    // Row 1 is the style already shown, so picking it again must not fill the history.
    PickStyle(in, 1);
    EXPECT_EQ(history.UndoCount(), 0) << "the preset shown";
    PickStyle(in, 2);
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(Placed(picture)->GetInBehavior()->id, kOtherIn);
    EXPECT_EQ(panel->shownPage(), 0) << "only the in page changed";
    // Choosing (None) empties only the in part. The behaviour stays on the element, and the rows
    // that need a part are hidden.
    PickStyle(in, 0);
    ASSERT_EQ(history.UndoCount(), 2);
    EXPECT_FALSE(Placed(picture)->GetInBehavior());
    EXPECT_TRUE(in->movementButton()->isHidden()) << "only the style row without a part";
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Placed(picture)->GetInBehavior()->id, kOtherIn);
    EXPECT_EQ(in->styleList()->currentIndex(), 2) << "undo reloads the page";
    EXPECT_FALSE(in->movementButton()->isHidden());
}

TEST_F(BehaviorPanel, SpeedDragIsLiveAndTheReleaseRecordsFromTheSpeedBefore)
{
    Give(picture, {kIn, kOut});
    SelectOnly(picture);
    Reset();
    CPropertyBehaviorInOutWnd* out = panel->outPage();
    EXPECT_EQ(panel->shownPage(), 2) << "the out page changed last";
    EXPECT_EQ(panel->tabs()->CurrentId(), 2);
    EXPECT_EQ(out->speedSlider()->GetValueInt(), 55) << "0.555 shows cut to 55";
    // Remembered because speed and duration are separate values: the drag must move the first
    // without touching the second.
    const float durationBefore = Placed(picture)->GetOutBehavior()->duration;
    CPixaltoFancySlider* s = out->speedSlider();
    // The button stays down, so what follows is the state during the drag: the model has changed,
    // while the history and the document's modified mark have not.
    Drag(s, s->width() - 4, false);
    const float live = Placed(picture)->GetOutBehavior()->speed;
    EXPECT_GT(live, 0.56f) << "the speed moves live";
    EXPECT_FLOAT_EQ(Placed(picture)->GetOutBehavior()->duration, durationBefore) << "the duration stays";
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(s->width() - 4, s->height() / 2));
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    history.Undo();
    panelinput::settle();
    // Undo gives 0.55 and not the preset's 0.555: the speed before the drag is taken from the
    // slider, which showed 55.
    EXPECT_NEAR(Placed(picture)->GetOutBehavior()->speed, 0.55f, 1e-5) << "back to the speed before the drag";
    EXPECT_EQ(s->GetValueInt(), 55);

    // Released where it began: live, no command.
    const int start = s->GetValueInt();
    const int y = s->height() / 2;
    panelinput::mouse(s, QEvent::MouseButtonPress, QPoint(s->width() / 2, y));
    panelinput::mouse(s, QEvent::MouseMove, QPoint(s->width() - 4, y));
    // Walks back one pixel at a time until the slider shows its starting number again, since the
    // pixel that belongs to 55 depends on the slider's width.
    for (int x = s->width() - 4; x > 0 && s->GetValueInt() != start; --x)
        panelinput::mouse(s, QEvent::MouseMove, QPoint(x, y));
    ASSERT_EQ(s->GetValueInt(), start);
    panelinput::mouse(s, QEvent::MouseButtonRelease, QPoint(s->width() / 2, y));
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 0);
}

TEST_F(BehaviorPanel, LoopTimeTypedLeftEnteredAndSpunAndLoopForever)
{
    // The loop values are set on the model before the selection, so the panel loads them as its
    // starting point.
    BehaviorPropertyPtr b = Give(picture, {kDuring});
    b->loopTime = 1.0f;
    b->loopCount = 2;
    b->loopForever = 0;
    SelectOnly(picture);
    Reset();
    CPropertyBehaviorDuringWnd* during = panel->duringPage();
    EXPECT_EQ(panel->shownPage(), 1);
    CMoNumberEdit* edit = during->loopTimeEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("1.00"));
    EXPECT_EQ(during->loopsSlider()->GetValueInt(), 2);

    edit->setFocus();
    edit->selectAll();
    // 7 is above the limit of 5. The model takes 5 while the typing goes on, but the field is
    // rewritten as 5.00 only when the edit is left.
    QTest::keyClicks(edit, QStringLiteral("7"));
    panelinput::settle();
    EXPECT_FLOAT_EQ(Placed(picture)->loopTime, 5.0f) << "typing shows the clamped value live";
    EXPECT_EQ(history.UndoCount(), 0);
    // Moving the focus to another control is what ends the edit here and records the command.
    during->loopsSlider()->setFocus();
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1) << "leaving the edit is one command";
    EXPECT_EQ(edit->text(), QStringLiteral("5.00"));

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 2) << "Enter commits once";
    EXPECT_FLOAT_EQ(Placed(picture)->loopTime, 2.5f);
    // Enter has already recorded the value, so losing the focus must not record it a second time.
    during->loopsSlider()->setFocus();
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 2) << "and leaving afterwards adds nothing";

    // One click on the up arrow adds 0.01, from 2.50 to 2.51, and is a command of its own.
    QTest::mouseClick(during->spinArrow(true), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 3);
    EXPECT_NEAR(Placed(picture)->loopTime, 2.51f, 1e-5);
    EXPECT_EQ(edit->text(), QStringLiteral("2.51"));
    history.Undo();
    panelinput::settle();
    EXPECT_NEAR(Placed(picture)->loopTime, 2.5f, 1e-5);
    EXPECT_EQ(edit->text(), QStringLiteral("2.50")) << "undo reloads the page";

    // Loops: live while dragged, one command on release, none back where it began.
    CPixaltoFancySlider* loops = during->loopsSlider();
    // The count is 2 here because the spin was undone. The release brings it to 3, and the undone
    // command is no longer there to redo.
    Drag(loops, loops->width() - 4, false);
    EXPECT_GT(Placed(picture)->loopCount, 2) << "live";
    EXPECT_EQ(history.UndoCount(), 2);
    panelinput::mouse(loops, QEvent::MouseButtonRelease, QPoint(loops->width() - 4, loops->height() / 2));
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 3);
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Placed(picture)->loopCount, 2);
    EXPECT_EQ(loops->GetValueInt(), 2);

    // Loop forever: the loops row dims and one command changes only it.
    QTest::mouseClick(during->loopForeverBox(), Qt::LeftButton);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 3);
    EXPECT_EQ(Placed(picture)->loopForever, 1);
    // The loop count survives although its slider is disabled, so turning loop forever off brings
    // the old number back.
    EXPECT_EQ(Placed(picture)->loopCount, 2);
    EXPECT_NEAR(Placed(picture)->loopTime, 2.5f, 1e-5);
    EXPECT_FALSE(during->loopsSlider()->isEnabled());
    history.Undo();
    panelinput::settle();
    EXPECT_EQ(Placed(picture)->loopForever, 0);
    EXPECT_TRUE(during->loopsSlider()->isEnabled());
}

TEST_F(BehaviorPanel, SpinAtTheTopMakesNoCommandAndAPartlessDuringShowsOnlyItsStyle)
{
    BehaviorPropertyPtr b = Give(picture, {kDuring});
    // 5 is the upper limit, so the up arrow has nothing to add and must not leave an empty
    // command.
    b->loopTime = 5.0f;
    SelectOnly(picture);
    Reset();
    QTest::mouseClick(panel->duringPage()->spinArrow(true), Qt::LeftButton);
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 0);

    // This element has only an in part. Its during page must fall back to the style row, even
    // though the page showed a complete part just before.
    ElementPtr other = PlaceImage(doc, track, 20, 30);
    Give(other, {kIn});
    SelectOnly(other);
    CPropertyBehaviorDuringWnd* during = panel->duringPage();
    EXPECT_EQ(during->styleList()->currentText(), QStringLiteral("(None)"));
    EXPECT_TRUE(during->loopTimeEdit()->isHidden());
    EXPECT_FALSE(during->styleList()->isHidden());
}

TEST_F(BehaviorPanel, ReselectingKeepsTheChosenPageAndCloseRemovesEveryBehaviour)
{
    Give(picture, {kIn, kDuring, kOut});
    ElementPtr other = PlaceImage(doc, track, 20, 30);
    Give(other, {kIn});
    SelectOnly(picture);
    ASSERT_EQ(panel->shownPage(), 2);
    // The user brings the During page forward with its tab.
    QTest::mouseClick(panel->tabs(), Qt::LeftButton, Qt::NoModifier, panel->tabs()->Buttons()[1].rect.center());
    panelinput::settle();
    ASSERT_EQ(panel->shownPage(), 1);
    // Selecting the same element again must not bring the out page forward, or the page the user
    // chose would be lost.
    SelectOnly(picture);
    EXPECT_EQ(panel->shownPage(), 1) << "the same behaviour again changes no page";
    EXPECT_EQ(panel->GetTitle(), QStringLiteral("Behavior"));

    // Both elements are marked by hand and announced together, because SelectOnly handles a single
    // element.
    other->Select(1);
    picture->Select(1);
    doc->NotifySelectedPropertiesChanged(0);
    Reset();
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    panelinput::settle();
    EXPECT_FALSE(Placed(picture));
    EXPECT_FALSE(Placed(other));
    // The number of entries is not fixed here. What counts is that a single undo gives both
    // elements their behaviour back.
    ASSERT_GE(history.UndoCount(), 1);
    history.Undo();
    EXPECT_TRUE(Placed(picture));
    EXPECT_TRUE(Placed(other));
}

TEST_F(BehaviorPanel, LoopsReleasedWhereTheyStoodTellTheUpdateWithoutItsPropertyRecord)
{
    BehaviorPropertyPtr b = Give(picture, {kDuring});
    b->loopCount = 2;
    b->loopForever = 0; // the loops slider is off while the behavior loops forever
    SelectOnly(picture);
    CPixaltoFancySlider* loops = panel->duringPage()->loopsSlider();
    const QPoint end(loops->width() - 4, loops->height() / 2);
    // The first drag changes the count from 2 to the value at the right end, so its release
    // records a command.
    Drag(loops, end.x(), false);
    panelinput::mouse(loops, QEvent::MouseButtonRelease, end);
    panelinput::settle();
    ASSERT_EQ(history.UndoCount(), 1);
    // The command tells the update and names the behavior it changed.
    EXPECT_NE(recorder.Find(Notification::BehaviorPropertiesChanged), nullptr);
    // The record points to the same object that Give returned, so the edit changed the behaviour
    // in place.
    EXPECT_EQ(recorder.Find(Notification::BehaviorPropertiesChanged)->element, b.get());

    // Cleared so that the searches below can find only what the second drag sends.
    recorder.Clear();
    // The press in the middle moves the value away, and the drag brings it back to the right end
    // where it already stood. Start and finish are equal, so only the update and the redraw are
    // told.
    Drag(loops, end.x(), false);
    panelinput::mouse(loops, QEvent::MouseButtonRelease, end);
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 1) << "back where it stood: no command";
    ASSERT_NE(recorder.Find(Notification::BehaviorUpdated), nullptr);
    EXPECT_EQ(recorder.Find(Notification::BehaviorUpdated)->flag, 0);
    EXPECT_EQ(recorder.Find(Notification::BehaviorUpdated)->elements, ElementList{picture});
    EXPECT_NE(recorder.Find(Notification::Redraw), nullptr);
    EXPECT_EQ(recorder.Find(Notification::BehaviorPropertiesChanged), nullptr);
}

TEST_F(BehaviorPanel, AClipSpeedChangeReloadsTheRetimedLoopTime)
{
    BehaviorPropertyPtr b = Give(picture, {kDuring});
    b->loopTime = 1.0f;
    SelectOnly(picture);
    CMoNumberEdit* edit = panel->duringPage()->loopTimeEdit();
    ASSERT_EQ(edit->text(), QStringLiteral("1.00"));
    // A speed change retimes the behaviour; its record names the behaviour.
    b->loopTime = 0.5f;
    // The model was changed directly, without a command. The notification is the panel's only cue
    // to read the loop time again, and reloading must not add to the history.
    NotifyClipSpeedUpdated(*doc, picture.get());
    panelinput::settle();
    EXPECT_EQ(edit->text(), QStringLiteral("0.50"));
    EXPECT_EQ(history.UndoCount(), 0);
}

TEST_F(BehaviorPanel, NewPresetsReachTheStyleListsAndKeepThePosition)
{
    Give(picture, {kIn});
    SelectOnly(picture);
    CPropertyBehaviorInOutWnd* in = panel->inPage();
    ASSERT_EQ(in->styleList()->currentIndex(), 1);
    // The earlier files stay in the folder, so the in list now has (None) and three presets, four
    // ids in all.
    WritePresets({{"in0", R"({"id": 300, "type": 0, "duration": 1, "default_caption": "Drop In"})"}});
    pane->ReloadBehaviorStyleLists();
    EXPECT_EQ(in->styleIds().size(), 4u);
    // The list keeps its row number and not the preset's id, so row 1 may now carry another style
    // than the one the element has.
    EXPECT_EQ(in->styleList()->currentIndex(), 1) << "the same position, whatever stands there now";
}

} // namespace
