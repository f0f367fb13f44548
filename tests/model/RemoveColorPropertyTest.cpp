// The remove-colour filter: its theme default, its six keys in each
// generation and a copy that leaves undo the values it took.
#include "ModelFixtures.h"

#include "model/properties/CFilterSettings.h"
#include "model/properties/CRemoveColorProperty.h"
#include "model/TimelineSkin.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

namespace {

// The parser's result is not checked, so a malformed literal would show up only as wrong values in
// the test using it.
Json::Value parseRemoveColor(const char* text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

// Filter indexes run three below the type ids, so the index passed here is 24. Without a
// controller the property has no document to take a skin from.
std::shared_ptr<CRemoveColorProperty> make(CPropertyController* c = nullptr)
{
    return std::dynamic_pointer_cast<CRemoveColorProperty>(CreateFilterProperty(c, PropertyTypeId::RemoveColor - 3));
}

using V = CRemoveColorProperty::Values;

} // namespace

TEST(RemoveColor, ANewFilterKeysOutTheThemesColour)
{
    auto p = make();
    ASSERT_TRUE(p) << "filter index 24 makes the remove-colour kind";
    Json::Value out;
    p->WriteJson(out);
    for (const auto& [key, value] :
         {std::pair{"red", 0}, {"green", 255}, {"blue", 0}, {"tolerance", 10}, {"softness", 5}, {"invert", 0}})
        EXPECT_EQ(out[key].asInt(), value) << key;
    EXPECT_TRUE(out.isMember("leftdock"));

    // Another theme's colour, through the document's skin.
    auto skin = std::make_shared<TimelineSkin>();
    // Red sits in the lowest byte, so 0x00332211 reads as red 0x11, green 0x22 and blue 0x33.
    skin->removeColorDefault = 0x00332211;
    DocumentServices services;
    services.skin = skin;
    DocumentFixture f(services);
    auto clip = AddClip(f.doc, f.track, 0, 5);
    auto themed = make(clip->GetController());
    // Only the colour follows the theme; tolerance 10 and softness 5 are the same as without a
    // document.
    EXPECT_EQ(themed->GetValues(), (V{0x11, 0x22, 0x33, 10, 5, 0}));
    EXPECT_TRUE(themed->committedSettings->IsEqual(themed->settings.get()));
}

// A key absent from the file reads as zero and not as the new filter's default: with only times
// given, tolerance is 0 and not 10. Any non-zero invert becomes 1. The older generation counts
// frames, so 45 / 30 gives 1.5 seconds.
TEST(RemoveColor, KeysInEachGeneration)
{
    struct Case {
        const char* what;
        const char* json;
        int generation;
        V want;
        double begin;
    } cases[] = {
        {"only the times: zeros", R"({"begintimestamp":1.5,"endtimestamp":3})", 5, {0, 0, 0, 0, 0, 0}, 1.5},
        {"invert 7 is on", R"({"red":9,"green":8,"blue":7,"tolerance":40,"softness":2,"invert":7})", 5,
         {9, 8, 7, 40, 2, 1}, 0},
        {"frames at 30", R"({"begintimestamp":45,"entimestamp":90,"red":1,"invert":true})", 4, {1, 0, 0, 0, 0, 1},
         1.5},
    };
    for (const Case& k : cases) {
        auto p = make();
        if (k.generation == 5)
            p->ReadJson(parseRemoveColor(k.json));
        else
            p->ReadJsonV4(parseRemoveColor(k.json));
        EXPECT_EQ(p->GetValues(), k.want) << k.what;
        EXPECT_DOUBLE_EQ(p->GetBeginTime(), k.begin) << k.what;
        // Reading must also bring the committed copy up to date, or the values just loaded would
        // look like an uncommitted edit.
        EXPECT_TRUE(p->committedSettings->IsEqual(p->settings.get())) << k.what;
    }
    // The third generation has no such filter: nothing is read.
    auto p = make();
    p->ReadJsonV3(parseRemoveColor(R"({"begintimestamp":30,"red":200})"));
    // These are the defaults of a new filter, untouched by the red of 200 or the begin time in the
    // text.
    EXPECT_EQ(p->GetValues(), (V{0, 255, 0, 10, 5, 0}));
    EXPECT_DOUBLE_EQ(p->GetBeginTime(), 0);
}

TEST(RemoveColor, ACopyTakesTimesDockingAndValuesAndCommitsThem)
{
    auto source = make();
    source->SetTimes(2, 4);
    source->SetDockFlags(CLayerProperty::DockBegin);
    source->SetValues({10, 20, 30, 40, 50, 1}, true);
    auto target = make();
    // Holding the old committed object keeps its address from being reused, so the later pointer
    // comparison really proves that a new object was made.
    const auto before = target->committedSettings;
    target->CopyFrom(*source);
    EXPECT_DOUBLE_EQ(target->GetBeginTime(), 2);
    EXPECT_DOUBLE_EQ(target->GetEndTime(), 4);
    EXPECT_EQ(target->GetDockFlags(), int(CLayerProperty::DockBegin));
    EXPECT_EQ(target->GetValues(), (V{10, 20, 30, 40, 50, 1}));
    // The committed copy follows the values taken, in objects of its own.
    EXPECT_TRUE(target->committedSettings->IsEqual(target->settings.get()));
    EXPECT_NE(target->committedSettings, before);
    EXPECT_NE(target->settings, source->settings);
    // Changing the source after the copy would show through in the target if the two shared a
    // settings object.
    source->SetValues({1, 1, 1, 1, 1, 0}, true);
    EXPECT_EQ(target->GetValues(), (V{10, 20, 30, 40, 50, 1})) << "the copy shares nothing with its source";
}
