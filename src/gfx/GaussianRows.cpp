#include "gfx/GaussianRows.h"

#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <cmath>
#include <immintrin.h>

namespace gfx {

// acc[i] += from[t][i] x weight[t] for the taps t in order, for every i.
// Four taps a pass over acc, each sum still taken tap by tap (the same
// numbers), so that acc is read and written a quarter as often; the AVX
// clone adds eight lanes at a time where the processor has it (no fused
// multiply-add, which would round differently).
__attribute__((target_clones("avx2", "default"))) void accumulateTaps(float* __restrict acc,
                                                                       const float* const* from, const float* weight,
                                                                       std::size_t taps, std::size_t n)
{
    std::size_t t = 0;
    for (; t + 4 <= taps; t += 4) {
        const float *f0 = from[t], *f1 = from[t + 1], *f2 = from[t + 2], *f3 = from[t + 3];
        const float c0 = weight[t], c1 = weight[t + 1], c2 = weight[t + 2], c3 = weight[t + 3];
        for (std::size_t i = 0; i < n; ++i)
            acc[i] = acc[i] + f0[i] * c0 + f1[i] * c1 + f2[i] * c2 + f3[i] * c3;
    }
    for (; t < taps; ++t) {
        const float* f = from[t];
        const float c = weight[t];
        for (std::size_t i = 0; i < n; ++i)
            acc[i] += f[i] * c;
    }
}

// A plane of n pixels for one pass of the calling thread, kept for its next
// call: a frame's blurs reuse the memory (and its pages) of the last
// frame's instead of clearing new planes.  The pixels are left over from
// before; slots let one pass hold several planes.
std::vector<F4>& scratchPlane(int slot, std::size_t n)
{
    thread_local std::vector<F4> planes[4];
    std::vector<F4>& p = planes[slot];
    p.resize(n);
    return p;
}

namespace {

// std::clamp(v, lo, hi) is v < lo ? lo : (hi < v ? hi : v): the min below
// gives hi < v ? hi : v and the max then lo > t ? lo : t, which for lo <=
// hi (or hi NaN) is the same choice.
__attribute__((target("avx2"))) int clampPremultipliedAvx2(F4* p, int n)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 v = _mm256_loadu_ps(&p[i].r);
        const __m256 a = _mm256_max_ps(zero, _mm256_min_ps(one, _mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 3, 3))));
        const __m256 c = _mm256_max_ps(zero, _mm256_min_ps(a, v));
        _mm256_storeu_ps(&p[i].r, _mm256_blend_ps(c, a, 0x88));
    }
    return i;
}

} // namespace

void clampPremultipliedRow(F4* p, int n)
{
    const int done = detail::haveAvx2() ? clampPremultipliedAvx2(p, n) : 0;
    for (int i = done; i < n; ++i)
        p[i] = clampPremultiplied(p[i]);
}

std::vector<float> gaussianKernel(float sigma, int* radius)
{
    *radius = std::max(1, int(std::ceil(3.0f * sigma)));
    std::vector<float> k(std::size_t(2 * *radius + 1));
    double sum = 0;
    for (int i = -*radius; i <= *radius; ++i) {
        const double v = std::exp(-(double(i) * i) / (2.0 * double(sigma) * sigma));
        k[std::size_t(i + *radius)] = float(v);
        sum += v;
    }
    for (auto& v : k)
        v = float(v / sum);
    return k;
}

namespace {

// Three box blurs in a row approach a Gaussian closely (the widths follow
// the standard choice that matches the variance), at a cost that does not
// grow with the deviation; used from a deviation of 3 up, where the direct
// kernel's taps get many.  Beyond the edges counts as transparent, or as the
// edge pixels after a border effect.
std::vector<int> boxesForGauss(float sigma, int n)
{
    const double ideal = std::sqrt(12.0 * double(sigma) * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * double(sigma) * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < m ? wl : wu) - 1) / 2);
    return radii;
}

