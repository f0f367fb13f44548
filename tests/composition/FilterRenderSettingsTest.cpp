/*
 * Checks how a filter's stored settings, keyed by type id, turn into the settings object the
 * render layer draws with. Each case builds a stored object through one helper, sets values by
 * key, passes it to the mapping and reads the result back through the render layer's own class.
 * The first test walks a table of types whose result is read by field name; the second takes the
 * types that map to classes of their own, then damaged, null, already mapped and unknown input.
 */
#include "composition/FilterRenderSettings.h"

#include "model/properties/CFilterProperty.h"
#include "pimage/AdjustmentLayerKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives null for a type id that has no filter kind, which the table test asserts against before it
// uses the object.
std::shared_ptr<CFilterSettings> Stored(int typeId)
{
    const FilterKindInfo* kind = FindFilterKind(typeId);
    return kind ? std::make_shared<CFilterSettings>(typeId, &kind->params) : nullptr;
}

} // namespace

TEST(FilterRenderSettings, EachStoredTypeBecomesItsKindWithTheStoredValue)
{
    struct Case {
        int typeId;
        const char* key;
        double stored;
        int kind;
        const char* field;
    };
    // The stored type id and the render kind are separate numberings: type 4 becomes kind 9. Types
    // 29 and 30 have two rows each, so two of their fields are checked, each on a fresh object.
    const Case cases[] = {
        {4, "blue", 40, 9, "Blue"},          {5, "contrast", -20, 1, "Contrast"},
        {6, "green", 77, 12, "Green"},       {9, "blurtype", 1, 2, "BlurType"},
        {12, "detail", 33, 16, "Detail"},    {13, "vibrance", 12, 18, "Vibrance"},
        {14, "shape", 10, 15, "Shape"},      {15, "tintoffset", 0.25, 24, "TintOffset"},
        {16, "height", 0.75, 29, "Height"},  {17, "number", 4, 30, "Number"},
        {18, "number", 5, 31, "Number"},     {19, "degree", 70, 32, "Degree"},
        {20, "azimuth", 45, 33, "Azimuth"},  {21, "hue", 180, 34, "Hue"},
        {22, "height", 3, 35, "Height"},     {23, "horizontal", 0, 36, "Horizontal"},
        {24, "degree", 20, 37, "Degree"},    {25, "vertical", 0.5, 38, "Vertical"},
        {27, "softness", 9, 41, "Softness"}, {28, "left", 0.125, 39, "Left"},
        {29, "degree", 6, 42, "Degree"},     {29, "frequency", 500, 42, "Frequency"},
        {30, "width", 20, 43, "Width"},      {30, "frequency", 250, 43, "Frequency"},
        {31, "radius", 8, 44, "Radius"},     {32, "similarity", 30, 45, "Similarity"},
    };
    for (const Case& c : cases) {
        // A failed ASSERT ends the whole test, leaving later rows unrun, so the trace names the
        // type id it stopped at.
        SCOPED_TRACE(c.typeId);
        auto stored = Stored(c.typeId);
        ASSERT_TRUE(stored);
        const FilterParamDef& def = stored->Definitions()[size_t(stored->IndexOf(c.key))];
        // The definition's type picks the setter, as the table holds every value as a double.
        // Reals pass through float, so they need an exact float form: 0.125 survives, while 0.1
        // would come back slightly off and fail the comparison below.
        if (def.type == FilterParamType::Real)
            stored->SetReal(c.key, float(c.stored));
        else
            stored->SetInt(c.key, int(c.stored));
        const auto drawn = FilterRenderSettings(stored);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->GetSettingsKind(), c.kind);
        EXPECT_EQ(AdjustmentKindOfFilterType(c.typeId), c.kind);
        const auto* fields = dynamic_cast<const pimage::CAdjustmentLayerFieldSettings*>(drawn.get());
        ASSERT_TRUE(fields);
        EXPECT_DOUBLE_EQ(fields->Get(QString::fromLatin1(c.field)), c.stored);
        // The stored object is a shared value: the mapping makes a new one.
        EXPECT_NE(drawn.get(), static_cast<pimage::CAdjustmentLayerSettings*>(stored.get()));
    }
}

TEST(FilterRenderSettings, LooksLightingTablesAndOddInput)
{
    auto look = Stored(7);
    look->SetUInt("filterindex", 5);
    auto drawnLook = std::dynamic_pointer_cast<pimage::CAdjustmentLayerPhotoEffectSettings>(FilterRenderSettings(look));
    ASSERT_TRUE(drawnLook);
    EXPECT_EQ(drawnLook->EffectIndex, 5);

    auto light = Stored(11);
    // Two different values, so that swapped fields would show.
    light->SetReal("brightening", 0.5f);
    light->SetReal("darkening", 0.125f);
    auto drawnLight = std::dynamic_pointer_cast<pimage::CAdjustmentLayerLCESettings>(FilterRenderSettings(light));
    ASSERT_TRUE(drawnLight);
    EXPECT_FLOAT_EQ(drawnLight->Brightening, 0.5f);
    EXPECT_FLOAT_EQ(drawnLight->Darkening, 0.125f);

    // A table filter whose file was never read draws without a table but
    // keeps its path.
    auto lut = Stored(26);
    lut->SetString("lutfile", "/luts/warm.cube");
    auto drawnLut = std::dynamic_pointer_cast<pimage::CAdjustmentLayerColorLUTSettings>(FilterRenderSettings(lut));
    ASSERT_TRUE(drawnLut);
    EXPECT_EQ(drawnLut->FilePath, QStringLiteral("/luts/warm.cube"));
    EXPECT_EQ(drawnLut->Extents00, 0);
    EXPECT_TRUE(drawnLut->Data.empty());

    // A damaged real from a project is no number the effect can take.
    auto wall = Stored(15);
    wall->SetReal("temperatureoffset", std::numeric_limits<float>::quiet_NaN());
    auto drawnWall = std::dynamic_pointer_cast<pimage::CAdjustmentLayerFieldSettings>(FilterRenderSettings(wall));
    ASSERT_TRUE(drawnWall);
    // NaN equals nothing, itself included, so this passes only if the mapping replaced it with
    // zero.
    EXPECT_EQ(drawnWall->Get(QStringLiteral("TemperatureOffset")), 0.0);

    EXPECT_EQ(FilterRenderSettings(nullptr), nullptr);
    const pimage::CAdjustmentLayerSettingsPtr already = std::make_shared<pimage::CAdjustmentLayerHueShiftSettings>();
    // Compares pointers: settings already in render form come back as the same object, not a copy.
    EXPECT_EQ(FilterRenderSettings(already), already);
    // Zero is the answer for a type id without a render kind.
    EXPECT_EQ(AdjustmentKindOfFilterType(8), 0);
    EXPECT_EQ(AdjustmentKindOfFilterType(999), 0);
}
