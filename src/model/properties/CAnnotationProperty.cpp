/*
 * Keeps an annotation's placement, mosaic degree and invert switch, and turns the degree into the
 * settings of a filter in a private layer. The constructor builds that layer; reading and copying
 * first change the fields and then end in UpdateMosaic, which refreshes the filter and asks for a
 * redraw. Code that sets the public degree directly has to call UpdateMosaic itself. The blend
 * mode belongs to the owning controller, so writing takes it from there and copying changes it
 * there.
 */
#include "model/properties/CAnnotationProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CPortionMosaicProperty.h"

#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {
constexpr int kMosaicLayerType = 25;

// A mosaic over the whole frame of the annotation's picture.
pimage::CAdjustmentLayerSettingsPtr wholeFrameMosaic(const CPortionMosaicProperty& filter, int degree)
{
    // The settings start from the filter kind's own parameters, and the rectangle and degree then
    // replace those entries.
    auto s = std::make_shared<CFilterSettings>(filter.Kind().typeId, &filter.Kind().params);
    s->SetReal(K::kLeft, 0);
    s->SetReal(K::kTop, 0);
    s->SetReal(K::kWidth, 1);
    s->SetReal(K::kHeight, 1);
    s->SetInt(K::kDegree, degree);
    return s;
}
} // namespace

CAnnotationProperty::CAnnotationProperty(CPropertyController* owner)
    : CPropertyBase(owner), imageProperty_(std::make_shared<CImageProperty>(owner))
{
    EnsureMosaicLayer();
}

QString CAnnotationProperty::GetDisplayName() const
{
    if (!GetOwnerElement() || !nameSource)
        return QString();
    return nameSource();
}

std::shared_ptr<CPortionMosaicProperty> CAnnotationProperty::GetMosaic() const
{
    if (!mosaicLayer_)
        return nullptr;
    for (const LayerPropertyPtr& p : mosaicLayer_->GetProperties())
        if (auto mosaic = std::dynamic_pointer_cast<CPortionMosaicProperty>(p))
            return mosaic;
    return nullptr;
}

void CAnnotationProperty::EnsureMosaicLayer()
{
    // Layer and filter are tested separately, so a call that could not get a filter leaves an
    // empty layer which a later call can still fill.
    if (!mosaicLayer_) {
        mosaicLayer_ = std::make_shared<CPropertyLayer>(GetOwner(), kMosaicLayerType);
        mosaicLayer_->RebuildFreeRanges();
    }
    if (!mosaicLayer_->GetProperties().empty())
        return;
    // The cast gives null if the factory makes another class; GetMosaic then finds nothing in the
    // layer.
    auto filter = std::dynamic_pointer_cast<CPortionMosaicProperty>(
        CPropertyController::CreateProperty(GetOwner(), PropertyTypeId::FilterSelector, kMosaicLayerType));
    if (!filter)
        return;
    filter->settings = wholeFrameMosaic(*filter, degree);
    filter->renderScale = 1.0f;
    mosaicLayer_->AddProperty(filter);
}

void CAnnotationProperty::UpdateMosaic()
{
    if (!mosaicLayer_)
        return;
    for (const LayerPropertyPtr& p : mosaicLayer_->GetProperties()) {
        auto* mosaic = dynamic_cast<CPortionMosaicProperty*>(p.get());
        if (!mosaic || mosaic->GetPropertyType() != PropertyTypeId::PortionMosaic)
            continue;
        // Only the live settings: the committed copy belongs to the filter
        // edit commands.
        mosaic->settings = wholeFrameMosaic(*mosaic, degree);
        mosaic->renderScale = 1.0f;
    }
    // The new settings stand even without an element or document; just the redraw is left out
    // then.
    if (CTElement* element = GetOwnerElement())
        if (auto document = element->GetDocument())
            document->NotifyRedraw();
}

void CAnnotationProperty::SetImageProperty(const ImagePropertyPtr& value)
{
    if (!imageProperty_)
        imageProperty_ = std::make_shared<CImageProperty>(GetOwner());
    // A null value leaves the placement as it was.
    if (value)
        imageProperty_->CopyFrom(*value);
}

void CAnnotationProperty::WriteJson(Json::Value& object) const
{
    if (imageProperty_) {
        const CPropertyController* owner = GetOwner();
        object[K::kBlendMode] = owner ? owner->blendMode : 0;
        // The placement's keys go straight into the same object, beside the annotation's own
        // sub-object.
        imageProperty_->WriteJson(object);
    }
    Json::Value keys(Json::objectValue);
    keys[K::kDegree] = degree;
    keys[K::kInvert] = invert ? 1 : 0;
    object[K::kAnnotation] = keys;
}

void CAnnotationProperty::readAnnotationKeys(const Json::Value& keys)
{
    // A missing object reads as degree 0, not as the default.
    const Json::Value& d = keys.isObject() ? keys[K::kDegree] : Json::Value::nullSingleton();
    const Json::Value& i = keys.isObject() ? keys[K::kInvert] : Json::Value::nullSingleton();
    // A null value converts to 0, so a missing degree key also reads as 0.
    degree = d.asInt();
    // Older data may hold a number or a boolean here; either ends up as 1 or 0.
    invert = (i.isNumeric() ? i.asDouble() != 0 : i.asBool()) ? 1 : 0;
}

void CAnnotationProperty::ReadJson(const Json::Value& object)
{
    readAnnotationKeys(object[K::kAnnotation]);
    if (imageProperty_)
        imageProperty_->ReadJson(object);
    UpdateMosaic();
}

void CAnnotationProperty::ReadJsonV4(const Json::Value& object)
{
    // Generation 4 spelled the key so, and kept the placement inside it.
    const Json::Value& keys = object[K::kAnnotationMisspelt];
    readAnnotationKeys(keys);
    // Placement keys beside that object are not the annotation's: they are
    // not read, and the placement keeps what it had.
    if (imageProperty_ && keys.isObject())
        imageProperty_->ReadJsonV4(keys);
    UpdateMosaic();
}

void CAnnotationProperty::CopyFrom(const CPropertyBase& other)
{
    auto* o = dynamic_cast<const CAnnotationProperty*>(&other);
    if (!o)
        return;
    if (imageProperty_ && o->imageProperty_)
        imageProperty_->CopyFrom(*o->imageProperty_);
    degree = o->degree;
    invert = o->invert;
    // Copying reaches beyond this property: the controller that owns it takes over the other
    // controller's blend mode.
    CPropertyController* mine = GetOwner();
    const CPropertyController* theirs = o->GetOwner();
    if (mine && theirs)
        mine->blendMode = theirs->blendMode;
    UpdateMosaic();
}
