// Preview playback of a 1080p30 clip carrying two filters (contrast and
// vibrance), played by the preview controller through the real timeline
// player with the sound on SDL's dummy driver. A paint thread stands in for
// the canvas: every invalidation composes the frame at the playhead into an
// image, as the canvas paint does. Printed: the frames shown and those
// dropped, by cause (target: none dropped), beside the load.
// VELMORA_BENCH_SECONDS sets the clip's length (default 10).
#include "BenchClock.h"
#include "PreviewRig.h"

#include "composition/GeneratedMedia.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

int main()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const double length = bench::benchSeconds(10.0, 2);
    GeneratedMedia media;
    const QString clipPath = bench::makePreviewClip(media, length);
    if (clipPath.isEmpty()) {
        std::printf("the clip could not be made with ffmpeg\n");
        return 1;
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    StackDocument d(1);
    auto clip = d.Clip(1, 0, length, ElementTypeCode::Video, clipPath);
    // VELMORA_BENCH_NO_FILTERS=1 plays the clip bare, for comparison.
    const bool filters = !std::getenv("VELMORA_BENCH_NO_FILTERS");
    if (filters)
        bench::addTwoFilters(*clip, length);
    d.doc->ApplyDefaultDuration();

    bench::PreviewRig rig;
    if (!rig.Start(d)) {
        std::printf("the composition was not applied\n");
        return 1;
    }
    std::mutex& mutex = rig.mutex;
    std::condition_variable& wake = rig.wake;
    bool& dirty = rig.dirty;
    bool& finished = rig.finished;
    double& playhead = rig.playhead;
    long& shown = rig.shown;
    long painted = 0;
    double paintSeconds = 0;
    const std::shared_ptr<CMoEditablePreviewController>& controller = rig.controller;

    // The canvas: paints coalesce as the window system's do.
    std::thread paint([&] {
        auto wrapper = pimage::CreateDirect2DDeviceContext();
        for (;;) {
            double t;
            {
                std::unique_lock<std::mutex> l(mutex);
                wake.wait(l, [&] { return dirty || finished; });
                if (finished && !dirty)
                    return;
                dirty = false;
                t = playhead;
            }
            const auto paintStart = std::chrono::steady_clock::now();
            wrapper->BeginDraw();
            gfx::BitmapPtr frame = controller->GetRenderer()->RenderFrame(
                wrapper, QRect(0, 0, 1920, 1080), QPoint(0, 0), 1.0f, QSize(1920, 1080), t, 0, gfx::ColorF{0, 0, 0, 1});
            wrapper->EndDraw();
            if (frame) {
                const QImage image = frame->image().mirrored(false, true);
                std::lock_guard<std::mutex> l(mutex);
                painted += image.isNull() ? 0 : 1;
                paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - paintStart).count();
            }
        }
    });

    const double load0 = bench::loadAverage();
    const auto start = std::chrono::steady_clock::now();
    controller->Play(0, false);
    {
        std::unique_lock<std::mutex> l(mutex);
        wake.wait_for(l, std::chrono::duration<double>(length * 3 + 30), [&] { return finished; });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard<std::mutex> l(mutex);
        finished = true;
        wake.notify_all();
    }
    paint.join();
    const PreviewDropCounts drops = controller->DropCounts();
    controller->Close();
    std::printf("Preview of %.0f s of 1080p30 %s; %u cores, load %.1f then %.1f\n", length,
                filters ? "with two filters (contrast, vibrance)" : "without filters",
                std::thread::hardware_concurrency(), load0, bench::loadAverage());
    std::printf("played in %.2f s: %ld frames shown, %ld paints composed (%.1f ms each); dropped: %ld late, %ld "
                "empty ticks (target: none)\n",
                wall, shown, painted, painted ? 1000 * paintSeconds / double(painted) : 0.0, drops.late, drops.empty);
    // When each happened and why.
    for (const PreviewDrop& drop : drops.first)
        std::printf("  %s at clock %.3f s: %s %.3f s, %zu queued\n",
                    drop.cause == PreviewDropCause::Late ? "late frame left out" : "empty tick", drop.clock,
                    drop.cause == PreviewDropCause::Late ? "frame of" : "last shown", drop.frameTime, drop.queued);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return 0;
}
