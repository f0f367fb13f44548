/*
 * Runs the convolution, crosshatch, Sobel, emboss and oil paint filters on flat, stepped, ramped
 * or noisy images and compares the pixels with values derived by hand. The fixture's helpers build
 * an image, wrap one convolution call and read a channel, while referenceConvolution recomputes a
 * convolution the slow way as a yardstick. Two tests change the processor count, which is a static
 * setting of CImageFilter, and require the same pixels for each count. An empty result stands for
 * a refused or stopped filter run.
 */
#include "FilterTestSupport.h"
#include "pimage/ConvolutionFilters.h"

#include <cmath>
#include <numbers>

using namespace pimage;

namespace {

class ConvolutionTest : public FilterTest {
protected:
    // Sets whole rows by stride, padding included, so all three channels of each pixel hold v. On
    // such an image a convolution sum is simply v times the sum of the kernel's coefficients.
    CDIBRef flat(int w, int h, std::uint8_t v)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            std::memset(d->GetRow(y), v, std::size_t(d->GetStride()));
        return d;
    }
    // The defaults leave division to the kernel: a divisor of 1 or 0 makes the filter fall back on
    // the sum of the coefficients. The parameters live on the stack, which suffices because Apply
    // is finished before they go away.
    CDIBRef convolve(const CDIBRef& image, std::vector<int> kernel, int divisor = 1, int bias = 0, int copyEdges = 0)
    {
        CConvolve filter;
        CConvolveParams p;
        p.kernel = std::move(kernel);
        p.divisor = divisor;
        p.bias = bias;
        p.copyEdges = copyEdges;
        return filter.Apply(image, &p);
    }
    // Steps three bytes per pixel, so it is valid for 24-bit images only; y is the memory row and
    // c counts from blue. Tests with grey output read the row directly instead.
    static int px(const CDIBRef& d, int x, int y, int c = 0) { return d->GetRow(y)[3 * x + c]; }
};

TEST_F(ConvolutionTest, KernelShapes)
{
    CDIBRef image = flat(6, 6, 10);
    CDIBRef one = convolve(image, {3});
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_EQ(px(one, 2, 2), 10) << "side 1: the sum 3 is in force and divides the product again";
    EXPECT_EQ(px(convolve(image, {3}, 1, 0), 1, 1), 10);
    // The sum is checked as an unsigned number, so -1 is larger than 1 and does divide.
    EXPECT_EQ(px(convolve(image, {-1}, 1, 40), 1, 1), 50) << "-10 / -1 + 40";
    // The side is the square root of the count rounded down: 0 for no coefficients, 2 for four or
    // five. None of these has a centre pixel, so the filter refuses them.
    for (std::size_t n : {0u, 4u, 5u})
        EXPECT_TRUE(convolve(image, std::vector<int>(n, 1)).IsEmpty()) << n;
    // A 3 x 3 square cannot fit around any pixel of a 2 x 2 image.
    EXPECT_TRUE(convolve(flat(2, 2, 1), std::vector<int>(9, 1)).IsEmpty());
    // 15 coefficients: the first nine as 3 x 3; the sum covers all fifteen.
    std::vector<int> fifteen(15, 0);
    // Index 4 is the centre of the 3 x 3 square, while index 14 lies beyond it and counts only in
    // the sum: 100 x 1 / (1 + 1) = 50.
    fifteen[4] = 1;
    fifteen[14] = 1; // sum 2: the sums are halved
    CDIBRef out = convolve(flat(5, 5, 100), fifteen);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(px(out, 2, 2), 50);
    EXPECT_EQ(px(out, 0, 0), 50) << "border pixels: value x sum of the first nine";
}

TEST_F(ConvolutionTest, ThreeOnOneIsRefusedButOneOnThreeIsNot)
{
    // The image is one pixel wide and three high, so enough height does not make up for missing
    // width.
    CDIBRef row = flat(1, 3, 8);
    EXPECT_FALSE(convolve(row, {2}).IsEmpty());
    EXPECT_TRUE(convolve(row, std::vector<int>(9, 1)).IsEmpty());
}

