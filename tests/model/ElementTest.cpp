/*
 * Exercises the base behaviour of timeline elements, from ids and selection through JSON keys to
 * trimming, splitting and speed. Plain time arithmetic is mostly checked on a bare TestText, while
 * cases that need a track, a playhead or properties build a DocumentFixture and place clips with
 * AddClip. Properties reach a clip through its CPropertyController, so removing one there can
 * change the clip's own times.
 */
#include "ModelFixtures.h"

#include "model/properties/CAnimationProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/TimeCompare.h"

#include <gtest/gtest.h>
#include <json/value.h>

TEST(ElementIds, ElementsAndPropertiesCountApart)
{
    // The counter is shared by the whole process, so ids are checked relative to its value here
    // and not as fixed numbers.
    const std::int32_t e0 = GetIdCounters().element.load();
    auto doc = CTDocument::Create(nullptr); // takes an element id
    // Without a document the text gets -1 and uses up no number: the document takes e0 + 1 and the
    // owned text e0 + 2.
    auto loose = std::make_shared<TestText>(nullptr, nullptr);
    EXPECT_EQ(loose->GetId(), -1);
    auto owned = std::make_shared<TestText>(nullptr, doc);
    EXPECT_EQ(owned->GetId(), e0 + 2);
    loose->AssignNewId();
    EXPECT_EQ(loose->GetId(), e0 + 3);
    // Text elements come with their text property: count from here.
    const std::int32_t p0 = GetIdCounters().property.load();
    CImageProperty image(nullptr);
    EXPECT_EQ(image.GetId(), p0 + 1);
    EXPECT_GT(image.GetId(), 1000000);
}

TEST(ElementTypes, NamesOfTheTypeCodes)
{
    EXPECT_EQ(CTElement::TypeNameOf(8), "BLUR");
    EXPECT_EQ(CTElement::TypeNameOf(2), "TRACK");
    EXPECT_EQ(CTElement::TypeNameOf(0), "");
    EXPECT_EQ(CTElement::TypeNameOf(10), "");
}

TEST(ElementSelection, LockedOrDisabledStaysUnselectedAndDropsPropertySelection)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 5);
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(clip->GetController(), 3, 1));
    filter->SetTimes(0, 5);
    clip->GetController()->AddLayerProperty(filter);
    // Selected before the clip is locked, so the check below shows that the refused selection also
    // cleared this one.
    filter->Select(1);
    clip->SetLocked(1);
    clip->Select(1);
    EXPECT_FALSE(clip->IsSelected());
    EXPECT_FALSE(filter->IsSelected());
    clip->SetLocked(0);
    clip->SetEnabled(0);
    clip->Select(1);
    EXPECT_FALSE(clip->IsSelected());
    clip->SetEnabled(1);
    clip->Select(1);
    EXPECT_TRUE(clip->IsSelected());
}

// Selecting marks the animation whose end the playhead has passed;
// deselecting clears every such mark.
TEST(ElementSelection, SelectingMarksTheAnimationThePlayheadHasLeft)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    auto a = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
    a->SetTimes(1, 3);
    c->GetAnimationController()->AddAnimation(a);
    f.doc->SetPlayheadTime(4);
    clip->Select(1);
    EXPECT_EQ(a->currentEnd, 1);
    clip->Select(0);
    EXPECT_EQ(a->currentEnd, 0);
    f.doc->SetPlayheadTime(2); // inside the animation: nothing to mark
    clip->Select(1);
    EXPECT_EQ(a->currentEnd, 0);
}

