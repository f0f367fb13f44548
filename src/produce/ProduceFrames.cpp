#include "produce/ProduceFrames.h"

#include "composition/StillPictureDecoding.h"

#include <string>

namespace {

// The stills a produce keeps for later clips of the same photo, beside the
// one each track draws: two full-size 12-megapixel photos, or about sixteen
// at an HD frame's size.  A produce goes forward in time, and the clips that
// share a photo are mostly near one another; 256 MiB (the preview's) kept
// 42 photos of a 200-photo slideshow that no later clip showed.
constexpr std::int64_t kProduceStillBudgetBytes = std::int64_t(96) << 20;

} // namespace

std::shared_ptr<ProduceFrameContext> MakeProduceFrameContext(const CTDocument& frozen, const ProduceRendererSetup& setup)
{
    auto context = std::make_shared<ProduceFrameContext>();
    TimelineRenderers::RendererSetup renderer = setup.renderer;
    renderer.picturesOnDemand = true;
    context->renderer = TimelineRenderers::CreateTimelineRenderer(frozen, renderer);
    context->manager = context->renderer ? context->renderer->GetLayerManager() : nullptr;
    // Photos come the canvas's road, from the picture plug-ins at the size
    // drawn, so a produced frame shows the picture the canvas showed.
    if (context->manager)
        context->stills = std::make_shared<ProduceStills>(
            *context->manager, renderer.canvas,
            [plugins = renderer.plugins](const QString& path, QSize size, bool drawnSmaller, QString* error) {
                return DrawnStillPicture(path, size, drawnSmaller, plugins, error);
            },
            kProduceStillBudgetBytes);
    context->frames = setup.frames;
    context->watermark = setup.watermark;
    context->background = setup.background;
    context->composed = setup.composed;
    return context;
}

decltype(DocumentServices::produceFrames) MakeProduceFrameHook(std::function<ProduceRendererSetup()> setup)
{
    return [setup = std::move(setup)](const std::shared_ptr<const CTDocument>& frozen) {
        if (!frozen)
            return KerboVE::KerboVEFrameCallback{};
        const ProduceRendererSetup values = setup ? setup() : ProduceRendererSetup{};
        auto context = MakeProduceFrameContext(*frozen, values);
        // The context keeps the copy alive while the engine composes it.
        context->keepAlive = frozen;
        return MakeProduceFrameCallback(std::move(context));
    };
}

gfx::ColorF ProjectBackgroundColor(std::uint32_t bgr)
{
    return gfx::ColorF{float(bgr & 0xFF) / 255.0f, float((bgr >> 8) & 0xFF) / 255.0f,
                       float((bgr >> 16) & 0xFF) / 255.0f, 1.0f};
}
