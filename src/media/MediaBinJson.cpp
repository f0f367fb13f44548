// The media bin's member "mediabin" of the project file.
#include "media/CMediaBinManager.h"
#include "model/ProjectFileKeys.h"

#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"

#include "platform/Trace.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {

bool exportIncludesMediaBin()
{
    COptions* options = COptions::Instance();
    if (!options)
        return true;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    CGenericOptions* g = generic.Get();
    return !g || g->exportIncludeMediaBin != 0;
}

} // namespace

void CMediaBinManager::WriteJson(Json::Value& root, bool forExport) const
{
    std::vector<MediaItemPtr> items = itemsCopy();
    if (forExport && !exportIncludesMediaBin()) {
        items.clear();
        CollectItemsByUse(&items, true, false);
    }
    Json::Value bin(Json::arrayValue);
    for (const MediaItemPtr& item : items) {
        Json::Value entry(Json::objectValue);
        item->WriteJson(entry, forExport);
        bin.append(entry);
    }
    root[K::kMediaBin] = bin;
}

bool CMediaBinManager::ReadJson(const Json::Value& root, const MediaProgress& progress, const QStringList& paths,
                                int startPercent, QString* error)
{
    // Every value comes from the file: any surprise of the JSON library ends
    // in a message here, never in an exception on the loader's thread. A
    // damaged entry is left out and named; the others load and decode.
    QStringList damaged;
    auto finish = [&] {
        if (error)
            *error = damaged.join(u'\n');
        return damaged.isEmpty();
    };
    decodesWait_.store(true);
    try {
        const Json::Value bin = root.isObject() && root[K::kMediaBin].isArray() ? root[K::kMediaBin] : Json::Value();
        std::vector<MediaItemPtr> made;
        // The entry each item came from: paths[i] is what entry i names, so a
        // path that makes no item must not shift the entries after it.
        std::vector<Json::ArrayIndex> entryOf;
        for (int i = 0; i < paths.size(); ++i) {
            if (paths[i].isEmpty()) {
                damaged << QStringLiteral("entry %1 of the media bin names no file").arg(i + 1);
                continue;
            }
            MediaItemPtr item = CreateMediaItem(paths[i]);
            if (!item)
                continue;
            item->id = TakeMediaId();
            made.push_back(item);
            entryOf.push_back(Json::ArrayIndex(i));
        }
        {
            // Listed at once: one copy for the model, not one per entry.
            std::lock_guard<std::mutex> lock(mutex_);
            list_.insert(list_.end(), made.begin(), made.end());
            syncModelListLocked();
        }
        const double step = paths.isEmpty() ? 0.0 : (90.0 - startPercent) / double(paths.size());
        const QString format = LoadLangString(QStringLiteral("MediaInfo"), QStringLiteral("IDS_MEDIA_INFO_DECODING_MEDIA"),
                                              QStringLiteral("Decoding media file %s..."));
        // Reading an entry probes its file (and decodes it, for the kinds
        // that do not decode after the load), each item on its own: a few
        // are read at once, so the load waits for the files a few at a
        // time, not one after another.  Only this thread reports
        // progress: every entry, in the order they are taken up.
        std::vector<QString> messages(made.size());
        std::vector<char> read(made.size(), 0);
        std::atomic<std::size_t> next{0};
        std::size_t reported = 0;
        auto reportTaken = [&] {
            for (const std::size_t taken = std::min(next.load(), made.size()); progress && reported < taken; ++reported)
                progress(FormatMediaText(format, made[reported]->fullPath), int(startPercent + step * double(reported)));
        };
        auto readEntries = [&](bool reporting) {
            for (std::size_t k = next.fetch_add(1); k < made.size(); k = next.fetch_add(1)) {
                try {
                    if (reporting)
                        reportTaken();
                    const Json::Value entry = entryOf[k] < bin.size() ? bin[entryOf[k]] : Json::Value(Json::objectValue);
                    read[k] = made[k]->ReadJson(entry, &messages[k]) ? 1 : 0;
                } catch (const std::exception& e) {
                    messages[k] = QString::fromLocal8Bit(e.what());
                } catch (...) {
                    messages[k] = QStringLiteral("the entry could not be read");
                }
            }
        };
        std::vector<std::thread> helpers;
        const int extra = std::min<int>(CMediaDecodeQueue::DefaultWorkerCount(), int(made.size())) - 1;
        for (int i = 0; i < extra; ++i) {
            try {
                helpers.emplace_back(readEntries, false);
            } catch (const std::system_error& e) {
                platform::traceWarning(QStringLiteral("media bin: reading entries on one thread less: %1")
                                           .arg(QString::fromLocal8Bit(e.what())));
                break;
            }
        }
        readEntries(true);
        // The helpers end with the last entry taken: each has one item left
        // at most.
        for (std::thread& t : helpers)
            t.join();
        reportTaken();
        const double percent = startPercent + step * double(made.size());
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (!read[k]) {
                damaged << QStringLiteral("%1: %2").arg(made[k]->fullPath, messages[k]);
                std::lock_guard<std::mutex> lock(mutex_);
                list_.erase(std::remove(list_.begin(), list_.end(), made[k]), list_.end());
                syncModelListLocked();
            }
        }
        if (progress)
            progress(QStringLiteral("Reset the layout of media bin."), int(percent));
        std::lock_guard<std::mutex> lock(mutex_);
        sortLocked(CurrentSortKey(), CurrentSortDescending());
        return finish();
    } catch (const std::exception& e) {
        damaged << QStringLiteral("The media bin of the project is damaged: %1").arg(QString::fromLocal8Bit(e.what()));
        return finish();
    }
}

