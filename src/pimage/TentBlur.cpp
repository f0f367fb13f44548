#include "pimage/TentBlur.h"
#include "platform/PopulatePages.h"
#include "platform/Trace.h"

#include "pimage/CDIBFactory.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/Transpose8x8.h"
#include "gfx/Parallel.h"

#include <omp.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <vector>

namespace pimage {

namespace {

// Half-widths beyond this (radii of about 350,000 pixels) are refused:
// the sums of 16-bit samples would no longer be exact.
constexpr double kMaxHalfWidth = double(1 << 18);

} // namespace

FloatTent FloatTentFor(float radius)
{
    const float b = std::sqrt(radius * radius * 0.5625f + 1.0f);
    if (!(radius >= 0.0f) || !(double(b) <= kMaxHalfWidth))
        return {-1, 0.0f, 0.0f};
    const int f = int(std::floor(b));
    const float L = b - float(f);
    return {f, L, float(2 * f + 1) * L + float(f) * float(f)};
}

IntegerTent IntegerTentFor(float radius)
{
    const float t = radius * 0.75f + 0.5f;
    if (!(radius >= 0.0f) || !(double(t) < kMaxHalfWidth))
        return {-1, 0};
    const int d = int(t) + 1;
    return {d, std::int64_t(d) * d};
}

namespace {

// The tent of either family as the line filter uses it: weights b - |k| for
// |k| <= f, the two outermost weighing L.
struct Tent {
    bool integer;
    int f;
    double b;     // centre weight
    float L;
    float N;
    std::int64_t Nint;
};

// One step of the float tent down `count` columns, each sum taken in the
// order of the scalar road, so that every output is the same; the AVX
// clones take eight columns at a time where the processor has it (no fused
// multiply-add, which would round differently).  Away from both ends the
// value is the sum over the weight N; near an end (Ends) the renormalised
// value takes a0 * first and a1 * last off the sum and divides by what is
// left of the weight, a0 and a1 below 2^24 so that every product is rounded
// once as in the scalar road.
template <bool Ends, typename Sample>
[[gnu::always_inline]] inline void floatTentStep(float* __restrict S, float* __restrict D,
                                                 const Sample* __restrict ahead, const Sample* __restrict behind,
                                                 const Sample* __restrict centre, const Sample* __restrict back,
                                                 const float* __restrict first, const float* __restrict last,
                                                 Sample* __restrict o, int count, float L, float a0, float a1,
                                                 float weight, float half)
{
    constexpr float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
#pragma omp simd
    for (int j = 0; j < count; ++j) {
        const float a = float(ahead[j]);
        const float s = S[j] + (D[j] + L * (a - float(behind[j])));
        S[j] = s;
        D[j] = D[j] + ((a - 2.0f * float(centre[j])) + float(back[j]));
        float v;
        if constexpr (Ends)
            v = ((s - a0 * first[j]) - a1 * last[j]) / weight;
        else
            v = s / weight;
        o[j] = Sample(std::clamp(v + half, 0.0f, top));
    }
}

#if defined(__x86_64__)
// The step of bytes by hand, 32 columns a time: both differences the step
// adds are whole numbers of a few hundred at most, exact in 16 bits, so they
// are taken there and only they are turned into floats (two conversions a
// column where the plain loop makes four), then used as the plain loop uses
// them; a float holds them exactly, so every sum and byte is the same.
__attribute__((target("avx2"), always_inline)) inline __m256i wordsOf(__m256i v, int upper)
{
    return _mm256_cvtepu8_epi16(upper ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

__attribute__((target("avx2"), always_inline)) inline __m256 floatsOf(__m256i words, int upper)
{
    return _mm256_cvtepi32_ps(
        _mm256_cvtepi16_epi32(upper ? _mm256_extracti128_si256(words, 1) : _mm256_castsi256_si128(words)));
}

__attribute__((target("avx2"))) void floatTentStep8Avx2(float* __restrict S, float* __restrict D,
                                                        const std::uint8_t* __restrict ahead,
                                                        const std::uint8_t* __restrict behind,
                                                        const std::uint8_t* __restrict centre,
                                                        const std::uint8_t* __restrict back,
                                                        std::uint8_t* __restrict o, int count, float L, float N,
                                                        float half)
{
    const __m256 l = _mm256_set1_ps(L), n = _mm256_set1_ps(N), h = _mm256_set1_ps(half);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int j = 0;
    for (; j + 32 <= count; j += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ahead + j));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(behind + j));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + j));
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(back + j));
        __m256i out[4];
        for (int upper = 0; upper < 2; ++upper) {
            const __m256i aw = wordsOf(a, upper), cw = wordsOf(c, upper);
            const __m256i across = _mm256_sub_epi16(aw, wordsOf(b, upper));
            const __m256i bend = _mm256_add_epi16(_mm256_sub_epi16(aw, _mm256_add_epi16(cw, cw)), wordsOf(k, upper));
            for (int q = 0; q < 2; ++q) {
                float* s = S + j + 16 * upper + 8 * q;
                float* d = D + j + 16 * upper + 8 * q;
                const __m256 dOld = _mm256_loadu_ps(d);
                const __m256 sum =
                    _mm256_add_ps(_mm256_loadu_ps(s), _mm256_add_ps(dOld, _mm256_mul_ps(l, floatsOf(across, q))));
                _mm256_storeu_ps(s, sum);
                _mm256_storeu_ps(d, _mm256_add_ps(dOld, floatsOf(bend, q)));
                const __m256 v = _mm256_add_ps(_mm256_div_ps(sum, n), h);
                out[2 * upper + q] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), top));
            }
        }
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(out[0], out[1]), _mm256_packs_epi32(out[2], out[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + j), _mm256_permutevar8x32_epi32(packed, order));
    }
    floatTentStep<false>(S + j, D + j, ahead + j, behind + j, centre + j, back + j, nullptr, nullptr, o + j, count - j,
                         L, 0.0f, 0.0f, N, half);
}

