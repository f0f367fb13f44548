/*
 * Draws the frame around the recording region as a window cut down to its outline and handles, and
 * turns mouse drags on them into moves and sizes. One layout calculation serves the mask, the
 * painting and the hit test, so what is seen is also what can be grasped. The mask depends on the
 * window size, the pictures and whether the move handle is shown, and is set again when one of
 * them changes. A press fixes the handle and the start rectangle, and later mouse moves are
 * measured from there until the release.
 */
#include "recorder/CRegionWnd.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

namespace recorder {

// w and h are the window's size, m the side of the move handle and s that of a size handle. A
// handle without room stays an empty rectangle, which the callers skip; the corners are set at any
// size.
RegionHandleLayout LayOutRegionHandles(int w, int h, int m, int s)
{
    RegionHandleLayout l;
    const int t = s;
    // With m 29 and s 10 the move handle appears from a width of 79, as 79 - 20 - 30 is 29. The
    // height is not tested.
    if (!(w - 2 * s - 30 < m))
        l.move = QRect(w / 2 - m / 2, h / 2 - m / 2, m, m);
    l.topLeft = QRect(0, 0, s, t);
    l.topRight = QRect(w - s, 0, s, t);
    l.bottomLeft = QRect(0, h - s, s, t);
    l.bottomRight = QRect(w - s, h - s, s, t);
    // The middle handles need room between the corners: with s 10, top and bottom appear from a
    // width of 30, left and right from a height of 30.
    if (!(w - 2 * s < s || h < t)) {
        l.top = QRect((w - s) / 2, 0, s, t);
        l.bottom = QRect((w - s) / 2, h - t, s, t);
    }
    if (!(w < s || h - 2 * t < t)) {
        l.left = QRect(0, (h - t) / 2, s, t);
        l.right = QRect(w - s, (h - t) / 2, s, t);
    }
    return l;
}

Qt::CursorShape RegionHandleCursor(int handle)
{
    switch (handle) {
    case TopLeft:
    case BottomRight: return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft: return Qt::SizeBDiagCursor;
    case TopEdge:
    case BottomEdge: return Qt::SizeVerCursor;
    case LeftEdge:
    case RightEdge: return Qt::SizeHorCursor;
    case MoveHandle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

CRegionWnd::CRegionWnd(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("regionwnd"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over a handle.
    setMouseTracking(true);
}

// Edges holds the first position past the rectangle, whereas QRect::right() is one less: bounds at
// 0 and 1920 wide give a right edge of 1920, not 1919.
void CRegionWnd::SetBounds(const QRect& b) { bounds_ = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()}; }

void CRegionWnd::SetRatioLock(bool locked, double ratio)
{
    locked_ = locked;
    ratio_ = ratio;
}

void CRegionWnd::ShowMoveHandle(bool show)
{
    moveShown_ = show;
    setMask(Shape());
    update();
}

void CRegionWnd::SetHandlePictures(const QImage& move, const QImage& size)
{
    movePicture_ = move.convertToFormat(QImage::Format_RGB32);
    sizePicture_ = size.convertToFormat(QImage::Format_RGB32);
    // A bitmap's region is its set pixels, which in Qt's colour mask are the
    // ones that are not the key.
    moveOpaque_ = movePicture_.isNull()
                      ? QRegion()
                      : QRegion(QBitmap::fromImage(movePicture_.createMaskFromColor(qRgb(254, 254, 254), Qt::MaskInColor)));
    setMask(Shape());
    update();
}

// Until pictures are set, sides of 29 and 10 are used. Only the widths are read, so handles are
// laid out as squares.
RegionHandleLayout CRegionWnd::layout() const
{
    const int m = movePicture_.isNull() ? 29 : movePicture_.width();
    const int s = sizePicture_.isNull() ? 10 : sizePicture_.width();
    return LayOutRegionHandles(width(), height(), m, s);
}

void CRegionWnd::Place(const QRect& rect)
{
    setGeometry(rect);
    // Set before show(), so the window does not appear for a moment as a full rectangle covering
    // the region.
    setMask(Shape());
    show();
    raise();
}

QRegion CRegionWnd::frameLines() const
{
    const int w = width(), h = height();
    QRegion r;
    r += QRect(0, 0, w, 1);
    r += QRect(0, h - 1, w, 1);
    r += QRect(0, 0, 1, h);
    r += QRect(w - 1, 0, 1, h);
    return r;
}

// What lies outside this region is not part of the window: the desktop shows there and gets the
// clicks. The move handle adds only its picture's opaque pixels.
QRegion CRegionWnd::Shape() const
{
    const RegionHandleLayout l = layout();
    QRegion r = frameLines();
    for (const QRect& h : {l.topLeft, l.topRight, l.bottomLeft, l.bottomRight, l.top, l.bottom, l.left, l.right})
        if (!h.isEmpty())
            r += h;
    if (moveShown_ && !l.move.isEmpty())
        r += movePicture_.isNull() ? QRegion(l.move) : moveOpaque_.translated(l.move.topLeft());
    return r;
}

// The first match wins where handles overlap in a small frame: the move handle, then the corners,
// then the edges. The thin lines between handles give NoHandle.
int CRegionWnd::HandleAt(QPoint p) const
{
    const RegionHandleLayout l = layout();
    const std::pair<QRect, int> order[] = {{moveShown_ ? l.move : QRect(), MoveHandle},
                                           {l.topLeft, TopLeft},     {l.topRight, TopRight},
                                           {l.bottomRight, BottomRight}, {l.bottomLeft, BottomLeft},
                                           {l.left, LeftEdge},       {l.right, RightEdge},
                                           {l.top, TopEdge},         {l.bottom, BottomEdge}};
    for (const auto& [rect, code] : order)
        if (!rect.isEmpty() && rect.contains(p))
            return code;
    return NoHandle;
}

void CRegionWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole rectangle and leaves it to the mask to cut out the inside, so the white
    // shows only between the dashes.
    p.fillRect(rect(), QColor(255, 255, 255));
    QPen pen(QColor(255, 0, 0));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const RegionHandleLayout l = layout();
    for (const QRect& h : {l.bottomRight, l.topLeft, l.bottomLeft, l.topRight, l.top, l.bottom, l.left, l.right}) {
        if (h.isEmpty())
            continue;
        if (!sizePicture_.isNull()) {
            p.drawImage(h.topLeft(), sizePicture_);
            continue;
        }
        p.fillRect(h, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(h.adjusted(0, 0, -1, -1));
    }
    if (!moveShown_ || l.move.isEmpty())
        return;
    if (!movePicture_.isNull()) {
        p.drawImage(l.move.topLeft(), movePicture_);
        return;
    }
    p.fillRect(l.move, QColor(128, 128, 128));
    p.setPen(Qt::white);
    const QPoint c = l.move.center();
    p.drawLine(c.x() - 10, c.y(), c.x() + 10, c.y());
    p.drawLine(c.x(), c.y() - 10, c.x(), c.y() + 10);
}

void CRegionWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    setMask(Shape());
    // Sent for sizes set by code as well as by a drag; the receiver has to tell them apart.
    emit regionSized();
}

void CRegionWnd::mousePressEvent(QMouseEvent* e)
{
    drag_ = e->button() == Qt::LeftButton ? HandleAt(e->position().toPoint()) : NoHandle;
    dragStart_ = e->globalPosition().toPoint();
    startRect_ = geometry();
}

void CRegionWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (drag_ == NoHandle) {
        // The pointer shows what a press there would do; a drag keeps the
        // shape it started with.
        const Qt::CursorShape shape = RegionHandleCursor(HandleAt(e->position().toPoint()));
        if (cursor().shape() != shape)
            setCursor(shape);
        return;
    }
    // Measured from the press and not from the last move, so a drag held back at the bounds picks
    // up again when the pointer returns. Global positions are needed because the window itself
    // moves under the pointer.
    const QPoint d = e->globalPosition().toPoint() - dragStart_;
    if (drag_ == MoveHandle) {
        move(ClampIntoBounds(startRect_.topLeft() + d, startRect_.size(), bounds_));
        return;
    }
    // Only the edges the handle belongs to follow the pointer: from 100,100 at 400 by 300, pulling
    // the bottom right corner by 20,10 moves right to 520 and bottom to 410, so 420 by 310 is
    // proposed to the sizing rule.
    Edges p{startRect_.left(), startRect_.top(), startRect_.left() + startRect_.width(),
            startRect_.top() + startRect_.height()};
    if (drag_ == TopLeft || drag_ == LeftEdge || drag_ == BottomLeft)
        p.left += d.x();
    if (drag_ == TopRight || drag_ == RightEdge || drag_ == BottomRight)
        p.right += d.x();
    if (drag_ == TopLeft || drag_ == TopEdge || drag_ == TopRight)
        p.top += d.y();
    if (drag_ == BottomLeft || drag_ == BottomEdge || drag_ == BottomRight)
        p.bottom += d.y();
    const Edges r = ApplySizingRule(drag_, p, bounds_, locked_, ratio_);
    setGeometry(QRect(r.left, r.top, r.width(), r.height()));
}

void CRegionWnd::mouseReleaseEvent(QMouseEvent*) { drag_ = NoHandle; }

} // namespace recorder
