#include "develop/filters/LocalMinMax.h"
#include "develop/filters/WholeQuotient.h"

#include "develop/tables/CLCELightCurve.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include "platform/IniProfile.h"
#include "platform/NumberText.h"
#include "platform/Trace.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <mutex>
#include <omp.h>
#include <optional>
#include <thread>

namespace develop {

using pimage::CDIBRef;

namespace {

constexpr qint64 kLocalMinMaxMaxTuningFileBytes = 1 << 20;
constexpr int kMaxRadii = 32;
constexpr int kMaxRadius = 1 << 16;

std::optional<std::int64_t> iniInteger(const platform::IniProfile& ini, const char* section, const char* key)
{
    const auto text = ini.value(QLatin1String(section), QLatin1String(key));
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    if (!platform::parseNumber(QStringView(*text).trimmed(), &value)) {
        platform::traceWarning(QStringLiteral("local levels tuning: %1 is not a number, the default stays").arg(key));
        return std::nullopt;
    }
    return value;
}

// The thread count of a chain running beside another (see ChainRecord): its
// share while the other runs, the whole team once the other has ended.
struct ChainTeam {
    int team = 0;
    int share = 0;
    const std::atomic<bool>* otherEnded = nullptr;
    int threads() const { return otherEnded->load() ? team : share; }
};
// The team of the chain the calling thread runs, if any.
thread_local const ChainTeam* tChainTeam = nullptr;

// Rows of a pass in parallel; only the first worker reports, and a stop it
// is told about makes every worker skip its remaining rows.  A chain's
// rows go in slices, each started on the chain's current thread count: a
// chain takes the threads of one that has ended within a slice instead of
// at its next pass (passes cost unlike amounts, so the other chain may end
// early in one).
template <typename RowFn>
bool parallelPassRows(int height, LevelPassProgress progress, void* context, RowFn&& fn)
{
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    // Thread 0 may get no rows of a dynamic schedule: the worker that ends
    // the first row reports for the whole loop.
    std::atomic<int> reporter{-1};
    const bool parallel = height >= 200;
    constexpr int kSlices = 8;
    const int slice = tChainTeam ? std::max(200, (height + kSlices - 1) / kSlices) : std::max(height, 1);
    for (int first = 0, last = 0; first < height; first = last) {
        // Once the other chain has ended the rest goes in one loop.
        const bool alone = !tChainTeam || tChainTeam->otherEnded->load();
        if (tChainTeam)
            omp_set_num_threads(tChainTeam->threads());
        last = alone ? height : std::min(height, first + slice);
        gfx::followUsableProcessors();
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
        for (int y = first; y < last; ++y) {
            if (stop.load(std::memory_order_relaxed))
                continue;
            fn(y);
            const int n = done.fetch_add(1, std::memory_order_relaxed) + 1;
            int expected = -1;
            const int me = omp_get_thread_num();
            if (progress && (reporter.compare_exchange_strong(expected, me) || expected == me)
                && !progress(context, n, height))
                stop.store(true, std::memory_order_relaxed);
        }
    }
    return !stop.load();
}

// Means of full box windows of 2 * half + 1 samples from their sums
// (hi - lo, or hi alone when lo is null), rounded as (sum + half + 1) / n
// and held at 255.  The sums are below 2^31 (below 2^21 for windows under
// 8192 samples): whole quotients through the reciprocal, across the run.
template <typename Quotient>
inline void boxMeansOf(const int* hi, const int* lo, int count, int add, Quotient quotient, std::uint8_t* out)
{
    if (lo)
        for (int i = 0; i < count; ++i)
            out[i] = std::uint8_t(std::min(quotient(hi[i] - lo[i] + add), 255));
    else
        for (int i = 0; i < count; ++i)
            out[i] = std::uint8_t(std::min(quotient(hi[i] + add), 255));
}

__attribute__((target_clones("avx2", "default"))) void fullBoxMeans(const int* hi, const int* lo, int count, int half,
                                                                    std::uint8_t* out)
{
    const int add = half + 1;
    if (256.0 * (2.0 * half + 1.0) < kWholeQuotientSmallSums) {
        const float small = 1.0f / (2.0f * float(half) + 1.0f);
        boxMeansOf(hi, lo, count, add, [small](int sum) { return WholeQuotientSmall(sum, small); }, out);
    } else {
        const double inverse = 1.0 / (2.0 * half + 1.0);
        boxMeansOf(hi, lo, count, add, [inverse](int sum) { return WholeQuotient(sum, inverse); }, out);
    }
}

// The means of full windows from sums (as fullBoxMeans), the sums then
// slid one row on: the one pass over them the column box makes for most
// of its rows, in vector loops (the caller is built for the baseline).
__attribute__((target_clones("avx2", "default"))) void fullBoxMeansAndSlide(int* sums, int count, int half,
                                                                            std::uint8_t* out,
                                                                            const std::uint8_t* add,
                                                                            const std::uint8_t* drop)
{
    const int plus = half + 1;
    if (256.0 * (2.0 * half + 1.0) < kWholeQuotientSmallSums) {
        const float small = 1.0f / (2.0f * float(half) + 1.0f);
        for (int i = 0; i < count; ++i) {
            out[i] = std::uint8_t(std::min(WholeQuotientSmall(sums[i] + plus, small), 255));
            sums[i] += int(add[i]) - int(drop[i]);
        }
    } else {
        const double inverse = 1.0 / (2.0 * half + 1.0);
        for (int i = 0; i < count; ++i) {
            out[i] = std::uint8_t(std::min(WholeQuotient(sums[i] + plus, inverse), 255));
            sums[i] += int(add[i]) - int(drop[i]);
        }
    }
}

// Means of windows cut short by the picture's edge, all of one sample
// count, as whole quotients (as above).
__attribute__((target_clones("avx2", "default"))) void partBoxMeans(const int* sums, int count, int n,
                                                                    std::uint8_t* out)
{
    if (256.0 * count < kWholeQuotientSmallSums) {
        const float small = 1.0f / float(count);
        for (int i = 0; i < n; ++i)
            out[i] = std::uint8_t(WholeQuotientSmall(sums[i], small));
        return;
    }
    const double inverse = 1.0 / double(count);
    for (int i = 0; i < n; ++i)
        out[i] = std::uint8_t(WholeQuotient(sums[i], inverse));
}

// Means of windows cut by one end of the row, each of its own count, as
// whole quotients (as boxAverageRow's edges): the sums are end[0] -
// start[i] (start[i] alone without an end; sign 0 then), the reciprocals
// of the counts reciprocals[i * step].
__attribute__((target_clones("avx2", "default"))) void edgeMeans(const int* start, const int* end, int sign,
                                                                 const double* reciprocals, int step, int n,
                                                                 std::uint8_t* out)
{
    if (sign == 0)
        for (int i = 0; i < n; ++i)
            out[i] = std::uint8_t(WholeQuotient(start[i], reciprocals[i]));
    else
        for (int i = 0; i < n; ++i)
            out[i] = std::uint8_t(WholeQuotient(end[0] - start[i], reciprocals[i * step]));
}

bool localMinMaxHasAvx2();

#if defined(__x86_64__)
// prefix[x + 1] = prefix[x] + in[x] (prefix[0] set), eight at a time: the
// sums within each half of the vector, the lower half's total added to the
// upper one, then the running total.  Two rows at a time: each row's
// running total waits on its last step, and the other row's step fills
// the wait.  Returns where it stopped.
__attribute__((target("avx2"), always_inline)) inline __m256i prefixStep(const std::uint8_t* in, __m256i carry)
{
    __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i lowTotal = _mm256_shuffle_epi32(v, 0xFF);
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
    return _mm256_add_epi32(v, carry);
}

__attribute__((target("avx2"))) int prefixSumsAvx2(const std::uint8_t* in0, const std::uint8_t* in1, int* prefix0,
                                                   int* prefix1, int width)
{
    __m256i carry0 = _mm256_set1_epi32(prefix0[0]), carry1 = _mm256_set1_epi32(prefix1 ? prefix1[0] : 0);
    const __m256i last = _mm256_set1_epi32(7);
    int x = 0;
    if (prefix1)
        for (; x + 8 <= width; x += 8) {
            const __m256i v0 = prefixStep(in0 + x, carry0), v1 = prefixStep(in1 + x, carry1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix0 + x + 1), v0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix1 + x + 1), v1);
            carry0 = _mm256_permutevar8x32_epi32(v0, last);
            carry1 = _mm256_permutevar8x32_epi32(v1, last);
        }
    else
        for (; x + 8 <= width; x += 8) {
            const __m256i v0 = prefixStep(in0 + x, carry0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix0 + x + 1), v0);
            carry0 = _mm256_permutevar8x32_epi32(v0, last);
        }
    return x;
}
#endif

