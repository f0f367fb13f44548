/*
 * Checks BlendDIBWithMask, which blends a source into a destination in place, and
 * BlendDIBWithMaskCopy, which leaves the destination alone and returns a new picture. The in-place
 * call gives 1 on success, also when nothing overlaps, and 0 when it refuses its input or is
 * stopped; the copy call gives an empty reference when stopped. Offsets count from the top while
 * rows are stored bottom up, so line y of a picture of height H is stored row H - 1 - y.
 */
#include "FilterTestSupport.h"
#include "pimage/BlendModes.h"
#include "pimage/MaskedBlend.h"

#include <omp.h>

using namespace pimage;

namespace {

class MaskedBlendTest : public FilterTest {
protected:
    void TearDown() override
    {
        // The thread count set by a test outlives it, so it is put back before the next test runs.
        omp_set_num_threads(omp_get_num_procs());
        FilterTest::TearDown();
    }
    // Sets every byte of each row, padding included. With 16-bit channels the byte is repeated, so
    // 0xFF gives 65535 and 3 gives 771.
    CDIBRef filled(int w, int h, int bpp, std::uint8_t value, bool grey16 = false)
    {
        CDIBRef d = make(w, h, bpp, grey16);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), value, std::size_t(d->GetStride()));
        return d;
    }
    CDIBRef grey8(int w, int h, std::uint8_t value) { return filled(w, h, 8, value); }
};

TEST_F(MaskedBlendTest, PlacementCutsAndAlignsAtEveryDepth)
{
    for (int bpp : {8, 16, 24, 32, 64}) {
        CDIBRef dst = filled(30, 20, bpp, 0, bpp == 16);
        CDIBRef src = noise(25, 8, bpp, 3, bpp == 16);
        BlendOptions o;
        // Ten source columns fall off the left edge, so 15 of the 25 remain and land at column 0.
        o.x = -10;
        o.y = 0;
        o.opacity = 100;
        ASSERT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1) << bpp;
        const int b = bpp / 8;
        // y = 0: the source's top line (stored row 7) on the destination's top line (stored row 19).
        EXPECT_EQ(std::memcmp(dst->GetRow(19), src->GetRow(7) + 10 * b, std::size_t(15 * b)), 0) << bpp;
        // The source's last line is at y = 7, which is stored row 19 - 7 = 12 of the destination.
        EXPECT_EQ(std::memcmp(dst->GetRow(12), src->GetRow(0) + 10 * b, std::size_t(15 * b)), 0) << bpp;
        EXPECT_EQ(dst->GetRow(11)[0], 0) << "rows below the source stay";
        EXPECT_EQ(dst->GetRow(19)[15 * b], 0) << "columns right of the source stay";
        // y = Hd - Hs: the bottom lines meet.
        BlendOptions bottom;
        // 20 - 8 = 12 puts the source's last line on the destination's last line, stored row 0 in
        // both.
        bottom.y = 12;
        ASSERT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), bottom, nullptr, nullptr), 1);
        EXPECT_EQ(std::memcmp(dst->GetRow(0), src->GetRow(0), std::size_t(25 * b)), 0) << bpp;
    }
}

TEST_F(MaskedBlendTest, GeneralLoopPlacesLikeTheCopy)
{
    // The general loop (a mode) lands where the copy lands, 1 and 4 bits too.
    for (int bpp : {1, 4, 8, 24}) {
        CDIBRef dst = filled(30, 20, bpp, 0);
        CDIBRef src = filled(25, 8, bpp, 0xFF);
        BlendOptions o;
        o.x = -10;
        // With y = 3 the eight lines cover stored rows 16 down to 9, and x = -10 leaves columns 0
        // to 14. The checks take two opposite corners and their neighbours just outside.
        o.y = 3;
        o.blendMode = BlendLighten;
        ASSERT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1);
        // Tells whether a pixel is non-zero at any of the depths. With 1 bit the leftmost pixel is
        // the highest bit of its byte, and with 4 bits even columns use the upper half.
        auto set = [&](int x, int storedRow) {
            const std::uint8_t* row = dst->GetRow(storedRow);
            if (bpp == 1)
                return bool(row[x >> 3] & (0x80 >> (x & 7)));
            if (bpp == 4)
                return ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)) != 0;
            return row[x * bpp / 8] != 0;
        };
        EXPECT_TRUE(set(0, 16)) << bpp;
        EXPECT_TRUE(set(14, 9)) << bpp;
        EXPECT_FALSE(set(15, 16)) << bpp;
        EXPECT_FALSE(set(0, 17)) << bpp;
        EXPECT_FALSE(set(0, 8)) << bpp;
    }
}

