#pragma once

#include "model/properties/CTimeStampProperty.h"

#include <QColor>
#include <memory>

class CPropertyLayer;

// A time range in one of the element's property rows (filters, clip
// speed): docks to the element's edges and keeps clear of its neighbours.
class CLayerProperty : public CTimeStampProperty {
public:
    enum DockFlag : int { DockBegin = 1, DockEnd = 2 };

    explicit CLayerProperty(CPropertyController* owner) : CTimeStampProperty(owner) {}

    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override { CLayerProperty::ReadJsonV4(object); }
    void CopyFrom(const CPropertyBase& other) override;

    void Layout(const TRect& row) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int x) override;
    void DragMove(int x) override;
    bool HitTestBar(QPoint point) override;
    void FollowElementRange(double newBegin, double newEnd) override;

    virtual void ResetDragAnchor() { SetDragAnchor(false); }
    virtual QColor GetBarColor() const = 0;

    void UpdateDockFlags();
    void ReadDockFlags(const Json::Value& object);
    int GetDockFlags() const { return dockFlags_; }
    void SetDockFlags(int flags) { dockFlags_ = flags; }
    std::shared_ptr<CPropertyLayer> GetLayer() const { return layer_.lock(); }
    void SetLayer(const std::shared_ptr<CPropertyLayer>& layer) { layer_ = layer; }
    const TRect& GetCaptionRect() const { return captionRect_; }
    int isDropPreview = 0;

    // The range overlaps the layer's element range.
    bool IsInElementRange() const;

protected:
    // The element range as the layer keeps it (the owner's times when the
    // property is in no layer).
    void ElementRange(double* b, double* e) const;
    double XToTime(int x) const;
    int TimeToX(double t) const;
    // Fills the bar in the colour, moved by minus the origin into view pixels.
    void FillBar(QPainter& dc, QPoint origin, const QColor& color) const;
    // The bar's view rectangle and the part of it the viewer shows inside
    // the element; false when none of it shows (or it has no viewer).
    bool VisibleBar(TRect* bar, TRect* visible) const;
    // After reading: finite times, begin not after end.
    void repairReadRange();

    std::weak_ptr<CPropertyLayer> layer_;
    int dockFlags_ = 0;
    TRect captionRect_;
};
using LayerPropertyPtr = std::shared_ptr<CLayerProperty>;
