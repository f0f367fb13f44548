/*
 * Pins down the easing curves and the image animations that use them: interpolation, timing,
 * storage, presets and splitting. The animation cases share AnimatedImage, an image from 0 to 10 s
 * with one linear animation from 2 to 4 s that fades opacity from 100 to 0 and shifts xOffset from
 * 0 to 100. Expected values follow from those numbers, so changing the setup changes nearly every
 * case. An animation is held by the image's animation controller, and the image's value at a given
 * time is asked of its property controller.
 */
#include "ModelFixtures.h"

#include "core/CFrameRateTable.h"

#include "model/properties/CAnimationProperty.h"
#include "model/elements/CTImage.h"
#include "model/EasingCurves.h"

#include <gtest/gtest.h>
#include <json/json.h>

TEST(EasingCurves, EndsAndAliases)
{
    for (int id = 0; id <= 32; ++id) {
        // Stops the test on an empty curve, before the lines below would call it.
        ASSERT_TRUE(GetEasingCurve(id)) << id;
        EXPECT_NEAR(GetEasingCurve(id)(0.0), 0.0, 1e-9) << id;
        // Three curves stop short of 1: ids 0 and 19 at 1 - 1/512, id 18 at 1 - 1/256. Rounding
        // them up to 1 would break this check.
        const double atOne = id == 18 ? 0.99609375 : (id == 0 || id == 19) ? 0.998046875 : 1.0;
        EXPECT_NEAR(GetEasingCurve(id)(1.0), atOne, 1e-6) << id;
    }
    for (double x : {0.1, 0.3, 0.5, 0.77}) {
        EXPECT_DOUBLE_EQ(GetEasingCurve(0)(x), GetEasingCurve(19)(x));
        EXPECT_DOUBLE_EQ(GetEasingCurve(27)(x), GetEasingCurve(32)(x));
    }
    EXPECT_NEAR(GetEasingCurve(19)(0.5), 0.5, 1e-9);
    EXPECT_NEAR(GetEasingCurve(10)(0.5), 0.5, 1e-9);
    EXPECT_FALSE(GetEasingCurve(33));
    EXPECT_FALSE(GetEasingCurve(-1));
    // An unknown id eases linearly instead of calling an empty curve.
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 0.25f, 99), 2.5f);
    EXPECT_EQ(SanitizeEasingId(40), EasingId::Linear);
    double t = 0;
    // One frame at 25 a second is 0.04 s, and the result is not held at 0.
    EXPECT_DOUBLE_EQ(StepBackOneFrame(t, 25), -0.04);
}

namespace {
// The document fixture is declared first so that it exists before the image and the animation are
// built on it, and is destroyed after them.
struct AnimatedImage {
    AnimatedImage()
    {
        image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        image->SetBeginTime(0);
        image->SetEndTime(10);
        f.track->AddChild(image);
        anim = std::dynamic_pointer_cast<CImageAnimationProperty>(
            CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::ImageAnimation, 0));
        anim->SetTimes(2, 4);
        // Offsets are the animation's place inside its element and are worked out from the times
        // just set, so this has to follow SetTimes. A later move of the image relies on them.
        anim->UpdateOffsetsInElement();
        anim->SetEasingId(EasingId::Linear);
        image->GetController()->GetAnimationController()->AddAnimation(anim);
        anim->EndState()->opacity = 0;
        anim->EndState()->transform.xOffset = 100;
    }
    DocumentFixture f;
    std::shared_ptr<CTImage> image;
    std::shared_ptr<CImageAnimationProperty> anim;
};
} // namespace

TEST(Animation, InterpolatesWithEachEasingCurve)
{
    AnimatedImage a;
    // These compare pointers: outside the animated range the caller gets the stored state, not a
    // copy, and changing it would change the animation.
    EXPECT_EQ(a.anim->GetValueAt(2.0), a.anim->GetStartProperty()); // the state itself
    EXPECT_EQ(a.anim->GetValueAt(5.0), a.anim->GetEndProperty());
    for (int id = 0; id <= 32; ++id) {
        a.anim->SetEasingId(id);
        auto v = std::dynamic_pointer_cast<CImageProperty>(a.anim->GetValueAt(3.0));
        ASSERT_TRUE(v);
        // 3.0 is halfway from 2 to 4, so each curve is asked for its value at 0.5.
        const double e = GetEasingCurve(id)(0.5);
        EXPECT_NEAR(v->transform.xOffset, 100 * e, 1e-3) << id;
        EXPECT_NEAR(v->opacity, 100 - 100 * e, 1e-3) << id;
    }
    // The element's value at a time comes from the animation.
    a.anim->SetEasingId(EasingId::Linear);
    // 3.5 is three quarters of the way from 2 to 4, hence 75. At 8 the animation is long over and
    // its end value holds.
    EXPECT_NEAR(a.image->GetController()->GetImagePropertyAt(3.5)->transform.xOffset, 75, 1e-3);
    EXPECT_NEAR(a.image->GetController()->GetImagePropertyAt(8)->transform.xOffset, 100, 1e-3);
}

