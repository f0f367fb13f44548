/*
 * Drives the main frame of the editor through its commands, keys, posted messages and session
 * events, and checks the document, command history, dialogs and window state that result. A
 * fixture builds the frame, either in SetUp with a recording preview or inside the test, and the
 * test then calls RunCommand, triggers a QAction or feeds a key or message straight to a handler.
 * The enabled flags of the actions are a snapshot, so UpdateCommandStates has to run before one is
 * read or triggered. Modal dialogs block the command that opens them, so they are answered from a
 * poll set up beforehand. History, options, content packs, DPI and the producing flag outlive a
 * single frame, which is why tests put back what they change there.
 */
#include "FrameFixture.h"

#include "common/RunEventsUntil.h"

#include "app/CMontaroFrameLayout.h"
#include "commands/CCommandHistory.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "core/DualRegistryKey.h"
#include "document/CProject.h"
#include "dialogs/CHelpAboutDlg.h"
#include "dialogs/CInstalledPacksDlg.h"
#include "platform/Trace.h"
#include "dialogs/COptionDlg.h"
#include "document/DocumentQueries.h"
#include "library/CContentPackManager.h"
#include "model/ModelFixtures.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "pimage/Direct2DUtilities.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <tuple>
#include <thread>

namespace {

using F = CMontaroFrame;

// The preview the documents play through, recording what they ask.
struct RecordingPreview : IPreviewPlayback {
    int plays = 0, stops = 0, requests = 0;
    // The tests of composition building read this counter as the number of builds, so it counts
    // the calls and ignores what was requested.
    void QueuePlayRequest(PlayRequest) override { ++requests; }
    void SetPlayLength(double) override {}
    void Play() override { ++plays; }
    void Stop(bool, double) override { ++stops; }
};

// A frame with its panes over a document whose preview records.
class FrameCommands : public FrameTest {
protected:
    // The order matters: SDL picks its audio driver from the environment when audio starts, so the
    // variable is set before the base fixture and the frame exist. The dummy driver lets playback
    // run on a machine with no sound device. The preview goes into the services before makeFrame,
    // because the frame gets its services there.
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FrameTest::SetUp();
        DocumentServices services = CElementFactory::WithTrackReaders();
        services.preview = preview;
        makeFrame(services);
    }
    // Builds the panes and waits until the window is active, since widgets receive keyboard focus
    // only in an active window. Tests that leave this out run on a frame without panes, where the
    // canvas, library and timeline commands are disabled. A failed wait ends this helper and is
    // recorded as a failure of the test.
    void withPanes()
    {
        frame().CreatePanes();
        frame().resize(1280, 800);
        frame().show();
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    }
    CTDocument& doc() { return *frame().Document(); }
    // A clip of the type on the first track.
    std::shared_ptr<TestVideo> clip(double begin, double end, int type = ElementTypeCode::Video)
    {
        // The type code is changed once the clip is on the track, so the object stays a TestVideo
        // and only the type it reports differs. The clip bypasses the command history: adding one
        // leaves undo and save disabled.
        auto c = AddClip(frame().Document(), doc().GetTrack(1), begin, end);
        c->SetTypeCode(type);
        doc().ApplyDefaultDuration();
        return c;
    }
    bool enabled(int id)
    {
        // Refreshes the states first, because a QAction keeps the flag from the last update and
        // would otherwise answer for an earlier document state. An id without an action fails the
        // test and counts as disabled.
        frame().UpdateCommandStates();
        QAction* a = frame().Action(id);
        EXPECT_TRUE(a) << id;
        return a && a->isEnabled();
    }

    // Shared with the documents, so the test can read and reset the counters while the frame is
    // using the preview.
    std::shared_ptr<RecordingPreview> preview = std::make_shared<RecordingPreview>();
};

// Qt's own warnings while a frame is made.
QStringList g_warnings;
// Qt takes a plain function as message handler, which cannot capture anything, hence the list at
// namespace scope. Messages of other severities are dropped while this handler is installed.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// Leaves the making of the frame to the test body, so that something can be set up before it, such
// as the warning handler or the poll on a frame without the recording preview.
class FrameMenus : public FrameTest {};

} // namespace

TEST_F(FrameMenus, EveryEntryOfTheMenusIsACommandThatRuns)
{
    g_warnings.clear();
    // Installed around makeFrame alone and put back before the checks, so their output goes
    // through the usual handler. Qt warns about insertAction when it is handed a null action,
    // which is what a menu entry without a command would cause.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    makeFrame();
    qInstallMessageHandler(previous);
    for (const QString& warning : g_warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("insertAction"))) << warning.toStdString();

    // The caption bar's display-scale popup: scales, then the project
    // settings and the detach entry, each one the frame's command.
    auto* display = frame().findChild<QMenu*>(QStringLiteral("DisplaySettingsMenu"));
    ASSERT_TRUE(display);
    QList<QAction*> entries;
    for (QAction* a : display->actions())
        if (a && !a->isSeparator())
            entries << a;
    // With separators skipped, the nine entries are seven scales at 0 to 6, the project settings
    // at 7 and the detach entry at 8. The index 7 below depends on this order.
    ASSERT_EQ(entries.size(), 9);
    QAction* settings = entries[7];
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->data().toInt(), int(F::ID_DISPLAY_PROJECT_SETTINGS));
    EXPECT_FALSE(settings->text().isEmpty());
    int shown = 0;
    // Stands in for running the dialog: it counts the call and answers Cancel at once, so
    // triggering the entry does not wait for a user.
    frame().SetProjectSettingsRunner([&shown](CProjectSettingsDlg&) {
        ++shown;
        return int(dialogresult::IDCANCEL);
    });
    frame().UpdateCommandStates();
    EXPECT_TRUE(settings->isEnabled());
    settings->trigger();
    EXPECT_EQ(shown, 1);
}