bool tentBlurHaveAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

void floatTentStep8(float* S, float* D, const std::uint8_t* ahead, const std::uint8_t* behind,
                    const std::uint8_t* centre, const std::uint8_t* back, std::uint8_t* o, int count, float L, float N,
                    float half)
{
#if defined(__x86_64__)
    if (tentBlurHaveAvx2())
        return floatTentStep8Avx2(S, D, ahead, behind, centre, back, o, count, L, N, half);
#endif
    floatTentStep<false>(S, D, ahead, behind, centre, back, nullptr, nullptr, o, count, L, 0.0f, 0.0f, N, half);
}

__attribute__((target_clones("avx2", "default"))) void floatTentStep16(float* S, float* D, const std::uint16_t* ahead,
                                                                       const std::uint16_t* behind,
                                                                       const std::uint16_t* centre,
                                                                       const std::uint16_t* back, std::uint16_t* o,
                                                                       int count, float L, float N, float half)
{
    floatTentStep<false>(S, D, ahead, behind, centre, back, nullptr, nullptr, o, count, L, 0.0f, 0.0f, N, half);
}

__attribute__((target_clones("avx2", "default"))) void floatTentEdge8(
    float* S, float* D, const std::uint8_t* ahead, const std::uint8_t* behind, const std::uint8_t* centre,
    const std::uint8_t* back, const float* first, const float* last, std::uint8_t* o, int count, float L, float a0,
    float a1, float weight, float half)
{
    floatTentStep<true>(S, D, ahead, behind, centre, back, first, last, o, count, L, a0, a1, weight, half);
}

__attribute__((target_clones("avx2", "default"))) void floatTentEdge16(
    float* S, float* D, const std::uint16_t* ahead, const std::uint16_t* behind, const std::uint16_t* centre,
    const std::uint16_t* back, const float* first, const float* last, std::uint16_t* o, int count, float L, float a0,
    float a1, float weight, float half)
{
    floatTentStep<true>(S, D, ahead, behind, centre, back, first, last, o, count, L, a0, a1, weight, half);
}