// Prefix sums of one or two rows (in1 null for one) into prefix0 and
// prefix1, width + 1 entries each.
void localMinMaxPrefixSums(const std::uint8_t* in0, const std::uint8_t* in1, int* prefix0, int* prefix1, int width)
{
    prefix0[0] = 0;
    if (in1)
        prefix1[0] = 0;
    int x0 = 0;
#if defined(__x86_64__)
    if (localMinMaxHasAvx2())
        x0 = prefixSumsAvx2(in0, in1, prefix0, in1 ? prefix1 : nullptr, width);
#endif
    for (int x = x0; x < width; ++x)
        prefix0[x + 1] = prefix0[x] + in0[x];
    if (in1)
        for (int x = x0; x < width; ++x)
            prefix1[x + 1] = prefix1[x] + in1[x];
}

// The box average of a row from its prefix sums: full windows through
// fullBoxMeans, the shorter ones at the edges as whole quotients through
// the reciprocals of their counts (reciprocals[k] = 1.0 / k).
void boxAverageRow(const int* prefix, std::uint8_t* out, int width, int half, const double* reciprocals)
{
    const int full = 2 * half + 1;
    auto edge = [&](int x) {
        const int lo = std::max(x - half, 0), hi = std::min(x + half + 1, width);
        const int sum = prefix[hi] - prefix[lo], count = hi - lo;
        out[x] = std::uint8_t(count == full ? std::min((sum + half + 1) / full, 255)
                                            : WholeQuotient(sum, reciprocals[count]));
    };
    // Windows lie inside the row from x = half to width - half - 1.  Those
    // cut by one end only (most of the cut ones when the window is wide)
    // go through edgeMeans.
    const int inner0 = std::min(half, width), inner1 = std::max(inner0, width - half);
    const int leftCut = std::clamp(width - half - 1, 0, inner0);
    edgeMeans(prefix + half + 1, nullptr, 0, reciprocals + half + 1, 1, leftCut, out);
    for (int x = leftCut; x < inner0; ++x)
        edge(x);
    if (inner1 > inner0)
        fullBoxMeans(prefix + inner0 + half + 1, prefix + inner0 - half, inner1 - inner0, half, out + inner0);
    const int rightCut = std::max(inner1, half);
    for (int x = inner1; x < std::min(rightCut, width); ++x)
        edge(x);
    if (rightCut < width)
        edgeMeans(prefix + rightCut - half, prefix + width, 1, reciprocals + width + half - rightCut, -1,
                  width - rightCut, out + rightCut);
}

// The planes a pass works in, kept from one pass of a chain to the next so
// that each pass does not fault in fresh pages.
struct PassScratch {
    LevelPlane across, box;
};

void fit(LevelPlane& plane, int width, int height)
{
    plane.width = width;
    plane.height = height;
    plane.pixels.resize(std::size_t(width) * std::size_t(height));
}

// The box average of a plane into scratch.box (every pixel written).
const LevelPlane& boxImage(const LevelPlane& in, int half, PassScratch& scratch)
{
    LevelPlane& across = scratch.across;
    fit(across, in.width, in.height);
    // Windows cut by the row's ends hold at most width samples.
    std::vector<double> reciprocals(std::size_t(std::clamp(std::min(2 * half + 1, in.width), 1, 1 << 20)) + 1, 0.0);
    for (std::size_t k = 1; k < reciprocals.size(); ++k)
        reciprocals[k] = 1.0 / double(k);
    // Rows two at a time (see prefixSumsAvx2).
    parallelPassRows((in.height + 1) / 2, nullptr, nullptr, [&](int pair) {
        thread_local std::vector<int> prefix;
        const std::size_t stride = std::size_t(in.width) + 1;
        prefix.resize(2 * stride);
        const int y = 2 * pair;
        const bool two = y + 1 < in.height;
        const std::size_t row = std::size_t(y) * std::size_t(in.width);
        const std::uint8_t* first = in.pixels.data() + row;
        localMinMaxPrefixSums(first, two ? first + in.width : nullptr, prefix.data(), prefix.data() + stride, in.width);
        boxAverageRow(prefix.data(), across.pixels.data() + row, in.width, half, reciprocals.data());
        if (two)
            boxAverageRow(prefix.data() + stride, across.pixels.data() + row + std::size_t(in.width), in.width, half,
                          reciprocals.data());
    });
    LevelPlane& box = scratch.box;
    fit(box, in.width, in.height);
    // Down the columns as boxAverageRow runs along a row, but a block of
    // columns at a time and row by row: a column walked alone touches a new
    // cache line at every pixel.  The window's count depends only on the
    // row, so every column of a block shares it.
    const int w = in.width, h = in.height;
    // Wider blocks read longer runs of each row (fewer streams for the
    // prefetcher to follow), as long as every thread still gets two: the
    // width over twice the threads, rounded up to whole cache lines (rounded
    // down, three threads got seven blocks, one of them three).
    constexpr int kWidest = 1024;
    const int halves = 2 * gfx::teamSize();
    const int block = std::clamp(((w + halves - 1) / halves + 63) & ~63, 256, kWidest);
    const int blocks = (w + block - 1) / block;
    const int full = 2 * half + 1;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static) if (blocks > 1)
    for (int b = 0; b < blocks; ++b) {
        const int x0 = b * block, n = std::min(block, w - x0);
        int sums[kWidest] = {};
        auto rowAt = [&](const LevelPlane& p, int y) { return p.pixels.data() + std::size_t(y) * std::size_t(w) + x0; };
        int count = 0;
        for (int y = 0; y <= std::min(half, h - 1); ++y, ++count) {
            const std::uint8_t* r = rowAt(across, y);
            for (int i = 0; i < n; ++i)
                sums[i] += r[i];
        }
        for (int y = 0; y < h; ++y) {
            std::uint8_t* o = box.pixels.data() + std::size_t(y) * std::size_t(w) + x0;
            const int add = y + half + 1, drop = y - half;
            // The rows a few steps on are far apart in memory (and the
            // dropped one long out of the core's cache): fetch them early.
            constexpr int kAhead = 4;
            for (const int ahead : {add + kAhead, drop + kAhead})
                if (ahead >= 0 && ahead < h)
                    for (int i = 0; i < n; i += 64)
                        __builtin_prefetch(rowAt(across, ahead) + i);
            if (count == full && add < h && drop >= 0) {
                fullBoxMeansAndSlide(sums, n, half, o, rowAt(across, add), rowAt(across, drop));
                continue;
            }
            if (count == full)
                fullBoxMeans(sums, nullptr, n, half, o);
            else
                partBoxMeans(sums, count, n, o);
            if (add < h && drop >= 0) {
                const std::uint8_t* in = rowAt(across, add);
                const std::uint8_t* out = rowAt(across, drop);
                for (int i = 0; i < n; ++i)
                    sums[i] += int(in[i]) - int(out[i]);
                continue;
            }
            if (add < h) {
                const std::uint8_t* r = rowAt(across, add);
                for (int i = 0; i < n; ++i)
                    sums[i] += r[i];
                ++count;
            }
            if (drop >= 0) {
                const std::uint8_t* r = rowAt(across, drop);
                for (int i = 0; i < n; ++i)
                    sums[i] -= r[i];
                --count;
            }
        }
    }
    return box;
}

