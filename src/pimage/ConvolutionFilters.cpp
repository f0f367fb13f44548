/*
 * Applies neighbourhood filters to whole images: a square-kernel convolution, a crosshatch built
 * on it, Sobel edges, a grey emboss and an oil-paint effect. Apart from the crosshatch, which
 * delegates to the convolution, a Run method checks its input, obtains an output image and hands
 * both to a pixel routine. That routine returns 1, or 0 when the images do not fit or the progress
 * callback asks to stop, and on 0 Run gives back an empty reference. Source and output must not
 * share pixels, because neighbours are still read after earlier pixels have been written. The
 * convolution spreads its rows through ForEachRowBlock, while the other routines walk theirs in
 * one loop.
 */
#include "pimage/ConvolutionFilters.h"

#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pimage {

namespace {

// A missing callback means carry on; a callback that returns 0 stops the filter.
bool keepGoing(const CFilterParams& p, int done, int total)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(done, 0)), std::uint32_t(total)) != 0;
}

// Floor of the square root: 25 gives 5 and 27 gives 5 as well, so the caller cannot tell from the
// result that n was a perfect square.
int integerSquareRoot(std::size_t n)
{
    auto k = std::size_t(std::sqrt(double(n)));
    // The double root may land one off for large n; these two loops settle it so that k * k <= n <
    // (k + 1) * (k + 1).
    while (k * k > n)
        --k;
    while ((k + 1) * (k + 1) <= n)
        ++k;
    return int(k);
}

// Sums of 32-bit coefficients wrap as the kernel's integers do.
std::int32_t wrappingSum(const int* values, std::size_t count)
{
    // Unsigned addition is used because signed overflow would be undefined.
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < count; ++i)
        s += std::uint32_t(values[i]);
    return std::int32_t(s);
}

// The row loops of the convolution, built for AVX2 too: a 32-bit multiply
// is one instruction there and four emulated ones in SSE2.  Sums wrap in 32
// bits as the per-pixel sums do.
#define VELMORA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))

// Index j counts bytes, not pixels, so the offsets 0, 3 and 6 reach the same channel in three
// neighbouring pixels. The rows start at the left edge of the window, and each is read up to byte
// count + 5. Negative coefficients work through wrap-around: -1 is held as 2^32 - 1, and ten times
// that is -10 once read back as signed.
VELMORA_WIDE_LOOP void sum3x3(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                              const std::uint8_t* __restrict c, const std::uint32_t* cf, std::uint32_t* __restrict acc,
                              int count)
{
    const std::uint32_t c0 = cf[0], c1 = cf[1], c2 = cf[2], c3 = cf[3], c4 = cf[4], c5 = cf[5], c6 = cf[6],
                        c7 = cf[7], c8 = cf[8];
    for (int j = 0; j < count; ++j)
        acc[j] = c0 * a[j] + c1 * a[j + 3] + c2 * a[j + 6] + c3 * b[j] + c4 * b[j + 3] + c5 * b[j + 6] + c6 * c[j]
                 + c7 * c[j + 3] + c8 * c[j + 6];
}

VELMORA_WIDE_LOOP void addTap(const std::uint8_t* __restrict tap, std::uint32_t cf, bool first,
                              std::uint32_t* __restrict acc, int count)
{
    // The first tap assigns instead of adding, which is why the caller need not clear the reused
    // buffer.
    if (first) {
        for (int j = 0; j < count; ++j)
            acc[j] = cf * tap[j];
    } else {
        for (int j = 0; j < count; ++j)
            acc[j] += cf * tap[j];
    }
}

VELMORA_WIDE_LOOP void sumsToBytes(const std::uint32_t* __restrict acc, std::int64_t add, std::uint8_t* __restrict dst,
                                   int count)
{
    for (int j = 0; j < count; ++j) {
        // The sum is read back as signed before it is widened; converting the unsigned value
        // directly would turn -10 into a huge positive number. The bias is then added in 64 bits
        // and cannot overflow.
        const std::int64_t v = std::int64_t(std::int32_t(acc[j])) + add;
        dst[j] = std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
    }
}

