#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace platform {

// Tells once when a process that is not this one's child has ended (a
// program started detached): a pidfd where the kernel has them, else a
// check once a second.  A process that is already gone ends at once, from
// the event loop.
class ProcessEndWatch : public QObject {
    Q_OBJECT
public:
    explicit ProcessEndWatch(qint64 pid, QObject* parent = nullptr);
    ~ProcessEndWatch() override;
    ProcessEndWatch(const ProcessEndWatch&) = delete;
    ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

    bool Ended() const { return ended_; }

signals:
    void ended();

private:
    void finish();

    qint64 pid_;
    int pidfd_ = -1;
    bool ended_ = false;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* poll_ = nullptr;
};

} // namespace platform
