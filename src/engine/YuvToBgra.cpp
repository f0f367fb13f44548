/*
 * Converts 4:2:0 YUV rows to opaque BGRA pixels, or tells which runs of a BGRA row already hold
 * what the conversion would give. The matrix and range become six 16-bit factors; a converted row
 * then goes through AVX2 where the processor has it, SSE2 for what is left, and a plain loop for
 * the last pixels. All three do the same integer arithmetic, and the comparison relies on that, so
 * a change to one must be made in the others. Whole pictures may be written past the caches and
 * therefore end with a fence.
 */
#include "engine/YuvToBgra.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace KerboVE {

namespace {

// Every term is (8 * (sample - offset) * coefficient) >> 16 in 16 bits, the
// coefficients being the matrix's factors times 2^13; the terms are added,
// then clamped to a byte, never rounded.
struct Factors {
    // yOffset is in eighths of a sample step, like the samples once shifted left by 3. The
    // two-letter factors name the chroma plane first and the colour it adds to second.
    std::int16_t y, yOffset, vr, ub, ug, vg;
};

// Divides by 2^16, rounding to nearest, and clamps to 16 bits. Callers pass a 16.16 factor shifted
// left by 13, so the result is the factor times 2^13: limited-range luma, 76309 in 16.16, becomes
// 9539.
constexpr std::int16_t toInt16(std::int64_t scaled16)
{
    return std::int16_t(std::clamp<std::int64_t>((scaled16 + (1 << 15)) >> 16, -32768, 32767));
}

constexpr Factors factorsFor(YuvColour colour)
{
    // The general scaler's factors in 16-bit fixed point, for limited-range
    // chroma: V to red, U to blue, U and V to green.
    std::int64_t vr = 104597, ub = 132201, ug = -25675, vg = -53279;
    switch (colour.matrix) {
    // The values set above are already those of BT.601.
    case YuvMatrix::Bt601: break;
    case YuvMatrix::Bt709: vr = 117489, ub = 138438, ug = -13975, vg = -34925; break;
    case YuvMatrix::Bt2020: vr = 110013, ub = 140363, ug = -12277, vg = -42626; break;
    case YuvMatrix::Fcc: vr = 104448, ub = 132798, ug = -24759, vg = -53109; break;
    case YuvMatrix::Smpte240: vr = 117579, ub = 136230, ug = -16907, vg = -35559; break;
    }
    std::int64_t y = 1 << 16, yOffset = 0;
    // Full-range chroma spans 255 steps where limited range spans 224, so each step counts for
    // less. Luma keeps a factor of one, 8192 after scaling, and every luma byte comes out
    // unchanged.
    if (colour.fullRange) {
        vr = vr * 224 / 255;
        ub = ub * 224 / 255;
        ug = ug * 224 / 255;
        vg = vg * 224 / 255;
    } else {
        // Limited-range luma runs from 16 to 235, so its 219 steps are stretched over 255. The
        // offset of 16 ends up as 128 in eighths.
        y = y * 255 / 219;
        yOffset = 16 << 16;
    }
    return Factors{toInt16(y << 13), toInt16(yOffset << 3), toInt16(vr << 13), toInt16(ub << 13),
                   toInt16(ug << 13), toInt16(vg << 13)};
}

// Worked out at compile time for the engine's own colour, which the two single-row functions take
// for granted.
constexpr Factors kPlanes = factorsFor(kPlaneColour);
constexpr int kChromaOffset = 128 << 3;

// The plain twin of the mulhi instructions: a negative product rounds down, not towards zero, just
// as theirs does. Dividing by 65536 instead would make the last pixels of a row differ from the
// rest.
inline int highHalf(int a, int b)
{
    return (a * b) >> 16;
}

inline std::uint8_t toByte(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Takes pixels from up to but not including to, counted from the pointers given, two neighbours
// sharing a chroma sample. With BT.709 in limited range, Y 63, U 102, V 240 gives luma 54; red is
// 54 + 200 = 254, blue 54 - 55 and green 54 + 5 - 60, both clamped to 0.
void pixelsPlain(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out, int from,
                 int to, const Factors& f)
{
    for (int x = from; x < to; ++x) {
        const int cu = (u[x >> 1] << 3) - kChromaOffset, cv = (v[x >> 1] << 3) - kChromaOffset;
        const int luma = highHalf((y[x] << 3) - f.yOffset, f.y);
        std::uint8_t* p = out + 4 * x;
        p[0] = toByte(luma + highHalf(cu, f.ub));
        p[1] = toByte(luma + (highHalf(cu, f.ug) + highHalf(cv, f.vg)));
        p[2] = toByte(luma + highHalf(cv, f.vr));
        p[3] = 255;
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step: the chroma terms once per sample, doubled across
// their two pixels.
template <bool Stream>
inline void put(std::uint8_t* p, __m128i v)
{
    // The streaming store faults unless p is 16-byte aligned. convertRow checks the start of the
    // row, and each step of 64 bytes keeps the alignment.
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Returns how many pixels it did, a multiple of 16; the caller must do the rest. The loads read
// exactly 16 luma and 8 chroma bytes a step, so nothing past the width is touched.
template <bool Stream>
int pixelsSse2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out, int width,
               const Factors& f)
{
    // As a 16-bit value -256 is 0xFF00, which puts 255 in the byte above red.
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), alpha = _mm_set1_epi16(-256);
    const __m128i offset = _mm_set1_epi16(kChromaOffset), yOffset = _mm_set1_epi16(f.yOffset);
    const __m128i fy = _mm_set1_epi16(f.y), fvr = _mm_set1_epi16(f.vr), fub = _mm_set1_epi16(f.ub),
                  fug = _mm_set1_epi16(f.ug), fvg = _mm_set1_epi16(f.vg);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i cu = _mm_sub_epi16(
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero), 3),
            offset);
        const __m128i cv = _mm_sub_epi16(
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero), 3),
            offset);
        const __m128i bt = _mm_mulhi_epi16(cu, fub), rt = _mm_mulhi_epi16(cv, fvr);
        const __m128i gt = _mm_add_epi16(_mm_mulhi_epi16(cu, fug), _mm_mulhi_epi16(cv, fvg));
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        // Each half makes eight pixels from the low or high luma bytes and four of the eight
        // chroma terms, each used twice.
        for (int half = 0; half < 2; ++half) {
            const __m128i b2 = half ? _mm_unpackhi_epi16(bt, bt) : _mm_unpacklo_epi16(bt, bt);
            const __m128i g2 = half ? _mm_unpackhi_epi16(gt, gt) : _mm_unpacklo_epi16(gt, gt);
            const __m128i r2 = half ? _mm_unpackhi_epi16(rt, rt) : _mm_unpacklo_epi16(rt, rt);
            __m128i yy = half ? _mm_unpackhi_epi8(luma, zero) : _mm_unpacklo_epi8(luma, zero);
            yy = _mm_mulhi_epi16(_mm_sub_epi16(_mm_slli_epi16(yy, 3), yOffset), fy);
            const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(yy, b2), zero), top);
            const __m128i g = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(yy, g2), zero), top);
            const __m128i r = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(yy, r2), zero), top);
            // Blue and green share one 16-bit lane, red and alpha another; interleaving the lanes
            // gives the bytes B, G, R, A in memory.
            const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8)), ra = _mm_or_si128(r, alpha);
            std::uint8_t* p = out + 4 * (x + 8 * half);
            put<Stream>(p, _mm_unpacklo_epi16(bg, ra));
            put<Stream>(p + 16, _mm_unpackhi_epi16(bg, ra));
        }
    }
    return x;
}

