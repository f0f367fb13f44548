/*
 * Builds sets of masked adjustment areas by hand and checks what the queries over them return and
 * what they leave alone. An area has three separate conditions, a mask, Active and Enabled, and
 * the queries combine them differently, so the tests vary them one at a time. The Active flag of
 * the set itself is a further switch, distinct from the Active of its areas. Later tests go up a
 * level, to the settings object that holds brush, gradient and radial sets for a tuning and a
 * detail group, and ask for sizes and overlays across them.
 */
#include "ImageTestSupport.h"
#include "pimage/CAdjustmentMaskSets.h"

using namespace pimage;

namespace {

// A concrete settings object the tests can instantiate. No test here calls Clone(), so it can
// return null.
struct MaskSettings : CAdjustmentMaskSets {
    CFilterParams* Clone() const override { return nullptr; }
};

class AdjustmentMaskTest : public DIBTest {
protected:
    // Tests that compare references rely on each call giving a separate image, even when the sizes
    // are equal.
    CDIBRef mask(int w = 6, int h = 4) { return make(w, h, 8); }
    // An area that counts: mask, Active and Enabled.
    void counting(CAdjustmentMaskItem& item, CDIBRef m = {})
    {
        // An omitted or empty m is replaced by a default mask, so an area without a mask has to be
        // built by hand.
        item.Mask = m.IsEmpty() ? mask() : m;
        item.Active = item.Enabled = 1;
    }
};

TEST_F(AdjustmentMaskTest, ConstructionAndResetKeepTheIdentity)
{
    CAdjustmentMaskSet set(CAdjustmentMaskSet::kRadialGradients, CAdjustmentMaskSet::kDetail);
    ASSERT_EQ(set.Items.size(), 7u);
    for (const auto& item : set.Items) {
        EXPECT_EQ(item.Feathering, 30);
        EXPECT_TRUE(item.Mask.IsEmpty());
        EXPECT_EQ(item.Enabled + item.Active, 0);
    }
    // Dirties one area and then the set's own fields, so that Reset has something to clear.
    counting(set.Items[2]);
    set.Items[2].Exposure = 1.5;
    set.AddStroke(2, "a");
    // The seven areas have indexes 0 to 6. Both 7 and -1 lie just outside and must be ignored,
    // leaving "a" as the one stroke of area 2.
    set.AddStroke(7, "dropped");
    set.AddStroke(-1, "dropped");
    EXPECT_EQ(set.Items[2].Strokes, std::vector<QString>{"a"});
    set.Active = 1;
    set.Version = 4;
    set.MaskState = 1;
    set.Reset();
    // Kind and group come from the constructor and survive Reset: kRadialGradients is 4 and
    // kDetail is 3.
    EXPECT_EQ(set.MaskKind, 4);
    EXPECT_EQ(set.MaskGroup, 3);
    EXPECT_EQ(set.Active, 0u);
    // Version goes back to 9, not to 0 like the other numbers cleared here.
    EXPECT_EQ(set.Version, 9);
    EXPECT_EQ(set.MaskState, 0);
    EXPECT_TRUE(set.Items[2].Mask.IsEmpty());
    EXPECT_TRUE(set.Items[2].Strokes.empty());
    EXPECT_EQ(set.Items[2].Active, 0);
    // The amount that stays has no effect by itself: without a mask and Active, HasAdjustment
    // passes the area over.
    EXPECT_EQ(set.Items[2].Exposure, 1.5) << "amounts stay";
}

// IsActive needs one counting area and, besides it, an amount or a shown overlay. HasAdjustment
// ignores Enabled and overlays and looks for an amount on an Active area with a mask. Both are
// asked of the same set because the answers can differ in either direction.
TEST_F(AdjustmentMaskTest, ActivityOverAreasOfEveryState)
{
    // Each case builds areas 0 and 1 of an active set.
    struct Case {
        const char* name;
        unsigned active;
        // The trailing digit is the area's index. Area 1 has no overlay column; its ShowOverlay
        // keeps the value from construction.
        int mask0, active0, enabled0, contrast0, overlay0;
        int mask1, active1, enabled1, contrast1;
        bool isActive;
        bool hasAny;
    };
    // In "amount on another area", area 0 counts but has no amount, while area 1 has contrast 3
    // but is not Enabled. Together they make the set active. In the next case the disabled area
    // stands alone, so HasAdjustment is true and IsActive false.
    const Case cases[] = {
        {"set off", 0, 1, 1, 1, 5, 0, 0, 0, 0, 0, false, false},
        {"counting area with an amount", 1, 1, 1, 1, 5, 0, 0, 0, 0, 0, true, true},
        {"counting area, no amount", 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, false, false},
        {"counting area shown as overlay", 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, true, false},
        {"amount on another area", 1, 1, 1, 1, 0, 0, 1, 1, 0, 3, true, true},
        {"disabled area with an amount alone", 1, 1, 1, 0, 5, 0, 0, 0, 0, 0, false, true},
        {"amount without a mask", 1, 0, 1, 1, 5, 0, 0, 0, 0, 0, false, false},
        {"inactive area", 1, 1, 0, 1, 5, 0, 0, 0, 0, 0, false, false},
        {"overlay on a disabled area", 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        CAdjustmentMaskSet set(2, 2);
        set.Active = c.active;
        auto fill = [&](CAdjustmentMaskItem& item, int m, int a, int e, int contrast) {
            if (m)
                item.Mask = mask();
            item.Active = a;
            item.Enabled = e;
            item.Contrast = contrast;
        };
        fill(set.Items[0], c.mask0, c.active0, c.enabled0, c.contrast0);
        set.Items[0].ShowOverlay = c.overlay0;
        fill(set.Items[1], c.mask1, c.active1, c.enabled1, c.contrast1);
        EXPECT_EQ(set.IsActive(), c.isActive) << c.name;
        EXPECT_EQ(set.HasAdjustment(kAnyAdjustment), c.hasAny) << c.name;
    }
}

TEST_F(AdjustmentMaskTest, HasAdjustmentByKind)
{
    // Each case puts at most one amount on an otherwise blank area and lists the kinds that must
    // then be met.
    struct Case {
        void (*set)(CAdjustmentMaskItem&);
        std::vector<int> kinds; // the kinds met, of 0 .. 10
    };
    // Kind 0 is met by any of these amounts. Sharpness meets kind 6 with either sign, and also 7
    // when positive or 8 when negative: 10 gives {0, 6, 7} and -10 gives {0, 6, 8}. None of the
    // cases meets kind 10.
    const Case cases[] = {
        {[](CAdjustmentMaskItem& i) { i.Exposure = 0.1; }, {0, 1}},
        {[](CAdjustmentMaskItem& i) { i.FillLight = -0.1; }, {0, 2}},
        {[](CAdjustmentMaskItem& i) { i.Contrast = 1; }, {0, 3}},
        {[](CAdjustmentMaskItem& i) { i.Saturation = -1; }, {0, 4}},
        {[](CAdjustmentMaskItem& i) { i.Clarity = 2; }, {0, 5}},
        {[](CAdjustmentMaskItem& i) { i.Sharpness = 10; }, {0, 6, 7}},
        {[](CAdjustmentMaskItem& i) { i.Sharpness = -10; }, {0, 6, 8}},
        {[](CAdjustmentMaskItem& i) { i.OtherAmount = 1; }, {0, 9}},
        {[](CAdjustmentMaskItem&) {}, {}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        CAdjustmentMaskSet set(2, 3);
        set.Active = 1;
        // Area 6 is the last of the seven, so a search that stopped early would miss it.
        set.Items[6].Mask = mask();
        set.Items[6].Active = 1; // Enabled is not looked at
        cases[n].set(set.Items[6]);
        for (int kind = 0; kind <= 10; ++kind) {
            const bool expected = std::find(cases[n].kinds.begin(), cases[n].kinds.end(), kind) != cases[n].kinds.end();
            EXPECT_EQ(set.HasAdjustment(kind), expected) << "case " << n << " kind " << kind;
        }
        // The area keeps its mask and amount; switching off the set is enough to hide them.
        set.Active = 0;
        for (int kind = 0; kind <= 10; ++kind)
            EXPECT_FALSE(set.HasAdjustment(kind)) << "an inactive set meets nothing";
    }
}

TEST_F(AdjustmentMaskTest, EqualityFollowsTheAmountsAndStrokesOnly)
{
    CAdjustmentMaskSet a(3, 2), b(3, 2);
    // The two exposures differ by 0.000008, below the tolerance of 0.00001, so a bitwise
    // comparison would fail here.
    a.Items[1].Exposure = 0.000001;
    b.Items[1].Exposure = 0.000009;
    EXPECT_TRUE(a.IsEqual(b)) << "closer than 1e-5";
    b.Items[1].Mask = mask();
    b.Items[1].Enabled = 1;
    b.Items[1].Feathering = 10;
    b.Items[1].ShowOverlay = 1;
    EXPECT_TRUE(a.IsEqual(b)) << "masks, Enabled, Feathering and ShowOverlay take no part";
    // Each entry changes one field that must count. A field added to the comparison needs an entry
    // here as well.
    const std::vector<void (*)(CAdjustmentMaskSet&)> changes = {
        [](CAdjustmentMaskSet& s) { s.Items[1].Contrast = 1; },
        [](CAdjustmentMaskSet& s) { s.Items[1].Exposure = 0.5; },
        [](CAdjustmentMaskSet& s) { s.Items[3].FillLight = 0.01; },
        [](CAdjustmentMaskSet& s) { s.Items[0].Saturation = 2; },
        [](CAdjustmentMaskSet& s) { s.Items[0].Clarity = 2; },
        [](CAdjustmentMaskSet& s) { s.Items[0].Sharpness = 2; },
        [](CAdjustmentMaskSet& s) { s.Items[0].OtherAmount = 2; },
        [](CAdjustmentMaskSet& s) { s.Items[0].Active = 1; },
        [](CAdjustmentMaskSet& s) { s.AddStroke(0, "1, 0.5,0.5, "); },
        [](CAdjustmentMaskSet& s) { s.Active = 1; },
        [](CAdjustmentMaskSet& s) { s.Version = 8; },
        [](CAdjustmentMaskSet& s) { s.OverlayColor = 0xFF00; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy for each entry keeps the changes from adding up, so the index in a failure
        // points to the one field that was missed.
        CAdjustmentMaskSet c = a;
        changes[i](c);
        EXPECT_FALSE(a.IsEqual(c)) << "change " << i;
    }
    CAdjustmentMaskSet upper = a, lower = a;
    upper.AddStroke(0, "Invert");
    lower.AddStroke(0, "invert");
    EXPECT_FALSE(upper.IsEqual(lower)) << "strokes compare case-sensitively";
}

TEST_F(AdjustmentMaskTest, CollectorsTakeActiveAreasWithMasksInOrder)
{
    CAdjustmentMaskSet set(2, 3);
    CAdjustmentMaskList list;
    // A stale count shows that collecting starts the list afresh, even when no area qualifies.
    list.count = 5;
    CollectAdjustmentMasks(set, &CAdjustmentMaskItem::Sharpness, &list);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.masks.empty());
    EXPECT_TRUE(list.values.empty());

    // The references are kept so that the collected masks can be compared with the very images put
    // in.
    const CDIBRef m1 = mask(), m4 = mask(), m5 = mask();
    // Areas 1, 4 and 5 qualify; 2 lacks a mask and 3 is not Active. The set's own Active is never
    // switched on in this test, and the collectors take the areas all the same.
    set.Items[1].Mask = m1, set.Items[1].Active = 1, set.Items[1].Sharpness = 11;
    set.Items[2].Active = 1, set.Items[2].Sharpness = 22; // no mask
    set.Items[3].Mask = mask(), set.Items[3].Sharpness = 33; // not Active
    set.Items[4].Mask = m4, set.Items[4].Active = 1, set.Items[4].Sharpness = -44; // Enabled 0 still taken
    set.Items[5].Mask = m5, set.Items[5].Active = 1, set.Items[5].Enabled = 1, set.Items[5].Sharpness = 55;
    CollectAdjustmentMasks(set, &CAdjustmentMaskItem::Sharpness, &list);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.masks, (std::vector<CDIBRef>{m1, m4, m5})) << "shared, not copied";
    EXPECT_EQ(list.values, (std::vector<int>{11, -44, 55}));

    set.Items[4].Exposure = 0.25;
    CAdjustmentMaskListD exposures;
    CollectAdjustmentMasks(set, &CAdjustmentMaskItem::Exposure, &exposures);
    // Areas 1 and 5 contribute their zero exposure instead of being skipped, so values[i] still
    // belongs to masks[i].
    EXPECT_EQ(exposures.values, (std::vector<double>{0, 0.25, 0}));
    CAdjustmentMaskList masksOnly;
    // Without a member to read, the masks are gathered and counted but values stays empty.
    CollectAdjustmentMasks(set, &masksOnly);
    EXPECT_EQ(masksOnly.count, 3);
    EXPECT_TRUE(masksOnly.values.empty());
    list.FreeMaskImages();
    EXPECT_TRUE(list.masks.empty());
    EXPECT_EQ(list.values.size(), 3u) << "the values stay";

    // The cast supplies the list type, which a bare nullptr would not carry.
    CollectAdjustmentMasks(set, static_cast<CAdjustmentMaskList*>(nullptr)); // nothing happens
    MaskSettings settings;
    settings.m_detailGradients = set;
    CAdjustmentMaskList detail;
    // The static_cast first selects the CAdjustmentMaskSets part of the object. A reinterpret_cast
    // adjusts no address, so the callee receives exactly the address of that part.
    CollectDetailGradientMasks(nullptr, reinterpret_cast<const CDevelopParams*>(
                                            static_cast<const CAdjustmentMaskSets*>(&settings)), &detail);
    EXPECT_EQ(detail.values, (std::vector<int>{11, -44, 55}));
    // Null settings differ from an empty set: the empty set cleared the list above, while here the
    // earlier three entries remain.
    CollectDetailBrushMasks(nullptr, nullptr, &detail); // no settings: untouched
    EXPECT_EQ(detail.count, 3);
}

TEST_F(AdjustmentMaskTest, MaskSizeFromTheFirstActiveSetOfTheGroup)
{
    MaskSettings s;
    SIZE size{1, 1};
    EXPECT_FALSE(GetAdjustmentMaskSize(&s, 2, &size));
    // On failure the caller's size must keep its old value, so the 1 by 1 set above is still
    // there.
    EXPECT_EQ(size, (SIZE{1, 1}));
    // An inactive brush set with a mask is passed over; the gradient set's
    // first Active area with a mask gives the size even when not Enabled.
    s.m_tuningBrushes.Items[0].Mask = mask(9, 9);
    s.m_tuningBrushes.Items[0].Active = 1;
    // The brush set was never switched on, so its 9 by 9 mask must not win although it holds an
    // Active area.
    s.m_tuningGradients.Active = 1;
    s.m_tuningGradients.Items[1].Mask = mask(10, 3);
    s.m_tuningGradients.Items[1].Active = 1;
    // This area counts and has an amount, which makes the whole set active. Its 12 by 5 must still
    // lose to the 10 by 3 of area 1, which comes earlier.
    counting(s.m_tuningGradients.Items[2], mask(12, 5));
    s.m_tuningGradients.Items[2].Clarity = 1;
    ASSERT_TRUE(GetAdjustmentMaskSize(&s, 2, &size));
    EXPECT_EQ(size, (SIZE{10, 3}));
    EXPECT_FALSE(GetAdjustmentMaskSize(&s, 3, &size)) << "the detail group has none";
    EXPECT_FALSE(GetAdjustmentMaskSize(&s, 4, &size)) << "no such group";
}

TEST_F(AdjustmentMaskTest, OverlayMaskOfTheLastChosenSet)
{
    MaskSettings s;
    // The colour is put on the tuning brush set, and the detail query below is expected to report
    // it.
    s.m_tuningBrushes.OverlayColor = 0x00302010; // red 0x10, green 0x20, blue 0x30
    const CDIBRef brush = mask(), radial = mask();
    // Brushes and radial gradients get the same layout, with different mask images in area 3 so
    // that the returned reference tells which set was chosen.
    for (auto* pair : {&s.m_detailBrushes, &s.m_detailRadialGradients}) {
        pair->Active = 1;
        counting(pair->Items[3], pair == &s.m_detailBrushes ? brush : radial);
        pair->Items[3].ShowOverlay = 1;
        pair->Items[1].Mask = mask(); // Active but not shown
        pair->Items[1].Active = 1;
    }
    // Area 1 comes first and has a mask, but its ShowOverlay is off, so the search must go on to
    // area 3.
    EXPECT_EQ(s.m_detailBrushes.FirstOverlayIndex(), 3);
    std::uint8_t bgr[3] = {};
    std::uint16_t rgb16[4] = {1, 1, 1, 1};
    // With all three flags the radial set wins as the last chosen one with an overlay. Clearing
    // the third flag drops it, and the brushes answer because the linear gradient set shows none.
    EXPECT_EQ(s.GetDetailOverlayMask(true, true, true, bgr, rgb16), radial);
    EXPECT_EQ(s.GetDetailOverlayMask(true, true, false, bgr, rgb16), brush);
    EXPECT_EQ(bgr[0], 0x30);
    EXPECT_EQ(bgr[2], 0x10);
    // The 16-bit colour runs red first, the reverse of bgr, with each byte moved to the high half:
    // 0x10 becomes 0x1000. The fourth element is overwritten with 0.
    EXPECT_EQ(rgb16[0], 0x1000);
    EXPECT_EQ(rgb16[2], 0x3000);
    EXPECT_EQ(rgb16[3], 0);
    EXPECT_TRUE(s.GetTuningOverlayMask(true, true, true, bgr, rgb16).IsEmpty());
    EXPECT_TRUE(s.HasDetailOverlay()) << "an overlay area alone makes the set active";
    EXPECT_FALSE(s.HasTuningOverlay());
    EXPECT_TRUE(s.HasEnabledDetailArea());
    EXPECT_FALSE(s.AnyTuningSetActive());
    // The areas keep their masks and ShowOverlay. Switching off the sets alone must hide them from
    // each query below.
    s.m_detailBrushes.Active = s.m_detailRadialGradients.Active = 0;
    EXPECT_EQ(s.m_detailBrushes.FirstOverlayIndex(), -1);
    EXPECT_FALSE(s.HasDetailOverlay());
    EXPECT_FALSE(s.HasEnabledDetailArea());
}

TEST_F(AdjustmentMaskTest, RotateMasksTurnsAwaitingMasksOnly)
{
    CAdjustmentMaskSet set(2, 2);
    set.Active = 1;
    counting(set.Items[0], mask(6, 4));
    set.Items[0].Exposure = 1;
    set.Items[1].Mask = mask(6, 4); // not Enabled: released
    set.Items[1].Active = 1;
    // State 1 marks the masks as awaiting a turn. RotateMasks then turns those of counting areas
    // and sets the state back to 0.
    set.MaskState = 1;
    ASSERT_TRUE(set.RotateMasks(90));
    EXPECT_EQ(set.MaskState, 0);
    ASSERT_FALSE(set.Items[0].Mask.IsEmpty());
    // A quarter turn swaps the sides, so 6 by 4 becomes 4 by 6.
    EXPECT_EQ(set.Items[0].Mask->GetWidth(), 4);
    EXPECT_EQ(set.Items[0].Mask->GetHeight(), 6);
    EXPECT_TRUE(set.Items[1].Mask.IsEmpty());
    // MaskState 0 releases every mask.
    ASSERT_TRUE(set.RotateMasks(90));
    // The first call left the state at 0, so a repeated call does not turn the mask again but
    // drops it, and still returns true.
    EXPECT_TRUE(set.Items[0].Mask.IsEmpty());
}

} // namespace
