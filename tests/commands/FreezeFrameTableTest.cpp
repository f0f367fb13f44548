// Freeze frames added, changed and removed on videos made by the element
// factory, each edit run through Execute, Undo, Redo, Undo, Redo.
#include "RealElements.h"

#include "commands/CommandRunHelpers.h"
#include "model/NotificationCodes.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CPropertyLayer.h"

namespace {

// What a video holds that freeze frames disturb, by object and by time.
struct VideoState {
    // The vectors of times let a check compare by value, and the vectors of pointers let it
    // compare by object. Holding shared pointers also keeps the objects alive, so an equal pointer
    // later means the same object and not a new one at a reused address.
    double end = 0;
    std::vector<std::pair<double, double>> frames;
    std::vector<LayerPropertyPtr> rows;
    std::vector<std::pair<double, double>> rowTimes;
    std::vector<AnimationPtr> animations;
    std::vector<std::pair<double, double>> animationTimes;
    std::vector<std::pair<double, int>> envelope;

    // Reads everything through the video's controller into copies, so a later edit does not change
    // a state already taken. Rows are flattened layer by layer, so a property that lands in
    // another layer or order shows up as a difference.
    static VideoState Of(const CTVideo& v)
    {
        VideoState s;
        CPropertyController* c = v.GetController();
        s.end = v.GetEndTime();
        for (const FreezeFramePtr& f : c->GetFreezeFrameController()->GetFreezeFrames())
            s.frames.emplace_back(f->GetBeginTime(), f->GetEndTime());
        for (const LayerPtr& l : c->GetLayers())
            for (const LayerPropertyPtr& p : l->GetProperties()) {
                s.rows.push_back(p);
                s.rowTimes.emplace_back(p->GetBeginTime(), p->GetEndTime());
            }
        for (const AnimationPtr& a : c->GetAnimationController()->GetAnimations()) {
            s.animations.push_back(a);
            s.animationTimes.emplace_back(a->GetBeginTime(), a->GetEndTime());
        }
        // A video without an enabled audio property leaves the envelope empty, and two such states
        // compare equal there.
        if (CAudioProperty* audio = c->GetEnabledAudioProperty())
            for (const ControlPointPtr& p : audio->GetControlPoints())
                s.envelope.emplace_back(p->timestamp, p->percent);
        return s;
    }
};

// Compares two snapshots field by field. With identity set, equal times are not enough: the rows
// and animations must be the same objects in the same order, so an Undo that builds equal copies
// fails.
void ExpectSame(const VideoState& actual, const VideoState& expected, bool identity)
{
    EXPECT_NEAR(actual.end, expected.end, 1e-9);
    // The end time has a tolerance, but these vectors compare their doubles exactly. A step that
    // reaches the old times by adding and subtracting with a rounding error would therefore fail
    // here.
    EXPECT_EQ(actual.frames, expected.frames);
    EXPECT_EQ(actual.rowTimes, expected.rowTimes);
    EXPECT_EQ(actual.animationTimes, expected.animationTimes);
    EXPECT_EQ(actual.envelope, expected.envelope);
    if (identity) {
        EXPECT_EQ(actual.rows, expected.rows) << "the rows hold the very objects";
        EXPECT_EQ(actual.animations, expected.animations) << "the animations are the very objects";
    }
}

struct FreezeFrameTable : CommandFixture {
    // Makes a freeze frame that belongs to the video's controller but is not yet in its list; the
    // add command puts it there. The times are on the video's timeline as it stands at the call,
    // freeze frames already in it included.
    FreezeFramePtr Frame(const std::shared_ptr<CTVideo>& v, double b, double e)
    {
        auto f = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(v->GetController(), PropertyTypeId::FreezeFrame));
        f->SetTimes(b, e);
        return f;
    }
    // A 10 s video from 0 with a filter over all of it, an animation from
    // 6 s to 8 s and a volume point at 7 s.
    std::shared_ptr<CTVideo> Dressed(const TrackPtr& track, bool withSound = true)
    {
        // The order of the edits matters to the numbers in the tests: all times are set while the
        // video is still 10 s long, before a freeze frame stretches it.
        auto v = PlaceVideo(doc, track, 0, 10, withSound);
        CPropertyController* c = v->GetController();
        auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 1));
        filter->SetTimes(0, 10);
        c->AddLayerProperty(filter);
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(6, 8);
        c->GetAnimationController()->AddAnimation(a);
        // With withSound false no volume point is made, which the test without sound relies on.
        if (CAudioProperty* audio = c->GetEnabledAudioProperty())
            audio->AddControlPoint(audio->MakeControlPoint(7.0, 40, 0, false));
        return v;
    }
    // Puts a freeze frame in as part of the setup. It goes through the real command, so whatever
    // lies later is moved as in use, and then empties the undo list so that this step is not among
    // those a test undoes. A failed ASSERT only leaves this helper, not the calling test.
    void AddDirectly(const std::shared_ptr<CTVideo>& v, double b, double e)
    {
        ASSERT_TRUE(RunAddFreezeFrameCommand(doc, {{v, Frame(v, b, e)}}));
        history.ClearUndoList();
    }
};

} // namespace

