/*
 * Drives the detached display window and its full-screen variant with synthetic key, mouse and
 * notification events, and checks the layout, the forwarding of keys, the sliding strip and the
 * messages sent out. A shared rig owns the canvas pane and records what the window hands on
 * through its service callbacks, so a test acts on the pane or the window and then reads the rig's
 * vectors and counters. Where a window takes the pane over, Adopt comes first, and
 * setParent(nullptr) gives the pane back to the rig before that window is destroyed.
 */
#include "CanvasFixtures.h"
#include "common/RunEventsUntil.h"
#include "common/TempDir.h"

#include "canvas/CCanvasWnd.h"
#include "canvas/CDetachCanvasWnd.h"
#include "canvas/CDetachToolbarWnd.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPreviewProgress.h"
#include "composition/FakePlayer.h"
#include "composition/CPlayerVolumeControlButton.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"
#include "platform/IniProfile.h"
#include "uicontrols/CRoundButton.h"

#include <QCursor>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A canvas pane over a small document, and the keys, messages and
// re-attach requests its display windows hand on.
struct DisplayRig {
    DisplayRig() : stack(2, QSize(640, 360))
    {
        CColorScheme::FillDarkTheme();
        project = MakeProject(QSize(640, 360));
        CanvasWndServices s;
        // The init-capture copies the handle, so this callback does not reach back into the rig
        // when the pane calls it.
        s.document = [doc = stack.doc.doc] { return doc; };
        s.project = [p = project] { return p; };
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer());
        s.controller.holder = std::make_shared<CPreviewEngineHolder>(player);
        // No clock thread, no audio and a constant rate of 30 keep playback timing out of these
        // tests.
        s.controller.clockThread = false;
        s.controller.audio = false;
        s.controller.frameRate = [] { return 30.0; };
        pane = new CCanvasWnd(s);
    }
    ~DisplayRig()
    {
        // The pane is null here if a window deleted it as its child, which can happen when a
        // failed ASSERT returns before setParent(nullptr). The QPointer then reads null, Shutdown
        // is skipped and the delete below does nothing.
        if (pane)
            pane->Shutdown();
        delete pane.data();
    }
    // The recording callbacks hold a plain pointer to the rig, so the rig must outlive the window
    // that gets them. The tests declare the rig first, which makes it the last to be destroyed.
    DetachCanvasServices services()
    {
        DetachCanvasServices s;
        s.title = [] { return QStringLiteral("Untitled - Velmora"); };
        s.forwardKey = [this](QKeyEvent* k) {
            // Type, key and modifiers are copied out because the event lives on the stack of its
            // sender and is gone once sendEvent has returned.
            forwarded.push_back({k->type(), k->key(), k->modifiers()});
            return true;
        };
        s.reattach = [this] { ++reattaches; };
        s.leaveFullScreen = [this] { ++leaves; };
        s.post = [this](unsigned m, std::intptr_t w) { posts.push_back({m, w}); };
        s.document = [doc = stack.doc.doc] { return doc; };
        return s;
    }
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers mods;
    };
    PictureStack stack;
    std::shared_ptr<CProject> project;
    QPointer<CCanvasWnd> pane;
    std::vector<Key> forwarded;
    // Message number and argument of each post, in order; the tests read the newest entry with
    // back().
    std::vector<std::pair<unsigned, std::intptr_t>> posts;
    // Both are only counted. The rig never takes the pane back or ends full screen itself, so a
    // test sees what the window does on its own.
    int reattaches = 0, leaves = 0;
};

// sendEvent delivers at once and straight to the target, so focus plays no part and the effects
// can be checked on the next line. One call is one event: a press here is not followed by a
// release.
void key(QWidget* target, QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(type, k, mods);
    QCoreApplication::sendEvent(target, &e);
}

} // namespace