template <typename Sample, int C, bool Integer>
struct LineFilter {
    using Sum = std::conditional_t<Integer, std::int64_t, float>;
    const Tent& tent;
    bool renormalise;
    bool roundHalf;

    // The running sums at centre 0 of one line whose samples p(i) gives
    // (any i, held to the line), with its end samples.
    template <typename P>
    void start(P&& p, int n, Sum* S, Sum* D, Sum* first, Sum* last) const
    {
        const std::int64_t f = tent.f;
        *first = p(0), *last = p(n - 1);
        // Sum of p over [lo, hi], the padded positions counted in one step.
        auto range = [&](std::int64_t lo, std::int64_t hi) {
            double sum = 0.0;
            if (hi < lo)
                return sum;
            if (lo < 0)
                sum += double(std::min<std::int64_t>(hi, -1) - lo + 1) * double(*first);
            if (hi >= n)
                sum += double(hi - std::max<std::int64_t>(lo, n) + 1) * double(*last);
            for (std::int64_t i = std::max<std::int64_t>(lo, 0); i <= std::min<std::int64_t>(hi, n - 1); ++i)
                sum += double(p(i));
            return sum;
        };
        // The tent sum at centre 0 and the first difference at centre 1.
        const double b = tent.b;
        double s0 = double(*first) * (double(f) * b - double(f) * double(f + 1) / 2.0);
        for (std::int64_t k = 0; k <= std::min<std::int64_t>(f, n - 1); ++k)
            s0 += (b - double(k)) * double(p(k));
        if (f >= n)
            s0 += double(*last) * (double(f - n + 1) * b - double(n + f) * double(f - n + 1) / 2.0);
        *S = Sum(s0);
        *D = Sum(range(1, f) - range(1 - f, 0));
    }

    // The tent down columns j0 .. j1 - 1 of n rows of samples at once (a
    // column is one channel of one pixel column); the rows are read in
    // order.  Between the ends every tap lies inside the column and nothing
    // is taken off: there the float form's value is its sum over N.
    void runColumns(const Sample* const* in, Sample* const* out, int n, int j0, int j1, std::vector<Sum>& state) const
    {
        const int count = j1 - j0;
        state.resize(4 * std::size_t(count));
        Sum* S = state.data();
        Sum* D = S + count;
        Sum* first = D + count;
        Sum* last = first + count;
        auto row = [&](std::int64_t i) { return in[std::size_t(std::clamp<std::int64_t>(i, 0, n - 1))]; };
        for (int j = 0; j < count; ++j) {
            auto p = [&](std::int64_t i) { return Sum(row(i)[j0 + j]); };
            start(p, n, &S[j], &D[j], &first[j], &last[j]);
        }
        const std::int64_t f = tent.f;
        const Sum L = Integer ? Sum(1) : Sum(tent.L);
        for (int j = 0; j < count; ++j)
            out[0][j0 + j] = value(S[j], 0, n, first[j], last[j]);
        for (int c = 1; c < n; ++c) {
            // The row that comes in a few steps on lies far from this one
            // in the image: asked for early, it is there when needed.
            if (c + f + 6 < n) {
                const char* next = reinterpret_cast<const char*>(row(c + f + 6) + j0);
                for (std::size_t b = 0; b < std::size_t(count) * sizeof(Sample); b += 64)
                    __builtin_prefetch(next + b);
            }
            const Sample* ahead = row(c + f) + j0;
            const Sample* behind = row(c - f - 1) + j0;
            const Sample* centre = row(c) + j0;
            const Sample* back = row(c - f) + j0;
            Sample* o = out[std::size_t(c)] + j0;
            if constexpr (!Integer) {
                // Rows with nothing to take off at either end: value()'s own
                // sum over N, clamped, in a loop without branches that the
                // compiler vectorises.
                if (!renormalise || !(f - c > 0 || c + f - n >= 0)) {
                    const float half = roundHalf ? 0.5f : 0.0f;
                    if constexpr (sizeof(Sample) == 1)
                        floatTentStep8(S, D, ahead, behind, centre, back, o, count, L, tent.N, half);
                    else
                        floatTentStep16(S, D, ahead, behind, centre, back, o, count, L, tent.N, half);
                    continue;
                }
                // Near the ends: what value() takes off, worked out once
                // for the row.
                const double m = double(f) - double(c), e = double(c) + double(f) - double(n);
                const double tl = tent.L;
                const std::int64_t A0 = m > 0 ? std::int64_t(m * (m - 1) / 2 + m * tl) : 0;
                const std::int64_t A1 = e >= 0 ? std::int64_t(e * (e + 1) / 2 + (e + 1) * tl) : 0;
                if (A0 < (1 << 24) && A1 < (1 << 24)) {
                    const float half = roundHalf ? 0.5f : 0.0f;
                    const float weight = tent.N - float(A0) - float(A1);
                    if constexpr (sizeof(Sample) == 1)
                        floatTentEdge8(S, D, ahead, behind, centre, back, first, last, o, count, L, float(A0),
                                       float(A1), weight, half);
                    else
                        floatTentEdge16(S, D, ahead, behind, centre, back, first, last, o, count, L, float(A0),
                                        float(A1), weight, half);
                    continue;
                }
            }
            for (int j = 0; j < count; ++j) {
                S[j] += D[j] + L * (Sum(ahead[j]) - Sum(behind[j]));
                D[j] += Sum(ahead[j]) - 2 * Sum(centre[j]) + Sum(back[j]);
                o[j] = value(S[j], c, n, first[j], last[j]);
            }
        }
    }

