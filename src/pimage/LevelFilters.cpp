#include "pimage/LevelFilters.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterParamsMembers.h"
#include "pimage/RowBlocks.h"
#include "pimage/RowRandom.h"

#include <omp.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pimage {

VELMORA_FILTER_PARAMS(CSolarizeParams, threshold == o->threshold && invertAbove == o->invertAbove)
VELMORA_FILTER_PARAMS(CThresholdParams, threshold == o->threshold && keepColors == o->keepColors)
VELMORA_FILTER_PARAMS(CPosterizeParams, levels == o->levels)
VELMORA_FILTER_PARAMS(CAddNoiseParams, density == o->density && amount == o->amount && addTint == o->addTint
                                           && useReferenceColor == o->useReferenceColor && monochrome == o->monochrome
                                           && tintLimit == o->tintLimit && referenceColor == o->referenceColor
                                           && seed == o->seed)

namespace {

bool levelFiltersRowDone(const CFilterParams& p, int row, int height)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(row, 0)), std::uint32_t(height)) != 0;
}

// The shared frame of the three per-pixel bodies on 24-bit images.
template <typename Body>
CDIBRef perPixel(CImageFilter&, const CDIBRef& source, const CFilterParams& p, CDIBRef out, Body&& body)
{
    if (out.IsEmpty() || source->GetBitCount() != 24 || out->GetBitCount() != 24)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* d = out->GetRow(y);
        for (int x = 0; x < w; ++x)
            body(s + 3 * x, d + 3 * x);
        if (!levelFiltersRowDone(p, y, h))
            return CDIBRef();
    }
    return out;
}

} // namespace

CDIBRef CSolarize::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CSolarizeParams>(source, params);
    if (!p)
        return CDIBRef();
    const int t = std::clamp(p->threshold, 0, 255);
    const bool above = p->invertAbove != 0;
    CDIBRef out = perPixel(*this, source, *p, MakeLike(source), [&](const std::uint8_t* s, std::uint8_t* d) {
        const int L = (s[0] + s[1] + s[2]) / 3;
        const bool invert = above ? L > t : L < t;
        for (int c = 0; c < 3; ++c)
            d[c] = invert ? std::uint8_t(255 - s[c]) : s[c];
    });
    ReleaseInput();
    return out;
}

std::array<std::uint8_t, 256> CPosterize::Table(int levels)
{
    const float x = float(std::clamp(levels, 2, 255));
    const float step = 256.0f / x, scale = 256.0f / (x - 1.0f);
    std::array<std::uint8_t, 256> table{};
    float c = 0.0f;
    for (int j = 0; j < 256; ++j) {
        if (c > step) {
            table[std::size_t(j)] = std::uint8_t(std::clamp(int((float(j) / step) * scale), 0, 255));
            c = 0.0f;
        } else {
            table[std::size_t(j)] = j == 0 ? 0 : table[std::size_t(j) - 1];
            c += 1.0f;
        }
    }
    return table;
}

CDIBRef CPosterize::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CPosterizeParams>(source, params);
    if (!p)
        return CDIBRef();
    const auto table = Table(p->levels);
    CDIBRef out = perPixel(*this, source, *p, MakeLike(source), [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int c = 0; c < 3; ++c)
            d[c] = table[s[c]];
    });
    ReleaseInput();
    return out;
}

