#include "pimage/FilteredRescale.h"
#include "platform/PopulatePages.h"
#include "platform/Trace.h"

#include "pimage/CDIB.h"
#include "pimage/Transpose8x8.h"

#include "gfx/Parallel.h"

#include <omp.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

namespace pimage {

namespace {

double boxKernel(double x)
{
    return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
}

double triangleKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double hermiteKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double bellKernel(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}

double bSplineKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0)
        return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}

double sinc(double t)
{
    if (t == 0.0)
        return 1.0;
    t *= std::numbers::pi;
    return std::sin(t) / t;
}

double lanczos3Kernel(double x)
{
    return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

double mitchellKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 7.0 / 6.0 * x * x * x - 2.0 * x * x + 8.0 / 9.0;
    if (x < 2.0)
        return -7.0 / 18.0 * x * x * x + 2.0 * x * x - 10.0 / 3.0 * x + 16.0 / 9.0;
    return 0.0;
}

struct Contribution {
    int pixel;
    int weight; // 1/65536
};
using ContributionList = std::vector<Contribution>;

const std::array<std::uint8_t, 768>& byteClampTable()
{
    static const std::array<std::uint8_t, 768> table = [] {
        std::array<std::uint8_t, 768> t{};
        for (int i = 0; i < 768; ++i)
            t[std::size_t(i)] = std::uint8_t(std::clamp(i - 256, 0, 255));
        return t;
    }();
    return table;
}

inline std::uint8_t clampByte(std::int32_t sum)
{
    // Weights of a badly conditioned list could reach past the table.
    return byteClampTable()[std::size_t(std::clamp((sum >> 16) + 256, 0, 767))];
}

// Reflects an index about the axis ends (-1 -> 1, N -> N - 1); an axis too
// short for the reach still has taps outside after one reflection, and
// those take the nearest end.
int reflectIndex(int j, int n)
{
    int r = std::abs(j);
    if (r >= n)
        r = 2 * n - r - 1;
    return std::clamp(std::abs(r), 0, n - 1);
}

// The weights of destination sample i along an axis of n source samples.
// Indices come back relative to `first` and inside [0, count).
ContributionList buildContributions(int i, int n, double scale, const ResampleKernel& kernel, int first, int count)
{
    double centre, reach;
    if (scale >= 1.0) {
        centre = (i + 0.5) / scale - 0.5;
        reach = kernel.support;
    } else {
        centre = i / scale;
        reach = kernel.support / scale;
    }
    const int lo = int(std::ceil(centre - reach));
    const int hi = int(std::floor(centre + reach));
    ContributionList list;
    list.reserve(std::size_t(std::max(1, hi - lo + 1)));
    std::vector<double> raw;
    raw.reserve(list.capacity());
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) {
        const double w = scale >= 1.0 ? kernel.weight(centre - j) : kernel.weight((centre - j) * scale) * scale;
        const int pixel = std::clamp(reflectIndex(j, n) - first, 0, count - 1);
        list.push_back({pixel, int(w * 65536.0 + 0.5)});
        raw.push_back(w);
        sum += w;
    }
    if (list.empty() || std::fabs(sum) < 1e-9) {
        const int nearest = std::clamp(reflectIndex(int(std::lround(centre)), n) - first, 0, count - 1);
        return {{nearest, 65536}};
    }
    const double inverse = 1.0 / sum;
    std::int64_t total = 0;
    for (Contribution& c : list) {
        c.weight = int(c.weight * inverse);
        total += c.weight;
    }
    if (std::llabs(total - 65536) > 256) {
        // A strong reduction spreads the sum over so many taps that rounding
        // each one loses whole levels: carry each tap's rounding into the next
        // so that the weights still add up to one.
        double running = 0.0;
        std::int64_t given = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            running += raw[k] * inverse * 65536.0;
            const std::int64_t upTo = std::llround(running);
            list[k].weight = int(upTo - given);
            given = upTo;
        }
    }
    return list;
}

enum class Sums { Byte, Wide, Float };

// One output value from the taps: fetch(pixel, channels) gives the tap's
// channels.  Identical taps give their value exactly.
template <int C, Sums S, typename Fetch>
inline void filteredRescaleCombine(const Contribution* taps, std::size_t count, const Fetch& fetch, std::int32_t out[C])
{
    std::int32_t first[C];
    fetch(taps[0].pixel, first);
    bool uniform = true;
    using Acc = std::conditional_t<S == Sums::Byte, std::int32_t, std::conditional_t<S == Sums::Wide, std::int64_t, float>>;
    Acc sum[C];
    for (int c = 0; c < C; ++c)
        sum[c] = Acc(taps[0].weight) * Acc(first[c]);
    for (std::size_t k = 1; k < count; ++k) {
        std::int32_t v[C];
        fetch(taps[k].pixel, v);
        for (int c = 0; c < C; ++c) {
            uniform = uniform && v[c] == first[c];
            sum[c] += Acc(taps[k].weight) * Acc(v[c]);
        }
    }
    if (uniform) {
        std::copy(first, first + C, out);
        return;
    }
    constexpr int colour = C == 4 ? 3 : C;
    if constexpr (S == Sums::Byte) {
        for (int c = 0; c < colour; ++c)
            out[c] = clampByte(sum[c]);
        if constexpr (C == 4)
            out[3] = std::clamp(int(std::lround(float(sum[3]) * (1.0f / 65535.0f))), 0, 255);
    } else if constexpr (S == Sums::Wide) {
        for (int c = 0; c < colour; ++c)
            out[c] = std::int32_t(std::clamp<std::int64_t>(sum[c] >> 16, 0, 65535));
        if constexpr (C == 4)
            out[3] = std::int32_t(std::clamp<std::int64_t>(std::llround(double(sum[3]) / 65535.0), 0, 65535));
    } else {
        for (int c = 0; c < C; ++c)
            out[c] = std::int32_t(std::lround(std::clamp(sum[c] / 65535.0f, 0.0f, 65535.0f)));
    }
}

