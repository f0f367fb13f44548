#pragma once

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
}

// One file of the media bin, as the timeline elements see it.  The media
// module fills and refreshes these; elements hold them by shared pointer.
class CMediaInfo {
public:
    virtual ~CMediaInfo() = default;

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
    double duration = 0;
    int width = 0, height = 0;
    int thumbnailWidth = 0, thumbnailHeight = 0;
    double frameRate = 0;
    int rotation = 0;
    bool hasAudio = false;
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

    // A new document's manager: the registered factory's (the media bin's,
    // with its workers), else a plain list.  Null resets to the plain list.
    using Factory = std::function<std::shared_ptr<CMediaInfoManager>()>;
    static void SetFactory(Factory factory);
    static std::shared_ptr<CMediaInfoManager> Create();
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
