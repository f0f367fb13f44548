/*
 * Paints the preview and takes mouse input under one lock, doing neither while ready_ is 0. A
 * paint first tries the frame the controller has composed, then composes its own, then falls back
 * to the plain background. Mouse edits also need mode_ to be 1, which a press sets itself after it
 * stops playback.
 */
#include "canvas/CMoEditablePreviewWnd.h"

#include <QMutexLocker>
#include <QPainter>

CMoEditablePreviewWnd::CMoEditablePreviewWnd(QWidget* parent) : CMoLayerView(parent) {}

CMoEditablePreviewWnd::~CMoEditablePreviewWnd() = default;

// The repaint is asked for after the lock is released; it makes up for paints that were skipped
// while ready_ was 0.
void CMoEditablePreviewWnd::SetReady(int ready)
{
    {
        QMutexLocker locker(&lock_);
        ready_ = ready;
    }
    if (ready)
        update();
}

int CMoEditablePreviewWnd::IsReady()
{
    QMutexLocker locker(&lock_);
    return ready_;
}

void CMoEditablePreviewWnd::paintEvent(QPaintEvent*)
{
    QMutexLocker locker(&lock_);
    if (!ready_)
        return; // repainted when the rebuild ends
    QPainter painter(this);
    // paintFinished comes first even while stopped, because it also hands the layout to the
    // controller.
    if (!paintFinished(painter) && !PaintLayers(painter))
        FillBackground(painter);
}

bool CMoEditablePreviewWnd::paintFinished(QPainter& painter)
{
    const std::shared_ptr<CMoEditablePreviewController> controller = controller_.lock();
    if (!controller)
        return false;
    const std::optional<CanvasFrameLayout> layout = CanvasLayout();
    // The layout goes over while stopped too, so that the first frames of
    // a play are composed for it already.
    if (!layout) {
        // The controller is told once that the layout is gone; layout_ is empty from then on.
        if (layout_)
            controller->SetCanvasLayout(nullptr);
        layout_.reset();
        return false;
    }
    if (!layout_ || *layout_ != *layout) {
        // A changed layout goes out as a new const object, so one the controller still holds is
        // never altered.
        layout_ = std::make_shared<const CanvasFrameLayout>(*layout);
        controller->SetCanvasLayout(layout_);
    }
    if (controller->IsStopped() || PaintTimeOverridden())
        return false;
    const std::shared_ptr<const ComposedCanvasFrame> frame = controller->CanvasFrame();
    const LayerManagerPtr manager = GetRenderer() ? GetRenderer()->GetLayerManager() : nullptr;
    if (!frame || frame->layout != *layout || !manager || manager != controller->GetLayerManager()
        || frame->stack != manager->StackGeneration())
        return false;
    PaintComposed(painter, *frame);
    ++finishedPaints_;
    return true;
}

void CMoEditablePreviewWnd::HandleLButtonDown(int flags, QPoint point)
{
    setFocus(Qt::MouseFocusReason);
    if (auto controller = controller_.lock(); controller && !controller->IsStopped()) {
        controller->Stop(0, 0);
        // The stop's callback reaches the toolbar later, by a queued call;
        // the click that stopped playback edits at once.
        mode_.store(1);
    }
    if (mode_.load() != 1)
        return;
    QMutexLocker locker(&lock_);
    if (ready_)
        CMoLayerView::HandleLButtonDown(flags, point);
}

void CMoEditablePreviewWnd::HandleLButtonUp(int flags, QPoint point)
{
    if (mode_.load() != 1)
        return;
    QMutexLocker locker(&lock_);
    if (ready_)
        CMoLayerView::HandleLButtonUp(flags, point);
}

void CMoEditablePreviewWnd::HandleMouseMove(int flags, QPoint point)
{
    if (mode_.load() != 1)
        return;
    QMutexLocker locker(&lock_);
    if (ready_)
        CMoLayerView::HandleMouseMove(flags, point);
}

// There is no mode_ test here, so the cursor follows the pointer during playback as well.
void CMoEditablePreviewWnd::HandleSetCursor(QPoint point)
{
    QMutexLocker locker(&lock_);
    if (ready_)
        CMoLayerView::HandleSetCursor(point);
}
