// New durations with and without ripple, inserted time and cuts, each run
// through the history and taken back.
#include "RealElements.h"

#include "commands/CElementClipboard.h"
#include "commands/CommandRunHelpers.h"
#include "commands/SelectionRangeOperations.h"
#include "model/NotificationCodes.h"

namespace {

struct Placed {
    int track;        // index in the document; 0 is the virtual track
    double begin, end;
    bool selected;
};
using Times = std::vector<std::pair<double, double>>;

// Builds layouts of pictures from short tables and compares their times later. The list placed
// keeps the order of the table, not that of the tracks, so expected times are written in table
// order as well.
struct TimeLayoutCommands : CommandFixture {
    ElementList placed;
    void Build(const std::vector<Placed>& layout, int tracks, int lockedTrack = -1)
    {
        // The virtual track counts as a child, so an index of 3 needs four children; hence "<="
        // and not "<".
        while (doc->GetChildCount() <= tracks)
            AddTrack();
        for (const Placed& p : layout) {
            ElementPtr e = PlaceImage(doc, doc->GetTrack(p.track), p.begin, p.end);
            e->Select(p.selected ? 1 : 0);
            placed.push_back(e);
        }
        // Locked after its elements have been placed. The default of -1 locks nothing, and neither
        // would 0, the virtual track.
        if (lockedTrack > 0)
            doc->GetTrack(lockedTrack)->SetLocked(1);
    }
    // Back to one empty unlocked track and an empty history.
    void ClearLayout()
    {
        // Lets a loop over cases reuse one fixture. The history is emptied first, since its
        // commands belong to the layout about to be removed and could not sensibly be undone after
        // it.
        history.ClearRedoList();
        history.ClearUndoList();
        placed.clear();
        // Stops at two children, the virtual track and track 1. Removing from the end leaves the
        // indexes of the remaining tracks unchanged.
        while (doc->GetChildCount() > 2)
            doc->RemoveChildAt(doc->GetChildCount() - 1);
        while (doc->GetTrack(1)->GetChildCount())
            doc->GetTrack(1)->RemoveChildAt(0);
        doc->GetTrack(1)->SetLocked(0);
    }
    Times TimesOf(const ElementList& list) const
    {
        Times t;
        for (const ElementPtr& e : list)
            t.emplace_back(e->GetBeginTime(), e->GetEndTime());
        return t;
    }
    void ExpectTimes(const Times& expected, const char* when)
    {
        const Times actual = TimesOf(placed);
        // The sizes are asserted first because the loop indexes both lists by the expected length.
        ASSERT_EQ(actual.size(), expected.size()) << when;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << when << ", element " << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << when << ", element " << i;
        }
    }
    // Every placed element stands on its own track again.
    void ExpectAllOnTracks()
    {
        for (const ElementPtr& e : placed)
            EXPECT_GE(e->GetParent()->IndexOfChild(e.get()), 0);
    }
};

} // namespace