// Lets a single function use AVX2 whatever the rest is built for. Such a function may run only
// where kYuvToBgraHasAvx2 is true.
#define VELMORA_AVX2 __attribute__((target("avx2")))

// Each 16-bit chroma term twice, in pixel order, for the first or the
// second sixteen pixels: the in-lane unpacks give the quarters [0 2 | 1 3],
// put back in order across the lanes.
VELMORA_AVX2 inline __m256i doubled(__m256i t, int half)
{
    const __m256i lo = _mm256_unpacklo_epi16(t, t), hi = _mm256_unpackhi_epi16(t, t);
    // 0x20 joins the low lanes, terms 0 to 3 and 4 to 7, for the first half; 0x31 joins the high
    // lanes, terms 8 to 11 and 12 to 15.
    return half ? _mm256_permute2x128_si256(lo, hi, 0x31) : _mm256_permute2x128_si256(lo, hi, 0x20);
}

template <bool Stream>
VELMORA_AVX2 inline void put(std::uint8_t* p, __m256i v)
{
    if constexpr (Stream) {
        // Pictures are 16-byte aligned, not always 32.
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
}

// What becomes of sixteen converted pixels (two registers of eight) at p:
// stored, stored past the caches, or compared with the pixels there
// (marks[i] says whether pixels 16i .. 16i + 15 matched).
struct Stored {
    VELMORA_AVX2 static void take(std::uint8_t* p, __m256i a, __m256i b, std::uint8_t*, int)
    {
        put<false>(p, a);
        put<false>(p + 32, b);
    }
};
struct Streamed {
    VELMORA_AVX2 static void take(std::uint8_t* p, __m256i a, __m256i b, std::uint8_t*, int)
    {
        put<true>(p, a);
        put<true>(p + 32, b);
    }
};
struct Compared {
    VELMORA_AVX2 static void take(std::uint8_t* p, __m256i a, __m256i b, std::uint8_t* marks, int run)
    {
        const __m256i same =
            _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                             _mm256_cmpeq_epi8(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))));
        // One only when all 64 bytes match, alpha included, so a row whose alpha is not 255 never
        // matches.
        marks[run] = _mm256_movemask_epi8(same) == -1;
    }
};

