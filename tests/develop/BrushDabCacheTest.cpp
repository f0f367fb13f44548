/*
 * Tests the round brush masks that a cache makes from a diameter, a feather width and a bit depth,
 * and the weight function for one distance. Masks are read as weights from 0 to 1, so the same
 * expectations serve 8 and 16 bits. The cache returns the same picture while the three values
 * stay, and an empty reference when they cannot make a mask.
 */
#include "DevelopImageTest.h"
#include "develop/tables/BrushDabCache.h"

#include <cstdint>

using namespace develop;

namespace {

class BrushDab : public DevelopImageTest {
protected:
    static double at(const pimage::CDIBRef& dab, int x, int y)
    {
        const std::uint8_t* row = dab->GetRow(y);
        if (dab->GetPixelFormat() == pimage::PF_GREY16)
            return reinterpret_cast<const std::uint16_t*>(row)[x] / 65535.0;
        return row[x] / 255.0;
    }
};

TEST_F(BrushDab, IsFullInsideSoftAcrossTheFeatherAndSymmetric)
{
    for (int bits : {8, 16}) {
        BrushDabCache cache;
        const pimage::CDIBRef dab = cache.Get(10, 4, bits);
        ASSERT_TRUE(dab) << bits;
        // The feather is added on both sides: 10 + 2 * 4 = 18.
        EXPECT_EQ(dab->GetWidth(), 18);
        EXPECT_EQ(dab->GetHeight(), 18);
        EXPECT_EQ(dab->GetPixelFormat(), bits == 16 ? pimage::PF_GREY16 : pimage::PF_GREY8);
        EXPECT_DOUBLE_EQ(at(dab, 9, 9), 1.0);
        EXPECT_DOUBLE_EQ(at(dab, 0, 0), 0.0);
        EXPECT_DOUBLE_EQ(at(dab, 17, 17), 0.0);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                // Mirroring x to 17 - x puts the centre between pixels 8 and 9, so no single pixel
                // is the middle.
                EXPECT_EQ(at(dab, x, y), at(dab, 17 - x, y));
                EXPECT_EQ(at(dab, x, y), at(dab, y, x));
            }
        // Falls without rising from the centre out along a row.
        for (int x = 9; x < 17; ++x)
            EXPECT_GE(at(dab, x, 9), at(dab, x + 1, 9));
        // Pixel 15 lies 6.5 pixels from the centre, between the radius of 5 and the outer edge at
        // 9.
        EXPECT_GT(at(dab, 15, 9), 0.0);
        EXPECT_LT(at(dab, 15, 9), 1.0);
    }
}

TEST_F(BrushDab, IsKeptWhileItsValuesStay)
{
    BrushDabCache cache;
    const pimage::CDIBRef a = cache.Get(8, 2, 8);
    EXPECT_EQ(cache.Get(8, 2, 8), a);
    EXPECT_NE(cache.Get(8, 3, 8), a);
    const pimage::CDIBRef b = cache.Get(8, 3, 16);
    EXPECT_EQ(b->GetPixelFormat(), pimage::PF_GREY16);
    cache.Clear();
    EXPECT_NE(cache.Get(8, 3, 16), b);
}

TEST_F(BrushDab, RefusesWhatCannotBeADab)
{
    BrushDabCache cache;
    EXPECT_FALSE(cache.Get(0, 2, 8));
    EXPECT_FALSE(cache.Get(4, -1, 8));
    EXPECT_FALSE(cache.Get(4, 2, 24));
    // The full width would be 3 * 2^30, which does not fit a 32-bit int.
    EXPECT_FALSE(cache.Get(1 << 30, 1 << 30, 8));
    // No feather: a hard disc.
    const pimage::CDIBRef hard = cache.Get(6, 0, 8);
    ASSERT_TRUE(hard);
    EXPECT_EQ(hard->GetWidth(), 6);
    EXPECT_DOUBLE_EQ(at(hard, 3, 3), 1.0);
    // The corner pixel is about 3.5 pixels from the centre, outside the radius of 3.
    EXPECT_DOUBLE_EQ(at(hard, 0, 0), 0.0);
}

TEST(BrushDabWeight, EndsOfTheFeather)
{
    EXPECT_DOUBLE_EQ(BrushDabWeight(0, 5, 4), 1.0);
    EXPECT_DOUBLE_EQ(BrushDabWeight(5, 5, 4), 1.0);
    EXPECT_DOUBLE_EQ(BrushDabWeight(7, 5, 4), 0.5);
    EXPECT_DOUBLE_EQ(BrushDabWeight(9, 5, 4), 0.0);
    // A feather of 0 leaves no ramp to divide by, so anything past the radius is 0.
    EXPECT_DOUBLE_EQ(BrushDabWeight(5.5, 5, 0), 0.0);
}

} // namespace
