#pragma once

// Included by the test programs' main files only.
//
// Qt hands a posted event (a queued call, a queued signal, our own
// messages) to the receiver's thread under its post list's mutex, a futex
// the thread sanitizer does not see.  So that our own data handed over
// that way is not taken for a race, while a race of ours on either side
// of the hand-over still is, the sanitized build tells the sanitizer what
// Qt does: each post releases the receiving thread's clock, and each
// delivery on a thread acquires it.  The two entries by which our code
// posts are taken over here and passed on to Qt's own.
#if defined(__SANITIZE_THREAD__)
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace tsanqt {

inline void releaseTo(QObject* receiver)
{
    if (QThread* thread = receiver ? receiver->thread() : nullptr)
        __tsan_release(thread);
}

inline bool acquireOnDelivery(void**)
{
    __tsan_acquire(QThread::currentThread());
    return false;
}

inline void* next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

// A queued call's closure is counted by Qt's own atomics: the poster's
// reference and the posted call's.  Whichever goes last frees it, and when
// the poster's goes after the call has run, the sanitizer sees the closure
// read on the receiver's thread and freed on the poster's with nothing
// between.  So the poster's reference is given back on the receiver's
// thread, after the call: the closure is then always freed where it ran.
class DropOnReceiverThread final : public QEvent {
public:
    explicit DropOnReceiverThread(QtPrivate::QSlotObjectBase* slot) : QEvent(QEvent::None), slot_(slot) {}
    ~DropOnReceiverThread() override { slot_->destroyIfLastRef(); }

private:
    QtPrivate::QSlotObjectBase* slot_;
};

inline bool runsElsewhere(QObject* object, Qt::ConnectionType type)
{
    if (!object)
        return false;
    if (type == Qt::QueuedConnection || type == Qt::BlockingQueuedConnection)
        return true;
    return type == Qt::AutoConnection && object->thread() != QThread::currentThread();
}

struct Registration {
    Registration() { QInternal::registerCallback(QInternal::EventNotifyCallback, &acquireOnDelivery); }
};
inline Registration registration;

} // namespace tsanqt

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    using Post = void (*)(QObject*, QEvent*, int);
    static const Post post = reinterpret_cast<Post>(tsanqt::next("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi"));
    tsanqt::releaseTo(receiver);
    post(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Invoke invoke = reinterpret_cast<Invoke>(
        tsanqt::next("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"));
    tsanqt::releaseTo(object);
    if (!slot || !tsanqt::runsElsewhere(object, type))
        return invoke(object, slot, type, ret);
    slot->ref();
    const bool posted = invoke(object, slot, type, ret);
    QCoreApplication::postEvent(object, new tsanqt::DropOnReceiverThread(slot));
    return posted;
}
#endif
