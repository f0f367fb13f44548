// An element's image property at a time and the edits made at a time, with
// animations; selecting and copying a controller's properties.
#include "ModelFixtures.h"

#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"

#include <gtest/gtest.h>

namespace {

// A clip 0..10 with one animation 2..5 whose end state is moved 100 px right.
struct AnimatedClip {
    // The members below build on one another in declaration order: clip needs f, c needs clip, and
    // animation is made by add(), which reads c and animations. Moving animation above those two
    // would run add() on pointers that are not set yet.
    DocumentFixture f;
    std::shared_ptr<TestVideo> clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    CAnimationPropertyController* animations = c->GetAnimationController();
    std::shared_ptr<CImageAnimationProperty> animation = add(2, 5);

    // The end state is written through the animation after the controller has taken it, and only
    // xOffset changes. The start state is left alone, so a value inside the animation runs from 0
    // to 100. The static cast relies on the ImageAnimation type id giving this class.
    std::shared_ptr<CImageAnimationProperty> add(double begin, double end)
    {
        auto a = std::static_pointer_cast<CImageAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(begin, end);
        animations->AddAnimation(a);
        a->EndState()->transform.xOffset = 100;
        return a;
    }
    // The index follows the controller's list, which the split test expects in time order. An
    // index past the end throws instead of returning null.
    std::shared_ptr<CImageAnimationProperty> at(size_t index) const
    {
        return std::static_pointer_cast<CImageAnimationProperty>(animations->GetAnimations().at(index));
    }
};

// The value belongs to no controller, like one lying on a clipboard. Its internalScaleX of 7
// differs from the 1 that the clip's own states hold, so a paste that copied the fit would show
// up.
ImagePropertyPtr offsetBy(float x)
{
    auto value = std::make_shared<CImageProperty>(nullptr);
    value->transform.xOffset = x;
    value->internalScaleX = 7; // the fit of another element: never pasted
    return value;
}

} // namespace

TEST(ValuesAtATime, AnEditInsideAnAnimationSplitsItOnceAndRecordsTheSplit)
{
    AnimatedClip a;
    // One entry stands for one call of the recording callback: the controller that split, what
    // left it and what came in.
    struct Recorded {
        CPropertyController* controller;
        std::vector<PropertyPtr> removed, added;
    };
    std::vector<Recorded> recorded;
    auto record = [&](CPropertyController& c, std::vector<PropertyPtr> removed, std::vector<PropertyPtr> added) {
        recorded.push_back({&c, std::move(removed), std::move(added)});
    };

    const ImagePropertyPtr first = offsetBy(40);
    // Time 3 lies inside 2..5, so the animation is replaced by 2..3 and 3..5. The new offset of 40
    // goes to both sides of the cut, and the far end keeps its 100.
    a.c->SetImagePropertyAt(3, first.get(), record);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].controller, a.c);
    // The vectors hold shared pointers, so this compares identity: the very animation that was
    // there is the one reported as removed.
    EXPECT_EQ(recorded[0].removed, (std::vector<PropertyPtr>{a.animation}));
    ASSERT_EQ(recorded[0].added.size(), 2u);
    EXPECT_EQ(a.c->splitRecorded, 1);
    ASSERT_EQ(a.animations->GetAnimations().size(), 2u);
    EXPECT_EQ(PropertyPtr(a.at(0)), recorded[0].added[0]);
    EXPECT_DOUBLE_EQ(a.at(0)->GetEndTime(), 3);
    EXPECT_DOUBLE_EQ(a.at(1)->GetBeginTime(), 3);
    EXPECT_FLOAT_EQ(a.at(0)->EndState()->transform.xOffset, 40);
    EXPECT_FLOAT_EQ(a.at(1)->StartState()->transform.xOffset, 40);
    EXPECT_FLOAT_EQ(a.at(1)->EndState()->transform.xOffset, 100);

    // The rest of the same edit stores at the new boundary, with no second split.
    const ImagePropertyPtr later = offsetBy(60);
    a.c->SetImagePropertyAt(3, later.get(), record);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_FLOAT_EQ(a.at(0)->EndState()->transform.xOffset, 60);
    EXPECT_FLOAT_EQ(a.at(1)->StartState()->transform.xOffset, 60);
    // The base lies before the animation, so an edit inside it does not reach the base.
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->transform.xOffset, 0);

    // The next edit, after the document consumed the flag: at the first
    // begin (within the tolerance) it is the base's; after the last end only
    // the last end state's.
    a.c->splitRecorded = 0;
    const ImagePropertyPtr atBegin = offsetBy(-5);
    // A time 1e-7 past the begin counts as the begin itself. Without the tolerance this would cut
    // off a sliver of an animation and record a second split.
    a.c->SetImagePropertyAt(2 + 1e-7, atBegin.get(), record);
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->transform.xOffset, -5);
    EXPECT_FLOAT_EQ(a.at(0)->StartState()->transform.xOffset, -5);
    const ImagePropertyPtr after = offsetBy(9);
    // At 6 the last animation has ended, so its end state is the value that shows there. The base
    // keeps the -5 of the edit before.
    a.c->SetImagePropertyAt(6, after.get(), record);
    EXPECT_FLOAT_EQ(a.at(1)->EndState()->transform.xOffset, 9);
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->transform.xOffset, -5);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(a.c->splitRecorded, 0);
}

