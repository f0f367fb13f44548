#include "app/SingleInstance.h"

#include "app/CMontaroFrame.h"
#include "app/MediaImport.h"
#include "app/ProjectDialogs.h"

#include "core/CCommandLineManager.h"
#include "core/CMultiLanguage.h"
#include "platform/MessageEvent.h"
#include "platform/Trace.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QFileInfo>
#include <QJsonArray>

namespace HandOver {

namespace {
// The frame's message for a second start: raise the window.
constexpr unsigned kActivateInstance = 1262;
const QString kRecords = QStringLiteral("records");
const QString kToken = QStringLiteral("activationToken");

QString suffixOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

bool isProject(const QString& path)
{
    const QString s = suffixOf(path);
    return s == QLatin1String("vmpx") || s == QLatin1String("mtrpx") || s == QLatin1String("mtrp");
}
bool isMedia(const QString& path) { return IsSupportedMediaExtension(QFileInfo(path).suffix()); }
bool isPack(const QString& path) { return suffixOf(path) == QLatin1String("vmcp"); }

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
} // namespace

std::vector<HandOverRecord> RecordsOf(const CParameterInfo& request)
{
    std::vector<HandOverRecord> records;
    switch (request.kind) {
    case CParameterInfo::OpenProject:
        records.push_back({HandOverRecord::Project, absolute(request.projectPath)});
        break;
    case CParameterInfo::ImportMedia:
        for (const QString& m : request.mediaFiles)
            records.push_back({HandOverRecord::Media, absolute(m)});
        break;
    case CParameterInfo::OpenProjectAndImport:
        records.push_back({HandOverRecord::ProjectWithMedia, absolute(request.projectPath)});
        for (const QString& m : request.mediaFiles)
            records.push_back({HandOverRecord::ProjectWithMedia, absolute(m)});
        break;
    case CParameterInfo::InstallPacks:
        for (const QString& p : request.contentPacks)
            records.push_back({HandOverRecord::ContentPack, absolute(p)});
        break;
    default:
        break;
    }
    for (const QString& m : request.missingFiles)
        records.push_back({HandOverRecord::Missing, absolute(m)});
    return records;
}

QJsonObject Message(const QString& activationToken, const std::vector<HandOverRecord>& records)
{
    QJsonArray list;
    for (const HandOverRecord& r : records)
        list.append(QJsonObject{{QStringLiteral("kind"), r.kind}, {QStringLiteral("path"), r.path}});
    return QJsonObject{{kToken, activationToken}, {kRecords, list}};
}

QString ActivationTokenFromEnvironment()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (!token.isEmpty())
            return token;
    }
    return QString();
}

bool Acceptable(const HandOverRecord& record)
{
    if (record.kind < HandOverRecord::Media || record.kind > HandOverRecord::Missing)
        return false;
    if (record.path.isEmpty() || record.path.size() > kMaxPathLength)
        return false;
    const QFileInfo info(record.path);
    if (!info.isAbsolute())
        return false;
    // Only shown to the user: whatever lies there now is looked at then.
    if (record.kind == HandOverRecord::Missing)
        return true;
    if (!info.isFile())
        return false;
    switch (record.kind) {
    case HandOverRecord::Media: return isMedia(record.path);
    case HandOverRecord::Project: return isProject(record.path);
    // The project first, then its media: either is allowed here.
    case HandOverRecord::ProjectWithMedia: return isProject(record.path) || isMedia(record.path);
    default: return isPack(record.path);
    }
}

bool Parse(const QJsonObject& message, QString* activationToken, std::vector<HandOverRecord>* records)
{
    const QJsonValue list = message.value(kRecords);
    const QJsonValue token = message.value(kToken);
    if (!list.isArray() || (!token.isUndefined() && !token.isString()))
        return false;
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxRecords)
        return false;
    std::vector<HandOverRecord> out;
    out.reserve(size_t(array.size()));
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        const QJsonValue kind = o.value(QStringLiteral("kind"));
        const QJsonValue path = o.value(QStringLiteral("path"));
        if (!kind.isDouble() || !path.isString())
            return false;
        const double k = kind.toDouble();
        if (k != double(int(k)))
            return false;
        HandOverRecord r{int(k), path.toString()};
        if (!Acceptable(r))
            return false;
        out.push_back(std::move(r));
    }
    *activationToken = token.toString().left(1024);
    *records = std::move(out);
    return true;
}

