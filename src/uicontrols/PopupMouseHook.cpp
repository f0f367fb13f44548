/*
 * Watches the whole application's events through one filter and passes left presses, wheel turns
 * and the loss of activation to the current target widget as sent messages. The shared
 * PopupHookState decides whether the filter may be installed and who receives; the filter reads
 * the target afresh for each event, so it can change while the hook stays in place. Enabling must
 * come before installing, and removal clears the target but leaves the hook enabled for the next
 * popup.
 */
#include "uicontrols/PopupMouseHook.h"

#include "platform/MessageEvent.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

constexpr std::intptr_t kLeftButtonDown = 0x201;

// Qt hands a mouse event to each parent in turn as a copy with the same
// time stamp and screen position; the hook forwards only the first.
struct SeenEvent {
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    QPointF global;
    QPointer<QWidget> receiver;

    // True only for an ancestor of the first receiver. The same event arriving at an unrelated
    // widget, or again at the receiver itself, counts as new.
    bool isPropagationOf(QEvent::Type t, quint64 ts, QPointF g, QWidget* w) const
    {
        return receiver != nullptr && t == type && ts == timestamp && g == global && w != receiver &&
               w->isAncestorOf(receiver);
    }
};

class PopupHookFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* w = qobject_cast<QWidget*>(watched);
            auto* me = static_cast<QMouseEvent*>(event);
            // The button is tested before isRepeat, so presses of other buttons are never recorded
            // as the last event.
            if (w == nullptr || me->button() != Qt::LeftButton || isRepeat(event, me->timestamp(), me->globalPosition(), w))
                return false;
            const QPoint at = me->globalPosition().toPoint();
            // The press is only reported, not swallowed: the widget under the pointer still gets
            // it.
            sendClick(at);
            return false;
        }
        case QEvent::Wheel: {
            auto* w = qobject_cast<QWidget*>(watched);
            auto* we = static_cast<QWheelEvent*>(event);
            if (w == nullptr || isRepeat(event, we->timestamp(), we->globalPosition(), w))
                return false;
            QWidget* target = popupHookState().target;
            if (target == nullptr)
                return false;
            // A purely horizontal turn is reported by its horizontal delta.
            const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
            // The unsigned steps keep a negative delta from spreading its sign beyond the high
            // word: -120 becomes 0xFF88, then 0xFF880000.
            const std::intptr_t data = std::intptr_t(std::uint32_t(std::uint16_t(std::int16_t(delta))) << 16);
            return platform::sendMessage(target, platform::msg::WM_POPUP_MOUSE_WHEEL, 0, data) != 0;
        }
        case QEvent::ApplicationStateChange:
            // A click in another program takes the activation away.
            if (watched == qApp &&
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
                sendClick(QCursor::pos());
            return false;
        default:
            return false;
        }
    }

private:
    bool isRepeat(QEvent* event, quint64 timestamp, QPointF global, QWidget* w)
    {
        // The record is left as it is for a repeat, so that it still names the innermost widget
        // when the event climbs on to further parents.
        if (last_.isPropagationOf(event->type(), timestamp, global, w))
            return true;
        last_.type = event->type();
        last_.timestamp = timestamp;
        last_.global = global;
        last_.receiver = w;
        return false;
    }

    static void sendClick(QPoint at)
    {
        QWidget* target = popupHookState().target;
        if (target != nullptr)
            platform::sendMessage(target, platform::msg::WM_POPUP_MOUSE_CLICK, kLeftButtonDown,
                                  reinterpret_cast<std::intptr_t>(&at));
    }

    SeenEvent last_;
};

QPointer<PopupHookFilter>& hookFilter()
{
    // The application owns the filter and may delete it first; the QPointer then reads null
    // instead of dangling.
    static QPointer<PopupHookFilter> filter;
    return filter;
}

} // namespace

PopupHookState& popupHookState()
{
    static PopupHookState state;
    return state;
}

void EnablePopupMouseHook()
{
    popupHookState().enabled = true;
}

bool InstallPopupMouseHook()
{
    PopupHookState& s = popupHookState();
    if (!s.enabled || s.installed)
        return false;
    if (qApp == nullptr) {
        platform::traceWarning(QStringLiteral("popup mouse hook: no application to install into"));
        return false;
    }
    auto* filter = new PopupHookFilter(qApp);
    // A filter on the application object sees events before the objects they are meant for, which
    // is how presses outside the popup are noticed.
    qApp->installEventFilter(filter);
    hookFilter() = filter;
    s.installed = true;
    return true;
}

bool RemovePopupMouseHook()
{
    PopupHookState& s = popupHookState();
    if (!s.enabled || !s.installed)
        return false;
    if (PopupHookFilter* filter = hookFilter()) {
        if (qApp != nullptr)
            qApp->removeEventFilter(filter);
        // Deleted later: the hook may be removed by a handler the hook itself called.
        filter->deleteLater();
    }
    hookFilter() = nullptr;
    s.installed = false;
    s.target = nullptr;
    return true;
}

void ResetPopupMouseHookForTesting()
{
    // RemovePopupMouseHook refuses while disabled, so the flag is raised first; otherwise the
    // filter would stay installed after the state is wiped.
    if (popupHookState().installed) {
        popupHookState().enabled = true;
        RemovePopupMouseHook();
    }
    popupHookState() = PopupHookState{};
}
