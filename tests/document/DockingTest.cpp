#include "model/ModelFixtures.h"

#include "document/CDocking.h"

#include <gtest/gtest.h>

namespace {

// 100 pixels per second at 30 frames per second: 12 pixels is 0.12 s.
struct DockingFixture : ::testing::Test {
    DocumentFixture f;
    CDockingSnapper snapper{f.doc};

    void Relayout()
    {
        f.doc->Layout(f.viewer.client);
        f.doc->UpdateMarkerPositions();
        snapper.Rebuild();
    }
    int HighlightCount() const
    {
        int n = 0;
        for (const CAlignment& p : snapper.Points())
            n += CDockingSnapper::IsHighlighted(p) ? 1 : 0;
        return n;
    }
    // One trim step of the begin edge to t, as the timeline drives it.
    void TrimBeginTo(CTElement& e, double t)
    {
        snapper.SaveTrimState(e);
        e.SetBeginTime(t);
        snapper.SnapTrimEdge(e);
    }
};

} // namespace

TEST_F(DockingFixture, ListHoldsEdgesThenTheThreeMarkers)
{
    AddClip(f.doc, f.track, 1, 2);
    f.doc->SetPlayheadTime(5);
    Relayout();
    const auto& points = snapper.Points();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].isBegin, 1);
    EXPECT_EQ(points[1].isBegin, 0);
    EXPECT_TRUE(CDockingSnapper::IsMarker(points[2]));
    EXPECT_DOUBLE_EQ(points[2].time, 5);

    // The document's own rebuild (after a selection collapse, a new caption
    // with the playhead moved) keeps the markers in the list as well.
    f.doc->RebuildAlignments();
    ASSERT_EQ(snapper.Points().size(), 5u);
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(CDockingSnapper::IsMarker(snapper.Points()[i]));
}

TEST_F(DockingFixture, TouchingEdgeStaysUntilTwelvePixels)
{
    AddClip(f.doc, f.track, 0, 2);
    auto second = AddClip(f.doc, f.track, 2, 4);
    f.doc->SetPlayheadTime(10);
    Relayout();
    second->SetTrimming(1);
    snapper.FindAlignmentAt(*second, true);
    ASSERT_TRUE(snapper.HasTrimPoint());

    TrimBeginTo(*second, 2.1); // 10 pixels: stays docked
    EXPECT_DOUBLE_EQ(second->GetBeginTime(), 2);
    EXPECT_EQ(HighlightCount(), 1);
    TrimBeginTo(*second, 2.12); // 12 pixels: released
    EXPECT_DOUBLE_EQ(second->GetBeginTime(), 2.12);
    EXPECT_FALSE(snapper.HasTrimPoint());
}

TEST_F(DockingFixture, FreeEdgeSnapsOntoThePlayheadButNeverOntoItself)
{
    auto clip = AddClip(f.doc, f.track, 1, 4);
    f.doc->SetPlayheadTime(2.5);
    Relayout();
    clip->SetTrimming(1);
    snapper.FindAlignmentAt(*clip, true);
    EXPECT_FALSE(snapper.HasTrimPoint()); // its own edge does not count
    TrimBeginTo(*clip, 2.4); // 10 pixels from the playhead
    EXPECT_NEAR(clip->GetBeginTime(), 2.5, 1e-9);
    EXPECT_TRUE(snapper.HasTrimPoint());
}

TEST_F(DockingFixture, GroupTouchingAMarkerStaysUntilTwelvePixels)
{
    auto clip = AddClip(f.doc, f.track, 3, 5);
    f.doc->SetPlayheadTime(3);
    Relayout();
    snapper.BuildMoveDocks({clip});
    ASSERT_EQ(snapper.MoveDockCount(), 1); // the playhead; the left and right markers share its time
    double distance = 0;
    int side = 0;
    EXPECT_EQ(snapper.SnapMove({clip}, {3.1}, 0, &distance, &side), 0);
    EXPECT_EQ(snapper.SnapMove({clip}, {3.2}, 0, &distance, &side), 1);
    EXPECT_EQ(snapper.MoveDockCount(), 0);
}