TEST(DetachCanvasWnd, TheStripLiesUnderThePictureAndEnterNeverCloses)
{
    DisplayRig rig;
    CDetachCanvasWnd wnd(rig.pane, rig.services());
    wnd.Adopt();
    wnd.resize(900, 600);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    EXPECT_EQ(rig.pane->window(), &wnd);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Untitled - Velmora"));
    const QRect client = wnd.clientRect();
    // The client area is split without a gap or an overlap. QRect::bottom() is the last row
    // inside, hence the + 1: with a client of 600 rows from 0 and a strip of 40, bottom() is 599,
    // the strip starts at row 560 and the pane keeps rows 0 to 559.
    const int h = CDetachToolbarWnd::StripHeight();
    EXPECT_EQ(wnd.Toolbar()->geometry(), QRect(client.left(), client.bottom() + 1 - h, client.width(), h));
    EXPECT_EQ(rig.pane->geometry(), QRect(client.left(), client.top(), client.width(), client.height() - h));
    EXPECT_GE(wnd.minimumWidth(), 370);
    EXPECT_GE(wnd.minimumHeight(), 330);

    for (int k : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        key(rig.pane, QEvent::KeyPress, k);
    EXPECT_TRUE(wnd.isVisible());
    // Keys the window does not use are the main window's.
    ASSERT_EQ(rig.forwarded.size(), 2u);
    EXPECT_EQ(rig.forwarded[0].key, Qt::Key_Return);

    // Closing asks the main window to take the display area back.
    wnd.close();
    // The window stays open because closing only calls the reattach callback; what follows is up
    // to the receiver.
    EXPECT_EQ(rig.reattaches, 1);
    EXPECT_TRUE(wnd.isVisible());
    // A QWidget deletes its children, and the window goes before the rig does. Unparented, the
    // pane survives until the rig shuts it down.
    rig.pane->setParent(nullptr);
}

TEST(DetachCanvasWnd, FTogglesFullScreenAndLeavingRestoresTheWindowExactly)
{
    DisplayRig rig;
    CDetachCanvasWnd wnd(rig.pane, rig.services());
    wnd.Adopt();
    wnd.setGeometry(120, 80, 700, 500);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    // Read back after the window is exposed, since a window system may adjust the requested
    // rectangle. Leaving full screen is compared with the place the window really had.
    const QRect before = wnd.geometry();

    key(rig.pane, QEvent::KeyPress, Qt::Key_F);
    ASSERT_TRUE(wnd.IsFullScreen());
    EXPECT_EQ(wnd.geometry(), wnd.screen()->geometry());
    // The pane gets the whole window here, with no rows deducted for the strip as in the windowed
    // layout.
    EXPECT_EQ(rig.pane->geometry(), wnd.rect()) << "the picture fills the monitor, the strip lies over it";
    EXPECT_TRUE(wnd.AutoHideActive());
    // isVisibleTo looks at the button relative to the strip, so the answer does not depend on the
    // strip being on screen.
    EXPECT_TRUE(wnd.Toolbar()->Button(CDetachToolbarWnd::IdExitFullScreen)->isVisibleTo(wnd.Toolbar()));

    key(rig.pane, QEvent::KeyPress, Qt::Key_Escape);
    ASSERT_FALSE(wnd.IsFullScreen());
    EXPECT_EQ(wnd.geometry(), before);
    EXPECT_TRUE(wnd.ToolbarShown());
    // No events are run before this check, so leaving has to restore the full height at once and
    // not by a slide.
    EXPECT_EQ(wnd.Toolbar()->height(), CDetachToolbarWnd::StripHeight());
    EXPECT_FALSE(wnd.AutoHideActive());
    // Esc outside full screen does nothing, and is still used up.
    key(rig.pane, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(wnd.IsFullScreen());
    // None of the three presses, F and twice Esc, may be handed on to the main window.
    EXPECT_TRUE(rig.forwarded.empty());
    rig.pane->setParent(nullptr);
}

TEST(DetachCanvasWnd, TheStripSlidesAwayOverThePictureAndComesBackOnARealMove)
{
    DisplayRig rig;
    CDetachCanvasWnd wnd(rig.pane, rig.services());
    wnd.Adopt();
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    wnd.EnterFullScreen();
    const QPoint overPicture = wnd.rect().center();
    // Takes a point in window coordinates and sends the pane a move event there. The real cursor
    // stays where it is, unlike with QCursor::setPos, so the test controls separately where the
    // pointer rests and which moves the pane is told of.
    auto moveTo = [&](QPoint local, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, rig.pane->mapFrom(&wnd, local), wnd.mapToGlobal(local), Qt::NoButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.pane, &e);
    };

    // Resting on the strip keeps it.
    const QPoint onStrip(wnd.width() / 2, wnd.height() - 5);
    // Placing the pointer moves it there, as the user would.
    QCursor::setPos(wnd.mapToGlobal(onStrip));
    // Lets moves caused by setPos arrive before the timer handler looks at the state.
    QCoreApplication::processEvents();
    // Called by hand in place of the timer, so that the test need not wait for it.
    wnd.OnAutoHideTimer();
    EXPECT_TRUE(wnd.ToolbarShown());

    QCursor::setPos(wnd.mapToGlobal(overPicture));
    QCoreApplication::processEvents();
    wnd.OnAutoHideTimer();
    EXPECT_FALSE(wnd.ToolbarShown());
    // ToolbarShown turns false as soon as the strip starts to go, while the height shrinks over
    // several events. Hence the wait, with a limit of 3000 ms.
    ASSERT_TRUE(RunEventsUntil([&] { return wnd.Toolbar()->height() == 0; }, 3000));

    moveTo(overPicture + QPoint(3, -3));
    EXPECT_FALSE(wnd.ToolbarShown()) << "three pixels is still";
    EXPECT_TRUE(wnd.AutoHideActive());

    // A held button (a drag on the canvas) never brings it back.
    QMouseEvent press(QEvent::MouseButtonPress, rig.pane->mapFrom(&wnd, overPicture), wnd.mapToGlobal(overPicture),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.pane, &press);
    // The move carries the held button in its buttons state. At 40 pixels it is far longer than
    // the short move further down that does bring the strip back, so only the button can be what
    // holds the strip off.
    moveTo(overPicture + QPoint(40, 0), Qt::LeftButton);
    EXPECT_FALSE(wnd.ToolbarShown());
    // Qt's buttons state describes the situation after the event, so a release of the last button
    // carries NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, rig.pane->mapFrom(&wnd, overPicture),
                        wnd.mapToGlobal(overPicture), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.pane, &release);

    // With the button up, a point four pixels from the centre is enough, one more than the three
    // tried above.
    moveTo(overPicture + QPoint(4, 0));
    EXPECT_TRUE(wnd.ToolbarShown());
    ASSERT_TRUE(RunEventsUntil([&] { return wnd.Toolbar()->height() == CDetachToolbarWnd::StripHeight(); }, 3000));
    wnd.LeaveFullScreen();
    rig.pane->setParent(nullptr);
}

