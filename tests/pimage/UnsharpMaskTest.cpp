/*
 * Tests unsharp masking from its arithmetic up to whole images. SharpenScales turns a sample and
 * its blurred value into a corrected sample, and CUnsharpMask applies that to every pixel,
 * optionally weighted by an edge mask or by detail brushes. The filter object keeps blur, planes
 * and edge mask between calls, so several tests pass one filter repeatedly and compare its build
 * counters and output with those of a fresh one. Others compare different routes to one picture:
 * in place or copied, whole or partial, one thread or many.
 */
#include "FilterTestSupport.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/ImageCaches.h"
#include "pimage/CAdjustmentMaskSets.h"
#include "pimage/MulDiv.h"

#include <cmath>

using namespace pimage;

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    struct Case { int a, b, c, expected; };
    // 5 * 3 / 2 = 7.5 becomes 8 and -7.5 becomes -8. A zero divisor or a result outside int gives
    // -1, but a product that is too large only on the way is fine: 2147483647 * 2 / 2 comes back
    // whole.
    const Case cases[] = {
        {5, 3, 2, 8},   {-5, 3, 2, -8}, {7, 1, -2, -4}, {-7, 1, -2, 4}, {1, 1, 0, -1},
        {2147483647, 2, 1, -1}, {2147483647, 2, 2, 2147483647}, {10, 41, 51, 8}, {0, 5, 3, 0},
        {-2147483647 - 1, 1, 1, -2147483647 - 1}, {1, 1, 3, 0}, {2, 1, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(SharpenScales, TheCorrection)
{
    const SharpenScales def = SharpenScales::For(0, 50, 200, false);
    // W is the width of the ramp over which the correction fades out; the second argument moves it
    // from 15 at 0, through 51 at 50, to 107 at 100.
    EXPECT_EQ(def.W, 51);
    EXPECT_EQ(def.Correct(100, 100), 100);
    // With d the blurred value minus the sample, the figures fit d * (T + W - |d|) / W from the
    // threshold T on. Here 10 * 41 / 51 rounds to 8, and amount 200 doubles it to 16.
    EXPECT_EQ(def.Correct(110, 100), 126) << "d = -10 moves 16 further";
    EXPECT_EQ(SharpenScales::For(0, 0, 200, false).W, 15);
    EXPECT_EQ(SharpenScales::For(0, 100, 200, false).W, 107);
    const SharpenScales t = SharpenScales::For(10, 50, 100, false);
    EXPECT_EQ(t.Correct(100, 105), 97) << "half strength inside the threshold, 2.5 away from zero";
    EXPECT_EQ(t.Correct(100, 110), 90) << "full strength at the threshold";
    EXPECT_EQ(t.Correct(100, 161), 100) << "T + W and beyond: nothing";
    // |d| is 60, one short of T + W = 61, so 60 * 1 / 51 rounds to 1.
    EXPECT_EQ(t.Correct(100, 160), 100 - 1) << "one step inside the ramp";
    const SharpenScales t16 = SharpenScales::For(10, 50, 100, true);
    EXPECT_EQ(t16.Correct(100 * 256, 105 * 256), 100 * 256 - 640) << "16 bits: the 8-bit answer x 256";
    EXPECT_EQ(t16.Correct(100 * 256, 110 * 256), 90 * 256);
    // No amount: every sample stays.
    const SharpenScales none = SharpenScales::For(0, 50, 0, false);
    EXPECT_EQ(none.Correct(10, 200), 10);
    // An amount below zero acts like zero, even with the second argument out of range.
    EXPECT_EQ(SharpenScales::For(5, 500, -3, true).Correct(10, 60000), 10);
}

class UnsharpTest : public FilterTest {
protected:
    CDIBRef sharpen(const CDIBRef& image, CUnsharpMaskParams p = {}, CUnsharpMask* filter = nullptr)
    {
        CUnsharpMask own;
        // Without a filter argument each call gets a fresh object with empty caches. The
        // parameters are taken by value, so a caller's set can be reused.
        return (filter ? filter : &own)->Apply(image, &p);
    }
    CDIBRef flat(int w, int h, int bpp, std::uint8_t v)
    {
        // 16-bit images are made as grey. The same byte fills every position, so a 16-bit sample
        // of 0x60 becomes 0x6060.
        CDIBRef d = make(w, h, bpp, bpp == 16);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), v, std::size_t(d->GetStride()));
        return d;
    }
};

