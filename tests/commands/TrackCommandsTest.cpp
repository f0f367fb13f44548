/*
 * Runs track commands and checks the resulting tracks, the notification codes in order and the
 * change mark, often again after undo and redo. Steps enter through DocumentOperations or as
 * command classes through RunNewCommand, and both land on the one history that Undo and Redo walk.
 * Reset comes ahead of a step whose codes are checked, because the lists are compared whole and
 * codes left from setup would break them.
 */
#include "CommandFixture.h"

#include "commands/DocumentOperations.h"
#include "commands/TrackCommands.h"
#include "model/NotificationCodes.h"

using namespace Notification;

TEST_F(CommandFixture, InsertedTrackUndoesAndRedoesWithItsNotifications)
{
    doc->SetTrackHeightFactor(0);
    Reset();
    ASSERT_TRUE(DocumentOperations::InsertTrack(*doc, 2, 0));
    EXPECT_EQ(recorder.codes, (Codes{TrackInsertedBelow, TimelineChanged}));
    EXPECT_EQ(recorder.records[0].value2, 205); // step 0 at 96 DPI
    ExpectMarkedOnce();
    TrackPtr inserted = doc->GetTrack(2);
    ASSERT_TRUE(inserted);

    Reset();
    history.Undo();
    // The document starts with two tracks, so index 2 made the new one last: undo takes the count
    // from 3 to 2.
    EXPECT_EQ(doc->GetChildCount(), 2);
    EXPECT_EQ(recorder.codes, (Codes{TracksRemoved, TimelineChanged}));
    EXPECT_EQ(recorder.records[0].value2, inserted->GetHeight());
    ExpectMarkedOnce();

    Reset();
    history.Redo();
    EXPECT_EQ(doc->GetTrack(2), inserted); // the same track object comes back
    EXPECT_EQ(recorder.codes, (Codes{TrackInsertedBelow, TimelineChanged}));
    ExpectMarkedOnce();
}

TEST_F(CommandFixture, RefusedTrackCommandIsNotRecordedAndMarksNothing)
{
    Reset();
    // The track is already in the document: inserting it again is refused.
    EXPECT_FALSE(RunNewCommand<CCommandTrackAdd>(doc, f.track, 1));
    // A track that is not in the document cannot be removed.
    EXPECT_FALSE(RunNewCommand<CCommandTrackRemove>(doc, CTDocument::CreateTrack(doc, false), 1));
    // A refusal must leave no trace; an entry for it would be an undo step without effect.
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_EQ(project->modified, 0);
    EXPECT_EQ(window.TakePosts(), 0);
}

TEST_F(CommandFixture, TracksRemoveUndoPutsBackOnlyWhatItRemoved)
{
    TrackPtr a = AddTrack(), b = AddTrack();
    TrackPtr stranger = CTDocument::CreateTrack(doc, false);
    stranger->SetParent(doc); // claims the document but is not in it
    const int count = doc->GetChildCount();
    // The stranger is paired with index 3, where b really sits, and b with 4. Skipping the
    // stranger on undo must still bring a back to 2 and b to 3.
    ASSERT_TRUE(
        RunNewCommand<CCommandTracksRemove>(doc, std::vector<TrackPtr>{a, stranger, b}, std::vector<int>{2, 3, 4}));
    EXPECT_EQ(doc->GetChildCount(), count - 2);
    Reset();
    history.Undo();
    EXPECT_EQ(doc->GetChildCount(), count); // the stranger is not added
    EXPECT_EQ(doc->GetTrack(2), a);
    EXPECT_EQ(doc->GetTrack(3), b);
    EXPECT_EQ(recorder.codes, (Codes{TrackAdded, TimelineChanged}));
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(doc->GetChildCount(), count - 2);
}

TEST_F(CommandFixture, RemoveEmptyTracksKeepsOneTrack)
{
    struct Case {
        bool withVirtual;
        bool firstHasElement;
        int emptyTracks;
        int removed;
    };
    // A virtual track does not count as the one that must stay: with it, a single empty track
    // stays, and of three empty ones two go. Without it, one empty track stays even beside a track
    // with a clip; behind a virtual track that same pair loses the empty one.
    for (const Case c : {Case{false, false, 2, 1}, Case{true, false, 1, 0}, Case{false, true, 1, 0},
                         Case{true, true, 1, 1}, Case{true, false, 3, 2}}) {
        doc->Select(0);
        while (doc->GetChildCount() > 0)
            doc->RemoveChildAt(0);
        if (c.withVirtual)
            doc->AddChild(CTDocument::CreateTrack(doc, true));
        if (c.firstHasElement)
            AddClip(doc, AddTrack(), 0, 1);
        for (int i = 0; i < c.emptyTracks; ++i)
            AddTrack();
        const int before = doc->GetChildCount();
        const bool ran = DocumentOperations::RemoveEmptyTracks(*doc);
        EXPECT_EQ(ran, c.removed > 0);
        EXPECT_EQ(doc->GetChildCount(), before - c.removed) << c.withVirtual << c.firstHasElement << c.emptyTracks;
    }
}

