/*
 * Keeps the media items of a bin or of the shared library, and runs the workers that check and
 * decode them and compute their levels. Files become items in CreateMediaItem; normal imports
 * enter the list through an undoable command, background imports are listed first and get their
 * command in EndImport, and library files are listed directly. mutex_ guards the list and its path
 * index, windowsMutex_ the owner window and the hooks. Results reach the window as posted messages
 * that carry the manager's serial.
 */
#include "media/CMediaBinManager.h"

#include "commands/CCommandHistory.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "core/RawExtensions.h"
#include "media/CAudioMediaItem.h"
#include "media/CCommandMediaInfo.h"
#include "media/CImageMediaItem.h"
#include "media/CVideoMediaItem.h"
#include "media/MediaMessages.h"
#include "media/MediaServices.h"
#include "model/CTDocument.h"
#include "platform/MessageEvent.h"
#include "plugins/ImageLoading.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <thread>

namespace {

// Each manager takes the next number, so a window can tell from a posted message which manager
// sent it.
std::atomic<int> nextSerial{1};
// The sort every manager uses, read from the options and written back.
std::atomic<int> sortKey{MediaSortKey::Name};
std::atomic<bool> sortDescending{false};

// Without options the values in use stay. A stored direction of 0 reads as descending, every other
// number as ascending.
void readSortOptions()
{
    COptions* options = COptions::Instance();
    if (!options)
        return;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    if (CGenericOptions* g = generic.Get()) {
        sortKey.store(g->mediaSortType);
        sortDescending.store(g->mediaSortDirection == 0);
    }
}

// The inverse of readSortOptions: descending is stored as 0 and ascending as 1, so the two must
// change together.
void writeSortOptions(int key, bool descending)
{
    COptions* options = COptions::Instance();
    if (!options)
        return;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    if (CGenericOptions* g = generic.Get()) {
        g->mediaSortType = key;
        g->mediaSortDirection = descending ? 0 : 1;
    }
}

// Gives the order of the sort by type, independent of the numbers behind MediaKind: video,
// picture, sound, then the rest.
int typeRank(int kind)
{
    switch (kind) {
    case MediaKind::Video:
        return 1;
    case MediaKind::Image:
        return 2;
    case MediaKind::Audio:
        return 3;
    default:
        return 4;
    }
}

} // namespace

CMediaBinManager::CMediaBinManager(bool library, DecodeHook beforeDecode)
    : library_(library), serial_(nextSerial.fetch_add(1))
{
    readSortOptions();
    // Made before the frame request queue below, which is built on it.
    frameCache_ = MakeMediaFrameCache();
    const QSize box = MediaServices::ThumbnailBox();
    frameCache_->SetFrameSize(box.width(), box.height());
    // The lookup holds a bare pointer to this manager, which is why the destructor takes it away
    // again.
    frameCache_->SetMediaLookup([this](std::int32_t id, MediaFrameSource* source) {
        MediaItemPtr item = FindItemById(id);
        bool fromLibrary = library_;
        if (!item && !library_)
            if (auto lib = Library(); lib && lib.get() != this) {
                // A project may show a library item, so an id unknown to this bin is looked up
                // there. The test above keeps a manager from asking itself.
                item = lib->FindItemById(id);
                fromLibrary = true;
            }
        if (!item)
            return false;
        source->path = item->fullPath;
        source->kind = item->kind;
        source->rotation = 0;
        // Only a bin's own video brings its rotation along; library media are served with rotation
        // 0, also when this manager is the library.
        if (!fromLibrary)
            if (auto* video = dynamic_cast<CVideoMediaItem*>(item.get()))
                source->rotation = video->GetRotation();
        return true;
    });
    // The queue knows items by id and asks for them when their turn comes, so an item that has
    // left the list by then is found as null. The hook runs before that lookup and outside the
    // list's lock.
    decodeQueue_ = std::make_unique<CMediaDecodeQueue>(CMediaDecodeQueue::Owner{
        [this, beforeDecode = std::move(beforeDecode)](std::int32_t id) {
            if (beforeDecode)
                beforeDecode(id);
            return FindItemById(id);
        },
        [this](std::int32_t id) {
            std::lock_guard<std::mutex> lock(windowsMutex_);
            if (ownerWindow_)
                platform::postMessage(ownerWindow_, media::msg::WM_MEDIA_DECODED, serial_, id);
        },
        [this](std::int32_t id, int outcome) {
            // The thumbnail of a file that passed comes next (a picture's
            // check made it already).
            if (outcome == CMediaDecodeQueue::CheckPassed)
                if (MediaItemPtr item = FindItemById(id))
                    decodeQueue_->Enqueue({item});
            // The tile shows what the check made of it (a picture's is
            // decoded by then).
            if (outcome != CMediaDecodeQueue::CheckDropped) {
                std::lock_guard<std::mutex> lock(windowsMutex_);
                if (ownerWindow_)
                    platform::postMessage(ownerWindow_, media::msg::WM_MEDIA_DECODED, serial_, id);
            }
            // Called after the block above has released windowsMutex_, which notifyChecked locks
            // itself; a nested lock would hang.
            notifyChecked(id, outcome);
        }},
        CMediaDecodeQueue::DefaultWorkerCount());
    audioService_ = std::make_shared<CAudioInfoDecodeService>();
    frameRequests_ = std::make_unique<CMediaFrameRequestQueue>(frameCache_);
}

