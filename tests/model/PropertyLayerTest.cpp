/*
 * Checks how timed filters on a clip's property rows read their times, find free gaps, take in
 * pasted filters and follow freeze frames. A shared fixture supplies a clip of 0 to 10 seconds,
 * and most tests run a table of cases: build a row from plain time pairs, do one edit, then
 * compare the row's times with the expected pairs. Edits that replace a row or a filter must leave
 * the old one with its times unchanged, because undo puts it back; the paste and freeze tests
 * check this beside the result.
 */
#include "ModelFixtures.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <gtest/gtest.h>
#include <json/value.h>

namespace {

using Range = std::pair<double, double>;
using Ranges = std::vector<Range>;

// A 0-10 s clip and filters of one kind made for it.
struct LayerFixture : DocumentFixture {
    // The controller is taken from the clip, so clip must stay declared before c: members are
    // initialised in the order of declaration.
    LayerFixture() : clip(AddClip(doc, track, 0, 10)), c(clip->GetController()) {}

    // Makes a filter that belongs to the controller but lies on no row yet. The dock flags are 1
    // for the left end of the element, 2 for the right and 3 for both.
    LayerPropertyPtr filter(double b, double e, int dock = 0) const
    {
        auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 11));
        p->SetTimes(b, e);
        p->SetDockFlags(dock);
        return p;
    }
    // Builds a row in the order given, without sorting and with no dock flags set.
    LayerPtr row(const Ranges& filters) const
    {
        LayerPtr layer = c->MakeLayer(14);
        for (const Range& r : filters)
            layer->AddProperty(filter(r.first, r.second));
        return layer;
    }
    // Keeps the row's own order, so comparing the result checks the order of the filters as well
    // as their times.
    static Ranges times(const CPropertyLayer& layer)
    {
        Ranges out;
        for (const LayerPropertyPtr& p : layer.GetProperties())
            out.push_back({p->GetBeginTime(), p->GetEndTime()});
        return out;
    }

    std::shared_ptr<TestVideo> clip;
    // Not owned here; the clip member keeps it valid.
    CPropertyController* c;
};

} // namespace

TEST(TimeStampProperty, OlderFilesCountFramesAndSpellTheEndKeyShort)
{
    auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(nullptr, 3, 11));
    Json::Value old(Json::objectValue);
    // Both older readers turn frames into seconds at 30 per second: 45 becomes 1.5 and 90 becomes
    // 3.0.
    old["begintimestamp"] = 45;
    old["entimestamp"] = 90;
    p->ReadJsonV4(old);
    EXPECT_DOUBLE_EQ(p->GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(p->GetEndTime(), 3.0);
    // Cleared so that the values checked next can come only from the second reader.
    p->SetTimes(0, 0);
    p->ReadJsonV3(old);
    EXPECT_DOUBLE_EQ(p->GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(p->GetEndTime(), 3.0);

    // The version 4 reader does not know the full spelling of the end key. The end is therefore
    // neither 3.0 from this file nor the one left from before, but is raised to the begin of 1.5.
    Json::Value misspelt(Json::objectValue);
    misspelt["begintimestamp"] = 45;
    misspelt["endtimestamp"] = 90;
    p->ReadJsonV4(misspelt);
    EXPECT_DOUBLE_EQ(p->GetEndTime(), 1.5); // no end before the begin is kept

    Json::Value current(Json::objectValue);
    current["endtimestamp"] = 2.25;
    // A begin of 7 shows that a missing key resets the time to 0 instead of leaving the old value.
    p->SetBeginTime(7);
    p->ReadJson(current);
    EXPECT_DOUBLE_EQ(p->GetBeginTime(), 0.0);
    EXPECT_DOUBLE_EQ(p->GetEndTime(), 2.25);
}

TEST(TimeStampProperty, DragAnchorAndSpeedLimit)
{
    LayerFixture f;
    LayerPropertyPtr p = f.filter(2, 4);
    // The range is 2 to 4. Given false, mode 0 anchors at the end and mode 1 at the begin; in mode
    // 2, true picks the begin.
    p->SetDragMode(0);
    p->SetDragAnchor(false);
    EXPECT_DOUBLE_EQ(p->GetDragAnchor(), 4);
    p->SetDragMode(1);
    p->SetDragAnchor(false);
    EXPECT_DOUBLE_EQ(p->GetDragAnchor(), 2);
    p->SetDragMode(2);
    p->SetDragAnchor(true);
    EXPECT_DOUBLE_EQ(p->GetDragAnchor(), 2);

    // Copying takes the times only.
    LayerPropertyPtr other = f.filter(5, 9);
    // Selected beforehand, so that a copy which also took the selection of p would show.
    other->Select(1);
    const int id = other->GetId();
    other->CopyFrom(*p);
    EXPECT_DOUBLE_EQ(other->GetBeginTime(), 2);
    EXPECT_DOUBLE_EQ(other->GetEndTime(), 4);
    EXPECT_EQ(other->GetId(), id);
    EXPECT_TRUE(other->IsSelected());
    EXPECT_EQ(other->GetOwner(), f.c);

    // A 2 s range at 30 fps may go twice as fast (30 frames), not three times.
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(f.c, 33));
    speed->SetTimes(0, 10);
    f.c->AddLayerProperty(speed);
    EXPECT_DOUBLE_EQ(p->GetSpeedScale(2), 2);
    // Three times as fast would leave 20 of the 60 frames, so the answer stays at 2.
    EXPECT_DOUBLE_EQ(p->GetSpeedScale(3), 2);
}