TEST(FrameCommandTable, EveryCommandHasOneRowWithAHandlerAndAnEnableRule)
{
    // The table checks itself and returns one text per fault, so a failure here prints them all
    // together.
    const QStringList faults = CMontaroFrame::CommandTableFaults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

// Every entry of the menu bar, its submenus and the display area's popup
// is one row of the table, and every row has its action.
TEST_F(FrameMenus, EveryMenuEntryIsOneRowOfTheTable)
{
    makeFrame();
    // A list rather than a set, so that count(id) also exposes an id with two rows. What the menus
    // show goes into a set, because one command may appear in more than one menu.
    const QList<int> ids = F::CommandIds();
    std::set<int> listed;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // An entry that opens a submenu carries no command of its own, so the walk goes down
            // into it and checks its children instead.
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const int id = a->data().toInt();
            if (id >= F::kFirstRecentProjectId && id <= F::kFirstRecentProjectId + F::kMaxRecentEntries)
                continue; // the recent projects are the files, not the table
            EXPECT_EQ(ids.count(id), 1) << id << " " << a->text().toStdString();
            // Compares the objects and not just the ids: the menu has to hold the very action that
            // UpdateCommandStates changes, or its entry would keep a stale state.
            EXPECT_EQ(frame().Action(id), a) << id;
            listed.insert(id);
        }
    };
    for (QAction* top : frame().MenuBar()->actions())
        if (top->menu())
            walk(top->menu());
    auto* display = frame().findChild<QMenu*>(QStringLiteral("DisplaySettingsMenu"));
    ASSERT_TRUE(display);
    walk(display);
    // Some seventy entries, among them the first and last of each menu.
    EXPECT_GT(listed.size(), 70u);
    for (int id : {F::ID_NEW_PROJECT, F::ID_EXIT, F::ID_UNDO, F::ID_REMOVE_ALL_CAPTIONS, F::ID_OPTIONS,
                   F::ID_SNAPSHOT, F::ID_SHOW_CONTENT_PANE, F::ID_PROPERTIES_PANE, F::ID_HELP_CONTENTS, F::ID_ABOUT,
                   F::ID_DISPLAY_PROJECT_SETTINGS})
        EXPECT_TRUE(listed.count(id)) << id;
    // The opposite direction: a row that no menu shows still needs an action, because enabled()
    // and the tests look actions up by id.
    for (int id : ids)
        EXPECT_TRUE(frame().Action(id)) << id;
}

TEST_F(FrameMenus, AboutListsTheInstalledContentPacksSorted)
{
    makeFrame();
    CContentPackManager& packs = CContentPackManager::Instance();
    // Added in the reverse of the expected order, Zebra before Apple, so the result can only match
    // if the dialog sorts by title and not by id or by order of installation.
    for (const auto& [id, title, version] : {std::tuple{31, "Zebra Titles", "2.0"}, std::tuple{32, "Apple Motion", "1.5"}}) {
        ContentPackInfo pack;
        pack.id = id;
        pack.title = QString::fromLatin1(title);
        pack.version = QString::fromLatin1(version);
        packs.AddInstalled(pack);
    }
    QStringList listed;
    bool asked = false, listSeen = false;
    // The About box, then its pack list, each answered once it is up.
    pollUntil(&frame(), [&] {
        // RunCommand blocks in the About box, so this poll works as a small state machine from
        // inside its event loop. It finds the About box and asks for the list, reads and closes
        // the list on a later round, then closes the About box and returns true to end the
        // polling.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* list = qobject_cast<CInstalledPacksDlg*>(modal)) {
            for (int row = 0; row < list->list()->count(); ++row)
                listed << list->list()->item(row)->text();
            listSeen = true;
            list->reject();
            return false;
        }
        auto* about = qobject_cast<CHelpAboutDlg*>(modal);
        if (!about)
            return false;
        if (!asked) {
            asked = true;
            // Queued, so that this callback returns before the second dialog opens. Called
            // directly, the list would run its own modal loop inside the poll that has to answer
            // it.
            QMetaObject::invokeMethod(about, [about] { about->ShowInstalledPacks(); }, Qt::QueuedConnection);
            return false;
        }
        // Between the request and the appearance of the list the About box is still the active
        // dialog. Without this test it would be closed before the list had been read.
        if (!listSeen)
            return false;
        about->reject();
        return true;
    });
    frame().RunCommand(F::ID_ABOUT);
    // The manager is a singleton, so the two packs would otherwise still be installed for the
    // tests that follow.
    packs.Reset();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Apple Motion - v1.5"), QStringLiteral("Zebra Titles - v2.0")}));
}

TEST_F(FrameCommands, SpaceStartsOnAQuickReleaseAndNeverAfterAHoldOrARepeat)
{
    withPanes();
    clip(0, 4);
    struct Case {
        const char* name;
        bool repeat, held;
        int plays;
    };
    // Playback starts at the release, not at the press. A repeat in between is not handled and
    // changes nothing, so it still gives one play. Once the hold timer has fired, the release no
    // longer starts playback.
    for (const Case& c : {Case{"quick press", false, false, 1}, Case{"key repeat", true, false, 1},
                          Case{"held a second", false, true, 0}}) {
        preview->plays = 0;
        EXPECT_TRUE(frame().HandleKeyDown(Qt::Key_Space, {}, false)) << c.name;
        EXPECT_TRUE(frame().SpaceHoldTimer().isActive()) << c.name;
        if (c.repeat) {
            EXPECT_FALSE(frame().HandleKeyDown(Qt::Key_Space, {}, true)) << c.name;
        }
        // Calls the timer's handler directly, which gives the state after a long press without
        // waiting for it.
        if (c.held)
            frame().OnSpaceHoldTimer();
        frame().HandleKeyUp(Qt::Key_Space, {}, false);
        EXPECT_EQ(preview->plays, c.plays) << c.name;
    }
}

TEST_F(FrameCommands, SpaceOverAnEmptyTimelineIsLeftToTheWindows)
{
    withPanes();
    // With no clip on the timeline both the press and the release report unhandled, so the key
    // stays available to the focused window.
    EXPECT_FALSE(frame().HandleKeyDown(Qt::Key_Space, {}, false));
    EXPECT_FALSE(frame().HandleKeyUp(Qt::Key_Space, {}, false));
    EXPECT_EQ(preview->plays, 0);
}

