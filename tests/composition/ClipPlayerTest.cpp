/*
 * Plays short generated clips through CPreviewPlayer, its host window and the two preview dialogs,
 * and checks what they report and show. The player's hooks reach the test through the Qt event
 * loop, so a test starts an action and then lets spinUntil run the loop until the hook's effect is
 * seen. The clips are made once and shared, while players and dialogs are built anew for each
 * test. Sound goes to SDL's dummy driver, except where a missing device is the point, so the
 * environment variable has to be set before a player opens.
 */
#include "GeneratedMedia.h"

#include "composition/CPreviewCaptionStrip.h"
#include "composition/CPreviewPlayer.h"
#include "composition/CPreviewPlayerWnd.h"
#include "composition/CPreviewToolbar.h"
#include "composition/CPreviewPlaybackDialog.h"
#include "core/CDpiHelper.h"
#include "platform/Colorref.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CColorScheme.h"
#include "engine/IKerboVideoEngine.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Runs the event loop until the condition holds (false after the bound).
bool spinUntil(const std::function<bool()>& done, int seconds = 20)
{
    // A steady clock keeps the bound right even when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is asked before the clock and before any event is handled, so one that already
    // holds returns at once and leaves the queue untouched.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        // The short sleep leaves the processor to the worker threads instead of spinning at full
        // load.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Clips made once for the whole program.
struct Clips {
    static Clips& Get()
    {
        // Built at the first call, so a run that needs no clip does not wait for them to be
        // encoded.
        static Clips c;
        return c;
    }
    // Has to stay the first member: the paths below are initialised in order of declaration, and
    // their initialisers call it.
    GeneratedMedia media;
    // 2 s of a moving test picture with a tone.
    QString both = media.Make("both.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=30:duration=2", "-f",
                                           "lavfi", "-i", "sine=frequency=440:duration=2", "-shortest", "-pix_fmt",
                                           "yuv420p", "-c:v", "libx264", "-c:a", "aac"});
    // A picture of 1 s under a tone of 2 s.
    QString shortVideo = media.Make("short.mkv", {"-f", "lavfi", "-i", "testsrc=size=96x54:rate=30:duration=1", "-f",
                                                  "lavfi", "-i", "sine=frequency=300:duration=2", "-c:v", "libx264",
                                                  "-pix_fmt", "yuv420p", "-c:a", "aac"});
    QString sound = media.Make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-ac", "2"});
    // Encoded with a quantiser of 0, so that compression adds no error to the colour comparisons.
    QString colours = media.Make("bars.mp4", {"-f", "lavfi", "-i", "smptebars=size=96x54:rate=30:duration=1",
                                              "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0"});
};

// A host with the player's reports.
struct Host {
    // The hooks capture this, so a Host must stay where it was built. Open is checked with EXPECT
    // because a fatal assertion cannot be used in a constructor.
    explicit Host(int decodeVideo = 1, int rotation = 0)
    {
        ClipPlayerHooks h;
        // Failure is stored as -1, so that 0 can mean no report yet.
        h.opened = [this](int ok) { opened = ok ? 1 : -1; };
        h.started = [this] { ++started; };
        h.paused = [this] { ++paused; };
        h.range = [this](int, int last) { lastFrame = last; };
        h.position = [this](int frame, int flag) { positions.push_back({frame, flag}); };
        h.audioPosition = [this](unsigned, int twentieths) { audioPositions.push_back(twentieths); };
        h.ended = [this] {
            ++ended;
            player->Pause(); // as the preview dialogs do
        };
        h.resumed = [this] { ++resumed; };
        player = std::make_unique<CPreviewPlayer>(h);
        EXPECT_EQ(player->Open(&object, KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Application), decodeVideo,
                               rotation),
                  1);
    }
    // Closing here, before the members are destroyed, keeps late hooks from writing into vectors
    // and counters that are gone. The player is closed a second time when a test has closed it
    // already.
    ~Host() { player->Close(); }
    bool Load(const QString& path)
    {
        // Cleared first, so that the report of an earlier source cannot pass for this one.
        opened = 0;
        player->SetSource(path);
        return spinUntil([&] { return opened != 0; }) && opened == 1;
    }
    // Declared before the player, and therefore destroyed after it.
    QObject object;
    std::unique_ptr<CPreviewPlayer> player;
    int opened = 0, started = 0, paused = 0, ended = 0, resumed = 0, lastFrame = -1;
    std::vector<std::pair<int, int>> positions;
    std::vector<int> audioPositions;
};

} // namespace

