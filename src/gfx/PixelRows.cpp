/*
 * Converts rows of pixels between 8-bit BGRA bytes and float RGBA. Each row function first lets an
 * AVX2 routine take whole groups of pixels, if the processor has it, and that routine returns how
 * many it did. A scalar loop finishes from that index, or does the whole row when the count is 0.
 */
#include "gfx/Pixels.h"

#include <immintrin.h>

namespace gfx::detail {

bool haveAvx2()
{
    // Asked of the processor once, on the first call; later calls read the stored answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

namespace {

// Two pixels a register: the bytes widened, times 1/255, turned from BGRA
// to the float order RGBA.
__attribute__((target("avx2"))) int loadBgra8Avx2(const std::uint8_t* p, int n, bool ignoreAlpha, F4* out)
{
    const __m256 unit = _mm256_set1_ps(1.0f / 255), one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * i));
        __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(q)), unit);
        v = _mm256_permute_ps(v, _MM_SHUFFLE(3, 0, 1, 2));
        // Mask 0x88 sets bits 3 and 7, the alpha lanes of the two pixels.
        if (ignoreAlpha)
            v = _mm256_blend_ps(v, one, 0x88);
        _mm256_storeu_ps(&out[i].r, v);
    }
    return i;
}

// to8() of eight pixels: held to 0..1 (NaN to 0, as the max gives its
// second operand), times 255 plus a half, truncated; packed back in pixel
// order as BGRA.
__attribute__((target("avx2"))) int storeBgra8Avx2(std::uint8_t* p, const F4* in, int n)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
    // The packs work within 128-bit halves, which leaves the pixels as 0 2 4 6 1 3 5 7; these
    // indices put them back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i q[4];
        for (int j = 0; j < 4; ++j) {
            __m256 v = _mm256_permute_ps(_mm256_loadu_ps(&in[i + 2 * j].r), _MM_SHUFFLE(3, 0, 1, 2));
            v = _mm256_min_ps(_mm256_max_ps(v, zero), one);
            // For example 0.5 gives 127.5 + 0.5 = 128.
            q[j] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, k255), half));
        }
        const __m256i words = _mm256_packus_epi32(q[0], q[1]), words2 = _mm256_packus_epi32(q[2], q[3]);
        const __m256i bytes = _mm256_packus_epi16(words, words2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4 * i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return i;
}

} // namespace

void loadBgra8Row(const std::uint8_t* p, int n, bool ignoreAlpha, F4* out)
{
    const int done = haveAvx2() ? loadBgra8Avx2(p, n, ignoreAlpha, out) : 0;
    for (int i = done; i < n; ++i) {
        const std::uint8_t* q = p + 4 * i;
        // Multiplies by the same rounded 1/255 as the vector loop, so a pixel's value doesn't
        // depend on its place in the row.
        out[i] = {q[2] * (1.0f / 255), q[1] * (1.0f / 255), q[0] * (1.0f / 255), ignoreAlpha ? 1.0f : q[3] * (1.0f / 255)};
    }
}

void storeBgra8Row(std::uint8_t* p, const F4* in, int n)
{
    const int done = haveAvx2() ? storeBgra8Avx2(p, in, n) : 0;
    // With n = 13 the vector loop stores pixels 0 to 7 and this one 8 to 12.
    for (int i = done; i < n; ++i) {
        std::uint8_t* q = p + 4 * i;
        q[0] = to8(in[i].b); q[1] = to8(in[i].g); q[2] = to8(in[i].r); q[3] = to8(in[i].a);
    }
}

} // namespace gfx::detail
