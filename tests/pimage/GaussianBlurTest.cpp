/*
 * Tests a blur built from tent-shaped kernels in two families, one with float weights and one with
 * integer weights, each with two rules for the ends of a line. The checks go from the kernel
 * numbers through properties that hold for any correct blur, such as flat pictures staying flat,
 * to stored reference pictures. Images with alpha take a different route while the Direct2D
 * manager exists, so one test destroys it to reach the CPU path and creates it again at its end.
 * Progress reports and cancelling are checked on a single thread.
 */
#include "FilterTestSupport.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/ImageCaches.h"
#include "pimage/TentBlur.h"

#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pimage;

namespace {

class GaussianBlurTest : public FilterTest {
protected:
    // integer goes to alternateKernel: 0 takes the float tent, 1 the integer tent. renormalise
    // chooses the rule at the ends of a line: 1 weighs only the samples inside the image, 0
    // repeats the end pixel outwards.
    CDIBRef blur(const CDIBRef& image, float radius, int integer, int renormalise = 1)
    {
        CGaussianBlur filter;
        CGaussianBlurParams params;
        params.radius = radius;
        params.alternateKernel = integer;
        params.normalizeEdges = renormalise;
        return filter.Apply(image, &params);
    }
    // Works bytewise, so it serves other depths than 64 bits too: an 8-bit sample becomes 0x80, a
    // 16-bit one 0x8080, and alpha is set to half along with the colours.
    static CDIBRef fill64(CDIBRef d)
    {
        for (int y = 0; y < d->GetHeight(); ++y)
            std::memset(d->GetRow(y), 0x80, std::size_t(d->GetStride()));
        return d;
    }
};

TEST_F(GaussianBlurTest, TentsFollowTheRadius)
{
    struct Case { float radius; int f; float L, N; int d; std::int64_t Nint; };
    // The rows fit simple formulas. f + L is the root of (0.75 * radius)^2 + 1, split into whole
    // part and fraction, and N = f * f + L * (2f + 1): radius 5 gives 3.881, so f = 3 and N = 9 +
    // 0.881 * 7 = 15.167. The integer d is 0.75 * radius + 1, rounded, and its sum is d * d:
    // radius 5 gives 4.75, so d = 5 and N = 25.
    const Case cases[] = {
        {0.0f, 1, 0.0f, 1.0f, 1, 1},
        {1.0f, 1, 0.25f, 1.75f, 2, 4},
        {5.0f, 3, 0.881044f, 15.1673f, 5, 25},
        {30.0f, 22, 0.522211f, 507.4995f, 24, 576},
        {127.0f, 95, 0.255249f, 9073.753f, 96, 9216},
    };
    for (const Case& c : cases) {
        const FloatTent ft = FloatTentFor(c.radius);
        EXPECT_EQ(ft.f, c.f) << c.radius;
        EXPECT_NEAR(ft.L, c.L, 2e-4f) << c.radius;
        EXPECT_NEAR(ft.N, c.N, 0.01f) << c.radius;
        const IntegerTent it = IntegerTentFor(c.radius);
        EXPECT_EQ(it.d, c.d) << c.radius;
        EXPECT_EQ(it.N, c.Nint) << c.radius;
    }
}

TEST_F(GaussianBlurTest, RadiusZeroCopiesEveryCpuDepth)
{
    struct Case { int bpp; bool grey16; };
    for (const Case c : {Case{8, false}, Case{16, true}, Case{24, false}})
        for (int integer : {0, 1})
            for (int renormalise : {0, 1}) {
                // At radius 0 both tents shrink to a single weight with a sum of 1, so the result
                // has to equal the source exactly, whichever family or end rule is asked for.
                CDIBRef image = noise(19, 11, c.bpp, 3, c.grey16);
                CDIBRef out = blur(image, 0.0f, integer, renormalise);
                ASSERT_FALSE(out.IsEmpty()) << c.bpp;
                EXPECT_EQ(out->GetPixelFormat(), image->GetPixelFormat());
                EXPECT_TRUE(samePixels(out, image)) << c.bpp << " integer " << integer;
            }
}

TEST_F(GaussianBlurTest, ConstantImagesStayConstant)
{
    for (int bpp : {8, 24})
        for (int integer : {0, 1})
            for (int renormalise : {0, 1})
                for (float radius : {2.0f, 9.0f, 40.0f}) {
                    // Radius 40 gives an integer tent with d = 31, far wider than the 13 by 9
                    // picture. Every pixel then depends on the end rule, and a wrong divisor there
                    // would shift the flat value.
                    CDIBRef image = make(13, 9, bpp);
                    for (int y = 0; y < 9; ++y)
                        std::memset(image->GetRow(y), 0x3C, std::size_t(image->GetStride()));
                    CDIBRef out = blur(image, radius, integer, renormalise);
                    ASSERT_FALSE(out.IsEmpty());
                    // Float sums that truncate may come out one below.
                    EXPECT_LE(maxDifference(out, image), integer || bpp == 24 ? 0 : 1)
                        << bpp << " integer " << integer << " renormalise " << renormalise << " r " << radius;
                }
}

TEST_F(GaussianBlurTest, AOnePixelLineIsLeftAsItIs)
{
    // The integer pass along a line of one sample has only the centre
    // inside: the blur of a one-row image is the blur of its row along the
    // other pass.
    const int integer = 1;
    for (int renormalise : {0, 1}) {
        // The same 31 samples, once lying and once standing. In each picture one of the two passes
        // runs along lines of length one and must change nothing, so the other pass alone decides
        // the values and both results agree.
        CDIBRef row = noise(31, 1, 8, 7), column = make(1, 31, 8);
        for (int i = 0; i < 31; ++i)
            column->GetRow(i)[0] = row->GetRow(0)[i];
        CDIBRef a = blur(row, 6.0f, integer, renormalise), b = blur(column, 6.0f, integer, renormalise);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_FALSE(b.IsEmpty());
        for (int i = 0; i < 31; ++i)
            EXPECT_EQ(a->GetRow(0)[i], b->GetRow(i)[0]) << i;
        // With a single pixel both passes have only the centre, however large the radius.
        CDIBRef dot = noise(1, 1, 8, 9);
        EXPECT_TRUE(samePixels(blur(dot, 50.0f, integer, renormalise), dot));
    }
}

TEST_F(GaussianBlurTest, WithoutRenormalisingTheEndsRepeat)
{
    // A row padded with copies of its end pixels blurs to the same values
    // where the row was.
    const int w = 20, pad = 12;
    CDIBRef row = noise(w, 1, 8, 11);
    CDIBRef padded = make(w + 2 * pad, 1, 8);
    // The clamp repeats the end pixels: i = 0 asks for column -12 and gets 0, i = 51 asks for 39
    // and gets 19. Twelve pixels are more than a tent of radius 7 reaches (d = 6), so the outer
    // ends of the padded row cannot influence the part compared.
    for (int i = 0; i < w + 2 * pad; ++i)
        padded->GetRow(0)[i] = row->GetRow(0)[std::clamp(i - pad, 0, w - 1)];
    for (int integer : {0, 1}) {
        CDIBRef a = blur(row, 7.0f, integer, 0), b = blur(padded, 7.0f, integer, 0);
        ASSERT_FALSE(a.IsEmpty());
        for (int i = 0; i < w; ++i)
            EXPECT_NEAR(a->GetRow(0)[i], b->GetRow(0)[i + pad], integer ? 0 : 1) << i;
        CDIBRef renormalised = blur(row, 7.0f, integer, 1);
        EXPECT_FALSE(samePixels(renormalised, a)) << "the other rule differs at the ends";
    }
}

TEST_F(GaussianBlurTest, NegativeAndUnreachableRadiiGiveNothing)
{
    // Counted before the source is made: the source itself accounts for the one extra
    // registration, so a target made and then dropped or kept by the failing blur must not add to
    // it.
    const int before = factory->RegistrationCount();
    CDIBRef image = noise(8, 8, 24);
    EXPECT_TRUE(blur(image, -0.5f, 0).IsEmpty());
    EXPECT_EQ(factory->RegistrationCount(), before + 1) << "no target was made";
    EXPECT_TRUE(blur(image, 1e30f, 0).IsEmpty());
    EXPECT_TRUE(blur(image, 1e30f, 1).IsEmpty());
    EXPECT_TRUE(blur(image, std::nanf(""), 1).IsEmpty());
    // Here d is 75001 and the sum of the weights about 5.6e9, which no longer fits 32 bits. A
    // radius this large is still accepted, unlike 1e30.
    CDIBRef huge = blur(image, 100000.0f, 1);
    ASSERT_FALSE(huge.IsEmpty()) << "wider than the image is fine";
    // d = 3751 gives a weight sum of about 14 million; times a sample of 65535 that is over 9e11,
    // so the running sums need 64 bits.
    CDIBRef wide16 = noise(8, 8, 16, 1, true);
    ASSERT_FALSE(blur(wide16, 5000.0f, 1).IsEmpty()) << "sums of 16-bit samples hold";
}

TEST_F(GaussianBlurTest, AlphaImagesGoToTheRenderLayer)
{
    CDIBRef image = noise(24, 20, 32);
    // Alpha is made opaque throughout, which leaves the colours as the only thing the blur can
    // change.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            image->GetRow(y)[4 * x + 3] = 255;
    CDIBRef a = blur(image, 6.0f, 0), b = blur(image, 6.0f, 1);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a->GetPixelFormat(), PF_BGRA32);
    EXPECT_TRUE(samePixels(a, b)) << "the kernel switch plays no part";
    EXPECT_FALSE(samePixels(a, image));
    CDIBRef wide = blur(fill64(make(10, 10, 64)), 3.0f, 0);
    ASSERT_FALSE(wide.IsEmpty());
    EXPECT_EQ(wide->GetPixelFormat(), PF_RGBA64);
}

