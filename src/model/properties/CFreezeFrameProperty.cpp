/*
 * Keeps an element's freeze frames: how they are read and written, drawn, and carried along when
 * the element moves, stretches or is cut. Each range holds absolute begin and end times plus an
 * offset from the element's begin. UpdateOffset derives the offset from the times, while
 * OnOwnerMoved goes the other way and derives the times from the offset, so it relies on the
 * offset being current. The controller's list is sorted by begin after an add or a read, and
 * layout, drawing and rescaling are passed on to each range.
 */
#include "model/properties/CFreezeFrameProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "engine/KerboVECell.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

QString CFreezeFrameProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("PropertyFreezeFrame"), QStringLiteral("IDS_PROPERTY_FREEZE_FRAME"),
                          QStringLiteral("Freeze Frame"));
}

// Reads the element's begin at the moment of the call, so the element must already have its final
// begin. Without an element the offset equals the absolute begin.
void CFreezeFrameProperty::UpdateOffset()
{
    CTElement* element = GetOwnerElement();
    offset = begin_ - (element ? element->GetBeginTime() : 0.0);
}

void CFreezeFrameProperty::ReadJson(const Json::Value& object)
{
    CTimeStampProperty::ReadJson(object);
    UpdateOffset();
}

void CFreezeFrameProperty::ReadJsonV4(const Json::Value& object)
{
    // A stored 45000 is 45 frames, which at 30 per second gives 1.5 seconds. The project's own
    // frame rate plays no part.
    begin_ = double(object.get(K::kBeginTimestamp, 0).asInt64()) / 1000.0 / 30.0;
    end_ = double(object.get(K::kEndTimestamp, 0).asInt64()) / 1000.0 / 30.0;
    UpdateOffset();
}

void CFreezeFrameProperty::RescaleTimes(double s0, double, double s1, double, double newLength, double oldLength)
{
    // Written as a negated test so that a NaN length is turned away along with zero and negative
    // ones; the times then stay as they were.
    if (!(oldLength > 0) || !std::isfinite(newLength / oldLength))
        return;
    const double r = newLength / oldLength;
    // Scales the distance from the old begin and lays it off from the new one. With s0 = 2, s1 =
    // 10 and a length going from 4 to 8, a begin of 3 becomes (3 - 2) * 2 + 10 = 12.
    SetTimes((begin_ - s0) * r + s1, (end_ - s0) * r + s1);
    // Measured from the begin passed in, not from the element, so it is right whether or not the
    // element has its new times yet.
    offset = begin_ - s1;
}

void CFreezeFrameProperty::CopyFrom(const CPropertyBase& other)
{
    CTimeStampProperty::CopyFrom(other);
    // The envelope points are not taken over, as they were made for the other freeze frame.
    if (auto* o = dynamic_cast<const CFreezeFrameProperty*>(&other))
        offset = o->offset;
}

void CFreezeFrameProperty::Layout(const TRect& row)
{
    bar_ = row;
    if (IViewer* viewer = Viewer()) {
        bar_.left = viewer->TimeToPixels(begin_, true, 1);
        bar_.right = viewer->TimeToPixels(end_, true, 1);
    }
}

// Returns false when there is no element, viewer or visible element area, but true when only the
// bar itself is out of view.
bool CFreezeFrameProperty::Draw(QPainter& dc, QPoint origin)
{
    CTElement* element = GetOwnerElement();
    IViewer* viewer = Viewer();
    if (!element || !viewer)
        return false;
    const TRect area = viewer->GetClientArea().Intersected(element->GetViewRect());
    if (area.IsEmpty())
        return false;
    // A range narrower than its two edge columns still shows them.
    TRect bar = bar_;
    const int narrowest = CDpiHelper::ScaleXStep(2);
    if (bar.Width() < narrowest)
        bar.right = bar.left + narrowest;
    const TRect view = element->ToViewRect(bar);
    const TRect visible = view.Intersected(area);
    if (visible.IsEmpty())
        return true;
    const TimelineSkin& skin = TimelineSkin::Of(element);
    const int column = CDpiHelper::ScaleXStep(1);
    const int w = view.Width();
    dc.save();
    dc.setClipRect(visible.Offset(-origin.x(), -origin.y()).ToQRect(), Qt::IntersectClip);
    const TRect r = view.Offset(-origin.x(), -origin.y());
    // The body is filled only when there is room between the two pairs of edge columns.
    if (w > 2 * narrowest)
        dc.fillRect(r.ToQRect(), skin.elementBorder);
    dc.fillRect(QRect(r.left, r.top, column, r.Height()), skin.freezeFrameEdgeOuter);
    dc.fillRect(QRect(r.left + column, r.top, column, r.Height()), skin.freezeFrameEdgeInner);
    // Below this width the right pair would overlap the left one, so the left pair stands alone.
    if (w >= 2 * narrowest) {
        dc.fillRect(QRect(r.right - column, r.top, column, r.Height()), skin.freezeFrameEdgeInner);
        dc.fillRect(QRect(r.right - 2 * column, r.top, column, r.Height()), skin.freezeFrameEdgeOuter);
    }
    dc.restore();
    return true;
}

