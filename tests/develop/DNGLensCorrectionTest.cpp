/*
 * Draws pictures whose dots sit where a lens warp would have moved them, runs the correction over
 * them and checks that the dots return to their grid places. The fixture's helpers build, read,
 * measure and crop pictures in top-down coordinates, and flip the row index wherever they touch
 * the bottom-up storage. warpPosition is the reference that places the dots, and the last test
 * repeats its formula pixel by pixel. Other tests compare a corrected part with the whole and
 * cover identity, refused outputs, stops, rounding mode, thread counts and damaged settings.
 */
#include "DevelopImageTest.h"

#include "develop/filters/CDNGLensCorrection.h"
#include "pimage/RoundDownScope.h"
#include "pimage/SubPixelInterpolation.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <omp.h>
#include <vector>

using develop::CDNGLensCorrection;
using develop::CDNGLensCorrectionParams;
using develop::RectilinearWarpParams;
using pimage::CDIBRef;

namespace {

constexpr int kW = 240, kH = 160, kSpacing = 20;
constexpr double kSigma = 1.6;

// A barrel warp with colour fringes (red and blue scaled apart from green)
// and a little decentring.
RectilinearWarpParams fringedWarp()
{
    RectilinearWarpParams w;
    w.planes = 3;
    w.radial[0] = {1.004, 0.04, -0.015, 0};
    w.radial[1] = {1.0, 0.04, -0.015, 0};
    w.radial[2] = {0.996, 0.04, -0.015, 0};
    for (int p = 0; p < 3; ++p)
        w.tangential[std::size_t(p)] = {0.002, -0.001};
    // Vertical fraction first, then horizontal: warpPosition multiplies the second by the width
    // and the first by the height.
    w.center = {0.48, 0.52};
    return w;
}

// Where the correction reads the picture for an output position of a plane
// (the forward map of the warp, top-down).
void warpPosition(const RectilinearWarpParams& w, int plane, double x, double y, double* sx, double* sy)
{
    const double cx = std::trunc(kW * w.center[1]), cy = std::trunc(kH * w.center[0]);
    const double mx = std::max(std::abs(kW - cx), cx), my = std::max(std::abs(kH - cy), cy);
    // D is the distance from the centre to the farthest corner. The centre is cut to whole pixels
    // (124.8 to 124, 76.8 to 76), so D is sqrt(124 x 124 + 84 x 84), about 149.8.
    const double D = std::sqrt(mx * mx + my * my);
    const double dx = (x - cx) / D, dy = (y - cy) / D, s = std::min(dx * dx + dy * dy, 1.0);
    const double ratio = develop::WarpRadialRatio(w, plane, s);
    double tx, ty;
    develop::WarpTangentialOffset(w, plane, s, dx, dy, &tx, &ty);
    *sx = (ratio * dx + tx) * D + cx;
    *sy = (ratio * dy + ty) * D + cy;
}

class DNGLensCorrectionTest : public DevelopImageTest {
protected:
    // Dots on a grid at their true places, each plane drawn where the warp
    // moved it: what the lens recorded.
    CDIBRef warpedDots(int bpp, const RectilinearWarpParams& w)
    {
        // A dot drawn where the correction will read for (gx, gy) must come out at (gx, gy), which
        // is why the forward map is enough and no inverse is needed.
        CDIBRef d = make(kW, kH, bpp);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int plane = 0; plane < 3; ++plane) {
                    double v = 0;
                    for (int gy = kSpacing / 2; gy < kH; gy += kSpacing)
                        for (int gx = kSpacing / 2; gx < kW; gx += kSpacing) {
                            double px, py;
                            warpPosition(w, plane, gx, gy, &px, &py);
                            const double r2 = (x - px) * (x - px) + (y - py) * (y - py);
                            // Beyond about 6.3 pixels a dot adds less than exp(-40 / 5.12), about
                            // 0.0004, so the cut costs no visible accuracy.
                            if (r2 < 40)
                                v += std::exp(-r2 / (2 * kSigma * kSigma));
                        }
                    setChannel(d, x, y, plane, std::min(v, 1.0));
                }
        return d;
    }
    // plane 0 red, 1 green, 2 blue; value 0 .. 1.
    static void setChannel(const CDIBRef& d, int x, int topDownY, int plane, double v)
    {
        std::uint8_t* row = d->GetRow(d->GetHeight() - 1 - topDownY);
        if (d->GetBitCount() == 24) {
            // 24-bit pixels are stored blue, green, red, so plane 0 lands on byte 2 and plane 2 on
            // byte 0.
            row[3 * x + 2 - plane] = std::uint8_t(std::lround(v * 255));
        } else {
            auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
            p[plane] = std::uint16_t(std::lround(v * 65535));
            p[3] = 65535;
        }
    }
    static double channel(const CDIBRef& d, int x, int topDownY, int plane)
    {
        const std::uint8_t* row = d->GetRow(d->GetHeight() - 1 - topDownY);
        if (d->GetBitCount() == 24)
            return row[3 * x + 2 - plane] / 255.0;
        return reinterpret_cast<const std::uint16_t*>(row)[4 * x + plane] / 65535.0;
    }
    // The weighted centre of a plane's dot near (gx, gy).
    static bool centroid(const CDIBRef& d, int gx, int gy, int plane, double* cx, double* cy)
    {
        // The window is 13 x 13 pixels. With dots 20 apart, a neighbour's centre would have to
        // stray 14 pixels to enter it.
        double sum = 0, sx = 0, sy = 0;
        for (int y = gy - 6; y <= gy + 6; ++y)
            for (int x = gx - 6; x <= gx + 6; ++x) {
                if (x < 0 || y < 0 || x >= d->GetWidth() || y >= d->GetHeight())
                    return false;
                // Taking 0.02 off drops faint tails that would pull the centre, and the floor at 0
                // keeps the weights from going negative.
                const double v = std::max(channel(d, x, y, plane) - 0.02, 0.0);
                sum += v, sx += v * x, sy += v * y;
            }
        // A complete dot sums to about 2 pi x 1.6 x 1.6 = 16, so less than 1 means that no dot is
        // there.
        if (sum < 1)
            return false;
        *cx = sx / sum, *cy = sy / sum;
        return true;
    }
    CDIBRef crop(const CDIBRef& d, const pimage::RECT& r)
    {
        const int bytes = d->GetBitCount() / 8;
        CDIBRef out = make(r.right - r.left, r.bottom - r.top, d->GetBitCount());
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(out->GetRow(out->GetHeight() - 1 - (y - r.top)), d->GetRow(d->GetHeight() - 1 - y) + r.left * bytes,
                        std::size_t((r.right - r.left) * bytes));
        return out;
    }
};

} // namespace

