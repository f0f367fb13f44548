/*
 * Writes a changed text value or style into the start and end states of an element's animations.
 * Time-based writes go to the states that border t, whatever the animation's type, while property
 * and style updates reach only the animations that pass forText's cast. The position tests take
 * the list as ordered by time, with the earliest animation in front.
 */
#include "model/properties/TextAnimationEdits.h"

#include "model/TimeCompare.h"
#include "model/properties/CTextAnimationProperty.h"

namespace TextAnimationEdits {

namespace {
template <typename Each>
void forText(CAnimationPropertyController& animations, Each each)
{
    for (const AnimationPtr& a : animations.GetAnimations())
        if (auto* text = dynamic_cast<CTextAnimationProperty*>(a.get()))
            each(*text);
}
} // namespace

void StoreTextValueAt(CAnimationPropertyController& animations, double t, const CTextProperty& value)
{
    const std::vector<AnimationPtr>& list = animations.GetAnimations();
    if (list.empty())
        return;
    auto start = [&](const AnimationPtr& a) { a->GetStartProperty()->CopyFrom(value); };
    auto end = [&](const AnimationPtr& a) { a->GetEndProperty()->CopyFrom(value); };
    if (!IsStrictlyAfter(t, list.front()->GetBeginTime())) {
        start(list.front());
        return;
    }
    if (!IsStrictlyBefore(t, list.back()->GetEndTime())) {
        end(list.back());
        return;
    }
    // With animations at 0-2 and 5-8, t = 3 writes the end of the first and the start of the
    // second. Both bounds are inclusive, so where two animations meet at t both sides take the
    // value; t = 1 matches no pair and changes nothing.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (!IsStrictlyBefore(t, list[i]->GetEndTime()) && !IsStrictlyAfter(t, list[i + 1]->GetBeginTime())) {
            end(list[i]);
            start(list[i + 1]);
            return;
        }
}

void UpdateTextAnimations(CAnimationPropertyController& animations, const CTextProperty& value)
{
    forText(animations, [&](CTextAnimationProperty& a) { a.ApplyTextProperty(value); });
}

void StoreTextPropertyAt(CAnimationPropertyController& animations, double t, const CTextProperty& value)
{
    StoreTextValueAt(animations, t, value);
    UpdateTextAnimations(animations, value);
}

void SyncTextStyleData(CAnimationPropertyController& animations, const CTextStyleData& style)
{
    forText(animations, [&](CTextAnimationProperty& a) { a.ApplyTextStyle(style); });
}

void UpdateTextStyle(CAnimationPropertyController& animations, const CTextProperty& value)
{
    const std::vector<AnimationPtr>& list = animations.GetAnimations();
    if (!list.empty())
        list.front()->GetStartProperty()->CopyFrom(value);
    // Without a style, only the first start state changes.
    if (value.GetStyle())
        SyncTextStyleData(animations, *value.GetStyle());
}

int SplitTextAt(CAnimationPropertyController& animations, double t, std::vector<PropertyPtr>& removed,
                std::vector<PropertyPtr>& added, const CTextProperty& value)
{
    // The caller's list may already hold entries, so the new parts are found from its old size:
    // with 3 there, they are at 3 and 4.
    const size_t before = added.size();
    if (!animations.SplitAt(t, removed, added, nullptr) || added.size() < before + 2)
        return 0;
    // The two parts meet at t with the text value there.
    auto first = std::dynamic_pointer_cast<CAnimationProperty>(added[before]);
    auto second = std::dynamic_pointer_cast<CAnimationProperty>(added[before + 1]);
    if (first && first->GetEndProperty())
        first->GetEndProperty()->CopyFrom(value);
    if (second && second->GetStartProperty())
        second->GetStartProperty()->CopyFrom(value);
    return 1;
}

} // namespace TextAnimationEdits