TEST_F(ConvolutionTest, DivisorSumAndBias)
{
    // The default kernel sums to zero. Inside a flat area the products cancel, and at the border
    // the value is multiplied by that same zero.
    CConvolveParams defaults;
    CConvolve filter;
    CDIBRef lap = filter.Apply(flat(8, 8, 120), &defaults);
    ASSERT_FALSE(lap.IsEmpty());
    for (int y : {0, 4, 7})
        for (int x : {0, 4, 7})
            EXPECT_EQ(px(lap, x, y), 0) << "the Laplacian blackens flat areas and the border";
    struct Case { std::vector<int> kernel; int divisor, bias, v, expected; };
    // A divisor other than 0 and 1, negative ones included, takes precedence over the sum.
    // Otherwise the sum divides, unless it is 0 or 1 itself. The bias is added after the division
    // and the clamp to a byte comes last, so 400 / 4 - 300 = -200 ends as 0.
    const Case cases[] = {
        {{-1, -1, -1, -1, 0, -1, -1, -1, -1}, 1, 0, 10, 10},  // sum -8: -80 / -8
        {{0, 0, 0, 0, 4, 0, 0, 0, 0}, -2, 0, 10, 0},           // 40 / -2, clamped
        {{0, 0, 0, 0, -4, 0, 0, 0, 0}, -2, 0, 10, 20},         // -40 / -2
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, 10, 10},           // divisor 0, sum 1: undivided
        {{0, 0, 0, 0, 3, 0, 0, 0, 0}, 0, 0, 10, 10},           // sum 3 in force: 30 / 3
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 7, 10, 17},           // bias
        {{0, 0, 0, 0, 2, 0, 0, 0, 0}, 4, -300, 200, 0},        // 400 / 4 - 300
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0, 200, 200},         // a box: sum 9 divides
    };
    for (const Case& c : cases) {
        CDIBRef out = convolve(flat(5, 5, std::uint8_t(c.v)), c.kernel, c.divisor, c.bias);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(px(out, 2, 2), c.expected) << "divisor " << c.divisor << " bias " << c.bias;
    }
    // A huge kernel whose sums wrap and a divisor of -1 neither crash nor trap.
    CDIBRef wide = convolve(flat(5, 5, 255), {0, 0, 0, 0, std::numeric_limits<int>::min(), 0, 0, 0, 0}, -1);
    EXPECT_FALSE(wide.IsEmpty());
}

TEST_F(ConvolutionTest, BorderHandling)
{
    CDIBRef image = noise(30, 20, 24, 5);
    const std::vector<int> sharpen = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    // The last argument asks for the source's edge pixels. For a 3 x 3 kernel that is a rim one
    // pixel wide: rows 0 and 19, columns 0 and 29.
    CDIBRef copied = convolve(image, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 0, 1);
    ASSERT_FALSE(copied.IsEmpty());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (y == 0 || y == 19 || x == 0 || x == 29) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(px(copied, x, y, c), px(image, x, y, c)) << x << "," << y;
            }
    // A normalised kernel reproduces the border by itself.
    CDIBRef normal = convolve(image, sharpen);
    EXPECT_EQ(px(normal, 0, 0), px(image, 0, 0));
    EXPECT_EQ(px(normal, 29, 13, 2), px(image, 29, 13, 2));
    // The crosshatch (sum 5) keeps its two-pixel border.
    CCrosshatch hatch;
    // Clone hands over a heap object that belongs to the caller. Apply only uses it, so it is
    // deleted here once the filter has run.
    CFilterParams* none = CConvolveParams().Clone();
    CDIBRef h = hatch.Apply(image, none);
    delete none;
    ASSERT_FALSE(h.IsEmpty());
    for (int y : {0, 1, 18, 19})
        EXPECT_EQ(px(h, 10, y), px(image, 10, y)) << y;
    EXPECT_EQ(px(h, 1, 10), px(image, 1, 10));
}

