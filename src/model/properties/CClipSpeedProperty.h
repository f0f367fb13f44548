#pragma once

#include "model/properties/CLayerProperty.h"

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

    QString GetDisplayName() const override;
    void ReadJsonV3(const Json::Value&) override {}
    void Layout(const TRect& row) override;
    void DragEdge(int x) override;
    void ResetDragAnchor() override;

    double GetSpeed() const { return speed_; }
    // A speed that is not a positive finite number is refused (kept as it was).
    void SetSpeed(double speed);
    // Plays the source at about s: the range becomes a whole number of
    // frames, the speed the one that length really gives, and the element
    // follows.  Refused when s is not a positive finite number.
    void SetSpeed(double s, bool keepBegin);
    // The source length the row covers: (end - begin) * speed, on a frame.
    double GetSourceDuration() const;
    bool FitsBeforeNextElement(double duration) const;
    QString GetSpeedTooltipText() const;
    double GetSpeedAtDragStart() const { return speedAtDragStart_; }
    double GetMaximalSpeed() const { return maximalSpeed_; }

    static constexpr double kMinimumSpeed = 0.01;
    static constexpr double kMaximumSpeed = 1000.0;

private:
    void readSpeed(const Json::Value& object);

    double speed_ = 1.0;
    double speedAtDragStart_ = 1.0;
    double maximalSpeed_ = kMaximumSpeed;
};
