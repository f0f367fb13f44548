/*
 * Runs the healing brush on a synthetic picture and checks its parts separately: rectangle
 * clipping, brush stamps, texture extraction and the final recombination. The picture has random
 * texture on the left and a smooth ramp with a blemish on the right, so a heal can be measured for
 * both level and detail. A mask is painted from cached stamps and handed to the brush with its
 * stroke, target rectangle and source offset. Coordinates count from the top, while image rows are
 * addressed from the bottom, so the helpers flip y.
 */
#include "DevelopRenderImageTest.h"

#include "develop/filters/CRepairBrush.h"

#include <cmath>
#include <random>

using develop::CBrushStampCache;
using develop::CRepairBrush;
using develop::CRepairBrushParams;
using pimage::CDIBRef;
using pimage::POINT;
using pimage::RECT;

namespace {

class RepairBrushTest : public DevelopRenderImageTest {
protected:

    static constexpr int kW = 200, kH = 120;
    // Left: a fine random texture around 100; right: a smooth ramp around
    // 160 with a dark blemish at (150, 60).
    static int smooth(int x, int y) { return 150 + (x - 100) / 8 + y / 12; }
    // The random offsets are also returned through texture, for every pixel, so that a test can
    // compare healed detail with the exact source detail.
    CDIBRef picture(std::vector<int>* texture)
    {
        CDIBRef d = make(kW, kH, 24);
        // A fixed seed gives the same picture on each run.
        std::mt19937 random(7);
        texture->assign(std::size_t(kW * kH), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Offsets from -20 to 20, so the left half stays within 80..120 and never clips.
                const int t = int(random() % 41) - 20;
                (*texture)[std::size_t(y * kW + x)] = t;
                int v = x < kW / 2 ? 100 + t : smooth(x, y);
                // The blemish is far darker than the ramp, which is 150 + 6 + 5 = 161 at its
                // centre, so any remainder pulls the mean down visibly.
                if (std::hypot(x - 150, y - 60) < 5)
                    v = 20;
                std::memset(d->GetRow(kH - 1 - y) + 3 * x, v, 3);
            }
        return d;
    }
    // One channel is enough, as the source picture has equal values in all three.
    static int grey(const CDIBRef& d, int x, int y) { return d->GetRow(d->GetHeight() - 1 - y)[3 * x + 1]; }
    // The engine's painting of a stroke: the stamp at every point, the
    // largest value kept.
    CDIBRef strokeMask(CBrushStampCache& cache, const std::vector<POINT>& points, int size, int feather)
    {
        // The stamp is wider than the brush by the feather on both sides: size 16 with feather 3
        // gives 22 pixels.
        const CDIBRef stamp = cache.GetStamp(size, feather, 8);
        CDIBRef mask = make(kW, kH, 8, false, 256);
        for (int y = 0; y < kH; ++y)
            std::memset(mask->GetRow(y), 0, kW);
        const int half = stamp->GetWidth() / 2;
        for (const POINT& p : points)
            for (int j = 0; j < stamp->GetHeight(); ++j)
                for (int i = 0; i < stamp->GetWidth(); ++i) {
                    const int x = p.x - half + i, y = p.y - half + j;
                    // Stamps near the border hang over the edge, and writing those pixels would
                    // leave the image.
                    if (x < 0 || y < 0 || x >= kW || y >= kH)
                        continue;
                    std::uint8_t& m = mask->GetRow(kH - 1 - y)[x];
                    // Taking the maximum keeps overlapping stamps from adding up: 128 under 200
                    // gives 200. Closely spaced points therefore don't harden the feathered edge.
                    m = std::max(m, stamp->GetRow(stamp->GetHeight() - 1 - j)[i]);
                }
        return mask;
    }
};

} // namespace

