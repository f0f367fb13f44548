/*
 * Breaks a sound timeline in one way at a time and checks that CheckTimelineInvariants reports it,
 * then checks the repairs for two kinds of damage. The checker returns a list of problem texts,
 * empty for a sound document. Overlapping elements are moved to new tracks by a call on a live
 * document, while bad property times are put right during ReadJson. Both repair tests run the
 * checker on their result, so a repair has to satisfy the rules the first test states.
 */
#include "ModelFixtures.h"

#include "model/TimelineInvariants.h"
#include "model/TimelineRepairs.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CTransitionProperty.h"

#include <functional>
#include <json/value.h>
#include <gtest/gtest.h>
#include <limits>

namespace {

LayerPropertyPtr addClipFilter(const std::shared_ptr<TestVideo>& clip, double begin, double end)
{
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::FilterSelector, 1));
    filter->SetTimes(begin, end);
    clip->GetController()->AddLayerProperty(filter);
    return filter;
}

// Goes through the animation controller, since animations are kept apart from the layer properties
// that hold filters.
AnimationPtr addAnimation(const std::shared_ptr<TestVideo>& clip, double begin, double end)
{
    auto a = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::ImageAnimation, 0));
    a->SetTimes(begin, end);
    clip->GetController()->GetAnimationController()->AddAnimation(a);
    return a;
}

} // namespace

TEST(TimelineInvariants, NameEveryBrokenRule)
{
    // Each case breaks one rule of a sound timeline (two tracks, clips at
    // 0..4 and 6..10 on the first) and names a word the report must hold.
    struct Case {
        const char* rule;
        // Receives the document with its first clip (0..4) and second clip (6..10), both sound
        // until this runs.
        std::function<void(DocumentFixture&, const std::shared_ptr<TestVideo>&, const std::shared_ptr<TestVideo>&)>
            breakIt;
        // Null marks a timeline that must give an empty report.
        const char* said;
    };
    // NaN compares false with every number, so tests for order or overlap alone would let a NaN
    // end pass; finiteness needs a rule of its own.
    const Case cases[] = {
        {"sound", [](auto&, auto& a, auto&) { addClipFilter(a, 1, 3); addAnimation(a, 0, 2); }, nullptr},
        {"time not finite",
         [](auto&, auto& a, auto&) { a->SetEndTime(std::numeric_limits<double>::quiet_NaN()); }, "not finite"},
        {"marker not finite",
         [](DocumentFixture& f, auto&, auto&) {
             f.doc->GetPlayheadItem()->time = std::numeric_limits<double>::infinity();
         },
         "marker"},
        {"ends before it begins", [](auto&, auto& a, auto&) { a->SetEndTime(-1); }, "ends before"},
        {"overlap", [](auto&, auto& a, auto&) { a->SetEndTime(7); }, "overlaps"},
        {"order", [](auto&, auto& a, auto&) { a->MoveTo(20); }, "begins later"},
        {"filter and animation left outside by a trim", [](auto&, auto& a, auto&) {
             // Filter 3..5 and animation 2..7 both run past the clip's end at 4. That counts as
             // sound, so a trim need not cut them.
             addClipFilter(a, 3, 5);
             addAnimation(a, 2, 7);
         }, nullptr},
        {"filter reversed", [](auto&, auto& a, auto&) { addClipFilter(a, 1, 3)->SetTimes(3, 1); }, "ends before"},
        {"animation not finite",
         [](auto&, auto&, auto& b) { addAnimation(b, 6, std::numeric_limits<double>::infinity()); }, "not finite"},
        {"animations overlap",
         [](auto&, auto& a, auto&) { addAnimation(a, 0, 3); addAnimation(a, 2, 4); }, "overlaps the one before"},
        {"start transition away from the begin",
         [](auto&, auto& a, auto&) {
             auto t = std::make_shared<CTransitionProperty>(a->GetController(), 3);
             a->GetController()->GetTransitionController()->SetTransition(0, t);
             // A start transition has to begin with its clip at 0; 1..2 lies inside the clip but
             // away from that edge.
             t->SetTimes(1, 2);
         },
         "leaves its begin"},
        {"transitions overlap",
         [](auto&, auto& a, auto&) {
             auto* c = a->GetController()->GetTransitionController();
             auto s = std::make_shared<CTransitionProperty>(a->GetController(), 3);
             auto e = std::make_shared<CTransitionProperty>(a->GetController(), 3);
             c->SetTransition(0, s);
             c->SetTransition(1, e);
             // Three seconds from each edge of a 4 s clip give 0..3 and 1..4, which share 1..3.
             s->SetDuration(3);
             e->SetDuration(3);
         },
         "overlap"},
        {"a property in two elements",
         [](auto&, auto& a, auto& b) {
             b->GetController()->GetAnimationController()->AddAnimation(addAnimation(a, 0, 1));
         },
         "has the id of"},
        {"an element on two tracks",
         [](DocumentFixture& f, auto& a, auto&) { f.doc->GetTrack(0)->AddChild(a); a->SetParent(f.track); },
         "has the id of"},
    };
    for (const Case& c : cases) {
        DocumentFixture f;
        auto a = AddClip(f.doc, f.track, 0, 4);
        auto b = AddClip(f.doc, f.track, 6, 10);
        c.breakIt(f, a, b);
        const QStringList problems = CheckTimelineInvariants(*f.doc);
        const std::string report = problems.join(QStringLiteral("; ")).toStdString();
        if (!c.said) {
            EXPECT_TRUE(problems.isEmpty()) << c.rule << ": " << report;
            continue;
        }
        // Looks for a part of the joined report, since one break may raise further problems as
        // well.
        EXPECT_NE(report.find(c.said), std::string::npos) << c.rule << ": " << report;
    }
}

