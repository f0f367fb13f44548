#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QDropEvent;
class QMimeData;

// The payload of a library drag: int32 kind, int32 count, count int32 ids,
// little-endian, under a private MIME type.
namespace LibraryDrag {

inline constexpr const char* kMimeType = "application/x-velmora-Mo_DRAGDROP";

enum Kind : int {
    MediaTiles = 1,
    MediaList = 2,
    Transition = 3,
    Filter = 4,
    AudioEffect = 5,
    ClipSpeed = 6,
    Overlay = 7,
    Animation = 8,
    Behavior = 9,
    Annotation = 10,
    TextStyle = 11,
};

// More ids than any list of the editor holds.
inline constexpr int kMaxCount = 65536;

struct Payload {
    int kind = 0;
    std::vector<int> ids;

    bool IsMedia() const { return kind == MediaTiles || kind == MediaList; }
    // Every id is an index of a list of that many entries.
    bool IdsIndexInto(int listSize) const;
    // Every id lies in [low, high].
    bool IdsWithin(int low, int high) const;
};

// The MIME data of our own drags: a drop offering it came from this process.
class LibraryMimeData : public QMimeData {
public:
    LibraryMimeData(int kind, const std::vector<int>& ids);
};

QByteArray Encode(int kind, const std::vector<int>& ids);
// Refuses a block shorter than its count says, a count outside 1..kMaxCount
// and a kind outside 1..11.
std::optional<Payload> Decode(const QByteArray& block);
std::optional<Payload> FromMime(const QMimeData* data);
// A payload only from a drag of this process: any program may offer the
// type on X11, but only our own drags have a source widget or carry the
// MIME data object this process made.
std::optional<Payload> FromDropEvent(const QDropEvent* event);

// Local files of a drop from another program; other URLs are left out.
QStringList LocalFiles(const QMimeData* data);

} // namespace LibraryDrag
