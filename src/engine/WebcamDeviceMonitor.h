#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace KerboVE {

// Notices cameras arriving and leaving by watching the device folder for
// video nodes. Lives on the thread whose event loop reads it (the UI).
class WebcamDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit WebcamDeviceMonitor(const QString& deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);
    ~WebcamDeviceMonitor() override;

    // False when the folder cannot be watched: callers list again when the
    // webcam switch is turned on instead.
    bool IsWatching() const { return fd_ >= 0; }
    // Reads what is pending without waiting; true when a video node came,
    // went or changed its permissions (devicesChanged is emitted then too).
    bool ReadPending();

signals:
    void devicesChanged();

private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace KerboVE