// Thirty-two pixels a step, the same arithmetic.
template <typename Sink>
VELMORA_AVX2 int pixelsAvx2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out,
                            int width, const Factors& f, std::uint8_t* marks = nullptr)
{
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), alpha = _mm256_set1_epi16(-256);
    const __m256i offset = _mm256_set1_epi16(kChromaOffset), yOffset = _mm256_set1_epi16(f.yOffset);
    const __m256i fy = _mm256_set1_epi16(f.y), fvr = _mm256_set1_epi16(f.vr), fub = _mm256_set1_epi16(f.ub),
                  fug = _mm256_set1_epi16(f.ug), fvg = _mm256_set1_epi16(f.vg);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i cu = _mm256_sub_epi16(
            _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), 3),
            offset);
        const __m256i cv = _mm256_sub_epi16(
            _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), 3),
            offset);
        const __m256i bt = _mm256_mulhi_epi16(cu, fub), rt = _mm256_mulhi_epi16(cv, fvr);
        const __m256i gt = _mm256_add_epi16(_mm256_mulhi_epi16(cu, fug), _mm256_mulhi_epi16(cv, fvg));
        for (int half = 0; half < 2; ++half) {
            __m256i yy = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x + 16 * half)));
            yy = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(yy, 3), yOffset), fy);
            const __m256i b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(yy, doubled(bt, half)), zero), top);
            const __m256i g = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(yy, doubled(gt, half)), zero), top);
            const __m256i r = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(yy, doubled(rt, half)), zero), top);
            const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8)), ra = _mm256_or_si256(r, alpha);
            const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
            // The unpacks leave pixels 0-3 and 8-11 in one register, 4-7 and 12-15 in the other;
            // the permutes restore the order. The last argument is the run's index: x = 32 in the
            // second half is run 3, pixels 48 to 63.
            Sink::take(out + 4 * (x + 16 * half), _mm256_permute2x128_si256(lo, hi, 0x20),
                       _mm256_permute2x128_si256(lo, hi, 0x31), marks, x / 16 + half);
        }
    }
    return x;
}

const bool kYuvToBgraHasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