CMediaBinManager::~CMediaBinManager()
{
    // The workers stop first, as their hooks use this object. The lookup is cleared after that,
    // because items also hold the frame cache and may keep it alive longer than the manager.
    StopWorkers();
    frameCache_->SetMediaLookup(nullptr);
}

std::shared_ptr<CMediaBinManager> CMediaBinManager::Library()
{
    // Null when there is no shared manager or when it is of another class, so callers must test
    // the result.
    return std::dynamic_pointer_cast<CMediaBinManager>(CMediaInfoManager::Instance());
}

void CMediaBinManager::SetOwnerWindow(QObject* window)
{
    // Posts to the owner window are made under this lock, so once this returns no new one goes to
    // the previous window. Messages already posted may still arrive there.
    std::lock_guard<std::mutex> lock(windowsMutex_);
    ownerWindow_ = window;
}

void CMediaBinManager::SetMainWindow(QObject* window)
{
    frameRequests_->SetReceiver(window);
}

void CMediaBinManager::SetUsageQuery(std::function<bool(const QString&)> query)
{
    std::lock_guard<std::mutex> lock(windowsMutex_);
    usageQuery_ = std::move(query);
}

void CMediaBinManager::SetTooltipHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard<std::mutex> lock(windowsMutex_);
    tooltip_ = std::move(handler);
}

void CMediaBinManager::post(unsigned message) const
{
    // For messages about the list as a whole: the last argument is 0 where a message about one
    // item carries its id.
    std::lock_guard<std::mutex> lock(windowsMutex_);
    if (ownerWindow_)
        platform::postMessage(ownerWindow_, message, serial_, 0);
}

void CMediaBinManager::SetCheckObserver(CheckObserver observer)
{
    std::lock_guard<std::mutex> lock(windowsMutex_);
    checkObserver_ = std::move(observer);
}

void CMediaBinManager::notifyChecked(std::int32_t mediaId, int outcome) const
{
    // The observer runs with windowsMutex_ held. It must not set a hook or do anything else here
    // that posts to the window, or it would wait for itself. In return, a replaced observer is no
    // longer running once SetCheckObserver returns.
    std::lock_guard<std::mutex> lock(windowsMutex_);
    if (checkObserver_)
        checkObserver_(mediaId, outcome);
}

