#pragma once

#include "model/TRect.h"

#include <QPoint>
#include <QString>
#include <memory>

class CTElement;
class CLayerProperty;
class CAnimationProperty;
class CTransitionProperty;
namespace KerboTimeline {
class CTimeline;
}

// What the document and its elements need of the timeline window.  The
// window implements it and registers itself with its document; headless
// users (tests, produce) may give their own.
class IViewer {
public:
    // The client rectangle below the ruler.
    virtual TRect GetClientArea() const = 0;
    virtual double GetFrameRate() const = 0;
    // Repaints the rectangle (all of the window for an empty one).
    virtual void Invalidate(const TRect& rect, bool erase) = 0;
    // The time of a pixel distance, moved to a whole frame (the nearest
    // one when nearest is set, else the one at or before it).
    virtual double PixelsToTime(int pixels, bool nearest) const = 0;
    // The document x of a time: moved to a whole frame as above, then
    // multiplied by the pixels per second of the scale (mode 1 the current
    // scale, 2 the zoom model's second one) and rounded.
    virtual int TimeToPixels(double time, bool nearest, int mode) const = 0;
    // The ruler unit's snapping: the x of the nearest frame boundary when
    // the unit snaps, x itself otherwise.
    virtual int SnapX(int x) const { return x; }
    // Frames per pixel of the ruler's current unit.
    virtual double GetTimelineScale() const { return 1.0; }
    // The time of a document x through the current unit, not moved to a frame.
    virtual double XToTimeExact(int x) const { return PixelsToTime(x, false); }
    // The ruler's zoom model; a headless viewer has none.
    virtual std::shared_ptr<KerboTimeline::CTimeline> GetTimeline() const { return nullptr; }
    virtual void SetTimeline(const std::shared_ptr<KerboTimeline::CTimeline>& /*timeline*/) {}

    // The window's edit state that the elements' mouse handlers set and
    // read; a headless viewer keeps none of it.
    // 2 while an edge or a handle is being resized.
    virtual void SetDragMode(int /*mode*/) {}
    virtual int GetDragMode() const { return 0; }
    // The layer property being moved or resized.
    virtual void SetPropertyUnderEdit(const std::shared_ptr<CLayerProperty>& /*property*/) {}
    // The transition being clicked, or resized when resize is set.
    virtual void SetTransitionUnderEdit(const std::shared_ptr<CTransitionProperty>& /*transition*/, bool /*resize*/) {}
    // Starts moving an animation, or resizing it at its grabbed end.
    virtual void BeginAnimationDrag(const std::shared_ptr<CAnimationProperty>& /*animation*/, bool /*resize*/) {}
    // Starts moving the selected elements from an element and a document point.
    virtual void BeginDragMove(const std::shared_ptr<CTElement>& /*element*/, QPoint /*point*/) {}
    // Read at button-up: the mouse moved far enough to drag.
    virtual bool IsInDrag() const { return false; }
    // The last button-down point in client pixels.
    virtual QPoint GetButtonDownPoint() const { return QPoint(); }
    // Shows the shared tooltip near a document point while that tooltip
    // window exists; nothing otherwise.
    virtual void ShowTip(const QString& /*text*/, QPoint /*documentPoint*/) {}
    // The context menus, at the cursor.
    virtual void ShowSelectionContextMenu() {}
    virtual void ShowAnimationContextMenu() {}
    virtual void ShowTransitionContextMenu() {}
    virtual void ShowControlPointContextMenu() {}
    virtual void ShowPropertyContextMenu(const std::shared_ptr<CLayerProperty>& /*property*/) {}
    virtual void ShowElementContextMenu() {}

protected:
    ~IViewer() = default;
};
