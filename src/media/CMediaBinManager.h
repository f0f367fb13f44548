#pragma once

#include "media/CAudioInfoDecodeService.h"
#include "media/CMediaDecodeQueue.h"
#include "media/CMediaFrameCacheManager.h"
#include "media/CMediaFrameRequestQueue.h"
#include "media/CMediaItem.h"
#include "media/MediaImportReport.h"
#include "model/CMediaInfo.h"

#include <QMimeData>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CTDocument;
class QObject;

namespace MediaSortKey {
enum : int { Type = 0, Size = 1, Name = 2, ModificationDate = 3 };
}

// The clipboard format of media dragged from the bin: int32 kind (1 the
// thumbnail view, 2 the list view), int32 count, count int32 media ids.
inline constexpr const char* kMediaDragFormat = "application/x-velmora-Mo_DRAGDROP";

// The full media bin manager: owns its items, their background workers
// (decode queue, frame requests, audio levels) and a frame cache, keeps the
// items sorted, adds and erases them for the undoable media commands, lays
// the bin's views out and keeps its selection.  It fills the model's
// CMediaInfoManager list, so the timeline finds items as before.
//
// Lock order: the manager's lock before a queue's lock.  Nothing calls out
// to windows while holding it; messages carry the manager's serial and
// media ids.
class CMediaBinManager : public CMediaInfoManager, public std::enable_shared_from_this<CMediaBinManager> {
public:
    // Called on a decode worker before each decode it takes up, with the
    // media id; tests count the decodes with it.
    using DecodeHook = std::function<void(std::int32_t mediaId)>;
    explicit CMediaBinManager(bool library = false, DecodeHook beforeDecode = {});
    ~CMediaBinManager() override;
    CMediaBinManager(const CMediaBinManager&) = delete;
    CMediaBinManager& operator=(const CMediaBinManager&) = delete;

    // Tells this manager's messages apart from another's (wParam).
    int Serial() const { return serial_; }
    bool IsLibrary() const { return library_; }
    // The library manager when one is installed (CMediaInfoManager::Instance).
    static std::shared_ptr<CMediaBinManager> Library();

    // Receivers of the bin's and the thumbnails' messages.  A receiver
    // clears itself (null) before it is destroyed.
    void SetOwnerWindow(QObject* window);
    void SetMainWindow(QObject* window);
    // Whether the timeline uses a path; none: the application's document is
    // asked (its HasName) when this is its manager or the library's.
    void SetUsageQuery(std::function<bool(const QString& path)> query);
    // Shows an item's tooltip text (the bin's hover); none: nothing shown.
    void SetTooltipHandler(std::function<void(const QString& text)> handler);

    // Media kind by extension; WebM only in the library; any other
    // extension a picture plug-in decodes is a picture's.
    int GetMediaKind(const QString& path) const;
    // The extensions (lower case) the bin takes as pictures; GIF among them,
    // though it is played as a video.
    static QStringList PictureExtensions();
    MediaItemPtr CreateMediaItem(const QString& path);
    // New checked items with ids; failed paths are those whose check fails
    // and those of kinds the bin does not take.  The report (optional) gets
    // each of them with its reason.  With decodeFirst the check is the
    // import's (CMediaItem::CheckFileForImport): pictures are decoded too.
    void MakeItems(const QStringList& paths, int priority, std::vector<MediaItemPtr>* items, QStringList* failed,
                   MediaImportReport* report = nullptr, bool decodeFirst = false);
    // Makes the items (decoding the pictures, so that one whose pixels do
    // not read is refused with its reason) and adds them through an
    // undoable command; true when any was added.
    bool ImportFiles(const QStringList& paths, QStringList* failed, int priority = 0,
                     MediaImportReport* report = nullptr);

