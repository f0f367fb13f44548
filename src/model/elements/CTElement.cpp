/*
 * Gives a timeline element its common behaviour: identity, selection, times, trimming, splitting,
 * speed conversion, freeze frames and project file fields. Timeline times and source times are
 * kept as two pairs in seconds, and ConvertTimeBySpeed links them through the clip speed.
 * Animations, transitions and freeze frames live in an optional property controller, so the code
 * copes with there being none. Frame rate and pixel positions come from the document's viewer when
 * there is one. BackupTimes has to run before times are snapped from the backup.
 */
#include "model/elements/CTElement.h"
#include "model/ProjectFileKeys.h"

#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "core/Timecode.h"
#include "engine/KerboVECell.h"
#include "model/controllers/CAlignmentManager.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTContainer.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

CTElement::CTElement(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document)
    : document_(document), parent_(parent)
{
    // Without a document no id is drawn, so id_ keeps its default until AssignNewId is called.
    if (document)
        id_ = GetIdCounters().NextElementId();
}

CTElement::~CTElement() = default;

void CTElement::SetController(std::unique_ptr<CPropertyController> controller)
{
    controller_ = std::move(controller);
}

void CTElement::AssignNewId()
{
    id_ = GetIdCounters().NextElementId();
}

void CTElement::Select(int flag)
{
    // An element that is not editable cannot be selected: even a request to select clears its
    // state and that of its properties.
    if (!IsEditable()) {
        selected_ = 0;
        if (controller_)
            controller_->SelectAllProperties(false);
        return;
    }
    selected_ = flag ? 1 : 0;
    if (!controller_)
        return;
    CAnimationPropertyController* animations = controller_->GetAnimationController();
    if (!flag) {
        controller_->SelectAllProperties(false);
        if (animations)
            animations->SetCurrentEndFlags(0);
        return;
    }
    // A newly selected element shows which animation the playhead has just left.
    if (animations) {
        auto document = GetDocument();
        animations->MarkCurrentEnd(document && document->GetPlayheadItem() ? document->GetPlayheadItem()->time : 0.0);
    }
}

void CTElement::SelectExcept(int flag, const CTElement* except)
{
    if (except != this)
        Select(flag);
}

std::shared_ptr<CAnimationProperty> CTElement::AnimationAtPoint(QPoint)
{
    return nullptr;
}

QString CTElement::TypeNameOf(int code)
{
    // WriteJson stores these names in the project file, so changing one changes the file format. A
    // code not listed gives an empty string.
    switch (code) {
    case ElementTypeCode::Document: return QStringLiteral("DOCUMENT");
    case ElementTypeCode::Track: return QStringLiteral("TRACK");
    case ElementTypeCode::Image: return QStringLiteral("IMAGE");
    case ElementTypeCode::Video: return QStringLiteral("VIDEO");
    case ElementTypeCode::Audio: return QStringLiteral("AUDIO");
    case ElementTypeCode::Caption: return QStringLiteral("CAPTION");
    case ElementTypeCode::Overlay: return QStringLiteral("OVERLAY");
    case ElementTypeCode::Annotation: return QStringLiteral("BLUR");
    case ElementTypeCode::Text: return QStringLiteral("TEXT");
    default: return QString();
    }
}

QString CTElement::GetTypeName() const
{
    return TypeNameOf(typeCode_);
}

IViewer* CTElement::GetViewer() const
{
    auto document = GetDocument();
    return document ? document->GetViewer() : nullptr;
}

double CTElement::GetFrameRate() const
{
    if (IViewer* viewer = GetViewer())
        return UsableFrameRate(viewer->GetFrameRate());
    return UsableFrameRate(CFrameRateTable::Instance().GetCurrent().fps);
}

int CTElement::TimeToX(double t) const
{
    IViewer* viewer = GetViewer();
    return viewer ? viewer->TimeToPixels(t, true, 1) : 0;
}

int CTElement::PropertyLayerCount() const
{
    return controller_ ? int(controller_->GetLayers().size()) : 0;
}

bool CTElement::RowsShown() const
{
    return controller_ && controller_->rowsShown;
}

void CTElement::ShowPropertyRows(int flag)
{
    if (controller_)
        controller_->rowsShown = flag ? 1 : 0;
}