TEST_F(FreezeFrameTable, AddingMovesLaterFreezeFramesAnimationsAndTheEnvelopeAndUndoRestoresTheObjects)
{
    // The setup gives a 10 s video with a 1 s freeze frame at 6 s, so it ends at 11 s. Adding 3 s
    // at 4 s gives 14 s and moves the old freeze frame from 6 s to 9 s. The animation that first
    // ended at 8 s ends at 8 + 1 + 3 = 12 s.
    auto video = Dressed(f.track);
    AddDirectly(video, 6, 7);
    const VideoState before = VideoState::Of(*video);
    ASSERT_EQ(before.frames.size(), 1u);
    // Empty until the first run of the edit fills it. Each Redo is then held against what Execute
    // left, objects included, so a Redo that makes new rows or animations fails.
    VideoState after;
    CycleCheck cycle{*this, [&](bool done) {
                         const VideoState now = VideoState::Of(*video);
                         if (!done) {
                             ExpectSame(now, before, true);
                             return;
                         }
                         EXPECT_NEAR(now.end, 14, 1e-9);
                         // This ASSERT guards the indexing below it. Inside the lambda it returns
                         // from the lambda only, so the cycle itself goes on.
                         ASSERT_EQ(now.frames.size(), 2u);
                         EXPECT_NEAR(now.frames[0].first, 4, 1e-9);
                         EXPECT_NEAR(now.frames[1].first, 9, 1e-9) << "the later freeze frame moved 3 s";
                         ASSERT_FALSE(now.animationTimes.empty());
                         EXPECT_NEAR(now.animationTimes.back().second, 12, 1e-9);
                         EXPECT_GT(now.envelope.size(), before.envelope.size()) << "points at the freeze edges";
                         // An empty list of frames serves as the mark for "not yet taken". That
                         // works because the edited state has two frames, as asserted above.
                         if (after.frames.empty())
                             after = now;
                         ExpectSame(now, after, true);
                     },
                     {Notification::FreezeFramesAdded, Notification::TimelineChanged},
                     {Notification::FreezeFramesRemoved, Notification::Redraw, Notification::TimelineChanged}};
    // The freeze frame is made inside the edit, so it is created from the state the command will
    // see.
    cycle.Run([&] { return RunAddFreezeFrameCommand(doc, {{video, Frame(video, 4, 7)}}); },
              QStringLiteral("COMMAND: ADD_FREEZE_FRAME"));
}

