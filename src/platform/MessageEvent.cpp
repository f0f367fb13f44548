/*
 * Wraps a number and two parameters in an event of one registered type, which is either queued or
 * handled before the call returns.
 */
#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

QEvent::Type MessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

MessageEvent::MessageEvent(unsigned id, std::intptr_t wParam, std::intptr_t lParam)
    : QEvent(eventType()), id_(id), wParam_(wParam), lParam_(lParam)
{
}

bool postMessage(QObject* receiver, unsigned id, std::intptr_t wParam, std::intptr_t lParam)
{
    if (!receiver)
        return false;
    // On the heap because the event queue takes ownership and deletes it after delivery.
    QCoreApplication::postEvent(receiver, new MessageEvent(id, wParam, lParam));
    return true;
}

std::intptr_t sendMessage(QObject* receiver, unsigned id, std::intptr_t wParam, std::intptr_t lParam)
{
    if (!receiver)
        return 0;
    Q_ASSERT(receiver->thread() == QThread::currentThread());
    MessageEvent event(id, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    // Stays 0 unless the handler called setResult.
    return event.result();
}

} // namespace platform