TEST_F(ConvolutionTest, SobelEdges)
{
    CSobel sobel;
    CConvolveParams p;
    CDIBRef flatOut = sobel.Apply(flat(20, 20, 77), &p);
    ASSERT_FALSE(flatOut.IsEmpty());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(px(flatOut, x, y), 0);
    // A vertical step of height 100 between columns 9 and 10.
    CDIBRef step = flat(20, 20, 50);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            std::memset(step->GetRow(y) + 3 * x, 150, 3);
    CDIBRef edges = sobel.Apply(step, &p);
    ASSERT_FALSE(edges.IsEmpty());
    // Columns 9 and 10 both have the step inside their 3 x 3 neighbourhood: 100 x (1 + 2 + 1) =
    // 400, clamped to 255. Column 8 sees columns 7 to 9, all of them 50, and stays black.
    EXPECT_EQ(px(edges, 9, 10), 255);
    EXPECT_EQ(px(edges, 10, 10), 255);
    EXPECT_EQ(px(edges, 8, 10), 0);
    EXPECT_EQ(px(edges, 9, 0), 0) << "the frame is black";
    EXPECT_EQ(px(edges, 0, 5), 0);
}

TEST_F(ConvolutionTest, EmbossOfFlatGreyIsTheLight)
{
    CEmboss emboss;
    for (int elevation : {90, 0, 45, -30}) {
        CEmbossParams p;
        p.elevation = elevation;
        // Without restoring the format the result stays 8-bit grey, one byte per pixel.
        p.restoreFormat = 0;
        CDIBRef out = emboss.Apply(flat(12, 9, 90), &p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetPixelFormat(), PF_GREY8);
        // A flat area has no slope, so its normal points straight up and only the light's vertical
        // part counts, whatever the grey value. Elevation 90 gives 255, 45 gives 180 (180.9
        // truncated), 0 gives 0, and -30 puts the light below the surface, where the negative
        // value is raised to 0.
        const int lz = std::max(0, int(std::sin(elevation * std::numbers::pi / 180.0) * 255.9));
        for (int y : {0, 4, 8})
            for (int x : {0, 5, 11})
                EXPECT_EQ(out->GetRow(y)[x], lz) << elevation;
    }
    // A ramp facing the light gets brighter than one facing away.
    CDIBRef ramp = make(20, 20, 24);
    // Each column is 10 brighter than the one to its left, reaching 190, which still fits in a
    // byte.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            std::memset(ramp->GetRow(y) + 3 * x, x * 10, 3);
    for (int depth : {0, 1}) {
        CEmbossParams p;
        p.azimuth = 180;
        p.elevation = 30;
        // Both depths are held to the same expected value, so a depth of 0 has to act like 1.
        p.depth = depth;
        CDIBRef out = emboss.Apply(ramp, &p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetPixelFormat(), PF_BGR24) << "restored to the source format";
        // Nx = -60, Ny = 0; L = (-221, 0, 127); Nz = 1530.
        const int lx = int(std::cos(std::numbers::pi) * std::cos(std::numbers::pi / 6) * 255.9);
        const int lz = int(std::sin(std::numbers::pi / 6) * 255.9);
        // The slope of -60 is three rows of left minus right neighbour, 3 x (90 - 110) at column
        // 10. With the light coming from the left the product adds brightness: -60 x -221 + 1530 x
        // 127 = 207570.
        const int d = -60 * lx + 1530 * lz;
        // Dividing by the normal's length, about 1531.2, gives 135.6, rounded down to 135. Flat
        // ground under this light would show 127.
        EXPECT_EQ(out->GetRow(10)[3 * 10], int(std::floor(d / std::sqrt(3600.0 + 1530.0 * 1530.0)))) << depth;
    }
}

