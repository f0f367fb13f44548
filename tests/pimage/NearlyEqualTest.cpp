#include "pimage/DevelopCurveChannel.h"
#include "pimage/NearlyEqual.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using pimage::DevelopCurveChannel;
using pimage::NearlyEqual;

namespace {

struct NearCase {
    double a;
    double b;
    bool equal;
};
const double kEdge = 1e-5;
const NearCase kNear[] = {
    {1e6, 1e6 + 1, true},                // the relative edge: 1 / (1e6 + 1) < 1e-5
    {1e6, 1e6 + 10, true},               // 10 / (1e6 + 10) just below 1e-5
    {1e6, 1e6 + 10.5, false},            // just above
    {1.0, 1.0 + 0.99e-5, true},          // inside, from the other side
    {1.0 + 0.99e-5, 1.0, true},          // argument order does not matter
    {1.0, 1.0 + 1.01e-5, false},
    {-1.0, -1.0 - 0.99e-5, true},        // signs: negative pairs alike
    {1.0, -1.0, false},                  // opposite signs are far apart
    {1e-20, -1e-20, false},              // however small, when above the absolute floor
    {0.0, 0.0, true},
    {0.0, -0.0, true},
    {0.0, 1e-30, false},                 // relative to 1e-30 the whole value differs
    {0.0, 5e-38, true},                  // below the absolute 1e-37
    {0.0, DBL_TRUE_MIN, true},           // a denormal against zero
    {DBL_TRUE_MIN, -DBL_TRUE_MIN, true},
    {0.0, 2e-37, false},
    {HUGE_VAL, HUGE_VAL, true},
    {HUGE_VAL, DBL_MAX, false},
    {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false},
    {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
};

} // namespace

TEST(NearlyEqual, DevelopTolerance)
{
    for (const auto& c : kNear) {
        EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(NearlyEqual(c.a, c.b, kEdge, 1e-37), c.equal) << c.a << " vs " << c.b;
    }
    // The tolerances are the caller's.
    EXPECT_TRUE(NearlyEqual(1.0, 1.1, 0.1, 0.0));
    EXPECT_FALSE(NearlyEqual(1.0, 1.1, 0.05, 0.0));
    EXPECT_TRUE(NearlyEqual(0.0, 0.5, 0.0, 0.6));
}

TEST(DevelopCurveChannel, Equality)
{
    const DevelopCurveChannel identity;
    EXPECT_EQ(identity.nodeCount, 2);
    EXPECT_EQ(identity.x[1], 1.0);
    EXPECT_EQ(identity.y[1], 1.0);
    EXPECT_EQ(identity.x[2], 0.0);
    EXPECT_EQ(identity.gamma, 1.0);
    EXPECT_EQ(identity.whitePoint, 255);

    DevelopCurveChannel c;
    c.x[5] = 0.7; // past the count: takes no part
    EXPECT_TRUE(c.IsEqual(identity));
    c.y[1] = 1.0 + 1e-7; // within the tolerance
    c.gamma = 1.0 - 1e-7;
    EXPECT_TRUE(c.IsEqual(identity));

    auto differs = [&identity](auto change) {
        DevelopCurveChannel d;
        change(d);
        return !d.IsEqual(identity) && !identity.IsEqual(d);
    };
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.blackPoint = 1; }));
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.whitePoint = 254; }));
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.gamma = 1.1; }));
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.x[0] = 0.01; }));
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.y[1] = 0.9; }));
    // Different node counts, even with the same first nodes.
    EXPECT_TRUE(differs([](DevelopCurveChannel& d) { d.nodeCount = 3; }));
}

TEST(DevelopCurveChannel, CountsFromDocumentsStayInsideTheArrays)
{
    DevelopCurveChannel a;
    DevelopCurveChannel b;
    a.nodeCount = b.nodeCount = 100000; // as a crafted document might leave it
    EXPECT_EQ(a.UsableNodeCount(), DevelopCurveChannel::kMaxNodes);
    EXPECT_TRUE(a.IsEqual(b));
    b.y[255] = 0.5;
    EXPECT_FALSE(a.IsEqual(b));
    a.nodeCount = b.nodeCount = -3;
    EXPECT_EQ(a.UsableNodeCount(), 0);
    EXPECT_TRUE(a.IsEqual(b));
}
