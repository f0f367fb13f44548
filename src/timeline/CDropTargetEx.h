#pragma once

#include <QObject>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QWidget;

// Routes a widget's drag events to its owner's callbacks.  A callback's
// answer is the action shown (IgnoreAction refuses); an event without a
// callback is left to Qt as if no target were installed.
class CDropTargetEx : public QObject {
public:
    std::function<Qt::DropAction(QDragEnterEvent*)> onEnter;
    std::function<Qt::DropAction(QDragMoveEvent*)> onOver;
    std::function<Qt::DropAction(QDropEvent*)> onDrop;
    std::function<void()> onLeave;

    explicit CDropTargetEx(QObject* parent = nullptr) : QObject(parent) {}

    // Accepts drops on the widget and watches its events.
    void Register(QWidget* widget);
    // The actions the source offered at the last enter or move.
    Qt::DropActions AllowedActions() const { return allowed_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::DropActions allowed_;
};