// A quotient by 2 or more lies within +-2^30, so with a bias within 2^24 it
// and the sum stay in 32 bits, where the loop vectorises.
VELMORA_WIDE_LOOP void smallQuotientsToBytes(const std::uint32_t* __restrict acc, double by, int add,
                                             std::uint8_t* __restrict dst, int count)
{
    for (int j = 0; j < count; ++j) {
        // The conversion to int truncates towards zero, as integer division does: -7 by 2 gives
        // -3, not -4.
        const int v = int(double(std::int32_t(acc[j])) / by) + add;
        dst[j] = std::uint8_t(std::clamp(v, 0, 255));
    }
}

// Takes what the 32-bit version cannot: a divisor of -1, where the lowest sum -2^31 becomes 2^31,
// and a bias beyond 2^24 in size.
VELMORA_WIDE_LOOP void quotientsToBytes(const std::uint32_t* __restrict acc, double by, std::int64_t add,
                                        std::uint8_t* __restrict dst, int count)
{
    for (int j = 0; j < count; ++j) {
        const std::int64_t v = std::int64_t(double(std::int32_t(acc[j])) / by) + add;
        dst[j] = std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
    }
}

#undef VELMORA_WIDE_LOOP

} // namespace

// ------------------------------------------------------------ parameters

bool CEmbossParams::IsEqual(const CFilterParams* other) const
{
    // The cast yields null for a null pointer or another parameter type, and both then compare
    // unequal. Progress callback, destination and band rows take no part in the comparison.
    const auto* o = dynamic_cast<const CEmbossParams*>(other);
    return o && azimuth == o->azimuth && elevation == o->elevation && depth == o->depth
           && restoreFormat == o->restoreFormat;
}

CFilterParams* CEmbossParams::Clone() const
{
    return CloneFilterParams(*this);
}

bool COilPaintParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const COilPaintParams*>(other);
    return o && radius == o->radius && levels == o->levels && colourBoost == o->colourBoost;
}

CFilterParams* COilPaintParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ convolution

