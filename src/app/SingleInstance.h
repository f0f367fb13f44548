#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

#include <deque>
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
// A request of more records travels in parts, at most this many: each a
// message of its own, within kMaxRecords and the socket's message size.
inline constexpr int kMaxParts = 64;
inline constexpr int kMaxRequestRecords = kMaxParts * kMaxRecords;

// Where a message stands in its request: a whole request is one part of
// one; the parts of a longer one carry the request's id.
struct Part {
    QString request;
    int part = 0;
    int parts = 1;
    bool operator==(const Part&) const = default;
};

// The records of a request: packs win over everything else; the paths
// that named no file follow as Missing records.
std::vector<HandOverRecord> RecordsOf(const CParameterInfo& request);
// {"activationToken": text, "records": [{"kind": n, "path": text}, ...]}.
QJsonObject Message(const QString& activationToken, const std::vector<HandOverRecord>& records);
// The messages a request is sent in, in their order: one when it fits,
// else parts of at most kMaxRecords records, each within the socket's
// message size, marked {"request": id, "part": i, "parts": n}.
std::vector<QJsonObject> Messages(const QString& activationToken, const std::vector<HandOverRecord>& records,
                                  const QString& requestId);
// The desktop's token for raising the window, when the start got one.
QString ActivationTokenFromEnvironment();
// False when the message is not a hand-over, its place in its request is
// out of bounds, or any record fails its check (nothing of it is then
// acted on).
bool Parse(const QJsonObject& message, QString* activationToken, std::vector<HandOverRecord>* records,
           Part* place = nullptr);
// The kind is in range, the path bounded, absolute, and an existing regular
// file with an extension its kind allows (a Missing record's path need not
// name anything).
bool Acceptable(const HandOverRecord& record);

// The running editor's side, on the UI thread: raises the frame (unless a
// produce runs), says which Missing records' paths name no file, in the box
// a first start shows for them, and carries the other records out by the
// first one's kind.  The request's real result.
bool Receive(CMontaroFrame& frame, const QString& activationToken, const std::vector<HandOverRecord>& records);

// Puts requests that came in parts back together.  A part is taken only in
// its order; a request whose next part has not come within kPartWait is
// dropped, and at most kMaxOpen requests are incomplete at once (a new one
// drops the oldest), so what a stopped sender left holds little for long.
class PartAssembly {
public:
    static constexpr int kMaxOpen = 4;
    static constexpr qint64 kPartWaitMs = 60000;
    enum Outcome { Refused, Held, Whole };

    // A parsed message.  Whole: *token and *records are now the whole
    // request (a message of one part is whole as it is).
    Outcome Take(const Part& place, QString* token, std::vector<HandOverRecord>* records);
    int OpenRequests() const { return int(open_.size()); }

private:
    struct Open {
        Part place;
        QString token;
        std::vector<HandOverRecord> records;
        QElapsedTimer since;
    };
    std::deque<Open> open_;
};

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