bool CFreezeFramePropertyController::AddFreezeFrame(const FreezeFramePtr& frame)
{
    if (!frame)
        return false;
    // Begins are compared with the tolerance of TimesEqual, so two ranges that start at
    // practically the same time cannot both be added.
    for (const FreezeFramePtr& f : frames_)
        if (f == frame || TimesEqual(f->GetBeginTime(), frame->GetBeginTime()))
            return false;
    frames_.push_back(frame);
    sort();
    frame->UpdateOffset();
    return true;
}

void CFreezeFramePropertyController::sort()
{
    std::stable_sort(frames_.begin(), frames_.end(),
                     [](const FreezeFramePtr& a, const FreezeFramePtr& b) { return CompareBeginTime(*a, *b); });
}

bool CFreezeFramePropertyController::RemoveFreezeFrame(const FreezeFramePtr& frame)
{
    const auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it == frames_.end())
        return false;
    frames_.erase(it);
    return true;
}

// Only this range changes; moving the later ones along is the separate job of
// ShiftFollowingRanges.
double CFreezeFramePropertyController::SetFreezeFrameDuration(const FreezeFramePtr& frame, double length)
{
    if (!frame)
        return 0;
    frame->SetEndTime(frame->GetBeginTime() + length);
    return frame->GetEndTime();
}

FreezeFramePtr CFreezeFramePropertyController::FindFreezeFrameAt(double t) const
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    const double fps = UsableFrameRate(element ? element->GetFrameRate() : kFallbackFrameRate);
    for (const FreezeFramePtr& f : frames_) {
        const double a = SnapToFrameBoundary(f->GetBeginTime(), fps);
        const double c = SnapToFrameBoundary(f->GetEndTime(), fps);
        // When both ends snap to the same frame boundary the half-open test could never hold, so t
        // must equal that boundary instead. Otherwise the begin counts as inside and the end does
        // not.
        if (TimesEqual(a, c) ? TimesEqual(t, a) : !IsStrictlyBefore(t, a) && IsStrictlyBefore(t, c))
            return f;
    }
    return nullptr;
}

void CFreezeFramePropertyController::KeepWithinRange(double begin, double end)
{
    std::vector<FreezeFramePtr> kept;
    for (const FreezeFramePtr& f : frames_) {
        // A range that only touches the piece is dropped. For a piece from 4 to 10, a range from 2
        // to 4 goes, while one from 2 to 6 is cut to 4 to 6.
        if (!IsStrictlyAfter(f->GetEndTime(), begin) || !IsStrictlyBefore(f->GetBeginTime(), end))
            continue;
        f->SetTimes(std::max(f->GetBeginTime(), begin), std::min(f->GetEndTime(), end));
        f->UpdateOffset();
        kept.push_back(f);
    }
    frames_ = std::move(kept);
}

// Backups match the ranges by index, so the list must keep its order until SnapToFrames has used
// them.
void CFreezeFramePropertyController::BackupTimes()
{
    backups_.clear();
    for (const FreezeFramePtr& f : frames_)
        backups_.push_back({f->GetBeginTime(), f->GetEndTime()});
}

void CFreezeFramePropertyController::SnapToFrames(double fps, bool fromBackup)
{
    // If the number of ranges has changed since the backup, the indexes no longer match and the
    // live begins are used.
    const bool useBackup = fromBackup && backups_.size() == frames_.size();
    for (size_t i = 0; i < frames_.size(); ++i) {
        const double b = useBackup ? backups_[i].begin : frames_[i]->GetBeginTime();
        // The length comes from the live times even when the begin comes from the backup. At 30
        // frames per second, a begin of 1.01 with length 0.5 becomes 1.0 to 1.5.
        const double length = frames_[i]->GetEndTime() - frames_[i]->GetBeginTime();
        const double snapped = SnapToFrameBoundary(b, fps);
        frames_[i]->SetTimes(snapped, snapped + length);
    }
}

// Appends new objects made for this owner, so the two controllers never share a range; ranges
// already in this list stay.
void CFreezeFramePropertyController::CopyFrom(const CFreezeFramePropertyController& other)
{
    for (const FreezeFramePtr& f : other.frames_) {
        auto copy = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(owner_, PropertyTypeId::FreezeFrame, -1));
        if (!copy)
            continue;
        copy->CopyFrom(*f);
        frames_.push_back(copy);
    }
}

