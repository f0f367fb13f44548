// When an element's animations happen: lookups by time, the chain of
// states, drops and their preview, pastes, resize and move limits, the
// pieces of a split and the undoing of every freeze frame at once.
#include "ModelFixtures.h"

#include "model/controllers/ElementRangeEdits.h"
#include "model/DragImageInfo.h"
#include "model/EasingCurves.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <gtest/gtest.h>

namespace {

// Three of these, 0.1 s, is the shortest length the resize and gap tests below accept for an
// animation.
constexpr double kFrame = 1.0 / 30; // the fake viewer's rate

// A clip 0..10 at 30 fps and a helper that adds animations to it; each
// new animation ends 10 px further right than it starts.
struct Animated {
    // The order of these members matters: each initialiser reads the one above it, so moving the
    // list before the controller or the clip before the fixture would use a member that is not set
    // yet.
    DocumentFixture f;
    std::shared_ptr<TestVideo> clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    CAnimationPropertyController* list = c->GetAnimationController();

    // Returns the same pointer the list was given, so tests can compare lookups by identity. The
    // argument endX is the absolute xOffset of the end state, not a step from the start.
    AnimationPtr add(double begin, double end, float endX = 0)
    {
        auto a = std::static_pointer_cast<CImageAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        // Times and end state are filled in before AddAnimation, so the list receives a finished
        // animation and never one with default times.
        a->SetTimes(begin, end);
        a->EndState()->transform.xOffset = endX;
        list->AddAnimation(a);
        return a;
    }
    std::vector<std::pair<double, double>> times() const
    {
        std::vector<std::pair<double, double>> out;
        for (const AnimationPtr& a : list->GetAnimations())
            out.emplace_back(a->GetBeginTime(), a->GetEndTime());
        return out;
    }
    // The cast is unchecked: p must be non-null and really hold a CImageProperty.
    static float x(const PropertyPtr& p) { return std::static_pointer_cast<CImageProperty>(p)->transform.xOffset; }
};

// Compares begin and end pairs in order. A differing count leaves only this helper, not the
// calling test, and does so before the loop could index past the shorter list.
void expectTimes(const std::vector<std::pair<double, double>>& got, const std::vector<std::pair<double, double>>& want,
                 const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << what << " #" << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << what << " #" << i;
    }
}

} // namespace

TEST(EaseLerp, DifferenceInSinglePrecisionAndNoCurveForEqualEnds)
{
    // Equal ends never reach the curve: an id without one still answers a.
    EXPECT_EQ(EaseLerp(3, 3, 0.5f, 999), 3.0f);
    // At 0 and 1 the ends come back exactly, even for a curve that overshoots or bounces in
    // between.
    EXPECT_EQ(EaseLerp(1, 2, 0, EasingId::Bounce), 1.0f);
    EXPECT_EQ(EaseLerp(1, 2, 1, EasingId::Bounce), 2.0f);
    // The difference of two large floats is rounded to float first.
    const float a = 16777216.0f, b = 16777218.0f;
    // The difference is 2, so half way lies 16777217. A double holds that but a float does not,
    // and the rounding to float gives 16777216.
    EXPECT_EQ(EaseLerp(a, b, 0.5f, EasingId::Linear), float(0.5 * double(b - a) + a));
}

TEST(AnimationController, LookupsByTimeAndTheChainOfStates)
{
    Animated m;
    AnimationPtr first = m.add(1, 3, 10), second = m.add(5, 7, 20);

    struct Case {
        double t;
        AnimationPtr forTime, preceding;
    } cases[] = {
        {0.5, first, nullptr}, {2, first, nullptr},   {3, second, first},
        {4, second, first},    {6, second, first},    {7, second, second},
        {9, second, second},   {3 - 2e-6, first, nullptr},
    };
    // The lookup for a time gives the first animation that ends after it, or the last one when
    // none does. At 3 the first has just ended, so the second answers, while 2e-6 earlier it is
    // still the first. The preceding one is the last that has ended by then: none at 2, the first
    // at 6, the second from 7 on.
    for (const Case& k : cases) {
        EXPECT_EQ(m.list->FindAnimationForTime(k.t), k.forTime) << "for time " << k.t;
        EXPECT_EQ(m.list->FindPrecedingAnimation(k.t), k.preceding) << "preceding " << k.t;
    }
    // The second starts where the first ends, as a copy of its own.
    EXPECT_EQ(Animated::x(second->GetStartProperty()), 10);
    // Equal values in separate objects: editing the start of one must not write into the end of
    // the other.
    EXPECT_NE(second->GetStartProperty(), first->GetEndProperty());
    // In the gap the value is the end of the one before (= the next start).
    EXPECT_EQ(Animated::x(m.list->GetValueAt(4)), 10);
    first->GetEndProperty();
    // This writes straight into the end state. The next start held a copy of the old 10, and the
    // sort below brings it to 30 although the order of the two does not change.
    std::static_pointer_cast<CImageAnimationProperty>(first)->EndState()->transform.xOffset = 30;
    m.list->SortAnimations();
    EXPECT_EQ(Animated::x(second->GetStartProperty()), 30) << "a sort relinks the chain";

    // With no animations both lookups answer null, so callers have to test the result before they
    // use it.
    CAnimationPropertyController empty(m.c);
    EXPECT_EQ(empty.FindAnimationForTime(1), nullptr);
    EXPECT_EQ(empty.GetValueAt(1), nullptr);
}

