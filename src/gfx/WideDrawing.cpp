#include "gfx/WideDrawing.h"

#include "gfx/MaskedFill.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

// One premultiplied pixel as R, G, B, A floats in a vector register.  Every
// operation below is the general path's scalar one applied lane by lane
// (IEEE, no reassociation), which is what keeps the two paths' bytes equal.
#if defined(__SSE2__)
using V4 = __m128;
#else
using V4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using B4 = std::uint8_t __attribute__((vector_size(4)));
using W4 = std::uint16_t __attribute__((vector_size(8)));
#endif

bool isWide(const Bitmap& b)
{
    return b.GetFormat() == DxgiFormat::R16G16B16A16_UNorm;
}

// Pixel x of a row as loadRow reads it.
template <bool Wide>
inline V4 loadPixel(const std::uint8_t* row, int x)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Wide) {
        const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8 * std::ptrdiff_t(x)));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(q, zero)) * (1.0f / 65535);
    } else {
        std::int32_t bits;
        std::memcpy(&bits, row + 4 * std::ptrdiff_t(x), 4);
        const __m128i q = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
        const V4 bgra = _mm_cvtepi32_ps(q);
        return _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(3, 0, 1, 2)) * (1.0f / 255);
    }
#else
    if constexpr (Wide) {
        W4 q;
        std::memcpy(&q, row + 8 * std::ptrdiff_t(x), 8);
        return __builtin_convertvector(q, V4) * (1.0f / 65535);
    } else {
        B4 q;
        std::memcpy(&q, row + 4 * std::ptrdiff_t(x), 4);
        return __builtin_convertvector(__builtin_shufflevector(q, q, 2, 1, 0, 3), V4) * (1.0f / 255);
    }
#endif
}

// Pixel x of a row as storeRow writes it: unitClamp(v) * scale + 0.5,
// truncated, lane by lane (to8 and to16).
template <bool Wide>
inline void storePixel(std::uint8_t* row, int x, V4 v)
{
#if defined(__SSE2__)
    // max and min pick their second operand when the first is NaN or not
    // beyond it: v > 0 ? v : 0, then c < 1 ? c : 1.
    const V4 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    if constexpr (Wide) {
        const __m128i i = _mm_cvttps_epi32(c * 65535.0f + 0.5f);
        // No unsigned 32-to-16 pack before SSE4.1: shift into the signed range.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i q = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(i, bias), bias), _mm_set1_epi16(-32768));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 8 * std::ptrdiff_t(x)), q);
    } else {
        const V4 bgra = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 1, 2));
        const __m128i i = _mm_cvttps_epi32(bgra * 255.0f + 0.5f);
        const __m128i q = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
        const std::int32_t bits = _mm_cvtsi128_si32(q);
        std::memcpy(row + 4 * std::ptrdiff_t(x), &bits, 4);
    }
#else
    const V4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    V4 c = v > zero ? v : zero;
    c = c < one ? c : one;
    if constexpr (Wide) {
        const W4 q = __builtin_convertvector(__builtin_convertvector(c * 65535.0f + 0.5f, I4), W4);
        std::memcpy(row + 8 * std::ptrdiff_t(x), &q, 8);
    } else {
        const B4 q = __builtin_convertvector(__builtin_convertvector(c * 255.0f + 0.5f, I4), B4);
        const B4 bgra = __builtin_shufflevector(q, q, 2, 1, 0, 3);
        std::memcpy(row + 4 * std::ptrdiff_t(x), &bgra, 4);
    }
#endif
}

// d = s + d (1 - s alpha) on target pixel x.
template <bool TargetWide>
inline void over(std::uint8_t* row, int x, V4 s)
{
    const V4 d = loadPixel<TargetWide>(row, x);
    const float inv = 1 - s[3];
    storePixel<TargetWide>(row, x, s + d * inv);
}

