#pragma once

#include <QRect>

class DualRegistryKey;

// The places of the main window's panes in its client area.  Rectangles
// run from their left/top to their right/bottom edge (QRect's x + width).
struct PaneRects {
    QRect library, display, editArea, caption, text, properties, scrollBar;
};

// What the pane layout shows besides the panes that are always there.
struct PaneChoices {
    bool contentShown = true;     // the library's content pane ("ShowTabpageContainer")
    bool propertiesShown = false; // "ShowPropertyWnd"
    bool captionShown = false;    // the caption editor below the display area
    bool textShown = false;       // the text editor below the display area
};

// The main window's pane sizes in device pixels of the current DPI: the
// library width (its tab-title strip included) and the edit area's height,
// each with one remembered value for the restored and one for the
// maximised window.  Loaded when the frame is made, saved when it closes.
// The layout operations compute rectangles only; the frame places the
// windows.
class CWndLayoutManager {
public:
    static constexpr int kDefaultEditHeight = 343;     // 96-DPI pixels
    static constexpr int kDefaultTabTitleWidth = 160;  // 96-DPI pixels
    static constexpr int kLibraryContentWidth = 296;   // 96-DPI pixels
    static constexpr int kCaptionPaneHeight = 193;     // 96-DPI pixels
    static constexpr int kTextPaneHeight = 254;        // 96-DPI pixels

    static CWndLayoutManager& Instance();
    virtual ~CWndLayoutManager() = default;

    void Load();
    void Save() const;
    // Reads and writes through the given key pair (tests use their own).
    void Load(const DualRegistryKey& key);
    void Save(DualRegistryKey& key) const;
    // The largest edit-area height the layout allows in that client area.
    static int GetMaxEditHeight(const QRect& client);
    static int PropertiesWidth();
    // The narrowest library with its content pane shown.
    int MinLibraryWidth() const;
    // The widest library that leaves the display area its room.
    static int MaxLibraryWidth(const QRect& client);
    // The edit area's height limits for a drag of its top edge.
    static int MinEditHeight();

    // The whole layout for a restored or maximised window; remembers the
    // sizes it used (a clamped size only for that window state).
    PaneRects Layout(bool maximised, const QRect& client, const PaneChoices& choices);
    // The edit area's top edge moved by dy; the new height is remembered
    // for both window states.
    void MoveEditAreaTop(PaneRects& rects, int dy, const QRect& client, const PaneChoices& choices);
    // The library's right edge moved by dx (its splitter or a wider tab
    // strip); the new width is remembered for both window states.
    void MoveLibraryRight(PaneRects& rects, int dx, const QRect& client, const PaneChoices& choices);
    // The caption or text pane's top edge moved by dy, until the next
    // whole layout.
    void MoveEditorPaneTop(PaneRects& rects, int dy, bool caption, const PaneChoices& choices);
    // The display area and the editor panes below it, after the library's
    // right edge, the display's right edge or the edit area's top moved.
    void PlaceDisplayColumn(PaneRects& rects, const PaneChoices& choices) const;

    int libraryWidth = 0;
    int tabTitleWidth = 0;
    int editHeight = 0;
    int restoredLibraryWidth = 0, restoredEditHeight = 0;
    int maximisedLibraryWidth = 0, maximisedEditHeight = 0;
    // The editor panes' heights; back to their defaults at every whole layout.
    int captionHeight = 0, textHeight = 0;
};
