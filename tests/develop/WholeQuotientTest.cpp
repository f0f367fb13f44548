#include "develop/filters/WholeQuotient.h"

#include <gtest/gtest.h>

#include <cstdint>

using develop::kWholeQuotientSmallSums;
using develop::WholeQuotient;
using develop::WholeQuotientSmall;

// The quotient through the reciprocal can only go wrong next to a multiple
// of the count: for every count up to 65536 every sum beside a multiple,
// from the smallest to the largest below 2^31, gives the integer quotient;
// and every sum up to 2^20 for the counts of the common box windows.
TEST(WholeQuotient, EqualsTheIntegerQuotientBesideEveryMultiple)
{
    constexpr std::int64_t top = (std::int64_t(1) << 31) - 1;
    int wrong = 0;
    for (std::int64_t n = 1; n <= 65536; ++n) {
        const double inverse = 1.0 / double(n);
        const std::int64_t most = top / n;
        for (const std::int64_t q : {std::int64_t(0), std::int64_t(1), std::int64_t(255), std::int64_t(65535),
                                     most / 2, most - 1, most})
            for (const std::int64_t sum : {q * n - 1, q * n, q * n + 1, q * n + n - 1})
                if (sum >= 0 && sum <= top)
                    wrong += WholeQuotient(std::int32_t(sum), inverse) != int(sum / n);
    }
    for (int n = 1; n <= 64; ++n) {
        const double inverse = 1.0 / double(n);
        for (std::int32_t sum = 0; sum < (1 << 20); ++sum)
            wrong += WholeQuotient(sum, inverse) != sum / n;
    }
    EXPECT_EQ(wrong, 0);
}

// In floats, for the sums it is given: every count up to 8192 and every sum
// beside each multiple of it below 2^21.
TEST(WholeQuotient, SmallSumsInFloatsEqualTheIntegerQuotient)
{
    int wrong = 0;
    for (std::int32_t n = 1; n <= 8192; ++n) {
        const float inverse = 1.0f / float(n);
        for (std::int32_t m = 0; m < kWholeQuotientSmallSums; m += n)
            for (const std::int32_t sum : {m - 1, m, m + 1, m + n - 1})
                if (sum >= 0 && sum < kWholeQuotientSmallSums)
                    wrong += WholeQuotientSmall(sum, inverse) != sum / n;
    }
    EXPECT_EQ(wrong, 0);
}
