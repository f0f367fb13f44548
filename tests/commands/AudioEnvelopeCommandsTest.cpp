/*
 * Runs volume envelope edits of an audio element through the undo history and checks the points,
 * the read-out volume, the command names and the announced codes after the edit, its undo and its
 * redo. The drag tests change the points first and then hand the finished edit, with values from
 * before and after, to a recorder that makes the history entry. The add, remove and fade tests let
 * the command itself make the change. For those, snapshots hold both the point objects and their
 * values, so undo has to bring back the same objects and not equal copies.
 */
#include "CommandFixture.h"

#include "commands/AudioEnvelopeCommands.h"
#include "commands/EnvelopeCommands.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"
#include "model/NotificationCodes.h"

namespace {

using Edit = CAudioProperty::EnvelopeEdit;

// A sound of 8 s with points at 2 s and 5 s, its document recording
// envelope drags as the application's does.
struct EnvelopeDragFixture : CommandFixture {
    std::shared_ptr<CTAudio> sound;
    std::shared_ptr<CAudioProperty> audio;
    ControlPointPtr left, right;
    // Takes a finished edit and puts it into the history; the points must already hold their new
    // values when it is called.
    const CAudioProperty::EditRecorder record = MakeEnvelopeEditRecorder();

    void SetUp() override
    {
        CommandFixture::SetUp();
        auto media = std::make_shared<CAudioInfo>();
        media->fullPath = QStringLiteral("/m/song.mp3");
        media->state = MediaState::Decoded;
        media->SetDuration(30);
        sound = CTAudio::Create(f.track, doc, media);
        // The element covers 8 s of a 30 s medium, so its end and its source end are both set
        // below the medium's duration.
        sound->SetEndTime(8);
        sound->SetSourceEnd(8);
        f.track->AddChild(sound);
        audio = sound->GetController()->GetAudioProperty();
        left = audio->MakeControlPoint(2.0, 100, 0, false);
        right = audio->MakeControlPoint(5.0, 80, 0, false);
        audio->AddControlPoints({left, right});
        // Adding the points in the setup must not count among the codes and marks a test expects
        // from its own edit.
        Reset();
    }
    // Reads the volume from the property's envelope snapshot rather than from a point object, so a
    // check through it also shows that the envelope has followed the point.
    int valueAt(double t) const { return audio->GetEnvelopeSnapshot()->ValueAt(t); }
};

} // namespace

TEST_F(EnvelopeDragFixture, PointDragIsOneCommandThroughTheHistory)
{
    // The edit the property reports when the drag of the point ends.
    auto drag = [&](const ControlPointPtr& point, double t, std::int32_t percent) {
        Edit edit;
        edit.kind = Edit::Point;
        edit.points = {point};
        // The old values must be copied before the two assignments below, because the edit holds
        // the same point object and would otherwise report the new values twice.
        edit.before = {{point->timestamp, point->percent}};
        point->timestamp = t;
        point->percent = percent;
        audio->PointsChanged();
        edit.after = {{t, percent}};
        record(*audio, edit);
    };
    drag(left, 3.0, 40);
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: UPDATE_AUDIO_CONTROL_POINT");
    ExpectMarkedOnce();
    EXPECT_TRUE(recorder.Find(Notification::AudioChanged));

    Reset();
    // The drag took the left point from 2 s at 100 to 3 s at 40, and undo has to reverse both the
    // time and the volume.
    history.Undo();
    EXPECT_DOUBLE_EQ(left->timestamp, 2.0);
    EXPECT_EQ(left->percent, 100);
    EXPECT_EQ(valueAt(2.0), 100);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_DOUBLE_EQ(left->timestamp, 3.0);
    EXPECT_EQ(valueAt(3.0), 40);

    // Let go where it was taken: no entry.
    drag(right, right->timestamp, right->percent);
    EXPECT_EQ(history.UndoCount(), 1);
}

