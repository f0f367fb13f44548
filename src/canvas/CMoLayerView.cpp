#include "canvas/CMoLayerView.h"

#include <QMouseEvent>
#include <QPainter>

CMoLayerView::CMoLayerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CMoLayerView::~CMoLayerView() = default;

void CMoLayerView::SetZoom(int numerator, int denominator)
{
    zoomNum_ = std::max(1, numerator);
    zoomDen_ = std::max(1, denominator);
    update();
}

void CMoLayerView::ShowComposedFrame(QImage frame)
{
    posted_ = std::move(frame);
    update();
}

QPointF CMoLayerView::ToCanvas(QPoint point) const
{
    const double zoom = double(zoomNum_) / double(zoomDen_);
    return QPointF((point.x() + scroll_.x() - origin_.x()) / zoom, (point.y() + scroll_.y() - origin_.y()) / zoom);
}

void CMoLayerView::PaintLayers(QPainter& painter)
{
    painter.fillRect(rect(), Qt::black);
    const float zoom = float(zoomNum_) / float(zoomDen_);
    const QPoint offset = origin_ - scroll_;
    if (!posted_.isNull()) {
        painter.drawImage(QRectF(QPointF(offset), QSizeF(project_) * zoom), posted_);
        return;
    }
    if (!renderer_)
        return;
    const double t = overrideOn_ ? overrideTime_ : (playhead_ ? playhead_() : 0.0);
    wrapper_->BeginDraw();
    gfx::BitmapPtr frame = renderer_->RenderFrame(wrapper_, rect(), offset, zoom, project_, t, watermark_, background_);
    wrapper_->EndDraw();
    ++composedPaints_;
    if (frame)
        painter.drawImage(QPoint(0, 0), frame->image().mirrored(false, true));
}

void CMoLayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintLayers(painter);
}

void CMoLayerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        HandleLButtonDown(int(event->modifiers()), event->position().toPoint());
}

void CMoLayerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        HandleLButtonUp(int(event->modifiers()), event->position().toPoint());
}

void CMoLayerView::mouseMoveEvent(QMouseEvent* event)
{
    HandleMouseMove(int(event->buttons()), event->position().toPoint());
}

void CMoLayerView::HandleLButtonDown(int flags, QPoint point)
{
    if (handMode_) {
        panning_ = true;
        panFrom_ = point;
        grabMouse();
        return;
    }
    if (tool_ && toolsActive_)
        tool_->OnLButtonDown(flags, ToCanvas(point));
}

void CMoLayerView::HandleLButtonUp(int flags, QPoint point)
{
    if (tool_ && toolsActive_ && !handMode_) {
        tool_->OnLButtonUp(flags, ToCanvas(point));
        return;
    }
    if (handMode_) {
        panning_ = false;
        releaseMouse();
    }
}

void CMoLayerView::HandleMouseMove(int flags, QPoint point)
{
    if (handMode_ && panning_) {
        scroll_ -= point - panFrom_;
        panFrom_ = point;
        update();
        return;
    }
    if (tool_ && toolsActive_)
        tool_->OnMouseMove(flags, ToCanvas(point));
}
