#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// The geometry of a library item grid: cells of a fixed size in as many
// columns as fit, spread with equal gaps, scrolled vertically.
struct LibraryGridMetrics {
    int cellWidth = 120;  // 96-DPI pixels; X values scale by the X step
    int cellHeight = 90;  // Y values by the Y step
    int thumbHeight = 70;
    int rowGap = 10;
    int margin = 10;      // above the first row and below the last
    int scrollWidth = 17; // 0: the grid never scrolls
    int lineStep = 20;    // one line of scrolling (scaled, not stepped)

    // The metrics at the current DPI.
    static LibraryGridMetrics Scaled();
};

struct LibraryGridLayout {
    int columns = 1;
    int rows = 0;
    int contentHeight = 0;
    bool scrollShown = false;
    int scrollPos = 0;
    int gap = 0;
    std::vector<QRect> items; // moved up by the scroll position
    std::vector<QRect> thumbs;
    std::vector<QRect> captions;
};

// Lays count items out in a client of that size.  A client narrower than
// one cell still has one column.
LibraryGridLayout LayoutLibraryGrid(QSize client, int count, int scrollPos, const LibraryGridMetrics& m);

// The scroll position a request leads to, clamped to [0, max - page].
namespace GridScroll {
enum Request : int { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };
}
// The request of a scroll bar's notification code; -1 for the end of a scroll.
int ScrollRequestOfBarCode(int code);
int ScrolledPosition(int request, int position, int trackPos, int maximum, int page, int line);
// The line requests a wheel turn makes: negative up, positive down; a turn
// of less than a notch does nothing.
int WheelLines(int delta);
