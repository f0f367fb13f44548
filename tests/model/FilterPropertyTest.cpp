/*
 * Checks the filter properties: which kinds exist, their defaults, how settings are read, written
 * and shared, and how a filter follows its clip and is painted. Most cases need no document and
 * build a loose filter with makeFilter, then read its values through settingsOf. A filter holds
 * its current settings and a separate committed copy, and several cases check that the two stay
 * equal but are not the same object. The library's item names are global state, so the case that
 * sets one clears it again.
 */
#include "ModelFixtures.h"

#include "model/properties/CFilterProperty.h"
#include "model/TimelineSkin.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <json/json.h>

namespace {
std::shared_ptr<CFilterPropertyKind> makeFilter(int typeId)
{
    // Callers pass the property type, which is the filter index plus 3: type 9 is index 6. An
    // unknown index gives a null pointer, which the cast passes on.
    return std::dynamic_pointer_cast<CFilterPropertyKind>(CreateFilterProperty(nullptr, typeId - 3));
}
const CFilterSettings* settingsOf(const CFilterPropertyKind& p)
{
    return p.KindSettings();
}
} // namespace

TEST(FilterProperty, EveryKindExistsWithItsFlags)
{
    int kinds = 0;
    // Creation and IsKnownFilterIndex must agree on every index from 0 to 31, gaps included; a new
    // kind has to change both, and the count of 27 below.
    for (int k = 0; k <= 31; ++k) {
        auto p = CreateFilterProperty(nullptr, k);
        EXPECT_EQ(p != nullptr, IsKnownFilterIndex(k)) << k;
        if (p) {
            ++kinds;
            EXPECT_EQ(p->GetPropertyType(), k + 3);
        }
    }
    EXPECT_EQ(kinds, 27);
    EXPECT_EQ(makeFilter(29)->animatesOverTime, 1);
    EXPECT_EQ(makeFilter(31)->appliesToBackground, 1);
    EXPECT_EQ(makeFilter(28)->takesRenderScale, 1);
    EXPECT_TRUE(makeFilter(9)->GetDisplayName().isEmpty()); // the library has not named it yet
    SetFilterLibraryItemName(6, QStringLiteral("Blur"));
    EXPECT_EQ(makeFilter(9)->GetDisplayName(), QStringLiteral("Blur"));
    // Without this the name would outlive the test, and an expectation of an empty name, like the
    // one above, would fail later in the same process.
    ClearFilterLibraryItemNames();
}