TEST_F(TimeLayoutCommands, DurationWithAndWithoutRippleMovesWhatFollowsAndUndoPutsEveryTimeBack)
{
    struct Case {
        const char* what;
        std::vector<Placed> layout;
        int lockedTrack;
        double duration;
        bool ripple;
        Times after;
    };
    // In the first case 5 s become 8, so what begins at 5 or later moves by 3: 6 to 8 becomes 9 to
    // 11, while 2 to 4 and the locked track stay. In the second, 5 s become 2, but track 2 has
    // just 1 s of room between 5 and 6, so later elements on both tracks move back by 1 and not by
    // 3.
    const Case cases[] = {
        {"a longer element pushes every later element of every unlocked track back",
         {{1, 0, 5, true}, {1, 5, 9, false}, {2, 2, 4, false}, {2, 6, 8, false}, {3, 7, 8, false}},
         3, 8, true,
         {{0, 8}, {8, 12}, {2, 4}, {9, 11}, {7, 8}}},
        {"a shrink moves no further than the smallest room in front of a track's first later element",
         {{1, 0, 5, true}, {1, 5, 9, false}, {2, 0, 5, false}, {2, 6, 8, false}},
         -1, 2, true,
         {{0, 2}, {4, 8}, {0, 5}, {5, 7}}},
        {"a track whose first later element has nothing before it has the room back to 0",
         {{1, 0, 5, true}, {1, 5, 9, false}, {2, 6, 8, false}},
         -1, 2, true,
         {{0, 2}, {2, 6}, {3, 5}}},
        {"with nothing later only the element changes",
         {{1, 0, 5, true}, {2, 1, 3, false}},
         -1, 8, true,
         {{0, 8}, {1, 3}}},
        {"two selected elements on one range: adjusted once, later elements move once",
         {{1, 0, 5, true}, {2, 0, 5, true}, {1, 5, 9, false}, {2, 6, 8, false}},
         -1, 8, true,
         {{0, 8}, {0, 8}, {8, 12}, {9, 11}}},
        {"without ripple a longer element stops at its next neighbour",
         {{1, 0, 5, true}, {1, 8, 9, false}},
         -1, 10, false,
         {{0, 8}, {8, 9}}},
        {"without ripple a duration that fits is taken as it is",
         {{1, 0, 5, true}, {1, 8, 9, false}},
         -1, 7, false,
         {{0, 7}, {8, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLayout();
        // Three tracks are built for each case, even where the layout names fewer, so empty tracks
        // take part too.
        Build(c.layout, 3, c.lockedTrack);
        Times before;
        for (const Placed& p : c.layout)
            before.emplace_back(p.begin, p.end);
        // The callback gets true when the command is in effect and false when it has been undone,
        // and picks the expected times by that. Both states must announce the same two
        // notifications.
        CycleCheck cycle{*this, [&](bool done) {
                             ExpectTimes(done ? c.after : before, done ? "done" : "undone");
                             ExpectAllOnTracks();
                             const auto* resized = recorder.Find(Notification::ElementResized);
                             ASSERT_NE(resized, nullptr);
                             EXPECT_EQ(resized->flag, 0);
                         },
                         {Notification::ElementResized, Notification::TimelineChanged},
                         {Notification::ElementResized, Notification::TimelineChanged}};
        cycle.Run([&] { return AdjustSelectedDuration(*doc, c.duration, c.ripple); },
                  QStringLiteral("COMMAND: ADJUST_DURATION"));
    }
}

TEST_F(TimeLayoutCommands, TheResizedNotificationNamesTheChangedElementsOnly)
{
    Build({{1, 0, 5, true}, {1, 5, 9, false}, {2, 1, 3, false}}, 2);
    ASSERT_TRUE(AdjustSelectedDuration(*doc, 6, true));
    const auto* resized = recorder.Find(Notification::ElementResized);
    ASSERT_NE(resized, nullptr);
    // The first element grows from 5 to 6 s and pushes the second to 6 to 10. The third ends at 3,
    // before the change, and must not be listed. The comparison also fixes the order: resized
    // element first, then the moved one.
    EXPECT_EQ(resized->elements, (ElementList{placed[0], placed[1]}));
}

TEST_F(TimeLayoutCommands, ADurationThatIsNoPositiveNumberOrNoSelectionMakesNoCommand)
{
    Build({{1, 0, 5, true}}, 1);
    // NaN compares false with everything, so a plain test for "zero or less" would let it through;
    // it has to be refused like 0 and -1.
    for (double d : {0.0, -1.0, std::nan("")})
        EXPECT_FALSE(AdjustSelectedDuration(*doc, d, true));
    placed[0]->Select(0);
    EXPECT_FALSE(AdjustSelectedDuration(*doc, 3, true));
    EXPECT_EQ(history.UndoCount(), 0);
    ExpectTimes({{0, 5}}, "refused");
}

TEST_F(TimeLayoutCommands, InsertTimeSplitsWhatHoldsTheLeftEdgeAndMovesWhatFollows)
{
    // With 4 s inserted at 10, the element at 8 to 12 holds the edge and is split into 8 to 10 and
    // 14 to 16. The one beginning exactly at 10 moves whole to 14, and the one at 3 to 5 stays.
    Build({{1, 8, 12, false}, {2, 10, 11, false}, {2, 3, 5, false}}, 2);
    doc->GetLeftMarker()->time = 10;
    doc->GetRightMarker()->time = 14;
    const ElementPtr whole = placed[0];
    const TrackPtr first = doc->GetTrack(1);
    // Filled at the first check with the command in effect and compared at later ones, so a redo
    // that split the element afresh into new objects would fail.
    ElementList pieces;
    CycleCheck cycle{*this, [&](bool done) {
                         EXPECT_NEAR(placed[1]->GetBeginTime(), done ? 14 : 10, 1e-9);
                         EXPECT_NEAR(placed[2]->GetBeginTime(), 3, 1e-9);
                         if (!done) {
                             ASSERT_EQ(first->GetChildCount(), 1);
                             // Undo must bring back the same object, not a joined copy of the
                             // pieces.
                             EXPECT_EQ(first->GetChild(0), whole);
                             return;
                         }
                         ASSERT_EQ(first->GetChildCount(), 2);
                         EXPECT_NEAR(first->GetChild(0)->GetBeginTime(), 8, 1e-9);
                         EXPECT_NEAR(first->GetChild(0)->GetEndTime(), 10, 1e-9);
                         EXPECT_NEAR(first->GetChild(1)->GetBeginTime(), 14, 1e-9);
                         EXPECT_NEAR(first->GetChild(1)->GetEndTime(), 16, 1e-9);
                         EXPECT_FALSE(first->GetChild(0)->IsSelected());
                         // Redo puts back the pieces of the first run.
                         if (pieces.empty())
                             pieces = first->Children();
                         EXPECT_EQ(first->Children(), pieces);
                     },
                     {Notification::TimeInserted, Notification::TimelineChanged},
                     {Notification::TimeInserted, Notification::TimelineChanged}};
    cycle.Run([&] { return SelectionRangeOperations::InsertTime(*doc); }, QStringLiteral("COMMAND: INSERT_TIME"));
}

TEST_F(TimeLayoutCommands, InsertTimeWithAnEmptyRangeOrNothingAtItsEdgeMakesNoCommand)
{
    Build({{1, 0, 5, false}}, 1);
    // An element covers 2 s, so it is the empty range alone that refuses the command here. Below,
    // the range of 6 to 8 has a length, but the element ends at 5 and nothing is held or follows.
    doc->GetLeftMarker()->time = doc->GetRightMarker()->time = 2;
    EXPECT_FALSE(SelectionRangeOperations::InsertTime(*doc));
    doc->GetLeftMarker()->time = 6;
    doc->GetRightMarker()->time = 8;
    EXPECT_FALSE(SelectionRangeOperations::InsertTime(*doc));
    EXPECT_EQ(history.UndoCount(), 0);
}

TEST_F(TimeLayoutCommands, ARangeCutKeepsTheOuterPartsClosesTheGapAndUndoPutsTheMarkersBack)
{
    // The range 10 to 14 removes 4 s from the element at 8 to 20. What remains is 8 to 10 and 14
    // to 20, and the second part closes up to 10 to 16. The element on track 2 moves from 15 to 11
    // although it is not in the cut list.
    Build({{1, 8, 20, true}, {2, 15, 16, false}}, 2);
    doc->SetPlayheadTime(12);
    doc->GetLeftMarker()->time = 10;
    doc->GetRightMarker()->time = 14;
    const ElementPtr whole = placed[0];
    const TrackPtr first = doc->GetTrack(1);
    CycleCheck cycle{*this, [&](bool done) {
                         EXPECT_NEAR(placed[1]->GetBeginTime(), done ? 11 : 15, 1e-9);
                         // The playhead stood at 12, inside the removed range, and goes to its
                         // begin. The right marker also falls back to 10, which leaves an empty
                         // range; undo restores both.
                         EXPECT_NEAR(doc->GetPlayheadItem()->time, done ? 10 : 12, 1e-9);
                         EXPECT_NEAR(doc->GetLeftMarker()->time, 10, 1e-9);
                         EXPECT_NEAR(doc->GetRightMarker()->time, done ? 10 : 14, 1e-9);
                         if (!done) {
                             EXPECT_EQ(first->Children(), ElementList{whole});
                             return;
                         }
                         ASSERT_EQ(first->GetChildCount(), 2);
                         EXPECT_NEAR(first->GetChild(0)->GetBeginTime(), 8, 1e-9);
                         EXPECT_NEAR(first->GetChild(0)->GetEndTime(), 10, 1e-9);
                         EXPECT_NEAR(first->GetChild(1)->GetBeginTime(), 10, 1e-9);
                         EXPECT_NEAR(first->GetChild(1)->GetEndTime(), 16, 1e-9);
                     },
                     {Notification::ElementsCut, Notification::TimelineChanged,
                      Notification::SelectedPropertiesChanged},
                     {Notification::ElementsCut, Notification::TimelineChanged,
                      Notification::SelectedPropertiesChanged}};
    // With true the cut follows the markers and keeps the outer parts. The next test passes false,
    // and there the whole element goes.
    cycle.Run([&] { return RunCutElementsCommand(*doc, ElementList{whole}, true); },
              QStringLiteral("COMMAND: CUT_ELEMENTS"));
}

TEST_F(TimeLayoutCommands, AWholeCutMovesThePlayheadToTheRangeBegin)
{
    Build({{1, 2, 4, true}}, 1);
    doc->SetPlayheadTime(7);
    // Both markers stand at 3, inside the element at 2 to 4, so the range is empty. The element is
    // still removed whole, and the playhead goes from 7 to 3, not to the element's begin at 2.
    doc->GetLeftMarker()->time = doc->GetRightMarker()->time = 3;
    ASSERT_TRUE(RunCutElementsCommand(*doc, ElementList{placed[0]}, false));
    EXPECT_NEAR(doc->GetPlayheadItem()->time, 3, 1e-9);
    EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 0);
    history.Undo();
    EXPECT_NEAR(doc->GetPlayheadItem()->time, 7, 1e-9);
    EXPECT_EQ(doc->GetTrack(1)->Children(), ElementList{placed[0]});
}

TEST_F(TimeLayoutCommands, ANewDurationTakesAClipsSourceEndAlongWithinItsFile)
{
    // The source end follows the clip's end by the fixed offset of 2 s. A duration of 70 is cut to
    // 58, because 60 s of file less the 2 s skipped at the start leave 58. Without ripple, 20
    // stops at 10, where the picture begins.
    struct Case {
        const char* what;
        double duration;
        bool ripple;
        double end, sourceEnd; // the clip's, after the command
        double follower;       // the picture after it: its begin
    };
    // A 60 s file played from 2 s, the clip at 0..10; a picture at 10..15.
    const Case cases[] = {
        {"longer, ripple", 20, true, 20, 22, 20},
        {"shorter, ripple", 4, true, 4, 6, 4},
        {"past the file's end, ripple", 70, true, 58, 60, 58},
        {"shorter, no ripple", 5, false, 5, 7, 10},
        {"up to the next element, no ripple", 20, false, 10, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLayout();
        auto video = PlaceVideo(doc, doc->GetTrack(1), 0, 10);
        video->SetSourceBegin(2);
        video->SetSourceEnd(12);
        ElementPtr picture = PlaceImage(doc, doc->GetTrack(1), 10, 15);
        // The source begin and the clip's begin are expected unchanged in both states: the new
        // duration acts on the ends.
        auto expect = [&](bool done, const char* when) {
            SCOPED_TRACE(when);
            EXPECT_NEAR(video->GetBeginTime(), 0, 1e-9);
            EXPECT_NEAR(video->GetEndTime(), done ? c.end : 10, 1e-9);
            EXPECT_NEAR(video->GetSourceBegin(), 2, 1e-9);
            EXPECT_NEAR(video->GetSourceEnd(), done ? c.sourceEnd : 12, 1e-9);
            EXPECT_NEAR(picture->GetBeginTime(), done ? c.follower : 10, 1e-9);
        };
        ASSERT_TRUE(RunAdjustDurationCommand(doc, {video}, c.duration, c.ripple));
        expect(true, "done");
        // The second round shows that undo and redo still find the right values after each has
        // been used once.
        for (int i = 0; i < 2; ++i) {
            history.Undo();
            expect(false, "undone");
            history.Redo();
            expect(true, "redone");
        }
    }
}