// Inverse power weights of exponent 6 as scale / (divisor + k)^6, used
// where they give the table's every entry.
struct RationalWeights {
    float divisor = 0;
    float scale = 0;
};

// Weighted averages of a run of columns whose samples all lie inside the
// picture, a block of pixels per (row, offset) so that the loads, the
// weight lookups and the sums go across x.  The caller makes sure every
// total stays below 8,000,000, so the sums fit in 31 bits; weights is the
// table's middle entry, each weight at most 4096.
void weightedAverageRunPlain(const std::uint8_t* const* rows, std::size_t rowCount, const int* offsets,
                             std::size_t offsetCount, const std::uint8_t* src, std::uint8_t* dst, int x0, int x1,
                             const std::uint32_t* weights, std::uint32_t centre)
{
    constexpr int kBlock = 128;
    std::uint32_t total[kBlock], sum[kBlock];
    for (int x = x0; x < x1; x += kBlock) {
        const int n = std::min(kBlock, x1 - x);
        const std::uint8_t* u = src + x;
        for (int i = 0; i < n; ++i) {
            total[i] = centre;
            sum[i] = std::uint32_t(u[i]) * centre;
        }
        for (std::size_t r = 0; r < rowCount; ++r)
            for (std::size_t o = 0; o < offsetCount; ++o) {
                const std::uint8_t* b = rows[r] + x + offsets[o];
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t wt = weights[int(b[i]) - int(u[i])];
                    total[i] += wt;
                    sum[i] += std::uint32_t(b[i]) * wt;
                }
            }
        for (int i = 0; i < n; ++i)
            dst[x + i] = std::uint8_t((sum[i] + total[i] / 2) / total[i]);
    }
}

#if defined(__x86_64__)
// The same eight pixels at a time: the weights gathered, each product made
// by a 16-bit multiply-add (pixel and weight both fit 16 bits, the upper
// halves are zero), the rounding division in doubles, which truncates to
// the integer quotient as the totals and sums are below 2^31.  With
// totals below 2^16 (smallTotals) the division goes in floats: numerator
// and total are exact there, the quotient is at most 255.5, and a quotient
// that is not whole lies at least 1 / total > 2^-16 from the integers
// beside it, beyond half a float step at 256 (2^-17), so truncating the
// correctly rounded float quotient gives the integer one.  Returns where it
// stopped; the rest (under eight columns) is the caller's.
__attribute__((target("avx2"))) int weightedAverageRunAvx2(const std::uint8_t* const* rows, std::size_t rowCount,
                                                           const int* offsets, std::size_t offsetCount,
                                                           const std::uint8_t* src, std::uint8_t* dst, int x0,
                                                           int x1, const std::uint32_t* weights,
                                                           std::uint32_t centre, bool smallTotals,
                                                           const std::uint32_t* pairs)
{
    // With weights even in the difference, two samples share one lookup in
    // the table of weight pairs (w(|d1|) low, w(|d2|) high half, entry
    // |d1| * 256 + |d2|), and one multiply-add sums both products.
    thread_local std::vector<const std::uint8_t*> samples;
    samples.clear();
    for (std::size_t r = 0; r < rowCount; ++r)
        for (std::size_t o = 0; o < offsetCount; ++o)
            samples.push_back(rows[r] + offsets[o]);
    const std::size_t paired = pairs ? samples.size() / 2 * 2 : 0;
    const int* pairTable = reinterpret_cast<const int*>(pairs);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i c = _mm256_set1_epi32(int(centre));
    const int* table = reinterpret_cast<const int*>(weights);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i u = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x)));
        __m256i total = c, sum = _mm256_mullo_epi32(u, c);
        for (std::size_t k = 0; k < paired; k += 2) {
            const __m256i b1 =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples[k] + x)));
            const __m256i b2 =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples[k + 1] + x)));
            const __m256i at = _mm256_or_si256(_mm256_slli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(b1, u)), 8),
                                               _mm256_abs_epi32(_mm256_sub_epi32(b2, u)));
            const __m256i wt = _mm256_i32gather_epi32(pairTable, at, 4);
            total = _mm256_add_epi32(total, _mm256_madd_epi16(wt, ones));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_or_si256(b1, _mm256_slli_epi32(b2, 16)), wt));
        }
        for (std::size_t k = paired; k < samples.size(); ++k) {
            const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples[k] + x)));
            const __m256i wt = _mm256_i32gather_epi32(table, _mm256_sub_epi32(b, u), 4);
            total = _mm256_add_epi32(total, wt);
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(b, wt));
        }
        const __m256i num = _mm256_add_epi32(sum, _mm256_srli_epi32(total, 1));
        if (smallTotals) {
            const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(total)));
            const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
            continue;
        }
        const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(num)),
                                                             _mm256_cvtepi32_pd(_mm256_castsi256_si128(total))));
        const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(num, 1)),
                                                             _mm256_cvtepi32_pd(_mm256_extracti128_si256(total, 1))));
        const __m128i words = _mm_packus_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
    }
    return x;
}

#define VELMORA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

VELMORA_AVX2_INLINE __m256i eightBytes(const std::uint8_t* at)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}

// Eight table entries by plain loads: gathers are slow on some cores, and
// mixing the two roads keeps both the gather unit and the load ports busy.
VELMORA_AVX2_INLINE __m256i loadEight(const int* table, __m256i index)
{
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
}

// Two samples through the table of weight pairs, as above, the entries
// gathered or loaded one by one.
template <bool gathered>
VELMORA_AVX2_INLINE void addSamplePair(const std::uint8_t* a, const std::uint8_t* b, __m256i u, const int* pairTable,
                                       __m256i& total, __m256i& sum)
{
    const __m256i b1 = eightBytes(a), b2 = eightBytes(b);
    const __m256i at = _mm256_or_si256(_mm256_slli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(b1, u)), 8),
                                       _mm256_abs_epi32(_mm256_sub_epi32(b2, u)));
    const __m256i wt = gathered ? _mm256_i32gather_epi32(pairTable, at, 4) : loadEight(pairTable, at);
    total = _mm256_add_epi32(total, _mm256_madd_epi16(wt, _mm256_set1_epi16(1)));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_or_si256(b1, _mm256_slli_epi32(b2, 16)), wt));
}

