#include "DevelopImageTest.h"

#include "develop/stages/LocalAdjustmentMasks.h"

#include <cmath>

using develop::MaskPlacement;

namespace {

class LocalAdjustmentMasksTest : public DevelopImageTest {};

// The quick power of two is 1 at 0, grows with e on either side of 0 (its
// bit pattern gives about 0.96 just beside 0) and stays within its stated
// distance of exp2.
TEST(FastExp2Test, StaysWithinItsStatedErrorOfExp2)
{
    EXPECT_EQ(develop::FastExp2(0), 1.0);
    double last = 0;
    for (int i = -500; i <= 500; ++i) {
        const double e = i / 100.0;
        const double q = develop::FastExp2(e);
        const double ratio = q / std::exp2(e);
        if (i != 0 && i != 1) {
            EXPECT_GT(q, last) << e;
        }
        last = q;
        EXPECT_NEAR(ratio, 1.0, std::abs(e) <= 1 ? 0.08 : 0.25) << e;
    }
}

// Where a picture pixel reads a mask: scaled to the mask, shifted by the
// offsets only while the shifted place stays inside the mask (for rows of
// ordinary pictures also only above 0), and held to the mask's edges.
TEST_F(LocalAdjustmentMasksTest, MaskPlacesFollowScaleOffsetsAndEdges)
{
    const pimage::CDIBRef mask = make(10, 6, 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            mask->GetRow(5 - y)[x] = std::uint8_t(16 * y + x); // top-down row y
    struct Case {
        double scale;
        int offsetX, offsetY;
        bool positiveRows;
        int x, y;
        int column, row;
    };
    const Case cases[] = {
        {1, 0, 0, false, 3, 2, 3, 2},
        {2, 0, 0, false, 5, 5, 2, 2},   // 2.5 rounds to even; 2.5 truncates
        {2, 0, 0, false, 7, 3, 4, 1},   // 3.5 rounds to even
        {1, 0, 0, false, 15, 9, 9, 5},  // held to the last column and row
        {1, 3, 2, false, 4, 1, 7, 3},   // shifted inside the mask
        {1, 8, 5, false, 4, 1, 4, 1},   // a shift past the far edge is not taken
        {1, -4, -2, false, 3, 1, 3, 0}, // a column shifted to 0 or less stays; the row is held at 0
        {1, -4, -2, true, 3, 1, 3, 1},  // ordinary pictures keep the plain row too
        {1, -2, -1, true, 5, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offsets " << c.offsetX << "," << c.offsetY
                                        << " at " << c.x << "," << c.y);
        MaskPlacement place;
        place.scale = c.scale;
        place.offsetX = c.offsetX;
        place.offsetY = c.offsetY;
        place.positiveRowsOnly = c.positiveRows;
        EXPECT_EQ(place.Column(mask.Get(), c.x), c.column);
        EXPECT_EQ(place.Row(mask.Get(), c.y)[0], 16 * c.row);
    }
}

} // namespace
