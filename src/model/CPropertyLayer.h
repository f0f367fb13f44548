#pragma once

#include "model/CLayerProperty.h"
#include "model/TRect.h"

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

    // Freeze-frame edits, after the owner took its new range.  A property
    // whose times change leaves the row (into removed) and a copy with the
    // new times enters it (into added), so that a command undoes the edit by
    // swapping the two lists back.  Inserting splits a property around the
    // frozen range and moves what follows; removing shortens or drops what
    // lies in the range and joins the two pieces of one split again.  The
    // clip-speed property follows its owner through the controller instead.
    void InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd);
    void RemoveFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd);
    void RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                               std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                               double ownerBegin, double ownerEnd);
    // The frame already has its new end; a longer frame stretches what
    // covers its old end, a shorter one cuts what lies beyond its new end.
    void AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd, std::vector<LayerPropertyPtr>& removed,
                           std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd);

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
    struct FreezeEdit;
    void finishFreezeEdit(FreezeEdit& edit, std::vector<LayerPropertyPtr>& removed,
                          std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd);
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
