#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

namespace platform {

// A window message {id, wParam, lParam} as a Qt event, for handlers that
// dispatch by number (the catalogue is WindowMessages.h).  Posting is queued
// on the receiver's thread; sending runs the receiver's handler at once on
// the caller's thread and must only be used there.
class MessageEvent : public QEvent {
public:
    static QEvent::Type eventType();

    MessageEvent(unsigned id, std::intptr_t wParam, std::intptr_t lParam);

    unsigned id() const { return id_; }
    std::intptr_t wParam() const { return wParam_; }
    std::intptr_t lParam() const { return lParam_; }

    // What the receiver answers to a sent message.
    void setResult(std::intptr_t result) { result_ = result; }
    std::intptr_t result() const { return result_; }

private:
    unsigned id_;
    std::intptr_t wParam_;
    std::intptr_t lParam_;
    std::intptr_t result_ = 0;
};

// Queues the message; safe from any thread.  False when the receiver is gone.
bool postMessage(QObject* receiver, unsigned id, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
// Delivers the message now and returns the receiver's result; the caller must
// be on the receiver's thread.
std::intptr_t sendMessage(QObject* receiver, unsigned id, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

} // namespace platform