// How one column value is held between the passes and in the destination.
template <int C, Sums S>
struct Layout {
    using Buffer = std::conditional_t<S == Sums::Byte, std::uint8_t,
                                      std::conditional_t<S == Sums::Wide, std::uint16_t, std::int32_t>>;
    using Pixel = std::conditional_t<S == Sums::Byte, std::uint8_t, std::uint16_t>;
};

constexpr std::int64_t kParallelWork = 1 << 16;

struct Band {
    int dstTop, dstBottom;   // destination rows written
    int srcFirst, srcEnd;    // source rows read
};

struct Progress {
    FilterProgressCallback callback;
    void* context;
    int startPercent;
    int span;
};

int filteredRescaleMulDiv(int a, int b, int c)
{
    const std::int64_t p = std::int64_t(a) * b;
    return c == 0 ? -1 : int((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// The weight lists of every index along one axis, end to end: list i is
// taps[start[i]] .. taps[start[i + 1] - 1].
struct TapTable {
    std::vector<Contribution> taps;
    std::vector<int> start;
    int widest = 1; // the most source indices one list spans, first to last
};

bool buildTable(TapTable& table, int first, int end, int n, double scale, const ResampleKernel& kernel, int srcFirst,
                int count, bool parallel, const char* axis)
{
    const int lists = end - first;
    std::vector<ContributionList> each;
    try {
        each.resize(std::size_t(lists));
        table.start.assign(std::size_t(lists) + 1, 0);
    } catch (...) {
        platform::traceException(QStringLiteral("filtered rescale: contributions of %1 %2").arg(lists).arg(axis));
        return false;
    }
    std::atomic<int> failed{0};
    gfx::runRowChunks(lists, parallel ? gfx::teamSize() : 1, 0, [&](int i, int) {
        try {
            each[std::size_t(i)] = buildContributions(first + i, n, scale, kernel, srcFirst, count);
        } catch (...) {
            platform::traceException(QStringLiteral("filtered rescale: the contributions of %1 %2").arg(axis).arg(first + i));
            failed.store(1, std::memory_order_relaxed);
        }
        return true;
    });
    if (failed.load())
        return false;
    std::size_t total = 0;
    for (int i = 0; i < lists; ++i) {
        const ContributionList& list = each[std::size_t(i)];
        total += list.size();
        table.start[std::size_t(i) + 1] = int(total);
        const auto [lo, hi] = std::minmax_element(list.begin(), list.end(),
                                                  [](const Contribution& a, const Contribution& b) { return a.pixel < b.pixel; });
        table.widest = std::max(table.widest, hi->pixel - lo->pixel + 1);
    }
    try {
        table.taps.reserve(total);
    } catch (...) {
        platform::traceException(QStringLiteral("filtered rescale: %1 taps of the %2").arg(total).arg(axis));
        return false;
    }
    for (const ContributionList& list : each)
        table.taps.insert(table.taps.end(), list.begin(), list.end());
    return true;
}

// The weight lists of an axis depend only on its sizes, the kernel and the
// band: a run of frames rescaled to one size builds them once (the sines of
// a 4K frame's lists take about as long as a tenth of its rescale).  A few
// recent tables are kept, none of more than a million taps.
std::shared_ptr<const TapTable> tableFor(int first, int end, int n, double scale, const ResampleKernel& kernel,
                                         int srcFirst, int count, bool parallel, const char* axis)
{
    struct Entry {
        int first, end, n;
        double scale;
        ResampleKernel kernel;
        int srcFirst, count;
        std::shared_ptr<const TapTable> table;
    };
    static std::mutex mutex;
    static std::vector<Entry> recent; // the most recently used last
    constexpr std::size_t kKept = 6, kMostTaps = std::size_t(1) << 20;
    auto same = [&](const Entry& e) {
        return e.first == first && e.end == end && e.n == n && e.scale == scale && e.kernel.weight == kernel.weight
               && e.kernel.support == kernel.support && e.srcFirst == srcFirst && e.count == count;
    };
    try {
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto hit = std::find_if(recent.begin(), recent.end(), same);
            if (hit != recent.end()) {
                std::rotate(hit, hit + 1, recent.end());
                return recent.back().table;
            }
        }
        auto table = std::make_shared<TapTable>();
        if (!buildTable(*table, first, end, n, scale, kernel, srcFirst, count, parallel, axis))
            return nullptr;
        if (table->taps.size() <= kMostTaps) {
            std::lock_guard<std::mutex> lock(mutex);
            if (std::find_if(recent.begin(), recent.end(), same) == recent.end()) {
                if (recent.size() >= kKept)
                    recent.erase(recent.begin());
                recent.push_back(Entry{first, end, n, scale, kernel, srcFirst, count, table});
            }
        }
        return table;
    } catch (...) {
        platform::traceException(QStringLiteral("filtered rescale: the table of the %1").arg(axis));
        return nullptr;
    }
}

// The horizontal pass of one source row of byte pixels held as they are
// (8-bit grey, 24-bit, 32-bit), the same sums as filteredRescaleCombine() without going
// through a fetch per tap.
template <int C>
void rowOfBytes(const std::uint8_t* __restrict row, const TapTable& columns, int width, std::uint8_t* __restrict out)
{
    const Contribution* taps = columns.taps.data();
    const int* start = columns.start.data();
    for (int x = 0; x < width; ++x, out += C) {
        const Contribution* t = taps + start[x];
        const int n = start[x + 1] - start[x];
        const std::uint8_t* f = row + std::size_t(t[0].pixel) * C;
        std::int32_t sum[C];
        for (int c = 0; c < C; ++c)
            sum[c] = t[0].weight * std::int32_t(f[c]);
        unsigned differ = 0;
        for (int k = 1; k < n; ++k) {
            const std::uint8_t* p = row + std::size_t(t[k].pixel) * C;
            const std::int32_t w = t[k].weight;
            for (int c = 0; c < C; ++c) {
                sum[c] += w * std::int32_t(p[c]);
                differ |= unsigned(p[c] ^ f[c]);
            }
        }
        if (!differ) {
            for (int c = 0; c < C; ++c)
                out[c] = f[c];
            continue;
        }
        constexpr int colour = C == 4 ? 3 : C;
        for (int c = 0; c < colour; ++c)
            out[c] = clampByte(sum[c]);
        if constexpr (C == 4)
            out[3] = std::uint8_t(std::clamp(int(std::lround(float(sum[3]) * (1.0f / 65535.0f))), 0, 255));
    }
}

constexpr std::size_t kTurnedPad = 32;

#if defined(__x86_64__)
// The horizontal pass of eight source rows at once, turned so that sample
// q of row i is turned[q * 8 + i]: one vector holds a tap's sample of all
// eight rows, so every weight is applied to eight rows in one step.  The
// results, turned alike, go to out.  The sums are those of rowOfBytes,
// lane by lane.  Whether a row's taps all agree is kept over a tap's whole
// pixel in one vector, read 32 bytes at a time: `turned` has kTurnedPad
// bytes past its last pixel.

template <int C>
__attribute__((target("avx2"))) void eightRowsOfBytes(const std::uint8_t* __restrict turned, const TapTable& columns,
                                                      int width, std::uint8_t* __restrict out)
{
    static_assert(C == 1 || C == 3 || C == 4);
    const Contribution* taps = columns.taps.data();
    const int* start = columns.start.data();
    constexpr int colour = C == 4 ? 3 : C;
    // The bytes of one pixel's eight rows; the rest of the vector is not.
    alignas(32) static constexpr std::array<std::uint8_t, 32> kept = [] {
        std::array<std::uint8_t, 32> k{};
        for (int i = 0; i < 8 * C && i < 32; ++i)
            k[std::size_t(i)] = 0xFF;
        return k;
    }();
    const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(kept.data()));
    for (int x = 0; x < width; ++x, out += C * 8) {
        const Contribution* t = taps + start[x];
        const int n = start[x + 1] - start[x];
        __m256i sum[C];
        const std::uint8_t* p = turned + std::size_t(t[0].pixel) * C * 8;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i differ = _mm256_setzero_si256();
        __m256i w = _mm256_set1_epi32(t[0].weight);
        for (int c = 0; c < C; ++c)
            sum[c] = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + c * 8))), w);
        for (int k = 1; k < n; ++k) {
            p = turned + std::size_t(t[k].pixel) * C * 8;
            w = _mm256_set1_epi32(t[k].weight);
            differ = _mm256_or_si256(
                differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first));
            for (int c = 0; c < C; ++c)
                sum[c] = _mm256_add_epi32(
                    sum[c],
                    _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + c * 8))),
                                       w));
        }
        // A byte for each row, not zero where some channel's taps differ.
        differ = _mm256_and_si256(differ, keep);
        __m128i rows = _mm_or_si128(_mm256_castsi256_si128(differ), _mm256_extracti128_si256(differ, 1));
        rows = _mm_or_si128(rows, _mm_srli_si128(rows, 8));
        // Rows whose taps all agree keep the first tap's value.
        const __m128i same = _mm_cmpeq_epi8(rows, _mm_setzero_si128());
        const __m128i firstLow = _mm256_castsi256_si128(first), firstHigh = _mm256_extracti128_si256(first, 1);
        for (int c = 0; c < colour; ++c) {
            const __m256i v = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum[c], 16), _mm256_setzero_si256()),
                                               _mm256_set1_epi32(255));
            const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            const __m128i own = c == 0 ? firstLow : c == 1 ? _mm_srli_si128(firstLow, 8) : firstHigh;
            const __m128i bytes = _mm_blendv_epi8(_mm_packus_epi16(words, words), own, same);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c * 8), bytes);
        }
        if constexpr (C == 4) {
            const std::uint64_t any = std::uint64_t(_mm_cvtsi128_si64(rows));
            const std::uint64_t firstAlpha = std::uint64_t(_mm_cvtsi128_si64(_mm_srli_si128(firstHigh, 8)));
            alignas(32) std::int32_t alpha[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(alpha), sum[3]);
            for (int i = 0; i < 8; ++i)
                out[24 + i] = (any >> (8 * i)) & 0xFF
                                  ? std::uint8_t(std::clamp(int(std::lround(float(alpha[i]) * (1.0f / 65535.0f))), 0, 255))
                                  : std::uint8_t(firstAlpha >> (8 * i));
        }
    }
}
#endif

