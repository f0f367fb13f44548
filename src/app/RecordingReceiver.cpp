#include "app/RecordingReceiver.h"

#include "platform/Trace.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

bool RecordingReceiver::Listen(const QString& name)
{
    const QString socket = name.isEmpty() ? platform::LocalInstance::UserSocketName(QStringLiteral("velmora-editor"))
                                          : name;
    if (!instance_.Listen(socket))
        return false;
    QObject::connect(&instance_, &platform::LocalInstance::messageReceived,
                     [this](const QJsonObject& message, QJsonObject* answer) { Handle(message, answer); });
    return true;
}

bool RecordingReceiver::Handle(const QJsonObject& message, QJsonObject* answer)
{
    const QJsonValue path = message.value(QStringLiteral("importRecording"));
    if (!path.isString())
        return false;
    if (!Acceptable(path.toString())) {
        platform::traceWarning(QStringLiteral("editor: refused recording %1").arg(path.toString()));
        return true;
    }
    // Answered at once: the import may ask the user something, and the
    // recorder must not wait for that.
    (*answer)[QStringLiteral("ack")] = true;
    QTimer::singleShot(0, &instance_, [this, file = path.toString()] { Import(file); });
    return true;
}

QString RecordingReceiver::RequestedRecording(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--import-recording"));
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

bool RecordingReceiver::Acceptable(const QString& path)
{
    const QFileInfo info(path);
    // Only what the recorder writes: anything else a local process names is
    // refused.
    return info.isAbsolute() && info.isFile() && !info.isSymLink() &&
           info.suffix().compare(QStringLiteral("mp4"), Qt::CaseInsensitive) == 0;
}

bool RecordingReceiver::Import(const QString& path)
{
    if (!Acceptable(path)) {
        platform::traceWarning(QStringLiteral("editor: refused recording %1").arg(path));
        return false;
    }
    const bool ok = importer_ && importer_(path);
    (ok ? platform::trace : platform::traceWarning)(QStringLiteral("editor: %1 recording %2").arg(ok ? QStringLiteral("imported") : QStringLiteral("could not import"), path));
    return ok;
}
