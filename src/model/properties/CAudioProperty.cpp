/*
 * Holds a clip's volume envelope as control points in source time and percent, and handles its
 * evaluation, mouse editing, drawing and storage. Changes to a point's time or level pass through
 * sortAndPublish, which orders the list and publishes a fresh snapshot for the gain callback;
 * PointsChanged also recomputes the pixel positions used for drawing and hit tests. A drag starts
 * with BeginPointDrag or HitTestEnvelopeLine, runs through the two drag methods and ends in
 * EndEnvelopeDrag, which reports the edits to the document's recorder.
 */
#include "model/properties/CAudioProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTMedia.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <json/value.h>
#include <map>

namespace K = ProjectFileKeys;

namespace {
// The envelope's value at t over any list of points in time order.
template <class List, class Time, class Percent>
std::int32_t valueAt(const List& list, double t, Time time, Percent percent)
{
    if (list.empty())
        return 100; // an envelope without points leaves the sound as it is
    const size_t n = list.size();
    // From the last point onward its level holds.
    if (!IsStrictlyAfter(time(list[n - 1]), t))
        return percent(list[n - 1]);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double t0 = time(list[i]), t1 = time(list[i + 1]);
        // Both ends of a segment count as inside it. With 100 at 2 s and 0 at 5 s, t = 3 gives 1 *
        // -100 / 3 + 100, which is cut to 66.
        if (!IsStrictlyAfter(t0, t) && !IsStrictlyAfter(t, t1)) {
            const double span = t1 - t0;
            // The time comparison has a tolerance, so two points at one time can get here; this
            // exact test prevents the division by zero and takes the later point's level.
            if (!(span > 0))
                return percent(list[i + 1]);
            return std::int32_t((t - t0) * (percent(list[i + 1]) - percent(list[i])) / span + percent(list[i]));
        }
    }
    // Before the first point the first point's value holds.
    return percent(list[0]);
}
} // namespace

bool CompareControlPointTime(const CAudioControlPoint& a, const CAudioControlPoint& b)
{
    return IsStrictlyBefore(a.timestamp, b.timestamp);
}

std::int32_t EnvelopeSnapshot::ValueAt(double t) const
{
    return valueAt(points, t, [](const Point& p) { return p.timestamp; }, [](const Point& p) { return p.percent; });
}

// A plain callback that receives its slot through data. The local shared pointer keeps the
// snapshot alive for the whole calculation even if a new one is published meanwhile. A level of
// 150 gives a gain of 1.5; without a slot or a snapshot the gain is 1.
float EnvelopeGainSlot::GainAt(double sourceTime, void* data)
{
    auto* slot = static_cast<EnvelopeGainSlot*>(data);
    if (!slot)
        return 1.0f;
    EnvelopeSnapshotPtr s = slot->Load();
    return s ? float(s->ValueAt(sourceTime)) / 100.0f : 1.0f;
}

// A new envelope starts with one default point, which RemoveControlPointsInRange spares, and is
// published at once so that the gain slot has something to read.
CAudioProperty::CAudioProperty(CPropertyController* owner) : CPropertyBase(owner)
{
    auto first = std::make_shared<CAudioControlPoint>(this);
    first->isDefault = 1;
    points_.push_back(first);
    sortAndPublish();
}

CTElement* CAudioProperty::element() const
{
    return GetOwnerElement();
}

double CAudioProperty::frameRate() const
{
    CTElement* e = element();
    return e ? e->GetFrameRate() : kFallbackFrameRate;
}