TEST(Animation, FollowsMovesTrimsAndSpeed)
{
    AnimatedImage a;
    // Offsets 2 and 4 from the new begin of 5 give 7 and 9.
    a.image->MoveTo(5); // keeps its place inside the element
    EXPECT_NEAR(a.anim->GetBeginTime(), 7, 1e-9);
    EXPECT_NEAR(a.anim->GetEndTime(), 9, 1e-9);
    // Trimming the front works the other way round: the times stay and the offset shrinks, 7 - 6 =
    // 1.
    a.image->SetBeginTime(6); // keeps its timeline place
    EXPECT_NEAR(a.anim->GetBeginTime(), 7, 1e-9);
    EXPECT_NEAR(a.anim->GetBeginOffset(), 1, 1e-9);
    AnimatedImage b;
    // The last two arguments are the new and the old length; 5 / 10 halves the times, so 2 to 4
    // becomes 1 to 2. An old length of 0 would mean dividing by zero, so the times are then left
    // alone.
    b.anim->RescaleTimes(0, 10, 0, 5, 5, 10);
    EXPECT_NEAR(b.anim->GetBeginTime(), 1, 1e-9);
    EXPECT_NEAR(b.anim->GetEndTime(), 2, 1e-9);
    b.anim->RescaleTimes(0, 5, 0, 5, 1, 0); // no old length: unchanged
    EXPECT_NEAR(b.anim->GetEndTime(), 2, 1e-9);
}

