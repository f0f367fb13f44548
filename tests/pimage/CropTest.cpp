/*
 * Cuts rectangles out of noise images in several pixel formats and compares each kept pixel with
 * its source, then checks the arithmetic of CalcFilterRegionOfInterest. Crop rectangles count rows
 * from the top of the picture while the images store the bottom row first, so the pixel checks
 * turn row numbers around before reading memory. The crop helper passes through Apply, where an
 * empty image means a refused rectangle or a stopped run.
 */
#include "FilterTestSupport.h"
#include "pimage/CCrop.h"

#include <vector>

using namespace pimage;

namespace {

class CropTest : public FilterTest {
protected:
    CDIBRef crop(const CDIBRef& image, RECT r, CFilterParams* base = nullptr)
    {
        CCrop filter;
        CCropParams params;
        // Assigns only the CFilterParams part, which brings over the progress callback and its
        // context; the rectangle is set separately afterwards.
        if (base)
            static_cast<CFilterParams&>(params) = *base;
        params.cropRect = r;
        return filter.Apply(image, &params);
    }
    // Pixel (x, picture row y) of a 24-bit image.
    static const std::uint8_t* at(const CDIBRef& d, int x, int y) { return d->GetRow(d->GetHeight() - 1 - y) + 3 * x; }
};

TEST_F(CropTest, KeepsTheRectangleCountedFromThePictureTop)
{
    CDIBRef image = noise(200, 100, 24);
    // Right and bottom are exclusive: 110 - 10 = 100 columns and 70 - 20 = 50 rows.
    CDIBRef out = crop(image, {10, 20, 110, 70});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 100);
    EXPECT_EQ(out->GetHeight(), 50);
    for (int y : {0, 25, 49})
        for (int x : {0, 57, 99})
            EXPECT_EQ(std::memcmp(at(out, x, y), at(image, x + 10, y + 20), 3), 0) << x << "," << y;
}

TEST_F(CropTest, RectanglesOutsideOrEmptyGiveNothing)
{
    CDIBRef image = noise(40, 30, 24);
    struct Case { RECT r; bool ok; };
    // A rectangle reaching past the image is refused, not trimmed. In the last case right minus
    // left does not fit in an int, so the edges have to be compared before a width is computed.
    const Case cases[] = {
        {{0, 0, 40, 30}, true},  {{0, 0, 41, 30}, false}, {{0, 0, 40, 31}, false}, {{-1, 0, 10, 10}, false},
        {{5, 5, 5, 10}, false},  {{5, 9, 8, 5}, false},   {{39, 29, 40, 30}, true},
        {{0, 0, 2147483647, 30}, false}, {{-2147483647, 0, 2147483647, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!crop(image, c.r).IsEmpty(), c.ok) << c.r.left << " " << c.r.top << " " << c.r.right << " " << c.r.bottom;
}

TEST_F(CropTest, EveryFormatKeepsItsLayout)
{
    // Palette, bit-packed, 16-bit grey and alpha images need no conversion.
    for (int bpp : {1, 4, 8, 16, 24, 32, 64}) {
        CDIBRef image = noise(37, 11, bpp, 7, bpp == 16);
        // Starting at column 3 puts the cut inside a byte for 1 and 4 bits per pixel, so packed
        // pixels must be shifted and not just copied. The result is 17 x 7.
        CDIBRef out = crop(image, {3, 2, 20, 9});
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_EQ(out->GetPixelFormat(), image->GetPixelFormat()) << bpp;
        EXPECT_EQ(out->GetColorCount(), image->GetColorCount());
        for (int y = 0; y < 7; ++y) {
            // Picture row y of the result is row y + 2 of the source. For y = 0 that is memory row
            // 8 of 11 here and row 6 of 7 in the result.
            const std::uint8_t* s = image->GetRow(11 - 1 - 2 - y);
            const std::uint8_t* d = out->GetRow(7 - 1 - y);
            for (int x = 0; x < 17; ++x) {
                if (bpp == 1) {
                    // The leftmost pixel sits in the highest bit: x = 0 is compared with source
                    // column 3, mask 0x10 of byte 0.
                    EXPECT_EQ(bool(d[x >> 3] & (0x80 >> (x & 7))), bool(s[(x + 3) >> 3] & (0x80 >> ((x + 3) & 7))));
                } else if (bpp == 4) {
                    const int k = x + 3;
                    // The left pixel of a pair is the high half of the byte, so x = 0 comes from
                    // column 3, the low half of source byte 1.
                    EXPECT_EQ((x & 1) ? (d[x >> 1] & 15) : (d[x >> 1] >> 4), (k & 1) ? (s[k >> 1] & 15) : (s[k >> 1] >> 4));
                } else {
                    const int b = bpp / 8;
                    EXPECT_EQ(std::memcmp(d + x * b, s + (x + 3) * b, std::size_t(b)), 0) << bpp << " " << x << "," << y;
                }
            }
        }
    }
    CDIBRef palette = noise(8, 8, 8);
    palette->GetColorTable()[5] = RGBQUAD{1, 2, 3, 0};
    CDIBRef out = crop(palette, {0, 0, 4, 4});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetColorTable()[5].rgbGreen, 2) << "the palette comes along";
}

// Notes each reported row count and stops after 1000 reports.
int record(void* context, std::uint32_t done, std::uint32_t)
{
    auto* seen = static_cast<std::vector<int>*>(context);
    seen->push_back(int(done));
    return seen->size() < 1000 ? 1 : 0;
}
int stopAtTen(void*, std::uint32_t done, std::uint32_t) { return done < 10 ? 1 : 0; }

TEST_F(CropTest, ProgressIsTakenOverTheSourceHeight)
{
    CDIBRef image = noise(10, 100, 24);
    std::vector<int> seen;
    CCropParams base;
    base.progressCallback = record;
    base.progressContext = &seen;
    ASSERT_FALSE(crop(image, {0, 0, 10, 50}, &base).IsEmpty());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 50);
    EXPECT_EQ(seen.front(), 1);
    base.progressCallback = stopAtTen;
    EXPECT_TRUE(crop(image, {0, 0, 10, 50}, &base).IsEmpty()) << "a stop gives no image";
}