TEST_F(FrameCommands, CtrlArrowsNudgeOnlyOneSelectedVisualElement)
{
    withPanes();
    auto a = clip(0, 2);
    auto b = clip(2, 4);
    struct Case {
        int type;
        int selected; // 1: a, 2: a and b
        bool nudges;
    };
    // The first five rows vary the type with one clip selected. The last takes the video type,
    // which nudges in the first row, and selects both clips, so there the count alone stops it.
    // HandleKeyDown has to agree with CanNudgeSelection in each row, leaving the key unhandled
    // where no nudge is possible.
    for (const Case& c : {Case{ElementTypeCode::Video, 1, true}, Case{ElementTypeCode::Image, 1, true},
                          Case{ElementTypeCode::Caption, 1, false}, Case{ElementTypeCode::Audio, 1, false},
                          Case{ElementTypeCode::Overlay, 1, false}, Case{ElementTypeCode::Video, 2, false}}) {
        a->SetTypeCode(c.type);
        a->Select(1);
        b->Select(c.selected == 2);
        EXPECT_EQ(frame().CanNudgeSelection(), c.nudges) << c.type << " " << c.selected;
        EXPECT_EQ(frame().HandleKeyDown(Qt::Key_Left, Qt::ControlModifier, false), c.nudges) << c.type;
    }
}

TEST_F(FrameCommands, EditControlsKeepTheirKeysAndTextEditorsPassOnlyUndoAndRedo)
{
    withPanes();
    clip(0, 2);
    clip(2, 4);
    // The central widget is the parent of the three controls and deletes them with the frame. The
    // property set below is what marks the QTextEdit as a text editor to the frame; the other two
    // get no such mark.
    auto* line = new QLineEdit(frame().centralWidget());
    auto* button = new QPushButton(QStringLiteral("b"), frame().centralWidget());
    auto* editor = new QTextEdit(frame().centralWidget());
    editor->setProperty(F::kTextEditorProperty, true);
    for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(button), static_cast<QWidget*>(editor)})
        w->show();

    // Clears the selection, types Ctrl+A into the given widget and reports whether the document's
    // select all ran, which shows as both clips being selected.
    auto selectAllReaches = [&](QWidget* focus) {
        doc().Select(0);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        return DocumentQueries::GetSelectedElementCount(doc()) == 2;
    };
    // The central widget serves as the control case: it proves that the shortcut works here, so a
    // false result for the three controls means the key did not get past them.
    frame().centralWidget()->setFocus();
    EXPECT_TRUE(selectAllReaches(frame().centralWidget()));
    EXPECT_FALSE(selectAllReaches(line));
    EXPECT_FALSE(selectAllReaches(button));
    EXPECT_FALSE(selectAllReaches(editor));

    // Undo from the text editor reaches the history.
    edit();
    ASSERT_TRUE(CCommandHistory::GetInstance().CanUndo());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // False after a single undo, because the edit is the only step in the history. The redo below
    // puts it back, and the line edit check then relies on that one step still being there.
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo());
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(CCommandHistory::GetInstance().CanUndo());
    // A line edit with focus keeps even undo.
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(CCommandHistory::GetInstance().CanUndo());
}

TEST_F(FrameCommands, EnableRulesFollowTheDocument)
{
    auto a = clip(0, 2);
    auto b = clip(2, 4);
    // The clips were added without a command, so there is nothing to undo or save yet. The
    // playhead stands at the start, which disables the previous frame and leaves the next one
    // enabled.
    EXPECT_FALSE(enabled(F::ID_SAVE_PROJECT));
    EXPECT_FALSE(enabled(F::ID_UNDO));
    EXPECT_FALSE(enabled(F::ID_COPY));
    EXPECT_FALSE(enabled(F::ID_DESELECT_ALL));
    EXPECT_TRUE(enabled(F::ID_SELECT_ALL));
    EXPECT_FALSE(enabled(F::ID_PASTE));
    EXPECT_FALSE(enabled(F::ID_PREVIOUS_FRAME));
    EXPECT_TRUE(enabled(F::ID_NEXT_FRAME));

    b->Select(1);
    EXPECT_TRUE(enabled(F::ID_COPY));
    // The second clip is the last on the track, so there is media before it and none after.
    EXPECT_TRUE(enabled(F::ID_PRECEDING_MEDIA));
    EXPECT_FALSE(enabled(F::ID_SUCCEEDING_MEDIA));
    ASSERT_TRUE(frame().RunCommand(F::ID_PRECEDING_MEDIA));
    EXPECT_TRUE(a->IsSelected());
    // Select all is disabled once both clips are selected, so the command added the first clip to
    // the selection and kept the second.
    EXPECT_FALSE(enabled(F::ID_SELECT_ALL));

    edit();
    EXPECT_TRUE(enabled(F::ID_UNDO));
    EXPECT_TRUE(enabled(F::ID_SAVE_PROJECT));
    // Moves the playhead to 4.0, the end of the second clip, where no next frame is left. The
    // previous edit from there is the join of the two clips at 2.0.
    ASSERT_TRUE(frame().RunCommand(F::ID_PLAYHEAD_TO_END));
    EXPECT_FALSE(enabled(F::ID_NEXT_FRAME));
    EXPECT_TRUE(enabled(F::ID_PREVIOUS_EDIT));
    ASSERT_TRUE(frame().RunCommand(F::ID_PREVIOUS_EDIT));
    EXPECT_DOUBLE_EQ(doc().GetPlayheadItem()->time, 2.0);
}

