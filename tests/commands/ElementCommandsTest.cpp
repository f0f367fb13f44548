/*
 * Runs the undoable commands that add, remove, ripple, move, resize and split clips, and checks
 * the document after do, undo and redo. For a move or resize the test first brings the clip to its
 * final state, as a drag would, and hands the command the old values. The fixture's recorder
 * collects the notifications, and Reset separates the set-up from the step under test. Elements
 * and tracks are compared by pointer, so undo and redo must bring back the same objects.
 */
#include "CommandFixture.h"

#include "commands/CElementClipboard.h"
#include "commands/DocumentOperations.h"
#include "commands/ElementCommands.h"
#include "model/elements/CTVideo.h"
#include "model/IVideoFrameSource.h"
#include "model/NotificationCodes.h"

using namespace Notification;

namespace {
// The order expected after adding, after undoing or redoing alike in kind, and after undoing a
// removal. Whole lists are compared, so an extra, lacking or swapped notification fails the test.
const Codes kAddSequence{ElementsChanged, TimelineChanged, SelectionChanged, SelectionChangedSecond,
                         SelectedPropertiesChanged};
}

TEST_F(CommandFixture, AddMediaElementsUndoRedo)
{
    auto media = MakeMedia(QStringLiteral("/media/a.mp4"), 10);
    // The clip knows the track as its parent but is not among its children yet; inserting it is
    // the command's work.
    auto clip = std::make_shared<TestVideo>(f.track, doc, media);
    clip->SetEndTime(4);
    clip->Select(1);
    auto other = AddClip(doc, f.track, 10, 12);
    other->Select(1);
    Reset();
    ASSERT_TRUE(DocumentOperations::AddMediaElements(*doc, f.track, {clip}));
    // The clip at 0 s goes in front of the one at 10 s although it was added later, so the
    // children follow the time order.
    EXPECT_EQ(f.track->IndexOfChild(clip.get()), 0);
    EXPECT_FALSE(other->IsSelected()); // the rest is deselected
    EXPECT_EQ(recorder.codes, kAddSequence);
    EXPECT_EQ(recorder.Find(SelectionChanged)->elements, (ElementList{clip}));
    EXPECT_DOUBLE_EQ(doc->GetEndTime(), 12);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_EQ(f.track->IndexOfChild(clip.get()), -1);
    EXPECT_EQ(recorder.codes, kAddSequence);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(f.track->IndexOfChild(clip.get()), 0);
    ExpectMarkedOnce();
}

TEST_F(CommandFixture, AddWithNewTrackRemovesThatTrackOnUndo)
{
    // Starts with f.track as parent, so the check on GetParent below proves that the command moved
    // it over to the new track.
    auto clip = std::make_shared<TestVideo>(f.track, doc, MakeMedia(QStringLiteral("/m.mp4"), 5));
    clip->SetEndTime(2);
    ASSERT_TRUE(DocumentOperations::AddMediaElementsWithTrack(*doc, {clip}));
    TrackPtr made = doc->GetTrack(1);
    ASSERT_NE(made, f.track);
    EXPECT_EQ(clip->GetParent(), made);
    history.Undo();
    // Undo must take the new track away along with the clip. What remains is the child at index 0
    // and f.track, back at index 1.
    EXPECT_EQ(doc->GetChildCount(), 2);
    EXPECT_EQ(doc->GetTrack(1), f.track);
    history.Redo();
    // Redo puts back the very track made the first time. Later history steps that refer to it
    // would otherwise point at a track outside the document.
    EXPECT_EQ(doc->GetTrack(1), made);
    EXPECT_EQ(made->GetChildCount(), 1);
}

