/*
 * Shows a frame of corner brackets around a screen region and lets the user drag it. A drag goes
 * from the mouse handlers to MoveTo, which limits the position, moves the window and passes the
 * new region origin to the attached video record. Shape supplies both the window mask and the
 * painted bars, so the two stay equal.
 */
#include "recorder/CMaskWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace recorder {

QRect MarkerRectOf(const QRect& region)
{
    return region.adjusted(-kMarkerMargin, -kMarkerMargin, kMarkerMargin, kMarkerMargin);
}

Edges ApplyMarkerMoveRule(Edges p, const Edges& b)
{
    // The size is taken before an edge changes, since each correction shifts the opposite edge to
    // keep it.
    const int w = p.width(), h = p.height();
    if (p.left < b.left - kMarkerMargin) {
        p.left = b.left - kMarkerMargin;
        p.right = p.left + w;
    }
    // With a right bound of 1000 and a window 210 wide, a proposed left of 900 becomes 795, so the
    // region ends exactly at 1000. This check runs after the left one and wins if the window is
    // too wide for both.
    if (p.left + w > b.right + kMarkerMargin) {
        p.right = b.right + kMarkerMargin;
        p.left = p.right - w;
    }
    // With a top bound of 0, a proposed top of -1 becomes -5, which puts the region's top at 0.
    if (p.top < b.top) {
        p.top = b.top - kMarkerMargin;
        p.bottom = p.top + h;
    }
    if (p.top + h > b.bottom) {
        p.bottom = b.bottom + kMarkerMargin;
        p.top = p.bottom - h;
    }
    return p;
}

CMaskWnd::CMaskWnd() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("maskwnd"));
    setCursor(Qt::SizeAllCursor);
}

// QRect::right() and bottom() name the last pixel inside, so the exclusive edges are computed from
// the size.
void CMaskWnd::SetBounds(const QRect& b) { bounds_ = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()}; }

void CMaskWnd::Create(const QRect& region)
{
    setGeometry(MarkerRectOf(region));
    setMask(Shape());
    show();
}

QRegion CMaskWnd::Shape() const
{
    const int R = width(), B = height();
    QRegion r;
    for (const QRect& bar : {QRect(0, 0, 5, 20), QRect(5, 0, 20, 5), QRect(R - 5, 0, 5, 20), QRect(R - 20, 0, 15, 5),
                             QRect(R - 5, B - 20, 5, 20), QRect(R - 20, B - 5, 15, 5), QRect(0, B - 20, 5, 20),
                             QRect(5, B - 5, 20, 5)})
        r += bar;
    return r;
}

void CMaskWnd::MoveTo(QPoint topLeft)
{
    const Edges moved = ApplyMarkerMoveRule({topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()},
                                            bounds_);
    move(moved.left, moved.top);
    if (video_) {
        // The capture thread reads the origin under the same lock.
        pthread_mutex_lock(&video_->RegionLock);
        // Both coordinates change under one lock, so a reader holding it cannot pair a new left
        // with an old top. The size stays untouched.
        video_->RegionLeft = moved.left + kMarkerMargin;
        video_->RegionTop = moved.top + kMarkerMargin;
        pthread_mutex_unlock(&video_->RegionLock);
    }
}

void CMaskWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (const QRect& bar : Shape())
        p.fillRect(bar, QColor(0, 255, 0));
}

void CMaskWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    setMask(Shape());
}

void CMaskWnd::mousePressEvent(QMouseEvent* e)
{
    dragging_ = e->button() == Qt::LeftButton;
    // Global coordinates keep the offset valid while the window itself moves under the pointer.
    grab_ = e->globalPosition().toPoint() - pos();
}

void CMaskWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_)
        MoveTo(e->globalPosition().toPoint() - grab_);
}

void CMaskWnd::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void CMaskWnd::keyPressEvent(QKeyEvent* e)
{
    // Neither Enter nor Escape closes the marker.
    e->accept();
}

} // namespace recorder
