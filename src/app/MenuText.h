#pragma once

#include <QString>
#include <functional>
#include <vector>

// The language keys of the main window's menu items.  An item's text is
// its label, and after a tab its shortcut text when it has one.
struct MenuTextEntry {
    int id;               // command id, or a submenu's id (see MenuSubmenu)
    const char* section;  // language section of the label
    const char* labelKey;
    const char* label;    // English default
    const char* shortcut; // English default, nullptr for none
    const char* shortcutSection = nullptr; // when not the label's section
    const char* shortcutKey = nullptr;     // when not labelKey + "_SHORTCUT"
};

// The submenus, by the id the relabelling gives them.
enum MenuSubmenu {
    kSubmenuRecentProjects = 137,
    kSubmenuImport = 12,
    kSubmenuSelect = 10,
    kSubmenuDisplayArea = 1,
    kSubmenuTimeline = 2,
    kSubmenuPlaybackQuality = 3,
};

using LanguageLookup = std::function<QString(const QString& section, const QString& key, const QString& fallback)>;

// The command items; state-dependent items have one entry per state.
const std::vector<MenuTextEntry>& MenuCommandTexts();
const std::vector<MenuTextEntry>& MenuSubmenuTexts();
// The window menu's items, by their place: Restore, Move, Size, Minimize,
// Maximize, Close.
const std::vector<MenuTextEntry>& WindowMenuTexts();
// The entry of `id`; for the content-pane and detach items the state picks
// the entry.  Null when the item keeps its own text.
const MenuTextEntry* FindMenuText(int id, bool contentPaneShown = true, bool displayDetached = false);
QString MenuItemText(const MenuTextEntry& entry, const LanguageLookup& lookup);