TEST(AnimationController, PreviewIsShownWhereItLiesAndLeavesTheListAlone)
{
    Animated m;
    m.add(1, 3, 10);
    // A drop at 6: one second (the default) ending there.
    ASSERT_TRUE(m.list->PreviewDrop(AnimationType::NoOpacity, 6, TRect{0, 0, 10, 10}));
    // The preview lives in its own slot, which is why the list still counts one animation
    // afterwards.
    ASSERT_TRUE(m.list->pending);
    EXPECT_NEAR(m.list->pending->GetBeginTime(), 5, 1e-6);
    EXPECT_NEAR(m.list->pending->GetEndTime(), 6, 1e-6);
    EXPECT_EQ(m.list->GetAnimations().size(), 1u);
    auto at = [&](double t) { return std::static_pointer_cast<CImageProperty>(m.list->GetValueAt(t))->opacity; };
    EXPECT_EQ(at(2 + 1), 100) << "before the preview the list answers";
    // Opacity runs from 100 at 5 to 0 at 6, so half way it is 50. The tolerance of 1 leaves room
    // for the easing and for rounding.
    EXPECT_NEAR(at(5.5), 50, 1) << "inside the preview it fades";
    EXPECT_EQ(at(8), 0) << "after it the preview's end holds";
    EXPECT_EQ(std::static_pointer_cast<CImageProperty>(m.list->GetPlacedValueAt(8))->opacity, 100)
        << "the committed value never shows the preview";
    // A drag of an animation that leaves the element takes the preview away.
    m.clip->ClearDropPreview(LibraryDragKind::Animation, 0, nullptr);
    EXPECT_FALSE(m.list->pending);
    EXPECT_EQ(at(8), 100);
}

// What an element shows at a time while an animation is dragged over it:
// the dragged one, also when none is placed yet, for pictures and texts;
// its own values stay.
TEST(AnimationController, ADraggedAnimationIsWhatTheElementShowsBeforeTheDrop)
{
    DocumentFixture f;
    std::shared_ptr<TestVideo> clip = AddClip(f.doc, f.track, 0, 10);
    auto text = std::make_shared<TestText>(f.track, f.doc);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    f.track->AddChild(text);
    // Answers -1 when there is no text property or no transform. Opacity lies in 0..100, so a
    // missing value can't pass for one of the expected ones.
    auto textOpacity = [](CPropertyController& c, double t) {
        const std::shared_ptr<CTextProperty> p = c.GetTextPropertyAt(t);
        return p && p->GetTransform() ? p->GetTransform()->opacity : -1.0f;
    };
    // The picture and the text go through the same steps, and the trace names the type code of the
    // one that failed.
    for (const ElementPtr& e : ElementList{clip, text}) {
        SCOPED_TRACE(e->GetTypeCode());
        CPropertyController& c = *e->GetController();
        CAnimationPropertyController& list = *c.GetAnimationController();
        // The list has to be empty here, so that the 100 before the preview comes from the
        // element's own values and not from the end of an earlier animation.
        ASSERT_TRUE(list.GetAnimations().empty());
        ASSERT_TRUE(list.PreviewDrop(AnimationType::NoOpacity, 6, TRect{0, 0, 10, 10}));
        EXPECT_EQ(c.GetImagePropertyAt(2)->opacity, 100) << "before the preview";
        EXPECT_NEAR(c.GetImagePropertyAt(5.5)->opacity, 50, 1) << "inside it";
        EXPECT_EQ(c.GetImagePropertyAt(8)->opacity, 0) << "after it";
        // A text also has properties of its own beside the image property, and the preview must
        // reach both.
        if (e == text) {
            EXPECT_EQ(textOpacity(c, 8), 0) << "the text's own values at that time";
        }
        e->ClearDropPreview(LibraryDragKind::Animation, 0, nullptr);
        EXPECT_EQ(c.GetImagePropertyAt(8)->opacity, 100) << "the drag has left";
        if (e == text) {
            EXPECT_EQ(textOpacity(c, 8), 100);
        }
    }
}

