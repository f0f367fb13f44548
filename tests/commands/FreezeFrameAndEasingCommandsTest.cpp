// Freeze frames added as one step, a refused one adding nothing, and the
// easing of the selected animation bars.
#include "CommandFixture.h"

#include "commands/DocumentOperations.h"
#include "commands/ElementCommands.h"
#include "commands/FreezeFrameCommands.h"
#include "model/EasingCurves.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"

namespace {

// Works on one clip from 0 to 10 s on track 1. The raw pointer c belongs to the clip's controller
// and is good only while the clip lives, which the shared pointer beside it ensures.
struct FreezeFrameCommands : CommandFixture {
    std::shared_ptr<TestVideo> clip;
    CPropertyController* c = nullptr;
    void SetUp() override
    {
        CommandFixture::SetUp();
        clip = AddClip(doc, doc->GetTrack(1), 0, 10);
        c = clip->GetController();
    }
    // Only creates the freeze frame; a command has to put it on the clip. Its times are on the
    // timeline, which for this clip are also the times within it.
    FreezeFramePtr frame(double b, double e)
    {
        auto f = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FreezeFrame));
        f->SetTimes(b, e);
        return f;
    }
    // Adds the bar directly to the controller, so it belongs to the starting state and makes no
    // undo step.
    AnimationPtr animation(double b, double e)
    {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, e);
        c->GetAnimationController()->AddAnimation(a);
        return a;
    }
    size_t frameCount() const { return c->GetFreezeFrameController()->GetFreezeFrames().size(); }
};

} // namespace

// A freeze frame from 3 to 4 s puts one second into the clip: its end goes from 10 to 11, and the
// animation behind it from 6 to 7.
TEST_F(FreezeFrameCommands, AddUndoRedoLengthenAndMoveWhatFollows)
{
    AnimationPtr later = animation(6, 8);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(
        doc, std::vector<CCommandAddFreezeFrameProperty::Entry>{{clip, frame(3, 4)}}));
    EXPECT_NEAR(clip->GetEndTime(), 11, 1e-9);
    EXPECT_EQ(frameCount(), 1u);
    ASSERT_EQ(c->GetAnimationController()->GetAnimations().size(), 1u);
    // Read through the list and not through the bar made above, because the step puts a moved copy
    // in its place.
    EXPECT_NEAR(c->GetAnimationController()->GetAnimations()[0]->GetBeginTime(), 7, 1e-9);
    ASSERT_NE(recorder.Find(Notification::FreezeFramesAdded), nullptr);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    EXPECT_EQ(frameCount(), 0u);
    ASSERT_EQ(c->GetAnimationController()->GetAnimations().size(), 1u);
    // Undo must bring back the original object, not merely one with the same times, since earlier
    // steps in a history may hold that pointer.
    EXPECT_EQ(c->GetAnimationController()->GetAnimations()[0], later);
    EXPECT_NE(recorder.Find(Notification::FreezeFramesRemoved), nullptr);
    ExpectMarkedOnce();

    Reset();
    history.Redo();
    EXPECT_NEAR(clip->GetEndTime(), 11, 1e-9);
    EXPECT_EQ(frameCount(), 1u);
    EXPECT_NEAR(c->GetAnimationController()->GetAnimations()[0]->GetBeginTime(), 7, 1e-9);
    ExpectMarkedOnce();
}

