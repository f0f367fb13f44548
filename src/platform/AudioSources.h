#pragma once

#include "platform/PulseContext.h"

#include <QObject>
#include <QString>

#include <vector>

namespace platform {

// A sound input as the sound server names it.
struct AudioSource {
    QString name;        // the server's id, what a recording opens
    QString description; // what the user sees
    bool isMonitor = false; // the sound an output plays, not a microphone
    int index = -1;         // the server's number for it, stable while it exists
    bool isDefault = false; // the server's default input
};

// The server's inputs in its own order. server: empty for the user's default
// server. False with a reason when the server cannot be asked.
bool listAudioSources(const QString& server, std::vector<AudioSource>* sources, QString* error);

// Tells when inputs or outputs come or go (or the default one changes);
// not when one's volume or state changes.
class AudioDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit AudioDeviceWatcher(QObject* parent = nullptr);
    ~AudioDeviceWatcher() override;

    // Whether a server event (its facility and kind bits) is one that is
    // reported.
    static bool ChangesDevices(unsigned event);

    bool start(const QString& server, QString* error);
    // No signal is emitted after it returns.
    void stop();

signals:
    // Emitted on the sound server's thread: connect it queued.
    void devicesChanged();

private:
    PulseContext pulse_;
};

} // namespace platform
