/*
 * Checks that the canvas pane can move from the main frame into a detached window or a full screen
 * window and back, and that the player toolbar, the menu texts and the zoom follow it. Commands
 * mostly go through the frame's RunCommand, and keys are sent to the preview inside the pane.
 * Detached and full screen exclude each other: while one holds, the command for the other is
 * disabled. The last test turns to the library pane, its tabs and its folding.
 */
#include "FrameFixture.h"

#include "app/CMontaroFramePanes.h"
#include "canvas/CCanvasWnd.h"
#include "canvas/CDetachCanvasWnd.h"
#include "canvas/CDetachToolbarWnd.h"
#include "commands/CCommandHistory.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPreviewProgress.h"
#include "document/CProject.h"
#include "library/CLibraryWnd.h"
#include "library/CTabPageItemBaseWnd.h"
#include "timeline/CEditWnd.h"
#include "uicontrols/CRoundButton.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

namespace {

using F = CMontaroFrame;

class DisplayArea : public ShownFrameTest {
protected:
    // Found before the pane leaves the frame.
    CCanvasWnd* pane()
    {
        // A test has to call pane() once before it detaches anything, since the lookup goes
        // through the frame. Later calls return the kept pointer; a failed lookup leaves null and
        // is tried again.
        if (!canvas_)
            canvas_ = dynamic_cast<CCanvasWnd*>(frame().Pane(QStringLiteral("PixaltoMoCanvas")));
        return canvas_;
    }
    CCanvasWnd* canvas_ = nullptr;
    CPlayerToolBarWnd* player()
    {
        auto* edit = frame().findChild<CEditWnd*>();
        // Null when the frame has no edit window; the tests use the result without a check, so
        // they need that window.
        return edit ? edit->PlayerToolbar() : nullptr;
    }
    // Under the build's test-artifacts/app.
    static void saveShot(QWidget* window, const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/app");
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + name);
    }
    bool enabled(int id)
    {
        // Refreshed first, because the action's flag may still show the state before the last
        // command.
        frame().UpdateCommandStates();
        return frame().Action(id)->isEnabled();
    }
};

} // namespace

TEST_F(DisplayArea, DetachAndAttachMoveThePaneAndKeepTheWindowsPlace)
{
    ASSERT_TRUE(pane());
    ASSERT_TRUE(frame().RunCommand(F::ID_DETACH_DISPLAY));
    CDetachCanvasWnd* wnd = frame().DetachedWindow();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(frame().IsDisplayDetached());
    EXPECT_EQ(pane()->window(), wnd);
    EXPECT_TRUE(wnd->isVisible());
    QWidget* placeholder = frame().Pane(QStringLiteral("PixaltoMoReattach"));
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    // The player toolbar offers Reattach, and full screen is the window's own.
    EXPECT_FALSE(player()->Button(CPlayerToolBarWnd::IdFullScreen)->IsEnabledState());
    // isVisibleTo asks whether the button would show if the toolbar did, so the answer does not
    // depend on the toolbar's own parents being visible.
    EXPECT_FALSE(player()->Button(CPlayerToolBarWnd::IdDetach)->isVisibleTo(player()));
    EXPECT_TRUE(player()->Button(CPlayerToolBarWnd::IdReattach)->isVisibleTo(player()));
    EXPECT_FALSE(enabled(F::ID_FULL_SCREEN)) << "F does nothing while the display area is detached";
    // A disabled command is also refused when run directly, and says so by returning false.
    EXPECT_FALSE(frame().RunCommand(F::ID_FULL_SCREEN));
    EXPECT_EQ(frame().Action(F::ID_DETACH_CANVAS)->text(), QStringLiteral("Reattach Display Area"));
    // The strip starts in step with the player toolbar.
    EXPECT_EQ(wnd->Toolbar()->Progress()->maximum(), player()->PositionSlider()->maximum());

    wnd->setGeometry(200, 150, 640, 480);
    // Read back instead of reusing the numbers just set, as the window system may have adjusted
    // them.
    const QRect placed = wnd->geometry();
    saveShot(wnd, QStringLiteral("detached-display.png"));
    // Closing the window takes the display area back.
    wnd->close();
    EXPECT_FALSE(frame().IsDisplayDetached());
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(pane()->window(), &frame());
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_TRUE(player()->Button(CPlayerToolBarWnd::IdFullScreen)->IsEnabledState());
    EXPECT_EQ(frame().Action(F::ID_DETACH_CANVAS)->text(), QStringLiteral("Detach Display Area"));

    // Detached again, the window comes back where it was.
    ASSERT_TRUE(frame().RunCommand(F::ID_DETACH_CANVAS));
    ASSERT_TRUE(frame().DetachedWindow());
    // The window is asked for again, so the test does not rely on the first window object being
    // used twice.
    EXPECT_EQ(frame().DetachedWindow()->geometry(), placed);
    // The same command that detached the pane three lines up now attaches it: it toggles on the
    // current state.
    ASSERT_TRUE(frame().RunCommand(F::ID_DETACH_CANVAS));
    EXPECT_FALSE(frame().IsDisplayDetached());
}

