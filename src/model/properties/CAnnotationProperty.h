#pragma once

#include "model/properties/CImageProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <functional>
#include <memory>

class CPortionMosaicProperty;

// The settings of an annotation element: where it sits on the canvas (an
// image property of its own), the mosaic degree and the invert switch.  A
// private row holds the one portion mosaic filter through which the
// compositor draws the annotation; it is kept in step with the degree.
class CAnnotationProperty final : public CPropertyBase {
public:
    explicit CAnnotationProperty(CPropertyController* owner);

    int GetPropertyType() const override { return PropertyTypeId::Annotation; }
    // The name of the annotation's library item, given by its element kind.
    QString GetDisplayName() const override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    // Makes the private row and its mosaic filter when missing; never a
    // second filter.
    void EnsureMosaicLayer();
    // Gives every mosaic of the row new settings over the whole frame with
    // the current degree, and asks the document for a redraw.
    void UpdateMosaic();
    // The placement becomes a copy of value's.
    void SetImageProperty(const ImagePropertyPtr& value);

    const ImagePropertyPtr& GetImageProperty() const { return imageProperty_; }
    const LayerPtr& GetMosaicLayer() const { return mosaicLayer_; }
    std::shared_ptr<CPortionMosaicProperty> GetMosaic() const;

    // The element kind names its library item here.
    std::function<QString()> nameSource;

    int degree = 15;
    int invert = 0;

private:
    void readAnnotationKeys(const Json::Value& keys);

    ImagePropertyPtr imageProperty_;
    LayerPtr mosaicLayer_;
};
using AnnotationPropertyPtr = std::shared_ptr<CAnnotationProperty>;
