#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "composition/CMoEditablePreviewController.h"
#include "core/CVolumeManager.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

bool WaitUntil(const std::function<bool()>& done, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The whole timeline's composition, made here on the test's (UI) thread
// and handed to the controller to play from its start.
void PushWholeTimeline(CMoEditablePreviewController& controller, CTDocument& doc)
{
    auto command = std::make_unique<PreviewCommand>();
    command->option = doc.BuildPlayOption();
    command->layers = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*command->layers, doc, nullptr);
    doc.GetPlayRange(&command->range.start, &command->range.end);
    command->range.playhead = 0;
    controller.PushCommand(std::move(command));
}

} // namespace

TEST(PreviewVolume, TheVolumeManagerSetsTheOutputsMixingVolume)
{
    PreviewControllerServices s;
    s.audio = false;
    CMoEditablePreviewController controller(s);
    struct VolumeCase {
        int volume, mixing;
    };
    for (const VolumeCase& v : {VolumeCase{0, 0}, VolumeCase{50, 64}, VolumeCase{100, 128}}) {
        CVolumeManager::GetInstance().volumeChanged.fire(v.volume);
        EXPECT_EQ(controller.Audio().volume(), v.mixing) << v.volume;
    }
}

TEST(PreviewPlayback, TwoTracksPlayThroughTheTimelinePlayerToTheEnd)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GeneratedMedia media;
    const QString a = media.Make(QStringLiteral("a.mp4"),
                                 {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=2", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=2", "-pix_fmt", "yuv420p", "-shortest"});
    const QString b = media.Make(QStringLiteral("b.mp4"),
                                 {"-f", "lavfi", "-i", "smptehdbars=size=160x90:rate=30:duration=2", "-pix_fmt",
                                  "yuv420p"});
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{160, 90, 1.0f});
    StackDocument d(2);
    auto top = d.Clip(1, 0, 2, ElementTypeCode::Video, a);
    d.Clip(2, 0, 2, ElementTypeCode::Video, b);
    top->GetController()->GetImageProperty()->opacity = 50;
    d.doc->ApplyDefaultDuration();

    auto holder = std::make_shared<CPreviewEngineHolder>(
        KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer()));
    std::mutex mutex; // guards the records below
    struct Shown {
        double t, clock;
        int reachedEnd;
    };
    std::vector<Shown> shown;
    int rebuilt = 0, stopped = 0;
    std::shared_ptr<CMoEditablePreviewController> controller;
    PreviewControllerServices s;
    s.holder = holder;
    s.frameRate = [] { return 30.0; };
    s.projectSize = QSize(160, 90);
    s.hooks.position = [&](double t, int, int end) {
        const double clock = controller->GetClockTime();
        std::lock_guard<std::mutex> l(mutex);
        shown.push_back({t, clock, end});
    };
    s.hooks.previewRebuilt = [&] { std::lock_guard<std::mutex> l(mutex); ++rebuilt; };
    s.hooks.stopped = [&] { std::lock_guard<std::mutex> l(mutex); ++stopped; };
    controller = std::make_shared<CMoEditablePreviewController>(s);
    controller->Init();

    double start = 0, end = 0;
    d.doc->GetPlayRange(&start, &end);
    ASSERT_DOUBLE_EQ(end, 2.0);
    PushWholeTimeline(*controller, *d.doc);
    ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(mutex); return rebuilt == 1; }));

    controller->Play(0, false);
    ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(mutex); return stopped == 1; }));
    controller->Close();

    std::lock_guard<std::mutex> l(mutex);
    ASSERT_GT(shown.size(), 20u);
    EXPECT_EQ(shown.back().reachedEnd, 1);
    EXPECT_DOUBLE_EQ(shown.back().t, 2.0);
    std::vector<double> apart;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(shown[i].t, shown[i - 1].t) << i;
        }
        apart.push_back(std::fabs(shown[i].clock - shown[i].t));
    }
    // The clock thread wakes 30 times a second, so a frame is shown at
    // most one tick after the sound reaches it. A busy machine (the
    // sanitizers, other tests beside this one) delays some by more, so
    // the typical frame is held to the tick, not every one.
    std::nth_element(apart.begin(), apart.begin() + apart.size() / 2, apart.end());
    EXPECT_LE(apart[apart.size() / 2], 1.0 / 30.0 + 1e-3);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}

namespace {

// Which of the frames the picture is closest to (the least summed
// difference).
int ClosestFrame(const QImage& shown, const std::vector<QByteArray>& frames, int width, int height)
{
    const QImage picture = shown.convertToFormat(QImage::Format_ARGB32);
    int best = -1;
    long long bestDifference = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QImage frame(reinterpret_cast<const uchar*>(frames[i].constData()), width, height, width * 4,
                           QImage::Format_ARGB32);
        long long difference = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = picture.pixel(x, y), q = frame.pixel(x, y);
                difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                              std::abs(qBlue(p) - qBlue(q));
            }
        if (best < 0 || difference < bestDifference) {
            best = int(i);
            bestDifference = difference;
        }
    }
    return best;
}

} // namespace

