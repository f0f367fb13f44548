/*
 * Checks the names of the adjustment layer kinds against the kinds that the factory can really
 * make. The loop tries each number from 0 to 63, lets CreateAdjustmentLayerSettings decide whether
 * it exists, and then checks its key, section and English text. A few rows are compared word for
 * word afterwards.
 */
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/AdjustmentLayerNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace pimage;

TEST(AdjustmentLayerNames, EveryKindHasItsLibraryText)
{
    // Every kind that can be made has its own key and English text, but
    // the portion mosaic, which the library does not list.
    std::set<std::string> keys;
    int kinds = 0;
    for (int kind = 0; kind < 64; ++kind) {
        const AdjustmentLayerNameText t = AdjustmentLayerNameTextOf(kind);
        if (!CreateAdjustmentLayerSettings(kind)) {
            // EXPECT_STREQ tells null from empty, so a number without a kind must give an empty
            // string.
            EXPECT_STREQ(t.key, "") << kind;
            EXPECT_TRUE(AdjustmentLayerDisplayName(kind, nullptr).isEmpty()) << kind;
            continue;
        }
        ++kinds;
        if (kind == 39) {
            EXPECT_STREQ(t.english, "") << "portion mosaic";
            continue;
        }
        EXPECT_NE(std::string(t.english), "") << kind;
        EXPECT_TRUE(keys.insert(t.key).second) << "key of kind " << kind << " used twice";
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the key carries its section's prefix.
        EXPECT_EQ(std::string(t.key).rfind(std::string(t.section) == "LibraryFilter" ? "IDS_FILTER_" : "IDS_ADVANCE_", 0),
                  0u)
            << kind;
    }
    // Kind 39 is included, as it is counted before its continue. A new kind changes this total.
    EXPECT_EQ(kinds, 27);

    struct Row {
        int kind;
        const char* section;
        const char* key;
        const char* english;
    };
    for (const Row& r : {Row{9, "LibraryFilter", "IDS_FILTER_BLACK_WHITE", "Black & White"},
                         Row{20, "LibraryFilter", "IDS_FILTER_TONVARI", "Tonvari"},
                         Row{38, "LibraryFilter", "IDS_FILTER_SEASON", "Four Seasons"},
                         Row{40, "LibraryAdvance", "IDS_ADVANCE_COLOR_LUT", "Color LUTs"},
                         Row{44, "LibraryFilter", "IDS_FILTER_BLURR", "Blur Background"},
                         Row{45, "LibraryAdvance", "IDS_ADVANCE_COLOR_PASS", "Color Pass"}}) {
        const AdjustmentLayerNameText t = AdjustmentLayerNameTextOf(r.kind);
        EXPECT_STREQ(t.section, r.section) << r.kind;
        EXPECT_STREQ(t.key, r.key) << r.kind;
        EXPECT_EQ(AdjustmentLayerDisplayName(r.kind, nullptr), QString::fromUtf8(r.english)) << r.kind;
    }
}
