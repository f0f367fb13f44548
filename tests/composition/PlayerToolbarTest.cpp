/*
 * Drives the player toolbar and the volume button the way the program does: through their methods,
 * through synthetic mouse and key events, and through the hooks a playback controller calls. The
 * fixtures set up DPI, skin, options and volume first, then a document, then the toolbar, and undo
 * this in reverse because much of it is global state. Results are read back from the widgets, the
 * document's playhead, the codes an observer logged and the counters the service callbacks fill.
 * Calls through the hooks take effect only when the event loop runs, so tests using them call
 * Events() before checking.
 */
#include "FakePlayer.h"
#include "common/TempDir.h"
#include "model/ModelFixtures.h"

#include "composition/CPlayerToolBarWnd.h"
#include "pimage/CDIBFactory.h"
#include "composition/CPlayerVolumeControlButton.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "model/NotificationCodes.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoSlider.h"
#include "composition/CPreviewStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/PopupMouseHook.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The skin of the build at 96 DPI and the application's options.
struct SkinAndOptions {
    // The DPI is set before the skin is loaded, so that the skin and what is built after it see
    // the requested scale. The options instance is set in the body, when the member is already
    // constructed. The volume manager is a singleton, so it is reset and put at 100 to give each
    // test the same start.
    explicit SkinAndOptions(int dpi = 96)
    {
        CDpiHelper::SetDpiForTesting(dpi, dpi);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        COptions::SetInstance(&options);
        CVolumeManager::GetInstance().ResetForTesting();
        CVolumeManager::GetInstance().SetVolume(100);
    }
    // The body runs before the members are destroyed, so the global options pointer is cleared
    // while the options still exist. The DPI returns to 96 so that a test at double scale doesn't
    // change the ones after it.
    ~SkinAndOptions()
    {
        COptions::SetInstance(nullptr);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CDpiHelper::SetDpiForTesting(96, 96);
    }
    // Declared before the options: it is constructed first and destroyed last, so the options live
    // entirely within the temporary home.
    TempHome home;
    COptions options;
};

// Records what the toolbar heard from the document after it.
struct NotificationLog : CObserver {
    // The code is recorded before the callback runs, so whatever the callback sets off is logged
    // after it.
    void Notify(CObservable*, CObserverNotificationData* data) override
    {
        codes.push_back(data->code);
        if (onNotify)
            onNotify(data->code);
    }
    std::vector<int> codes;
    // Optional. It runs inside the document's notification, which lets a test act in the middle of
    // a toolbar operation.
    std::function<void(int)> onNotify;
};

// A toolbar on a document, with its services replaced by counters and lists. The skin is the first
// base, so it is ready before the document is made and goes away after it.
struct Toolbar : SkinAndOptions, DocumentFixture {
    // The service callbacks capture this fixture, so the toolbar must not outlive it. A width of
    // 1300 leaves room for the whole row at 96 DPI; tests at another DPI scale the width
    // themselves.
    explicit Toolbar(int width = 1300, int dpi = 96) : SkinAndOptions(dpi)
    {
        PlayerToolbarServices s;
        s.projectModified = [this] { ++modified; };
        s.redecodeDocument = [this] { ++redecoded; };
        s.playbackPosition = [this](int frame) { timelineFrames.push_back(frame); };
        s.setDisplayMode = [this](int mode) { displayModes.push_back(mode); };
        toolbar = std::make_unique<CPlayerToolBarWnd>(s);
        toolbar->resize(width, 46);
        toolbar->SetDocument(doc);
        doc->Attach(&log);
        hooks = toolbar->ControllerHooks();
    }
    // The toolbar is destroyed by hand, while the document, the log and the lists its callbacks
    // write to still exist. Left to member order it would go last, since the other members are
    // declared after it and so are destroyed before it.
    ~Toolbar()
    {
        doc->Detach(&log);
        toolbar.reset();
    }
    // Adds a clip with its own media name (c1, c2 and so on). The source end is the clip's length:
    // a clip from 5 to 8 gets 3. The toolbar isn't told; call Changed() once the clips are in
    // place.
    std::shared_ptr<TestVideo> Clip(TrackPtr on, double begin, double end)
    {
        auto clip = std::make_shared<TestVideo>(on, doc, MakeMedia(QStringLiteral("/media/c%1.mp4").arg(++made), 100));
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        clip->SetSourceEnd(end - begin);
        on->AddChild(clip);
        return clip;
    }
    // The document's extent changed: the toolbar hears code 28.
    void Changed()
    {
        // The playhead goes back to 0 and the alignments are rebuilt before the notification, so
        // its listeners find the document already up to date.
        doc->MoveTo(0);
        doc->RebuildAlignments();
        doc->NotifyTimelineChanged();
    }
    double Playhead() const { return doc->GetPlayheadItem()->time; }
    // Places the playhead without the toolbar's own seek, so the buttons are refreshed by hand.
    // The slider isn't set here; a test that needs it there calls SetPosition.
    void PlayheadAt(double t)
    {
        doc->SetPlayheadTime(t);
        doc->RebuildAlignments();
        toolbar->UpdateButtons();
    }
    bool Enabled(int id) const { return toolbar->Button(id)->IsEnabledState(); }
    // Runs the calls the hooks have queued for this thread. Static, so that tests without this
    // fixture can use it too.
    static void Events() { QApplication::processEvents(); }

