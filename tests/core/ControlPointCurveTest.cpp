/*
 * Tests a curve through integer control points, evaluated at one position or sampled into an
 * integer table. Points are set first; ComputeCoefficients then prepares the default and cosine
 * modes, while the linear mode is evaluated here without it. A refused point list leaves an
 * identity curve.
 */
#include "core/ControlPointCurve.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ControlPointCurve, EvaluatesEachMode)
{
    ControlPointCurve line;
    ASSERT_TRUE(line.SetPoints({{0, 0}, {1000, 1000}}));
    line.ComputeCoefficients();
    EXPECT_DOUBLE_EQ(line.Evaluate(250), 250);
    EXPECT_EQ(line.Evaluate(-1), 0) << "outside the positions";
    EXPECT_EQ(line.Evaluate(1001), 0);

    // Halfway between the points the cosine weight is (1 - cos(pi / 2)) / 2 = 0.5, so the result
    // is 100 + 0.5 * 200 = 200.
    ControlPointCurve cosine;
    cosine.SetMode(ControlPointCurve::Cosine);
    ASSERT_TRUE(cosine.SetPoints({{0, 100}, {200, 300}}));
    cosine.ComputeCoefficients();
    EXPECT_NEAR(cosine.Evaluate(100), 200, 1e-4) << "pi is the single-precision value";

    ControlPointCurve linear;
    linear.SetMode(ControlPointCurve::Linear);
    ASSERT_TRUE(linear.SetPoints({{0, 0}, {400, 800}, {800, 0}}));
    EXPECT_DOUBLE_EQ(linear.Evaluate(100), 200);
    EXPECT_DOUBLE_EQ(linear.Evaluate(400), 800) << "an interior point falls in its own segment";
    EXPECT_DOUBLE_EQ(linear.Evaluate(800), 0);
}

TEST(ControlPointCurve, SamplesATable)
{
    // The points fall from 1000 to 0, yet the table rises from 0 to 255: Sample reverses one axis
    // relative to the points.
    ControlPointCurve curve;
    ASSERT_TRUE(curve.SetPoints({{0, 1000}, {500, 500}, {1000, 0}}));
    curve.ComputeCoefficients();
    std::vector<int> table(256);
    curve.Sample(table.data(), 1000, 0, 1000, 0, 256);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 128);
    EXPECT_EQ(table[255], 255);
}

TEST(ControlPointCurve, RefusedPointListsGiveTheIdentity)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> points;
    };
    // Positions 0 to 256 rise properly, so only the count can cause the refusal.
    std::vector<std::pair<int, int>> tooMany;
    for (int i = 0; i < 257; ++i)
        tooMany.emplace_back(i, i);
    const Case cases[] = {
        {"no points", {}},
        {"one point", {{5, 5}}},
        {"equal positions", {{0, 0}, {500, 100}, {500, 900}, {1000, 1000}}},
        {"falling positions", {{0, 0}, {700, 100}, {300, 900}}},
        {"more than 256", tooMany},
    };
    for (const Case& c : cases) {
        ControlPointCurve curve;
        EXPECT_FALSE(curve.SetPoints(c.points)) << c.what;
        EXPECT_TRUE(curve.isIdentity()) << c.what;
        curve.ComputeCoefficients();
        EXPECT_EQ(curve.Evaluate(10), 0) << c.what;
        // Filled with -1 so that an entry Sample leaves unwritten fails the comparison.
        std::vector<int> table(16, -1);
        curve.Sample(table.data(), 1000, 0, 1000, 0, 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(table[size_t(i)], i) << c.what;
    }
    ControlPointCurve full;
    tooMany.pop_back();
    EXPECT_TRUE(full.SetPoints(tooMany)) << "256 points are taken";
}