// The enable rules in the states a session goes through, each state
// built on the one before it.
TEST_F(FrameCommands, EnableRulesFollowTheStateTheyRead)
{
    auto a = clip(0, 2);
    auto b = clip(2, 4);
    // Sets both markers directly. Equal times mean no range, which a later state uses to switch
    // the range off again.
    const auto range = [&](double left, double right) {
        doc().GetLeftMarker()->time = left;
        doc().GetRightMarker()->time = right;
    };
    struct Case {
        const char* state;
        std::function<void()> enter;
        std::vector<std::pair<int, bool>> enabled;
    };
    // The order of the rows is part of the test: the panes, markers, selection and clipboard set
    // by one row are still in force in the next. A new state therefore goes where its starting
    // point fits, and each row lists just the commands it says something about.
    const std::vector<Case> cases = {
        {"no panes, nothing selected", [] {},
         {{F::ID_CUT, false}, {F::ID_COPY, false}, {F::ID_SPLIT, false}, {F::ID_PASTE, false},
          {F::ID_PRODUCE, true}, {F::ID_PRODUCE_SELECTION, false}, {F::ID_SELECT_ALL, true},
          {F::ID_REMOVE_ALL_FROM_TIMELINE, true}, {F::ID_SNAPSHOT, false}, {F::ID_SHOW_CONTENT_PANE, false},
          {F::ID_LIBRARY_TAB_FIRST, false}, {F::ID_CANVAS_ZOOM_IN, false}, {F::ID_TIMELINE_FIT, false},
          {F::ID_DETACH_DISPLAY, false}, {F::ID_REATTACH_DISPLAY, false}, {F::ID_QUALITY_FULL, true},
          {F::ID_HELP_CONTENTS, true}, {F::ID_MUTE, true}}},
        {"panes", [&] { withPanes(); },
         {{F::ID_SHOW_CONTENT_PANE, true}, {F::ID_LIBRARY_TAB_LAST, true}, {F::ID_CANVAS_ZOOM_OUT, true},
          {F::ID_TIMELINE_FIT, true}, {F::ID_SNAPSHOT, true}, {F::ID_DETACH_DISPLAY, true},
          {F::ID_FULL_SCREEN, true}, {F::ID_PASTE, false}}},
        {"a range over both clips", [&] { range(0.5, 3.0); },
         {{F::ID_CUT, true}, {F::ID_COPY, true}, {F::ID_SPLIT, true}, {F::ID_RIPPLE_DELETE, true},
          {F::ID_PRODUCE_SELECTION, true}, {F::ID_DESELECT_ALL, false}}},
        // A range holding no clip still cuts (time), but copies nothing.
        {"a range past the clips", [&] { range(4.2, 4.8); },
         {{F::ID_CUT, true}, {F::ID_COPY, false}, {F::ID_DELETE, true}}},
        {"the second clip selected", [&] {
             // Collapses the range first, so that the commands below are enabled by the selected
             // clip and not by what is left of the range. Producing the selection goes off with
             // it, since it needs a range.
             range(0.5, 0.5);
             b->Select(1);
         },
         {{F::ID_COPY, true}, {F::ID_CUT, true}, {F::ID_PRODUCE_SELECTION, false}, {F::ID_PRECEDING_MEDIA, true},
          {F::ID_SUCCEEDING_MEDIA, false}, {F::ID_DESELECT_ALL, true}, {F::ID_SELECT_ALL, true}}},
        {"both selected and copied", [&] {
             // The second clip is still selected from the row before, so this makes both. The copy
             // fills the clipboard, which is what enables paste, and nothing is left before the
             // first clip.
             a->Select(1);
             ASSERT_TRUE(frame().RunCommand(F::ID_COPY));
         },
         {{F::ID_PASTE, true}, {F::ID_SELECT_ALL, false}, {F::ID_PRECEDING_MEDIA, false}}},
        {"the display detached", [&] { ASSERT_TRUE(frame().RunCommand(F::ID_DETACH_CANVAS)); },
         {{F::ID_REATTACH_DISPLAY, true}, {F::ID_DETACH_DISPLAY, false}, {F::ID_FULL_SCREEN, false},
          {F::ID_DETACH_CANVAS, true}}},
        {"attached again", [&] { ASSERT_TRUE(frame().RunCommand(F::ID_REATTACH_DISPLAY)); },
         {{F::ID_REATTACH_DISPLAY, false}, {F::ID_DETACH_DISPLAY, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.enter();
        for (const auto& [id, expected] : c.enabled)
            EXPECT_EQ(enabled(id), expected) << id;
    }
}

TEST_F(FrameCommands, CtrlSOnAnUnmodifiedProjectAndPastTheRecentListDoNothing)
{
    setRecentList({projects() + QStringLiteral("/a.vmpx")});
    frame().RefreshRecentProjects();
    EXPECT_FALSE(frame().RunCommand(F::ID_SAVE_PROJECT));
    EXPECT_TRUE(dialogs().saveCalls.empty());
    // The list holds one project, at kFirstRecentProjectId. The loop tries the first empty place
    // after it and the last id of the range; neither may open a dialog or report an error.
    for (int id : {F::kFirstRecentProjectId + 1, F::kFirstRecentProjectId + F::kMaxRecentEntries}) {
        frame().RunCommand(id);
        EXPECT_EQ(dialogs().openCalls, 0) << id;
        EXPECT_TRUE(dialogs().messages.empty()) << id;
    }
}

TEST_F(FrameCommands, ZoomChoicesStopAtTheEndsAndLeaveFitUpwards)
{
    auto p = current();
    struct Case {
        int fit, fitPercent, choice, command, expected;
    };
    // Choices: 1 10 %, 2 25 %, ..., 8 100 %, 12 200 %, 14 300 %.
    for (const Case& c : {Case{0, 0, 14, F::ID_CANVAS_ZOOM_IN, 14}, Case{0, 0, 1, F::ID_CANVAS_ZOOM_OUT, 1},
                          Case{1, 51, 8, F::ID_CANVAS_ZOOM_IN, FindScaleChoice(1).id}}) {
        p->fitFlag = c.fit;
        p->fitPercent = c.fitPercent;
        p->SetScaleChoice(FindScaleChoice(c.choice));
        // The canvas zoom commands are disabled without panes, so the panes have to exist before
        // the command runs.
        frame().CreatePanes();
        ASSERT_TRUE(frame().RunCommand(c.command));
        EXPECT_EQ(p->fitFlag, 0);
        if (c.fit) {
            EXPECT_GT(p->scaleChoice.percent, 51);
        } else {
            EXPECT_EQ(p->scaleChoice.id, c.expected);
        }
    }
}

TEST_F(FrameCommands, PlaybackQualityMarksTheProjectOnlyWhenItChanges)
{
    auto p = current();
    const int now = p->proxyChoice.id;
    // The quality commands are numbered in the order of the choices, so choice n is
    // ID_QUALITY_FULL - 1 + n: choice 1 is ID_QUALITY_FULL itself and choice 2 the id after it.
    // Choosing the current quality again must not mark the project as modified.
    ASSERT_TRUE(frame().RunCommand(F::ID_QUALITY_FULL - 1 + now));
    EXPECT_EQ(p->modified, 0);
    const int other = now == 1 ? 2 : 1;
    ASSERT_TRUE(frame().RunCommand(F::ID_QUALITY_FULL - 1 + other));
    EXPECT_EQ(p->modified, 1);
    EXPECT_EQ(p->proxyChoice.id, other);
    // The check marks follow the project only at an update, and the mark has to move from the old
    // choice to the new one.
    frame().UpdateCommandStates();
    EXPECT_TRUE(frame().Action(F::ID_QUALITY_FULL - 1 + other)->isChecked());
    EXPECT_FALSE(frame().Action(F::ID_QUALITY_FULL - 1 + now)->isChecked());
}

TEST_F(FrameCommands, TrackHeightsStepByFourUpToTheEnds)
{
    struct Case {
        int level, command, after;
    };
    // The level runs against the height: 0 is the tallest and 30 the lowest. Increasing from 2
    // would give -2 and stops at 0, decreasing from 28 would give 32 and stops at 30, and
    // increasing from 10 gives 6. The heights are then 205, 55 and 175.
    for (const Case& c : {Case{2, F::ID_INCREASE_TRACK_HEIGHTS, 0}, Case{28, F::ID_DECREASE_TRACK_HEIGHTS, 30},
                          Case{10, F::ID_INCREASE_TRACK_HEIGHTS, 6}}) {
        doc().SetTrackHeightFactor(c.level);
        ASSERT_TRUE(frame().RunCommand(c.command));
        EXPECT_EQ(doc().GetTrackHeightFactor(), c.after);
        EXPECT_EQ(doc().GetTrack(1)->GetHeight(), 5 * (30 - c.after) + 55);
    }
    // The commands stop at the ends, and the command that would go past an end is disabled there
    // while the other stays available.
    doc().SetTrackHeightFactor(0);
    EXPECT_FALSE(enabled(F::ID_INCREASE_TRACK_HEIGHTS));
    doc().SetTrackHeightFactor(30);
    EXPECT_FALSE(enabled(F::ID_DECREASE_TRACK_HEIGHTS));
    EXPECT_TRUE(enabled(F::ID_INCREASE_TRACK_HEIGHTS));
}

TEST_F(FrameCommands, TheMenuBarHoldsTheFiveMenus)
{
    // Every menu holds the File, Edit, Tools, View and Help titles.
    QStringList titles;
    for (QAction* a : frame().MenuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Tools", "&View", "&Help"}));
}

TEST_F(FrameCommands, AddCaptionPutsACaptionAtThePlayheadThroughTheLibrary)
{
    withPanes();
    doc().SetPlayheadTime(3.0);
    ASSERT_TRUE(enabled(F::ID_ADD_CAPTION));
    ASSERT_TRUE(frame().RunCommand(F::ID_ADD_CAPTION));
    ElementList captions;
    doc().CollectByType(captions, ElementTypeCode::Caption, false);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_DOUBLE_EQ(captions[0]->GetBeginTime(), 3.0);
    EXPECT_EQ(captions[0]->GetParent(), doc().GetTrack(1));
    // One undo has to take the caption away completely, so adding it may not leave several steps
    // in the history. The list is emptied before it is filled again, so a caption found earlier
    // cannot be mistaken for one still there.
    CCommandHistory::GetInstance().Undo();
    captions.clear();
    doc().CollectByType(captions, ElementTypeCode::Caption, false);
    EXPECT_TRUE(captions.empty()) << "one step";
}

TEST_F(FrameCommands, ProducingAnEmptyTimelineSaysSoAndOpensNoWizard)
{
    // The selection's produce needs a range.
    EXPECT_FALSE(enabled(F::ID_PRODUCE_SELECTION));
    // The command stays enabled on an empty timeline: it explains itself with a message instead of
    // being greyed out.
    ASSERT_TRUE(enabled(F::ID_PRODUCE));
    ASSERT_TRUE(frame().RunCommand(F::ID_PRODUCE));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages.front().text, QStringLiteral("There is no media on the Timeline that can be produced."));
    EXPECT_FALSE(F::IsProducing());

    // A selection whose only media lie on a disabled track: nothing goes
    // into the film either, though the timeline has media elsewhere.
    clip(5.0, 8.0);
    doc().AddChild(CTDocument::CreateTrack(frame().Document(), false));
    // With three children the added track is at index 2, after the first track at 1. The range
    // from 1 to 3 covers just the clip on this disabled track, while the clip on the first track
    // lies at 5 to 8, outside it.
    ASSERT_EQ(doc().GetChildCount(), 3);
    AddClip(frame().Document(), doc().GetTrack(2), 1.0, 3.0);
    doc().GetTrack(2)->SetEnabled(0);
    doc().GetLeftMarker()->time = 1.0;
    doc().GetRightMarker()->time = 3.0;
    ASSERT_TRUE(enabled(F::ID_PRODUCE_SELECTION));
    // Were the wizard opened, it is closed again rather than wait for a user.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    ASSERT_TRUE(frame().RunCommand(F::ID_PRODUCE_SELECTION));
    // Lets the timer above fire here if no dialog's event loop has run it already, so it cannot
    // close a dialog opened later.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs().messages.size(), 2u) << "the wizard was opened";
    EXPECT_EQ(dialogs().messages.back().text, QStringLiteral("There is no media on the Timeline that can be produced."));
    EXPECT_FALSE(F::IsProducing());
}

TEST_F(FrameCommands, OnlyWebAddressesOpen)
{
    QList<QUrl> opened;
    // Replaces the desktop's opener, so no browser starts and the test sees exactly which
    // addresses got through.
    frame().SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    for (const char* refused : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.org/a",
                                "https://", "xterm -e sh"})
        EXPECT_FALSE(frame().OpenWebLink(QString::fromLatin1(refused))) << refused;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(frame().OpenWebLink(QStringLiteral("https://example.org/help")));
    EXPECT_TRUE(frame().OpenWebLink(QStringLiteral("http://example.org/")));
    // The help command adds the third address, after the two accepted links.
    ASSERT_TRUE(frame().RunCommand(F::ID_HELP_CONTENTS));
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.back().scheme(), QStringLiteral("https"));
}

TEST_F(FrameCommands, TheWindowComesBackWhenTheRecorderEndsHoweverItEnds)
{
    // A recorder that runs until the test lets it go, then exits with the
    // code it was given.
    const QString script = home.file(QStringLiteral("recorder.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script polls for the file named by its first argument and exits with the code in the
        // second. Creating that file is how the test ends the recorder at a moment of its
        // choosing.
        f.write("#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\nexit \"$2\"\n");
    }
    const QString stop = home.file(QStringLiteral("recorder-stop"));
    frame().show();
    enum class End { Closed, Failed, Killed };
    for (End end : {End::Closed, End::Failed, End::Killed}) {
        SCOPED_TRACE(int(end));
        // The file from the pass before would make the next recorder exit at once, before the
        // window could be seen minimised.
        QFile::remove(stop);
        // Starts out maximised, so the return can be checked for the earlier state: coming back as
        // a normal window would not be enough.
        frame().showMaximized();
        qint64 pid = 0;
        frame().SetRecorderStarter([&](const QString&) {
            const QString code = end == End::Failed ? QStringLiteral("3") : QStringLiteral("0");
            // The starter reports the process id, or 0 when the start failed. The id is also kept
            // in pid, which the kill below needs.
            return QProcess::startDetached(QStringLiteral("/bin/sh"), {script, stop, code}, QString(), &pid) ? pid
                                                                                                             : 0;
        });
        ASSERT_TRUE(frame().RunCommand(F::ID_NEW_RECORDING));
        ASSERT_GT(pid, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame().isMinimized());
        // A killed process leaves no exit code of its own, so this covers a recorder that ends
        // without finishing normally. In the other two cases creating the empty file is enough.
        if (end == End::Killed) {
            ::kill(pid_t(pid), SIGKILL);
        } else {
            QFile f(stop);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(RunEventsUntil([&] { return !frame().isMinimized(); }, 20000));
        EXPECT_TRUE(frame().isMaximized());
        EXPECT_TRUE(frame().isVisible());
    }
    // Neither the exit code 3 nor the kill may produce a message; the window simply comes back.
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(FrameCommands, NewRecordingMinimisesOnlyWhenTheRecorderStarted)
{
    // A recorder on PATH when none lies beside the program.
    const QString bin = home.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/velmora-recorder"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // A search of PATH accepts only executable files, and a newly written file is not one. The
    // script is never run, because the starter below replaces the launch.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old value, so that this folder is searched first.
    qputenv("PATH", bin.toUtf8() + ':' + path);

    frame().show();
    QStringList started;
    for (bool succeeds : {false, true}) {
        frame().showNormal();
        frame().SetRecorderStarter([&](const QString& program) {
            started << program;
            // This test's own process: a recorder that outlives the test.
            return succeeds ? QCoreApplication::applicationPid() : qint64(0);
        });
        // The command counts as handled in both passes. Whether the recorder started shows in the
        // window, which is minimised only for a nonzero process id, and in the single message for
        // the failure.
        EXPECT_EQ(frame().RunCommand(F::ID_NEW_RECORDING), true);
        EXPECT_EQ(frame().isMinimized(), succeeds);
    }
    // Restored before the assertion below, which could end the test and leave the changed PATH to
    // the others.
    qputenv("PATH", path);
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral("/velmora-recorder"))) << started[0].toStdString();
    ASSERT_EQ(dialogs().messages.size(), 1u); // the failure was told
}

TEST_F(FrameCommands, MessagesAreHandledByNumber)
{
    QCoreApplication::processEvents(); // what the frame posted itself at its start
    QSignalSpy modified(&frame(), &CMontaroFrame::projectModifiedPosted);
    QSignalSpy thumbnails(&frame(), &CMontaroFrame::thumbnailReady);
    platform::postMessage(&frame(), platform::msg::WM_PROJECT_MODIFIED, 0, 0);
    // The number goes in raw, and the first parameter has to arrive as the argument of
    // thumbnailReady. Both posts are delivered by the processEvents call that follows, not at
    // once.
    platform::postMessage(&frame(), 1269, 42, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(modified.size(), 1);
    EXPECT_FALSE(modified[0][0].toBool());
    ASSERT_EQ(thumbnails.size(), 1);
    EXPECT_EQ(thumbnails[0][0].toInt(), 42);

    // The menu buttons, the scale box, Properties and the disabled Save
    // picture do nothing in the dispatch.
    frame().show();
    for (int type : {5, 6, 7, 8, 9, 11, 16, 23}) {
        // These types are reported as handled although nothing happens, so the window stays as it
        // was and no message appears.
        EXPECT_TRUE(frame().HandleFrameMessage(1226, type, 0));
        EXPECT_TRUE(frame().isVisible()) << type;
        EXPECT_FALSE(frame().isMinimized()) << type;
    }
    EXPECT_TRUE(dialogs().messages.empty());

    // A second instance cannot raise the window during a produce.
    frame().hide();
    F::SetProducing(true);
    // While the producing flag is set this message leaves the hidden window hidden. The next one
    // clears the flag and shows the window again; since the flag is static, the test must not end
    // with it set.
    frame().HandleFrameMessage(1262, 0, 0);
    EXPECT_FALSE(frame().isVisible());
    frame().HandleFrameMessage(1325, 0, 0);
    EXPECT_FALSE(F::IsProducing());
    EXPECT_TRUE(frame().isVisible());
}

TEST_F(FrameCommands, ARestartAfterAPackUpgradeNeverDropsUnsavedWork)
{
    QSignalSpy restart(&frame(), &CMontaroFrame::restartRequested);
    frame().show();
    // Either parameter 0: nothing.
    frame().HandleFrameMessage(1404, 0, 1);
    frame().HandleFrameMessage(1404, 1, 0);
    EXPECT_TRUE(dialogs().messages.empty());

    // The save question cancelled: the editor stays open, no restart.
    edit();
    // The answers are used in order: OK to the restart message, then Cancel to the question about
    // saving. The cancel has to win over the OK given before it.
    dialogs().messageAnswers = {dialogresult::IDOK, dialogresult::IDCANCEL};
    frame().HandleFrameMessage(1404, 1, 1);
    EXPECT_EQ(dialogs().messages.size(), 2u);
    EXPECT_TRUE(frame().isVisible());
    EXPECT_FALSE(frame().RestartRequested());
    EXPECT_EQ(restart.size(), 0);
    EXPECT_EQ(current()->modified, 1);

    // Declined to save: the close goes on and the restart is asked.
    dialogs().messageAnswers = {dialogresult::IDOK, dialogresult::IDNO};
    // The edit is still unsaved after the cancelled attempt, so the question about saving comes up
    // again and this time is answered No.
    frame().HandleFrameMessage(1404, 1, 1);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(restart.size(), 1);
}

TEST_F(FrameCommands, TheSessionEndAsksToKeepTheSessionOnlyWithUnsavedWork)
{
    frame().show();
    // The answer comes first and the close is only queued, so the window disappears once the
    // events are processed.
    EXPECT_TRUE(frame().OnQueryEndSession());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame().isVisible()); // the queued close ran

    frame().show();
    edit();
    dialogs().messageAnswers = {dialogresult::IDCANCEL};
    // Unsaved work makes the answer false, and the close is queued all the same. That close asks
    // the one question counted below, and its Cancel keeps the window open.
    EXPECT_FALSE(frame().OnQueryEndSession());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs().messages.size(), 1u); // the close asked to save
    EXPECT_TRUE(frame().isVisible());
}

TEST_F(FrameCommands, PlacementOpensNormalAtItsPlaceOrMaximised)
{
    frame().CreatePanes();
    frame().showNormal();
    // Larger than the minimum frame size of 1024 by 768 at 96 DPI, so the minimum does not alter
    // it. The geometry is read back afterwards, so the comparison uses what the window really got.
    frame().setGeometry(120, 90, 1100, 820);
    const QRect normal = frame().geometry();
    struct Case {
        const char* name;
        std::function<void(CMontaroFrame&)> store;
        bool maximised;
    };
    const std::vector<Case> cases = {
        {"none stored", [](CMontaroFrame&) {}, true},
        {"normal", [](CMontaroFrame& f) { f.SavePlacement(); }, false},
        {"minimised", [](CMontaroFrame& f) {
             f.showMinimized();
             f.SavePlacement();
         }, false},
        {"maximised", [](CMontaroFrame& f) {
             f.showMaximized();
             f.SavePlacement();
         }, true},
    };
    for (const Case& c : cases) {
        {
            // Removes the stored placement before each case, or the first would find one from
            // outside and the others could pass on the value of the case before.
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, kProductSubKey);
            key.DeleteValue(QStringLiteral("ModeWndPos"));
            key.Close();
        }
        // The case before may have left the frame minimised or maximised, so each one starts again
        // from the same normal window.
        frame().showNormal();
        frame().setGeometry(normal);
        c.store(frame());
        // A second frame reads the placement back, as a new start of the program would. A
        // placement stored while minimised has to open as a normal window, and with nothing stored
        // the frame opens maximised.
        CMontaroFrame other(CElementFactory::WithTrackReaders());
        other.RestorePlacement();
        EXPECT_EQ(other.isMaximized(), c.maximised) << c.name;
        EXPECT_FALSE(other.isMinimized()) << c.name;
        if (!c.maximised) {
            EXPECT_EQ(other.geometry().topLeft(), normal.topLeft()) << c.name;
        }
    }
}