TEST_F(RepairBrushTest, HealKeepsTheTargetLevelAndTakesTheSourceTexture)
{
    std::vector<int> texture;
    const CDIBRef src = picture(&texture);
    std::vector<POINT> points;
    for (int x = 142; x <= 158; ++x)
        points.push_back({x, 60});
    const int size = 16, feather = 3;
    CBrushStampCache cache;
    CRepairBrushParams p;
    p.blurRadius = feather;
    p.size = size;
    p.image = strokeMask(cache, points, size, feather);
    // The stroke's extent widened by size and feather, 19 pixels each way, gives 123..177 by
    // 41..79. This exceeds the painted area, so the rectangle also holds untouched surroundings.
    p.targetRect = {142 - size - feather, 60 - size - feather, 158 + size + feather, 60 + size + feather};
    // The source lies 100 pixels to the left, at 23..77, wholly inside the textured half.
    p.sourceOffset = {-100, 0};
    p.stroke = points;
    CRepairBrush heal;
    const CDIBRef out = heal.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty()) << heal.LastError().toStdString();

    // Over the brush's core: the level of the surroundings, the texture of
    // the source (its detail, correlated), nothing of the blemish.
    double sum = 0, expected = 0, sxy = 0, sxx = 0, syy = 0;
    int n = 0;
    // A block inside the fully painted part of the stroke that also covers the blemish, 117 pixels
    // in all.
    for (int y = 56; y <= 64; ++y)
        for (int x = 144; x <= 156; ++x) {
            const double v = grey(out, x, y);
            sum += v;
            expected += smooth(x, y);
            // The ramp is subtracted from the result to leave its detail, and x - 100 finds the
            // source pixel that the offset points to.
            const double detail = v - smooth(x, y), sourceDetail = texture[std::size_t(y * kW + x - 100)];
            sxy += detail * sourceDetail, sxx += detail * detail, syy += sourceDetail * sourceDetail;
            ++n;
        }
    EXPECT_NEAR(sum / n, expected / n, 2.0);
    // The quotient doesn't depend on contrast: it shows that the detail has the source's pattern,
    // not that it has the same strength.
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.8);
    // Outside the stroke and its feather nothing changes.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < 120 || y < 40 || y > 80) {
                ASSERT_EQ(grey(out, x, y), grey(src, x, y)) << x << "," << y;
            }
}

TEST_F(RepairBrushTest, RectanglesStayAlignedAndOutsideHealsNothing)
{
    struct Case {
        RECT target;
        POINT offset;
        RECT wantTarget, wantSource;
        bool heals;
    };
    // The image is 100 by 80, and a cut on one rectangle must be repeated on the other. In the
    // first row the source would start at 10 - 20 = -10, so both lose 10 columns and the target
    // starts at 20. The last two rows have the target, then the source, wholly outside.
    const Case cases[] = {
        {{10, 10, 50, 40}, {-20, 5}, {20, 10, 50, 40}, {0, 15, 30, 45}, true},
        {{-10, 0, 30, 20}, {15, 0}, {0, 0, 30, 20}, {15, 0, 45, 20}, true},
        {{80, 70, 120, 110}, {-30, -30}, {80, 70, 100, 80}, {50, 40, 70, 50}, true},
        {{150, 10, 190, 40}, {0, 0}, {}, {}, false},
        {{10, 10, 50, 40}, {200, 0}, {}, {}, false},
    };
    for (const Case& c : cases) {
        RECT t = c.target, s;
        const bool heals = develop::ClipHealRects(&t, &s, c.offset, 100, 80);
        EXPECT_EQ(heals, c.heals) << c.target.left;
        if (!c.heals)
            continue;
        EXPECT_EQ(t, c.wantTarget) << c.target.left;
        EXPECT_EQ(s, c.wantSource) << c.target.left;
        // The distance between the rectangles must still equal the offset after clipping, or the
        // texture would come from shifted pixels.
        EXPECT_EQ(s.left - t.left, c.offset.x);
        EXPECT_EQ(s.top - t.top, c.offset.y);
    }
    std::vector<int> texture;
    const CDIBRef src = picture(&texture);
    CBrushStampCache cache;
    CRepairBrushParams p;
    p.size = 10;
    p.stroke = {{50, 50}};
    p.image = strokeMask(cache, p.stroke, 10, 0);
    // Wholly beyond the 200 by 120 picture, so there is nothing to heal and the result is an empty
    // image.
    p.targetRect = {300, 300, 340, 340};
    CRepairBrush heal;
    EXPECT_TRUE(heal.Apply(src, &p).IsEmpty());
    // An all-zero mask leaves the picture as it was.
    p.targetRect = {30, 30, 70, 70};
    // With no points the mask stays zero, and the result is a full image equal to the source,
    // unlike the empty one above.
    p.image = strokeMask(cache, {}, 10, 0);
    const CDIBRef same = heal.Apply(src, &p);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_TRUE(sameImage(same, src));
}

