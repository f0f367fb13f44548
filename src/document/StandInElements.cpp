/*
 * Carries a timeline element through load, clone, draw and save together with the parts of its
 * project-file entry that are not interpreted here. Reading stores raw members in kept_, then lets
 * the base class and the controller read the same entry; writing runs in the same order. How much
 * is stored depends on the reader: ReadJson keeps the whole object, the V4 and V3 readers only the
 * integer ids.
 */
#include "document/StandInElements.h"

#include "model/controllers/CPropertyController.h"

namespace {
// Only a current-generation entry is kept whole: older generations name
// and count things differently, and writing their keys into a current
// file would be read back wrongly.
void keepEntry(Json::Value& kept, const Json::Value& object)
{
    kept = object.isObject() ? object : Json::Value(Json::objectValue);
}

// The keys an older-generation entry shares with the current one.
Json::Value keepCommonKeys(const Json::Value& object)
{
    Json::Value kept(Json::objectValue);
    for (const char* key : {"id", "ID"})
        if (object.isObject() && object[key].isInt())
            kept[key] = object[key];
    return kept;
}

void writeKept(const Json::Value& kept, Json::Value& object)
{
    // kept_ is null until an entry is read or a value is set; such an element adds no members
    // here.
    if (!kept.isObject())
        return;
    for (const std::string& key : kept.getMemberNames())
        object[key] = kept[key];
}
} // namespace

CTStandInElement::CTStandInElement(const std::shared_ptr<CTContainer>& parent,
                                   const std::shared_ptr<CTDocument>& document, int typeCode)
    : CTElement(parent, document)
{
    SetTypeCode(typeCode);
    SetController(std::make_unique<CPropertyController>(this));
}

ElementPtr CTStandInElement::Clone() const
{
    // The constructor gives the copy a controller bound to itself, so the settings are copied into
    // it and the controller is not shared.
    auto copy = std::make_shared<CTStandInElement>(GetParent(), GetDocument(), typeCode_);
    copy->begin_ = begin_;
    copy->end_ = end_;
    copy->name_ = name_;
    copy->kept_ = kept_;
    copy->GetController()->CopyFrom(*GetController());
    return copy;
}

void CTStandInElement::WriteJson(Json::Value& object, bool flag) const
{
    // The kept members go first so that the base class and the controller overwrite them with
    // current values. In the reverse order, an edited element would be saved with the values it
    // was loaded with.
    writeKept(kept_, object);
    CTElement::WriteJson(object, flag);
    GetController()->WriteJson(object);
}

void CTStandInElement::ReadJson(const Json::Value& object)
{
    keepEntry(kept_, object);
    CTElement::ReadJson(object);
    GetController()->ReadJson(object);
}

void CTStandInElement::ReadJsonV4(const Json::Value& object)
{
    kept_ = keepCommonKeys(object);
    CTElement::ReadJsonV4(object);
    GetController()->ReadJsonLegacy(object);
}

void CTStandInElement::ReadJsonV3(const Json::Value& object)
{
    kept_ = keepCommonKeys(object);
    CTElement::ReadJsonV3(object);
    GetController()->ReadJsonV3(object);
}

void CTStandInElement::Draw(QPainter& dc, QPoint origin)
{
    DrawBody(dc, origin);
    DrawSelectionFrame(dc, origin);
}
