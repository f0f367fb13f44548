#pragma once

#include <QRect>

class DualRegistryKey;

// The main window's pane sizes in device pixels of the current DPI: the
// library width (its tab-title strip included) and the edit area's height.
// Loaded when the frame is made, saved when it closes.
class CWndLayoutManager {
public:
    static constexpr int kDefaultEditHeight = 343;     // 96-DPI pixels
    static constexpr int kDefaultTabTitleWidth = 160;  // 96-DPI pixels
    static constexpr int kLibraryContentWidth = 296;   // 96-DPI pixels

    static CWndLayoutManager& Instance();
    virtual ~CWndLayoutManager() = default;

    void Load();
    void Save() const;
    // Reads and writes through the given key pair (tests use their own).
    void Load(const DualRegistryKey& key);
    void Save(DualRegistryKey& key) const;
    // The largest edit-area height the layout allows in that client area.
    static int GetMaxEditHeight(const QRect& client);

    int libraryWidth = 0;
    int tabTitleWidth = 0;
    int editHeight = 0;
    int restoredLibraryWidth = 0, restoredEditHeight = 0;
    int maximisedLibraryWidth = 0, maximisedEditHeight = 0;
};
