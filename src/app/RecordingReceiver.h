#pragma once

#include "platform/LocalInstance.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Takes recordings the screen recorder saved into My Media: one
// {"importRecording": path} message each, acknowledged once the path is
// found acceptable and imported right after, and the --import-recording
// argument of a start by the recorder.
class RecordingReceiver {
public:
    using Importer = std::function<bool(const QString& file)>;

    explicit RecordingReceiver(Importer importer) : importer_(std::move(importer)) {}

    // Listens on the user's editor socket (or name); false when another
    // editor holds it.
    bool Listen(const QString& name = {});
    // Answers a recording's message that arrived on another listener;
    // false when the message is not one.
    bool Handle(const QJsonObject& message, QJsonObject* answer);
    // The file after --import-recording, or empty.
    static QString RequestedRecording(const QStringList& arguments);
    // Whether a path from another process may be imported: an existing
    // regular file with a recording's extension.
    static bool Acceptable(const QString& path);
    // Checks and imports; what the message's answer says.
    bool Import(const QString& path);

private:
    Importer importer_;
    platform::LocalInstance instance_;
};
