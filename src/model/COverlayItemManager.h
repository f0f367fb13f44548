#pragma once

#include "model/COverlayItem.h"

#include <QString>
#include <map>
#include <mutex>
#include <vector>

namespace Json {
class Value;
}

// The overlay library: one JSON description per overlay in the default
// overlay folder, plus those of installed content packs.  Made on first
// use and kept for the life of the program; LoadAll is called once at
// start-up.
class COverlayItemManager {
public:
    static COverlayItemManager& Instance();

    // Replaces every item by the descriptions of the default folder.
    void LoadAll();
    // The same for a given folder (the default one, or a test's).
    void LoadFolder(const QString& folder);
    void LoadPackFile(const QString& path, std::int32_t packId);
    // The item of a description: keys as the default folder's files hold
    // them, or (pack) as a content pack's; null when a required key is
    // missing.  Names are joined to folder.
    static OverlayItemPtr ParseDescription(const Json::Value& root, const QString& folder, bool pack);

    // The first item of that overlay id; null for an id below 0 or unknown.
    OverlayItemPtr FindById(std::int32_t id) const;
    // The shown list (the selected category) by position.
    OverlayItemPtr ItemAt(int index) const;
    int GetShownCount() const;
    // Every item, of every category, in caption order.
    std::vector<OverlayItemPtr> AllItems() const;
    // 0 shows every item.
    void SetCategory(std::int32_t category);

    static QString GetOverlayFolder();

private:
    COverlayItemManager() = default;
    void sortAndShow();

    mutable std::mutex mutex_; // guards items_, shown_, packFolders_ and category_
    std::vector<OverlayItemPtr> items_; // by caption
    std::vector<OverlayItemPtr> shown_;
    std::map<std::int32_t, QString> packFolders_;
    std::int32_t category_ = 0;
};
