#include "CompositionFixtures.h"
#include "GeneratedMedia.h"
#include "PlayLines.h"

#include "composition/CMoEditablePreviewController.h"
#include "composition/StillPictureDecoding.h"
#include "engine/KerboVEPlayer.h"
#include "model/elements/CTImage.h"
#include "platform/Trace.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The calls of the UI thread, timed over the engine's real timeline player
// whose photo decode a test holds back: the decode a fetch (or a seek)
// waits for never reaches the caller.
namespace {

// Sanitizer trees run several times slower: their timings prove nothing,
// so only what the calls do is checked there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimingHolds = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kTimingHolds = false;
#else
constexpr bool kTimingHolds = true;
#endif
#else
constexpr bool kTimingHolds = true;
#endif

// What a call of the UI thread may take.
constexpr auto kCallBound = std::chrono::milliseconds(100);
// A decode held far longer than any call may take, however busy the machine.
constexpr auto kHeldDecode = std::chrono::milliseconds(3000);

bool WaitUntilHeld(const std::function<bool()>& done, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

template <class F>
std::chrono::milliseconds TimedCall(F call)
{
    const auto began = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

// Holds the decodes of one file until let go, or until a bound so that a
// call that waits for it (the fault under test) ends all the same.
class DecodeHold {
public:
    explicit DecodeHold(std::chrono::milliseconds bound) : bound_(bound) {}
    void Hold(const std::function<void()>& decode)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.wait_for(lock, bound_, [&] { return !held_; });
        lock.unlock();
        decode();
    }
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    int Entered()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }

private:
    const std::chrono::milliseconds bound_;
    std::mutex mutex_; // guards the two below
    std::condition_variable changed_;
    bool held_ = true;
    int entered_ = 0;
};

// A video from 0 to 3 s under two photos, the first to 2 s, the second
// (whose decode is held) after it; made once for the suite.
struct HeldProject {
    GeneratedMedia media;
    QSize size;
    QString video, first, second;
    CPlugInManager plugins;
    std::unique_ptr<StackDocument> d;
    KerboVE::StillPictureDecode decode;

    explicit HeldProject(QSize videoSize) : size(videoSize)
    {
        video = media.Make(QStringLiteral("video.mp4"),
                           {"-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=3").arg(size.width()).arg(size.height()),
                            "-g", "30", "-pix_fmt", "yuv420p"});
        first = media.Make(QStringLiteral("first.png"), {"-f", "lavfi", "-i", "smptebars=size=320x180", "-frames:v", "1"});
        second = media.Make(QStringLiteral("second.png"), {"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1"});
        if (video.isEmpty() || first.isEmpty() || second.isEmpty())
            return;
        StartImagePlugIns(plugins);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{size.width(), size.height(), 1.0f});
        d = std::make_unique<StackDocument>(2);
        addPhoto(first, 0, 2);
        addPhoto(second, 2, 3);
        d->Clip(2, 0, 3, ElementTypeCode::Video, video);
        d->doc->ApplyDefaultDuration();
        decode = MakeStillPictureDecode(&plugins);
    }
    ~HeldProject() { CTDocument::SetProjectCanvasValues(ProjectCanvasValues{}); }
    bool Made() const { return d != nullptr; }

    void addPhoto(const QString& path, double begin, double end)
    {
        auto picture = MakeMedia(path, 100, MediaKind::Image);
        picture->UpdateFacts([](MediaFacts& facts) {
            facts.width = 320;
            facts.height = 180;
        });
        auto still = CTImage::Create(d->Track(1), d->doc, picture);
        still->SetBeginTime(begin);
        still->SetEndTime(end);
        still->GetController()->GetImageProperty()->opacity = 50;
        d->Track(1)->AddChild(still);
    }
};

// A controller with its clock thread over a timeline player of its own
// (so the photos are decoded afresh), the second photo's decode held;
// the clock is the test's, or the play's own (the sound's, or the wall's).
struct HeldPreview {
    HeldProject& project;
    std::shared_ptr<DecodeHold> hold;
    std::shared_ptr<CPreviewEngineHolder> holder;
    std::shared_ptr<CMoEditablePreviewController> controller;
    std::atomic<double> now{0};
    std::atomic<int> rendered{0}, rebuilt{0}, stopped{0}, playingPositions{0};
    std::atomic<double> lastRendered{-1};

