#pragma once

#include "gfx/Effect.h"
#include "pimage/CDIB.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "pimage/CFilterParams.h"

#include <functional>

namespace develop {

// An effect whose rendering has stages of its own (a graph evaluated node by
// node) derives from this as well, so that a run can report between the
// stages and stop.  The callback is set by the runner for one render only.
class CRunnerStages {
public:
    virtual ~CRunnerStages() = default;
    // fraction of the render done (0..1) -> false to stop.
    using StageCallback = std::function<bool(double)>;
    void SetStageCallback(StageCallback callback) { stageCallback_ = std::move(callback); }

protected:
    // False when the run was asked to stop; the effect then renders nothing.
    bool ReportStage(double fraction) const { return !stageCallback_ || stageCallback_(fraction); }

private:
    StageCallback stageCallback_;
};

// A filter's own render-layer context, the uploaded input of the current run
// and the filter's effect, kept between runs so that a filter pays for the
// context, the registration and the effect once.  One thread at a time.
//
// Per run: SetInputImage, then (first run only) GetContextWrapper and
// SetEffect, then the effect's properties through GetEffect, then Render.
class CDirect2DFilterRunner {
public:
    // The flag is that of the filter's first image: a 16-bit one asks for a
    // context with 16-bit buffers (the software one when the first has none).
    explicit CDirect2DFilterRunner(bool sixteenBit);
    ~CDirect2DFilterRunner();
    CDirect2DFilterRunner(const CDirect2DFilterRunner&) = delete;
    CDirect2DFilterRunner& operator=(const CDirect2DFilterRunner&) = delete;

    // Empty when no context could be made (no manager).
    pimage::CDirect2DContextWrapperPtr GetContextWrapper() const { return wrapper_; }
    gfx::EffectPtr GetEffect() const { return effect_; }
    // Holds the effect from now on and empties the caller's handle.
    void SetEffect(gfx::EffectPtr& effect);
    // Uploads the image (premultiplied, 64-bit sources as 16-bit surfaces)
    // and releases the caller's handle; true when an input is held.
    bool SetInputImage(pimage::CDIBRef& image);

    // Draws the effect over the input into a new image of the input's size:
    // 64-bit for a 16-bit input on a context with 16-bit buffers, 32-bit
    // otherwise, colours not premultiplied.  Progress goes through the
    // parameters' callback over their range, at the start, between the
    // stages of a CRunnerStages effect and at the end; a zero answer stops
    // the run.  Empty without input or effect, on a drawing failure or a stop.
    pimage::CDIBRef Render(const pimage::CFilterParams* progress = nullptr);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool IsSixteenBit() const { return sixteenBit_; }
    // Contexts made by this runner (one, or two after the 16-bit fallback).
    int GetContextCreations() const { return contextCreations_; }

private:
    pimage::CDirect2DContextWrapperPtr wrapper_;
    gfx::BitmapPtr input_;
    int width_ = 0;
    int height_ = 0;
    bool sixteenBit_ = false;
    gfx::EffectPtr effect_;
    int contextCreations_ = 0;
};

} // namespace develop