TEST_F(DisplayArea, KeysInTheDetachedWindowAreTheMainWindowsShortcuts)
{
    ASSERT_TRUE(pane());
    // Leaves exactly one step to undo, which is why CanUndo turns false after a single Ctrl+Z.
    edit();
    ASSERT_TRUE(CCommandHistory::GetInstance().CanUndo());
    ASSERT_TRUE(frame().RunCommand(F::ID_DETACH_DISPLAY));
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Sent to the preview inside the detached window, not to the frame, so the undo happens only
    // if the key is passed on to the main window's shortcuts.
    QCoreApplication::sendEvent(pane()->GetPreviewWnd(), &undo);
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo());
    // Puts the pane back before teardown, so it ends the test inside the frame.
    frame().AttachCanvas();
}

TEST_F(DisplayArea, FullScreenFitsTheProjectToTheMonitorAndGivesTheZoomBack)
{
    ASSERT_TRUE(pane());
    auto project = current();
    ASSERT_TRUE(project);
    project->canvasWidth = 1280;
    project->canvasHeight = 720;
    project->fitFlag = 0;
    project->SetScaleChoice(FindScaleChoice(8)); // 100%
    // A copy, because full screen overwrites the project's own scaleChoice.
    const ScaleChoice before = project->scaleChoice;

    ASSERT_TRUE(frame().RunCommand(F::ID_FULL_SCREEN));
    ASSERT_TRUE(frame().IsDisplayFullScreen());
    CFullScreenDetachCanvasWnd* wnd = frame().FullScreenWindow();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(pane()->window(), wnd);
    EXPECT_EQ(pane()->InputEnabled(), 0);
    saveShot(wnd, QStringLiteral("full-screen-display.png"));
    const QRect monitor = wnd->screen()->geometry();
    // The smaller ratio wins, so the whole canvas fits. On a 1920 by 1200 monitor the ratios are
    // 1.5 and about 1.67, and the factor is 1.5.
    EXPECT_FLOAT_EQ(project->scaleChoice.factor, std::min(monitor.width() / 1280.f, monitor.height() / 720.f));
    // Filling the monitor is done through the scale and not by switching fit on, so the flag can
    // still tell which mode to return to.
    EXPECT_EQ(project->fitFlag, 0);
    EXPECT_FALSE(enabled(F::ID_DETACH_DISPLAY));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(pane()->GetPreviewWnd(), &esc);
    EXPECT_FALSE(frame().IsDisplayFullScreen());
    EXPECT_EQ(pane()->window(), &frame());
    EXPECT_EQ(pane()->InputEnabled(), 1);
    EXPECT_EQ(project->scaleChoice.percent, before.percent);
    EXPECT_EQ(project->scaleChoice.id, before.id);
    EXPECT_EQ(project->fitFlag, 0);

    // From fit, fit comes back.
    project->fitFlag = 1;
    ASSERT_TRUE(frame().RunCommand(F::ID_FULL_SCREEN));
    // Left by a direct call this time, not by Escape, and the fit mode must come back just the
    // same.
    frame().LeaveFullScreen();
    EXPECT_EQ(project->fitFlag, 1);
    EXPECT_TRUE(pane()->FitChecked());
}

TEST_F(DisplayArea, TabLettersChooseLibraryTabsAndCtrl1FoldsTheLibrary)
{
    auto* library = qobject_cast<CLibraryWnd*>(frame().Pane(QStringLiteral("PixaltoMoLibrary")));
    if (!library)
        library = frame().findChild<CLibraryWnd*>();
    ASSERT_TRUE(library);
    CTabPage* page = library->TabPage();
    // Tab commands are consecutive ids counted from the first, so the offset picks the tab and the
    // order of the ids matters.
    ASSERT_TRUE(frame().RunCommand(F::ID_LIBRARY_TAB_FIRST + 3)); // S: transitions
    ASSERT_TRUE(page->Container()->CurrentTab());
    EXPECT_EQ(page->Container()->CurrentTab()->id, int(LibraryPane::Transition));
    EXPECT_TRUE(page->ContainerShown());
    // Qt shows what follows the tab character in the shortcut column of the menu, so the whole
    // string changes with the state.
    EXPECT_EQ(frame().Action(F::ID_SHOW_CONTENT_PANE)->text(), QStringLiteral("Hide Content Pane\tCtrl+1"));

    ASSERT_TRUE(frame().RunCommand(F::ID_SHOW_CONTENT_PANE));
    EXPECT_FALSE(page->ContainerShown());
    // The folded state is checked in two places, the page itself and the value read by this
    // function; they have to agree.
    EXPECT_FALSE(ReadShowTabpageContainer());
    EXPECT_EQ(frame().Action(F::ID_SHOW_CONTENT_PANE)->text(), QStringLiteral("Show Content Pane\tCtrl+1"));
    // Shown again with the tab it had.
    ASSERT_TRUE(frame().RunCommand(F::ID_SHOW_CONTENT_PANE));
    EXPECT_TRUE(page->ContainerShown());
    EXPECT_EQ(page->Container()->CurrentTab()->id, int(LibraryPane::Transition));
    // A letter shows the folded library too.
    ASSERT_TRUE(frame().RunCommand(F::ID_SHOW_CONTENT_PANE));
    ASSERT_TRUE(frame().RunCommand(F::ID_LIBRARY_TAB_FIRST)); // M: media
    EXPECT_TRUE(page->ContainerShown());
    EXPECT_EQ(page->Container()->CurrentTab()->id, int(LibraryPane::Media));
}
