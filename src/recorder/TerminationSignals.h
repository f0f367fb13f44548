#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace recorder {

// SIGTERM (a logout, a shutdown) and SIGINT reach the UI thread as a
// signal: the handler only writes the number into a pipe the event loop
// watches. One per process; the handlers go with it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool Installed() const { return installed_; }

signals:
    void requested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

} // namespace recorder
