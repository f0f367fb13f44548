#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace recorder {

// A rectangle by its four edges, right and bottom exclusive, in screen
// pixels.
struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Edges&) const = default;
};

// The region frame's handles: the corners, the edge middles and the move
// handle in the middle.
enum RegionHandle {
    NoHandle = 0,
    TopLeft = 1,
    TopRight = 2,
    TopEdge = 3,
    LeftEdge = 4,
    RightEdge = 5,
    BottomLeft = 6,
    BottomEdge = 7,
    BottomRight = 8,
    MoveHandle = 9
};

constexpr int kRegionMinimum = 40;

// The rectangle a drag of a handle gives for the proposed one: never
// smaller than the minimum either way, never out of the bounds on the
// dragged side, and with the ratio (width / height) kept while locked.
Edges ApplySizingRule(int handle, Edges proposed, const Edges& bounds, bool locked, double ratio,
                      int minimum = kRegionMinimum);

// Where a window of a size may go near a wished position: wholly inside
// the bounds, the left and top edges winning when it does not fit.
QPoint ClampIntoBounds(QPoint wished, QSize size, const Edges& bounds);

} // namespace recorder

namespace recorder {

// The size choices: full screen, five presets, and a size of one's own.
enum SizeKind { NoSizeKind = 0, FullScreenSize = 1, Size1440x900, Size1280x720, Size854x480, Size1024x768, Size640x480,
                CustomSize };
// The preset of a kind (kinds 2 to 6), else an empty size.
QSize PresetSize(int kind);
// The kind of a size: full screen for the monitor's size, a preset's kind,
// else custom.
int FindSizeKind(QSize size, QSize monitor);
// The lines of the size list for a screen, in their order: full screen, a
// size of one's own, then each preset the screen can hold.
std::vector<int> SizeListKinds(QSize screen);

// A width or height typed into the size edits.
struct EditedSize {
    int width = 0, height = 0;
    int previousWidth = 0, previousHeight = 0;
    bool locked = false;
    double ratio = 0;          // width / height while locked
    bool widthEditedLast = true;
    bool hadRecordWidth = true; // a width was stored before; without one a locked edit stays as typed
    int boundsWidth = 0, boundsHeight = 0;
    int minimum = kRegionMinimum;
};
// The size the edit gives: within the bounds and the minimum, and with the
// ratio kept while locked; a locked size that cannot fit falls back to the
// previous one.
QSize ApplyEditedSize(const EditedSize& e);

// Where the region goes for a new size, starting from its rectangle: a
// preset that passes the bounds' right or bottom is pushed back inside; an
// edited size that passes them starts at the bounds' left or top.
QRect PlacePresetSize(const QRect& region, QSize size, const Edges& bounds);
QRect PlaceEditedSize(const QRect& region, QSize size, const Edges& bounds);

} // namespace recorder

#include <vector>

namespace recorder {

// The region the recorder starts with, from the stored one.
struct RestoredRegion {
    QRect rect;
    bool fullScreen = false;
};
// Full screen gives the primary monitor's size at (0, 0); a stored region
// whose top-left lies on no monitor gives the same in region mode; one that
// reaches past the primary monitor's size switches to full screen; an empty
// one in region mode becomes 1280 x 720 at its place.
RestoredRegion RestoreRegion(bool fullScreen, const QRect& stored, QSize primary, const std::vector<QRect>& monitors);

} // namespace recorder
