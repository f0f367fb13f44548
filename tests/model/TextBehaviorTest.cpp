/*
 * Checks behaviours, preset motions for an element's entrance and exit, when they are placed on
 * text. The fixture writes two preset files to a temporary data folder, has the shared preset
 * manager load them, and builds a text and a picture of equal length. The tests place presets by
 * id, then compare the text's motion with the picture's and follow the behaviour through saving,
 * cloning, layout and hit testing. The manager and the environment variable belong to the whole
 * process, so both are put back after each test.
 */
#include "ModelFixtures.h"

#include "model/CBehaviorPresetManager.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTText.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/properties/CTextProperty.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <json/value.h>

namespace {

// These must match the "id" values in the preset files that SetUp writes, because presets are
// looked up by them.
constexpr int kSlide = 111, kFade = 311;

// Two presets in the library's behaviour folder under a temporary
// $XDG_DATA_HOME: a slide in from the left and a fade out.
struct TextBehaviorFixture : ::testing::Test {
    QTemporaryDir home;
    // Read while the fixture is being constructed, before SetUp replaces the variable.
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    DocumentFixture f;
    std::shared_ptr<CTText> text;
    std::shared_ptr<CTImage> image;

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The order matters: the variable must point to the temporary folder before the preset folder
    // is asked for, and both files must exist before LoadAll reads them.
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = CBehaviorPresetManager::GetBehaviorPresetFolder();
        QDir().mkpath(folder);
        write(folder + "/slide.json", R"({"id": 111, "type": 0, "easingfunc": 1, "duration": 2,
            "motionpositions": [{"keyframe": 0, "xpos": 0, "ypos": 0.5}, {"keyframe": 1, "xpos": 0.5, "ypos": 0.5}],
            "motioneffects": [{"keyframe": 0, "xscale": 2, "yscale": 2, "opacity": 0},
                              {"keyframe": 1, "xscale": 1, "yscale": 1, "opacity": 100}]})");
        write(folder + "/fade.json", R"({"id": 311, "type": 2, "easingfunc": 1, "duration": 3,
            "motioneffects": [{"keyframe": 0, "xscale": 1, "yscale": 1, "opacity": 100},
                              {"keyframe": 1, "xscale": 1, "yscale": 1, "opacity": 0}]})");
        CBehaviorPresetManager::Instance().LoadAll();

        auto style = std::make_shared<CTextStyleData>();
        style->content = QStringLiteral("Moving words");
        style->editFrameWidth = 400;
        style->editFrameHeight = 120;
        text = CTText::Create(f.track, f.doc, style);
        text->SetEndTime(10);
        f.track->AddChild(text);
        // A picture of the same times to compare the motion with.
        image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        image->SetEndTime(10);
    }
    void TearDown() override
    {
        // A null array means the variable was not set at all, which differs from set but empty, so
        // each case is restored in its own way.
        if (oldHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldHome);
        // Without this reload the shared manager would go on offering the two presets to later
        // tests, although their folder is gone.
        CBehaviorPresetManager::Instance().LoadAll();
    }
    // Each preset goes into the slot named by its own type, 0 for the slide in and 2 for the fade
    // out, so one call can place both. The segments are updated before the element receives the
    // behaviour. An unknown id fails the test and is skipped.
    static BehaviorPropertyPtr place(CTElement& e, std::initializer_list<int> ids)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(e.GetController(), PropertyTypeId::Behavior, -1));
        for (int id : ids) {
            BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id);
            EXPECT_TRUE(preset) << id;
            if (preset)
                b->SetBehavior(preset->type, preset);
        }
        b->UpdateSegments();
        e.GetController()->SetBehavior(b);
        return b;
    }
};

} // namespace