TEST(ClipPlayer, SizesAndRatesFollowTheSource)
{
    struct Case {
        QSize video;
        int rotation;
        bool video_, audio;
        QSize texture, option;
        int fps;
    };
    // The 3840 x 2160 picture is scaled to 2880 x 1620, while its option has just the width cut to
    // 2880. A quarter turn swaps the texture's sides but not the option's. 2000 x 1000 keeps its
    // size and yet drops to 12 frames a second, so the rate falls at a smaller size than the
    // scaling sets in. Sound alone counts in twentieths of a second.
    const Case cases[] = {
        {{3840, 2160}, 0, true, true, {2880, 1620}, {2880, 2160}, 12},
        {{1920, 1080}, 90, true, true, {1080, 1920}, {1920, 1080}, 30},
        {{1920, 1080}, 0, true, false, {1920, 1080}, {1920, 1080}, 30},
        {{2000, 1000}, 0, true, true, {2000, 1000}, {2000, 1000}, 12},
        {{}, 0, false, true, {}, {}, 20},
    };
    for (const Case& c : cases) {
        const ClipPlayerFormat f = ClipPlayerFormatFor(c.video, c.rotation, c.video_, c.audio, 10.0, 10.0);
        EXPECT_EQ(f.texture, c.texture) << c.video.width() << " " << c.rotation;
        EXPECT_EQ(f.option, c.option) << c.video.width();
        EXPECT_EQ(f.frameRate, c.fps) << c.video.width();
        // Frames count from 0, so ten seconds at 12 a second end at frame 119 and at 30 a second
        // at 299.
        EXPECT_EQ(f.lastFrame, c.fps * 10 - 1);
    }
    // These two sit on either side of the limit: a width of 1280 is not yet large, one pixel more
    // is.
    EXPECT_TRUE(ClipPlayerFormatFor({1281, 720}, 0, true, false, 1, 0).large);
    EXPECT_FALSE(ClipPlayerFormatFor({1280, 720}, 0, true, false, 1, 0).large);
    // The longer stream sets the duration.
    EXPECT_DOUBLE_EQ(ClipPlayerFormatFor({160, 90}, 0, true, true, 1.0, 2.5).duration, 2.5);

    // Letterboxed in the window, the turned picture keeps its shape.
    EXPECT_EQ(ClipPlayerDestination({800, 600}, {1920, 1080}, 90), QRect((800 - 337) / 2, 0, 337, 600));
    // Turned by 90, the picture is 1080 x 1920, and a height of 600 gives it a width of 337.5, cut
    // to 337. Unturned, the full width of 800 gives a height of 450, with 75 left above and below.
    // A window without width gives an empty rectangle.
    EXPECT_EQ(ClipPlayerDestination({800, 600}, {1920, 1080}, 0), QRect(0, (600 - 450) / 2, 800, 450));
    EXPECT_TRUE(ClipPlayerDestination({0, 600}, {1920, 1080}, 0).isEmpty());
}

TEST(ClipPlayer, PlaysToTheEndWithoutHoldingTheHost)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    Clips& c = Clips::Get();
    ASSERT_FALSE(c.both.isEmpty());
    Host h;
    ASSERT_TRUE(h.Load(c.both));
    // Two seconds at 30 frames a second are 60 frames, numbered 0 to 59.
    EXPECT_EQ(h.lastFrame, 59);
    EXPECT_EQ(h.player->Format().frameRate, 30);
    EXPECT_TRUE(h.player->HasSoundOutput());

    h.player->Play();
    // No event has been handled since Play, so a count above 0 would mean that the hook was called
    // from inside Play itself.
    EXPECT_EQ(h.started, 0) << "started comes once the queues are primed";
    ASSERT_TRUE(spinUntil([&] { return h.started == 1; }));
    ASSERT_TRUE(spinUntil([&] { return h.ended == 1; }));
    EXPECT_TRUE(h.player->IsPaused());
    ASSERT_FALSE(h.positions.empty());
    // Leaves room for a few frames at the very end that were dropped or not reported.
    EXPECT_GE(h.positions.back().first, 55);
    EXPECT_FALSE(h.player->CurrentImage().isNull());
    EXPECT_EQ(h.player->CurrentImage().size(), QSize(160, 90));

    // Playing again after the end starts over from the queues' start.
    h.positions.clear();
    // The list was emptied just before, so the first entry to arrive belongs to this seek.
    h.player->Seek(0);
    ASSERT_TRUE(spinUntil([&] { return !h.positions.empty(); }));
    EXPECT_EQ(h.positions.back(), std::make_pair(0, 0));
    h.player->Play();
    ASSERT_TRUE(spinUntil([&] { return h.started == 2; }));
    ASSERT_TRUE(spinUntil([&] { return h.ended == 2; }));
}