TEST(DetachCanvasWnd, TheStripFollowsThePlayerToolbarAndPostsItsButtons)
{
    DisplayRig rig;
    CDetachCanvasWnd wnd(rig.pane, rig.services());
    wnd.Adopt();
    wnd.show();
    CDetachToolbarWnd& strip = *wnd.Toolbar();
    CObservable subject;
    PlayerToolbarState none;
    // A position that would show up as the slider's value if the record were read in spite of its
    // empty flags.
    none.position = 77;
    wnd.Notify(&subject, &none);
    EXPECT_EQ(strip.Progress()->value(), 0) << "a record without flags is ignored";

    using F = PlayerToolbarState;
    PlayerToolbarState s;
    // A button or slider is enabled by its flag. PreviousFrame is left out, so that button must be
    // disabled, and without PlayVisible the strip shows Pause in place of Play.
    s.flags = F::NextFrame | F::Pause | F::Slider | F::RangeValid;
    s.rangeMinimum = 0;
    s.rangeMaximum = 300;
    s.position = 120;
    wnd.Notify(&subject, &s);
    EXPECT_EQ(strip.Progress()->maximum(), 300);
    EXPECT_EQ(strip.Progress()->value(), 120);
    EXPECT_TRUE(strip.Progress()->isEnabled());
    EXPECT_FALSE(strip.Button(CDetachToolbarWnd::IdPreviousFrame)->IsEnabledState());
    EXPECT_TRUE(strip.Button(CDetachToolbarWnd::IdNextFrame)->IsEnabledState());
    // Pause shown while playing.
    EXPECT_FALSE(strip.Button(CDetachToolbarWnd::IdPlay)->isVisibleTo(&strip));
    EXPECT_TRUE(strip.Button(CDetachToolbarWnd::IdPause)->isVisibleTo(&strip));

    // Neither Slider nor RangeValid is set now: the slider is disabled, but its maximum of 300
    // from the record before must not fall back to another value.
    s.flags = F::Play | F::PlayVisible;
    s.position = 5;
    wnd.Notify(&subject, &s);
    EXPECT_EQ(strip.Progress()->maximum(), 300) << "the range is kept without its flag";
    EXPECT_TRUE(strip.Button(CDetachToolbarWnd::IdPlay)->isVisibleTo(&strip));
    EXPECT_FALSE(strip.Progress()->isEnabled());

    // Each button must post its own message number. The argument is not compared for the buttons,
    // only for the slider below.
    struct Click {
        int button;
        unsigned message;
    } clicks[] = {{CDetachToolbarWnd::IdPlay, 1275}, {CDetachToolbarWnd::IdPreviousFrame, 1278},
                  {CDetachToolbarWnd::IdNextFrame, 1279}, {CDetachToolbarWnd::IdPreviousMedia, 1280},
                  {CDetachToolbarWnd::IdNextMedia, 1281}};
    for (const Click& c : clicks) {
        // Emitting the signal skips the mouse path, so a button that the last record left disabled
        // can be tested too.
        emit strip.Button(c.button)->clicked(c.button);
        ASSERT_FALSE(rig.posts.empty()) << c.button;
        // The posts are not cleared between clicks. A button that posted nothing would leave the
        // previous number at the back, and since the numbers differ the check would still fail.
        EXPECT_EQ(rig.posts.back().first, c.message);
    }
    emit strip.Progress()->progressPosChanged(42);
    EXPECT_EQ(rig.posts.back(), (std::pair<unsigned, std::intptr_t>{1282, 42}));
    rig.pane->setParent(nullptr);
}

