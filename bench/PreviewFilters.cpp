// Preview playback of a 1080p30 clip carrying two filters (contrast and
// vibrance), played by the preview controller through the real timeline
// player with the sound on SDL's dummy driver. A paint thread stands in for
// the canvas: every invalidation composes the frame at the playhead into an
// image, as the canvas paint does. Printed: the frames shown and those
// dropped, by cause (target: none dropped), beside the load.
// VELMORA_BENCH_SECONDS sets the clip's length (default 10).
#include "BenchClock.h"
#include "composition/CMoEditablePreviewController.h"
#include "model/properties/CFilterProperty.h"

#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A filter of the type with one stored value, on a row of its own.
void addFilter(TestVideo& clip, int typeId, const char* key, float value, double length)
{
    auto filter = std::dynamic_pointer_cast<CFilterProperty>(
        CPropertyController::CreateProperty(clip.GetController(), PropertyTypeId::FilterSelector, typeId - 3));
    const FilterKindInfo* kind = FindFilterKind(typeId);
    if (!filter || !kind)
        return;
    auto settings = std::make_shared<CFilterSettings>(typeId, &kind->params);
    const FilterParamDef& def = settings->Definitions()[std::size_t(settings->IndexOf(key))];
    if (def.type == FilterParamType::Real)
        settings->SetReal(key, value);
    else
        settings->SetInt(key, int(value));
    filter->settings = settings;
    filter->SetTimes(0, length);
    auto row = clip.GetController()->MakeLayer(typeId);
    clip.GetController()->AppendLayer(row);
    row->AddProperty(filter);
}

} // namespace

int main()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const double length = bench::benchSeconds(10.0, 2);
    GeneratedMedia media;
    const QString clipPath = media.Make(
        QStringLiteral("clip.mp4"),
        {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(length), "-f", "lavfi",
         "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(length), "-pix_fmt", "yuv420p", "-c:v", "libx264",
         "-preset", "veryfast", "-c:a", "aac", "-shortest"});
    if (clipPath.isEmpty()) {
        std::printf("the clip could not be made with ffmpeg\n");
        return 1;
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    StackDocument d(1);
    auto clip = d.Clip(1, 0, length, ElementTypeCode::Video, clipPath);
    // VELMORA_BENCH_NO_FILTERS=1 plays the clip bare, for comparison.
    const bool filters = !std::getenv("VELMORA_BENCH_NO_FILTERS");
    if (filters) {
        addFilter(*clip, 5, "contrast", -20, length);
        addFilter(*clip, 13, "vibrance", 12, length);
    }
    d.doc->ApplyDefaultDuration();

    std::mutex mutex;
    std::condition_variable wake;
    bool dirty = false, finished = false, rebuilt = false;
    double playhead = 0;
    long shown = 0, painted = 0;
    double paintSeconds = 0;

    auto holder = std::make_shared<CPreviewEngineHolder>(
        KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer()));
    PreviewControllerServices s;
    s.holder = holder;
    s.frameRate = [] { return 30.0; };
    s.compositor.frameRate = [] { return 30.0; };
    s.projectSize = QSize(1920, 1080);
    s.hooks.position = [&](double t, int, int) {
        std::lock_guard<std::mutex> l(mutex);
        playhead = t;
        ++shown;
    };
    s.hooks.invalidate = [&] {
        std::lock_guard<std::mutex> l(mutex);
        dirty = true;
        wake.notify_all();
    };
    s.hooks.previewRebuilt = [&] {
        std::lock_guard<std::mutex> l(mutex);
        rebuilt = true;
        wake.notify_all();
    };
    s.hooks.stopped = [&] {
        std::lock_guard<std::mutex> l(mutex);
        finished = true;
        wake.notify_all();
    };
    auto controller = std::make_shared<CMoEditablePreviewController>(s);
    controller->Init();

    auto command = std::make_unique<PreviewCommand>();
    command->option = d.doc->BuildPlayOption();
    command->layers = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*command->layers, *d.doc, nullptr);
    d.doc->GetPlayRange(&command->range.start, &command->range.end);
    command->range.playhead = 0;
    controller->PushCommand(std::move(command));
    {
        std::unique_lock<std::mutex> l(mutex);
        if (!wake.wait_for(l, std::chrono::seconds(30), [&] { return rebuilt; })) {
            std::printf("the composition was not applied\n");
            return 1;
        }
    }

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