// Callers divide by the speed, so zero, negative and non-finite values are replaced by 1.
double CAudioProperty::clipSpeed() const
{
    CPropertyController* c = GetOwner();
    const double s = c ? c->GetClipSpeed() : 1.0;
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

void CAudioProperty::sortAndPublish()
{
    // Stable, so points at the same time keep the order in which they were added.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const ControlPointPtr& a, const ControlPointPtr& b) { return CompareControlPointTime(*a, *b); });
    // A new snapshot is built each time and no longer changed once published; a reader that still
    // holds the previous one sees consistent values.
    auto snapshot = std::make_shared<EnvelopeSnapshot>();
    snapshot->points.reserve(points_.size());
    for (const ControlPointPtr& p : points_)
        snapshot->points.push_back({p->timestamp, p->percent});
    EnvelopeSnapshotPtr published = snapshot;
    snapshot_.store(published);
    gainSlot_->Publish(published);
}

void CAudioProperty::PointsChanged()
{
    sortAndPublish();
    RebuildEnvelope();
}

// Queries

std::int32_t CAudioProperty::EnvelopeValueAt(double t) const
{
    return valueAt(points_, t, [](const ControlPointPtr& p) { return p->timestamp; },
                   [](const ControlPointPtr& p) { return p->percent; });
}

// Compares with a tolerance, as the sorting does, so a new point cannot land on one that differs
// by mere rounding.
bool CAudioProperty::IsTimeFree(double t) const
{
    return std::none_of(points_.begin(), points_.end(), [&](const ControlPointPtr& p) { return TimesEqual(p->timestamp, t); });
}

double CAudioProperty::TimelineToSourceTime(double t) const
{
    CTElement* e = element();
    if (!e)
        return t;
    // Points are stored in source time. The distance from the element's start is converted by its
    // speed and counted from the first source moment it shows.
    return e->GetSourceBegin() + e->ConvertTimeBySpeed(t - e->GetBeginTime(), 1);
}

void CAudioProperty::CollectControlPoints(std::vector<ControlPointPtr>& out, bool selectedOnly, bool withoutDefault) const
{
    const size_t start = out.size();
    for (const ControlPointPtr& p : points_)
        if (!selectedOnly || p->selected)
            out.push_back(p);
    if (withoutDefault) {
        // The search starts behind what the caller already had in out, so a default point of
        // another envelope collected earlier stays.
        auto it = std::find_if(out.begin() + long(start), out.end(), [](const ControlPointPtr& p) { return p->isDefault; });
        if (it != out.end())
            out.erase(it);
    }
}

// Points

double CAudioProperty::nearMiddleOfPixel(double t) const
{
    // When one pixel covers many frames, a click stands for all of them, and the middle one is
    // taken. With 10 frames to a pixel at 30 fps, t = 2 is frame 60, moved to frame 65, or about
    // 2.167 s. Below 3 frames to a pixel, t stays as it is.
    IViewer* viewer = element() ? element()->GetViewer() : nullptr;
    const int k = viewer ? int(std::lround(viewer->GetTimelineScale())) : 1;
    if (k < 3)
        return t;
    // The frame nearest the middle of the pixel's frames, counted once.
    const double f = frameRate();
    return (std::trunc(t * f + 0.01) + k / 2) / f;
}

// Works in two ways, and the caller still has to add the result. Without fromView the values are
// taken as given, in source time and unchecked. With fromView t is a timeline time, percent and
// isDefault are ignored, and an occupied moment gives null.
ControlPointPtr CAudioProperty::MakeControlPoint(double t, std::int32_t percent, int isDefault, bool fromView)
{
    auto p = std::make_shared<CAudioControlPoint>(this);
    if (!fromView) {
        p->timestamp = t;
        p->percent = percent;
        p->isDefault = isDefault;
        return p;
    }
    const double s = TimelineToSourceTime(nearMiddleOfPixel(t));
    if (!IsTimeFree(s))
        return nullptr;
    p->timestamp = s;
    // The level is read from the envelope, so the new point lies on the existing line and adding
    // it leaves the sound practically as it was.
    p->percent = EnvelopeValueAt(s);
    p->selected = 1;
    return p;
}

void CAudioProperty::AddControlPoints(const std::vector<ControlPointPtr>& list)
{
    // Skips null entries and points made for another property. Unlike AddControlPoint it does not
    // test for occupied times, so two points may end up at one time.
    for (const ControlPointPtr& p : list)
        if (p && p->owner == this)
            points_.push_back(p);
    PointsChanged();
}

void CAudioProperty::AddControlPoint(const ControlPointPtr& point)
{
    if (point && IsTimeFree(point->timestamp))
        points_.push_back(point);
    PointsChanged();
}

void CAudioProperty::RemoveControlPoint(const ControlPointPtr& point)
{
    points_.erase(std::remove(points_.begin(), points_.end(), point), points_.end());
    PointsChanged();
}

void CAudioProperty::RemoveControlPoints(const std::vector<ControlPointPtr>& list)
{
    for (const ControlPointPtr& p : list)
        points_.erase(std::remove(points_.begin(), points_.end(), p), points_.end());
    PointsChanged();
}

// Both limits are included and default points stay. The removed points are appended to out, from
// which a caller can put them back.
void CAudioProperty::RemoveControlPointsInRange(double from, double to, std::vector<ControlPointPtr>& out)
{
    auto inRange = [&](const ControlPointPtr& p) {
        return !p->isDefault && !IsStrictlyBefore(p->timestamp, from) && !IsStrictlyAfter(p->timestamp, to);
    };
    for (const ControlPointPtr& p : points_)
        if (inRange(p))
            out.push_back(p);
    points_.erase(std::remove_if(points_.begin(), points_.end(), inRange), points_.end());
    PointsChanged();
}

// A point exactly at t stays. A negative delta can carry points past others, which the sorting in
// PointsChanged puts in order.
void CAudioProperty::ShiftControlPointsAfter(double t, double delta)
{
    for (const ControlPointPtr& p : points_)
        if (IsStrictlyAfter(p->timestamp, t))
            p->timestamp += delta;
    PointsChanged();
}

void CAudioProperty::DeselectControlPoints()
{
    for (const ControlPointPtr& p : points_)
        p->selected = 0;
}

void CAudioProperty::ClearControlPoints()
{
    // The default point goes too; an empty envelope counts as 100 percent.
    points_.clear();
    PointsChanged();
}

// Effects

void CAudioProperty::ApplyFadeIn()
{
    CTElement* e = element();
    if (!e)
        return;
    const double S = e->GetSourceBegin(), f = frameRate();
    // Both levels are read before the removal below, because afterwards the old curve is no longer
    // there to read.
    const std::int32_t l3 = EnvelopeValueAt(S + 3.0);
    std::vector<ControlPointPtr> added;
    // Holds the old level one frame before the clip's first source moment, so the ramp does not
    // reach back into earlier material. With S = 10 at 30 fps the points are about 9.967 at the
    // old level, 10 at 0 and 13 at the old level.
    if (!TimesEqual(S, 0))
        added.push_back(MakeControlPoint(S - 1 / f, EnvelopeValueAt(S - 1 / f), 0, false));
    std::vector<ControlPointPtr> removed;
    RemoveControlPointsInRange(S, S + 3.0, removed);
    // A default point at S survives the removal. The new point is added after it, and the stable
    // sort keeps that order, so the ramp starts from 0.
    added.push_back(MakeControlPoint(S, 0, 0, false));
    added.push_back(MakeControlPoint(S + 3.0, l3, 0, false));
    AddControlPoints(added);
    // The new points may now come first, and the first point has to carry the default flag to be
    // spared by range removals.
    if (!points_.empty())
        points_.front()->isDefault = 1;
}

void CAudioProperty::ApplyFadeOut()
{
    CTElement* e = element();
    if (!e)
        return;
    auto* media = dynamic_cast<CTMedia*>(e);
    const double E = e->GetSourceEnd(), f = frameRate();
    // Without media information the source is taken to end with the clip.
    const double D = media && media->GetMediaInfo() ? media->GetMediaInfo()->Facts()->duration : E;
    const std::int32_t l3 = EnvelopeValueAt(E - 3.0);
    ControlPointPtr after;
    // Needed just when source material follows the clip: one frame past E the old level returns.
    // With E = 20 at 30 fps the points are 17 at the old level, 20 at 0 and about 20.033 at the
    // old level.
    if (IsStrictlyAfter(D, E))
        after = MakeControlPoint(E + 1 / f, EnvelopeValueAt(E + 1 / f), 0, false);
    std::vector<ControlPointPtr> removed;
    RemoveControlPointsInRange(E - 3.0, E, removed);
    std::vector<ControlPointPtr> added{MakeControlPoint(E - 3.0, l3, 0, false), MakeControlPoint(E, 0, 0, false)};
    if (after)
        added.push_back(after);
    AddControlPoints(added);
    if (!points_.empty())
        points_.front()->isDefault = 1;
}

// Makes room for the freeze in the envelope and fixes the level across it. The freeze remembers
// the points it brought in, so that RemoveFreezeFrame can take out exactly those.
void CAudioProperty::InsertFreezeFrame(CFreezeFrameProperty& freeze)
{
    CTElement* e = element();
    if (!e)
        return;
    const double b = freeze.GetBeginTime(), en = freeze.GetEndTime();
    const double sb = TimelineToSourceTime(b);
    // The later points move first; otherwise the end point added below would be shifted as well.
    ShiftControlPointsAfter(sb, e->ConvertTimeBySpeed(en - b, 1));
    // One level serves both points, so the volume stays flat for the length of the freeze.
    const std::int32_t level = EnvelopeValueAt(sb);
    // An existing point at this moment does the job itself, and no start point is recorded for the
    // freeze.
    if (IsTimeFree(sb)) {
        freeze.startPoint = MakeControlPoint(sb, level, 0, false);
        freeze.startPoint->freezePoint = 1;
        AddControlPoint(freeze.startPoint);
    }
    const double se = TimelineToSourceTime(en);
    if (IsTimeFree(se)) {
        freeze.endPoint = MakeControlPoint(se, level, 0, false);
        freeze.endPoint->freezePoint = 1;
        AddControlPoint(freeze.endPoint);
    }
}

void CAudioProperty::RemoveFreezeFrame(CFreezeFrameProperty& freeze)
{
    CTElement* e = element();
    if (!e)
        return;
    // The freeze's own points leave before the shift; the end point would otherwise travel back
    // onto the start. The freeze must still have its times, since the shift is worked out from
    // them.
    if (freeze.startPoint)
        RemoveControlPoint(freeze.startPoint);
    if (freeze.endPoint)
        RemoveControlPoint(freeze.endPoint);
    const double b = freeze.GetBeginTime();
    ShiftControlPointsAfter(TimelineToSourceTime(b), e->ConvertTimeBySpeed(-(freeze.GetEndTime() - b), 1));
}

void CAudioProperty::ResizeFreezeFrame(CFreezeFrameProperty& freeze, double oldEnd)
{
    CTElement* e = element();
    if (!e)
        return;
    // Expects the freeze to have its new end already. The end point lies after the beginning and
    // so moves along with all later points. Where speed does not alter the length, an end moved
    // from 6 to 8 shifts them by 2.
    ShiftControlPointsAfter(TimelineToSourceTime(freeze.GetBeginTime()), e->ConvertTimeBySpeed(freeze.GetEndTime() - oldEnd, 1));
}

// Copying and the project file

void CAudioProperty::CopyFrom(const CPropertyBase& other)
{
    auto* o = dynamic_cast<const CAudioProperty*>(&other);
    // Copying from itself would clear the list before reading it.
    if (!o || o == this)
        return;
    points_.clear();
    // Points are made anew because each belongs to one property. Selection and freeze marks are
    // not carried over, and pixel positions wait for the next RebuildEnvelope.
    for (const ControlPointPtr& p : o->points_)
        points_.push_back(MakeControlPoint(p->timestamp, p->percent, p->isDefault, false));
    sortAndPublish();
}

void CAudioProperty::WriteJson(Json::Value& object) const
{
    if (points_.empty()) {
        // An empty envelope is written as null rather than as an empty list; readPoints treats
        // both alike and restores the default point.
        object[K::kAudioControlPoints] = Json::Value();
        return;
    }
    Json::Value list(Json::arrayValue);
    for (const ControlPointPtr& p : points_) {
        Json::Value entry(Json::objectValue);
        entry[K::kPercent] = p->percent;
        entry[K::kTimestamp] = p->timestamp;
        entry[K::kDefault] = p->isDefault ? 1 : 0;
        list.append(std::move(entry));
    }
    object[K::kAudioControlPoints] = std::move(list);
}

void CAudioProperty::readPoints(const Json::Value& object, int version)
{
    points_.clear();
    const Json::Value& list = object[K::kAudioControlPoints];
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& entry = list[i];
            auto p = std::make_shared<CAudioControlPoint>(this);
            // Version 5 stores seconds. Other versions store whole frames at 30 per second, so 45
            // reads as 1.5 s.
            p->timestamp = version == 5 ? entry.get(K::kTimestamp, 0.0).asDouble() : entry.get(K::kTimestamp, 0).asInt() / 30.0;
            p->isDefault = entry.get(K::kDefault, false).asBool() ? 1 : 0;
            // The limits match the range of the vertical scale in PercentToY, whatever the file
            // contains.
            p->percent = std::clamp(entry.get(K::kPercent, 0).asInt(), 0, 500);
            points_.push_back(p);
        }
    }
    // A file without points gets the default point back, so that the
    // envelope always has a first point to edit.
    if (points_.empty()) {
        auto first = std::make_shared<CAudioControlPoint>(this);
        first->isDefault = 1;
        points_.push_back(first);
    }
    sortAndPublish();
}