TEST_F(RepairBrushTest, StampsAreHardDiscsOrFeatheredAndKept)
{
    CBrushStampCache cache;
    const CDIBRef hard = cache.GetStamp(10, 0, 8);
    ASSERT_FALSE(hard.IsEmpty());
    EXPECT_EQ(hard->GetSize(), QSize(10, 10));
    EXPECT_EQ(hard->GetRow(5)[5], 255);
    // The corner is farther from the centre than the radius of 5, so even a hard disc leaves it at
    // 0.
    EXPECT_EQ(hard->GetRow(0)[0], 0);
    // The same request returns the very same image object, and the build count stays at 1.
    EXPECT_EQ(cache.GetStamp(10, 0, 8).Get(), hard.Get());
    EXPECT_EQ(cache.Builds(), 1);
    const CDIBRef soft = cache.GetStamp(10, 4, 16);
    ASSERT_FALSE(soft.IsEmpty());
    // The feather is added on both sides: 10 + 2 * 4 = 18.
    EXPECT_EQ(soft->GetSize(), QSize(18, 18));
    const auto* mid = reinterpret_cast<const std::uint16_t*>(soft->GetRow(9));
    EXPECT_GT(mid[9], 60000);
    // Column 3 is about 6 from the centre, past the radius of 5 but inside the feather that
    // reaches to 9, so its value lies between the extremes.
    EXPECT_GT(mid[3], 0);
    EXPECT_LT(mid[3], 60000);
    EXPECT_EQ(cache.Builds(), 2);
    for (int bad : {0, -3})
        EXPECT_TRUE(cache.GetStamp(bad, 2, 8).IsEmpty());
    // A depth of 12 bits is refused, like a size of zero or less.
    EXPECT_TRUE(cache.GetStamp(10, 0, 12).IsEmpty());
}

TEST_F(RepairBrushTest, FlatSourceGivesTheSmoothedFillAndDetailMovesItBothWays)
{
    CDIBRef flat = make(20, 10, 24);
    for (int y = 0; y < 10; ++y)
        std::memset(flat->GetRow(y), 90, 60);
    CDIBRef fill = make(20, 10, 24);
    CDIBRef texture = make(20, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            std::memset(fill->GetRow(y) + 3 * x, 250, 3);
            // Texture values are read around 128: 100 means 28 darker and 140 means 12 lighter.
            std::memset(texture->GetRow(y) + 3 * x, x < 10 ? 100 : 140, 3);
        }
    develop::CExtractTexture extract;
    develop::CExtractTextureParams ep;
    // A source equal to its base level has no detail, so extraction gives the neutral 128.
    ep.baseLevel = 90;
    const CDIBRef mid = extract.Apply(flat, &ep);
    ASSERT_FALSE(mid.IsEmpty());
    EXPECT_EQ(mid->GetRow(3)[9], 128);
    develop::CRepair repair;
    develop::CRepairParams rp;
    rp.texture = texture;
    rp.base = fill;
    const CDIBRef out = repair.Apply(flat, &rp);
    ASSERT_FALSE(out.IsEmpty());
    // Fill plus texture minus 128: 250 + 100 - 128 = 222. On the right the sum is 262, which must
    // stop at 255 rather than wrap around.
    EXPECT_EQ(out->GetRow(2)[0], 250 - 28);
    EXPECT_EQ(out->GetRow(2)[3 * 15], 255); // clipped
    rp.texture = mid;
    // Neutral texture adds nothing, so the fill comes back unchanged.
    EXPECT_TRUE(sameImage(repair.Apply(flat, &rp), fill));
    // One column wider than the image: sizes that don't match give an empty result.
    rp.texture = make(21, 10, 24);
    EXPECT_TRUE(repair.Apply(flat, &rp).IsEmpty());
}