TEST_F(CommandFixture, RemoveWithPiecesRestoresMarkersOnUndo)
{
    auto clip = AddClip(doc, f.track, 0, 10);
    doc->SetPlayheadTime(4);
    // The markers are set directly, so their positions and the mode have to be updated afterwards.
    // The removal below runs with everything at 4 s and mode 7, and that is the state undo has to
    // restore.
    doc->GetLeftMarker()->time = 4;
    doc->GetRightMarker()->time = 4;
    doc->UpdateMarkerPositions();
    doc->UpdateMarkerMode();
    ASSERT_EQ(doc->GetMarkerMode(), 7);
    // The piece, ending at 3 s, takes the removed clip's place in the same step, so undo has to
    // swap the two rather than just put the clip back.
    auto piece = std::make_shared<TestVideo>(f.track, doc, clip->GetMediaInfo());
    piece->SetEndTime(3);
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(doc, ElementList{clip}, ElementList{piece}));
    EXPECT_EQ(f.track->Children(), (ElementList{piece}));
    // Moves the playhead away after the command. Without this, the check for 4 s after undo would
    // pass even if nothing had been restored.
    doc->SetPlayheadTime(8);
    doc->UpdateMarkerMode();
    Reset();
    history.Undo();
    EXPECT_EQ(f.track->Children(), (ElementList{clip}));
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 4);
    EXPECT_EQ(doc->GetMarkerMode(), 7);
    EXPECT_EQ(recorder.codes, kAddSequence);
    ExpectMarkedOnce();
}

TEST_F(CommandFixture, RippleWithSelectionClosesTheRange)
{
    auto before = AddClip(doc, f.track, 0, 4);
    auto after = AddClip(doc, f.track, 6, 8);
    doc->GetLeftMarker()->time = 4;
    doc->GetRightMarker()->time = 6;
    // Nothing is removed or put in as a piece here; just the range between the markers, 4 to 6 s,
    // is closed. The clip after it moves 2 s left to 4, and undo also returns the right marker to
    // 6.
    ASSERT_TRUE(RunNewCommand<CCommandRippleRemoveMediaElementWithSelection>(doc, ElementList{}, ElementList{},
                                                                             ElementList{after}));
    EXPECT_DOUBLE_EQ(after->GetBeginTime(), 4);
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 4);
    history.Undo();
    EXPECT_DOUBLE_EQ(after->GetBeginTime(), 6);
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 6);
    history.Redo();
    EXPECT_DOUBLE_EQ(after->GetBeginTime(), 4);
    EXPECT_DOUBLE_EQ(before->GetBeginTime(), 0);
}

TEST_F(CommandFixture, RippleWithoutSelectionMovesAsFarAsEveryTrackAllows)
{
    TrackPtr b = AddTrack(), locked = AddTrack();
    // Track A: two touching clips, 2..4 and 4..6, then one at 8.
    auto a1 = AddClip(doc, f.track, 2, 4);
    auto a2 = AddClip(doc, f.track, 4, 6);
    auto a3 = AddClip(doc, f.track, 8, 9);
    // Track B: the first element after 2 has 3 s of room in front of it.
    auto b1 = AddClip(doc, b, 0, 1);
    auto b2 = AddClip(doc, b, 4, 5);
    // The locked track never moves.
    auto l1 = AddClip(doc, locked, 7, 8);
    locked->SetLocked(1);
    Reset();
    // The touching clips merge into one range from 2 to 6 s. On track B, b1 ends at 1 and b2
    // begins at 4, which leaves 3 s. The smaller value, 3, applies to both tracks: a3 goes from 8
    // to 5 and b2 from 4 to 1, where it touches b1.
    ASSERT_TRUE(RunNewCommand<CCommandRippleRemoveMediaElementWithoutSelection>(doc, ElementList{a1, a2}));
    EXPECT_EQ(f.track->Children(), (ElementList{a3}));
    // The merged range is 4 s long, but track B has 3 s of room.
    EXPECT_DOUBLE_EQ(a3->GetBeginTime(), 5);
    EXPECT_DOUBLE_EQ(b2->GetBeginTime(), 1);
    EXPECT_DOUBLE_EQ(b1->GetBeginTime(), 0);
    EXPECT_DOUBLE_EQ(l1->GetBeginTime(), 7);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_EQ(f.track->GetChildCount(), 3);
    EXPECT_DOUBLE_EQ(a3->GetBeginTime(), 8);
    EXPECT_DOUBLE_EQ(b2->GetBeginTime(), 4);
    // Undo sends its own code first, in place of ElementsChanged, and its record carries the
    // removed clips that came back.
    EXPECT_EQ(recorder.codes, (Codes{RippleRemovalUndone, TimelineChanged, SelectionChanged, SelectionChangedSecond,
                                     SelectedPropertiesChanged}));
    EXPECT_EQ(recorder.records[0].elements, (ElementList{a1, a2}));
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_DOUBLE_EQ(a3->GetBeginTime(), 5);
}