    std::unique_ptr<CPlayerToolBarWnd> toolbar;
    // What a controller would call, from its own threads; the tests call them directly to play the
    // controller's part.
    PreviewControllerHooks hooks;
    NotificationLog log;
    std::vector<int> timelineFrames, displayModes;
    int made = 0, modified = 0, redecoded = 0;
};

// Makes the folder if needed, because saving an image doesn't create missing directories.
QString artifacts()
{
    const QString dir = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    QDir().mkpath(dir);
    return dir;
}

// Presses and releases the left button at the widget's centre. sendEvent delivers at once, so the
// effect can be checked right after the call. The release carries no held buttons, as in a real
// click where the button is already up.
void click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

// Fractions are cut, not rounded: 59.99 gives 00:59. The form with hours starts past 3600, not at
// it, and the unrounded time decides: 3600 is 60:00 while 3600.5 is already 1:00:00.
TEST(PlayerToolbar, TimesAreMinutesAndSecondsUpToAnHour)
{
    struct Case {
        double t;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},     {59.99, "00:59"},    {61, "01:01"},
                          {3600, "60:00"},  {3600.5, "1:00:00"}, {3725.9, "1:02:05"},
                          {36000, "10:00:00"}, {36001, "10:00:01"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPlayerToolBarWnd::FormatPlayerTime(c.t), QString::fromLatin1(c.text)) << c.t;
}

// Without clips everything that needs a frame is disabled, while full screen stays available. The
// slider falls back to the range 0 to 1000 instead of an empty one, and pause stays hidden because
// nothing plays.
TEST(PlayerToolbar, AnEmptyTimelineDisablesTheTransport)
{
    Toolbar t;
    t.Changed();
    for (int id : {CPlayerToolBarWnd::IdPlay, CPlayerToolBarWnd::IdPreviousFrame, CPlayerToolBarWnd::IdNextFrame,
                   CPlayerToolBarWnd::IdPreviousMedia, CPlayerToolBarWnd::IdNextMedia, CPlayerToolBarWnd::IdSnapshot})
        EXPECT_FALSE(t.Enabled(id)) << id;
    EXPECT_TRUE(t.Enabled(CPlayerToolBarWnd::IdFullScreen));
    EXPECT_FALSE(t.toolbar->PositionSlider()->isEnabled());
    EXPECT_EQ(t.toolbar->PositionSlider()->minimum(), 0);
    EXPECT_EQ(t.toolbar->PositionSlider()->maximum(), 1000);
    EXPECT_EQ(t.toolbar->TimeStatic()->GetText(), QStringLiteral("00:00"));
    EXPECT_EQ(t.toolbar->DurationStatic()->GetText(), QStringLiteral("/00:00"));
    EXPECT_TRUE(t.toolbar->Button(CPlayerToolBarWnd::IdPause)->isHidden());
    EXPECT_EQ(t.toolbar->QualityBox()->count(), 5);
}