// Times

double CTElement::MoveTo(double newBegin)
{
    // The length is taken before begin_ changes, so an element from 2 to 5 moved to 10 ends at 13.
    // Source times stay as they are.
    const double length = end_ - begin_;
    begin_ = newBegin;
    end_ = newBegin + length;
    return end_;
}

void CTElement::BackupTimes()
{
    backupBegin_ = begin_;
    backupEnd_ = end_;
    backupSourceBegin_ = sourceBegin_;
    backupSourceEnd_ = sourceEnd_;
    if (controller_ && controller_->GetFreezeFrameController())
        controller_->GetFreezeFrameController()->BackupTimes();
}

void CTElement::SnapTimesToFrames(double fps, bool fromBackup)
{
    // Snapping from the backup starts again from the saved times, so repeated calls during one
    // edit do not round values that were already rounded.
    const double b = SnapToFrameBoundary(fromBackup ? backupBegin_ : begin_, fps);
    const double e = SnapToFrameBoundary(fromBackup ? backupEnd_ : end_, fps);
    sourceBegin_ = SnapToFrameBoundary(fromBackup ? backupSourceBegin_ : sourceBegin_, fps);
    sourceEnd_ = SnapToFrameBoundary(fromBackup ? backupSourceEnd_ : sourceEnd_, fps);
    if (controller_ && controller_->GetFreezeFrameController())
        controller_->GetFreezeFrameController()->SnapToFrames(fps, fromBackup);
    // The timeline times are set last, so the freeze frames are snapped while begin_ and end_
    // still hold their old values.
    SetBeginTime(b);
    SetEndTime(e);
}

void CTElement::TrimTo(int edge, double t)
{
    const double frame = 1.0 / GetFrameRate();
    // A nonzero edge moves the begin, zero moves the end. At least one frame is left: with the end
    // at 4 and 25 frames per second, trimming the begin to 5 puts it at 3.96.
    if (edge) {
        const double newBegin = IsStrictlyBefore(t, end_) ? t : end_ - frame;
        sourceBegin_ = 0;
        SetBeginTime(newBegin);
    } else {
        const double newEnd = IsStrictlyAfter(t, begin_) ? t : begin_ + frame;
        sourceEnd_ = 0;
        SetEndTime(newEnd);
    }
}

bool CTElement::CanSplitAt(double t, double m) const
{
    // Both sides must be longer than m. From 0 to 10 with m = 1, t = 8.5 passes and t = 9 fails,
    // because the right side is exactly 1.
    return m < end_ - t && m < t - begin_;
}

void CTElement::SplitAt(ElementList& pieces, double t)
{
    // This element stays unchanged; each of its two clones gets one new edge. From 2 to 10 with t
    // = 5, the pieces are 2 to 5 and 5 to 10. If either clone is null, nothing is added.
    ElementPtr first = Clone();
    ElementPtr second = Clone();
    if (!first || !second)
        return;
    first->SetEndTime(t);
    second->SetBeginTime(t);
    pieces.push_back(first);
    pieces.push_back(second);
}

void CTElement::SplitAtAndMove(ElementList& pieces, double t, double newBegin)
{
    const size_t before = pieces.size();
    SplitAt(pieces, t);
    // The count shows whether SplitAt added its two pieces. Without the check, a failed split
    // would move a piece left in the list by an earlier call.
    if (pieces.size() == before + 2)
        pieces.back()->MoveTo(newBegin);
}

bool CTElement::IntersectsTimeRange(double a, double b, bool skipSelected) const
{
    if (skipSelected && IsSelected())
        return false;
    // The element starts after a and not before b, so it lies past the range. For an element from
    // 2 to 5, the range 0 to 2 gives false.
    if (IsStrictlyAfter(begin_, a) && !IsStrictlyBefore(begin_, b))
        return false;
    if (IsStrictlyBefore(a, end_))
        return true;
    // Reached when the range starts at or after this element's end. For an element from 2 to 5,
    // the range 5 to 8 gives false, but the empty range 5 to 5 counts as a hit.
    return !IsStrictlyAfter(b, end_);
}

bool CTElement::HasSameTimeRange(const CTElement& other) const
{
    return TimesEqual(begin_, other.begin_) && TimesEqual(end_, other.end_);
}

