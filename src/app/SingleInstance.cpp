#include "app/SingleInstance.h"

#include "app/CMontaroFrame.h"
#include "app/MediaImport.h"
#include "app/ProjectDialogs.h"

#include "core/CCommandLineManager.h"
#include "core/CMultiLanguage.h"
#include "platform/LocalInstance.h"
#include "platform/MessageEvent.h"
#include "platform/Trace.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace HandOver {

namespace {
// The frame's message for a second start: raise the window.
constexpr unsigned kActivateInstance = 1262;
const QString kRecords = QStringLiteral("records");
const QString kToken = QStringLiteral("activationToken");
const QString kRequest = QStringLiteral("request");
const QString kPart = QStringLiteral("part");
const QString kParts = QStringLiteral("parts");
// A request of more files than the parts carry: only its size is sent,
// and the running editor says so.
const QString kTooMany = QStringLiteral("tooManyRecords");
constexpr int kMaxTokenLength = 1024;
constexpr int kMaxRequestIdLength = 64;

QJsonObject recordObject(const HandOverRecord& r)
{
    return QJsonObject{{QStringLiteral("kind"), r.kind}, {QStringLiteral("path"), r.path}};
}

qsizetype compactSize(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).size(); }

// A whole number in [low, high]; false for anything else.
bool integerIn(const QJsonValue& v, int low, int high, int* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // In range before the cast: a number past int's is no whole int.
    if (!(d >= low && d <= high) || d != double(int(d)))
        return false;
    *out = int(d);
    return true;
}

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
        list.append(recordObject(r));
    return QJsonObject{{kToken, activationToken}, {kRecords, list}};
}

std::vector<QJsonObject> Messages(const QString& activationToken, const std::vector<HandOverRecord>& records,
                                  const QString& requestId)
{
    const QString token = activationToken.left(kMaxTokenLength);
    if (records.size() <= size_t(kMaxRecords)) {
        const QJsonObject whole = Message(token, records);
        if (compactSize(whole) + 4 <= platform::LocalInstance::kMaxMessageBytes)
            return {whole};
    }
    // The envelope with the largest numbers a place can hold; each record
    // adds its own text and a comma.
    const qsizetype envelope = compactSize(QJsonObject{{kToken, token},
                                                       {kRecords, QJsonArray()},
                                                       {kRequest, requestId},
                                                       {kPart, kMaxParts},
                                                       {kParts, kMaxParts}});
    const qsizetype budget = platform::LocalInstance::kMaxMessageBytes - 4 - envelope;
    std::vector<QJsonArray> lists(1);
    qsizetype used = 0;
    for (const HandOverRecord& r : records) {
        const QJsonObject o = recordObject(r);
        const qsizetype size = compactSize(o) + 1;
        if (!lists.back().isEmpty() && (lists.back().size() >= kMaxRecords || used + size > budget)) {
            lists.emplace_back();
            used = 0;
        }
        lists.back().append(o);
        used += size;
    }
    std::vector<QJsonObject> messages;
    for (size_t i = 0; i < lists.size(); ++i)
        messages.push_back(QJsonObject{{kToken, token},
                                       {kRecords, lists[i]},
                                       {kRequest, requestId},
                                       {kPart, int(i)},
                                       {kParts, int(lists.size())}});
    return messages;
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

bool Parse(const QJsonObject& message, QString* activationToken, std::vector<HandOverRecord>* records,
           Part* place)
{
    const QJsonValue list = message.value(kRecords);
    const QJsonValue token = message.value(kToken);
    if (!list.isArray() || (!token.isUndefined() && !token.isString()))
        return false;
    Part at;
    if (message.contains(kParts) || message.contains(kPart) || message.contains(kRequest)) {
        const QJsonValue request = message.value(kRequest);
        if (!request.isString() || request.toString().isEmpty() || request.toString().size() > kMaxRequestIdLength)
            return false;
        if (!integerIn(message.value(kParts), 1, kMaxParts, &at.parts)
            || !integerIn(message.value(kPart), 0, at.parts - 1, &at.part))
            return false;
        at.request = request.toString();
    }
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
        int k = 0;
        if (!integerIn(kind, HandOverRecord::Media, HandOverRecord::Missing, &k))
            return false;
        HandOverRecord r{k, path.toString()};
        if (!Acceptable(r))
            return false;
        out.push_back(std::move(r));
    }
    *activationToken = token.toString().left(kMaxTokenLength);
    *records = std::move(out);
    if (place)
        *place = at;
    return true;
}