TEST(PlayerToolbar, TheDurationAndRangeFollowTheTimeline)
{
    Toolbar t;
    t.Clip(t.track, 0, 3600);
    t.Changed();
    EXPECT_EQ(t.toolbar->DurationStatic()->GetText(), QStringLiteral("/60:00"));
    // The slider counts frames, not seconds: an hour at 30 frames per second is 108000.
    EXPECT_EQ(t.toolbar->PositionSlider()->maximum(), 3600 * 30);
    EXPECT_TRUE(t.Enabled(CPlayerToolBarWnd::IdPlay));
    EXPECT_TRUE(t.Enabled(CPlayerToolBarWnd::IdSnapshot));
    EXPECT_TRUE(t.toolbar->PositionSlider()->isEnabled());
    // Half a second more takes the timeline past the hour, which switches the duration to the form
    // with hours.
    t.Clip(t.track, 3600, 3600.5);
    t.Changed();
    EXPECT_EQ(t.toolbar->DurationStatic()->GetText(), QStringLiteral("/1:00:00"));

    // The state record the display windows' toolbars receive.
    PlayerToolbarState seen;
    // Copies the whole record, so the checks can run after the notification is over. The cast
    // relies on the toolbar sending a state record, which is why this observer is attached only
    // around NotifyState.
    struct Keep : CObserver {
        PlayerToolbarState* into;
        void Notify(CObservable*, CObserverNotificationData* data) override
        {
            *into = *static_cast<PlayerToolbarState*>(data);
        }
    } keep;
    keep.into = &seen;
    t.toolbar->Attach(&keep);
    t.toolbar->NotifyState(true);
    t.toolbar->Detach(&keep);
    // Compared with the full mask rather than tested for non-zero, so the check holds however many
    // bits the mask has.
    EXPECT_EQ(seen.flags & PlayerToolbarState::RangeValid, PlayerToolbarState::RangeValid);
    // 3600.5 seconds are 108015 frames. The 0.01 keeps a product that falls just short of a whole
    // number from being cut to the frame before.
    EXPECT_EQ(seen.rangeMaximum, int(3600.5 * 30 + 0.01));
    EXPECT_TRUE(seen.flags & PlayerToolbarState::PlayVisible);
    EXPECT_TRUE(seen.flags & PlayerToolbarState::NextFrame);
    // Changed() left the playhead at 0, so there is a next frame but no previous one.
    EXPECT_FALSE(seen.flags & PlayerToolbarState::PreviousFrame);
}

// A step is 1/30 s and is clamped to the timeline, here 0 to 2. From half a frame after 0 a step
// back lands on 0, not on a negative time.
TEST(PlayerToolbar, FrameStepsStopAtBothEnds)
{
    Toolbar t;
    t.Clip(t.track, 0, 2);
    t.Changed();
    struct Case {
        double from;
        bool forward;
        double to;
        int notification; // 0: nothing happens
    };
    const double frame = 1.0 / 30;
    const Case cases[] = {
        {0, false, 0, 0},                               // at 0 nothing happens
        {frame / 2, false, 0, Notification::FrameBack}, // less than a frame after 0: to 0
        {1.0, false, 1.0 - frame, Notification::FrameBack},
        {2.0, true, 2.0, 0},                            // at the end nothing happens
        {2.0 - frame, true, 2.0, Notification::FrameForward},
        {1.0, true, 1.0 + frame, Notification::FrameForward},
    };
    for (const Case& c : cases) {
        t.PlayheadAt(c.from);
        // Cleared after the playhead is placed, so that only the codes of the step itself are
        // compared.
        t.log.codes.clear();
        if (c.forward)
            t.toolbar->OnNextFrame();
        else
            t.toolbar->OnPreviousFrame();
        EXPECT_NEAR(t.Playhead(), c.to, 1e-9) << c.from << " " << c.forward;
        // A step that can't move must stay silent: no step code and no playhead code either.
        if (c.notification == 0) {
            EXPECT_TRUE(t.log.codes.empty()) << c.from;
            continue;
        }
        const int second = c.forward ? Notification::FrameForwardSecond : Notification::FrameBackSecond;
        // The whole list is compared, so the order counts: the step's code, its second code, then
        // the moved playhead. An extra or repeated notification fails as well.
        EXPECT_EQ(t.log.codes, (std::vector<int>{c.notification, second, Notification::PlayheadMoved})) << c.from;
        // From 1.0 a step back ends at 29/30 s. Times 30 that may come out just under 29, and the
        // 0.01 makes it 29 after the cut.
        EXPECT_EQ(t.toolbar->PositionSlider()->value(), int(c.to * 30 + 0.01)) << c.from;
    }
}

