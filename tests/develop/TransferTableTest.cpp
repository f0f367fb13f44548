#include "develop/tables/TransferTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace develop;

TEST(TransferTable, EntriesFollowTheirCurveAndInvert)
{
    const int n = 65536;
    std::vector<std::int32_t> enc(n), dec(n);
    struct Pair {
        int encode, decode;
    };
    for (const Pair& p : {Pair{kSRGBEncode, kSRGBDecode}, Pair{kGamma18Encode, kGamma18Decode},
                          Pair{kGamma22Encode, kGamma22Decode}}) {
        ASSERT_TRUE(FillTransferTable(n, p.encode, enc.data()));
        ASSERT_TRUE(FillTransferTable(n, p.decode, dec.data()));
        EXPECT_EQ(enc[0], 0);
        EXPECT_EQ(dec[0], 0);
        // Rising, encoding above the diagonal and decoding below it.
        for (int i = 1; i < n; ++i) {
            ASSERT_GE(enc[std::size_t(i)], enc[std::size_t(i) - 1]);
            ASSERT_GE(enc[std::size_t(i)], i);
            ASSERT_LE(dec[std::size_t(i)], i);
        }
        // Decoding an encoded value returns near it (the truncations lose a
        // little where the decoding curve is steep).
        for (int i = 1000; i < n; i += 997)
            EXPECT_NEAR(dec[std::size_t(enc[std::size_t(i)])], i, 1 + i / 2000) << p.encode << " at " << i;
    }
    // The linear foot of sRGB and a hand value: 0.5^(1/2.2) x 65536.
    ASSERT_TRUE(FillTransferTable(n, kSRGBEncode, enc.data()));
    EXPECT_EQ(enc[100], std::int32_t(std::trunc(65536.0 * 12.92 * 100.0 / 65536.0)));
    ASSERT_TRUE(FillTransferTable(n, kGamma22Encode, enc.data()));
    EXPECT_EQ(enc[32768], std::int32_t(std::trunc(65536.0 * std::pow(0.5, 1.0 / 2.2))));
}

TEST(TransferTable, UnknownKindOrBadTableWritesNothing)
{
    std::vector<std::int32_t> t(16, -7);
    EXPECT_FALSE(FillTransferTable(16, 6, t.data()));
    EXPECT_FALSE(FillTransferTable(16, -1, t.data()));
    EXPECT_FALSE(FillTransferTable(0, 0, t.data()));
    EXPECT_FALSE(FillTransferTable(16, 0, nullptr));
    for (std::int32_t v : t)
        EXPECT_EQ(v, -7);
}