int CConvolve::ApplyKernel(CDIB& dst, const CDIB& src, const CConvolveParams& p)
{
    // A square with an odd side has an odd number of cells, so an even count, zero included, is
    // refused at once.
    const std::size_t n = p.kernel.size();
    if (n % 2 == 0 || src.GetBitCount() != 24 || dst.GetBitCount() != 24 || dst.GetSize() != src.GetSize())
        return 0;
    const int k = integerSquareRoot(n);
    // Catches odd counts whose root is even: 17 coefficients give k = 4. A count of 27 passes with
    // k = 5, and its last two coefficients are then not used as taps.
    if (k % 2 == 0)
        return 0;
    const int h = (k - 1) / 2;
    const int width = src.GetWidth(), height = src.GetHeight();
    // From here on the image holds at least one full window, so the left and right borders of h
    // columns cannot overlap and the interior is at least one pixel wide.
    if (width < k || height < k)
        return 0;
    const int* kernel = p.kernel.data();
    // S covers the whole coefficient list and serves as the default divisor, while squareSum
    // covers just the k * k taps and weights the border pixels. They are equal when the count is a
    // perfect square.
    const std::int32_t S = wrappingSum(kernel, n);
    const std::int32_t squareSum = wrappingSum(kernel, std::size_t(k) * std::size_t(k));
    // The unsigned comparison rules out exactly 0 and 1, so negative divisors count as in force. A
    // divisor of 1 does not switch division off: with a kernel sum of 9 the result is still
    // divided by 9.
    const bool divisorInForce = std::uint32_t(p.divisor) > 1u;
    const bool sumInForce = std::uint32_t(S) > 1u;
    const int divisor = p.divisor, bias = p.bias;
    auto finish = [&](std::int32_t v) {
        // In 64 bits, so that the lowest sum over -1 does not overflow.
        std::int64_t r = v;
        if (divisorInForce)
            r /= divisor;
        else if (sumInForce)
            r /= S;
        if (bias)
            r += bias;
        return std::uint8_t(std::clamp<std::int64_t>(r, 0, 255));
    };
    // The one divisor in force; the quotient is taken in double, which for
    // 32-bit operands truncates to the same integer as the division in 64
    // bits and costs a fraction of it.
    const std::int32_t quotientBy = divisorInForce ? divisor : sumInForce ? S : 1;
    const double dividedBy = double(quotientBy);
    // Bytes that have a full window: a width of 10 with h = 2 leaves 6 pixels, or 18 bytes.
    const int interiorBytes = 3 * (width - 2 * h);
    const bool done = ForEachRowBlock(0, height, [&](int y, int worker) {
        std::uint8_t* out = dst.GetRow(y);
        const std::uint8_t* own = src.GetRow(y);
        const bool interiorRow = y >= h && y < height - h;
        for (int x = 0; x < width; ++x) {
            // Jumps over the interior, which is done in bulk below. With width 10 and h = 2, x
            // goes 0, 1, 2, is set to 7, and the loop's increment resumes at 8. With h = 0 it runs
            // straight off the end, as there is no border.
            if (interiorRow && x == h) {
                x = width - h - 1;
                continue;
            }
            // A border pixel is treated as if all the taps fell on the pixel itself, so its value
            // is multiplied by the tap sum and then takes the same division and bias as the
            // interior.
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = finish(std::int32_t(std::uint32_t(own[3 * x + c]) * std::uint32_t(squareSum)));
        }
        // Only worker 0 reports progress, so its row number stands for the whole job; the other
        // workers simply carry on.
        if (!interiorRow)
            return worker != 0 || keepGoing(p, y, height);
        // Tap by tap over the whole interior of the row, so that each pass is
        // a straight multiply-add that vectorises.
        const int count = interiorBytes;
        // One buffer per thread keeps workers from overwriting each other's sums, and its storage
        // is reused from row to row.
        thread_local std::vector<std::uint32_t> sums;
        sums.resize(std::size_t(count));
        std::uint32_t* acc = sums.data();
        if (k == 3) {
            // The common 3 x 3 in one pass, the nine taps held in registers.
            std::uint32_t cf[9];
            for (int i = 0; i < 9; ++i)
                cf[i] = std::uint32_t(kernel[i]);
            sum3x3(src.GetRow(y - 1), src.GetRow(y), src.GetRow(y + 1), cf, acc, count);
        }
        for (int r = 0; r < k && k != 3; ++r) {
            // The window's top row is y - h and its left column is q = 0. Since acc[0] belongs to
            // pixel h, tap q for it sits at pixel q, which is why no h appears in the column
            // offset.
            const std::uint8_t* row = src.GetRow(y + r - h);
            for (int q = 0; q < k; ++q)
                addTap(row + 3 * q, std::uint32_t(kernel[std::size_t(r) * std::size_t(k) + std::size_t(q)]),
                       r == 0 && q == 0, acc, count);
        }
        std::uint8_t* dstBytes = out + 3 * h;
        if (quotientBy == 1)
            sumsToBytes(acc, bias, dstBytes, count);
        else if (std::abs(dividedBy) >= 2 && bias >= -(1 << 24) && bias <= (1 << 24))
            smallQuotientsToBytes(acc, dividedBy, bias, dstBytes, count);
        else
            quotientsToBytes(acc, dividedBy, bias, dstBytes, count);
        return worker != 0 || keepGoing(p, y, height);
    });
    if (!done)
        return 0;
    if (!p.copyEdges)
        return 1;
    // Puts the source pixels back over the computed border. This has to follow the first pass,
    // which writes those pixels too, and it reports progress from the top again.
    return ForEachRowBlock(0, height, [&](int y, int worker) {
        std::uint8_t* out = dst.GetRow(y);
        const std::uint8_t* in = src.GetRow(y);
        if (y < h || y >= height - h) {
            std::memcpy(out, in, std::size_t(width) * 3);
        } else {
            std::memcpy(out, in, std::size_t(h) * 3);
            std::memcpy(out + 3 * (width - h), in + 3 * (width - h), std::size_t(h) * 3);
        }
        return worker != 0 || keepGoing(p, y, height);
    }) ? 1 : 0;
}

