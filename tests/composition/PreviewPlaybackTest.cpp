#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "composition/CMoEditablePreviewController.h"
#include "core/CVolumeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

    // The composition and its layers are made here, on the test's (UI)
    // thread, and handed over.
    auto command = std::make_unique<PreviewCommand>();
    command->option = d.doc->BuildPlayOption();
    command->layers = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*command->layers, *d.doc, nullptr);
    d.doc->GetPlayRange(&command->range.start, &command->range.end);
    command->range.playhead = 0;
    ASSERT_DOUBLE_EQ(command->range.end, 2.0);
    controller->PushCommand(std::move(command));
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
