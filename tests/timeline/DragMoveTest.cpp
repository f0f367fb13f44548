/*
 * Exercises dragging clips on a timeline, from the press through the moves to the release, and
 * checks times, tracks, docking and undo. A test builds a DragFixture, starts the drag with Press,
 * steps it with MoveTo or MoveBy, and ends it with DropAndCheckHistory. The fixture carries two
 * values between those calls: the last pointer position, from which relative moves are measured,
 * and the project's JSON text from before the drag, with which the undone project is compared. The
 * command history is reached through a single instance, so the fixture empties it first.
 */
#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "timeline/CDragMoveData.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// JsonCpp keeps object members sorted by name, so projects with the same content give the same
// text and can be compared as strings.
std::string ProjectJson(const CTDocument& doc)
{
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

// Four rows (the virtual track and three tracks) at 100 pixels a second,
// 30 frames per second.
struct DragFixture : TrackViewerFixture {
    DragFixture() : TrackViewerFixture(2, QSize(1000, 900)), rate(64)
    {
        // The pixel distances in the tests rely on this zoom: at 100 pixels a second, a move of 50
        // pixels is half a second.
        window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
        // The history outlives a fixture. Entries left in it would upset the undo count in
        // DropAndCheckHistory.
        CCommandHistory::GetInstance().ClearUndoList();
        CCommandHistory::GetInstance().ClearRedoList();
        a = AddClip(1, 1.0, 2.0);
        b = AddClip(1, 3.0, 4.0);
        doc->ApplyDefaultDuration();
        window->Layout();
        // Taken last, so that it includes both clips. A test that changes the document afterwards
        // must take it again before it presses.
        before = ProjectJson(*doc);
    }
    CDragMoveData& Drag() { return DragMoveDataFor(doc); }
    QPoint Mid(const ElementPtr& e) const
    {
        const TRect r = e->GetRect();
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Gives only a height; x is 0, and callers combine the y with their own x. The answer changes
    // when rows are added or removed, so ask for it again after each move.
    QPoint RowMid(int trackIndex) const
    {
        const TRect r = doc->GetTrack(trackIndex)->GetRect();
        return QPoint(0, (r.top + r.bottom) / 2);
    }
    void Press(const ElementPtr& e, std::vector<ElementPtr> selected = {})
    {
        // Clears the selection first, so that only the listed clips take part. With no list, the
        // pressed clip is the selection.
        doc->Select(0);
        if (selected.empty())
            selected = {e};
        for (const ElementPtr& s : selected)
            s->Select(1);
        at = Mid(e);
        Drag().BeginDrag(e, at);
    }
    int MoveTo(QPoint p, int flags = 0)
    {
        at = p;
        const int moved = Drag().MoveStep(flags, p);
        // The layout has to follow the step, because Mid and RowMid read rectangles and a step can
        // add or remove tracks.
        window->Layout();
        return moved;
    }
    // Counts from the last pointer position, not from the press, so successive calls add up.
    int MoveBy(int dx, int dy, int flags = 0) { return MoveTo(at + QPoint(dx, dy), flags); }
    int TrackOf(const ElementPtr& e) const { return doc->IndexOfChild(e->GetParent().get()); }
    // The release, then undo and redo through the real history.
    void DropAndCheckHistory(int entries = 1)
    {
        Drag().Drop();
        window->Layout();
        CCommandHistory& history = CCommandHistory::GetInstance();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(history.UndoCount(), entries);
        // With no entry expected there is nothing to undo, so the project itself must already
        // equal the earlier one.
        if (!entries) {
            EXPECT_TRUE(ProjectJson(*doc) == before) << "undo gives back the project from before";
            return;
        }
        const std::string after = ProjectJson(*doc);
        history.Undo();
        EXPECT_TRUE(ProjectJson(*doc) == before) << "undo gives back the project from before";
        history.Redo();
        EXPECT_TRUE(ProjectJson(*doc) == after) << "redo gives back the project from after";
    }

    // As a member it is built before the constructor body runs, so it is in place when the zoom is
    // set and the clips are added.
    ScopedFrameRate rate;
    std::shared_ptr<PlainClip> a, b;
    QPoint at;
    std::string before;
};

TEST(DragMove, EarliestClipStopsAtZeroAndTheOthersKeepTheirDistance)
{
    DragFixture f;
    f.Press(f.a, {f.a, f.b});
    // 350 pixels left is 3.5 s, which would put a at -2.5 s. It stops at 0 after moving 1 s, and b
    // moves by the same 1 s, from 3 to 2.
    EXPECT_EQ(f.MoveBy(-350, 0, CDragMoveData::kControl), 1);
    EXPECT_NEAR(f.a->GetBeginTime(), 0.0, 1e-9);
    EXPECT_NEAR(f.b->GetBeginTime(), 2.0, 1e-9);
    f.DropAndCheckHistory();
}

TEST(DragMove, ClipsMeetTheirNeighbourWithoutOverlap)
{
    DragFixture f;
    f.Press(f.a);
    f.MoveBy(250, 0, CDragMoveData::kControl); // wanted at 3.5 s, onto b
    // a is one second long, so it comes to rest at 2 to 3 s, directly against b.
    EXPECT_NEAR(f.a->GetEndTime(), 3.0, 1e-6);
    EXPECT_LE(f.a->GetEndTime(), f.b->GetBeginTime() + 1e-6);
    EXPECT_EQ(f.TrackOf(f.a), 1);
    f.DropAndCheckHistory();
}

TEST(DragMove, DocksWithinTwelvePixelsAndHoldsUntilPulledAway)
{
    struct Case {
        const char* what;
        int flags;
        double endAfterNear;
    };
    const Case cases[] = {{"docking", 0, 3.0}, {"no docking with Control", CDragMoveData::kControl, 2.9333333}};
    for (const Case& c : cases) {
        DragFixture f;
        f.Press(f.a);
        // End wanted 7 pixels before b's begin (frame 88, 2.9333 s).
        f.MoveBy(93, 0, c.flags);
        EXPECT_NEAR(f.a->GetEndTime(), c.endAfterNear, 1e-6) << c.what;
        // Only the docking case goes on to test the hold and the release; the Control case ends
        // with its drag still open.
        if (c.flags)
            continue;
        // Still within X(12) of the dock: it holds.
        f.MoveBy(-4, 0, c.flags);
        // The moves add up to 89 pixels, so the wanted end is 2.89 s, 11 pixels from the dock. The
        // next move makes it 69 pixels and 2.69 s, 31 pixels away.
        EXPECT_NEAR(f.a->GetEndTime(), 3.0, 1e-6) << c.what;
        // Pulled 20 pixels away: free again.
        f.MoveBy(-20, 0, c.flags);
        EXPECT_LT(f.a->GetEndTime(), 3.0 - 0.1) << c.what;
        f.DropAndCheckHistory();
    }
}

TEST(DragMove, AboveTheTopTrackMakesTracksAndBackDownRemovesThem)
{
    DragFixture f;
    const int tracksBefore = f.doc->GetChildCount();
    f.Press(f.a);
    // Onto the virtual track: one new track (the selection spans one) below it.
    EXPECT_EQ(f.MoveTo(QPoint(f.at.x(), f.RowMid(0).y())), 1);
    EXPECT_EQ(f.doc->GetChildCount(), tracksBefore + 1);
    // The made track takes index 1 and pushes the clip's own track down to index 2, which is why
    // the way back below aims at row 2.
    EXPECT_EQ(f.TrackOf(f.a), 1);
    EXPECT_TRUE(f.doc->GetTrack(1)->dragMoveMark);
    // Further up into the free space: never more than the span.
    f.MoveTo(QPoint(f.at.x(), f.doc->GetTrack(0)->GetRect().top - 500));
    EXPECT_EQ(f.doc->GetChildCount(), tracksBefore + 1);
    // Back down onto its own track: the made track goes again.
    EXPECT_EQ(f.MoveTo(QPoint(f.at.x(), f.RowMid(2).y())), 1);
    EXPECT_EQ(f.doc->GetChildCount(), tracksBefore);
    EXPECT_EQ(f.TrackOf(f.a), 1);
    // The index alone could be 1 on a made track as well; sharing b's parent proves that a is back
    // on its own track.
    EXPECT_EQ(f.a->GetParent(), std::static_pointer_cast<CTContainer>(f.b->GetParent()));
    ASSERT_TRUE(f.Drag().IsActive());
    // Released where it was pressed: the project is as before and nothing is recorded.
    f.DropAndCheckHistory(0);
}

TEST(DragMove, DropOnAMadeTrackKeepsItAndUndoTakesItAway)
{
    DragFixture g;
    const int tracksBefore = g.doc->GetChildCount();
    g.Press(g.a);
    g.MoveTo(QPoint(g.at.x(), g.RowMid(0).y()));
    // One history entry covers both the new track and the clip's move, since a single undo must
    // restore the whole earlier project.
    g.DropAndCheckHistory();
    EXPECT_EQ(g.doc->GetChildCount(), tracksBefore + 1);
    // The mark belongs to the running drag; after the drop the track is an ordinary one.
    EXPECT_FALSE(g.doc->GetTrack(1)->dragMoveMark);
}

TEST(DragMove, LockedOrDisabledTracksMoveOnlyInTime)
{
    for (bool lock : {true, false}) {
        DragFixture f;
        if (lock)
            f.doc->GetTrack(2)->SetLocked(1);
        else
            f.doc->GetTrack(2)->SetEnabled(0);
        // The track was changed after the fixture took its text, so the text is taken again; undo
        // must return to the locked or disabled state.
        f.before = ProjectJson(*f.doc);
        f.Press(f.a);
        // Asks for both a row change and 50 pixels to the left. The row change is refused, while
        // the time still moves from 1.0 to 0.5 s.
        EXPECT_EQ(f.MoveTo(QPoint(f.at.x() - 50, f.RowMid(2).y()), CDragMoveData::kControl), 1);
        EXPECT_EQ(f.TrackOf(f.a), 1) << lock;
        EXPECT_NEAR(f.a->GetBeginTime(), 0.5, 1e-6) << lock;
        f.DropAndCheckHistory();
    }
}

TEST(DragMove, BelowTheLastTrackGoesToTheLowestTrackThatFits)
{
    DragFixture f;
    f.Press(f.a);
    const int last = f.doc->GetChildCount() - 1;
    // The pointer is 200 pixels below the document and x is unchanged, so only the track may
    // differ. The last track holds no clip and has room.
    EXPECT_EQ(f.MoveTo(QPoint(f.at.x(), f.doc->GetRect().bottom + 200)), 1);
    EXPECT_EQ(f.TrackOf(f.a), last);
    f.DropAndCheckHistory();
}

TEST(DragMove, PressAndReleaseWithoutMovingRecordsNothing)
{
    DragFixture f;
    f.Press(f.a);
    // A step without any distance reports 0, meaning that nothing moved.
    EXPECT_EQ(f.MoveBy(0, 0), 0);
    f.DropAndCheckHistory(0);
    EXPECT_FALSE(f.Drag().IsActive());
    EXPECT_EQ(f.a->IsTrimming(), 0);
}

} // namespace
