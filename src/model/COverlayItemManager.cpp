#include "model/COverlayItemManager.h"

#include "core/AppPaths.h"
#include "core/CMultiLanguage.h"
#include "core/FileHelpers.h"
#include "core/LogicalOrder.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace {

// Descriptions name files of their own folder only: a name that would
// leave it is not taken.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

bool overlayItemTextOf(const Json::Value& root, const char* key, QString* out)
{
    const Json::Value& v = root[key];
    if (!v.isString())
        return false;
    *out = QString::fromStdString(v.asString());
    return true;
}

std::int32_t overlayItemIntegerOf(const Json::Value& root, const char* key)
{
    const Json::Value& v = root[key];
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    if (!v.isNumeric())
        return 0;
    const double d = v.asDouble();
    return d > -2147483648.0 && d < 2147483648.0 ? std::int32_t(d) : 0;
}

double secondsOf(const Json::Value& root, const char* key, bool pack)
{
    const Json::Value& v = root[key];
    if (!v.isNumeric())
        return 0;
    const double d = pack ? v.asDouble() : double(overlayItemIntegerOf(root, key)) / 30.0;
    return std::isfinite(d) && d > 0 ? d : 0;
}

} // namespace

COverlayItemManager& COverlayItemManager::Instance()
{
    static COverlayItemManager* manager = new COverlayItemManager;
    return *manager;
}

QString COverlayItemManager::GetOverlayFolder()
{
    // The shipped overlays lie beside the program once the start-up says so.
    if (const QString shipped = AppPaths::ShippedContentsFolder(); !shipped.isEmpty())
        return shipped + QStringLiteral("/Overlay");
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/DefaultContents/Overlay");
}

void COverlayItemManager::LoadAll()
{
    LoadFolder(GetOverlayFolder());
}

OverlayItemPtr COverlayItemManager::ParseDescription(const Json::Value& root, const QString& folder, bool pack)
{
    if (!root.isObject())
        return nullptr;
    auto item = std::make_shared<COverlayItem>();
    item->id = overlayItemIntegerOf(root, "id");
    item->blendMode = overlayItemIntegerOf(root, "blend_mode");
    if (!pack) {
        item->category = overlayItemIntegerOf(root, "category");
        if (!overlayItemTextOf(root, "caption_key", &item->captionKey))
            return nullptr;
    }
    QString preview, element, thumbnail, mask;
    if (!overlayItemTextOf(root, "default_caption", &item->defaultCaption) || !overlayItemTextOf(root, "preview_video", &preview)
        || !overlayItemTextOf(root, "element_video", &element) || !overlayItemTextOf(root, "preview_thumbnail", &thumbnail))
        return nullptr;
    if (!isPlainName(element))
        return nullptr;
    item->elementVideo = folder + u'/' + element;
    if (isPlainName(preview))
        item->previewVideo = folder + u'/' + preview;
    if (isPlainName(thumbnail))
        item->thumbnail = folder + u'/' + thumbnail;
    if (overlayItemTextOf(root, "mask_video", &mask) && isPlainName(mask))
        item->maskVideo = folder + u'/' + mask;
    item->previewDuration = secondsOf(root, "preview_video_duration", pack);
    item->elementDuration = secondsOf(root, "element_video_duration", pack);
    item->caption = item->captionKey.isEmpty()
                        ? item->defaultCaption
                        : LoadLangString(QStringLiteral("LibraryOverlay"), item->captionKey, item->defaultCaption);
    return item;
}

void COverlayItemManager::LoadFolder(const QString& folder)
{
    std::vector<OverlayItemPtr> loaded;
    if (!folder.isEmpty()) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            Json::Value root;
            if (!LoadJsonFile(file.filePath(), &root))
                continue;
            if (OverlayItemPtr item = ParseDescription(root, folder, false)) {
                item->itemIndex = int(loaded.size());
                loaded.push_back(item);
            }
        }
    }
    std::lock_guard lock(mutex_);
    items_ = std::move(loaded);
    sortAndShow();
}

void COverlayItemManager::LoadPackFile(const QString& path, std::int32_t packId)
{
    Json::Value root;
    if (!LoadJsonFile(path, &root))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    OverlayItemPtr item = ParseDescription(root, folder, true);
    if (!item)
        return;
    item->category = packId;
    std::lock_guard lock(mutex_);
    item->itemIndex = int(items_.size());
    packFolders_[item->id] = folder;
    items_.push_back(item);
    sortAndShow();
}

void COverlayItemManager::sortAndShow()
{
    std::stable_sort(items_.begin(), items_.end(), [](const OverlayItemPtr& a, const OverlayItemPtr& b) {
        return CompareLogically(a->caption, b->caption) < 0;
    });
    shown_.clear();
    for (const OverlayItemPtr& item : items_)
        if (category_ == 0 || item->category == category_)
            shown_.push_back(item);
}

OverlayItemPtr COverlayItemManager::FindById(std::int32_t id) const
{
    if (id < 0)
        return nullptr;
    std::lock_guard lock(mutex_);
    for (const OverlayItemPtr& item : items_)
        if (item->id == id)
            return item;
    return nullptr;
}

OverlayItemPtr COverlayItemManager::ItemAt(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < int(shown_.size()) ? shown_[size_t(index)] : nullptr;
}

int COverlayItemManager::GetShownCount() const
{
    std::lock_guard lock(mutex_);
    return int(shown_.size());
}

std::vector<OverlayItemPtr> COverlayItemManager::AllItems() const
{
    std::lock_guard lock(mutex_);
    return items_;
}

void COverlayItemManager::SetCategory(std::int32_t category)
{
    std::lock_guard lock(mutex_);
    category_ = category;
    sortAndShow();
}
