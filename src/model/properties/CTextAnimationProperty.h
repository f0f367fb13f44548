#pragma once

#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"

// start or end empty: empty; p <= 0 the start itself, p >= 1 the end itself,
// else a new text property: the start copied, its transform eased as an
// image's and its two font-size scales eased.
std::shared_ptr<CTextProperty> InterpolateTextProperty(const std::shared_ptr<CTextProperty>& start,
                                                       const std::shared_ptr<CTextProperty>& end, float p,
                                                       int easingId);

// The animation of text elements (type id 35): both states are whole text
// properties, so animated text is laid out at its animated size instead of
// being stretched.  The font-size scales follow the transform's scale under
// the 4096-pixel frame limit.
class CTextAnimationProperty final : public CAnimationProperty {
public:
    CTextAnimationProperty(CPropertyController* owner, int animationType);

    int GetPropertyType() const override { return PropertyTypeId::TextAnimation; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    void SetStartProperty(const PropertyPtr& state) override;
    PropertyPtr GetStartProperty() const override { return start_; }
    void SetEndProperty(const PropertyPtr& state) override;
    PropertyPtr GetEndProperty() const override { return end_; }
    PropertyPtr ApplyTiltPreset() override;
    void ApplyPreset() override;
    PropertyPtr GetValueAt(double t) const override;
    void SetStartTransform(const CImageProperty* value) override;
    void SetEndTransform(const CImageProperty* value) override;
    void SetStartTransformClamped(const CImageProperty* value) override;
    void SetEndTransformClamped(const CImageProperty* value) override;
    void SetStartState(const CImageProperty* value) override;
    void SetEndState(const CImageProperty* value) override;
    void FitToValueAt(double t, const CImageProperty* edited) override;
    void SetInternalScale(float sx, float sy, int matrixWidth, int matrixHeight) override;
    void SetInternalOffset(int x, int y, int canvasWidth, int canvasHeight) override;

    // A style edit reaches both states; each keeps its own size.
    void ApplyTextStyle(const CTextStyleData& style);
    // The same, then each state's style takes its transform's values.
    void ApplyTextStyleWithTransform(const CTextStyleData& style);
    // The states take the property's transform except their own animated
    // block, then its style.
    void ApplyTextProperty(const CTextProperty& property);
    // A property whose frame has a new size; the states keep their size on
    // the canvas.
    void ApplyResizedTextProperty(const CTextProperty& property);
    void SetTextFrameSize(int w, int h);

    const TextPropertyPtr& StartState() const { return start_; }
    const TextPropertyPtr& EndState() const { return end_; }

private:
    void setTransform(CTextProperty& state, const CImageProperty* value, bool clamped, bool bothScales);

    TextPropertyPtr start_;
    TextPropertyPtr end_;
};
