#include "develop/stages/RoundToLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// What the tone passes computed before: rint, then held to the 16-bit range.
int reference(float v)
{
    const double r = std::rint(v);
    if (!(r > 0))
        return 0;
    return r >= 65535 ? 65535 : int(r);
}

TEST(RoundToLevel, MatchesRintThenClampEverywhere)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, -0.5f, -0.51f, 0.49999997f, 65534.5f, 65535.5f, 65535.0f,
                           65536.0f, 69999.9f, 70000.0f, 70001.0f, 2.2e9f, 3e9f, -2.2e9f, -3e9f, 1e30f, -1e30f, inf,
                           -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(), 12345.5f, 12346.5f};
    for (float v : cases)
        EXPECT_EQ(develop::RoundToLevel(v), reference(v)) << v;
    // Every quarter step over the range and past both ends.
    for (int q = -40; q <= 4 * 70100; ++q) {
        const float v = float(q) * 0.25f;
        ASSERT_EQ(develop::RoundToLevel(v), reference(v)) << v;
    }
    // Arbitrary bit patterns, NaNs and infinities among them.
    std::mt19937 random(7);
    for (int i = 0; i < 2000000; ++i) {
        const std::uint32_t bits = random();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_EQ(develop::RoundToLevel(v), reference(v)) << bits;
    }
}

} // namespace