CDIBRef CThreshold::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CThresholdParams>(params);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!p || source.IsEmpty() || !factory)
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 8)
        return CDIBRef();
    currentInput = source;
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBRef out = factory->GetDIB(w, h, bits);
    const int p0 = int(p->progressStart * 100.0), span = int(p->progressEnd * 100.0) - p0;
    // Rows per thread, at least one: short pictures have fewer rows than threads.
    const int R = std::max(1, h / gfx::teamSize());
    int reports = 0;
    const int t = p->threshold;
    const bool keep = p->keepColors != 0;
    if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            const std::uint8_t* s = source->GetRow(y);
            std::uint8_t* d = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                if (bits == 24) {
                    const int L = (s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3;
                    for (int c = 0; c < 3; ++c)
                        d[3 * x + c] = t >= L ? 0 : keep ? s[3 * x + c] : 255;
                } else {
                    d[x] = t >= s[x] ? 0 : keep ? s[x] : 255;
                }
            }
            if (worker != 0 || y % 10 != 0 || !p->progressCallback)
                return true;
            const int value = p0 + int(std::lround(double(reports++) * 10.0 / R * span));
            return p->progressCallback(p->progressContext, std::uint32_t(std::max(value, 0)), 100) != 0;
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

namespace {

// n / divisor for n in 0 .. 32767 and a divisor in 1 .. 32767 by a multiply
// and a shift: the reciprocal is rounded up, and its error stays below the
// smallest fraction n / divisor can have above a whole number.
struct SmallDivisor {
    explicit SmallDivisor(unsigned divisor)
        : m((std::uint64_t(1) << 32) / divisor + 1), reciprocal(1.0f / float(divisor))
    {
        // With s = floor(log2 divisor), m16 = ceil(2^(16+s) / divisor) is
        // below 2^16 and exceeds 2^(16+s) / divisor by e / divisor with
        // e < 2^(s+1), so n * e < 2^(16+s) for every n below 2^15 and the
        // quotient never reaches the next whole number.  A power of two
        // shifts through m16 alone.
        if (divisor < 2 || divisor > 32767)
            return;
        const int s = 31 - __builtin_clz(divisor);
        if ((divisor & (divisor - 1)) == 0) {
            m16 = 1u << (16 - s);
        } else {
            m16 = unsigned(((std::uint64_t(1) << (16 + s)) + divisor - 1) / divisor);
            shift16 = s;
        }
    }
    int Of(int n) const { return int((std::uint64_t(unsigned(n)) * m) >> 32); }
    std::uint64_t m;
    // For the vector form: (n + 1/2) times it is off the exact quotient by
    // under 1/256 of 1 / divisor, so it truncates to n / divisor.
    float reciprocal;
    // For 16-bit lanes: the high half of n * m16, shifted right by shift16
    // (m16 0: not available).
    unsigned m16 = 0;
    int shift16 = 0;
};

// The generator's state k steps on, as one multiply and add from the state
// now, so that the draws of one pixel do not wait on one another.
struct Leap {
    std::uint32_t mul = 1, add = 0;
    std::uint32_t From(std::uint32_t state) const { return state * mul + add; }
    static int Value(std::uint32_t state) { return int((state >> 16) & 0x7FFF); }
};

struct NoiseSetup {
    int density, half;
    SmallDivisor spread, tint[3]; // tint: R, G, B
    int ref[3];                   // B, G, R
    Leap leap[8];
};

// One row. A pixel draws one number, and if it gets noise one more (grey)
// or three (colour) or six (tinted colour); every value of the pixel comes
// from the state at its start, and the state moves on by what was drawn.
template <bool UseReference, bool Mono, bool Tint>
void noiseRow(const NoiseSetup& n, std::uint32_t state, const std::uint8_t* src, std::uint8_t* dst, int w)
{
    for (int x = 0; x < w; ++x) {
        const int B = src[3 * x], G = src[3 * x + 1], R = src[3 * x + 2];
        int e = 0;
        if constexpr (UseReference)
            e = 3 * (std::abs(n.ref[1] - G) + std::abs(n.ref[0] - B) + std::abs(n.ref[2] - R));
        const std::uint32_t first = n.leap[1].From(state);
        const bool noisy = Leap::Value(first) / 32 + e <= n.density;
        std::uint8_t* o = dst + 3 * x;
        if constexpr (Mono) {
            const std::uint32_t second = n.leap[2].From(state);
            const int v = std::clamp(R + n.spread.Of(Leap::Value(second)) - n.half, 0, 255);
            o[0] = std::uint8_t(noisy ? v : B), o[1] = std::uint8_t(noisy ? v : G), o[2] = std::uint8_t(noisy ? v : R);
            state = noisy ? second : first;
        } else {
            int nR = n.spread.Of(Leap::Value(n.leap[2].From(state))) - n.half;
            int nG = n.spread.Of(Leap::Value(n.leap[3].From(state))) - n.half;
            int nB = n.spread.Of(Leap::Value(n.leap[4].From(state))) - n.half;
            if constexpr (Tint) {
                nR += n.tint[0].Of(Leap::Value(n.leap[5].From(state)));
                nG += n.tint[1].Of(Leap::Value(n.leap[6].From(state)));
                nB += n.tint[2].Of(Leap::Value(n.leap[7].From(state)));
            }
            o[0] = std::uint8_t(noisy ? std::clamp(B + nB, 0, 255) : B);
            o[1] = std::uint8_t(noisy ? std::clamp(G + nG, 0, 255) : G);
            o[2] = std::uint8_t(noisy ? std::clamp(R + nR, 0, 255) : R);
            state = noisy ? n.leap[Tint ? 7 : 4].From(state) : first;
        }
    }
}

// Without a reference colour whether a pixel gets noise depends on the
// generator alone, so the rows' chains of states can run ahead of their
// pixels: first each pixel's first draw, for kChainRows rows at once (four
// vectors of eight rows, so that each multiply's wait is spent on the other
// vectors), then each row's pixels from those draws in a loop without a
// carried state.  The numbers are those of noiseRow.
constexpr int kChainRows = 32;
constexpr int kChainVectors = kChainRows / 8;

#if defined(__x86_64__)
// Eight vectors of one pixel's eight lanes turned into eight vectors of one
// lane's eight pixels.
__attribute__((target("avx2"))) inline void transpose8(__m256i* r)
{
    __m256i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        u[4 * i] = _mm256_unpacklo_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 1] = _mm256_unpackhi_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 2] = _mm256_unpacklo_epi64(t[4 * i + 1], t[4 * i + 3]);
        u[4 * i + 3] = _mm256_unpackhi_epi64(t[4 * i + 1], t[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

__attribute__((target("avx2"))) void noiseChainsAvx2(const NoiseSetup& n, int drawn, const std::uint32_t* seeds,
                                                     int steps, std::uint32_t* start, std::size_t stride)
{
    __m256i s[kChainVectors];
    for (int v = 0; v < kChainVectors; ++v)
        s[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds + 8 * v));
    const __m256i m1 = _mm256_set1_epi32(int(n.leap[1].mul)), a1 = _mm256_set1_epi32(int(n.leap[1].add));
    const __m256i mk = _mm256_set1_epi32(int(n.leap[drawn].mul)), ak = _mm256_set1_epi32(int(n.leap[drawn].add));
    // Noisy when the draw's bits 21 .. 30 (its value / 32) are at most the
    // density: compared where they are, without a shift on the chain.
    const __m256i mask = _mm256_set1_epi32(0x7FE00000), density = _mm256_set1_epi32(n.density << 21 | 0x1FFFFF);
    for (int x = 0; x < steps; x += 8) {
        __m256i r[kChainVectors][8];
        for (int j = 0; j < 8; ++j)
            for (int v = 0; v < kChainVectors; ++v) {
                const __m256i first = _mm256_add_epi32(_mm256_mullo_epi32(s[v], m1), a1);
                r[v][j] = first;
                const __m256i off = _mm256_cmpgt_epi32(_mm256_and_si256(first, mask), density);
                const __m256i all = _mm256_add_epi32(_mm256_mullo_epi32(s[v], mk), ak);
                s[v] = _mm256_blendv_epi8(all, first, off);
            }
        for (int v = 0; v < kChainVectors; ++v) {
            transpose8(r[v]);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(start + std::size_t(8 * v + k) * stride + x), r[v][k]);
        }
    }
}
#endif