// The clips lie at 1-3 and 5-8 on one track and at 2-4 on the other, and the jumps consider both
// tracks. From 2.5 the next media is 5, the next start, while the next edit point is 3, the end of
// the first clip. A position already on a start doesn't count as its own target: from 1 the next
// media is 2.
TEST(PlayerToolbar, MediaJumpsGoToClipStartsAndEditPointsAlsoToEnds)
{
    Toolbar t;
    TrackPtr second = CTDocument::CreateTrack(t.doc, false);
    t.doc->AddChild(second);
    t.Clip(t.track, 1, 3);
    t.Clip(t.track, 5, 8);
    t.Clip(second, 2, 4);
    t.Changed();
    struct Case {
        double from;
        // A pointer to the member function, so that one table covers all four jumps.
        void (CPlayerToolBarWnd::*jump)();
        double to;
    };
    const Case cases[] = {
        {0, &CPlayerToolBarWnd::GoToNextMedia, 1},
        {1, &CPlayerToolBarWnd::GoToNextMedia, 2},
        {2.5, &CPlayerToolBarWnd::GoToNextMedia, 5},
        {2.5, &CPlayerToolBarWnd::GoToNextEditPoint, 3},
        {3.5, &CPlayerToolBarWnd::GoToNextEditPoint, 4},
        {6, &CPlayerToolBarWnd::GoToNextMedia, 8},  // no clip starts later: the end
        {8, &CPlayerToolBarWnd::GoToNextMedia, 8},  // at the end nothing happens
        {4.5, &CPlayerToolBarWnd::GoToPreviousMedia, 2},
        {4.5, &CPlayerToolBarWnd::GoToPreviousEditPoint, 4},
        {0.5, &CPlayerToolBarWnd::GoToPreviousMedia, 0}, // no clip starts before: 0
        {1.0, &CPlayerToolBarWnd::GoToPreviousEditPoint, 0},
    };
    for (const Case& c : cases) {
        t.PlayheadAt(c.from);
        (t.toolbar.get()->*c.jump)();
        EXPECT_NEAR(t.Playhead(), c.to, 1e-9) << c.from;
        EXPECT_EQ(t.toolbar->PositionSlider()->value(), int(c.to * 30 + 0.01)) << c.from;
    }
}

// The row starts at a width-dependent place and the quality box keeps a gap after the duration. At
// 1300 the start is 250 and the gap 46; at 1600 they are 327 and 202. The divisions are integer
// ones and cut toward zero, so the expected values must be computed in the same order.
TEST(PlayerToolbar, TheRowMovesWithTheClientWidth)
{
    struct Case {
        int width, start, gap;
    };
    const Case cases[] = {
        {800, (800 - 20 - 674 - 180) * 50 / 83, 20}, // below 874: starts left of the client area
        {1300, 250, 1300 - 250 - 674 - 180 - 150},
        {1600, (1600 - 180 - 674 - 202) * 50 / 83, 202},
    };
    for (const Case& c : cases) {
        Toolbar t(c.width);
        t.toolbar->LayoutControls();
        const QRect first = t.toolbar->Button(CPlayerToolBarWnd::IdPreviousFrame)->geometry();
        EXPECT_EQ(first.x(), c.start) << c.width;
        // The 24 pixel buttons are centred in the 46 pixel height, which puts them at 11.
        EXPECT_EQ(first.y(), (46 - 24) / 2);
        const QRect duration = t.toolbar->DurationStatic()->geometry();
        EXPECT_EQ(t.toolbar->QualityBox()->geometry().x(), duration.x() + duration.width() + c.gap) << c.width;
        // Pause lies exactly over play; which of the two is hidden tells whether the preview
        // plays.
        EXPECT_EQ(t.toolbar->Button(CPlayerToolBarWnd::IdPause)->geometry(),
                  t.toolbar->Button(CPlayerToolBarWnd::IdPlay)->geometry());
        EXPECT_EQ(t.toolbar->Button(CPlayerToolBarWnd::IdPlay)->geometry().size(), QSize(32, 32));
    }
    // Makes sure the narrow case really tests a negative start: -74 * 50 / 83 is -44.
    EXPECT_LT((800 - 20 - 674 - 180) * 50 / 83, 0);
}