TEST_F(GaussianBlurTest, AlphaImagesBlurOnTheCpuWithoutTheRenderLayer)
{
    // Opaque red on the left, clear green on the right: blurred with its
    // alpha, no green reaches a pixel that can be seen, and the alpha falls
    // across the edge.
    DestroyDirect2DManager();
    for (int bpp : {32, 64})
        for (int integer : {0, 1}) {
            // Bytes per sample: 1 at 32 bits, 2 at 64 bits.
            const int w = 40, h = 12, bytes = bpp / 32;
            CDIBRef image = make(w, h, bpp);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = image->GetRow(y) + std::size_t(x) * 4 * bytes;
                    const bool left = x < w / 2;
                    // Channel 1 is green and channel 3 alpha in both layouts. Every row is the
                    // same, so reading the middle row later is enough.
                    const int px[4] = {0, left ? 0 : 255, left ? 255 : 0, left ? 255 : 0};
                    for (int c = 0; c < 4; ++c)
                        std::memset(p + c * bytes, px[c], std::size_t(bytes));
                }
            CDIBRef out = blur(image, 6.0f, integer);
            ASSERT_FALSE(out.IsEmpty()) << bpp << " bits, integer " << integer;
            EXPECT_EQ(out->GetPixelFormat(), image->GetPixelFormat());
            // Brings both depths to a range of 0 to 255: a 16-bit sample keeps its high byte, so
            // 65535 reads as 255.
            auto at = [&](int x, int c) {
                const std::uint8_t* p = out->GetRow(h / 2) + (std::size_t(x) * 4 + std::size_t(c)) * bytes;
                return bytes == 1 ? int(*p) : int(*reinterpret_cast<const std::uint16_t*>(p)) >> 8;
            };
            // At radius 6 the tent reaches only a few columns, so the outermost columns lie well
            // away from the edge at column 20 and keep their alpha. Column 21 is near enough to
            // receive some.
            EXPECT_EQ(at(0, 3), 255);
            EXPECT_EQ(at(w - 1, 3), 0);
            EXPECT_GT(at(w / 2 - 1, 3), at(w / 2 + 1, 3));
            EXPECT_GT(at(w / 2 + 1, 3), 0) << "the edge is blurred";
            // Colour counts only where some alpha is left. Dividing the alpha out again may cost
            // one step, hence 254 and not 255.
            for (int x = 0; x < w; ++x)
                if (at(x, 3) > 0) {
                    EXPECT_EQ(at(x, 1), 0) << bpp << " bits, column " << x << ": green of clear pixels bled in";
                    EXPECT_GE(at(x, 2), 254) << bpp << " bits, column " << x;
                }
            // Half alpha: the way through premultiplied values may lose one.
            CDIBRef flat = fill64(make(9, 7, bpp));
            EXPECT_LE(maxDifference(blur(flat, 3.0f, integer), flat), 1) << bpp << " bits: a flat image stays flat";
        }
    CreateDirect2DManager();
}

