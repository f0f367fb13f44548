/*
 * Checks 16-bit output curve tables against results worked out directly from the curves, and then
 * the 256 x 256 table that brightens shadows. A test describes its curves with curve(), hands the
 * master and three channel pointers to the builder, and samples the result. The builder fills one
 * array with three planes of N entries in the order red, green, blue, so code i of a plane sits at
 * plane * N + i.
 */
#include "develop/tables/OutputCurveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using develop::BuildOutputCurveTables;
using pimage::DevelopCurveChannel;

namespace {

// One entry for each 16-bit code; N - 1 is therefore both the last index and white.
constexpr int N = 65536;

// Copies at most 256 nodes, while nodeCount keeps the full length of the list.
DevelopCurveChannel curve(std::vector<std::pair<double, double>> nodes, double gamma = 1.0)
{
    DevelopCurveChannel c;
    c.nodeCount = int(nodes.size());
    for (std::size_t i = 0; i < nodes.size() && i < 256; ++i) {
        c.x[i] = nodes[i].first;
        c.y[i] = nodes[i].second;
    }
    c.gamma = gamma;
    return c;
}

} // namespace

// Each plane is its channel's curve, then the master's, then the power of
// the two gammas; masterOnly leaves the channels out.
TEST(OutputCurveTables, ChannelThenMasterThenGamma)
{
    const DevelopCurveChannel identity = curve({{0, 0}, {1, 1}});
    const DevelopCurveChannel inverted = curve({{0, 1}, {1, 0}});
    const DevelopCurveChannel brighter = curve({{0, 0}, {1, 1}}, 2.0);
    // A gamma of g means the exponent 1 / g. With gamma 2, code 16384 is a quarter of the range,
    // its root is a half, and the rounded entry is 32768.
    auto power = [](int i, double e) { return int(std::trunc(std::pow(double(i) / (N - 1), e) * (N - 1) + 0.5)); };
    struct Case {
        const char* what;
        DevelopCurveChannel master, red, green, blue;
        bool masterOnly;
        std::function<int(int plane, int i)> expected;
        int tolerance;
    };
    // The gamma cases must match exactly, and two gammas of 2 multiply to the exponent 0.25. The
    // inverted curves are allowed 2 codes of difference. In the last case the channel curves are
    // far from the identity, so an identity result shows they were left out.
    const Case cases[] = {
        {"identity", identity, identity, identity, identity, false, [](int, int i) { return i; }, 0},
        {"master gamma 2", brighter, identity, identity, identity, false,
         [&](int, int i) { return power(i, 0.5); }, 0},
        {"gammas multiply", brighter, brighter, identity, identity, false,
         [&](int plane, int i) { return power(i, plane == 0 ? 0.25 : 0.5); }, 0},
        {"red inverted", identity, inverted, identity, identity, false,
         [](int plane, int i) { return plane == 0 ? N - 1 - i : i; }, 2},
        {"master inverted", inverted, identity, identity, identity, false, [](int, int i) { return N - 1 - i; }, 2},
        {"master only", identity, inverted, brighter, inverted, true, [](int, int i) { return i; }, 0},
    };
    std::vector<std::uint16_t> out(3 * N);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DevelopCurveChannel* channels[3] = {&c.red, &c.green, &c.blue};
        ASSERT_TRUE(BuildOutputCurveTables(out.data(), c.master, channels, N, c.masterOnly));
        for (int plane = 0; plane < 3; ++plane)
            for (int i : {0, 1, 255, 4096, 32768, 50000, N - 2, N - 1})
                EXPECT_NEAR(out[std::size_t(plane) * N + std::size_t(i)], c.expected(plane, i), c.tolerance)
                    << plane << " " << i;
    }
}

TEST(OutputCurveTables, TooManyNodesWriteNothing)
{
    DevelopCurveChannel many = curve({{0, 0}, {1, 1}});
    // One more than the 256 nodes a curve can hold.
    many.nodeCount = 257;
    const DevelopCurveChannel identity = curve({{0, 0}, {1, 1}});
    const DevelopCurveChannel* ok[3] = {&identity, &identity, &identity};
    const DevelopCurveChannel* bad[3] = {&identity, &many, &identity};
    // The 7 is a marker. In the second call red is valid and green is not, so the marker also
    // shows that no plane is written before a later channel is refused.
    std::vector<std::uint16_t> out(3 * N, 7);
    EXPECT_FALSE(BuildOutputCurveTables(out.data(), many, ok, N, false));
    EXPECT_FALSE(BuildOutputCurveTables(out.data(), identity, bad, N, false));
    for (std::uint16_t v : out)
        ASSERT_EQ(v, 7);
    // A curve of fewer than two nodes is no curve: the identity.
    DevelopCurveChannel none = identity;
    // The old nodes stay in place; the count alone decides that there is no curve.
    none.nodeCount = 0;
    ASSERT_TRUE(BuildOutputCurveTables(out.data(), none, ok, N, false));
    EXPECT_EQ(out[1234], 1234);
}

#include "develop/tables/BrightenTable.h"

// A factor lifts the deep shadows by itself and leaves white alone; a
// factor of 1 (or one that is not a number) changes nothing.
TEST(BrightenTable, FactorsLiftShadowsAndKeepWhite)
{
    double factors[256];
    // Factors are indexed by row: row 0 lifts by 3, row 1 is not a number and the remaining rows
    // are neutral.
    for (int r = 0; r < 256; ++r)
        factors[r] = r == 0 ? 3.0 : r == 1 ? std::nan("") : 1.0;
    // The flag chooses between gains to multiply by and values already multiplied.
    const std::vector<float> gains = develop::BuildBrightenTable(factors, true);
    const std::vector<float> values = develop::BuildBrightenTable(factors, false);
    ASSERT_EQ(gains.size(), 65536u);
    EXPECT_FLOAT_EQ(gains[0], 3.0f);
    EXPECT_FLOAT_EQ(gains[255], 1.0f);
    // The factor fades as 3 / (1 + 2 * i / 255): 3 at black, about 1.497 at 128 and exactly 1 at
    // white.
    EXPECT_NEAR(gains[128], 3.0 / (1 + 2 * 128 / 255.0), 1e-6);
    for (int i = 1; i < 255; ++i)
        EXPECT_GT(gains[std::size_t(i)], gains[std::size_t(i + 1)]) << "falls towards white";
    for (int r : {1, 2, 255})
        for (int i : {0, 64, 255}) {
            EXPECT_FLOAT_EQ(gains[std::size_t(r) * 256 + std::size_t(i)], 1.0f);
            EXPECT_FLOAT_EQ(values[std::size_t(r) * 256 + std::size_t(i)], float(i));
        }
    // The value table holds level times gain, so 128 becomes about 191.6.
    EXPECT_NEAR(values[128], 128 * 3.0 / (1 + 2 * 128 / 255.0), 1e-4);
}