TEST_F(CommandFixture, RippleWithoutSelectionClosesEachRangeWhereEarlierOnesLeftIt)
{
    // Track A loses 2..4 and then a later range: one clip (8..9), or two
    // touching ones (8..9, 9..10) that close as one range.  The clip on
    // track B begins where that later range ended, so it closes up against
    // the time both ranges covered, as the last clip of track A does.
    struct Case {
        bool touchingPair;
        double laterEnd;
    };
    for (const Case c : {Case{false, 9}, Case{true, 10}}) {
        doc->Select(0);
        // Empties the document down to its first child, so both cases start on two new tracks with
        // the same indices.
        while (doc->GetChildCount() > 1)
            doc->RemoveChildAt(1);
        TrackPtr a = AddTrack(), b = AddTrack();
        ElementList removed{AddClip(doc, a, 2, 4), AddClip(doc, a, 8, 9)};
        if (c.touchingPair)
            removed.push_back(AddClip(doc, a, 9, 10));
        auto last = AddClip(doc, a, 12, 13);
        AddClip(doc, b, 0, 1);
        auto follower = AddClip(doc, b, c.laterEnd, c.laterEnd + 0.5);
        // The first range covers 2 s, the later one 1 or 2. With the single clip this is 3, so
        // last goes from 12 to 9 and the follower from 9 to 6. With the pair it is 4, giving 8 and
        // again 6.
        const double covered = 2 + (c.laterEnd - 8);
        ASSERT_TRUE(RunNewCommand<CCommandRippleRemoveMediaElementWithoutSelection>(doc, removed));
        EXPECT_DOUBLE_EQ(last->GetBeginTime(), 12 - covered) << c.touchingPair;
        // Closing 2 to 4 shifts the later range as well: 8 to 9 becomes 6 to 7, and the follower
        // moves from 9 to 7. It then begins at the shifted end and closes up by 1 s more. Measured
        // against the old end at 9 it would lie in front of the range and stay at 7.
        EXPECT_DOUBLE_EQ(follower->GetBeginTime(), c.laterEnd - covered) << c.touchingPair;
        history.Undo();
        EXPECT_DOUBLE_EQ(last->GetBeginTime(), 12);
        EXPECT_DOUBLE_EQ(follower->GetBeginTime(), c.laterEnd);
        EXPECT_EQ(a->GetChildCount(), int(removed.size()) + 1);
    }
}

TEST_F(CommandFixture, RippleWithoutSelectionTreatsEqualRangesAsOne)
{
    TrackPtr b = AddTrack();
    auto a1 = AddClip(doc, f.track, 0, 2);
    auto a2 = AddClip(doc, f.track, 5, 6);
    auto b1 = AddClip(doc, b, 0, 2);
    auto b2 = AddClip(doc, b, 3, 4);
    // The removed clips cover the same 0 to 2 s on two tracks. The time is closed once, so a2 goes
    // from 5 to 3; counting it per track would ask for 4 s.
    ASSERT_TRUE(RunNewCommand<CCommandRippleRemoveMediaElementWithoutSelection>(doc, ElementList{a1, b1}));
    EXPECT_EQ(f.track->Children(), (ElementList{a2}));
    EXPECT_EQ(b->Children(), (ElementList{b2}));
    EXPECT_DOUBLE_EQ(a2->GetBeginTime(), 3); // moved once, by 2 s
    EXPECT_DOUBLE_EQ(b2->GetBeginTime(), 1);
    history.Undo();
    EXPECT_DOUBLE_EQ(a2->GetBeginTime(), 5);
    EXPECT_EQ(b->GetChildCount(), 2);
}

