#pragma once

#include "model/CLayerProperty.h"

// The clip speed: a row covering the element, by whose factor the source
// plays faster (2.0) or slower (0.5).
class CClipSpeedProperty final : public CLayerProperty {
public:
    explicit CClipSpeedProperty(CPropertyController* owner) : CLayerProperty(owner) {}

    int GetPropertyType() const override { return PropertyTypeId::ClipSpeed; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;
    QColor GetBarColor() const override;
    bool Draw(QPainter& dc, QPoint origin) override;

    double GetSpeed() const { return speed_; }
    // A speed that is not a positive finite number is refused (kept as it was).
    void SetSpeed(double speed);
    // The source length the row covers: (end - begin) * speed, on a frame.
    double GetSourceDuration() const;

private:
    double speed_ = 1.0;
    double speedAtDragStart_ = 1.0;
};
