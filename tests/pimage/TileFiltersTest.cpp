/*
 * Runs the circle, scattered-tile and weave filters on noise or flat pictures and checks
 * properties of the result, since there is no stored reference picture. Each filter's output must
 * also be the same for any thread count. Parameters far out of range must still produce a picture.
 */
#include "FilterTestSupport.h"
#include "pimage/TileFilters.h"

#include <cmath>

using namespace pimage;

namespace {

class TileTest : public FilterTest {};

TEST_F(TileTest, AntialiasAroundCircle)
{
    CDIBRef image = noise(210, 420, 24, 2);
    CAntialiasAroundCircle filter;
    CAntialiasAroundCircleParams p;
    // Colours keep red in the low byte, so this value is stored as B, G, R = 255, 0, 0.
    p.backgroundColor = 0x00FF0000; // blue
    CDIBRef out = ExpectSameForAnyThreadCount([&] { return filter.Apply(image, &p); }, "antialias");
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 420; y += 7)
        for (int x = 0; x < 210; x += 5) {
            // The circle is centred at (105, 210). Pixels up to radius 100 keep the source and
            // those from 101 on are background; the ring between is blended and isn't compared.
            const double r = std::sqrt((x - 105.0) * (x - 105.0) + (y - 210.0) * (y - 210.0));
            const std::uint8_t* o = out->GetRow(y) + 3 * x;
            if (r <= 100) {
                ASSERT_EQ(std::memcmp(o, image->GetRow(y) + 3 * x, 3), 0) << x << "," << y;
            } else if (r >= 101) {
                ASSERT_TRUE(o[0] == 255 && o[1] == 0 && o[2] == 0) << x << "," << y;
            }
        }
}

TEST_F(TileTest, ScatteredTiles)
{
    CDIBRef image = noise(640, 480, 24, 3);
    CScatteredTiles filter;
    CScatteredTilesParams p;
    p.tileWidth = 500;
    p.scatter = 100;
    p.groutColor = 0x00FFFFFF;
    CDIBRef a = ExpectSameForAnyThreadCount([&] { return filter.Apply(image, &p); }, "scattered tiles");
    ASSERT_FALSE(a.IsEmpty());
    // 40-pixel tiles with one-pixel grout: at least the borders of the
    // 16 x 12 tiles are white, and most pixels come from the picture.
    int white = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* q = a->GetRow(y) + 3 * x;
            white += q[0] == 255 && q[1] == 255 && q[2] == 255;
        }
    // The one-pixel frame of a 40 x 40 tile has 4 * 39 = 156 pixels, hence a lower bound of 150
    // for each of the 192 tiles.
    EXPECT_GT(white, 16 * 12 * 150);
    EXPECT_LT(white, 640 * 480 / 3);
    p.seed = 2;
    EXPECT_FALSE(samePixels(filter.Apply(image, &p), a)) << "another seed scatters otherwise";
    // Seed 1 has to reproduce the first run, which used the default seed.
    p.seed = 1;
    p.tileHeight = 7;
    EXPECT_TRUE(samePixels(filter.Apply(image, &p), a)) << "square tiles ignore the height";
    CScatteredTilesParams bad;
    bad.scatter = 1000000;
    bad.tileWidth = -5;
    bad.seed = 0;
    EXPECT_FALSE(filter.Apply(noise(50000 / 100, 20, 24), &bad).IsEmpty());
}

TEST_F(TileTest, WeaveSizesAndGaps)
{
    int c, g;
    CWeaveParams p;
    p.stripWidth = 100;
    p.gapWidth = 250;
    // Both results are 48, a tenth of the shorter side: a gap setting of 250 makes the gap as wide
    // as the strip. A setting of 0 still leaves a gap of 2.
    CWeave::Sizes(640, 480, p, &c, &g);
    EXPECT_EQ(c, 48);
    EXPECT_EQ(g, 48);
    p.gapWidth = 0;
    CWeave::Sizes(640, 480, p, &c, &g);
    EXPECT_EQ(g, 2);
    p.gapWidth = 30; // 30 x 0.192 = 5.76 -> 5, raised to 6
    CWeave::Sizes(640, 480, p, &c, &g);
    EXPECT_EQ(g, 6);
    CDIBRef image = make(120, 90, 24);
    for (int y = 0; y < 90; ++y)
        std::memset(image->GetRow(y), 200, std::size_t(image->GetStride()));
    CWeave weave;
    CWeaveParams w;
    w.gapColor = 0x000000FF;
    CDIBRef out = ExpectSameForAnyThreadCount([&] { return weave.Apply(image, &w); }, "weave");
    ASSERT_FALSE(out.IsEmpty());
    int gaps = 0, shaded = 0, plain = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* q = out->GetRow(y) + 3 * x;
            // Gap pixels are pure red. The source is a flat 200, so a lower blue value elsewhere
            // can only come from the weave's shading.
            if (q[2] == 255 && q[0] == 0)
                ++gaps;
            else if (q[0] < 200)
                ++shaded;
            else
                ++plain;
        }
    EXPECT_GT(gaps, 0);
    EXPECT_GT(shaded, 0);
    EXPECT_GT(plain, 0);
    CWeaveParams none;
    none.stripWidth = -3;
    EXPECT_FALSE(weave.Apply(image, &none).IsEmpty());
}

TEST_F(TileTest, OnlyTwentyFourBits)
{
    CWeaveParams w;
    // With conversion off, a 32-bit source is refused with an empty result; with it on, the same
    // kind of source is accepted.
    w.convertFormat = 0;
    CWeave weave;
    EXPECT_TRUE(weave.Apply(noise(20, 20, 32), &w).IsEmpty());
    w.convertFormat = 1;
    EXPECT_FALSE(weave.Apply(noise(20, 20, 32), &w).IsEmpty());
}

} // namespace
