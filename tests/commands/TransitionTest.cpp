#include "CommandFixture.h"

#include <json/value.h>

namespace {

TransitionPtr place(const std::shared_ptr<TransitionClip>& clip, int which, double length, int kind = 3)
{
    auto t = std::make_shared<CTransitionProperty>(clip->GetController(), kind);
    clip->transitions->SetTransition(which, t);
    t->SetDuration(length);
    return t;
}

} // namespace

TEST_F(CommandFixture, TransitionTimesAreRelativeToTheElement)
{
    auto clip = AddTransitionClip(doc, f.track, 10, 16);
    TransitionPtr t = place(clip, 0, 2);
    t->SetTimes(12, 14);
    Json::Value object;
    clip->transitions->WriteJson(object);
    const Json::Value& item = object["attributesTransitions"][0];
    EXPECT_DOUBLE_EQ(item["begintimestamp"].asDouble(), 2.0);
    EXPECT_DOUBLE_EQ(item["endtimestamp"].asDouble(), 4.0);

    auto later = AddTransitionClip(doc, f.track, 20, 30);
    later->transitions->ReadJson(object);
    TransitionPtr read = later->transitions->GetTransition(0);
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->GetBeginTime(), 22.0);
    EXPECT_DOUBLE_EQ(read->GetEndTime(), 24.0);
    EXPECT_FALSE(read->IsPreview());

    // Format 4: whole frames at 30 per second; any connection key connects.
    Json::Value old;
    old["attributesTransitions"][0]["direction"] = 1;
    old["attributesTransitions"][0]["begintimestamp"] = 0;
    old["attributesTransitions"][0]["endtimestamp"] = 60;
    old["attributesTransitions"][0]["connectionkey"] = "x";
    later->transitions->ReadJsonV4(old);
    TransitionPtr end = later->transitions->GetTransition(1);
    ASSERT_TRUE(end);
    EXPECT_DOUBLE_EQ(end->GetLength(), 2.0);
    EXPECT_TRUE(end->IsConnected());

    // Wrong types read nothing rather than failing.
    Json::Value wrong;
    wrong["attributesTransitions"] = "not an array";
    auto third = AddTransitionClip(doc, f.track, 40, 41);
    third->transitions->ReadJson(wrong);
    EXPECT_FALSE(third->transitions->GetTransition(0));
}

TEST_F(CommandFixture, ConnectionHoldsOnlyWhileThePairAgrees)
{
    auto a = AddTransitionClip(doc, f.track, 0, 4);
    auto b = AddTransitionClip(doc, f.track, 4, 8);
    TransitionPtr end = place(a, 1, 1.0);
    TransitionPtr start = place(b, 0, 1.0 + 0.5 / 30); // the same whole frame count
    start->UpdateConnection({});
    EXPECT_TRUE(start->IsConnected());
    EXPECT_TRUE(end->IsConnected());
    // The partner search needs equal lengths within 1e-6: both flags drop.
    EXPECT_FALSE(start->GetConnectedPartner());
    EXPECT_FALSE(end->IsConnected());

    start->SetDuration(1.0);
    start->SetConnected(1);
    end->SetConnected(1);
    EXPECT_EQ(start->GetConnectedPartner(), end);
    EXPECT_EQ(start->GetConnectedElement(), a.get());

    // A trim that leaves b shorter than its transition: the transition and
    // its partner follow.
    b->SetEndTime(4.5);
    b->transitions->FitToElement(1);
    EXPECT_DOUBLE_EQ(start->GetLength(), 0.5);
    EXPECT_DOUBLE_EQ(end->GetLength(), 0.5);
    EXPECT_DOUBLE_EQ(end->GetBeginTime(), 3.5);
}

TEST_F(CommandFixture, SpeedChangeMeetsInTheMiddleAndSpeedIsCapped)
{
    auto clip = AddTransitionClip(doc, f.track, 0, 4);
    TransitionPtr s = place(clip, 0, 2), e = place(clip, 1, 1);
    s->SetDragAnchor(false);
    e->SetDragAnchor(false);
    clip->SetEndTime(2);
    clip->transitions->OnSpeedChanged(0, 2, 1);
    EXPECT_DOUBLE_EQ(s->GetEndTime(), 1.5);
    EXPECT_DOUBLE_EQ(e->GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(e->GetEndTime(), 2);

    // One transition at 30 fps: 4 s of media cannot play faster than 4x.
    auto single = AddTransitionClip(doc, f.track, 10, 14);
    place(single, 0, 1);
    EXPECT_DOUBLE_EQ(single->transitions->LimitClipSpeed(2), 2);
    EXPECT_DOUBLE_EQ(single->transitions->LimitClipSpeed(8), 4);
}
