/*
 * Hands a saved recording to the editor in two steps: first a message to an instance that is
 * already running, then, if that fails, a new editor process with the file on its command line.
 */
#include "recorder/RecorderHandOff.h"

#include "platform/LocalInstance.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QProcess>

namespace recorder {

HandOffResult HandRecordingToEditor(const QString& file, const HandOffTarget& target)
{
    const QString socket = target.socketName.isEmpty()
                               ? platform::LocalInstance::UserSocketName(QStringLiteral("velmora-editor"))
                               : target.socketName;
    // The editor may run in another working folder, so a relative name is resolved here:
    // "clip.mp4" in /home/u becomes /home/u/clip.mp4.
    const QString absolute = QDir(file).absolutePath();
    QJsonObject answer;
    // Any failure to send, whatever its cause, falls through to starting the program.
    if (platform::LocalInstance::Send(socket, QJsonObject{{QStringLiteral("importRecording"), absolute}},
                                      target.timeoutMs, &answer)) {
        platform::trace(QStringLiteral("recorder: the editor acknowledged %1").arg(absolute));
        return HandOffResult::Acknowledged;
    }
    const QString program = target.editorProgram.isEmpty()
                                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora-editor"))
                                : target.editorProgram;
    // Success means only that the process started; unlike an acknowledgement, it does not tell
    // whether the editor took the file.
    if (QProcess::startDetached(program, {QStringLiteral("--import-recording"), absolute})) {
        platform::trace(QStringLiteral("recorder: started %1 for %2").arg(program, absolute));
        return HandOffResult::EditorStarted;
    }
    platform::traceFailure(QStringLiteral("recorder: the editor %1 could not be started").arg(program));
    return HandOffResult::Failed;
}

} // namespace recorder
