/*
 * Brightens and stretches a picture region pixel by pixel: the white level at a pixel picks a gain
 * from v1, the black level one from v2, and their product scales the channels before an offset is
 * taken off. ApplyLocalLevels checks its inputs, bounds the two curves, builds the lookup tables
 * the settings call for, then runs the rows in parallel. Plain 24 and 32 bit colour takes a short
 * path, with AVX2 where the processor has it; the rest goes through roundClamp and then the
 * finishing tables. Workers share only the tables, the stop flag and the progress state, and their
 * histogram counts are merged after the loop.
 */
#include "develop/filters/LocalLevelsTone.h"

#include "gfx/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <numbers>
#include <omp.h>

namespace develop {

using pimage::CDIBRef;

// Tabulates a gain that rolls off towards the highlights instead of scaling in a straight line.
// Row j belongs to curve[j], column v to the channel value or, for 16 bits, its high byte. The
// 8-bit table holds the result itself, the 16-bit one a ratio that the caller multiplies by the
// full value.
std::vector<float> BuildLocalToneLUT(const double curve[256], bool sixteenBit)
{
    std::vector<float> table(256 * 256);
    float weight[256];
    for (int j = 0; j < 256; ++j) {
        const float c = float(curve[j]);
        // Cubed because the gain acts on the cube of the value, on a logarithmic scale of base 50.
        // A curve value of 1 gives 49, which cancels the inverse49 below, so the table returns v
        // unchanged.
        weight[j] = 49.0f * c * c * c;
    }
    const float inverseCube = float(1.0 / (255.0 * 255.0 * 255.0));
    const float inverse49 = float(1.0 / 49.0);
    const float ln50 = float(std::log(50.0));
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int v = 0; v < 256; ++v) {
        const float fv = float(v);
        const float c = (std::pow(50.0f, fv * fv * fv * inverseCube) - 1.0f) * inverse49;
        for (int j = 0; j < 256; ++j) {
            // With a gain of 2, v = 128 gives about 197 where plain scaling would give 256.
            // Results can still pass 255, as v = 255 does with the same gain, so the caller has to
            // clamp them.
            float e = 255.0f * std::cbrt(std::log(1.0f + c * weight[j]) / ln50);
            // Column 0 is already 0, because c is 0 there, and is left out to avoid dividing zero
            // by zero.
            if (sixteenBit && v > 0)
                e /= fv;
            // The row index comes first, so the parallel loop over v writes a separate column per
            // iteration and no two threads touch the same entry.
            table[std::size_t(j) * 256 + std::size_t(v)] = e;
        }
    }
    return table;
}

namespace {

// Tally of values held at either end of the range. The general path starts a new one for each
// pixel, which lets the clipping paint tell one clipped channel from three.
struct Clip {
    int below = 0;
    int above = 0;
};

// Rounds half up and holds the result in 0..maximum, so it can index the finishing tables
// directly. Only values that rounding alone would put outside count as clipped: for a maximum of
// 255, 255.4 gives 255 uncounted, while 255.5 gives 255 and is counted. Not a number counts as
// below, which also keeps it away from the integer conversion.
inline int roundClamp(double x, int maximum, Clip& clip)
{
    if (x <= -0.5 || std::isnan(x)) {
        ++clip.below;
        return 0;
    }
    if (x >= maximum + 0.5) {
        ++clip.above;
        return maximum;
    }
    return int(std::trunc(x + 0.5));
}

#if defined(__x86_64__)
// The plain colour rows (below), four pixels at a time: the same products
// and differences in doubles, lane by lane.  roundClamp through limits: a
// value at or below -0.5 (or not a number, which the maximum sends to -1)
// truncates to 0 after the half is added, one at or above 255.5 to 256,
// held at 255.  Returns where it stopped.
// Four table entries, read one by one: gathers are slower on some cores.
__attribute__((target("avx2"), always_inline)) inline __m256d gather4(const double* table, __m128i index)
{
    // An index made from a byte stays within the 256 entries, so no bounds check is needed here.
    return _mm256_setr_pd(table[_mm_cvtsi128_si32(index)], table[_mm_extract_epi32(index, 1)],
                          table[_mm_extract_epi32(index, 2)], table[_mm_extract_epi32(index, 3)]);
}

// The factor and the amount taken away of four pixels from their white
// and black levels: v1[w] v2[b], and t0[b] (times v1[w] with the gain last).
__attribute__((target("avx2"), always_inline)) inline void pixelFactors(const std::uint8_t* wl, const std::uint8_t* b,
                                                                       const double* v1, const double* v2,
                                                                       const double* t0, bool stretch, bool gainLast,
                                                                       __m256d& scale, __m256d& sub)
{
    // Exactly four bytes are read from each level row, so the caller must have four pixels left.
    std::uint32_t wi, bi;
    std::memcpy(&wi, wl, 4);
    std::memcpy(&bi, b, 4);
    const __m128i wIndex = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(wi)));
    const __m128i bIndex = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(bi)));
    const __m256d gain = gather4(v1, wIndex);
    scale = _mm256_mul_pd(gain, gather4(v2, bIndex));
    sub = _mm256_setzero_pd();
    if (stretch)
        sub = _mm256_mul_pd(gather4(t0, bIndex), gainLast ? gain : _mm256_set1_pd(1.0));
}

