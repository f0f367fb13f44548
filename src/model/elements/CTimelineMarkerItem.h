#pragma once

#include "model/TRect.h"

// A marker of the time ruler: the playhead or one end of the selection.
// The timeline window draws and hit-tests it; the model keeps its time and
// places it.
class CTimelineMarkerItem {
public:
    virtual ~CTimelineMarkerItem() = default;

    double time = 0;
    int x = 0;     // document pixels
    int viewX = 0; // x less the document's scroll
    TRect rect;    // view pixels
    int pressed = 0;

    // Recomputes the rectangle around the view x.
    virtual void PlaceAtViewX(int vx);
    void SnapToFrame(double fps, bool fromBackup);
    void BackupTime() { backupTime_ = time; }

protected:
    double backupTime_ = 0;
};

class CTimelinePlayheadItem final : public CTimelineMarkerItem {
public:
    void PlaceAtViewX(int vx) override;
    TRect labelRect;
};
class CTimelineSelectionLeftItem final : public CTimelineMarkerItem {};
class CTimelineSelectionRightItem final : public CTimelineMarkerItem {};