// Dragging a line changes the volumes at its ends and leaves their times alone. With both ends,
// left goes from 100 to 60 and right from 80 to 40; with the last segment, just left changes and
// right stays at 80 throughout.
TEST_F(EnvelopeDragFixture, LineDragsUndoTheVolumesOnly)
{
    struct Case {
        bool withRight; // the last segment has no right point
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.withRight);
        // Without this the entry of the previous round would still be there and the count of 1
        // below would fail.
        history.ClearUndoList();
        Edit edit;
        edit.kind = Edit::Line;
        edit.points = {left};
        edit.before = {{left->timestamp, left->percent}};
        left->percent = 60;
        edit.after = {{left->timestamp, 60}};
        if (c.withRight) {
            edit.points.push_back(right);
            edit.before.push_back({right->timestamp, right->percent});
            right->percent = 40;
            edit.after.push_back({right->timestamp, 40});
        }
        audio->PointsChanged();
        record(*audio, edit);
        ASSERT_EQ(history.UndoCount(), 1);
        EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: UPDATE_AUDIO_CONTROL_LINE");
        history.Undo();
        EXPECT_EQ(left->percent, 100);
        EXPECT_EQ(right->percent, 80);
        EXPECT_DOUBLE_EQ(left->timestamp, 2.0);
        EXPECT_DOUBLE_EQ(right->timestamp, 5.0);
        history.Redo();
        EXPECT_EQ(left->percent, 60);
        EXPECT_EQ(right->percent, c.withRight ? 40 : 80);
        EXPECT_EQ(valueAt(2.0), 60);
        // Puts the volumes back to 100 and 80, which the next round reads as its old values.
        history.Undo();
    }
}

TEST_F(EnvelopeDragFixture, UndoOfARemovedPointLeavesTheEnvelopeAlone)
{
    // The point already stands at the new values, 2.0 s and 100. An undo that still reached it
    // would move it to 1.5 s and 90.
    RunCommand(std::make_shared<CCommandAudioUpdateControlPoint>(doc, sound, left, 1.5, 2.0, 90, 100));
    ASSERT_EQ(history.UndoCount(), 1);
    // Counted while the point is still in, so a size of count - 1 after the undo shows that the
    // undo did not put the point back.
    const size_t count = audio->GetControlPoints().size();
    audio->RemoveControlPoint(left);
    history.Undo();
    EXPECT_EQ(audio->GetControlPoints().size(), count - 1);
    EXPECT_DOUBLE_EQ(left->timestamp, 2.0) << "a point no longer in the envelope is not touched";
    // A command for a point the element does not hold is refused.
    EXPECT_FALSE(RunCommand(std::make_shared<CCommandAudioUpdateControlPoint>(doc, sound, left, 1.0, 2.0, 90, 100)));
}

namespace {

// The values are copied next to the pointers, since the pointers alone would follow later changes
// to the points and hide a difference.
struct Snapshot {
    std::vector<ControlPointPtr> points;
    std::vector<std::pair<double, std::int32_t>> values;
};
Snapshot take(const CAudioProperty& audio)
{
    Snapshot s;
    for (const ControlPointPtr& p : audio.GetControlPoints()) {
        s.points.push_back(p);
        s.values.emplace_back(p->timestamp, p->percent);
    }
    return s;
}
void expectSame(const Snapshot& now, const Snapshot& then)
{
    // Comparing shared pointers compares addresses, so a rebuilt point with equal time and volume
    // would fail here.
    EXPECT_EQ(now.points, then.points) << "the very point objects";
    EXPECT_EQ(now.values, then.values);
}

} // namespace