void CAudioProperty::ReadJson(const Json::Value& object)
{
    readPoints(object, 5);
}

void CAudioProperty::ReadJsonV3(const Json::Value& object)
{
    readPoints(object, 3);
}

// Display and editing

TRect CAudioProperty::bodyRect() const
{
    CTElement* e = element();
    return e ? e->GetBodyRect() : TRect();
}

int CAudioProperty::sourceBeginX() const
{
    CTElement* e = element();
    return e ? e->GetSourceBeginX() : 0;
}

// Maps a level to a height on a scale of two parts: 0 to 100 takes the lower 60 percent of the
// rectangle and 100 to 500 the upper 40. With a height of 100, level 0 is at 100, 100 at 40, 300
// at 20 and 500 at 0. The result counts from the rectangle's top.
int CAudioProperty::PercentToY(const TRect& rect, int p)
{
    const int H = rect.Height();
    p = std::clamp(p, 0, 500);
    if (p <= 100)
        return H - int(p * (H * 0.6 / 100) + 0.5);
    return int((500 - p) * (H * 0.4 / 400) + 0.5);
}

// The inverse of PercentToY for the current body: with a height of 100, y = 20 gives (40 - 20) *
// 400 / 40 + 100 = 300. A body without height gives 100 and avoids the division.
int CAudioProperty::YToPercent(int y) const
{
    const int H = bodyRect().Height();
    if (H <= 0)
        return 100;
    if (y < 0.4 * H)
        return std::clamp(int((0.4 * H - y) * 400 / (0.4 * H) + 100), 0, 500);
    return std::clamp(int(100 / (0.6 * H) * (H - y) + 0.5), 0, 500);
}

