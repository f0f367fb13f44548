/*
 * Keeps a ruler's zoom state: a list of stops, each a level number of the shared controller, and
 * the unit that converts between time and pixels at the current zoom. Init fills the stops and
 * must run before SetZoomLevel can have an effect; ZoomToFit may also pick a zoom between the
 * levels. Both report through the callback, so the owner can move its scroll and zoom control.
 * CreateTimeline registers a new timeline by name but leaves it without stops or unit.
 */
#include "timeline/CTimeline.h"

#include "core/CFrameRateTable.h"
#include "core/CDpiHelper.h"
#include "timeline/CTimelineVideoUnit.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

namespace KerboTimeline {

CTimeline::CTimeline(std::shared_ptr<CTimelineUnitController> controller, const QString& name)
    : controller_(std::move(controller)), name_(name)
{
    if (!controller_)
        controller_ = std::make_shared<CTimelineUnitController>(100);
}

std::shared_ptr<ITimelineUnit> CTimeline::MakeUnit(int level) const
{
    std::shared_ptr<ITimelineUnit> unit;
    if (unitKind_ == 0)
        unit = std::make_shared<CTimelineVideoUnit>();
    else
        unit = std::make_shared<CTimelineAudioUnit>();
    unit->InitLevel(controller_->GetLevel(level));
    return unit;
}

void CTimeline::SetLevel(int level)
{
    // Replaces the unit rather than changing it, so a caller still holding the pointer from
    // GetUnit keeps the old zoom.
    unit_ = MakeUnit(level);
}

void CTimeline::Init(const ZoomCallback& callback, int stopCount, int startStop, bool ascending)
{
    const int n = std::clamp(stopCount, 10, CTimelineUnitController::kLevelCount);
    stops_.clear();
    // With 100 levels and 10 stops, ascending gives levels 90 to 99, while the other branch gives
    // 90, 80 and so on down to 0.
    if (ascending) {
        for (int level = CTimelineUnitController::kLevelCount - n; level < CTimelineUnitController::kLevelCount;
             ++level)
            stops_.push_back(level);
    } else {
        const int step = CTimelineUnitController::kLevelCount / n;
        for (int i = n - 1; i >= 0; --i)
            stops_.push_back(i * step);
    }
    if (startStop < 0 || startStop >= n)
        startStop = n / 2;
    // Time 0 lies at pixel 0 at any zoom, so this first call reports no shift.
    SetZoomLevel(callback, startStop, 0.0);
}

void CTimeline::SetZoomLevel(const ZoomCallback& callback, int stopIndex, double anchorTime)
{
    if (stopIndex < 0 || stopIndex >= int(stops_.size()))
        return;
    // Must be read before SetLevel replaces the unit. An anchor at 10 s and 30 fps moves from
    // pixel 300 to 600 when the zoom goes from 1 to 2 pixels per frame, so the callback gets a
    // shift of 300.
    const int64_t oldX = unit_ ? int64_t(unit_->TimeToPixel(anchorTime, true)) : 0;
    SetLevel(stops_[size_t(stopIndex)]);
    const int64_t newX = int64_t(unit_->TimeToPixel(anchorTime, true));
    if (callback)
        callback(stopIndex, int(newX - oldX), false);
}

int CTimeline::FindExactLevel(int frames, int width) const
{
    if (frames <= 0)
        return -1;
    const double x = double(width) / frames;
    // The end tests rely on pixels per frame growing with the level number. A duration too long
    // for the width even at level 0 still gets level 0 and runs past the width.
    if (x <= controller_->GetLevel(0).PixelsPerFrame())
        return 0;
    if (x >= controller_->GetLevel(CTimelineUnitController::kLevelCount - 1).PixelsPerFrame())
        return CTimelineUnitController::kLevelCount - 1;
    for (const ZoomLevelEntry& e : controller_->Levels())
        if (std::fabs(e.PixelsPerFrame() - x) < 1e-5)
            return e.level;
    return -1;
}

int CTimeline::FindNearestLevel(int frames, int width) const
{
    const double x = frames > 0 ? double(width) / frames : 0.0;
    int best = 0;
    double bestDistance = -1.0;
    for (const ZoomLevelEntry& e : controller_->Levels()) {
        const double d = std::fabs(e.PixelsPerFrame() - x);
        // The strict comparison keeps the lower level when two are equally near.
        if (bestDistance < 0.0 || d < bestDistance) {
            best = e.level;
            bestDistance = d;
        }
    }
    return best;
}

// A fitted level need not be a stop, so the nearest one stands for it. On a tie the earlier index
// wins: with stops 90, 80 and so on, level 85 gives index 0.
int CTimeline::StopForLevel(int level) const
{
    int best = 0;
    int bestDistance = -1;
    for (size_t i = 0; i < stops_.size(); ++i) {
        const int d = std::abs(stops_[i] - level);
        if (bestDistance < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

void CTimeline::ZoomToFit(const ZoomCallback& callback, double durationSeconds, int width)
{
    const double fps = CurrentTimelineFps();
    // The 0.01 keeps a product that falls a rounding error short of a whole frame from losing that
    // frame: 10 s at 30 fps gives 300.01, cut to 300. At least one frame is kept, so an empty
    // timeline never divides by zero, and huge values stop at INT_MAX before the conversion.
    const double wanted = fps * std::max(durationSeconds, 0.0) + 0.01;
    const int frames = wanted >= double(INT_MAX) ? INT_MAX : std::max(1, int(wanted));
    int level = FindExactLevel(frames, width);
    if (level >= 0) {
        SetLevel(level);
    } else {
        level = FindNearestLevel(frames, width);
        std::shared_ptr<ITimelineUnit> unit =
            unitKind_ == 0 ? std::shared_ptr<ITimelineUnit>(std::make_shared<CTimelineVideoUnit>())
                           : std::shared_ptr<ITimelineUnit>(std::make_shared<CTimelineAudioUnit>());
        unit->InitFitted(controller_->GetLevel(level), frames, width);
        unit_ = std::move(unit);
    }
    // The unit has already changed here; without stops there is just no index to report.
    if (stops_.empty())
        return;
    if (callback)
        callback(StopForLevel(level), 0, true);
}

int CTimeline::SetUnitKind(int kind)
{
    if (kind == 1 || kind == unitKind_)
        return 0;
    // The current unit keeps its old kind until the next SetLevel, SetZoomLevel or ZoomToFit
    // builds a new one.
    unitKind_ = kind;
    return 1;
}

std::shared_ptr<ITimelineUnit> CTimeline::GetCoarsestStopUnit() const
{
    return stops_.empty() ? nullptr : MakeUnit(stops_.front());
}

std::shared_ptr<ITimelineUnit> CTimeline::GetFinestStopUnit() const
{
    return stops_.empty() ? nullptr : MakeUnit(stops_.back());
}

void CTimeline::DrawRuler(QPainter* painter, const TRect& update, const TRect& ruler, int scroll) const
{
    if (!unit_ || !painter)
        return;
    // A unit without width would never pass the update rectangle.
    if (unit_->GetTickRect(1).left <= unit_->GetTickRect(0).left)
        return;
    const int64_t first = 0;
    // Counts from tick 0 whatever the scroll; ticks left of the update rectangle fail the
    // intersection test and are not drawn. Since tick positions grow with i, the first one past
    // the right edge ends the loop.
    for (int64_t i = first;; ++i) {
        TRect r = unit_->GetTickRect(i);
        r.left -= scroll;
        r.right -= scroll;
        if (r.left > update.right)
            break;
        if (r.Intersects(update))
            unit_->DrawTick(painter, update, ruler, scroll, i);
    }
}

std::shared_ptr<CTimeline> CreateTimeline(const QString& name, int* status)
{
    CFrameRateTable& table = CFrameRateTable::Instance();
    int result = 1;
    std::shared_ptr<CTimeline> timeline;
    if (!name.isEmpty()) {
        auto made = std::make_shared<CTimeline>(table.GetUnitController(), name);
        result = table.AddTimeline(name, made);
        if (result == 0)
            timeline = std::move(made);
    }
    if (status)
        *status = result;
    return timeline;
}

} // namespace KerboTimeline
