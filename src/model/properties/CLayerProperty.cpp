/*
 * Keeps a bar's time range, in seconds, within a property row and turns mouse drags into new
 * times. Layout derives the bar and its handles from the times, HitTestBar records which edge was
 * grabbed and where, and DragEdge relies on both. The dock flags remember which ends touch the
 * element's edges, so that FollowElementRange can carry those ends along when the element changes.
 */
#include "model/properties/CLayerProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "model/properties/CPropertyLayer.h"
#include "model/elements/CTElement.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

void CLayerProperty::WriteJson(Json::Value& object) const
{
    CTimeStampProperty::WriteJson(object);
    object[K::kLeftDock] = (dockFlags_ & DockBegin) ? 1 : 0;
    object[K::kRightDock] = (dockFlags_ & DockEnd) ? 1 : 0;
}

void CLayerProperty::ReadJson(const Json::Value& object)
{
    CTimeStampProperty::ReadJson(object);
    // The repair works on the times just read, so it has to follow the base class's read.
    repairReadRange();
    ReadDockFlags(object);
}

// Version 3 is read this way too. Dividing by 30.0 keeps fractions: frame 45 becomes 1.5 seconds.
void CLayerProperty::ReadJsonV4(const Json::Value& object)
{
    // Older projects hold whole frames at 30 per second; "entimestamp" is
    // spelled so in them.
    begin_ = object.get(K::kBeginTimestamp, 0).asInt() / 30.0;
    end_ = object.get(K::kEndTimestampMisspelt, 0).asInt() / 30.0;
    repairReadRange();
    ReadDockFlags(object);
}

void CLayerProperty::repairReadRange()
{
    // A damaged entry must not be written back as it was read: a time that is
    // no number takes the other one, and an end before the begin (a lost or
    // misspelt end) closes on the begin rather than inventing a range.
    if (!std::isfinite(begin_))
        begin_ = std::isfinite(end_) ? end_ : 0.0;
    if (!std::isfinite(end_) || end_ < begin_)
        end_ = begin_;
}

void CLayerProperty::CopyFrom(const CPropertyBase& other)
{
    CTimeStampProperty::CopyFrom(other);
    // Only the flags are taken over here; layer_ is not, as the copy's row is set through
    // SetLayer.
    if (auto* o = dynamic_cast<const CLayerProperty*>(&other))
        dockFlags_ = o->dockFlags_;
}

void CLayerProperty::ReadDockFlags(const Json::Value& object)
{
    // asBool accepts the 0 and 1 that WriteJson stores as well as true and false.
    const bool left = object.get(K::kLeftDock, false).asBool();
    const bool right = object.get(K::kRightDock, false).asBool();
    dockFlags_ = (left ? DockBegin : 0) | (right ? DockEnd : 0);
}

// Both outputs are set on every path. The layer is held weakly, so once it is gone the element's
// own times serve, and 0 to 0 without an element.
void CLayerProperty::ElementRange(double* b, double* e) const
{
    if (auto layer = layer_.lock()) {
        *b = layer->GetOwnerBegin();
        *e = layer->GetOwnerEnd();
        return;
    }
    CTElement* element = GetOwnerElement();
    *b = element ? element->GetBeginTime() : 0.0;
    *e = element ? element->GetEndTime() : 0.0;
}

bool CLayerProperty::IsInElementRange() const
{
    double b = 0, e = 0;
    ElementRange(&b, &e);
    // Merely touching does not count: a bar from 5 to 6 is outside an element from 2 to 5.
    return IsStrictlyBefore(begin_, e) && IsStrictlyAfter(end_, b);
}

// Rebuilds the flags from the current times. An end docks only when it lies on the element's edge
// and no neighbour stands on that side, so of several bars in a row only the outer ones can dock.
void CLayerProperty::UpdateDockFlags()
{
    dockFlags_ = 0;
    double b = 0, e = 0;
    ElementRange(&b, &e);
    auto layer = layer_.lock();
    const bool hasPrevious = layer && layer->GetNeighbour(this, true);
    const bool hasNext = layer && layer->GetNeighbour(this, false);
    if (std::fabs(b - begin_) < kModelTimeEpsilon && !hasPrevious)
        dockFlags_ |= DockBegin;
    if (std::fabs(e - end_) < kModelTimeEpsilon && !hasNext)
        dockFlags_ |= DockEnd;
}

