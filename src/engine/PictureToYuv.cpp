#include "engine/PictureToYuv.h"

#include "engine/ThreadCounts.h"
#include "engine/YuvToBgra.h"
#include "platform/SharedRowPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace KerboVE {

namespace {

// BT.709 with the limited ranges (219 steps of luma, 224 of chroma), in
// fixed point of 15 bits: the engine's own colour (kPlaneColour).
constexpr int kShift = 15;
constexpr int kRY = 5983, kGY = 20127, kBY = 2032;
constexpr int kRU = -3298, kGU = -11094, kBU = 14392;
constexpr int kRV = 14392, kGV = -13073, kBV = -1320;

inline std::uint8_t lumaOf(const std::uint8_t* p)
{
    const int v = kRY * p[2] + kGY * p[1] + kBY * p[0] + (16 << kShift) + (1 << (kShift - 1));
    return std::uint8_t(v >> kShift);
}

// Chroma of the sums of 2^nShift pixels' channels.  The sums are never
// negative and each row of coefficients adds up to about zero, so the
// values stay within 16..240 and need no clamp.
inline void chromaOf(int b, int g, int r, int nShift, std::uint8_t* u, std::uint8_t* v)
{
    const int s = kShift + nShift;
    const int round = (128 << s) + (1 << (s - 1));
    *u = std::uint8_t((kRU * r + kGU * g + kBU * b + round) >> s);
    *v = std::uint8_t((kRV * r + kGV * g + kBV * b + round) >> s);
}

#if defined(__x86_64__)
// Sixteen pixels a step with the same arithmetic as the plain loops: each
// 32-bit pixel splits into the 16-bit pairs (B, R) and (G, A), whose
// multiply-adds give the weighted sums.
#define VELMORA_AVX2 __attribute__((target("avx2")))

// Eight pixels' (B, R) and (G, A) pairs.
struct Split8 {
    __m256i br, ga;
};

VELMORA_AVX2 inline Split8 split8(const std::uint8_t* p)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return {_mm256_and_si256(px, low), _mm256_and_si256(_mm256_srli_epi16(px, 8), low)};
}

VELMORA_AVX2 inline __m256i lumaOf8(const Split8& s)
{
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(s.br, _mm256_set1_epi32(int(unsigned(kRY) << 16 | unsigned(kBY)))),
                                         _mm256_madd_epi16(s.ga, _mm256_set1_epi32(kGY)));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32((16 << kShift) + (1 << (kShift - 1)))), kShift);
}

VELMORA_AVX2 inline __m256i lumaOf8(const std::uint8_t* p)
{
    return lumaOf8(split8(p));
}

// Eight 32-bit values of two registers as bytes, in order.
VELMORA_AVX2 inline __m128i packBytes(__m256i first, __m256i second)
{
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Returns the pixels done.
VELMORA_AVX2 int lumaRowAvx2(const std::uint8_t* in, std::uint8_t* out, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packBytes(lumaOf8(in + 4 * x), lumaOf8(in + 4 * x + 32)));
    return x;
}

VELMORA_AVX2 inline __m256i coefficients(int forB, int forR)
{
    return _mm256_set1_epi32(int(unsigned(forR) << 16 | (unsigned(forB) & 0xFFFF)));
}

// Four chroma samples (the low half) from eight pixels of each row: the
// rows' (B, R) and (G, A) pairs are added, then each pixel to its neighbour.
VELMORA_AVX2 inline void chromaOf4(const Split8& p, const Split8& q, __m256i* u, __m256i* v)
{
    __m256i br = _mm256_add_epi16(p.br, q.br);
    __m256i ga = _mm256_add_epi16(p.ga, q.ga);
    br = _mm256_add_epi16(br, _mm256_shuffle_epi32(br, 0xB1));
    ga = _mm256_add_epi16(ga, _mm256_shuffle_epi32(ga, 0xB1));
    constexpr int s = kShift + 2;
    const __m256i round = _mm256_set1_epi32((128 << s) + (1 << (s - 1)));
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i su = _mm256_add_epi32(_mm256_madd_epi16(br, coefficients(kBU, kRU)),
                                        _mm256_madd_epi16(ga, coefficients(kGU, 0)));
    const __m256i sv = _mm256_add_epi32(_mm256_madd_epi16(br, coefficients(kBV, kRV)),
                                        _mm256_madd_epi16(ga, coefficients(kGV, 0)));
    *u = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(su, round), s), evens);
    *v = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(sv, round), s), evens);
}