// Rows of `samples` bytes, turned as eightRowsOfBytes takes them and back.
void turnRows(const std::uint8_t* const* rows, int samples, std::uint8_t* turned)
{
    const int blocks = samples / 8 * 8;
    for (int q = 0; q < blocks; q += 8) {
        const std::uint8_t* from[8];
        std::uint8_t* to[8];
        for (int i = 0; i < 8; ++i) {
            from[i] = rows[i] + q;
            to[i] = turned + std::size_t(q + i) * 8;
        }
        transpose8x8(from, to);
    }
    for (int q = blocks; q < samples; ++q)
        for (int i = 0; i < 8; ++i)
            turned[std::size_t(q) * 8 + std::size_t(i)] = rows[i][q];
}

void turnBack(const std::uint8_t* turned, int samples, std::uint8_t* const* rows)
{
    const int blocks = samples / 8 * 8;
    for (int q = 0; q < blocks; q += 8) {
        const std::uint8_t* from[8];
        std::uint8_t* to[8];
        for (int i = 0; i < 8; ++i) {
            from[i] = turned + std::size_t(q + i) * 8;
            to[i] = rows[i] + q;
        }
        transpose8x8(from, to);
    }
    for (int q = blocks; q < samples; ++q)
        for (int i = 0; i < 8; ++i)
            rows[i][q] = turned[std::size_t(q) * 8 + std::size_t(i)];
}