TEST_F(FreezeFrameTable, TwoVideosAreOneStepAndARefusedFreezeFrameIsLeftOut)
{
    // Each video has a track of its own, so none is in the way when another grows. The first two
    // go from 10 s to 12 s with a 2 s freeze frame; the third already has one at 4 s and stays at
    // 11 s throughout.
    auto first = Dressed(f.track);
    auto second = Dressed(AddTrack());
    auto third = Dressed(AddTrack());
    AddDirectly(third, 4, 5);
    const VideoState thirdBefore = VideoState::Of(*third);
    CycleCheck cycle{*this, [&](bool done) {
                         EXPECT_NEAR(first->GetEndTime(), done ? 12 : 10, 1e-9);
                         EXPECT_NEAR(second->GetEndTime(), done ? 12 : 10, 1e-9);
                         // Where a freeze frame already begins nothing is added or moved.
                         ExpectSame(VideoState::Of(*third), thirdBefore, true);
                         if (done) {
                             // The notification must list the two changed videos in the order they
                             // were passed, without the refused one.
                             const auto* added = recorder.Find(Notification::FreezeFramesAdded);
                             ASSERT_NE(added, nullptr);
                             EXPECT_EQ(added->elements, (ElementList{first, second}));
                         }
                     },
                     {Notification::FreezeFramesAdded, Notification::TimelineChanged},
                     {Notification::FreezeFramesRemoved, Notification::Redraw, Notification::TimelineChanged}};
    cycle.Run(
        [&] {
            // One refused entry does not fail the command: it still returns true for the other
            // two, and a single Undo takes both back.
            return RunAddFreezeFrameCommand(
                doc, {{first, Frame(first, 4, 6)}, {second, Frame(second, 4, 6)}, {third, Frame(third, 4, 6)}});
        },
        QStringLiteral("COMMAND: ADD_FREEZE_FRAME"));
}