TEST(Animation, ProjectKeysAndDamagedValues)
{
    AnimatedImage a;
    Json::Value out(Json::objectValue);
    a.image->WriteJson(out, false);
    const Json::Value& list = out["attributesAnimations"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["animationtype"].asInt(), 34);
    EXPECT_EQ(list[0]["easingfunc"].asUInt(), 1u);
    // No behaviour is written as null, as the project format has it.
    ASSERT_TRUE(out.isMember("attributesBehaviors"));
    // Indexing a key that isn't there gives null too, so it takes the isMember check above to show
    // that the key was written.
    EXPECT_TRUE(out["attributesBehaviors"].isNull());

    auto back = CTImage::Create(a.f.track, a.f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    back->ReadJson(out);
    auto& anims = back->GetController()->GetAnimationController()->GetAnimations();
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_NEAR(anims[0]->GetBeginTime(), 2, 1e-9);
    auto end = std::dynamic_pointer_cast<CImageProperty>(anims[0]->GetEndProperty());
    EXPECT_FLOAT_EQ(end->transform.xOffset, 100);

    // Generation 4 counts frames at the rate of the file being read, whatever
    // the rate of the project open before; an easing id out of range becomes
    // linear; a zero-length range lasts one frame of the file.
    a.f.viewer.fps = 25;
    // Neither this 24 nor the viewer's 25 may have a say: at 24 frames a second, frame 60 would
    // land on 2.5 s, which no row expects.
    CFrameRateTable::Instance().SetCurrentByFlag(CFrameRateTable::Instance().FindNearest(24).flag);
    Json::Value v4 = Json::objectValue;
    Json::Value entry = Json::objectValue;
    entry["begintimestamp"] = 60;
    entry["endtimestamp"] = 60;
    entry["easingfunc"] = 77;
    v4["attributesAnimations"].append(entry);
    struct Case {
        double fileRate; // 0: none set, the older generations' 30
        double begin, end;
    } cases[] = {{0, 2.0, 2.0 + 1 / 30.0}, {30, 2.0, 2.0 + 1 / 30.0}, {25, 2.4, 2.44}, {60, 1.0, 1.0 + 1 / 60.0}};
    for (const Case& c : cases) {
        // The rate has to be set before ReadJsonV4, which turns frames into seconds: frame 60 is
        // 2.4 s at 25 and 1.0 s at 60.
        a.f.doc->SetFileFrameRate(c.fileRate);
        auto old = CTImage::Create(a.f.track, a.f.doc, MakeMedia("/m/b.png", 0, MediaKind::Image));
        old->GetController()->GetAnimationController()->ReadJsonV4(v4);
        auto& o = old->GetController()->GetAnimationController()->GetAnimations();
        ASSERT_EQ(o.size(), 1u);
        EXPECT_NEAR(o[0]->GetBeginTime(), c.begin, 1e-9) << c.fileRate;
        EXPECT_NEAR(o[0]->GetEndTime(), c.end, 1e-9) << c.fileRate;
        EXPECT_EQ(o[0]->GetEasingId(), EasingId::Linear);
        // Interpolating divides by the animation's length, so a range left at zero length could
        // give a value that isn't finite here.
        auto mid = std::dynamic_pointer_cast<CImageProperty>(o[0]->GetValueAt((c.begin + c.end) / 2));
        ASSERT_TRUE(mid);
        EXPECT_TRUE(std::isfinite(mid->opacity));
    }
    a.f.doc->SetFileFrameRate(0);
    // The frame rate table is one instance for the whole process, so the default goes back in for
    // the tests that follow.
    CFrameRateTable::Instance().SetCurrentByFlag(CFrameRateTable::kDefaultFlag);
}

TEST(Animation, Presets)
{
    AnimatedImage a;
    CTDocument::SetProjectCanvasValues({1920, 1080, 1.0f});
    a.anim->StartState()->transform.xScale = 1;
    a.anim->SetAnimationType(AnimationType::ScaleUp);
    a.anim->ApplyPreset();
    a.anim->ApplyPreset();
    // Scaling the end state again on the second call would have given 1.48 * 1.48, about 2.19.
    EXPECT_FLOAT_EQ(a.anim->EndState()->transform.xScale, 1.48f); // from the start, not compounded
    a.anim->SetAnimationType(AnimationType::FullOpacity);
    a.anim->ApplyPreset();
    EXPECT_FLOAT_EQ(a.anim->EndState()->opacity, 100);
    // Content of size 0 (a picture not yet decoded): the tilt changes nothing.
    a.anim->SetAnimationType(AnimationType::TiltLeft);
    a.anim->EndState()->transform.yRotate = 0;
    a.anim->ApplyPreset();
    EXPECT_FLOAT_EQ(a.anim->EndState()->transform.yRotate, 0);
}

TEST(Animation, StoringAValueInsideSplitsTheAnimation)
{
    AnimatedImage a;
    CImageProperty edited(nullptr);
    edited.opacity = 40;
    std::vector<PropertyPtr> removed, added;
    // The animation from 2 to 4 is replaced by one from 2 to 3 and one from 3 to 4. The replaced
    // one comes back in removed and the new pair in added, which is what undoing the edit needs.
    // The edited 40 takes the place of the 50 that the fade would have at 3.0.
    a.image->GetController()->ApplyImagePropertyAt(3.0, &edited, removed, added);
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_EQ(added.size(), 2u);
    auto& list = a.image->GetController()->GetAnimationController()->GetAnimations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[0]->GetEndTime(), 3.0, 1e-9);
    EXPECT_NEAR(list[1]->GetBeginTime(), 3.0, 1e-9);
    EXPECT_FLOAT_EQ(std::dynamic_pointer_cast<CImageProperty>(list[1]->GetStartProperty())->opacity, 40);
}

TEST(ImageAnimation, BatchRecordOfASplitSwapsTheAnimations)
{
    AnimatedImage a;
    CAnimationPropertyController* c = a.image->GetController()->GetAnimationController();
    std::vector<PropertyPtr> removed, added;
    ASSERT_EQ(c->SplitAt(3, removed, added, nullptr), 1);
    CImagePropertyActionData record(a.image);
    record.splitOriginal = removed[0];
    record.splitParts = added;
    // True undoes the split and false does it again. The record keeps shared pointers to both
    // sides, so the same animation objects return to the list, not copies, as the pointer
    // comparisons check.
    record.Apply(true, 3);
    ASSERT_EQ(c->GetAnimations().size(), 1u);
    EXPECT_EQ(c->GetAnimations()[0], a.anim);
    const float opacity = a.image->GetController()->GetImageProperty()->opacity;
    record.Apply(false, 3);
    ASSERT_EQ(c->GetAnimations().size(), 2u);
    EXPECT_EQ(c->GetAnimations()[0], added[0]);
    EXPECT_DOUBLE_EQ(c->GetAnimations()[1]->GetBeginTime(), 3);
    // The base value is left alone by a split record.
    EXPECT_FLOAT_EQ(a.image->GetController()->GetImageProperty()->opacity, opacity);
}