// Judged by the extension first, and only for an extension not listed here by asking the picture
// loader. The order of the tests decides where a name appears in more than one list.
int CMediaBinManager::GetMediaKind(const QString& path) const
{
    // The last dot may belong to a folder: "/a.b/clip" gives "B/CLIP", and the slash shows that
    // the file has no extension. A name that ends in a dot has none either.
    const int dot = path.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1).toUpper();
    if (ext.isEmpty() || ext.contains(u'/'))
        return MediaKind::Other;
    // Built once, at the first call, and shared by later calls.
    static const QStringList images = [] {
        QStringList upper;
        for (const QString& e : PictureExtensions())
            upper << e.toUpper();
        return upper;
    }();
    static const QStringList audio = {"WMA", "MP3", "WAV", "AAC", "AC3", "OGG", "M4A"};
    static const QStringList videos = {"AVI", "MP4", "MPG", "MPEG", "WMV", "FLV", "MOV",
                                       "TS",  "MTS", "M2TS", "ASF", "M4V"};
    // Animated pictures go through the video engine.
    if (ext == QLatin1String("GIF"))
        return MediaKind::Video;
    // PictureExtensions holds gif as well, so this test must stay behind the one above, or
    // animated pictures would become still ones.
    if (images.contains(ext))
        return MediaKind::Image;
    if (audio.contains(ext))
        return MediaKind::Audio;
    // WebM counts as video in the library only. In a bin it goes on to the loader's test below and
    // is refused unless a picture plug-in reads it.
    if (videos.contains(ext) || (library_ && ext == QLatin1String("WEBM")))
        return MediaKind::Video;
    // Any other picture a decoder plug-in reads (WebP, a plug-in's own
    // format) is a picture too: a project or a pack that names one shows
    // it, though the import dialog does not offer it.
    if (readsPicturesOf(path))
        return MediaKind::Image;
    return MediaKind::Other;
}

bool CMediaBinManager::readsPicturesOf(const QString& path)
{
    // The picture loader's own test, so that what is taken in here loads.
    return IsSupportedImageFile(path, MediaServices::PlugIns());
}

// The raw extensions lie one behind the other, each closed by a zero byte, with an empty one as
// the end mark. The step is the length plus one, so a three-letter extension moves the pointer by
// 4.
QStringList CMediaBinManager::PictureExtensions()
{
    QStringList list{"jpg", "jpeg", "png", "bmp", "gif", "heic", "tif", "tiff"};
    // Camera raw photos reach the develop engine through the raw decoder.
    for (const char* e = kCameraRawExtensions; *e; e += std::strlen(e) + 1)
        list << QString::fromLatin1(e);
    return list;
}

// Only makes the item and connects it to the frame cache; the caller gives it an id and lists it.
// Null means that the kind of file is not taken.
MediaItemPtr CMediaBinManager::CreateMediaItem(const QString& path)
{
    MediaItemPtr item;
    switch (GetMediaKind(path)) {
    case MediaKind::Video:
        item = std::make_shared<CVideoMediaItem>(path);
        break;
    case MediaKind::Audio:
        item = std::make_shared<CAudioMediaItem>(path);
        break;
    case MediaKind::Image:
        item = std::make_shared<CImageMediaItem>(path);
        break;
    default:
        return nullptr;
    }
    item->SetFrameCache(frameCache_);
    return item;
}