TEST_F(GaussianBlurTest, RowFormsTruncateWhereTheBlockFormRounds)
{
    // The forms for images in strips reach their rows through tables; they
    // take 24-bit images only.
    CDIBRef source = noise(70, 60, 24, 4);
    CGaussianBlurParams params;
    params.radius = 4.0f;
    CDIBRef rows = make(70, 60, 24), block = make(70, 60, 24);
    // These functions return 1 when they did the work and 0 when they refuse the format.
    ASSERT_EQ(FloatTentBlurRows(*rows, *source, params), 1);
    ASSERT_EQ(FloatTentBlur(*block, *source, params), 1);
    const int diff = maxDifference(rows, block);
    // The lower bound matters as much as the upper: it proves that the two float forms really
    // differ in how they finish a sum.
    EXPECT_GE(diff, 1);
    EXPECT_LE(diff, 2);
    ASSERT_EQ(IntegerTentBlurRows(*rows, *source, params), 1);
    ASSERT_EQ(IntegerTentBlur(*block, *source, params), 1);
    EXPECT_TRUE(samePixels(rows, block)) << "the integer family rounds alike";
    CDIBRef grey = noise(10, 10, 8), greyOut = make(10, 10, 8);
    EXPECT_EQ(FloatTentBlurRows(*greyOut, *grey, params), 0);
    EXPECT_EQ(IntegerTentBlurRows(*greyOut, *grey, params), 0);
    CDIBRef alpha = noise(10, 10, 32), alphaOut = make(10, 10, 32);
    EXPECT_EQ(FloatTentBlur(*alphaOut, *alpha, params), 0) << "no layout for 32 bits";
}

