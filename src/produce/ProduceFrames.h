#pragma once

#include "composition/RenderProduceFrame.h"
#include "composition/TimelineRenderers.h"
#include "model/DocumentServices.h"

#include <functional>

// What a produce run composes with besides the timeline: read on the UI
// thread when the run is prepared, so the engine's thread reads no option.
struct ProduceRendererSetup {
    TimelineRenderers::RendererSetup renderer;
    MediaFrameCachePtr frames; // the transitions' neighbour frames
    int watermark = 0;         // the watermark options' "EnableWatermark"
    gfx::ColorF background{0, 0, 0, 1};
    // Sees each composed frame before it is encoded (the tests keep some).
    std::function<void(double time, const gfx::BitmapPtr& frame)> composed;
};

// The frame context of one run over a frozen copy of the timeline: a
// renderer whose layer stack holds that copy's elements only.
std::shared_ptr<ProduceFrameContext> MakeProduceFrameContext(const CTDocument& frozen, const ProduceRendererSetup& setup);

// The document services' produce hook: each run gets a fresh context from
// the setup of that moment.
decltype(DocumentServices::produceFrames) MakeProduceFrameHook(std::function<ProduceRendererSetup()> setup);

// The opaque colour of a 0x00BBGGRR project background.
gfx::ColorF ProjectBackgroundColor(std::uint32_t bgr);
