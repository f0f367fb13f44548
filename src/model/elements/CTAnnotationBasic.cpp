/*
 * Builds an annotation element from a library item and carries its state through defaults, project
 * files and cloning. The constructor takes picture, name, type and style from the item, and the
 * readers or Clone may then replace some of these values. The annotation's own settings sit in the
 * controller's annotation property, which is tested for null before each use. Each reader runs the
 * base reader first and ends by fitting the mosaic to the element's times, which must be known by
 * then.
 */
#include "model/elements/CTAnnotationBasic.h"
#include "model/ProjectFileKeys.h"

#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CPortionMosaicProperty.h"
#include "model/TimeCompare.h"

#include <json/value.h>
#include <limits>

namespace K = ProjectFileKeys;

namespace {
// An unsigned file integer, 0 when it is missing or not one.
std::uint32_t unsignedOf(const Json::Value& object, const char* key)
{
    // The const lookup adds nothing to the object and yields a null value for a missing key. Null,
    // text and negative numbers all fail isUInt, so -1 reads as 0. Callers make sure that object
    // is a JSON object first.
    const Json::Value& v = object[key];
    if (v.isUInt())
        return v.asUInt();
    return 0;
}
} // namespace

std::shared_ptr<CTAnnotationBasic> CTAnnotationBasic::Create(const std::shared_ptr<CTContainer>& parent,
                                                             const std::shared_ptr<CTDocument>& document,
                                                             AnnotationItemPtr item)
{
    // The constructor dereferences the item without a test, so a null one has to be stopped here.
    if (!item)
        return nullptr;
    return std::make_shared<CTAnnotationBasic>(Private{}, parent, document, std::move(item));
}

CTAnnotationBasic::CTAnnotationBasic(Private, const std::shared_ptr<CTContainer>& parent,
                                     const std::shared_ptr<CTDocument>& document, AnnotationItemPtr item)
    : CTLibraryItemElement(parent, document), item_(std::move(item))
{
    SetTypeCode(ElementTypeCode::Annotation);
    SetController(std::make_unique<CPropertyController>(this));
    // The parameter was moved into item_ and may be empty now, so the body reads item_ only.
    thumbnail_ = item_->picture;
    displayName_ = item_->name;
    annotationType = item_->annotationType;
    annotationStyle = item_->annotationStyle;
    // The lambda holds its own copy of the name and no pointer to the element. It stays valid
    // apart from the element's lifetime, but a later rename does not reach it.
    if (const auto& a = GetController()->GetAnnotationProperty())
        a->nameSource = [name = displayName_] { return name; };
}

QString CTAnnotationBasic::GetTypeDisplayName() const
{
    // Longer text is cut to 511 UTF-16 code units.
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_ANNOTATION"), QStringLiteral("BLUR"))
        .left(511);
}

void CTAnnotationBasic::ApplyDefaultDuration()
{
    SetBeginTime(0);
    // Since the element begins at 0, the default length is also its end time.
    SetEndTime(DefaultElementLength(&CTimingOptions::annotationDuration, 5.0, GetFrameRate()));
    sourceBegin_ = sourceEnd_ = 0;
}

void CTAnnotationBasic::GetLayerSize(int& width, int& height) const
{
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    // A quarter of the canvas each way, with the fraction dropped: 1920 x 1080 gives 480 x 270,
    // and a width of 1366 gives 341.
    width = int(canvas.width * 0.25);
    height = int(canvas.height * 0.25);
}

void CTAnnotationBasic::WriteJson(Json::Value& object, bool flag) const
{
    CTElement::WriteJson(object, flag);
    object[K::kAnnotationType] = annotationType;
    object[K::kAnnotationStyle] = annotationStyle;
    if (const auto& a = GetController()->GetAnnotationProperty())
        a->WriteJson(object);
}

void CTAnnotationBasic::fitMosaicToElement()
{
    const auto& a = GetController()->GetAnnotationProperty();
    // The emptiness test protects front() below, which is undefined on an empty list.
    if (!a || !a->GetMosaicLayer() || a->GetMosaicLayer()->GetProperties().empty())
        return;
    // Only the first property is changed; it takes the element's own span, so an element from 2 to
    // 7 gives it the times 2 and 7.
    a->GetMosaicLayer()->GetProperties().front()->SetTimes(begin_, end_);
}

void CTAnnotationBasic::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    // The lookups by key below need an object; for anything else the item's type and style stay.
    if (!object.isObject())
        return;
    annotationStyle = unsignedOf(object, K::kAnnotationStyle);
    annotationType = unsignedOf(object, K::kAnnotationType);
    CPropertyController* c = GetController();
    c->blendMode = object[K::kBlendMode].isInt() ? object[K::kBlendMode].asInt() : 0;
    if (const auto& a = c->GetAnnotationProperty())
        a->ReadJson(object);
    fitMosaicToElement();
}

void CTAnnotationBasic::ReadJsonV4(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    if (!object.isObject())
        return;
    // This generation's reader leaves annotationType and annotationStyle alone, so they keep the
    // values taken from the library item.
    CPropertyController* c = GetController();
    c->blendMode = object[K::kBlendMode].isInt() ? object[K::kBlendMode].asInt() : 0;
    if (const auto& a = c->GetAnnotationProperty())
        a->ReadJsonV4(object);
    fitMosaicToElement();
}

void CTAnnotationBasic::ReadJsonV3(const Json::Value& object)
{
    CTElement::ReadJsonV3(object);
    fitMosaicToElement();
}

ElementPtr CTAnnotationBasic::Clone() const
{
    // The copy is built from the same library item and starts with that item's values.
    auto copy = Create(GetParent(), GetDocument(), item_);
    if (!copy)
        return nullptr;
    copy->SetName(GetName());
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    // Type and style may have come from a project file and differ from the item's, so they are
    // copied over what the constructor set.
    copy->annotationType = annotationType;
    copy->annotationStyle = annotationStyle;
    const auto& mine = GetController()->GetAnnotationProperty();
    const auto& theirs = copy->GetController()->GetAnnotationProperty();
    if (mine && theirs)
        theirs->CopyFrom(*mine);
    return copy;
}
