#include "core/FilterKinds.h"

#include <gtest/gtest.h>
#include <string>

// The numbers and names a filter kind is stored under, written out by hand:
// project files keep the type id, settings XML the element name and kind
// number, language files the name key, drags and presets the library type.
// Each row is what files already on users' disks hold, so the descriptor
// table may be rearranged at will but none of these may move.

namespace {

struct StoredKind {
    int modelKind;
    int filterIndex;
    int layerKind;
    const char* elementName;
    const char* nameSection; // null: the kind has no display name
    const char* nameKey;
    const char* englishName;
    filterkinds::LibraryPage page;
    int libraryType; // the item's place on its page; -1: no item
    int panelControlId; // -1: not pinned here
};

using LP = filterkinds::LibraryPage;
constexpr const char* F = "LibraryFilter";
constexpr const char* A = "LibraryAdvance";

// clang-format off
const StoredKind kStored[] = {
    {4, 1, 9, "AdjustmentLayerBlackAndWhite", F, "IDS_FILTER_BLACK_WHITE", "Black & White", LP::Filters, 0, -1},
    {5, 2, 1, "AdjustmentLayerExposure", F, "IDS_FILTER_EXPOSURE", "Exposure", LP::Filters, 2, -1},
    {6, 3, 12, "AdjustmentLayerRGB", F, "IDS_FILTER_RGB", "RGB", LP::Filters, 1, -1},
    {7, 4, 23, "AdjustmentLayerPhotoEffect", F, "IDS_FILTER_PHOTO_EFFECT", "Photo Effect", LP::Filters, 3, -1},
    {9, 6, 2, "AdjustmentLayerBlur", F, "IDS_FILTER_BLUR", "Blur", LP::Filters, 4, -1},
    {11, 8, 20, "AdjustmentLayerLCE", F, "IDS_FILTER_TONVARI", "Tonvari", LP::Filters, 5, -1},
    {12, 9, 16, "AdjustmentLayerSharpen", F, "IDS_FILTER_SHARPEN", "Sharpen", LP::Filters, 6, -1},
    {13, 10, 18, "AdjustmentLayerVibrance", F, "IDS_FILTER_VIBRANCE", "Vibrance", LP::Filters, 7, -1},
    {14, 11, 15, "AdjustmentLayerVignette", F, "IDS_FILTER_VIGNETTE", "Vignette", LP::Filters, 8, -1},
    {15, 12, 24, "AdjustmentLayerWhiteBalance", F, "IDS_FILTER_WHITEBALANCE", "White Balance", LP::Filters, 9, -1},
    {16, 13, 29, "AdjustmentLayerReflection", F, "IDS_FILTER_REFLECTION", "Reflection", LP::Filters, 10, -1},
    {17, 14, 30, "AdjustmentLayerTVWall", F, "IDS_FILTER_TV_WALL", "TV Wall", LP::Filters, 11, 34057},
    {18, 15, 31, "AdjustmentLayerVerticalDivide", F, "IDS_FILTER_VERTICAL_DIVIDE", "Vertical Divide", LP::Filters, 12,
     34059},
    {19, 16, 32, "AdjustmentLayerPartialMosaic", F, "IDS_FILTER_PARTIAL_MOSAIC", "Partial Mosaic", LP::Filters, 13, -1},
    {20, 17, 33, "AdjustmentLayerEmboss", F, "IDS_FILTER_EMBOSS", "Emboss", LP::Filters, 14, -1},
    {21, 18, 34, "AdjustmentLayerHueShift", F, "IDS_FILTER_HUE_SHIFT", "Hue Shift", LP::Filters, 15, -1},
    {22, 19, 35, "AdjustmentLayerMorphology", F, "IDS_FILTER_MORPHOLOGY", "Morphology", LP::Filters, 16, -1},
    {23, 20, 36, "AdjustmentLayerMirror", F, "IDS_FILTER_MIRROR", "Mirror", LP::Filters, 17, 34065},
    {24, 21, 37, "AdjustmentLayerColorFence", F, "IDS_FILTER_COLOR_FENCE", "Color Fence", LP::Filters, 18, -1},
    {25, 22, 38, "AdjustmentLayerSeason", F, "IDS_FILTER_SEASON", "Four Seasons", LP::Filters, 19, 34067},
    {26, 23, 40, "AdjustmentLayerColorLUT", A, "IDS_ADVANCE_COLOR_LUT", "Color LUTs", LP::Advance, 3, -1},
    {27, 24, 41, "AdjustmentLayerRemoveColor", A, "IDS_ADVANCE_REMOVE_COLOR", "Remove Color", LP::Advance, 1, -1},
    {28, 25, 39, "AdjustmentLayerPortionMosaic", nullptr, nullptr, nullptr, LP::None, -1, -1},
    {29, 26, 42, "AdjustmentLayerShake", F, "IDS_FILTER_SHAKE", "Shake", LP::Filters, 20, -1},
    {30, 27, 43, "AdjustmentLayerPane", F, "IDS_FILTER_PANE", "Pane", LP::Filters, 21, -1},
    {31, 28, 44, "AdjustmentLayerBlurr", F, "IDS_FILTER_BLURR", "Blur Background", LP::Filters, 22, -1},
    {32, 29, 45, "AdjustmentLayerColorPass", A, "IDS_ADVANCE_COLOR_PASS", "Color Pass", LP::Advance, 4, -1},
};
// clang-format on

std::string str(const char* s)
{
    return s ? std::string(s) : std::string("(none)");
}

} // namespace

TEST(FilterKindNumbers, EveryKindKeepsTheNumbersAndNamesItIsStoredUnder)
{
    EXPECT_EQ(std::size(kStored), std::size(filterkinds::kAll)) << "a kind was added or lost";
    for (const StoredKind& s : kStored) {
        const filterkinds::Kind* k = filterkinds::ByModelKind(s.modelKind);
        ASSERT_NE(k, nullptr) << "type id " << s.modelKind;
        SCOPED_TRACE(k->id);
        EXPECT_EQ(k->FilterIndex(), s.filterIndex);
        EXPECT_EQ(k->layerKind, s.layerKind);
        EXPECT_EQ(str(k->elementName), str(s.elementName));
        EXPECT_EQ(str(k->nameSection), str(s.nameSection));
        EXPECT_EQ(str(k->nameKey), str(s.nameKey));
        EXPECT_EQ(str(k->englishName), str(s.englishName));
        EXPECT_EQ(k->libraryPage, s.page);
        EXPECT_EQ(k->libraryType, s.libraryType);
        // The choice panels' window ids, by which scripts driving the
        // panels find them.
        if (s.panelControlId >= 0) {
            EXPECT_EQ(k->panelControlId, s.panelControlId);
        }
    }
}
