#include "develop/stages/RawToneRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using develop::RawToneRow;

// The vector road against the plain one: random camera pixels through
// random tables and matrices, hostile entries among them (large enough to
// overflow a float sum, infinite, not a number, negative zero), at lengths
// around the block size, with and without the output matrix; the pixels
// past the clip level are listed alike, each once and in order.
TEST(RawToneRow, TheVectorRoadGivesThePlainRoadsBytes)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float entries[] = {0.7f, -0.3f, 1.9f, 0.0f, -0.0f, 1e-8f, 0.33333334f, 3e4f, -3e4f, 1e35f, -1e35f,
                             inf,  -inf,  nan};
    std::mt19937 random(11);
    std::vector<std::uint16_t> tables[7];
    for (auto& t : tables) {
        t.resize(RawToneRow::kLevels);
        for (auto& v : t)
            v = std::uint16_t(random());
    }
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        RawToneRow row;
        // Mostly ordinary matrices, each third with one hostile entry.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                row.toWorking[r][k] = float(random() % 2000) / 1000.0f - 0.5f;
                row.toOutput[r][k] = float(random() % 2000) / 1000.0f - 0.5f;
            }
        if (round % 3 == 0) {
            row.toWorking[random() % 3][random() % 3] = entries[random() % std::size(entries)];
            row.toOutput[random() % 3][random() % 3] = entries[random() % std::size(entries)];
        }
        for (int k = 0; k < 3; ++k) {
            row.channel[k] = tables[k].data();
            row.working[k] = tables[round % 2 ? 3 + k : 3].data();
        }
        row.outputEncode = tables[6].data();
        row.outputMatrix = round % 4 != 1;
        row.mayClip = round % 5 != 0;
        row.clip = int(random() % 70000);
        for (int n : {0, 1, 7, 63, 64, 65, 129, 300}) {
            SCOPED_TRACE(n);
            std::vector<std::uint16_t> in(std::size_t(n) * 4);
            for (auto& v : in)
                v = std::uint16_t(random());
            std::vector<std::uint16_t> plain(in.size() + 4, 7), vector(in.size() + 4, 7);
            std::vector<int> plainClipped(std::size_t(n) + 1, -1), vectorClipped(std::size_t(n) + 1, -1);
            const int a = develop::RunRawToneRow(row, in.data(), plain.data(), n, plainClipped.data(), false);
            const int b = develop::RunRawToneRow(row, in.data(), vector.data(), n, vectorClipped.data(), true);
            ASSERT_EQ(plain, vector);
            EXPECT_EQ(plain[std::size_t(n) * 4], 7) << "written past the row";
            EXPECT_EQ(plainClipped[std::size_t(n)], -1) << "listed past the row";
            int expected = 0;
            for (int x = 0; x < n; ++x) {
                EXPECT_EQ(plain[std::size_t(x) * 4 + 3], 0);
                const std::uint16_t* p = &in[std::size_t(x) * 4];
                const int top = std::max({row.channel[0][p[0]], row.channel[1][p[1]], row.channel[2][p[2]]});
                expected += row.mayClip && top > row.clip ? 1 : 0;
            }
            ASSERT_EQ(a, expected);
            ASSERT_EQ(b, expected);
            EXPECT_TRUE(std::equal(plainClipped.begin(), plainClipped.begin() + a, vectorClipped.begin()));
            const auto listed = plainClipped.begin() + a;
            EXPECT_TRUE(std::adjacent_find(plainClipped.begin(), listed, std::greater_equal<int>()) == listed);
        }
    }
}

} // namespace
