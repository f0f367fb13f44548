/*
 * Turns the drag events of registered widgets into calls to the owner's callbacks and writes each
 * answer back onto the event. A handled event is reported as filtered, so the widget's own
 * handlers do not see it.
 */
#include "timeline/CDropTargetEx.h"

#include "timeline/LibraryDragState.h"

#include <QDragEnterEvent>
#include <QWidget>

void CDropTargetEx::Register(QWidget* widget)
{
    if (!widget)
        return;
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

namespace {

bool Answer(QDropEvent* event, Qt::DropAction action)
{
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        // accept() keeps the action just set, while acceptProposedAction() would put the proposed
        // one back.
        event->setDropAction(action);
        event->accept();
    }
    return true;
}

} // namespace

bool CDropTargetEx::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // Stored before the callback runs, so that the callback can already read AllowedActions().
        allowed_ = e->possibleActions();
        if (!onEnter)
            return false;
        // Our own targets show their own preview in place of the floating picture.
        HideDragImage();
        return Answer(e, onEnter(e));
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        allowed_ = e->possibleActions();
        if (!onOver)
            return false;
        return Answer(e, onOver(e));
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!onDrop)
            return false;
        return Answer(e, onDrop(e));
    }
    case QEvent::DragLeave:
        if (!onLeave)
            return false;
        onLeave();
        return true;
    default:
        return false;
    }
}
