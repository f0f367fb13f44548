#pragma once

#include "model/CAnnotationItem.h"
#include "model/elements/CTLibraryItemElement.h"

// A blurred or pixelated part of the picture for a stretch of a track.  Its
// area and mosaic live in its annotation property; its annotation type and
// style are its own (a project's annotations of one library item keep each
// their style).
class CTAnnotationBasic final : public CTLibraryItemElement {
    struct Private {};

public:
    // Null without an item.
    static std::shared_ptr<CTAnnotationBasic> Create(const std::shared_ptr<CTContainer>& parent,
                                                     const std::shared_ptr<CTDocument>& document, AnnotationItemPtr item);
    CTAnnotationBasic(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                      AnnotationItemPtr item);

    QString GetTypeDisplayName() const override;
    // Begin 0, end the annotation duration option in whole frames.
    void ApplyDefaultDuration() override;
    // The base cell only: the program composes annotations itself.
    void FillEngineCell(KerboVE::KerboVECell* cell) override { CTElement::FillEngineCell(cell); }
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    // The base keys only (generation 3 had no annotations).
    void ReadJsonV3(const Json::Value& object) override;
    ElementPtr Clone() const override;

    QString GetAnnotationName() const { return displayName_; }
    // A quarter of the project canvas: the picture the annotation's layer
    // is composed on.
    void GetLayerSize(int& width, int& height) const;

    const AnnotationItemPtr& GetAnnotationItem() const { return item_; }
    std::uint32_t annotationType = 0;
    std::uint32_t annotationStyle = 0;

private:
    // The mosaic of the annotation property spans the element.
    void fitMosaicToElement();

    AnnotationItemPtr item_;
};