// Works in three steps: make the items in order, check them side by side, then sort them into
// taken and refused in order. The items, failed and report pointers may each be null. Nothing is
// listed here; that is left to the caller.
void CMediaBinManager::MakeItems(const QStringList& paths, int priority, std::vector<MediaItemPtr>* items,
                                 QStringList* failed, MediaImportReport* report, bool decodeFirst)
{
    // One slot for each path, so that a slot's index also finds its path and its result.
    std::vector<MediaItemPtr> made(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        made[size_t(i)] = CreateMediaItem(paths[i]);
        // Ids are given on the calling thread before the workers start, so they follow the order
        // of the paths. A file that is refused later has used one up.
        if (made[size_t(i)])
            made[size_t(i)]->id = TakeMediaId();
    }
    // Each check probes its file (and an import's decodes its picture);
    // they are independent, so a few run side by side on workers, as many
    // as the decode queue has, while the caller (the UI thread) waits.
    // Results are taken in the paths' order.
    std::vector<char> good(made.size(), 0);
    std::atomic<size_t> next{0};
    const auto check = [&] {
        // The atomic counter hands each index to one worker, so no two write the same slot. The
        // results are chars because a vector of bool packs its values into shared bits, which
        // threads could not write side by side.
        for (size_t i = next++; i < made.size(); i = next++) {
            // An exception that left a thread's function would end the program. Caught inside the
            // loop, it costs one file and the worker goes on with the next.
            try {
                if (made[i])
                    good[i] = (decodeFirst ? made[i]->CheckFileForImport() : made[i]->CheckFile()) ? 1 : 0;
            } catch (const std::exception&) {
                good[i] = 0; // refused like a file that does not read
            }
        }
    };
    // Not more threads than files: 3 files on a default of 4 workers start 3 threads, and an empty
    // list starts none.
    const int workers = std::min(CMediaDecodeQueue::DefaultWorkerCount(), int(made.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back(check);
    // The results may be read only after every worker has ended; the join also makes their writes
    // visible to this thread.
    for (std::thread& t : threads)
        t.join();

    for (size_t i = 0; i < made.size(); ++i) {
        const QString& path = paths[qsizetype(i)];
        const MediaItemPtr& item = made[i];
        // A file the bin does not take is refused like one that does not
        // read: the caller hears of it, with the reason.
        if (!item || !good[i]) {
            if (failed)
                failed->append(path);
            // An item that was made gives its own reason; where none could be made, the kind of
            // file was not taken.
            if (report)
                report->refused.push_back({path, item ? item->GetFailure() : int(MediaFailure::NotTaken)});
            continue;
        }
        item->decodePriority = priority;
        if (items)
            items->push_back(item);
    }
}

bool CMediaBinManager::ImportFiles(const QStringList& paths, QStringList* failed, int priority,
                                   MediaImportReport* report)
{
    std::vector<MediaItemPtr> items;
    MakeItems(paths, priority, &items, failed, report, true);
    // When every file was refused, no command is made and the undo history gets no empty step. The
    // caller learns the reasons from failed and report.
    if (items.empty())
        return false;
    post(media::msg::WM_MEDIA_FILES_IMPORTED);
    // The items enter the list when the command runs and calls InsertItems, so undo and redo take
    // the same way.
    return RunCommand(std::make_shared<CCommandAddMediaInfo>(weak_from_this(), std::move(items)));
}

// Lists the items at once and leaves their checks to the workers. EndImport later closes the
// import with those taken and refused, CancelChecks gives it up.
std::vector<MediaItemPtr> CMediaBinManager::BeginImport(const QStringList& paths, int priority)
{
    // Keeps the places of the paths, with null for a file that is not taken: of three paths with a
    // bad second one, made is {a, null, c} and listed is {a, c}.
    std::vector<MediaItemPtr> made(size_t(paths.size()));
    std::vector<MediaItemPtr> listed;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (MediaItemPtr item = CreateMediaItem(paths[i])) {
            item->id = TakeMediaId();
            item->decodePriority = priority;
            made[size_t(i)] = item;
            listed.push_back(std::move(item));
        }
    if (listed.empty())
        return made;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.insert(list_.end(), listed.begin(), listed.end());
        sortLocked(sortKey.load(), sortDescending.load());
        // Queued under the manager's lock, so a decode of the whole bin
        // (DecodeWaitingItems) finds each new item's check already there.
        decodeQueue_->EnqueueChecks(listed);
    }
    post(media::msg::WM_MEDIA_ITEMS_ADDED);
    // My Media comes to the front while they are checked.
    post(media::msg::WM_MEDIA_FILES_IMPORTED);
    return made;
}

// The caller holds mutex_. The path index must be marked stale, or FindItemByPath would still find
// the items taken out.
void CMediaBinManager::unlistLocked(const std::vector<MediaItemPtr>& items)
{
    for (const MediaItemPtr& item : items)
        list_.erase(std::remove(list_.begin(), list_.end(), item), list_.end());
    byPathValid_ = false;
}

// Takes the items back without a command, since their import has not yet made one, and without
// telling the check observer.
void CMediaBinManager::CancelChecks(const std::vector<MediaItemPtr>& items)
{
    if (items.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Dequeued and unlisted under one lock, so others who use the list do not meet an item
        // that is listed but has lost its check.
        decodeQueue_->Remove(items);
        unlistLocked(items);
    }
    post(media::msg::WM_MEDIA_ITEMS_REMOVED);
}

// Refused items leave the list without an undo step, and those that were taken get one add command
// between them. False means that no item was left to add.
bool CMediaBinManager::EndImport(const std::vector<MediaItemPtr>& taken, const std::vector<MediaItemPtr>& refused)
{
    std::vector<MediaItemPtr> kept;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unlistLocked(refused);
        // An item the user took out meanwhile stays out.
        for (const MediaItemPtr& item : taken)
            if (item && std::find(list_.begin(), list_.end(), item) != list_.end())
                kept.push_back(item);
    }
    if (!refused.empty())
        post(media::msg::WM_MEDIA_ITEMS_REMOVED);
    if (kept.empty())
        return false;
    // The items are listed already and InsertItems skips those it finds, so running the command
    // here adds the undo step without listing anything twice.
    return RunCommand(std::make_shared<CCommandAddMediaInfo>(weak_from_this(), std::move(kept)));
}