// A docked end moves with the element and an undocked one stays. Docked at the begin, 0 to 4
// becomes 1 to 4 when b is 1, and closes to 4 to 4 when b is 6. UpdateDockFlags compares with
// ElementRange and not with b and e, so that range should already be the new one when this is
// called.
void CLayerProperty::FollowElementRange(double b, double e)
{
    switch (dockFlags_) {
    case DockBegin | DockEnd:
        begin_ = b;
        end_ = e;
        break;
    case DockBegin:
        begin_ = b;
        if (IsStrictlyAfter(begin_, end_)) {
            // Clamped, the entry no longer reaches the element's edge: its
            // docking is what a reload would find, not what it was.
            begin_ = end_;
            UpdateDockFlags();
        }
        break;
    case DockEnd:
        end_ = e;
        if (IsStrictlyAfter(begin_, end_)) {
            end_ = begin_;
            UpdateDockFlags();
        }
        break;
    default:
        break;
    }
}

double CLayerProperty::XToTime(int x) const
{
    // Without a viewer there is no scale, and both conversions give 0.
    IViewer* viewer = Viewer();
    return viewer ? viewer->PixelsToTime(x, true) : 0.0;
}

int CLayerProperty::TimeToX(double t) const
{
    IViewer* viewer = Viewer();
    return viewer ? viewer->TimeToPixels(t, true, 1) : 0;
}

void CLayerProperty::Layout(const TRect& row)
{
    bar_ = row;
    bar_.left = TimeToX(begin_);
    bar_.right = TimeToX(end_);
    // The width of one frame is a difference of two positions, so a constant shift in TimeToX
    // cancels out. A shorter bar is widened to it on screen only; its times stay.
    const int frameWidth = TimeToX(1.0 / FrameRate()) - TimeToX(0.0);
    if (bar_.right - bar_.left < frameWidth)
        bar_.right = bar_.left + frameWidth;
    bar_.bottom -= 1;
    captionRect_ = bar_.Inflated(-CDpiHelper::ScaleXStep(24), -CDpiHelper::ScaleYStep(1));
    const int inset = CDpiHelper::ScaleYStep(1);
    // The handles are 14 steps wide even on a narrower bar, where they overlap; HitTestBar sorts
    // that out. The caption's inset of 24 keeps it clear of them.
    const int handle = CDpiHelper::ScaleXStep(14);
    leftHandle_ = bar_.Inflated(0, -inset);
    leftHandle_.right = bar_.left + handle;
    rightHandle_ = bar_.Inflated(0, -inset);
    rightHandle_.left = bar_.right - handle;
}

bool CLayerProperty::Draw(QPainter&, QPoint)
{
    // Paints nothing itself and only reports whether the range overlaps the element.
    return IsInElementRange();
}

void CLayerProperty::FillBar(QPainter& dc, QPoint origin, const QColor& color) const
{
    const TRect view = GetViewRect().Offset(-origin.x(), -origin.y());
    dc.fillRect(view.ToQRect(), color);
}

bool CLayerProperty::VisibleBar(TRect* bar, TRect* visible) const
{
    CTElement* element = GetOwnerElement();
    IViewer* viewer = Viewer();
    // On this early return neither output has been written, so callers must check the result
    // before using them.
    if (!element || !viewer)
        return false;
    const TRect area = viewer->GetClientArea().Intersected(element->GetViewRect());
    *bar = GetViewRect();
    *visible = bar->Intersected(area);
    return !area.IsEmpty() && !visible->IsEmpty();
}

bool CLayerProperty::HitTestBar(QPoint p)
{
    // Cleared first, so that a miss leaves mode 0, which DragEdge ignores. Mode 1 is the begin
    // edge and mode 2 the end edge.
    dragMode_ = 0;
    grabOffset_ = 0;
    const int w = bar_.right - bar_.left;
    const int h = CDpiHelper::ScaleXStep(14);
    TRect left = leftHandle_;
    TRect right = rightHandle_;
    // On a narrow bar each handle gets half, so both ends can still be grabbed: a width of 20
    // gives 10 each instead of two overlapping 14s.
    if (w <= 2 * h) {
        left.right = left.left + w / 2;
        right.left = right.right - w / 2;
    }
    if (left.Contains(p)) {
        dragMode_ = 1;
        // Remembers how far inside the edge the press was, so that the edge does not jump to the
        // pointer when the drag starts.
        grabOffset_ = p.x() - leftHandle_.left;
        return true;
    }
    if (right.Contains(p)) {
        dragMode_ = 2;
        grabOffset_ = rightHandle_.right - p.x();
        return true;
    }
    return false;
}