// Runs each length at 96 and 192 DPI, with the width scaled alike. Both fields must hold their
// text uncut, up to 100 hours, which is 10800000 frames on the slider.
TEST(PlayerToolbar, TimesPastAnHourShowWholeAtEveryScale)
{
    struct Case {
        double length;
        const char* time; // at the timeline's end
    };
    // Up to the timeline's longest, 100 hours.
    const Case cases[] = {{5025, "1:23:45"}, {36000, "10:00:00"}, {359999, "99:59:59"}, {360000, "100:00:00"}};
    for (int scale : {1, 2}) {
        for (const Case& c : cases) {
            Toolbar t(1300 * scale, 96 * scale);
            t.Clip(t.track, 0, c.length);
            t.Changed();
            t.toolbar->LayoutControls();
            // At the end of the range the time field shows its longest text, the same as the
            // duration without its slash.
            t.toolbar->SetPosition(t.toolbar->PositionSlider()->maximum());
            const QString where = QStringLiteral("scale %1, %2").arg(scale).arg(QString::fromLatin1(c.time));
            // Fetched inside the loop, since the skin is loaded anew for each fixture and the font
            // has to match its scale.
            const QFontMetrics metrics(CSkinResources::FontTahoma15());
            const CPreviewStatic* time = t.toolbar->TimeStatic();
            const CPreviewStatic* duration = t.toolbar->DurationStatic();
            // Stops here when the text is wrong, as the width checks below would then measure
            // something else.
            ASSERT_EQ(time->GetText(), QString::fromLatin1(c.time)) << where.toStdString();
            ASSERT_EQ(duration->GetText(), QStringLiteral("/") + QString::fromLatin1(c.time)) << where.toStdString();
            for (const CPreviewStatic* field : {time, duration}) {
                EXPECT_GE(field->width(), metrics.horizontalAdvance(field->GetText())) << where.toStdString();
                // Eliding returns the text unchanged only if it fits, so this catches a field that
                // would show an ellipsis.
                EXPECT_EQ(metrics.elidedText(field->GetText(), Qt::ElideRight, field->width()).toStdString(),
                          field->GetText().toStdString())
                    << where.toStdString();
            }
            // The two fields still sit side by side and clear of the quality box.
            EXPECT_EQ(duration->x(), time->geometry().right() + 1) << where.toStdString();
            EXPECT_LT(duration->geometry().right(), t.toolbar->QualityBox()->x()) << where.toStdString();
        }
    }
}

// Positions and the stop come from another thread and must be handled in the order they were sent.
// If the stop overtook the last position, the slider would stay at 120 instead of 300.
TEST(PlayerToolbar, TheLastPositionOfARangeArrivesBeforeTheStop)
{
    Toolbar t;
    t.Clip(t.track, 0, 10);
    t.Changed();
    // The controller's threads: started, positions, the end and the stop,
    // none of them waiting for this thread.
    std::thread worker([&] {
        t.hooks.started();
        t.hooks.position(4.0, 1, 0);
        t.hooks.position(10.0, 1, 1);
        t.hooks.stopped();
    });
    // This thread runs no events while it joins, so a hook that waited for it would hang the test
    // here.
    worker.join();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 0) << "nothing before the event loop runs";
    Toolbar::Events();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 300);
    EXPECT_EQ(t.toolbar->TimeStatic()->GetText(), QStringLiteral("00:10"));
    EXPECT_FALSE(t.toolbar->IsPlaying());
    EXPECT_FALSE(t.toolbar->Button(CPlayerToolBarWnd::IdPlay)->isHidden());
    EXPECT_TRUE(t.toolbar->Button(CPlayerToolBarWnd::IdPause)->isHidden());
    // 4 s and 10 s at 30 frames per second. Neither position is dropped or merged with the other,
    // though both were waiting when the loop ran.
    EXPECT_EQ(t.timelineFrames, (std::vector<int>{120, 300}));
    // One mode for the start and one for the stop, in that order.
    EXPECT_EQ(t.displayModes, (std::vector<int>{2, 1}));

    // A position after the stop moves nothing.
    t.hooks.position(2.0, 1, 0);
    Toolbar::Events();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 300);
}

