/*
 * Checks lens correction by encoding positions in pixel values, so that an output pixel tells
 * which source pixel it was sampled from. The geometry tests compare these positions with the
 * cubic model, with colour shifts, with a lens map written for the test and with the functions
 * that map single points. The fringe tests look at the desaturation near edges and at the mask a
 * filter object keeps between calls. The last test runs the remaining combinations of depth,
 * interpolation, thread count, cancelling and damaged parameters.
 */
#include "FilterTestSupport.h"
#include "pimage/CDistortionCorrection.h"

#include <cfenv>
#include <cmath>

using namespace pimage;

namespace {

// A lens map written for the test: every channel shifted by its own whole
// number of columns, rows kept (whole-picture coordinates, y from the bottom).
class ShiftLens : public CLensFunModWrapper {
public:
    // The shifts are kept in the order red, green, blue, which is also the order MapRow writes
    // them in.
    ShiftLens(int red, int green, int blue, bool perChannel) : shift_{red, green, blue}, per_(perChannel) {}
    // Notes the size, height first, so that a test can see what the filter passed. The result is
    // ready_, which a test sets to 0 to play a lens that fails.
    int Prepare(int height, int width) override
    {
        prepared_ = {height, width};
        return ready_;
    }
    // Writes x, y pairs for count pixels: three pairs per pixel when per channel, otherwise one
    // pair using the green shift. The buffer therefore needs 6 x count or 2 x count floats.
    void MapRow(float x, float y, int count, int, float* out) override
    {
        for (int i = 0; i < count; ++i) {
            if (per_) {
                for (int c = 0; c < 3; ++c) {
                    *out++ = x + float(i) + float(shift_[c]);
                    *out++ = y;
                }
            } else {
                *out++ = x + float(i) + float(shift_[1]);
                *out++ = y;
            }
        }
    }
    int IsPerChannel() override { return per_ ? 1 : 0; }
    void SetPerChannel(int perChannel) override { per_ = perChannel != 0; }
    int ready_ = 1;
    std::pair<int, int> prepared_{0, 0};

private:
    int shift_[3];
    bool per_;
};

class LensTest : public FilterTest {
protected:
    // Without a filter argument a new one is made for the call, so no cached mask carries over.
    // Tests about the cache pass their own.
    CDIBRef correct(const CDIBRef& image, CDistortionCorrectionParams& p, CDistortionCorrection* filter = nullptr)
    {
        CDistortionCorrection own;
        return (filter ? filter : &own)->Apply(image, &p);
    }
    // B, G, R = x, y, x + y (w, h up to 256).
    CDIBRef coordinates(int w, int h)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = d->GetRow(y) + 3 * x;
                // The sum in red wraps at 256, so tests compare it after the same cast to a byte.
                p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x + y);
            }
        return d;
    }
};

// SolveCubic gives the x for which k x^3 + x = u. For k = 0.5 and u = 0.5, x = 0.453398 gives
// 0.0466 + 0.4534 = 0.5. The loop puts each root back into the equation, also for a negative k.
TEST(SolveCubic, KnownRoots)
{
    EXPECT_NEAR(SolveCubic(0.5, 0.5), 0.453398, 1e-6);
    EXPECT_NEAR(SolveCubic(-0.5, 0.25), 0.258652, 1e-6);
    for (double k : {0.3, -0.2, 2.0})
        for (double u : {0.0, 0.1, 0.7}) {
            const double x = SolveCubic(k, u);
            EXPECT_NEAR(k * x * x * x + x, u, 1e-9) << k << " " << u;
        }
}

TEST_F(LensTest, NothingToDoIsAnExactCopy)
{
    CDIBRef image = noise(30, 20, 32);
    for (int interpolation : {0, 1, 2}) {
        CDistortionCorrectionParams p;
        p.interpolation = interpolation;
        p.perChannelLensMap = 1;
        CDIBRef out = correct(image, p);
        ASSERT_FALSE(out.IsEmpty());
        // Even with nothing to correct, the result is a separate image and not the input handed
        // back.
        EXPECT_NE(out, image);
        EXPECT_TRUE(samePixels(out, image));
    }
}