bool filteredRescaleHaveAvx2()
{
#if defined(__x86_64__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

// The vertical pass of one destination row of bytes: the weighted sum of
// whole buffered rows, a block of samples at a time, with a note of which
// samples differ from the first tap's, so that a pixel whose taps are all
// alike keeps its value as filteredRescaleCombine() does.
constexpr int kBlock = 512;

#if defined(__x86_64__)
// The same in vectors: 32 samples at a time, their sums held in registers
// over all the taps.
__attribute__((target("avx2"))) int sumRowsOfBytesAvx2(const std::uint8_t* const* rows, const std::int32_t* weights,
                                                       int n, int count, std::int32_t* __restrict sum,
                                                       std::uint8_t* __restrict differ)
{
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint8_t* r = rows[0] + i;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
        __m256i w = _mm256_set1_epi32(weights[0]);
        __m256i d = _mm256_setzero_si256();
        __m256i s[4];
        for (int j = 0; j < 4; ++j)
            s[j] = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + 8 * j))), w);
        for (int k = 1; k < n; ++k) {
            r = rows[k] + i;
            w = _mm256_set1_epi32(weights[k]);
            d = _mm256_or_si256(d, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r)), first));
            for (int j = 0; j < 4; ++j)
                s[j] = _mm256_add_epi32(
                    s[j], _mm256_mullo_epi32(
                              _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + 8 * j))), w));
        }
        for (int j = 0; j < 4; ++j)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + i + 8 * j), s[j]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(differ + i), d);
    }
    return i;
}
#endif

void sumRowsPlain(const std::uint8_t* const* rows, const std::int32_t* weights, int n, int count,
                  std::int32_t* __restrict sum, std::uint8_t* __restrict differ)
{
    const std::uint8_t* first = rows[0];
    const std::int32_t w0 = weights[0];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        sum[i] = w0 * std::int32_t(first[i]);
        differ[i] = 0;
    }
    for (int k = 1; k < n; ++k) {
        const std::uint8_t* __restrict r = rows[k];
        const std::int32_t w = weights[k];
#pragma omp simd
        for (int i = 0; i < count; ++i) {
            sum[i] += w * std::int32_t(r[i]);
            differ[i] |= std::uint8_t(r[i] ^ first[i]);
        }
    }
}

void sumRowsOfBytes(const std::uint8_t* const* rows, const std::int32_t* weights, int n, int count,
                    std::int32_t* __restrict sum, std::uint8_t* __restrict differ)
{
#if defined(__x86_64__)
    if (filteredRescaleHaveAvx2()) {
        const int done = sumRowsOfBytesAvx2(rows, weights, n, count, sum, differ);
        if (done == count)
            return;
        const std::uint8_t* rest[64] = {};
        std::vector<const std::uint8_t*> many;
        const std::uint8_t** at = rest;
        if (n > 64) {
            many.resize(std::size_t(n));
            at = many.data();
        }
        for (int k = 0; k < n; ++k)
            at[k] = rows[k] + done;
        sumRowsPlain(at, weights, n, count - done, sum + done, differ + done);
        return;
    }
#endif
    sumRowsPlain(rows, weights, n, count, sum, differ);
}

