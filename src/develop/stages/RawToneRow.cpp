/*
 * Turns a row of four-value camera pixels into output pixels through table lookups and one or two
 * colour matrices. RunRawToneRow picks the road: vectorRow works in blocks of 64 pixels and leaves
 * the rest of the row to scalarRow, which can also do a whole row alone. Both must give the same
 * levels for the same input, so a change to the arithmetic of one has to be made in the other. The
 * settings are only read; results go to out and to the caller's list of clipped pixels.
 */
#include "develop/stages/RawToneRow.h"

#include "develop/stages/RoundToLevel.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace develop {

namespace {

// Pixels from..n one at a time; clipped pixels are listed by their place in the row.
int scalarRow(const RawToneRow& row, const std::uint16_t* in, std::uint16_t* out, int from, int n, int* clipped)
{
    const auto& m = row.toWorking;
    const auto& t = row.toOutput;
    int count = 0;
    for (int x = from; x < n; ++x) {
        const std::uint16_t* p = in + std::size_t(x) * 4;
        const int a = row.channel[0][p[0]], b = row.channel[1][p[1]], c = row.channel[2][p[2]];
        // Tests the values after the channel tables, not the camera values. A listed pixel is
        // still written below like the others, so the caller has to replace it afterwards.
        if (row.mayClip && std::max({a, b, c}) > row.clip)
            clipped[count++] = x;
        const float f[3] = {float(a), float(b), float(c)};
        int w[3];
        for (int r = 0; r < 3; ++r)
            w[r] = row.working[r][RoundToLevel(m[r][0] * f[0] + m[r][1] * f[1] + m[r][2] * f[2])];
        std::uint16_t* o = out + std::size_t(x) * 4;
        if (row.outputMatrix) {
            const float lin[3] = {float(w[0]), float(w[1]), float(w[2])};
            for (int r = 0; r < 3; ++r)
                o[r] = row.outputEncode[RoundToLevel(t[r][0] * lin[0] + t[r][1] * lin[1] + t[r][2] * lin[2])];
        } else {
            for (int r = 0; r < 3; ++r)
                o[r] = std::uint16_t(w[r]);
        }
        o[3] = 0;
    }
    return count;
}

#if defined(__x86_64__)
#define VELMORA_AVX2 __attribute__((target("avx2")))
#define VELMORA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// RoundToLevel on eight lanes: the minimum keeps a NaN (its second
// operand), which converts to INT_MIN as a value below -2^31 does.
VELMORA_AVX2_INLINE __m256i roundToLevels(__m256 v)
{
    // 70000 lies above the top level, so the cap changes no valid result. It is needed because a
    // float too large for an int converts to INT_MIN: 3e9 would end as 0, while capped it ends as
    // 65535.
    const __m256i i = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_set1_ps(70000.0f), v));
    // The result indexes tables of 65536 entries without a further check, so it must stay within
    // 0..65535.
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(65535));
}

// Row r of m applied to the three planes at lane group i, in the scalar
// road's order of products and sums.
VELMORA_AVX2_INLINE __m256i matrixLevels(const float (&m)[3][3], int r, const int* a, const int* b, const int* c)
{
    const __m256 x = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)));
    const __m256 y = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    const __m256 z = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)));
    // Products and sums stay separate operations, each rounded by itself; a fused multiply-add
    // could give another level than scalarRow.
    const __m256 s = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[r][0]), x),
                                                 _mm256_mul_ps(_mm256_set1_ps(m[r][1]), y)),
                                   _mm256_mul_ps(_mm256_set1_ps(m[r][2]), z));
    return roundToLevels(s);
}

// A block of pixels stage by stage, each table's reads together; the
// levels between the stages are kept as planes for the vector steps.
constexpr int kRawToneRowBlock = 64;

// Must run only where the processor has AVX2. With n = 150 two blocks cover pixels 0..127 and
// scalarRow does the last 22.
VELMORA_AVX2 int vectorRow(const RawToneRow& row, const std::uint16_t* in, std::uint16_t* out, int n, int* clipped)
{
    // The aligned stores below need the 32-byte alignment. Both arrays are used twice per block:
    // plane first holds channel values, then working values, and level the rounded result of each
    // matrix.
    alignas(32) int plane[3][kRawToneRowBlock];
    alignas(32) int level[3][kRawToneRowBlock];
    int count = 0;
    int x = 0;
    for (; x + kRawToneRowBlock <= n; x += kRawToneRowBlock) {
        const std::uint16_t* p = in + std::size_t(x) * 4;
        for (int i = 0; i < kRawToneRowBlock; ++i) {
            const int a = row.channel[0][p[4 * i]], b = row.channel[1][p[4 * i + 1]], c = row.channel[2][p[4 * i + 2]];
            plane[0][i] = a, plane[1][i] = b, plane[2][i] = c;
            if (row.mayClip && std::max({a, b, c}) > row.clip)
                clipped[count++] = x + i;
        }
        for (int i = 0; i < kRawToneRowBlock; i += 8)
            for (int r = 0; r < 3; ++r)
                _mm256_store_si256(reinterpret_cast<__m256i*>(level[r] + i),
                                   matrixLevels(row.toWorking, r, plane[0] + i, plane[1] + i, plane[2] + i));
        std::uint16_t* o = out + std::size_t(x) * 4;
        if (!row.outputMatrix) {
            for (int i = 0; i < kRawToneRowBlock; ++i) {
                // On this little-endian processor the lowest 16 bits land first, giving red,
                // green, blue; the untouched top 16 bits write the fourth value as 0.
                const std::uint64_t v = std::uint64_t(row.working[0][level[0][i]]) |
                                        std::uint64_t(row.working[1][level[1][i]]) << 16 |
                                        std::uint64_t(row.working[2][level[2][i]]) << 32;
                std::memcpy(o + 4 * i, &v, 8);
            }
            continue;
        }
        // The planes may be overwritten here because the first matrix has already read them for
        // the whole block.
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < kRawToneRowBlock; ++i)
                plane[r][i] = row.working[r][level[r][i]];
        for (int i = 0; i < kRawToneRowBlock; i += 8)
            for (int r = 0; r < 3; ++r)
                _mm256_store_si256(reinterpret_cast<__m256i*>(level[r] + i),
                                   matrixLevels(row.toOutput, r, plane[0] + i, plane[1] + i, plane[2] + i));
        for (int i = 0; i < kRawToneRowBlock; ++i) {
            const std::uint64_t v = std::uint64_t(row.outputEncode[level[0][i]]) |
                                    std::uint64_t(row.outputEncode[level[1][i]]) << 16 |
                                    std::uint64_t(row.outputEncode[level[2][i]]) << 32;
            std::memcpy(o + 4 * i, &v, 8);
        }
    }
    // The tail appends behind the entries found so far, so the list stays gapless and in ascending
    // order.
    return count + scalarRow(row, in, out, x, n, clipped + count);
}

#undef VELMORA_AVX2_INLINE
#undef VELMORA_AVX2

bool rawToneRowHasAvx2()
{
    // Asked once and kept, as this runs for every row.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

int RunRawToneRow(const RawToneRow& row, const std::uint16_t* in, std::uint16_t* out, int n, int* clipped, bool vector)
{
#if defined(__x86_64__)
    if (vector && rawToneRowHasAvx2())
        return vectorRow(row, in, out, n, clipped);
#endif
    (void)vector;
    return scalarRow(row, in, out, 0, n, clipped);
}

} // namespace develop
