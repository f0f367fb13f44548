#pragma once

#include <QPoint>
#include <QSize>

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