// Eight pixels from x on over the nine samples p: total and sum as the
// general loop makes them, then the rounded quotients.
VELMORA_AVX2_INLINE __m256i nineSampleQuotients(const std::uint8_t* const* p, const std::uint8_t* src, int x,
                                                const int* table, const int* pairTable, __m256i c, bool smallTotals)
{
    const __m256i u = eightBytes(src + x);
    __m256i total = c, sum = _mm256_mullo_epi32(u, c);
    addSamplePair<true>(p[0] + x, p[1] + x, u, pairTable, total, sum);
    addSamplePair<false>(p[2] + x, p[3] + x, u, pairTable, total, sum);
    addSamplePair<true>(p[4] + x, p[5] + x, u, pairTable, total, sum);
    addSamplePair<false>(p[6] + x, p[7] + x, u, pairTable, total, sum);
    const __m256i b = eightBytes(p[8] + x);
    const __m256i wt = _mm256_i32gather_epi32(table, _mm256_sub_epi32(b, u), 4);
    total = _mm256_add_epi32(total, wt);
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(b, wt));
    const __m256i num = _mm256_add_epi32(sum, _mm256_srli_epi32(total, 1));
    if (smallTotals)
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(total)));
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(num)),
                                                         _mm256_cvtepi32_pd(_mm256_castsi256_si128(total))));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(num, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(total, 1))));
    return _mm256_set_m128i(hi, lo);
}

// The usual grid of three rows by three offsets, with weights even in the
// difference: the same sums as above, the nine sample pointers held in
// registers and the loop unrolled (the general loop reloads its pointers
// and keeps its sums in memory), sixteen pixels a round so that the gathers
// of two groups overlap.
__attribute__((target("avx2"))) int weightedAverageRun9Avx2(const std::uint8_t* const* rows, const int* offsets,
                                                            const std::uint8_t* src, std::uint8_t* dst, int x0,
                                                            int x1, const std::uint32_t* weights,
                                                            std::uint32_t centre, bool smallTotals,
                                                            const std::uint32_t* pairs)
{
    const std::uint8_t* p[9];
    for (int r = 0; r < 3; ++r)
        for (int o = 0; o < 3; ++o)
            p[3 * r + o] = rows[r] + offsets[o];
    const int* pairTable = reinterpret_cast<const int*>(pairs);
    const int* table = reinterpret_cast<const int*>(weights);
    const __m256i c = _mm256_set1_epi32(int(centre));
    int x = x0;
    for (; x + 16 <= x1; x += 16) {
        const __m256i q0 = nineSampleQuotients(p, src, x, table, pairTable, c, smallTotals);
        const __m256i q1 = nineSampleQuotients(p, src, x + 8, table, pairTable, c, smallTotals);
        // The pack works within 128-bit halves (q0 low, q1 low, q0 high,
        // q1 high); the permute puts the pixels back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    for (; x + 8 <= x1; x += 8) {
        const __m256i q = nineSampleQuotients(p, src, x, table, pairTable, c, smallTotals);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
    }
    return x;
}
#undef VELMORA_AVX2_INLINE

#define VELMORA_FMA_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// The inverse power weight scale / (divisor + k)^6 of differences k, cut to
// whole numbers: the same float steps wherever it is used, so that a check
// of every difference against the table holds for every pixel.
VELMORA_FMA_INLINE __m256 rationalWeights(__m256 k, __m256 divisor, __m256 scale)
{
    const __m256 s = _mm256_add_ps(k, divisor);
    const __m256 s2 = _mm256_mul_ps(s, s);
    const __m256 s6 = _mm256_mul_ps(_mm256_mul_ps(s2, s2), s2);
    return _mm256_round_ps(_mm256_div_ps(scale, s6), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

VELMORA_FMA_INLINE __m256 eightFloats(const std::uint8_t* at)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}

// Eight pixels over the nine samples p with the weights computed instead of
// looked up.  Every value is a whole number below 2^24 (weights at most
// 4096, totals below 2^16, so sums below 2^24), so the float sums are the
// integer ones, and the quotient truncates as in weightedAverageRunAvx2.
VELMORA_FMA_INLINE __m256i nineRationalQuotients(const float* const* p, const std::uint8_t* src, int x,
                                                 __m256 divisor, __m256 scale, __m256 c)
{
    const __m256 u = eightFloats(src + x);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 total = c, sum = _mm256_mul_ps(u, c);
    for (int i = 0; i < 9; ++i) {
        const __m256 b = _mm256_loadu_ps(p[i] + x);
        const __m256 wt = rationalWeights(_mm256_and_ps(_mm256_sub_ps(b, u), magnitude), divisor, scale);
        total = _mm256_add_ps(total, wt);
        sum = _mm256_fmadd_ps(wt, b, sum);
    }
    const __m256 num = _mm256_add_ps(sum, _mm256_round_ps(_mm256_mul_ps(total, _mm256_set1_ps(0.5f)),
                                                          _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    return _mm256_cvttps_epi32(_mm256_div_ps(num, total));
}

// The usual grid of three rows by three offsets with inverse power weights
// of exponent 6 that rationalWeightsMatch has found equal to the table, the
// sampled rows as floats (each sample is converted once a row instead of
// once for each of its three offsets).  Returns where it stopped.
__attribute__((target("avx2,fma"))) int weightedAverageRun9Rational(const float* const* rows, const int* offsets,
                                                                    const std::uint8_t* src, std::uint8_t* dst,
                                                                    int x0, int x1, float divisor, float scale,
                                                                    std::uint32_t centre)
{
    const float* p[9];
    for (int r = 0; r < 3; ++r)
        for (int o = 0; o < 3; ++o)
            p[3 * r + o] = rows[r] + offsets[o];
    const __m256 d = _mm256_set1_ps(divisor), s = _mm256_set1_ps(scale), c = _mm256_set1_ps(float(centre));
    // Eight pixels a round: two rounds interleaved hold more values than
    // there are registers.
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i q = nineRationalQuotients(p, src, x, d, s, c);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
    }
    return x;
}

// A row of bytes as floats, its first and last values repeated left and
// right places beyond its ends.
__attribute__((target("avx2"))) void paddedFloatRow(const std::uint8_t* row, int width, int left, int right,
                                                    float* out)
{
    std::fill(out, out + left, float(row[0]));
    float* mid = out + left;
    int x = 0;
    for (; x + 8 <= width; x += 8)
        _mm256_storeu_ps(mid + x, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)))));
    for (; x < width; ++x)
        mid[x] = float(row[x]);
    std::fill(mid + width, mid + width + right, float(row[width - 1]));
}

// Whether rationalWeights gives table[k] for every difference k from 0 to
// 255.
__attribute__((target("avx2,fma"))) bool rationalWeightsMatch(const std::uint32_t* table, float divisor, float scale)
{
    for (int k = 0; k < 256; k += 8) {
        alignas(32) float w[8];
        const __m256 ks = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        _mm256_store_ps(w, rationalWeights(ks, _mm256_set1_ps(divisor), _mm256_set1_ps(scale)));
        for (int i = 0; i < 8; ++i)
            if (w[i] != float(table[k + i]))
                return false;
    }
    return true;
}
#undef VELMORA_FMA_INLINE
#endif

bool localMinMaxHasAvx2()
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

bool hasAvx2Fma()
{
#if defined(__x86_64__)
    static const bool fma = localMinMaxHasAvx2() && __builtin_cpu_supports("fma");
    return fma;
#else
    return false;
#endif
}

void weightedAverageRun(const std::uint8_t* const* rows, std::size_t rowCount, const int* offsets,
                        std::size_t offsetCount, const std::uint8_t* src, std::uint8_t* dst, int x0, int x1,
                        const std::uint32_t* weights, std::uint32_t centre, bool smallTotals,
                        const std::uint32_t* pairs)
{
#if defined(__x86_64__)
    if (localMinMaxHasAvx2() && pairs && rowCount == 3 && offsetCount == 3)
        x0 = weightedAverageRun9Avx2(rows, offsets, src, dst, x0, x1, weights, centre, smallTotals, pairs);
    else if (localMinMaxHasAvx2())
        x0 = weightedAverageRunAvx2(rows, rowCount, offsets, offsetCount, src, dst, x0, x1, weights, centre,
                                    smallTotals, pairs);
#else
    (void)smallTotals;
    (void)pairs;
#endif
    weightedAverageRunPlain(rows, rowCount, offsets, offsetCount, src, dst, x0, x1, weights, centre);
}

