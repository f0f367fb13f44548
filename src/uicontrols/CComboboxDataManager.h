#pragma once

#include <QIcon>
#include <unordered_map>

// Per-item data of a combo box, keyed by the item's position: the owner
// clears and refills it when it refills the list.
struct ITEMDATA_Mo {
    int value = 0;
    QIcon icon;
};

class CComboboxDataManager {
public:
    bool HasIcons() const { return hasIcons_; }
    void SetHasIcons(bool hasIcons) { hasIcons_ = hasIcons; }

    // Replaces the icon of an existing entry (its value kept) or makes one.
    void SetItemIcon(int index, const QIcon& icon) { items_[index].icon = icon; }
    // Null when the item has no icon.
    const QIcon* ItemIcon(int index) const
    {
        const auto it = items_.find(index);
        return it == items_.end() || it->second.icon.isNull() ? nullptr : &it->second.icon;
    }
    void Clear() { items_.clear(); }
    size_t size() const { return items_.size(); }

private:
    bool hasIcons_ = false;
    std::unordered_map<int, ITEMDATA_Mo> items_;
};
