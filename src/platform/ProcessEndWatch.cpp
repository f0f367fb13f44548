/*
 * Reports a process's end once, through a notifier on its pidfd or, when none opens, a timer. Each
 * route reaches finish from the event loop.
 */
#include "platform/ProcessEndWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
bool processGone(qint64 pid)
{
    // EPERM also fails the call but means the process exists, so only ESRCH counts.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

ProcessEndWatch::ProcessEndWatch(qint64 pid, QObject* parent) : QObject(parent), pid_(pid)
{
    if (pid_ <= 0) {
        // Deferred so that the creator can connect to ended first.
        QTimer::singleShot(0, this, &ProcessEndWatch::finish);
        return;
    }
#ifdef SYS_pidfd_open
    pidfd_ = int(::syscall(SYS_pidfd_open, pid_t(pid_), 0));
#endif
    if (pidfd_ >= 0) {
        // A pidfd reads as ready once its process has ended.
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ProcessEndWatch::finish);
        return;
    }
    if (processGone(pid_)) {
        QTimer::singleShot(0, this, &ProcessEndWatch::finish);
        return;
    }
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (processGone(pid_))
            finish();
    });
    poll_->start(1000);
}

ProcessEndWatch::~ProcessEndWatch()
{
    // The notifier must go before the descriptor it watches is closed.
    delete notifier_;
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

void ProcessEndWatch::finish()
{
    if (ended_)
        return;
    ended_ = true;
    // An ended process's pidfd stays readable, so the notifier would keep firing.
    if (notifier_)
        notifier_->setEnabled(false);
    if (poll_)
        poll_->stop();
    emit ended();
}

} // namespace platform