TEST(ClipPlayer, ASeekToTheLastFrameEndsAtOnceAndASeekBackResumes)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    Host h;
    ASSERT_TRUE(h.Load(Clips::Get().both));
    // The clip is never played here: reaching frame 59 by a seek alone has to report the end.
    h.player->Seek(59);
    ASSERT_TRUE(spinUntil([&] { return h.ended == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !h.positions.empty(); }));
    EXPECT_EQ(h.positions.back(), std::make_pair(59, 0));
    EXPECT_EQ(h.resumed, 0);
    h.player->Seek(10);
    ASSERT_TRUE(spinUntil([&] { return h.resumed == 1; }));
    ASSERT_TRUE(spinUntil([&] { return h.positions.back() == std::make_pair(10, 0); }));
    // Seeking back reports resumed once and does not report the end again.
    EXPECT_EQ(h.ended, 1);
}

TEST(ClipPlayer, OnlyTheNewestOfQueuedSeeksIsCarriedOut)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    Host h;
    // The seeks wait behind the open.
    h.player->SetSource(Clips::Get().both);
    for (int frame : {5, 10, 15, 20, 25})
        h.player->Seek(frame);
    // Once the newest is shown: carried out in order, the older ones
    // would all have been done by then.
    ASSERT_TRUE(spinUntil([&] { return !h.positions.empty() && h.positions.back() == std::make_pair(25, 0); }));
    EXPECT_EQ(h.player->SeeksDone(), 1);
}

TEST(ClipPlayer, SoundAloneReportsEachBlockAndSeeksInTwentieths)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Opened without video decoding, so the position runs in twentieths of a second instead of
    // frames.
    Host h(0);
    ASSERT_TRUE(h.Load(Clips::Get().sound));
    EXPECT_EQ(h.player->Format().frameRate, 20);
    EXPECT_FALSE(h.player->Format().hasVideo);
    // Two seconds are 40 twentieths, numbered 0 to 39.
    EXPECT_EQ(h.lastFrame, 39);
    h.player->Seek(20);
    ASSERT_TRUE(spinUntil([&] { return !h.positions.empty(); }));
    // The second value is 1 for sound alone, where the seeks in clips with a picture report 0.
    EXPECT_EQ(h.positions.back(), std::make_pair(20, 1)); // int(1.0 x 20 + 0.01)
    h.player->Play();
    ASSERT_TRUE(spinUntil([&] { return h.audioPositions.size() >= 3; }));
    // Playback has to go on from the seek at 20, and one twentieth less is allowed for where a
    // block begins. A start from the beginning would report values near 0.
    EXPECT_GE(h.audioPositions.front(), 19);
    ASSERT_TRUE(spinUntil([&] { return h.ended == 1; }));
}

TEST(ClipPlayer, AShortPictureUnderLongerSoundKeepsThePositionGoing)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    Host h;
    ASSERT_TRUE(h.Load(Clips::Get().shortVideo));
    // The duration is that of the tone, not of the one-second picture; the tolerance allows for
    // the padding that audio encoding adds.
    EXPECT_NEAR(h.player->Format().duration, 2.0, 0.1);
    h.player->Play();
    ASSERT_TRUE(spinUntil([&] { return h.ended == 1; }));
    ASSERT_FALSE(h.positions.empty());
    // Past the picture's 30 frames, up to the sound's end.
    EXPECT_GE(h.positions.back().first, 50);
}

TEST(ClipPlayer, WithoutASoundDeviceThePicturePlaysSilent)
{
    // SDL finds no driver of this name, so opening the sound output fails as it does on a machine
    // without a device.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        // The inner scope closes this player before the dummy driver is put back for the tests
        // that follow.
        Host h;
        ASSERT_TRUE(h.Load(Clips::Get().both));
        EXPECT_FALSE(h.player->HasSoundOutput());
        h.player->Play();
        ASSERT_TRUE(spinUntil([&] { return h.ended == 1; }));
        EXPECT_GE(h.positions.back().first, 55);
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
}