TEST_F(DockingFixture, FreeMoveSnapsToNearestPointFirstAddedWinsTies)
{
    auto moved = AddClip(f.doc, f.track, 10, 11);
    TrackPtr other = CTDocument::CreateTrack(f.doc, false);
    f.doc->AddChild(other);
    AddClip(f.doc, other, 0, 2);
    f.doc->SetPlayheadTime(20);
    Relayout();
    double distance = 0;
    int side = 0;
    // Proposed begin 2.05: 5 pixels after the other clip's end.
    EXPECT_EQ(snapper.SnapMove({moved}, {2.05}, 0, &distance, &side), 1);
    EXPECT_NEAR(distance, 0.05, 1e-9);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(HighlightCount(), 1);
    // Flag 8 highlights nothing.
    snapper.SnapMove({moved}, {2.05}, 8, &distance, &side);
    EXPECT_EQ(HighlightCount(), 0);
}

TEST_F(DockingFixture, EqualDistancesGoToThePointListedFirstWhicheverEdgeMeetsIt)
{
    // Listed first: the upper clip's begin, 7 pixels after the moved clip's
    // proposed end.  Listed later: the lower clip's begin, 7 pixels before
    // its proposed begin.
    AddClip(f.doc, f.track, 2.125, 3);
    TrackPtr lower = CTDocument::CreateTrack(f.doc, false);
    f.doc->AddChild(lower);
    AddClip(f.doc, lower, 1.0, 1.5);
    auto moved = AddClip(f.doc, lower, 10, 11);
    f.doc->SetPlayheadTime(20);
    Relayout();
    double distance = 0;
    int side = 1;
    EXPECT_EQ(snapper.SnapMove({moved}, {1.0625}, 0, &distance, &side), 1);
    EXPECT_DOUBLE_EQ(distance, 0.0625);
    EXPECT_EQ(side, 0); // later, onto the upper clip's begin
    ASSERT_EQ(HighlightCount(), 1);
    for (const CAlignment& p : snapper.Points()) {
        if (CDockingSnapper::IsHighlighted(p)) {
            EXPECT_DOUBLE_EQ(p.time, 2.125);
        }
    }
}

TEST_F(DockingFixture, DocksSurviveARebuildAndForgetDeletedElements)
{
    auto a = AddClip(f.doc, f.track, 0, 2);
    auto b = AddClip(f.doc, f.track, 2, 4);
    f.doc->SetPlayheadTime(10);
    Relayout();
    snapper.BuildMoveDocks({b});
    ASSERT_EQ(snapper.MoveDockCount(), 1);
    // A notification rebuilds the list during the drag.
    Relayout();
    EXPECT_EQ(snapper.MoveDockCount(), 1);
    double distance = 0;
    int side = 0;
    EXPECT_EQ(snapper.SnapMove({b}, {2.05}, 0, &distance, &side), 0);

    // The element of a point goes away before the next rebuild: its points
    // are skipped, not read.
    f.track->RemoveChild(a);
    a.reset();
    snapper.ClearMoveDocks();
    EXPECT_EQ(snapper.SnapMove({b}, {2.05}, 0, &distance, &side), 1);
    EXPECT_DOUBLE_EQ(distance, 0);
}

TEST_F(DockingFixture, RangeSticksToItsBeginThenSnapsFreely)
{
    AddClip(f.doc, f.track, 0, 2);
    f.doc->SetPlayheadTime(10);
    Relayout();
    snapper.SetRangePoints(2, 3);
    double begin = 2.05, end = 3.05;
    int stuck = 0;
    snapper.SnapRange(&begin, &end, &stuck);
    EXPECT_EQ(stuck, 1);
    snapper.SetRangePoints(5, 6);
    begin = 9.95;
    end = 10.95;
    snapper.SnapRange(&begin, &end, &stuck);
    EXPECT_EQ(stuck, 0);
    EXPECT_DOUBLE_EQ(begin, 10);
}