double CAudioProperty::GetEnvelopeScale() const
{
    const double full = CDpiHelper::ScaleY(100);
    return full > 0 ? bodyRect().Height() / full : 1.0;
}

void CAudioProperty::RebuildEnvelope()
{
    CTElement* e = element();
    IViewer* viewer = e ? e->GetViewer() : nullptr;
    const TRect body = bodyRect();
    const double speed = clipSpeed();
    for (const ControlPointPtr& p : points_) {
        // x is measured along the whole source, not from the clip's left edge, so drawing and hit
        // tests have to allow for sourceBeginX. Dividing by the speed turns source time into
        // displayed time.
        const int x = viewer ? viewer->TimeToPixels(p->timestamp / speed, true, 1) : 0;
        p->position = QPoint(x, PercentToY(body, p->percent));
    }
}

// Takes x in the same source pixels as the stored positions, which must be up to date, and gives a
// height below the rectangle's top.
int CAudioProperty::EnvelopeYAtX(const TRect& rect, int x) const
{
    // This is the height PercentToY gives to 100 percent, the level of an empty envelope.
    if (points_.empty())
        return int(0.4 * rect.Height());
    if (x >= points_.back()->position.x())
        return points_.back()->position.y();
    size_t i = 0;
    // Stopping at the last pair keeps i + 1 within the list once the single-point case below is
    // excluded.
    while (i + 2 < points_.size() && !(points_[i]->position.x() <= x && x <= points_[i + 1]->position.x()))
        ++i;
    if (points_.size() < 2)
        return points_.back()->position.y();
    const QPoint a = points_[i]->position, b = points_[i + 1]->position;
    // Two points on one pixel column: the later one's height.
    if (a.x() == b.x())
        return b.y();
    return int(a.y() + double(x - a.x()) * (b.y() - a.y()) / (b.x() - a.x()));
}