TEST(AnimationController, RestoreDropEndsWhereThePrecedingAnimationStarted)
{
    Animated m;
    AnimationPtr moved = m.add(1, 3, 50);
    ASSERT_TRUE(m.list->PreviewDrop(AnimationType::Restore, 6, TRect{}));
    // The preview starts from 50, where the placed animation ended, and runs back to the value
    // that animation started from.
    EXPECT_EQ(Animated::x(m.list->pending->GetStartProperty()), 50);
    EXPECT_EQ(Animated::x(m.list->pending->GetEndProperty()), Animated::x(moved->GetStartProperty()));
}

TEST(AnimationController, FittingADroppedAnimation)
{
    // Here t is the end of the new animation and d its length, so it begins at t - d. Both are
    // passed in and written back. The wanted values count only when fits is true.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> existing;
        double t, d;
        bool fits;
        double wantT, wantD;
    } cases[] = {
        {"empty list, unchanged", {}, 0.5, 1, true, 0.5, 1},
        {"inside an animation: ends at its end", {{2, 4}}, 3, 1, true, 5, 1},
        {"starting before the gap: moved after", {{2, 4}}, 4.5, 1, true, 5, 1},
        {"narrow gap filled exactly", {{1, 2}, {2.5, 4}}, 2.4, 1, true, 2.5, 0.5},
        {"last ends at the element's end", {{8, 10}}, 9, 1, false, 0, 0},
        {"shortened at the element's end", {{1, 9.5}}, 9.7, 1, true, 10, 0.5},
        {"a gap under three frames takes nothing", {{1, 2}, {2 + 2 * kFrame, 4}}, 2.05, 1, false, 0, 0},
        {"the last frames of the element", {{1, 10 - 2 * kFrame}}, 9.99, 1, false, 0, 0},
    };
    // Dropped at 3 inside [2, 4], one second can start at 4 at the earliest and so ends at 5.
    // Between [1, 2] and [2.5, 4] only 0.5 s is free, so the length shrinks to 0.5 and the end
    // moves to 2.5. A gap of two frames, about 0.067 s, is below the three frame minimum and is
    // refused.
    for (const Case& k : cases) {
        Animated m;
        for (auto [b, e] : k.existing)
            m.add(b, e);
        // Copies, because the call changes both and the table row is const.
        double t = k.t, d = k.d;
        ASSERT_EQ(m.list->FitNewAnimation(t, d), k.fits) << k.what;
        if (k.fits) {
            EXPECT_NEAR(t, k.wantT, 1e-6) << k.what;
            EXPECT_NEAR(d, k.wantD, 1e-6) << k.what;
        }
    }
    // A refused drop places no preview.
    Animated full;
    // The animation fills the element from 0 to 10, so there is no gap at any time.
    full.add(0, 10);
    EXPECT_FALSE(full.list->PreviewDrop(AnimationType::FullOpacity, 5, TRect{}));
    EXPECT_FALSE(full.list->pending);
}

TEST(AnimationController, PasteLandsAsOneGroupInTheGapAtTheTime)
{
    Animated source;
    // The pause between 1 and 2 belongs to the group, which makes it 3 s long, and it must survive
    // the paste.
    AnimationPtr a = source.add(0, 1, 40), b = source.add(2, 3, 60);

    Animated target;
    target.add(5, 6, 5);
    // The group (3 s long) shall end at 4.5; the gap [0, 5] holds it at 1.5.
    double t = 4.5;
    std::vector<AnimationPtr> added;
    // The two are handed over in reverse, yet they land by time: the whole group shifts by 1.5 and
    // the copies come back earliest first.
    target.list->PasteAnimations({b, a}, t, &added);
    EXPECT_NEAR(t, 4.5, 1e-9);
    expectTimes(target.times(), {{1.5, 2.5}, {3.5, 4.5}, {5, 6}}, "pasted in the gap");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_NE(added[0], a) << "the element gets copies of its own";
    EXPECT_EQ(Animated::x(added[0]->GetEndProperty()), 40);
    EXPECT_EQ(Animated::x(added[1]->GetEndProperty()), 60);

    // Too early for the group: it moves to the gap's begin and t with it.
    Animated early;
    early.add(0, 2);
    double t2 = 2.5;
    // Ending at 2.5 would start the group at -0.5, over the animation in [0, 2]. It starts at 2
    // instead, so its end, written back to t2, becomes 5.
    early.list->PasteAnimations({a, b}, t2);
    EXPECT_NEAR(t2, 5, 1e-9);
    expectTimes(early.times(), {{0, 2}, {2, 3}, {4, 5}}, "moved to the gap's begin");
}