// The first freeze frame stands at 3 s. A second one at nearly the same begin is refused, and the
// refusal has to come before the clip is lengthened, or about 2 s would be added with no step to
// undo them.
TEST_F(FreezeFrameCommands, ARefusedFreezeFrameAddsNoTimeAndNoCommand)
{
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(
        doc, std::vector<CCommandAddFreezeFrameProperty::Entry>{{clip, frame(3, 4)}}));
    Reset();
    // 2e-7 s from the first one's begin counts as the same place.
    EXPECT_FALSE(RunNewCommand<CCommandAddFreezeFrameProperty>(
        doc, std::vector<CCommandAddFreezeFrameProperty::Entry>{{clip, frame(3 + 2e-7, 5)}}));
    EXPECT_NEAR(clip->GetEndTime(), 11, 1e-9);
    EXPECT_EQ(frameCount(), 1u);
    EXPECT_TRUE(recorder.codes.empty());
    // Reset cleared the flag before the attempt, so a refusal must not mark the project as
    // changed.
    EXPECT_EQ(project->modified, 0);
    // The refusal left the history alone: one undo takes the first away.
    history.Undo();
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(FreezeFrameCommands, EasingOfTheSelectedBarsOfSelectedImagesAndVideos)
{
    AnimationPtr chosen = animation(1, 2), other = animation(3, 4);
    chosen->Select(1);
    // The bar's own flag is not the whole selection: the animation controller is told too, and the
    // clip is selected below, before the easing is changed.
    c->GetAnimationController()->UpdateSelection(chosen);
    clip->Select(1);
    Reset();
    ASSERT_TRUE(DocumentOperations::ChangeAnimationEasing(*doc, EasingId::Bounce));
    EXPECT_EQ(chosen->GetEasingId(), EasingId::Bounce);
    // The second bar is on the same selected clip but is not selected itself, so it keeps 0, the
    // easing a new bar starts with here.
    EXPECT_EQ(other->GetEasingId(), 0);
    const CObserverNotificationData* record = recorder.Find(Notification::AnimationEasingChanged);
    ASSERT_NE(record, nullptr);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_EQ(chosen->GetEasingId(), 0);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(chosen->GetEasingId(), EasingId::Bounce);

    // A bar of an element that is not selected keeps its easing.
    clip->Select(0);
    // The call is expected to return true even though the bar is left alone, so its result does
    // not tell whether an easing changed.
    ASSERT_TRUE(DocumentOperations::ChangeAnimationEasing(*doc, EasingId::Linear));
    EXPECT_EQ(chosen->GetEasingId(), EasingId::Bounce);
}

// Two changes to the same bar must not merge into one step. Each command keeps the easing it
// found: the first 0, the second Bounce, so two undos go from Linear to Bounce to 0.
TEST_F(FreezeFrameCommands, EasingChangesInARowAreUndoneOneByOne)
{
    AnimationPtr bar = animation(1, 2);
    ASSERT_TRUE(RunNewCommand<CCommandAnimationChangeEasingFunc>(doc, std::vector<AnimationPtr>{bar}, EasingId::Bounce));
    ASSERT_TRUE(RunNewCommand<CCommandAnimationChangeEasingFunc>(doc, std::vector<AnimationPtr>{bar}, EasingId::Linear));
    history.Undo();
    EXPECT_EQ(bar->GetEasingId(), EasingId::Bounce);
    history.Undo();
    EXPECT_EQ(bar->GetEasingId(), 0);
    history.Redo();
    EXPECT_EQ(bar->GetEasingId(), EasingId::Bounce);
    history.Redo();
    EXPECT_EQ(bar->GetEasingId(), EasingId::Linear);
}

namespace {
using Entries = std::vector<CCommandAddFreezeFrameProperty::Entry>;
}

TEST_F(FreezeFrameCommands, RemovingOneUndoesItsTimeAndUndoBringsItBack)
{
    animation(6, 8);
    // The local variable hides the member function of the same name, so the call needs this-> to
    // reach it.
    const FreezeFramePtr frame = this->frame(3, 4);
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(doc, Entries{{clip, frame}}));
    // Looks the bar up again on each call, because adding and removing freeze frames can replace
    // the objects in the list.
    auto begin = [&] { return c->GetAnimationController()->GetAnimations().at(0)->GetBeginTime(); };
    ASSERT_NEAR(begin(), 7, 1e-9);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveFreezeFrameProperty>(doc, Entries{{clip, frame}}));
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    EXPECT_EQ(frameCount(), 0u);
    // The removal takes out the second that the freeze frame had added, so the bar goes from 7
    // back to 6 and the clip from 11 back to 10.
    EXPECT_NEAR(begin(), 6, 1e-9);
    EXPECT_NE(recorder.Find(Notification::FreezeFramesRemoved), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_NEAR(clip->GetEndTime(), 11, 1e-9);
    EXPECT_EQ(frameCount(), 1u);
    EXPECT_NEAR(begin(), 7, 1e-9);
    history.Redo();
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    EXPECT_NEAR(begin(), 6, 1e-9);

    // A freeze frame that is not on the video any more makes no step.
    Reset();
    // The redo above left the freeze frame off the clip. Removing it again must fail, or the clip
    // would lose a second it no longer has.
    EXPECT_FALSE(RunNewCommand<CCommandRemoveFreezeFrameProperty>(doc, Entries{{clip, frame}}));
    EXPECT_EQ(project->modified, 0);
}

