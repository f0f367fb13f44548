/*
 * Copies clips into a clipboard document, pastes them at a time and track, and cuts ranges,
 * checking both the timeline and the undo history. A copy goes by the selected clips or, in the
 * tests that select none, by the range between the two markers. Stored times count from the start
 * of the copied range, and a paste turns them back into timeline times. Pastes and cuts go through
 * the history, so the tests undo and redo them and compare objects by pointer.
 */
#include "CommandFixture.h"

#include "commands/CElementClipboard.h"
#include "commands/DocumentOperations.h"
#include "model/NotificationCodes.h"

namespace {

struct ClipboardFixture : CommandFixture {
    // The document is a member of the base fixture, so it exists before this initializer runs.
    CCopyPasteController clipboard{doc};

    void SetRange(double left, double right)
    {
        doc->GetLeftMarker()->time = left;
        doc->GetRightMarker()->time = right;
    }
};

} // namespace

TEST_F(ClipboardFixture, CopyOfSelectedClipsSpansTheirTracks)
{
    TrackPtr t2 = AddTrack(), t3 = AddTrack(), t4 = AddTrack();
    auto a = AddTransitionClip(doc, t2, 3, 5);
    auto b = AddTransitionClip(doc, t4, 4, 9);
    AddTransitionClip(doc, t3, 0, 1);
    a->Select(1);
    b->Select(1);
    ASSERT_TRUE(clipboard.CopySelection());
    // The selected clips sit on tracks 2 and 4, so the span is three tracks. Track 3 counts
    // although its clip is not selected, and its copy stays empty.
    EXPECT_EQ(clipboard.GetTrackCount(), 3);
    EXPECT_EQ(clipboard.GetFirstTrackIndex(), 2);
    EXPECT_DOUBLE_EQ(clipboard.GetRangeBegin(), 3);
    EXPECT_DOUBLE_EQ(clipboard.GetRangeEnd(), 9);
    const DocumentPtr& copies = clipboard.GetClipboardDocument();
    ASSERT_EQ(copies->GetChildCount(), 3);
    EXPECT_EQ(copies->GetTrack(1)->GetChildCount(), 0); // the middle track is empty
    // The clip began at 4 and the copied range begins at 3, so it is stored at 1.
    EXPECT_DOUBLE_EQ(copies->GetTrack(2)->GetChild(0)->GetBeginTime(), 1);
    // Copying changes nothing on the timeline.
    EXPECT_EQ(t2->GetChildCount(), 1);
    EXPECT_EQ(history.UndoCount(), 0);

    // Nothing chosen: the clipboard keeps what it had.
    doc->Select(0);
    EXPECT_FALSE(clipboard.CopySelection());
    EXPECT_EQ(clipboard.GetTrackCount(), 3);
}

TEST_F(ClipboardFixture, RangeCopyStoresThePieceInsideTheRange)
{
    AddTransitionClip(doc, f.track, 3, 8);
    SetRange(5, 6);
    ASSERT_TRUE(clipboard.CopySelection());
    ElementPtr piece = clipboard.GetClipboardDocument()->GetTrack(0)->GetChild(0);
    ASSERT_TRUE(piece);
    // The clip covers [3, 8] and the range [5, 6]; the stored piece is [0, 1], not [5, 6].
    EXPECT_DOUBLE_EQ(piece->GetBeginTime(), 0);
    EXPECT_DOUBLE_EQ(piece->GetDuration(), 1);
}

