/*
 * Runs the row steps of a Bayer demosaic with AVX2, beside fallbacks for other processors that
 * return c unchanged. The steps for one colour load sixteen neighbouring pixels, split them into
 * eight samples of the wanted column parity, compute in wider numbers and scatter the results back
 * through kOrder. Green comes first, together with the green-minus-colour differences; Diagonal
 * and AtGreen spread those differences to the other pixels, and EnhanceGreen and Median3 work on
 * channels filled that way. Only the gains ask Available() themselves, so callers of the other
 * steps must ask it first.
 */
#include "develop/filters/BayerRowsAvx2.h"

#include "develop/stages/RoundToLevel.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace develop::bayer_rows {

#if defined(__x86_64__)

namespace {

using V = __m256i;

// The attribute lets single functions use AVX2 in a file otherwise built for any x86-64 processor,
// so nothing marked with it may run unless Available() is true.
#define WIDE __attribute__((target("avx2"))) inline

WIDE __m256 loadFloats(const void* p)
{
    return _mm256_castsi256_ps(_mm256_loadu_si256(static_cast<const V*>(p)));
}

// Lane j of the sets below holds the set's sample kOrder[j].
constexpr int kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// Sixteen pixels from p as the set of p, p + 2, ..., p + 14 and the set of
// p + 1, p + 3, ..., p + 15; lo holds channels 0 and 1 of each, hi 2 and 3.
struct Pixels16 {
    V evenLo, evenHi, oddLo, oddHi;
};

// Always reads the full sixteen pixels. The second round of shuffles leaves pixels 0 4 8 12 | 2 6
// 10 14 in the even set, which are its samples 0 2 4 6 1 3 5 7; the stores undo that order.
WIDE Pixels16 load16(const std::uint16_t* p)
{
    const __m256 a = loadFloats(p), b = loadFloats(p + 16), c = loadFloats(p + 32), d = loadFloats(p + 48);
    // Lane halves: (0 1 4 5 | 2 3 6 7) and (8 9 12 13 | 10 11 14 15).
    const __m256 abLo = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 abHi = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 cdLo = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 cdHi = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1));
    return {_mm256_castps_si256(_mm256_shuffle_ps(abLo, cdLo, _MM_SHUFFLE(2, 0, 2, 0))),
            _mm256_castps_si256(_mm256_shuffle_ps(abHi, cdHi, _MM_SHUFFLE(2, 0, 2, 0))),
            _mm256_castps_si256(_mm256_shuffle_ps(abLo, cdLo, _MM_SHUFFLE(3, 1, 3, 1))),
            _mm256_castps_si256(_mm256_shuffle_ps(abHi, cdHi, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// The lower channel of a pair sits in the low half of its lane. The shift for the upper one is
// logical, so samples above 32767 stay positive.
WIDE V sample(V lo, V hi, int k)
{
    const V low16 = _mm256_set1_epi32(0xffff);
    switch (k) {
    case 0: return _mm256_and_si256(lo, low16);
    case 1: return _mm256_srli_epi32(lo, 16);
    case 2: return _mm256_and_si256(hi, low16);
    default: return _mm256_srli_epi32(hi, 16);
    }
}

WIDE V even(const Pixels16& p, int k)
{
    return sample(p.evenLo, p.evenHi, k);
}

WIDE V odd(const Pixels16& p, int k)
{
    return sample(p.oddLo, p.oddHi, k);
}

// Entries p[0], p[2], ..., p[14] in the sets' lane order.
WIDE V evens(const std::int32_t* p)
{
    // The shuffle works within 128-bit lanes and gives entries 0 2 8 10 | 4 6 12 14; the
    // permutation makes them 0 4 8 12 | 2 6 10 14, so that differences line up with samples from
    // load16.
    const __m256 s = _mm256_shuffle_ps(loadFloats(p), loadFloats(p + 8), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permutevar8x32_epi32(_mm256_castps_si256(s), _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
}

WIDE V bayerRowsAvx2Load(const std::int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
}

// Has to come before a value is narrowed to 16 bits, where the cast would wrap: -1 would turn into
// 65535.
WIDE V level(V v)
{
    return _mm256_max_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(65535)), _mm256_setzero_si256());
}

WIDE V add(V a, V b)
{
    return _mm256_add_epi32(a, b);
}

WIDE V sub(V a, V b)
{
    return _mm256_sub_epi32(a, b);
}

WIDE V lessThan(V a, V b)
{
    return _mm256_cmpgt_epi32(b, a);
}

WIDE V select(V mask, V yes, V no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

// The two-pair estimate of the per-sample code, eight at a time.
WIDE V bayerRowsAvx2Estimate(V a, V b, V x, V y)
{
    // The result is twice the estimate, and callers halve it. When one pair lies wholly above the
    // mean and the other below, the pair that agrees better within itself wins: a, b = 10, 12 and
    // x, y = 2, 6 have mean 7 and give 22. Otherwise the largest and smallest drop out: 10, 2, 12,
    // 6 give 30 - 12 - 2 = 16.
    const V sum = add(add(add(a, b), x), y);
    const V mean = _mm256_srai_epi32(sum, 2);
    const V above = _mm256_and_si256(_mm256_and_si256(lessThan(mean, a), lessThan(mean, b)),
                                     _mm256_and_si256(lessThan(x, mean), lessThan(y, mean)));
    const V below = _mm256_and_si256(_mm256_and_si256(lessThan(a, mean), lessThan(b, mean)),
                                     _mm256_and_si256(lessThan(mean, x), lessThan(mean, y)));
    const V pair = select(lessThan(_mm256_abs_epi32(sub(a, b)), _mm256_abs_epi32(sub(x, y))), add(a, b), add(x, y));
    const V hi = _mm256_max_epi32(_mm256_max_epi32(a, b), _mm256_max_epi32(x, y));
    const V lo = _mm256_min_epi32(_mm256_min_epi32(a, b), _mm256_min_epi32(x, y));
    return select(_mm256_or_si256(above, below), pair, sub(sub(sum, hi), lo));
}

WIDE void bayerRowsAvx2Store(int* out, V v)
{
    _mm256_storeu_si256(reinterpret_cast<V*>(out), v);
}

WIDE V bayerRowsAvx2Med3(V a, V b, V c)
{
    return _mm256_max_epi32(_mm256_min_epi32(a, b), _mm256_min_epi32(_mm256_max_epi32(a, b), c));
}

// The clamp of the centre between the least and largest of the four
// three-sample medians through it.
WIDE V median3x3(std::int32_t* const* d, int c)
{
    // Entries c - 1 to c + 8 are read, so each plane row needs a readable entry on either side of
    // the eight.
    const std::int32_t *up = d[0] + c, *mid = d[1] + c, *down = d[2] + c;
    const V x = bayerRowsAvx2Load(mid);
    const V zh = bayerRowsAvx2Med3(bayerRowsAvx2Load(mid - 1), x, bayerRowsAvx2Load(mid + 1));
    const V zv = bayerRowsAvx2Med3(bayerRowsAvx2Load(up), x, bayerRowsAvx2Load(down));
    const V zd = bayerRowsAvx2Med3(bayerRowsAvx2Load(up - 1), x, bayerRowsAvx2Load(down + 1));
    const V za = bayerRowsAvx2Med3(bayerRowsAvx2Load(up + 1), x, bayerRowsAvx2Load(down - 1));
    const V lo = _mm256_min_epi32(_mm256_min_epi32(zh, zv), _mm256_min_epi32(zd, za));
    const V hi = _mm256_max_epi32(_mm256_max_epi32(zh, zv), _mm256_max_epi32(zd, za));
    return _mm256_max_epi32(lo, _mm256_min_epi32(x, hi));
}

// Green g at the samples c, c + 2, ... of row, and g - C in own.
WIDE void storeGreens(std::uint16_t* row, std::int32_t* own, int c, V g, V C)
{
    int green[8], difference[8];
    bayerRowsAvx2Store(green, g);
    bayerRowsAvx2Store(difference, sub(g, C));
    // px starts at channel 1. Two columns are eight channels, hence the stride of 8 in the pixels
    // against 2 in the plane.
    std::uint16_t* px = row + 4 * c + 1;
    for (int j = 0; j < 8; ++j) {
        px[8 * kOrder[j]] = std::uint16_t(green[j]);
        own[c + 2 * kOrder[j]] = difference[j];
    }
}

// The same row is loaded again two pixels to the left and right, so a block reads columns c - 2 to
// c + 17. The caller must keep c at 2 or more and two pixels readable from end on.
__attribute__((target("avx2"))) int greenAvx2(std::uint16_t* const* rows, int f, int c, int end,
                                              std::int32_t* own)
{
    for (; c + 15 < end; c += 16) {
        const Pixels16 left = load16(rows[2] + 4 * (c - 2)), mid = load16(rows[2] + 4 * c);
        const V C = even(mid, f), cl = even(left, f), cr = even(load16(rows[2] + 4 * (c + 2)), f);
        const V cu = even(load16(rows[0] + 4 * c), f), cd = even(load16(rows[4] + 4 * c), f);
        const V gl = odd(left, 1), gr = odd(mid, 1);
        const V gu = even(load16(rows[1] + 4 * c), 1), gd = even(load16(rows[3] + 4 * c), 1);
        const V C2 = add(C, C);
        // The second difference of the colour corrects the mean green of its axis, and the axis
        // with less change wins. With gl, gr = 100, 104, cl, cr = 50, 54 and C = 60, lh is 16, dh
        // is 20 and horizontal is 102 + 8 = 110.
        const V lh = sub(sub(C2, cl), cr), lv = sub(sub(C2, cu), cd);
        const V dh = add(_mm256_abs_epi32(sub(gl, gr)), _mm256_abs_epi32(lh));
        const V dv = add(_mm256_abs_epi32(sub(gu, gd)), _mm256_abs_epi32(lv));
        // Each term is shifted, and so rounded down, on its own. Shifting the joint sum would
        // change values: 5 >> 1 plus 3 >> 1 is 3, but 8 >> 1 is 4.
        const V horizontal = add(_mm256_srai_epi32(add(gl, gr), 1), _mm256_srai_epi32(lh, 1));
        const V vertical = add(_mm256_srai_epi32(add(gu, gd), 1), _mm256_srai_epi32(lv, 1));
        // Used when dh equals dv, as in a flat area.
        const V both = add(_mm256_srai_epi32(sub(sub(sub(sub(_mm256_slli_epi32(C, 2), cl), cr), cu), cd), 3),
                           _mm256_srai_epi32(add(add(add(gl, gr), gu), gd), 2));
        const V v = level(select(lessThan(dh, dv), horizontal, select(lessThan(dv, dh), vertical, both)));
        storeGreens(rows[2], own, c, v, C);
    }
    return c;
}

__attribute__((target("avx2"))) int diagonalAvx2(std::uint16_t* const* rows, int f, int c, int end,
                                                 std::int32_t* const* other)
{
    const int k = f == 2 ? 0 : 2;
    int out[8], v8[8];
    for (; c + 15 < end; c += 16) {
        // Green must have run on this row, whose channel 1 is read at colour f, and on the rows
        // above and below, whose differences lie at the diagonals.
        const std::int32_t* up = other[0] + c;
        const std::int32_t* down = other[2] + c;
        const V v = _mm256_srai_epi32(bayerRowsAvx2Estimate(evens(up - 1), evens(down + 1), evens(up + 1), evens(down - 1)), 1);
        const V g = even(load16(rows[1] + 4 * c), 1);
        // The plane keeps the unclamped difference for the later steps; only the pixel is held to
        // a level.
        bayerRowsAvx2Store(v8, v);
        bayerRowsAvx2Store(out, level(sub(g, v)));
        std::uint16_t* px = rows[1] + 4 * c + k;
        for (int j = 0; j < 8; ++j) {
            other[1][c + 2 * kOrder[j]] = v8[j];
            px[8 * kOrder[j]] = std::uint16_t(out[j]);
        }
    }
    return c;
}

__attribute__((target("avx2"))) int atGreenAvx2(std::uint16_t* const* rows, int c, int end,
                                                std::int32_t* const* d2, std::int32_t* const* d0)
{
    int out[8], v8[8];
    for (; c + 15 < end; c += 16) {
        const V g = even(load16(rows[1] + 4 * c), 1);
        std::uint16_t* px = rows[1] + 4 * c;
        // The four neighbours of a green are colour samples, so Green and Diagonal must have
        // filled both planes there on all three rows. Results go only to the greens in between, so
        // a block does not disturb the entries the next one uses.
        for (int k : {2, 0}) {
            std::int32_t* const* d = k == 2 ? d2 : d0;
            const V v = _mm256_srai_epi32(
                bayerRowsAvx2Estimate(evens(d[0] + c), evens(d[2] + c), evens(d[1] + c - 1), evens(d[1] + c + 1)), 1);
            bayerRowsAvx2Store(v8, v);
            bayerRowsAvx2Store(out, level(sub(g, v)));
            for (int j = 0; j < 8; ++j) {
                d[1][c + 2 * kOrder[j]] = v8[j];
                px[8 * kOrder[j] + k] = std::uint16_t(out[j]);
            }
        }
    }
    return c;
}

// |a - C| + |b - C| + gradient + 1 of the weights' denominators.
WIDE V spread(V a, V b, V C, V gradient, V one)
{
    // The 1 keeps the denominator above zero. In a flat area all four are 1 and the directions
    // weigh the same.
    return add(add(add(_mm256_abs_epi32(sub(a, C)), _mm256_abs_epi32(sub(b, C))), gradient), one);
}

// Moves a neighbouring green by half the colour step towards the centre: green 100, colour 50 and
// C = 60 give 105.
WIDE V half(V C, V colour, V green)
{
    return add(green, _mm256_srai_epi32(sub(C, colour), 1));
}

template <int H>
WIDE __m256d half4(V v)
{
    return _mm256_cvtepi32_pd(H ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

// The four directions' weight denominators and estimates.
struct Estimates {
    V su, sd, sl, sr, eu, ed, el, er;
};

// The weighted mean of the four estimates, truncated, for samples 4H..4H+3,
// in doubles and in the per-sample code's order.
template <int H>
WIDE __m128i weightedGreen(const Estimates& e)
{
    // The order of the sums matters because the quotient is truncated: a difference in the last
    // bit can turn 100 into 99.
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d wu = _mm256_div_pd(one, half4<H>(e.su)), wd = _mm256_div_pd(one, half4<H>(e.sd));
    const __m256d wl = _mm256_div_pd(one, half4<H>(e.sl)), wr = _mm256_div_pd(one, half4<H>(e.sr));
    const __m256d num =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wu, half4<H>(e.eu)), _mm256_mul_pd(wd, half4<H>(e.ed))),
                                    _mm256_mul_pd(wl, half4<H>(e.el))),
                      _mm256_mul_pd(wr, half4<H>(e.er)));
    const __m256d den = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(wu, wd), wl), wr);
    return _mm256_cvttpd_epi32(_mm256_div_pd(num, den));
}