// steps steps (a multiple of eight) of every row's chain from its seed: the
// first draw of row k's pixel x (the one that decides whether it gets noise)
// into start[k * stride + x].
void noiseChains(const NoiseSetup& n, int drawn, const std::uint32_t* seeds, int steps, std::uint32_t* start,
                 std::size_t stride)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        noiseChainsAvx2(n, drawn, seeds, steps, start, stride);
        return;
    }
#endif
    const Leap one = n.leap[1], all = n.leap[drawn];
    for (int k = 0; k < kChainRows; ++k) {
        std::uint32_t s = seeds[k];
        std::uint32_t* row = start + std::size_t(k) * stride;
        for (int x = 0; x < steps; ++x) {
            const std::uint32_t first = one.From(s);
            row[x] = first;
            s = Leap::Value(first) / 32 <= n.density ? all.From(s) : first;
        }
    }
}

template <bool Mono, bool Tint>
[[gnu::always_inline]] inline void noisePixels(const NoiseSetup& n, const std::uint32_t* __restrict start,
                                               const std::uint8_t* __restrict src, std::uint8_t* __restrict dst,
                                               int w)
{
    // Each pixel's later draws leap on from its first.
    const Leap l1 = n.leap[1], l2 = n.leap[2], l3 = n.leap[3], l4 = n.leap[4], l5 = n.leap[5], l6 = n.leap[6];
    // The reciprocals fit 32 bits here (the callers check), so each product
    // is one 32 x 32 -> 64-bit multiply.
    const std::uint32_t ms = std::uint32_t(n.spread.m), mr = std::uint32_t(n.tint[0].m),
                        mg = std::uint32_t(n.tint[1].m), mb = std::uint32_t(n.tint[2].m);
    const int half = n.half, density = n.density;
    auto of = [](std::uint32_t m, std::uint32_t state) {
        return int((std::uint64_t(std::uint32_t(Leap::Value(state))) * m) >> 32);
    };
    // Branch-free: a sample without noise is its own value held to the
    // range, which leaves it as it is.
    auto clampByte = [](int v) { return std::min(std::max(v, 0), 255); };
#pragma omp simd
    for (int x = 0; x < w; ++x) {
        const std::uint32_t s = start[x];
        const int on = -int(Leap::Value(s) / 32 <= density);
        const int B = src[3 * x], G = src[3 * x + 1], R = src[3 * x + 2];
        if constexpr (Mono) {
            const int v = clampByte(R + of(ms, l1.From(s)) - half);
            dst[3 * x] = std::uint8_t((v & on) | (B & ~on));
            dst[3 * x + 1] = std::uint8_t((v & on) | (G & ~on));
            dst[3 * x + 2] = std::uint8_t((v & on) | (R & ~on));
        } else {
            int nR = of(ms, l1.From(s)) - half;
            int nG = of(ms, l2.From(s)) - half;
            int nB = of(ms, l3.From(s)) - half;
            if constexpr (Tint) {
                nR += of(mr, l4.From(s));
                nG += of(mg, l5.From(s));
                nB += of(mb, l6.From(s));
            }
            dst[3 * x] = std::uint8_t(clampByte(B + (nB & on)));
            dst[3 * x + 1] = std::uint8_t(clampByte(G + (nG & on)));
            dst[3 * x + 2] = std::uint8_t(clampByte(R + (nR & on)));
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsMono(const NoiseSetup& n, const std::uint32_t* start,
                                                                       const std::uint8_t* src, std::uint8_t* dst,
                                                                       int w)
{
    noisePixels<true, false>(n, start, src, dst, w);
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsColour(const NoiseSetup& n,
                                                                         const std::uint32_t* start,
                                                                         const std::uint8_t* src, std::uint8_t* dst,
                                                                         int w)
{
    noisePixels<false, false>(n, start, src, dst, w);
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsTinted(const NoiseSetup& n,
                                                                         const std::uint32_t* start,
                                                                         const std::uint8_t* src, std::uint8_t* dst,
                                                                         int w)
{
    noisePixels<false, true>(n, start, src, dst, w);
}

using NoisePixelsFn = void (*)(const NoiseSetup&, const std::uint32_t*, const std::uint8_t*, std::uint8_t*, int);

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i splat(std::uint32_t v)
{
    return _mm256_set1_epi32(int(v));
}

// The 15-bit value of the draw state * mul + add, divided: the value's bits
// masked in place with half a unit set below them are (value + 1/2) * 65536
// exactly, and scale holds the divisor's reciprocal / 65536.
__attribute__((target("avx2"))) inline __m256i draw8(__m256i state, __m256i mul, __m256i add, __m256 scale)
{
    const __m256i draw = _mm256_add_epi32(_mm256_mullo_epi32(state, mul), add);
    const __m256i v = _mm256_or_si256(_mm256_and_si256(draw, _mm256_set1_epi32(0x7FFF0000)), _mm256_set1_epi32(0x8000));
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
}

// noisePixels() eight pixels at a time, as far as the loads of sixteen
// bytes from each fourth pixel stay in the row; returns the pixels done.
template <bool Mono, bool Tint>
__attribute__((target("avx2"))) int noisePixelsAvx2(const NoiseSetup& n, const std::uint32_t* start,
                                                    const std::uint8_t* src, std::uint8_t* dst, int w)
{
    // Each pixel's later draws leap on from its first.
    __m256i mul[6], add[6];
    for (int k = 1; k < 7; ++k)
        mul[k - 1] = splat(n.leap[k].mul), add[k - 1] = splat(n.leap[k].add);
    // The spread's and the R, G and B tints' reciprocals, / 65536 exactly.
    const SmallDivisor* d[4] = {&n.spread, &n.tint[0], &n.tint[1], &n.tint[2]};
    __m256 scale[4];
    for (int i = 0; i < 4; ++i)
        scale[i] = _mm256_set1_ps(d[i]->reciprocal * (1.0f / 65536));
    const __m256i limit = splat(std::uint32_t(n.density) << 21 | 0x1FFFFF), bits = splat(0x7FE00000);
    const __m256i half = splat(std::uint32_t(n.half));
    // Four pixels of each 128-bit half to 32-bit lanes of B, G or R; and the
    // bytes B0..3 G0..3 R0..3 of each half back to four pixels.
    const __m256i pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1,
                                           0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i pickG = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1,
                                           1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i pickR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,
                                           2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i weave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,
                                           0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    int x = 0;
    for (; x + 10 <= w; x += 8) {
        const std::uint8_t* p = src + 3 * x;
        const __m256i px = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        __m256i B = _mm256_shuffle_epi8(px, pickB), G = _mm256_shuffle_epi8(px, pickG),
                R = _mm256_shuffle_epi8(px, pickR);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + x));
        const __m256i on = _mm256_cmpgt_epi32(limit, _mm256_and_si256(s, bits));
        if constexpr (Mono) {
            const __m256i v = _mm256_sub_epi32(_mm256_add_epi32(R, draw8(s, mul[0], add[0], scale[0])), half);
            B = _mm256_blendv_epi8(B, v, on), G = _mm256_blendv_epi8(G, v, on), R = _mm256_blendv_epi8(R, v, on);
        } else {
            __m256i nR = _mm256_sub_epi32(draw8(s, mul[0], add[0], scale[0]), half);
            __m256i nG = _mm256_sub_epi32(draw8(s, mul[1], add[1], scale[0]), half);
            __m256i nB = _mm256_sub_epi32(draw8(s, mul[2], add[2], scale[0]), half);
            if constexpr (Tint) {
                nR = _mm256_add_epi32(nR, draw8(s, mul[3], add[3], scale[1]));
                nG = _mm256_add_epi32(nG, draw8(s, mul[4], add[4], scale[2]));
                nB = _mm256_add_epi32(nB, draw8(s, mul[5], add[5], scale[3]));
            }
            B = _mm256_add_epi32(B, _mm256_and_si256(nB, on));
            G = _mm256_add_epi32(G, _mm256_and_si256(nG, on));
            R = _mm256_add_epi32(R, _mm256_and_si256(nR, on));
        }
        // The packs hold every sum to 0 .. 255 on the way to bytes.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(B, G), _mm256_packs_epi32(R, R));
        const __m256i out = _mm256_shuffle_epi8(bytes, weave);
        // The second store starts where the first one's four spare bytes do;
        // its own spare bytes are the next pixels', written after.
        std::uint8_t* q = dst + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 12), _mm256_extracti128_si256(out, 1));
    }
    return x;
}

// The 15-bit values of sixteen draws (states sa, sb: pixels 0 .. 3 and
// 8 .. 11, then 4 .. 7 and 12 .. 15) in 16-bit lanes, divided.
__attribute__((target("avx2"))) inline __m256i draw16(__m256i sa, __m256i sb, __m256i mul, __m256i add,
                                                      const SmallDivisor& d)
{
    const __m256i da = _mm256_add_epi32(_mm256_mullo_epi32(sa, mul), add);
    const __m256i db = _mm256_add_epi32(_mm256_mullo_epi32(sb, mul), add);
    const __m256i v = _mm256_and_si256(_mm256_packus_epi32(_mm256_srli_epi32(da, 16), _mm256_srli_epi32(db, 16)),
                                       _mm256_set1_epi16(0x7FFF));
    return _mm256_srl_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(short(d.m16))), _mm_cvtsi32_si128(d.shift16));
}

