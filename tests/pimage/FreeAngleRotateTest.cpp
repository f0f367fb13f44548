/*
 * Rotates small synthetic images by free angles and checks output size, point mapping, background
 * fill, edge smoothing, output windows and failure results. Points and rectangles are given
 * top-down while rows are addressed bottom-up, so the tests flip with height - 1 - y whenever they
 * go from a point to a row. Geometry is tested by drawing white marks, rotating them and looking
 * for them where MapPointsByRotation says they should be. Failures are expected as an empty image
 * or a zero return.
 */
#include "FilterTestSupport.h"
#include "pimage/CFreeAngleRotate.h"

using namespace pimage;

namespace {

class RotateTest : public FilterTest {
protected:
    // Takes the parameters by value and overwrites angle and interpolation in that copy, so
    // whatever the caller set in those two fields has no effect and the caller's object stays
    // unchanged.
    CDIBRef rotate(const CDIBRef& image, double angle, int interpolation, CFreeAngleRotateParams p = {})
    {
        CFreeAngleRotate filter;
        p.angle = angle;
        p.interpolation = interpolation;
        return filter.Apply(image, &p);
    }
    // Black picture with white 3 x 3 marks centred on top-down points.
    CDIBRef marks(int w, int h, const std::vector<POINT>& points, int bpp = 24)
    {
        // Points must lie at least one pixel inside the image, since the marks are written without
        // clipping. At 24 bits a mark at x = 10 covers bytes 27 to 35 of its three rows. The
        // offset works only for depths of whole bytes.
        CDIBRef d = make(w, h, bpp);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), 0, std::size_t(d->GetStride()));
        for (const POINT& p : points)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    std::memset(d->GetRow(h - 1 - (p.y + dy)) + (p.x + dx) * bpp / 8, 255, std::size_t(bpp / 8));
        return d;
    }
    // Reads the first byte of the pixel, which is enough for black and white pictures. Points
    // outside count as black, so a search around a mark near the border needs no bounds check of
    // its own.
    static int brightness(const CDIBRef& d, int x, int y) // top-down
    {
        if (x < 0 || y < 0 || x >= d->GetWidth() || y >= d->GetHeight())
            return 0;
        return d->GetRow(d->GetHeight() - 1 - y)[x * d->GetBitCount() / 8];
    }
};

TEST(RotatedBounds, ExactSizes)
{
    struct Case { int w, h; double angle; int ow, oh; };
    // At 30 degrees the width is 100 cos 30 + 50 sin 30 = 111.6 and the height 50 + 43.3 = 93.3,
    // both cut down to whole pixels; the sign of the angle does not matter. The half turn is
    // pinned at 49 rows, so a change in rounding shows up here.
    const Case cases[] = {
        {100, 50, 30, 111, 93}, {100, 50, -30, 111, 93}, {100, 50, 180, 100, 49}, {100, 50, 0, 100, 50},
        {100, 50, 90, 50, 100}, {100, 50, 270, 50, 100}, {7, 3, 45, 7, 7},
    };
    for (const Case& c : cases) {
        const SIZE s = GetRotatedBoundingSize({c.w, c.h}, c.angle);
        EXPECT_EQ(s.cx, c.ow) << c.angle;
        EXPECT_EQ(s.cy, c.oh) << c.angle;
    }
    // An angle that is not a number must give a zero width rather than an arbitrary size.
    const SIZE nan = GetRotatedBoundingSize({10, 10}, std::nan(""));
    EXPECT_EQ(nan.cx, 0);
}

