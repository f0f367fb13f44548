/*
 * Keeps the list of media items, finds them by path or id, tells a file's kind from its extension
 * and writes the list to JSON. An item's facts, such as duration and size, are published as whole
 * snapshots: a change copies the current one, edits the copy and swaps it in, so a reader holding
 * a snapshot sees it unchanged.
 */
#include "model/CMediaInfo.h"
#include "model/ProjectFileKeys.h"

#include "core/RawExtensions.h"

#include <QFileInfo>
#include <cstring>
#include <json/value.h>
#include <mutex>

namespace K = ProjectFileKeys;

namespace {
// Shared by all managers in the process, so TakeMediaId gives each caller a different number, on
// any thread. Ids start at 0, which leaves negative values to mark an item that has none yet.
std::atomic<std::int32_t> nextMediaId{0};

std::shared_ptr<CMediaInfoManager>& instanceSlot()
{
    static std::shared_ptr<CMediaInfoManager> manager;
    return manager;
}
} // namespace

// The edit can run more than once when threads compete, so it should do nothing but change the
// copy it is given.
void CMediaInfo::UpdateFacts(const std::function<void(MediaFacts&)>& edit)
{
    MediaFactsPtr current = facts_.load();
    for (;;) {
        auto next = std::make_shared<MediaFacts>(*current);
        edit(*next);
        // On failure current holds the newer snapshot and the edit is made
        // again on it.
        if (facts_.compareExchange(current, MediaFactsPtr(std::move(next))))
            return;
    }
}

void CMediaInfo::SetDuration(double seconds)
{
    UpdateFacts([seconds](MediaFacts& f) { f.duration = seconds; });
}

void CMediaInfo::SetSize(int w, int h)
{
    // Both go into one edit, so no snapshot pairs the new width with the old height.
    UpdateFacts([w, h](MediaFacts& f) {
        f.width = w;
        f.height = h;
    });
}

void CMediaInfoManager::Add(const MediaInfoPtr& item)
{
    if (!item)
        return;
    if (item->id < 0)
        item->id = TakeMediaId();
    items_.push_back(item);
}

std::int32_t CMediaInfoManager::TakeMediaId()
{
    return nextMediaId.fetch_add(1);
}

MediaInfoPtr CMediaInfoManager::FindByPath(const QString& path) const
{
    // Paths are compared exactly, including case, and the first match wins.
    for (const MediaInfoPtr& item : items_)
        if (item->fullPath == path)
            return item;
    return nullptr;
}

MediaInfoPtr CMediaInfoManager::FindById(std::int32_t id) const
{
    for (const MediaInfoPtr& item : items_)
        if (item->id == id)
            return item;
    return nullptr;
}

int CMediaInfoManager::GetMediaKind(const QString& path)
{
    static const QStringList video = {"mp4", "mov", "avi", "mkv", "webm", "wmv", "m4v", "mpg", "mpeg", "flv", "3gp", "ts", "mts", "gif"};
    static const QStringList audio = {"mp3", "wav", "m4a", "aac", "ogg", "flac", "wma", "opus"};
    static const QStringList image = [] {
        QStringList list{"png", "jpg", "jpeg", "jpe", "jfif", "bmp", "dib", "tif", "tiff", "webp", "heic", "heif", "hif", "avif"};
        // The raw extensions lie end to end, each closed by a zero, and an empty string ends the
        // walk. They have to be lower case to be found, since ext is lowered before the search.
        for (const char* raw = kCameraRawExtensions; *raw; raw += std::strlen(raw) + 1)
            list << QString::fromLatin1(raw);
        return list;
    }();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (video.contains(ext))
        return MediaKind::Video;
    if (audio.contains(ext))
        return MediaKind::Audio;
    if (image.contains(ext))
        return MediaKind::Image;
    return MediaKind::Other;
}

void CMediaInfoManager::WriteJson(Json::Value& root, bool) const
{
    Json::Value bin(Json::arrayValue);
    for (const MediaInfoPtr& item : items_) {
        Json::Value entry(Json::objectValue);
        // The file's key for the source, as the media bin writes it.
        entry[K::kMediaSource] = item->fullPath.toStdString();
        entry[K::kType] = item->kind;
        bin.append(std::move(entry));
    }
    root[K::kMediaBin] = std::move(bin);
}

std::shared_ptr<CMediaInfoManager> CMediaInfoManager::Instance()
{
    // Null until SetInstance has been given a manager. The caller gets its own shared pointer, so
    // a manager in use outlives its replacement.
    return instanceSlot();
}

void CMediaInfoManager::SetInstance(std::shared_ptr<CMediaInfoManager> manager)
{
    instanceSlot() = std::move(manager);
}