CDIBRef CConvolve::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CConvolveParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    // Held for the duration of the kernel pass and let go by ReleaseInput below, on success and
    // failure alike.
    currentInput = source;
    CDIBRef out = MakeLike(source);
    if (!out.IsEmpty() && !ApplyKernel(*out, *source, *p))
        out.Reset();
    ReleaseInput();
    return out;
}

const std::vector<int>& CCrosshatch::Kernel()
{
    // Built once, on first use; the reference stays valid for later callers.
    static const std::vector<int> kKernel = {1, 0, -1, 0, 1,  0, 0, 1, 0, 0,  -1, 1, 1, 1, -1,
                                             0, 0, 1,  0, 0,  1, 0, -1, 0, 1};
    return kKernel;
}

CDIBRef CCrosshatch::Run(const CDIBRef& source, const CFilterParams* params)
{
    if (!params || source.IsEmpty())
        return CDIBRef();
    // A band at the top or bottom of a short image can be lower than the
    // kernel; its own rows are then all border rows, which the kernel (sum 5,
    // divided by 5) leaves as they are.  So the picture does not depend on
    // the band count.
    if (source->GetWidth() < 5 || source->GetHeight() < 5) {
        // The convolution would refuse an image smaller than its kernel, so a 24-bit one is passed
        // to CopyDIB instead; other depths give an empty result.
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        return factory && source->GetBitCount() == 24 ? factory->CopyDIB(source) : CDIBRef();
    }
    CConvolve convolve;
    // Just the progress callback and its context are carried over, so the caller may pass any
    // parameter type and cannot alter the kernel.
    CConvolveParams local;
    local.kernel = Kernel();
    local.progressCallback = params->progressCallback;
    local.progressContext = params->progressContext;
    return convolve.Apply(source, &local);
}

// ------------------------------------------------------------ Sobel

int CSobel::DetectEdges(CDIB* dst, const CDIB* src, const CFilterParams& p)
{
    if (!dst || !src || src->GetBitCount() != 24 || dst->GetBitCount() != 24 || dst->GetSize() != src->GetSize())
        return 0;
    const int width = src->GetWidth(), height = src->GetHeight();
    int first = 0, end = height;
    // With a destination supplied, just the rows of the given band are written. The source must
    // still be the full-size image, so rows next to a band edge find their real neighbours.
    // Clamping end to at least first makes an inverted band empty.
    if (!p.destination.IsEmpty()) {
        first = std::clamp(p.bandFirstRow, 0, height);
        end = std::clamp(p.bandEndRow, first, height);
    }
    for (int y = first; y < end; ++y) {
        std::uint8_t* out = dst->GetRow(y);
        // The outermost rows and columns lack a full 3 x 3 window and are set to black.
        if (y == 0 || y == height - 1) {
            std::memset(out, 0, std::size_t(width) * 3);
        } else {
            const std::uint8_t* prev = src->GetRow(y - 1);
            const std::uint8_t* cur = src->GetRow(y);
            const std::uint8_t* next = src->GetRow(y + 1);
            std::memset(out, 0, 3);
            std::memset(out + 3 * (width - 1), 0, 3);
            for (int x = 1; x < width - 1; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int l = 3 * (x - 1) + c, m = 3 * x + c, r = 3 * (x + 1) + c;
                    // Each channel is handled on its own, and the larger of the two gradients is
                    // kept rather than their sum. A clean vertical step of 50 gives hz = -200 and
                    // an output of 200; a step of 100 gives 400, which is capped at 255.
                    const int v = (next[l] + 2 * next[m] + next[r]) - (prev[l] + 2 * prev[m] + prev[r]);
                    const int hz = (prev[l] + 2 * cur[l] + next[l]) - (prev[r] + 2 * cur[r] + next[r]);
                    out[m] = std::uint8_t(std::min(255, std::max(std::abs(v), std::abs(hz))));
                }
        }
        // The callback is consulted on rows divisible by 10, so a stop request may take effect a
        // few rows late.
        if (y % 10 == 0 && !keepGoing(p, y, height))
            return 0;
    }
    return 1;
}

