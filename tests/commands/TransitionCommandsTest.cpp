// Transitions added from drop previews, removed, given a new length by a
// grip drag and a new kind, each as one undoable step that keeps a
// connected pair together.
#include "CommandFixture.h"

#include "commands/DocumentOperations.h"
#include "commands/TransitionCommands.h"
#include "model/NotificationCodes.h"

namespace {

// Fixture with two clips on one track that meet at 5. Its helpers put transitions straight onto
// the clips, without running a command, so undo acts on just the commands a test runs.
struct TransitionCommands : CommandFixture {
    std::shared_ptr<TransitionClip> a, b;
    void SetUp() override
    {
        CommandFixture::SetUp();
        a = AddTransitionClip(doc, f.track, 0, 5);
        b = AddTransitionClip(doc, f.track, 5, 10);
    }
    // For which, 0 is the clip's start and 1 its end. The preview flag is cleared so the result
    // stands as a settled transition, not as a drop waiting for AddTransition.
    static TransitionPtr place(const std::shared_ptr<TransitionClip>& clip, int which, double length, int kind = 3)
    {
        auto t = std::make_shared<CTransitionProperty>(clip->GetController(), kind);
        clip->transitions->SetTransition(which, t);
        t->SetDuration(length);
        t->SetPreview(0);
        return t;
    }
    // A's end and B's start as one pair across the cut at 5.
    std::pair<TransitionPtr, TransitionPtr> pair(double length, int kind = 3)
    {
        TransitionPtr out = place(a, 1, length, kind), in = place(b, 0, length, kind);
        out->SetConnected(1);
        in->SetConnected(1);
        return {out, in};
    }
};

} // namespace

TEST_F(TransitionCommands, NamesAreExact)
{
    // Compared letter for letter. The commands are built with empty lists and null transitions, so
    // constructors and GetName have to work without a transition.
    const std::pair<QString, QString> names[] = {
        {CCommandTransitionAdd(doc, {}, {}, {}).GetName(), "COMMAND: Transition_Add"},
        {CCommandTransitionRemove(doc, {}).GetName(), "COMMAND: Transition_Remove"},
        {CCommandTransitionUpdateTimestamp(doc, nullptr).GetName(), "COMMAND: TANSITION_UPDATE_TIMESTAMP"},
        {CCommandTransitionChangeType(doc, nullptr, 0, 1).GetName(), "COMMAND: TANSITION_CHANGE_TYPE"},
    };
    for (const auto& [got, want] : names)
        EXPECT_EQ(got, want);
}

TEST_F(TransitionCommands, ADropReplacesAndUndoPutsTheOldOneBack)
{
    TransitionPtr old = place(a, 1, 1.0, 3);
    // The end is already taken by old. The preview waits apart from it, and AddTransition, which
    // is handed just the document, has to find it there.
    a->transitions->PreviewAtEnd(10, 2.0);
    ASSERT_TRUE(a->transitions->GetPreview(1));
    Reset();
    ASSERT_TRUE(DocumentOperations::AddTransition(*doc));
    TransitionPtr added = a->transitions->GetTransition(1);
    ASSERT_TRUE(added);
    EXPECT_NE(added, old);
    EXPECT_EQ(added->GetKind(), 10);
    EXPECT_FALSE(added->IsPreview());
    EXPECT_FALSE(a->transitions->GetPreview(1));
    const CObserverNotificationData* record = recorder.Find(Notification::TransitionsAdded);
    ASSERT_NE(record, nullptr);
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    // Undo restores the replaced object itself, with kind 3 and length 1.0 intact, and still
    // reports TransitionRemoved for the one taken off.
    EXPECT_EQ(a->transitions->GetTransition(1), old);
    EXPECT_EQ(old->GetKind(), 3);
    EXPECT_NEAR(old->GetLength(), 1.0, 1e-9);
    EXPECT_NE(recorder.Find(Notification::TransitionRemoved), nullptr);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_EQ(a->transitions->GetTransition(1), added);

    // At an end that held nothing, undo empties it again.
    b->transitions->PreviewAtEnd(4, 1.0);
    ASSERT_TRUE(DocumentOperations::AddTransition(*doc));
    ASSERT_TRUE(b->transitions->GetTransition(1));
    history.Undo();
    EXPECT_FALSE(b->transitions->GetTransition(1));

    // A drop that left no preview still ends in one step.
    Reset();
    EXPECT_TRUE(DocumentOperations::AddTransition(*doc));
    ExpectMarkedOnce();
}

