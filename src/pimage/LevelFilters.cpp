#include "pimage/LevelFilters.h"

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

bool rowDone(const CFilterParams& p, int row, int height)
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
        if (!rowDone(p, y, h))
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
    const int R = std::max(1, h / std::max(1, omp_get_max_threads()));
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
    explicit SmallDivisor(unsigned divisor) : m((std::uint64_t(1) << 32) / divisor + 1) {}
    int Of(int n) const { return int((std::uint64_t(unsigned(n)) * m) >> 32); }
    std::uint64_t m;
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
// generator alone, so a row's chain of states can run ahead of its pixels:
// first the state each pixel starts from and whether it is noisy, for
// several rows at once (their chains do not wait on one another), then the
// pixels from those states in a loop without a carried state, which
// vectorises.  The numbers are those of noiseRow.
constexpr int kChainRows = 8;

// All kChainRows chains always run (lanes of rows past the picture's end
// run on seeds of their own into buffers nobody reads), so that the lanes
// are one vector: the lanes' states side by side a pixel at a time, then
// dealt out to the rows.
constexpr int kChainPixels = 64;

inline void dealChains(const std::uint32_t (*states)[kChainRows], const std::uint32_t (*flags)[kChainRows], int x0,
                       int count, std::uint32_t* const* start, std::uint8_t* const* noisy)
{
    for (int k = 0; k < kChainRows; ++k)
        for (int x = 0; x < count; ++x) {
            start[k][x0 + x] = states[x][k];
            noisy[k][x0 + x] = std::uint8_t(flags[x][k] & 1);
        }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void noiseChainsAvx2(const NoiseSetup& n, int drawn, const std::uint32_t* seeds,
                                                     int w, std::uint32_t* const* start, std::uint8_t* const* noisy)
{
    alignas(32) std::uint32_t states[kChainPixels][kChainRows];
    alignas(32) std::uint32_t flags[kChainPixels][kChainRows];
    __m256i state = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds));
    const __m256i m1 = _mm256_set1_epi32(int(n.leap[1].mul)), a1 = _mm256_set1_epi32(int(n.leap[1].add));
    const __m256i mk = _mm256_set1_epi32(int(n.leap[drawn].mul)), ak = _mm256_set1_epi32(int(n.leap[drawn].add));
    const __m256i mask = _mm256_set1_epi32(0x7FFF), density = _mm256_set1_epi32(n.density);
    for (int x0 = 0; x0 < w; x0 += kChainPixels) {
        const int count = std::min(kChainPixels, w - x0);
        for (int x = 0; x < count; ++x) {
            const __m256i first = _mm256_add_epi32(_mm256_mullo_epi32(state, m1), a1);
            const __m256i value = _mm256_srli_epi32(_mm256_and_si256(_mm256_srli_epi32(first, 16), mask), 5);
            const __m256i off = _mm256_cmpgt_epi32(value, density);
            const __m256i drawnAll = _mm256_add_epi32(_mm256_mullo_epi32(state, mk), ak);
            _mm256_store_si256(reinterpret_cast<__m256i*>(states[x]), state);
            _mm256_store_si256(reinterpret_cast<__m256i*>(flags[x]), _mm256_andnot_si256(off, _mm256_set1_epi32(1)));
            state = _mm256_blendv_epi8(drawnAll, first, off);
        }
        dealChains(states, flags, x0, count, start, noisy);
    }
}
#endif

void noiseChains(const NoiseSetup& n, int drawn, const std::uint32_t* seeds, int w, std::uint32_t* const* start,
                 std::uint8_t* const* noisy)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        noiseChainsAvx2(n, drawn, seeds, w, start, noisy);
        return;
    }
#endif
    std::uint32_t state[kChainRows];
    for (int k = 0; k < kChainRows; ++k)
        state[k] = seeds[k];
    std::uint32_t states[kChainPixels][kChainRows];
    std::uint32_t flags[kChainPixels][kChainRows];
    const Leap one = n.leap[1], all = n.leap[drawn];
    for (int x0 = 0; x0 < w; x0 += kChainPixels) {
        const int count = std::min(kChainPixels, w - x0);
        for (int x = 0; x < count; ++x)
            for (int k = 0; k < kChainRows; ++k) {
                const std::uint32_t s = state[k], first = one.From(s);
                const bool on = Leap::Value(first) / 32 <= n.density;
                states[x][k] = s;
                flags[x][k] = on;
                state[k] = on ? all.From(s) : first;
            }
        dealChains(states, flags, x0, count, start, noisy);
    }
}

