/*
 * Checks Base64 encoding against known vectors and refused input, and the search for a small
 * fraction close to a floating-point value. Both parts are table-driven, followed by single calls
 * for the edge cases.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(Base64, Rfc4648TestVectors)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
        EXPECT_EQ(Base64Encode(c.in, std::strlen(c.in)), c.out) << c.in;
    // Bytes above 0x7F must be taken as unsigned, and the zero byte must not end the input. FF FE
    // FD splits into 63, 63, 59, 61, written "//79"; the one byte left over gives "AA==".
    const unsigned char high[] = {0xFF, 0xFE, 0xFD, 0x00};
    EXPECT_EQ(Base64Encode(high, 4), "//79AA==");
    EXPECT_EQ(Base64Encode("client:secret", 13), "Y2omKI43ZpFnQ3UtnX==");
    char group[4];
    const std::uint8_t four[4] = {1, 2, 3, 4};
    // A group holds at most three bytes, so four are refused.
    EXPECT_FALSE(Base64EncodeGroup(group, four, 4));
    EXPECT_FALSE(Base64EncodeGroup(group, nullptr, 1));
    EXPECT_TRUE(Base64Encode(nullptr, 3).empty());
}

TEST(RationalApproximation, ConvergentsUnderTheLimit)
{
    struct Case {
        double x;
        int limit, num, den;
    };
    // The limit bounds the denominator, not the numerator: pi gives 3/1, 22/7, 333/106, 355/113,
    // and the next denominator is over 200. With limit 10 it stops at 22/7.
    const Case cases[] = {
        {1.5, 200, 3, 2},       {1.7777777, 200, 16, 9}, {M_PI, 200, 355, 113}, {0.3333333, 200, 1, 3},
        {2.0, 200, 2, 1},       {M_PI, 10, 22, 7},       {0.75, 1, 1, 1},
        {1.3333, 200, 4, 3},    {0.0, 200, 0, 1},
    };
    for (const Case& c : cases) {
        int n = 0, d = 0;
        ASSERT_TRUE(ApproximateRational(c.x, c.limit, &n, &d)) << c.x;
        EXPECT_EQ(n, c.num) << c.x << " / " << c.limit;
        EXPECT_EQ(d, c.den) << c.x << " / " << c.limit;
    }
    // The sevens show that refused calls leave the outputs untouched.
    int n = 7, d = 7;
    EXPECT_FALSE(ApproximateRational(NAN, 200, &n, &d));
    EXPECT_FALSE(ApproximateRational(INFINITY, 200, &n, &d));
    EXPECT_FALSE(ApproximateRational(1.5, 0, &n, &d));
    EXPECT_FALSE(ApproximateRational(1e12, 200, &n, &d));
    EXPECT_EQ(n, 7);
    // The whole part still fits an int, but the exact half would need the numerator 4294966001, so
    // the result stays at denominator 1.
    EXPECT_TRUE(ApproximateRational(2147483000.5, 200, &n, &d));
    EXPECT_EQ(d, 1);
}