// The text's placement moves exactly as a picture's would; the text and
// the element's own property are left as they were.
TEST_F(TextBehaviorFixture, BehavioursMoveTheTextsPlacementLikeAPictures)
{
    place(*text, {kSlide, kFade});
    place(*image, {kSlide, kFade});
    CPropertyController* tc = text->GetController();
    // Both start from the same placement.
    tc->SetBaseImageProperty(image->GetController()->GetBaseImageProperty().get());
    const auto own = std::dynamic_pointer_cast<CTextProperty>(tc->GetBaseProperty());
    ASSERT_TRUE(own && own->GetTransform());
    // The transform and the opacity are copied by value, so the checks after the loop can tell
    // whether the text's own property was changed.
    const auto before = own->GetTransform()->transform;
    const auto beforeOpacity = own->GetTransform()->opacity;
    const auto base = image->GetController()->GetBaseImageProperty();
    ASSERT_TRUE(base);
    const auto pictureBase = base->transform;

    // On an element of 10 seconds the slide covers 0 to 2 and the fade 7 to 10. The first four
    // times fall in the slide, 5.0 between the two, and the last two in the fade.
    for (double t : {0.0, 0.5, 1.0, 1.99, 5.0, 8.0, 9.5}) {
        auto moved = std::dynamic_pointer_cast<CTextProperty>(tc->ApplyBehaviorsAt(own, t));
        ASSERT_TRUE(moved) << t << ": a text property goes in, a text property comes out";
        auto picture = std::dynamic_pointer_cast<CImageProperty>(
            image->GetController()->ApplyBehaviorsAt(base, t));
        ASSERT_TRUE(picture) << t;
        const auto& m = moved->GetTransform()->transform;
        const auto& p = picture->transform;
        // Offsets are compared as shifts and scales as ratios from each element's own start, so
        // only the motion counts and not the placement it began with.
        EXPECT_FLOAT_EQ(m.xOffset - before.xOffset, p.xOffset - pictureBase.xOffset) << t;
        EXPECT_FLOAT_EQ(m.xScale / before.xScale, p.xScale / pictureBase.xScale) << t;
        EXPECT_EQ(moved->GetTransform()->opacity, picture->opacity) << t;
        EXPECT_EQ(moved->GetStyle()->content, QStringLiteral("Moving words")) << t;
        // A new object must come back at each time, even at 5.0 where neither preset is running,
        // because the caller's property has to stay as it was.
        EXPECT_NE(moved, own) << t;
    }
    // Half way through the slide the text is visibly off its place.
    auto half = std::dynamic_pointer_cast<CTextProperty>(tc->ApplyBehaviorsAt(own, 1.0));
    EXPECT_LT(half->GetTransform()->transform.xOffset, before.xOffset - 1.0f);
    EXPECT_FLOAT_EQ(own->GetTransform()->transform.xOffset, before.xOffset);
    EXPECT_EQ(own->GetTransform()->opacity, beforeOpacity);

    // Without a behaviour the property itself comes back.
    tc->SetBehavior(nullptr);
    // Pointer equality: with nothing to apply, no copy is made.
    EXPECT_EQ(tc->ApplyBehaviorsAt(own, 1.0), own);
}

TEST_F(TextBehaviorFixture, AcceptsBehavioursItDoesNotHaveWhileEditable)
{
    EXPECT_TRUE(text->CanAcceptBehavior(kSlide));
    place(*text, {kSlide});
    // The same preset is refused a second time, while the fade, which uses another slot, is still
    // welcome. Locking then refuses that one too.
    EXPECT_FALSE(text->CanAcceptBehavior(kSlide));
    EXPECT_TRUE(text->CanAcceptBehavior(kFade));
    text->SetLocked(1);
    EXPECT_FALSE(text->CanAcceptBehavior(kFade));
}

// The behaviour goes through the file and the clone; a preset the library
// lacks leaves nothing placed, written as null like a picture's.
TEST_F(TextBehaviorFixture, BehaviourKeysRoundTripAndFollowClones)
{
    BehaviorPropertyPtr b = place(*text, {kSlide, kFade});
    b->loopTime = 0.5f;
    Json::Value out(Json::objectValue);
    text->WriteJson(out, false);
    ASSERT_TRUE(out["attributesBehaviors"].isObject());
    EXPECT_EQ(out["attributesBehaviors"]["attributesInBehavior"]["ID"].asInt(), kSlide);
    EXPECT_EQ(out["attributesBehaviors"]["attributesOutBehavior"]["ID"].asInt(), kFade);

    // Created without a style, so what it holds after the read comes from the file.
    auto back = CTText::Create(f.track, f.doc, nullptr);
    back->ReadJson(out);
    BehaviorPropertyPtr read = back->GetController()->GetBehaviorController()->GetBehavior();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->HasSameBehaviors(b.get()));
    Json::Value again(Json::objectValue);
    back->WriteJson(again, false);
    EXPECT_EQ(again, out);

    auto clone = std::static_pointer_cast<CTText>(text->Clone());
    BehaviorPropertyPtr copied = clone->GetController()->GetBehaviorController()->GetBehavior();
    ASSERT_TRUE(copied);
    // The clone needs a behaviour object of its own, or an edit to one text would move the other.
    EXPECT_NE(copied, b);
    EXPECT_TRUE(copied->HasSameBehaviors(b.get()));

    Json::Value unknown = out;
    unknown["attributesBehaviors"] = Json::Value(Json::objectValue);
    unknown["attributesBehaviors"]["attributesInBehavior"]["ID"] = 9999;
    // This text already holds the behaviour from the first read, so the unknown id 9999 must also
    // clear what was there and not just add nothing.
    back->ReadJson(unknown);
    EXPECT_FALSE(back->GetController()->GetBehaviorController()->GetBehavior());
    Json::Value none(Json::objectValue);
    back->WriteJson(none, false);
    // The membership test has to come first: indexing a missing key inserts a null, and the check
    // after it would then pass even if nothing had been written.
    ASSERT_TRUE(none.isMember("attributesBehaviors"));
    EXPECT_TRUE(none["attributesBehaviors"].isNull());
}

// The bar is laid out on the text's body, so the cursor finds it there.
TEST_F(TextBehaviorFixture, TheBehaviourBarIsLaidOutAndHit)
{
    BehaviorPropertyPtr b = place(*text, {kSlide});
    // The bar gets its rectangle from the document's layout, so before this call there would be
    // nothing to hit.
    f.doc->Layout(f.viewer.client);
    const TRect bar = b->GetBarRect();
    ASSERT_FALSE(bar.IsEmpty());
    EXPECT_TRUE(text->GetBodyRect().Contains(QPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2)));
    CursorHitInfo hit;
    text->GetCursorHit(QPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2), hit);
    EXPECT_EQ(hit.behavior, b);
}