TEST(ClipPlayer, TurnedPicturesArePaintedUpright)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    const QString path = Clips::Get().colours;
    ASSERT_FALSE(path.isEmpty());
    Host h(1, 90);
    ASSERT_TRUE(h.Load(path));
    h.player->Seek(0);
    // A seek is enough to get a picture, with no playback needed.
    ASSERT_TRUE(spinUntil([&] { return !h.player->CurrentImage().isNull(); }));
    const QImage shown = h.player->CurrentImage();
    // The 96 x 54 source has its sides swapped by the turn.
    ASSERT_EQ(shown.size(), QSize(54, 96));
    // The same frame turned clockwise by ffmpeg.
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-frames:v", "1", "-vf", "transpose=clock", "-f",
                                       "rawvideo", "-pix_fmt", "bgra", "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray expected = p.readAllStandardOutput();
    ASSERT_EQ(expected.size(), 54 * 96 * 4);
    // The image uses the bytes of expected without copying them, so that array has to outlive it.
    // Format_RGB32 matches bgra in memory on a little-endian machine, and rows of 54 x 4 = 216
    // bytes need no padding.
    const QImage reference(reinterpret_cast<const uchar*>(expected.constData()), 54, 96, QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 54; ++x) {
            const QRgb a = shown.pixel(x, y), b = reference.pixel(x, y);
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // The mean difference for one colour channel of one pixel. The margin lets the two conversions
    // from YUV round differently, while bars turned the wrong way would lie in other places.
    EXPECT_LT(total / (54 * 96 * 3), 8.0);
}

TEST(ClipPlayer, CloseDuringPlaybackEndsEveryWorker)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Held by pointer so that the whole host can be destroyed as the last step, after its player
    // has been closed.
    auto h = std::make_unique<Host>();
    ASSERT_TRUE(h->Load(Clips::Get().both));
    h->player->Play();
    ASSERT_TRUE(spinUntil([&] { return h->started == 1; }));
    // By the time Close returns, the workers must have ended; the thread count is read without a
    // wait.
    EXPECT_EQ(h->player->Close(), 1);
    EXPECT_TRUE(h->player->IsPaused());
    EXPECT_EQ(h->player->ThreadsRunning(), 0);
    // What the workers posted before they ended is not delivered either.
    const std::size_t seen = h->positions.size();
    // Would deliver whatever the workers had left in the queue, which is what the comparison after
    // it looks for.
    QApplication::processEvents();
    EXPECT_EQ(h->positions.size(), seen) << "nothing reaches the host after Close";
    h.reset();
}

TEST(ClipPlayer, TheHostPaintsThePictureLetterboxedAndPausesAtTheEnd)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    CColorScheme::FillDarkTheme();
    // Declared before the host window, because its hooks write to them for as long as it lives.
    int opened = 0, ended = 0;
    ClipPlayerHooks hooks;
    hooks.opened = [&](int ok) { opened = ok ? 1 : -1; };
    // Unlike the hook in Host, this one does not pause the player, so the pause checked after the
    // end comes from the window itself.
    hooks.ended = [&] { ++ended; };
    CPreviewPlayerWnd host(Clips::Get().colours, hooks);
    host.resize(200, 200);
    ASSERT_TRUE(host.OpenMedia(KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Application), 1, 0));
    ASSERT_TRUE(spinUntil([&] { return opened != 0; }));
    ASSERT_EQ(opened, 1);
    host.Player().Seek(0);
    ASSERT_TRUE(spinUntil([&] { return !host.Player().CurrentImage().isNull(); }));
    // At the full width of 200 the 96 x 54 picture is 112.5 high, cut to 112, which leaves 44 rows
    // above it.
    EXPECT_EQ(host.PictureRect(), QRect(0, (200 - 112) / 2, 200, 112));
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row 10 lies in the band above the picture, which has to show the scheme's colour.
    EXPECT_EQ(shot.pixelColor(100, 10), platform::colorFromColorref(CColorScheme::Entry(54)));
    const QImage picture = host.Player().CurrentImage();
    const QRgb inside = shot.pixel(100, 100); // the middle of the picture
    // The centre of the source picture, matching the centre of the window. Scaling blends
    // neighbouring pixels, hence the tolerance.
    const QRgb source = picture.pixel(48, 27);
    EXPECT_LE(std::abs(qRed(inside) - qRed(source)) + std::abs(qGreen(inside) - qGreen(source)), 40);

    host.Player().Play();
    ASSERT_TRUE(spinUntil([&] { return ended == 1; }));
    EXPECT_TRUE(host.IsAtEnd());
    EXPECT_TRUE(host.Player().IsPaused());
    host.Player().Seek(5);
    ASSERT_TRUE(spinUntil([&] { return !host.IsAtEnd(); }));
}

