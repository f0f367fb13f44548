#include "gfx/ScaleRows.h"

#include "gfx/GaussianRows.h"
#include "gfx/Pixels.h"

#include <cmath>
#include <immintrin.h>

namespace gfx {

namespace {

// Resampling weights by interpolation mode: nearest neighbour (one tap),
// linear (the triangle), cubic (Catmull-Rom, a = -0.5) and, for the
// high-quality cubic, Catmull-Rom widened when shrinking so that every
// source pixel contributes.  Other modes take the linear weights.
Taps scaleTaps(int srcSize, int dstSize, double scale, std::uint32_t mode)
{
    Taps t;
    const bool nearest = mode == 0;
    const bool cubicKernel = mode == 2 || mode == 5;
    const bool widen = mode == 5 && scale < 1;
    const double reach = nearest ? 0.5 : (cubicKernel ? 2.0 : 1.0);
    const double support = widen ? reach / scale : reach;
    const double stretch = widen ? scale : 1.0;
    t.width = int(std::ceil(support)) * 2 + 1;
    t.first.resize(std::size_t(dstSize));
    t.count.resize(std::size_t(dstSize));
    t.weights.assign(std::size_t(dstSize) * std::size_t(t.width), 0.0f);
    auto weight = [&](double x) {
        x = std::fabs(x);
        if (cubicKernel) {
            if (x < 1)
                return 1.5 * x * x * x - 2.5 * x * x + 1;
            if (x < 2)
                return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
            return 0.0;
        }
        return x < 1 ? 1 - x : 0.0;
    };
    for (int o = 0; o < dstSize; ++o) {
        const double center = (o + 0.5) / scale - 0.5;
        if (nearest) {
            t.first[std::size_t(o)] = std::clamp(int(std::floor(center + 0.5)), 0, srcSize - 1);
            t.count[std::size_t(o)] = 1;
            t.weights[std::size_t(o) * std::size_t(t.width)] = 1.0f;
            continue;
        }
        int lo = int(std::floor(center - support)) + 1;
        int hi = int(std::floor(center + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, srcSize - 1);
        double sum = 0;
        const int n = std::min(hi - lo + 1, t.width);
        for (int k = 0; k < n; ++k) {
            const double w = weight((lo + k - center) * stretch);
            t.weights[std::size_t(o) * std::size_t(t.width) + std::size_t(k)] = float(w);
            sum += w;
        }
        if (sum != 0)
            for (int k = 0; k < n; ++k)
                t.weights[std::size_t(o) * std::size_t(t.width) + std::size_t(k)] /= float(sum);
        t.first[std::size_t(o)] = lo;
        t.count[std::size_t(o)] = std::max(n, 0);
    }
    return t;
}


// The horizontal pass of the scalers for output pixels o and o + 1 in the
// two halves of eight lanes while both have the same number of taps: each
// lane's sum in the same order as one pixel at a time.  Starts at output
// pixel o and returns the first one it did not write.
__attribute__((target("avx2"))) int scaleRowPairs(const F4* row, const Taps& tx, int o, int ow, F4* m)
{
    for (; o + 2 <= ow; o += 2) {
        const int count = tx.count[std::size_t(o)];
        if (tx.count[std::size_t(o) + 1] != count)
            break;
        const float* w0 = tx.weights.data() + std::size_t(o) * std::size_t(tx.width);
        const float* w1 = w0 + tx.width;
        const F4* p0 = row + tx.first[std::size_t(o)];
        const F4* p1 = row + tx.first[std::size_t(o) + 1];
        __m256 acc = _mm256_setzero_ps();
        for (int k = 0; k < count; ++k) {
            const __m256 v = _mm256_loadu2_m128(&p1[k].r, &p0[k].r);
            const __m256 wk = _mm256_set_m128(_mm_set1_ps(w1[k]), _mm_set1_ps(w0[k]));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(v, wk));
        }
        _mm256_storeu2_m128(&m[o + 1].r, &m[o].r, acc);
    }
    return o;
}


} // namespace

ScaleRows::ScaleRows(int w, int h, int ow, int oh, float sx, float sy, std::uint32_t mode, int slot)
    : ow_(ow), tx_(scaleTaps(w, ow, sx, mode)), ty_(scaleTaps(h, oh, sy, mode)),
      plane_(&scratchPlane(slot, std::size_t(ow) * std::size_t(h)))
{
}

void ScaleRows::rowStep(int y, const F4* row) const
{
    const int ow = ow_;
    const Taps& tx = tx_;
    const bool wide = detail::haveAvx2();
    F4* m = plane_->data() + std::size_t(y) * std::size_t(ow);
    for (int o = 0; o < ow; ++o) {
        // Pairs with equal tap counts, from here until one differs.
        if (wide && (o = scaleRowPairs(row, tx, o, ow, m)) >= ow)
            break;
        F4 acc{0, 0, 0, 0};
        const float* w = tx.weights.data() + std::size_t(o) * std::size_t(tx.width);
        const F4* p = row + tx.first[std::size_t(o)];
        for (int k = 0; k < tx.count[std::size_t(o)]; ++k) {
            acc.r += p[k].r * w[k]; acc.g += p[k].g * w[k]; acc.b += p[k].b * w[k]; acc.a += p[k].a * w[k];
        }
        m[o] = acc;
    }
}

void ScaleRows::columnRow(int y, F4* out) const
{
    thread_local std::vector<const float*> from;
    const int ow = ow_;
    std::fill(out, out + ow, F4{0, 0, 0, 0});
    const float* w = ty_.weights.data() + std::size_t(y) * std::size_t(ty_.width);
    from.resize(std::size_t(ty_.count[std::size_t(y)]));
    for (std::size_t k = 0; k < from.size(); ++k)
        from[k] = &(*plane_)[(std::size_t(ty_.first[std::size_t(y)]) + k) * std::size_t(ow)].r;
    accumulateTaps(&out[0].r, from.data(), w, from.size(), 4 * std::size_t(ow));
    clampPremultipliedRow(out, ow);
}

} // namespace gfx