TEST(FilterProperty, ProjectKeys)
{
    // A missing key reads as 0, not as the kind's default.
    auto bw = makeFilter(4);
    Json::Value o;
    Json::Reader().parse(R"({"begintimestamp":30,"endtimestamp":75,"red":10,"blue":2.7})", o);
    bw->ReadJson(o);
    EXPECT_DOUBLE_EQ(bw->GetBeginTime(), 30);
    EXPECT_EQ(settingsOf(*bw)->GetInt("green"), 0);
    // The real number 2.7 is cut to 2, not rounded to 3.
    EXPECT_EQ(settingsOf(*bw)->GetInt("blue"), 2);
    EXPECT_TRUE(bw->committedSettings->IsEqual(bw->settings.get()));

    auto reflection = makeFilter(16);
    // settingsOf gives read-only access, so the change is made on a copy that is then handed over.
    auto s = std::make_shared<CFilterSettings>(*settingsOf(*reflection));
    s->SetReal("height", 0.45f);
    reflection->SetAdjustmentSettings(s, 1);
    Json::Value out;
    reflection->WriteJson(out);
    // The setting is a float, so the file holds 0.45f widened to double, which differs slightly
    // from the double 0.45.
    EXPECT_DOUBLE_EQ(out["height"].asDouble(), double(0.45f));
    auto again = makeFilter(16);
    again->ReadJson(out);
    EXPECT_EQ(settingsOf(*again)->GetReal("height"), 0.45f);

    // The number, the boolean and the fraction must all read as 1; 2.5 does not become 2, as a cut
    // to an integer would make it.
    for (const char* text : {R"({"horizontal":1})", R"({"horizontal":true})", R"({"horizontal":2.5})"}) {
        Json::Value m;
        Json::Reader().parse(text, m);
        auto mirror = makeFilter(23);
        mirror->ReadJson(m);
        EXPECT_EQ(settingsOf(*mirror)->GetInt("horizontal"), 1) << text;
    }

    Json::Value v4;
    // The end key of this generation is read under the spelling entimestamp, so it must stay as it
    // is. Times are frames at 30 per second: 30 gives 1.0 and 75 gives 2.5.
    Json::Reader().parse(R"({"begintimestamp":30,"entimestamp":75,"strength":5})", v4);
    auto vignette = makeFilter(14);
    vignette->ReadJsonV4(v4);
    EXPECT_DOUBLE_EQ(vignette->GetBeginTime(), 1.0);
    EXPECT_DOUBLE_EQ(vignette->GetEndTime(), 2.5);
    // Kinds that generation 3 did not have read nothing from it.
    auto tv = makeFilter(17);
    // Set beforehand so that an untouched begin shows: reading the record would have turned 4 into
    // 1.0.
    tv->SetTimes(4, 5);
    tv->ReadJsonV3(v4);
    EXPECT_DOUBLE_EQ(tv->GetBeginTime(), 4);
    auto pass = makeFilter(32);
    pass->SetTimes(4, 5);
    pass->ReadJsonV4(v4);
    EXPECT_DOUBLE_EQ(pass->GetBeginTime(), 4);
}

TEST(FilterProperty, CommittedSettingsAndSharing)
{
    auto a = makeFilter(5), b = makeFilter(5);
    auto shared = std::make_shared<CFilterSettings>(*settingsOf(*a));
    shared->SetInt("brightness", 30);
    a->SetAdjustmentSettings(shared, 1);
    b->SetAdjustmentSettings(shared, 1);
    // Both filters hold the very same settings object, but each has a committed copy of its own.
    // CopyFrom therefore must not write into the shared object, or the other filter would change
    // with it.
    EXPECT_EQ(a->settings, b->settings);
    EXPECT_NE(a->committedSettings, b->committedSettings);
    // Copying into one of them leaves the other alone.
    auto c = makeFilter(5);
    b->CopyFrom(*c);
    EXPECT_EQ(settingsOf(*a)->GetInt("brightness"), 30);
    EXPECT_EQ(settingsOf(*b)->GetInt("brightness"), 0);
    a->SetAdjustmentSettings(nullptr, 1);
    EXPECT_FALSE(a->settings);
    EXPECT_FALSE(a->committedSettings);
}

TEST(FilterProperty, RescaleByDockFlags)
{
    struct Case {
        int dock;
        double b, e, nb, ne;
    };
    // The call below maps the range 2 to 6 onto 2 to 4, so distances from 2 are halved: 3 becomes
    // 2.5 and 5 becomes 3.5. Flag 1 marks a begin docked at 2, flag 2 an end docked at 6, and 3
    // both.
    const Case cases[] = {{3, 2, 6, 2, 4}, {0, 3, 5, 2.5, 3.5}, {1, 2, 5, 2, 3.5}, {2, 3, 6, 2.5, 4}};
    for (const auto& c : cases) {
        auto f = makeFilter(14);
        f->SetTimes(c.b, c.e);
        f->SetDockFlags(c.dock);
        f->RescaleTimes(2, 6, 2, 4, 2, 4);
        EXPECT_DOUBLE_EQ(f->GetBeginTime(), c.nb) << c.dock;
        EXPECT_DOUBLE_EQ(f->GetEndTime(), c.ne) << c.dock;
    }
}