TEST_F(MaskedBlendTest, MissesAndClipsSucceedWithoutChange)
{
    CDIBRef dst = noise(20, 20, 24);
    CDIBRef before = factory->CopyDIB(dst);
    CDIBRef src = noise(5, 5, 24, 9);
    BlendOptions o;
    o.x = 100;
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1);
    o.x = 2;
    const RECT clip{15, 15, 20, 20};
    o.clipRect = &clip;
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1);
    EXPECT_TRUE(samePixels(dst, before));
    CDIBRef copy = BlendDIBWithMaskCopy(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr);
    EXPECT_TRUE(samePixels(copy, before)) << "the copy variant returns the unchanged copy";
    o.clipRect = nullptr;
    // Adding the source's width to this offset in plain int would overflow, so the clipping has to
    // cope with extreme offsets.
    o.x = std::numeric_limits<int>::max();
    o.y = std::numeric_limits<int>::min();
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1) << "no overflow";
}

TEST_F(MaskedBlendTest, CopyShortcutTakesTheFourthChannel)
{
    CDIBRef src = filled(4, 4, 32, 200);
    // Full opacity is a plain copy that brings the fourth byte along. At 99 the pixels are blended
    // and the destination keeps its own fourth byte.
    for (int opacity : {100, 99}) {
        CDIBRef dst = filled(4, 4, 32, 10);
        BlendOptions o;
        o.opacity = opacity;
        ASSERT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1);
        EXPECT_EQ(dst->GetRow(0)[3], opacity == 100 ? 200 : 10) << opacity;
        EXPECT_GT(dst->GetRow(0)[0], 150) << opacity;
    }
}

TEST_F(MaskedBlendTest, MaskChecksAndWidening)
{
    CDIBRef dst = filled(6, 6, 64, 0);
    CDIBRef src = filled(6, 6, 64, 0xFF);
    CDIBRef mask = grey8(6, 6, 255);
    BlendOptions o;
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, mask, o, nullptr, nullptr), 0) << "8-bit mask, 16-bit image";
    CDIBRef out = BlendDIBWithMaskCopy(dst, CDIBRef(), src, mask, o, nullptr, nullptr);
    ASSERT_FALSE(out.IsEmpty());
    // The 8-bit mask value 255 widens to 255 * 256 = 65280, not to 65535, so a full mask gives
    // 65279 rather than pure white.
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetRow(2))[0], (65535ll * 65280) >> 16);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(dst->GetRow(2))[0], 0) << "the destination stays";
    // Size and depth checks.
    CDIBRef dst24 = filled(6, 6, 24, 0), src24 = filled(6, 6, 24, 9);
    // Refused in turn: a destination mask of the wrong width, a source mask of the wrong height, a
    // mask that is not grey, and an empty destination.
    EXPECT_EQ(BlendDIBWithMask(dst24, grey8(5, 6, 1), src24, CDIBRef(), o, nullptr, nullptr), 0);
    EXPECT_EQ(BlendDIBWithMask(dst24, CDIBRef(), src24, grey8(6, 7, 1), o, nullptr, nullptr), 0);
    EXPECT_EQ(BlendDIBWithMask(dst24, noise(6, 6, 24), src24, CDIBRef(), o, nullptr, nullptr), 0);
    EXPECT_EQ(BlendDIBWithMask(CDIBRef(), CDIBRef(), src24, CDIBRef(), o, nullptr, nullptr), 0);
}