// Library files go straight into the list, with no command and so no undo.
void CMediaBinManager::AddLibraryFiles(const QStringList& paths, QStringList* failed,
                                       const std::map<QString, QString>& captions,
                                       const std::map<QString, pimage::CDIBRef>& presets,
                                       const std::vector<int>& contentIds, int group)
{
    std::vector<MediaItemPtr> items;
    for (int i = 0; i < paths.size(); ++i) {
        std::vector<MediaItemPtr> made;
        // One path at a time: a refused file leaves made empty, and i still points to the right
        // content id for the next path.
        MakeItems(QStringList{paths[i]}, 0, &made, failed);
        for (const MediaItemPtr& item : made) {
            // Content ids may be fewer than paths: with 3 paths and 2 ids the third item gets 0.
            item->SetLibrary(group, i < int(contentIds.size()) ? contentIds[size_t(i)] : 0);
            // The caption replaces the name that sorting and its tie-breaks compare, so it must be
            // set before the list is sorted below.
            if (auto caption = captions.find(paths[i]); caption != captions.end())
                item->fileName = caption->second;
            if (auto preset = presets.find(paths[i]); preset != presets.end())
                if (auto* video = dynamic_cast<CVideoMediaItem*>(item.get()))
                    video->SetPresetThumbnail(preset->second);
            items.push_back(item);
        }
    }
    if (items.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.insert(list_.end(), items.begin(), items.end());
        sortLocked(sortKey.load(), sortDescending.load());
        decodeQueue_->Enqueue(items);
    }
    post(media::msg::WM_LIBRARY_ITEMS_ADDED);
}

// Used by the add command and by the undo of a removal. Items already listed are skipped, so a
// repeated call does no harm to the list.
void CMediaBinManager::InsertItems(const std::vector<MediaItemPtr>& items)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const MediaItemPtr& item : items)
            if (item && std::find(list_.begin(), list_.end(), item) == list_.end())
                list_.push_back(item);
        sortLocked(sortKey.load(), sortDescending.load());
        // Queued before the lock is released, so an item is not seen in the list without its
        // decode request. The message follows after the lock.
        decodeQueue_->Enqueue(items);
    }
    post(media::msg::WM_MEDIA_ITEMS_ADDED);
}

void CMediaBinManager::EraseItems(const std::vector<MediaItemPtr>& items)
{
    // Gathered under the lock and reported after it, so that an observer can use the list
    // functions without waiting for itself.
    std::vector<std::int32_t> checks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An item whose decode was still pending goes back to "not checked",
        // so that putting it back queues it again.
        for (std::int32_t id : decodeQueue_->Remove(items, &checks))
            for (const MediaItemPtr& item : items)
                if (item && item->id == id)
                    item->SetState(MediaState::NotChecked);
        unlistLocked(items);
        // Besides ordering the list, this refreshes items_, which unlistLocked does not touch.
        sortLocked(sortKey.load(), sortDescending.load());
    }
    // A removed item whose import check had not begun is done with.
    for (std::int32_t id : checks)
        notifyChecked(id, CMediaDecodeQueue::CheckDropped);
    post(media::msg::WM_MEDIA_ITEMS_REMOVED);
}

void CMediaBinManager::PromoteDecodeRequests(const std::vector<MediaItemPtr>& items)
{
    decodeQueue_->Promote(items);
}

