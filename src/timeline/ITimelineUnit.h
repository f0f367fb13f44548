#pragma once

#include "core/CTimelineUnitController.h"
#include "model/TRect.h"

#include <QString>
#include <cstdint>

class QPainter;

namespace KerboTimeline {

// One scale of a time ruler: times to pixels and back, frame snapping, tick
// layout and labels.  Units are made anew for every zoom change and read the
// project frame rate at every call.
class ITimelineUnit {
public:
    virtual void InitFitted(const ZoomLevelEntry& entry, int frames, int width) = 0;
    virtual void InitLevel(const ZoomLevelEntry& entry) = 0;
    virtual uint64_t TimeToPixel(double time, bool nearest) const = 0;
    // Always snapped to a frame: the nearer one when nearest is set, else
    // the one that holds the time.
    virtual double PixelToTime(uint64_t x, bool nearest) const = 0;
    virtual double PixelToTimeRaw(uint64_t x) const = 0;
    virtual double GetFramesPerPixel() const = 0;
    // True when one frame is wider than one pixel.
    virtual bool IsFrameLevel() const = 0;
    virtual uint64_t SnapPixelToFrame(uint64_t x) const = 0;
    // The time code of a major tick.
    virtual QString FormatLabel(int64_t tick) const = 0;
    virtual TRect GetTickRect(int64_t tick) const = 0;
    // Draws one major tick with its minor ticks and label.  The painter's
    // origin is the update rectangle's top-left corner.
    virtual void DrawTick(QPainter* painter, const TRect& update, const TRect& ruler, int scroll,
                          int64_t tick) const = 0;

protected:
    ~ITimelineUnit() = default;
};

// The current project rate, 30 when none is set yet.
double CurrentTimelineFps();

} // namespace KerboTimeline
