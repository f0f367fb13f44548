/*
 * Keeps an element's placed behaviour apart from the preview of one being dragged over it.
 * PreviewDrop builds the pending behaviour without changing the placed one, and ApplyAt and Draw
 * prefer the pending one while it exists. AddBehaviorData, CopyFrom and the JSON readers change
 * only the placed behaviour, and WriteJson saves only that one.
 */
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/ProjectFileKeys.h"

#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CTextProperty.h"

#include <json/value.h>

namespace K = ProjectFileKeys;

PropertyPtr CBehaviorPropertyController::ApplyAt(const PropertyPtr& property, double t) const
{
    const BehaviorPropertyPtr& behavior = pending_ ? pending_ : placed_;
    if (auto text = std::dynamic_pointer_cast<CTextProperty>(property)) {
        // A text moves through its transform; the text given stays as it is.
        if (!behavior || !text->GetTransform())
            return property;
        auto moved = std::make_shared<CTextProperty>(text->GetOwner());
        moved->CopyFrom(*text);
        moved->GetTransform()->CopyFrom(*behavior->ApplyAt(text->GetTransform(), t));
        // Runs after the transform has been replaced, so that it works from the moved values.
        moved->SyncStyleTransform();
        return moved;
    }
    auto image = std::dynamic_pointer_cast<CImageProperty>(property);
    if (!behavior || !image)
        return property;
    return behavior->ApplyAt(image, t);
}

bool CBehaviorPropertyController::PreviewDrop(std::int32_t presetId, const TRect& bar)
{
    auto preview = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(owner_, PropertyTypeId::Behavior, presetId));
    // A failed creation also drops the earlier preview, so that it does not go on being drawn.
    if (!preview) {
        pending_.reset();
        return false;
    }
    if (CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr)
        preview->SetTimes(element->GetBeginTime(), element->GetEndTime());
    preview->previewFlag = 1;
    // Compared before the placed groups are filled in below; afterwards the preview would hold
    // groups that the preset did not bring.
    const bool same = placed_ && preview->HasSameBehaviors(placed_.get());
    if (placed_)
        preview->AddMissingBehaviors(placed_.get());
    // The segments are updated once the groups are complete and the times are set, and the layout
    // follows them.
    preview->UpdateSegments();
    preview->Layout(bar);
    pending_ = std::move(preview);
    return !same;
}

void CBehaviorPropertyController::AddBehaviorData(const CBehaviorProperty& added)
{
    // With nothing placed, a behaviour of the same preset is created to receive the groups; if
    // that fails, nothing changes.
    if (!placed_) {
        placed_ = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(owner_, PropertyTypeId::Behavior, added.GetPresetId()));
        if (!placed_)
            return;
    }
    placed_->MergeBehaviors(&added);
}

void CBehaviorPropertyController::CopyFrom(const CBehaviorPropertyController& other)
{
    if (placed_ || !other.placed_)
        return;
    auto copy = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(owner_, PropertyTypeId::Behavior, other.placed_->GetPresetId()));
    if (!copy)
        return;
    copy->CopyFrom(*other.placed_);
    placed_ = std::move(copy);
}

void CBehaviorPropertyController::WriteJson(Json::Value& object) const
{
    // The key is written as null rather than left out; readFrom takes a null as no behaviour.
    if (!placed_) {
        object[K::kBehaviors] = Json::Value(Json::nullValue);
        return;
    }
    Json::Value value(Json::objectValue);
    placed_->WriteJson(value);
    object[K::kBehaviors] = value;
}

void CBehaviorPropertyController::readFrom(const Json::Value& value)
{
    // Cleared first, so reading replaces the old behaviour even when the value is null or holds
    // nothing usable.
    placed_.reset();
    if (!value.isObject())
        return;
    auto behavior = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(owner_, PropertyTypeId::Behavior, -1));
    if (!behavior)
        return;
    behavior->ReadJson(value);
    // Presets the library no longer has leave nothing to place.
    if (behavior->HasAnyBehavior())
        placed_ = std::move(behavior);
}

void CBehaviorPropertyController::ReadJson(const Json::Value& object)
{
    // On a const Json::Value a missing key reads as null, so an object without it leaves no placed
    // behaviour.
    readFrom(object[K::kBehaviors]);
}

void CBehaviorPropertyController::ReadJsonV4(const Json::Value& object)
{
    readFrom(object[K::kBehaviorsV4]);
}

void CBehaviorPropertyController::Layout(const TRect& body)
{
    // Both are laid out, so the placed bar already has its position when the preview goes away.
    if (pending_)
        pending_->Layout(body);
    if (placed_)
        placed_->Layout(body);
}

bool CBehaviorPropertyController::Draw(QPainter& dc, QPoint origin)
{
    const BehaviorPropertyPtr& behavior = pending_ ? pending_ : placed_;
    return behavior && behavior->Draw(dc, origin);
}
