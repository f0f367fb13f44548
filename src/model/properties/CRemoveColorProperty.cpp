/*
 * Holds a filter's colour, tolerance, softness and invert flag in a settings object, handing them
 * out as plain values and storing changes by replacing that object. Construction and copying from
 * the same kind both write through SetValues.
 */
#include "model/properties/CRemoveColorProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/properties/CFilterSettings.h"
#include "model/TimelineSkin.h"

namespace K = ProjectFileKeys;

CRemoveColorProperty::CRemoveColorProperty(CPropertyController* owner)
    : CFilterPropertyKind(owner, *FindFilterKind(PropertyTypeId::RemoveColor))
{
    const std::uint32_t colour = TimelineSkin::Of(GetOwnerElement()).removeColorDefault;
    Values v;
    // Red sits in the lowest byte: 0xFF8040 gives red 64, green 128 and blue 255.
    v.red = int(colour & 0xFF);
    v.green = int((colour >> 8) & 0xFF);
    v.blue = int((colour >> 16) & 0xFF);
    v.tolerance = 10;
    v.softness = 5;
    SetValues(v, 1);
}

CRemoveColorProperty::Values CRemoveColorProperty::GetValues() const
{
    Values v;
    // Without settings the caller gets the defaults of Values.
    if (const CFilterSettings* s = KindSettings()) {
        v.red = s->GetInt(K::kRed);
        v.green = s->GetInt(K::kGreen);
        v.blue = s->GetInt(K::kBlue);
        v.tolerance = s->GetInt(K::kTolerance);
        v.softness = s->GetInt(K::kSoftness);
        v.invert = s->GetBool(K::kInvert) ? 1 : 0;
    }
    return v;
}

void CRemoveColorProperty::SetValues(const Values& v, bool commit)
{
    // Without settings to start from, the call does nothing.
    const CFilterSettings* current = KindSettings();
    if (!current)
        return;
    // A new object: the live one may be shared with a command.
    auto s = std::make_shared<CFilterSettings>(*current);
    s->SetInt(K::kRed, v.red);
    s->SetInt(K::kGreen, v.green);
    s->SetInt(K::kBlue, v.blue);
    s->SetInt(K::kTolerance, v.tolerance);
    s->SetInt(K::kSoftness, v.softness);
    s->SetBool(K::kInvert, v.invert != 0);
    SetAdjustmentSettings(s, commit ? 1 : 0);
}

void CRemoveColorProperty::CopyFrom(const CPropertyBase& other)
{
    CLayerProperty::CopyFrom(other);
    // From another kind, only the committed state is renewed, as a clone so that it does not share
    // an object with the live settings.
    if (auto* o = dynamic_cast<const CRemoveColorProperty*>(&other))
        SetValues(o->GetValues(), true);
    else
        committedSettings = settings ? settings->Clone() : nullptr;
}