TEST(ValuesAtATime, PasteGoesWhereTheTimeStandsAndKeepsTheFit)
{
    AnimatedClip a;
    ImagePropertyPtr value = offsetBy(30);
    // Time 6 lies behind 2..5, where the end state shows, so that state alone takes the 30.
    a.c->PasteImagePropertyAt(value.get(), 6); // after the animation
    EXPECT_FLOAT_EQ(a.animation->EndState()->transform.xOffset, 30);
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->transform.xOffset, 0) << "the base is not the value after 5 s";
    EXPECT_FLOAT_EQ(a.animation->EndState()->internalScaleX, 1);

    value->transform.xOffset = 12;
    // Before the animation the base shows, and the start state follows it so that the picture does
    // not jump when the animation begins at 2.
    a.c->PasteImagePropertyAt(value.get(), 1); // before it: the base and the start
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->transform.xOffset, 12);
    EXPECT_FLOAT_EQ(a.animation->StartState()->transform.xOffset, 12);
    EXPECT_FLOAT_EQ(a.c->GetImageProperty()->internalScaleX, 1);
    value->transform.xOffset = 99; // the clipboard's value stays its own
    EXPECT_FLOAT_EQ(a.animation->StartState()->transform.xOffset, 12);
    EXPECT_FLOAT_EQ(a.animation->EndState()->transform.xOffset, 30);
}

TEST(ValuesAtATime, PlacedValueIsTheAnimationsAndBehavioursPassThrough)
{
    DocumentFixture f;
    auto still = AddClip(f.doc, f.track, 0, 10);
    // With no animation the placed value is the base object itself and not a copy, so pointers can
    // be compared.
    EXPECT_EQ(still->GetController()->GetPlacedValueAt(3), PropertyPtr(still->GetController()->GetImageProperty()));

    AnimatedClip a;
    auto inside = std::dynamic_pointer_cast<CImageProperty>(a.c->GetPlacedValueAt(3.5));
    ASSERT_TRUE(inside);
    // Inside the animation the value is worked out for the time asked, so it is another object
    // than the base. At 3.5 the progress is (3.5 - 2) / (5 - 2) = 0.5, which puts the offset at
    // 50.
    EXPECT_NE(inside, a.c->GetImageProperty());
    EXPECT_FLOAT_EQ(inside->transform.xOffset, 50); // halfway, linear
    EXPECT_EQ(a.c->GetPlacedValueAt(1), a.c->GetBaseProperty());
    EXPECT_EQ(a.c->GetPlacedValueAt(7), a.animation->GetEndProperty());
    // A dragged animation that is not dropped yet is not placed.
    auto pending = std::make_shared<CImageAnimationProperty>(a.c, 0);
    // The pending animation covers 0..10 and so the time 7 asked below. If it counted, the answer
    // would no longer be the end state of the 2..5 animation.
    pending->SetTimes(0, 10);
    a.animations->pending = pending;
    EXPECT_EQ(a.c->GetPlacedValueAt(7), a.animation->GetEndProperty());

    const PropertyPtr value = a.c->GetImageProperty();
    // No behaviour was set on this clip, so the same pointer comes back.
    EXPECT_EQ(a.c->ApplyBehaviorsAt(value, 3), value);
}

