/*
 * Draws and copies freeze frames and manages the list of them that belongs to one owner. A frame
 * lays out its bar from its own times; the controller sorts the list on Add, searches it by time,
 * rounds it to frame boundaries and turns it into the engine's list. BackupTimes has to run before
 * SnapToFrames if the rounding is to start from saved times.
 */
#include "model/CFreezeFrameProperty.h"

#include "core/CMultiLanguage.h"
#include "engine/KerboVECell.h"
#include "model/CPropertyController.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <algorithm>
#include <json/value.h>

QString CFreezeFrameProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("PropertyFreezeFrame"), QStringLiteral("IDS_PROPERTY_FREEZE_FRAME"),
                          QStringLiteral("Freeze Frame"));
}

void CFreezeFrameProperty::ReadJsonV4(const Json::Value& object)
{
    CTimeStampProperty::ReadJson(object);
}

void CFreezeFrameProperty::CopyFrom(const CPropertyBase& other)
{
    CTimeStampProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CFreezeFrameProperty*>(&other))
        offset = o->offset;
}

void CFreezeFrameProperty::Layout(const TRect& row)
{
    bar_ = row;
    // Without a viewer the bar keeps the full width of the row.
    if (IViewer* viewer = Viewer()) {
        bar_.left = viewer->TimeToPixels(begin_, true, 1);
        bar_.right = viewer->TimeToPixels(end_, true, 1);
    }
}

bool CFreezeFrameProperty::Draw(QPainter& dc, QPoint origin)
{
    const TRect view = GetViewRect().Offset(-origin.x(), -origin.y());
    if (view.IsEmpty())
        return false;
    const TimelineSkin& skin = TimelineSkin::Current();
    dc.fillRect(view.ToQRect(), skin.freezeFrameEdgeInner);
    dc.setPen(skin.freezeFrameEdgeOuter);
    // With a thin pen Qt draws a rectangle's outline one pixel past its right and bottom edges, so
    // the size is cut by one to keep the border on the filled area.
    dc.drawRect(view.ToQRect().adjusted(0, 0, -1, -1));
    return true;
}

void CFreezeFramePropertyController::Add(const FreezeFramePtr& frame)
{
    if (!frame)
        return;
    frames_.push_back(frame);
    // Frames with equal begins stay in the order they were added.
    std::stable_sort(frames_.begin(), frames_.end(),
                     [](const FreezeFramePtr& a, const FreezeFramePtr& b) { return CompareBeginTime(*a, *b); });
}

void CFreezeFramePropertyController::Remove(const FreezeFramePtr& frame)
{
    frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
}

FreezeFramePtr CFreezeFramePropertyController::FreezeFrameAt(double t) const
{
    // The begin belongs to the range and the end does not: of two frames at 2 to 3 s and 3 to 5 s,
    // t = 3 finds the second.
    for (const FreezeFramePtr& f : frames_)
        if (!IsStrictlyBefore(t, f->GetBeginTime()) && IsStrictlyBefore(t, f->GetEndTime()))
            return f;
    return nullptr;
}

void CFreezeFramePropertyController::BackupTimes()
{
    backups_.clear();
    for (const FreezeFramePtr& f : frames_)
        backups_.push_back({f->GetBeginTime(), f->GetEndTime()});
}

void CFreezeFramePropertyController::SnapToFrames(double fps, bool fromBackup)
{
    // Backups are matched to frames by position, so they are used just when the counts agree;
    // otherwise the current times are rounded. Starting from the backup keeps repeated rounding
    // from adding up.
    const bool useBackup = fromBackup && backups_.size() == frames_.size();
    for (size_t i = 0; i < frames_.size(); ++i) {
        const double b = useBackup ? backups_[i].begin : frames_[i]->GetBeginTime();
        const double e = useBackup ? backups_[i].end : frames_[i]->GetEndTime();
        frames_[i]->SetTimes(SnapToFrameBoundary(b, fps), SnapToFrameBoundary(e, fps));
    }
}

void CFreezeFramePropertyController::CopyFrom(const CFreezeFramePropertyController& other)
{
    for (const FreezeFramePtr& f : other.frames_) {
        // Each copy is a new object made for this owner, so changing it leaves the other
        // controller's frame alone. Copies go after the frames already here.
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
    // The second number is a length, not an end: a frame from 2 s to 5 s becomes {2, 3}.
    for (const FreezeFramePtr& f : frames_)
        list.push_back({f->GetBeginTime(), f->GetEndTime() - f->GetBeginTime()});
    cell->SetFreezeFrames(std::move(list));
}