// Eight chroma samples from sixteen pixels of each row.
VELMORA_AVX2 inline void storeChroma8(const Split8 a[2], const Split8 b[2], std::uint8_t* u, std::uint8_t* v)
{
    __m256i u0, v0, u1, v1;
    chromaOf4(a[0], b[0], &u0, &v0);
    chromaOf4(a[1], b[1], &u1, &v1);
    const __m128i bytes = packBytes(_mm256_inserti128_si256(u0, _mm256_castsi256_si128(u1), 1),
                                    _mm256_inserti128_si256(v0, _mm256_castsi256_si128(v1), 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(bytes, 8));
}

// Eight chroma samples a step from sixteen pixels of each row; returns the
// samples done.
VELMORA_AVX2 int chromaRowAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* u, std::uint8_t* v,
                               int width)
{
    int x = 0;
    for (; 2 * x + 16 <= width; x += 8) {
        const Split8 pa[2] = {split8(a + 8 * x), split8(a + 8 * x + 32)};
        const Split8 pb[2] = {split8(b + 8 * x), split8(b + 8 * x + 32)};
        storeChroma8(pa, pb, u + x, v + x);
    }
    return x;
}

// Both rows' luma and their chroma in one pass, each pixel read and split
// once: the pass is the encoder's intake of every recorded frame. Returns
// the pixels done; the chroma samples done are half as many.
VELMORA_AVX2 int rowPairAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* ya, std::uint8_t* yb,
                             std::uint8_t* u, std::uint8_t* v, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const Split8 pa[2] = {split8(a + 4 * x), split8(a + 4 * x + 32)};
        const Split8 pb[2] = {split8(b + 4 * x), split8(b + 4 * x + 32)};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ya + x), packBytes(lumaOf8(pa[0]), lumaOf8(pa[1])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yb + x), packBytes(lumaOf8(pb[0]), lumaOf8(pb[1])));
        storeChroma8(pa, pb, u + x / 2, v + x / 2);
    }
    return x;
}

const bool kPictureToYuvHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Luma of a row from pixel `from` on.
void lumaRow(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int width, int from = 0)
{
    int x = from;
#if defined(__x86_64__)
    if (kPictureToYuvHasAvx2 && x == 0)
        x = lumaRowAvx2(in, out, width);
#endif
    for (; x < width; ++x)
        out[x] = lumaOf(in + 4 * x);
}

// One chroma row from two picture rows (the same row twice at an odd
// bottom edge, which gives the same mean as the one row), from sample
// `from` on.
void chromaRow(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict u,
               std::uint8_t* __restrict v, int width, int from = 0)
{
    const int whole = width / 2;
    int x = from;
#if defined(__x86_64__)
    if (kPictureToYuvHasAvx2 && x == 0)
        x = chromaRowAvx2(a, b, u, v, width);
#endif
    for (; x < whole; ++x) {
        const std::uint8_t* p = a + 8 * x;
        const std::uint8_t* q = b + 8 * x;
        chromaOf(p[0] + p[4] + q[0] + q[4], p[1] + p[5] + q[1] + q[5], p[2] + p[6] + q[2] + q[6], 2, u + x, v + x);
    }
    if (width % 2) {
        const std::uint8_t* p = a + 8 * whole;
        const std::uint8_t* q = b + 8 * whole;
        chromaOf(p[0] + q[0], p[1] + q[1], p[2] + q[2], 1, u + whole, v + whole);
    }
}

} // namespace

