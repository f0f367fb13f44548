#include "pimage/CFreeAngleRotate.h"

#include "pimage/CDIBFactory.h"
#include "pimage/InteriorSamplers.h"
#include "pimage/RowBlocks.h"
#include "pimage/SubPixelInterpolation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pimage {

namespace {

// lrintf (the nearest whole number in the current rounding mode) without the
// library call, which kept the row loop from being inlined.
inline long nearestInMode(float v)
{
#if defined(__x86_64__)
    return _mm_cvtss_si64(_mm_set_ss(v));
#else
    return std::lrintf(v);
#endif
}

// Quarter-pel weights of the taps as byte pairs for pmaddubsw: for each
// quarter pair (x * 4 + y), the upper row's (left, right) pair for B, G and R,
// then the lower row's.
struct PairWeights {
    alignas(16) std::int8_t w[16][16];
};
constexpr PairWeights kPairWeights = [] {
    PairWeights t{};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int c = 0; c < 3; ++c) {
                std::int8_t* w = t.w[x * 4 + y];
                w[2 * c] = std::int8_t((4 - x) * (4 - y));
                w[2 * c + 1] = std::int8_t(x * (4 - y));
                w[8 + 2 * c] = std::int8_t((4 - x) * y);
                w[8 + 2 * c + 1] = std::int8_t(x * y);
            }
    return t;
}();

#if defined(__x86_64__)
// One pixel's taps: its upper two pixels' channels paired (B B G G R R) in
// the low half, the lower two's in the high half, each pair weighed and
// summed in a 16-bit lane (at most 8 x 255 a half, the very integer sums).
__attribute__((target("avx2"))) inline __m128i quarterPelPairs(const std::uint8_t* top, std::ptrdiff_t stride,
                                                               int quarter)
{
    const __m128i pair = _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 8, 11, 9, 12, 10, 13, -1, -1);
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + stride)));
    return _mm_maddubs_epi16(_mm_shuffle_epi8(both, pair),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights.w[quarter])));
}

// Four pixels' sums (their taps from quarterPelPairs) as twelve bytes at q.
__attribute__((target("avx2"))) inline void storeFourPixels(const __m128i* sums, std::uint8_t* q)
{
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Upper plus lower half: two pixels' B G R sums a vector.
    const __m128i ab = _mm_srli_epi16(
        _mm_add_epi16(_mm_unpacklo_epi64(sums[0], sums[1]), _mm_unpackhi_epi64(sums[0], sums[1])), 4);
    const __m128i cd = _mm_srli_epi16(
        _mm_add_epi16(_mm_unpacklo_epi64(sums[2], sums[3]), _mm_unpackhi_epi64(sums[2], sums[3])), 4);
    // Bytes B G R 0 of the four pixels, then their twelve bytes.
    const __m128i pixels = _mm_shuffle_epi8(_mm_packus_epi16(ab, cd), compact);
    const std::uint64_t head = std::uint64_t(_mm_cvtsi128_si64(pixels));
    const std::uint32_t tail = std::uint32_t(_mm_extract_epi32(pixels, 2));
    std::memcpy(q, &head, 8);
    std::memcpy(q + 8, &tail, 4);
}