    Sample value(Sum S, std::int64_t c, std::int64_t n, Sum first, Sum last) const
    {
        constexpr double top = sizeof(Sample) == 1 ? 255.0 : 65535.0;
        if constexpr (Integer) {
            const std::int64_t d = tent.f + 1;
            std::int64_t numerator = S, weight = tent.Nint;
            if (renormalise) {
                const std::int64_t m = d - c, e = c + d - n;
                const std::int64_t A0 = m > 0 ? m * (m - 1) / 2 : 0;
                const std::int64_t A1 = e > 0 ? e * (e + 1) / 2 : 0;
                numerator -= A0 * first + A1 * last;
                weight -= A0 + A1;
            }
            return Sample(std::clamp<std::int64_t>((numerator + weight / 2) / weight, 0, std::int64_t(top)));
        } else {
            float v;
            const double f = tent.f;
            const double m = f - double(c), e = double(c) + f - double(n);
            // Away from both ends nothing is taken off (S - 0 - 0 over N - 0 - 0).
            if (renormalise && (m > 0 || e >= 0)) {
                const double L = tent.L;
                const std::int64_t A0 = m > 0 ? std::int64_t(m * (m - 1) / 2 + m * L) : 0;
                const std::int64_t A1 = e >= 0 ? std::int64_t(e * (e + 1) / 2 + (e + 1) * L) : 0;
                v = (S - float(A0 * std::int64_t(first)) - float(A1 * std::int64_t(last)))
                    / (tent.N - float(A0) - float(A1));
            } else {
                v = S / tent.N;
            }
            if (roundHalf)
                v += 0.5f;
            return Sample(std::clamp(double(v), 0.0, top));
        }
    }
};

struct Shared {
    std::atomic<int> goOn{1};
    std::atomic<int> counter{0};
    std::atomic<int> failed{0};
};

