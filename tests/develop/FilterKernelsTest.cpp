#include "pimage/CRangeWeightTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using pimage::CRangeWeightTable;

TEST(BilateralWeights, TablesAtTheirEdgesAndDifferencesPastThem)
{
    CRangeWeightTable t(10);
    t.BuildCauchy(16, 1.0);
    // Cauchy: the centre weighs most, the ends least; a difference past the
    // table takes the end weight instead of reading past it.
    EXPECT_GT(t.Weight(0), t.Weight(10));
    EXPECT_EQ(t.Weight(10), t.Weight(-10));
    EXPECT_EQ(t.Weight(500), t.Weight(10));
    EXPECT_EQ(t.Weight(-500), t.Weight(-10));

    ASSERT_TRUE(t.SetJoint(16, 2.0, 1.0, 1.0, 2));
    EXPECT_EQ(t.JointWeight(0, 0, 0), 65536);
    // base^(-(i^2 + j^2) / (2 m^2 sigma^2) - (l / n)^2 / sigma^2)
    EXPECT_EQ(t.JointWeight(2, 2, 10), std::int32_t(std::trunc(65536 * std::pow(2.0, -0.5 * 8 / 4.0 - 1.0))));
    EXPECT_EQ(t.JointWeight(-1, 2, -5), std::int32_t(std::trunc(65536 * std::pow(2.0, -0.5 * 5 / 4.0 - 0.25))));
    EXPECT_EQ(t.JointWeight(0, 0, 99), t.JointWeight(0, 0, 10));
    EXPECT_EQ(t.JointWeight(3, 0, 0), 0);
    CRangeWeightTable wide(256);
    EXPECT_FALSE(wide.SetJoint(16, 2.0, 1.0, 1.0, 2));
}

TEST(BilateralWeights, AMaskOfZerosGivesTheCentreAndFlatAreasStayFlat)
{
    CRangeWeightTable t(255);
    t.BuildCauchy(16, 0.5);
    std::vector<std::uint8_t> a(5, 90), b(5, 90), c(5, 90);
    b[2] = 200;
    const std::uint8_t* rows[3] = {a.data(), b.data(), c.data()};
    const int zeros[9] = {};
    EXPECT_EQ(t.WeightedMean(rows, 2, 1, 5, 3, 1, zeros), 200);
    const int ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    b[2] = 90;
    EXPECT_EQ(t.WeightedMean(rows, 2, 1, 5, 3, 1, ones), 90);
    ASSERT_TRUE(t.SetJoint(16, 2.0, 0.3, 1.0, 1));
    EXPECT_EQ(t.WeightedMean(rows, 2, 1, 5, 3, 1, ones), 90);
    EXPECT_EQ(t.WeightedMean(rows, 0, 0, 5, 3, 1, ones), 90); // the corner: rows and columns outside skipped
}