// The 24-bit interior span j = 0 .. n - 1 at positions xs, ys (taps inside
// the image): QuarterPelTaps24's numbers, eight pixels a pass, their tap
// offsets worked out in 32-bit lanes (the caller sees that the picture's
// bytes fit them).  Each tap row is read eight bytes at a time, so a pass
// holding a pixel whose right tap is the row's last goes the single way.
__attribute__((target("avx2"))) void quarterPelSpan24(const std::uint8_t* block, int stride, int ws,
                                                      const float* xs, const float* ys, int n, std::uint8_t* out)
{
    const __m256 four = _mm256_set1_ps(4.0f);
    const __m256i three = _mm256_set1_epi32(3), strides = _mm256_set1_epi32(stride), lastWide = _mm256_set1_epi32(ws - 3);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i qx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_loadu_ps(xs + j), four));
        const __m256i qy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_loadu_ps(ys + j), four));
        const __m256i ix = _mm256_srli_epi32(qx, 2);
        alignas(32) std::int32_t offset[8], quarter[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                           _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(qy, 2), strides),
                                            _mm256_mullo_epi32(ix, three)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(quarter),
                           _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(qx, three), 2), _mm256_and_si256(qy, three)));
        std::uint8_t* q = out + 3 * j;
        if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(ix, lastWide)) != 0) {
            for (int k = 0; k < 8; ++k) {
                const std::uint8_t* t = block + offset[k];
                QuarterPelTaps24(t, t + stride, quarter[k] >> 2, quarter[k] & 3, q + 3 * k);
            }
            continue;
        }
        __m128i sums[8];
        for (int k = 0; k < 8; ++k)
            sums[k] = quarterPelPairs(block + offset[k], stride, quarter[k]);
        storeFourPixels(sums, q);
        storeFourPixels(sums + 4, q + 12);
    }
    for (; j < n; ++j) {
        const int qx = int(xs[j] * 4.0f), qy = int(ys[j] * 4.0f);
        const std::uint8_t* t = block + std::ptrdiff_t(qy >> 2) * stride + (qx >> 2) * 3;
        QuarterPelTaps24(t, t + stride, qx & 3, qy & 3, out + 3 * j);
    }
}

// CubicKernel of eight distances at once, by the same float steps (both
// pieces are 0 at 1 and 2, where the scalar kernel switches).
__attribute__((target("avx2"))) inline __m256 cubicKernel8(__m256 distance)
{
    const __m256 t = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), distance);
    const __m256 tt = _mm256_mul_ps(t, t), ttt = _mm256_mul_ps(tt, t);
    const __m256 near = _mm256_add_ps(
        _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), t), t)), ttt);
    const __m256 far = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), t)),
                      _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), t), t)),
        ttt);
    const __m256 inFar = _mm256_and_ps(far, _mm256_cmp_ps(t, _mm256_set1_ps(2.0f), _CMP_LT_OQ));
    return _mm256_blendv_ps(inFar, near, _mm256_cmp_ps(t, _mm256_set1_ps(1.0f), _CMP_LT_OQ));
}

// The four float distances of position v to the taps i - 1 .. i + 2,
// taken in double as the scalar sampler takes them.
__attribute__((target("avx2"))) inline __m128 tapDistances(double v, int i)
{
    return _mm256_cvtpd_ps(
        _mm256_sub_pd(_mm256_set1_pd(v), _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(-1, 0, 1, 2)))));
}