TEST(ElementJson, GenerationsOfTheBaseKeys)
{
    TestText t(nullptr, nullptr);
    Json::Value v4;
    // This generation counts frames at 30 per second and stores a length: 45 / 30 = 1.5, and 15 /
    // 30 = 0.5 more gives the end 2.0.
    v4["begintimestamp"] = 45;
    v4["duration"] = 15;
    t.ReadJsonV4(v4);
    EXPECT_DOUBLE_EQ(t.GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(t.GetEndTime(), 2.0);

    Json::Value v5;
    // Here times are seconds. The missing end key overwrites the earlier 2.0 with 0 and does not
    // keep it.
    v5["begintimestamp"] = 2.25;
    t.ReadJson(v5);
    EXPECT_DOUBLE_EQ(t.GetBeginTime(), 2.25);
    EXPECT_DOUBLE_EQ(t.GetEndTime(), 0.0);

    Json::Value bad;
    bad["begintimestamp"] = "soon";
    EXPECT_THROW(t.ReadJson(bad), Json::Exception);

    t.SetEndTime(4.5);
    Json::Value out;
    t.WriteJson(out, false);
    EXPECT_EQ(out["_type"].asString(), "TEXT");
    EXPECT_DOUBLE_EQ(out["endtimestamp"].asDouble(), 4.5);
}

struct SnapCase {
    double t, fps, expected;
};
// Times go to the nearest frame: 1.016 * 30 = 30.48 becomes frame 30, 1.018 * 30 = 30.54 becomes
// frame 31, and 2.01 * 25 = 50.25 becomes frame 50, which is 2.0.
const SnapCase kSnaps[] = {
    {1.016, 30, 1.0},        {1.018, 30, 31.0 / 30},  {1.0166667, 30, 31.0 / 30},
    {1.0330, 30, 31.0 / 30}, {0.0, 30, 0.0},          {2.01, 25, 2.0},
    {1.0, 0.0, 1.0},         // an unusable rate falls back to 30
};

TEST(ElementTime, FrameSnappingRule)
{
    for (const SnapCase& c : kSnaps)
        EXPECT_NEAR(SnapToFrameBoundary(c.t, c.fps), c.expected, 1e-9) << c.t << " at " << c.fps;
}

TEST(ElementTime, BaseTrimKeepsOneFrame)
{
    DocumentFixture f;
    // One frame is now 0.04 s. Edge 1 is the begin and edge 0 the end: a begin dragged to 6 stops
    // at 5 - 0.04 = 4.96, and an end dragged to 1 stops at 2.04. A target short of the other edge
    // is taken as it is, like 4.99.
    f.viewer.fps = 25;
    TestText t(nullptr, f.doc);
    struct Case {
        int edge;
        double to, begin, end;
    } cases[] = {{1, 6.0, 4.96, 5.0}, {1, 4.99, 4.99, 5.0}, {0, 1.0, 2.0, 2.04}, {0, 3.5, 2.0, 3.5}};
    for (const Case& c : cases) {
        t.SetBeginTime(2);
        t.SetEndTime(5);
        t.SetSourceBegin(1);
        t.TrimTo(c.edge, c.to);
        EXPECT_NEAR(t.GetBeginTime(), c.begin, 1e-9) << c.to;
        EXPECT_NEAR(t.GetEndTime(), c.end, 1e-9) << c.to;
    }
}

TEST(ElementTime, SplitQueriesAndRanges)
{
    TestText t(nullptr, nullptr);
    t.SetBeginTime(2);
    t.SetEndTime(5);
    // At 3 the left piece would be exactly 1 long, which is refused; 3.5 leaves 1.5 on both sides.
    EXPECT_FALSE(t.CanSplitAt(3, 1));
    EXPECT_TRUE(t.CanSplitAt(3.5, 1));
    EXPECT_TRUE(t.IntersectsTimeRange(4, 8, false));
    EXPECT_TRUE(t.IntersectsTimeRange(0, 3, false));
    EXPECT_FALSE(t.IntersectsTimeRange(5, 8, false));
    EXPECT_FALSE(t.IntersectsTimeRange(0, 2, false));
}

TEST(ElementTime, SplitMakesTwoNewPiecesAndLeavesTheElement)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 2, 6, 1);
    ElementList pieces;
    // The second piece keeps its length 6 - 3.5 = 2.5 when placed at 10, so it ends at 12.5.
    clip->SplitAtAndMove(pieces, 3.5, 10);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(clip->GetBeginTime(), 2);
    EXPECT_DOUBLE_EQ(clip->GetEndTime(), 6);
    EXPECT_DOUBLE_EQ(pieces[0]->GetBeginTime(), 2);
    EXPECT_DOUBLE_EQ(pieces[0]->GetEndTime(), 3.5);
    EXPECT_DOUBLE_EQ(pieces[1]->GetBeginTime(), 10);
    EXPECT_DOUBLE_EQ(pieces[1]->GetEndTime(), 12.5);
    EXPECT_NE(pieces[0].get(), clip.get());
}

TEST(ElementTime, SpeedConvertsTimesAndChangesTheLength)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 1, 5);
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(clip->GetController(), 33));
    speed->SetTimes(1, 5);
    clip->GetController()->AddLayerProperty(speed);
    EXPECT_EQ(speed->GetDockFlags(), 3);

    speed->SetSpeed(2.0);
    // Direction 1 multiplies by the speed and direction 0 divides by it.
    EXPECT_NEAR(clip->ConvertTimeBySpeed(1.0, 1), 2.0, 1e-9);
    EXPECT_NEAR(clip->ConvertTimeBySpeed(1.0, 0), 0.5, 1e-9);
    clip->ApplySpeedChange(1.0, 2.0, true); // source 8 s at twice the speed
    EXPECT_NEAR(clip->GetBeginTime(), 1.0, 1e-9);
    EXPECT_NEAR(clip->GetEndTime(), 1.0 + 4.0, 1e-9);

    // A damaged speed never divides by zero.
    speed->SetSpeed(0.0);
    EXPECT_DOUBLE_EQ(speed->GetSpeed(), 2.0);
    clip->ApplySpeedChange(2.0, 0.0, true);
    EXPECT_NEAR(clip->GetEndTime(), 5.0, 1e-9);

    // Removing the clip speed returns the element to its unsped length.
    clip->GetController()->RemoveLayerProperties(33);
    // The 4 s shown at speed 2 stand for 8 s unsped, so the end goes from 5 to 9.
    EXPECT_NEAR(clip->GetEndTime(), 1.0 + 8.0, 1e-9);
    EXPECT_TRUE(clip->GetController()->GetLayers().empty());
    EXPECT_EQ(clip->GetController()->rowsChanged, 1);
}

TEST(ElementTime, ExtendEndAndSnapFromBackup)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 1, 2, 3);
    // The new end 2.51 snaps to frame 75, which is 2.5. The returned value is the source end:
    // source begin 3 plus the new length 1.5.
    EXPECT_NEAR(clip->ExtendEnd(0.51), 3 + 1.5, 1e-9);
    EXPECT_NEAR(clip->GetEndTime(), 2.5, 1e-9);
    clip->BackupTimes();
    clip->SetBeginTime(1.3);
    // 1.3 is already frame 39, so only snapping from the backed-up begin can give 1.0.
    clip->SnapTimesToFrames(30, true);
    EXPECT_NEAR(clip->GetBeginTime(), 1.0, 1e-9);
}

TEST(ElementTime, FreezeFramesNeedRoomAfterTheElement)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 4);
    clip->Select(1);
    // Only the kinds that freeze say so; the queries rely on it.
    EXPECT_FALSE(clip->CanAddFreezeFrameAt(1));
}