// Adds to out without clearing it. Each item is put on one side, used or unused, and the caller
// picks the side.
void CMediaBinManager::CollectItemsByUse(std::vector<MediaItemPtr>* out, bool used, bool selectedOnly) const
{
    std::function<bool(const QString&)> query;
    {
        // The hook is copied so that it runs outside the lock and may take its time or call back.
        std::lock_guard<std::mutex> lock(windowsMutex_);
        query = usageQuery_;
    }
    // Without a hook the bin asks the timeline it belongs to, so a removal
    // never takes a file from under the elements that show it.
    if (DocumentPtr document = CTDocument::GetAppDocument();
        !query && document && (library_ || document->GetMediaManager().get() == this))
        query = [document](const QString& path) { return document->HasName(path); };
    // Walks a copy, so that the query runs without the list's lock.
    for (const MediaItemPtr& item : itemsCopy()) {
        if (selectedOnly && !item->selected)
            continue;
        // With neither a hook nor a document to ask, each item counts as unused.
        const bool isUsed = query && query(item->fullPath);
        if (isUsed == used)
            out->push_back(item);
    }
}

// Removes only what the timeline does not use, as one undoable command.
void CMediaBinManager::RemoveMedia(bool selectedOnly, bool* someKept)
{
    std::vector<MediaItemPtr> candidates;
    for (const MediaItemPtr& item : itemsCopy())
        if (!selectedOnly || item->selected)
            candidates.push_back(item);
    if (candidates.empty())
        return;
    if (someKept)
        *someKept = false;
    std::vector<MediaItemPtr> unused;
    CollectItemsByUse(&unused, false, selectedOnly);
    // Of 5 candidates with 3 unused, 2 stay and the flag becomes true. It is set even when nothing
    // can be removed, so the caller can say why.
    if (someKept)
        *someKept = unused.size() < candidates.size();
    if (unused.empty())
        return;
    RunCommand(std::make_shared<CCommandRemoveMediaInfo>(weak_from_this(), std::move(unused)));
}

// The caller holds mutex_. Brings the model's list in line with list_ and has the path index
// rebuilt at the next search, since a new order can change which of two items with the same path
// comes first.
void CMediaBinManager::syncModelListLocked()
{
    items_.assign(list_.begin(), list_.end());
    byPathValid_ = false;
}

MediaItemPtr CMediaBinManager::FindItemByPath(const QString& path) const
{
    // Exact: on a case-sensitive file system Clip.mp4 and clip.mp4 are two
    // files, and the second must not be taken for the first.
    std::lock_guard<std::mutex> lock(mutex_);
    // The index is built at the first search after a change, so a run of changes costs one rebuild
    // and later searches need no walk through the list.
    if (!byPathValid_) {
        byPath_.clear();
        byPath_.reserve(qsizetype(list_.size()));
        // Where two items share a path, the first in list order is kept, as a walk through the
        // list would find it.
        for (const MediaItemPtr& item : list_)
            if (!byPath_.contains(item->fullPath))
                byPath_.insert(item->fullPath, item);
        byPathValid_ = true;
    }
    // An unknown path gives a null pointer.
    return byPath_.value(path);
}

MediaItemPtr CMediaBinManager::FindItemById(std::int32_t id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : list_)
        if (item->id == id)
            return item;
    return nullptr;
}

MediaInfoPtr CMediaBinManager::FindByPath(const QString& path) const
{
    return FindItemByPath(path);
}

MediaInfoPtr CMediaBinManager::FindById(std::int32_t id) const
{
    return FindItemById(id);
}

bool CMediaBinManager::Contains(const QString& path) const
{
    return FindItemByPath(path) != nullptr;
}

// An index outside the list gives null, so one that has gone stale after a removal is harmless.
MediaItemPtr CMediaBinManager::GetItem(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < 0 || index >= int(list_.size()) ? nullptr : list_[size_t(index)];
}

int CMediaBinManager::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(list_.size());
}

std::vector<MediaItemPtr> CMediaBinManager::GetItems() const
{
    return itemsCopy();
}

// The copy shares the items and keeps them alive, so callers can walk it without the lock while
// the list itself changes.
std::vector<MediaItemPtr> CMediaBinManager::itemsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return list_;
}

// Adds to out without clearing it.
void CMediaBinManager::GetSelectedItems(std::vector<MediaItemPtr>* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : list_)
        if (item->selected)
            out->push_back(item);
}