// BicubicTaps<3, std::uint8_t> of the interior positions j = 0 .. n - 1,
// two pixels a pass, one in each half of the vectors (each half with the
// scalar sampler's steps in its order).
__attribute__((target("avx2"))) void bicubicSpan24(const std::uint8_t* block, int stride, const float* xs,
                                                   const float* ys, int n, std::uint8_t* out)
{
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        const double xa = xs[j], ya = ys[j], xb = xs[j + 1], yb = ys[j + 1];
        const int ixa = int(xa), iya = int(ya), ixb = int(xb), iyb = int(yb);
        const __m256 wx = cubicKernel8(_mm256_set_m128(tapDistances(xb, ixb), tapDistances(xa, ixa)));
        const __m256 wy = cubicKernel8(_mm256_set_m128(tapDistances(yb, iyb), tapDistances(ya, iya)));
        const std::uint8_t* rowA = block + std::ptrdiff_t(iya - 1) * stride + std::ptrdiff_t(ixa - 1) * 3;
        const std::uint8_t* rowB = block + std::ptrdiff_t(iyb - 1) * stride + std::ptrdiff_t(ixb - 1) * 3;
        __m256 sum = _mm256_setzero_ps();
        for (int r = 0; r < 4; ++r) {
            __m256 line = _mm256_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                std::uint32_t a, b;
                std::memcpy(&a, rowA + 3 * k, 4);
                std::memcpy(&b, rowB + 3 * k, 4);
                const __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(
                    std::int64_t(std::uint64_t(a) | std::uint64_t(b) << 32))));
                __m256 w;
                switch (k) {
                case 0: w = _mm256_shuffle_ps(wx, wx, 0x00); break;
                case 1: w = _mm256_shuffle_ps(wx, wx, 0x55); break;
                case 2: w = _mm256_shuffle_ps(wx, wx, 0xAA); break;
                default: w = _mm256_shuffle_ps(wx, wx, 0xFF); break;
                }
                line = _mm256_add_ps(line, _mm256_mul_ps(w, v));
            }
            __m256 w;
            switch (r) {
            case 0: w = _mm256_shuffle_ps(wy, wy, 0x00); break;
            case 1: w = _mm256_shuffle_ps(wy, wy, 0x55); break;
            case 2: w = _mm256_shuffle_ps(wy, wy, 0xAA); break;
            default: w = _mm256_shuffle_ps(wy, wy, 0xFF); break;
            }
            sum = _mm256_add_ps(sum, _mm256_mul_ps(w, line));
            rowA += stride;
            rowB += stride;
        }
        // Rounded in the current mode, then held to 0 .. 255 by the packs.
        const __m256i rounded = _mm256_cvtps_epi32(sum);
        const __m256i words = _mm256_packs_epi32(rounded, rounded);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const std::uint32_t pa = std::uint32_t(_mm256_cvtsi256_si32(bytes));
        const std::uint32_t pb = std::uint32_t(_mm256_extract_epi32(bytes, 4));
        std::memcpy(out + 3 * j, &pa, 3);
        std::memcpy(out + 3 * j + 3, &pb, 3);
    }
    for (; j < n; ++j)
        BicubicInteriorPixel(24, block, stride, nullptr, xs[j], ys[j], out + 3 * j);
}
#endif

} // namespace

BackgroundFill MakeBackgroundFill(COLORREF colour, bool transparent)
{
    BackgroundFill f;
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    f.grey = std::uint8_t((r + g + b) / 3);
    f.bgra[0] = std::uint8_t(b), f.bgra[1] = std::uint8_t(g), f.bgra[2] = std::uint8_t(r);
    f.bgra[3] = transparent ? 0 : 255;
    f.rgba64[0] = std::uint16_t(r * 256), f.rgba64[1] = std::uint16_t(g * 256), f.rgba64[2] = std::uint16_t(b * 256);
    f.rgba64[3] = transparent ? 0 : 65535;
    std::memcpy(&f.packed32, f.bgra, 4);
    std::memcpy(&f.packed64, f.rgba64, 8);
    return f;
}

void WriteBackground(std::uint8_t* p, int bits, const BackgroundFill& f)
{
    switch (bits) {
    case 8:
        *p = f.grey;
        break;
    case 24:
        std::memcpy(p, f.bgra, 3);
        break;
    case 32:
        std::memcpy(p, f.bgra, 4);
        break;
    case 64:
        std::memcpy(p, f.rgba64, 8);
        break;
    default:
        break;
    }
}

void FillBackground(std::uint8_t* p, int count, int bits, const BackgroundFill& f)
{
    if (count <= 0)
        return;
    switch (bits) {
    case 8:
        std::memset(p, f.grey, std::size_t(count));
        break;
    case 24: {
        // Sixteen pixels a copy: a pixel's three bytes one at a time were
        // the turned pictures' whole margins.
        std::uint8_t run[48];
        for (int i = 0; i < 16; ++i)
            std::memcpy(run + 3 * i, f.bgra, 3);
        int i = 0;
        for (; i + 16 <= count; i += 16)
            std::memcpy(p + 3 * std::size_t(i), run, sizeof run);
        std::memcpy(p + 3 * std::size_t(i), run, 3 * std::size_t(count - i));
        break;
    }
    case 32:
        for (int i = 0; i < count; ++i)
            std::memcpy(p + 4 * std::size_t(i), &f.packed32, 4);
        break;
    case 64:
        for (int i = 0; i < count; ++i)
            std::memcpy(p + 8 * std::size_t(i), &f.packed64, 8);
        break;
    default:
        break;
    }
}