__attribute__((target("avx2"))) int enhanceAvx2(std::uint16_t* const* rows, int f, int c, int end,
                                                std::int32_t* own)
{
    const V one = _mm256_set1_epi32(1);
    for (; c + 15 < end; c += 16) {
        const Pixels16 left = load16(rows[2] + 4 * (c - 2)), mid = load16(rows[2] + 4 * c);
        const Pixels16 up = load16(rows[1] + 4 * c), down = load16(rows[3] + 4 * c);
        const V C = even(mid, f), cl = even(left, f), cr = even(load16(rows[2] + 4 * (c + 2)), f);
        const V cu = even(load16(rows[0] + 4 * c), f), cd = even(load16(rows[4] + 4 * c), f);
        const V gl = odd(left, 1), gr = odd(mid, 1);
        const V gu = even(up, 1), gd = even(down, 1);
        // Colour f at the green pixels next to the centre is an interpolated value, so AtGreen
        // must have filled the channel on these rows.
        const V cu1 = even(up, f), cd1 = even(down, f);
        const V cr1 = odd(mid, f);
        const V gv = _mm256_abs_epi32(sub(gu, gd)), gh = _mm256_abs_epi32(sub(gl, gr));
        // Colours close to C and little green change along the axis make a small denominator and
        // thereby a large weight.
        const V su = spread(cu, cu1, C, gv, one), sd = spread(cd, cd1, C, gv, one);
        const V sl = spread(cl, cr1, C, gh, one), sr = spread(cr, cr1, C, gh, one);
        const V eu = half(C, cu, gu), ed = half(C, cd, gd), el = half(C, cl, gl), er = half(C, cr, gr);
        const Estimates e{su, sd, sl, sr, eu, ed, el, er};
        const V g = level(_mm256_set_m128i(weightedGreen<1>(e), weightedGreen<0>(e)));
        storeGreens(rows[2], own, c, g, C);
    }
    return c;
}