TEST_F(GaussianBlurTest, ACancelInTheFirstPassEndsTheBlur)
{
    // With one thread the reports arrive in order, and the callback can append to a plain vector
    // without a lock.
    omp_set_num_threads(1);
    CGaussianBlur filter;
    CGaussianBlurParams params;
    params.radius = 3.0f;
    std::vector<std::uint32_t> seen;
    params.progressContext = &seen;
    // A return of 0 asks the filter to stop; the vector travels through the context pointer
    // because a lambda used as a function pointer cannot capture.
    params.progressCallback = [](void* c, std::uint32_t v, std::uint32_t) {
        static_cast<std::vector<std::uint32_t>*>(c)->push_back(v);
        return 0;
    };
    CDIBRef image = noise(30, 20, 24);
    EXPECT_TRUE(filter.Apply(image, &params).IsEmpty());
    EXPECT_EQ(seen.size(), 1u) << "the second pass never starts";

    seen.clear();
    // Reports now cover only the upper half of the scale. The picture has 30 columns and 20 rows,
    // so 50 steps: the first gives (1 / 50 * 0.5 + 0.5) * 100 = 51.
    params.progressStart = 0.5;
    params.progressCallback = [](void* c, std::uint32_t v, std::uint32_t total) {
        EXPECT_EQ(total, 100u);
        static_cast<std::vector<std::uint32_t>*>(c)->push_back(v);
        return 1;
    };
    ASSERT_FALSE(filter.Apply(image, &params).IsEmpty());
    // The thread count is a global OpenMP setting, so it is raised again for the tests that
    // follow.
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_EQ(seen.size(), 50u) << "one report a column and a row";
    EXPECT_EQ(seen.front(), 51u);
    EXPECT_EQ(seen[24], 75u) << "trunc of (25 / 50 * 0.5 + 0.5) * 100";
    EXPECT_EQ(seen.back(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

} // namespace

// The blur's fast road between a line's ends must give what its general
// road gives there: pictures held to their references over sizes narrower
// and wider than the tent, both families, with and without renormalised
// ends, for every depth; the last picture is large enough for its target
// to be made present first (held by three of its tiles).
TEST_F(GaussianBlurTest, FixedResultsOverShortAndLongLines)
{
    struct Case { int w, h, bpp; bool grey16; float radius; };
    // The sizes are chosen around the tent. At 7 by 5 with radius 5 (d = 5) no line has room for a
    // full tent; at 300 by 17 with radius 30 (d = 24) the rows have a long middle part and the
    // columns none.
    const Case cases[] = {
        {7, 5, 24, false, 5.0f},   {40, 33, 24, false, 5.0f}, {300, 17, 24, false, 30.0f},
        {40, 33, 8, false, 1.0f},  {300, 17, 8, false, 5.0f}, {61, 45, 16, true, 5.0f},
        {300, 17, 16, true, 30.0f}, {1500, 1400, 16, true, 3.0f},
    };
    for (const Case& c : cases) {
        CDIBRef image = noise(c.w, c.h, c.bpp, 7, c.grey16);
        for (int integer : {0, 1})
            for (int renormalise : {0, 1}) {
                CDIBRef out = blur(image, c.radius, integer, renormalise);
                ASSERT_FALSE(out.IsEmpty());
                testrefs::ChannelPicture shown = channelsOf(out);
                if (shown.width > 512 || shown.height > 512)
                    shown = testrefs::tilesOf(shown);
                // The name carries every parameter, which gives each of the 32 combinations its
                // own reference, for example blur-7x5-24bits-radius5-integer0-renormalised0.
                // Changing the pattern breaks the link to the stored pictures.
                const QString name = QStringLiteral("blur-%1x%2-%3bits-radius%4-integer%5-renormalised%6")
                                         .arg(c.w).arg(c.h).arg(c.bpp).arg(double(c.radius)).arg(integer).arg(renormalise);
                EXPECT_TRUE(testrefs::matchesReference(shown, QStringLiteral(VELMORA_PIMAGE_REFERENCE_DIR "/blur"),
                                                       QStringLiteral("pimage"), name, 1));
            }
    }
}