TEST_F(LensTest, CubicModelScalesTheCornersByTheTable)
{
    // 1000 x 1000, centre 500 / 500, amount 50: a corner (r = 0.5) samples
    // 0.9068 of its offset.  B and G carry x and y in their low bytes, R the
    // high bits.
    CDIBRef image = make(1000, 1000, 24);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x) {
            std::uint8_t* p = image->GetRow(y) + 3 * x;
            // Blue and green hold the low eight bits of x and y; red holds the high bits of x in
            // its lower half and those of y in its upper half. For x = 700, y = 300 this gives
            // 188, 44 and 2 + 16 = 18.
            p[0] = std::uint8_t(x & 255), p[1] = std::uint8_t(y & 255), p[2] = std::uint8_t((x >> 8) | ((y >> 8) << 4));
        }
    CDistortionCorrectionParams p;
    p.amount = 50;
    // Interpolation 0 copies whole pixels here; blended bytes could not be decoded into a
    // position.
    p.interpolation = 0;
    CDIBRef out = correct(image, p);
    ASSERT_FALSE(out.IsEmpty());
    auto source = [&](int x, int y) {
        const std::uint8_t* q = out->GetRow(y) + 3 * x;
        return std::pair<int, int>{q[0] | ((q[2] & 15) << 8), q[1] | ((q[2] >> 4) << 8)};
    };
    // The factor is 0.453398 / 0.5 = 0.9068, so the corner samples 500 - 453.4 = 46.6, which
    // floors to 46 on both axes.
    const double f = SolveCubic(0.5, 0.5) / 0.5;
    const auto corner = source(0, 0);
    EXPECT_EQ(corner.first, int(std::floor(500 - 500 * f)));
    EXPECT_EQ(corner.second, int(std::floor(500 - 500 * f)));
    const auto centre = source(500, 500);
    EXPECT_EQ(centre.first, 500);
    for (int y = 0; y < 1000; y += 111)
        for (int x = 0; x < 1000; x += 97)
            EXPECT_FALSE(out->GetRow(y)[3 * x] == 0 && out->GetRow(y)[3 * x + 1] == 0 && x > 0 && y > 0)
                << "no fill inside " << x << "," << y;
}

TEST_F(LensTest, ChromaticShiftsAndKeptEdges)
{
    CDIBRef image = coordinates(200, 100);
    CDistortionCorrectionParams p;
    // A red shift of 100 scales the red offsets from the centre by 0.992 and leaves the other
    // channels where they are.
    p.redShift = 100;
    p.interpolation = 0;
    CDIBRef out = correct(image, p);
    ASSERT_FALSE(out.IsEmpty());
    // Red (x + y) sampled at 0.992 of the offset; green and blue untouched.
    const std::uint8_t* px = out->GetRow(50) + 3 * 199;
    EXPECT_EQ(px[0], 199);
    EXPECT_EQ(px[1], 50);
    // The pixel lies 99 columns right of the centre: 100 + 98.208 floors to 198, and with row 50
    // the red byte is 248.
    EXPECT_EQ(px[2], std::uint8_t(int(std::floor(100 + 0.992 * 99)) + 50));
    // keepEdges: a position outside on x keeps the pixel's own column.
    CDistortionCorrectionParams k;
    k.amount = 40;
    k.distortionType = 1;
    k.keepEdges = 1;
    k.interpolation = 0;
    k.centerY = 500;
    CDIBRef kept = correct(image, k);
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(kept->GetRow(50)[0], 0) << "column 0 kept";
    k.keepEdges = 0;
    // Red is the low byte of the colour value but byte 2 of a stored pixel.
    k.backgroundColor = 0x0000FF;
    CDIBRef filled = correct(image, k);
    EXPECT_EQ(filled->GetRow(0)[2], 255) << "outside pixels take the fill";
}