// A pause keeps the frames it queued only a while: then they go, with the
// frames the player decoded ahead and the last picture of the clip shown
// before the cut, and playing or stepping on from the pause decodes again
// from the playhead, every frame in turn.
TEST(PreviewPlayback, APauseLetsGoOfItsFramesAfterAWhileAndGoesOnFromThePlayhead)
{
    GeneratedMedia media;
    const QString a = media.Make(QStringLiteral("moving.mp4"), {"-f", "lavfi", "-i",
                                                                "testsrc2=size=160x90:rate=30:duration=2", "-g", "30",
                                                                "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(a.isEmpty());
    const std::vector<QByteArray> frames = DecodeFramesBgra(a, 160, 90);
    ASSERT_EQ(frames.size(), 60u);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{160, 90, 1.0f});
    StackDocument d(1);
    // Two clips of the file's first second, a cut between them.
    d.Clip(1, 0, 1, ElementTypeCode::Video, a);
    d.Clip(1, 1, 2, ElementTypeCode::Video, a);
    d.doc->ApplyDefaultDuration();

    auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer());
    auto holder = std::make_shared<CPreviewEngineHolder>(player);
    std::mutex mutex; // guards the records below
    std::vector<double> shown;
    std::vector<QImage> rendered;
    int rebuilt = 0;
    std::atomic<double> now{0};
    PreviewControllerServices s;
    s.holder = holder;
    s.frameRate = [] { return 30.0; };
    s.projectSize = QSize(160, 90);
    s.clock = [&] { return now.load(); };
    s.clockThread = false;
    s.audio = false;
    // Long enough that a slowed machine (a sanitizer's) still finds the
    // frames kept just after the pause.
    s.keepPausedFrames = std::chrono::milliseconds(1000);
    s.hooks.position = [&](double t, int, int) { std::lock_guard<std::mutex> l(mutex); shown.push_back(t); };
    s.hooks.renderedFrame = [&](QImage frame, double) {
        std::lock_guard<std::mutex> l(mutex);
        rendered.push_back(std::move(frame));
    };
    s.hooks.previewRebuilt = [&] { std::lock_guard<std::mutex> l(mutex); ++rebuilt; };
    auto controller = std::make_shared<CMoEditablePreviewController>(s);
    controller->Init();
    PushWholeTimeline(*controller, *d.doc);
    ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(mutex); return rebuilt == 1; }));
    const auto lastShown = [&] {
        std::lock_guard<std::mutex> l(mutex);
        return shown.empty() ? -1.0 : shown.back();
    };
    // Frames `from` to `to` of the play in turn, on the test's clock.
    const auto playTo = [&](int from, int to) {
        for (int k = from; k <= to; ++k) {
            ASSERT_TRUE(WaitUntil([&] { return controller->QueuedFrames() > 0; })) << k;
            now = k / 30.0 + 1e-4;
            controller->Tick();
            ASSERT_NEAR(lastShown(), k / 30.0, 1e-6) << "frame " << k;
        }
    };
    const auto picturesHeld = [&] {
        int n = 0;
        for (const MoLayerPtr& layer : controller->GetLayerManager()->GetAllLayers())
            n += layer->GetDIB(0).IsEmpty() ? 0 : 1;
        return n;
    };
    const auto pauseUntilItLetsGo = [&] {
        // The tick took the frame queued last; the next one comes a moment later.
        ASSERT_TRUE(WaitUntil([&] { return controller->QueuedFrames() > 0; }));
        controller->Pause();
        EXPECT_GT(controller->QueuedFrames(), 0u) << "kept at first, for a quick resume";
        EXPECT_TRUE(WaitUntil([&] { return controller->QueuedFrames() == 0; }, 10));
        EXPECT_TRUE(WaitUntil([&] { return player->FramesAhead() == 0; }, 10))
            << "the player keeps no frames decoded ahead for a pause that went on";
        EXPECT_TRUE(WaitUntil([&] { return picturesHeld() == 1; }, 10))
            << picturesHeld() << " clips hold a picture; only the one at the playhead should";
    };

    // Across the cut into the second clip.
    controller->Play(0, false);
    playTo(1, 40);
    pauseUntilItLetsGo();

    // Playing on: the next frame after the playhead comes first.
    controller->Play(40 / 30.0, false);
    playTo(41, 44);
    pauseUntilItLetsGo();
    // Stepping on shows the next frames in turn (each drawn, without a
    // seek, from the frame the player gives next), by their pixels.
    // The queue holds two requests: each render waits for the one before.
    controller->PushRequest(std::make_unique<PreviewRequest>(PreviewRequest{PreviewRequestKind::ShowNextFrame, 0, 0}));
    for (const int k : {46, 47}) {
        controller->PushRequest(std::make_unique<PreviewRequest>(PreviewRequest{PreviewRequestKind::RenderAtTime, k / 30.0, 0}));
        ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(mutex); return rendered.size() == std::size_t(k - 45); }));
    }
    controller->Close();
    std::lock_guard<std::mutex> l(mutex);
    // The second clip's 17th and 18th frames: the file's frames 16 and 17.
    EXPECT_EQ(ClosestFrame(rendered[0], frames, 160, 90), 16);
    EXPECT_EQ(ClosestFrame(rendered[1], frames, 160, 90), 17);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}
