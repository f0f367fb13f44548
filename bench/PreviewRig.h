#pragma once
// A 1080p30 clip carrying two filters (contrast, vibrance) and the preview
// controller that plays it through the real timeline player, for the
// benchmarks of preview playback and of the canvas that paints it.
#include "composition/CMoEditablePreviewController.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"
#include "model/properties/CFilterProperty.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace bench {

// The 1080p30 clip with its tone, `length` seconds; empty when ffmpeg
// could not make it.
inline QString makePreviewClip(GeneratedMedia& media, double length)
{
    return media.Make(
        QStringLiteral("clip.mp4"),
        {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(length), "-f", "lavfi",
         "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(length), "-pix_fmt", "yuv420p", "-c:v", "libx264",
         "-preset", "veryfast", "-c:a", "aac", "-shortest"});
}

// A filter of the type with one stored value, on a row of its own.
inline void addFilter(TestVideo& clip, int typeId, const char* key, float value, double length)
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

// The two filters of the preview benchmarks.
inline void addTwoFilters(TestVideo& clip, double length)
{
    addFilter(clip, 5, "contrast", -20, length);
    addFilter(clip, 13, "vibrance", 12, length);
}

// The controller with the document's composition applied; its hooks
// record the playhead and wake whoever waits on `wake`.
struct PreviewRig {
    std::mutex mutex; // guards what follows it
    std::condition_variable wake;
    bool dirty = false, finished = false, rebuilt = false;
    double playhead = 0;
    long shown = 0;
    std::shared_ptr<CMoEditablePreviewController> controller;

    // False when the composition was not applied within 30 s.  layers:
    // the stack to play in place of the one built here without pictures
    // for the stills.
    bool Start(StackDocument& d, std::shared_ptr<CMoMultiLayerManager> layers = nullptr)
    {
        auto holder = std::make_shared<CPreviewEngineHolder>(
            KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer()));
        PreviewControllerServices s;
        s.holder = holder;
        s.frameRate = [] { return 30.0; };
        s.compositor.frameRate = [] { return 30.0; };
        s.projectSize = QSize(1920, 1080);
        s.hooks.position = [this](double t, int, int) {
            std::lock_guard<std::mutex> l(mutex);
            playhead = t;
            ++shown;
        };
        s.hooks.invalidate = [this] { raise(&dirty); };
        s.hooks.previewRebuilt = [this] { raise(&rebuilt); };
        s.hooks.stopped = [this] { raise(&finished); };
        controller = std::make_shared<CMoEditablePreviewController>(s);
        controller->Init();

        auto command = std::make_unique<PreviewCommand>();
        command->option = d.doc->BuildPlayOption();
        if (layers) {
            command->layers = std::move(layers);
        } else {
            command->layers = std::make_shared<CMoMultiLayerManager>();
            BuildStack(*command->layers, *d.doc, nullptr);
        }
        d.doc->GetPlayRange(&command->range.start, &command->range.end);
        command->range.playhead = 0;
        controller->PushCommand(std::move(command));
        std::unique_lock<std::mutex> l(mutex);
        return wake.wait_for(l, std::chrono::seconds(30), [this] { return rebuilt; });
    }

private:
    void raise(bool* flag)
    {
        std::lock_guard<std::mutex> l(mutex);
        *flag = true;
        wake.notify_all();
    }
};

} // namespace bench
