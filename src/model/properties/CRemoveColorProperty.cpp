#include "model/properties/CRemoveColorProperty.h"

#include "model/properties/CFilterSettings.h"
#include "model/TimelineSkin.h"

CRemoveColorProperty::CRemoveColorProperty(CPropertyController* owner)
    : CFilterPropertyKind(owner, *FindFilterKind(PropertyTypeId::RemoveColor))
{
    const std::uint32_t colour = TimelineSkin::Of(GetOwnerElement()).removeColorDefault;
    Values v;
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
    if (const CFilterSettings* s = KindSettings()) {
        v.red = s->GetInt("red");
        v.green = s->GetInt("green");
        v.blue = s->GetInt("blue");
        v.tolerance = s->GetInt("tolerance");
        v.softness = s->GetInt("softness");
        v.invert = s->GetBool("invert") ? 1 : 0;
    }
    return v;
}

void CRemoveColorProperty::SetValues(const Values& v, bool commit)
{
    const CFilterSettings* current = KindSettings();
    if (!current)
        return;
    // A new object: the live one may be shared with a command.
    auto s = std::make_shared<CFilterSettings>(*current);
    s->SetInt("red", v.red);
    s->SetInt("green", v.green);
    s->SetInt("blue", v.blue);
    s->SetInt("tolerance", v.tolerance);
    s->SetInt("softness", v.softness);
    s->SetBool("invert", v.invert != 0);
    SetAdjustmentSettings(s, commit ? 1 : 0);
}

void CRemoveColorProperty::CopyFrom(const CPropertyBase& other)
{
    CLayerProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CRemoveColorProperty*>(&other))
        SetValues(o->GetValues(), true);
    else
        committedSettings = settings ? settings->Clone() : nullptr;
}