TEST(PropertyLayer, GapsAndTheGapNearestATime)
{
    LayerFixture f;
    LayerPtr layer = f.row({{2, 3}, {5, 6}});
    // The gaps are what the filters leave of the clip's 0 to 10, including the stretches before
    // the first and after the last.
    EXPECT_EQ(layer->GetFreeRanges(), (Ranges{{0, 2}, {3, 5}, {6, 10}}));
    // A time inside a filter goes to the gap whose edge is nearer. 2.8 is 0.2 from the gap
    // beginning at 3 and 0.8 from the one ending at 2, so the later wins; 2.5 is 0.5 from both,
    // and the earlier wins.
    struct Case {
        double t;
        Range gap;
    } cases[] = {
        {4.2, {3, 5}},  // inside
        {3.0, {3, 5}},  // the ends belong to the gap
        {2.5, {0, 2}},  // as near to both: the earlier
        {2.8, {3, 5}},  // nearer to the later one
        {5.9, {6, 10}}, // covered by a filter, near the last gap
    };
    for (const Case& c : cases) {
        // Starting from -1 makes an output that was never written show up as a wrong range.
        double b = -1, e = -1;
        layer->FreeRangeAt(c.t, &b, &e);
        EXPECT_EQ(Range(b, e), c.gap) << c.t;
    }

    // With one gap, that gap wherever the time lies.
    LayerPtr single = f.row({{0, 7}});
    double b = 0, e = 0;
    single->FreeRangeAt(1, &b, &e);
    EXPECT_EQ(Range(b, e), Range(7, 10));

    // No gap at all: (0, 0), which the drop preview takes as no room.
    LayerPtr full = f.row({{0, 10}});
    // Set back to -1 because the expected answer is 0, 0, which untouched zeros would imitate.
    b = e = -1;
    full->FreeRangeAt(4, &b, &e);
    EXPECT_EQ(Range(b, e), Range(0, 0));

    // A preview closes no gap.
    LayerPtr withPreview = f.row({});
    LayerPropertyPtr preview = f.filter(2, 4);
    // Marked before it joins the row, so that the row holds it as a preview from the start.
    preview->isDropPreview = 1;
    withPreview->AddProperty(preview);
    EXPECT_EQ(withPreview->GetFreeRanges(), (Ranges{{0, 10}}));
}

