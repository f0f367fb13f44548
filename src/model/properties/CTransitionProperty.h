#pragma once

#include "model/properties/CTimeStampProperty.h"

#include <memory>
#include <vector>

class CTElement;

namespace TransitionDirection {
enum : int { Start = 0, End = 1 };
}

// A transition at one end of an element: its range touches the element's
// begin (direction 0) or end (direction 1).  Two transitions that meet at a
// cut may be connected: same kind, same length, edited together.
class CTransitionProperty : public CTimeStampProperty {
public:
    CTransitionProperty(CPropertyController* owner, int kind) : CTimeStampProperty(owner), kind_(kind) {}

    int GetPropertyType() const override { return 2; }
    QString GetDisplayName() const override;
    // Times relative to the element's begin.
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override { ReadJsonV3(object); }
    // Whole frames at 30 per second.
    void ReadJsonV3(const Json::Value& object) override;
    // The controller copies transitions itself.
    void CopyFrom(const CPropertyBase&) override {}

    void Layout(const TRect& row) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int x) override;
    void DragMove(int) override {}
    bool HitTestBar(QPoint point) override;
    QString GetTooltipText() const override;
    void SetDragAnchor(bool) override { dragAnchor_ = GetLength(); }
    void RescaleTimes(double, double, double, double, double, double) override {}

    double GetLength() const { return end_ - begin_; }
    // Places the transition with that length against its end of the element.
    void SetDuration(double length);
    void ApplyDurationToPartner(const std::shared_ptr<CTransitionProperty>& partner) const;
    // The connected transition of the touching neighbour, or empty; clears
    // both flags when the pair no longer agrees.
    std::shared_ptr<CTransitionProperty> GetConnectedPartner();
    CTElement* GetConnectedElement();
    void UpdateConnection(const std::vector<std::shared_ptr<CTElement>>& elements);

    int GetKind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    int GetDirection() const { return direction_; }
    void SetDirection(int d) { direction_ = d ? 1 : 0; }
    int IsPreview() const { return preview_; }
    void SetPreview(int flag) { preview_ = flag ? 1 : 0; }
    int IsConnected() const { return connected_; }
    void SetConnected(int flag) { connected_ = flag ? 1 : 0; }
    int IsGripHit() const { return gripHit_; }
    const TRect& GetGripRect() const { return grip_; }

private:
    // The touching neighbour on the side of this transition, or null.
    std::shared_ptr<CTElement> neighbour() const;
    std::shared_ptr<CTransitionProperty> oppositeOf(const CTElement& neighbour) const;

    int kind_ = 0;
    int direction_ = TransitionDirection::Start;
    int preview_ = 1;
    int gripHit_ = 0;
    int connected_ = 0;
    TRect grip_;
};
using TransitionPtr = std::shared_ptr<CTransitionProperty>;

// The transition library names the kinds for the rest of the editor; a kind
// it has not named yet has an empty name.
void SetTransitionKindName(int kind, const QString& name);
QString TransitionKindName(int kind);
