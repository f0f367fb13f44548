/*
 * Checks the mask that ApplyDefringe makes from a black and white edge: it peaks at the edge,
 * spreads with the radius and is 0 far away. One test also covers the stage cache, which keeps a
 * mask only when asked and then returns that same picture. The other compares masks for radii that
 * scale to half a pixel or less.
 */
#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"

using develop::CDevelopParams;
using develop::CDevelopProcessor;
using pimage::CDIBRef;

namespace {

class DefringeMaskTest : public DevelopImageTest {
protected:
    // Black on the left, white from column 20 on.
    CDIBRef edge()
    {
        CDIBRef d = make(40, 30, 24);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                std::memset(d->GetRow(y) + 3 * x, x < 20 ? 0 : 255, 3);
        return d;
    }
    // Reads byte x of a row, which is pixel x only in an 8-bit mask.
    static int at(const CDIBRef& d, int x, int y) { return d->GetRow(y)[x]; }
};

} // namespace

TEST_F(DefringeMaskTest, TheMaskFollowsTheEdgesAndWidensWithTheRadius)
{
    const CDIBRef picture = edge();
    CDevelopProcessor processor;
    CDevelopParams settings;
    settings.m_pChromaticAberration->nDefringeRadius = 1;
    const CDIBRef narrow = processor.ApplyDefringe(picture, settings, 1.0f, false);
    ASSERT_FALSE(narrow.IsEmpty());
    EXPECT_EQ(narrow->GetBitCount(), 8);
    EXPECT_EQ(narrow->GetWidth(), 40);
    // The step lies between columns 19 and 20, so either may hold the peak.
    EXPECT_GT(std::max(at(narrow, 19, 15), at(narrow, 20, 15)), 40);
    EXPECT_EQ(at(narrow, 5, 15), 0);
    EXPECT_EQ(at(narrow, 34, 15), 0);
    EXPECT_TRUE(processor.StageCache(5).IsEmpty()) << "kept without keep";

    settings.m_pChromaticAberration->nDefringeRadius = 8;
    const CDIBRef wide = processor.ApplyDefringe(picture, settings, 1.0f, true);
    ASSERT_FALSE(wide.IsEmpty());
    // A wider blur spreads the same step, so the mask rises at column 23 and sinks at the edge.
    EXPECT_GT(at(wide, 23, 15), at(narrow, 23, 15) + 5);
    EXPECT_LT(at(wide, 19, 15), at(narrow, 19, 15));
    // Kept: the next call of the same size gets it whatever its settings.
    EXPECT_EQ(processor.StageCache(5).Get(), wide.Get());
    settings.m_pChromaticAberration->nDefringeRadius = 1;
    EXPECT_EQ(processor.ApplyDefringe(picture, settings, 1.0f, true).Get(), wide.Get());
}

TEST_F(DefringeMaskTest, ARadiusBelowHalfAPixelBlursByOne)
{
    const CDIBRef picture = edge();
    CDevelopParams settings;
    CDevelopProcessor a, b, c;
    // Each setting runs on its own processor, so that no kept mask can stand in for another.
    settings.m_pChromaticAberration->nDefringeRadius = 0;
    const CDIBRef zero = a.ApplyDefringe(picture, settings, 1.0f, false);
    settings.m_pChromaticAberration->nDefringeRadius = 1;
    const CDIBRef scaledDown = b.ApplyDefringe(picture, settings, 0.4f, false); // 0.4 px
    const CDIBRef half = c.ApplyDefringe(picture, settings, 0.5f, false);       // 0.5 px: 1.0 by rounding
    EXPECT_TRUE(sameImage(zero, scaledDown));
    EXPECT_TRUE(sameImage(zero, half));
}
