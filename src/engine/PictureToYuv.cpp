#include "engine/PictureToYuv.h"

#include <algorithm>

namespace KerboVE {

namespace {

// BT.601 with the limited ranges (219 steps of luma, 224 of chroma), in
// fixed point of 15 bits.
constexpr int kShift = 15;
constexpr int kRY = 8414, kGY = 16519, kBY = 3208;
constexpr int kRU = -4865, kGU = -9528, kBU = 14392;
constexpr int kRV = 14392, kGV = -12061, kBV = -2332;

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

// AVX2 where the processor has it: the rows are the intake's whole cost.
__attribute__((target_clones("avx2", "default"))) void lumaRow(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = lumaOf(in + 4 * x);
}

// One chroma row from two picture rows (the same row twice at an odd
// bottom edge, which gives the same mean as the one row).
__attribute__((target_clones("avx2", "default"))) void chromaRow(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint8_t* __restrict u,
               std::uint8_t* __restrict v, int width)
{
    const int whole = width / 2;
    for (int x = 0; x < whole; ++x) {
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
        lumaRow(a, dst[0] + std::ptrdiff_t(y0) * dstStride[0], width);
        if (y1 != y0)
            lumaRow(b, dst[0] + std::ptrdiff_t(y1) * dstStride[0], width);
        chromaRow(a, b, dst[1] + std::ptrdiff_t(pair) * dstStride[1], dst[2] + std::ptrdiff_t(pair) * dstStride[2],
                  width);
    }
}

} // namespace KerboVE