// Sixteen bytes at lo and at hi, the low and high halves of one vector.
__attribute__((target("avx2"))) inline __m256i load2(const std::uint8_t* lo, const std::uint8_t* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// noisePixels() sixteen pixels at a time in 16-bit lanes, as far as whole
// passes of sixteen go; returns the pixels done.  The caller sees that every
// divisor has its 16-bit form.
template <bool Mono, bool Tint>
__attribute__((target("avx2"))) int noisePixels16(const NoiseSetup& n, const std::uint32_t* start,
                                                  const std::uint8_t* src, std::uint8_t* dst, int w)
{
    __m256i mul[6], add[6];
    for (int k = 1; k < 7; ++k)
        mul[k - 1] = splat(n.leap[k].mul), add[k - 1] = splat(n.leap[k].add);
    const __m256i limit = splat(std::uint32_t(n.density) << 21 | 0x1FFFFF), bits = splat(0x7FE00000);
    const __m256i half = _mm256_set1_epi16(short(n.half));
    // Eight pixels of each 128-bit half to 16-bit lanes of B, G or R: their
    // 24 bytes are the half's first 16 (X) and the 16 from its eighth (Y).
    const __m256i bx = _mm256_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1, -1,
                                        0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1, -1);
    const __m256i by = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13, -1);
    const __m256i gx = _mm256_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1,
                                        1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1);
    const __m256i gy = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1, 11, -1, 14, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1, 11, -1, 14, -1);
    const __m256i rx = _mm256_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1,
                                        2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m256i ry = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1);
    // Back: from B0..7 G0..7 (bg) and R0..7 (rr) to a half's 24 bytes, the
    // first 16 and then the last 8.
    const __m256i bgHead = _mm256_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5,
                                            0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const __m256i rrHead = _mm256_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1,
                                            -1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m256i bgTail = _mm256_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i rrTail = _mm256_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const std::uint8_t* p = src + 3 * x;
        const __m256i X = load2(p, p + 24), Y = load2(p + 8, p + 32);
        __m256i B = _mm256_or_si256(_mm256_shuffle_epi8(X, bx), _mm256_shuffle_epi8(Y, by));
        __m256i G = _mm256_or_si256(_mm256_shuffle_epi8(X, gx), _mm256_shuffle_epi8(Y, gy));
        __m256i R = _mm256_or_si256(_mm256_shuffle_epi8(X, rx), _mm256_shuffle_epi8(Y, ry));
        const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + x));
        const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + x + 8));
        // Ordered so that the 32-to-16-bit packs give pixels 0 .. 15 in turn.
        const __m256i sa = _mm256_permute2x128_si256(l0, l1, 0x20), sb = _mm256_permute2x128_si256(l0, l1, 0x31);
        const __m256i on = _mm256_packs_epi32(_mm256_cmpgt_epi32(limit, _mm256_and_si256(sa, bits)),
                                              _mm256_cmpgt_epi32(limit, _mm256_and_si256(sb, bits)));
        if constexpr (Mono) {
            const __m256i v = _mm256_sub_epi16(_mm256_add_epi16(R, draw16(sa, sb, mul[0], add[0], n.spread)), half);
            B = _mm256_blendv_epi8(B, v, on), G = _mm256_blendv_epi8(G, v, on), R = _mm256_blendv_epi8(R, v, on);
        } else {
            __m256i nR = _mm256_sub_epi16(draw16(sa, sb, mul[0], add[0], n.spread), half);
            __m256i nG = _mm256_sub_epi16(draw16(sa, sb, mul[1], add[1], n.spread), half);
            __m256i nB = _mm256_sub_epi16(draw16(sa, sb, mul[2], add[2], n.spread), half);
            if constexpr (Tint) {
                nR = _mm256_add_epi16(nR, draw16(sa, sb, mul[3], add[3], n.tint[0]));
                nG = _mm256_add_epi16(nG, draw16(sa, sb, mul[4], add[4], n.tint[1]));
                nB = _mm256_add_epi16(nB, draw16(sa, sb, mul[5], add[5], n.tint[2]));
            }
            B = _mm256_add_epi16(B, _mm256_and_si256(nB, on));
            G = _mm256_add_epi16(G, _mm256_and_si256(nG, on));
            R = _mm256_add_epi16(R, _mm256_and_si256(nR, on));
        }
        // The packs hold every sum to 0 .. 255 on the way to bytes.
        const __m256i bg = _mm256_packus_epi16(B, G), rr = _mm256_packus_epi16(R, R);
        const __m256i head = _mm256_or_si256(_mm256_shuffle_epi8(bg, bgHead), _mm256_shuffle_epi8(rr, rrHead));
        const __m256i tail = _mm256_or_si256(_mm256_shuffle_epi8(bg, bgTail), _mm256_shuffle_epi8(rr, rrTail));
        std::uint8_t* q = dst + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(head));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_castsi256_si128(tail));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 24), _mm256_extracti128_si256(head, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 40), _mm256_extracti128_si256(tail, 1));
    }
    return x;
}
#endif