bool Receive(CMontaroFrame& frame, const QString& activationToken, const std::vector<HandOverRecord>& records)
{
    if (CMontaroFrame::IsProducing()) {
        // The hidden frame stays hidden; the whole request is dropped.
        ProjectMessage message;
        message.text = LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_PROJECT_WAIT_RENDERING_MSG"),
                                      QStringLiteral("Pixalto Velmora is rendering a video, please try to install "
                                                     "after rendering is complete."));
        message.buttonSet = CCustomMsgBox::MsgBoxOk;
        message.picture = MessagePicture::Warning;
        frame.Dialogs().ShowMessage(nullptr, message);
        return false;
    }
    // The desktop raises a window only for the start the user made.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // Before the data, as the second start sends it: the frame shows itself
    // maximised and in front.
    platform::sendMessage(&frame, kActivateInstance);
    QStringList missing, paths;
    int kind = -1;
    for (const HandOverRecord& r : records) {
        if (r.kind != HandOverRecord::Missing) {
            if (kind < 0)
                kind = r.kind;
            paths << r.path;
        } else if (!QFileInfo::exists(r.path)) {
            missing << r.path;
        }
    }
    // The files that are there are taken first, as a first start takes
    // them: the box that names the missing ones does not hold them back.
    bool taken = true;
    if (!paths.isEmpty()) {
        switch (kind) {
        case HandOverRecord::Media:
            taken = frame.Importer().ImportMediaFiles(paths, MediaImport::High, false, true);
            break;
        case HandOverRecord::Project:
            taken = frame.OpenProjectPath(paths.front());
            break;
        case HandOverRecord::ProjectWithMedia:
            taken = frame.OpenProjectPath(paths.front());
            if (taken && paths.size() > 1)
                frame.Importer().ImportMediaFiles(paths.mid(1), MediaImport::High, false, true);
            break;
        default:
            // Packs the user started a second editor with: installed here,
            // each behind its progress dialog.
            taken = frame.ImportContentPackFiles(paths);
            break;
        }
    }
    frame.ReportMissingFiles(missing);
    return taken;
}

} // namespace HandOver

#include "app/RecordingReceiver.h"
#include "platform/LocalInstance.h"

namespace HandOver {

QString EditorSocketName() { return platform::LocalInstance::UserSocketName(QStringLiteral("velmora-editor")); }

bool TakeOrHandOver(platform::LocalInstance& instance, const QString& socketName, const CParameterInfo& request,
                    const QString& recording)
{
    if (instance.Listen(socketName)) {
        // Requests wait until the frame can carry them out.
        instance.SetReceiving(false);
        return false;
    }
    const QJsonObject message =
        recording.isEmpty() ? Message(ActivationTokenFromEnvironment(), RecordsOf(request))
                            : QJsonObject{{QStringLiteral("importRecording"), QFileInfo(recording).absoluteFilePath()}};
    // The running editor may still be starting: the connection is tried
    // for a few seconds, and the answer waited for as long as the user
    // takes with its questions.
    QJsonObject answer;
    const bool done = platform::LocalInstance::Send(socketName, message, -1, &answer, 5000);
    if (answer.isEmpty()) {
        // Nobody answered at all (the other editor was ending): this start
        // runs on its own rather than lose the request, and is the instance
        // from now on when the other has let it go.
        platform::traceWarning(QStringLiteral("editor: no running editor answered on %1; this one runs on its own")
                                   .arg(socketName));
        if (instance.Listen(socketName))
            instance.SetReceiving(false);
        return false;
    }
    platform::trace(QStringLiteral("editor: handed over to the running editor, %1")
                        .arg(done ? QStringLiteral("carried out") : QStringLiteral("not carried out")));
    return true;
}

void Serve(platform::LocalInstance& instance, CMontaroFrame& frame, RecordingReceiver& recordings)
{
    QObject::connect(&instance, &platform::LocalInstance::messageReceived, &frame,
                     [&frame, &recordings](const QJsonObject& message, QJsonObject* answer) {
                         if (recordings.Handle(message, answer))
                             return;
                         QString token;
                         std::vector<HandOverRecord> records;
                         if (!Parse(message, &token, &records)) {
                             platform::traceWarning(QStringLiteral("editor: refused a hand-over message"));
                             return;
                         }
                         const bool done = Receive(frame, token, records);
                         // Acknowledged only once the recovery copy holds
                         // what was taken, checked or not: an end or a
                         // crash from now on loses none of it.
                         if (done)
                             frame.WriteRecoveryCopyNow();
                         (*answer)[QStringLiteral("ack")] = done;
                     });
    // An editor that is ending takes no more requests: a second start
    // then opens its own window with them.
    QObject::connect(&frame, &CMontaroFrame::closing, &instance, [&instance] { instance.Close(); });
    instance.SetReceiving(true);
}

} // namespace HandOver