    HeldPreview(HeldProject& p, std::chrono::milliseconds holdBound, bool audio = false, bool testClock = true,
                std::chrono::milliseconds joinBound = std::chrono::milliseconds(5000))
        : project(p), hold(std::make_shared<DecodeHold>(holdBound))
    {
        const std::u16string held = project.second.toStdU16String();
        auto decode = [decode = project.decode, hold = hold, held](const std::u16string& path, int32_t w, int32_t h,
                                                                    float scale, std::string* error) {
            KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> picture;
            const auto run = [&] { picture = decode(path, w, h, scale, error); };
            if (path == held)
                hold->Hold(run);
            else
                run();
            return picture;
        };
        holder = std::make_shared<CPreviewEngineHolder>(
            KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer(decode)));
        PreviewControllerServices s;
        s.holder = holder;
        s.frameRate = [] { return 30.0; };
        s.projectSize = project.size;
        s.joinBound = joinBound;
        s.audio = audio;
        if (testClock)
            s.clock = [this] { return now.load(); };
        s.hooks.previewRebuilt = [this] { ++rebuilt; };
        s.hooks.renderedFrame = [this](QImage, double t) {
            lastRendered = t;
            ++rendered;
        };
        s.hooks.stopped = [this] { ++stopped; };
        s.hooks.position = [this](double, int source, int) { playingPositions += source == 1 ? 1 : 0; };
        controller = std::make_shared<CMoEditablePreviewController>(s);
        controller->Init();
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{project.size.width(), project.size.height(), 1.0f});
        auto command = std::make_unique<PreviewCommand>();
        command->option = project.d->doc->BuildPlayOption();
        command->layers = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*command->layers, *project.d->doc, nullptr);
        project.d->doc->GetPlayRange(&command->range.start, &command->range.end);
        command->seek = 0; // nothing fetched before the play
        controller->PushCommand(std::move(command));
    }
    ~HeldPreview()
    {
        hold->LetGo();
        controller->Close();
    }
    bool Opened() { return WaitUntilHeld([&] { return rebuilt.load() == 1; }); }
    // Plays from 0 with the clock at 2.2 s: the play leaves out what it is
    // too late for, and its fetch of a frame on the second photo waits
    // for the held decode while the clock ticks with no frame to show.
    bool PlayIntoTheHeldPhoto()
    {
        now = 2.2;
        controller->Play(0, false);
        if (!WaitUntilHeld([&] { return hold->Entered() > 0; }))
            return false;
        const long empty = controller->DropCounts().empty;
        return WaitUntilHeld([&] { return controller->DropCounts().empty >= empty + 3; });
    }
};

class PreviewHeldDecode : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Frames large enough that a pause keeps fewer than it queued, and
        // small ones for the many rounds.
        project_ = new HeldProject(QSize(1280, 720));
        small_ = new HeldProject(QSize(320, 180));
    }
    static void TearDownTestSuite()
    {
        delete project_;
        delete small_;
        project_ = small_ = nullptr;
    }
    void SetUp() override
    {
        if (!project_->Made() || !small_->Made())
            GTEST_SKIP() << "ffmpeg made no media";
        platform::setTraceSink(&play_lines::keep);
    }
    void TearDown() override { platform::setTraceSink(nullptr); }
    static HeldProject* project_;
    static HeldProject* small_;
};
HeldProject* PreviewHeldDecode::project_ = nullptr;
HeldProject* PreviewHeldDecode::small_ = nullptr;

} // namespace

// A play whose fetch waits for a photo that takes long: its clock started
// at once all the same, a Pause, a seek or the close from the UI thread
// returns at once, and the fetch gives up rather than the caller waiting.
TEST_F(PreviewHeldDecode, PauseSeekAndCloseReturnAtOnceWhileAFetchWaitsForADecode)
{
    enum Call { PauseCall, SeekCall, CloseCall };
    for (const Call call : {PauseCall, SeekCall, CloseCall}) {
        SCOPED_TRACE(call == PauseCall ? "pause" : call == SeekCall ? "seek" : "close");
        // Held far longer than a call may take, and not for good: a call
        // that waits for it fails its bound rather than hanging the test.
        // A thread is given up on after a second.
        HeldPreview p(*small_, std::chrono::milliseconds(3000), false, true, std::chrono::milliseconds(1000));
        ASSERT_TRUE(p.Opened());
        ASSERT_TRUE(p.PlayIntoTheHeldPhoto()) << "the play's fetch never came to wait for the photo";
        EXPECT_FALSE(p.controller->IsStopped());
        std::chrono::milliseconds took{};
        switch (call) {
        case PauseCall: took = TimedCall([&] { p.controller->Pause(); }); break;
        case SeekCall: took = TimedCall([&] { p.controller->SeekTo(0.5); }); break;
        case CloseCall: took = TimedCall([&] { p.controller->Close(); }); break;
        }
        if (kTimingHolds) {
            EXPECT_LT(took.count(), kCallBound.count()) << "the call waited for the held decode";
        }
        EXPECT_TRUE(p.controller->IsStopped());
        if (call == PauseCall) {
            // The play had begun, though no frame came: its clock started
            // with the Play, it showed nothing, and it left out what the
            // clock passed.
            const PreviewPlayCounts played = p.controller->LastPlayCounts();
            EXPECT_EQ(played.presented(), 0);
            EXPECT_GT(played.seconds, 0.0);
            EXPECT_GT(played.skipped, 30) << "the frames before the clock were decoded";
            if (kTimingHolds) {
                EXPECT_LT(played.startDelay, 0.1);
            }
            const QString line = play_lines::last();
            EXPECT_TRUE(line.contains(QStringLiteral(": 0 frames shown"))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("%1 frames left out").arg(played.leftOut()))) << line.toStdString();
            EXPECT_EQ(p.stopped.load(), 1);
            const int positions = p.playingPositions.load();
            p.hold->LetGo();
            // The frame the fetch gave up on is the next step's: the
            // paused preview shows nothing of the play meanwhile.
            EXPECT_TRUE(WaitUntilHeld([&] { return p.holder->GetPlayer()->FetchesGivenUp() > 0; }));
            EXPECT_EQ(p.playingPositions.load(), positions);
        }
        if (call == SeekCall) {
            // A play from there begins with no other prefetch beside its
            // own, and the seek is served once the decode it waits for ends.
            p.controller->Play(0.5, false);
            p.hold->LetGo();
            EXPECT_TRUE(WaitUntilHeld([&] { return p.rendered.load() == 1; })) << "the seek's frame never came";
            EXPECT_DOUBLE_EQ(p.lastRendered.load(), 0.5);
        }
        EXPECT_EQ(p.controller->PrefetchLoopsAtOnce(), 1);
    }
}

