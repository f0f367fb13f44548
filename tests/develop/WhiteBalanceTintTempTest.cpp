/*
 * Runs the temperature and tint filter on small pictures of one colour and compares the result
 * with a formula worked out in the test. The fixture writes and reads pixels at 8 and 16 bits per
 * channel and hides their different channel orders, so the same expectations serve both depths.
 * Further tests cover the settings that must change nothing, a stop from the progress callback and
 * the filter's entry in the class table.
 */
#include "DevelopImageTest.h"

#include "develop/CWhiteBalanceTintTemp.h"
#include "gfx/ColorTemperature.h"
#include "pimage/FilterClassTable.h"

#include <cmath>

using develop::CWhiteBalanceTintTemp;
using develop::CWhiteBalanceTintTempParams;
using pimage::CDIBRef;

namespace {

class WhiteBalanceTintTempTest : public DevelopImageTest {
protected:
    // Every pixel (r, g, b) with an alpha that varies along the row, at 8 or
    // 16 bits per channel (the 16-bit values are the 8-bit ones x 257).
    CDIBRef picture(int bits, int r, int g, int b)
    {
        CDIBRef d = make(8, 20, bits);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 8; ++x) {
                // 32-bit pixels are stored blue first and 64-bit pixels red first; read() undoes
                // the same difference. Alpha reaches 30 * 7 = 210 or 7000 * 7 = 49000, so it stays
                // within its type.
                if (bits == 32) {
                    std::uint8_t* p = d->GetRow(y) + 4 * x;
                    p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = std::uint8_t(30 * x);
                } else {
                    auto* p = reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
                    p[0] = std::uint16_t(r * 257), p[1] = std::uint16_t(g * 257), p[2] = std::uint16_t(b * 257);
                    p[3] = std::uint16_t(7000 * x);
                }
            }
        return d;
    }
    // Red, green, blue and alpha of a pixel, in 8-bit units.
    static void read(const CDIBRef& d, int x, int y, double rgba[4])
    {
        if (d->GetBitCount() == 32) {
            const std::uint8_t* p = d->GetRow(y) + 4 * x;
            rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        } else {
            const auto* p = reinterpret_cast<const std::uint16_t*>(d->GetRow(y)) + 4 * x;
            for (int k = 0; k < 4; ++k)
                rgba[k] = p[k] / 257.0;
        }
    }
};

} // namespace

TEST_F(WhiteBalanceTintTempTest, TheCastIsTakenOutPerChannelInBothDepths)
{
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        const CDIBRef src = picture(bits, 120, 120, 120);
        CWhiteBalanceTintTemp filter;
        CWhiteBalanceTintTempParams p;
        p.TemperatureOffset = -0.6f; // warm light: red comes down, blue goes up
        p.TintOffset = 0.3f;
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), bits);
        float gain[3];
        // The gains describe the cast, so the expected value divides by them: a red gain above 1
        // lowers red.
        gfx::ComputeWhiteBalanceGains(p.TemperatureOffset, p.TintOffset, &gain[0], &gain[1], &gain[2]);
        // The correction fades out towards white. At 120 the weight is 1 - 0.4706^8, about 0.998,
        // so nearly the whole change applies; at 255 it is 0.
        const double t = 120.0 / 255, weight = 1 - std::pow(t, 8);
        for (int x : {0, 5}) {
            double in[4], o[4];
            read(src, x, 7, in);
            read(out, x, 7, o);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o[c], std::min(255.0, 120 + (120 / gain[c] - 120) * weight), 1.0) << "channel " << c;
            // Alpha must match exactly, not within a tolerance. Columns 0 and 5 have different
            // alphas, the first of them 0, so a fully transparent pixel is corrected too.
            EXPECT_EQ(o[3], in[3]);
        }
        double o[4];
        read(out, 3, 3, o);
        // The expectation above depends on ComputeWhiteBalanceGains; these fixed bounds check the
        // direction of the change without it.
        EXPECT_LT(o[0], 110);
        EXPECT_GT(o[2], 140);
    }
}

TEST_F(WhiteBalanceTintTempTest, NothingChangesWithoutOffsetsWithoutAmountOrInWhite)
{
    struct Case {
        float temperature, tint, amount;
        int value;
    };
    // In order: no offsets, an amount of 0, and white twice with the full amount, where the weight
    // 1 - 1^8 is 0 even for the largest offsets used here.
    const Case cases[] = {{0, 0, 1, 90}, {0.8f, -0.5f, 0, 90}, {0.8f, -0.5f, 1, 255}, {-1, 1, 1, 255}};
    for (int bits : {32, 64})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " " << c.temperature << " " << c.amount << " " << c.value);
            const CDIBRef src = picture(bits, c.value, c.value, c.value);
            CWhiteBalanceTintTemp filter;
            CWhiteBalanceTintTempParams p;
            p.TemperatureOffset = c.temperature;
            p.TintOffset = c.tint;
            p.Amount = c.amount;
            EXPECT_TRUE(sameImage(filter.Apply(src, &p), src));
        }
}

TEST_F(WhiteBalanceTintTempTest, AStopFromTheProgressGivesNothing)
{
    const CDIBRef src = picture(32, 100, 150, 200);
    CWhiteBalanceTintTemp filter;
    CWhiteBalanceTintTempParams p;
    p.TemperatureOffset = 0.5f;
    // Returning 0 asks for a stop; Apply must then give an empty image, not a partly corrected
    // one.
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());
}

TEST(WhiteBalanceTintTempClass, IsListedInTheClassTable)
{
    const pimage::FilterClassInfo* info = pimage::FindFilterClass("CWhiteBalanceTintTemp");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, 0);
    EXPECT_EQ(info->nameStringId, 8134);
    EXPECT_EQ(info->formats, (std::vector<int>{296, 48}));
    // The table and the filter object each state the formats and the name id, so a change to one
    // needs the same change to the other. The order of the formats counts in this comparison.
    const CWhiteBalanceTintTemp filter;
    EXPECT_EQ(filter.GetSupportedFormats(), info->formats);
    EXPECT_EQ(filter.GetNameStringID(), 8134);
    EXPECT_TRUE(filter.HandlesAlpha(nullptr));
}
