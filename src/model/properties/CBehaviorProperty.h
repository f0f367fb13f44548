#pragma once

#include "model/CBehaviorData.h"
#include "model/properties/CImageProperty.h"
#include "model/properties/CTimeStampProperty.h"

#include <QPoint>

// An element's in, during and out behaviours (library motions applied over
// the element's start, middle and end).  Its own begin and end are not its
// timing: the three segments follow the element's range.
class CBehaviorProperty : public CTimeStampProperty {
public:
    // presetId: the library preset to start with, -1 for none (reading).
    CBehaviorProperty(CPropertyController* owner, std::int32_t presetId);

    int GetPropertyType() const override { return PropertyTypeId::Behavior; }
    QString GetDisplayName() const override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override { ReadJson(object); }
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    // The picture box at the element's left end, then the segments.
    void Layout(const TRect& body) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int) override {}
    void DragMove(int) override {}
    bool HitTestBar(QPoint) override { return false; }
    void FollowElementRange(double, double) override {}
    QString GetTooltipText() const override { return tooltip_; }
    void RescaleTimes(double oldBegin, double oldEnd, double newBegin, double newEnd, double newLength,
                      double oldLength) override;

    // A copy of data into group type (0 in, 1 during, 2 out); empty data
    // removes the group.  The during group's loop time becomes its
    // duration at the element's clip speed.  Segments are not updated.
    void SetBehavior(int type, const BehaviorDataPtr& data);
    void MergeBehaviors(const CBehaviorProperty* other);
    void AddMissingBehaviors(const CBehaviorProperty* other);
    bool HasSameBehaviors(const CBehaviorProperty* other) const;
    void UpdateSegments();
    // The group whose segment holds t (seconds from the element's begin).
    BehaviorDataPtr FindSegmentAt(double t) const;
    // The property with the motion at timeline time t applied: a new
    // property, or value itself where no behaviour applies.
    ImagePropertyPtr ApplyAt(const ImagePropertyPtr& value, double t) const;
    // The group under the point (document pixels), its tooltip made; empty
    // when the part under the point has no behaviour.
    BehaviorDataPtr BuildTooltipText(QPoint point);
    void ClearTooltipText() { tooltip_.clear(); }

    std::int32_t GetPresetId() const { return presetId_; }
    const BehaviorDataPtr& GetInBehavior() const { return in_; }
    const BehaviorDataPtr& GetDuringBehavior() const { return during_; }
    const BehaviorDataPtr& GetOutBehavior() const { return out_; }
    bool HasAnyBehavior() const { return in_ || during_ || out_; }

    float loopTime = 0;
    std::int32_t loopCount = 1;
    std::int32_t loopForever = 1;
    // 1 while the property only shows a behaviour dragged over the element.
    std::int32_t previewFlag = 0;

private:
    BehaviorDataPtr& group(int type);
    // The project's frames per second, never 0.
    double fps() const;

    std::int32_t presetId_ = -1;
    BehaviorDataPtr in_, during_, out_;
    QString tooltip_;
};
using BehaviorPropertyPtr = std::shared_ptr<CBehaviorProperty>;

// The position and transform of a behaviour at progress p (0..1); false
// for p outside that range or no data.  Defaults: the canvas centre and
// the neutral transform.
bool EvaluateBehaviorKeyframes(float p, const CBehaviorData* data, MotionPosition& position, MotionEffect& effect);