namespace {

struct VideoDialog {
    VideoDialog()
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        // A fixed 96 dpi lets the tests state sizes in plain pixels whatever screen they run on.
        CDpiHelper::SetDpiForTesting(96, 96);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        // The folder has to be known before Initialize, and the skin has to be ready before the
        // dialog is built.
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        dialog = std::make_unique<CPreviewVideoDialog>(Clips::Get().both, 2.0, QSize(160, 90), 0,
                                                       QRect(0, 0, 1920, 1080));
        dialog->show();
    }
    ~VideoDialog()
    {
        // The dialog goes first, so that no widget is left using the skin when it is reset.
        dialog.reset();
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
    // Read from the toolbar: while the clip plays, the play button is hidden.
    bool Playing() const { return dialog->Toolbar()->Button(CPreviewToolbar::IdPlay)->isHidden(); }
    void Key(QEvent::Type type, int key)
    {
        QKeyEvent e(type, key, Qt::NoModifier);
        // Delivered directly to the dialog, so the key has been handled when this returns and no
        // focus is needed.
        QApplication::sendEvent(dialog.get(), &e);
    }
    KerboVE::IKerboVideoEngine* Engine() { return KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Application); }
    std::unique_ptr<CPreviewVideoDialog> dialog;
};

} // namespace

TEST(PreviewVideoDialog, PlayingAgainAfterTheEndReloadsFromTheStart)
{
    VideoDialog v;
    EXPECT_EQ(v.dialog->width(), 350); // a small video is never enlarged: the minimum width
    ASSERT_TRUE(v.dialog->Start(v.Engine()));
    ASSERT_TRUE(spinUntil([&] { return v.Playing(); }));
    ASSERT_TRUE(spinUntil([&] { return v.dialog->Host()->IsAtEnd(); }));
    EXPECT_FALSE(v.Playing());
    EXPECT_TRUE(v.dialog->Toolbar()->IsAtEnd());
    const QString dir = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    QDir().mkpath(dir);
    EXPECT_TRUE(v.dialog->grab().save(dir + QStringLiteral("/preview_video_dialog.png")));

    // Runs the play button's command as a click would. The reload is counted at once, while the
    // playing itself has to be waited for.
    v.dialog->Toolbar()->OnCommand(CPreviewToolbar::IdPlay);
    EXPECT_EQ(v.dialog->Reloads(), 1);
    ASSERT_TRUE(spinUntil([&] { return v.Playing(); }));
    // At the end the slider stood near 59, so a value below 30 shows that the clip began again.
    // Waiting for it first also keeps the old end from satisfying the next wait.
    ASSERT_TRUE(spinUntil([&] { return v.dialog->Toolbar()->Slider()->value() < 30; }));
    ASSERT_TRUE(spinUntil([&] { return v.dialog->Host()->IsAtEnd(); }));
}