inline int localMinMaxMed3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

struct ChainRecord {
    std::atomic<bool>* cancel = nullptr;
    int passesDone = 0;
    int passesTotal = 1;
    // The calling thread's chain reports to the caller...
    pimage::FilterProgressCallback callback = nullptr;
    void* context = nullptr;
    double start = 0, end = 1;
    // ...a worker's only publishes its share and wakes the monitor.
    std::atomic<double>* fraction = nullptr;
    std::condition_variable* wake = nullptr;
    std::mutex* lock = nullptr;
    int woken = -1;
    // Chains on their own threads split the caller's thread count: each
    // runs its passes on its share while the other still runs, on all of
    // them once the other has ended (team 0: the calling thread's own
    // count).
    ChainTeam threads;
};

bool chainProgress(void* record, int done, int total)
{
    auto* r = static_cast<ChainRecord*>(record);
    if (r->cancel->load())
        return false;
    const double share = (double(done) / double(std::max(total, 1)) + r->passesDone) / r->passesTotal;
    if (r->fraction) {
        r->fraction->store(share);
        // The monitor reports whole percents: waking it for every row only
        // costs the workers a system call each.
        const int percent = int(share * 100.0);
        if (percent != r->woken) {
            r->woken = percent;
            {
                std::lock_guard<std::mutex> hold(*r->lock);
            }
            r->wake->notify_one();
        }
        return true;
    }
    if (!r->callback)
        return true;
    const float value = std::round((float(share) * float(r->end - r->start) + float(r->start)) * 100.0f);
    if (r->callback(r->context, std::uint32_t(std::max(0.0f, value)), 100) == 0) {
        r->cancel->store(true);
        return false;
    }
    return true;
}

// A pass writes its output row y at out[y]: the rows of a plane, or of the
// level image itself for a chain's last pass (saving a copy of it).
using OutputRows = std::vector<std::uint8_t*>;

OutputRows localMinMaxRowsOf(LevelPlane& plane)
{
    OutputRows rows(std::size_t(std::max(plane.height, 0)));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = plane.pixels.data() + y * std::size_t(plane.width);
    return rows;
}

OutputRows localMinMaxRowsOf(const CDIBRef& image)
{
    OutputRows rows(std::size_t(std::max(image->GetHeight(), 0)));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = image->GetRow(int(y));
    return rows;
}

bool medianHybridPass(const LevelPlane& in, const OutputRows& out, int radius, LevelPassProgress progress,
                      void* context, PassScratch& scratch);
bool weightedAveragePass(const LevelPlane& in, const OutputRows& out, int radius, int kind,
                         const LocalLevelsTuning& tuning, LevelPassProgress progress, void* context,
                         PassScratch& scratch);

void localMinMaxStore(const LevelPlane& plane, const CDIBRef& image);

// The chain's result goes into the 8-bit image output, its last pass
// writing there directly.  The input is taken by value: callers hand over
// a plane they no longer need, so that the chain works in it instead of a
// fresh copy.
bool runChain(LevelPlane input, const CDIBRef& output, const std::vector<int>& radii, int kind,
              const LocalLevelsTuning& tuning, ChainRecord& record)
{
    if (radii.empty()) {
        localMinMaxStore(input, output);
        return true;
    }
    LevelPlane current = std::move(input), next;
    PassScratch scratch;
    tChainTeam = record.threads.team > 0 ? &record.threads : nullptr;
    for (auto it = radii.rbegin(); it != radii.rend(); ++it) {
        if (tChainTeam)
            omp_set_num_threads(tChainTeam->threads());
        const bool last = it + 1 == radii.rend();
        if (!last)
            fit(next, current.width, current.height);
        const OutputRows rows = last ? localMinMaxRowsOf(output) : localMinMaxRowsOf(next);
        const bool ok = kind == 0
                            ? medianHybridPass(current, rows, *it, chainProgress, &record, scratch)
                            : weightedAveragePass(current, rows, *it, kind, tuning, chainProgress, &record, scratch);
        if (!ok) {
            tChainTeam = nullptr;
            return false;
        }
        ++record.passesDone;
        std::swap(current, next);
    }
    tChainTeam = nullptr;
    return true;
}

#if defined(__x86_64__)
// The channel minimum and maximum of 24-bit pixels, sixteen at a time: the
// 48 bytes split into their three channels by byte shuffles.  Returns
// where it stopped.
__attribute__((target("avx2"))) int channelMinMax24(const std::uint8_t* row, int width, std::uint8_t* lo,
                                                    std::uint8_t* hi)
{
    // masks[c][j]: lane i of channel c takes byte 3 i + c, found in the
    // j-th 16 bytes.
    alignas(16) std::int8_t masks[3][3][16];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c - 16 * j;
                masks[c][j][i] = std::int8_t(at >= 0 && at < 16 ? at : -128);
            }
    auto mask = [&](int c, int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(masks[c][j])); };
    const __m128i m[3][3] = {{mask(0, 0), mask(0, 1), mask(0, 2)},
                             {mask(1, 0), mask(1, 1), mask(1, 2)},
                             {mask(2, 0), mask(2, 1), mask(2, 2)}};
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* p = row + 3 * x;
        const __m128i a[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
        __m128i channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a[0], m[c][0]), _mm_shuffle_epi8(a[1], m[c][1])),
                                      _mm_shuffle_epi8(a[2], m[c][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + x),
                         _mm_min_epu8(channel[0], _mm_min_epu8(channel[1], channel[2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + x),
                         _mm_max_epu8(channel[0], _mm_max_epu8(channel[1], channel[2])));
    }
    return x;
}
#endif

// The 8-bit signals of an image: its samples (8-bit), high bytes (16-bit
// grey), luminance, channel minimum and maximum.
bool extract(const CDIBRef& image, LevelPlane* luminance, LevelPlane* minimum, LevelPlane* maximum)
{
    const int w = image->GetWidth(), h = image->GetHeight(), bpp = image->GetBitCount();
    for (LevelPlane* p : {luminance, minimum, maximum})
        if (p)
            *p = LevelPlane{w, h, LevelPixels(std::size_t(w) * std::size_t(h))};
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64)
        return false;
    parallelPassRows(h, nullptr, nullptr, [&](int y) {
        const std::uint8_t* row = image->GetRow(y);
        const std::size_t base = std::size_t(y) * std::size_t(w);
        if ((bpp == 24 || bpp == 32) && !luminance) {
            // Channel minimum and maximum alone, without the choices below.
            const int bytes = bpp / 8;
            std::uint8_t* lo = minimum ? minimum->pixels.data() + base : nullptr;
            std::uint8_t* hi = maximum ? maximum->pixels.data() + base : nullptr;
            int x = 0;
#if defined(__x86_64__)
            if (bytes == 3 && lo && hi && localMinMaxHasAvx2()) {
                x = channelMinMax24(row, w, lo, hi);
                row += 3 * x;
            }
#endif
            for (; x < w; ++x, row += bytes) {
                if (lo)
                    lo[x] = std::min(row[0], std::min(row[1], row[2]));
                if (hi)
                    hi[x] = std::max(row[0], std::max(row[1], row[2]));
            }
            return;
        }
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            int y8;
            if (bpp == 8) {
                r = g = b = y8 = row[x];
            } else if (bpp == 16) {
                std::uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                r = g = b = y8 = v >> 8;
            } else if (bpp == 64) {
                std::uint16_t v[4];
                std::memcpy(v, row + 8 * x, 8);
                y8 = int((587u * v[1] + 299u * v[0] + 114u * v[2]) / 256000u);
                r = v[0] >> 8;
                g = v[1] >> 8;
                b = v[2] >> 8;
            } else {
                const std::uint8_t* p = row + std::size_t(x) * std::size_t(bpp / 8);
                b = p[0];
                g = p[1];
                r = p[2];
                y8 = (587 * g + 299 * r + 114 * b + 500) / 1000;
            }
            if (luminance)
                luminance->pixels[base + std::size_t(x)] = std::uint8_t(y8);
            if (minimum)
                minimum->pixels[base + std::size_t(x)] = std::uint8_t(std::min(r, std::min(g, b)));
            if (maximum)
                maximum->pixels[base + std::size_t(x)] = std::uint8_t(std::max(r, std::max(g, b)));
        }
    });
    return true;
}