// One pasted filter is placed first, by its dock flags and the paste time, and the filters of the
// previous row then give way to it: trimmed, dropped when covered, or carried over as they are.
TEST(PropertyLayer, SinglePastedFilterKeepsItsDockAndMakesRoom)
{
    LayerFixture f;
    // A left-docked filter reaches at least one second past the paste time: pasted at 5, a filter
    // of 0 to 2 becomes 0 to 6. A right-docked one begins a second before it, so 4 gives 3 to 10.
    // A free one of 3 s at 9 would end at 12 and is pushed back to 7 to 10, which cuts 2 to 8 down
    // to 2 to 7 and drops 7.5 to 9.
    struct Case {
        const char* what;
        Range pasted;
        int dock;
        double t;
        Ranges previous;
        Ranges expected;
    } cases[] = {
        {"left-docked, stretched to the paste time", {0, 2}, 1, 5, {}, {{0, 6}}},
        {"left-docked, long enough", {0, 3}, 1, 2, {{1, 5}, {2, 2.5}}, {{0, 3}, {3, 5}}},
        {"right-docked from the paste time", {8, 10}, 2, 4, {{1, 5}, {6, 9}}, {{1, 3}, {3, 10}}},
        {"free, pushed back inside", {0, 3}, 0, 9, {{2, 8}, {7.5, 9}}, {{2, 7}, {7, 10}}},
        {"free, the later ones give way", {0, 3}, 0, 3, {{5, 8}, {7, 9}, {1, 2}}, {{1, 2}, {3, 6}, {6, 8}, {7, 9}}},
        {"docked on both sides fills the element", {1, 2}, 3, 4, {{0, 4}}, {{0, 10}}},
        {"as long as the element", {0, 12}, 0, 4, {{0, 4}}, {{0, 10}}},
    };
    for (const Case& c : cases) {
        LayerPtr previous = f.row(c.previous);
        const Ranges before = LayerFixture::times(*previous);
        LayerPtr layer = f.c->MakeLayer(14);
        // The merge goes into a fresh row, with the previous one passed as input only.
        layer->MergePasted({f.filter(c.pasted.first, c.pasted.second, c.dock)}, previous, c.t);
        EXPECT_EQ(LayerFixture::times(*layer), c.expected) << c.what;
        // The replaced row stays as it was, for undo.
        EXPECT_EQ(LayerFixture::times(*previous), before) << c.what;
        // Filters carried over from the previous row must also point to the new row, not only the
        // pasted one.
        for (const LayerPropertyPtr& p : layer->GetProperties())
            EXPECT_EQ(p->GetLayer(), layer) << c.what;
    }
    // Pasting nothing gives an empty row; the filter of the previous row is not carried over.
    LayerPtr layer = f.c->MakeLayer(14);
    layer->MergePasted({}, f.row({{1, 2}}), 3);
    EXPECT_TRUE(layer->GetProperties().empty());
}