TEST(PreviewVideoDialog, SpaceHeldWhilePausedStartsNothingAndAShortPressPlays)
{
    VideoDialog v;
    int opened = 0;
    // Opens the clip through the host rather than with Start, which would begin to play it.
    ASSERT_TRUE(v.dialog->Host()->OpenMedia(v.Engine(), 1, 0));
    ASSERT_TRUE(spinUntil([&] {
        // The slider's maximum becomes the last frame, 59, once the clip is open, so it serves as
        // the sign that keys can be sent.
        opened = v.dialog->Toolbar()->Slider()->maximum();
        return opened == 59;
    }));
    ASSERT_TRUE(v.dialog->IsPausedPreview());
    v.dialog->LongPressTimer().setInterval(20); // the second of a long press, shortened
    v.Key(QEvent::KeyPress, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return !v.dialog->LongPressTimer().isActive(); })) << "the long press was timed";
    v.Key(QEvent::KeyRelease, Qt::Key_Space);
    // A release that plays shows the pause button at once.
    QApplication::processEvents();
    EXPECT_FALSE(v.Playing());
    EXPECT_TRUE(v.dialog->IsPausedPreview());

    // A minute is far longer than the two events take, so this press cannot turn into a long one.
    v.dialog->LongPressTimer().setInterval(60000);
    v.Key(QEvent::KeyPress, Qt::Key_Space);
    v.Key(QEvent::KeyRelease, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return v.Playing(); }));
    // While playing a press pauses, and its release does not play again.
    v.Key(QEvent::KeyPress, Qt::Key_Space);
    v.Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(v.Playing());
    EXPECT_TRUE(v.dialog->IsPausedPreview());

    // Esc in the window leaves it open; F goes full screen, Esc back.
    v.Key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(v.dialog->isVisible());
    v.Key(QEvent::KeyPress, Qt::Key_F);
    QApplication::processEvents();
    EXPECT_TRUE(v.dialog->IsFullScreenPreview());
    // In full screen the picture's window covers the whole dialog.
    EXPECT_EQ(v.dialog->Host()->geometry(), v.dialog->rect());
    v.Key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(v.dialog->IsFullScreenPreview());
    EXPECT_TRUE(v.dialog->isVisible());
}

TEST(PreviewAudioDialog, ASoundPlaysInASmallBarWithoutFullScreen)
{
    // Declared before the dialogs, so that it is destroyed after them and the skin outlasts them.
    VideoDialog skin; // the skin and the sound driver
    CPreviewAudioDialog dialog(Clips::Get().sound, 2.0, QRect(100, 100, 1600, 900));
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(600, 90));
    // Centred in the target area, which gives 600, 505.
    EXPECT_EQ(dialog.pos(), QPoint(100 + (1600 - 600) / 2, 100 + (900 - 90) / 2));
    ASSERT_TRUE(dialog.Start(skin.Engine()));
    ASSERT_TRUE(spinUntil([&] { return dialog.Toolbar()->Button(CPreviewToolbar::IdPlay)->isHidden(); }));
    EXPECT_FALSE(dialog.Toolbar()->Button(CPreviewToolbar::IdFullScreen)->IsEnabledState());
    // Six twentieths or more, so the slider follows the sound as it plays.
    ASSERT_TRUE(spinUntil([&] { return dialog.Toolbar()->Slider()->value() > 5; }));
    QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f);
    QApplication::processEvents();
    // F does nothing here, in line with the disabled button.
    EXPECT_FALSE(dialog.IsFullScreenPreview());
    const QString dir = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    QDir().mkpath(dir);
    EXPECT_TRUE(dialog.grab().save(dir + QStringLiteral("/preview_audio_dialog.png")));
    ASSERT_TRUE(spinUntil([&] { return dialog.Host()->IsAtEnd(); }));

    // A remembered place off every screen: the target's top-left.
    CPreviewAudioDialog moved(Clips::Get().sound, 2.0, QRect(100, 100, 1600, 900), true, QPoint(90000, 90000));
    EXPECT_EQ(moved.pos(), QPoint(100, 100));
}

namespace {

void stripMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // Follows Qt's convention: a release no longer lists the button as held, and a move names no
    // button of its own but still reports the left one as down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint press, QPoint release)
{
    stripMouse(w, QEvent::MouseButtonPress, press);
    stripMouse(w, QEvent::MouseButtonRelease, release);
    // Lets anything that the release has posted run before the caller looks at the result.
    QApplication::processEvents();
}

} // namespace