ControlPointPtr CAudioProperty::ControlPointAtPoint(QPoint point) const
{
    const TRect body = bodyRect();
    if (!enabled || !envelopeShown || !body.Contains(point) || points_.empty())
        return nullptr;
    // Moves the mouse into the space of the stored positions: along the source horizontally, from
    // the body's top vertically.
    const QPoint q(point.x() + sourceBeginX() - body.left, point.y() - body.top);
    const int r = CDpiHelper::ScaleX(5);
    // The grab area is a square, and where two overlap the earlier point wins.
    for (const ControlPointPtr& p : points_)
        if (std::abs(q.x() - p->position.x()) <= r && std::abs(q.y() - p->position.y()) <= r)
            return p;
    return nullptr;
}

// Levels from 80 to 200 snap to 100 unless one of the bits in 0xC is set: 150 becomes 100, while
// 210 stays.
int CAudioProperty::magnet(int keys, int percent) const
{
    if (!(keys & 0xC) && percent >= 80 && percent <= 200)
        return 100;
    return percent;
}

// Tells whether the mouse is within 5 pixels of the line, measured vertically. With begin set it
// also records the points at both ends of the segment and their levels, from which DragControlLine
// and EndEnvelopeDrag work.
bool CAudioProperty::HitTestEnvelopeLine(QPoint point, bool begin)
{
    const TRect body = bodyRect();
    const int ex = point.x() + sourceBeginX() - body.left, ey = point.y() - body.top;
    if (points_.empty() || std::abs(ey - EnvelopeYAtX(body, ex)) > 5) {
        // A cursor test while a grab is held leaves the grab alone.
        if (begin)
            lineDrag_ = LineDrag();
        return false;
    }
    CTElement* e = element();
    IViewer* viewer = e ? e->GetViewer() : nullptr;
    const double speed = clipSpeed();
    const double t = viewer ? viewer->PixelsToTime(ex, true) : 0.0;
    // t is displayed time; multiplied by the speed it becomes source time, which EnvelopeValueAt
    // expects during the drag.
    if (begin)
        lineDrag_.grabTime = t * speed;
    // Behind the last point the line has one end, so the drag moves that point alone.
    if (IsStrictlyAfter(t, points_.back()->timestamp / speed)) {
        if (begin) {
            lineDrag_.first = points_.back();
            lineDrag_.firstPercent = points_.back()->percent;
            lineDrag_.second.reset();
        }
        return true;
    }
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        if (!IsStrictlyAfter(points_[i]->timestamp / speed, t) && !IsStrictlyAfter(t, points_[i + 1]->timestamp / speed)) {
            if (begin) {
                lineDrag_.first = points_[i];
                lineDrag_.second = points_[i + 1];
                lineDrag_.firstPercent = points_[i]->percent;
                lineDrag_.secondPercent = points_[i + 1]->percent;
            }
            return true;
        }
    }
    return false;
}