__attribute__((target("avx2"))) int median3Avx2(std::uint16_t* row, int c, int end, std::int32_t* const* d0,
                                                std::int32_t* const* d2)
{
    for (; c + 8 <= end; c += 8) {
        const V m0 = median3x3(d0, c), m2 = median3x3(d2, c);
        std::uint16_t* px = row + 4 * c;
        // Channels 0 and 1, and 2 and 3, of the eight pixels in order.
        const __m256 first = loadFloats(px), second = loadFloats(px + 16);
        // The shuffle leaves pixels 0 1 4 5 | 2 3 6 7. Swapping the middle quarters restores
        // column order, which the medians already have.
        const V in01 = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
        const V in23 = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0));
        const V g = _mm256_srli_epi32(in01, 16);
        const V p0 = level(sub(g, m0)), p2 = level(sub(g, m2));
        // While neither channel clips this is g again, since the medians cancel out. With g = 100,
        // m0 = 120 and m2 = 20 channel 0 clips to 0, and green becomes (0 + 80 + 120 + 20) / 2 =
        // 110.
        const V g1 = level(_mm256_srai_epi32(add(add(add(p0, p2), m0), m2), 1));
        // Pixels as (p0 | g1 << 16, p2 | alpha << 16), alpha kept.
        const V alpha = _mm256_and_si256(in23, _mm256_set1_epi32(int(0xffff0000u)));
        const V lo = _mm256_or_si256(p0, _mm256_slli_epi32(g1, 16));
        const V hi = _mm256_or_si256(p2, alpha);
        const V a = _mm256_unpacklo_epi32(lo, hi), b = _mm256_unpackhi_epi32(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<V*>(px), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<V*>(px + 16), _mm256_permute2x128_si256(a, b, 0x31));
    }
    return c;
}

