#pragma once

#include "core/CTimelineUnitController.h"
#include "model/TRect.h"
#include "timeline/ITimelineUnit.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace KerboTimeline {

// The zoom model of one time ruler: the stops the user steps through and
// the current unit.
class CTimeline {
public:
    // Called after a zoom change with the stop index, the pixels the caller
    // shifts its scroll by to keep the anchor in place, and whether the
    // change was a fit (absolute).
    using ZoomCallback = std::function<void(int stopIndex, int pixelShift, bool absolute)>;

    CTimeline(std::shared_ptr<CTimelineUnitController> controller, const QString& name);
    virtual ~CTimeline() = default;

    // Fits the duration into the width: the exact level when there is one,
    // else a unit fitted on the nearest level.
    virtual void ZoomToFit(const ZoomCallback& callback, double durationSeconds, int width);
    // A stop index outside the stops changes nothing.
    virtual void SetZoomLevel(const ZoomCallback& callback, int stopIndex, double anchorTime);
    // Builds 10..100 stops (the finest ones ascending, or evenly spread
    // descending) and zooms to the start stop (half-way when out of range).
    virtual void Init(const ZoomCallback& callback, int stopCount, int startStop, bool ascending);
    // 1 or the current kind gives 0; any other kind is taken for the next unit and gives 1.
    virtual int SetUnitKind(int kind);

    std::shared_ptr<ITimelineUnit> GetUnit() const { return unit_; }
    void SetLevel(int level);
    std::shared_ptr<ITimelineUnit> GetCoarsestStopUnit() const;
    std::shared_ptr<ITimelineUnit> GetFinestStopUnit() const;
    void DrawRuler(QPainter* painter, const TRect& update, const TRect& ruler, int scroll) const;

    const QString& GetName() const { return name_; }
    int GetUnitKind() const { return unitKind_; }
    const std::vector<int>& GetStops() const { return stops_; }
    const std::shared_ptr<CTimelineUnitController>& GetController() const { return controller_; }

    // The level whose pixels per frame equal width / frames within 1e-5
    // (clamped at the ends), or -1.
    int FindExactLevel(int frames, int width) const;
    int FindNearestLevel(int frames, int width) const;

private:
    std::shared_ptr<ITimelineUnit> MakeUnit(int level) const;
    int StopForLevel(int level) const;

    std::shared_ptr<CTimelineUnitController> controller_;
    QString name_;
    int unitKind_ = 0;
    std::shared_ptr<ITimelineUnit> unit_;
    std::vector<int> stops_;
};

// Makes a named timeline on the frame-rate table's zoom levels and records
// it there.  Status 0 made, 1 empty name, 2 name in use; no timeline unless 0.
std::shared_ptr<CTimeline> CreateTimeline(const QString& name, int* status);

} // namespace KerboTimeline