MediaInfoPtr CMediaBinManager::AddForElements(const QString& path)
{
    if (library_ || path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    if (MediaItemPtr known = FindItemByPath(path))
        return known;
    MediaItemPtr item = CreateMediaItem(path);
    if (!item)
        return nullptr;
    item->id = TakeMediaId();
    // Read as an entry that states nothing: the file's own facts.
    QString message;
    if (!item->ReadJson(Json::Value(Json::objectValue), &message))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // Where a sort would put it, after its equals: a load adds the files of
    // thousands of clips one at a time, and sorting the whole bin for each
    // grew with the square of their number.
    const int key = CurrentSortKey();
    const bool descending = CurrentSortDescending();
    const auto at = std::upper_bound(list_.begin(), list_.end(), item, [&](const MediaItemPtr& a, const MediaItemPtr& b) {
        return CompareItems(a.get(), b.get(), key, descending) < 0;
    });
    const std::ptrdiff_t index = at - list_.begin();
    list_.insert(at, item);
    if (items_.size() + 1 == list_.size()) {
        items_.insert(items_.begin() + index, item);
        // The first of its path, unless another came meanwhile.
        if (byPath_.contains(item->fullPath))
            byPathValid_ = false;
        else
            byPath_.insert(item->fullPath, item);
    } else {
        syncModelListLocked();
    }
    if (!decodesWait_.load())
        decodeQueue_->Enqueue({item});
    return item;
}

void CMediaBinManager::HoldDecodes()
{
    decodesWait_.store(true);
}

void CMediaBinManager::DecodeWaitingItems()
{
    decodesWait_.store(false);
    decodeQueue_->Enqueue(itemsCopy());
}

void CMediaBinManager::DecodePackItems(const std::map<int, std::vector<int>>& used, const MediaProgress& progress,
                                       int* percent, int endPercent)
{
    const QString text = LoadLangString(QStringLiteral("Deserialization"), QStringLiteral("IDS_LOAD_PROJECT_LOADING_LIBRARY"),
                                        QStringLiteral("Decoding Content Pack files..."));
    std::vector<MediaItemPtr> collected;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [pack, contents] : used)
            for (int content : contents)
                for (const MediaItemPtr& item : list_)
                    if (item->GetLibraryGroup() == pack && item->contentId == content) {
                        collected.push_back(item);
                        break;
                    }
    }
    if (collected.empty() || !percent)
        return;
    // Decoded outside the lock: the decode worker may look items up meanwhile
    // and skips those already processed.
    double at = *percent;
    const double step = (endPercent - at) / double(collected.size());
    for (const MediaItemPtr& item : collected) {
        if (!item->IsProcessed())
            item->RunDecode(false);
        at += step;
        if (progress)
            progress(text, int(at));
    }
    *percent = int(at);
}