CDIBRef CSobel::Run(const CDIBRef& source, const CFilterParams* params)
{
    if (!params || source.IsEmpty())
        return CDIBRef();
    // A caller's destination is written in place, which lets several bands fill one image.
    CDIBRef out = params->destination.IsEmpty() ? MakeLike(source) : params->destination;
    if (!out.IsEmpty() && !DetectEdges(out.Get(), source.Get(), *params))
        out.Reset();
    return out;
}

// ------------------------------------------------------------ emboss

int CEmboss::EmbossGrey(CDIB& dst, const CDIB& src, const CEmbossParams& p)
{
    if (src.GetBitCount() != 8 || dst.GetBitCount() != 8 || dst.GetSize() != src.GetSize())
        return 0;
    // With an identity grey ramp as the palette, the bytes written below can be read directly as
    // grey levels.
    if (RGBQUAD* table = dst.GetColorTable())
        for (int i = 0; i < dst.GetColorCount() && i < 256; ++i)
            table[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    // The light direction as an integer vector. Azimuth 0 and elevation 30 give Lx = 221, Ly = 0
    // and Lz = 127.
    const double az = p.azimuth * std::numbers::pi / 180.0, el = p.elevation * std::numbers::pi / 180.0;
    const int Lx = int(std::cos(az) * std::cos(el) * 255.9);
    const int Ly = int(std::sin(az) * std::cos(el) * 255.9);
    const int Lz = int(std::sin(el) * 255.9);
    // A greater depth makes the upright part of the surface normal shorter, so the same slope
    // tilts it further. Depths below 1 count as 1, and depths above 1530 give Nz = 0.
    const int Nz = 1530 / std::max(p.depth, 1);
    const int NzLz = Nz * Lz;
    // A light below the horizon would give a negative grey; the relief is
    // then black rather than that grey wrapped into 8 bits.
    const std::uint8_t background = std::uint8_t(std::clamp(Lz, 0, 255));
    const int width = src.GetWidth(), height = src.GetHeight();
    // The first and last rows have no full window. In an image of height 1 both calls fill the
    // same row.
    std::memset(dst.GetRow(0), background, std::size_t(dst.GetStride()));
    std::memset(dst.GetRow(height - 1), background, std::size_t(dst.GetStride()));
    const double nz2 = double(Nz) * Nz;
    for (int y = 1; y < height - 1; ++y) {
        std::uint8_t* out = dst.GetRow(y);
        const std::uint8_t* a = src.GetRow(y - 1);
        const std::uint8_t* b = src.GetRow(y);
        const std::uint8_t* c = src.GetRow(y + 1);
        out[0] = out[width - 1] = background;
        for (int x = 1; x < width - 1; ++x) {
            // Slope across the window: the left column minus the right one; ny below is the bottom
            // row minus the top one.
            const int nx = (a[x - 1] + b[x - 1] + c[x - 1]) - (a[x + 1] + b[x + 1] + c[x + 1]);
            const int ny = (c[x - 1] + c[x] + c[x + 1]) - (a[x - 1] + a[x] + a[x + 1]);
            // A flat area would come out as Lz anyway, so this is a shortcut, but it also keeps
            // the square root below from being zero when Nz is 0.
            if (nx == 0 && ny == 0) {
                out[x] = background;
                continue;
            }
            // Dot product of normal and light, divided below by the normal's length. With the
            // light above, depth 3 and nx = 100, ny = 0: d = 100 * 221 + 510 * 127 = 86870, the
            // length is about 519.7, and the pixel becomes 167 against a background of 127. A
            // negative d faces away from the light and is black.
            const int d = nx * Lx + ny * Ly + NzLz;
            out[x] = d < 0 ? 0
                           : std::uint8_t(std::min(
                                 255.0, std::floor(d / std::sqrt(double(nx) * nx + double(ny) * ny + nz2))));
        }
        if (p.progressCallback && !p.progressCallback(p.progressContext, std::uint32_t(y + 1), std::uint32_t(height)))
            return 0;
    }
    return 1;
}

CDIBRef CEmboss::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CEmbossParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out;
    // The relief works on single grey bytes, so any other format goes through a grey conversion
    // first.
    if (source->GetPixelFormat() == PF_GREY8) {
        out = MakeLike(source);
        if (!out.IsEmpty() && !EmbossGrey(*out, *source, *p))
            out.Reset();
    } else {
        CDIBRef grey = ConvertDIBPixelFormat(source, PF_GREY8);
        if (!grey.IsEmpty()) {
            out = MakeLike(grey);
            const int ok = out.IsEmpty() ? 0 : EmbossGrey(*out, *grey, *p);
            // Lets go of the intermediate before the conversion back asks for another image.
            grey.Reset();
            if (ok && p->restoreFormat == 1)
                out = ConvertDIBPixelFormat(out, source->GetPixelFormat());
            if (!ok)
                out.Reset();
        }
    }
    ReleaseInput();
    return out;
}

