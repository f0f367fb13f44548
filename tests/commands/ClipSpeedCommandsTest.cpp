// Clip speeds added, removed, set and dragged, with the conflict choices:
// what follows pushed back by the element's own rounded change, or the
// element moved onto a new track that every redo reuses.
#include "PropertyCommandFixture.h"

#include "commands/ClipSpeedCommands.h"
#include "commands/ElementCommands.h"
#include "model/properties/CClipSpeedProperty.h"

namespace {

// Shared setup for the clip speed commands. The clip and its neighbour are placed first; f1 and f2
// stay null until SpedUp or a test fills them. The elements are held by pointer because a new
// track shifts the indexes of the tracks below it.
struct ClipSpeedCommands : PropertyCommandFixture {
    ElementPtr clip;           // [0, 10] on track 1, a source of 10 s
    ElementPtr f1, f2;         // its followers
    ElementPtr neighbour;      // on track 2, never moves
    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        clip = AddVideo(track(1), 0, 10);
        neighbour = AddVideo(track(2), 6, 9);
        Reset();
    }
    // The property belongs to no row yet: a test attaches it itself or lets the add command do so.
    // Its times are those of the whole element, so that the bar covers it from the start.
    std::shared_ptr<CClipSpeedProperty> NewSpeed(const ElementPtr& e)
    {
        auto s = std::static_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ClipSpeed));
        s->SetTimes(e->GetBeginTime(), e->GetEndTime());
        return s;
    }
    // The clip at speed 2 (5 s long), followed by two elements.
    std::shared_ptr<CClipSpeedProperty> SpedUp()
    {
        auto s = NewSpeed(clip);
        // The property joins the clip before its speed is set, and the speed change then moves the
        // clip's end: 10 s of source at speed 2 end at 5.
        clip->GetController()->AddLayerProperty(s, -1);
        s->SetSpeed(2.0, true);
        EXPECT_NEAR(clip->GetEndTime(), 5, 1e-9);
        // Placed only now that the clip ends at 5, since at its full 10 s it would overlap both.
        // f1 touches the clip's end, and f2 leaves a gap of 1 s that a push must keep.
        f1 = AddVideo(track(1), 5, 8);
        f2 = AddVideo(track(1), 9, 12);
        Reset();
        return s;
    }
    void ExpectTimes(const ElementPtr& e, double b, double en, const char* what) const
    {
        EXPECT_NEAR(e->GetBeginTime(), b, 1e-9) << what;
        EXPECT_NEAR(e->GetEndTime(), en, 1e-9) << what;
    }
    size_t rows(const ElementPtr& e) const { return e->GetController()->GetLayers().size(); }
};

} // namespace

TEST_F(ClipSpeedCommands, AddedClipSpeedsComeAndGoWithTheirRows)
{
    const ElementPtr other = AddVideo(track(3), 0, 4);
    auto s1 = NewSpeed(clip), s2 = NewSpeed(other);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandAddClipSpeedLayerProperty>(doc, std::vector<LayerPropertyPtr>{s1, s2}));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: ADD_CLIPSPEED_LAYER_PROPERTY");
    // Kept to compare by identity: a redo has to bring back this row object, not an equal one.
    const LayerPtr row = s1->GetLayer();
    ASSERT_TRUE(row);
    EXPECT_EQ(record(Notification::ClipSpeedAdded).value1, 4);
    // Two rows come, one on each clip, yet the record carries the height of a single row. Undo
    // sends the same code with the sign reversed.
    EXPECT_EQ(record(Notification::ClipSpeedAdded).value2, rowHeight());
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        EXPECT_EQ(rows(clip), redone ? 1u : 0u);
        EXPECT_EQ(rows(other), redone ? 1u : 0u);
        EXPECT_EQ(record(Notification::ClipSpeedAdded).value2, redone ? rowHeight() : -rowHeight());
        if (redone) {
            EXPECT_EQ(clip->GetController()->GetLayers().front(), row) << "the same row again";
        }
        ExpectTimes(clip, 0, 10, "the length is not the add's business");
    });
}