// While the user drags, the toolbar decides the position. One controller position is queued before
// the drag and another is sent during it; both must be dropped, or the slider would jump from 90
// to 60 or 210.
TEST(PlayerToolbar, TheToolbarsOwnSeekDropsTheControllersPositions)
{
    Toolbar t;
    t.Clip(t.track, 0, 10);
    t.Changed();
    // The start has to be processed first: positions move the slider only while the toolbar counts
    // as playing.
    t.hooks.started();
    Toolbar::Events();
    ASSERT_TRUE(t.toolbar->IsPlaying());

    // Made before the drag, arriving after it: stale.
    t.hooks.position(2.0, 1, 0);
    // Made while the toolbar moves the playhead: dropped at once.
    t.log.onNotify = [&](int code) {
        if (code == Notification::PlayheadMoved)
            t.hooks.position(7.0, 1, 0);
    };
    // The drag moves the slider and reports its position at once.
    t.toolbar->PositionSlider()->SetPos(90);
    t.toolbar->OnPositionSliderChanged(90);
    // Removed before any later move of the playhead could send the 7.0 again.
    t.log.onNotify = nullptr;
    EXPECT_FALSE(t.toolbar->IsSeeking());
    // Slider value 90 at 30 frames per second is 3 s.
    EXPECT_NEAR(t.Playhead(), 3.0, 1e-9);
    Toolbar::Events();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 90);
    EXPECT_EQ(t.toolbar->TimeStatic()->GetText(), QStringLiteral("00:03"));
    // The dropped positions must not reach the timeline either.
    EXPECT_TRUE(t.timelineFrames.empty());

    // Once the seek is done the positions move the slider again.
    t.hooks.position(4.0, 1, 0);
    Toolbar::Events();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 120);
    // A frame rendered at a requested time leaves the slider.
    t.hooks.position(5.0, 0, 0);
    Toolbar::Events();
    EXPECT_EQ(t.toolbar->PositionSlider()->value(), 120);
}

// Connects a real controller to a fake player, to see that toolbar moves end as seeks in the
// player.
TEST(PlayerToolbar, FrameStepsAndSlidersAskTheControllerForTheFrame)
{
    Toolbar t;
    t.Clip(t.track, 0, 10);
    t.Changed();
    pimage::CreateDIBFactory();
    // adopt takes over this pointer's reference, so the test must not delete it. The services keep
    // the holder until the end of the test, which keeps the raw pointer valid for reading the
    // seeks.
    auto* player = new FakePlayer();
    PreviewControllerServices s;
    s.holder = std::make_shared<CPreviewEngineHolder>(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(player));
    s.hooks = t.hooks;
    s.frameRate = [] { return 30.0; };
    s.projectSize = QSize(16, 9);
    // A clock that stands still, with no clock thread and no audio, so that time passing causes no
    // seeks of its own.
    s.clock = [] { return 0.0; };
    s.clockThread = false;
    s.audio = false;
    auto controller = std::make_shared<CMoEditablePreviewController>(s);
    controller->Init();
    t.toolbar->SetController(controller);
    // Seeks arrive on another thread, so this polls every 2 ms and gives up after 20 s. It returns
    // as soon as the time is found, so the long limit costs time only in a failing test. It looks
    // through all seeks so far, not just the last, which is why each step below uses a time of its
    // own.
    auto seekedTo = [&](double time) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            for (double seen : player->Seeks())
                if (std::abs(seen - time) < 1e-9)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };

    t.PlayheadAt(1.0);
    t.toolbar->OnPreviousFrame(); // the document's step back reaches the controller
    EXPECT_TRUE(seekedTo(1.0 - 1.0 / 30));
    t.toolbar->OnPositionSliderChanged(150);
    // Slider value 150 is 5 s.
    EXPECT_TRUE(seekedTo(5.0));
    t.PlayheadAt(4.0);
    t.toolbar->GoToNextMedia(); // no clip starts later: the end, rendered there
    EXPECT_TRUE(seekedTo(10.0));
    // The controller is closed before the toolbar lets go of it, and both happen before the
    // fixture destroys the toolbar its hooks lead to.
    controller->Close();
    t.toolbar->SetController(nullptr);
}