// Rows y0 .. y0 + rows - 1 (rows at most kChainRows) of the noise without
// a reference colour.
void noiseRows(const NoiseSetup& n, bool mono, bool tint, std::uint32_t seed, const CDIBRef& source,
               const CDIBRef& out, int y0, int rows)
{
    const int w = source->GetWidth();
    const int steps = (w + 7) & ~7;
    thread_local std::vector<std::uint32_t> starts;
    starts.resize(std::size_t(kChainRows) * std::size_t(steps));
    std::uint32_t seeds[kChainRows];
    // Each row has its own sequence: the picture is a fixed function of the
    // seed whatever the thread count.  All kChainRows chains run, those past
    // the picture's end on seeds of their own into starts nobody reads, so
    // that the lanes stay whole vectors.
    for (int k = 0; k < kChainRows; ++k)
        seeds[k] = RowRandom::RowSeed(seed, y0 + k);
    noiseChains(n, mono ? 2 : tint ? 7 : 4, seeds, steps, starts.data(), std::size_t(steps));
    const NoisePixelsFn pixels = mono ? noisePixelsMono : tint ? noisePixelsTinted : noisePixelsColour;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const auto wide = !avx2 ? nullptr
                      : mono ? noisePixelsAvx2<true, false>
                      : tint ? noisePixelsAvx2<false, true>
                             : noisePixelsAvx2<false, false>;
    const bool halves = n.spread.m16 != 0 && (!tint || (n.tint[0].m16 != 0 && n.tint[1].m16 != 0 && n.tint[2].m16 != 0));
    const auto wide16 = !avx2 || !halves ? nullptr
                        : mono ? noisePixels16<true, false>
                        : tint ? noisePixels16<false, true>
                               : noisePixels16<false, false>;
#endif
    for (int k = 0; k < rows; ++k) {
        const std::uint32_t* start = starts.data() + std::size_t(k) * std::size_t(steps);
        const std::uint8_t* src = source->GetRow(y0 + k);
        std::uint8_t* dst = out->GetRow(y0 + k);
        int done = 0;
#if defined(__x86_64__)
        if (wide16)
            done = wide16(n, start, src, dst, w);
        if (wide)
            done += wide(n, start + done, src + 3 * done, dst + 3 * done, w - done);
#endif
        pixels(n, start + done, src + 3 * done, dst + 3 * done, w - done);
    }
}