struct UpdateCase {
    const char* name;
    double speed;
    // Conflict 1 with pushBack 1 shifts the followers, and conflict 1 with pushBack 0 moves the
    // clip to a new track. With both at 0 the clip changes in place.
    int conflict, pushBack;
    double end;     // the clip's end after the change
    double f1Begin; // the first follower's begin after it
    bool newTrack;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const UpdateCase& c, std::ostream* out)
{
    *out << c.name;
}
struct ClipSpeedUpdate : ClipSpeedCommands, ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ClipSpeedUpdate, UndoAndRedoReverseTheChoice)
{
    const UpdateCase& k = GetParam();
    auto speed = SpedUp();
    const int tracksBefore = int(doc->Children().size());
    const TrackPtr own = track(1);
    ASSERT_TRUE(RunNewCommand<CCommandUpdateClipSpeedProperty>(doc, speed, k.speed, k.conflict, k.pushBack));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: UPDATE_CLIPSPEED_LAYER_PROPERTY");
    ExpectMarkedOnce();
    EXPECT_TRUE(recorder.Find(Notification::ClipSpeedLengthChanged));
    EXPECT_EQ(recorder.Find(Notification::TrackAdded) != nullptr, k.newTrack);
    // The new track is inserted right below the clip's own, so it takes index 2 and the
    // neighbour's track slides down to 3.
    const TrackPtr made = k.newTrack ? track(2) : nullptr;
    auto check = [&](bool after) {
        ExpectTimes(clip, 0, after ? k.end : 5, "clip");
        // Both followers move by the same amount. At speed 1.3, f1Begin is 7.7 and the shift 2.7,
        // so f1 becomes [7.7, 10.7] and f2 [11.7, 14.7].
        const double shift = after ? k.f1Begin - 5 : 0;
        ExpectTimes(f1, 5 + shift, 8 + shift, "first follower");
        ExpectTimes(f2, 9 + shift, 12 + shift, "second follower");
        ExpectTimes(neighbour, 6, 9, "another track");
        EXPECT_NEAR(speed->GetEndTime(), clip->GetEndTime(), 1e-9) << "the bar covers the clip";
        // The stored speed is the one of the rounded length: the source is
        // played whole.
        EXPECT_NEAR(speed->GetSpeed() * (clip->GetEndTime() - clip->GetBeginTime()), 10, 1e-9);
        // The extra track must go with the undo and come back with the redo, with no empty track
        // left over.
        EXPECT_EQ(int(doc->Children().size()), tracksBefore + (after && k.newTrack ? 1 : 0));
        if (k.newTrack) {
            EXPECT_EQ(clip->GetParent(), after ? std::static_pointer_cast<CTContainer>(made) : own);
            if (after) {
                EXPECT_EQ(track(2), made) << "right below, the same track object";
                EXPECT_EQ(made->Children().size(), 1u);
            }
        }
    };
    // The first run is checked here because Cycle starts with an undo and relies on the command
    // having run.
    check(true);
    Cycle(check);
}

// The cases start from the clip at [0, 5]. Speed 4 shortens it to 2.5 and leaves a gap before f1,
// while speed 1 lengthens it to 10 and reaches both followers. The generated names use the index
// because gtest accepts only letters, digits and underscores there; the readable text comes from
// PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipSpeedUpdate,
    ::testing::Values(UpdateCase{"faster, nothing in the way", 4.0, 0, 0, 2.5, 5, false},
                      UpdateCase{"slower, pushing back", 1.0, 1, 1, 10, 10, false},
                      // 10 s / 1.3 is 7.69 s, rounded to 231 frames: the
                      // followers meet the rounded end, not the exact one.
                      UpdateCase{"slower to a length off the frames, pushing back", 1.3, 1, 1, 7.7, 7.7, false},
                      UpdateCase{"slower, onto a new track", 1.0, 1, 0, 10, 5, true}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return "Case" + std::to_string(info.index); });

struct RemoveCase {
    const char* name;
    int conflict, pushBack;
    double f1Begin;
    bool newTrack;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const RemoveCase& c, std::ostream* out)
{
    *out << c.name;
}
struct ClipSpeedRemove : ClipSpeedCommands, ::testing::WithParamInterface<RemoveCase> {};