TEST_F(FreezeFrameCommands, RemovingEveryOneAndChangingALength)
{
    animation(7, 8);
    // Both entries name the same clip and form one step. They add a second each, so the clip ends
    // at 12 and the bar behind them goes from 7 to 9.
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(doc, Entries{{clip, frame(2, 3)}, {clip, frame(5, 6)}}));
    // Returns the times by value, so a result stays good after a later command replaces the bar.
    auto times = [&] {
        const AnimationPtr& a = c->GetAnimationController()->GetAnimations().at(0);
        return std::pair{a->GetBeginTime(), a->GetEndTime()};
    };
    ASSERT_NEAR(clip->GetEndTime(), 12, 1e-9);
    ASSERT_NEAR(times().first, 9, 1e-9);

    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveAllFreezeFrameProperties>(doc, ElementList{clip}));
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    EXPECT_EQ(frameCount(), 0u);
    EXPECT_NEAR(times().first, 7, 1e-9);
    // The end is checked as well, because the bar has to be moved as a whole and keep its length
    // of 1 s.
    EXPECT_NEAR(times().second, 8, 1e-9);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_NEAR(clip->GetEndTime(), 12, 1e-9);
    EXPECT_EQ(frameCount(), 2u);
    EXPECT_NEAR(times().first, 9, 1e-9);
    history.Redo();
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    // Brings both freeze frames back, so the change of length below starts from a clip that ends
    // at 12 s.
    history.Undo();

    // The first one (2..3) two seconds long: the clip and what follows move on.
    const FreezeFramePtr first = c->GetFreezeFrameController()->GetFreezeFrames().at(0);
    Reset();
    // The argument is the new length, not the amount to add. From 1 to 2 s makes a difference of 1
    // s, so the freeze frame ends at 4, the clip at 13 and the bar begins at 10.
    ASSERT_TRUE(RunNewCommand<CCommandAdjustFreezeFramePropertiesDuration>(doc, Entries{{clip, first}}, 2.0));
    EXPECT_NEAR(first->GetEndTime(), 4, 1e-9);
    EXPECT_NEAR(clip->GetEndTime(), 13, 1e-9);
    EXPECT_NEAR(times().first, 10, 1e-9);
    EXPECT_NE(recorder.Find(Notification::FreezeFrameDurationChanged), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_NEAR(first->GetEndTime(), 3, 1e-9);
    EXPECT_NEAR(clip->GetEndTime(), 12, 1e-9);
    EXPECT_NEAR(times().first, 9, 1e-9);
    history.Redo();
    EXPECT_NEAR(clip->GetEndTime(), 13, 1e-9);
    EXPECT_NEAR(times().first, 10, 1e-9);

    // No length, no step.
    EXPECT_FALSE(RunNewCommand<CCommandAdjustFreezeFramePropertiesDuration>(doc, Entries{{clip, first}}, 0.0));
}

// Envelope points are timed from the start of the clip, freeze frames on the timeline. With the
// video starting at 12 s, the freeze frame from 14 to 16 covers 2 to 4 s of the envelope, and the
// point at 4 s moves on by 2 s to 6 s.
TEST_F(FreezeFrameCommands, TheSoundEnvelopeFollowsUndoAndRedo)
{
    auto video = CTVideo::Create(doc->GetTrack(1), doc, MakeVideoInfo(20, true));
    // Starts behind the fixture's clip, which ends at 10 s on the same track, so the two do not
    // overlap.
    video->SetBeginTime(12);
    video->SetEndTime(18);
    video->SetSourceEnd(6);
    doc->GetTrack(1)->AddChild(video);
    CAudioProperty* audio = video->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(audio);
    audio->AddControlPoint(audio->MakeControlPoint(4.0, 50, 0, false));
    // Copies the numbers and not the point pointers; otherwise a later change to a point would
    // alter the remembered state too.
    auto levels = [&] {
        std::vector<std::pair<double, int>> out;
        for (const ControlPointPtr& p : audio->GetControlPoints())
            out.emplace_back(p->timestamp, p->percent);
        return out;
    };
    const auto before = levels();
    // Made by hand because frame() creates for the fixture's clip, while this one has to belong to
    // the second video.
    auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(
        CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::FreezeFrame));
    freeze->SetTimes(14, 16);
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(doc, Entries{{video, freeze}}));
    const auto after = levels();
    EXPECT_NE(after, before);
    EXPECT_EQ(audio->EnvelopeValueAt(6.0), 50) << "the later point moved by the still range";
    history.Undo();
    EXPECT_EQ(levels(), before) << "undo leaves the envelope as it was";
    history.Redo();
    // After the redo the number of points and the level at 6 s are compared, not each point as
    // after the undo.
    EXPECT_EQ(levels().size(), after.size());
    EXPECT_EQ(audio->EnvelopeValueAt(6.0), 50);
}