// One box pass along a line of n pixels at stride `step` (in F4s), from src
// to dst; outside is transparent, or the end pixels when clamp is set.
inline void boxLine(const F4* src, F4* dst, int n, std::ptrdiff_t step, int r, bool clamp)
{
    const float k = 1.0f / float(2 * r + 1);
    auto at = [&](int i) -> F4 {
        if (i < 0 || i >= n) {
            if (!clamp)
                return F4{0, 0, 0, 0};
            i = i < 0 ? 0 : n - 1;
        }
        return src[std::ptrdiff_t(i) * step];
    };
    F4 acc{0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const F4 p = at(i);
        acc.r += p.r, acc.g += p.g, acc.b += p.b, acc.a += p.a;
    }
    for (int i = 0; i < n; ++i) {
        dst[std::ptrdiff_t(i) * step] = F4{acc.r * k, acc.g * k, acc.b * k, acc.a * k};
        const F4 in = at(i + r + 1), out = at(i - r);
        acc.r += in.r - out.r, acc.g += in.g - out.g, acc.b += in.b - out.b, acc.a += in.a - out.a;
    }
}

// Pixel i of two rows in the two halves of eight lanes, as boxLine()'s
// at() reads it.
__attribute__((target("avx2"))) inline __m256 pairAt(const F4* a, const F4* b, int i, int n, bool clamp)
{
    if (i < 0 || i >= n) {
        if (!clamp)
            return _mm256_setzero_ps();
        i = i < 0 ? 0 : n - 1;
    }
    return _mm256_loadu2_m128(&b[i].r, &a[i].r);
}

// boxLine() of two rows at once, one in each half of eight lanes: the same
// sums in the same order, and the two rows' running sums no longer wait on
// each other.
__attribute__((target("avx2"))) void boxLinePair(const F4* srcA, const F4* srcB, F4* dstA, F4* dstB, int n, int r,
                                                 bool clamp)
{
    const __m256 k = _mm256_set1_ps(1.0f / float(2 * r + 1));
    __m256 acc = _mm256_setzero_ps();
    for (int i = -r; i <= r; ++i)
        acc = _mm256_add_ps(acc, pairAt(srcA, srcB, i, n, clamp));
    for (int i = 0; i < n; ++i) {
        _mm256_storeu2_m128(&dstB[i].r, &dstA[i].r, _mm256_mul_ps(acc, k));
        const int enter = i + r + 1, leave = i - r;
        const __m256 in = enter < n ? _mm256_loadu2_m128(&srcB[enter].r, &srcA[enter].r) : pairAt(srcA, srcB, enter, n, clamp);
        const __m256 out = leave >= 0 ? _mm256_loadu2_m128(&srcB[leave].r, &srcA[leave].r) : pairAt(srcA, srcB, leave, n, clamp);
        acc = _mm256_add_ps(acc, _mm256_sub_ps(in, out));
    }
}

// One row of a vertical box pass over n floats: the window's sum times k
// out, then the row entering the window added and the row leaving it taken
// off (either may be beyond a transparent edge and absent).
template <bool In, bool Out>
inline __attribute__((always_inline)) void boxRowStepBody(float* __restrict o, float* __restrict acc,
                                                          const float* in, const float* out, float k, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        float v = acc[i];
        o[i] = v * k;
        if constexpr (In)
            v += in[i];
        if constexpr (Out)
            v -= out[i];
        acc[i] = v;
    }
}

// One clone set per edge case: clang takes target_clones on plain functions
// only, and each body is the template's, inlined.
#define VELMORA_BOX_ROW_STEP(name, in, out)                                                                         \
    __attribute__((target_clones("avx2", "default"))) void name(float* __restrict o, float* __restrict acc,         \
                                                                const float* enter, const float* leave, float k,    \
                                                                std::size_t n)                                      \
    {                                                                                                               \
        boxRowStepBody<in, out>(o, acc, enter, leave, k, n);                                                        \
    }