// Both passes over row tables; the one-block forms hand their rows in the
// same way.
// Pass 1 writes narrow blocks of columns down every row, so on a fresh
// target all workers fault on the same pages at once and queue on their
// page-table locks; the target's pages are made present first instead, each
// worker taking a run of whole rows.  Contents are left as they are.
template <typename Sample>
void populateRows(const std::vector<Sample*>& rows, int height, std::size_t rowBytes, int workers)
{
    if (std::size_t(height) * rowBytes < (std::size_t(1) << 22))
        return;
    constexpr int kRowsAPiece = 64;
    const int pieces = (height + kRowsAPiece - 1) / kRowsAPiece;
    gfx::runRowChunks(pieces, workers, 1, [&](int piece, int) {
        const int y0 = piece * kRowsAPiece, y1 = std::min(height, y0 + kRowsAPiece);
        std::uintptr_t lo = UINTPTR_MAX, hi = 0;
        for (int y : {y0, y1 - 1}) {
            const auto at = reinterpret_cast<std::uintptr_t>(rows[std::size_t(y)]);
            lo = std::min(lo, at);
            hi = std::max(hi, at + rowBytes);
        }
        // Only when the rows lie in one run of memory (not strips).
        if (hi - lo > std::size_t(y1 - y0) * rowBytes * 2)
            return true;
        platform::PopulatePages(reinterpret_cast<void*>(lo), hi - lo);
        return true;
    });
}