void localMinMaxStore(const LevelPlane& plane, const CDIBRef& image)
{
    parallelPassRows(plane.height, nullptr, nullptr, [&](int y) {
        std::memcpy(image->GetRow(y), plane.pixels.data() + std::size_t(y) * std::size_t(plane.width),
                    std::size_t(plane.width));
    });
}

} // namespace

LocalLevelsTuning LoadLocalLevelsTuning()
{
    LocalLevelsTuning tuning;
    const QString path = qEnvironmentVariable(kLCETuningVariable);
    if (path.isEmpty())
        return tuning;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLocalMinMaxMaxTuningFileBytes) {
        platform::traceWarning(QStringLiteral("local levels tuning: %1 cannot be read, the defaults stay").arg(path));
        return tuning;
    }
    const platform::IniProfile ini = platform::IniProfile::parse(file.read(kLocalMinMaxMaxTuningFileBytes));
    struct Key {
        const char* section;
        const char* key;
        int LocalLevelsTuning::*field;
        int low;
        int high;
    };
    static const Key keys[] = {
        {"LocalLevels", "IterDivFac", &LocalLevelsTuning::IterDivFac, 2, 1000},
        {"LocalLevels", "IterMinRad", &LocalLevelsTuning::IterMinRad, 1, kMaxRadius},
        {"LocalLevels", "MFac", &LocalLevelsTuning::MFac, 1, 1000},
        {"LocalLevels", "DFac", &LocalLevelsTuning::DFac, 1, 1000},
        {"Sigma", "Sigma", &LocalLevelsTuning::Sigma, 0, 255},
        {"Sigma", "10CenterWeight", &LocalLevelsTuning::SigmaCenterWeight10, 1, 1000},
        {"GIWO", "DivFac", &LocalLevelsTuning::GiwoDivFac, 1, 100000},
        {"GIWO", "100000exp", &LocalLevelsTuning::GiwoExp100000, 0, 10000000},
        {"GIWO", "100000pow", &LocalLevelsTuning::GiwoPow100000, 0, 1000000},
        {"GIWO", "10CenterWeight", &LocalLevelsTuning::GiwoCenterWeight10, 1, 1000},
        {"SMCM", "100000e", &LocalLevelsTuning::SmcmE100000, 100001, 10000000},
        {"SMCM", "T", &LocalLevelsTuning::SmcmT, 1, 10000},
        {"SMCM", "10CenterWeight", &LocalLevelsTuning::SmcmCenterWeight10, 1, 1000},
        {"LocalLevels", "Debug", &LocalLevelsTuning::Debug, 0, 3},
        {"LocalLevels", "BlackClippingType", &LocalLevelsTuning::BlackClippingType, 0, 1000},
        {"LocalLevels", "WhiteClippingType", &LocalLevelsTuning::WhiteClippingType, 0, 1000},
    };
    for (const Key& k : keys) {
        const auto value = iniInteger(ini, k.section, k.key);
        if (!value)
            continue;
        if (*value < k.low || *value > k.high) {
            platform::traceWarning(
                QStringLiteral("local levels tuning: %1 = %2 is out of range, the default stays").arg(k.key).arg(*value));
            continue;
        }
        tuning.*k.field = int(*value);
    }
    // A divisor of 2 with a minimum of 1 would never end: 1 -> 1.
    if (tuning.IterDivFac == 2 && tuning.IterMinRad < 2) {
        platform::traceWarning(QStringLiteral("local levels tuning: IterMinRad must be 2 with IterDivFac 2, 2 is used"));
        tuning.IterMinRad = 2;
    }
    return tuning;
}

std::vector<int> LocalLevelsRadii(int radius, int kind, const LocalLevelsTuning& tuning)
{
    const int q = kind == 0 ? 2 : std::max(2, tuning.IterDivFac);
    int m = kind == 0 ? 10 : std::max(1, tuning.IterMinRad);
    if (q == 2)
        m = std::max(m, 2);
    std::vector<int> radii{std::clamp(radius, 0, kMaxRadius)};
    while (int(radii.size()) < kMaxRadii) {
        const int next = (radii.back() + 1) / q;
        if (next < m)
            break;
        radii.push_back(next);
    }
    return radii;
}