VELMORA_BOX_ROW_STEP(boxRowStepInOut, true, true)
VELMORA_BOX_ROW_STEP(boxRowStepIn, true, false)
VELMORA_BOX_ROW_STEP(boxRowStepOut, false, true)
VELMORA_BOX_ROW_STEP(boxRowStepNone, false, false)
#undef VELMORA_BOX_ROW_STEP


} // namespace

GaussianRows::GaussianRows(float sigma, int width, int height, bool clampEdges, int slot)
    : w_(width), h_(height), clamp_(clampEdges), direct_(sigma < 3.0f), identity_(!(sigma > 0)),
      plane_(&scratchPlane(slot, std::size_t(width) * std::size_t(height)))
{
    if (identity_)
        return;
    if (direct_)
        kernel_ = gaussianKernel(sigma, &r_);
    else
        boxes_ = boxesForGauss(sigma, 3);
}

DxgiFormat GaussianRows::OutputFormat(DxgiFormat f)
{
    return f == DxgiFormat::A8_UNorm || f == DxgiFormat::R16G16B16A16_UNorm ? f : DxgiFormat::B8G8R8A8_UNorm;
}

void GaussianRows::rowStep(int y, F4* row) const
{
    const int w = w_;
    F4* m = plane_->data() + std::size_t(y) * std::size_t(w);
    if (identity_) {
        std::copy_n(row, w, m);
        return;
    }
    if (!direct_) {
        thread_local std::vector<F4> tmp;
        tmp.resize(std::size_t(w));
        boxLine(row, tmp.data(), w, 1, boxes_[0], clamp_);
        boxLine(tmp.data(), row, w, 1, boxes_[1], clamp_);
        boxLine(row, m, w, 1, boxes_[2], clamp_);
        return;
    }
    const int rx = r_;
    const float* kx = kernel_.data();
    // Inside the row every tap is there: tap k of pixel x reads pixel
    // x - rx + k, so the taps are the row shifted, added lane by lane in
    // the same order as below.
    const int inner = w - 2 * rx;
    if (inner > 0) {
        thread_local std::vector<const float*> from;
        from.resize(std::size_t(2 * rx + 1));
        for (int k = 0; k <= 2 * rx; ++k)
            from[std::size_t(k)] = &row[std::size_t(k)].r;
        std::fill(m + rx, m + rx + inner, F4{0, 0, 0, 0});
        accumulateTaps(&m[rx].r, from.data(), kx, from.size(), 4 * std::size_t(inner));
    }
    for (int x = 0; x < w; ++x) {
        F4 acc{0, 0, 0, 0};
        if (x == rx && inner > 0)
            x += inner;
        if (x >= w)
            break;
        for (int k = -rx; k <= rx; ++k) {
            int xx = x + k;
            if (xx < 0 || xx >= w) {
                if (!clamp_)
                    continue;
                xx = std::clamp(xx, 0, w - 1);
            }
            const float c = kx[std::size_t(k + rx)];
            const F4& p = row[std::size_t(xx)];
            acc.r += p.r * c; acc.g += p.g * c; acc.b += p.b * c; acc.a += p.a * c;
        }
        m[x] = acc;
    }
}

void GaussianRows::rowStepPair(int y, F4* a, F4* b) const
{
    if (direct_ || !detail::haveAvx2()) {
        rowStep(y, a);
        rowStep(y + 1, b);
        return;
    }
    const int w = w_;
    thread_local std::vector<F4> tmp, tmp2;
    tmp.resize(std::size_t(w));
    tmp2.resize(std::size_t(w));
    F4* outA = plane_->data() + std::size_t(y) * std::size_t(w);
    boxLinePair(a, b, tmp.data(), tmp2.data(), w, boxes_[0], clamp_);
    boxLinePair(tmp.data(), tmp2.data(), a, b, w, boxes_[1], clamp_);
    boxLinePair(a, b, outA, outA + w, w, boxes_[2], clamp_);
}