TEST_F(DNGLensCorrectionTest, WarpedDotsComeBackToTheirPlacesInEveryPlane)
{
    const RectilinearWarpParams warp = fringedWarp();
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef warped = warpedDots(bpp, warp);
        CDNGLensCorrection filter;
        CDNGLensCorrectionParams p;
        p.warpParams = warp;
        const CDIBRef out = filter.Apply(warped, &p);
        ASSERT_FALSE(out.IsEmpty());
        double worstInner = 0, worstOuter = 0, worstRegister = 0, worstBefore = 0;
        for (int gy = kSpacing / 2; gy < kH; gy += kSpacing)
            for (int gx = kSpacing / 2; gx < kW; gx += kSpacing) {
                double c[3][2];
                bool found = true;
                for (int plane = 0; plane < 3; ++plane)
                    found = found && centroid(out, gx, gy, plane, &c[plane][0], &c[plane][1]);
                if (!found)
                    continue;
                const double error = std::hypot(c[1][0] - gx, c[1][1] - gy);
                // Inner means within 96 columns and 64 rows of the middle: dots at columns 30 to
                // 210 and rows 30 to 130. The outermost ring remains and gets the looser limit of
                // 0.75.
                const bool inner = std::abs(gx - kW / 2.0) < 0.4 * kW && std::abs(gy - kH / 2.0) < 0.4 * kH;
                (inner ? worstInner : worstOuter) = std::max(inner ? worstInner : worstOuter, error);
                // Red and blue are held against green, not against the grid, so this measures
                // leftover colour fringes apart from any common shift.
                for (int plane : {0, 2})
                    worstRegister = std::max(worstRegister, std::hypot(c[plane][0] - c[1][0], c[plane][1] - c[1][1]));
                // In the uncorrected picture a dot may be partly outside the window, which draws
                // its measured centre toward the grid point and makes this figure too small rather
                // than too large.
                double b[2];
                if (centroid(warped, gx, gy, 0, &b[0], &b[1]))
                    worstBefore = std::max(worstBefore, std::hypot(b[0] - gx, b[1] - gy));
            }
        EXPECT_LT(worstInner, 0.3);
        EXPECT_LT(worstOuter, 0.75);
        EXPECT_LT(worstRegister, 0.3);
        EXPECT_GT(worstBefore, 2.0); // the warp was worth correcting
    }
}