namespace {

bool medianHybridPass(const LevelPlane& in, const OutputRows& out, int radius, LevelPassProgress progress,
                      void* context, PassScratch& scratch)
{
    const int a = std::clamp(radius, 0, kMaxRadius);
    const int c = a / 2, d = a - c;
    const int w = in.width, h = in.height;
    const LevelPlane& box = boxImage(in, c, scratch);
    return parallelPassRows(h, progress, context, [&](int y) {
        // The lower neighbours come from row height - d near the bottom,
        // kept inside the image when it is lower than the distance.
        const int yu = std::max(y - d, 0);
        const int yd = std::clamp(std::min(y + d, h - d), 0, h - 1);
        std::uint8_t* dst = out[std::size_t(y)];
        for (int x = 0; x < w; ++x) {
            const int v = in.at(x, y);
            const int xl = std::max(x - d, 0), xr = std::min(x + d, w - 1);
            const int m1 = localMinMaxMed3(box.at(x, yu), box.at(x, yd), v);
            const int m2 = localMinMaxMed3(box.at(xl, y), box.at(xr, y), v);
            const int m12 = localMinMaxMed3(m1, m2, v);
            const int m3 = localMinMaxMed3(box.at(xl, yu), box.at(xr, yd), v);
            const int m4 = localMinMaxMed3(v, box.at(xr, yu), box.at(xl, yd));
            const int m34 = localMinMaxMed3(m3, m4, v);
            dst[x] = std::uint8_t(localMinMaxMed3(m12, m34, v));
        }
    });
}

bool weightedAveragePass(const LevelPlane& in, const OutputRows& out, int radius, int kind,
                         const LocalLevelsTuning& tuning, LevelPassProgress progress, void* context,
                         PassScratch& scratch)
{
    if (kind < 1 || kind > 3)
        return false;
    const int a = std::clamp(radius, 0, kMaxRadius);
    const int d = a / std::max(1, tuning.MFac);
    const int e = a - d;
    const int s = std::max((2 * e + 1) / std::max(1, tuning.DFac), 1);
    std::uint32_t weights[512];
    std::uint32_t centre = 0;
    for (int k = -256; k < 256; ++k) {
        double wk = 0;
        if (kind == 1)
            wk = std::abs(k) <= tuning.Sigma ? 4096 : 0;
        else if (kind == 2)
            wk = k == 0 ? 4096
                        : 4096.0 * std::pow(std::pow(std::abs(k), tuning.GiwoPow100000 / 100000.0)
                                                    / std::max(1, tuning.GiwoDivFac)
                                                + 1.0,
                                            -tuning.GiwoExp100000 / 100000.0);
        else {
            const double t = std::max(1, tuning.SmcmT);
            wk = 4096.0 * std::pow(tuning.SmcmE100000 / 100000.0, -double(k) * k / (t * t));
        }
        weights[k + 256] = std::uint32_t(std::clamp(std::trunc(wk), 0.0, 4096.0));
    }
    const int weight10 = kind == 1 ? tuning.SigmaCenterWeight10 : kind == 2 ? tuning.GiwoCenterWeight10 : tuning.SmcmCenterWeight10;
    centre = std::uint32_t(std::max(1.0, std::trunc(std::max(1, weight10) * 409.6)));
    const int w = in.width, h = in.height;
    const LevelPlane& box = boxImage(in, d, scratch);
    if (progress && !progress(context, 0, h))
        return false;
    // The sample offsets of a window, and the columns where every sample
    // lies inside the picture (there no clamp is needed).
    std::vector<int> offsets;
    for (int j = 0; j < 2 * e + 1; j += s)
        offsets.push_back(j - e);
    const int inner0 = std::min(w, e), inner1 = std::max(inner0, w - (offsets.empty() ? 0 : offsets.back()));
    // Narrow sums hold 255.5 times a total below 8,000,000 in 31 bits,
    // room for about 1900 samples; larger counts keep the wide road.
    const std::uint64_t samples = std::uint64_t(offsets.size()) * offsets.size();
    const bool narrowSums = std::uint64_t(centre) + samples * 4096 < 8'000'000;
    const bool smallTotals = std::uint64_t(centre) + samples * 4096 < 65536;
    // The inverse power weights of the usual exponent are cheaper to work
    // out than to look up (eight lookups cost as much as a dozen float
    // steps); the float steps are used only where they give every entry of
    // the table, so the pixels stay the same.
    std::optional<RationalWeights> rational;
#if defined(__x86_64__)
    if (kind == 2 && smallTotals && samples == 9 && tuning.GiwoPow100000 == 100000
        && tuning.GiwoExp100000 == 600000 && hasAvx2Fma()) {
        const double divisor = std::max(1, tuning.GiwoDivFac);
        const RationalWeights r{float(divisor), float(4096.0 * std::pow(divisor, 6.0))};
        if (rationalWeightsMatch(weights + 256, r.divisor, r.scale))
            rational = r;
    }
#endif
    // Weights even in the difference (as all three kinds give them) can be
    // looked up two at a time.
    std::vector<std::uint32_t> pairs;
    if (!rational && narrowSums && localMinMaxHasAvx2() && samples >= 2) {
        bool even = true;
        for (int k = 1; k < 256 && even; ++k)
            even = weights[256 + k] == weights[256 - k];
        if (even) {
            pairs.resize(256 * 256);
            for (int i = 0; i < 256; ++i)
                for (int j = 0; j < 256; ++j)
                    pairs[std::size_t(i) * 256 + std::size_t(j)] = weights[256 + i] | weights[256 + j] << 16;
        }
    }
    const int left = std::max(0, -offsets.front()), right = std::max(0, offsets.back());
    // Float copies of box rows are kept for the next pixel row: with the
    // usual offsets -e, 0 and e the rows go in the order y, y + e, y + 2 e,
    // ... (each residue of e in turn), so that each next row samples two
    // of the three box rows the last one did.  Each pass has its own number
    // for the copies' tags.
    static std::atomic<std::uint64_t> passes{0};
    const std::uint64_t passNumber = passes.fetch_add(1) + 1;
    const bool keepRows = rational && offsets.size() == 3 && offsets[0] == -offsets[2] && offsets[1] == 0
                          && offsets[2] > 0;
    std::vector<int> order;
    if (keepRows) {
        order.reserve(std::size_t(h));
        for (int r = 0; r < std::min(offsets[2], h); ++r)
            for (int y = r; y < h; y += offsets[2])
                order.push_back(y);
    }
    return parallelPassRows(h, progress, context, [&](int i) {
        const int y = keepRows ? order[std::size_t(i)] : i;
        thread_local std::vector<const std::uint8_t*> rows;
        rows.clear();
        for (int dy : offsets)
            rows.push_back(box.pixels.data() + std::size_t(std::clamp(y + dy, 0, h - 1)) * std::size_t(w));
        const std::uint8_t* src = in.pixels.data() + std::size_t(y) * std::size_t(w);
        std::uint8_t* dst = out[std::size_t(y)];
        auto one = [&](int x, bool clampColumns) {
            const int u = src[x];
            // Wide sums: overrides can make many samples.
            std::uint64_t total = centre, sum = std::uint64_t(u) * centre;
            const std::uint32_t* wu = weights + 256 - u;
            for (const std::uint8_t* row : rows)
                for (int dx : offsets) {
                    const int b = row[clampColumns ? std::clamp(x + dx, 0, w - 1) : x + dx];
                    const std::uint32_t wt = wu[b];
                    total += wt;
                    sum += std::uint64_t(b) * wt;
                }
            dst[x] = std::uint8_t((sum + total / 2) / total);
        };
#if defined(__x86_64__)
        if (rational && w > 0) {
            // Float copies of box rows in four places tagged with the pass
            // and the row: the three rows of this pixel row, found or made
            // in places none of the others holds.
            constexpr std::size_t kPlaces = 4;
            struct FloatRows {
                std::vector<float> data;
                std::uint64_t pass[kPlaces] = {};
                int row[kPlaces] = {};
            };
            thread_local FloatRows kept;
            const std::size_t span = std::size_t(w) + std::size_t(left) + std::size_t(right);
            kept.data.resize(kPlaces * span);
            int boxRows[3];
            for (std::size_t r = 0; r < 3; ++r)
                boxRows[r] = std::clamp(y + offsets[r], 0, h - 1);
            auto holds = [&](std::size_t place, int boxRow) {
                return keepRows && kept.pass[place] == passNumber && kept.row[place] == boxRow;
            };
            bool taken[kPlaces] = {};
            const float* paddedRows[3];
            for (std::size_t r = 0; r < 3; ++r) {
                std::size_t place = 0;
                while (place < kPlaces && !holds(place, boxRows[r]))
                    ++place;
                if (place == kPlaces) {
                    // A place holding none of this pixel row's box rows.
                    place = 0;
                    while (taken[place] || holds(place, boxRows[0]) || holds(place, boxRows[1])
                           || holds(place, boxRows[2]))
                        ++place;
                    paddedFloatRow(rows[r], w, left, right, kept.data.data() + place * span);
                    kept.pass[place] = passNumber;
                    kept.row[place] = boxRows[r];
                }
                taken[place] = true;
                paddedRows[r] = kept.data.data() + place * span + left;
            }
            const int stop = weightedAverageRun9Rational(paddedRows, offsets.data(), src, dst, 0, w,
                                                         rational->divisor, rational->scale, centre);
            for (int x = stop; x < w; ++x)
                one(x, true);
            return;
        }
#endif
        if (narrowSums && w > 0) {
            // The sampled rows with their edge pixels repeated as far as the
            // window reaches, so that every column takes the quick road.
            thread_local std::vector<std::uint8_t> padded;
            thread_local std::vector<const std::uint8_t*> paddedRows;
            const std::size_t span = std::size_t(w) + std::size_t(left) + std::size_t(right);
            padded.resize(rows.size() * span);
            paddedRows.resize(rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::uint8_t* p = padded.data() + r * span;
                std::memset(p, rows[r][0], std::size_t(left));
                std::memcpy(p + left, rows[r], std::size_t(w));
                std::memset(p + left + w, rows[r][w - 1], std::size_t(right));
                paddedRows[r] = p + left;
            }
            weightedAverageRun(paddedRows.data(), paddedRows.size(), offsets.data(), offsets.size(), src, dst, 0, w,
                               weights + 256, centre, smallTotals, pairs.empty() ? nullptr : pairs.data());
            return;
        }
        for (int x = 0; x < inner0; ++x)
            one(x, true);
        for (int x = inner0; x < inner1; ++x)
            one(x, false);
        for (int x = std::max(inner0, inner1); x < w; ++x)
            one(x, true);
    });
}

} // namespace