TEST_F(RotateTest, ZeroAngleCopiesAndCornersTakeTheFill)
{
    CDIBRef image = noise(40, 30, 24);
    CDIBRef same = rotate(image, 0.0, 0);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_TRUE(samePixels(same, image));
    // These two depths have a fourth channel, which the fill must leave at 0 when the background
    // is transparent. A 30 degree turn leaves the corners of the 111 x 93 result uncovered, so the
    // first pixel of the lowest or highest row shows pure background.
    for (int bpp : {32, 64}) {
        CDIBRef src = noise(100, 50, bpp, 2);
        CFreeAngleRotateParams p;
        p.transparentBackground = 1;
        // The three colour bytes differ so that channel order is visible. At 32 bits byte 0 takes
        // 0x30 and byte 2 takes 0x10; at 64 bits word 0 takes 0x10, scaled by 256 to 4096.
        p.backgroundColor = 0x00302010;
        CDIBRef out = rotate(src, 30.0, 2, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), 111);
        EXPECT_EQ(out->GetHeight(), 93);
        if (bpp == 32) {
            const std::uint8_t* corner = out->GetRow(0);
            EXPECT_EQ(corner[0], 0x30);
            EXPECT_EQ(corner[2], 0x10);
            EXPECT_EQ(corner[3], 0);
        } else {
            const auto* corner = reinterpret_cast<const std::uint16_t*>(out->GetRow(92));
            EXPECT_EQ(corner[0], 0x10 * 256);
            EXPECT_EQ(corner[3], 0);
        }
    }
}

TEST_F(RotateTest, MarksLandOnTheMappedPoints)
{
    const std::vector<POINT> points = {{10, 10}, {60, 12}, {30, 40}, {88, 37}, {50, 25}};
    for (double angle : {30.0, -17.0, 90.0, 135.0, 180.0, 200.0, 300.0}) {
        for (int interpolation : {0, 1, 2}) {
            CDIBRef image = marks(100, 50, points);
            CDIBRef out = rotate(image, angle, interpolation);
            ASSERT_FALSE(out.IsEmpty());
            std::vector<POINT> mapped = points;
            // Maps in place, so it works on a copy and the source points stay valid for the next
            // angle.
            MapPointsByRotation({100, 50}, angle, mapped.data(), int(mapped.size()));
            for (const POINT& m : mapped) {
                int best = 0;
                // Looks one pixel around the mapped point to allow for rounding. The limit of 150
                // instead of 255 leaves room for interpolation that mixes the white mark with the
                // black around it.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        best = std::max(best, brightness(out, m.x + dx, m.y + dy));
                EXPECT_GT(best, 150) << "angle " << angle << " interpolation " << interpolation << " at " << m.x
                                     << "," << m.y;
            }
        }
    }
    std::vector<POINT> still = points;
    MapPointsByRotation({100, 50}, 0.0, still.data(), int(still.size()));
    EXPECT_EQ(still, points);
}