TEST_F(TransitionCommands, AConnectedPairIsAddedAndUndoneInOneStep)
{
    b->transitions->PreviewAtStart(10, 2.0);
    ASSERT_TRUE(a->transitions->GetPreview(1)) << "the neighbour gets the other half";
    ASSERT_TRUE(DocumentOperations::AddTransition(*doc));
    ASSERT_TRUE(a->transitions->GetTransition(1));
    ASSERT_TRUE(b->transitions->GetTransition(0));
    EXPECT_EQ(a->transitions->GetTransition(1)->IsConnected(), 1);
    history.Undo();
    EXPECT_FALSE(a->transitions->GetTransition(1));
    EXPECT_FALSE(b->transitions->GetTransition(0));
    // One undo has emptied the history; had each half been its own command, one entry would
    // remain.
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(TransitionCommands, RemovingAndUndoingBringsBackTheSameObject)
{
    TransitionPtr t = place(a, 0, 1.5, 7);
    t->Select(1);
    const auto id = t->GetId();
    Reset();
    // The null entry must be skipped without failing the command or the removal of t.
    ASSERT_TRUE(RunNewCommand<CCommandTransitionRemove>(doc, std::vector<TransitionPtr>{t, nullptr}));
    EXPECT_FALSE(a->transitions->GetTransition(0));
    EXPECT_FALSE(t->IsSelected());
    ExpectMarkedOnce();
    Reset();
    history.Undo();
    // Undo puts t itself back, so its id and length still hold; the return is announced with the
    // same code as a drop.
    EXPECT_EQ(a->transitions->GetTransition(0), t);
    EXPECT_EQ(t->GetId(), id);
    EXPECT_NEAR(t->GetLength(), 1.5, 1e-9);
    const CObserverNotificationData* record = recorder.Find(Notification::TransitionsAdded);
    ASSERT_NE(record, nullptr);
    ExpectMarkedOnce();
    history.Redo();
    EXPECT_FALSE(a->transitions->GetTransition(0));
}

TEST_F(TransitionCommands, AGripDragOfAConnectedPairUndoesBoth)
{
    auto [out, in] = pair(1.0);
    // Set before the lengths change. The command is made afterwards, when both halves already read
    // 1.5, so the 1.0 that undo returns to has to be kept before that.
    out->SetDragAnchor(true);
    // The drag has changed both live.
    out->SetDuration(1.5);
    in->SetDuration(1.5);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandTransitionUpdateTimestamp>(doc, out));
    EXPECT_NE(recorder.Find(Notification::TransitionTimingChanged), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_NEAR(out->GetLength(), 1.0, 1e-9);
    EXPECT_NEAR(in->GetLength(), 1.0, 1e-9);
    // At length 1.0 out spans 4 to 5 and in spans 5 to 6, so the halves still meet at the cut
    // after undo.
    EXPECT_NEAR(out->GetEndTime(), 5, 1e-9) << "each at its own element's end";
    EXPECT_NEAR(in->GetBeginTime(), 5, 1e-9);
    EXPECT_NEAR(in->GetEndTime(), 6, 1e-9);
    history.Redo();
    EXPECT_NEAR(out->GetLength(), 1.5, 1e-9);
    EXPECT_NEAR(in->GetLength(), 1.5, 1e-9);
}

TEST_F(TransitionCommands, ADragWhoseNeighbourWentBreaksTheConnectionUntilUndone)
{
    auto [out, in] = pair(1.0);
    out->SetDragAnchor(true);
    out->SetDuration(0.5);
    b->transitions->RemoveTransition(0); // the partner is gone
    // No partner is left at b's start, so the command clears out's connected flag and keeps the
    // 0.5 length. Undo restores flag and length together although the partner is still absent,
    // because it was taken off without a command.
    ASSERT_TRUE(RunNewCommand<CCommandTransitionUpdateTimestamp>(doc, out));
    EXPECT_EQ(out->IsConnected(), 0);
    history.Undo();
    EXPECT_EQ(out->IsConnected(), 1);
    EXPECT_NEAR(out->GetLength(), 1.0, 1e-9);
    history.Redo();
    EXPECT_EQ(out->IsConnected(), 0);
    EXPECT_NEAR(out->GetLength(), 0.5, 1e-9);
}

TEST_F(TransitionCommands, AKindChangeReachesThePartner)
{
    auto [out, in] = pair(1.0, 3);
    Reset();
    // Takes the old and the new kind, 3 and 12. Just out is named, so both the change and its undo
    // have to reach in through the connection.
    ASSERT_TRUE(RunNewCommand<CCommandTransitionChangeType>(doc, out, 3, 12));
    EXPECT_EQ(out->GetKind(), 12);
    EXPECT_EQ(in->GetKind(), 12);
    EXPECT_NE(recorder.Find(Notification::TransitionTypeChanged), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(out->GetKind(), 3);
    EXPECT_EQ(in->GetKind(), 3);
    history.Redo();
    EXPECT_EQ(in->GetKind(), 12);

    // A kind change of a lone transition touches nothing else.
    TransitionPtr lone = place(b, 1, 1.0, 5);
    // lone sits at b's end while in holds b's start, so sharing a clip must not be enough to
    // spread the kind.
    ASSERT_TRUE(RunNewCommand<CCommandTransitionChangeType>(doc, lone, 5, 6));
    EXPECT_EQ(lone->GetKind(), 6);
    EXPECT_EQ(in->GetKind(), 12);
}
