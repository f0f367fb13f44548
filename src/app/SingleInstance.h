#pragma once

#include <QJsonObject>
#include <QString>
#include <vector>

class CMontaroFrame;
struct CParameterInfo;

// One path of a second start's request, as it travels to the running
// editor.
struct HandOverRecord {
    // Missing: a path of the start's command line that named no file there;
    // the running editor says so as a first start would.
    enum Kind { Media = 0, Project = 1, ProjectWithMedia = 2, ContentPack = 3, Missing = 4 };
    int kind = Media;
    QString path;
    bool operator==(const HandOverRecord&) const = default;
};

namespace HandOver {

// The most records and the longest path one message may carry.
inline constexpr int kMaxRecords = 4096;
inline constexpr int kMaxPathLength = 4096;

// The records of a request: packs win over everything else; the paths
// that named no file follow as Missing records.
std::vector<HandOverRecord> RecordsOf(const CParameterInfo& request);
// {"activationToken": text, "records": [{"kind": n, "path": text}, ...]}.
QJsonObject Message(const QString& activationToken, const std::vector<HandOverRecord>& records);
// The desktop's token for raising the window, when the start got one.
QString ActivationTokenFromEnvironment();
// False when the message is not a hand-over or any record fails its check
// (nothing of it is then acted on).
bool Parse(const QJsonObject& message, QString* activationToken, std::vector<HandOverRecord>* records);
// The kind is in range, the path bounded, absolute, and an existing regular
// file with an extension its kind allows (a Missing record's path need not
// name anything).
bool Acceptable(const HandOverRecord& record);

// The running editor's side, on the UI thread: raises the frame (unless a
// produce runs), says which Missing records' paths name no file, in the box
// a first start shows for them, and carries the other records out by the
// first one's kind.  The request's real result.
bool Receive(CMontaroFrame& frame, const QString& activationToken, const std::vector<HandOverRecord>& records);

} // namespace HandOver

namespace platform {
class LocalInstance;
}
class RecordingReceiver;

namespace HandOver {

// The editor's socket.
QString EditorSocketName();
// At the very start: takes the single instance (then it waits for the
// frame, see Serve) or, when another editor runs, hands it the request
// (or the recording a recorder started us with) and waits for its answer.
// True when handed over: this start ends.
bool TakeOrHandOver(platform::LocalInstance& instance, const QString& socketName, const CParameterInfo& request,
                    const QString& recording);
// Once the frame exists: hand-overs and recordings are answered by it; a
// hand-over carried out is in the recovery copy before it is answered.
void Serve(platform::LocalInstance& instance, CMontaroFrame& frame, RecordingReceiver& recordings);

} // namespace HandOver
