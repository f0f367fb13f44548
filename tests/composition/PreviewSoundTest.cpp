#include "FakePlayer.h"

#include "composition/CMoEditablePreviewController.h"
#include "pimage/CDIBFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A controller over a fake player whose sound goes to SDL's dummy device,
// which takes blocks at the real rate.
struct SoundPreview {
    explicit SoundPreview(bool sound)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        pimage::CreateDIBFactory();
        player = new FakePlayer();
        player->sound = sound;
        PreviewControllerServices s;
        s.holder = std::make_shared<CPreviewEngineHolder>(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(player));
        s.frameRate = [] { return 30.0; };
        s.projectSize = QSize(16, 9);
        s.clockThread = false;
        controller = std::make_shared<CMoEditablePreviewController>(s);
        controller->Init();
        controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    }
    ~SoundPreview() { controller->Close(); }
    FakePlayer* player;
    std::shared_ptr<CMoEditablePreviewController> controller;
};

bool WaitForSound(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(PreviewSound, PausingPlaysSilenceAndHoldsTheClock)
{
    SoundPreview p(true);
    p.controller->Play(0, true);
    if (!p.controller->Audio().isOpen())
        GTEST_SKIP() << "no sound device could be opened";
    ASSERT_TRUE(WaitForSound([&] { return p.controller->Audio().bytesPlayed() > 0; }));
    p.controller->Pause();
    const double clock = p.controller->GetClockTime();
    const auto played = p.controller->Audio().bytesPlayed();
    // Sound queued while paused, whatever the play left, is not played.
    auto block = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makeSound(44100, 2, 16, 1024 * 4));
    block->SetTime(5.0);
    p.controller->Audio().queue(block.get());
    const auto queued = p.controller->Audio().queuedBlocks();
    // The device is handed a few periods while paused: time the sound
    // thread had, however busy the machine.
    const auto until = p.controller->Audio().periodsServed() + 3;
    ASSERT_TRUE(WaitForSound([&] { return p.controller->Audio().periodsServed() >= until; }));
    EXPECT_NEAR(p.controller->GetClockTime(), clock, 1e-3);
    EXPECT_EQ(p.controller->Audio().bytesPlayed(), played) << "only silence while paused";
    EXPECT_GE(p.controller->Audio().queuedBlocks(), queued);
}

TEST(PreviewSound, WithoutSoundTheClockRunsFromTheFirstFrame)
{
    SoundPreview p(false);
    const auto before = std::chrono::steady_clock::now();
    p.controller->Play(2.0, false);
    const double first = 2.0 + 1.0 / 30.0;
    const double clock = p.controller->GetClockTime();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(clock, first - 1e-6);
    // Measured against the time the call really took, so that a busy
    // machine cannot fail it: the clock counts no time it did not run.
    EXPECT_LE(clock, first + waited + 1e-3) << "the clock does not count a wait for sound that never comes";
    ASSERT_TRUE(WaitForSound([&] { return p.controller->GetClockTime() > first + 0.05; }));
}
