/*
 * Translates the values a project filter stores into a new settings object that the effect code
 * can draw with. The filter's type is looked up in the filterkinds table to find its render-layer
 * kind. The colour table, the photo effect and the brightening and darkening pair are copied by
 * code of their own, and kinds with general fields are filled from the table's parameter list.
 * Input that is not a stored filter, or whose type has no kind, comes back as the same object.
 */
#include "composition/FilterRenderSettings.h"

#include "core/FilterKinds.h"
#include "model/properties/CColorLUTProperty.h"
#include "model/properties/CFilterSettings.h"
#include "pimage/AdjustmentLayerKinds.h"

#include <cmath>

namespace {

namespace FK = filterkinds;

// A stored value as a number; a damaged real (NaN, infinite) reads as 0 so
// that no effect is handed a value it cannot draw.
double numberOf(const CFilterSettings& s, int index)
{
    // The index must come from a successful IndexOf, since it is used here unchecked.
    const FilterParamValue& v = s.ValueAt(index);
    // The definition, not the value, tells which member holds the number; a string has none and
    // reads as 0.
    switch (s.Definitions()[size_t(index)].type) {
    case FilterParamType::Int:
    case FilterParamType::Bool: return double(v.i);
    case FilterParamType::UInt: return double(v.u);
    case FilterParamType::Real: return std::isfinite(v.f) ? double(v.f) : 0.0;
    case FilterParamType::String: break;
    }
    return 0.0;
}

pimage::CAdjustmentLayerSettingsPtr lutSettings(const CFilterSettings& s)
{
    auto out = std::make_shared<pimage::CAdjustmentLayerColorLUTSettings>();
    out->FilePath = QString::fromUtf8(s.GetString(FK::kColorLUT.ParamOf("lutfile").key));
    // Settings that carry no table still give a result, with the file path alone.
    const auto* lut = dynamic_cast<const CColorLUTSettings*>(&s);
    if (!lut)
        return out;
    const auto& table = lut->GetTable();
    out->Title = table->title;
    // The table has to be a cube with three values per point: 33 points a side need at least 3 *
    // 33 * 33 * 33 = 107811 values. In 64 bits the product for 2000 a side, 24 billion, does not
    // wrap.
    const std::uint64_t n = table->size[0];
    // A table the render kind cannot build draws as no table rather than
    // reading past the values.
    if (n && table->size[1] == n && table->size[2] == n && table->data.size() >= 3 * n * n * n) {
        out->Data = table->data;
        out->Extents00 = int(table->size[0]);
        out->Extents01 = int(table->size[1]);
        out->Extents02 = int(table->size[2]);
        // Values and extents are dropped together, so that no extents remain without their values.
        if (!out->HasUsableTable()) {
            out->Data.clear();
            out->Extents00 = out->Extents01 = out->Extents02 = 0;
        }
    }
    return out;
}

} // namespace

int AdjustmentKindOfFilterType(int typeId)
{
    const FK::Kind* k = FK::ByModelKind(typeId);
    return k ? k->layerKind : 0;
}

pimage::CAdjustmentLayerSettingsPtr FilterRenderSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const auto* stored = dynamic_cast<const CFilterSettings*>(settings.get());
    if (!stored)
        return settings;
    const FK::Kind* kind = FK::ByModelKind(stored->GetTypeId());
    if (!kind)
        return settings;
    // Compared by address, so ByModelKind has to point at the kind object itself. This comes
    // before the general copy because a table cannot pass through fields that hold single numbers.
    if (kind == &FK::kColorLUT)
        return lutSettings(*stored);
    pimage::CAdjustmentLayerSettingsPtr out = pimage::CreateAdjustmentLayerSettings(kind->layerKind);
    if (!out)
        return settings;
    if (auto* look = dynamic_cast<pimage::CAdjustmentLayerPhotoEffectSettings*>(out.get())) {
        const int i = stored->IndexOf(FK::kPhotoEffect.ParamOf("filterindex").key);
        look->EffectIndex = i >= 0 ? int(stored->ValueAt(i).u) : 0;
        return out;
    }
    if (auto* light = dynamic_cast<pimage::CAdjustmentLayerLCESettings*>(out.get())) {
        const int b = stored->IndexOf(FK::kTonvari.ParamOf("brightening").key);
        const int d = stored->IndexOf(FK::kTonvari.ParamOf("darkening").key);
        // A key missing from the stored settings leaves the new object's starting value in place.
        if (b >= 0)
            light->Brightening = float(numberOf(*stored, b));
        if (d >= 0)
            light->Darkening = float(numberOf(*stored, d));
        return out;
    }
    auto* fields = dynamic_cast<pimage::CAdjustmentLayerFieldSettings*>(out.get());
    if (!fields)
        return out;
    // The render layer's fields go by the project's keys too.
    for (const FK::Param& p : kind->params) {
        const int i = stored->IndexOf(p.key);
        if (i >= 0)
            fields->Set(QString::fromLatin1(p.key), numberOf(*stored, i));
    }
    return out;
}
