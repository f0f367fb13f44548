#include "model/CPropertyLayer.h"

#include "model/CClipSpeedProperty.h"
#include "model/CPropertyController.h"
#include "model/CTElement.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <json/value.h>

CPropertyLayer::CPropertyLayer(CPropertyController* owner, int layerType)
    : link_(owner ? owner->GetLink() : nullptr), layerType_(layerType)
{
    if (owner && owner->GetOwnerElement()) {
        ownerBegin_ = owner->GetOwnerElement()->GetBeginTime();
        ownerEnd_ = owner->GetOwnerElement()->GetEndTime();
    }
}

void CPropertyLayer::SortProperties()
{
    std::stable_sort(properties_.begin(), properties_.end(),
                     [](const LayerPropertyPtr& a, const LayerPropertyPtr& b) { return CompareBeginTime(*a, *b); });
}

void CPropertyLayer::AddProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return;
    properties_.push_back(property);
    property->SetLayer(shared_from_this());
    SortProperties();
    property->UpdateDockFlags();
    RebuildFreeRanges();
}

bool CPropertyLayer::RemoveProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return false;
    auto it = std::find_if(properties_.begin(), properties_.end(), [&](const LayerPropertyPtr& p) {
        return p == property && p->GetId() == property->GetId();
    });
    if (it == properties_.end())
        return false;
    CPropertyController* owner = GetOwner();
    if (owner && property->GetPropertyType() == PropertyTypeId::ClipSpeed && !property->isDropPreview) {
        // Taking the speed away gives the element back its unsped length.
        const double speed = owner->GetClipSpeed();
        CTElement* element = owner->GetOwnerElement();
        if (element && !TimesEqual(speed, 1.0))
            element->ApplySpeedChange(speed, 1.0, true);
    }
    properties_.erase(std::find(properties_.begin(), properties_.end(), property));
    RebuildFreeRanges();
    return true;
}

void CPropertyLayer::CopyPropertiesFrom(const std::vector<LayerPropertyPtr>& properties)
{
    CPropertyController* owner = GetOwner();
    for (const LayerPropertyPtr& source : properties) {
        if (!source)
            continue;
        const int type = source->GetPropertyType();
        const PropertyPtr made = type == PropertyTypeId::ClipSpeed
            ? CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1)
            : CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(type));
        auto copy = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!copy)
            continue;
        copy->CopyFrom(*source);
        AddProperty(copy);
    }
}

LayerPropertyPtr CPropertyLayer::GetNeighbour(const CLayerProperty* property, bool previous) const
{
    for (size_t i = 0; i < properties_.size(); ++i) {
        if (properties_[i].get() != property)
            continue;
        if (previous)
            return i > 0 ? properties_[i - 1] : nullptr;
        return i + 1 < properties_.size() ? properties_[i + 1] : nullptr;
    }
    return nullptr;
}

void CPropertyLayer::FreeRangeAt(double t, double* begin, double* end) const
{
    *begin = 0;
    *end = 0;
    for (const auto& [b, e] : freeRanges_) {
        if (!IsStrictlyBefore(t, b) && !IsStrictlyAfter(t, e)) {
            *begin = b;
            *end = e;
            return;
        }
    }
}

void CPropertyLayer::RebuildFreeRanges()
{
    freeRanges_.clear();
    double cursor = ownerBegin_;
    for (const LayerPropertyPtr& p : properties_) {
        if (p->isDropPreview)
            continue;
        if (IsStrictlyAfter(p->GetBeginTime(), cursor))
            freeRanges_.emplace_back(cursor, std::min(p->GetBeginTime(), ownerEnd_));
        cursor = std::max(cursor, p->GetEndTime());
    }
    if (IsStrictlyAfter(ownerEnd_, cursor))
        freeRanges_.emplace_back(cursor, ownerEnd_);
    // Ranges cut off by the owner's end are no room at all.
    freeRanges_.erase(std::remove_if(freeRanges_.begin(), freeRanges_.end(),
                                     [](const auto& r) { return !IsStrictlyAfter(r.second, r.first); }),
                      freeRanges_.end());
}

void CPropertyLayer::WriteJson(Json::Value& object) const
{
    object["layertype"] = layerType_;
    object["propertycount"] = int(properties_.size());
    Json::Value list(Json::arrayValue);
    for (const LayerPropertyPtr& p : properties_) {
        Json::Value entry(Json::objectValue);
        p->WriteJson(entry);
        list.append(entry);
    }
    object["layerproperties"] = list;
}

void CPropertyLayer::readEntries(const Json::Value& object, int version)
{
    const Json::Value& list = object["layerproperties"];
    if (!list.isArray())
        return;
    CPropertyController* owner = GetOwner();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        PropertyPtr made;
        if (layerType_ == PropertyTypeId::ClipSpeed && version != 3)
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1);
        else
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(layerType_));
        auto property = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!property)
            continue;
        property->SetLayer(shared_from_this());
        if (version == 5)
            property->ReadJson(entry);
        else if (version == 4)
            property->ReadJsonV4(entry);
        else
            property->ReadJsonV3(entry);
        AddProperty(property);
    }
}

void CPropertyLayer::ReadJson(const Json::Value& object)
{
    readEntries(object, 5);
}

void CPropertyLayer::ReadJsonV4(const Json::Value& object)
{
    readEntries(object, 4);
}

void CPropertyLayer::ReadJsonV3(const Json::Value& object)
{
    readEntries(object, 3);
}
