#pragma once

#include "model/controllers/CopyPasteHelpers.h"

#include <QPoint>

class CAnimationProperty;

namespace Json {
class Value;
}

// What the image and video elements share on top of their own bases
// (CTMedia or CTAudioStream): the picture's properties, its animations,
// filters, copy and paste, the preview size and the picture's project keys.
// Instantiated for those two bases only.
template <class Base>
class CImageElementBase : public Base, public ICopyPasteImageProperties, public ICopyPasteFilters {
public:
    using Base::Base;

    // Base behaviour; a deselected element drops its deselected animations
    // from the selected list.
    void Select(int flag) override;
    std::shared_ptr<CAnimationProperty> AnimationAtPoint(QPoint point) override;
    bool HasImageProperty() const override { return true; }
    bool CanTakeFilters() const override { return this->IsEditable(); }
    bool CanAcceptTransition() const override { return this->IsEditable(); }
    bool CanAcceptFilter(int filterIndex) const override;
    // Editable and at least as long as the timing options' animation length.
    bool CanAcceptAnimation() const override;
    // Editable, and the behaviour is none of those already placed.
    bool CanAcceptBehavior(int behaviorId) const override;
    bool SupportsAnimation() const override { return true; }
    QSize GetPreviewSize(double scale) const override;

    void CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t) override;
    void PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t) override;
    void CopyFilters(std::vector<CopiedFilter>& clipboard) override;
    void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time) override;

protected:
    // "attributesLayers", "blendmode", the image property and the animations.
    void writePictureKeys(Json::Value& object) const;
    // The same for a generation; generation 3 holds no blend mode and no
    // animations.
    void readPictureKeys(const Json::Value& object, int version);
};