    // An import that never waits for its files: BeginImport puts the items
    // in the bin at once, not checked yet, and queues their checks on the
    // decode workers; each check's outcome goes to the check observer
    // (CMediaDecodeQueue::CheckOutcome), and a passed item is queued for its
    // thumbnail.  The result is aligned with the paths, null where the bin
    // does not take the file's kind.
    std::vector<MediaItemPtr> BeginImport(const QStringList& paths, int priority);
    // Takes the items out of the bin and drops their checks not begun; a
    // check running meanwhile ends unheeded (its item is gone).
    void CancelChecks(const std::vector<MediaItemPtr>& items);
    // Takes the refused items out and adds the taken ones still in the bin
    // through an undoable command; true when any was added.
    bool EndImport(const std::vector<MediaItemPtr>& taken, const std::vector<MediaItemPtr>& refused);
    // Hears the check outcomes (media id, CheckOutcome) on the workers, or
    // on the thread that takes a pending item out.  It must only post: it is
    // called with the receivers' lock held.  Empty: none.
    using CheckObserver = std::function<void(std::int32_t mediaId, int outcome)>;
    void SetCheckObserver(CheckObserver observer);
    void AddLibraryFiles(const QStringList& paths, QStringList* failed, const std::map<QString, QString>& captions,
                         const std::map<QString, pimage::CDIBRef>& presets, const std::vector<int>& contentIds,
                         int group);
    void InsertItems(const std::vector<MediaItemPtr>& items);
    void EraseItems(const std::vector<MediaItemPtr>& items);
    void PromoteDecodeRequests(const std::vector<MediaItemPtr>& items);
    // Removes the candidates the timeline does not use, undoably.
    void RemoveMedia(bool selectedOnly, bool* someKept);
    void CollectItemsByUse(std::vector<MediaItemPtr>* out, bool used, bool selectedOnly) const;

    MediaInfoPtr FindByPath(const QString& path) const override;
    MediaInfoPtr FindById(std::int32_t id) const override;
    MediaItemPtr FindItemByPath(const QString& path) const;
    MediaItemPtr FindItemById(std::int32_t id) const;
    bool Contains(const QString& path) const;
    MediaItemPtr GetItem(int index) const;
    int Count() const;
    std::vector<MediaItemPtr> GetItems() const;
    void GetSelectedItems(std::vector<MediaItemPtr>* out) const;

    // Takes the lock; false when not forced and nothing would change.
    bool Sort(int key, bool descending, bool force);
    static int CurrentSortKey();
    static bool CurrentSortDescending();
    // The sort pair {key, descending} as the generic options hold it (the
    // current pair when there are no options).
    static std::pair<int, bool> StoredSortPair();
    // <0 puts a first; a strict weak order (missing items equal, last).
    static int CompareItems(const CMediaItem* a, const CMediaItem* b, int key, bool descending);
    bool OnDeviceChange(bool removed);
    // The items of one folder after it changed (a file removed or put
    // back while the editor runs): each processed item whose file is gone
    // becomes missing, each missing one whose file is back is checked
    // again.  Returns the paths that went; *back says whether any came back.
    QStringList OnFolderChange(const QString& folder, bool* back = nullptr);
    // The folders the bin's files lie in.
    QStringList Folders() const;
    // Stops the workers in order; bounded by the engine's own time limits.
    void StopWorkers();
    // Queues the level job of an audio item, or of a video item's sound.
    void RequestAudioLevels(const MediaInfoPtr& media) override;

    // Project file ("mediabin").
    void WriteJson(Json::Value& root, bool forExport) const override;
    // Reads the entries for the paths the loader collected, paths[i] being
    // what entry i names (empty when it names none). A damaged entry is left
    // out; false then, with one line naming each in *error.
    bool ReadsMediaBin() const override { return true; }
    // The pictures are only probed (their sizes are the files' headers'):
    // their thumbnails wait for DecodeWaitingItems, so a loaded project is
    // shown before one of its photos is decoded.
    bool ReadJson(const Json::Value& root, const MediaProgress& progress, const QStringList& paths, int startPercent,
                  QString* error) override;
    // Queued for its decode at once, unless the bin's thumbnails wait for
    // DecodeWaitingItems.
    MediaInfoPtr AddForElements(const QString& path) override;
    void HoldDecodes() override;
    // Once the loaded project is in its window: the items not decoded yet
    // go to the decode workers in the bin's order, each reported to the
    // owner window as it is done.  Items added for elements from here on
    // are queued as they come.
    void DecodeWaitingItems();
    void DecodePackItems(const std::map<int, std::vector<int>>& used, const MediaProgress& progress, int* percent,
                         int endPercent) override;