TEST_F(DNGLensCorrectionTest, APartCorrectedAloneMatchesTheWhole)
{
    const RectilinearWarpParams warp = fringedWarp();
    const CDIBRef warped = warpedDots(24, warp);
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    p.warpParams = warp;
    const CDIBRef whole = filter.Apply(warped, &p);
    ASSERT_FALSE(whole.IsEmpty());
    for (pimage::RECT region : {pimage::RECT{60, 40, 140, 100}, pimage::RECT{0, 0, 70, 50},
                                pimage::RECT{180, 110, 240, 160}}) {
        SCOPED_TRACE(region.left);
        // With wholeSize the filter measures centre and radius on the full picture; taken from the
        // crop they would differ and the warp would shift.
        p.wholeSize = {kW, kH};
        const pimage::RECT source = filter.CalcSourceRect(region, p);
        // At least five columns beyond the region must be asked for on the left, fewer at the
        // picture's edge: 60 gives 55 or lower, 0 gives 0.
        EXPECT_LE(source.left, region.left - 5 < 0 ? 0 : region.left - 5);
        const CDIBRef part = crop(warped, source);
        p.regionRect = source;
        const CDIBRef corrected = filter.Apply(part, &p);
        ASSERT_FALSE(corrected.IsEmpty());
        int worst = 0;
        // Only the region itself is compared. The corrected part has the crop's coordinates, hence
        // the subtraction of the source's corner.
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
                for (int plane = 0; plane < 3; ++plane)
                    worst = std::max(worst, int(std::lround(255 * std::abs(channel(whole, x, y, plane)
                                                                            - channel(corrected, x - source.left,
                                                                                      y - source.top, plane)))));
        EXPECT_LE(worst, 1);
        p.regionRect = {};
        p.wholeSize = {};
    }
}