void CAudioProperty::ResetDragState()
{
    pointDrag_ = PointDrag();
    lineDrag_ = LineDrag();
}

// Remembers the point as it was at the press, for the edit record and the selection toggle.
// pressed lets EndEnvelopeDrag recognise a click without movement; a null point clears it.
void CAudioProperty::BeginPointDrag(const ControlPointPtr& point)
{
    pointDrag_.point = point;
    pointDrag_.timestamp = point ? point->timestamp : 0;
    pointDrag_.percent = point ? point->percent : 0;
    pointDrag_.selected = point ? point->selected : 0;
    pressed = point ? 1 : 0;
}

bool CAudioProperty::DragControlPoint(int keys, QPoint mouse)
{
    const ControlPointPtr& p = pointDrag_.point;
    CTElement* e = element();
    if (!p || !e)
        return true;
    const TRect body = bodyRect();
    const int H = body.Height();
    const int my = std::clamp(mouse.y() - body.top, 0, H);
    const int percent = magnet(keys, YToPercent(my));
    // The point may have left the list since the press; the drag then does nothing.
    const auto it = std::find(points_.begin(), points_.end(), p);
    if (it == points_.end())
        return true;
    const size_t k = size_t(it - points_.begin());
    // The first point changes its level but not its time, so the envelope keeps its beginning.
    if (k > 0) {
        auto* media = dynamic_cast<CTMedia*>(e);
        const double duration =
            media && media->GetMediaInfo() ? media->GetMediaInfo()->Facts()->duration : e->GetSourceEnd();
        const double f = frameRate();
        // The point is confined between its neighbours and the part of the source that the clip
        // shows. For the last point the media's duration takes the place of the next neighbour.
        const double low = std::max(points_[k - 1]->timestamp, e->GetSourceBegin());
        const double high = k + 1 < points_.size() ? std::min(e->GetSourceEnd(), points_[k + 1]->timestamp)
                                                   : std::min(e->GetSourceEnd(), duration);
        IViewer* viewer = e->GetViewer();
        const int ex = mouse.x() + sourceBeginX() - body.left;
        double j = viewer ? viewer->PixelsToTime(ex, true) * clipSpeed() : p->timestamp;
        // A mouse at or beyond a limit puts the point one frame inside it. With low = 2 at 30 fps,
        // a mouse at 1.5 gives about 2.033.
        if (!IsStrictlyAfter(j, low))
            j = low + 1 / f;
        else if (!IsStrictlyBefore(j, high))
            j = high - 1 / f;
        else
            j = nearMiddleOfPixel(j);
        p->timestamp = j;
    }
    p->percent = percent;
    // Publishing at each mouse move makes the change audible and visible during the drag; the edit
    // is recorded at the end.
    sortAndPublish();
    RebuildEnvelope();
    pointDragged = 1;
    ApplyEnvelopeToWaveform(GetEnvelopeScale());
    return true;
}