// The commands hold what they edit: undo and redo across the removal of the
// element (and its undo) reach live objects only.
TEST_F(FreezeFrameCommands, StepsAcrossARemovedElementStaySound)
{
    const AnimationPtr original = animation(6, 8);
    // The easing change further down works on selected elements, so the clip has to be selected as
    // well as the bar.
    clip->Select(1);
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(doc, Entries{{clip, frame(3, 4)}}));
    // The freeze frame moved the animation: the list holds a copy now.
    const AnimationPtr bar = c->GetAnimationController()->GetAnimations().at(0);
    // Makes sure the list really holds another object. The easing step below has to be made for
    // this copy; the original is no longer on the clip.
    ASSERT_NE(bar, original);
    bar->Select(1);
    c->GetAnimationController()->UpdateSelection(bar);
    ASSERT_TRUE(DocumentOperations::ChangeAnimationEasing(*doc, EasingId::Bounce));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(doc, ElementList{clip}, ElementList{}));
    EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 0);
    // Three steps were recorded: freeze frame, easing and removal of the clip.
    for (int i = 0; i < 3; ++i)
        history.Undo();
    EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 1);
    EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9);
    // Undoing the freeze frame puts the original back in the list. The copy is out of it by then,
    // but its easing had already been undone to 0.
    EXPECT_EQ(c->GetAnimationController()->GetAnimations().at(0), original);
    EXPECT_EQ(bar->GetEasingId(), 0);
    for (int i = 0; i < 3; ++i)
        history.Redo();
    EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 0);
    // The easing step holds the copy itself, so its redo has to reach this same object and not
    // some new copy made by redoing the freeze frame.
    EXPECT_EQ(bar->GetEasingId(), EasingId::Bounce);
    // Undoes only the removal, so the clip returns with the freeze frame still in it and ends at
    // 11 s, not 10.
    history.Undo();
    EXPECT_NEAR(clip->GetEndTime(), 11, 1e-9);
}

TEST_F(FreezeFrameCommands, RemovingEveryOneGivesTheSoundEnvelopeBackOnUndo)
{
    auto video = CTVideo::Create(doc->GetTrack(1), doc, MakeVideoInfo(20, true));
    video->SetBeginTime(12);
    video->SetEndTime(18);
    video->SetSourceEnd(6);
    doc->GetTrack(1)->AddChild(video);
    CAudioProperty* audio = video->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(audio);
    audio->AddControlPoint(audio->MakeControlPoint(5.0, 40, 0, false));
    auto levels = [&] {
        std::vector<std::pair<double, int>> out;
        for (const ControlPointPtr& p : audio->GetControlPoints())
            out.emplace_back(p->timestamp, p->percent);
        return out;
    };
    // Does for this video what frame() does for the fixture's clip: it creates a freeze frame
    // without adding it.
    auto make = [&](double b, double e) {
        auto f = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::FreezeFrame));
        f->SetTimes(b, e);
        return f;
    };
    // On the envelope's own time the two ranges are 1 to 2 s and 4 to 5 s, because the video
    // starts at 12 s.
    ASSERT_TRUE(RunNewCommand<CCommandAddFreezeFrameProperty>(doc, Entries{{video, make(13, 14)}, {video, make(16, 17)}}));
    const auto frozen = levels();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveAllFreezeFrameProperties>(doc, ElementList{video}));
    // The states after adding and after removing are recorded and later compared with undo and
    // redo. The test does not ask that the cleared envelope equal the one from before the freeze
    // frames.
    const auto cleared = levels();
    history.Undo();
    EXPECT_EQ(levels(), frozen) << "undo gives the still ranges their envelope back";
    history.Redo();
    EXPECT_EQ(levels(), cleared);
}