TEST_F(LensTest, LensMapFromTheTestLens)
{
    CDIBRef image = coordinates(120, 40);
    CDistortionCorrectionParams p;
    p.useLensMap = 1;
    p.interpolation = 0;
    auto* lens = new ShiftLens(0, 3, 0, false);
    // The parameters take over the lens. The raw pointer is good for reading prepared_ until the
    // next reset deletes it.
    p.lensModel.reset(lens);
    CDIBRef out = correct(image, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(lens->prepared_, (std::pair<int, int>{40, 120}));
    // Column 116 reads column 119, the last one inside the picture, so none of the probes touches
    // the border.
    for (int x : {0, 50, 116})
        EXPECT_EQ(out->GetRow(20)[3 * x], x + 3) << x;
    // Per channel: red two columns right, blue two left.
    auto* per = new ShiftLens(2, 0, -2, true);
    p.lensModel.reset(per);
    p.perChannelLensMap = 1;
    out = correct(image, p);
    ASSERT_FALSE(out.IsEmpty());
    // At column 60, blue comes from column 58, green still shows the row, and red comes from
    // column 62, giving 62 + 10 = 72.
    const std::uint8_t* q = out->GetRow(10) + 3 * 60;
    EXPECT_EQ(q[0], 58);
    EXPECT_EQ(q[1], 10);
    EXPECT_EQ(q[2], std::uint8_t(62 + 10));
    // A lens that cannot prepare is quietly left out.
    per->ready_ = 0;
    // The lens fails in Prepare, and with no other correction set the result equals the input
    // instead of being empty.
    out = correct(image, p);
    EXPECT_TRUE(samePixels(out, image));
    // A clone leaves the lens with its one owner.
    std::unique_ptr<CFilterParams> clone(p.Clone());
    // Clone returns a raw pointer that the caller owns, hence the unique_ptr. The lens is not
    // copied, so a clone has to be given one of its own.
    EXPECT_FALSE(static_cast<CDistortionCorrectionParams*>(clone.get())->lensModel);
}

TEST_F(LensTest, FringeMaskIsKeyedByTheImageToo)
{
    CDistortionCorrection filter;
    CDistortionCorrectionParams p;
    p.defringeAmount = 50;
    // The two pictures share size and format and differ in their noise seed, so a mask looked up
    // by size alone would be wrong for b.
    CDIBRef a = noise(40, 30, 24, 1), b = noise(40, 30, 24, 2);
    ASSERT_FALSE(correct(a, p, &filter).IsEmpty());
    ASSERT_FALSE(correct(a, p, &filter).IsEmpty());
    EXPECT_EQ(filter.EdgeMaskBuilds(), 1) << "the same picture reuses its mask";
    ASSERT_FALSE(correct(b, p, &filter).IsEmpty());
    EXPECT_EQ(filter.EdgeMaskBuilds(), 2) << "another picture of the same size gets its own";
    // Greys: no mask; grey pixels in a colour picture are skipped.
    CDistortionCorrection greyFilter;
    CDIBRef grey = noise(40, 30, 8, 3);
    ASSERT_FALSE(correct(grey, p, &greyFilter).IsEmpty());
    EXPECT_EQ(greyFilter.EdgeMaskBuilds(), 0);
    CDIBRef flatGrey = make(40, 30, 24);
    // The stripes are 5 pixels wide with values 20 and 200, so there are strong edges, yet the
    // pixels must come back unchanged.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            std::memset(flatGrey->GetRow(y) + 3 * x, (x / 5 % 2) ? 200 : 20, 3);
    CDIBRef out = correct(flatGrey, p);
    EXPECT_TRUE(samePixels(out, flatGrey)) << "greys have no hue to reduce";
}

TEST_F(LensTest, FringeDesaturatesPurpleNearEdges)
{
    // Purple (hue near 0.8) stripes against white: strong edges.
    CDIBRef image = make(60, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // With stripes 3 pixels wide, no purple pixel is more than two columns from white.
            // Column 30 gives 30 / 3 = 10, an even stripe, so the pixel compared below is purple.
            std::uint8_t* p = image->GetRow(y) + 3 * x;
            if (x / 3 % 2) {
                p[0] = 255, p[1] = 255, p[2] = 255;
            } else {
                p[0] = 230, p[1] = 40, p[2] = 180; // B, G, R
            }
        }
    CDistortionCorrectionParams p;
    p.defringeAmount = 100;
    p.interpolation = 0;
    CDIBRef out = correct(image, p);
    ASSERT_FALSE(out.IsEmpty());
    const std::uint8_t* before = image->GetRow(20) + 3 * 30;
    const std::uint8_t* after = out->GetRow(20) + 3 * 30;
    // The gap between blue and green starts at 230 - 40 = 190 and has to shrink.
    EXPECT_LT(std::abs(after[0] - after[1]), std::abs(before[0] - before[1])) << "less saturated";
    for (int bpp : {32, 64}) {
        CDistortionCorrectionParams m = p;
        // The multipliers are switched on for the 64-bit round; both rounds ask just for a result,
        // not for particular values.
        m.useChannelMultipliers = bpp == 64;
        m.channelMultipliers = {1.0, 0.0, 2.0, 0.0}; // a zero channel leaves the pixel
        EXPECT_FALSE(correct(noise(60, 40, bpp), m).IsEmpty()) << bpp;
    }
}

// Compares the picture correction with the point functions. White 3 x 3 marks are corrected with
// the image, and the mapped points must then fall on or beside white pixels.
TEST_F(LensTest, MarksLandOnMappedPoints)
{
    const std::vector<POINT> points = {{20, 20}, {150, 30}, {100, 60}, {30, 100}, {170, 110}};
    CDIBRef image = make(200, 130, 24);
    for (int y = 0; y < 130; ++y)
        std::memset(image->GetRow(y), 0, std::size_t(image->GetStride()));
    for (const POINT& pt : points)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                std::memset(image->GetRow(pt.y + dy) + 3 * (pt.x + dx), 255, 3);
    for (int type : {0, 1, 2}) {
        CDistortionCorrectionParams p;
        p.amount = type == 2 ? 20 : 30;
        p.distortionType = type;
        p.interpolation = 0;
        CDIBRef out = correct(image, p);
        ASSERT_FALSE(out.IsEmpty());
        std::vector<POINT> mapped = points;
        // Points here are in stored rows, as the correction counts them.
        MapPointsByDistortion({200, 130}, p.amount, type, 100, mapped.data(), int(mapped.size()), nullptr);
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            // best stays 0 when the point and its neighbours lie outside the picture, so a point
            // mapped out of the frame fails as well.
            int best = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = mapped[i].x + dx, y = mapped[i].y + dy;
                    // The bounds test keeps the neighbour search inside the image when a mark is
                    // mapped close to the border.
                    if (x >= 0 && y >= 0 && x < 200 && y < 130)
                        best = std::max(best, int(out->GetRow(y)[3 * x]));
                }
            EXPECT_EQ(best, 255) << "type " << type << " point " << i;
        }
        // Points hold whole numbers, so mapping there and back may lose a fraction; one pixel of
        // difference is allowed.
        std::vector<POINT> back = mapped;
        UnmapPointsByDistortion({200, 130}, p.amount, type, 100, back.data(), int(back.size()), nullptr);
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_NEAR(back[i].x, points[i].x, 1) << type;
            EXPECT_NEAR(back[i].y, points[i].y, 1) << type;
        }
    }
}