TEST(AnimationController, ResizeAndGroupMoveLimits)
{
    Animated m;
    AnimationPtr a = m.add(1, 2), b = m.add(3, 5), c = m.add(6, 8);
    double left = -1, right = -1;
    // Both limits are distances, not times. With 0 the end of the animation is dragged: from 5 it
    // can go left by its length of 2 less three frames, and right by 1 up to the next one at 6.
    m.list->GetResizeLimits(b, left, right, 0);
    EXPECT_NEAR(left, 2 - 3 * kFrame, 1e-9) << "never under three frames";
    EXPECT_NEAR(right, 1, 1e-9);
    // With 1 the begin is dragged: from 3 it can go left by 1, to where the previous one ends, and
    // right until three frames are left.
    m.list->GetResizeLimits(b, left, right, 1);
    EXPECT_NEAR(left, 1, 1e-9);
    EXPECT_NEAR(right, 2 - 3 * kFrame, 1e-9);
    m.list->GetResizeLimits(c, left, right, 0);
    EXPECT_NEAR(right, 2, 1e-9) << "the last one up to the element's end";
    auto stranger = std::make_shared<CImageAnimationProperty>(m.c, 0);
    left = right = 42;
    // An animation that is not in the list leaves both outputs as they were, so the caller's start
    // values still stand.
    m.list->GetResizeLimits(stranger, left, right, 0);
    EXPECT_EQ(left, 42);

    // Direction 1 means later and 0 earlier, while delta carries its own sign. The call shortens
    // delta to the room there is and answers false when there is none.
    struct Case {
        const char* what;
        std::vector<AnimationPtr> group;
        double delta;
        int direction;
        bool allowed;
        double want;
    } cases[] = {
        {"later, into free room", {b}, 0.5, 1, true, 0.5},
        {"later, onto the next: stops before it", {b}, 1.5, 1, true, 1},
        {"earlier, onto the previous: stops after it", {b}, -1.5, 0, true, -1},
        {"earlier past the element's begin", {a}, -3, 0, true, -1},
        {"later past the element's end", {c}, 3, 1, true, 2},
        {"a group against the next stops before it", {a, b}, 4.5, 1, true, 1},
    };
    // For the group of the first two, the second ends at 5 and the next begins at 6, so 4.5
    // becomes 1. The first does not stop at the second, because both move together.
    for (const Case& k : cases) {
        double d = k.delta;
        ASSERT_EQ(m.list->LimitGroupMove(k.group, d, k.direction), k.allowed) << k.what;
        if (k.allowed) {
            EXPECT_NEAR(d, k.want, 1e-9) << k.what;
        }
    }
    Animated edge;
    AnimationPtr first = edge.add(0, 1);
    double d = -1;
    EXPECT_FALSE(edge.list->LimitGroupMove({first}, d, 0)) << "touching the begin, no move earlier";
    // An empty group has nothing to move and is refused as well.
    EXPECT_FALSE(edge.list->LimitGroupMove({}, d, 1));
}

TEST(AnimationController, EachPieceOfASplitKeepsOnlyItsOwnRange)
{
    Animated m;
    m.add(1, 3, 30);
    m.add(4, 8, 80);
    m.add(9, 10, 90);
    ElementList pieces;
    // Animations wholly before 6 go to the left piece and those wholly after it to the right. The
    // one in [4, 8] is cut in two. Times stay on the timeline, so the right piece still begins at
    // 6.
    ElementRangeEdits::SplitAt(*m.clip, pieces, 6, ElementRangeEdits::Options{true, true, true});
    ASSERT_EQ(pieces.size(), 2u);
    auto* left = pieces[0]->GetController()->GetAnimationController();
    auto* right = pieces[1]->GetController()->GetAnimationController();
    auto timesOf = [](const CAnimationPropertyController* c) {
        std::vector<std::pair<double, double>> out;
        for (const AnimationPtr& a : c->GetAnimations())
            out.emplace_back(a->GetBeginTime(), a->GetEndTime());
        return out;
    };
    expectTimes(timesOf(left), {{1, 3}, {4, 6}}, "left piece");
    expectTimes(timesOf(right), {{6, 8}, {9, 10}}, "right piece");
    // The cut animation ends (left) and starts (right) at its value at 6.
    EXPECT_NEAR(Animated::x(left->GetAnimations()[1]->GetEndProperty()), 55, 1e-3);
    // The cut animation runs from 30, the end of the one before, to 80. Half way that is 55, so
    // both pieces meet there without a jump.
    EXPECT_NEAR(Animated::x(right->GetAnimations()[0]->GetStartProperty()), 55, 1e-3);
    EXPECT_NEAR(Animated::x(pieces[1]->GetController()->GetPlacedValueAt(6)), 55, 1e-3);
    EXPECT_EQ(m.list->GetAnimations().size(), 3u) << "the source keeps everything";

    // A piece after every animation shows the last end, no longer animated.
    Animated late;
    late.add(1, 2, 20);
    ElementList two;
    // The right piece covers 5 to 10 and the only animation ended at 2. The value 20 must
    // therefore be stored in the piece itself, as nothing in its list could supply it.
    ElementRangeEdits::SplitAt(*late.clip, two, 5, ElementRangeEdits::Options{true, true, true});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[1]->GetController()->GetAnimationController()->GetAnimations().empty());
    EXPECT_EQ(Animated::x(two[1]->GetController()->GetPlacedValueAt(7)), 20);
}

