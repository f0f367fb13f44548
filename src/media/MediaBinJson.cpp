// The media bin's member "mediabin" of the project file.
#include "media/CMediaBinManager.h"
#include "model/ProjectFileKeys.h"

#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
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
            std::lock_guard<std::mutex> lock(mutex_);
            list_.push_back(item);
            syncModelListLocked();
        }
        const double step = paths.isEmpty() ? 0.0 : (90.0 - startPercent) / double(paths.size());
        double percent = startPercent;
        const QString format = LoadLangString(QStringLiteral("MediaInfo"), QStringLiteral("IDS_MEDIA_INFO_DECODING_MEDIA"),
                                              QStringLiteral("Decoding media file %s..."));
        for (size_t k = 0; k < made.size(); ++k) {
            if (progress)
                progress(FormatMediaText(format, made[k]->fullPath), int(percent));
            percent += step;
            QString message;
            bool ok = false;
            try {
                const Json::Value entry = entryOf[k] < bin.size() ? bin[entryOf[k]] : Json::Value(Json::objectValue);
                ok = made[k]->ReadJson(entry, &message);
            } catch (const std::exception& e) {
                message = QString::fromLocal8Bit(e.what());
            }
            if (!ok) {
                damaged << QStringLiteral("%1: %2").arg(made[k]->fullPath, message);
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
    list_.push_back(item);
    syncModelListLocked();
    sortLocked(CurrentSortKey(), CurrentSortDescending());
    return item;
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