namespace {

void convertRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out, int width,
                const Factors& f, bool mayStream)
{
    int x = 0;
#if defined(__x86_64__)
    // A whole picture is written before anyone reads it again, and far
    // exceeds the caches: aligned rows bypass them, which spares reading
    // every line in before it is overwritten.
    const bool stream = mayStream && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
    if (kYuvToBgraHasAvx2)
        x = stream ? pixelsAvx2<Streamed>(y, u, v, out, width, f) : pixelsAvx2<Stored>(y, u, v, out, width, f);
    // The SSE2 kernel counts from the moved pointers, so its result is added to x. A width of 60
    // goes as 32, 16 and then 12 plain pixels. x stays even throughout, which keeps x / 2 on the
    // right chroma sample.
    x += stream ? pixelsSse2<true>(y + x, u + x / 2, v + x / 2, out + 4 * x, width - x, f)
                : pixelsSse2<false>(y + x, u + x / 2, v + x / 2, out + 4 * x, width - x, f);
#else
    (void)mayStream;
#endif
    pixelsPlain(y, u, v, out, x, width, f);
}

} // namespace

// dst is the start of row 0, not of firstRow, so bands of one picture can be converted by separate
// calls given the same pointers. Rows past the height are left out: firstRow 10 with rowCount 10
// in a picture 15 high does rows 10 to 14.
void convertYuv420ToBgra(const std::uint8_t* const src[3], const int srcStride[3], int width, int height,
                         YuvColour colour, std::uint8_t* dst, std::ptrdiff_t dstStride, int firstRow, int rowCount)
{
    if (!src || !dst || width <= 0 || height <= 0 || firstRow < 0)
        return;
    const Factors f = colour == kPlaneColour ? kPlanes : factorsFor(colour);
    const int last = std::min(height, firstRow + std::max(0, rowCount));
    // Rows 2k and 2k + 1 share chroma row k, so a band may start on an odd row. The offsets are
    // formed in ptrdiff_t, which also lets a negative stride run upwards.
    for (int row = firstRow; row < last; ++row)
        convertRow(src[0] + std::ptrdiff_t(row) * srcStride[0], src[1] + std::ptrdiff_t(row / 2) * srcStride[1],
                   src[2] + std::ptrdiff_t(row / 2) * srcStride[2], dst + std::ptrdiff_t(row) * dstStride, width, f,
                   true);
#if defined(__x86_64__)
    // The streamed rows are seen by other threads only after this.
    _mm_sfence();
#endif
}

void convertYuv420RowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
                            std::uint8_t* out)
{
    // Streaming is off because no fence follows here.
    if (y && u && v && out && width > 0)
        convertRow(y, u, v, out, width, kPlanes, false);
}

// Writes one mark for each run of 16 pixels, the last possibly shorter, so same needs room for
// width / 16 rounded up. The planes are read as BT.709 in limited range.
void compareYuv420RowWithBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
                              const std::uint8_t* row, std::uint8_t* same)
{
    if (!y || !u || !v || !row || !same || width <= 0)
        return;
    int x = 0;
#if defined(__x86_64__)
    // The cast only fits the kernel's signature: Compared reads the row and writes nothing but
    // marks.
    if (kYuvToBgraHasAvx2)
        x = pixelsAvx2<Compared>(y, u, v, const_cast<std::uint8_t*>(row), width, kPlanes, same);
#endif
    // The rest a run at a time, through a run's room.
    std::uint8_t shown[16 * 4];
    // AVX2 stops at a multiple of 32, so x / 16 is a whole run here. For a width of 40 it marks
    // runs 0 and 1, and this loop compares the last 8 pixels as run 2.
    for (; x < width; x += 16) {
        const int n = std::min(16, width - x);
        pixelsPlain(y + x, u + x / 2, v + x / 2, shown, 0, n, kPlanes);
        same[x / 16] = std::memcmp(shown, row + 4 * x, std::size_t(4 * n)) == 0;
    }
}

} // namespace KerboVE
