// Split, cut, copy, paste, delete and ripple delete of the selection range
// or the selected clips, with the locked and disabled rules.
#include "CommandFixture.h"

#include "commands/DocumentOperations.h"
#include "commands/SelectionRangeOperations.h"
#include "document/CElementFactory.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTVideo.h"

using namespace SelectionRangeOperations;

namespace {

using SpanList = std::vector<std::pair<double, double>>;

// Runs split, cut, copy, paste, delete, ripple delete and insert-time preparation on small
// timelines and compares the clips' times before and after. A test places clips with Video, which
// records no undo step, then sets a selection, the range markers or the playhead and calls one
// operation. Spans reads the result back, and undo and redo must lead to the same spans again.
// Reset comes right before a checked operation, so that ExpectMarkedOnce and the recorder see that
// operation alone. Locked and disabled tracks show where an operation may reach.
struct RangeOperations : CommandFixture {
    TimelineClipboards clipboards{doc};

    ElementPtr Video(const TrackPtr& track, double begin, double end)
    {
        return AddVideoElement(doc, track, begin, end, false);
    }
    void SetRange(double left, double right)
    {
        // Only the marker times are written here, while SetPlayhead also updates the marker
        // positions. The tests pass the smaller time as left.
        doc->GetLeftMarker()->time = left;
        doc->GetRightMarker()->time = right;
    }
    void SetPlayhead(double t)
    {
        doc->GetPlayheadItem()->time = t;
        doc->UpdateMarkerPositions();
    }
    // Begin and end of every element of the track, in begin order.
    static SpanList Spans(const TrackPtr& track)
    {
        // Sorting makes the result independent of the order in which the track holds its children,
        // which a split or an undo may change. The times are compared exactly, without a
        // tolerance.
        SpanList out;
        for (const ElementPtr& e : track->Children())
            out.emplace_back(e->GetBeginTime(), e->GetEndTime());
        std::sort(out.begin(), out.end());
        return out;
    }
    AnimationPtr SelectedBar(const ElementPtr& e, double b, double en)
    {
        CPropertyController* c = e->GetController();
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, en);
        // The bar is added before it is selected, so the controller already holds it when
        // UpdateSelection is told about it.
        c->GetAnimationController()->AddAnimation(a);
        a->Select(1);
        c->GetAnimationController()->UpdateSelection(a);
        return a;
    }
};

} // namespace

TEST_F(RangeOperations, DeleteOfSelectedClipsAndOfARange)
{
    ElementPtr a = Video(f.track, 0, 4);
    ElementPtr b = Video(f.track, 6, 10);
    a->Select(1);
    Reset();
    ASSERT_TRUE(DeleteSelection(*doc));
    EXPECT_EQ(Spans(f.track), (SpanList{{6, 10}}));
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 4}, {6, 10}}));

    // A range over the middle of a clip leaves its two outer parts in place.
    doc->Select(0);
    SetRange(7, 8);
    Reset();
    ASSERT_TRUE(DeleteSelection(*doc));
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 4}, {6, 7}, {8, 10}}));
    ExpectMarkedOnce();
    // One Undo joins 6 to 7 and 8 to 10 into 6 to 10 again, so the cuts at both range ends and the
    // removal are a single step.
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 4}, {6, 10}}));
    history.Redo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 4}, {6, 7}, {8, 10}}));
}

TEST_F(RangeOperations, NothingEditableMeansNoStep)
{
    TrackPtr locked = AddTrack();
    ElementPtr held = Video(locked, 0, 5);
    held->Select(1);
    locked->SetLocked(1);
    // Selecting and locking happen before Reset, so a modified mark found at the end could only
    // come from the refused calls.
    Reset();
    EXPECT_FALSE(DeleteSelection(*doc)) << "a selected clip of a locked track stays";
    // The range lies inside the clip at 0 to 5, so the lock alone keeps it from being cut.
    SetRange(1, 2);
    EXPECT_FALSE(DeleteSelection(*doc)) << "the range skips locked tracks";
    EXPECT_FALSE(RemoveAllTimelineElements(*doc));
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(project->modified, 0);
    EXPECT_EQ(Spans(locked), (SpanList{{0, 5}}));
}

