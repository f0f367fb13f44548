#pragma once

// Included by the test programs' main files only.
//
// Qt hands a posted event (a queued call, a queued signal, our own
// messages) to the receiver's thread under its post list's mutex, a futex
// the thread sanitizer does not see.  So that our own data handed over
// that way is not taken for a race, while a race of ours on either side
// of the hand-over still is, the sanitized build tells the sanitizer what
// Qt does: each post releases the receiving thread's clock, and each
// delivery on a thread acquires it.  The three entries by which our code
// posts (postEvent, invokeMethod, deleteLater) are taken over here and
// passed on to Qt's own.  A queued signal is
// posted inside Qt, past those entries: its emission releases the
// sender's clock (Qt's signal spy hook) and the delivery of its call
// acquires it.  A task of Qt's thread pool releases its future's clock as
// it reports its end, and a wait for that future acquires it.
#if defined(__SANITIZE_THREAD__)
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QFutureInterfaceBase>
#include <QThread>
#include <QByteArray>
#if __has_include(<QImage>)
#include <QImage>
#endif
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace tsanqt {

inline void releaseTo(QObject* receiver)
{
    if (QThread* thread = receiver ? receiver->thread() : nullptr)
        __tsan_release(thread);
}

// The fields of Qt 6's QAbstractMetaCallEvent, the event of a queued call,
// after those of QEvent: the signal, and the object that sent it.
struct MetaCallEventFields : QEvent {
    int signalId;
    const QObject* sender;
};

inline bool acquireOnDelivery(void** data)
{
    __tsan_acquire(QThread::currentThread());
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event && event->type() == QEvent::MetaCall)
        if (const QObject* sender = static_cast<const MetaCallEventFields*>(event)->sender)
            __tsan_acquire(const_cast<QObject*>(sender));
    return false;
}

inline void releaseOnEmission(QObject* sender, int, void**)
{
    __tsan_release(sender);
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

} // namespace tsanqt

// Qt's own declaration (qobject_p.h): the hooks its signal emission calls.
struct QSignalSpyCallbackSet {
    typedef void (*BeginCallback)(QObject* caller, int signalOrMethodIndex, void** argv);
    typedef void (*EndCallback)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace tsanqt {

struct Registration {
    Registration()
    {
        QInternal::registerCallback(QInternal::EventNotifyCallback, &acquireOnDelivery);
        static QSignalSpyCallbackSet spies{&releaseOnEmission, nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&spies);
    }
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

// Every copy of a future shares one state, the one the sanitizer's clock
// of it is kept on.
namespace tsanqt {
inline void* futureKey(const QFutureInterfaceBase* future)
{
    return const_cast<QtPrivate::ResultStoreBase*>(&future->resultStoreBase());
}
} // namespace tsanqt

// A task is made before it is started: its state reaches the pooled thread,
// whose run begins by asking whether it was cancelled.
void QFutureInterfaceBase::reportStarted()
{
    using Report = void (*)(QFutureInterfaceBase*);
    static const Report report = reinterpret_cast<Report>(tsanqt::next("_ZN20QFutureInterfaceBase13reportStartedEv"));
    __tsan_release(tsanqt::futureKey(this));
    report(this);
}

bool QFutureInterfaceBase::isCanceled() const
{
    using Ask = bool (*)(const QFutureInterfaceBase*);
    static const Ask ask = reinterpret_cast<Ask>(tsanqt::next("_ZNK20QFutureInterfaceBase10isCanceledEv"));
    __tsan_acquire(tsanqt::futureKey(this));
    return ask(this);
}

void QFutureInterfaceBase::reportFinished()
{
    using Report = void (*)(QFutureInterfaceBase*);
    static const Report report = reinterpret_cast<Report>(tsanqt::next("_ZN20QFutureInterfaceBase14reportFinishedEv"));
    __tsan_release(tsanqt::futureKey(this));
    report(this);
}

void QFutureInterfaceBase::waitForFinished()
{
    using Wait = void (*)(QFutureInterfaceBase*);
    static const Wait wait = reinterpret_cast<Wait>(tsanqt::next("_ZN20QFutureInterfaceBase15waitForFinishedEv"));
    wait(this);
    __tsan_acquire(tsanqt::futureKey(this));
}

// deleteLater posts its event inside Qt, past the entries above: it is
// taken over here too, so that what the deleting thread reads of the object
// comes after all that the poster did with it.
void QObject::deleteLater()
{
    using Later = void (*)(QObject*);
    static const Later later = reinterpret_cast<Later>(tsanqt::next("_ZN7QObject11deleteLaterEv"));
    tsanqt::releaseTo(this);
    later(this);
}

// Qt copies the bytes we hand it inside its own code, whose accesses the
// suppressions leave out (called_from_lib): a write of ours on another
// thread during the copy would be no race to the sanitizer.  The copies
// our code asks for read those bytes here, where the sanitizer sees them:
// a QByteArray made of our buffer, and a QImage's copy of its pixels (a
// QImage over our buffer).
extern "C" void __tsan_read_range(void* address, unsigned long size);

extern "C" void _ZN10QByteArrayC1EPKcx(QByteArray* self, const char* data, qsizetype size)
{
    using Make = void (*)(QByteArray*, const char*, qsizetype);
    static const Make make = reinterpret_cast<Make>(tsanqt::next("_ZN10QByteArrayC1EPKcx"));
    if (data && size != 0)
        __tsan_read_range(const_cast<char*>(data), size < 0 ? std::strlen(data) + 1 : std::size_t(size));
    make(self, data, size);
}

#if __has_include(<QImage>)
QImage QImage::copy(const QRect& rect) const
{
    using Copy = QImage (*)(const QImage*, const QRect&);
    static const Copy copy = reinterpret_cast<Copy>(tsanqt::next("_ZNK6QImage4copyERK5QRect"));
    const QRect rows = (rect.isNull() ? this->rect() : rect).intersected(this->rect());
    const qsizetype line = bytesPerLine();
    const qsizetype bytes = std::min(line, qsizetype(rows.width()) * depth() / 8);
    for (int y = rows.top(); y <= rows.bottom() && bytes > 0; ++y)
        __tsan_read_range(const_cast<uchar*>(constScanLine(y)) + qsizetype(rows.left()) * depth() / 8,
                          std::size_t(bytes));
    return copy(this, rect);
}
#endif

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
