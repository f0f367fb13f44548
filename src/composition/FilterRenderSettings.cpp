#include "composition/FilterRenderSettings.h"

#include "model/properties/CColorLUTProperty.h"
#include "model/properties/CFilterSettings.h"
#include "pimage/AdjustmentLayerKinds.h"

#include <cmath>

namespace {

// One filter type: its render kind and, for the kinds that are a list of
// numbers, the field each project key fills.
struct FilterKindMap {
    int typeId;
    int kind;
    std::vector<std::pair<const char*, const char*>> fields; // project key, field key
};

const std::vector<FilterKindMap>& kindMaps()
{
    static const std::vector<FilterKindMap> table = {
        {4, 9, {{"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}, {"brightness", "Brightness"}}},
        {5, 1, {{"brightness", "Brightness"}, {"contrast", "Contrast"}}},
        {6, 12, {{"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}}},
        {7, 23, {}},
        {9, 2, {{"radius", "Radius"}, {"angle", "Angle"}, {"blurtype", "BlurType"}}},
        {11, 20, {}},
        {12, 16, {{"strength", "Strength"}, {"radius", "Radius"}, {"threshold", "Threshold"}, {"detail", "Detail"}}},
        {13, 18, {{"hue", "Hue"}, {"saturation", "Saturation"}, {"lightness", "Lightness"}, {"vibrance", "Vibrance"}}},
        {14, 15, {{"strength", "Strength"}, {"distance", "Distance"}, {"shape", "Shape"}}},
        {15, 24, {{"temperatureoffset", "TemperatureOffset"}, {"tintoffset", "TintOffset"}}},
        {16, 29, {{"height", "Height"}}},
        {17, 30, {{"number", "Number"}}},
        {18, 31, {{"number", "Number"}}},
        {19, 32, {{"width", "Width"}, {"height", "Height"}, {"degree", "Degree"}}},
        {20, 33, {{"elevation", "Elevation"}, {"azimuth", "Azimuth"}, {"weight", "Weight"}}},
        {21, 34, {{"hue", "Hue"}}},
        {22, 35, {{"width", "Width"}, {"height", "Height"}}},
        {23, 36, {{"axis", "Axis"}, {"horizontal", "Horizontal"}}},
        {24, 37, {{"degree", "Degree"}}},
        {25, 38, {{"vertical", "Vertical"}}},
        {26, 40, {}},
        {27, 41,
         {{"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}, {"tolerance", "Tolerance"}, {"softness", "Softness"},
          {"invert", "Invert"}}},
        {28, 39, {{"left", "Left"}, {"top", "Top"}, {"width", "Width"}, {"height", "Height"}, {"degree", "Degree"}}},
        {29, 42, {{"degree", "Degree"}, {"frequency", "Frequency"}}},
        {30, 43, {{"width", "Width"}, {"frequency", "Frequency"}}},
        {31, 44, {{"radius", "Radius"}, {"angle", "Angle"}, {"blurtype", "BlurType"}}},
        {32, 45, {{"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}, {"similarity", "Similarity"}, {"invert", "Invert"}}},
    };
    return table;
}

const FilterKindMap* findMap(int typeId)
{
    for (const FilterKindMap& m : kindMaps())
        if (m.typeId == typeId)
            return &m;
    return nullptr;
}

// A stored value as a number; a damaged real (NaN, infinite) reads as 0 so
// that no effect is handed a value it cannot draw.
double numberOf(const CFilterSettings& s, int index)
{
    const FilterParamValue& v = s.ValueAt(index);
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
    out->FilePath = QString::fromUtf8(s.GetString("lutfile"));
    const auto* lut = dynamic_cast<const CColorLUTSettings*>(&s);
    if (!lut)
        return out;
    const auto& table = lut->GetTable();
    out->Title = table->title;
    const std::uint64_t n = table->size[0];
    // A table the render kind cannot build draws as no table rather than
    // reading past the values.
    if (n && table->size[1] == n && table->size[2] == n && table->data.size() >= 3 * n * n * n) {
        out->Data = table->data;
        out->Extents00 = int(table->size[0]);
        out->Extents01 = int(table->size[1]);
        out->Extents02 = int(table->size[2]);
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
    const FilterKindMap* m = findMap(typeId);
    return m ? m->kind : 0;
}

pimage::CAdjustmentLayerSettingsPtr FilterRenderSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const auto* stored = dynamic_cast<const CFilterSettings*>(settings.get());
    if (!stored)
        return settings;
    const FilterKindMap* m = findMap(stored->GetTypeId());
    if (!m)
        return settings;
    if (m->kind == 40)
        return lutSettings(*stored);
    pimage::CAdjustmentLayerSettingsPtr out = pimage::CreateAdjustmentLayerSettings(m->kind);
    if (!out)
        return settings;
    if (auto* look = dynamic_cast<pimage::CAdjustmentLayerPhotoEffectSettings*>(out.get())) {
        const int i = stored->IndexOf("filterindex");
        look->EffectIndex = i >= 0 ? int(stored->ValueAt(i).u) : 0;
        return out;
    }
    if (auto* light = dynamic_cast<pimage::CAdjustmentLayerLCESettings*>(out.get())) {
        const int b = stored->IndexOf("brightening"), d = stored->IndexOf("darkening");
        if (b >= 0)
            light->Brightening = float(numberOf(*stored, b));
        if (d >= 0)
            light->Darkening = float(numberOf(*stored, d));
        return out;
    }
    auto* fields = dynamic_cast<pimage::CAdjustmentLayerFieldSettings*>(out.get());
    if (!fields)
        return out;
    for (const auto& [key, field] : m->fields) {
        const int i = stored->IndexOf(key);
        if (i >= 0)
            fields->Set(QString::fromLatin1(field), numberOf(*stored, i));
    }
    return out;
}