// Clip and bar are both selected here, and the bar takes precedence: the delete removes it and
// keeps the clip.
TEST_F(RangeOperations, DeleteLeavesTheClipWhileOneOfItsAnimationBarsIsSelected)
{
    ElementPtr clip = Video(f.track, 0, 10);
    clip->Select(1);
    SelectedBar(clip, 1, 2);
    ASSERT_TRUE(DeleteSelection(*doc)) << "the bar is what goes";
    EXPECT_EQ(f.track->GetChildCount(), 1);
    EXPECT_TRUE(clip->GetController()->GetAnimationController()->GetAnimations().empty());
    // Placing the clip and the bar records nothing, so the one step is the delete, and its name
    // shows that it removed an animation.
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: REMOVE_ANIMATION"));
}

TEST_F(RangeOperations, RippleDeleteOfARangeClosesTheGapOnUsableTracks)
{
    ElementPtr spanning = Video(f.track, 2, 8);
    ElementPtr later = Video(f.track, 10, 12);
    TrackPtr other = AddTrack();
    ElementPtr otherLater = Video(other, 9, 11);
    TrackPtr locked = AddTrack();
    Video(locked, 9, 11);
    locked->SetLocked(1);
    TrackPtr disabled = AddTrack();
    Video(disabled, 9, 11);
    disabled->SetEnabled(0);
    SetRange(4, 6);
    Reset();
    ASSERT_TRUE(RippleDelete(*doc));
    // The range is 2 s long. The clip at 2 to 8 loses 4 to 6, and its rest at 6 to 8 moves to 4 to
    // 6; the clip at 10 to 12 moves to 8 to 10.
    EXPECT_EQ(Spans(f.track), (SpanList{{2, 4}, {4, 6}, {8, 10}}));
    // Nothing on this track lay in the range, yet its clip moves by the same 2 s and so keeps its
    // distance to the later clip on the first track.
    EXPECT_EQ(Spans(other), (SpanList{{7, 9}}));
    EXPECT_EQ(Spans(locked), (SpanList{{9, 11}}));
    EXPECT_EQ(Spans(disabled), (SpanList{{9, 11}}));
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{2, 8}, {10, 12}}));
    EXPECT_EQ(Spans(other), (SpanList{{9, 11}}));
    history.Redo();
    EXPECT_EQ(Spans(f.track), (SpanList{{2, 4}, {4, 6}, {8, 10}}));
}

TEST_F(RangeOperations, RippleDeleteOfSelectedClipsInBeginOrder)
{
    ElementPtr a = Video(f.track, 0, 2);
    ElementPtr b = Video(f.track, 2, 5);
    ElementPtr c = Video(f.track, 5, 6);
    // The clips are selected in reverse, so an operation that follows the order of selecting would
    // take b before a.
    b->Select(1);
    a->Select(1);
    Reset();
    ASSERT_TRUE(RippleDelete(*doc));
    // The removed clips last 2 s and 3 s, so c moves back by 5 s, from 5 to 6 down to 0 to 1.
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 1}}));
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 2}, {2, 5}, {5, 6}}));

    doc->Select(0);
    EXPECT_FALSE(RippleDelete(*doc)) << "nothing selected and no range";
}

TEST_F(RangeOperations, CutAndCopyFillTheElementClipboardAndEmptyTheAnimationOne)
{
    ElementPtr clip = Video(f.track, 0, 4);
    auto bar = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::ImageAnimation, 0));

    // Nothing chosen: no copy, no cut, no step; the animation clipboard stays.
    clipboards.animations = {bar};
    // A refused cut or copy must not touch the clipboards, so the bar put in above has to survive
    // both calls.
    EXPECT_FALSE(CutSelection(*doc, clipboards));
    EXPECT_FALSE(CopyToClipboard(*doc, clipboards));
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(clipboards.animations.size(), 1u);

    clip->Select(1);
    ASSERT_TRUE(CopyToClipboard(*doc, clipboards));
    EXPECT_TRUE(clipboards.animations.empty());
    EXPECT_FALSE(clipboards.elements.IsEmpty());
    EXPECT_EQ(f.track->GetChildCount(), 1) << "a copy leaves the timeline";

    // The copy emptied this list, so it is filled again; otherwise the check after the cut would
    // pass without the cut doing anything.
    clipboards.animations = {bar};
    Reset();
    ASSERT_TRUE(CutSelection(*doc, clipboards));
    EXPECT_EQ(f.track->GetChildCount(), 0);
    EXPECT_TRUE(clipboards.animations.empty());
    ASSERT_NE(recorder.Find(Notification::ElementsCut), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 4}}));
}