using NoiseRowFn = void (*)(const NoiseSetup&, std::uint32_t, const std::uint8_t*, std::uint8_t*, int);

template <bool UseReference>
NoiseRowFn pickNoiseRow(bool mono, bool tint)
{
    if (mono)
        return noiseRow<UseReference, true, false>;
    return tint ? noiseRow<UseReference, false, true> : noiseRow<UseReference, false, false>;
}

} // namespace

CDIBRef CAddNoise::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CAddNoiseParams>(params);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24)
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    const int a = std::clamp(p->amount, 1, 255);
    const int seed = std::clamp(p->seed, 1, 999);
    const int D = 2 * a;
    const auto tintDivisor = [&](int shift) { return SmallDivisor(32767u / std::max(1u, unsigned((p->tintLimit >> shift) & 0xFF))); };
    NoiseSetup setup{std::clamp(p->density, 1, 1000), D / 2, SmallDivisor(unsigned(32767 / D)),
                     {tintDivisor(0), tintDivisor(8), tintDivisor(16)},
                     {int((p->referenceColor >> 16) & 0xFF), int((p->referenceColor >> 8) & 0xFF), int(p->referenceColor & 0xFF)},
                     {}};
    for (int k = 1; k < 8; ++k) {
        setup.leap[k].mul = setup.leap[k - 1].mul * 214013u;
        setup.leap[k].add = setup.leap[k - 1].add * 214013u + 2531011u;
    }
    const bool mono = p->monochrome != 0, tint = p->addTint != 0;
    const NoiseRowFn row = p->useReferenceColor ? pickNoiseRow<true>(mono, tint) : pickNoiseRow<false>(mono, tint);
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool narrow = setup.spread.m <= 0xFFFFFFFFu && setup.tint[0].m <= 0xFFFFFFFFu
                        && setup.tint[1].m <= 0xFFFFFFFFu && setup.tint[2].m <= 0xFFFFFFFFu;
    if (!out.IsEmpty() && !p->useReferenceColor && narrow) {
        const bool ok = ForEachRowBlock(0, (h + kChainRows - 1) / kChainRows, [&](int group, int worker) {
            const int y0 = group * kChainRows, rows = std::min(kChainRows, h - y0);
            noiseRows(setup, mono, tint, std::uint32_t(seed), source, out, y0, rows);
            return worker != 0 || levelFiltersRowDone(*p, y0 + rows - 1, h);
        }, 2);
        if (!ok)
            out.Reset();
    } else if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            // Each row has its own sequence: the picture is a fixed function
            // of the seed whatever the thread count.
            row(setup, RowRandom::RowSeed(std::uint32_t(seed), y), source->GetRow(y), out->GetRow(y), w);
            return worker != 0 || levelFiltersRowDone(*p, y, h);
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

} // namespace pimage