    // Views.
    int filter = -1;
    int columns = 0, rows = 0;
    int anchor = -1;
    std::vector<MediaItemPtr> GetVisibleItems() const;
    int MeasureContent(bool listView, int width);
    void LayoutItems(bool listView, QRect content);
    void ClickSelect(QPoint point, bool listView);
    void CtrlClickSelect(QPoint point, bool listView);
    void ShiftClickSelect(QPoint point, bool listView);
    void CtrlShiftClickSelect(QPoint point, bool listView);
    bool OnThumbnailViewMouse(QPoint point, bool select);
    bool OnListViewMouse(QPoint point, bool select);
    void OnRightButtonUp(bool listView, QPoint point);
    void SetAllSelected(bool selected);
    void ClearHover();
    // The drag payload of the selected items; null when none is selected.
    std::unique_ptr<QMimeData> BeginDrag(bool listView) const;

    CMediaDecodeQueue& DecodeQueue() { return *decodeQueue_; }
    CMediaFrameRequestQueue& FrameRequests() { return *frameRequests_; }
    const std::shared_ptr<CAudioInfoDecodeService>& AudioService() const { return audioService_; }
    const MediaFrameCachePtr& FrameCache() const { return frameCache_; }

private:
    // Whether the picture loader takes the file (by its extension).
    static bool readsPicturesOf(const QString& path);
    void post(unsigned message) const;
    void notifyChecked(std::int32_t mediaId, int outcome) const;
    // Takes the items out of list_ (lock held).
    void unlistLocked(const std::vector<MediaItemPtr>& items);
    void sortLocked(int key, bool descending);
    int hitTest(QPoint point, bool listView) const;
    bool viewMouse(QPoint point, bool select, bool listView);
    void clearSelectionLocked();
    std::vector<MediaItemPtr> itemsCopy() const;
    void syncModelListLocked();

    const bool library_;
    const int serial_;
    mutable std::mutex mutex_; // guards list_, items_, byPath_ and bulk flag changes
    std::vector<MediaItemPtr> list_;
    // The first item of list_ of each path, made again after list_ changed:
    // a load looks up the file of each of thousands of clips.
    mutable QHash<QString, MediaItemPtr> byPath_;
    mutable bool byPathValid_ = false;

    mutable std::mutex windowsMutex_; // guards the receivers and hooks; held while posting (never waits)
    QObject* ownerWindow_ = nullptr;
    std::function<bool(const QString&)> usageQuery_;
    std::function<void(const QString&)> tooltip_;
    CheckObserver checkObserver_;

    MediaFrameCachePtr frameCache_;
    std::unique_ptr<CMediaDecodeQueue> decodeQueue_;
    std::shared_ptr<CAudioInfoDecodeService> audioService_;
    std::unique_ptr<CMediaFrameRequestQueue> frameRequests_;
    bool stopped_ = false;
    // Set by a project's load until DecodeWaitingItems.
    std::atomic<bool> decodesWait_{false};
};
using MediaBinManagerPtr = std::shared_ptr<CMediaBinManager>;

// A new full media bin manager: the mediaManagerFactory the application
// hands its documents (DocumentServices).
std::shared_ptr<CMediaInfoManager> MakeMediaBinManager();

// File names in logical order: runs of digits by value, case ignored; −1, 0, 1.
int CompareLogical(const QString& a, const QString& b);
