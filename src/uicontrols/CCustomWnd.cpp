/*
 * Drives the drag of a pane's one resizable edge. SetResizable and each resize recompute the grip
 * band, which hit testing and the cursor shape both use. A left press in the band calls
 * BeginResize, moves shift the tracking bar within limit_, and the release calls EndResize; both
 * are virtual, so a derived pane's version runs. The pane's own size is never changed here.
 */
#include "uicontrols/CCustomWnd.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSliderTrackingWnd.h"

#include <QMouseEvent>

CCustomWnd::CCustomWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

CCustomWnd::~CCustomWnd() = default;

void CCustomWnd::SetResizable(bool on, int edge)
{
    resizable_ = on;
    edge_ = edge;
    updateGrip();
}

void CCustomWnd::resizeEvent(QResizeEvent*)
{
    updateGrip();
}

void CCustomWnd::updateGrip()
{
    if (!resizable_)
        return;
    // The band is one scaled step thick and lies inside the widget; an unknown edge value keeps
    // the previous band.
    const int g = CDpiHelper::ScaleXStep(4), W = width(), H = height();
    switch (edge_) {
    case Left: grip_ = QRect(0, 0, g, H); break;
    case Right: grip_ = QRect(W - g, 0, g, H); break;
    case Top: grip_ = QRect(0, 0, W, g); break;
    case Bottom: grip_ = QRect(0, H - g, W, g); break;
    default: break;
    }
}

void CCustomWnd::updateCursor(QPoint local)
{
    if (!resizable_)
        return;
    if (grip_.contains(local))
        setCursor(edge_ == Top || edge_ == Bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// Grabs the mouse so the drag goes on outside the pane. The limit starts as the grip itself, which
// pins the bar, so a derived pane must call SetLimitRect after this base version.
void CCustomWnd::BeginResize()
{
    resizing_ = true;
    grabMouse();
    const QRect screen(mapToGlobal(grip_.topLeft()), grip_.size());
    trackingWnd_ = std::make_unique<CSliderTrackingWnd>();
    trackingWnd_->Create(screen, this);
    tracking_ = screen;
    limit_ = screen;
}

// Clears tracking_ first, so an override that needs the final bar position must read
// trackingRect() before calling this.
void CCustomWnd::EndResize()
{
    tracking_ = QRect();
    trackingWnd_.reset();
    releaseMouse();
    resizing_ = false;
}

void CCustomWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && resizable_ && !resizing_ && grip_.contains(e->position().toPoint()))
        BeginResize();
    QWidget::mousePressEvent(e);
}

void CCustomWnd::mouseMoveEvent(QMouseEvent* e)
{
    updateCursor(e->position().toPoint());
    if (resizing_) {
        const QPoint at = e->globalPosition().toPoint();
        const int g = CDpiHelper::ScaleXStep(4);
        QRect t = tracking_;
        if (edge_ == Left || edge_ == Right) {
            const int w = t.width();
            int left = at.x() - g / 2;
            if (left < limit_.left())
                left = limit_.left();
            // Left plus width is used because QRect::right() is one less. With a limit from 100,
            // 300 wide, and a bar 4 wide, a pointer at 500 gives 498, pulled back to 396.
            const int limitRight = limit_.left() + limit_.width();
            if (left + w > limitRight)
                left = limitRight - w;
            t.moveLeft(left);
        } else {
            const int h = t.height();
            int top = at.y() - g / 2;
            if (top < limit_.top())
                top = limit_.top();
            const int limitBottom = limit_.top() + limit_.height();
            if (top + h > limitBottom)
                top = limitBottom - h;
            t.moveTop(top);
        }
        if (trackingWnd_)
            trackingWnd_->move(t.topLeft());
        tracking_ = t;
    }
    QWidget::mouseMoveEvent(e);
}

void CCustomWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && resizable_ && resizing_)
        EndResize();
    QWidget::mouseReleaseEvent(e);
    repaint();
}