TEST(DetachCanvasWnd, TheStripsTooltipsComeFromItsOwnLanguageSection)
{
    TempHome home;
    // The profile cache outlives a single test, so it is emptied before this file is read and
    // again at the end.
    platform::IniProfile::clearCache();
    auto lang = std::make_shared<CMultiLanguage>();
    lang->InitLanguageFolder(home.file(QStringLiteral("velmora-editor")));
    lang->FinishStartup();
    // Both sections hold the mute keys with different texts, so a lookup in the wrong section
    // shows up as "main mute" or "main unmute".
    ASSERT_TRUE(writeTestFile(lang->filePath(), "[PlayerToolBar]\n"
                                                "IDS_PLAYER_BTN_MUTE=main mute\n"
                                                "IDS_PLAYER_BTN_UNMUTE=main unmute\n"
                                                "[DetachToolBar]\n"
                                                "IDS_DETACH_BTN_PLAY=strip play\n"
                                                "IDS_PLAYER_BTN_MUTE=strip mute\n"
                                                "IDS_PLAYER_BTN_UNMUTE=strip unmute\n"));
    CMultiLanguage::SetInstance(lang);
    COptions options;
    COptions::SetInstance(&options);
    {
        // The inner scope destroys the strip while the language and options instances it uses are
        // still set.
        CDetachToolbarWnd strip({});
        // The file holds only "strip play"; the shortcut in brackets is added to it.
        EXPECT_EQ(strip.Button(CDetachToolbarWnd::IdPlay)->text(), QStringLiteral("strip play (Spacebar)"));
        CVolumeManager::GetInstance().SetVolume(60);
        // The tooltip names what a click would do: mute at volume 60, unmute at 0.
        EXPECT_EQ(strip.VolumeButton()->CurrentTooltip(), QStringLiteral("strip mute"));
        CVolumeManager::GetInstance().SetVolume(0);
        EXPECT_EQ(strip.VolumeButton()->CurrentTooltip(), QStringLiteral("strip unmute"));
    }
    // The options object is a local, so the global pointer to it has to be cleared before it goes
    // out of scope.
    COptions::SetInstance(nullptr);
    CMultiLanguage::SetInstance(nullptr);
    platform::IniProfile::clearCache();
}