// DrawImage's source-over of a row, no opacity and nothing skipped.
template <bool SourceWide, bool TargetWide>
void overRow(const std::uint8_t* srow, int sx, std::uint8_t* trow, int tx, int n)
{
    if constexpr (SourceWide && TargetWide) {
        // Opaque runs (most pictures) are copies: s + d x (1 - 1) stores s,
        // and a 16-bit value read and stored again is the same value.
        const auto alphaAt = [srow, sx](int i) {
            std::uint16_t a;
            std::memcpy(&a, srow + 8 * std::ptrdiff_t(sx + i) + 6, 2);
            return a;
        };
        int i = 0;
        while (i < n) {
            int j = i;
            while (j < n && alphaAt(j) == 65535)
                ++j;
            if (j > i) {
                std::memmove(trow + 8 * std::ptrdiff_t(tx + i), srow + 8 * std::ptrdiff_t(sx + i),
                             std::size_t(j - i) * 8);
                i = j;
                continue;
            }
            over<true>(trow, tx + i, loadPixel<true>(srow, sx + i));
            ++i;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
        over<TargetWide>(trow, tx + i, loadPixel<SourceWide>(srow, sx + i));
}

// DrawBitmap's row at a whole-pixel offset: every pixel centre lands on a
// texel centre, where the bilinear sample is the texel itself.
template <bool SourceWide, bool TargetWide>
void overRowOpacity(const std::uint8_t* srow, int sx, std::uint8_t* trow, int tx, int n, float opacity)
{
    for (int i = 0; i < n; ++i) {
        const V4 s = loadPixel<SourceWide>(srow, sx + i) * opacity;
        if (s[3] > 0)
            over<TargetWide>(trow, tx + i, s);
    }
}

// The general path's bilinear sample: pixel centres at +0.5, texels outside
// [xmin, xmax] x [ymin, ymax] transparent.
template <bool Wide>
struct WideSampler {
    const std::uint8_t* bits; // row 0
    std::ptrdiff_t stride;
    int xmin, ymin, xmax, ymax;

    const std::uint8_t* row(int y) const { return bits + y * stride; }

    V4 texel(int x, int y) const
    {
        if (x < xmin || y < ymin || x > xmax || y > ymax)
            return V4{0, 0, 0, 0};
        return loadPixel<Wide>(row(y), x);
    }

    V4 operator()(float u, float v) const
    {
        const float fx = u - 0.5f, fy = v - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float ax = fx - x0, ay = fy - y0;
        if (ax == 0 && ay == 0)
            return texel(x0, y0);
        V4 a, b, c, d;
        if (x0 >= xmin && x0 < xmax && y0 >= ymin && y0 < ymax) {
            const std::uint8_t* top = row(y0);
            const std::uint8_t* bottom = top + stride;
            a = loadPixel<Wide>(top, x0), b = loadPixel<Wide>(top, x0 + 1);
            c = loadPixel<Wide>(bottom, x0), d = loadPixel<Wide>(bottom, x0 + 1);
        } else {
            a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
        }
        const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
        return a * w00 + b * w10 + c * w01 + d * w11;
    }
};

template <bool SourceWide, bool TargetWide>
void drawMapped(const Bitmap& source, const RectF& src, const QTransform& inv, float opacity, Bitmap& target,
                int sx0, int sy0, int sx1, int sy1, int x0, int y0, int x1, int y1)
{
    const WideSampler<SourceWide> sampler{source.row(0), source.stride(), sx0, sy0, sx1, sy1};
    const float left = src.left - 1, top = src.top - 1, right = src.right + 1, bottom = src.bottom + 1;
    const double m11 = inv.m11(), m12 = inv.m12(), m13 = inv.m13(), m21 = inv.m21(), m22 = inv.m22(), m23 = inv.m23(),
                 m31 = inv.m31(), m32 = inv.m32(), m33 = inv.m33();
    // Without a perspective part the divisor is exactly 1, and a division by
    // 1 changes nothing.
    const bool affine = m13 == 0 && m23 == 0 && m33 == 1;
    parallelRows(y1 - y0, [&](int i) {
        const int y = y0 + i;
        const double py = y + 0.5;
        // Each pixel's position from its own centre, summed in the general
        // path's order (stepping, or another order, would round differently).
        const double yu = m21 * py, yv = m22 * py, yw = m23 * py;
        // Locals, so that the stores through the row need not reload them.
        const WideSampler<SourceWide> sample = sampler;
        const float alpha = opacity;
        std::uint8_t* row = target.row(y);
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5;
            float u, v;
            if (affine) {
                u = float(m11 * px + yu + m31);
                v = float(m12 * px + yv + m32);
            } else {
                const double w = m13 * px + yw + m33;
                if (w <= 0)
                    continue;
                u = float((m11 * px + yu + m31) / w);
                v = float((m12 * px + yv + m32) / w);
            }
            if (!(u >= left && v >= top && u <= right && v <= bottom))
                continue;
            const V4 s = sample(u, v) * alpha;
            if (s[3] > 0)
                over<TargetWide>(row, x, s);
        }
    });
}

} // namespace

bool drawsWide(const Bitmap& source, const Bitmap& target)
{
    if (isWide(target))
        return isWide(source) || isPremultipliedBgra8(source);
    return isWide(source) && isPremultipliedBgra8(target);
}

void sourceOverRowWide(const Bitmap& source, int sx, int sy, Bitmap& target, int tx, int ty, int n)
{
    const std::uint8_t* s = source.row(sy);
    std::uint8_t* t = target.row(ty);
    if (!isWide(target))
        overRow<true, false>(s, sx, t, tx, n);
    else if (isWide(source))
        overRow<true, true>(s, sx, t, tx, n);
    else
        overRow<false, true>(s, sx, t, tx, n);
}