SIZE GetRotatedBoundingSize(SIZE size, double a)
{
    if (a < 0)
        a += 360.0;
    if (a > 90.0 && a < 180.0)
        a = 180.0 - a;
    else if (a >= 270.0)
        a = 360.0 - a;
    const double s = std::sin(a * 0.017453292519943295), c = std::cos(a * 0.017453292519943295);
    const double w = std::trunc(size.cx * c + size.cy * s), h = std::trunc(size.cy * c + size.cx * s);
    // Sizes are held to what an image can have; NaN angles give nothing.
    auto side = [](double v) { return std::isfinite(v) ? int(std::min(std::fabs(v), 2147483647.0)) : 0; };
    return SIZE{side(w), side(h)};
}

void MapPointsByRotation(SIZE size, double a, POINT* points, int count)
{
    if (!points)
        return;
    const double turned = a > 0 ? 360.0 - a : -a;
    const double s = std::sin(turned * 0.017453292519943295), c = std::cos(turned * 0.017453292519943295);
    // The centres the picture turns about: half the width, and half the
    // height counted in stored rows, seen from the top.  Whole-number centres
    // put the points up to two pixels off the picture near half a turn.
    const SIZE r = GetRotatedBoundingSize(size, turned);
    const double cx = size.cx * 0.5, cy = size.cy * 0.5 - 1.0;
    const double ccx = r.cx * 0.5, ccy = r.cy * 0.5 - 1.0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - cx, dy = points[i].y - cy;
        const double x = std::floor(dx * c + dy * s + ccx + 0.5), y = std::floor(dy * c - dx * s + ccy + 0.5);
        points[i].x = int(std::clamp(x, -2147483647.0, 2147483647.0));
        points[i].y = int(std::clamp(y, -2147483647.0, 2147483647.0));
    }
}

QSize CFreeAngleRotate::GetOutputSize(const CDIBRef& source, const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CFreeAngleRotateParams*>(params);
    if (source.IsEmpty() || !p)
        return CImageFilter::GetOutputSize(source, params);
    const SIZE s = GetRotatedBoundingSize({source->GetWidth(), source->GetHeight()}, p->angle);
    return QSize(s.cx, s.cy);
}

int CFreeAngleRotate::RotateImage(CDIB& output, const CDIB& source, const CFreeAngleRotateParams& p)
{
    const int bits = source.GetBitCount();
    if ((bits != 8 && bits != 24 && bits != 32 && bits != 64) || output.GetBitCount() != bits)
        return 0;
    const int W = p.useSourceFrame ? p.sourceSize.cx : source.GetWidth();
    const int H = p.useSourceFrame ? p.sourceSize.cy : source.GetHeight();
    const SIZE turned = GetRotatedBoundingSize({W, H}, p.angle);
    const int Wr = turned.cx, Hr = turned.cy;
    const RECT S = p.useSourceFrame ? p.sourceRect : RECT{0, 0, W, H};
    const RECT O = p.useOutputRect ? p.outputRect : RECT{0, 0, Wr, Hr};
    const int ws = source.GetWidth(), hs = source.GetHeight();
    const int wo = output.GetWidth(), ho = output.GetHeight();
    const std::uint8_t* block = source.GetBits();
    if (!block || ws <= 0 || hs <= 0)
        return 0;
    const int stride = source.GetStride();
    const BackgroundFill fill = MakeBackgroundFill(p.backgroundColor, p.transparentBackground != 0);
    const bool edges = p.smoothEdges != 0 && p.interpolation == 2;
    const float t = -float(p.angle * 0.0174532925);
    const float sinA = -std::sin(t), cosA = std::cos(t);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(hs));
    for (int y = 0; y < hs; ++y)
        rows[std::size_t(y)] = source.GetRow(y);
    const int bpp = bits / 8;
    std::atomic<int> done{0};
    const float halfW = float(W) * 0.5f, halfH = float(H) * 0.5f;
    const float offX = halfW - float(S.left), offY = halfH - float(H - S.bottom);
    // Bilinear and bicubic positions whose taps all lie inside the image
    // need none of the holds to the image and go to the samplers' weighing
    // straight (bicubic ones whose taps are tested for transparency excepted).
    const bool bicubic = p.interpolation == 2;
    const bool interiorRoad =
        p.interpolation == 1 || (bicubic && !(p.skipTransparentTaps && (bits == 32 || bits == 64)));
    const float firstX = bicubic ? 1.0f : 0.0f, firstY = firstX;
    const float lastX = bicubic ? float(ws - 4) : float(ws - 1), lastY = bicubic ? float(hs - 4) : float(hs - 1);
    // Rows go in bands whose interior spans are sampled in column tiles: a
    // turned row crosses hundreds of source rows, a tile of a band only a
    // few, which the cache keeps.
    constexpr int kBand = 8, kTile = 64;
