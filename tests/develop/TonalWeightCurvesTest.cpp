/*
 * Checks the weight curves that Update builds for shadows, ends and middle tones, first against
 * known values at 256 entries, then for reuse and rebuilding when Update is called again.
 */
#include "develop/tables/TonalWeightCurves.h"

#include <gtest/gtest.h>

#include <algorithm>

using develop::TonalWeightCurves;

TEST(TonalWeightCurves, TheDefaultCurvesPeakWhereTheyShould)
{
    TonalWeightCurves t;
    ASSERT_TRUE(t.Update(50, 50, 85, 85, 256));
    const auto peak = std::max_element(t.ShadowWeight.begin(), t.ShadowWeight.end());
    EXPECT_EQ(peak - t.ShadowWeight.begin(), 14);
    EXPECT_NEAR(*peak, 0.8499, 1e-4);
    EXPECT_NEAR(t.EndsWeight[0], 0.8497, 1e-4);
    EXPECT_NEAR(t.EndsWeight[255], 0.8477, 1e-4);
    EXPECT_NEAR(t.MidWeight[128], 1.0, 1e-6);
    // The floor is what the peak shadow weight leaves of 1: 1 - 0.8499 = 0.1501.
    EXPECT_GE(*std::min_element(t.MidWeight.begin(), t.MidWeight.end()), 0.1501f - 1e-4f);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_NEAR(t.ShadowWeightThird[i], t.ShadowWeight[i] / 3, 1e-6);
        EXPECT_NEAR(t.EndsWeightThird[i], t.EndsWeight[i] / 3, 1e-6);
    }
    // The same settings and length leave the curves; a new length remakes them.
    const float* before = t.ShadowWeight.data();
    ASSERT_TRUE(t.Update(50, 50, 85, 85, 256));
    EXPECT_EQ(t.ShadowWeight.data(), before);
    ASSERT_TRUE(t.Update(50, 50, 85, 85, 1024));
    EXPECT_EQ(t.MidWeight.size(), 1024u);
    // The peak keeps its relative place: 14 of 255 and 55 of 1023 are both about 0.054.
    EXPECT_EQ(std::max_element(t.ShadowWeight.begin(), t.ShadowWeight.end()) - t.ShadowWeight.begin(), 55);
    EXPECT_EQ(develop::Lerp(2.0, 4.0, 0.25), 2.5);
}