// Several filters move as one block that keeps its inner gaps, and unlike a single paste they take
// over nothing from the previous row.
TEST(PropertyLayer, SeveralPastedFiltersKeepTheirSpacing)
{
    LayerFixture f;
    // A free block of 2 to 3 and 4 to 5 pasted at 8 would end at 11, so it moves back by 1 to 7 to
    // 8 and 9 to 10. With both ends docked and a paste time of 5, the left filter stretches to 6,
    // the gap of 1 is kept and the right one fills 7 to 10. At 9 that leaves no room, so the left
    // one keeps its length and the right one takes 2 to 10.
    struct Case {
        const char* what;
        std::vector<std::pair<Range, int>> pasted;
        double t;
        Ranges expected;
    } cases[] = {
        {"neither docked, from the paste time", {{{2, 3}, 0}, {{4, 5}, 0}}, 4, {{4, 5}, {6, 7}}},
        {"neither docked, near the end", {{{2, 3}, 0}, {{4, 5}, 0}}, 8, {{7, 8}, {9, 10}}},
        {"neither docked, before the element", {{{2, 3}, 0}, {{4, 5}, 0}}, -1, {{0, 1}, {2, 3}}},
        {"left-docked first, from the begin", {{{0, 1}, 1}, {{3, 4}, 0}}, 6, {{0, 1}, {3, 4}}},
        {"right-docked last, to the end", {{{0, 1}, 0}, {{3, 5}, 2}}, 6, {{5, 6}, {8, 10}}},
        {"docked both ways, the left one to the paste time", {{{0, 1}, 1}, {{2, 4}, 2}}, 5, {{0, 6}, {7, 10}}},
        {"docked both ways, no room after the paste time", {{{0, 1}, 1}, {{2, 4}, 2}}, 9, {{0, 1}, {2, 10}}},
        {"beyond the element's length left out", {{{0, 1}, 0}, {{2, 3}, 0}, {{11, 12}, 0}}, 0, {{0, 1}, {2, 3}}},
        {"a filter docked on both sides stops the paste", {{{0, 1}, 0}, {{0, 4}, 3}}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<LayerPropertyPtr> pasted;
        for (const auto& [r, dock] : c.pasted)
            pasted.push_back(f.filter(r.first, r.second, dock));
        LayerPtr layer = f.c->MakeLayer(14);
        // The previous filter covers the whole clip, so any part of it carried over would show in
        // the result.
        layer->MergePasted(pasted, f.row({{0, 10}}), c.t);
        EXPECT_EQ(LayerFixture::times(*layer), c.expected) << c.what;
    }
}

// Each case applies one edit to a row with a single filter. The filters are made without dock
// flags; those called docked in the table touch an end of the row's range.
TEST(PropertyLayer, FreezeFramesMoveFiltersByTheirDocking)
{
    LayerFixture f;
    const double frame = 1.0 / 30;
    auto freezeAt = [&](double b, double e) {
        auto p = std::dynamic_pointer_cast<CFreezeFrameProperty>(CPropertyController::CreateProperty(f.c, 38));
        p->SetTimes(b, e);
        return p;
    };
    // The still range lasts 1.2 s, so inserting it lengthens the 10 s element to 11.2; the longer
    // one adds another second, to 12.2.
    auto still = freezeAt(4, 5.2);
    auto longer = freezeAt(4, 6.2);
    auto shorter = freezeAt(4, 5.2 - frame);
    auto twoShorter = freezeAt(4, 5.2 - 2 * frame);
    // Listed with the later one first, so a result that relied on time order in the list would
    // come out wrong.
    std::vector<std::shared_ptr<CFreezeFrameProperty>> all{freezeAt(5, 6), freezeAt(2, 3)};
    using Edit = std::function<void(CPropertyLayer&, std::vector<LayerPropertyPtr>&, std::vector<LayerPropertyPtr>&)>;
    // The last two arguments are the element's range after the edit; the range before it is set on
    // the row. The first list collects the filters taken off the row and the second those put on.
    const Edit insert = [&](CPropertyLayer& l, auto& out, auto& in) { l.InsertFreezeFrame(*still, out, in, 0, 11.2); };
    const Edit remove = [&](CPropertyLayer& l, auto& out, auto& in) { l.RemoveFreezeFrame(*still, out, in, 0, 10); };
    // The freeze already has its new end of 6.2 here, so the old end of 5.2 is passed beside it.
    const Edit grow = [&](CPropertyLayer& l, auto& out, auto& in) { l.AdjustFreezeFrame(*longer, 5.2, out, in, 0, 12.2); };
    const Edit shrink = [&](CPropertyLayer& l, auto& out, auto& in) {
        l.AdjustFreezeFrame(*shorter, 5.2, out, in, 0, 11.2 - frame);
    };
    const Edit shrinkTwo = [&](CPropertyLayer& l, auto& out, auto& in) {
        l.AdjustFreezeFrame(*twoShorter, 5.2, out, in, 0, 11.2 - 2 * frame);
    };
    const Edit removeAll = [&](CPropertyLayer& l, auto& out, auto& in) { l.RemoveAllFreezeFrames(all, out, in, 0, 10); };
    // A marker for a filter that must vanish; no real case has a negative time.
    const Range gone{-1, -1};
    const Range whole{0, 10};
    // Removing 4 to 5.2 from a filter of 4.5 to 7 moves its begin to 4 and keeps its 2.5 s, giving
    // 6.5. Removing all works differently: with 2 to 3 and 5 to 6 gone, 5.5 to 7 begins at 5 less
    // 1, ends at 7 less 2, and so becomes 4 to 5, shorter than it was.
    struct Case {
        const char* what;
        const Edit* edit;
        Range rowRange; // the element before the edit
        Range filter;
        Range expected;
    } cases[] = {
        {"insert: a later filter moves on", &insert, {0, 10}, {5, 6}, {6.2, 7.2}},
        {"insert: a filter across spans the still range", &insert, {0, 10}, {3, 5}, {3, 6.2}},
        {"insert: an earlier filter stays", &insert, {0, 10}, {1, 2}, {1, 2}},
        {"insert: left-docked grows", &insert, {0, 10}, {0, 5}, {0, 6.2}},
        {"insert: left-docked before it stays", &insert, {0, 10}, {0, 3}, {0, 3}},
        {"insert: right-docked after it moves", &insert, {0, 10}, {8, 10}, {9.2, 11.2}},
        {"insert: right-docked across grows", &insert, {0, 10}, {3, 10}, {3, 11.2}},
        {"insert: docked on both sides fills", &insert, {0, 10}, {0, 10}, {0, 11.2}},
        {"remove: a later filter moves back", &remove, {0, 11.2}, {6.2, 7.2}, {5, 6}},
        {"remove: a filter across shrinks", &remove, {0, 11.2}, {3, 6.2}, {3, 5}},
        {"remove: a filter inside the still range goes", &remove, {0, 11.2}, {4.5, 5}, gone},
        {"remove: a filter begun inside keeps its length", &remove, {0, 11.2}, {4.5, 7}, {4, 6.5}},
        {"remove: left-docked shrinks", &remove, {0, 11.2}, {0, 6.2}, {0, 5}},
        {"remove: right-docked after it moves back", &remove, {0, 11.2}, {9.2, 11.2}, {8, 10}},
        {"remove: right-docked begun inside", &remove, {0, 11.2}, {4.6, 11.2}, {4, 10}},
        {"grow: a later filter moves on", &grow, {0, 11.2}, {6.2, 7.2}, {7.2, 8.2}},
        {"grow: a filter across keeps its begin", &grow, {0, 11.2}, {3, 6.2}, {3, 7.2}},
        {"grow: an earlier filter stays", &grow, {0, 11.2}, {1, 2}, {1, 2}},
        {"grow: left-docked grows", &grow, {0, 11.2}, {0, 6.2}, {0, 7.2}},
        {"grow: right-docked after it moves", &grow, {0, 11.2}, {9.2, 11.2}, {10.2, 12.2}},
        {"grow: right-docked across grows", &grow, {0, 11.2}, {3, 11.2}, {3, 12.2}},
        {"shrink by a frame: a later filter follows", &shrink, {0, 11.2}, {6.2, 7.2}, {6.2 - frame, 7.2 - frame}},
        {"shrink by two frames: two frames back", &shrinkTwo, {0, 11.2}, {9, 11.1}, {9 - 2 * frame, 11.1 - 2 * frame}},
        {"remove all: after the first", &removeAll, {0, 12}, {4, 4.5}, {3, 3.5}},
        {"remove all: after both", &removeAll, {0, 12}, {7, 8}, {5, 6}},
        {"remove all: before both", &removeAll, {0, 12}, {0.5, 1}, {0.5, 1}},
        {"remove all: begun inside the second", &removeAll, {0, 12}, {5.5, 7}, {4, 5}},
        {"remove all: wholly inside one goes", &removeAll, {0, 12}, {5.2, 5.8}, gone},
        {"remove all: left-docked", &removeAll, {0, 12}, {0, 7}, {0, 5}},
        {"remove all: right-docked", &removeAll, {0, 12}, {8, 12}, {6, 10}},
    };
    for (const Case& c : cases) {
        LayerPtr layer = f.c->MakeLayer(14);
        // Some cases start from an element already lengthened by freezes, so the row gets that
        // range in place of the clip's 10 s before the filter is added.
        layer->SetOwnerRange(c.rowRange.first, c.rowRange.second);
        LayerPropertyPtr filter = f.filter(c.filter.first, c.filter.second);
        layer->AddProperty(filter);
        std::vector<LayerPropertyPtr> removed, added;
        (*c.edit)(*layer, removed, added);
        const Ranges now = LayerFixture::times(*layer);
        // A filter that vanishes leaves the row empty and has no replacement, but still counts as
        // removed below.
        if (c.expected == gone) {
            EXPECT_TRUE(now.empty()) << c.what;
            EXPECT_TRUE(added.empty()) << c.what;
        } else {
            ASSERT_EQ(now.size(), 1u) << c.what;
            // Sums such as 5 + 1.2 are not exact in binary, hence the tolerance.
            EXPECT_NEAR(now[0].first, c.expected.first, 1e-9) << c.what;
            EXPECT_NEAR(now[0].second, c.expected.second, 1e-9) << c.what;
        }
        // Docked on both sides it fills the element in place.
        const bool moved = c.expected != c.filter && c.filter != whole;
        EXPECT_EQ(removed.size(), moved ? 1u : 0u) << c.what;
        // The original keeps its times, so that undo can put it back.
        EXPECT_EQ(Range(filter->GetBeginTime(), filter->GetEndTime()),
                  c.filter == whole ? c.expected : c.filter)
            << c.what;
    }
}
