#include "develop/tables/SmallCurveTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SmallCurveTables, CrossProcessEndsAndChannelOrder)
{
    std::vector<std::uint16_t> t16;
    std::vector<std::uint8_t> t8;
    develop::BuildCrossProcessTable(&t16, nullptr, 4096, true);
    ASSERT_EQ(t16.size(), 4097u * 4);
    // 0 -> (0, 0, 0.1 count); count -> (1.1 count held to count, count, 0.9 count).
    EXPECT_EQ(t16[0], 0);
    EXPECT_EQ(t16[1], 0);
    EXPECT_EQ(t16[2], std::uint16_t(std::rint(409.6f)));
    EXPECT_EQ(t16[4096 * 4], 4096);
    EXPECT_EQ(t16[4096 * 4 + 1], 4096);
    EXPECT_EQ(t16[4096 * 4 + 2], std::uint16_t(std::rint(0.9f * 4096)));
    // The middle of the green S is the middle.
    EXPECT_EQ(t16[2048 * 4 + 1], 2048);
    develop::BuildCrossProcessTable(nullptr, &t8, 255, false);
    ASSERT_EQ(t8.size(), 256u * 4);
    EXPECT_EQ(t8[0], std::uint8_t(std::rint(25.5f))); // blue first
    EXPECT_EQ(t8[2], 0);                              // red third
    EXPECT_EQ(t8[255 * 4 + 2], 255);
    EXPECT_EQ(t8[255 * 4], std::uint8_t(std::rint(0.9f * 255)));
    for (int j = 1; j <= 255; ++j)
        ASSERT_GE(t8[std::size_t(j) * 4 + 2], t8[std::size_t(j - 1) * 4 + 2]) << j;
}

TEST(SmallCurveTables, CurvesFromNodes)
{
    int table[256];
    const double ix[] = {0, 1}, iy[] = {0, 1};
    ASSERT_TRUE(develop::BuildCurveFromNodes(2, ix, iy, table, 256));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
    // A straight line through three nodes stays a line; a lifted middle
    // node lifts the middle and keeps the ends.
    const double x[] = {0, 0.5, 1}, line[] = {0, 0.5, 1}, lifted[] = {0, 0.7, 1};
    ASSERT_TRUE(develop::BuildCurveFromNodes(3, x, line, table, 256));
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(table[i], i, 1) << i;
    ASSERT_TRUE(develop::BuildCurveFromNodes(3, x, lifted, table, 256));
    EXPECT_EQ(table[0], 0);
    EXPECT_NEAR(table[128], 0.7 * 256, 1);
    EXPECT_GT(table[64], 64 + 20);
    // Nodes the table cannot take.
    std::vector<double> many(257, 0.5);
    EXPECT_FALSE(develop::BuildCurveFromNodes(257, many.data(), many.data(), table, 256));
    EXPECT_FALSE(develop::BuildCurveFromNodes(1, x, line, table, 256));
    const double back[] = {0, 0.6, 0.4};
    table[5] = -1;
    ASSERT_TRUE(develop::BuildCurveFromNodes(3, back, line, table, 256));
    EXPECT_EQ(table[5], 5) << "nodes out of order give the identity";
}