TEST(FilterProperty, FollowsItsElement)
{
    DocumentFixture fx;
    auto clip = AddClip(fx.doc, fx.track, 2, 10);
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(clip->GetController(), 3, 11));
    filter->SetTimes(3, 5);
    clip->GetController()->AddLayerProperty(filter);
    clip->MoveTo(5);
    // The filter keeps its distance from the clip's begin, 3 - 2 = 1, so with the clip at 5 it
    // begins at 6.
    clip->GetController()->OnOwnerMoved();
    EXPECT_DOUBLE_EQ(filter->GetBeginTime(), 6);
}

TEST(FilterProperty, NewFiltersHoldTheirKindsDefaults)
{
    struct DefaultCase { int typeId; const char* key; double value; };
    const DefaultCase cases[] = {
        {4, "red", 30}, {4, "green", 59}, {4, "blue", 11}, {9, "radius", 20}, {11, "brightening", 0.25},
        {12, "strength", 70}, {12, "detail", 50}, {14, "shape", 50}, {16, "height", 0.5}, {17, "number", 2},
        {18, "number", 3}, {19, "degree", 50}, {20, "weight", 15}, {21, "hue", 95}, {22, "width", 14},
        {23, "horizontal", 1}, {24, "degree", 50}, {27, "green", 255}, {27, "tolerance", 10}, {27, "softness", 5},
        {28, "left", 0.45}, {28, "degree", 20}, {29, "degree", 2}, {29, "frequency", 2000}, {30, "width", 50},
        {31, "radius", 20}, {32, "red", 255}, {32, "similarity", 8}, {5, "contrast", 0},
    };
    for (const auto& c : cases) {
        auto p = makeFilter(c.typeId);
        ASSERT_TRUE(p) << c.typeId;
        const CFilterSettings* s = settingsOf(*p);
        const int i = s->IndexOf(c.key);
        ASSERT_GE(i, 0) << c.typeId << c.key;
        const FilterParamValue& v = s->ValueAt(i);
        // The definition's type tells which field of the value holds the number: f for Real, i for
        // the others.
        const double got = s->Definitions()[size_t(i)].type == FilterParamType::Real ? v.f : v.i;
        EXPECT_NEAR(got, c.value, 1e-6) << c.typeId << " " << c.key;
    }
    // A file record without the key still reads 0, not the default.
    auto bw = makeFilter(4);
    Json::Value record;
    record["red"] = 1;
    bw->ReadJson(record);
    EXPECT_EQ(settingsOf(*bw)->GetInt("green"), 0);
}

// The filter bar: a rounded bar of the filter colour on the row colour,
// with a grip of three white lines in each handle.
TEST(FilterProperty, BarHasRoundedEndsAndGrips)
{
    DocumentFixture fx;
    auto clip = AddClip(fx.doc, fx.track, 0, 5);
    auto filter = std::dynamic_pointer_cast<CFilterProperty>(CPropertyController::CreateProperty(clip->GetController(), 3, 11));
    filter->SetTimes(1, 4);
    const auto drawn = DrawnPropertyRow(fx, *clip, filter);
    ASSERT_TRUE(drawn);
    const QImage& canvas = *drawn;
    const TRect bar = filter->GetViewRect();
    // The timeline shows 100 pixels per second, so 1 s to 4 s covers 100 to 400.
    ASSERT_EQ(bar.left, 100);
    ASSERT_EQ(bar.right, 400);
    const TimelineSkin& skin = TimelineSkin::Of(clip.get());
    const QRgb colour = skin.filterBar.rgb(), white = QColor(Qt::white).rgb();
    const int mid = bar.top + bar.Height() / 2;
    EXPECT_EQ(canvas.pixel(250, bar.top + 1), colour);
    EXPECT_NE(canvas.pixel(bar.left, bar.top), colour) << "a rounded end";
    // The grips mirror each other: 5, 7 and 9 pixels in from the left edge at 100 and from the
    // right edge at 400.
    for (int x : {105, 107, 109, 391, 393, 395})
        EXPECT_EQ(canvas.pixel(x, mid), white) << "grip line at " << x;
    for (int x : {106, 108, 392})
        EXPECT_EQ(canvas.pixel(x, mid), colour) << "between grip lines at " << x;
}