int CMediaBinManager::CurrentSortKey()
{
    return sortKey.load();
}

bool CMediaBinManager::CurrentSortDescending()
{
    return sortDescending.load();
}

// Asks the options themselves, which may have changed since the shared values were read; those
// serve only where there are no options.
std::pair<int, bool> CMediaBinManager::StoredSortPair()
{
    if (COptions* options = COptions::Instance()) {
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        if (const CGenericOptions* g = generic.Get())
            // The option holds 1 for ascending, 0 for descending.
            return {g->mediaSortType, g->mediaSortDirection == 0};
    }
    return {sortKey.load(), sortDescending.load()};
}

int CMediaBinManager::CompareItems(const CMediaItem* a, const CMediaItem* b, int key, bool descending)
{
    // A missing item goes last in both directions, as the sign is not applied yet: null against an
    // item gives 1 - 0 = 1. Two nulls are equal.
    if (!a || !b)
        return (a ? 0 : 1) - (b ? 0 : 1);
    const int sign = descending ? -1 : 1;
    if (key == MediaSortKey::Type) {
        // Video against sound gives 1 - 3 = -2, so video comes first; descending turns it into 2.
        // Equal ranks fall through to the names.
        const int d = typeRank(a->kind) - typeRank(b->kind);
        if (d)
            return sign * d;
    } else if (key == MediaSortKey::Size) {
        // Compared rather than subtracted, because the difference of two file sizes may not fit
        // the int result.
        if (a->fileSize != b->fileSize)
            return sign * (a->fileSize < b->fileSize ? -1 : 1);
    } else if (key == MediaSortKey::ModificationDate) {
        // Whole seconds only: files changed within the same second count as equal and are ordered
        // by name.
        const qint64 ta = a->modificationTime.toSecsSinceEpoch(), tb = b->modificationTime.toSecsSinceEpoch();
        if (ta != tb)
            return sign * (ta < tb ? -1 : 1);
    }
    // Names in logical order: digits by value, case ignored.
    const int byName = CompareLogical(a->fileName, b->fileName);
    // Decides ties as well as the sort by name, and follows the direction too, so a descending
    // sort by type also lists the names backwards.
    return sign * byName;
}

