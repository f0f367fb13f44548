#pragma once

#include "platform/Colorref.h"
#include "uicontrols/ColorSchemeTable.h"

#include <QColor>

// The colours every window of the editor paints with, one record per theme.
// Filled once by the skin initialisation and read-only afterwards; read on
// the UI thread inside paint handlers, so each accessor is one load.
class CColorScheme {
public:
    using COLORREF = platform::COLORREF;

    static constexpr int kEntryCount = 168;
    static constexpr int kThemeCount = 1;

#define VELMORA_COLOR_ACCESSOR(name, entry, value) \
    static COLORREF name() { return table_[theme_][entry]; }
    VELMORA_THEME_COLORS(VELMORA_COLOR_ACCESSOR)
#undef VELMORA_COLOR_ACCESSOR

    // The media bin's own names for entries of the record above.
    static COLORREF ItemAccentText() { return ItemHighlightFrame(); } // 44: frame of a selected item, count badge
    static COLORREF ItemSelectedFrame() { return LibraryMediaAccent(); } // 121: media accent band under a thumbnail
    static COLORREF ListRowHoverBack() { return ThumbnailHoverBack(); } // 47: hovered media item

    // The entry by number; 0 for a number outside the record.
    static COLORREF Entry(int entry);

    static void FillDarkTheme();
    static void SelectTheme();

    // Tests: back to the state at program start (every entry 0).
    static void ResetForTesting();

private:
    static COLORREF table_[kThemeCount][kEntryCount];
    static int theme_;
};

// A theme colour as QColor, for painting.
inline QColor themeColor(platform::COLORREF c, int alpha = 255)
{
    return platform::colorFromColorref(c, alpha);
}