__attribute__((target("avx2"))) int gainsAvx2(std::uint16_t* row, int w, const float* gain, bool inverse)
{
    const __m256 factor = _mm256_setr_ps(gain[0], gain[1], gain[2], 0.0f, gain[0], gain[1], gain[2], 0.0f);
    // The cap lies above 65535 so that packing still saturates, but well inside the int range: a
    // larger product could convert to the most negative int and pack to 0. A sample of 60000 with
    // gain 2 becomes 70000 and then 65535.
    const __m256 top = _mm256_set1_ps(70000.0f);
    int c = 0;
    for (; c + 4 <= w; c += 4) {
        std::uint16_t* px = row + 4 * c;
        const V in = _mm256_loadu_si256(reinterpret_cast<const V*>(px));
        V out[2];
        for (int h = 0; h < 2; ++h) {
            const V wide = _mm256_cvtepu16_epi32(h ? _mm256_extracti128_si256(in, 1) : _mm256_castsi256_si128(in));
            const __m256 v = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(wide), factor), top);
            out[h] = _mm256_cvtps_epi32(v);
        }
        // Packing saturates to 0..65535, as the level clamp does.
        V packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(out[0], out[1]), _MM_SHUFFLE(3, 1, 2, 0));
        if (inverse) {
            // in still holds the pixels before the gains. Its channel 1 is copied to the place of
            // channel 3 and only that channel is blended in; without this step the zero factor has
            // cleared it.
            const V green = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(in, _MM_SHUFFLE(1, 2, 1, 0)),
                                                   _MM_SHUFFLE(1, 2, 1, 0));
            packed = _mm256_blend_epi16(packed, green, 0x88);
        }
        _mm256_storeu_si256(reinterpret_cast<V*>(px), packed);
    }
    return c;
}

