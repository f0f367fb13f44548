#include "canvas/CMoEditablePreviewWnd.h"

#include <QMutexLocker>
#include <QPainter>

CMoEditablePreviewWnd::CMoEditablePreviewWnd(QWidget* parent) : CMoLayerView(parent) {}

CMoEditablePreviewWnd::~CMoEditablePreviewWnd() = default;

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
    if (!PaintLayers(painter))
        FillBackground(painter);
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

void CMoEditablePreviewWnd::HandleSetCursor(QPoint point)
{
    QMutexLocker locker(&lock_);
    if (ready_)
        CMoLayerView::HandleSetCursor(point);
}
