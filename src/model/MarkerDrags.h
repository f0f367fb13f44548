#pragma once

#include "model/TRect.h"

#include <QPoint>
#include <functional>

class CTDocument;

// The ruler's markers dragged by the mouse: each move puts the marker on
// the frame under the mouse, scrolls when it leaves the view, widens the
// timeline when it passes the end, takes along the markers on the same
// spot and hands back what to repaint.  No notification, no command.
namespace MarkerDrags {

// The main window's answer to a new scroll position (sent, so it is done
// when the call returns): it clamps the position to its range, sets the
// document's scroll and places the markers from their times again.
// Without a window the document does the same itself.
using ScrollSender = std::function<void(int scrollX)>;

struct Drag {
    QPoint mouse;      // view pixels
    int grabOffset = 0; // stored when the mouse went down on the handle
    ScrollSender sendScroll;
};

// Always true.
bool DragPlayheadTo(CTDocument& doc, const Drag& drag, TRect* out);
// True when the playhead moved along with the marker.
bool DragSelectionStartTo(CTDocument& doc, const Drag& drag, TRect* out);
bool DragSelectionEndTo(CTDocument& doc, const Drag& drag, TRect* out);

// The single moves (keepScroll: the view did not scroll, only the old and
// new rectangles need repainting).
void MovePlayheadMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out);
bool MoveSelectionStartMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out);
bool MoveSelectionEndMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out);

} // namespace MarkerDrags
