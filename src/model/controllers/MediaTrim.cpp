/*
 * Turns a drag of a trim handle into a new timeline edge and the matching source edge. The pointer
 * gives a new width in pixels, the viewer converts it to time, and the result is limited by
 * neighbours, source material and a minimum length. Only then are the source edge and the timeline
 * edge written. False means that nothing was changed.
 */
#include "model/controllers/MediaTrim.h"

#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <cmath>

namespace MediaTrim {

namespace {
int mediaTrimFrameOf(double t, double fps)
{
    // The 0.01 absorbs rounding: 0.29 * 100 is slightly below 29 in floating point and would
    // truncate to 28.
    return int(std::trunc(t * fps + 0.01));
}
} // namespace

bool DragTrimHandle(CTElement& e, QPoint point, double sourceMaximum, bool audio)
{
    IViewer* viewer = e.GetViewer();
    if (!viewer)
        return false;
    const double fps = e.GetFrameRate();
    const TRect r = e.GetRect();
    const double begin = e.GetBeginTime(), end = e.GetEndTime();
    // Shortening keeps room for the transitions; sound has none.
    CPropertyController* controller = e.GetController();
    const double room = !audio && controller ? controller->GetTransitionsLength() : 0.0;
    if (e.IsLeftHandleGrabbed()) {
        const int handle = r.left + e.GetGrabOffset();
        // For a rectangle from 100 to 300, a grab offset of 4 and the pointer at 84, the handle is
        // at 104 and the width is 200 + 104 - 84 = 220.
        const int width = r.Width() + handle - point.x();
        if (audio && point.x() == handle)
            return false;
        double nb = begin;
        if (point.x() < handle) {
            ElementPtr previous = e.GetPreviousSibling();
            // The edge stops at the previous element or where the source runs out: with begin 10,
            // 3 of unused source and a neighbour ending at 8, low is 8.
            const double low = std::max(previous ? previous->GetEndTime() : 0.0,
                                        begin - e.ConvertTimeBySpeed(e.GetSourceBegin(), 0));
            double length = viewer->PixelsToTime(width, true);
            if (!audio)
                length = std::trunc(length * fps + 0.01) / fps;
            nb = std::max(end - length, low);
        } else {
            // One frame plus the transitions must remain: end 20, 25 fps and room 1 give 18.96.
            const double high = end - 1 / fps - room;
            const double length = viewer->PixelsToTime(audio ? std::max(width, 1) : std::max(width, 0), true);
            nb = std::min(end - length, high);
        }
        if (audio ? TimesEqual(nb, begin) : mediaTrimFrameOf(nb, fps) == mediaTrimFrameOf(begin, fps))
            return false;
        // The source end stays fixed, so the new length is subtracted from it in timeline time and
        // the result converted back.
        double sb = e.ConvertTimeBySpeed(e.ConvertTimeBySpeed(e.GetSourceEnd(), 0) - (end - nb), 1);
        if (IsStrictlyBefore(sb, 0))
            sb = 0;
        e.SetSourceBegin(sb);
        e.SetBeginTime(nb);
        return true;
    }
    if (e.IsRightHandleGrabbed()) {
        const int handle = r.right - e.GetGrabOffset();
        const int width = r.Width() - handle + point.x();
        if (audio && point.x() == handle)
            return false;
        double ne = end;
        if (point.x() < handle) {
            const double low = begin + 1 / fps + room;
            ne = std::max(begin + viewer->PixelsToTime(audio ? std::max(width, 1) : std::max(width, 0), true), low);
        } else {
            ElementPtr next = e.GetNextSibling();
            const double high = std::min(next ? next->GetBeginTime() : 360000.0,
                                         end + e.ConvertTimeBySpeed(sourceMaximum - e.GetSourceEnd(), 0));
            ne = std::min(begin + viewer->PixelsToTime(width, true), high);
        }
        if (audio ? TimesEqual(ne, end) : mediaTrimFrameOf(ne, fps) == mediaTrimFrameOf(end, fps))
            return false;
        const double se = e.ConvertTimeBySpeed(ne - begin + e.ConvertTimeBySpeed(e.GetSourceBegin(), 0), 1);
        e.SetSourceEnd(std::min(se, sourceMaximum));
        e.SetEndTime(ne);
        return true;
    }
    return false;
}

} // namespace MediaTrim