template <typename Sample, int C, bool Integer>
int tentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params, const Tent& tent, bool roundHalf)
{
    const int W = source.GetWidth(), H = source.GetHeight();
    if (W <= 0 || H <= 0 || target.GetWidth() != W || target.GetHeight() != H)
        return 0;
    std::vector<const Sample*> in(std::size_t(H), nullptr);
    std::vector<Sample*> out(std::size_t(H), nullptr);
    for (int y = 0; y < H; ++y) {
        in[std::size_t(y)] = reinterpret_cast<const Sample*>(source.GetRow(y));
        out[std::size_t(y)] = reinterpret_cast<Sample*>(target.GetRow(y));
        if (!in[std::size_t(y)] || !out[std::size_t(y)])
            return 0;
    }
    const LineFilter<Sample, C, Integer> filter{tent, params.normalizeEdges != 0, roundHalf};
    // Small images are not worth waking a team for.
    const int T = std::int64_t(W) * H * C > (1 << 16) ? gfx::teamSize() : 1;
    Shared shared;
    const double total = double(W) + double(H);
    // Every worker counts its lines; the calling thread alone reports them.
    auto count = [&](int worker) {
        const int done = shared.counter.fetch_add(1) + 1;
        if (worker != 0 || !params.progressCallback)
            return;
        const double fraction = double(done) / total;
        const int percent =
            int((fraction * (params.progressEnd - params.progressStart) + params.progressStart) * 100.0);
        if (!params.progressCallback(params.progressContext, std::uint32_t(std::max(0, percent)), 100))
            shared.goOn.store(0, std::memory_order_relaxed);
    };

    populateRows(out, H, std::size_t(W) * C * sizeof(Sample), T);
    // Pass 1: down the columns, source into target, a block of pixel
    // columns at a time, a worker's share of the width (at most 1024): each
    // step reads whole lines of four rows far apart, and narrower blocks
    // (a few a worker) read them in pieces the processor cannot see coming,
    // on all cores cost about two fifths more processor time.
    const int block = std::clamp(W / std::max(1, T), 32, 1024);
    const int blocks = (W + block - 1) / block;
    gfx::runRowChunks(blocks, T, 1, [&](int b, int worker) {
        thread_local std::vector<typename LineFilter<Sample, C, Integer>::Sum> state;
        const int x0 = b * block, x1 = std::min(W, x0 + block);
        try {
            filter.runColumns(in.data(), out.data(), H, x0 * C, x1 * C, state);
        } catch (...) {
            platform::traceException(QStringLiteral("tent blur: the columns %1 to %2").arg(x0).arg(x1));
            shared.failed.store(1);
            shared.goOn.store(0);
            return false;
        }
        for (int x = x0; x < x1 && shared.goOn.load(std::memory_order_relaxed); ++x)
            count(worker);
        return shared.goOn.load(std::memory_order_relaxed) != 0;
    });
    if (!shared.goOn.load())
        return 0;
    // Pass 2: along the rows of the target, in place.  A strip of rows is
    // turned into the columns of a small buffer and run down as in pass 1,
    // whose steps per column are those of one line along a row: the same
    // bytes, many lines a step.  The lanes of one position along the rows
    // are its channels, each over the strip's rows (lane ch * rows + k), so
    // that going across is the plain turn of the strip's samples, done in
    // blocks of 8 x 8.  Strips of 64 samples a position (96 for three
    // channels) fill whole vectors of the step, which takes 32 at a time.
    const int stripRows = C == 1 ? 64 : C == 3 ? 32 : 16;
    const int strips = (H + stripRows - 1) / stripRows;
    gfx::runRowChunks(strips, T, 1, [&](int strip, int worker) {
        thread_local std::vector<Sample> across, along;
        thread_local std::vector<const Sample*> acrossRows;
        thread_local std::vector<Sample*> alongRows;
        thread_local std::vector<typename LineFilter<Sample, C, Integer>::Sum> state;
        const int y0 = strip * stripRows, rows = std::min(stripRows, H - y0), lanes = rows * C;
        const int samples = W * C;
        try {
            across.resize(std::size_t(W) * lanes);
            along.resize(std::size_t(W) * lanes);
            acrossRows.resize(std::size_t(W));
            alongRows.resize(std::size_t(W));
        } catch (...) {
            platform::traceException(QStringLiteral("tent blur: a strip of %1 x %2 samples").arg(W).arg(lanes));
            shared.failed.store(1);
            shared.goOn.store(0);
            return false;
        }
        for (int x = 0; x < W; ++x) {
            acrossRows[std::size_t(x)] = across.data() + std::size_t(x) * lanes;
            alongRows[std::size_t(x)] = along.data() + std::size_t(x) * lanes;
        }
        // Sample q of the strip's row k goes to across[q * rows + k].
        const int blockRows = rows / 8 * 8, blockSamples = samples / 8 * 8;
        for (int k = 0; k < blockRows; k += 8)
            for (int q = 0; q < blockSamples; q += 8) {
                const Sample* from[8];
                Sample* to[8];
                for (int i = 0; i < 8; ++i) {
                    from[i] = out[std::size_t(y0 + k + i)] + q;
                    to[i] = across.data() + std::size_t(q + i) * rows + k;
                }
                transpose8x8(from, to);
            }
        for (int k = 0; k < rows; ++k) {
            const Sample* row = out[std::size_t(y0 + k)];
            for (int q = k < blockRows ? blockSamples : 0; q < samples; ++q)
                across[std::size_t(q) * rows + k] = row[q];
        }
        try {
            filter.runColumns(acrossRows.data(), alongRows.data(), W, 0, lanes, state);
        } catch (...) {
            platform::traceException(QStringLiteral("tent blur: the rows of a strip"));
            shared.failed.store(1);
            shared.goOn.store(0);
            return false;
        }
        for (int k = 0; k < blockRows; k += 8)
            for (int q = 0; q < blockSamples; q += 8) {
                const Sample* from[8];
                Sample* to[8];
                for (int i = 0; i < 8; ++i) {
                    from[i] = along.data() + std::size_t(q + i) * rows + k;
                    to[i] = out[std::size_t(y0 + k + i)] + q;
                }
                transpose8x8(from, to);
            }
        for (int k = 0; k < rows; ++k) {
            Sample* row = out[std::size_t(y0 + k)];
            for (int q = k < blockRows ? blockSamples : 0; q < samples; ++q)
                row[q] = along[std::size_t(q) * rows + k];
            count(worker);
        }
        return shared.goOn.load(std::memory_order_relaxed) != 0;
    });
    return shared.goOn.load() && !shared.failed.load() ? 1 : 0;
}

bool floatTent(float radius, Tent* tent)
{
    const FloatTent t = FloatTentFor(radius);
    *tent = Tent{false, t.f, double(t.f) + double(t.L), t.L, t.N, 0};
    return t.f >= 0;
}

bool integerTent(float radius, Tent* tent)
{
    const IntegerTent t = IntegerTentFor(radius);
    *tent = Tent{true, t.d - 1, double(t.d), 1.0f, float(t.N), t.N};
    return t.d >= 1;
}

