#pragma once

#include <QObject>

#include <chrono>
#include <thread>

class QSocketNotifier;

namespace platform {

// SIGTERM and SIGINT as a request on the event loop instead of the end of
// the process: the handler only writes the signal's number into a pipe,
// which the loop reads.  One object per process; while it lives the
// signals no longer end the program by themselves.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up; the signals
    // then keep their default action.
    bool Installed() const { return installed_; }
    // From the first request on, the process ends (status 0) within the
    // time even when the event loop never comes back to read the request:
    // a thread of its own counts, not the loop.  What the loop does with
    // the request in that time (the recovery copy) is done; a loop that is
    // stuck in a long call ends with what was last written.
    void EndWithin(std::chrono::milliseconds bound);

signals:
    void requested(int signalNumber);

private:
    void drain();

    bool installed_ = false;
    QSocketNotifier* notifier_ = nullptr;
    std::thread endWatch_;
};

} // namespace platform