double CTElement::ConvertTimeBySpeed(double t, int toSource) const
{
    // At speed 2, 3 s on the timeline are 6 s of source, and 6 s of source are 3 s on the
    // timeline. Without a controller the speed is 1.
    double speed = controller_ ? controller_->GetClipSpeed() : 1.0;
    // A speed from a damaged file must not make times endless.
    if (!std::isfinite(speed) || speed <= 0)
        speed = 1.0;
    // A length going back (a removed still range) snaps as the same length
    // going forward: the frame snap itself truncates toward zero.
    const double v = toSource ? t * speed : t / speed;
    return v < 0 ? -SnapToFrameBoundary(-v, GetFrameRate()) : SnapToFrameBoundary(v, GetFrameRate());
}

void CTElement::ApplySpeedChange(double oldSpeed, double newSpeed, bool keepBegin)
{
    CClipSpeedProperty* speed = controller_ ? controller_->GetClipSpeedProperty() : nullptr;
    if (!speed || !std::isfinite(newSpeed) || newSpeed <= 0)
        return;
    const double oldBegin = begin_, oldEnd = end_;
    // The new length follows from the source: 10 s at speed 2 last 5 s. An element from 20 to 30
    // then runs from 20 to 25 with keepBegin, otherwise from 25 to 30.
    const double length = SnapToFrameBoundary(speed->GetSourceDuration() / newSpeed, GetFrameRate());
    if (keepBegin)
        end_ = begin_ + length;
    else
        begin_ = end_ - length;
    controller_->RescaleForSpeed(oldBegin, oldEnd, begin_, end_, oldSpeed, newSpeed, keepBegin);
}

double CTElement::ExtendEnd(double delta)
{
    end_ = SnapToFrameBoundary(end_ + delta, GetFrameRate());
    // The source end is worked out from the whole length, not by adding delta. With begin 2, end
    // 6, delta 1, source begin 3 and speed 2, the length becomes 5 and the source end 3 + 10 = 13,
    // which is also returned.
    sourceEnd_ = sourceBegin_ + ConvertTimeBySpeed(end_ - begin_, 1);
    return sourceEnd_;
}

int CTElement::GetSourceBeginX() const
{
    return TimeToX(ConvertTimeBySpeed(sourceBegin_, 0));
}

ElementPtr CTElement::GetPreviousSibling() const
{
    auto parent = GetParent();
    return parent ? parent->GetPreviousChild(*this) : nullptr;
}

ElementPtr CTElement::GetNextSibling() const
{
    auto parent = GetParent();
    return parent ? parent->GetNextChild(*this) : nullptr;
}

ElementPtr CTElement::GetAdjacentElement(bool previous) const
{
    ElementPtr sibling = previous ? GetPreviousSibling() : GetNextSibling();
    if (!sibling || !sibling->CanAcceptTransition())
        return nullptr;
    // The neighbour must touch this element: a gap gives null even if the sibling accepts a
    // transition.
    const bool touches = previous ? TimesEqual(sibling->GetEndTime(), begin_) : TimesEqual(sibling->GetBeginTime(), end_);
    return touches ? sibling : nullptr;
}

std::shared_ptr<CFreezeFrameProperty> CTElement::GetFreezeFrameAtX(int x) const
{
    CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr;
    IViewer* viewer = GetViewer();
    if (!frames || !viewer)
        return nullptr;
    const double t = viewer->PixelsToTime(x, viewer->GetTimelineScale() >= 1.0);
    return frames->FindFreezeFrameAt(t);
}

bool CTElement::HasFreezeFrameAt(int x) const
{
    return IsSelected() && IsEditable() && GetFreezeFrameAtX(x) != nullptr;
}

bool CTElement::HasFreezeFrames() const
{
    CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr;
    return IsSelected() && IsEditable() && frames && !frames->GetFreezeFrames().empty();
}