TEST(PropertyController, SelectingAllReachesAnimationsAndEnvelopePoints)
{
    AnimatedClip a;
    auto second = a.add(6, 8);
    a.c->SelectAllProperties(true);
    EXPECT_TRUE(a.animation->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    a.c->SelectAllProperties(false);
    EXPECT_FALSE(a.animation->IsSelected());
    EXPECT_FALSE(second->IsSelected());
    // Deselecting has to empty the controller's own list as well as clear the flag on each
    // animation.
    EXPECT_TRUE(a.animations->selected.empty());

    DocumentFixture f;
    auto sound = std::make_shared<TestVideo>(f.track, f.doc, MakeMedia("/m/a.wav", 10, MediaKind::Audio),
                                             ElementTypeCode::Audio);
    sound->SetEndTime(10);
    f.track->AddChild(sound);
    CAudioProperty* audio = sound->GetController()->GetAudioProperty().get();
    ASSERT_TRUE(audio);
    ControlPointPtr point = audio->MakeControlPoint(2, 50, 0, false);
    audio->AddControlPoint(point);
    // The flag is set by hand so that the two calls can be told apart: selecting all keeps it at
    // 1, while deselecting all clears it.
    point->selected = 1;
    sound->GetController()->SelectAllProperties(true);
    EXPECT_EQ(point->selected, 1) << "selecting leaves the envelope alone";
    sound->GetController()->SelectAllProperties(false);
    EXPECT_EQ(point->selected, 0);
}

TEST(PropertyController, ACopyTakesTheSoundOnlyWhenItIsOn)
{
    DocumentFixture f;
    // Each element gets exactly one envelope point, whose percent tells later whose envelope it
    // is. The pair stands at 0..5 and 10..15, so the two do not overlap on the track.
    auto make = [&](double begin, double percent) {
        auto e = std::make_shared<TestVideo>(f.track, f.doc, MakeMedia("/m/a.wav", 10, MediaKind::Audio),
                                             ElementTypeCode::Audio);
        e->SetBeginTime(begin);
        e->SetEndTime(begin + 5);
        f.track->AddChild(e);
        CAudioProperty* audio = e->GetController()->GetAudioProperty().get();
        audio->AddControlPoint(audio->MakeControlPoint(1, std::int32_t(percent), 0, false));
        return e;
    };
    // With the source's sound on, its point at 30 replaces the target's at 80. With it off, the
    // target keeps its 80 and stays enabled. One point remains either way, so envelopes are not
    // merged.
    for (int enabled : {1, 0}) {
        auto source = make(0, 30), target = make(10, 80);
        source->GetController()->GetAudioProperty()->enabled = enabled;
        target->GetController()->CopyFrom(*source->GetController());
        CAudioProperty* copied = target->GetController()->GetAudioProperty().get();
        std::vector<ControlPointPtr> points;
        copied->CollectControlPoints(points, false, true);
        ASSERT_EQ(points.size(), 1u) << enabled;
        EXPECT_EQ(points.front()->percent, enabled ? 30 : 80) << enabled;
        EXPECT_EQ(copied->enabled, 1);
        // Both leave the track so that the next round can use the same time ranges.
        f.track->RemoveChild(source);
        f.track->RemoveChild(target);
    }
}
