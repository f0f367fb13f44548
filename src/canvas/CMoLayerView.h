#pragma once

#include "canvas/CMoLayerViewTool.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CanvasFrame.h"
#include "document/CProject.h"
#include "pimage/MulDiv.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CTDocument;

// What the layer view reads above itself.  Empty members fall back to the
// application's document and project; without them the view shows a
// 1920 x 1080 black canvas at time 0.
struct LayerViewServices {
    std::function<std::shared_ptr<CTDocument>()> document;
    std::function<std::shared_ptr<CProject>()> project;
    // The watermark option's enable flag; 0 when empty.
    std::function<int()> watermark;
    // A wheel turn chose a new zoom (the fit mode is off from then on):
    // the main window shows the label and unchecks "Fit".
    std::function<void(const ScaleChoice& choice)> zoomChosen;
};

// The least and greatest scroll position along each axis.
struct LayerViewScrollRange {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const LayerViewScrollRange&) const = default;
};

// The window that shows the composed frame of the timeline and edits it:
// the layers composed on the CPU at the view's zoom and pan into an
// upright picture of the view's size, what lies outside the
// canvas shaded, the tool's overlay on top.  Input goes to the current
// tool, selects the layer under a click, pans in pan mode, and the wheel
// steps through the project's zoom choices.
//
// Canvas points map to the view as view = zoom x canvas - (scroll - pan);
// the scroll position always centres the canvas.
class CMoLayerView : public QWidget, public CMoImageAlignee {
public:
    // Sent to the parent when a click selected a layer (track, index) or
    // cleared the selection (-1, -1).
    static constexpr unsigned kLayerClickedMessage = 1125;
    // Posted to the parent when the zoom changed or a pan drag ended: the
    // layers' outlines on the screen are stale.
    static constexpr unsigned kOutlinesStaleMessage = 1126;

    explicit CMoLayerView(QWidget* parent = nullptr);
    ~CMoLayerView() override;

    void SetServices(LayerViewServices services) { services_ = std::move(services); }
    void SetRenderer(std::shared_ptr<CMoLayerRenderer> renderer) { renderer_ = std::move(renderer); }
    std::shared_ptr<CMoLayerRenderer> GetRenderer() const { return renderer_; }

    // value over 10000 (10000 is 100 %).  The same value again does
    // nothing; another re-centres, posts the stale-outlines message and
    // repaints.
    void SetZoom(int value);
    int ZoomNumerator() const { return zoomNum_; }
    int ZoomDenominator() const { return zoomDen_; }
    void CentreCanvas();
    void CentreCanvasOn(int cx, int cy);
    QPointF ViewToCanvas(QPoint point) const;
    QPointF CanvasToView(QPointF point) const;
    virtual void PanBy(int dx, int dy);
    QPoint PanOffset() const { return pan_; }
    // Back to the centred position; the caller repaints.
    void ResetPan() { pan_ = QPoint(); }
    QPoint ScrollPosition() const { return scroll_; }
    LayerViewScrollRange ScrollRange() const { return range_; }
    // The project canvas as shown: pan included.
    QRect CanvasRect() const;

    // The entry points the main window used before it hosted the canvas
    // pane, kept so that either can land first.  The view centres the
    // canvas and reads the project itself, so the placement calls are
    // ignored.
    void SetZoom(int numerator, int denominator)
    {
        SetZoom(denominator == 10000 ? numerator : std::max(pimage::MulDiv(numerator, 10000, denominator), 0));
    }
    void SetProject(QSize, gfx::ColorF) {}
    void SetScroll(QPoint) {}
    void SetOrigin(QPoint) {}
    void ShowComposedFrame(QImage) { update(); }
    // The frame time when no document is given.
    void SetPlayheadSource(std::function<double()> playhead) { playhead_ = std::move(playhead); }

    // Used instead of the playhead while set.
    void SetPaintTimeOverride(bool on, double time)
    {
        overrideOn_ = on;
        overrideTime_ = time;
    }
    double FrameTime() const;
    bool PaintTimeOverridden() const { return overrideOn_; }

