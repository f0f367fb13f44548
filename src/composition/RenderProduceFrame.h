#pragma once

#include "composition/CMoLayerRenderer.h"
#include "composition/ProduceStills.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEOptions.h"

#include <functional>
#include <memory>
#include <vector>

// What a produce run composes each frame with: a renderer over the run's
// own layer stack (a frozen copy of the timeline), its own context, the
// watermark decision and the project's background colour.
struct ProduceFrameContext {
    std::shared_ptr<CMoLayerRenderer> renderer;
    LayerManagerPtr manager;
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    // Leads the transitions' neighbour frames to their files; they are
    // decoded at the output size, past the cache.
    MediaFrameCachePtr frames;
    // The still pictures, decoded as the frames reach them (null: the
    // layers hold their own).
    std::shared_ptr<ProduceStills> stills;
    int watermark = 0;
    gfx::ColorF background{0, 0, 0, 1};
    // Called with each composed frame before it goes to the encoder (the
    // tests keep some to compare with the file).
    std::function<void(double time, const gfx::BitmapPtr& frame)> composed;
    bool sourcesHandedOver = false; // set by the first frame
    // The samples handed to the engine, taken again once it has let go of
    // them (engine thread only): a fresh 1080p sample a frame cost more
    // in page faults than the copy into it.
    std::vector<KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>> samples;
    // Set once a decoded picture left with its rows owed was not the one
    // the frame was composed on: from then on every picture pays its rows
    // before the frame is composed, so that no frame is composed twice.
    bool paysAllRows = false;
    // What the layers' elements belong to (the run's frozen timeline),
    // kept while the engine holds the context.
    std::shared_ptr<const void> keepAlive;
};

// The produce task's per-frame callback: the decoded pictures of the
// engine layers go into the stack's moving layers, the frame is composed
// at the output size and its rows are copied bottom row first into a new
// 32-bit sample marked bottom-up.  A dissolve of two whole-frame clips that
// begins the frame is mixed in their 4:2:0 planes, which the sample then
// holds for the encoder; any other frame reaches it as composed.  0 on
// success, -1 when nothing could be composed.
int RenderProduceFrame(KerboVE::EngineModel::Enum model, KerboVE::KerboVEMediaSample** out,
                       const KerboVE::KerboVEFrameInput* input, std::int32_t width, std::int32_t height, void* context);

// The callback record for a merge option; the option keeps the context
// alive until it is released.
KerboVE::KerboVEFrameCallback MakeProduceFrameCallback(std::shared_ptr<ProduceFrameContext> context);