bool CAudioProperty::DragControlLine(int keys, QPoint mouse)
{
    const ControlPointPtr a = lineDrag_.first, b = lineDrag_.second;
    if (!a)
        return true;
    const TRect body = bodyRect();
    const int target = magnet(keys, YToPercent(std::clamp(mouse.y() - body.top, 0, body.Height())));
    // The distance is measured from the envelope as it stands now, with earlier moves of this drag
    // included, so steps do not add up twice.
    int d = target - EnvelopeValueAt(lineDrag_.grabTime);
    const int pa = a->percent, pb = b ? b->percent : 0;
    // If either end has reached the limit in this direction, the whole segment stops, since moving
    // the other end alone would change its slope.
    if ((d > 0 && (pa >= 500 || (b && pb >= 500))) || (d < 0 && (pa < 1 || (b && pb < 1))))
        return true;
    // Both ends limit the same d, and the tighter limit wins. With levels of 450 and 300 and d =
    // 80, d becomes 50 and the levels 500 and 350.
    if (pa + d >= 500)
        d = 500 - pa;
    if (pa + d < 1)
        d = -pa;
    if (b) {
        if (pb + d >= 500)
            d = 500 - pb;
        if (pb + d < 1)
            d = -pb;
    }
    a->percent = pa + d;
    if (b)
        b->percent = pb + d;
    sortAndPublish();
    RebuildEnvelope();
    ApplyEnvelopeToWaveform(GetEnvelopeScale());
    lineDragged = 1;
    return true;
}

// Turns the finished gesture into edits and clears the drag state. The result is true if something
// was edited or a point had been pressed.
bool CAudioProperty::EndEnvelopeDrag(int keys)
{
    bool result = false;
    // A point drag and a line drag may both be pending: each is an edit of
    // its own, the point's first.
    std::vector<EnvelopeEdit> edits;
    if (pointDragged && pointDrag_.point) {
        EnvelopeEdit edit;
        edit.kind = EnvelopeEdit::Point;
        edit.points = {pointDrag_.point};
        edit.before = {{pointDrag_.timestamp, pointDrag_.percent}};
        edit.after = {{pointDrag_.point->timestamp, pointDrag_.point->percent}};
        edits.push_back(std::move(edit));
        result = true;
    }
    if (lineDragged && lineDrag_.first) {
        EnvelopeEdit edit;
        edit.kind = EnvelopeEdit::Line;
        edit.points = {lineDrag_.first};
        // A line drag changes levels alone, so the time is the same before and after.
        edit.before = {{lineDrag_.first->timestamp, lineDrag_.firstPercent}};
        edit.after = {{lineDrag_.first->timestamp, lineDrag_.first->percent}};
        if (lineDrag_.second) {
            edit.points.push_back(lineDrag_.second);
            edit.before.push_back({lineDrag_.second->timestamp, lineDrag_.secondPercent});
            edit.after.push_back({lineDrag_.second->timestamp, lineDrag_.second->percent});
        }
        edits.push_back(std::move(edit));
        result = true;
    }
    if (edits.empty()) {
        result = pressed != 0;
        // A click without a drag toggles the selection, starting from the state stored at the
        // press, when one of these key bits is set.
        if (pressed && pointDrag_.point && (keys & 0xC))
            pointDrag_.point->selected = pointDrag_.selected ? 0 : 1;
    }
    // The state is cleared before the recorder runs, so code it calls finds no drag pending. The
    // edits carry their own values. Without a recorder the changes stay but are not recorded.
    pointDragged = lineDragged = 0;
    pressed = 0;
    ResetDragState();
    CTElement* e = element();
    DocumentPtr document = e ? e->GetDocument() : nullptr;
    if (document && document->Services().editRecorder)
        for (const EnvelopeEdit& edit : edits)
            document->Services().editRecorder(*this, edit);
    return result;
}

