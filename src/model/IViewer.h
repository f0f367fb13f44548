#pragma once

#include "model/TRect.h"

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

protected:
    ~IViewer() = default;
};
