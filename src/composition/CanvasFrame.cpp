#include "composition/CanvasFrame.h"

#include <QPainter>

std::shared_ptr<const ComposedCanvasFrame> ComposeCanvasFrame(CMoLayerRenderer& renderer,
                                                              const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                              const CanvasFrameLayout& layout, double time)
{
    const LayerManagerPtr manager = renderer.GetLayerManager();
    const int W = layout.view.width(), H = layout.view.height();
    if (!manager || !wrapper || W <= 0 || H <= 0)
        return nullptr;
    const auto start = std::chrono::steady_clock::now();
    auto out = std::make_shared<ComposedCanvasFrame>();
    out->layout = layout;
    out->time = time;
    // Read before composing: an edit made meanwhile leaves the picture at
    // the older count, out of date rather than taken for the newer.
    out->stack = manager->StackGeneration();

    // The compositor's origin is the canvas's lower-left corner on its
    // upward axis, taken from the canvas rectangle itself so that an odd
    // leftover height does not shift the picture a row off its frame.
    const QRect canvas = layout.canvas;
    const QPoint origin(canvas.x(), H - (canvas.y() + canvas.height()));
    const gfx::ColorF back{float(layout.background.redF()), float(layout.background.greenF()),
                           float(layout.background.blueF()), 1.0f};
    wrapper->BeginDraw();
    gfx::BitmapPtr frame = renderer.RenderFrame(wrapper, QRect(0, 0, W, H), origin, layout.zoom, layout.project, time,
                                                layout.watermark, back);
    wrapper->EndDraw();
    if (!frame)
        return nullptr;

    QImage picture(W, H, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), layout.viewBack.rgb());
        painter.fillRect(canvas, layout.background.rgb());
        // The compositor's rows run bottom-up: the picture is turned upright
        // here, once, so that the view only copies it.
        painter.setTransform(QTransform(1, 0, 0, -1, 0, H));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPoint(0, 0), frame->image());
    }
    out->picture = std::move(picture);
    out->took = std::chrono::steady_clock::now() - start;
    return out;
}