bool CTElement::CanAddFreezeFrameAt(double t) const
{
    if (!IsSelected() || !IsEditable() || !CanFreezeFrame())
        return false;
    // A next sibling that starts at this element's end leaves no gap after it, and the answer is
    // then no.
    if (ElementPtr next = GetNextSibling(); next && !IsStrictlyAfter(next->GetBeginTime(), end_))
        return false;
    // The begin is allowed, the end is not: from 2 to 5, t = 2 passes and t = 5 is refused.
    if (IsStrictlyBefore(t, begin_) || !IsStrictlyBefore(t, end_))
        return false;
    CFreezeFramePropertyController* frames = controller_ ? controller_->GetFreezeFrameController() : nullptr;
    return frames && !frames->FindFreezeFrameAt(t);
}

void CTElement::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    cell->SetElementId(id_);
    cell->SetBegin(begin_);
    cell->SetDuration(end_ - begin_);
}

bool CTElement::IsInAppDocument() const
{
    auto document = GetDocument();
    return document && document == CTDocument::GetAppDocument();
}

void CTElement::ClearDropPreview(int dragKind, double, const CTElement*)
{
    if (controller_)
        controller_->ClearDropPreview(dragKind);
}

void CTElement::CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list, int flags)
{
    if (CTransitionPropertyController* t = controller_ ? controller_->GetTransitionController() : nullptr)
        t->CollectTransitions(list, flags);
}

void CTElement::CollectAnimations(std::vector<std::shared_ptr<CPropertyBase>>& list, int flag)
{
    // Only elements with an animation controller add animations.
    CAnimationPropertyController* a = controller_ ? controller_->GetAnimationController() : nullptr;
    if (!a)
        return;
    std::vector<AnimationPtr> bars;
    a->CollectAnimations(bars, flag != 0);
    list.insert(list.end(), bars.begin(), bars.end());
}

// Project file

void CTElement::WriteJson(Json::Value& object, bool) const
{
    object[K::kElementType] = GetTypeName().toStdString();
    object[K::kBeginTimestamp] = begin_;
    object[K::kEndTimestamp] = end_;
}

void CTElement::ReadJson(const Json::Value& object)
{
    // A missing field reads as 0. The type name that WriteJson stores is not read here.
    begin_ = object.get(K::kBeginTimestamp, 0.0).asDouble();
    end_ = object.get(K::kEndTimestamp, 0.0).asDouble();
}

void CTElement::ReadJsonV4(const Json::Value& object)
{
    // Generations 3 and 4 hold whole frames at 30 per second.
    begin_ = object.get(K::kBeginTimestamp, 0).asInt() / 30.0;
    // The end comes from a duration field: a begin of 45 and a duration of 60 give 1.5 s and 3.5
    // s.
    end_ = begin_ + object.get(K::kDuration, 0).asInt() / 30.0;
}

// Mouse and tooltips

bool CTElement::OnRButtonUp(int, QPoint point)
{
    auto document = GetDocument();
    if (!document || !document->GetLeftMarker() || !document->GetRightMarker())
        return false;
    const int l = document->GetLeftMarker()->x;
    const int r = document->GetRightMarker()->x;
    if (l == r)
        return false;
    // The markers may stand in either order, and the click must fall strictly between them: with
    // 100 and 250, x = 100 fails and x = 101 passes.
    return point.x() > std::min(l, r) && point.x() < std::max(l, r);
}

QString CTElement::GetTimeTooltipText() const
{
    const double fps = GetFrameRate();
    const QString start = LoadLangString(QStringLiteral("MediaElement"), QStringLiteral("IDS_MEDIA_ELEMENT_START_TIME"),
                                         QStringLiteral("Start time:"));
    const QString duration = LoadLangString(QStringLiteral("MediaElement"), QStringLiteral("IDS_MEDIA_ELEMENT_DURATION"),
                                            QStringLiteral("Duration:"));
    return start + QStringLiteral("  ") + FormatTimecode(begin_, fps) + QLatin1Char('\n') + duration
        + QStringLiteral("  ") + FormatTimecode(end_ - begin_, fps);
}

void CTElement::AddAlignmentPoints(std::vector<CAlignment>& list)
{
    CAlignment b;
    b.element = weak_from_this();
    b.time = begin_;
    // Positions come from the stored x_ and width_, not from the times, so they are only as
    // current as those two fields.
    b.x = x_;
    b.isBegin = 1;
    list.push_back(b);
    CAlignment e = b;
    e.time = end_;
    e.x = x_ + width_;
    e.isBegin = 0;
    list.push_back(e);
}