TEST(FrameLayout, SizesFollowTheDpiAndAreStoredAt96)
{
    TempHome home;
    struct Case {
        int dpi;
        QSize minimum;
        int editHeight, libraryWidth;
        unsigned storedHeight; // truncated back to 96 DPI
    };
    // Sizes are scaled by dpi/96 and truncated. At 120 DPI, 343 becomes 428.75 and so 428, and
    // going back 342.4 is stored as 342. At 144 DPI, 514.5 becomes 514 and is stored as 342. The
    // width 456 scales evenly to 570 and 684.
    for (const Case& c : {Case{96, {1024, 768}, 343, 456, 343}, Case{120, {1280, 960}, 428, 570, 342},
                          Case{144, {1536, 1152}, 514, 684, 342}}) {
        // Has to come before Load, which scales the sizes with the DPI in force.
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(CMontaroFrame::MinimumFrameSize(), c.minimum) << c.dpi;
        CWndLayoutManager layout;
        layout.Load();
        EXPECT_EQ(layout.editHeight, c.editHeight) << c.dpi;
        EXPECT_EQ(layout.libraryWidth, c.libraryWidth) << c.dpi;
        layout.Save();
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        EXPECT_EQ(key.QueryDword(QStringLiteral("EditWndHeight"), 0), c.storedHeight) << c.dpi;
        EXPECT_EQ(key.QueryDword(QStringLiteral("TabPageTitleWidth"), 0), 160u) << c.dpi;
        // Deleted so that the next pass starts from the defaults. With the 342 of the 120 DPI pass
        // still stored, 144 DPI would give 513 instead of 514.
        key.DeleteValue(QStringLiteral("EditWndHeight"));
        key.DeleteValue(QStringLiteral("TabPageTitleWidth"));
        key.Close();
    }
    // The DPI applies to the whole process, so it goes back to 96 for the tests that follow.
    CDpiHelper::SetDpiForTesting(96, 96);
}

