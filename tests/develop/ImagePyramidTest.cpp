/*
 * Tests the two directions of an 8-bit image pyramid: one reduction against a direct evaluation of
 * its kernel, and a full build and collapse against the source. The grey pictures come from small
 * formulas, so that expected values can be computed in place.
 */
#include "DevelopImageTest.h"

#include "pimage/CImagePyramid.h"

using pimage::CDIBRef;
using pimage::CImagePyramid;

namespace {

class ImagePyramidTest : public DevelopImageTest {
protected:
    // The formula is a plain function pointer, so the lambdas passed in cannot capture. Its result
    // must stay within 0 to 255, since it is cut to a byte.
    CDIBRef grey(int w, int h, int (*f)(int, int))
    {
        CDIBRef d = make(w, h, 8, false, 256);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->GetRow(y)[x] = std::uint8_t(f(x, y));
        return d;
    }
};

} // namespace

// The reduce is the 5 x 5 outer product of 1, 5, 8, 5, 1 over 400, edges
// repeated, evaluated here tap by tap.
TEST_F(ImagePyramidTest, ReduceWeighsTheNeighbourhoodWithTheFiveTapKernel)
{
    const int w = 9, h = 7;
    const CDIBRef image = grey(w, h, [](int x, int y) { return (x * 37 + y * 53 + x * y * 11) % 251; });
    const CDIBRef reduced = CImagePyramid::Reduce(image);
    ASSERT_FALSE(reduced.IsEmpty());
    // Odd sides round up: (9 + 1) / 2 = 5 and (7 + 1) / 2 = 4.
    ASSERT_EQ(reduced->GetWidth(), 5);
    ASSERT_EQ(reduced->GetHeight(), 4);
    const int taps[5] = {1, 5, 8, 5, 1};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            int sum = 0;
            for (int m = 0; m < 5; ++m)
                for (int n = 0; n < 5; ++n) {
                    const int sy = std::clamp(2 * y - 2 + m, 0, h - 1), sx = std::clamp(2 * x - 2 + n, 0, w - 1);
                    sum += taps[m] * taps[n] * image->GetRow(sy)[sx];
                }
            // The taps sum to 20, so the weights sum to 20 x 20 = 400; adding 200 rounds to
            // nearest.
            EXPECT_EQ(reduced->GetRow(y)[x], (sum + 200) / 400) << x << "," << y;
        }
    EXPECT_EQ(CImagePyramid::Reduce(grey(3, 3, [](int, int) { return 7; }))->GetWidth(), 2);
    EXPECT_TRUE(CImagePyramid::Reduce(grey(1, 8, [](int, int) { return 7; })).IsEmpty());
}

TEST_F(ImagePyramidTest, AnUnchangedPyramidCollapsesToItsSource)
{
    // Details within the bias's reach, so that no level is limited.
    const CDIBRef image = grey(37, 29, [](int x, int y) { return 60 + x * 2 + y * 2 + ((x ^ y) & 15); });
    const CDIBRef copy = factory->CopyDIB(image);
    CImagePyramid pyramid;
    ASSERT_TRUE(pyramid.Build(image, 4, nullptr, nullptr, 0, 1));
    EXPECT_EQ(pyramid.Count(), 4);
    CDIBRef top;
    while (pyramid.Count() > 1)
        top = pyramid.CollapseTop(nullptr, nullptr, 0, 1);
    ASSERT_FALSE(top.IsEmpty());
    int worst = 0;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            worst = std::max(worst, std::abs(int(top->GetRow(y)[x]) - int(copy->GetRow(y)[x])));
    EXPECT_LE(worst, 1);
    // The last level cannot be collapsed: the call gives nothing and leaves the level in place.
    EXPECT_TRUE(pyramid.CollapseTop(nullptr, nullptr, 0, 1).IsEmpty());
    EXPECT_EQ(pyramid.Count(), 1);
}