TEST_F(EnvelopeDragFixture, AnAddedPointGoesInAndOutInTimeOrder)
{
    const Snapshot before = take(*audio);
    // The point is made by the property but enters the envelope through the command, after the
    // snapshot of the two original points was taken.
    ControlPointPtr point = audio->MakeControlPoint(3.5, 60, 0, false);
    ASSERT_TRUE(RunNewCommand<CCommandAudioAddControlPoint>(doc, sound, point));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: ADD_AUDIO_CONTROL_POINT");
    EXPECT_TRUE(recorder.Find(Notification::AudioChanged));
    ExpectMarkedOnce();
    // The callback gets false for the undone state and true for the redone one.
    Cycle([&](bool redone) {
        if (!redone) {
            expectSame(take(*audio), before);
            return;
        }
        const auto& points = audio->GetControlPoints();
        auto it = std::find(points.begin(), points.end(), point);
        ASSERT_NE(it, points.end());
        // Guards the step back to the neighbour below; the new point at 3.5 s belongs between
        // those at 2 s and 5 s.
        ASSERT_NE(it, points.begin());
        EXPECT_LT((*(it - 1))->timestamp, 3.5);
        EXPECT_EQ(valueAt(3.5), 60);
    });
    // A point of another property is no edit of this one.
    ControlPointPtr foreign = std::make_shared<CAudioControlPoint>(nullptr);
    EXPECT_FALSE(RunNewCommand<CCommandAudioAddControlPoint>(doc, sound, foreign));
}

TEST_F(EnvelopeDragFixture, RemovedPointsComeBackWithTheirValues)
{
    const Snapshot before = take(*audio);
    // The snapshot's list names both points, so the command empties the envelope in one step.
    ASSERT_TRUE(RunNewCommand<CCommandAudioRemoveControlPoints>(doc, sound, before.points));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_AUDIO_CONTROL_POINTS");
    EXPECT_TRUE(audio->GetControlPoints().empty());
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        if (redone) {
            EXPECT_TRUE(audio->GetControlPoints().empty());
        } else {
            expectSame(take(*audio), before);
        }
        EXPECT_TRUE(recorder.Find(Notification::AudioChanged));
    });
}

// The three elements start with different envelopes, two points on the first and one on the
// others, so a mix-up between elements on undo would show in the comparison.
TEST_F(EnvelopeDragFixture, AFadeOnSeveralElementsGivesEachBackItsOwnPoints)
{
    // Makes an 8 s element on the same medium with a single point at 4 s and volume 50. The begin
    // times 10, 20 and 30 keep the elements apart on the track.
    auto makeSound = [&](double b) {
        auto s = CTAudio::Create(f.track, doc, sound->GetMediaInfo());
        s->SetBeginTime(b);
        s->SetEndTime(b + 8);
        s->SetSourceEnd(8);
        f.track->AddChild(s);
        auto a = s->GetController()->GetAudioProperty();
        a->AddControlPoints({a->MakeControlPoint(4.0, 50, 0, false)});
        return s;
    };
    const ElementList sounds{sound, makeSound(10), makeSound(20)};
    const ElementPtr bystander = makeSound(30);
    // Selected beforehand so that the check in the cycle means something: undo and redo have to
    // set the selection to the elements of the effect and drop this one.
    bystander->Select(1);
    struct Case {
        const char* name;
        // Kind 7 is neither fade. It still makes a history entry and marks the document, but
        // leaves the values of the points as they were.
        int kind;
        bool changes;
    } cases[] = {{"fade in", 0, true}, {"fade out", 1, true}, {"another kind", 7, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Snapshot> before;
        for (const ElementPtr& e : sounds)
            before.push_back(take(*e->GetController()->GetAudioProperty()));
        Reset();
        ASSERT_TRUE(RunNewCommand<CCommandAudioEffectAdd>(doc, sounds, k.kind));
        EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: ADD_AUDIO_EFFECT");
        ExpectMarkedOnce();
        std::vector<Snapshot> after;
        for (size_t i = 0; i < sounds.size(); ++i) {
            after.push_back(take(*sounds[i]->GetController()->GetAudioProperty()));
            // Compares two truths: the values must differ for the fades and must be equal for the
            // other kind.
            EXPECT_EQ(after[i].values != before[i].values, k.changes);
        }
        Cycle([&](bool redone) {
            for (size_t i = 0; i < sounds.size(); ++i) {
                auto a = sounds[i]->GetController()->GetAudioProperty();
                expectSame(take(*a), redone ? after[i] : before[i]);
                EXPECT_EQ(a->envelopeShown, 1);
                EXPECT_TRUE(sounds[i]->IsSelected());
            }
            EXPECT_FALSE(bystander->IsSelected()) << "exactly the elements of the effect";
        });
        // Takes the effect off before the next kind is tried.
        history.Undo();
    }
}