// A progress callback that returns 0 asks the filter to stop.
int stop(void*, std::uint32_t, std::uint32_t) { return 0; }

TEST_F(LensTest, FormatsThreadsAndStops)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    CDistortionCorrectionParams p;
    p.amount = 25;
    p.redShift = 40;
    p.defringeAmount = 30;
    for (int interpolation : {0, 1, 2}) {
        p.interpolation = interpolation;
        // Each run goes through a new filter, so a fringe mask cached by one thread count cannot
        // hide a difference in another.
        ExpectSameForAnyThreadCount([&] { return correct(picture, p); }, "lens");
    }
    for (int bpp : {8, 24, 32, 64}) {
        CDIBRef src = noise(50, 40, bpp, 5);
        // The copy shows afterwards that none of the three interpolations wrote into the source.
        CDIBRef before = factory->CopyDIB(src);
        for (int interpolation : {0, 1, 2}) {
            p.interpolation = interpolation;
            CDIBRef out = correct(src, p);
            ASSERT_FALSE(out.IsEmpty()) << bpp;
            EXPECT_EQ(out->GetBitCount(), bpp);
        }
        EXPECT_TRUE(samePixels(src, before));
    }
    // Checked on the calling thread after the runs above, since a changed mode would alter later
    // floating-point results in the same program.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "the rounding mode comes back";
    p.progressCallback = stop;
    // A cancelled correction gives an empty image, not a partly corrected one.
    EXPECT_TRUE(correct(picture, p).IsEmpty());
    // Damaged parameters stay defined.
    CDistortionCorrectionParams bad;
    // The values are far out of range: a scale of zero, and a source rectangle from -5 to 2^30 for
    // a picture of 160 x 120. The call still has to return an image; its content is not checked.
    bad.amount = 100000;
    bad.distortionType = 1;
    bad.scalePercent = 0;
    bad.defringeHue = 100000;
    bad.defringeAmount = 5;
    bad.useSourceFrame = 1;
    bad.sourceSize = {50000, 50000};
    bad.sourceRect = {-5, -5, 1 << 30, 1 << 30};
    EXPECT_FALSE(correct(picture, bad).IsEmpty());
}

} // namespace
