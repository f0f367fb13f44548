/*
 * Places the time ruler's markers around a view position and snaps their times to frame
 * boundaries.
 */
#include "model/elements/CTimelineMarkerItem.h"

#include "core/CDpiHelper.h"
#include "model/TimeCompare.h"

void CTimelineMarkerItem::PlaceAtViewX(int vx)
{
    viewX = vx;
    // Unscaled, a vx of 100 gives 94 to 107: the extra 1 keeps the marker's own column in the
    // middle.
    const int half = CDpiHelper::ScaleXStep(6);
    rect = TRect(vx - half, 0, vx + half + 1, CDpiHelper::ScaleYStep(46));
}

void CTimelinePlayheadItem::PlaceAtViewX(int vx)
{
    CTimelineMarkerItem::PlaceAtViewX(vx);
    labelRect = TRect(vx - CDpiHelper::ScaleXStep(40), 0, vx + CDpiHelper::ScaleXStep(40), CDpiHelper::ScaleYStep(16));
}

void CTimelineMarkerItem::SnapToFrame(double fps, bool fromBackup)
{
    time = SnapToFrameBoundary(fromBackup ? backupTime_ : time, fps);
}