// A pause that keeps more than its bound of frames trims them, which moves
// the player; while a photo's decode ahead holds the player, the pause
// returns at once and the trim is made once the decode ends.
TEST_F(PreviewHeldDecode, APauseOfAFullQueueLeavesTheTrimToTheRequestThread)
{
    HeldPreview p(*project_, std::chrono::milliseconds(3000));
    ASSERT_TRUE(p.Opened());
    // The clock stands: the queue fills to its bound, and the second
    // photo's picture is decoded ahead of the cut meanwhile.
    p.controller->Play(0, false);
    ASSERT_TRUE(WaitUntilHeld([&] {
        return p.controller->PrefetchRoomWaits() > 0 && p.hold->Entered() > 0
               && p.controller->QueuedBytes() > CMoEditablePreviewController::kMaxKeptBytes;
    })) << "the queue never filled while the photo was decoded";
    const auto took = TimedCall([&] { p.controller->Pause(); });
    if (kTimingHolds) {
        EXPECT_LT(took.count(), kCallBound.count()) << "the pause trimmed on the caller, waiting for the decode";
    }
    p.hold->LetGo();
    EXPECT_TRUE(WaitUntilHeld([&] { return p.controller->QueuedBytes() <= CMoEditablePreviewController::kMaxKeptBytes; }));
}

// Plays, pauses, seeks and closes in every order over a player whose photo
// decodes slowly, some with sound: each play shows frames, no two prefetch
// loops ever run at once, and every call returns well before a decode held
// for seconds ends.  The held rounds let their decode go only after the
// close, so a call that waited for it would take the whole hold: a bound far
// below the hold tells that from a machine slowed by other work.
TEST_F(PreviewHeldDecode, PlayPauseSeekAndCloseOverASlowDecoderAreEachBounded)
{
    constexpr int kRounds = 200;
    std::chrono::milliseconds longest{0};
    std::string longestAt;
    const auto timed = [&](const char* what, int round, const std::function<void()>& call) {
        const auto took = TimedCall(call);
        if (took > longest) {
            longest = took;
            longestAt = std::string(what) + " of round " + std::to_string(round);
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The photo takes from a few milliseconds to longer than a call
        // may take, and every fifth round until the close has returned.
        const bool held = round % 5 == 4;
        HeldPreview p(*small_, held ? kHeldDecode : std::chrono::milliseconds(5 + 100 * (round % 4)), round % 4 == 0,
                      false);
        ASSERT_TRUE(p.Opened());
        const double at = 0.1 * (round % 25);
        timed("a play", round, [&] { p.controller->Play(at, false); });
        if (round % 3 == 0) {
            timed("a pause", round, [&] { p.controller->Pause(); });
            timed("a play after a pause", round, [&] { p.controller->Play(at, false); });
        }
        if (round % 2 == 0) {
            timed("a seek", round, [&] { p.controller->SeekTo(at / 2); });
            timed("a play after a seek", round, [&] { p.controller->Play(at / 2, false); });
            // A frame of the play shows, the photo's decode ended or not.
            EXPECT_TRUE(WaitUntilHeld([&] { return p.playingPositions.load() > 0; })) << "the play showed no frame";
        }
        timed("a close", round, [&] { p.controller->Close(); });
        if (held)
            p.hold->LetGo();
        EXPECT_TRUE(p.controller->IsStopped());
        // None when the close came before the first one began.
        EXPECT_LE(p.controller->PrefetchLoopsAtOnce(), 1);
    }
    // A bound far below the held decode: a call waiting for it would pass
    // it, and a machine's load does not reach it.
    if (kTimingHolds) {
        EXPECT_LT(longest.count(), kHeldDecode.count() / 2) << "the longest call: " << longestAt;
    }
}
