#pragma once

#include <QObject>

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

signals:
    void requested(int signalNumber);

private:
    void drain();

    bool installed_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