// Moves the grabbed edge by the pointer's distance from where it held the bar as last laid out.
// Layout must run between two calls, or the same distance is added to the time again.
void CLayerProperty::DragEdge(int x)
{
    double elementBegin = 0, elementEnd = 0;
    ElementRange(&elementBegin, &elementEnd);
    const double frame = 1.0 / FrameRate();
    auto layer = layer_.lock();
    const LayerPropertyPtr previous = layer ? layer->GetNeighbour(this, true) : nullptr;
    const LayerPropertyPtr next = layer ? layer->GetNeighbour(this, false) : nullptr;
    if (dragMode_ == 1) {
        // With bar_.left = 100 and a grab offset of 4, g is 104, so a pointer at 94 moves the
        // begin 10 pixels earlier.
        const int g = grabOffset_ + bar_.left;
        double newBegin = 0;
        if (x < g) {
            double low = elementBegin;
            if (previous && !IsStrictlyBefore(previous->GetEndTime(), elementBegin))
                low = previous->GetEndTime();
            newBegin = begin_ - XToTime(g - x);
            if (IsStrictlyAfter(low, newBegin))
                newBegin = low;
        } else {
            newBegin = begin_ + XToTime(x - g);
            // At least one frame must remain: at 25 frames per second, an end of 4.0 limits the
            // begin to 3.96.
            const double limit = end_ - frame;
            if (!IsStrictlyBefore(newBegin, limit))
                newBegin = limit;
        }
        begin_ = newBegin;
    } else if (dragMode_ == 2) {
        const int g = bar_.right - grabOffset_;
        double newEnd = 0;
        if (x < g) {
            newEnd = end_ - XToTime(g - x);
            if (IsStrictlyAfter(begin_ + frame, newEnd))
                newEnd = begin_ + frame;
        } else {
            double high = elementEnd;
            if (next)
                high = std::min(elementEnd, next->GetBeginTime());
            newEnd = end_ + XToTime(x - g);
            if (IsStrictlyAfter(newEnd, high))
                newEnd = high;
            // When the upper limit lies before the begin, no valid end exists, so the drag is
            // dropped and times and flags stay.
            if (IsStrictlyAfter(begin_, newEnd))
                return;
        }
        end_ = newEnd;
    } else {
        return;
    }
    UpdateDockFlags();
}

// Moves the bar by whole frames and keeps its length, stopping at the neighbours or, where there
// is none, at the element's edge.
void CLayerProperty::DragMove(int x)
{
    double elementBegin = 0, elementEnd = 0;
    ElementRange(&elementBegin, &elementEnd);
    auto layer = layer_.lock();
    const LayerPropertyPtr previous = layer ? layer->GetNeighbour(this, true) : nullptr;
    const LayerPropertyPtr next = layer ? layer->GetNeighbour(this, false) : nullptr;
    const double low = previous ? previous->GetEndTime() : elementBegin;
    const double high = next ? next->GetBeginTime() : elementEnd;
    const double span = end_ - begin_;
    const double f = FrameRate();
    const int last = lastMouse_.x();
    // The 0.01 offsets rounding errors: a position computed as 2.9999 frames counts as 3 and not
    // 2.
    auto frameOf = [&](int px) { return (long long)std::trunc(XToTime(px) * f + 0.01); };
    if (last > x) {
        const long long frames = frameOf(last) - frameOf(std::max(x, 0));
        // Returning before lastMouse_ is updated lets small movements add up until they make a
        // whole frame.
        if (frames == 0)
            return;
        double newBegin = begin_ - double(frames) / f;
        // The begin is clamped and the end follows from the span: with low = 1 and a length of 2,
        // a begin of 0.5 gives 1 to 3.
        if (IsStrictlyAfter(low, newBegin))
            newBegin = low;
        begin_ = newBegin;
        end_ = newBegin + span;
    } else {
        const long long frames = frameOf(x) - frameOf(last);
        if (frames == 0)
            return;
        double newEnd = end_ + double(frames) / f;
        if (IsStrictlyAfter(newEnd, high))
            newEnd = high;
        end_ = newEnd;
        begin_ = newEnd - span;
    }
    // Stored with the same lower bound of 0 that the leftward count uses, so travel beyond the
    // left border is not counted later.
    lastMouse_.setX(std::max(x, 0));
}