TEST_F(FrameCommands, TimelineEditsRunThroughTheirActions)
{
    withPanes();
    auto a = clip(0, 2);
    auto b = clip(2, 4);
    auto count = [&] { return DocumentQueries::GetElementCount(doc()); };
    // Goes through the QAction, as a menu or shortcut does. Triggering a disabled action silently
    // does nothing, so the states are refreshed and the flag is asserted first; otherwise a wrong
    // enable rule would look like a failed edit.
    auto trigger = [&](int id) {
        frame().UpdateCommandStates();
        QAction* action = frame().Action(id);
        ASSERT_TRUE(action) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    };
    auto zoomFactor = [] {
        // The options are read under their group lock, which is released on return. The value -1
        // stands for a group that could not be had.
        COptionsGroupLock<CGenericOptions> generic(COptions::Instance()->GetGenericOptions());
        return generic.Get() ? generic.Get()->timelineZoomFactor : -1;
    };

    // Without a selection the selection's edits wait; the timeline's do not.
    for (int id : {F::ID_SPLIT, F::ID_DELETE, F::ID_RIPPLE_DELETE, F::ID_PASTE_PROPERTIES, F::ID_PASTE_FILTERS})
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : {F::ID_REMOVE_ALL_FROM_TIMELINE, F::ID_SNAPSHOT, F::ID_TIMELINE_ZOOM_IN, F::ID_TIMELINE_FIT})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(F::ID_REMOVE_ALL_CAPTIONS)); // no caption on the timeline

    // The timeline zooms step and come back.
    const int zoom = zoomFactor();
    trigger(F::ID_TIMELINE_ZOOM_IN);
    EXPECT_NE(zoomFactor(), zoom);
    trigger(F::ID_TIMELINE_ZOOM_OUT);
    EXPECT_EQ(zoomFactor(), zoom);

    // Split cuts the selected clip at the playhead: one undo step.
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // Cutting the clip from 0 to 2 at 1.0 leaves pieces at 0 to 1 and 1 to 2 beside the clip at 2
    // to 4, so the count is three.
    a->Select(1);
    doc().SetPlayheadTime(1.0);
    trigger(F::ID_SPLIT);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);

    // Ripple delete and delete take the selected clips off; a delete
    // leaves the place of the clip empty.
    doc().Select(0);
    // The selection is cleared before each deletion, because the split may leave its pieces
    // selected and they would be removed along with the intended clip.
    b->Select(1);
    trigger(F::ID_RIPPLE_DELETE);
    EXPECT_EQ(count(), 2);
    doc().Select(0);
    doc().GetTrack(1)->GetChild(0)->Select(1);
    trigger(F::ID_DELETE);
    ASSERT_EQ(count(), 1);
    // The piece from 0 to 1 was deleted and the remaining one still begins at 1.0, so the delete
    // did not close the gap.
    EXPECT_DOUBLE_EQ(doc().GetTrack(1)->GetChild(0)->GetBeginTime(), 1.0);

    trigger(F::ID_REMOVE_ALL_FROM_TIMELINE);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(enabled(F::ID_SNAPSHOT));
    EXPECT_FALSE(enabled(F::ID_REMOVE_ALL_FROM_TIMELINE));
}