#undef WIDE

} // namespace

namespace {
std::atomic<bool> allowed{true};
} // namespace

void AllowWideSteps(bool allow)
{
    allowed.store(allow);
}

bool Available()
{
    // The processor is asked once, the switch on each call. Relaxed order is enough because the
    // flag guards no other data.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && allowed.load(std::memory_order_relaxed);
}

int Green(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* own)
{
    return greenAvx2(rows, f, c, end, own);
}

int Diagonal(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* const* other)
{
    return diagonalAvx2(rows, f, c, end, other);
}

int AtGreen(std::uint16_t* const* rows, int c, int end, std::int32_t* const* d2, std::int32_t* const* d0)
{
    return atGreenAvx2(rows, c, end, d2, d0);
}

int EnhanceGreen(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* own)
{
    return enhanceAvx2(rows, f, c, end, own);
}

int Median3(std::uint16_t* row, int c, int end, std::int32_t* const* d0, std::int32_t* const* d2)
{
    return median3Avx2(row, c, end, d0, d2);
}

#else

void AllowWideSteps(bool) {}

bool Available()
{
    return false;
}

// An unchanged c tells the caller that no column was done, so its per-sample code covers them all.
int Green(std::uint16_t* const*, int, int c, int, std::int32_t*)
{
    return c;
}
int Diagonal(std::uint16_t* const*, int, int c, int, std::int32_t* const*)
{
    return c;
}
int AtGreen(std::uint16_t* const*, int c, int, std::int32_t* const*, std::int32_t* const*)
{
    return c;
}
int EnhanceGreen(std::uint16_t* const*, int, int c, int, std::int32_t*)
{
    return c;
}
int Median3(std::uint16_t*, int c, int, std::int32_t* const*, std::int32_t* const*)
{
    return c;
}

#endif

namespace {

void gains(std::uint16_t* row, int w, const float* gain, bool inverse)
{
    int c = 0;
#if defined(__x86_64__)
    // The wide step takes whole groups of four pixels: of w = 10 it does 0 to 7 and leaves 8 and 9
    // to the loop below, which does the whole row when the step is unavailable.
    if (Available())
        c = gainsAvx2(row, w, gain, inverse);
#endif
    for (std::uint16_t* px = row + 4 * c; c < w; ++c, px += 4) {
        // Taken before the loop overwrites channel 1.
        const std::uint16_t g0 = px[1];
        for (int k = 0; k < 3; ++k)
            px[k] = std::uint16_t(RoundToLevel(float(px[k]) * gain[k]));
        px[3] = inverse ? g0 : 0;
    }
}

} // namespace

void Gains(std::uint16_t* row, int w, const float* gain)
{
    gains(row, w, gain, false);
}

void InverseGains(std::uint16_t* row, int w, const float* gain)
{
    gains(row, w, gain, true);
}

} // namespace develop::bayer_rows
