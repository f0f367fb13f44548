/*
 * Runs a drag out of a library pane and decides when it is dropped or cancelled. StartLibraryDrag
 * fills the shared drag state, then blocks in QDrag::exec while a CDropSourceEx filters the
 * application's events. The filter records whether the pointer has left the start rectangle and
 * turns Escape, a right press and a left release into an answer. Finish carries the answer out:
 * the floating picture goes in either case, and a cancel also calls the cancel callback. The drag
 * state must be filled before exec and ended after it returns.
 */
#include "timeline/CDropSourceEx.h"

#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "timeline/LibraryDragData.h"
#include "timeline/LibraryDragState.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

CDropSourceEx::CDropSourceEx(const QRect& startRectGlobal, std::function<void()> cancel)
    : startRect_(startRectGlobal), cancel_(std::move(cancel))
{
    if (!cancel_)
        cancel_ = [] { QDrag::cancel(); };
}

// The tests are in order of priority: Escape or the right button cancels even while the left
// button is held. With no button left, started_ decides between a drop and a cancel.
CDropSourceEx::Answer CDropSourceEx::QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) const
{
    if (escapePressed || (buttons & Qt::RightButton))
        return Answer::Cancel;
    if (buttons & Qt::LeftButton)
        return Answer::Continue;
    return started_ ? Answer::Drop : Answer::Cancel;
}

void CDropSourceEx::Finish(Answer answer)
{
    last_ = answer;
    DestroyDragImage();
    if (answer == Answer::Cancel) {
        // Resetting this makes a later query with no buttons answer Cancel as well.
        started_ = false;
        cancel_();
    }
}

bool CDropSourceEx::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Finish(Answer::Cancel);
            return true;
        }
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!startRect_.contains(e->globalPosition().toPoint()))
            started_ = true;
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            Finish(Answer::Cancel);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // The release point is tested too, since a quick drag can end outside the rectangle with
        // no move event seen there.
        if (!startRect_.contains(e->globalPosition().toPoint()))
            started_ = true;
        // On a release, buttons() no longer holds the button that went up, so the answer here is
        // Drop or Cancel; a right button still held gives Cancel.
        const Answer answer = QueryContinueDrag(false, e->buttons());
        Finish(answer);
        // A cancelled release must not reach the drag, which would drop.
        return answer == Answer::Cancel;
    }
    default:
        break;
    }
    return false;
}

QPixmap CDropSourceEx::RefusedCursor()
{
    // A four-headed arrow.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    const QPointF c(16, 16);
    // The shape is one upward arm around the origin, turned in quarter steps about the centre: its
    // tip (0, -14) lands on (16, 2) first and on (30, 16) after 90 degrees.
    for (int i = 0; i < 4; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(90.0 * i);
        QPolygonF head({{0, -14}, {-5, -8}, {-1.5, -8}, {-1.5, 0}, {1.5, 0}, {1.5, -8}, {5, -8}});
        path.addPolygon(t.map(head));
        path.closeSubpath();
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // The arms overlap in the middle; simplified() merges them so that the pen draws just the
    // outer outline.
    p.drawPath(path.simplified());
    return pm;
}

QPixmap CDropSourceEx::DropCursor()
{
    // An arrow with a plus box: the item is taken here.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPolygonF arrow({{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(15, 17, 12, 12), Qt::white);
    p.setPen(Qt::black);
    // An outline drawn with a one-pixel pen is one pixel larger than its rectangle, so 11 by 11
    // here edges the 12 by 12 fill exactly.
    p.drawRect(QRect(15, 17, 11, 11));
    p.drawLine(18, 23, 23, 23);
    p.drawLine(20, 20, 20, 25);
    return pm;
}

Qt::DropAction StartLibraryDrag(QWidget* source, CTDocument* document, int kind, const std::vector<int>& ids,
                                const QRect& itemRectGlobal, const IDragDropRender* item)
{
    // The early return also guards ids.front() below, which needs a non-empty list.
    if (!source || ids.empty())
        return Qt::IgnoreAction;
    BeginLibraryDragState(itemRectGlobal, item, kind, int(ids.size()), ids.front());
    // The timeline shows its drop hints from here; the media bin's drags
    // are told only when they end.
    const bool media = kind == LibraryDrag::MediaTiles || kind == LibraryDrag::MediaList;
    if (document && !media)
        NotifyLibraryItemHover(*document);

    auto* mime = new LibraryDrag::LibraryMimeData(kind, ids);
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    drag->setDragCursor(CDropSourceEx::DropCursor(), Qt::CopyAction);
    drag->setDragCursor(CDropSourceEx::DropCursor(), Qt::MoveAction);
    drag->setDragCursor(CDropSourceEx::RefusedCursor(), Qt::IgnoreAction);

    // The start rectangle is the system's drag distance around the pointer.
    const int d = QApplication::startDragDistance();
    const QPoint at = QCursor::pos();
    // Both corners belong to the rectangle: with a distance of 10 and the pointer at x = 100 it
    // spans 90 to 110, and x = 111 starts the drag.
    CDropSourceEx rules(QRect(at - QPoint(d, d), at + QPoint(d, d)));
    // Installed once the drag's own loop runs, so these rules see the events first.
    QPointer<CDropSourceEx> guard(&rules);
    // Qt calls the filter installed last first. The filter lives on this stack frame, so the
    // QPointer keeps a timer that fires after the return from installing a dead object.
    QTimer::singleShot(0, qApp, [guard] {
        if (guard)
            qApp->installEventFilter(guard.data());
    });
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    qApp->removeEventFilter(&rules);
    drag->deleteLater();

    // The state ends before the document is told, so listeners to the notice find no drag running.
    EndLibraryDragState();
    if (document)
        NotifyLibraryItemHover(*document);
    return action;
}