TEST_F(RangeOperations, CutOfARangeClosesIt)
{
    Video(f.track, 0, 10);
    SetRange(2, 5);
    ASSERT_TRUE(CutSelection(*doc, clipboards));
    // The part at 5 to 10 moves back by the 3 s of the range to 2 to 7. DeleteSelection on a range
    // would leave the gap open.
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 2}, {2, 7}}));
    EXPECT_NEAR(clipboards.elements.GetRangeEnd() - clipboards.elements.GetRangeBegin(), 3, 1e-9);
}

TEST_F(RangeOperations, PasteByToolbarAndByContextMenu)
{
    TrackPtr upper = AddTrack(); // index 2, the last track
    ElementPtr clip = Video(f.track, 0, 2);
    clip->Select(1);
    ASSERT_TRUE(CopyToClipboard(*doc, clipboards));

    // The toolbar: at the playhead, the last track as the target.
    SetPlayhead(5);
    // With false the track and x are not used, so null and 0 will do. The clip comes from the
    // first track but lands on the last one, 2 s long from the playhead at 5.
    ASSERT_TRUE(PasteAtPlayhead(*doc, clipboards, false, nullptr, 0));
    EXPECT_EQ(Spans(upper), (SpanList{{5, 7}}));

    // The context menu: the time under x (100 px a second) on the clicked track.
    ASSERT_TRUE(PasteAtPlayhead(*doc, clipboards, true, f.track, 300));
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 2}, {3, 5}}));

    // A track that is not in the document, and an empty clipboard.
    EXPECT_FALSE(PasteAtPlayhead(*doc, clipboards, true, CTDocument::CreateTrack(doc, false), 0));
    EXPECT_FALSE(PasteAtPlayhead(*doc, clipboards, true, nullptr, 0));
    TimelineClipboards empty{doc};
    EXPECT_FALSE(PasteAtPlayhead(*doc, empty, false, nullptr, 0));
    // The two pastes that worked made one step each; the copy and the refused pastes made none.
    EXPECT_EQ(history.UndoCount(), 2);
}

TEST_F(RangeOperations, SplitAtThePlayhead)
{
    ElementPtr clip = Video(f.track, 0, 10);
    ElementPtr unselected = Video(AddTrack(), 0, 10);
    clip->Select(1);
    struct Case {
        double playhead;
        bool splits;
    };
    // At 100 px a second two pixels are 0.02 s: a part must be longer.
    for (const Case& c : {Case{0.01, false}, Case{9.99, false}, Case{5, true}}) {
        SetPlayhead(c.playhead);
        EXPECT_EQ(SplitAtPlayhead(*doc), c.splits) << c.playhead;
    }
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 5}, {5, 10}}));
    EXPECT_EQ(unselected->GetParent()->GetChildCount(), 1) << "only selected clips split";
    ASSERT_NE(recorder.Find(Notification::ElementsSplit), nullptr);
    history.Undo();
    EXPECT_EQ(Spans(f.track), (SpanList{{0, 10}}));
}

TEST_F(RangeOperations, RemoveAllCaptionsReachesLockedAndDisabledTracks)
{
    TrackPtr locked = AddTrack();
    TrackPtr disabled = AddTrack();
    for (const TrackPtr& t : {f.track, locked, disabled}) {
        ElementPtr caption = CElementFactory::CreateCaptionElement(doc, t);
        caption->SetBeginTime(0);
        caption->SetEndTime(3);
        t->AddChild(caption);
    }
    // A clip that is no caption, on the locked track, shows that the lock does not matter for
    // captions and that other elements stay.
    ElementPtr video = Video(locked, 5, 6);
    doc->Select(0);
    locked->SetLocked(1);
    disabled->SetEnabled(0);

    // True limits the removal to selected captions, so with nothing selected there is nothing to
    // do; false below takes them all.
    EXPECT_FALSE(RemoveAllCaptions(*doc, true)) << "none selected";
    Reset();
    ASSERT_TRUE(RemoveAllCaptions(*doc, false));
    EXPECT_EQ(f.track->GetChildCount(), 0);
    EXPECT_EQ(disabled->GetChildCount(), 0);
    EXPECT_EQ(Spans(locked), (SpanList{{5, 6}}));
    ExpectMarkedOnce();

    // Remove All from Timeline leaves locked and disabled elements.
    history.Undo();
    // The Undo brought the captions back, so the first track now holds a caption and this clip,
    // and both must go. The locked track keeps its caption and video, the disabled one its
    // caption.
    Video(f.track, 4, 8);
    ASSERT_TRUE(RemoveAllTimelineElements(*doc));
    EXPECT_EQ(f.track->GetChildCount(), 0);
    EXPECT_EQ(locked->GetChildCount(), 2);
    EXPECT_EQ(disabled->GetChildCount(), 1);
}