// The ids of the choices run one ahead of the rows: id 3 is row 2, and row 4 is id 5 with the
// factor 1/16, that is 0.0625.
TEST(PlayerToolbar, TheQualityBoxSetsTheProjectsPreviewQuality)
{
    auto project = std::make_shared<CProject>();
    project->SetProxyChoice(FindProxyChoice(3));
    // Cleared after the choice is set, so that the count below covers only what the toolbar does.
    project->modified = 0;
    // Set before the toolbar is made, so that the box can start on the project's row. The inner
    // block destroys the toolbar before the current project is taken away again.
    CProject::SetCurrent(project);
    {
        Toolbar t;
        CMoComboBox* box = t.toolbar->QualityBox();
        EXPECT_EQ(box->currentIndex(), 2) << "the row of the project's choice";
        EXPECT_EQ(box->itemText(0), QStringLiteral("Full"));
        EXPECT_EQ(box->itemText(4), QStringLiteral("1/16"));

        box->setCurrentIndex(4);
        t.toolbar->OnQualityChanged();
        EXPECT_EQ(project->GetProxyChoice().id, 5);
        EXPECT_FLOAT_EQ(project->GetProxyChoice().factor, 0.0625f);
        EXPECT_EQ(project->modified, 1);
        EXPECT_EQ(t.modified, 1);
        EXPECT_EQ(t.redecoded, 1);
        // The same choice again changes nothing.
        t.toolbar->OnQualityChanged();
        EXPECT_EQ(t.modified, 1);
        EXPECT_EQ(t.redecoded, 1);

        // The document tells of a quality chosen elsewhere.
        NotifyPlaybackQualityChanged(*t.doc, 2);
        // The notification carries an id, not a row, so 2 selects row 1. The 0 that follows
        // matches no row and leaves the box where it was.
        EXPECT_EQ(box->currentIndex(), 1);
        NotifyPlaybackQualityChanged(*t.doc, 0);
        EXPECT_EQ(box->currentIndex(), 1);
    }
    CProject::SetCurrent(nullptr);
}

// Draws the toolbar into a picture that is saved for viewing. Only coarse facts are checked: the
// background, that the play button draws something, and the texts.
TEST(PlayerToolbar, Screenshot)
{
    Toolbar t(1300);
    t.Clip(t.track, 0, 75.5);
    t.Changed();
    t.PlayheadAt(12.4);
    // PlayheadAt refreshed only the buttons, so the slider and the time are set here: 12.4 s is
    // frame 372.
    t.toolbar->SetPosition(int(12.4 * 30));
    t.toolbar->show();
    // Converted to a format without alpha, so the pixels compare equal to the opaque background
    // colour.
    const QImage shot = t.toolbar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(artifacts() + QStringLiteral("/player_toolbar.png")));
    const QColor back = platform::colorFromColorref(CColorScheme::MainWindowBack());
    // The row starts at x 250 at this width, so the corner shows plain background.
    EXPECT_EQ(shot.pixelColor(2, 2), back);
    // The enabled play button draws its picture over the button back.
    const QRect play = t.toolbar->Button(CPlayerToolBarWnd::IdPlay)->geometry();
    int drawn = 0;
    for (int y = play.top(); y <= play.bottom(); ++y)
        for (int x = play.left(); x <= play.right(); ++x)
            drawn += shot.pixelColor(x, y) != back;
    // A low bar among the button's 1024 pixels: it proves a picture is there without tying the
    // test to its exact look.
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(t.toolbar->TimeStatic()->GetText(), QStringLiteral("00:12"));
    EXPECT_EQ(t.toolbar->DurationStatic()->GetText(), QStringLiteral("/01:15"));
}

// The button toggles between 0 and the volume remembered when it muted. Setting 0 directly
// remembers nothing, so the first click goes to 100; muting at 40 comes back to 40.
TEST(VolumeButton, MuteShowsItsPictureAndAClickRestoresTheRememberedVolume)
{
    SkinAndOptions skin;
    CPlayerVolumeControlButton button;
    button.SetTooltips(QStringLiteral("Mute (Alt+M)"), QStringLiteral("Unmute (Alt+M)"));
    button.resize(24, 24);
    CVolumeManager& volume = CVolumeManager::GetInstance();

    volume.SetVolume(0); // stored as 0, nothing remembered
    EXPECT_TRUE(button.ShowsMute());
    EXPECT_EQ(button.CurrentTooltip(), QStringLiteral("Unmute (Alt+M)"));
    click(&button);
    EXPECT_EQ(volume.GetStoredVolume(), 100);
    EXPECT_FALSE(button.ShowsMute());
    EXPECT_EQ(button.CurrentTooltip(), QStringLiteral("Mute (Alt+M)"));

    volume.SetVolume(40);
    click(&button);
    EXPECT_EQ(volume.GetStoredVolume(), 0);
    click(&button);
    EXPECT_EQ(volume.GetStoredVolume(), 40);

    // A double click is two toggles: press, release, double click, release.
    click(&button);
    // Qt sends a double click event in place of the second press. The button has to take it as a
    // press, or the volume would stay at 0 after the first toggle.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &twice);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &up);
    EXPECT_EQ(volume.GetStoredVolume(), 40);
}