// Works on one row whose pointers already stand at the region's left edge. The count returned is a
// multiple of 4 and leaves at most three pixels, which the caller finishes with the scalar loop.
// Clipping is not counted, so this serves only when the clipping paint is off.
__attribute__((target("avx2"))) int plainColourRowAvx2(const std::uint8_t* p, const std::uint8_t* b,
                                                       const std::uint8_t* wl, std::uint8_t* out, int width,
                                                       int bytes, const double* v1, const double* v2,
                                                       const double* t0, bool stretch, bool gainLast)
{
    const __m256d half = _mm256_set1_pd(0.5), low = _mm256_set1_pd(-1.0), high = _mm256_set1_pd(256.0);
    int x = 0;
    // 24 bits: the twelve channel bytes of four pixels read and written
    // together, each pixel's factors spread over its three channels.  The
    // 16-byte read stays inside the row while two more pixels follow.
    if (bytes == 3)
        for (; x + 6 <= width; x += 4) {
            __m256d scale, sub;
            pixelFactors(wl + x, b + x, v1, v2, t0, stretch, gainLast, scale, sub);
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * std::size_t(x)));
            const __m128i bytesIn[3] = {in, _mm_srli_si128(in, 4), _mm_srli_si128(in, 8)};
            // Channel bytes 0-3 belong to pixels 0 0 0 1, 4-7 to 1 1 2 2,
            // 8-11 to 2 3 3 3.
            const __m256d scales[3] = {_mm256_permute4x64_pd(scale, 0x40), _mm256_permute4x64_pd(scale, 0xA5),
                                       _mm256_permute4x64_pd(scale, 0xFE)};
            const __m256d subs[3] = {_mm256_permute4x64_pd(sub, 0x40), _mm256_permute4x64_pd(sub, 0xA5),
                                     _mm256_permute4x64_pd(sub, 0xFE)};
            __m128i r[3];
            for (int k = 0; k < 3; ++k) {
                const __m256d value =
                    _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytesIn[k])), scales[k]), subs[k]);
                // The value must be the first operand of the maximum: the instruction returns its
                // second operand when either is not a number, and that is what turns such a value
                // into -1.
                const __m256d held = _mm256_min_pd(_mm256_max_pd(value, low), high);
                r[k] = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(held, half)), _mm_set1_epi32(255));
            }
            // Saturating packs keep the order, so bytes 0 to 11 are the four finished pixels; the
            // last four only repeat r[2] and are not stored.
            const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(r[0], r[1]), _mm_packus_epi32(r[2], r[2]));
            std::uint8_t* o = out + 3 * std::size_t(x);
            // Eight bytes and then four, rather than one 16-byte store, so that nothing beyond
            // these four pixels is written.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
            const std::uint32_t last = std::uint32_t(_mm_extract_epi32(packed, 2));
            std::memcpy(o + 8, &last, 4);
        }
    // Takes 32-bit rows from the start, and for 24 bits the last group of four that the wider read
    // above had to leave.
    for (; x + 4 <= width; x += 4) {
        __m256d scale, sub;
        pixelFactors(wl + x, b + x, v1, v2, t0, stretch, gainLast, scale, sub);
        const std::uint8_t* q = p + std::size_t(x) * std::size_t(bytes);
        std::uint8_t* o = out + std::size_t(x) * std::size_t(bytes);
        for (int c = 0; c < 3; ++c) {
            const __m128i in = _mm_setr_epi32(q[c], q[bytes + c], q[2 * bytes + c], q[3 * bytes + c]);
            const __m256d value = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(in), scale), sub);
            const __m256d held = _mm256_min_pd(_mm256_max_pd(value, low), high);
            const __m128i r = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(held, half)), _mm_set1_epi32(255));
            o[c] = std::uint8_t(_mm_cvtsi128_si32(r));
            o[bytes + c] = std::uint8_t(_mm_extract_epi32(r, 1));
            o[2 * bytes + c] = std::uint8_t(_mm_extract_epi32(r, 2));
            o[3 * bytes + c] = std::uint8_t(_mm_extract_epi32(r, 3));
        }
        // The fourth byte is carried over unscaled, as the scalar loop does.
        if (bytes == 4)
            for (int l = 0; l < 4; ++l)
                o[4 * l + 3] = q[4 * l + 3];
    }
    return x;
}