template <bool Mono, bool Tint>
[[gnu::always_inline]] inline void noisePixels(const NoiseSetup& n, const std::uint32_t* __restrict start,
                                               const std::uint8_t* __restrict noisy,
                                               const std::uint8_t* __restrict src, std::uint8_t* __restrict dst,
                                               int w)
{
    const Leap l2 = n.leap[2], l3 = n.leap[3], l4 = n.leap[4], l5 = n.leap[5], l6 = n.leap[6], l7 = n.leap[7];
    // The reciprocals fit 32 bits here (the callers check), so each product
    // is one 32 x 32 -> 64-bit multiply.
    const std::uint32_t ms = std::uint32_t(n.spread.m), mr = std::uint32_t(n.tint[0].m),
                        mg = std::uint32_t(n.tint[1].m), mb = std::uint32_t(n.tint[2].m);
    const int half = n.half;
    auto of = [](std::uint32_t m, std::uint32_t state) {
        return int((std::uint64_t(std::uint32_t(Leap::Value(state))) * m) >> 32);
    };
    // Branch-free: a sample without noise is its own value held to the
    // range, which leaves it as it is.
    auto clampByte = [](int v) { return std::min(std::max(v, 0), 255); };
#pragma omp simd
    for (int x = 0; x < w; ++x) {
        const std::uint32_t s = start[x];
        const int on = -int(noisy[x] != 0);
        const int B = src[3 * x], G = src[3 * x + 1], R = src[3 * x + 2];
        if constexpr (Mono) {
            const int v = clampByte(R + of(ms, l2.From(s)) - half);
            dst[3 * x] = std::uint8_t((v & on) | (B & ~on));
            dst[3 * x + 1] = std::uint8_t((v & on) | (G & ~on));
            dst[3 * x + 2] = std::uint8_t((v & on) | (R & ~on));
        } else {
            int nR = of(ms, l2.From(s)) - half;
            int nG = of(ms, l3.From(s)) - half;
            int nB = of(ms, l4.From(s)) - half;
            if constexpr (Tint) {
                nR += of(mr, l5.From(s));
                nG += of(mg, l6.From(s));
                nB += of(mb, l7.From(s));
            }
            dst[3 * x] = std::uint8_t(clampByte(B + (nB & on)));
            dst[3 * x + 1] = std::uint8_t(clampByte(G + (nG & on)));
            dst[3 * x + 2] = std::uint8_t(clampByte(R + (nR & on)));
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsMono(const NoiseSetup& n, const std::uint32_t* start,
                                                                       const std::uint8_t* noisy,
                                                                       const std::uint8_t* src, std::uint8_t* dst,
                                                                       int w)
{
    noisePixels<true, false>(n, start, noisy, src, dst, w);
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsColour(const NoiseSetup& n,
                                                                         const std::uint32_t* start,
                                                                         const std::uint8_t* noisy,
                                                                         const std::uint8_t* src, std::uint8_t* dst,
                                                                         int w)
{
    noisePixels<false, false>(n, start, noisy, src, dst, w);
}

__attribute__((target_clones("avx2", "default"))) void noisePixelsTinted(const NoiseSetup& n,
                                                                         const std::uint32_t* start,
                                                                         const std::uint8_t* noisy,
                                                                         const std::uint8_t* src, std::uint8_t* dst,
                                                                         int w)
{
    noisePixels<false, true>(n, start, noisy, src, dst, w);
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
        const int drawn = mono ? 2 : tint ? 7 : 4;
        const auto pixels = mono ? noisePixelsMono : tint ? noisePixelsTinted : noisePixelsColour;
        const bool ok = ForEachRowBlock(0, (h + kChainRows - 1) / kChainRows, [&](int group, int worker) {
            thread_local std::vector<std::uint32_t> starts;
            thread_local std::vector<std::uint8_t> flags;
            starts.resize(std::size_t(kChainRows) * std::size_t(w));
            flags.resize(std::size_t(kChainRows) * std::size_t(w));
            const int y0 = group * kChainRows, rows = std::min(kChainRows, h - y0);
            std::uint32_t seeds[kChainRows];
            std::uint32_t* start[kChainRows];
            std::uint8_t* noisy[kChainRows];
            for (int k = 0; k < kChainRows; ++k) {
                // Each row has its own sequence: the picture is a fixed
                // function of the seed whatever the thread count.
                seeds[k] = RowRandom::RowSeed(std::uint32_t(seed), y0 + k);
                start[k] = starts.data() + std::size_t(k) * std::size_t(w);
                noisy[k] = flags.data() + std::size_t(k) * std::size_t(w);
            }
            noiseChains(setup, drawn, seeds, w, start, noisy);
            for (int k = 0; k < rows; ++k)
                pixels(setup, start[k], noisy[k], source->GetRow(y0 + k), out->GetRow(y0 + k), w);
            return worker != 0 || rowDone(*p, y0 + rows - 1, h);
        }, 4);
        if (!ok)
            out.Reset();
    } else if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            // Each row has its own sequence: the picture is a fixed function
            // of the seed whatever the thread count.
            row(setup, RowRandom::RowSeed(std::uint32_t(seed), y), source->GetRow(y), out->GetRow(y), w);
            return worker != 0 || rowDone(*p, y, h);
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

} // namespace pimage