// ------------------------------------------------------------ oil paint

int COilPaint::BandOverlapRows(int, const CFilterParams* params) const
{
    // A pixel depends on rows up to radius above and below it, so a band needs that many extra
    // rows to match the unsplit result.
    const auto* p = dynamic_cast<const COilPaintParams*>(params);
    return p ? std::max(p->radius, 0) : 0;
}

int COilPaint::Paint(CDIB& dst, const CDIB& src, const COilPaintParams& p)
{
    if (!src.GetHeader() || src.GetHeader()->biCompression != 0 || src.GetBitCount() != 24
        || dst.GetBitCount() != 24 || dst.GetSize() != src.GetSize())
        return 0;
    const int L = p.levels;
    // Rounds the requested level count up to a power of two: 5 gives shift 5 and 8 levels, 20
    // gives shift 3 and 32. Anything up to 2, negatives included, gives 2 levels, and above 255 it
    // falls back to 8.
    const int shift = L <= 2 ? 7 : L <= 4 ? 6 : L <= 8 ? 5 : L <= 16 ? 4 : L <= 32 ? 3 : L <= 64 ? 2 : L <= 128 ? 1
                    : L <= 255 ? 0 : 5;
    const int levels = 256 >> shift;
    const int width = src.GetWidth(), height = src.GetHeight();
    // A window wider than the image sees the whole image.
    const int r = std::clamp(p.radius, 0, std::max(width, height));
    const int boost = std::clamp(p.colourBoost, -10, 10);
    std::vector<std::uint8_t> plane;
    try {
        // One byte per pixel, computed once, because the sliding window visits a pixel many times.
        plane.resize(std::size_t(width) * std::size_t(height));
    } catch (...) {
        platform::traceException(QStringLiteral("oil paint: the level plane of %1 x %2").arg(width).arg(height));
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = src.GetRow(y);
        std::uint8_t* level = plane.data() + std::size_t(y) * width;
        // The weights 2, 5 and 1 add up to 8, so the shift by 3 keeps the brightness within 0 ..
        // 255. Red 200, green 100 and blue 40 give 940 >> 3 = 117, which at 8 levels is bin 3.
        for (int x = 0; x < width; ++x)
            level[x] = std::uint8_t(((2 * row[3 * x + 2] + 5 * row[3 * x + 1] + row[3 * x]) >> 3) >> shift);
    }
    struct Bin {
        std::int64_t count;
        std::uint64_t b, g, red;
    };
    std::vector<Bin> bins(static_cast<std::size_t>(levels));
    // Adds or removes one column of the window, rows y0 to y1 inclusive. Removal adds the negated
    // value in unsigned arithmetic, whose wrap-around cancels the earlier addition exactly.
    auto column = [&](int x, int y0, int y1, int sign) {
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t* row = src.GetRow(y) + 3 * x;
            Bin& bin = bins[plane[std::size_t(y) * width + x]];
            bin.count += sign;
            bin.b += std::uint64_t(std::int64_t(sign) * row[0]);
            bin.g += std::uint64_t(std::int64_t(sign) * row[1]);
            bin.red += std::uint64_t(std::int64_t(sign) * row[2]);
        }
    };
    // Pushes darker values up for a positive boost and brighter values down for a negative one,
    // with less effect near the far end. With boost 5, strong 10 and weak 5, 130 becomes 180, 150
    // becomes 175 and 190 stays.
    auto boosted = [boost](int v, int strong, int weak) {
        if ((v < 140 && boost > 0) || (v > 100 && boost < 0))
            return v + strong * boost;
        if ((v < 180 && boost > 0) || (v > 60 && boost < 0))
            return v + weak * boost;
        return v;
    };
    for (int y = 0; y < height; ++y) {
        const int y0 = std::max(y - r, 0), y1 = std::min(y + r, height - 1);
        // The bins start afresh on each row, since the row range changes, and are then loaded with
        // the window of x = 0.
        std::fill(bins.begin(), bins.end(), Bin{});
        // The window slides along the row: one column in, one column out.
        for (int x = 0; x <= std::min(r, width - 1); ++x)
            column(x, y0, y1, 1);
        std::uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < width; ++x) {
            // With r = 2, moving to x = 5 adds column 7 and drops column 2. Columns outside the
            // image were never added, so they must not be removed either.
            if (x > 0) {
                if (x + r < width)
                    column(x + r, y0, y1, 1);
                if (x - r - 1 >= 0)
                    column(x - r - 1, y0, y1, -1);
            }
            int mode = 0;
            // The strict comparison lets the darkest level win a tie.
            for (int l = 1; l < levels; ++l)
                if (bins[std::size_t(l)].count > bins[std::size_t(mode)].count)
                    mode = l;
            const Bin& bin = bins[std::size_t(mode)];
            const std::uint64_t count = std::uint64_t(std::max<std::int64_t>(bin.count, 1));
            // The output is the mean colour of the pixels in the most frequent level, not of the
            // whole window.
            int B = int(bin.b / count), G = int(bin.g / count), R = int(bin.red / count);
            if (boost) {
                // Just one channel is boosted. Blue must exceed both others, red must then exceed
                // green, and the rest, equal channels included, goes to green.
                if (B > R && B > G)
                    B = boosted(B, 10, 5);
                else if (R > G)
                    R = boosted(R, 6, 3);
                else
                    G = boosted(G, 3, 1);
            }
            out[3 * x] = std::uint8_t(std::clamp(B, 0, 255));
            out[3 * x + 1] = std::uint8_t(std::clamp(G, 0, 255));
            out[3 * x + 2] = std::uint8_t(std::clamp(R, 0, 255));
        }
        if (p.progressCallback && !p.progressCallback(p.progressContext, std::uint32_t(y), std::uint32_t(height)))
            return 0;
    }
    return 1;
}

CDIBRef COilPaint::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<COilPaintParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    if (!out.IsEmpty() && !Paint(*out, *source, *p))
        out.Reset();
    ReleaseInput();
    return out;
}

} // namespace pimage