TEST_F(FrameCommands, RemoveAllCaptionsLeavesTheClips)
{
    withPanes();
    clip(0, 2);
    clip(2, 4, ElementTypeCode::Caption);
    ASSERT_TRUE(enabled(F::ID_REMOVE_ALL_CAPTIONS));
    // The assertion above has refreshed the action, so the trigger acts on its current state.
    frame().Action(F::ID_REMOVE_ALL_CAPTIONS)->trigger();
    EXPECT_EQ(DocumentQueries::GetElementCount(doc()), 1);
    EXPECT_FALSE(enabled(F::ID_REMOVE_ALL_CAPTIONS));
}

// Options the user accepted but that cannot be written (the settings'
// folder is taken by a plain file, which stops root too): the user is told
// they last for this run only, and the log says why.
TEST_F(FrameTest, OptionsThatCannotBeSavedAreReportedWithTheReason)
{
    makeFrame();
    // Static, so that the sink's lambda can reach it without capturing; it is cleared because it
    // would keep the lines of an earlier run of this test.
    static QStringList traced;
    traced.clear();
    platform::setTraceSink([](const QString& line) { traced << line; });
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kerbo Systems");
    // The folder has to go first, since a file cannot be written under the name of an existing
    // directory.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(writeTestFile(folder, "not a folder"));
    const size_t before = dialogs().messages.size();
    bool accepted = false;
    pollUntil(&frame(), [&] {
        // The command blocks in the options dialog, so the poll presses OK from inside its event
        // loop. The accepted flag shows afterwards that the dialog really came up.
        auto* options = qobject_cast<COptionDlg*>(QApplication::activeModalWidget());
        if (!options)
            return false;
        options->OnOK();
        accepted = true;
        return true;
    });
    frame().RunCommand(F::ID_OPTIONS);
    // The sink and the blocking file are removed before the assertions, which could end the test
    // and leave later ones tracing into this list or unable to save settings.
    platform::setTraceSink(nullptr);
    QFile::remove(folder);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(dialogs().messages.size(), before + 1);
    EXPECT_EQ(dialogs().messages.back().text,
              QStringLiteral("The settings could not be saved. They apply until the editor is closed."));
    EXPECT_TRUE(traced.join(u'\n').contains(QStringLiteral("could not be saved: Cannot create the folder %1").arg(folder)))
        << traced.join(u'\n').toStdString();
}