template <bool Integer>
int oneBlock(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    Tent tent;
    if (!(Integer ? integerTent(params.radius, &tent) : floatTent(params.radius, &tent))
        || target.GetBitCount() != source.GetBitCount())
        return 0;
    switch (source.GetBitCount()) {
    case 8: return tentBlur<std::uint8_t, 1, Integer>(target, source, params, tent, false);
    case 16: return tentBlur<std::uint16_t, 1, Integer>(target, source, params, tent, false);
    case 24: return tentBlur<std::uint8_t, 3, Integer>(target, source, params, tent, !Integer);
    default: return 0;
    }
}

template <bool Integer>
int rowTables(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    Tent tent;
    if (!(Integer ? integerTent(params.radius, &tent) : floatTent(params.radius, &tent))
        || source.GetBitCount() != 24 || target.GetBitCount() != 24)
        return 0;
    return tentBlur<std::uint8_t, 3, Integer>(target, source, params, tent, false);
}

// Colour times alpha, rounded, into `to`; and back, rounded and held to
// the top, a clear pixel becoming clear black.
template <typename Sample>
bool tentBlurPremultiply(CDIB& to, const CDIB& from)
{
    constexpr std::uint32_t top = sizeof(Sample) == 1 ? 255 : 65535;
    const int W = from.GetWidth(), H = from.GetHeight();
    for (int y = 0; y < H; ++y) {
        const auto* s = reinterpret_cast<const Sample*>(from.GetRow(y));
        auto* o = reinterpret_cast<Sample*>(to.GetRow(y));
        if (!s || !o)
            return false;
        for (int x = 0; x < W; ++x, s += 4, o += 4) {
            const std::uint32_t a = s[3];
            for (int c = 0; c < 3; ++c)
                o[c] = Sample((std::uint32_t(s[c]) * a + top / 2) / top);
            o[3] = s[3];
        }
    }
    return true;
}

template <typename Sample>
void tentBlurUnpremultiply(CDIB& image)
{
    constexpr std::uint32_t top = sizeof(Sample) == 1 ? 255 : 65535;
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* p = reinterpret_cast<Sample*>(image.GetRow(y));
        for (int x = 0; x < image.GetWidth(); ++x, p += 4) {
            const std::uint32_t a = p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = a == 0 ? 0 : Sample(std::min<std::uint64_t>(top, (std::uint64_t(p[c]) * top + a / 2) / a));
        }
    }
}

template <typename Sample>
int alphaTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    Tent tent;
    const bool integer = params.alternateKernel != 0;
    if (!(integer ? integerTent(params.radius, &tent) : floatTent(params.radius, &tent)))
        return 0;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    CDIBRef premultiplied =
        factory ? factory->GetDIB(source.GetWidth(), source.GetHeight(), source.GetBitCount()) : CDIBRef();
    if (premultiplied.IsEmpty() || !tentBlurPremultiply<Sample>(*premultiplied, source))
        return 0;
    const int done = integer ? tentBlur<Sample, 4, true>(target, *premultiplied, params, tent, false)
                             : tentBlur<Sample, 4, false>(target, *premultiplied, params, tent, true);
    if (done)
        tentBlurUnpremultiply<Sample>(target);
    return done;
}

} // namespace

int AlphaTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    if (target.GetBitCount() != source.GetBitCount() || target.GetWidth() != source.GetWidth()
        || target.GetHeight() != source.GetHeight())
        return 0;
    switch (source.GetBitCount()) {
    case 32: return alphaTentBlur<std::uint8_t>(target, source, params);
    case 64: return alphaTentBlur<std::uint16_t>(target, source, params);
    default: return 0;
    }
}

int FloatTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    return oneBlock<false>(target, source, params);
}

int FloatTentBlurRows(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    return rowTables<false>(target, source, params);
}

int IntegerTentBlur(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    return oneBlock<true>(target, source, params);
}

int IntegerTentBlurRows(CDIB& target, const CDIB& source, const CGaussianBlurParams& params)
{
    return rowTables<true>(target, source, params);
}

} // namespace pimage