TEST_F(ConvolutionTest, OilPaintWindows)
{
    COilPaint oil;
    COilPaintParams p;
    // Radius 0 shrinks the window to the pixel itself, which is then its own most frequent colour.
    p.radius = 0;
    CDIBRef image = noise(16, 12, 24);
    CDIBRef same = oil.Apply(image, &p);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_TRUE(samePixels(same, image)) << "radius 0 and no boost keep the colours";
    // Two levels (shift 7): a tie between a dark and a light half takes the dark one.
    CDIBRef halves = make(2, 1, 24);
    std::memset(halves->GetRow(0), 20, 3);
    std::memset(halves->GetRow(0) + 3, 220, 3);
    p.radius = 1;
    // The shift puts 20 into level 0 and 220 into level 1. At radius 1 either pixel's window holds
    // both of them, one vote each, and the lower level has to win.
    p.levels = 1;
    CDIBRef tie = oil.Apply(halves, &p);
    ASSERT_FALSE(tie.IsEmpty());
    EXPECT_EQ(px(tie, 0, 0), 20);
    EXPECT_EQ(px(tie, 1, 0), 20);
    // A window of more than 255 pixels still counts truly: 300 light, 189 dark.
    CDIBRef big = make(21, 21, 24);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            std::memset(big->GetRow(y) + 3 * x, (y * 21 + x) < 300 ? 200 : 10, 3);
    // Radius 10 around the centre takes in the whole 21 x 21 image, 441 pixels. A counter of one
    // byte would turn the 300 light pixels into 44 and let the dark ones win.
    p.radius = 10;
    p.levels = 2;
    CDIBRef modal = oil.Apply(big, &p);
    ASSERT_FALSE(modal.IsEmpty());
    EXPECT_EQ(px(modal, 10, 10), 200);
    // Damaged radii and boosts stay defined.
    for (int radius : {-5, 100000})
        for (int boost : {-1000, 7, 1000}) {
            p.radius = radius;
            p.colourBoost = boost;
            // Only a result is demanded here, not particular colours. The picture is 16 x 12, so a
            // radius of 100000 reaches far beyond each edge and the window has to be cut to the
            // image.
            EXPECT_FALSE(oil.Apply(image, &p).IsEmpty()) << radius << " " << boost;
        }
}

TEST_F(ConvolutionTest, OilPaintBoost)
{
    COilPaint oil;
    COilPaintParams p;
    // With a window of one pixel the averaging changes nothing, so any difference comes from the
    // boost.
    p.radius = 0;
    p.colourBoost = 2;
    CDIBRef blue = make(1, 1, 24);
    blue->GetRow(0)[0] = 120, blue->GetRow(0)[1] = 10, blue->GetRow(0)[2] = 10;
    CDIBRef out = oil.Apply(blue, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(px(out, 0, 0, 0), 140) << "blue below 140 gains 10 x boost";
    // The boost is signed and the factor differs with the direction: 120 + 10 x 2 = 140 above, but
    // 90 - 5 x 2 = 80 here.
    p.colourBoost = -2;
    blue->GetRow(0)[0] = 90;
    out = oil.Apply(blue, &p);
    EXPECT_EQ(px(out, 0, 0, 0), 80) << "blue above 60 loses 5 x boost";
}

// Progress callback that returns 0, meaning stop, once the reported row count reaches the int
// behind context. A limit of 0 stops at the first report.
int stopAt(void* context, std::uint32_t done, std::uint32_t)
{
    return int(done) < *static_cast<int*>(context) ? 1 : 0;
}

TEST_F(ConvolutionTest, SameResultForAnyThreadCountAndStops)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    // The copy is taken before any filter runs, so that the last check can show that none of them
    // wrote into its source.
    CDIBRef before = factory->CopyDIB(picture);
    CConvolveParams kernel;
    kernel.kernel = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    CEmbossParams emboss;
    COilPaintParams oil;
    // Holds a factory and not a filter, because each run starts with a fresh object. The params
    // pointers refer to locals of the test and are not owned.
    struct Run { const char* name; std::function<CImageFilter*()> make; CFilterParams* params; };
    const Run runs[] = {
        {"convolve", [] { return new CConvolve; }, &kernel},
        {"crosshatch", [] { return new CCrosshatch; }, &kernel},
        {"sobel", [] { return new CSobel; }, &kernel},
        {"emboss", [] { return new CEmboss; }, &emboss},
        {"oil paint", [] { return new COilPaint; }, &oil},
    };
    for (const Run& r : runs) {
        ExpectSameForAnyThreadCount(
            [&] {
                std::unique_ptr<CImageFilter> f(r.make());
                return f->Apply(picture, r.params);
            },
            r.name);
        // One band: the calling thread reports the rows the filter reports.
        CImageFilter::SetProcessorCountForTests(1);
        int limit = 0;
        r.params->progressCallback = stopAt;
        r.params->progressContext = &limit;
        std::unique_ptr<CImageFilter> f(r.make());
        EXPECT_TRUE(f->Apply(picture, r.params).IsEmpty()) << r.name << " stopped";
        // Three of the runs share one parameter object; a callback left in place would also stop
        // the next filter's comparison runs.
        r.params->progressCallback = nullptr;
    }
    EXPECT_TRUE(samePixels(picture, before)) << "the input is untouched";
}