// Compares runs of digits as numbers and other characters one by one. "clip2" comes before
// "clip10" because a run of one digit is a smaller number than a run of two. "img01" and "img1"
// compare as equal.
int CompareLogical(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Finds the end of both runs first, as their lengths decide before their digits do.
            // The numbers are not converted, so long ones cannot overflow.
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; then the longer number is larger.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            // Stops at the last digit, so "000" becomes "0" and not an empty run: "007" is
            // compared as "7".
            while (x.size() > 1 && x[0] == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y[0] == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            // Both runs are equally long here, so the first digit that differs decides, as it does
            // between numbers.
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Also reached when just one side is a digit; the two are then ordered by character code.
        const char32_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aLeft = i < a.size(), bLeft = j < b.size();
    // One name is the beginning of the other, or they are equal: "clip" comes before "clip1".
    return aLeft == bLeft ? 0 : aLeft ? 1 : -1;
}

void CMediaBinManager::sortLocked(int key, bool descending)
{
    // Stable, so items that compare as equal keep their order. The test must be "less than 0",
    // because the sort requires that an item is not placed before its equal.
    std::stable_sort(list_.begin(), list_.end(), [&](const MediaItemPtr& a, const MediaItemPtr& b) {
        return CompareItems(a.get(), b.get(), key, descending) < 0;
    });
    syncModelListLocked();
}

// The key and direction are shared by the managers, but only this one's list is sorted now;
// another follows at its next sort. True means that the list was sorted, and no message is posted,
// so the caller refreshes the view. force sorts even when the pair is unchanged.
bool CMediaBinManager::Sort(int key, bool descending, bool force)
{
    if (!force && key == sortKey.load() && descending == sortDescending.load())
        return false;
    sortKey.store(key);
    sortDescending.store(descending);
    // Written before mutex_ is taken, so the options' lock is not requested while the list is
    // held.
    writeSortOptions(key, descending);
    std::lock_guard<std::mutex> lock(mutex_);
    sortLocked(key, descending);
    return true;
}

bool CMediaBinManager::OnDeviceChange(bool removed)
{
    bool changed = false;
    const std::vector<MediaItemPtr> items = itemsCopy();
    for (const MediaItemPtr& item : items) {
        const bool exists = QFileInfo::exists(item->fullPath);
        // An item not yet processed is left alone when a device goes.
        if (removed && item->IsProcessed() && !exists) {
            item->SetState(MediaState::Missing);
            // The separated sound of a video shows its stream's state.
            if (auto video = std::dynamic_pointer_cast<CVideoMediaItem>(item))
                if (AudioMediaItemPtr sound = video->GetAudioItem())
                    sound->SetState(MediaState::Missing);
            changed = true;
        } else if (!removed && exists && item->GetState() == MediaState::Missing) {
            // State and mark are both set back, so that the item counts as new and is looked at
            // again instead of keeping results from before the removal.
            item->SetState(MediaState::NotChecked);
            item->SetProcessed(false);
            changed = true;
        }
    }
    // The queue gets the whole list here, while OnFolderChange hands over just the items that
    // returned.
    if (!removed && changed)
        decodeQueue_->Enqueue(items);
    return changed;
}

QStringList CMediaBinManager::OnFolderChange(const QString& folder, bool* back)
{
    QStringList gone;
    std::vector<MediaItemPtr> returned;
    // Brings the folder into the form of absolutePath: "/media/clips/" becomes "/media/clips".
    // Without this a closing slash would make every comparison below fail.
    const QString inside = QDir::cleanPath(folder);
    for (const MediaItemPtr& item : itemsCopy()) {
        // Only files directly in the folder count; those in its subfolders are passed over.
        if (QFileInfo(item->fullPath).absolutePath() != inside)
            continue;
        const bool exists = QFileInfo::exists(item->fullPath);
        // An item already marked missing is skipped, so a file is reported as gone once and not at
        // each change of its folder.
        if (!exists && item->IsProcessed() && item->GetState() != MediaState::Missing) {
            item->SetState(MediaState::Missing);
            if (auto video = std::dynamic_pointer_cast<CVideoMediaItem>(item))
                if (AudioMediaItemPtr sound = video->GetAudioItem())
                    sound->SetState(MediaState::Missing);
            gone << item->fullPath;
            // Its tile shows the missing mark at once.
            std::lock_guard<std::mutex> lock(windowsMutex_);
            if (ownerWindow_)
                platform::postMessage(ownerWindow_, media::msg::WM_MEDIA_DECODED, serial_, item->id);
        } else if (exists && item->GetState() == MediaState::Missing) {
            item->SetState(MediaState::NotChecked);
            item->SetProcessed(false);
            // Collected and queued together after the loop; back tells the caller whether there
            // were such files.
            returned.push_back(item);
        }
    }
    if (!returned.empty())
        decodeQueue_->Enqueue(returned);
    if (back)
        *back = !returned.empty();
    return gone;
}

// One entry for each folder, however many items lie in it, in the order of the list.
QStringList CMediaBinManager::Folders() const
{
    QStringList folders;
    for (const MediaItemPtr& item : itemsCopy())
        folders << QFileInfo(item->fullPath).absolutePath();
    folders.removeDuplicates();
    return folders;
}

void CMediaBinManager::RequestAudioLevels(const MediaInfoPtr& media)
{
    // For a video the request goes to its separate sound item. Media without sound, and null, end
    // up with no audio and are ignored.
    AudioMediaItemPtr audio = std::dynamic_pointer_cast<CAudioMediaItem>(media);
    if (auto video = std::dynamic_pointer_cast<CVideoMediaItem>(media))
        audio = video->GetAudioItem();
    if (audio)
        audioService_->AddJob(audio);
}

std::shared_ptr<CMediaInfoManager> MakeMediaBinManager()
{
    return std::make_shared<CMediaBinManager>();
}

void CMediaBinManager::StopWorkers()
{
    // The destructor calls this too, so an earlier explicit stop makes that second call do
    // nothing.
    if (stopped_)
        return;
    stopped_ = true;
    frameRequests_->Stop();
    decodeQueue_->Stop();
    audioService_->Stop();
}