TEST_F(RangeOperations, InsertTimeSplitsWhatHoldsTheRangeStartOnEveryTrack)
{
    ElementPtr spanning = Video(f.track, 8, 15);
    ElementPtr before = Video(f.track, 5, 7);
    TrackPtr locked = AddTrack();
    ElementPtr atStart = Video(locked, 10, 11);
    ElementPtr ended = Video(locked, 6, 9);
    locked->SetLocked(1);
    SetRange(10, 12);
    InsertTimeLists lists;
    ASSERT_TRUE(PrepareInsertTime(*doc, &lists));
    // The clip at 8 to 15 has the range start, 10, inside it. Its parts are 8 to 10 and the rest,
    // 10 to 15, moved by the range length of 2 to 12 to 17.
    EXPECT_EQ(lists.containing, ElementList{spanning});
    ASSERT_EQ(lists.parts.size(), 2u);
    EXPECT_NEAR(lists.parts[0]->GetBeginTime(), 8, 1e-9);
    EXPECT_NEAR(lists.parts[0]->GetEndTime(), 10, 1e-9);
    EXPECT_NEAR(lists.parts[1]->GetBeginTime(), 12, 1e-9);
    EXPECT_NEAR(lists.parts[1]->GetEndTime(), 17, 1e-9);
    // A clip that begins exactly at the range start counts as following and is not split. Those
    // ending at 7 and 9 are in neither list.
    EXPECT_EQ(lists.following, ElementList{atStart}) << "a locked track is not skipped";
    EXPECT_NEAR(lists.length, 2, 1e-9);
    EXPECT_EQ(history.UndoCount(), 0) << "preparing changes nothing";
    // The parts exist only in the lists; the track still holds the whole clip.
    EXPECT_EQ(Spans(f.track), (SpanList{{5, 7}, {8, 15}}));

    SetRange(20, 22);
    EXPECT_FALSE(PrepareInsertTime(*doc, &lists)) << "nothing at or after the range";
}

// The steps hold what they change: undo and redo across the removal of
// the edited clip and of its track touch no freed object.
TEST_F(RangeOperations, UndoAndRedoAcrossTheRemovalOfTheClipAndItsTrack)
{
    Video(f.track, 20, 22); // keeps the first track from being empty
    TrackPtr own = AddTrack();
    ElementPtr clip = Video(own, 0, 10);
    clip->Select(1);
    SetPlayhead(4);
    ASSERT_TRUE(SplitAtPlayhead(*doc));
    doc->Select(0);
    // The split left two clips on this track, and both must go for RemoveEmptyTracks to take the
    // track.
    for (const ElementPtr& e : own->Children())
        e->Select(1);
    ASSERT_TRUE(DeleteSelection(*doc));
    ASSERT_TRUE(DocumentOperations::RemoveEmptyTracks(*doc));
    const int steps = history.UndoCount();
    // The second round undoes steps that were already redone once, so it also tests the state that
    // redo leaves behind.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < steps; ++i)
            history.Undo();
        EXPECT_EQ(Spans(own), (SpanList{{0, 10}}));
        for (int i = 0; i < steps; ++i)
            history.Redo();
        EXPECT_EQ(doc->IndexOfChild(own.get()), -1);
    }
    // The track is out of the document after the last redo. Once the test lets go of its own
    // pointers, the undo below depends on what the steps themselves hold.
    own.reset();
    clip.reset();
    for (int i = 0; i < steps; ++i)
        history.Undo();
    // The fixture starts with two tracks, as the index in the paste test shows, and the restored
    // one makes three.
    ASSERT_EQ(doc->GetChildCount(), 3);
}