TEST_F(ConvolutionTest, ParameterObjectsCompareAndClone)
{
    COilPaintParams a;
    a.radius = 7;
    std::unique_ptr<CFilterParams> b(a.Clone());
    EXPECT_TRUE(a.IsEqual(b.get()));
    // The downcast is valid because Clone keeps the concrete type of the object it copies.
    static_cast<COilPaintParams*>(b.get())->levels = 3;
    EXPECT_FALSE(a.IsEqual(b.get()));
    CEmbossParams e;
    std::unique_ptr<CFilterParams> f(e.Clone());
    EXPECT_TRUE(e.IsEqual(f.get()));
    // Parameters of different filter types compare as unequal instead of being read as each
    // other's type.
    EXPECT_FALSE(e.IsEqual(&a));
    COilPaint oil;
    // A band needs as many extra rows as the window reaches beyond it, which is the radius. A
    // negative radius counts as 0, so the overlap cannot become negative.
    EXPECT_EQ(oil.BandOverlapRows(100, &a), 7);
    a.radius = -3;
    EXPECT_EQ(oil.BandOverlapRows(100, &a), 0);
    for (int type : {2, 4, 12, 13, 17}) {
        auto built = CreateFilterOfType(type);
        ASSERT_TRUE(built) << type;
        EXPECT_EQ(built->GetFilterType(), type);
    }
}

} // namespace

namespace {

// The convolution pixel by pixel as the rules state it: 32-bit wrapping sums
// over the square, the divisor or else the kernel's sum, bias, clamp; pixels
// the square does not fit around take their value times the square's sum.
CDIBRef referenceConvolution(const CDIBRef& src, const std::vector<int>& kernel, int divisor, int bias)
{
    // Rounds the side down, so 11 coefficients still give 3 and the two left over take part only
    // in the sum.
    const int k = int(std::lround(std::floor(std::sqrt(double(kernel.size())))));
    const int h = (k - 1) / 2, w = src->GetWidth(), ht = src->GetHeight();
    // Unsigned on purpose: unsigned arithmetic wraps modulo 2^32 by definition, while overflow of
    // a signed int is undefined. sum runs over all coefficients and square over the first k x k,
    // and the two differ when there are extra ones.
    std::uint32_t sum = 0, square = 0;
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        sum += std::uint32_t(kernel[i]);
        if (i < std::size_t(k * k))
            square += std::uint32_t(kernel[i]);
    }
    CDIBRef out = GetDIBFactoryHandle()->GetDIB(w, ht, 24);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint32_t acc = 0;
                // The whole square must lie inside the image. For a side of 5, h is 2 and the two
                // outermost rows and columns take the other branch.
                if (y >= h && y < ht - h && x >= h && x < w - h) {
                    for (int r = 0; r < k; ++r)
                        for (int q = 0; q < k; ++q)
                            acc += std::uint32_t(kernel[std::size_t(r * k + q)])
                                   * src->GetRow(y + r - h)[3 * (x + q - h) + c];
                } else {
                    acc = std::uint32_t(src->GetRow(y)[3 * x + c]) * square;
                }
                // The wrapped bits are read as a signed number first and only then widened, so
                // that dividing and adding the bias happen in 64 bits without a second overflow.
                std::int64_t v = std::int32_t(acc);
                // The unsigned comparison sorts out 0 and 1 in one test and lets negative divisors
                // through: -7 becomes 4294967289. The division itself is signed and rounds toward
                // zero, so -7 / 2 is -3.
                if (std::uint32_t(divisor) > 1u)
                    v /= divisor;
                else if (sum > 1u)
                    v /= std::int32_t(sum);
                v += bias;
                out->GetRow(y)[3 * x + c] = std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
            }
    return out;
}

}