// The popup's slider runs the other way round from the volume: its value is 100 minus the volume,
// so 60 shows as 40 and mute as 100.
TEST(VolumeButton, ThePopupSliderFollowsTheVolumeAndTheWheelMovesWholeNotches)
{
    SkinAndOptions skin;
    EnablePopupMouseHook();
    QWidget toolbar;
    toolbar.resize(200, 60);
    // Owned by its parent widget, so it isn't deleted here.
    auto* button = new CPlayerVolumeControlButton(&toolbar);
    button->setGeometry(50, 20, 24, 24);
    toolbar.show();
    CVolumeManager& volume = CVolumeManager::GetInstance();
    volume.SetVolume(60);
    button->OpenPopup();
    ASSERT_TRUE(button->IsPopupOpen());
    CVolumeControlDlg* popup = button->Popup();
    CMoSlider* slider = popup->Slider();
    EXPECT_EQ(slider->value(), 40);
    // The tolerance allows for a platform that rounds the opacity.
    EXPECT_NEAR(popup->windowOpacity(), 209.0 / 255.0, 0.01);
    EXPECT_EQ(popup->width(), 24 + 10);
    EXPECT_EQ(popup->height(), 108);

    // Changed elsewhere: the slider follows on this thread.
    std::thread([&] { volume.SetVolume(30); }).join();
    // The change came from another thread, so the slider is updated only once this thread handles
    // its events.
    Toolbar::Events();
    EXPECT_EQ(slider->value(), 70);

    // Less than a notch changes nothing; a notch moves one step.
    EXPECT_TRUE(button->OnPopupWheel(60));
    // Half a notch (60 of 120) is still reported as handled, though the volume stays.
    EXPECT_EQ(volume.GetStoredVolume(), 30);
    // The wheel distance sits in the upper 16 bits of the parameter. Going through the unsigned
    // types keeps the bits above them clear, which would matter for a negative distance.
    const std::intptr_t up = std::intptr_t(std::uint32_t(std::uint16_t(std::int16_t(240))) << 16);
    EXPECT_EQ(platform::sendMessage(button, platform::msg::WM_POPUP_MOUSE_WHEEL, 0, up), 1);
    EXPECT_EQ(slider->value(), 69); // clamped to one notch
    EXPECT_EQ(volume.GetStoredVolume(), 31);
    // One notch down takes the volume from 31 back to 30.
    EXPECT_TRUE(button->OnPopupWheel(-120));
    EXPECT_EQ(volume.GetStoredVolume(), 30);

    // Alt+M toggles mute and the popup stays open.
    QKeyEvent altM(QEvent::KeyPress, Qt::Key_M, Qt::AltModifier);
    // Sent to the popup, not the button, since the popup must handle the key itself while it is
    // open.
    QApplication::sendEvent(popup, &altM);
    EXPECT_EQ(volume.GetStoredVolume(), 0);
    EXPECT_TRUE(button->IsPopupOpen());
    Toolbar::Events();
    EXPECT_EQ(slider->value(), 100);
    QApplication::sendEvent(popup, &altM);
    EXPECT_EQ(volume.GetStoredVolume(), 30);

    // The cursor is nowhere near: the half-second check closes it.
    QCursor::setPos(1000, 1000);
    // Called directly, so the test doesn't wait for the timer. Once closed, the popup no longer
    // takes the wheel and OnPopupWheel returns false.
    button->CheckHidePopup();
    EXPECT_FALSE(button->IsPopupOpen());
    EXPECT_FALSE(button->OnPopupWheel(120));
    // The mouse hook is shared by the whole process, so it is put back for the tests that follow.
    ResetPopupMouseHookForTesting();
}