TEST_F(ClipboardFixture, PasteMovesUpPastTakenTracksAndAddsRowsWhenNeeded)
{
    TrackPtr t2 = AddTrack(), t3 = AddTrack();
    auto source = AddTransitionClip(doc, t3, 0, 2);
    AddTransitionClip(doc, t3, 10, 11);
    AddTransitionClip(doc, t2, 10, 11);
    source->Select(1);
    ASSERT_TRUE(clipboard.CopySelection());
    const int tracks = doc->GetChildCount();
    // Track 3 and track 2 are taken at 10 s; track 1 is free.
    ASSERT_TRUE(clipboard.PasteAt(10, 3));
    EXPECT_EQ(doc->GetChildCount(), tracks);
    ASSERT_EQ(f.track->GetChildCount(), 1);
    ElementPtr pasted = f.track->GetChild(0);
    EXPECT_DOUBLE_EQ(pasted->GetBeginTime(), 10);
    EXPECT_TRUE(pasted->IsSelected());
    // The copy needs an id of its own, because it shares the document with its source.
    EXPECT_NE(pasted->GetId(), source->GetId());

    // Now every track is taken at 10 s: a new row at index 1.
    ASSERT_TRUE(clipboard.PasteAt(10, 3));
    // The first paste now fills track 1 at [10, 12], so the search upward from track 3 finds no
    // free track.
    EXPECT_EQ(doc->GetChildCount(), tracks + 1);
    ElementPtr second = doc->GetTrack(1)->GetChild(0);
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetId(), pasted->GetId()); // two independent sets
    EXPECT_NE(second, pasted);
    history.Undo();
    // One undo takes back the pasted clip and the row made for it together.
    EXPECT_EQ(doc->GetChildCount(), tracks);
}

TEST_F(ClipboardFixture, PasteWithNewRowsSurvivesUndoAndRedoOfALaterAdd)
{
    // A two-track clipboard pasted on track 1 needs one new row.
    TrackPtr t2 = AddTrack();
    auto a = AddTransitionClip(doc, f.track, 0, 2);
    auto b = AddTransitionClip(doc, t2, 0, 2);
    a->Select(1);
    b->Select(1);
    ASSERT_TRUE(clipboard.CopySelection());
    const int tracks = doc->GetChildCount();
    ASSERT_TRUE(clipboard.PasteAt(5, 1));
    ASSERT_EQ(doc->GetChildCount(), tracks + 1);
    // Held by pointer, as the later add refers to this object. If redoing the paste built another
    // row, the add would put its media on a track outside the document.
    TrackPtr newRow = doc->GetTrack(1);

    // Media added to the new row holds that row.
    auto media = std::make_shared<TestVideo>(newRow, doc, MakeMedia(QStringLiteral("/m/x.mp4"), 10));
    media->SetBeginTime(20);
    media->SetEndTime(22);
    ASSERT_TRUE(DocumentOperations::AddMediaElements(*doc, newRow, {media}));

    for (int round = 0; round < 2; ++round) {
        history.Undo();
        history.Undo();
        EXPECT_EQ(doc->GetChildCount(), tracks);
        // An index of -1 means the row is not a child of the document.
        EXPECT_EQ(doc->IndexOfChild(newRow.get()), -1);
        history.Redo();
        history.Redo();
        // The paste put back the very row the add command holds.
        ASSERT_EQ(doc->GetTrack(1), newRow);
        EXPECT_EQ(media->GetParent(), newRow);
        EXPECT_EQ(newRow->IndexOfChild(media.get()) >= 0, true);
        EXPECT_EQ(doc->GetChildCount(), tracks + 1);
    }
}

TEST_F(ClipboardFixture, CutOfARangeClosesItAndUndoRestores)
{
    auto clip = AddTransitionClip(doc, f.track, 0, 10);
    auto later = AddTransitionClip(doc, f.track, 12, 14);
    SetRange(4, 6);
    ASSERT_TRUE(clipboard.CopySelection());
    ASSERT_TRUE(RunCutElementsCommand(*doc, {clip}, true));
    ASSERT_EQ(f.track->GetChildCount(), 3); // two pieces and the later clip
    // Cutting [4, 6] removes 2 s and closes the gap, so the later clip moves from 12 to 10.
    EXPECT_DOUBLE_EQ(later->GetBeginTime(), 10);
    EXPECT_EQ(recorder.Find(Notification::ElementsCut) != nullptr, true);
    history.Undo();
    // Undo brings back the original clip object in place of the two pieces, in the original order.
    EXPECT_EQ(f.track->Children(), (ElementList{clip, later}));
    EXPECT_DOUBLE_EQ(later->GetBeginTime(), 12);
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 6);
    history.Redo();
    EXPECT_DOUBLE_EQ(later->GetBeginTime(), 10);
}