void GaussianRows::columnRow(int y, F4* out) const
{
    if (identity_) {
        std::copy_n(plane_->data() + std::size_t(y) * std::size_t(w_), w_, out);
        return;
    }
    thread_local std::vector<const float*> from;
    thread_local std::vector<float> weight;
    from.clear();
    weight.clear();
    const int w = w_, h = h_, ry = r_;
    std::fill(out, out + w, F4{0, 0, 0, 0});
    for (int k = -ry; k <= ry; ++k) {
        int yy = y + k;
        if (yy < 0 || yy >= h) {
            if (!clamp_)
                continue;
            yy = std::clamp(yy, 0, h - 1);
        }
        weight.push_back(kernel_[std::size_t(k + ry)]);
        from.push_back(&(*plane_)[std::size_t(yy) * std::size_t(w)].r);
    }
    accumulateTaps(&out[0].r, from.data(), weight.data(), from.size(), 4 * std::size_t(w));
    clampPremultipliedRow(out, w);
}

void GaussianRows::columns(Bitmap& out) const
{
    const int w = w_, h = h_;
    if (direct_) {
        parallelRows(h, [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(w));
            columnRow(y, row.data());
            storeRow(out, y, 0, w, row.data());
        });
        return;
    }
    const bool clamp = clamp_;
    const std::vector<F4>& b = *plane_;
    const std::vector<int>& radii = boxes_;
    // Columns in stripes of 16: a stripe is copied out of the plane once,
    // its three vertical passes run between two buffers of the thread that
    // stay in its cache, and its pixels go straight to the output.
    constexpr int kStripe = 16;
    const int stripes = (w + kStripe - 1) / kStripe;
    parallelRows(stripes, [&](int stripe) {
        const int x0 = stripe * kStripe, sw = std::min(w, x0 + kStripe) - x0;
        const std::size_t n = std::size_t(sw) * 4;
        thread_local std::vector<F4> acc, p, q;
        acc.resize(std::size_t(kStripe));
        p.resize(std::size_t(kStripe) * std::size_t(h));
        q.resize(p.size());
        for (int y = 0; y < h; ++y)
            std::copy_n(b.data() + std::size_t(y) * std::size_t(w) + std::size_t(x0), sw, p.data() + std::size_t(y) * std::size_t(sw));
        auto pass = [&](const std::vector<F4>& from, std::vector<F4>& to, int r) {
            const float k = 1.0f / float(2 * r + 1);
            auto rowAt = [&](int y) -> const float* {
                if (y < 0 || y >= h) {
                    if (!clamp)
                        return nullptr;
                    y = y < 0 ? 0 : h - 1;
                }
                return &from[std::size_t(y) * std::size_t(sw)].r;
            };
            float* sum = &acc[0].r;
            std::fill(sum, sum + n, 0.0f);
            for (int y = -r; y <= r; ++y)
                if (const float* row = rowAt(y))
                    for (std::size_t i = 0; i < n; ++i)
                        sum[i] += row[i];
            for (int y = 0; y < h; ++y) {
                float* o = &to[std::size_t(y) * std::size_t(sw)].r;
                const float* enter = rowAt(y + r + 1);
                const float* leave = rowAt(y - r);
                if (enter && leave)
                    boxRowStepInOut(o, sum, enter, leave, k, n);
                else if (enter)
                    boxRowStepIn(o, sum, enter, leave, k, n);
                else if (leave)
                    boxRowStepOut(o, sum, enter, leave, k, n);
                else
                    boxRowStepNone(o, sum, enter, leave, k, n);
            }
        };
        pass(p, q, radii[0]);
        pass(q, p, radii[1]);
        pass(p, q, radii[2]);
        for (int y = 0; y < h; ++y) {
            F4* o = q.data() + std::size_t(y) * std::size_t(sw);
            clampPremultipliedRow(o, sw);
            storeRow(out, y, x0, sw, o);
        }
    });
}

} // namespace gfx