TEST(FilterRegion, RatioAndClampedSelection)
{
    FilterRegionOfInterest in;
    in.fullSize = {4000, 3000};
    in.referenceWidth = 1000;
    in.useSelection = true;
    FilterRegionResult out;
    // The marker 77 shows that both fields are really written, since the expected value is 0.
    out.startRow = out.startColumn = 77;
    CalcFilterRegionOfInterest({-5, -5, 5000, 5000}, in, &out);
    EXPECT_DOUBLE_EQ(out.ratio, 4.0);
    // The selection is limited to the image: its left edge rises from -5 to 0 and its bottom falls
    // from 5000 to 2999.
    EXPECT_EQ(out.startColumn, 0);
    EXPECT_EQ(out.startRow, 0) << "3000 - 2999 - 1";

    in.referenceWidth = 0;
    in.useSelection = false;
    in.regionRect = {10, 10, 100, 200};
    out = FilterRegionResult{};
    CalcFilterRegionOfInterest({}, in, &out);
    // A reference width of 0 must give the neutral ratio, not a division by zero.
    EXPECT_DOUBLE_EQ(out.ratio, 1.0);
    EXPECT_EQ(out.startColumn, 10);
    EXPECT_EQ(out.startRow, 3000 - 200 - 1);

    // Nothing to go by: start row and column stay as the caller left them.
    in.regionRect = {};
    out.startRow = out.startColumn = 5;
    CalcFilterRegionOfInterest({}, in, &out);
    EXPECT_EQ(out.startRow, 5);
    EXPECT_EQ(out.startColumn, 5);
}

TEST(FilterRegion, VisibleRectangleInASmallerImage)
{
    FilterRegionOfInterest in;
    in.fullSize = {400, 300};
    in.visibleRect = {20, 30, 120, 330};
    in.regionRect = {0, 0, 400, 340};
    in.sizeA = {400, 300};
    in.sizeB = {200, 150};
    in.originX = 3;
    in.originY = 4;
    FilterRegionResult out;
    CalcFilterRegionOfInterest({}, in, &out);
    EXPECT_EQ(out.outRect, in.visibleRect);
    // 20 columns separate the left edges of the visible rectangle and the region. Vertically the
    // distance is taken at the bottom: 340 - 330 = 10.
    EXPECT_EQ(out.offsetX, 20);
    EXPECT_EQ(out.offsetY, 10);
    // The origin plus the visible width: 3 + (120 - 20) = 103. The visible height of 300 does not
    // fit, as the smaller image has only 150 - 10 = 140 rows left past the offset.
    EXPECT_EQ(out.endX, 103);
    EXPECT_EQ(out.endY, 4 + 140) << "the height is lowered to what the smaller image holds";
}

} // namespace