TEST_F(DNGLensCorrectionTest, IdentityPlanesEdgesAndStops)
{
    const CDIBRef warped = warpedDots(64, fringedWarp());
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    // The identity gives the picture back exactly, also with an output set.
    EXPECT_TRUE(sameImage(filter.Apply(warped, &p), warped));
    p.destination = make(kW, kH, 64);
    EXPECT_TRUE(sameImage(filter.Apply(warped, &p), warped));
    // An output of another size or depth is refused, never written past.
    p.warpParams = fringedWarp();
    p.destination = make(kW - 1, kH, 64);
    EXPECT_TRUE(filter.Apply(warped, &p).IsEmpty());
    p.destination = make(kW, kH, 24);
    EXPECT_TRUE(filter.Apply(warped, &p).IsEmpty());
    p.destination = CDIBRef();

    // A strong pincushion pulls the corners from outside: black there, the
    // alpha left as the output was made.
    RectilinearWarpParams strong;
    // At the farthest corner the squared radius is 1 and the ratio 1.0 + 0.4 = 1.4, so the read
    // position falls well outside.
    strong.radial[0] = {1.0, 0.4, 0, 0};
    p.warpParams = strong;
    const CDIBRef corners = filter.Apply(warped, &p);
    ASSERT_FALSE(corners.IsEmpty());
    EXPECT_EQ(channel(corners, 0, 0, 1), 0.0);
    EXPECT_EQ(channel(corners, kW - 1, kH - 1, 0), 0.0);

    // Only tangential terms: the radial part stays the plain offset.
    EXPECT_TRUE(develop::IsRadialIdentity(RectilinearWarpParams()));
    RectilinearWarpParams tangential;
    tangential.tangential[0] = {0.01, 0};
    EXPECT_TRUE(develop::IsRadialIdentity(tangential));
    EXPECT_FALSE(develop::IsTangentialZero(tangential));
    // A tangential term in one plane is enough to make the warp not the identity, though its
    // radial part still is.
    EXPECT_FALSE(develop::IsWarpIdentity(tangential));

    // A stop on the first report gives nothing; the thread's rounding mode
    // is as it was.
    p.warpParams = fringedWarp();
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    // A mode other than the usual one, so that a filter which simply set round-to-nearest on its
    // way out would fail here.
    std::fesetround(FE_TOWARDZERO);
    EXPECT_TRUE(filter.Apply(warped, &p).IsEmpty());
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    // The mode belongs to the thread and would otherwise carry over into the tests that follow.
    std::fesetround(FE_TONEAREST);
    p.progressCallback = nullptr;
    (void)filter.Apply(warped, &p);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(DNGLensCorrectionTest, SameOutputForAnyThreadCount)
{
    const CDIBRef warped = warpedDots(24, fringedWarp());
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    p.warpParams = fringedWarp();
    const auto [one, many] = onOneAndManyThreads([&] { return filter.Apply(warped, &p); });
    EXPECT_TRUE(sameImage(one, many));
}

TEST_F(DNGLensCorrectionTest, DamagedWarpsAndRectangles)
{
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams p;
    // Rectangles under two pixels, empty and reaching outside still end.
    for (pimage::RECT r : {pimage::RECT{10, 10, 11, 11}, pimage::RECT{5, 5, 5, 5}, pimage::RECT{-50, -50, 500, 400}}) {
        p.wholeSize = {100, 80};
        p.warpParams.radial[0] = {1.0, 0.1, 0, 0};
        const pimage::RECT s = filter.CalcSourceRect(r, p);
        EXPECT_GE(s.left, 0);
        EXPECT_LE(s.right, 100);
    }
    const CDIBRef tiny = make(1, 1, 24);
    const CDIBRef empty;
    // Plane counts that do not match the three filled in, together with a NaN centre: a one-pixel
    // picture must still give an output and an empty one nothing.
    for (int planes : {0, 1, 4, 9, -3}) {
        RectilinearWarpParams w = fringedWarp();
        w.planes = planes;
        w.center = {std::nan(""), 7.0}; // a centre outside the picture
        p.warpParams = w;
        // The rectangles above left 100 x 80 here, which is not the size of the 1 x 1 picture.
        p.wholeSize = {};
        EXPECT_FALSE(filter.Apply(tiny, &p).IsEmpty());
        EXPECT_TRUE(filter.Apply(empty, &p).IsEmpty());
    }
}

// The correction samples whole rows at once; each pixel must still be the
// sampler's own value at the warped positions of its three planes (taken
// under the same round-down mode), at the picture's edges as inside.
TEST_F(DNGLensCorrectionTest, EveryPixelIsTheSamplersValueAtItsPositions)
{
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        const int bytes = bpp / 8, channels = bpp == 24 ? 3 : 4;
        CDIBRef noise = make(kW, kH, bpp);
        std::uint32_t seed = 12345;
        for (int y = 0; y < kH; ++y)
            for (int i = 0; i < kW * bytes; ++i) {
                // A linear congruential generator wrapping at 32 bits; the top byte is taken
                // because the low bits repeat after short periods. The fixed seed gives the same
                // noise in every run.
                seed = seed * 1664525u + 1013904223u;
                noise->GetRow(y)[i] = std::uint8_t(seed >> 24);
            }
        CDNGLensCorrection filter;
        CDNGLensCorrectionParams p;
        p.warpParams = fringedWarp();
        const CDIBRef out = filter.Apply(noise, &p);
        ASSERT_FALSE(out.IsEmpty());
        std::vector<const std::uint8_t*> rows(kH);
        for (int r = 0; r < kH; ++r)
            rows[std::size_t(r)] = noise->GetRow(kH - 1 - r);
        // Signed, since top-down rows of a bottom-up picture can step backwards in memory.
        const int stride = int(rows[1] - rows[0]);
        // The frame is measured before the rows' rounding mode, as the
        // correction does.
        const RectilinearWarpParams& warp = p.warpParams;
        const double cx = std::trunc(kW * warp.center[1]), cy = std::trunc(kH * warp.center[0]);
        const double mx = std::max(std::abs(kW - cx), cx), my = std::max(std::abs(kH - cy), cy);
        const double D = std::sqrt(mx * mx + my * my);
        // Placed after Apply and the frame, and in force to the end of this round, so that the
        // positions and samples below can match the filter's to the last bit.
        pimage::RoundDownScope roundDown;
        int wrong = 0, inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                double X[3], Y[3];
                // One plane outside is enough to make the whole pixel black.
                bool in = true;
                for (int plane = 0; plane < 3; ++plane) {
                    const double dx = (x - cx) / D, dy = (y - cy) / D, s = std::min(dx * dx + dy * dy, 1.0);
                    const double ratio = develop::WarpRadialRatio(warp, plane, s);
                    double tx, ty;
                    develop::WarpTangentialOffset(warp, plane, s, dx, dy, &tx, &ty);
                    X[plane] = (tx + ratio * dx) * D + cx;
                    Y[plane] = (ty + ratio * dy) * D + cy;
                    in = in && X[plane] >= 0 && X[plane] < kW && Y[plane] >= 0 && Y[plane] < kH;
                }
                std::uint8_t expected[8] = {};
                if (in) {
                    ++inside;
                    // The samplers take green's position first, then red's, then blue's.
                    if (bpp == 24)
                        pimage::InterpolateBicubicPerChannelRGB24(rows[0], stride, expected, kW, kH, X[1], Y[1], X[0],
                                                                  Y[0], X[2], Y[2], 0, 0);
                    else
                        pimage::InterpolateBicubicPerChannelRGBA64(rows.data(), expected, kW, kH, X[1], Y[1], X[0],
                                                                   Y[0], X[2], Y[2], 0, 0);
                }
                const std::uint8_t* got = out->GetRow(kH - 1 - y) + bytes * x;
                // Outside the picture the colours are black; alpha is not
                // written there.
                const int compared = in ? bytes : (channels - (bpp == 64 ? 1 : 0)) * (bytes / channels);
                // Outside, a 64-bit pixel compares (4 - 1) x 2 = 6 bytes and a 24-bit one all 3.
                // Every mismatch is counted, but only the first five are reported.
                if (std::memcmp(got, expected, std::size_t(compared)) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // More than 34560 of the 38400 pixels must be sampled ones, or the match would rest too
        // much on black.
        EXPECT_GT(inside, kW * kH * 9 / 10);
    }
}