TEST(DetachCanvasWnd, TheFullScreenWindowLetsOnlyThePlayersKeysThrough)
{
    DisplayRig rig;
    QWidget main;
    CFullScreenDetachCanvasWnd wnd(rig.pane, rig.services(), &main);
    wnd.Adopt();
    // Adopt alone brings this variant into full screen; there is no EnterFullScreen call as for
    // the detached window.
    ASSERT_TRUE(wnd.IsFullScreen());
    // Alt+O is held back while Alt+M passes, and Ctrl+Z is held back while Ctrl+Shift+Right
    // passes, so the filter cannot go by the modifiers alone.
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers mods;
        bool reaches;
    } cases[] = {
        {QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, false},
        {QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, false},
        {QEvent::KeyPress, Qt::Key_O, Qt::AltModifier, false},
        {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true},
        {QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, true},
        {QEvent::KeyPress, Qt::Key_M, Qt::AltModifier, true},
        {QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, true},
        {QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, true},
        {QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the size below is 1 or 0 for this key only.
        rig.forwarded.clear();
        key(rig.pane, c.type, c.key, c.mods);
        EXPECT_EQ(rig.forwarded.size(), c.reaches ? 1u : 0u) << c.key;
    }
    // F and Esc end full screen through the main window.
    key(rig.pane, QEvent::KeyPress, Qt::Key_F);
    EXPECT_EQ(rig.leaves, 1);
    rig.pane->setParent(nullptr);
}

TEST(DetachCanvasWnd, FullScreenFromTheMainWindowPutsTheSelectionAsideAndBack)
{
    DisplayRig rig;
    auto a = rig.stack.Add(1, QSize(40, 40), Qt::red);
    auto b = rig.stack.Add(2, QSize(40, 40), Qt::blue);
    auto c = rig.stack.Add(1, QSize(40, 40), Qt::green, 10, 20);
    a->Select(1);
    c->Select(1);
    QWidget main;
    {
        CFullScreenDetachCanvasWnd wnd(rig.pane, rig.services(), &main);
        wnd.Adopt();
        EXPECT_FALSE(a->IsSelected());
        EXPECT_FALSE(c->IsSelected());
        // The map holds a and c, the two pictures that were selected when Adopt cleared the
        // selection.
        EXPECT_EQ(wnd.SavedSelection().size(), 2u);
        b->Select(1); // chosen while full screen: not in the map, left alone
        key(rig.pane, QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_EQ(rig.leaves, 1);
        EXPECT_TRUE(a->IsSelected());
        EXPECT_TRUE(c->IsSelected());
        EXPECT_TRUE(b->IsSelected());
        // Emptied once the selection is back, so a later restore would find nothing to select
        // again.
        EXPECT_TRUE(wnd.SavedSelection().empty());
        // Has to happen inside this scope: the window ends with it, and the same pane goes into
        // the second window below.
        rig.pane->setParent(nullptr);
    }
    // The detached window's own full screen keeps the selection.
    CDetachCanvasWnd detached(rig.pane, rig.services());
    detached.Adopt();
    detached.EnterFullScreen();
    EXPECT_TRUE(a->IsSelected());
    detached.LeaveFullScreen();
    rig.pane->setParent(nullptr);
}
