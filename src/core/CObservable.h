#pragma once

#include <QRect>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CObservable;
class CTObject;
class CTElement;
class CPropertyBase;

// What a subject tells its observers.  The document's codes fill and read
// the fields only through their payloads (model/NotificationCodes.h).
// Valid only during the notification.
class CObserverNotificationData {
public:
    CObserverNotificationData() = default;
    explicit CObserverNotificationData(int c) : code(c) {}
    virtual ~CObserverNotificationData() = default;

    int code = 0;
    int value1 = 0;
    int value2 = 0;
    QRect rect;                 // left, top, right, bottom; empty by default
    int flag = 0;
    double time = 0.0;          // a time in seconds, for the codes that carry one
    long long number = 0;       // a number, for the codes that carry one
    CTObject* element = nullptr;
    std::vector<std::shared_ptr<CTElement>> elements;
    // The properties a selection shows, for the codes that carry them.
    std::optional<std::vector<std::shared_ptr<CPropertyBase>>> properties;
    const void* extra = nullptr;
};

class CObserver {
public:
    virtual void Notify(CObservable* subject, CObserverNotificationData* data) = 0;

protected:
    ~CObserver() = default;
};

// The subject.  Observers are called in attachment order on the notifying
// thread with no lock held, so an observer may attach, detach or notify from
// inside its Notify.  An observer detached during a pass is not called again
// in that pass, and Detach from another thread waits until a call to that
// observer in progress has returned.  An exception an observer throws is
// traced with its reason and swallowed, and the pass goes on to the next
// observer: one failing window does not leave the others stale.
class CObservable {
public:
    CObservable() = default;
    CObservable(const CObservable&) = delete;
    CObservable& operator=(const CObservable&) = delete;
    ~CObservable();

    void Attach(CObserver* observer);
    void Detach(CObserver* observer);
    void Notify(CObserverNotificationData* data);

    int ObserverCount() const;

private:
    struct Call {
        CObserver* observer;
        std::thread::id thread;
    };

    mutable std::mutex mutex_; // guards observers_ and calls_
    std::condition_variable callEnded_;
    std::vector<CObserver*> observers_;
    std::vector<Call> calls_;  // observers being called right now
};