void CAudioProperty::DrawEnvelope(QPainter& dc, QPoint origin)
{
    CTElement* e = element();
    if (!enabled || !e)
        return;
    const TRect body = bodyRect();
    // ToViewRect places the body in the view, and origin moves it into the painter's coordinates.
    const TRect view = e->ToViewRect(body).Offset(-origin.x(), -origin.y());
    if (view.IsEmpty())
        return;
    const TimelineSkin& skin = TimelineSkin::Of(GetOwnerElement());
    const int x0 = sourceBeginX();
    QPolygon line;
    // The line begins at the left edge at the height the envelope has there and ends likewise at
    // the right. Points outside the visible part are included too, and the clip hides them.
    line << QPoint(view.left, view.top + EnvelopeYAtX(body, x0));
    for (const ControlPointPtr& p : points_)
        line << QPoint(p->position.x() - x0 + view.left, p->position.y() + view.top);
    line << QPoint(view.right, view.top + EnvelopeYAtX(body, x0 + body.Width()));
    dc.save();
    QPainterPath clip;
    clip.addRoundedRect(view.ToQRect(), 3, 3);
    dc.setClipPath(clip);
    dc.setRenderHint(QPainter::Antialiasing, true);
    QPolygon area = line;
    // The two bottom corners close the line into an area that can be filled.
    area.prepend(QPoint(view.left, view.bottom));
    area << QPoint(view.right, view.bottom);
    QColor areaColor = skin.audioEnvelopeArea;
    areaColor.setAlpha(50);
    dc.setPen(Qt::NoPen);
    dc.setBrush(areaColor);
    dc.drawPolygon(area);
    dc.setPen(QPen(skin.audioEnvelopeLine, CDpiHelper::ScaleXStep(1)));
    dc.setBrush(Qt::NoBrush);
    dc.drawPolyline(line);
    const int r = CDpiHelper::ScaleX(5);
    for (const ControlPointPtr& p : points_) {
        const QPoint c(p->position.x() - x0 + view.left, p->position.y() + view.top);
        dc.setPen(Qt::NoPen);
        dc.setBrush(p->selected ? skin.audioControlPointRingSelected : skin.audioControlPointRing);
        // A slightly smaller disc is painted on top, which leaves a ring one pixel wide.
        dc.drawEllipse(c, r, r);
        dc.setBrush(skin.audioEnvelopeLine);
        dc.drawEllipse(c, r - 1, r - 1);
    }
    dc.restore();
}

void CAudioProperty::DrawWaveform(QPainter& dc, QPoint origin)
{
    CTElement* e = element();
    if (!enabled || !e)
        return;
    const TRect view = e->ToViewRect(bodyRect()).Offset(-origin.x(), -origin.y());
    const std::vector<QPoint> outline = GetDisplayedOutline();
    // The outline may still be empty while no waveform has been stored.
    if (view.IsEmpty() || outline.size() < 2)
        return;
    QPolygon poly;
    for (const QPoint& p : outline)
        poly << QPoint(view.left + p.x(), view.top + p.y());
    dc.save();
    // A level above 100 percent can lift the outline beyond the body, and the clip cuts it there.
    dc.setClipRect(view.ToQRect());
    dc.setPen(Qt::NoPen);
    dc.setBrush(TimelineSkin::Of(GetOwnerElement()).audioWaveform);
    dc.drawPolygon(poly);
    dc.restore();
}

// Waveform data

void CAudioProperty::AppendSamples(const std::vector<std::uint16_t>& samples)
{
    waveform_->AppendSamples(samples);
}

std::vector<std::uint16_t> CAudioProperty::CopySamples() const
{
    return waveform_->CopySamples();
}

void CAudioProperty::StoreWaveformOutline(std::vector<QPoint> outline, std::vector<QPoint> displayed)
{
    waveform_->StoreOutline(std::move(outline), std::move(displayed));
}

std::vector<QPoint> CAudioProperty::GetDisplayedOutline() const
{
    return waveform_->DisplayedOutline();
}

void CAudioProperty::ApplyEnvelopeToWaveform(double scale)
{
    CTElement* e = element();
    IViewer* viewer = e ? e->GetViewer() : nullptr;
    const int H = bodyRect().Height();
    const double speed = clipSpeed();
    // Outline heights are amplitudes measured upward, while the result counts from the top. With H
    // = 60, a scale of 0.6 and a height of 50, a level of 100 gives 60 - 30 = 30, and 200 gives 0.
    waveform_->ReshapeDisplayed(H, [&](QPoint p) {
        // The outline's x is a source pixel, so it needs the speed factor before the envelope is
        // asked.
        const double t = viewer ? viewer->PixelsToTime(p.x(), true) * speed : 0.0;
        const int u = EnvelopeValueAt(t);
        return H - int(u * (p.y() * scale) * 0.01);
    });
}