TEST(TimelineRepairs, OverlappingElementsMoveToTracksBelow)
{
    DocumentFixture f;
    const int tracksBefore = f.doc->GetChildCount();
    auto a = AddClip(f.doc, f.track, 0, 4);
    auto b = AddClip(f.doc, f.track, 3, 5);   // overlaps a
    auto c = AddClip(f.doc, f.track, 3.5, 6); // overlaps a, and b once moved
    auto d = AddClip(f.doc, f.track, 7, 8);
    auto e = AddClip(f.doc, f.track, 8, 9);   // touching is no overlap
    // The lock does not stop the repair, and a track it creates takes the lock over, as checked on
    // the second one below.
    f.track->SetLocked(1);
    ASSERT_FALSE(CheckTimelineInvariants(*f.doc).isEmpty());

    // b and c leave the first track for a new one. There c (3.5..6) still overlaps b (3..5) and
    // moves on to a second, which makes three moves and two tracks.
    EXPECT_EQ(SeparateOverlappingElements(*f.doc), 3); // b, c, then c again
    EXPECT_EQ(f.doc->GetChildCount(), tracksBefore + 2);
    EXPECT_EQ(f.track->Children(), (ElementList{a, d, e}));
    TrackPtr first = f.doc->GetTrack(2), second = f.doc->GetTrack(3);
    EXPECT_EQ(first->Children(), (ElementList{b}));
    EXPECT_EQ(second->Children(), (ElementList{c}));
    EXPECT_EQ(c->GetParent(), second);
    EXPECT_DOUBLE_EQ(c->GetBeginTime(), 3.5);
    EXPECT_TRUE(second->IsLocked());
    EXPECT_TRUE(CheckTimelineInvariants(*f.doc).isEmpty()) << CheckTimelineInvariants(*f.doc).join("; ").toStdString();
    EXPECT_EQ(SeparateOverlappingElements(*f.doc), 0);
}

TEST(TimelineRepairs, DamagedPropertyTimesAreRepairedOnRead)
{
    DocumentFixture f;
    auto source = AddClip(f.doc, f.track, 0, 10);
    addClipFilter(source, 1, 3);
    addClipFilter(source, 5, 6);
    addAnimation(source, 1, 4);
    addAnimation(source, 5, 8);
    Json::Value object;
    source->GetController()->WriteJson(object);
    // Filters and animations go into one object through two controllers, so the reading side below
    // has to make both calls too.
    source->GetController()->GetAnimationController()->WriteJson(object);
    // The first filter ends before it begins; the second animation begins
    // inside the first.
    Json::Value& filter = object["attributesLayers"][0]["layerproperties"][0];
    // filter refers into object, so the damage lands in the data read below: 1..3 becomes 3..1.
    filter["begintimestamp"] = 3.0;
    filter["endtimestamp"] = 1.0;
    object["attributesAnimations"][1]["begintimestamp"] = 3.0;

    // The source fills 0..10 on its own track, so the target needs another one. That track must be
    // in the document for the final check to reach it.
    auto target = AddClip(f.doc, CTDocument::CreateTrack(f.doc, false), 0, 10);
    f.doc->AddChild(target->GetParent());
    target->GetController()->ReadJson(object);
    target->GetController()->GetAnimationController()->ReadJson(object);
    std::vector<LayerPropertyPtr> filters;
    target->GetController()->CollectFilterProperties(filters);
    // The reversed filter closes on its begin (an older file's lost end
    // reads so), and is never written back reversed.
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_DOUBLE_EQ(filters[0]->GetBeginTime(), 3);
    EXPECT_DOUBLE_EQ(filters[0]->GetEndTime(), 3);
    EXPECT_DOUBLE_EQ(filters[1]->GetBeginTime(), 5);
    const auto& animations = target->GetController()->GetAnimationController()->GetAnimations();
    ASSERT_EQ(animations.size(), 2u);
    // The first animation is 1..4, so the second's begin moves from 3 to 4 and its end stays at 8.
    // The offset has to move along with the begin; the clip starts at 0, so it is 4 as well.
    EXPECT_DOUBLE_EQ(animations[1]->GetBeginTime(), 4); // where the one before ends
    EXPECT_DOUBLE_EQ(animations[1]->GetEndTime(), 8);
    EXPECT_DOUBLE_EQ(animations[1]->GetBeginOffset(), 4);
    EXPECT_TRUE(CheckTimelineInvariants(*f.doc).isEmpty()) << CheckTimelineInvariants(*f.doc).join("; ").toStdString();
}
