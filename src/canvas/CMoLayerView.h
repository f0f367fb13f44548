#pragma once

#include "composition/CMoImageAligner.h"
#include "composition/CMoLayerRenderer.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

// The window that shows a layer stack: the composed frame painted flipped
// (the compositor keeps the bottom row first) at the view's zoom and
// offset, and the mouse routed to the current canvas tool or the hand.
class CMoLayerView : public QWidget, public CMoImageAlignee {
public:
    explicit CMoLayerView(QWidget* parent = nullptr);
    ~CMoLayerView() override;

    void SetRenderer(std::shared_ptr<CMoLayerRenderer> renderer) { renderer_ = std::move(renderer); }
    void SetProject(QSize size, gfx::ColorF background)
    {
        project_ = size;
        background_ = background;
    }
    // Where the frame's time comes from (the document's playhead).
    void SetPlayheadSource(std::function<double()> playhead) { playhead_ = std::move(playhead); }
    void SetWatermark(int enabled) { watermark_ = enabled; }

    void SetZoom(int numerator, int denominator);
    int ZoomNumerator() const { return zoomNum_; }
    int ZoomDenominator() const { return zoomDen_; }
    QPoint Scroll() const { return scroll_; }
    void SetScroll(QPoint scroll) { scroll_ = scroll; }
    QPoint Origin() const { return origin_; }
    void SetOrigin(QPoint origin) { origin_ = origin; }

    // Used instead of the playhead while set.
    void SetPaintTimeOverride(bool on, double time)
    {
        overrideOn_ = on;
        overrideTime_ = time;
    }
    // A frame composed elsewhere (a render request's), shown until the
    // next composed paint is asked for.
    void ShowComposedFrame(QImage frame);

    void SetTool(std::unique_ptr<ICanvasTool> tool) { tool_ = std::move(tool); }
    ICanvasTool* GetTool() const { return tool_.get(); }
    void SetToolsActive(bool on) { toolsActive_ = on; }
    bool ToolsActive() const { return toolsActive_; }
    void SetHandMode(bool on) { handMode_ = on; }
    bool HandMode() const { return handMode_; }
    bool Panning() const { return panning_; }
    int ComposedPaints() const { return composedPaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    virtual void HandleLButtonDown(int flags, QPoint point);
    virtual void HandleLButtonUp(int flags, QPoint point);
    virtual void HandleMouseMove(int flags, QPoint point);
    // The canvas point under a window point.
    QPointF ToCanvas(QPoint point) const;
    void PaintLayers(QPainter& painter);
    void EndPan() { panning_ = false; }

private:
    std::shared_ptr<CMoLayerRenderer> renderer_;
    pimage::CDirect2DContextWrapperPtr wrapper_ = pimage::CreateDirect2DDeviceContext();
    QSize project_{1920, 1080};
    gfx::ColorF background_{0, 0, 0, 1};
    std::function<double()> playhead_;
    int watermark_ = 0;
    int zoomNum_ = 1, zoomDen_ = 1;
    QPoint scroll_, origin_;
    bool overrideOn_ = false;
    double overrideTime_ = 0;
    QImage posted_;
    std::unique_ptr<ICanvasTool> tool_;
    bool toolsActive_ = true;
    bool handMode_ = false;
    bool panning_ = false;
    QPoint panFrom_;
    int composedPaints_ = 0;
};