TEST_F(ConvolutionTest, MatchesThePixelByPixelSumsForAnyThreadCount)
{
    // Noise reaches every byte value, so that rounding toward zero, wrapping
    // and clamping are all exercised.
    CDIBRef picture = make(67, 41, 24);
    std::uint32_t seed = 12345;
    for (int y = 0; y < picture->GetHeight(); ++y)
        for (int x = 0; x < 3 * picture->GetWidth(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture->GetRow(y)[x] = std::uint8_t(seed >> 24);
        }
    std::vector<int> wide(25);
    // Gives -1, 0, 3, -4, 0, 6 and so on, a mix of signs and zeros without symmetry, so swapped
    // rows or columns would show.
    for (int i = 0; i < 25; ++i)
        wide[std::size_t(i)] = (i % 3 - 1) * (i + 1);
    // The first nine add up to 16 and all eleven to 20. A border pixel of 100 thus becomes 100 x
    // 16 / 20 = 80 before the bias.
    std::vector<int> eleven = {1, 2, 1, 2, 4, 2, 1, 2, 1, 7, -3};
    struct Case { const char* name; std::vector<int> kernel; int divisor, bias; };
    // In the wrapping cases with five coefficients of 2^28, a border value of 4 already gives 5 x
    // 2^30, which wraps to 2^30.
    const Case cases[] = {
        {"blur, sum divides", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1, 0},
        {"sharpen, sum 1", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
        {"negative divisor and bias", {1, 2, 1, 2, 4, 2, 1, 2, 1}, -7, 200},
        {"zero-sum edge kernel, bias", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0, 128},
        {"5 x 5 signed, odd divisor", wide, 13, -5},
        {"extra coefficients count in the sum", eleven, 1, 3},
        {"sums that wrap", {1 << 26, 1 << 27, -(1 << 25), 3, 1 << 28, 5, -(1 << 27), 1, 1 << 24}, 1 << 20, 0},
        {"7 x 7 box", std::vector<int>(49, 1), 1, 0},
        {"sums that wrap, a bias on the 32-bit bound", {1 << 28, 1 << 28, 1 << 28, 1 << 28, 1 << 28, 0, 0, 0, 0}, -3,
         -(1 << 24)},
        {"sums that wrap, a bias past it", {1 << 28, 1 << 28, 1 << 28, 1 << 28, 1 << 28, 0, 0, 0, 0}, 3, 1 << 30},
    };
    for (const Case& t : cases) {
        const CDIBRef expected = referenceConvolution(picture, t.kernel, t.divisor, t.bias);
        // The 41 rows divide evenly by neither 2 nor 3, so bands of unequal height are covered,
        // and each band edge has to read neighbour rows from the band beside it.
        for (int threads : {1, 2, 3, std::max(4, omp_get_num_procs())}) {
            CImageFilter::SetProcessorCountForTests(threads);
            const CDIBRef got = convolve(picture, t.kernel, t.divisor, t.bias);
            ASSERT_FALSE(got.IsEmpty()) << t.name;
            EXPECT_TRUE(samePixels(got, expected)) << t.name << ", threads " << threads;
        }
    }
    // The setting is static and outlives this test, so the last thread count must not stay in
    // force for later ones.
    CImageFilter::SetProcessorCountForTests(0);
}