template <int C>
void columnOfBytes(const std::uint8_t* const* rows, const std::int32_t* weights, int n, int width,
                   std::uint8_t* __restrict out)
{
    constexpr int block = C == 3 ? kBlock / 96 * 96 : kBlock; // whole vectors of whole pixels
    alignas(32) std::int32_t sum[block];
    alignas(32) std::uint8_t differ[block];
    const std::uint8_t* blockRows[64];
    std::vector<const std::uint8_t*> manyRows;
    const std::uint8_t** at = blockRows;
    if (n > 64) {
        manyRows.resize(std::size_t(n));
        at = manyRows.data();
    }
    const int total = width * C;
    for (int i0 = 0; i0 < total; i0 += block) {
        const int count = std::min(block, total - i0);
        for (int k = 0; k < n; ++k)
            at[k] = rows[k] + i0;
        sumRowsOfBytes(at, weights, n, count, sum, differ);
        const std::uint8_t* first = rows[0] + i0;
        std::uint8_t* o = out + i0;
        for (int i = 0; i < count; i += C) {
            unsigned d = 0;
            for (int c = 0; c < C; ++c)
                d |= differ[i + c];
            if (!d) {
                for (int c = 0; c < C; ++c)
                    o[i + c] = first[i + c];
                continue;
            }
            constexpr int colour = C == 4 ? 3 : C;
            for (int c = 0; c < colour; ++c)
                o[i + c] = clampByte(sum[i + c]);
            if constexpr (C == 4)
                o[i + 3] = std::uint8_t(std::clamp(int(std::lround(float(sum[i + 3]) * (1.0f / 65535.0f))), 0, 255));
        }
    }
}