TEST_P(ClipSpeedRemove, TheNormalLengthComesAndGoes)
{
    const RemoveCase& k = GetParam();
    auto speed = SpedUp();
    // Without its speed the clip grows back to [0, 10] and would run into f1 at 5. f2 is moved
    // first so that the two keep their order; f1 at 20 would otherwise pass f2 still at 9.
    if (!k.conflict) {
        // Out of the way.
        f2->MoveTo(30);
        f1->MoveTo(20);
    }
    const double f1Start = f1->GetBeginTime();
    // Taken while the property is still in its row, to recognise the same row after an undo.
    const LayerPtr row = speed->GetLayer();
    const TrackPtr own = track(1);
    ASSERT_TRUE(RunNewCommand<CCommandRemoveClipSpeedProperty>(doc, clip, speed, k.conflict, k.pushBack));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_CLIPSPEED_PROPERTY");
    const CObserverNotificationData removed = record(Notification::ClipSpeedsRemoved);
    EXPECT_EQ(removed.value2, -rowHeight());
    EXPECT_EQ(removed.elements, ElementList{clip});
    ExpectMarkedOnce();
    const TrackPtr made = k.newTrack ? track(2) : nullptr;
    auto check = [&](bool after) {
        ExpectTimes(clip, 0, after ? 10 : 5, "clip");
        EXPECT_EQ(rows(clip), after ? 0u : 1u);
        // An undo reports the returning row with the same code as the removal, and only the sign
        // of the height tells the two apart.
        EXPECT_EQ(record(Notification::ClipSpeedsRemoved).value2, after ? -rowHeight() : rowHeight());
        if (!after) {
            EXPECT_EQ(clip->GetController()->GetLayers().front(), row) << "the same row";
            EXPECT_EQ(row->GetProperties().front(), speed);
            EXPECT_NEAR(speed->GetSpeed(), 2.0, 1e-9);
            ExpectTimes(clip, speed->GetBeginTime(), speed->GetEndTime(), "the bar covers the clip");
        }
        // With conflict 0 the follower is expected at f1Start, 20, both ways, and f1Begin is not
        // consulted.
        EXPECT_NEAR(f1->GetBeginTime(), k.conflict && after ? k.f1Begin : f1Start, 1e-9);
        if (k.newTrack) {
            EXPECT_EQ(clip->GetParent(), after ? std::static_pointer_cast<CTContainer>(made) : own);
        }
    };
    check(true);
    Cycle(check);
}

// The clip goes from 5 s to 10 s in each case. Pushed back, f1 starts at the new end, 10; when the
// clip leaves for a new track, f1 stays at 5.
INSTANTIATE_TEST_SUITE_P(Cases, ClipSpeedRemove,
                         ::testing::Values(RemoveCase{"no conflict", 0, 0, 5, false},
                                           RemoveCase{"pushing back", 1, 1, 10, false},
                                           RemoveCase{"onto a new track", 1, 0, 5, true}),
                         [](const ::testing::TestParamInfo<RemoveCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(ClipSpeedCommands, RemovingSeveralMovesTheFollowersOfEachByItsOwnGrowth)
{
    auto s1 = SpedUp();
    // On track 2 a clip of 4 s at half speed (8 s), and one after it.
    const ElementPtr slow = AddVideo(track(3), 0, 4);
    // On track 3, 4 s of source at speed 0.5 last 8 s, so this clip shrinks when its speed is
    // removed, while the other one grows.
    auto s2 = NewSpeed(slow);
    slow->GetController()->AddLayerProperty(s2, -1);
    s2->SetSpeed(0.5, true);
    ExpectTimes(slow, 0, 8, "half speed");
    const ElementPtr after = AddVideo(track(3), 8, 9);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveClipSpeedProperties>(doc, ElementList{clip, slow}));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_CLIP_SPEED_PROPERTIES");
    EXPECT_EQ(record(Notification::ClipSpeedsRemoved).value2, -rowHeight());
    ExpectMarkedOnce();
    auto check = [&](bool redone) {
        ExpectTimes(clip, 0, redone ? 10 : 5, "sped up");
        // The clip grows by 5 s and carries f1 from [5, 8] to [10, 13]. The slow one shrinks by 4
        // s, which pulls its follower from [8, 9] to [4, 5]. Neither change may leak to the other
        // track.
        ExpectTimes(f1, redone ? 10 : 5, redone ? 13 : 8, "its follower");
        ExpectTimes(slow, 0, redone ? 4 : 8, "slowed down");
        ExpectTimes(after, redone ? 4 : 8, redone ? 5 : 9, "its follower");
        EXPECT_EQ(rows(clip), redone ? 0u : 1u);
        EXPECT_EQ(rows(slow), redone ? 0u : 1u);
        if (!redone) {
            // Compared by address: undo has to return the very property that was removed.
            EXPECT_EQ(clip->GetController()->GetClipSpeedProperty(), s1.get());
            EXPECT_NEAR(s2->GetSpeed(), 0.5, 1e-9);
        }
    };
    check(true);
    Cycle(check);
}

TEST_F(ClipSpeedCommands, AResizeUndoesToTheSpeedAtTheStartOfTheDrag)
{
    auto speed = SpedUp();
    // The drag passed 3.0 and stopped at 4.0.
    speed->SetSpeed(3.0, true);
    speed->SetSpeed(4.0, true);
    // The drag has already changed the clip directly, so its traces are cleared before the
    // command's own mark is counted.
    Reset();
    // The command is told both ends of the drag, 2.0 and 4.0. Undo therefore goes straight to 2.0,
    // a length of 5 s, and does not stop at 3.0.
    ASSERT_TRUE(RunNewCommand<CCommandResizeClipSpeedProperty>(doc, speed, 1, 2.0, 4.0));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: RESIZE_FILTER_PROPERTY");
    EXPECT_TRUE(recorder.Find(Notification::ClipSpeedLengthChanged));
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        ExpectTimes(clip, 0, redone ? 2.5 : 5, "clip");
        EXPECT_NEAR(speed->GetSpeed(), redone ? 4.0 : 2.0, 1e-9);
        ExpectTimes(f1, 5, 8, "no follower moves");
    });
}