TEST_F(CommandFixture, MoveUndoAndRedoUseTheDragsOwnTracks)
{
    auto clip = AddClip(doc, f.track, 0, 2);
    // The drag made two tracks at index 1 and put the clip on the lower one at 5 s.
    TrackPtr dragTop = CTDocument::CreateTrack(doc, false), dragLow = CTDocument::CreateTrack(doc, false);
    // Both go in at index 1, the lower one first, so the second pushes it down to 2. f.track ends
    // up at 3.
    doc->InsertChild(dragLow, 1);
    doc->InsertChild(dragTop, 1);
    f.track->RemoveChild(clip);
    clip->MoveTo(5);
    dragLow->AddChild(clip);
    ASSERT_TRUE(
        RunNewCommand<CCommandMoveElement>(doc, ElementList{clip}, 2, std::vector<int>{1}, std::vector<double>{0}));
    Reset();
    history.Undo();
    EXPECT_EQ(clip->GetParent(), f.track);
    EXPECT_DOUBLE_EQ(clip->GetBeginTime(), 0);
    EXPECT_EQ(doc->GetChildCount(), 2);
    EXPECT_EQ(recorder.codes, (Codes{ElementsMoved, TimelineChanged}));
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(doc->GetTrack(1), dragTop);
    EXPECT_EQ(doc->GetTrack(2), dragLow);
    EXPECT_EQ(clip->GetParent(), dragLow);
    EXPECT_DOUBLE_EQ(clip->GetBeginTime(), 5);
}

TEST_F(CommandFixture, ResizeSwapsTheDraggedEdge)
{
    auto clip = AddClip(doc, f.track, 2, 6, 1);
    // The drag moved the begin from 2 to 3 and the source begin from 1 to 2.
    clip->SetBeginTime(3);
    clip->SetSourceBegin(2);
    // The arguments are the edge, 1 for the begin, and its old time and source position. They
    // equal the present values here, so there is no change to record.
    EXPECT_FALSE(DocumentOperations::ResizeElement(*doc, clip, 1, 3, 2)); // not moved: nothing recorded
    Reset();
    ASSERT_TRUE(DocumentOperations::ResizeElement(*doc, clip, 1, 2, 1));
    EXPECT_EQ(recorder.codes, (Codes{ElementResized, TimelineChanged}));
    EXPECT_EQ(recorder.records[0].flag, 1);
    ExpectMarkedOnce();
    // Two rounds, because undo and redo exchange the stored values with those in the clip. A swap
    // that lost one side would show up in the second round.
    for (int step = 0; step < 2; ++step) {
        history.Undo();
        EXPECT_DOUBLE_EQ(clip->GetBeginTime(), 2);
        EXPECT_DOUBLE_EQ(clip->GetSourceBegin(), 1);
        history.Redo();
        EXPECT_DOUBLE_EQ(clip->GetBeginTime(), 3);
        EXPECT_DOUBLE_EQ(clip->GetSourceBegin(), 2);
    }
}

namespace {

// Which frames the elements asked for; none is ever cached.
struct FrameRequests : IVideoFrameSource {
    pimage::CDIBRef GetMediaThumbnail(const CTDocument*, std::int32_t, bool) const override { return {}; }
    pimage::CDIBRef FindCachedFrame(const CTDocument*, std::int32_t, bool, double) const override { return {}; }
    void RequestFrame(const CTDocument*, std::int32_t, bool, std::int32_t, double seconds) override { asked.push_back(seconds); }
    std::vector<double> asked;
};

} // namespace