TEST_F(RotateTest, OutputWindowAndEdges)
{
    CDIBRef image = noise(60, 40, 24, 3);
    CDIBRef full = rotate(image, 20.0, 1);
    CFreeAngleRotateParams p;
    p.useOutputRect = 1;
    // Left, top, right and bottom in the rotated picture, so the window is 30 x 20. Its row y must
    // match row y + 5 of the full result, starting at byte 10 * 3 = 30 and running for 30 * 3 = 90
    // bytes.
    p.outputRect = {10, 5, 40, 25};
    CDIBRef window = rotate(image, 20.0, 1, p);
    ASSERT_FALSE(window.IsEmpty());
    EXPECT_EQ(window->GetWidth(), 30);
    EXPECT_EQ(window->GetHeight(), 20);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(std::memcmp(window->GetRow(window->GetHeight() - 1 - y),
                              full->GetRow(full->GetHeight() - 1 - (y + 5)) + 30, 90), 0) << y;
    CFreeAngleRotate filter;
    // Needed because the helper set the angle only in its own copy. The expected size is that of
    // the full rotation, although useOutputRect is still set.
    p.angle = 20.0;
    EXPECT_EQ(filter.GetOutputSize(image, &p), QSize(full->GetWidth(), full->GetHeight()));

    // Smooth edges blend the border towards the background; without, corners are filled outright.
    CDIBRef white = make(40, 40, 24);
    for (int y = 0; y < 40; ++y)
        std::memset(white->GetRow(y), 255, std::size_t(white->GetStride()));
    CFreeAngleRotateParams smooth;
    smooth.smoothEdges = 1;
    CDIBRef soft = rotate(white, 45.0, 2, smooth);
    CDIBRef hard = rotate(white, 45.0, 2);
    ASSERT_FALSE(soft.IsEmpty());
    // The source is evenly white, so values from 21 to 234 can only arise where the border meets
    // the background. The hard result may hold some too, hence a comparison of counts rather than
    // a test for zero. Both images are walked with one size, as smoothing is not expected to
    // change the bounds.
    int between = 0, hardBetween = 0;
    for (int y = 0; y < soft->GetHeight(); ++y)
        for (int x = 0; x < soft->GetWidth(); ++x) {
            const int v = soft->GetRow(y)[3 * x], w = hard->GetRow(y)[3 * x];
            between += v > 20 && v < 235;
            hardBetween += w > 20 && w < 235;
        }
    EXPECT_GT(between, hardBetween);
    // Smooth edges do nothing for nearest sampling.
    CDIBRef nearSmooth = rotate(white, 45.0, 0, smooth), nearHard = rotate(white, 45.0, 0);
    EXPECT_TRUE(samePixels(nearSmooth, nearHard));
}

// Returning 0 asks the filter to stop; the rotation must then give an empty image, not a partly
// filled one.
int stopRotation(void*, std::uint32_t, std::uint32_t) { return 0; }

TEST_F(RotateTest, FormatsThreadsAndFailures)
{
    // Needs ffmpeg on the machine. Without it the picture is empty and the assertion ends the
    // whole test, including the format and failure checks below.
    CDIBRef picture = LavfiPicture(QStringLiteral("mandelbrot"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    for (int interpolation : {0, 1, 2})
        ExpectSameForAnyThreadCount([&] { return rotate(picture, 33.0, interpolation); }, "rotate");
    for (int bpp : {8, 24, 32, 64}) {
        CDIBRef src = noise(50, 30, bpp, 4);
        // One copy is compared after all three interpolations, so a rotation that writes into its
        // source at any of them is caught.
        CDIBRef before = factory->CopyDIB(src);
        for (int interpolation : {0, 1, 2}) {
            CDIBRef out = rotate(src, 12.5, interpolation);
            ASSERT_FALSE(out.IsEmpty()) << bpp;
            EXPECT_EQ(out->GetBitCount(), bpp);
        }
        EXPECT_TRUE(samePixels(src, before));
    }
    CFreeAngleRotateParams p;
    p.progressCallback = stopRotation;
    EXPECT_TRUE(rotate(picture, 10.0, 1, p).IsEmpty());
    CDIBRef grey16 = make(10, 10, 16, true);
    CDIBRef out = make(10, 10, 16, true);
    // Calls the static routine directly with 16-bit grey images, for which it must report failure
    // by returning 0.
    EXPECT_EQ(CFreeAngleRotate::RotateImage(*out, *grey16, CFreeAngleRotateParams()), 0);
    // Damaged frames and angles give a defined result.
    CFreeAngleRotateParams bad;
    bad.useOutputRect = 1;
    // Left equals right, so the window is 0 pixels wide though 4 high, and nothing can be
    // produced.
    bad.outputRect = {5, 5, 5, 9};
    EXPECT_TRUE(rotate(picture, 10.0, 1, bad).IsEmpty());
    EXPECT_TRUE(rotate(picture, std::nan(""), 1).IsEmpty());
    // A huge but finite angle is valid input: 1e9 degrees is 2777777 full turns plus 280 degrees.
    EXPECT_FALSE(rotate(picture, 1e9, 2).IsEmpty());
}

} // namespace