TEST_F(MaskedBlendTest, MasksWeighThePixels)
{
    CDIBRef dst = filled(4, 1, 24, 0), src = filled(4, 1, 24, 200);
    CDIBRef dm = grey8(4, 1, 128), sm = grey8(4, 1, 255);
    // Closes the destination mask for the second pixel, whose first byte is byte 3 of the row.
    dm->GetRow(0)[1] = 0;
    BlendOptions o;
    o.opacity = 100;
    o.blendMode = BlendLighten; // general loop
    ASSERT_EQ(BlendDIBWithMask(dst, dm, src, sm, o, nullptr, nullptr), 1);
    // m = (255 * 128) >> 8 = 127; weight = 127 * 255 / 255.
    EXPECT_EQ(dst->GetRow(0)[0], (200 * 127) >> 8);
    EXPECT_EQ(dst->GetRow(0)[3], 0) << "a zero mask value leaves the pixel";
    // Grey: both masks give round(a * b / 255), the weight round(m * F).
    CDIBRef g = grey8(2, 1, 0), gs = grey8(2, 1, 255);
    o.opacity = 50;
    ASSERT_EQ(BlendDIBWithMask(g, grey8(2, 1, 100), gs, grey8(2, 1, 200), o, nullptr, nullptr), 1);
    // Worked through: 100 * 200 / 255 rounds to 78, opacity 50 becomes 127 of 255, 78 * 127 / 255
    // rounds to 39, and (255 * 39) >> 8 = 38. Truncating instead of rounding would give 37.
    const int m = int(std::lrintf(float(100.0 * 200.0 / 255.0)));
    const int weight = int(std::lrintf(float(m * (127 / 255.0))));
    EXPECT_EQ(g->GetRow(0)[0], (255 * weight) >> 8);
}

TEST_F(MaskedBlendTest, FourBitImagesIgnoreOpacity)
{
    CDIBRef dst = filled(8, 2, 4, 0x00), src = filled(8, 2, 4, 0x5A);
    BlendOptions o;
    // Neither opacity 1 nor the multiply mode has an effect at 4 bits: the source values 5 and 10
    // arrive unchanged on a zero destination.
    o.opacity = 1;
    o.blendMode = BlendMultiply;
    ASSERT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, nullptr, nullptr), 1);
    EXPECT_EQ(dst->GetRow(1)[0], 0x5A);
    EXPECT_EQ(dst->GetRow(1)[3], 0x5A);
}

// Progress callbacks: returning 0 asks the blend to stop, returning 1 lets it go on.
int stopBlend(void*, int, int) { return 0; }
int count(void* context, int, int)
{
    ++*static_cast<int*>(context);
    return 1;
}

TEST_F(MaskedBlendTest, StopsAndProgress)
{
    CDIBRef dst = filled(40, 40, 24, 0), src = noise(40, 40, 24);
    BlendOptions o;
    o.blendMode = BlendScreen;
    int dummy = 0;
    EXPECT_TRUE(BlendDIBWithMaskCopy(dst, CDIBRef(), src, CDIBRef(), o, stopBlend, &dummy).IsEmpty());
    int calls = 0;
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), src, CDIBRef(), o, count, &calls), 1);
    EXPECT_EQ(calls, 0) << "the in-place blend reports only a conversion";
    // A 32-bit source must first be converted to the destination's 24 bits. That step does report
    // progress, so here the callback can stop the in-place call.
    EXPECT_EQ(BlendDIBWithMask(dst, CDIBRef(), noise(40, 40, 32), CDIBRef(), o, stopBlend, &dummy), 0)
        << "a stop in the conversion";
}

TEST_F(MaskedBlendTest, SamePixelsForAnyThreadCount)
{
    CDIBRef src = noise(301, 97, 32, 4), mask = noise(301, 97, 8, 5);
    for (int mode : {int(BlendDissolve), int(BlendSoftLight), int(BlendHue)}) {
        CDIBRef reference;
        for (int threads : {1, 2, 3, omp_get_num_procs()}) {
            omp_set_num_threads(threads);
            // The same noise arguments rebuild the same destination for every run. The first run
            // of each mode, with one thread, is the reference for the others.
            CDIBRef dst = noise(301, 97, 32, 6);
            BlendOptions o;
            o.blendMode = mode;
            o.opacity = 70;
            o.alphaMode = AlphaComposite;
            CDIBRef out = BlendDIBWithMaskCopy(dst, CDIBRef(), src, mask, o, nullptr, nullptr);
            ASSERT_FALSE(out.IsEmpty());
            if (reference.IsEmpty())
                reference = out;
            else
                EXPECT_TRUE(samePixels(out, reference)) << "mode " << mode << ", " << threads << " threads";
        }
    }
}

} // namespace