// The rescale for one layout; fetch(row, x, channels) reads source pixels.
// With `direct`, source rows hold C bytes a pixel and are read as they are.
// Rows, not columns: workers write runs of whole destination rows, each a
// weighted sum of whole rows of the horizontal pass, which a worker keeps
// in a ring of the few most recent source rows.
template <int C, Sums S, bool direct = false, typename SourceFetch>
bool rescale(const CDIB& src, CDIB& dst, const ResampleKernel& kernel, const Band& band, const Progress& progress,
             const SourceFetch& sourceFetch)
{
    using L = Layout<C, S>;
    using Buffer = typename L::Buffer;
    const int srcW = src.GetWidth(), srcH = src.GetHeight();
    const int dstW = dst.GetWidth(), dstH = dst.GetHeight();
    const double sx = double(dstW) / srcW, sy = double(dstH) / srcH;
    const int bandRows = band.srcEnd - band.srcFirst;
    const int outRows = band.dstBottom - band.dstTop;
    // Small images are not worth waking a team for.
    const bool parallel = std::int64_t(dstW) * (srcH + dstH) > kParallelWork;
    const std::shared_ptr<const TapTable> rowList =
        tableFor(band.dstTop, band.dstBottom, srcH, sy, kernel, band.srcFirst, bandRows, parallel, "rows");
    const std::shared_ptr<const TapTable> columnList =
        rowList ? tableFor(0, dstW, srcW, sx, kernel, 0, srcW, parallel, "columns") : nullptr;
    if (!columnList)
        return false;
    const TapTable &rowTable = *rowList, &columnTable = *columnList;

    std::atomic<int> failed{0};
    std::atomic<int> done{0};
    const int workers = parallel ? std::max(1, std::min(gfx::teamSize(), outRows)) : 1;
    // Eight source rows at a time where the processor has the vectors for
    // it: the ring then holds whole groups of eight, room for every group
    // that one row list reaches.
    const bool eight = direct && S == Sums::Byte && filteredRescaleHaveAvx2();
    const std::size_t rowValues = std::size_t(dstW) * C;
    // On more than one worker the horizontal pass of bytes goes into one
    // buffer of every band row, by groups that workers take first, and the
    // destination rows read it after.  Rings per worker would filter again
    // the source rows that neighbouring runs share (a third more of the
    // costlier pass at a few runs a worker).  Without the memory for it,
    // rings only.
    std::unique_ptr<Buffer[]> whole;
    if (workers > 1 && S == Sums::Byte)
        whole.reset(new (std::nothrow) Buffer[rowValues * std::size_t(bandRows)]);
    const int ring = eight ? (rowTable.widest + 16 + 7) / 8 * 8 : rowTable.widest;
    // Groups of the whole buffer (eight rows, or one without AVX2) from the
    // first any list reaches; each flag set once its group is written.
    const int unit = eight ? 8 : 1;
    int firstUnit = 0, units = 0;
    std::unique_ptr<std::atomic<bool>[]> written;
    if (whole) {
        int lo = bandRows, hi = -1;
        for (const Contribution& t : rowTable.taps)
            lo = std::min(lo, t.pixel), hi = std::max(hi, t.pixel);
        firstUnit = lo / unit;
        units = std::max(0, hi / unit - firstUnit + 1);
        written.reset(new (std::nothrow) std::atomic<bool>[std::size_t(std::max(1, units))]);
        if (!written)
            whole.reset();
        for (int u = 0; written && u < units; ++u)
            written[std::size_t(u)].store(false, std::memory_order_relaxed);
    }

    // What a worker keeps between the rows it runs.
    struct Scratch {
        bool ready = false;
        std::vector<Buffer> rows;
        std::vector<int> held;
        std::vector<std::uint8_t> turned, turnedOut, spare;
        std::vector<const Buffer*> taps;
        std::vector<std::int32_t> weights;
    };
    std::vector<Scratch> scratch(std::size_t(workers > 1 ? std::max(workers, gfx::workerCount()) : 1));
    auto prepare = [&](Scratch& w) {
        if (w.ready)
            return true;
        try {
            w.rows.resize(rowValues * std::size_t(ring));
            w.held.assign(std::size_t(ring), -1);
            if (eight) {
                w.turned.resize(std::size_t(srcW) * C * 8 + kTurnedPad);
                w.turnedOut.resize(rowValues * 8);
                w.spare.resize(rowValues);
            }
        } catch (...) {
            platform::traceException(QStringLiteral("filtered rescale: %1 rows of %2 values").arg(ring).arg(rowValues));
            failed.store(1, std::memory_order_relaxed);
            return false;
        }
        w.ready = true;
        return true;
    };
    // The horizontal pass of band row r (with AVX2, of the group of eight
    // that holds it) into its place in `base`: the worker's ring, or the
    // whole buffer.
    auto filter = [&](Scratch& w, Buffer* base, int r) {
        const bool own = base == w.rows.data();
        const int length = own ? ring : bandRows;
        Buffer* out = base + std::size_t(r % length) * rowValues;
        const std::uint8_t* row = src.GetRow(band.srcFirst + r);
        if constexpr (direct && S == Sums::Byte) {
#if defined(__x86_64__)
            if (eight) {
                // A short last group repeats its last row into lanes that
                // are not kept.
                const int g = r / 8 * 8, count = std::min(8, bandRows - g);
                const std::uint8_t* in[8];
                std::uint8_t* to[8];
                for (int i = 0; i < 8; ++i) {
                    in[i] = src.GetRow(band.srcFirst + g + std::min(i, count - 1));
                    to[i] = i < count ? base + std::size_t((g + i) % length) * rowValues : w.spare.data();
                }
                turnRows(in, srcW * C, w.turned.data());
                eightRowsOfBytes<C>(w.turned.data(), columnTable, dstW, w.turnedOut.data());
                turnBack(w.turnedOut.data(), int(rowValues), to);
                if (own)
                    for (int i = 0; i < count; ++i)
                        w.held[std::size_t((g + i) % ring)] = g + i;
                return;
            }
#endif
            rowOfBytes<C>(row, columnTable, dstW, out);
        } else {
            for (int x = 0; x < dstW; ++x) {
                const int k0 = columnTable.start[std::size_t(x)];
                std::int32_t v[C];
                filteredRescaleCombine<C, S>(columnTable.taps.data() + k0, std::size_t(columnTable.start[std::size_t(x) + 1] - k0),
                              [&](int px, std::int32_t* ch) { sourceFetch(row, px, ch); }, v);
                for (int c = 0; c < C; ++c)
                    out[std::size_t(x) * C + std::size_t(c)] = Buffer(v[c]);
            }
        }
        if (own)
            w.held[std::size_t(r % ring)] = r;
    };
    // Band row r horizontally filtered: from the whole buffer once its group
    // is written there, or else from the worker's ring, filtered there
    // first when it is not held (a group still being written by a worker
    // the machine has put aside is done again rather than waited for).
    auto filtered = [&](Scratch& w, int r) -> const Buffer* {
        if (whole && written[std::size_t(r / unit - firstUnit)].load(std::memory_order_acquire))
            return whole.get() + std::size_t(r) * rowValues;
        Buffer* out = w.rows.data() + std::size_t(r % ring) * rowValues;
        if (w.held[std::size_t(r % ring)] != r)
            filter(w, w.rows.data(), r);
        return out;
    };
    // Destination row y of the band, 1 as the calling thread reports.
    auto destinationRow = [&](Scratch& w, int y, bool reporter) {
        try {
            const int k0 = rowTable.start[std::size_t(y)], n = rowTable.start[std::size_t(y) + 1] - k0;
            const Contribution* list = rowTable.taps.data() + k0;
            w.taps.resize(std::size_t(n));
            w.weights.resize(std::size_t(n));
            for (int k = 0; k < n; ++k) {
                w.taps[std::size_t(k)] = filtered(w, list[k].pixel);
                w.weights[std::size_t(k)] = list[k].weight;
            }
            auto* out = reinterpret_cast<typename L::Pixel*>(dst.GetRow(band.dstTop + y));
            if constexpr (S == Sums::Byte) {
                columnOfBytes<C>(w.taps.data(), w.weights.data(), n, dstW, out);
            } else {
                // The same tap list read through the buffered rows in order.
                std::vector<Contribution> order(list, list + n);
                for (int k = 0; k < n; ++k)
                    order[std::size_t(k)].pixel = k;
                for (int x = 0; x < dstW; ++x) {
                    std::int32_t v[C];
                    filteredRescaleCombine<C, S>(order.data(), order.size(),
                                  [&](int k, std::int32_t* ch) {
                                      const Buffer* b = w.taps[std::size_t(k)] + std::size_t(x) * C;
                                      for (int c = 0; c < C; ++c)
                                          ch[c] = std::int32_t(b[c]);
                                  },
                                  v);
                    for (int c = 0; c < C; ++c)
                        out[std::size_t(x) * C + std::size_t(c)] = typename L::Pixel(v[c]);
                }
            }
        } catch (...) {
            platform::traceException(QStringLiteral("filtered rescale: row %1").arg(band.dstTop + y));
            failed.store(1, std::memory_order_relaxed);
            return false;
        }
        const int d = done.fetch_add(1) + 1;
        if (reporter && progress.callback && filteredRescaleMulDiv(d, 100, outRows) != filteredRescaleMulDiv(d - 1, 100, outRows)) {
            const int value = progress.startPercent + filteredRescaleMulDiv(d, progress.span, outRows);
            if (!progress.callback(progress.context, std::uint32_t(std::max(0, value)), 100))
                failed.store(1, std::memory_order_relaxed);
        }
        return failed.load(std::memory_order_relaxed) == 0;
    };

    if (workers == 1) {
        Scratch& w = scratch[0];
        for (int y = 0; y < outRows && prepare(w); ++y)
            if (!destinationRow(w, y, true))
                break;
        return failed.load() == 0;
    }
    // The pool's workers, not an OpenMP team: the caller waits only for
    // the rows, never for a worker a loaded machine has not yet woken, and
    // nobody spins.
    if (whole) {
        // One batch: the groups of the whole buffer first, a few at a time,
        // then the destination rows a few at a time, so that no worker
        // waits for the others between the passes.
        constexpr int kGroupsAChunk = 2;
        const int groupChunks = (units + kGroupsAChunk - 1) / kGroupsAChunk;
        const int rowsAChunk = std::max(1, outRows / (8 * workers));
        const int rowChunks = (outRows + rowsAChunk - 1) / rowsAChunk;
        gfx::runRowChunks(groupChunks + rowChunks, workers, 1, [&](int item, int worker) {
            Scratch& w = scratch[std::size_t(worker)];
            if (!prepare(w))
                return false;
            if (item >= groupChunks) {
                const int y0 = (item - groupChunks) * rowsAChunk, y1 = std::min(outRows, y0 + rowsAChunk);
                for (int y = y0; y < y1; ++y)
                    if (!destinationRow(w, y, worker == 0))
                        return false;
                return true;
            }
            const int u0 = item * kGroupsAChunk, u1 = std::min(units, u0 + kGroupsAChunk);
            // The buffer is fresh: its rows are made present in one call
            // rather than faulted in page by page.
            const int r0 = (firstUnit + u0) * unit, r1 = std::min(bandRows, (firstUnit + u1) * unit);
            platform::PopulatePages(whole.get() + std::size_t(r0) * rowValues,
                                    std::size_t(r1 - r0) * rowValues * sizeof(Buffer));
            for (int u = u0; u < u1; ++u) {
                try {
                    filter(w, whole.get(), (firstUnit + u) * unit);
                } catch (...) {
                    platform::traceException(
                        QStringLiteral("filtered rescale: source row %1").arg(band.srcFirst + (firstUnit + u) * unit));
                    failed.store(1, std::memory_order_relaxed);
                    return false;
                }
                written[std::size_t(u)].store(true, std::memory_order_release);
            }
            return failed.load(std::memory_order_relaxed) == 0;
        });
        return failed.load() == 0;
    }
    // Runs of rows, a few for every worker, handed out as workers come
    // free, so that one held up on a busy machine does not keep the rest
    // waiting; the source rows a run shares with its neighbour are
    // filtered twice.
    const int runs = std::min(outRows, 3 * workers);
    gfx::runRowChunks(runs, workers, 1, [&](int run, int worker) {
        Scratch& w = scratch[std::size_t(worker)];
        if (!prepare(w))
            return false;
        const int y0 = int(std::int64_t(outRows) * run / runs), y1 = int(std::int64_t(outRows) * (run + 1) / runs);
        for (int y = y0; y < y1; ++y)
            if (!destinationRow(w, y, worker == 0))
                return false;
        return true;
    });
    return failed.load() == 0;
}

} // namespace