void drawBitmapWide(const Bitmap& source, const RectF& src, const QTransform& total, const QTransform& inv,
                    float opacity, Bitmap& target, int x0, int y0, int x1, int y1)
{
    // Texels inside the source rectangle and the bitmap.
    const int sx0 = std::max(0, int(std::ceil(src.left))), sy0 = std::max(0, int(std::ceil(src.top)));
    const int sx1 = std::min(source.width(), int(std::ceil(src.right))) - 1;
    const int sy1 = std::min(source.height(), int(std::ceil(src.bottom))) - 1;
    if (sx0 > sx1 || sy0 > sy1 || !(opacity > 0))
        return;
    const bool sourceWide = isWide(source), targetWide = isWide(target);
    const bool integralShift = total.m11() == 1 && total.m12() == 0 && total.m13() == 0 && total.m21() == 0
        && total.m22() == 1 && total.m23() == 0 && total.m33() == 1 && total.dx() == std::floor(total.dx())
        && total.dy() == std::floor(total.dy()) && std::abs(total.dx()) < 1e6 && std::abs(total.dy()) < 1e6;
    if (integralShift) {
        const int dx = int(total.dx()), dy = int(total.dy());
        const int xa = std::max(x0, sx0 + dx), xb = std::min(x1, sx1 + 1 + dx);
        const int ya = std::max(y0, sy0 + dy), yb = std::min(y1, sy1 + 1 + dy);
        if (xa >= xb || ya >= yb)
            return;
        const auto row = !targetWide ? overRowOpacity<true, false>
                         : sourceWide ? overRowOpacity<true, true>
                                      : overRowOpacity<false, true>;
        parallelRows(yb - ya, [&](int i) {
            const int y = ya + i;
            row(source.row(y - dy), xa - dx, target.row(y), xa, xb - xa, opacity);
        });
        return;
    }
    if (!targetWide)
        drawMapped<true, false>(source, src, inv, opacity, target, sx0, sy0, sx1, sy1, x0, y0, x1, y1);
    else if (sourceWide)
        drawMapped<true, true>(source, src, inv, opacity, target, sx0, sy0, sx1, sy1, x0, y0, x1, y1);
    else
        drawMapped<false, true>(source, src, inv, opacity, target, sx0, sy0, sx1, sy1, x0, y0, x1, y1);
}

bool fillOpacityMaskWide(const Bitmap* mask, const Brush& brush, const Matrix3x2F& m, const RectF& src,
                         const RectF& dst, Bitmap& target, int x0, int y0, int x1, int y1)
{
    const bool maskOk = !mask || mask->GetFormat() == DxgiFormat::A8_UNorm || isPremultipliedBgra8(*mask)
        || isWide(*mask);
    const bool brushOk = !brush.image || isPremultipliedBgra8(*brush.image) || isWide(*brush.image);
    if (!isWide(target) || !maskOk || !brushOk)
        return false;
    const std::optional<MaskedFillWalk> walk = MaskedFillWalk::Make(mask, brush, m, src, dst, target, x0, y0, x1, y1);
    if (!walk)
        return false;
    if (walk->empty())
        return true;
    const float opacity = brush.opacity;
    const ColorF& c = brush.color;
    // A rectangle fill takes the opacity into its colour, a masked one into
    // the coverage: the general path's two orders of the same products.
    const V4 solid = mask ? V4{c.r * c.a, c.g * c.a, c.b * c.a, c.a}
                          : V4{c.r * c.a * opacity, c.g * c.a * opacity, c.b * c.a * opacity, c.a * opacity};
    const bool brushWide = brush.image && isWide(*brush.image);
    const DxgiFormat maskFormat = mask ? mask->GetFormat() : DxgiFormat::Unknown;
    parallelRows(walk->y1 - walk->y0, [&](int i) {
        const int y = walk->y0 + i;
        std::uint8_t* out = target.row(y);
        walk->row(y, [&](int x, const std::uint8_t* mrow, int mx, const std::uint8_t* brow, int bx) {
            V4 b = solid;
            if (brow)
                b = brushWide ? loadPixel<true>(brow, bx) : loadPixel<false>(brow, bx);
            V4 s;
            if (mrow) {
                float alpha;
                if (maskFormat == DxgiFormat::A8_UNorm)
                    alpha = mrow[mx] * (1.0f / 255);
                else if (maskFormat == DxgiFormat::R16G16B16A16_UNorm)
                    alpha = loadPixel<true>(mrow, mx)[3];
                else
                    alpha = loadPixel<false>(mrow, mx)[3];
                const float coverage = alpha * opacity;
                if (coverage <= 0)
                    return;
                s = b * coverage;
            } else {
                s = brow ? b * opacity : b;
            }
            if (s[3] > 0)
                over<true>(out, x, s);
        });
    });
    return true;
}

} // namespace gfx
