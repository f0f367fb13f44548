#pragma once

#include "core/SharedSnapshot.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Json {
class Value;
}

namespace MediaKind {
enum : int { Other = 0, Video = 1, Audio = 2, Image = 3 };
}
// The one numbering of a media file's state, for the model, the media bin
// and the project readers: 0 not checked, 1 the file does not exist, 2 the
// path is no readable file, 3 being decoded, 4 the media could not be
// probed or decoded, 5 decoded.
namespace MediaState {
enum : int { NotChecked = 0, Missing = 1, Invalid = 2, Decoding = 3, Unsupported = 4, Decoded = 5 };
// A file that is gone, unreadable or not decodable: what its elements show
// as missing.  A file probed and waiting for its thumbnail is none of these.
inline bool Failed(int state)
{
    return state == Missing || state == Invalid || state == Unsupported;
}
}

// What a probe and decode found out about a file.  Published whole as an
// immutable snapshot: a reader holds one set of values that belong together.
struct MediaFacts {
    double duration = 0;
    int width = 0, height = 0;
    int thumbnailWidth = 0, thumbnailHeight = 0;
    double frameRate = 0; // the average for a variable rate
    bool variableFrameRate = false;
    int rotation = 0;
    bool hasAudio = false;
    bool operator==(const MediaFacts&) const = default;
};
using MediaFactsPtr = std::shared_ptr<const MediaFacts>;

// One file of the media bin, as the timeline elements see it.  The media
// module fills and refreshes these; elements hold them by shared pointer.
//
// The media facts are written by the decode worker while the UI thread and
// the engine read them: a writer builds a new snapshot and swaps it in
// whole, so readers never see half an update.
class CMediaInfo {
public:
    virtual ~CMediaInfo() = default;

    // The current facts; never null.  Read several values from one
    // snapshot, not from one call each.
    MediaFactsPtr Facts() const { return facts_.load(); }
    // Publishes a copy of the current facts changed by edit.  Safe against
    // a writer on another thread: an edit that raced one is made again on
    // the newer snapshot.
    void UpdateFacts(const std::function<void(MediaFacts&)>& edit);
    void SetFacts(const MediaFacts& facts) { facts_.store(std::make_shared<const MediaFacts>(facts)); }
    // One fact each, for the common single changes.
    void SetDuration(double seconds);
    void SetSize(int w, int h);

    std::int32_t id = -1;
    int kind = MediaKind::Other;
    QString fullPath;
    QString fileName;
    // Written by the media module's decode worker while the UI thread reads.
    std::atomic<int> state{0};
    std::uint64_t fileSize = 0;
    QDateTime modificationTime;
    std::int32_t contentPackId = 0;
    std::int32_t contentId = 0;
    std::int32_t groupMark = -1;

private:
    SharedSnapshot<const MediaFacts> facts_{std::make_shared<const MediaFacts>()};
};
using MediaInfoPtr = std::shared_ptr<CMediaInfo>;

// A long media step's report: the text to show and the percentage reached.
using MediaProgress = std::function<void(const QString& text, int percent)>;

// The media bin's items of one document.
class CMediaInfoManager {
public:
    virtual ~CMediaInfoManager() = default;

    // Gives the item an id when it has none.
    void Add(const MediaInfoPtr& item);
    virtual MediaInfoPtr FindByPath(const QString& path) const;
    virtual MediaInfoPtr FindById(std::int32_t id) const;
    const std::vector<MediaInfoPtr>& Items() const { return items_; }
    // The kind a file's extension suggests.
    static int GetMediaKind(const QString& path);
    virtual void WriteJson(Json::Value& root, bool flag) const;
    // The next id of the process-wide counter that every manager shares.
    static std::int32_t TakeMediaId();

    // The application's manager, searched after a document's own.
    static std::shared_ptr<CMediaInfoManager> Instance();
    static void SetInstance(std::shared_ptr<CMediaInfoManager> manager);

    // Queues the computation of the level bytes of the media's sound, which
    // its elements' waveforms wait for; nothing for a plain list.
    virtual void RequestAudioLevels(const MediaInfoPtr& media) { (void)media; }

    // Whether the manager makes its items from a project file's "mediabin"
    // itself; the plain list leaves that to the loader.
    virtual bool ReadsMediaBin() const { return false; }
    // Reads "mediabin" for the paths the loader collected, reporting from
    // startPercent on; false with *error for a damaged section.
    virtual bool ReadJson(const Json::Value& root, const MediaProgress& progress, const QStringList& paths,
                          int startPercent, QString* error)
    {
        (void)root, (void)progress, (void)paths, (void)startPercent, (void)error;
        return true;
    }
    // A project's load into this manager: the items it makes wait for their
    // decodes until the project is shown, so that the decoders do not
    // compete with the load for the files and the disk.
    virtual void HoldDecodes() {}
    // An item for a file that timeline elements name and no item of the
    // manager holds (its entry was left out as damaged, or the project
    // lists none), made from the file as it is now; none when the file is
    // not there or the manager does not make items of files.
    virtual MediaInfoPtr AddForElements(const QString& path)
    {
        (void)path;
        return nullptr;
    }
    // Decodes the library items of the given contents (pack id to content
    // ids), moving *percent towards endPercent; nothing for a plain list.
    virtual void DecodePackItems(const std::map<int, std::vector<int>>& used, const MediaProgress& progress,
                                 int* percent, int endPercent)
    {
        (void)used, (void)progress, (void)percent, (void)endPercent;
    }

protected:
    std::vector<MediaInfoPtr> items_;
};