TEST(PreviewAudioDialog, ItsOwnCaptionButtonsActOnAReleaseOverTheButtonPressed)
{
    VideoDialog skin;
    // The remembered place is shared by the dialogs and outlasts them. Cleared here, it can be
    // found at the end of the test only if this dialog has stored it.
    CPreviewDialogBase::ForgetPosition();
    CPreviewAudioDialog dialog(Clips::Get().sound, 2.0, QRect(100, 100, 1600, 900));
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint)) << "no title bar of the window system";
    CPreviewCaptionStrip* strip = dialog.Caption();
    ASSERT_TRUE(strip);
    // The three parts fill the height of 90 without a gap: 34 for the strip, 6 for the host and 50
    // for the toolbar.
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 600, 34));
    EXPECT_EQ(dialog.Toolbar()->geometry(), QRect(0, 40, 600, 50));
    EXPECT_EQ(dialog.Host()->geometry(), QRect(0, 34, 600, 6));

    // Close at the right edge, minimise beside it; no maximise or restore.
    const auto& buttons = strip->Buttons();
    const QRect close = buttons[DialogCaptionButton::Close].cell;
    const QRect minimise = buttons[DialogCaptionButton::Minimize].cell;
    // QRect::right() is the last column inside, so the cell ends 2 pixels short of the strip's
    // edge, at 597.
    EXPECT_EQ(close.right(), 600 - 2 - 1);
    EXPECT_EQ(minimise.right() + 1, close.left());
    EXPECT_FALSE(buttons[DialogCaptionButton::Maximize].visible);
    EXPECT_FALSE(buttons[DialogCaptionButton::Restore].visible);
    EXPECT_EQ(strip->HitTestButton(close.center()), int(DialogCaptionButton::Close));
    EXPECT_EQ(strip->HitTestButton(QPoint(300, 17)), -1);

    // The title on the caption colour, the buttons' pictures over their cells.
    const QImage picture = strip->grab().toImage();
    const QColor back = platform::colorFromColorref(CColorScheme::CaptionBarBack());
    EXPECT_EQ(picture.pixelColor(400, 17), back);
    // A text 1000 wide is cut to the 485 pixels from 17 up to 502, where the buttons' 98 begin.
    EXPECT_EQ(strip->TitleRect(1000), QRect(17, 0, 600 - 98 - 17, 34)) << "clear of the buttons";
    // A bright pixel left of column 17 takes away 1000, so a title that starts too early spoils
    // the sum instead of adding to it. Stopping at column 400 keeps the buttons out of the count.
    int bright = 0;
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 34; ++y)
            bright += qGray(picture.pixel(x, y)) > 200 ? (x < 17 ? -1000 : 1) : 0;
    EXPECT_GT(bright, 20) << "the title is written in white, from 17 pixels in";

    // Pressed on one button and released on another, nothing happens, and
    // the pressed look goes.
    stripMouse(strip, QEvent::MouseButtonPress, close.center());
    EXPECT_TRUE(buttons[DialogCaptionButton::Close].isPressed);
    stripMouse(strip, QEvent::MouseButtonRelease, minimise.center());
    QApplication::processEvents();
    EXPECT_FALSE(buttons[DialogCaptionButton::Close].isPressed);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isMinimized());
    // A double click on the strip neither maximises nor restores.
    stripMouse(strip, QEvent::MouseButtonDblClick, QPoint(300, 17));
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isMaximized());

    // A press on the strip away from the buttons drags the window.
    const QPoint before = dialog.pos();
    stripMouse(strip, QEvent::MouseButtonPress, QPoint(300, 17));
    stripMouse(strip, QEvent::MouseMove, QPoint(340, 27));
    // The window has moved under the pointer by now, so this point lies 40, 10 further on the
    // screen than the move did. The release must not shift the window again.
    stripMouse(strip, QEvent::MouseButtonRelease, QPoint(340, 27));
    EXPECT_EQ(dialog.pos(), before + QPoint(40, 10));

    click(strip, minimise.center(), minimise.center());
    EXPECT_TRUE(dialog.isMinimized());
    dialog.showNormal();
    QApplication::processEvents();

    // Maximised (by the window system), the restore button takes
    // maximise's place and brings the window back.
    dialog.setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    // Paints the strip in its new state before the buttons are looked at; the same is done after
    // the restore.
    strip->grab();
    ASSERT_TRUE(buttons[DialogCaptionButton::Restore].visible);
    const QRect restore = buttons[DialogCaptionButton::Restore].cell;
    EXPECT_EQ(restore.right() + 1, buttons[DialogCaptionButton::Close].cell.left());
    click(strip, restore.center(), restore.center());
    EXPECT_FALSE(dialog.isMaximized());
    strip->grab();
    EXPECT_FALSE(buttons[DialogCaptionButton::Restore].visible);

    // The place and the button's cell are read before the click, while the dialog is still open.
    const QPoint at = dialog.pos();
    const QPoint closeAt = buttons[DialogCaptionButton::Close].cell.center();
    click(strip, closeAt, closeAt);
    EXPECT_FALSE(dialog.isVisible());
    QPoint remembered;
    ASSERT_TRUE(CPreviewDialogBase::RememberedPosition(&remembered)) << "closed as by its window's close";
    EXPECT_EQ(remembered, at);
    // Leaves no remembered place behind for dialogs opened later in the same program.
    CPreviewDialogBase::ForgetPosition();
}