TEST_F(CommandFixture, EnableAndLockDeselectAndAnnounce)
{
    auto clip = AddClip(doc, f.track, 0, 2);
    clip->Select(1);
    Reset();
    ASSERT_TRUE(DocumentOperations::SetTrackEnabled(f.track, 0));
    EXPECT_FALSE(f.track->IsEnabled());
    EXPECT_FALSE(clip->IsSelected());
    EXPECT_EQ(recorder.codes, (Codes{TrackEnableChanged, SelectionChanged, SelectionChangedSecond,
                                     SelectedPropertiesChanged}));
    ExpectMarkedOnce();
    Reset();
    history.Undo();
    EXPECT_TRUE(f.track->IsEnabled());
    EXPECT_FALSE(clip->IsSelected()); // enabling does not reselect
    EXPECT_TRUE(recorder.records[0].rect.isEmpty());
    ExpectMarkedOnce();

    Reset();
    // Selected after Reset, so the front() check below also requires that selecting the clip
    // records no code ahead of the lock.
    clip->Select(1);
    ASSERT_TRUE(DocumentOperations::SetTrackLocked(f.track, 1));
    EXPECT_TRUE(clip->IsLocked());
    EXPECT_FALSE(clip->IsSelected());
    EXPECT_EQ(recorder.codes.front(), TrackLockChanged);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_FALSE(clip->IsLocked());
    history.Redo();
    EXPECT_TRUE(clip->IsLocked());
}

TEST_F(CommandFixture, TrackHeightIsNotRecorded)
{
    // Insert and undo leave one redoable entry. Recording a new command would normally discard it,
    // so it shows whether the height change bypasses the history.
    DocumentOperations::InsertTrack(*doc, 2, 0);
    history.Undo();
    ASSERT_EQ(history.RedoCount(), 1);
    Reset();
    ASSERT_TRUE(DocumentOperations::SetTrackHeight(f.track, 120));
    EXPECT_EQ(f.track->GetHeight(), 120);
    EXPECT_EQ(recorder.codes, (Codes{TrackHeightChanged}));
    ExpectMarkedOnce();
    EXPECT_EQ(history.UndoCount(), 0);
    EXPECT_EQ(history.RedoCount(), 1); // the redo list is left alone
}

TEST_F(CommandFixture, HistoryKeepsTwoHundredRealCommands)
{
    // Values alternate so that each call is a real change: even i locks, odd i unlocks, and i =
    // 200 locks last. The 201st command pushes out the first, so 200 undos stop at the state after
    // i = 0, which is locked.
    for (int i = 0; i < 201; ++i)
        ASSERT_TRUE(DocumentOperations::SetTrackLocked(f.track, i % 2 == 0));
    EXPECT_EQ(history.UndoCount(), 200);
    EXPECT_TRUE(f.track->IsLocked());
    for (int i = 0; i < 200; ++i)
        history.Undo();
    // The first lock can no longer be undone.
    EXPECT_TRUE(f.track->IsLocked());
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(CommandFixture, CommandsActOnTheDocumentTheyWereMadeFor)
{
    // Another document becomes the application's after the command is made.
    DocumentFixture other;
    const int count = doc->GetChildCount(), otherCount = other.doc->GetChildCount();
    auto command = std::make_shared<CCommandTrackInsert>(doc, CTDocument::CreateTrack(doc, false), 1, 1);
    // Switched between making and running the command: one that looked up the application's
    // document at run time would change the wrong one.
    CTDocument::SetAppDocument(other.doc);
    ASSERT_TRUE(RunCommand(command));
    EXPECT_EQ(doc->GetChildCount(), count + 1);
    EXPECT_EQ(other.doc->GetChildCount(), otherCount);
    history.Undo();
    EXPECT_EQ(doc->GetChildCount(), count);
    EXPECT_EQ(other.doc->GetChildCount(), otherCount);
    // Once its document is gone a command refuses to run.
    auto gone = CTDocument::Create(nullptr);
    gone->InitNew();
    auto orphan = std::make_shared<CCommandTrackInsert>(gone, CTDocument::CreateTrack(gone, false), 1, 1);
    // Drops the reference held here. The command must not keep its document alive, or the refusal
    // below could not happen.
    gone.reset();
    EXPECT_FALSE(RunCommand(orphan));
    CTDocument::SetAppDocument(doc);
}