void CFreezeFramePropertyController::FillEngineCell(KerboVE::KerboVECell* cell) const
{
    if (!cell)
        return;
    std::vector<KerboVE::KerboVEFreezeFrame> list;
    for (const FreezeFramePtr& f : frames_)
        list.push_back({f->GetBeginTime(), f->GetEndTime() - f->GetBeginTime()});
    // An empty list is passed on too, so the cell is also told when there are no freeze frames.
    cell->SetFreezeFrames(std::move(list));
}

void CFreezeFramePropertyController::WriteJson(Json::Value& object) const
{
    Json::Value list(Json::arrayValue);
    for (const FreezeFramePtr& f : frames_) {
        Json::Value entry(Json::objectValue);
        f->WriteJson(entry);
        list.append(std::move(entry));
    }
    object[K::kFreezeFrames] = std::move(list);
}

void CFreezeFramePropertyController::read(const Json::Value& object, int version)
{
    const Json::Value& list = object[K::kFreezeFrames];
    // A missing key gives a null value, which is no array, so the list is left alone.
    if (!list.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        auto f = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(owner_, PropertyTypeId::FreezeFrame, -1));
        if (!f)
            continue;
        if (version == 5)
            f->ReadJson(list[i]);
        else
            f->ReadJsonV4(list[i]);
        // A range that does not go forward holds no frame.
        if (!(f->GetEndTime() > f->GetBeginTime()) || !std::isfinite(f->GetEndTime()))
            continue;
        frames_.push_back(f);
    }
    // The order in the file is not relied on.
    sort();
}

void CFreezeFramePropertyController::ReadJson(const Json::Value& object)
{
    read(object, 5);
}

void CFreezeFramePropertyController::ReadJsonV4(const Json::Value& object)
{
    read(object, 4);
}

void CFreezeFramePropertyController::ShiftFollowingRanges(const CFreezeFrameProperty& frame, double delta)
{
    // Compares begins only, so it does not matter whether the changed range already has its new
    // end. No sort follows: a positive delta keeps the order, since everything behind the range
    // moves by the same amount.
    for (const FreezeFramePtr& f : frames_)
        if (f.get() != &frame && IsStrictlyAfter(f->GetBeginTime(), frame.GetBeginTime())) {
            f->ShiftBy(delta);
            f->UpdateOffset();
        }
}

// Here t is relative to the element's begin, as the offsets are. A range starting exactly at t
// counts in full: with offsets 1 and 3 and lengths 0.5 and 2, t = 2 gives 0.5 and t = 3 gives 2.5.
double CFreezeFramePropertyController::GetFrozenTimeBefore(double t) const
{
    double total = 0;
    for (const FreezeFramePtr& f : frames_)
        if (!IsStrictlyAfter(f->offset, t))
            total += f->GetEndTime() - f->GetBeginTime();
    return total;
}

double CFreezeFramePropertyController::GetTotalDuration() const
{
    double total = 0;
    for (const FreezeFramePtr& f : frames_)
        total += f->GetEndTime() - f->GetBeginTime();
    return total;
}

// For an element whose begin changes while its freeze frames stay put on the timeline: the
// absolute times are kept and the offsets follow.
void CFreezeFramePropertyController::OnOwnerTimesChanged(double ownerBegin)
{
    for (const FreezeFramePtr& f : frames_)
        f->offset = f->GetBeginTime() - ownerBegin;
}

// The counterpart of OnOwnerTimesChanged: the offsets are kept and the ranges move. An offset of 2
// and a new owner begin of 10 shift a range beginning at 5 by 7, to 12. Calling
// OnOwnerTimesChanged first with the same begin would leave nothing to shift.
void CFreezeFramePropertyController::OnOwnerMoved(double ownerBegin)
{
    for (const FreezeFramePtr& f : frames_)
        f->ShiftBy(ownerBegin + f->offset - f->GetBeginTime());
}

void CFreezeFramePropertyController::RescaleTimes(double s0, double e0, double s1, double e1, double nl, double ol)
{
    for (const FreezeFramePtr& f : frames_)
        f->RescaleTimes(s0, e0, s1, e1, nl, ol);
}

void CFreezeFramePropertyController::Layout(const TRect& row)
{
    for (const FreezeFramePtr& f : frames_)
        f->Layout(row);
}

void CFreezeFramePropertyController::Draw(QPainter& dc, QPoint origin)
{
    for (const FreezeFramePtr& f : frames_)
        f->Draw(dc, origin);
}
