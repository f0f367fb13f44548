#include "produce/ProduceFrames.h"

std::shared_ptr<ProduceFrameContext> MakeProduceFrameContext(const CTDocument& frozen, const ProduceRendererSetup& setup)
{
    auto context = std::make_shared<ProduceFrameContext>();
    context->renderer = TimelineRenderers::CreateTimelineRenderer(frozen, setup.renderer);
    context->manager = context->renderer ? context->renderer->GetLayerManager() : nullptr;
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