TEST_F(UnsharpTest, EachSampleIsCorrectedAgainstItsBlur)
{
    // Grey: the output is the correction of every sample against the
    // Gaussian blur of the image (whose float sums may come out a level low).
    CDIBRef image = make(40, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image->GetRow(y)[x] = std::uint8_t(x < 20 ? 80 : 160);
    // Kept to prove below that sharpening into a new image leaves the source untouched.
    CDIBRef before = factory->CopyDIB(image);
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    // This has to equal the filter's default radius, just as 0, 50 and 200 below have to equal its
    // default threshold, detail and amount.
    bp.radius = 4.0f;
    CDIBRef blurred = blur.Apply(image, &bp);
    CDIBRef out = sharpen(image);
    ASSERT_FALSE(out.IsEmpty());
    const SharpenScales scales = SharpenScales::For(0, 50, 200, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(out->GetRow(y)[x], scales.Correct(image->GetRow(y)[x], blurred->GetRow(y)[x])) << x << "," << y;
    EXPECT_LT(out->GetRow(10)[19], 75) << "the dark side darkens at the edge";
    EXPECT_GT(out->GetRow(10)[20], 165);
    EXPECT_TRUE(samePixels(image, before));
    // Every format gives a result of its own depth.
    for (int bpp : {8, 16, 24, 32, 64}) {
        CDIBRef o = sharpen(flat(30, 25, bpp, 0x60));
        ASSERT_FALSE(o.IsEmpty()) << bpp;
        EXPECT_EQ(o->GetBitCount(), bpp);
    }
    CDIBRef colour = noise(30, 25, 24);
    CUnsharpMaskParams zero;
    zero.amount = 0;
    CDIBRef copy = sharpen(colour, zero);
    // Even with nothing to do, the caller gets a separate image, so changing the result can't
    // change the source.
    EXPECT_NE(copy, colour);
    EXPECT_TRUE(samePixels(copy, colour)) << "amount 0 without detail masks: an unchanged copy";
}

TEST_F(UnsharpTest, CachesBelongToTheirImage)
{
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        CUnsharpMask filter;
        // Same size and depth but other pixels: a cache keyed by size alone would sharpen b with
        // the blur of a.
        CDIBRef a = noise(40, 30, bpp, 1), b = noise(40, 30, bpp, 2);
        CDIBRef first = sharpen(a, {}, &filter);
        CDIBRef second = sharpen(b, {}, &filter);
        CDIBRef fresh = sharpen(b);
        EXPECT_TRUE(samePixels(second, fresh)) << "another image of the same size gets its own blur and planes";
        CDIBRef again = sharpen(b, {}, &filter);
        EXPECT_TRUE(samePixels(again, fresh));
        // One build for a and one for b; the repeated call adds none. The sharpen(b) without a
        // filter argument uses its own object and isn't counted here.
        EXPECT_EQ(filter.PlaneBuilds(), 2) << "the same image reuses its planes";
        // Pixels changed in place count as a new image too.
        b->GetRow(5)[9] ^= 0xFF;
        CDIBRef changed = sharpen(b, {}, &filter);
        EXPECT_EQ(filter.PlaneBuilds(), 3);
        EXPECT_TRUE(samePixels(changed, sharpen(b)));
        // So does the image the filter itself sharpened in place.
        CUnsharpMaskParams inPlace;
        inPlace.inPlace = 1;
        // This call can still use the planes built for the changed b, so the count stays at 3.
        // Afterwards b holds sharpened pixels, which makes the next call build again.
        ASSERT_EQ(sharpen(b, inPlace, &filter), b);
        EXPECT_EQ(filter.PlaneBuilds(), 3);
        CDIBRef twice = sharpen(b, {}, &filter);
        EXPECT_EQ(filter.PlaneBuilds(), 4);
        EXPECT_TRUE(samePixels(twice, sharpen(b)));
    }
}

// The checksum summed row by row, in any order, is the image's checksum,
// padding bytes and palette as there.
TEST_F(UnsharpTest, RowChecksumsGiveTheImageChecksum)
{
    for (int bpp : {8, 24, 64}) {
        CDIBRef image = noise(37, 9, bpp, 4);
        RowChecksums sums(*image);
        for (int y : {3, 0, 8, 1, 7, 2, 6, 4, 5})
            sums.AddRow(y);
        EXPECT_EQ(sums.Sum(), ImageChecksum(image)) << bpp;
        // Rows side by side, in runs of every length up to past four.
        RowChecksums runs(*image);
        // The arguments are first row and count: rows 4 to 8, then 0, then 1 to 3, so each of the
        // nine rows is added once.
        runs.AddRows(4, 5);
        runs.AddRows(0, 1);
        runs.AddRows(1, 3);
        EXPECT_EQ(runs.Sum(), ImageChecksum(image)) << bpp;
    }
}

// With a destination rectangle the result is that piece of the whole
// sharpened picture, colour for colour.
TEST_F(UnsharpTest, ADestinationRectangleIsThatPieceOfTheWhole)
{
    struct MaskSettings : CAdjustmentMaskSets {
        // Clone returns null, so these settings serve only as long as the filter reads them
        // directly.
        CFilterParams* Clone() const override { return nullptr; }
    } settings;
    settings.detailBrushActive = 1;
    // Left, top, right and bottom, the last two exclusive: 29 - 7 = 22 columns and 19 - 5 = 14
    // rows.
    settings.detailDestinationRegion = {7, 5, 29, 19};
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBRef image = noise(40, 30, bpp, 9);
        CUnsharpMaskParams p;
        // The cast goes through the CAdjustmentMaskSets base, so the filter receives the address
        // of that part. There is no full CDevelopParams behind the pointer.
        p.developParams = reinterpret_cast<CDevelopParams*>(static_cast<CAdjustmentMaskSets*>(&settings));
        const CDIBRef piece = sharpen(image, p);
        const CDIBRef whole = sharpen(image);
        ASSERT_FALSE(piece.IsEmpty());
        ASSERT_EQ(piece->GetWidth(), 22);
        ASSERT_EQ(piece->GetHeight(), 14);
        // The rectangle counts from the top while rows are stored from the bottom, so the piece's
        // row 0 is row 30 - 19 = 11 of the whole.
        const int pr = 30 - 19, pc = 7, bytes = bpp / 8;
        int wrong = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 22; ++x)
                for (int c = 0; c < (bpp == 64 ? 6 : 3); ++c)
                    wrong += piece->GetRow(y)[x * bytes + c] != whole->GetRow(y + pr)[(x + pc) * bytes + c];
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(UnsharpTest, InPlaceAndTheDirectPath)
{
    CDIBRef image = noise(50, 40, 24, 3);
    CUnsharpMaskParams p;
    p.inPlace = 1;
    CDIBRef copy = factory->CopyDIB(image);
    CDIBRef out = sharpen(image, p);
    EXPECT_EQ(out, image) << "in place: the source handle comes back";
    EXPECT_TRUE(samePixels(out, sharpen(copy)));

    CDIBRef wide = noise(70, 60, 64, 4);
    CUnsharpMaskParams d;
    d.allowFastPath = 1;
    d.radius = 3.0f;
    CDIBRef direct = ExpectSameForAnyThreadCount([&] { return sharpen(wide, d); }, "direct 64");
    ASSERT_FALSE(direct.IsEmpty());
    // In place, every block still reads unwritten source rows.
    CDIBRef inPlaceWide = factory->CopyDIB(wide);
    d.inPlace = 1;
    for (int threads : {1, 3, 8}) {
        // Each round needs a fresh copy, because the run overwrites its source. A block that read
        // rows already sharpened by its neighbour would differ from the direct result.
        CDIBRef work = factory->CopyDIB(wide);
        omp_set_num_threads(threads);
        CDIBRef result = sharpen(work, d);
        EXPECT_EQ(result, work);
        EXPECT_TRUE(samePixels(result, direct)) << threads << " threads in place";
    }
    // The thread count outlives this test, so it is set back to the number of processors.
    omp_set_num_threads(omp_get_num_procs());
    d.inPlace = 0;
    d.detail = 100;
    EXPECT_FALSE(samePixels(sharpen(wide, d), direct)) << "detail 100 takes the general path";
}

TEST_F(UnsharpTest, DetailMasksRaiseAndLowerTheAmount)
{
    CDIBRef image = make(40, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image->GetRow(y)[x] = x < 20 ? 100 : 140;
    CDIBRef full = make(40, 30, 8);
    for (int y = 0; y < 30; ++y)
        std::memset(full->GetRow(y), 255, std::size_t(full->GetStride()));
    // The filter sees the settings record only through its mask sets.
    struct MaskSettings : CAdjustmentMaskSets {
        CFilterParams* Clone() const override { return nullptr; }
    } settings;
    settings.m_detailBrushes.Active = 1;
    // A reference into the settings that p points to, so later changes of Sharpness reach the
    // filter without setting up p again.
    CAdjustmentMaskItem& area = settings.m_detailBrushes.Items[0];
    area.Enabled = area.Active = 1;
    area.Mask = full;
    area.Sharpness = 100;
    CUnsharpMaskParams p;
    p.developParams = reinterpret_cast<CDevelopParams*>(static_cast<CAdjustmentMaskSets*>(&settings));
    CDIBRef raised = sharpen(image, p);
    CUnsharpMaskParams strong;
    // The default amount 200 plus 300 gives 500. With Sharpness -100 the sum would be -100 and is
    // raised to 1; from amount 0, a Sharpness of 50 gives 150.
    strong.amount = 500;
    EXPECT_TRUE(samePixels(raised, sharpen(image, strong))) << "value 100 at full coverage adds 300";
    area.Sharpness = -100;
    CDIBRef lowered = sharpen(image, p);
    CUnsharpMaskParams weakest;
    weakest.amount = 1;
    EXPECT_TRUE(samePixels(lowered, sharpen(image, weakest))) << "floored at 1";
    // A zero amount with active masks still sharpens where they raise it.
    area.Sharpness = 50;
    CUnsharpMaskParams zero = p;
    zero.amount = 0;
    CUnsharpMaskParams equal;
    equal.amount = 150;
    EXPECT_TRUE(samePixels(sharpen(image, zero), sharpen(image, equal)));
}

TEST_F(UnsharpTest, EdgeMasking)
{
    CDIBRef image = noise(40, 30, 24, 6);
    CUnsharpMaskParams show;
    show.showMask = 1;
    // With no mask amount set, the mask shown is white throughout, meaning full sharpening
    // everywhere.
    CDIBRef white = sharpen(image, show);
    ASSERT_FALSE(white.IsEmpty());
    for (int y : {0, 15, 29})
        for (int x : {0, 20, 39})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(white->GetRow(y)[3 * x + c], 255);
    // Flat areas (mask 0) keep the source; the one-pixel frame of the mask is 0.
    CUnsharpMaskParams masked;
    masked.maskAmount = 100;
    CDIBRef out = sharpen(image, masked);
    ASSERT_FALSE(out.IsEmpty());
    // 120 bytes are the 40 pixels of the row at three bytes each.
    EXPECT_EQ(std::memcmp(out->GetRow(0), image->GetRow(0), 120), 0) << "the outer frame is the source";
    // A mask of 255 weighs 1.3 - 1.5 / e.
    CUnsharpMask filter;
    CDIBRef src = flat(4, 4, 8, 100), sharp = flat(4, 4, 8, 200), mask = flat(4, 4, 8, 255);
    CDIBRef target = factory->CopyDIB(sharp);
    ASSERT_EQ(filter.ApplyEdgeMask(src, target, mask, masked), 1);
    // w is about 0.748, so the blend of 100 and 200 is about 174.8 and rounds to 175.
    const double w = 1.3 - 1.5 / std::exp(1.0);
    EXPECT_EQ(target->GetRow(1)[1], int(std::lrintf(float(100 * (1 - w) + 200 * w))));
    CDIBRef small = flat(3, 4, 8, 255);
    EXPECT_EQ(filter.ApplyEdgeMask(src, target, small, masked), 0) << "a mask of another size is refused";
    // The edge mask is reused for the same image and rebuilt for another.
    masked.maskSize = masked.imageSize = {40, 30};
    CUnsharpMask cached;
    sharpen(image, masked, &cached);
    sharpen(image, masked, &cached);
    EXPECT_EQ(cached.EdgeMaskBuilds(), 1);
    sharpen(noise(40, 30, 24, 7), masked, &cached);
    EXPECT_EQ(cached.EdgeMaskBuilds(), 2);
    masked.cropMask = 1;
    masked.regionRect = {0, 0, 40, 30};
    // Seed 7 gives the same pixels as the call before, so this rebuild is due to the new crop
    // settings and not to another image.
    sharpen(noise(40, 30, 24, 7), masked, &cached);
    EXPECT_EQ(cached.EdgeMaskBuilds(), 3) << "a new crop flag rebuilds";
}

// Returning 0 from the progress callback asks the filter to stop; the result is then empty.
int stopUnsharp(void*, std::uint32_t, std::uint32_t) { return 0; }

TEST_F(UnsharpTest, EveryFormatAnyThreadCountAndStops)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("mandelbrot"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    CUnsharpMaskParams p;
    // Threshold and edge mask are both on, so the thread comparison covers those steps as well.
    p.threshold = 3;
    p.maskAmount = 40;
    ExpectSameForAnyThreadCount([&] { return sharpen(picture, p); }, "unsharp 24");
    for (int bpp : {8, 16, 32, 64})
        ExpectSameForAnyThreadCount([&] { return sharpen(noise(60, 45, bpp, 9, bpp == 16), p); }, "unsharp");
    p.progressCallback = stopUnsharp;
    EXPECT_TRUE(sharpen(picture, p).IsEmpty());
    // Damaged values stay defined.
    CUnsharpMaskParams bad;
    // Amount and threshold are large enough to overflow int in a careless product or sum.
    bad.amount = 2000000000;
    bad.radius = -4.0f;
    bad.detail = -50;
    bad.threshold = 1 << 30;
    EXPECT_TRUE(sharpen(picture, bad).IsEmpty()) << "a negative radius has no blur";
    bad.radius = 1e6f;
    // The radius is far larger than the 20 x 20 image; the call only has to finish, and its pixels
    // aren't checked.
    EXPECT_NO_FATAL_FAILURE(sharpen(noise(20, 20, 24), bad));
}

} // namespace