void convertBgraToYuv420(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                         std::uint8_t* const dst[3], const int dstStride[3], int firstPair, int pairCount)
{
    if (!src || width <= 0 || height <= 0 || firstPair < 0)
        return;
    const int lastPair = std::min(yuv420RowPairs(height), firstPair + std::max(0, pairCount));
    for (int pair = firstPair; pair < lastPair; ++pair) {
        const int y0 = 2 * pair;
        const int y1 = std::min(y0 + 1, height - 1);
        const std::uint8_t* a = src + std::ptrdiff_t(y0) * srcStride;
        const std::uint8_t* b = src + std::ptrdiff_t(y1) * srcStride;
        std::uint8_t* ya = dst[0] + std::ptrdiff_t(y0) * dstStride[0];
        std::uint8_t* u = dst[1] + std::ptrdiff_t(pair) * dstStride[1];
        std::uint8_t* v = dst[2] + std::ptrdiff_t(pair) * dstStride[2];
        if (y1 == y0) {
            lumaRow(a, ya, width);
            chromaRow(a, b, u, v, width);
            continue;
        }
        std::uint8_t* yb = dst[0] + std::ptrdiff_t(y1) * dstStride[0];
        int done = 0;
#if defined(__x86_64__)
        if (kPictureToYuvHasAvx2)
            done = rowPairAvx2(a, b, ya, yb, u, v, width);
#endif
        lumaRow(a, ya, width, done);
        lumaRow(b, yb, width, done);
        chromaRow(a, b, u, v, width, done / 2);
    }
}

void convertBgraToYuv420Keeping(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                                const std::uint8_t* const planes[3], const int planeStride[3],
                                std::uint8_t* const dst[3], const int dstStride[3], int firstChanged,
                                int changedRows)
{
    if (!src || width <= 0 || height <= 0)
        return;
    if (!planes || !planes[0] || !planes[1] || !planes[2]) {
        convertBgraToYuv420(src, srcStride, width, height, dst, dstStride, 0, yuv420RowPairs(height));
        return;
    }
    // Runs of sixteen pixels are compared as they are converted, nothing
    // stored; only runs drawn on are looked at block by block.
    constexpr int kRun = 16;
    const int whole = width & ~1;
    const int runs = (whole + kRun - 1) / kRun;
    std::vector<std::uint8_t> same(2 * std::size_t(std::max(runs, 1)));
    std::uint8_t shown[2][kRun * 4];
    const int pairs = yuv420RowPairs(height);
    const std::int64_t changedEnd = std::int64_t(std::max(firstChanged, 0)) + std::max(changedRows, 0);
    const int chromaWidth = (width + 1) / 2;
    for (int pair = 0; pair < pairs; ++pair) {
        const int y0 = 2 * pair;
        if (y0 + 1 < height && (y0 + 1 < firstChanged || y0 >= changedEnd)) {
            // Nothing was drawn on either row: the samples as they are.
            for (int r = 0; r < 2; ++r)
                std::memcpy(dst[0] + std::ptrdiff_t(y0 + r) * dstStride[0],
                            planes[0] + std::ptrdiff_t(y0 + r) * planeStride[0], std::size_t(width));
            for (int i = 1; i < 3; ++i)
                std::memcpy(dst[i] + std::ptrdiff_t(pair) * dstStride[i],
                            planes[i] + std::ptrdiff_t(pair) * planeStride[i], std::size_t(chromaWidth));
            continue;
        }
        if (y0 + 1 >= height) {
            // An odd bottom row has no whole blocks.
            convertBgraToYuv420(src, srcStride, width, height, dst, dstStride, pair, 1);
            continue;
        }
        const std::uint8_t* rows[2] = {src + std::ptrdiff_t(y0) * srcStride, src + std::ptrdiff_t(y0 + 1) * srcStride};
        const std::uint8_t* in[3] = {planes[0] + std::ptrdiff_t(y0) * planeStride[0],
                                     planes[1] + std::ptrdiff_t(pair) * planeStride[1],
                                     planes[2] + std::ptrdiff_t(pair) * planeStride[2]};
        std::uint8_t* out[3] = {dst[0] + std::ptrdiff_t(y0) * dstStride[0], dst[1] + std::ptrdiff_t(pair) * dstStride[1],
                                dst[2] + std::ptrdiff_t(pair) * dstStride[2]};
        const int outStride[3] = {dstStride[0], 0, 0};
        if (whole > 0) {
            compareYuv420RowWithBgra(in[0], in[1], in[2], whole, rows[0], same.data());
            compareYuv420RowWithBgra(in[0] + planeStride[0], in[1], in[2], whole, rows[1], same.data() + runs);
        }
        // Copies the samples of blocks [from, to) of this pair.
        const auto keep = [&](int from, int to) {
            for (int r = 0; r < 2; ++r)
                std::memcpy(out[0] + r * dstStride[0] + 2 * from, in[0] + r * planeStride[0] + 2 * from,
                            std::size_t(2 * (to - from)));
            std::memcpy(out[1] + from, in[1] + from, std::size_t(to - from));
            std::memcpy(out[2] + from, in[2] + from, std::size_t(to - from));
        };
        int keptFrom = -1; // the first block of the run of kept blocks
        const auto endRun = [&](int to) {
            if (keptFrom >= 0)
                keep(keptFrom, to);
            keptFrom = -1;
        };
        for (int i = 0; i < runs; ++i) {
            const int x = i * kRun, n = std::min(kRun, whole - x);
            if (same[std::size_t(i)] && same[std::size_t(runs + i)]) {
                if (keptFrom < 0)
                    keptFrom = x / 2;
                continue;
            }
            std::uint8_t* const into[3] = {out[0] + x, out[1] + x / 2, out[2] + x / 2};
            convertBgraToYuv420(rows[0] + 4 * x, srcStride, n, 2, into, outStride, 0, 1);
            for (int r = 0; r < 2; ++r)
                convertYuv420RowToBgra(in[0] + r * planeStride[0] + x, in[1] + x / 2, in[2] + x / 2, n, shown[r]);
            for (int b = 0; b < n; b += 2) {
                const bool kept = std::memcmp(rows[0] + 4 * (x + b), shown[0] + 4 * b, 8) == 0
                                  && std::memcmp(rows[1] + 4 * (x + b), shown[1] + 4 * b, 8) == 0;
                if (!kept)
                    endRun((x + b) / 2);
                else if (keptFrom < 0)
                    keptFrom = (x + b) / 2;
            }
        }
        endRun(whole / 2);
        if (whole < width) {
            // The odd right column's block.
            std::uint8_t* const into[3] = {out[0] + whole, out[1] + whole / 2, out[2] + whole / 2};
            convertBgraToYuv420(rows[0] + 4 * whole, srcStride, 1, 2, into, outStride, 0, 1);
        }
    }
}