int ChainThreadShare(int passesA, int passesB, int threads)
{
    if (threads < 2)
        return threads;
    // Passes cost alike whatever their radius.  Each split is played
    // through: the chain whose next pass starts first takes its share, or
    // every thread once the other has ended; a pass keeps its threads.
    auto end = [&](int shareA) {
        double at[2] = {0, 0};
        int left[2] = {std::max(passesA, 0), std::max(passesB, 0)};
        const int share[2] = {shareA, threads - shareA};
        while (left[0] > 0 || left[1] > 0) {
            const int i = left[1] == 0 || (left[0] > 0 && at[0] <= at[1]) ? 0 : 1;
            const bool otherEnded = left[1 - i] == 0 && at[1 - i] <= at[i];
            at[i] += 1.0 / (otherEnded ? threads : share[i]);
            --left[i];
        }
        return std::max(at[0], at[1]);
    };
    int best = threads / 2;
    for (int a = 1; a < threads; ++a)
        if (end(a) < end(best) - 1e-9)
            best = a;
    return best;
}

bool MedianHybridPass(const LevelPlane& in, LevelPlane& out, int radius, LevelPassProgress progress, void* context)
{
    PassScratch scratch;
    fit(out, in.width, in.height);
    return medianHybridPass(in, localMinMaxRowsOf(out), radius, progress, context, scratch);
}

bool WeightedAveragePass(const LevelPlane& in, LevelPlane& out, int radius, int kind,
                         const LocalLevelsTuning& tuning, LevelPassProgress progress, void* context)
{
    PassScratch scratch;
    fit(out, in.width, in.height);
    return weightedAveragePass(in, localMinMaxRowsOf(out), radius, kind, tuning, progress, context, scratch);
}

bool ComputeLocalMinMax(const CDIBRef& source, const CDIBRef& black, const CDIBRef& white, int blackRadius,
                        int whiteRadius, int mode, int kind, pimage::FilterProgressCallback callback, void* context,
                        double start, double end, bool chainThreads)
{
    if (source.IsEmpty() || black.IsEmpty() || white.IsEmpty() || kind < 0 || kind > 3)
        return false;
    const int w = source->GetWidth(), h = source->GetHeight(), bpp = source->GetBitCount();
    for (const CDIBRef& level : {black, white})
        if (level->GetBitCount() != 8 || level->GetWidth() != w || level->GetHeight() != h)
            return false;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64)
        return false;
    // The chains write straight into the level images: one image given for
    // both ends with the white levels, as a later white store used to leave
    // it, and the black chain then works into an image of its own.
    CDIBRef blackTarget = black;
    if (black == white) {
        blackTarget = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 8);
        if (blackTarget.IsEmpty())
            return false;
    }
    const LocalLevelsTuning tuning = LoadLocalLevelsTuning();
    const bool colour = bpp >= 24;
    const std::vector<int> blackRadii = LocalLevelsRadii(blackRadius, kind, tuning);
    const bool split = colour && mode == 1;
    const bool sameRadius = blackRadius == whiteRadius && !split;
    const std::vector<int> whiteRadii = LocalLevelsRadii(whiteRadius, kind, tuning);
    std::atomic<bool> cancel{false};
    ChainRecord record;
    record.cancel = &cancel;
    record.callback = callback;
    record.context = context;
    record.start = start;
    record.end = end;
    record.passesTotal = int(blackRadii.size()) + (sameRadius ? 0 : int(whiteRadii.size())) + (bpp == 8 ? 0 : 1);

    LevelPlane blackIn, whiteIn;
    if (split) {
        if (!extract(source, nullptr, &blackIn, &whiteIn))
            return false;
    } else if (!extract(source, colour && mode == 0 ? &blackIn : nullptr, nullptr, colour && mode == 0 ? nullptr : &blackIn))
        return false;
    if (bpp != 8) {
        if (!chainProgress(&record, 1, 1))
            return false;
        record.passesDone = 1;
    }

    // A thread started here would take the process-wide default thread
    // count, not the caller's: the chains share the caller's count, and
    // with one thread they run in turn.
    const int team = gfx::teamSize();
    if (split && chainThreads && team >= 2) {
        std::mutex lock;
        std::condition_variable wake;
        std::atomic<double> fractions[2];
        std::atomic<int> running{2};
        std::atomic<bool> ended[2] = {false, false};
        bool results[2] = {false, false};
        ChainRecord records[2];
        const std::vector<int>* lists[2] = {&blackRadii, &whiteRadii};
        LevelPlane* inputs[2] = {&blackIn, &whiteIn};
        const CDIBRef* outputs[2] = {&blackTarget, &white};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            const int total = int(lists[i]->size()) + 1;
            fractions[i].store(1.0 / total);
            records[i].cancel = &cancel;
            records[i].passesDone = 1;
            records[i].passesTotal = total;
            records[i].fraction = &fractions[i];
            records[i].wake = &wake;
            records[i].lock = &lock;
            records[i].threads.team = team;
            records[i].threads.otherEnded = &ended[1 - i];
        }
        records[0].threads.share = ChainThreadShare(int(blackRadii.size()), int(whiteRadii.size()), team);
        records[1].threads.share = team - records[0].threads.share;
        int started = 0;
        try {
            for (; started < 2; ++started)
                threads[started] = std::thread([&, i = started] {
                    results[i] = runChain(std::move(*inputs[i]), *outputs[i], *lists[i], kind, tuning, records[i]);
                    ended[i].store(true);
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        running.fetch_sub(1);
                    }
                    wake.notify_one();
                });
        } catch (const std::system_error&) {
            // A chain that never started is not waited for.
            platform::traceWarning(QStringLiteral("local levels: a chain thread could not be started"));
            cancel.store(true);
            for (int i = started; i < 2; ++i)
                ended[i].store(true);
            running.fetch_sub(2 - started);
        }
        {
            std::unique_lock<std::mutex> hold(lock);
            while (running.load() > 0) {
                wake.wait_for(hold, std::chrono::milliseconds(50));
                if (callback && !cancel.load()) {
                    const double share = (fractions[0].load() + fractions[1].load()) * 0.5;
                    const int value = int(std::trunc((share * (end - start) + start) * 100.0 + 0.5));
                    hold.unlock();
                    const int answer = callback(context, std::uint32_t(std::max(0, value)), 100);
                    hold.lock();
                    if (answer == 0)
                        cancel.store(true);
                }
            }
        }
        for (int i = 0; i < started; ++i)
            threads[i].join();
        if (cancel.load() || !results[0] || !results[1])
            return false;
    } else {
        // The black chain's input is needed again only by an unsplit white
        // chain of another radius.
        const bool blackAgain = !sameRadius && !split;
        if (!runChain(blackAgain ? blackIn : std::move(blackIn), blackTarget, blackRadii, kind, tuning, record))
            return false;
        if (sameRadius) {
            const std::size_t bytes = std::size_t(w);
            parallelPassRows(h, nullptr, nullptr,
                             [&](int y) { std::memcpy(white->GetRow(y), blackTarget->GetRow(y), bytes); });
        } else if (!runChain(std::move(split ? whiteIn : blackIn), white, whiteRadii, kind, tuning, record))
            return false;
    }
    return true;
}

} // namespace develop
