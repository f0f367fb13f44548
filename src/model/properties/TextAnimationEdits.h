#pragma once

#include "model/properties/CPropertyBase.h"

#include <vector>

class CAnimationPropertyController;
class CTextProperty;
class CTextStyleData;

// What the animations of a text element do when its text changes: the
// text counterparts of the animation controller's image value paths.
namespace TextAnimationEdits {
// Where t stands, as for image values: at or before the first begin the
// first start state takes the value, at or after the last end the last end
// state, in a gap the states on both sides; strictly inside, nothing.
void StoreTextValueAt(CAnimationPropertyController& animations, double t, const CTextProperty& value);
// Every text animation takes the text property (its own animated block kept).
void UpdateTextAnimations(CAnimationPropertyController& animations, const CTextProperty& value);
void StoreTextPropertyAt(CAnimationPropertyController& animations, double t, const CTextProperty& value);
// Every text animation takes the style, each state keeping its size.
void SyncTextStyleData(CAnimationPropertyController& animations, const CTextStyleData& style);
// The first animation's start takes the value; every text animation its style.
void UpdateTextStyle(CAnimationPropertyController& animations, const CTextProperty& value);
// Splits the animation strictly holding t into two meeting at t, both
// carrying the text value there; 0 when t lies in no animation.
int SplitTextAt(CAnimationPropertyController& animations, double t, std::vector<PropertyPtr>& removed,
                std::vector<PropertyPtr>& added, const CTextProperty& value);
} // namespace TextAnimationEdits
