/*
 * Blends two 4:2:0 pictures of one size into a newly allocated third, plane by plane and row by
 * row, with one fixed-point weight worked out once for the whole picture.
 */
#include "engine/PlaneMix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace KerboVE {

namespace {

// Rows of one plane: (a m + b (2^16 - m) + 2^15) >> 16 for each sample.
__attribute__((target_clones("avx2", "default"))) void mixRow(const std::uint8_t* __restrict a,
                                                               const std::uint8_t* __restrict b,
                                                               std::uint8_t* __restrict out, int n, std::uint32_t m)
{
    // The two weights add up to 65536, so equal samples come out unchanged and no result passes
    // 255. With m = 16384, samples 200 and 100 give 125.
    const std::uint32_t rest = 65536u - m;
    for (int i = 0; i < n; ++i)
        out[i] = std::uint8_t((std::uint32_t(a[i]) * m + std::uint32_t(b[i]) * rest + 32768u) >> 16);
}

struct MixedPlanes {
    std::vector<std::uint8_t> bytes;
};

} // namespace

std::shared_ptr<const SourcePlanes> MixYuv420Planes(const SourcePlanes& a, const SourcePlanes& b, float shareOfA)
{
    const int w = a.width, h = a.height;
    if (w <= 0 || h <= 0 || w != b.width || h != b.height)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        if (!a.data[i] || !b.data[i])
            return nullptr;
    // NaN and either infinity count as 0, which yields b alone; clamp by itself would let NaN
    // through to lround.
    const float share = std::isfinite(shareOfA) ? std::clamp(shareOfA, 0.0f, 1.0f) : 0.0f;
    const std::uint32_t m = std::uint32_t(std::lround(double(share) * 65536.0));
    // Odd sizes round up: 5 x 3 luma has 3 x 2 chroma, 27 bytes in all.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    auto held = std::make_shared<MixedPlanes>();
    held->bytes.resize(std::size_t(w) * std::size_t(h) + 2 * std::size_t(cw) * std::size_t(ch));
    auto planes = std::make_shared<SourcePlanes>();
    planes->width = w;
    planes->height = h;
    std::uint8_t* at = held->bytes.data();
    for (int i = 0; i < 3; ++i) {
        const int pw = i == 0 ? w : cw, ph = i == 0 ? h : ch;
        planes->data[i] = at;
        planes->stride[i] = pw;
        for (int y = 0; y < ph; ++y)
            mixRow(a.data[i] + std::ptrdiff_t(y) * a.stride[i], b.data[i] + std::ptrdiff_t(y) * b.stride[i],
                   at + std::ptrdiff_t(y) * pw, pw, m);
        at += std::size_t(pw) * std::size_t(ph);
    }
    // The plane pointers lead into this buffer, so it must live as long as they do; moving the
    // pointer leaves the bytes in place.
    planes->keep = std::move(held);
    return planes;
}

} // namespace KerboVE