    void SetTool(std::unique_ptr<CMoLayerViewTool> tool);
    CMoLayerViewTool* GetTool() const { return tool_.get(); }
    void SetToolsEnabled(bool on) { toolsEnabled_ = on; }
    bool ToolsEnabled() const { return toolsEnabled_; }
    void SetPanMode(bool on) { panMode_ = on; }
    bool PanMode() const { return panMode_; }
    bool Panning() const { return panning_; }
    // Full screen shows no outline around the canvas.
    void SetShownFullScreen(bool on) { fullScreen_ = on; }

    // The topmost layer under a view point: tracks from the last to the
    // first, the layer at the frame time of each; kNoLayerKey for none.
    LayerKey HitTestLayers(QPoint point);
    bool HitTestLayer(LayerKey key, QPoint point);
    // The selected layer when the tools may edit it (no caption, no
    // overlay); kNoLayerKey otherwise.
    LayerKey SelectableSelection();

    // The key and key-release handling of the arrows, for the canvas pane
    // too; non-zero when the tool took the key.
    int HandleKeyDown(int key, int repeat, Qt::KeyboardModifiers modifiers);
    int HandleKeyUp(int key, int repeat, Qt::KeyboardModifiers modifiers);

    // CMoImageAlignee: the canvas corners and centre as shown.
    int GetAlignId() const override { return 1024; }
    std::vector<gfx::PointF> GetAlignPoints() const override;

    std::shared_ptr<CProject> Project() const;
    std::shared_ptr<CTDocument> Document() const;
    QSize ProjectSize() const;

    // Invalidates, counted; now repaints before returning.
    void Invalidate(bool now = false);

    // What a paint now composes with; none when nothing can be composed
    // (no stack, no context, a zoom of 0).
    std::optional<CanvasFrameLayout> CanvasLayout() const;

    // Test probes: paints that composed their frame, and repaints asked
    // for by the view.
    int ComposedPaints() const { return composedPaints_; }
    int RepaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The second press of a double click is not a click of its own here.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // The handlers the editable preview wraps in its lock.  flags are the
    // buttons held with the keyboard modifiers.
    virtual void HandleLButtonDown(int flags, QPoint point);
    virtual void HandleLButtonUp(int flags, QPoint point);
    virtual void HandleMouseMove(int flags, QPoint point);
    virtual void HandleSetCursor(QPoint point);
    // Composes and paints the frame; false when nothing could be composed
    // (the caller then fills the view with the background).
    bool PaintLayers(QPainter& painter);
    // Paints a finished frame composed for the view as it is laid out now,
    // then what the view draws over it: the shade outside the canvas, the
    // outline, the tool.
    void PaintComposed(QPainter& painter, const ComposedCanvasFrame& frame);
    void FillBackground(QPainter& painter);

private:
    // The layer's outline in view pixels; false when it has no visible
    // picture part.
    bool layerOutline(CMoLayer& layer, double time, QPointF corners[4]);
    // A picture still to come: no picture yet, or a video frame that has
    // not been decoded.
    static bool awaitsPicture(CMoLayer& layer);
    void selectByClick(QPoint point);
    void zoomByWheel(int delta);
    QSize canvasSizeShown() const;

    LayerViewServices services_;
    std::shared_ptr<CMoLayerRenderer> renderer_;
    pimage::CDirect2DContextWrapperPtr wrapper_ = pimage::CreateDirect2DDeviceContext();
    LayerViewScrollRange range_;
    QPoint scroll_;
    int zoomNum_ = 1, zoomDen_ = 1;
    std::unique_ptr<CMoLayerViewTool> tool_;
    bool toolsEnabled_ = true;
    bool panMode_ = false;
    bool panning_ = false;
    QPoint lastPan_;
    int lastMoveFlags_ = 0;
    QPoint lastMovePoint_{-1, -1};
    QPoint pan_;
    bool fullScreen_ = false;
    std::function<double()> playhead_;
    bool overrideOn_ = false;
    double overrideTime_ = 0;
    int composedPaints_ = 0;
    int repaintRequests_ = 0;
};

// The canvas pane's colours: the view's background and shading, the
// canvas outline, and the pane behind the view.
QColor CanvasViewBackColor();
QColor CanvasOutlineColor();
QColor DisplayAreaBackColor();