bool localLevelsToneHasAvx2()
{
    // The processor is asked once; initialisation of a local static is safe when several workers
    // arrive here together.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// A steady clock, so a change of the system time can neither hold back nor flood the progress
// reports.
std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The output has the size of the region, while both level pictures are 8 bits and as large as the
// whole source. Returns false for unsuitable arguments and also when the callback answers 0; in
// the second case the output may be partly written and the histogram covers only the rows that
// were done.
bool ApplyLocalLevels(const CDIBRef& output, const CDIBRef& source, const CDIBRef& black, const CDIBRef& white,
                      const LocalLevelsTone& tone, std::array<std::uint32_t, 256>* histogram,
                      pimage::FilterProgressCallback callback, void* context, float start, float end)
{
    if (output.IsEmpty() || source.IsEmpty() || black.IsEmpty() || white.IsEmpty() || !tone.v1 || !tone.v2)
        return false;
    const int bpp = source->GetBitCount();
    if ((bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) || output->GetBitCount() != bpp)
        return false;
    const QRect all = source->GetRect();
    // An empty region stands for the whole source.
    const QRect region = tone.region.isEmpty() ? all : tone.region;
    if (!all.contains(region) || output->GetSize() != region.size())
        return false;
    for (const CDIBRef& level : {black, white})
        if (level->GetBitCount() != 8 || level->GetSize() != source->GetSize())
            return false;

    // Cleared only after the checks, so a rejected call leaves the caller's counts as they were.
    // Pixels are counted for 8, 16 and 64 bits; 24 and 32 bit pictures leave zeros.
    if (histogram)
        histogram->fill(0);
    const int M = (bpp == 16 || bpp == 64) ? 65535 : 255;
    const bool colour = bpp >= 24;
    const double l = tone.colorWeight * 0.01;
    // Damaged curves must not reach the integer conversions: a value that
    // is not a number counts as neutral, the rest are bounded.
    double v1[256], v2[256];
    for (int i = 0; i < 256; ++i) {
        v1[i] = std::isfinite(tone.v1[i]) ? std::clamp(tone.v1[i], -1e6, 1e6) : 1.0;
        v2[i] = std::isfinite(tone.v2[i]) ? std::clamp(tone.v2[i], -1e6, 1e6) : 1.0;
    }
    double t0[256], t1[256], t2[256];
    bool stretch = false;
    for (int b = 0; b < 256; ++b) {
        // Taking (v2 - 1) * M off after scaling by v2 keeps full scale in place and moves the
        // black point up. With v2 = 1.25 and M = 255 the offset is 63.75: 255 becomes 318.75 -
        // 63.75 = 255, and 51 becomes 63.75 - 63.75 = 0. t1 is the share taken off the channels
        // directly, t2 the share taken through the luma.
        t0[b] = (v2[b] - 1.0) * M;
        t1[b] = t0[b] * l;
        t2[b] = t0[b] - t1[b];
        stretch = stretch || v2[b] > 1.0;
    }
    std::vector<std::uint16_t> H, Q, K;
    if (!tone.lutMode && (tone.logTone || tone.sineTone)) {
        // One entry for each possible value, both ends included. The logarithm comes first and the
        // sine curve bends its result; both map 0 to 0 and 1 to 1, so black and full scale stay
        // put.
        H.resize(std::size_t(M) + 1);
        for (int i = 0; i <= M; ++i) {
            double x = double(i) / M;
            if (tone.logTone)
                x = std::log(1.0 + 7.0 * x) / std::log(8.0);
            if (tone.sineTone)
                x = x + 0.5 * (0.5 + 0.5 * std::sin(std::numbers::pi * (x - 0.5)) - x);
            H[std::size_t(i)] = std::uint16_t(std::clamp(std::trunc(x * M + 0.5), 0.0, double(M)));
        }
    }
    const int k = std::clamp(tone.brightening, 0, 100);
    // Zero must skip the table: z would be 1 and the division by log(z) one by zero. At k = 50 z
    // is 6, and with M = 255 an input of 51 gives 255 * log(2) / log(6), stored as 98.
    if (k > 0) {
        Q.resize(std::size_t(M) + 1);
        const double z = 1.0 + 0.002 * k * k;
        for (int i = 0; i <= M; ++i)
            Q[std::size_t(i)] = std::uint16_t(std::trunc(M * std::log(1.0 + i * (z - 1.0) / M) / std::log(z)));
    }
    if (tone.contrast != 0) {
        K.resize(std::size_t(M) + 1);
        const double a = tone.contrast / 100.0;
        for (int i = 0; i <= M; ++i) {
            // Moves i towards a sine S-curve by the fraction a, or away from it when the contrast
            // is negative. With M = 255, an input of 64 becomes 51 at contrast 50 and 77 at -50;
            // the ends and the middle do not move.
            const double v =
                std::trunc(i + a * ((M / 2.0) * (1.0 + std::sin(std::numbers::pi * (i - M / 2.0) / M)) - i) + 0.5);
            K[std::size_t(i)] = std::uint16_t(std::clamp(v, 0.0, double(M)));
        }
    }
    std::vector<float> L;
    // Built from the bounded v1, not the caller's curve. H stays empty in this mode, but Q and K
    // still apply.
    if (tone.lutMode)
        L = BuildLocalToneLUT(v1, M == 65535);
    if (bpp == 8 && output->GetColorTable())
        for (int i = 0; i < 256; ++i)
            output->GetColorTable()[i] = pimage::RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};

    // Runs the tables in the fixed order H, Q, K. The value must already lie in 0..M, because it
    // is used as an index without a check.
    auto finish = [&](int o, int w) {
        if (!H.empty()) {
            // The white gain decides how much of H shows: none at v1 = 1, half at 1.5, all from 2
            // upwards. Below 1 the share is negative and pushes the value away from H, hence the
            // clamp.
            const double r = std::min(v1[w] - 1.0, 1.0);
            o = int(std::clamp(std::trunc(H[std::size_t(o)] * r + o * (1.0 - r) + 0.5), 0.0, double(M)));
        }
        if (!Q.empty())
            o = Q[std::size_t(o)];
        if (!K.empty())
            o = K[std::size_t(o)];
        return o;
    };

    const int width = region.width(), height = region.height();
    // 24 and 32 bits at full colour weight with no tone tables or clipping
    // paint: a pixel's channels do not mix.
    const bool plainColour = (bpp == 24 || bpp == 32) && !tone.lutMode && tone.colorWeight == 100 && H.empty()
                             && Q.empty() && K.empty() && !tone.showClipping;
    // The same number sizes the counts and the team, so a thread number is always a valid index
    // into them.
    const int threads = gfx::teamSize();
    // Counted per worker and merged: the rows of a worker are its own.
    std::vector<std::array<std::uint32_t, 256>> counts(static_cast<std::size_t>(threads));
    for (auto& c : counts)
        c.fill(0);
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    // With a dynamic schedule thread 0 may get no rows at all: the worker
    // that finishes the first row reports for the whole loop.
    std::atomic<int> reporter{-1};
    // The first finished row reports, then one report in 30 ms at most.
    std::int64_t lastReport = -1;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(dynamic, 100) num_threads(threads)
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left early, so after a stop the remaining rows are passed over
        // one by one.
        if (stop.load(std::memory_order_relaxed))
            continue;
        std::array<std::uint32_t, 256>& count = counts[std::size_t(omp_get_thread_num())];
        // Source and level rows are found in source coordinates, the output row in the region's
        // own.
        const int sy = region.top() + y;
        const std::uint8_t* in = source->GetRow(sy);
        const std::uint8_t* blackRow = black->GetRow(sy);
        const std::uint8_t* whiteRow = white->GetRow(sy);
        std::uint8_t* out = output->GetRow(y);
        if (plainColour) {
            // Each stored channel on its own: the same products and
            // differences as below, without the per-pixel choices.
            const int bytes = bpp / 8;
            const std::uint8_t* p = in + std::size_t(region.left()) * std::size_t(bytes);
            const std::uint8_t* b = blackRow + region.left();
            const std::uint8_t* wl = whiteRow + region.left();
            // Needed only to call roundClamp; the counts go unread because this path requires the
            // clipping paint to be off.
            Clip clip;
            int x = 0;
#if defined(__x86_64__)
            if (localLevelsToneHasAvx2()) {
                x = plainColourRowAvx2(p, b, wl, out, width, bytes, v1, v2, t0, stretch, tone.gainLast);
                // Only p and out move on. The level rows keep their start and are indexed by x, so
                // x must not be reset.
                p += std::size_t(x) * std::size_t(bytes);
                out += std::size_t(x) * std::size_t(bytes);
            }
#endif
            for (; x < width; ++x, p += bytes, out += bytes) {
                const double s = v1[wl[x]] * v2[b[x]];
                const double sub = stretch ? t0[b[x]] * (tone.gainLast ? v1[wl[x]] : 1.0) : 0.0;
                for (int c = 0; c < 3; ++c)
                    out[c] = std::uint8_t(roundClamp(double(p[c]) * s - sub, 255, clip));
                if (bytes == 4)
                    out[3] = p[3];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const int sx = region.left() + x;
                const int b = blackRow[sx], w = whiteRow[sx];
                // With the gain last, the offset is taken off before v1 is applied: (v * v2 - t0)
                // * v1, written out as v * s - t0 * v1.
                const double f = tone.gainLast ? v1[w] : 1.0;
                const double s = v1[w] * v2[b];
                Clip clip;
                if (!colour) {
                    int v;
                    if (bpp == 8)
                        v = in[sx];
                    else {
                        std::uint16_t u;
                        std::memcpy(&u, in + 2 * sx, 2);
                        v = u;
                    }
                    double value;
                    // Both forms add (1 - v2) times full scale, the same offset as t0 with its
                    // sign turned, so a table result at full scale stays there whatever v2 is.
                    if (tone.lutMode)
                        value = bpp == 8 ? L[std::size_t(w) * 256 + std::size_t(v)] * v2[b] + (1.0 - v2[b]) * 255.0
                                         : L[std::size_t(w) * 256 + std::size_t(v >> 8)] * double(v) * v2[b]
                                               + (1.0 - v2[b]) * 65535.0;
                    else
                        value = v * s - t0[b] * f;
                    const int o = finish(roundClamp(value, M, clip), w);
                    if (bpp == 8) {
                        out[x] = std::uint8_t(o);
                        ++count[std::size_t(o)];
                    } else {
                        const std::uint16_t u = std::uint16_t(o);
                        std::memcpy(out + 2 * x, &u, 2);
                        // Rounds to the nearest of 256 bins; 65535 would land in bin 256 and is
                        // held at 255.
                        ++count[std::size_t(std::min((o + 128) >> 8, 255))];
                    }
                    continue;
                }
                // Channels as R, G, B whatever the storage order.
                double c[3];
                std::uint16_t alpha = 0;
                if (bpp == 64) {
                    std::uint16_t p[4];
                    std::memcpy(p, in + 8 * sx, 8);
                    c[0] = p[0];
                    c[1] = p[1];
                    c[2] = p[2];
                    alpha = p[3];
                } else {
                    const std::uint8_t* p = in + std::size_t(sx) * std::size_t(bpp / 8);
                    c[0] = p[2];
                    c[1] = p[1];
                    c[2] = p[0];
                    alpha = bpp == 32 ? p[3] : 0;
                }
                double value[3];
                double histogramLuma = 0;
                bool allZero = false;
                if (tone.lutMode) {
                    for (int i = 0; i < 3; ++i)
                        value[i] = bpp == 64 ? L[std::size_t(w) * 256 + (std::size_t(c[i]) >> 8)] * c[i] * v2[b]
                                                   + (1.0 - v2[b]) * 65535.0
                                             : L[std::size_t(w) * 256 + std::size_t(c[i])] * v2[b] + (1.0 - v2[b]) * 255.0;
                } else {
                    // The weights add up to 1024, so the shift by 10 gives back the grey value of
                    // equal channels. Even three channels of 65535 stay well inside an int.
                    const int Y = bpp == 64 ? (306 * int(c[0]) + 601 * int(c[1]) + 117 * int(c[2]) + 512) >> 10
                                            : (117 * int(c[2]) + 601 * int(c[1]) + 306 * int(c[0]) + 512) >> 10;
                    const double ys = Y * s;
                    const bool mixed = bpp == 64 ? tone.colorWeight != 100 : tone.colorWeight < 100;
                    // At full colour weight each channel is scaled, which strengthens colour with
                    // brightness; at weight 0 all three are shifted by the luma's gain, which
                    // keeps their differences. With l = 0.5, s = 2, c = 100 and Y = 80 the result
                    // is 100 + 50 + 40 = 190.
                    for (int i = 0; i < 3; ++i)
                        value[i] = mixed ? c[i] + l * (c[i] * s - c[i]) + (1.0 - l) * (ys - Y) : c[i] * s;
                    histogramLuma = ys;
                    if (bpp != 64) {
                        if (stretch) {
                            if (tone.colorWeight != 100 && ys != 0) {
                                // The luma share comes off as a ratio and the colour share as a
                                // constant, so the luma as a whole drops by t0 * f. With t1 = t2 =
                                // 31.875, f = 1 and ys = 127.5, q is 0.75 and the luma ends at
                                // 95.625 - 31.875 = 63.75. A luma of 0 cannot be divided by and
                                // takes the whole offset instead.
                                const double q = (ys - t2[b] * f) / ys;
                                for (double& v : value)
                                    v = q * v - t1[b] * f;
                            } else
                                for (double& v : value)
                                    v -= t0[b] * f;
                        }
                    } else if (tone.colorWeight == 100) {
                        for (double& v : value)
                            v -= t0[b];
                    } else if (t0[b] > 0) {
                        // No ratio exists for a luma of 0; the pixel is set to black below and
                        // counts as clipped in all three channels.
                        if (ys == 0)
                            allZero = true;
                        else {
                            // Held at 0 so that an offset larger than the luma cannot turn the
                            // signs of the channels.
                            const double q = std::max(ys - t2[b] * f, 0.0) / ys;
                            for (double& v : value)
                                v = q * v - t1[b] * f;
                            histogramLuma = ys - t0[b];
                        }
                    }
                }
                int o[3];
                for (int i = 0; i < 3; ++i) {
                    if (allZero) {
                        o[i] = 0;
                        ++clip.below;
                    } else
                        o[i] = finish(roundClamp(value[i], M, clip), w);
                }
                // Clipping was counted before the finishing tables, so the paint shows what the
                // levels cut off, not what the curves did. Green marks pixels with all three
                // channels at the bottom, red those with at least one at the top; a pixel cannot
                // be both, since each channel counts once.
                if (tone.showClipping) {
                    if (clip.below == 3) {
                        o[0] = 0;
                        o[1] = M;
                        o[2] = 0;
                    }
                    if (clip.above > 0) {
                        o[0] = M;
                        o[1] = 0;
                        o[2] = 0;
                    }
                }
                if (bpp == 64) {
                    const std::uint16_t p[4] = {std::uint16_t(o[0]), std::uint16_t(o[1]), std::uint16_t(o[2]), alpha};
                    std::memcpy(out + 8 * x, p, 8);
                    const int lum = tone.lutMode ? 0 : int(std::clamp(std::trunc(histogramLuma + 0.5), 0.0, 65535.0)) >> 8;
                    ++count[std::size_t(lum)];
                } else {
                    std::uint8_t* p = out + std::size_t(x) * std::size_t(bpp / 8);
                    p[0] = std::uint8_t(o[2]);
                    p[1] = std::uint8_t(o[1]);
                    p[2] = std::uint8_t(o[0]);
                    if (bpp == 32)
                        p[3] = std::uint8_t(alpha);
                }
            }
        }
        // Counts rows finished by all workers, so the reporter's figure covers the whole loop and
        // can only rise.
        const int rows = done.fetch_add(1, std::memory_order_relaxed) + 1;
        int expected = -1;
        const int me = omp_get_thread_num();
        // A failed exchange puts the current holder into expected, so the second test lets the
        // same worker through again later. The callback therefore runs on one worker, which need
        // not be the calling thread.
        if (callback && (reporter.compare_exchange_strong(expected, me) || expected == me)
            && (lastReport < 0 || steadyMilliseconds() - lastReport > 30)) {
            // Only the reporting worker reads and writes the time.
            lastReport = steadyMilliseconds();
            // Percent of the caller's overall range: half the rows with start 0.2 and end 0.6
            // gives 40.
            const float value = std::round((float(rows) / float(height) * (end - start) + start) * 100.0f);
            if (callback(context, std::uint32_t(std::max(0.0f, value)), 100) == 0)
                stop.store(true, std::memory_order_relaxed);
        }
    }
    // The parallel loop has ended here, so the counts can be added without locking.
    if (histogram)
        for (const auto& c : counts)
            for (std::size_t i = 0; i < 256; ++i)
                (*histogram)[i] += c[i];
    return !stop.load();
}

} // namespace develop