// The render layer's "not supported" notice is the frame's to show: once
// per run, from whichever thread reports it, and only once there is a
// frame to show it.
TEST_F(FrameTest, TheRenderLayersUnsupportedNoticeIsShownOnceByTheFrame)
{
    // The report is made on another thread, which is joined so that it has finished. Processing
    // the events then lets a notice handed over to the main thread appear before the count is
    // checked.
    auto reportFromAWorker = [] {
        std::thread([] { pimage::ReportD2DError(gfx::E_NOINTERFACE, __FILE__, __LINE__, "test"); }).join();
        QCoreApplication::processEvents();
    };
    // This report must not use up the one notice of the run, or the report made after the frame
    // exists would show nothing.
    reportFromAWorker(); // no frame yet: traced only
    makeFrame();
    const size_t before = dialogs().messages.size();
    reportFromAWorker();
    ASSERT_EQ(dialogs().messages.size(), before + 1);
    EXPECT_EQ(dialogs().messages.back().text,
              QStringLiteral("A feature required by this application is not supported on this computer."));
    reportFromAWorker();
    EXPECT_EQ(dialogs().messages.size(), before + 1) << "shown once per run";
}

// An opened project's composition is built once: each build makes the
// canvas's layer stack of every clip and opens the preview's decoders.
TEST_F(FrameCommands, AnOpenedDocumentBuildsItsCompositionOnce)
{
    withPanes();
    clip(0, 4);
    clip(4, 8);
    // Reset after the panes and clips are in place, so that requests made while setting up are not
    // counted as builds of the opened document.
    preview->requests = 0;
    frame().OnDocumentOpened();
    EXPECT_EQ(preview->requests, 1);
}

// So is a project opened from its file, which first gives the new document
// the panes: a second build decodes the first picture again after it was
// shown, and the canvas goes without it meanwhile.
TEST_F(FrameCommands, AProjectOpenedFromItsFileBuildsItsCompositionOnce)
{
    withPanes();
    const QString path = Fixtures::Write(projects() + QStringLiteral("/opened.vmpx"), Fixtures::ProjectBytes());
    // Kept to prove that the open replaced the document; a count of one would mean little if the
    // old document had stayed in the frame.
    const DocumentPtr before = frame().Document();
    preview->requests = 0;
    ASSERT_TRUE(frame().OpenProjectPath(path));
    ASSERT_NE(frame().Document(), before);
    EXPECT_EQ(current()->fullPath, path);
    EXPECT_EQ(preview->requests, 1);
}