// The crash sequences plain pointers would allow: a clip speed added, the
// clip moved onto a new track, both undone and redone twice; then the clip
// removed and the test's own handles dropped, undone and redone across the
// removal.
TEST_F(ClipSpeedCommands, NewTrackAndRemovalAcrossUndoAndRedo)
{
    // Right at the clip's end, so the doubling to 20 s at speed 0.5 conflicts with it and the clip
    // has to change tracks.
    f1 = AddVideo(track(1), 10, 12);
    auto speed = NewSpeed(clip);
    ASSERT_TRUE(RunNewCommand<CCommandAddClipSpeedLayerProperty>(doc, std::vector<LayerPropertyPtr>{speed}));
    ASSERT_TRUE(RunNewCommand<CCommandUpdateClipSpeedProperty>(doc, speed, 0.5, 1, 0));
    const TrackPtr made = track(2);
    ExpectTimes(clip, 0, 20, "half speed on its own track");
    // Two rounds, because the second undo works on what the first redo rebuilt. A redo that made a
    // fresh track would fail the comparison with made.
    for (int i = 0; i < 2; ++i) {
        history.Undo();
        history.Undo();
        ExpectTimes(clip, 0, 10, "back");
        EXPECT_EQ(rows(clip), 0u);
        EXPECT_EQ(clip->GetParent(), std::static_pointer_cast<CTContainer>(track(1)));
        history.Redo();
        history.Redo();
        EXPECT_EQ(track(2), made);
        EXPECT_EQ(clip->GetParent(), std::static_pointer_cast<CTContainer>(made));
        ExpectTimes(clip, 0, 20, "again");
    }
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(doc, ElementList{clip}, ElementList{}));
    // Watches without owning. Once the handles below are dropped, the test no longer keeps the
    // clip or its speed alive, and the undo steps have to manage with what the commands hold.
    std::weak_ptr<CTElement> watched = clip;
    clip.reset();
    speed.reset();
    for (int i = 0; i < 2; ++i) {
        history.Undo();
        history.Undo();
        history.Undo();
        // Three undos take back the removal, the speed change and the added speed, in that order,
        // so the clip is on track 1 again at its plain 10 s.
        ElementPtr back = watched.lock();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetParent(), std::static_pointer_cast<CTContainer>(track(1)));
        ExpectTimes(back, 0, 10, "all undone");
        history.Redo();
        history.Redo();
        history.Redo();
    }
    // The clip is off the timeline after the last redo but must still exist, since its id is read
    // through the weak pointer.
    EXPECT_EQ(doc->FindById(watched.lock()->GetId()), nullptr) << "removed again";
}
