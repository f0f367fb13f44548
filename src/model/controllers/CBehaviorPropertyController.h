#pragma once

#include "model/properties/CBehaviorProperty.h"

class CPropertyController;
class QPainter;

// An image, video or text element's behaviour: the placed one and the drop
// preview of a behaviour dragged from the library, either may be empty.
class CBehaviorPropertyController {
public:
    explicit CBehaviorPropertyController(CPropertyController* owner) : owner_(owner) {}

    const BehaviorPropertyPtr& GetBehavior() const { return placed_; }
    void SetBehavior(BehaviorPropertyPtr behavior) { placed_ = std::move(behavior); }
    const BehaviorPropertyPtr& GetPendingBehavior() const { return pending_; }
    void SetPendingBehavior(BehaviorPropertyPtr behavior) { pending_ = std::move(behavior); }

    // The property with the pending behaviour applied at t when there is
    // one, else the placed one; the property itself without either or
    // when it is not an image property.
    PropertyPtr ApplyAt(const PropertyPtr& property, double t) const;
    // A library preset dragged over the element: the pending behaviour
    // becomes the preset over the element's range, filled with the placed
    // behaviour's other groups, its bar laid out in bar.  True when it
    // differs from what is placed, group by group.
    bool PreviewDrop(std::int32_t presetId, const TRect& bar);
    // The groups of added join the placed behaviour (made for them when
    // there is none); groups added lacks stay as they were.
    void AddBehaviorData(const CBehaviorProperty& added);
    // Only when this one has no placed behaviour and the other has one.
    void CopyFrom(const CBehaviorPropertyController& other);

    // "attributesBehaviors" (null without a placed behaviour).
    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    // Generation 4 keeps the same object under "attributesBehavior".
    void ReadJsonV4(const Json::Value& object);

    void Layout(const TRect& body);
    // The pending behaviour's picture while one is dragged, else the
    // placed one's.
    bool Draw(QPainter& dc, QPoint origin);

private:
    void readFrom(const Json::Value& value);

    CPropertyController* owner_;
    BehaviorPropertyPtr placed_;
    BehaviorPropertyPtr pending_;
};