PartAssembly::Outcome PartAssembly::Take(const Part& place, QString* token, std::vector<HandOverRecord>* records)
{
    if (place.parts <= 1)
        return Whole;
    // A sender that stopped halfway holds nothing past its time.
    std::erase_if(open_, [](const Open& o) { return o.since.hasExpired(kPartWaitMs); });
    auto open = std::find_if(open_.begin(), open_.end(),
                             [&place](const Open& o) { return o.place.request == place.request; });
    if (place.part == 0) {
        // The same id again starts that request over.
        if (open != open_.end())
            open_.erase(open);
        if (int(open_.size()) >= kMaxOpen)
            open_.pop_front();
        Open started{place, *token, std::move(*records), {}};
        started.since.start();
        open_.push_back(std::move(started));
        return Held;
    }
    // Only the next part of a request that began, of the same size, is taken;
    // anything else drops that request.
    if (open == open_.end())
        return Refused;
    if (open->place.parts != place.parts || open->place.part + 1 != place.part) {
        open_.erase(open);
        return Refused;
    }
    open->records.insert(open->records.end(), std::make_move_iterator(records->begin()),
                         std::make_move_iterator(records->end()));
    open->place.part = place.part;
    open->since.start();
    if (place.part + 1 < place.parts)
        return Held;
    *token = open->token;
    *records = std::move(open->records);
    open_.erase(open);
    return Whole;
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
    std::vector<QJsonObject> messages;
    if (!recording.isEmpty()) {
        messages.push_back(QJsonObject{{QStringLiteral("importRecording"), QFileInfo(recording).absoluteFilePath()}});
    } else {
        const std::vector<HandOverRecord> records = RecordsOf(request);
        if (records.size() > size_t(kMaxRequestRecords))
            messages.push_back(QJsonObject{{kToken, ActivationTokenFromEnvironment().left(kMaxTokenLength)},
                                           {kTooMany, double(records.size())}});
        else
            messages = Messages(ActivationTokenFromEnvironment(), records,
                                QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // The running editor may still be starting: the connection is tried
    // for a few seconds, and the answer waited for as long as the user
    // takes with its questions.  Each part but the last is answered once
    // the running editor holds it; the last with the request's result.
    QJsonObject answer;
    bool done = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        answer = QJsonObject();
        done = platform::LocalInstance::Send(socketName, messages[i], -1, &answer, 5000);
        if (!done && i + 1 < messages.size()) {
            platform::traceWarning(QStringLiteral("editor: part %1 of %2 of the hand-over was not taken")
                                       .arg(i + 1)
                                       .arg(messages.size()));
            break;
        }
    }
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

namespace {

// A hand-over message as the frame is given it: true with the whole
// request once its last part is in; false when it is answered here (a
// part held, a message refused, a request too large to hand over).
bool TakeMessage(PartAssembly& assembly, CMontaroFrame& frame, const QJsonObject& message, QString* token,
                 std::vector<HandOverRecord>* records, QJsonObject* answer)
{
    if (const QJsonValue tooMany = message.value(kTooMany); tooMany.isDouble()) {
        const qint64 count = qint64(std::clamp(tooMany.toDouble(), 0.0, 1e15));
        platform::traceWarning(
            QStringLiteral("editor: a start named %1 files, more than a hand-over carries").arg(count));
        ProjectMessage box;
        box.text = QStringLiteral("%1 files were named, more than the %2 that can be handed to the running Pixalto "
                                  "Velmora at once. Nothing was opened.")
                       .arg(count)
                       .arg(kMaxRequestRecords);
        box.buttonSet = CCustomMsgBox::MsgBoxOk;
        box.picture = MessagePicture::Warning;
        frame.Dialogs().ShowMessage(&frame, box);
        return false;
    }
    Part place;
    if (!Parse(message, token, records, &place)) {
        platform::traceWarning(QStringLiteral("editor: refused a hand-over message"));
        return false;
    }
    switch (assembly.Take(place, token, records)) {
    case PartAssembly::Whole:
        return true;
    case PartAssembly::Held:
        (*answer)[QStringLiteral("ack")] = true;
        return false;
    default:
        platform::traceWarning(QStringLiteral("editor: refused part %1 of %2 of a hand-over, out of its order")
                                   .arg(place.part + 1)
                                   .arg(place.parts));
        return false;
    }
}

} // namespace

void Serve(platform::LocalInstance& instance, CMontaroFrame& frame, RecordingReceiver& recordings)
{
    auto assembly = std::make_shared<PartAssembly>();
    QObject::connect(&instance, &platform::LocalInstance::messageReceived, &frame,
                     [&frame, &recordings, assembly](const QJsonObject& message, QJsonObject* answer) {
                         if (recordings.Handle(message, answer))
                             return;
                         QString token;
                         std::vector<HandOverRecord> records;
                         if (!TakeMessage(*assembly, frame, message, &token, &records, answer))
                             return;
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