TEST(AnimationController, RemovingEveryFreezeFrameAtOnce)
{
    // Freeze frames [2, 3] and [5, 6]; animations around, across and inside.
    struct Case {
        // Each time moves back by the frozen time that lies before it. For [4, 7] the begin loses
        // 1 and the end loses 2, which gives [3, 5]. For [2.5, 4] the begin falls back to 2 and
        // the end to 3. Both ends of [2.2, 2.8] land on 2, so nothing is left.
        const char* what;
        std::pair<double, double> animation;
        std::vector<std::pair<double, double>> want;
    } cases[] = {
        {"before every freeze frame: untouched", {0, 1}, {{0, 1}}},
        {"after both: back by both", {7, 8}, {{5, 6}}},
        {"between: back by the first", {3.5, 4.5}, {{2.5, 3.5}}},
        {"begins inside the first", {2.5, 4}, {{2, 3}}},
        {"wholly inside one: removed", {2.2, 2.8}, {}},
        {"across the second: shortened", {4, 7}, {{3, 5}}},
    };
    for (const Case& k : cases) {
        Animated m;
        m.add(k.animation.first, k.animation.second);
        std::vector<PropertyPtr> removed, added;
        // All ranges are given in the times before the removal. Removing them one after another
        // with these numbers would miss the second, since the first shifts it.
        m.list->RemoveAllTimeRanges({{2, 3}, {5, 6}}, removed, added);
        expectTimes(m.times(), k.want, k.what);
    }
    // Inside two touching freeze frames: removed as well.
    Animated m;
    AnimationPtr a = m.add(2.5, 3.5);
    std::vector<PropertyPtr> removed, added;
    // Neither range covers [2.5, 3.5] alone, but together they do: both ends land on 2. The
    // removed list gets the original object, which an undo can put back, and nothing is added in
    // its place.
    m.list->RemoveAllTimeRanges({{2, 3}, {3, 4}}, removed, added);
    EXPECT_TRUE(m.list->GetAnimations().empty());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], a);
    EXPECT_TRUE(added.empty());
}

TEST(AnimationController, RescalingOverAZeroValueLeavesTheKeyframes)
{
    // Start -10, end 10, linear: the value at the middle is 0, so a paste
    // there has nothing to scale by.
    CImageProperty start(nullptr), end(nullptr), pasted(nullptr);
    start.transform.xOffset = -10;
    end.transform.xOffset = 10;
    pasted.transform.xOffset = 5;
    // The current value is -10 + 0.5 * 20 = 0, and 5 / 0 would spread an infinite factor to both
    // ends.
    FitKeyframesToValue(&start, &end, &pasted, 0.5f, EasingId::Linear);
    EXPECT_EQ(start.transform.xOffset, -10);
    EXPECT_EQ(end.transform.xOffset, 10);
    EXPECT_TRUE(std::isfinite(start.transform.xOffset));

    // Opacity 40..80 with the pasted value twice the current one.
    start.opacity = 40;
    end.opacity = 80;
    pasted.opacity = 120;
    // Half way the opacity is 60, so 120 asks for a factor of 2, which would push the end to 160.
    // The end stops at 100, a factor of 1.25, and the start takes the same factor: 40 becomes 50,
    // so the ratio of the two is kept.
    FitKeyframesToValue(&start, &end, &pasted, 0.5f, EasingId::Linear);
    EXPECT_FLOAT_EQ(end.opacity, 100);
    EXPECT_FLOAT_EQ(start.opacity, 50);
}
