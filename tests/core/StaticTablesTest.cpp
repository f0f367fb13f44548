/*
 * Checks small tables and value types that other code reads by id or index: resource texts, blend
 * mode names, layout sizes, drawing defaults and category filters. The layout sizes are the ones
 * that depend on shared state, as they are worked out from the current DPI when read, so one
 * constant gives different values within a single test.
 */
#include "core/BehaviorCategoryFilters.h"
#include "core/BlendModeNames.h"
#include "core/CDpiHelper.h"
#include "core/LayerDrawParams.h"
#include "core/LayoutConstants.h"
#include "core/LibraryItemDef.h"
#include "core/StringResources.h"
#include "core/WString.h"

#include <gtest/gtest.h>
#include <iterator>
#include <set>

TEST(WString, TextOrResource)
{
    // A null text and the unknown ids 0 and 1 below all give an empty string rather than an error.
    EXPECT_TRUE(WString(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_EQ(WString(u"Remove Color"), QStringLiteral("Remove Color"));
    EXPECT_TRUE(WString(StringResourceId{0}).isEmpty());
    EXPECT_EQ(WString(StringResourceId{res::IDS_NUMERIC_INVALID}),
              QStringLiteral("Please specify a valid numeric value."));
    EXPECT_TRUE(WString(StringResourceId{1}).isEmpty());
    WString copy = WString(u"a");
    copy += u'b';
    EXPECT_EQ(copy, QStringLiteral("ab"));
}

TEST(BlendModeNames, RoundTripBothWays)
{
    // Every id that has a name comes back from it, every name from its id;
    // the ids without a name (25, 26 and those outside the range) give none.
    int named = 0;
    // Starts below 0 and ends above 28 to try ids on both sides of the range. The 29 ids from 0 to
    // 28, less the two gaps, leave 27 names.
    for (int id = -2; id <= 32; ++id) {
        const QString name = BlendModeNameOf(id);
        const bool hasName = id >= 0 && id <= 28 && id != 25 && id != 26;
        ASSERT_EQ(!name.isEmpty(), hasName) << id;
        if (!hasName)
            continue;
        ++named;
        auto it = BlendModeNameMap().find(name);
        ASSERT_NE(it, BlendModeNameMap().end()) << id;
        EXPECT_EQ(it->second, id) << name.toStdString();
    }
    // Each named id was found in the map above, so equal counts mean that the map holds nothing
    // else.
    EXPECT_EQ(size_t(named), BlendModeNameMap().size()); // no name outside the ids
    for (const auto& [name, id] : BlendModeNameMap())
        EXPECT_EQ(BlendModeNameOf(id), name) << id;
    // Stored names are matched exactly, as the files write them.
    EXPECT_EQ(BlendModeNameMap().at(QStringLiteral("HardLight")), 9);
    for (const char* other : {"Hard Light", "hardlight", "HARDLIGHT", ""})
        EXPECT_EQ(BlendModeNameMap().count(QString::fromUtf8(other)), 0u) << other;
}

// The DPI is set for the whole process. TearDown runs even after a failed assertion, so a forced
// DPI does not leak into later tests.
class LayoutConstantsTest : public ::testing::Test {
protected:
    void TearDown() override { CDpiHelper::ResetForTesting(); }
};

TEST_F(LayoutConstantsTest, ScaleWithTheDpiOfTheRun)
{
    // 96 DPI is the scale at which a size equals its base value.
    CDpiHelper::SetDpiForTesting(96, 96);
    for (const DpiScaled& v : layout::kProduceUploadPage)
        EXPECT_EQ(v.value(), v.base());
    for (const DpiScaled& v : layout::kPropertyClipSpeed)
        EXPECT_EQ(int(v), v.base());

    // A factor of 1.5 gives whole numbers here, 40 to 60 and 30 to 45, so it does not show how
    // fractions are treated.
    CDpiHelper::SetDpiForTesting(144, 144);
    EXPECT_EQ(layout::kProduceSavePage[0].value(), 60);  // stepped 40
    EXPECT_EQ(layout::kPropertySub[0].value(), 45);      // exact 30
    EXPECT_EQ(layout::kAdjustmentPanelWidth.value(), 480);

    // A factor of 1.25 does leave fractions: 112.5 and 37.5 both lose their half. Rounding to the
    // nearest number would give 113 and 38.
    CDpiHelper::SetDpiForTesting(120, 120);
    EXPECT_EQ(layout::kProduceSavePage[7].value(), 112); // stepped 90 x 1.25, truncated
    EXPECT_EQ(layout::kPropertySub[0].value(), 37);      // exact 30 x 1.25

    // Horizontal and vertical sizes follow their own axis.
    CDpiHelper::SetDpiForTesting(192, 96);
    // The factors are 2 across and 1 down. With the axes swapped the two sizes would come out as
    // 420 and 120.
    EXPECT_EQ(layout::kProduceWizard[0].value(), 840);   // 420 X
    EXPECT_EQ(layout::kProduceWizard[1].value(), 60);    // 60 Y
    EXPECT_EQ(std::size(layout::kProduceWelcomePage), 10u);
}

TEST(StaticTables, LayerDrawDefaultsAndLibraryRows)
{
    LayerDrawParams p;
    // Filled with wrong values first, so the checks show that the call resets the fields and does
    // not merely find fresh defaults.
    p.opacity = 5;
    p.matrix.fill(7);
    p.destination = {1, 2, 3, 4};
    InitLayerDrawParams(p);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(p.matrix[size_t(r * 4 + c)], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(p.opacity, 100.0f);
    EXPECT_EQ(p.destination.right, 0.0f);

    const LibraryItemDef row{7, QStringLiteral("IDS_ADVANCE_REMOVE_COLOR"), QStringLiteral("Remove Color"), {}};
    EXPECT_TRUE(row.previewFile.isEmpty()); // no hover preview

    BehaviorCategoryFilters filters;
    EXPECT_EQ(filters.Get(0) + filters.Get(1) + filters.Get(2), 0);
    // Setting one slot must leave its neighbour at 0.
    filters.Set(1, 4);
    EXPECT_EQ(filters.Get(1), 4);
    EXPECT_EQ(filters.Get(0), 0);
}