#if defined(__x86_64__)
    // The wide road's offsets are 32-bit.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const bool wideQuarterPel = avx2 && std::int64_t(hs) * stride < (std::int64_t(1) << 31) - 64;
#else
    constexpr bool avx2 = false, wideQuarterPel = false;
#endif
    const bool ok = ForEachRowBlock(0, (ho + kBand - 1) / kBand, [&](int band, int worker) {
        const int r0 = band * kBand, r1 = std::min(ho, r0 + kBand);
        thread_local std::vector<float> xsBand, ysBand;
        xsBand.resize(std::size_t(kBand) * std::size_t(wo));
        ysBand.resize(std::size_t(kBand) * std::size_t(wo));
        int spanStart[kBand], spanEnd[kBand];
        const auto general = [&](std::uint8_t* out, const float* xsOf, const float* ysOf, int j) {
            std::uint8_t* dst = out + std::size_t(j) * bpp;
            const float xs = xsOf[j], ys = ysOf[j];
            const long rx = nearestInMode(xs), ry = nearestInMode(ys);
            const bool inside = rx >= 0 && rx < ws && ry >= 0 && ry < hs;
            if (!inside && !edges) {
                WriteBackground(dst, bits, fill);
                return;
            }
            // The nearest source pixel, held to the image for sampling just outside it.
            const int nx = int(std::clamp<long>(rx, 0, ws - 1)), ny = int(std::clamp<long>(ry, 0, hs - 1));
            const std::uint8_t* nearest = rows[std::size_t(ny)] + std::size_t(nx) * bpp;
            if (p.interpolation == 0) {
                std::memcpy(dst, nearest, std::size_t(bpp));
                return;
            }
            // Positions in the half-pixel margin are held to the edge.
            const double x = std::clamp(double(xs), edges ? -2.0 : 0.0, edges ? ws + 1.0 : ws - 1.0);
            const double y = std::clamp(double(ys), edges ? -2.0 : 0.0, edges ? hs + 1.0 : hs - 1.0);
            const int y0 = int(std::floor(y));
            if (p.interpolation == 1) {
                const int yb = std::clamp(y0, 0, hs - 1);
                const int y1 = yb + 1 >= hs ? yb : yb + 1;
                if (bits == 32)
                    InterpolateBilinearBGRA32(rows[std::size_t(yb)], rows[std::size_t(y1)], ws, dst, x, y, yb);
                else if (bits == 64)
                    InterpolateBilinearRGBA64(rows[std::size_t(yb)], rows[std::size_t(y1)], ws, dst, x, y, yb);
                else if (bits == 8)
                    InterpolateQuarterPel8(block, stride, dst, ws, hs, x, y);
                else
                    InterpolateQuarterPelRGB24(block, stride, dst, ws, hs, x, y);
                return;
            }
            if (bits == 32 || bits == 64) {
                const std::uint8_t* taps[4];
                for (int k = 0; k < 4; ++k)
                    taps[k] = rows[std::size_t(std::clamp(y0 - 1 + k, 0, hs - 1))];
                const bool sampled =
                    bits == 32 ? InterpolateBicubicBGRA32(taps, dst, ws, hs, x, y, y0, p.smoothEdges, fill.packed32,
                                                          p.skipTransparentTaps)
                               : InterpolateBicubicRGBA64(taps, dst, ws, hs, x, y, y0, p.smoothEdges, fill.packed64,
                                                          p.skipTransparentTaps);
                if (!sampled)
                    std::memcpy(dst, nearest, std::size_t(bpp));
            } else if (bits == 8) {
                InterpolateBicubic8(block, stride, dst, ws, hs, x, y, p.smoothEdges, fill.grey);
            } else {
                InterpolateBicubicRGB24(block, stride, dst, ws, hs, x, y, p.smoothEdges, p.backgroundColor);
            }
        };
        for (int i = r0; i < r1; ++i) {
            std::uint8_t* out = output.GetRow(i);
            float* const xsOf = xsBand.data() + std::size_t(i - r0) * std::size_t(wo);
            float* const ysOf = ysBand.data() + std::size_t(i - r0) * std::size_t(wo);
            const float Y = float(Hr - O.bottom + i) - float(Hr) * 0.5f;
            // Whole steps from a half-pixel start: every X is exact, as when
            // it was stepped by 1 from the start.
            const float X0 = float(O.left) - float(Wr) * 0.5f;
            const float sinY = sinA * Y, cosY = cosA * Y;
            for (int j = 0; j < wo; ++j) {
                const float X = X0 + float(j);
                xsOf[j] = cosA * X - sinY + offX;
                ysOf[j] = sinA * X + cosY + offY;
            }
            // A position moves monotonically along the row (each rounding
            // step keeps the order), so the pixels whose nearest source
            // pixel lies in the image are one span, and those whose bilinear
            // taps all lie in it another inside the first.
            const auto span = [&](auto&& in, int from, int* first, int* end) {
                int a = from;
                while (a < wo && !in(a))
                    ++a;
                int b = wo;
                while (b > a && !in(b - 1))
                    --b;
                *first = a, *end = b;
            };
            int ia = 0, ib = wo;
            if (!edges) {
                span([&](int j) {
                    const long rx = nearestInMode(xsOf[j]), ry = nearestInMode(ysOf[j]);
                    return rx >= 0 && rx < ws && ry >= 0 && ry < hs;
                }, 0, &ia, &ib);
                // Outside it every pixel is the background.
                FillBackground(out, ia, bits, fill);
                FillBackground(out + std::size_t(ib) * bpp, wo - ib, bits, fill);
            }
            int ja = ib, jb = ib;
            if (interiorRoad) {
                span([&](int j) {
                    return xsOf[j] >= firstX && xsOf[j] < lastX && ysOf[j] >= firstY && ysOf[j] < lastY;
                }, ia, &ja, &jb);
                ja = std::min(ja, ib);
                jb = std::clamp(jb, ja, ib);
            }
            for (int j = ia; j < ja; ++j)
                general(out, xsOf, ysOf, j);
            for (int j = jb; j < ib; ++j)
                general(out, xsOf, ysOf, j);
            spanStart[i - r0] = ja;
            spanEnd[i - r0] = jb;
        }
        // The interior spans.  Quarter steps: 4x is exact, so its whole part
        // holds both the pixel and the quarter the samplers compute.
        for (int c0 = 0; c0 < wo; c0 += kTile) {
            for (int i = r0; i < r1; ++i) {
                const int ja = std::max(spanStart[i - r0], c0), jb = std::min(spanEnd[i - r0], c0 + kTile);
                if (ja >= jb)
                    continue;
                std::uint8_t* out = output.GetRow(i);
                const float* xsOf = xsBand.data() + std::size_t(i - r0) * std::size_t(wo);
                const float* ysOf = ysBand.data() + std::size_t(i - r0) * std::size_t(wo);
                if (bicubic && bits == 24 && avx2) {
#if defined(__x86_64__)
                    bicubicSpan24(block, stride, xsOf + ja, ysOf + ja, jb - ja, out + 3 * std::size_t(ja));
#endif
                } else if (bicubic) {
                    for (int j = ja; j < jb; ++j)
                        BicubicInteriorPixel(bits, block, stride, rows.data(), xsOf[j], ysOf[j],
                                             out + std::size_t(j) * bpp);
                } else if (bits == 24 && wideQuarterPel) {
#if defined(__x86_64__)
                    quarterPelSpan24(block, stride, ws, xsOf + ja, ysOf + ja, jb - ja, out + 3 * std::size_t(ja));
#endif
                } else if (bits == 24 || bits == 8) {
                    for (int j = ja; j < jb; ++j) {
                        const int qx = int(xsOf[j] * 4.0f), qy = int(ysOf[j] * 4.0f);
                        const std::uint8_t* top = block + std::ptrdiff_t(qy >> 2) * stride + (qx >> 2) * bpp;
                        if (bits == 24)
                            QuarterPelTaps24(top, top + stride, qx & 3, qy & 3, out + 3 * j);
                        else
                            QuarterPelTaps<1>(top, top + 1, top + stride, top + stride + 1, qx & 3, qy & 3, out + j);
                    }
                } else {
                    for (int j = ja; j < jb; ++j) {
                        const double x = xsOf[j], y = ysOf[j];
                        const int ix = int(x), iy = int(y);
                        const std::uint8_t* upper = rows[std::size_t(iy)] + std::size_t(ix) * bpp;
                        const std::uint8_t* lower = rows[std::size_t(iy) + 1] + std::size_t(ix) * bpp;
                        std::uint8_t* dst = out + std::size_t(j) * bpp;
                        if (bits == 32)
                            BilinearTaps<std::uint8_t>(upper, upper + 4, lower, lower + 4, x - ix, y - iy, dst);
                        else
                            BilinearTaps<std::uint16_t>(upper, upper + 8, lower, lower + 8, x - ix, y - iy, dst);
                    }
                }
            }
        }
        const int rowsDone = done.fetch_add(r1 - r0) + (r1 - r0);
        if (worker == 0 && p.progressCallback)
            return p.progressCallback(p.progressContext, std::uint32_t(rowsDone), std::uint32_t(ho)) != 0;
        return true;
    }, 2);
    return ok ? 1 : 0;
}

CDIBRef CFreeAngleRotate::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CFreeAngleRotateParams>(params);
    if (!p || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    currentInput = source;
    CDIBRef work = source->GetBits() ? source : MakeContiguousDIB(source);
    const SIZE logical =
        p->useSourceFrame ? p->sourceSize : SIZE{source->GetWidth(), source->GetHeight()};
    const SIZE turned = GetRotatedBoundingSize(logical, p->angle);
    const SIZE size = p->useOutputRect ? SIZE{p->outputRect.right - p->outputRect.left,
                                              p->outputRect.bottom - p->outputRect.top}
                                       : turned;
    CDIBRef out = p->destination;
    if (out.IsEmpty()) {
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        if (factory && size.cx > 0 && size.cy > 0 && size.cx <= kMaxDIBSide && size.cy <= kMaxDIBSide)
            out = factory->GetDIB(size.cx, size.cy, source->GetBitCount(), source->GetColorCount(),
                                  source->GetColorTable());
    }
    if (!out.IsEmpty() && (work.IsEmpty() || !RotateImage(*out, *work, *p)))
        out.Reset();
    ReleaseInput();
    return out;
}

} // namespace pimage
