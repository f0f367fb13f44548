#pragma once

#include "composition/CMoLayerRenderer.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <memory>

// Where and how the canvas view shows the timeline's frame: everything its
// paint would compose with, taken on the UI thread, so that another thread
// can compose the same picture without asking the view, the document or
// the project.
struct CanvasFrameLayout {
    QSize view;       // the view's pixels
    QRect canvas;     // the project canvas as shown, pan included
    float zoom = 1;
    QSize project;
    int watermark = 0;
    QColor viewBack;   // around the canvas
    QColor background; // the project's, under the layers
    // Which document the view showed, compared only, never reached.
    const void* document = nullptr;
    bool operator==(const CanvasFrameLayout&) const = default;
};

// A finished canvas picture: the layout and the layer stack it was composed
// for, the frame time, and the picture itself at the view's size, upright,
// every pixel opaque, so that the view copies it as it is.
struct ComposedCanvasFrame {
    CanvasFrameLayout layout;
    std::uint64_t stack = 0; // the stack's generation when composing began
    double time = 0;
    QImage picture;
    std::chrono::nanoseconds took{0}; // the composition's own time
};

// Composes the frame at the time as the view shows it: the view's
// background, the project's under the canvas, the layers at the zoom.
// Null when the renderer has no stack, the context is missing or the
// layout is empty.  One thread at a time per renderer and context.
std::shared_ptr<const ComposedCanvasFrame> ComposeCanvasFrame(CMoLayerRenderer& renderer,
                                                              const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                              const CanvasFrameLayout& layout, double time);