ResampleKernel ResampleKernelFor(int method)
{
    switch (method) {
    case Box: return {boxKernel, 0.5};
    case Triangle: return {triangleKernel, 1.0};
    case Hermite: return {hermiteKernel, 1.0};
    case Bell: return {bellKernel, 1.5};
    case BSpline: return {bSplineKernel, 2.0};
    case Mitchell: return {mitchellKernel, 2.0};
    default: return {lanczos3Kernel, 3.0};
    }
}

bool FilteredRescale(int method, const CDIB& source, CDIB& destination, const CFilterParams& params,
                     FilterProgressCallback callback, void* context, double progressStart, double progressEnd,
                     bool floatFor64)
{
    const BITMAPINFOHEADER* header = source.GetHeader();
    if (!header || !destination.GetHeader())
        return false;
    const int srcBits = source.GetBitCount(), dstBits = destination.GetBitCount();
    const std::uint32_t compression = header->biCompression;
    if (!(compression == 0 || compression == kCompressionGrey16 || compression == kCompressionSixteenBpc
          || srcBits == 32))
        return false;
    const int srcW = source.GetWidth(), srcH = source.GetHeight();
    const int dstW = destination.GetWidth(), dstH = destination.GetHeight();
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return false;

    if (dstBits == 8) {
        RGBQUAD* table = destination.GetColorTable();
        for (int i = 0; table && i < std::min(256, destination.GetColorCount()); ++i)
            table[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    }

    ResampleKernel kernel = ResampleKernelFor(method);
    if (double(std::abs(destination.GetHeader()->biWidth)) < kernel.support
        || double(std::abs(destination.GetHeader()->biHeight)) < kernel.support)
        kernel = ResampleKernelFor(Box);

    const bool grey = dstBits == 8 || dstBits == 16;
    const bool useFloat = floatFor64 && srcBits == 64;
    const double sy = double(dstH) / srcH;

    Band band{0, dstH, 0, srcH};
    if (!params.destination.IsEmpty()) {
        band.dstTop = std::clamp(params.bandFirstRow, 0, dstH);
        band.dstBottom = std::clamp(params.bandEndRow, band.dstTop, dstH);
        const int reach = sy >= 1.0 ? int(kernel.support) : int(kernel.support / sy + 0.5);
        const int margin = std::min(srcH / 2, reach);
        if (params.bandFirstRow == 0)
            band.srcEnd = std::max(1, srcH / 2 + margin);
        else
            band.srcFirst = std::min(srcH - 1, srcH / 2 - margin);
    }
    if (band.dstBottom <= band.dstTop)
        return true;

    const int startPercent = int(100.0 * progressStart);
    const Progress progress{callback, context, startPercent, int(100.0 * progressEnd) - startPercent};

    const RGBQUAD* palette = source.GetColorTable();
    const int paletteSize = palette ? source.GetColorCount() : 0;
    auto entry = [palette, paletteSize](int index) {
        static const RGBQUAD none{0, 0, 0, 0};
        return index < paletteSize ? palette[index] : none;
    };
    auto index1 = [](const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
    auto index4 = [](const std::uint8_t* row, int x) { return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; };

    if (grey) {
        if (dstBits == 8 && srcBits == 8)
            return rescale<1, Sums::Byte, true>(source, destination, kernel, band, progress,
                                          [](const std::uint8_t* row, int x, std::int32_t* v) { v[0] = row[x]; });
        if (dstBits == 8 && srcBits == 4)
            return rescale<1, Sums::Byte>(source, destination, kernel, band, progress,
                                          [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = entry(index4(row, x)).rgbGreen;
                                          });
        if (dstBits == 8 && srcBits == 1)
            return rescale<1, Sums::Byte>(source, destination, kernel, band, progress,
                                          [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = entry(index1(row, x)).rgbGreen;
                                          });
        if (dstBits == 16 && srcBits == 16)
            return rescale<1, Sums::Wide>(source, destination, kernel, band, progress,
                                          [](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = reinterpret_cast<const std::uint16_t*>(row)[x];
                                          });
        return false;
    }
    auto fromPalette = [&](int index, std::int32_t* v) {
        const RGBQUAD q = entry(index);
        v[0] = q.rgbBlue, v[1] = q.rgbGreen, v[2] = q.rgbRed;
    };
    switch (srcBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
        if (dstBits != 24)
            return false;
        break;
    default:
        if (dstBits != srcBits)
            return false;
    }
    switch (srcBits) {
    case 1:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(index1(row, x), v);
                                      });
    case 4:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(index4(row, x), v);
                                      });
    case 8:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(row[x], v);
                                      });
    case 16:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const int p = reinterpret_cast<const std::uint16_t*>(row)[x];
                                          v[0] = (p & 31) * 8, v[1] = (p >> 2) & 0xF8, v[2] = (p >> 7) & 0xF8;
                                      });
    case 24:
        return rescale<3, Sums::Byte, true>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const std::uint8_t* p = row + 3 * std::size_t(x);
                                          v[0] = p[0], v[1] = p[1], v[2] = p[2];
                                      });
    case 32:
        return rescale<4, Sums::Byte, true>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const std::uint8_t* p = row + 4 * std::size_t(x);
                                          v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = p[3];
                                      });
    case 64: {
        auto fetch = [](const std::uint8_t* row, int x, std::int32_t* v) {
            const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * std::size_t(x);
            v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = p[3];
        };
        return useFloat ? rescale<4, Sums::Float>(source, destination, kernel, band, progress, fetch)
                        : rescale<4, Sums::Wide>(source, destination, kernel, band, progress, fetch);
    }
    default:
        return false;
    }
}

} // namespace pimage