TEST_F(CommandFixture, BeginTrimOfAVideoAsksForTheNewFirstFrame)
{
    auto frames = std::make_shared<FrameRequests>();
    // The frame source is shared beyond this test, so it is taken out again at the end.
    SetVideoFrameSource(frames);
    auto video = CTVideo::Create(f.track, doc, MakeVideoInfo(20, false));
    video->SetEndTime(10);
    video->SetSourceEnd(10);
    f.track->AddChild(video);
    // The drag ended snapped onto a docking point: the edge was trimmed to
    // it directly, from begin 0 and source begin 0.
    video->TrimTo(1, 2);
    ASSERT_DOUBLE_EQ(video->GetSourceBegin(), 2);
    // Forgets what the set-up and the trim asked for, so the request found below comes from the
    // resize.
    frames->asked.clear();
    ASSERT_TRUE(DocumentOperations::ResizeElement(*doc, video, 1, 0, 0));
    EXPECT_EQ(frames->asked, (std::vector<double>{2}));
    frames->asked.clear();
    history.Undo();
    ASSERT_FALSE(frames->asked.empty());
    // Undo may ask for more than one frame while it restores the edge; what counts is that the
    // last request is for the frame now first.
    EXPECT_DOUBLE_EQ(frames->asked.back(), 0);
    frames->asked.clear();
    history.Redo();
    ASSERT_FALSE(frames->asked.empty());
    EXPECT_DOUBLE_EQ(frames->asked.back(), 2);

    // An end trim leaves the first frame as it was.
    video->SetEndTime(8);
    video->SetSourceEnd(10);
    frames->asked.clear();
    // Edge 0 is the end. The old values 10 and 12 differ from the present 8 and 10, so the step is
    // recorded, but the source begin stays at 2 and no frame is asked for.
    ASSERT_TRUE(DocumentOperations::ResizeElement(*doc, video, 0, 10, 12));
    EXPECT_TRUE(frames->asked.empty());
    SetVideoFrameSource(nullptr);
}

TEST_F(CommandFixture, SplitSwapsWholesAndPartsAndTheirTransitionLengths)
{
    auto left = AddTransitionClip(doc, f.track, 0, 4);
    auto right = AddTransitionClip(doc, f.track, 4, 10);
    // The left clip's end transition covers 2 to 4 s and the right clip's start transition runs 2
    // s from 4. Connected, they form a pair whose lengths have to stay equal.
    auto end = std::make_shared<CTransitionProperty>(left->GetController(), 3);
    left->transitions->SetTransition(1, end);
    end->SetDuration(2);
    auto start = std::make_shared<CTransitionProperty>(right->GetController(), 3);
    right->transitions->SetTransition(0, start);
    start->SetDuration(2);
    end->SetConnected(1);
    start->SetConnected(1);
    ASSERT_EQ(start->GetConnectedPartner(), end);

    // A cut 0.5 s into the connected start transition.
    SyncTransitionPtr record = right->transitions->MakeSplitSync(4.5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->partner, end);
    EXPECT_DOUBLE_EQ(record->lengthBefore, 2.0);
    EXPECT_DOUBLE_EQ(record->lengthAfter, 0.5);

    ElementList parts;
    right->SplitAt(parts, 4.5);
    ASSERT_EQ(parts.size(), 2u);
    // SplitAt just delivers the two parts. They get their track as parent here, and the command
    // then puts them in place of the whole.
    for (const ElementPtr& p : parts)
        p->SetParent(f.track);
    Reset();
    ASSERT_TRUE(
        RunNewCommand<CCommandSplitElement>(doc, ElementList{right}, parts, std::vector<SyncTransitionPtr>{record}));
    EXPECT_EQ(f.track->GetChildCount(), 3);
    EXPECT_EQ(f.track->IndexOfChild(right.get()), -1);
    EXPECT_DOUBLE_EQ(end->GetLength(), 0.5);
    EXPECT_EQ(recorder.codes, (Codes{ElementsSplit}));
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(f.track->Children(), (ElementList{left, right}));
    EXPECT_DOUBLE_EQ(end->GetLength(), 2.0);
    // The transition hangs on the clip's end at 4 s, so getting its length of 2 back must also
    // return its begin to 2.
    EXPECT_DOUBLE_EQ(end->GetBeginTime(), 2.0);
    history.Redo();
    EXPECT_DOUBLE_EQ(end->GetLength(), 0.5);
}

TEST_F(CommandFixture, ElementCommandsNeverMerge)
{
    auto clip = AddClip(doc, f.track, 0, 4);
    // Three resizes in a row of the same edge on the same clip are the likeliest candidates for
    // merging. The end goes 4, 5, 6, 7, so none is a no-op, and three separate undo steps must
    // remain.
    for (int i = 0; i < 3; ++i) {
        clip->SetEndTime(5 + i);
        ASSERT_TRUE(DocumentOperations::ResizeElement(*doc, clip, 0, 4 + i, 4 + i));
    }
    EXPECT_EQ(history.UndoCount(), 3);
}
