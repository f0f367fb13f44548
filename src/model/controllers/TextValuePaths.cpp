// The text element's value paths: how an edit of its text at a time goes
// into the element's own text property, its animations, or both.
#include "model/controllers/CPropertyController.h"

#include "model/TimeCompare.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/TextAnimationEdits.h"

// The element's own property takes the value first, then the animations get the same value. A null
// value or an element without a text property leaves both unchanged.
void CPropertyController::SetTextProperty(const CTextProperty* value)
{
    if (!textProperty_ || !value)
        return;
    textProperty_->CopyFrom(*value);
    if (isAnimated())
        TextAnimationEdits::UpdateTextAnimations(*animationController_, *value);
}

void CPropertyController::SetTextStyle(const CTextProperty* value)
{
    if (!textProperty_ || !value)
        return;
    textProperty_->CopyFrom(*value);
    if (isAnimated())
        TextAnimationEdits::UpdateTextStyle(*animationController_, *value);
}

// Hands the own property's style data to the animations. Without a style or without animations
// nothing happens.
void CPropertyController::SyncTextAnimations()
{
    if (textProperty_ && textProperty_->GetStyle() && isAnimated())
        TextAnimationEdits::SyncTextStyleData(*animationController_, *textProperty_->GetStyle());
}

void CPropertyController::StoreTextPropertyAt(double t, const CTextProperty* value)
{
    if (!textProperty_ || !value)
        return;
    if (!isAnimated()) {
        SetTextProperty(value);
        return;
    }
    // The own property takes the value only for a time before the first animation; the animations
    // store it in either case.
    if (animationController_->IsBeforeFirst(t))
        textProperty_->CopyFrom(*value);
    TextAnimationEdits::StoreTextValueAt(*animationController_, t, *value);
}

void CPropertyController::ApplyTextImagePropertyAt(double t, const CImageProperty* value,
                                                   std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added)
{
    if (!textProperty_ || !value)
        return;
    if (!isAnimated()) {
        textProperty_->ApplyTransform(value);
        return;
    }
    // The text at t with the value applied; inside an animation it splits
    // there first.
    auto atT = std::make_shared<CTextProperty>(this);
    // Works on a copy, so the transform does not touch the object that GetTextPropertyAt returned.
    // If that is null, the transform lands on a freshly built property.
    if (std::shared_ptr<CTextProperty> current = GetTextPropertyAt(t))
        atT->CopyFrom(*current);
    atT->ApplyTransform(value);
    if (TextAnimationEdits::SplitTextAt(*animationController_, t, removed, added, *atT))
        return;
    // front() relies on isAnimated() meaning that there is at least one animation.
    const std::vector<AnimationPtr>& list = animationController_->GetAnimations();
    // After the first animation's begin only the animations change. At or before it the own
    // property is transformed too, and its whole state is what gets stored.
    if (IsStrictlyAfter(t, list.front()->GetBeginTime())) {
        TextAnimationEdits::StoreTextValueAt(*animationController_, t, *atT);
    } else {
        textProperty_->ApplyTransform(value);
        TextAnimationEdits::StoreTextValueAt(*animationController_, t, *textProperty_);
    }
}

// Returns true only when this call split an animation; a plain store or an element without
// animations gives false.
bool CPropertyController::SetTextPropertyAt(double t, const CTextProperty* value,
                                            const AnimationSplitRecorder& recordSplit)
{
    if (!textProperty_ || !value)
        return false;
    if (!isAnimated()) {
        textProperty_->CopyFrom(*value);
        return false;
    }
    if (animationController_->IsBeforeFirst(t)) {
        textProperty_->CopyFrom(*value);
        TextAnimationEdits::StoreTextPropertyAt(*animationController_, t, *value);
        return false;
    }
    // From here on the own property is not overwritten as a whole, unlike in the two branches
    // above.
    ApplyTextStyleKeepingSize(*value);
    // Once splitRecorded is set, no further split is tried and the value is just stored at t.
    if (!splitRecorded) {
        std::vector<PropertyPtr> removed, added;
        splitRecorded = TextAnimationEdits::SplitTextAt(*animationController_, t, removed, added, *value);
        if (splitRecorded) {
            // The recorder is optional; without one the removed and added lists end with this
            // block.
            if (recordSplit)
                recordSplit(*this, std::move(removed), std::move(added));
            return true;
        }
    }
    TextAnimationEdits::StoreTextPropertyAt(*animationController_, t, *value);
    return false;
}

// Null drops the preview. A later value reuses the preview object if there is one, so holders of
// that pointer see the new content.
void CPropertyController::SetPreviewTextProperty(const CTextProperty* value)
{
    if (!textProperty_)
        return;
    if (!value) {
        previewTextProperty_.reset();
        return;
    }
    if (!previewTextProperty_)
        previewTextProperty_ = std::make_shared<CTextProperty>(this);
    previewTextProperty_->CopyFrom(*value);
}
