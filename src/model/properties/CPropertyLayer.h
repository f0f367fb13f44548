#pragma once

#include "model/properties/CLayerProperty.h"
#include "model/TRect.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CFreezeFrameProperty;

// One property row of an element: the layer properties of one type,
// sorted by begin, with the free ranges between them.
class CPropertyLayer : public std::enable_shared_from_this<CPropertyLayer> {
public:
    CPropertyLayer(CPropertyController* owner, int layerType);
    virtual ~CPropertyLayer() = default;

    int GetLayerType() const { return layerType_; }
    CPropertyController* GetOwner() const { return link_ ? link_->controller : nullptr; }
    double GetOwnerBegin() const { return ownerBegin_; }
    double GetOwnerEnd() const { return ownerEnd_; }
    void SetOwnerRange(double b, double e)
    {
        ownerBegin_ = b;
        ownerEnd_ = e;
    }
    const std::vector<LayerPropertyPtr>& GetProperties() const { return properties_; }
    const std::vector<std::pair<double, double>>& GetFreeRanges() const { return freeRanges_; }
    const TRect& GetRowRect() const { return rowRect_; }
    void SetRowRect(const TRect& r) { rowRect_ = r; }

    void AddProperty(const LayerPropertyPtr& property);
    // False when the property is not in the row.
    bool RemoveProperty(const LayerPropertyPtr& property);
    void CopyPropertiesFrom(const std::vector<LayerPropertyPtr>& properties);
    // The property after (or, with previous set, before) the given one.
    LayerPropertyPtr GetNeighbour(const CLayerProperty* property, bool previous) const;
    // The free range holding t, else the nearest one (the only one, when
    // there is one); both 0 when the row has none, untouched when none is
    // near enough.
    void FreeRangeAt(double t, double* begin, double* end) const;
    void RebuildFreeRanges();
    void SortProperties();

    // Freeze-frame edits, after the owner took its new range: each filter
    // is placed again by its docking (a free one across an inserted still
    // range spans it; what follows moves by the frozen length, snapped to
    // frames) and mapped from the speed before to the speed after (1
    // without clip speed).  A property whose times change leaves the row
    // (into removed) and a copy with the new times enters it (into added),
    // so that a command undoes the edit by swapping the two lists back.
    void InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd,
                           double speedBefore = 1, double speedAfter = 1);
    void RemoveFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd,
                           double speedBefore = 1, double speedAfter = 1);
    void RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                               std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                               double ownerBegin, double ownerEnd, double speedBefore = 1, double speedAfter = 1);
    // The frame already has its new end.
    void AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd,
                           double speedBefore = 1, double speedAfter = 1);

    // Places filters pasted at time t into this (new) row of the element.
    // One filter keeps its docking and makes room among the filters of the
    // row it replaces (previous, may be null), whose survivors enter this
    // row as copies so that previous stays as it was for undo; several keep
    // their spacing and leave the previous row out.
    void MergePasted(const std::vector<LayerPropertyPtr>& pasted, const std::shared_ptr<CPropertyLayer>& previous,
                     double t);

    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    void ReadJsonV4(const Json::Value& object);
    void ReadJsonV3(const Json::Value& object);

private:
    // New times for a property of the given dock flags; false drops it.
    using FreezePlacement = std::function<bool(int flags, double& b, double& e)>;
    void applyFreezeEdit(const FreezePlacement& place, std::vector<LayerPropertyPtr>& removed,
                         std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd);
    double frameRate() const;
    void readEntries(const Json::Value& object, int version);
    void refreshOwnerRange();
    void mergeSingle(const LayerPropertyPtr& p, const std::shared_ptr<CPropertyLayer>& previous, double t);
    void mergeGroup(std::vector<LayerPropertyPtr> used, double t);

    ControllerLinkPtr link_;
    int layerType_ = 0;
    double ownerBegin_ = 0;
    double ownerEnd_ = 0;
    std::vector<LayerPropertyPtr> properties_;
    std::vector<std::pair<double, double>> freeRanges_;
    TRect rowRect_;
};
using LayerPtr = std::shared_ptr<CPropertyLayer>;