namespace {

// The red and blue weights of luma.
struct LumaWeights {
    double r, b;
};

LumaWeights weightsOf(YuvMatrix m)
{
    switch (m) {
    case YuvMatrix::Bt601: return {0.299, 0.114};
    case YuvMatrix::Bt709: break;
    case YuvMatrix::Bt2020: return {0.2627, 0.0593};
    case YuvMatrix::Fcc: return {0.30, 0.11};
    case YuvMatrix::Smpte240: return {0.212, 0.087};
    }
    return {0.2126, 0.0722};
}

// One matrix's (Y, Pb, Pr) in another's, in 14-bit fixed point: grey stays
// grey, so luma gains terms of the chroma and chroma mixes only chroma.
struct Recoding {
    int yu, yv, uu, uv, vu, vv;
};

Recoding recodingFor(YuvMatrix from, YuvMatrix to)
{
    const LumaWeights f = weightsOf(from), t = weightsOf(to);
    // The source's (0, pb, pr) through RGB into the target's Y, Pb, Pr.
    const auto recode = [&](double pb, double pr, double* y, double* u, double* v) {
        const double r = 2 * (1 - f.r) * pr, b = 2 * (1 - f.b) * pb;
        const double g = (-f.r * r - f.b * b) / (1 - f.r - f.b);
        *y = t.r * r + (1 - t.r - t.b) * g + t.b * b;
        *u = (b - *y) / (2 * (1 - t.b));
        *v = (r - *y) / (2 * (1 - t.r));
    };
    double yu, uu, vu, yv, uv, vv;
    recode(1, 0, &yu, &uu, &vu);
    recode(0, 1, &yv, &uv, &vv);
    // Luma counts 219 steps and chroma 224 in limited range.
    const auto fixed = [](double x) { return int(std::lround(x * (1 << 14))); };
    return {fixed(yu * 219 / 224), fixed(yv * 219 / 224), fixed(uu), fixed(uv), fixed(vu), fixed(vv)};
}

// Rows a helper thread takes at a time.
constexpr int kRecodedRows = 64;

inline std::uint8_t clampByte(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

void convertYuv420Matrix(const std::uint8_t* const src[3], const int srcStride[3], int width, int height,
                         YuvMatrix from, YuvMatrix to, std::uint8_t* const dst[3], const int dstStride[3])
{
    const Recoding k = recodingFor(from, to);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    constexpr int shift = 14 + 3, round = 1 << (shift - 1);
    const int threads = conversionThreads(width, height);
    // Every luma row first, on the shared row pool: they read the source's
    // chroma rows on either side, which may be overwritten next.
    platform::runSharedRowBlocks(height, kRecodedRows, threads, [&](int begin, int end) {
        // Each chroma sample's share of luma, four times over (two chroma
        // rows weighed 3:1), 14-bit factors; one more for an odd column.
        std::vector<int> share(std::size_t(cw) + 1);
        for (int y = begin; y < end; ++y) {
            // A chroma row sits between its two luma rows: this row's
            // chroma is 3/4 of the nearer chroma row and 1/4 of the further.
            const int nearRow = y / 2, farRow = std::clamp(y % 2 ? nearRow + 1 : nearRow - 1, 0, ch - 1);
            const std::uint8_t* un = src[1] + std::ptrdiff_t(nearRow) * srcStride[1];
            const std::uint8_t* uf = src[1] + std::ptrdiff_t(farRow) * srcStride[1];
            const std::uint8_t* vn = src[2] + std::ptrdiff_t(nearRow) * srcStride[2];
            const std::uint8_t* vf = src[2] + std::ptrdiff_t(farRow) * srcStride[2];
            int* sh = share.data();
            for (int x = 0; x < cw; ++x)
                sh[x] = k.yu * (3 * un[x] + uf[x] - 4 * 128) + k.yv * (3 * vn[x] + vf[x] - 4 * 128);
            sh[cw] = sh[cw - 1];
            const std::uint8_t* in = src[0] + std::ptrdiff_t(y) * srcStride[0];
            std::uint8_t* out = dst[0] + std::ptrdiff_t(y) * dstStride[0];
            // Chroma is sited with the even columns: an odd column takes the
            // mean of its neighbours.
            const int pairs = width / 2;
            for (int c = 0; c < pairs; ++c) {
                out[2 * c] = clampByte(in[2 * c] + ((2 * sh[c] + round) >> shift));
                out[2 * c + 1] = clampByte(in[2 * c + 1] + ((sh[c] + sh[c + 1] + round) >> shift));
            }
            if (width % 2)
                out[width - 1] = clampByte(in[width - 1] + ((2 * sh[cw - 1] + round) >> shift));
        }
    });
    platform::runSharedRowBlocks(ch, kRecodedRows, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* inU = src[1] + std::ptrdiff_t(y) * srcStride[1];
            const std::uint8_t* inV = src[2] + std::ptrdiff_t(y) * srcStride[2];
            std::uint8_t* outU = dst[1] + std::ptrdiff_t(y) * dstStride[1];
            std::uint8_t* outV = dst[2] + std::ptrdiff_t(y) * dstStride[2];
            for (int x = 0; x < cw; ++x) {
                const int cu = inU[x] - 128, cv = inV[x] - 128;
                outU[x] = clampByte(128 + ((k.uu * cu + k.uv * cv + (1 << 13)) >> 14));
                outV[x] = clampByte(128 + ((k.vu * cu + k.vv * cv + (1 << 13)) >> 14));
            }
        }
    });
}

} // namespace KerboVE