TEST_F(FreezeFrameTable, RemovingOneOrAllAndChangingALength)
{
    // One row of the table: the edit to run, the command name and notification expected from it,
    // and the end time and number of freeze frames it must leave. The edit takes the video as a
    // parameter because every case gets a new one.
    struct Case {
        const char* what;
        const char* name;
        int code;
        std::function<bool(const std::shared_ptr<CTVideo>&)> edit;
        double endAfter;
        size_t framesAfter;
    };
    // Looks the freeze frame up when the edit runs, since the table is built before any video
    // exists. Index 0 is the earliest, and at() throws if there are too few.
    auto frameAt = [](const std::shared_ptr<CTVideo>& v, size_t i) {
        return v->GetController()->GetFreezeFrameController()->GetFreezeFrames().at(i);
    };
    // All cases start from freeze frames of 1 s, 1 s and 3 s on a 10 s video, which ends at 15 s.
    // Without the middle one it ends at 14 s, without all three at 10 s, and with the last cut
    // from 3 s to 1 s at 13 s.
    const Case cases[] = {
        {"remove the middle one", "COMMAND: REMOVE_FREEZE_FRAME", Notification::FreezeFramesRemoved,
         [&](const std::shared_ptr<CTVideo>& v) { return RunRemoveFreezeFrameCommand(doc, {{v, frameAt(v, 1)}}); },
         14, 2},
        {"remove all three", "COMMAND: REMOVE_ALL_FREEZE_FRAME", Notification::FreezeFramesRemoved,
         [&](const std::shared_ptr<CTVideo>& v) { return RunRemoveAllFreezeFramesCommand(doc, {v}); }, 10, 0},
        {"3 s to 1 s moves the end 2 s earlier", "COMMAND: ADJUST_FREEZE_FRAME_DURATION",
         Notification::FreezeFrameDurationChanged,
         [&](const std::shared_ptr<CTVideo>& v) {
             return RunAdjustFreezeFrameDurationCommand(doc, {{v, frameAt(v, 2)}}, 1);
         },
         13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new video on a new track keeps one case from starting with what the case before it
        // left.
        auto video = Dressed(AddTrack());
        // The freeze frames go in from early to late, so each begins at exactly the time given: a
        // later one does not move those before it. Added the other way round, the ones at 4 s and
        // 8 s would be pushed back.
        AddDirectly(video, 1, 2);
        AddDirectly(video, 4, 5);
        AddDirectly(video, 8, 11);
        const VideoState before = VideoState::Of(*video);
        ASSERT_NEAR(before.end, 15, 1e-9);
        CycleCheck cycle{*this, [&](bool done) {
                             const VideoState now = VideoState::Of(*video);
                             if (!done) {
                                 ExpectSame(now, before, true);
                                 return;
                             }
                             EXPECT_NEAR(now.end, c.endAfter, 1e-9);
                             EXPECT_EQ(now.frames.size(), c.framesAfter);
                             // The pairs sort by begin time first, so this checks that the list
                             // stays in time order, which the lookup by index depends on.
                             EXPECT_TRUE(std::is_sorted(now.frames.begin(), now.frames.end()));
                         },
                         {c.code, Notification::Redraw, Notification::TimelineChanged}, {}};
        cycle.Run([&] { return c.edit(video); }, QString::fromUtf8(c.name));
    }
}

TEST_F(FreezeFrameTable, AVideoWithoutSoundGetsNoEnvelopePoints)
{
    // With no volume envelope there is nothing to hold level during the freeze, so both point
    // members must stay null. The video still grows by the 1 s of the freeze frame, from 10 s to
    // 11 s.
    auto video = Dressed(f.track, false);
    ASSERT_TRUE(RunAddFreezeFrameCommand(doc, {{video, Frame(video, 2, 3)}}));
    const FreezeFramePtr frame = video->GetController()->GetFreezeFrameController()->GetFreezeFrames().at(0);
    EXPECT_FALSE(frame->startPoint);
    EXPECT_FALSE(frame->endPoint);
    EXPECT_NEAR(video->GetEndTime(), 11, 1e-9);
}

// Edit a freeze frame, remove its video, then undo and redo across both.
TEST_F(FreezeFrameTable, StepsAcrossTheRemovalOfTheVideo)
{
    auto video = Dressed(f.track);
    // The three steps take the end time from 10 s to 12 s, then to 11 s when the freeze frame
    // shrinks from 2 s to 1 s, and then take the video off its track.
    ASSERT_TRUE(RunAddFreezeFrameCommand(doc, {{video, Frame(video, 2, 4)}}));
    const FreezeFramePtr frame = video->GetController()->GetFreezeFrameController()->GetFreezeFrames().at(0);
    ASSERT_TRUE(RunAdjustFreezeFrameDurationCommand(doc, {{video, frame}}, 1));
    ASSERT_TRUE(RunRemoveMediaElementCommand(doc, {video}, {}));
    // The test gives up its own pointer and only watches. From here the steps in the history have
    // to keep the removed video alive, or Undo would have nothing to put back.
    std::weak_ptr<CTVideo> watch = video;
    video.reset();
    for (int round = 0; round < 2; ++round) {
        // Undoes the removal, the change of length and the adding, in that order, which brings the
        // end back to 10 s. The second round shows that the redone steps can be undone just as
        // well.
        for (int i = 0; i < 3; ++i)
            history.Undo();
        ASSERT_FALSE(watch.expired());
        EXPECT_NEAR(watch.lock()->GetEndTime(), 10, 1e-9);
        for (int i = 0; i < 3; ++i)
            history.Redo();
        EXPECT_EQ(f.track->GetChildCount(), 0);
    }
    // Takes back the removal alone, so the video returns with its 1 s freeze frame still in it and
    // ends at 11 s.
    history.Undo();
    EXPECT_NEAR(watch.lock()->GetEndTime(), 11, 1e-9);
}

TEST_F(FreezeFrameTable, AFreezeFrameInsideATransitionShortensItAndUndoGivesTheLengthBack)
{
    // The transition covers the first 2 s and the freeze frame begins at 1 s, so the transition
    // keeps only the 1 s before it. The video itself grows by the 2 s of the freeze, from 10 s to
    // 12 s.
    auto video = Dressed(f.track);
    CTransitionPropertyController* transitions = CTransitionPropertyController::Of(video.get());
    ASSERT_TRUE(transitions);
    auto start = std::make_shared<CTransitionProperty>(video->GetController(), 3);
    transitions->SetTransition(0, start);
    start->SetDuration(2);
    start->SetPreview(0);
    CycleCheck cycle{*this, [&](bool done) {
                         // The same transition object must stay in place through all steps; only
                         // its length changes.
                         EXPECT_EQ(transitions->GetTransition(0), start);
                         EXPECT_NEAR(start->GetLength(), done ? 1 : 2, 1e-9);
                         EXPECT_NEAR(video->GetEndTime(), done ? 12 : 10, 1e-9);
                     },
                     {}, {}};
    cycle.Run([&] { return RunAddFreezeFrameCommand(doc, {{video, Frame(video, 1, 3)}}); },
              QStringLiteral("COMMAND: ADD_FREEZE_FRAME"));
}
