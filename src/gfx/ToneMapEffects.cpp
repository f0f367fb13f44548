#include "gfx/ToneMapEffects.h"

#include "gfx/GaussianRows.h"
#include "gfx/ScaleRows.h"

#include <atomic>
#include <thread>
#include <immintrin.h>

namespace gfx {

CD2DTransformHybridSmooth::CD2DTransformHybridSmooth() : CustomEffect("HybridSmooth", {"Source", "Blurred"}, 4)
{
    setConstant(0, 40.0f);
}

HRESULT CD2DTransformHybridSmooth::SetRadius(float r)
{
    setConstant(0, std::fmax(1.0f, r));
    return S_OK;
}

HRESULT CD2DTransformHybridSmooth::SetLuminanceMode(std::int32_t mode)
{
    luminanceMode_ = mode;
    return S_OK;
}

RectL CD2DTransformHybridSmooth::MapOutputRectToInputRect(std::uint32_t input, const RectL& o) const
{
    if (input == 0)
        return o;
    const std::int32_t r = std::int32_t(std::ceil(GetRadius()));
    return {o.left - r, o.top - r, o.right + r, o.bottom + r};
}

namespace {

// The range weight exp(-d² / (2 x 0.07²)) from a table of d²: past 0.09 it is
// below 1e-4 and counts as nothing.
constexpr int kWeightTable = 1024;
constexpr float kMaxD2 = 0.09f;
constexpr float kWeightIndex = kWeightTable / kMaxD2;

const float* rangeWeights()
{
    static const std::vector<float> weights = [] {
        std::vector<float> t(kWeightTable + 1);
        for (int i = 0; i <= kWeightTable; ++i)
            t[std::size_t(i)] = std::exp(-(float(i) / kWeightTable * kMaxD2) * 100.0f);
        return t;
    }();
    return weights.data();
}

// A luma no pixel has: transparent blurred pixels get it, so that their
// difference is never under the weight's cut-off and they count as nothing.
constexpr float kNoLuma = 1e30f;

std::atomic<bool> wideKernels{true};

bool wideLanes()
{
    return detail::haveAvx2() && wideKernels.load(std::memory_order_relaxed);
}

// A row of straight colour in planes (the form the row loops run over
// eight pixels at a time), with the luma and the premultiplied alpha.
struct StraightRow {
    std::vector<float> r, g, b, y, a;
    void resize(std::size_t n)
    {
        for (std::vector<float>* v : {&r, &g, &b, &y, &a})
            v->resize(n);
    }
};

// unpremultiply() and the luma of one pixel into slot i.
inline void straighten(const F4& p, StraightRow& s, std::size_t i, bool markEmpty)
{
    if (p.a <= 0) {
        s.r[i] = s.g[i] = s.b[i] = 0;
        s.y[i] = markEmpty ? kNoLuma : 0.0f;
    } else {
        const float k = 1.0f / p.a;
        s.r[i] = std::min(p.r * k, 1.0f), s.g[i] = std::min(p.g * k, 1.0f), s.b[i] = std::min(p.b * k, 1.0f);
        s.y[i] = luma(s.r[i], s.g[i], s.b[i]);
    }
    s.a[i] = p.a;
}

#define VELMORA_AVX2 __attribute__((target("avx2"))) inline

// v held to 0..1 (no NaN reaches here).
VELMORA_AVX2 __m256 unit8(__m256 v)
{
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// to8() of eight values, as 32-bit lanes.
VELMORA_AVX2 __m256i to8x8(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(unit8(v), _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Eight premultiplied results as to8() rounds them, packed as BGRA.
VELMORA_AVX2 __m256i packBgra8(__m256 r, __m256 g, __m256 b, __m256 a)
{
    return _mm256_or_si256(_mm256_or_si256(to8x8(b), _mm256_slli_epi32(to8x8(g), 8)),
                           _mm256_or_si256(_mm256_slli_epi32(to8x8(r), 16), _mm256_slli_epi32(to8x8(a), 24)));
}

// premultiply(): alpha and each channel held to 0..1, the channels times
// alpha.
VELMORA_AVX2 void premultiply8(__m256& r, __m256& g, __m256& b, __m256& a)
{
    a = unit8(a);
    r = _mm256_mul_ps(unit8(r), a), g = _mm256_mul_ps(unit8(g), a), b = _mm256_mul_ps(unit8(b), a);
}

// Eight BGRA 8-bit pixels as premultiplied floats, as loadRow() reads them.
struct Pixels8 {
    __m256 r, g, b, a;
};
VELMORA_AVX2 Pixels8 loadBgra8(const std::uint8_t* px, bool ignoreAlpha)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 unit = _mm256_set1_ps(1.0f / 255);
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    return {_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 16), byte)), unit),
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 8), byte)), unit),
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(q, byte)), unit),
            ignoreAlpha ? _mm256_set1_ps(1.0f) : _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(q, 24)), unit)};
}

// unpremultiply() of eight pixels, with the luma of the straight colour.
VELMORA_AVX2 Pixels8 straight8(const Pixels8& p, __m256& luma)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    // Opaque pixels, most of a picture, skip the division: 1 / alpha is
    // then the one number below.
    static const float opaque = 255 * (1.0f / 255), inverse = 1.0f / opaque;
    __m256 on, k;
    if (_mm256_movemask_ps(_mm256_cmp_ps(p.a, _mm256_set1_ps(opaque), _CMP_EQ_OQ)) == 0xFF) {
        on = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        k = _mm256_set1_ps(inverse);
    } else {
        on = _mm256_cmp_ps(p.a, _mm256_setzero_ps(), _CMP_GT_OQ);
        k = _mm256_div_ps(one, _mm256_blendv_ps(one, p.a, on));
    }
    const Pixels8 c{_mm256_and_ps(_mm256_min_ps(_mm256_mul_ps(p.r, k), one), on),
                    _mm256_and_ps(_mm256_min_ps(_mm256_mul_ps(p.g, k), one), on),
                    _mm256_and_ps(_mm256_min_ps(_mm256_mul_ps(p.b, k), one), on), p.a};
    luma = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.299f), c.r), _mm256_mul_ps(_mm256_set1_ps(0.587f), c.g)),
                         _mm256_mul_ps(_mm256_set1_ps(0.114f), c.b));
    return c;
}

// The same steps eight premultiplied BGRA 8-bit pixels at a time: the same
// operations in the same order, so the same numbers.
__attribute__((target("avx2"))) int straightenBgra8(const std::uint8_t* px, int n, bool ignoreAlpha, StraightRow& s,
                                                    std::size_t at, bool markEmpty)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const Pixels8 p = loadBgra8(px + 4 * i, ignoreAlpha);
        __m256 y;
        const Pixels8 c = straight8(p, y);
        if (markEmpty)
            y = _mm256_blendv_ps(_mm256_set1_ps(kNoLuma), y, _mm256_cmp_ps(p.a, _mm256_setzero_ps(), _CMP_GT_OQ));
        const std::size_t o = at + std::size_t(i);
        _mm256_storeu_ps(s.r.data() + o, c.r);
        _mm256_storeu_ps(s.g.data() + o, c.g);
        _mm256_storeu_ps(s.b.data() + o, c.b);
        _mm256_storeu_ps(s.y.data() + o, y);
        _mm256_storeu_ps(s.a.data() + o, p.a);
    }
    return i;
}

// Row y of b (n pixels) straight into s from slot `at`.
void straightRow(const Bitmap& b, int y, int n, StraightRow& s, std::size_t at, bool markEmpty)
{
    int i = 0;
    if (wideLanes() && b.GetFormat() == DxgiFormat::B8G8R8A8_UNorm)
        i = straightenBgra8(b.row(y), n, b.GetAlphaMode() == AlphaMode::Ignore, s, at, markEmpty);
    if (i == n)
        return;
    thread_local std::vector<F4> row;
    row.resize(std::size_t(n - i));
    loadRow(b, y, i, n - i, row.data());
    for (int j = i; j < n; ++j)
        straighten(row[std::size_t(j - i)], s, at + std::size_t(j), markEmpty);
}

// Row y of the blurred copy, read at columns clamp(x, 0, width - 1) for x
// from -pad to n + pad: slot pad + x holds column x.
void paddedBlurredRow(const Bitmap& b, int y, int n, int pad, StraightRow& s)
{
    const int bw = b.width();
    const std::size_t size = std::size_t(std::max(n, bw)) + 2 * std::size_t(pad);
    s.resize(size);
    straightRow(b, y, bw, s, std::size_t(pad), true);
    for (std::vector<float>* v : {&s.r, &s.g, &s.b, &s.y}) {
        std::fill(v->begin(), v->begin() + pad, (*v)[std::size_t(pad)]);
        std::fill(v->begin() + pad + bw, v->end(), (*v)[std::size_t(pad + bw - 1)]);
    }
}

// The planes one output row of the hybrid smooth reads: the level image's
// row, and the blurred rows at the pixel's own row (shifted by -r, 0 and r)
// and r above and below.
struct SmoothRow {
    const StraightRow* in;
    const float *cr, *cg, *cb, *cy; // the blurred row, column x at index x
    const float *tr, *tg, *tb, *ty; // r rows above
    const float *br, *bg, *bb, *by; // r rows below
    int r;
    bool lum;
};

// One output pixel: the steps of the kernel, taps in the order centre, left,
// right, top, bottom.
inline F4 smoothPixel(const SmoothRow& s, int x, const float* weights)
{
    const float yi = s.in->y[std::size_t(x)];
    float sw = 1, acc[4] = {s.in->r[std::size_t(x)], s.in->g[std::size_t(x)], s.in->b[std::size_t(x)], yi};
    auto tap = [&](const float* r, const float* g, const float* b, const float* y, int i) {
        const float d2 = (y[i] - yi) * (y[i] - yi);
        if (d2 >= kMaxD2)
            return;
        const float w = weights[std::size_t(d2 * kWeightIndex)];
        sw += w;
        acc[0] += r[i] * w, acc[1] += g[i] * w, acc[2] += b[i] * w, acc[3] += y[i] * w;
    };
    tap(s.cr, s.cg, s.cb, s.cy, x);
    tap(s.cr, s.cg, s.cb, s.cy, x - s.r);
    tap(s.cr, s.cg, s.cb, s.cy, x + s.r);
    tap(s.tr, s.tg, s.tb, s.ty, x);
    tap(s.br, s.bg, s.bb, s.by, x);
    const float a = s.in->a[std::size_t(x)];
    if (s.lum) {
        const float ys = acc[3] / sw;
        if (yi <= 1e-4f)
            return premultiply(ys, ys, ys, a);
        const float k = ys / yi;
        return premultiply(s.in->r[std::size_t(x)] * k, s.in->g[std::size_t(x)] * k, s.in->b[std::size_t(x)] * k, a);
    }
    return premultiply(acc[0] / sw, acc[1] / sw, acc[2] / sw, a);
}

// One tap of eight pixels: a tap past the cut-off adds a weight of exactly
// 0, which leaves every sum as it was.
struct Sums8 {
    __m256 yi, sw, a0, a1, a2, a3;
};
VELMORA_AVX2 void tap8(Sums8& s, const float* r, const float* g, const float* b, const float* y, int i,
                       const float* weights)
{
    const __m256 ty = _mm256_loadu_ps(y + i);
    const __m256 d = _mm256_sub_ps(ty, s.yi);
    const __m256 d2 = _mm256_mul_ps(d, d);
    const __m256 on = _mm256_cmp_ps(d2, _mm256_set1_ps(kMaxD2), _CMP_LT_OQ);
    const __m256i at = _mm256_cvttps_epi32(_mm256_and_ps(_mm256_mul_ps(d2, _mm256_set1_ps(kWeightIndex)), on));
    const __m256 w = _mm256_and_ps(_mm256_i32gather_ps(weights, at, 4), on);
    s.sw = _mm256_add_ps(s.sw, w);
    s.a0 = _mm256_add_ps(s.a0, _mm256_mul_ps(_mm256_loadu_ps(r + i), w));
    s.a1 = _mm256_add_ps(s.a1, _mm256_mul_ps(_mm256_loadu_ps(g + i), w));
    s.a2 = _mm256_add_ps(s.a2, _mm256_mul_ps(_mm256_loadu_ps(b + i), w));
    s.a3 = _mm256_add_ps(s.a3, _mm256_mul_ps(ty, w));
}

// smoothPixel() for eight pixels from x.  Writes BGRA 8-bit pixels to out8
// when given, else premultiplied floats to out.
__attribute__((target("avx2"))) void smoothEight(const SmoothRow& s, int x, const float* weights,
                                                 std::uint8_t* out8, F4* out)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 yi = _mm256_loadu_ps(s.in->y.data() + x);
    const __m256 ir = _mm256_loadu_ps(s.in->r.data() + x), ig = _mm256_loadu_ps(s.in->g.data() + x),
                 ib = _mm256_loadu_ps(s.in->b.data() + x);
    Sums8 t{yi, one, ir, ig, ib, yi};
    tap8(t, s.cr, s.cg, s.cb, s.cy, x, weights);
    tap8(t, s.cr, s.cg, s.cb, s.cy, x - s.r, weights);
    tap8(t, s.cr, s.cg, s.cb, s.cy, x + s.r, weights);
    tap8(t, s.tr, s.tg, s.tb, s.ty, x, weights);
    tap8(t, s.br, s.bg, s.bb, s.by, x, weights);
    __m256 r, g, b, a = _mm256_loadu_ps(s.in->a.data() + x);
    if (s.lum) {
        const __m256 ys = _mm256_div_ps(t.a3, t.sw);
        const __m256 dark = _mm256_cmp_ps(yi, _mm256_set1_ps(1e-4f), _CMP_LE_OQ);
        const __m256 k = _mm256_div_ps(ys, _mm256_blendv_ps(yi, one, dark));
        r = _mm256_blendv_ps(_mm256_mul_ps(ir, k), ys, dark);
        g = _mm256_blendv_ps(_mm256_mul_ps(ig, k), ys, dark);
        b = _mm256_blendv_ps(_mm256_mul_ps(ib, k), ys, dark);
    } else {
        r = _mm256_div_ps(t.a0, t.sw), g = _mm256_div_ps(t.a1, t.sw), b = _mm256_div_ps(t.a2, t.sw);
    }
    premultiply8(r, g, b, a);
    if (out8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out8 + 4 * x), packBgra8(r, g, b, a));
        return;
    }
    alignas(32) float lanes[4][8];
    _mm256_store_ps(lanes[0], r), _mm256_store_ps(lanes[1], g), _mm256_store_ps(lanes[2], b), _mm256_store_ps(lanes[3], a);
    for (int j = 0; j < 8; ++j)
        out[x + j] = F4{lanes[0][j], lanes[1][j], lanes[2][j], lanes[3][j]};
}

// The whole-pixel reach of a level's taps.  Past the larger side every
// shifted tap lands on an edge pixel anyway.
int smoothReach(float radius, int span)
{
    return radius >= float(span) ? span : int(std::ceil(radius));
}

// Output row y of a level from its image and the blurred rows at y, r above
// and r below (each padded by r).
void smoothLevelRow(const Bitmap& source, int y, const StraightRow& centre, const StraightRow& above,
                    const StraightRow& below, int r, bool lum, Bitmap& out)
{
    thread_local StraightRow level;
    thread_local std::vector<F4> row;
    const int w = source.width();
    const float* weights = rangeWeights();
    level.resize(std::size_t(w));
    straightRow(source, y, w, level, 0, false);
    const SmoothRow s{&level,
                      centre.r.data() + r, centre.g.data() + r, centre.b.data() + r, centre.y.data() + r,
                      above.r.data() + r, above.g.data() + r, above.b.data() + r, above.y.data() + r,
                      below.r.data() + r, below.g.data() + r, below.b.data() + r, below.y.data() + r,
                      r, lum};
    row.resize(std::size_t(w));
    std::uint8_t* out8 = out.GetFormat() == DxgiFormat::B8G8R8A8_UNorm && wideLanes() ? out.row(y) : nullptr;
    int x = 0;
    if (wideLanes())
        for (; x + 8 <= w; x += 8)
            smoothEight(s, x, weights, out8, row.data());
    const int done = out8 ? x : 0;
    for (; x < w; ++x)
        row[std::size_t(x)] = smoothPixel(s, x, weights);
    storeRow(out, y, done, w - done, row.data() + done);
}

using RowDone = CD2DEffectLocalToneMap::RowDone;

// One level of the tone map as its graph gives it: the reach of the hybrid
// smooth and the deviation of the blur in front of it.
struct Level {
    float radius, deviation;
};

// Rows of output a worker takes at once in a level's band loop: a few
// bands a worker.  A band needs the blurred rows from r above its first row
// to r below its last, so taller bands waste less on their edges.
int bandRows(int h)
{
    const int share = (h + 4 * workerCount() - 1) / std::max(1, 4 * workerCount());
    return std::clamp(share, 8, 64);
}

// The levels of the tone map over `image`, each a blur and a hybrid smooth
// of the level before, in as few row loops as the steps allow: a level's
// band loop makes each blurred row it needs once (the direct blur's on the
// spot from the row step's plane), smooths the band's rows and at once
// runs the next level's blur row step over them.  The bytes are those of
// the graph's nodes run one after another: each intermediate is stored in
// its format between the steps as the nodes store it.  lastRow, when set,
// gets each row of the last level as soon as it is stored.  A direct blur's row
// is made by the first band that needs it, and the bands around read it
// from there.
// The reduction in front of the levels and the enlargement after them, when
// the tone map works on a reduced picture.  down's row steps have run;
// its column steps run as the first level's rows need them, and up's row
// steps as the last level stores its rows.
struct Resampling {
    const ScaleRows* down = nullptr;
    const ScaleRows* up = nullptr;
    SizeU upSize;
};

BitmapPtr toneMapLevels(const BitmapPtr& image, const std::vector<Level>& levels, bool lum, const RowDone& lastRow,
                        const Resampling& resampling)
{
    const int w = image->width(), h = image->height();
    if (levels.empty() || (resampling.down && !resampling.up))
        return resampling.down ? nullptr : image;
    auto surface = [&](DxgiFormat f) {
        return Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied,
                              BITMAP_OPTIONS_TARGET);
    };
    const float span = float(std::max(w, h));
    auto blurFor = [&](std::size_t i) {
        return std::make_unique<GaussianRows>(std::min(levels[i].deviation, span), w, h, false, 1 + int(i % 2));
    };
    std::unique_ptr<GaussianRows> blur = blurFor(0);
    const GaussianRows& first = *blur;
    auto firstStep = [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(w));
        if (resampling.down) {
            // The reduced row, stored as the scale node stores it.
            resampling.down->columnRow(y, row.data());
            storeRow(*image, y, 0, w, row.data());
        }
        loadRow(*image, y, 0, w, row.data());
        first.rowStep(y, row.data());
    };
    // A direct first blur takes its row steps inside the first level's
    // band loop: each plane row is stepped by the first band that needs it
    // (0 not stepped, 1 being stepped, 2 stepped), and a band that finds it
    // being stepped waits the few microseconds that takes.
    std::vector<std::atomic<std::uint8_t>> stepped(first.direct() ? std::size_t(h) : 0);
    auto stepAround = [&](int y) {
        const int reach = first.columnReach();
        for (int q = std::max(0, y - reach); q <= std::min(h - 1, y + reach); ++q) {
            std::atomic<std::uint8_t>& state = stepped[std::size_t(q)];
            std::uint8_t seen = state.load(std::memory_order_acquire);
            if (seen == 2)
                continue;
            if (seen == 0 && state.compare_exchange_strong(seen, 1, std::memory_order_acq_rel)) {
                firstStep(q);
                state.store(2, std::memory_order_release);
                continue;
            }
            while (state.load(std::memory_order_acquire) != 2)
                std::this_thread::yield();
        }
    };
    if (!first.direct())
        parallelRows(h, firstStep);
    BitmapPtr current = image;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Bitmap& source = *current;
        const DxgiFormat blurredFormat = GaussianRows::OutputFormat(source.GetFormat());
        BitmapPtr blurred = surface(blurredFormat);
        if (!blurred)
            return nullptr;
        // Per row of a direct blur: 0 not made, 1 being made, 2 made.
        std::vector<std::atomic<std::uint8_t>> made(blur->direct() ? std::size_t(h) : 0);
        if (!blur->direct())
            blur->columns(*blurred);
        BitmapPtr out = surface(source.GetFormat() == DxgiFormat::R16G16B16A16_UNorm ? DxgiFormat::R16G16B16A16_UNorm
                                                                                    : DxgiFormat::B8G8R8A8_UNorm);
        if (!out)
            return nullptr;
        std::unique_ptr<GaussianRows> next = i + 1 < levels.size() ? blurFor(i + 1) : nullptr;
        const int r = smoothReach(levels[i].radius, std::max(w, h));
        const int band = bandRows(h);
        const GaussianRows& now = *blur;
        parallelRows((h + band - 1) / band, [&](int b) {
            const int y0 = b * band, y1 = std::min(h, y0 + band);
            const int lo = std::max(0, y0 - r), hi = std::min(h - 1, y1 - 1 + r);
            // Each blurred row the band needs, straightened once when first
            // needed, in the slot slotOf gives it.
            thread_local std::vector<StraightRow> kept;
            thread_local std::vector<int> slotOf;
            thread_local std::vector<F4> row, pending;
            thread_local BitmapPtr one;
            slotOf.assign(std::size_t(hi - lo + 1), -1);
            // Room for every slot first: a reference handed out stays good.
            if (kept.size() < slotOf.size())
                kept.resize(slotOf.size());
            int used = 0;
            row.resize(std::size_t(w));
            auto blurredRow = [&](int y) -> const StraightRow& {
                y = std::clamp(y, 0, h - 1);
                int& slot = slotOf[std::size_t(y - lo)];
                if (slot >= 0)
                    return kept[std::size_t(slot)];
                slot = used++;
                StraightRow& s = kept[std::size_t(slot)];
                std::uint8_t state = made.empty() ? 2 : made[std::size_t(y)].load(std::memory_order_acquire);
                if (state == 0 && made[std::size_t(y)].compare_exchange_strong(state, 1, std::memory_order_acq_rel)) {
                    if (i == 0 && !stepped.empty())
                        stepAround(y);
                    now.columnRow(y, row.data());
                    storeRow(*blurred, y, 0, w, row.data());
                    made[std::size_t(y)].store(2, std::memory_order_release);
                    state = 2;
                }
                if (state == 2) {
                    paddedBlurredRow(*blurred, y, w, r, s);
                    return s;
                }
                // Another band is making the row: this one makes its own
                // copy rather than wait.
                if (!one || one->width() != w || one->GetFormat() != blurredFormat)
                    one = Bitmap::Create(SizeU{std::uint32_t(w), 1}, blurredFormat, AlphaMode::Premultiplied, 0);
                if (i == 0 && !stepped.empty())
                    stepAround(y);
                now.columnRow(y, row.data());
                storeRow(*one, 0, 0, w, row.data());
                paddedBlurredRow(*one, 0, w, r, s);
                return s;
            };
            pending.resize(std::size_t(w));
            for (int y = y0; y < y1; ++y) {
                const StraightRow& centre = blurredRow(y);
                const StraightRow& above = blurredRow(y - r);
                const StraightRow& below = blurredRow(y + r);
                smoothLevelRow(source, y, centre, above, below, r, lum, *out);
                if (!next) {
                    if (resampling.up) {
                        loadRow(*out, y, 0, w, row.data());
                        resampling.up->rowStep(y, row.data());
                    } else if (lastRow) {
                        lastRow(y, *out);
                    }
                    continue;
                }
                // The next level's row step, two rows at a time.
                if ((y - y0) % 2 == 0 && y + 1 < y1) {
                    loadRow(*out, y, 0, w, pending.data());
                    continue;
                }
                loadRow(*out, y, 0, w, row.data());
                if ((y - y0) % 2 == 1)
                    next->rowStepPair(y - 1, pending.data(), row.data());
                else
                    next->rowStep(y, row.data());
            }
        });
        current = out;
        blur = std::move(next);
    }
    if (!resampling.up)
        return current;
    const int uw = int(resampling.upSize.width), uh = int(resampling.upSize.height);
    BitmapPtr enlarged = Bitmap::Create(resampling.upSize, current->GetFormat(), AlphaMode::Premultiplied,
                                        BITMAP_OPTIONS_TARGET);
    if (!enlarged)
        return nullptr;
    parallelRows(uh, [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(uw));
        resampling.up->columnRow(y, row.data());
        storeRow(*enlarged, y, 0, uw, row.data());
        if (lastRow)
            lastRow(y, *enlarged);
    });
    return enlarged;
}

} // namespace

void SetToneMapWideKernelsForTesting(bool on)
{
    wideKernels.store(on, std::memory_order_relaxed);
}

// A cross filter between the level image I and its blurred copy B: I itself
// (weight 1) and the blurred values at the pixel and at radius r to its
// left, right, top and bottom are averaged, each blurred value weighted by
// exp(-d² / (2 x 0.07²)) with d the difference of its brightness (luma) from
// I's, so across an edge the far side counts little and the edge stays.
// Beyond the edges the blurred copy repeats its edge pixels.  The luminance kernel (HybridSmooth)
// gives I's colour scaled to the smoothed luma (alpha kept); the RGB kernel
// (HybridSmoothRGB) the weighted average of B itself, channel by channel.
Surface CD2DTransformHybridSmooth::Render(const std::vector<Surface>& in)
{
    const Bitmap& source = *in[0].bitmap;
    const Bitmap& blurred = *in[1].bitmap;
    BitmapPtr out = outputLike(in[0]);
    if (!out || blurred.width() <= 0 || blurred.height() <= 0)
        return {};
    const int w = source.width(), h = source.height(), bh = blurred.height();
    // Past the larger side every shifted tap lands on an edge pixel anyway.
    const int span = std::max({w, h, blurred.width()});
    const int r = smoothReach(GetRadius(), span);
    const bool lum = luminanceMode_ != 0;
    parallelRows(h, [&](int y) {
        // The pixel's row and the rows r above and below, each straightened
        // as the row needs it: three small rows stay in cache where a plane
        // of the whole picture would not.
        thread_local StraightRow centre, above, below;
        paddedBlurredRow(blurred, std::clamp(y, 0, bh - 1), w, r, centre);
        paddedBlurredRow(blurred, std::clamp(y - r, 0, bh - 1), w, r, above);
        paddedBlurredRow(blurred, std::clamp(y + r, 0, bh - 1), w, r, below);
        smoothLevelRow(source, y, centre, above, below, r, lum, *out);
    });
    return {out, false};
}

CD2DEffectLocalToneMap::CD2DEffectLocalToneMap() : CustomEffect(kClassId, {"Source"}, 0)
{
    addProperty(Property{4,
                         [this](const void* d) {
                             float v;
                             std::memcpy(&v, d, 4);
                             radius_ = std::fmax(1.0f, v);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &radius_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::memcpy(&luminanceMode_, d, 4);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &luminanceMode_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::uint32_t v;
                             std::memcpy(&v, d, 4);
                             if (v < 1)
                                 return E_INVALIDARG;
                             levels_ = v;
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &levels_, 4); }});
}

void CD2DEffectLocalToneMap::BuildGraph()
{
    if (built_ && builtRadius_ == radius_ && builtMode_ == luminanceMode_ && builtLevels_ == levels_)
        return;
    // A rebuild starts from an empty graph: nothing of the earlier build stays.
    transforms_.clear();
    blurs_.clear();
    borders_.clear();
    deviations_.clear();
    const float r = radius_;
    scale_ = r > 100 ? 100 / r : 1.0f;
    const float rw = r > 100 ? r * scale_ : r;
    down_ = CreateScaleEffect();
    up_ = CreateScaleEffect();
    for (const EffectPtr& s : {down_, up_})
        s->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(Interpolation::HighQualityCubic));
    const float ds[2] = {scale_, scale_};
    down_->SetValue(SCALE_PROP_SCALE, ds, 8);
    float g = rw * std::pow(2.5f, -float(levels_ - 1));
    EffectPtr previous = down_;
    for (std::uint32_t i = 0; i < levels_; ++i) {
        EffectPtr blur = CreateGaussianBlurEffect();
        blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, g * 0.25f);
        blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, BORDER_MODE_HARD);
        blur->SetValue(GAUSSIANBLUR_PROP_OPTIMIZATION, std::uint32_t(2));
        blur->SetInputEffect(0, previous);
        EffectPtr border = CreateBorderEffect();
        border->SetValue(0, std::uint32_t(0));
        border->SetValue(1, std::uint32_t(0));
        border->SetInputEffect(0, blur);
        auto level = std::make_shared<CD2DTransformHybridSmooth>();
        level->SetRadius(g);
        level->SetLuminanceMode(luminanceMode_);
        level->SetInputEffect(0, previous);
        level->SetInputEffect(1, border);
        transforms_.push_back(level);
        blurs_.push_back(blur);
        borders_.push_back(border);
        deviations_.push_back(g * 0.25f);
        previous = level;
        g *= 2.5f;
    }
    up_->SetInputEffect(0, previous);
    built_ = true;
    builtRadius_ = radius_;
    builtMode_ = luminanceMode_;
    builtLevels_ = levels_;
    ++builds_;
}

std::vector<float> CD2DEffectLocalToneMap::GetLevelRadii() const
{
    std::vector<float> r;
    for (const auto& t : transforms_)
        r.push_back(t->GetRadius());
    return r;
}

Surface CD2DEffectLocalToneMap::Render(const std::vector<Surface>& in)
{
    return RenderRows(in[0].bitmap, nullptr);
}

Surface CD2DEffectLocalToneMap::RenderRows(const BitmapPtr& input, const RowDone& eachRow)
{
    BuildGraph();
    // The levels' nodes give their reach and deviation, and the scales
    // theirs; their steps run fused (a node pulled on its own would run
    // again for each reader).
    std::vector<Level> levels;
    for (std::size_t i = 0; i < transforms_.size(); ++i)
        levels.push_back(Level{transforms_[i]->GetRadius(), deviations_[i]});
    const int iw = input->width(), ih = input->height();
    if (scale_ == 1) {
        if (iw <= 0 || ih <= 0)
            return {};
        return {toneMapLevels(input, levels, luminanceMode_ != 0, eachRow, Resampling{}), false};
    }
    // The sizes and formats the scale nodes give.
    auto scaledSize = [](int n, float k) { return std::max(1, int(std::lround(n * double(k)))); };
    const int w = scaledSize(iw, scale_), h = scaledSize(ih, scale_);
    const DxgiFormat f = input->GetFormat() == DxgiFormat::A8_UNorm || input->GetFormat() == DxgiFormat::R16G16B16A16_UNorm
        ? input->GetFormat()
        : DxgiFormat::B8G8R8A8_UNorm;
    const BitmapPtr reduced = newSurface(SizeU{std::uint32_t(w), std::uint32_t(h)}, f);
    if (!reduced || !(scale_ > 0))
        return {};
    const auto mode = std::uint32_t(Interpolation::HighQualityCubic);
    const ScaleRows down(iw, ih, w, h, scale_, scale_, mode, 0);
    parallelRows(ih, [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(iw));
        loadRow(*input, y, 0, iw, row.data());
        down.rowStep(y, row.data());
    });
    // Back to exactly the input's size, whatever the rounding of the
    // reduced one.
    const float us[2] = {float(double(iw) / w), float(double(ih) / h)};
    const SizeU upSize{std::uint32_t(scaledSize(w, us[0])), std::uint32_t(scaledSize(h, us[1]))};
    const ScaleRows up(w, h, int(upSize.width), int(upSize.height), us[0], us[1], mode, 3);
    return {toneMapLevels(reduced, levels, luminanceMode_ != 0, eachRow, Resampling{&down, &up, upSize}), false};
}

CD2DEffectLCE::CD2DEffectLCE() : CustomEffect(kClassId, {"Source"}, 36)
{
    addFractions(2);
    for (std::uint32_t i = 0; i < 5; ++i)
        addClamped(8 + 4 * i, -1, 1, 0);
    addVector2At(28, 1000, 1000);
    toneMap_ = std::make_shared<CD2DEffectLocalToneMap>();
}

HRESULT CD2DEffectLCE::Register(Factory& factory)
{
    const HRESULT hr = CD2DEffectLocalToneMap::Register(factory);
    if (!Succeeded(hr))
        return hr;
    return RegisterCustomEffect<CD2DEffectLCE>(factory);
}

float CD2DEffectLCE::Curve(float x, float y, float b, float d)
{
    float a = x + (1 - std::sqrt(y)) * b * 4 * (1 - (1 - x) * (1 - x) - x);
    a = a + y * y * d * 3 * (a * a - a);
    return std::isnan(a) || a < 0 ? 0.0f : (a > 1 ? 1.0f : a);
}

void CD2DEffectLCE::Prepare()
{
    const float w = constant(28), h = constant(32);
    toneMap_->SetValue(0, std::sqrt(w * w + h * h) * 0.05f);
    const float b = constant(0), d = constant(4);
    if (curveFor_[0] == b && curveFor_[1] == d && GetResourceTexture(2))
        return;
    std::vector<float> values(256 * 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 256; ++j)
            values[std::size_t(i) * 256 + std::size_t(j)] = Curve(float(j) * (1.0f / 255), float(i) * (1.0f / 15), b, d);
    SetResourceTexture(2, ResourceTexture::Create(SizeU{256, 16}, 1, values.data()));
    curveFor_[0] = b;
    curveFor_[1] = d;
}

namespace {

// ResourceTexture::Sample() of a one-channel table for eight positions.
VELMORA_AVX2 __m256 sampleTable8(const float* texels, int width, int height, __m256 u, __m256 v)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    const __m256 fx = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_mul_ps(u, _mm256_set1_ps(float(width))), half), zero),
                                    _mm256_set1_ps(float(width - 1)));
    const __m256 fy = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_mul_ps(v, _mm256_set1_ps(float(height))), half), zero),
                                    _mm256_set1_ps(float(height - 1)));
    const __m256i x0 = _mm256_cvttps_epi32(fx), y0 = _mm256_cvttps_epi32(fy);
    const __m256 ax = _mm256_sub_ps(fx, _mm256_cvtepi32_ps(x0)), ay = _mm256_sub_ps(fy, _mm256_cvtepi32_ps(y0));
    const __m256i x1 = _mm256_min_epi32(_mm256_add_epi32(x0, _mm256_set1_epi32(1)), _mm256_set1_epi32(width - 1));
    const __m256i y1 = _mm256_min_epi32(_mm256_add_epi32(y0, _mm256_set1_epi32(1)), _mm256_set1_epi32(height - 1));
    const __m256i w = _mm256_set1_epi32(width);
    const __m256i r0 = _mm256_mullo_epi32(y0, w), r1 = _mm256_mullo_epi32(y1, w);
    const __m256 a = _mm256_i32gather_ps(texels, _mm256_add_epi32(r0, x0), 4);
    const __m256 b = _mm256_i32gather_ps(texels, _mm256_add_epi32(r0, x1), 4);
    const __m256 c = _mm256_i32gather_ps(texels, _mm256_add_epi32(r1, x0), 4);
    const __m256 d = _mm256_i32gather_ps(texels, _mm256_add_epi32(r1, x1), 4);
    const __m256 bx = _mm256_sub_ps(one, ax), by = _mm256_sub_ps(one, ay);
    const __m256 top = _mm256_add_ps(_mm256_mul_ps(a, bx), _mm256_mul_ps(b, ax));
    const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(c, bx), _mm256_mul_ps(d, ax));
    return _mm256_add_ps(_mm256_mul_ps(top, by), _mm256_mul_ps(bottom, ay));
}

// The lighting correction of eight BGRA 8-bit pixels and their tone-mapped
// counterparts, the steps of the per-pixel form below.
__attribute__((target("avx2"))) void correctEight(const std::uint8_t* src, const std::uint8_t* local, bool ignoreSrc,
                                                  bool ignoreLocal, const ResourceTexture& curve, std::uint8_t* out)
{
    const Pixels8 p = loadBgra8(src, ignoreSrc);
    __m256 yx, yl;
    const Pixels8 c = straight8(p, yx);
    straight8(loadBgra8(local, ignoreLocal), yl);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 u = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(yx, _mm256_set1_ps(255.0f)), half), _mm256_set1_ps(256.0f));
    const __m256 v = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(yl, _mm256_set1_ps(15.0f)), half), _mm256_set1_ps(16.0f));
    const __m256 target = sampleTable8(curve.Data(), int(curve.GetSize().width), int(curve.GetSize().height), u, v);
    const __m256 dark = _mm256_cmp_ps(yx, _mm256_set1_ps(1e-4f), _CMP_LE_OQ);
    const __m256 k = _mm256_div_ps(target, _mm256_blendv_ps(yx, _mm256_set1_ps(1.0f), dark));
    __m256 r = _mm256_blendv_ps(_mm256_mul_ps(c.r, k), target, dark);
    __m256 g = _mm256_blendv_ps(_mm256_mul_ps(c.g, k), target, dark);
    __m256 b = _mm256_blendv_ps(_mm256_mul_ps(c.b, k), target, dark);
    __m256 a = p.a;
    premultiply8(r, g, b, a);
    // Transparent pixels pass as they are.
    const __m256 empty = _mm256_cmp_ps(p.a, _mm256_setzero_ps(), _CMP_LE_OQ);
    r = _mm256_blendv_ps(r, p.r, empty), g = _mm256_blendv_ps(g, p.g, empty), b = _mm256_blendv_ps(b, p.b, empty);
    a = _mm256_blendv_ps(a, p.a, empty);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packBgra8(r, g, b, a));
}

} // namespace

// Brightness is the straight luma of the pixel (x) and of its local tone
// map (y); the curve gives the new brightness, and the colour is scaled to
// it (black lifted as grey), alpha kept.
Surface CD2DEffectLCE::Render(const std::vector<Surface>& in)
{
    Prepare();
    const ResourceTexturePtr curve = GetResourceTexture(2);
    BitmapPtr out = outputLike(in[0]);
    if (!curve || !out)
        return {};
    const Bitmap& s = *in[0].bitmap;
    const int w = s.width();
    auto bgra8 = [](const Bitmap& b) { return b.GetFormat() == DxgiFormat::B8G8R8A8_UNorm; };
    // Each row is corrected as soon as the tone map has stored it.
    const Surface local = toneMap_->RenderRows(in[0].bitmap, [&](int y, const Bitmap& l) {
        const int lw = std::min(w, l.width()), lh = l.height();
        const bool wide = wideLanes() && bgra8(s) && bgra8(l) && bgra8(*out) && curve->GetChannelCount() == 1;
        thread_local std::vector<F4> row, around;
        row.resize(std::size_t(w));
        // The tone map has the input's size; anything beyond it reads as
        // transparent.
        around.assign(std::size_t(w), F4{0, 0, 0, 0});
        int x = 0;
        if (wide && y < lh)
            for (; x + 8 <= lw; x += 8)
                correctEight(s.row(y) + 4 * x, l.row(y) + 4 * x, s.GetAlphaMode() == AlphaMode::Ignore,
                             l.GetAlphaMode() == AlphaMode::Ignore, *curve, out->row(y) + 4 * x);
        const int done = x;
        if (done == w)
            return;
        loadRow(s, y, done, w - done, row.data() + done);
        if (y < lh && done < lw)
            loadRow(l, y, done, lw - done, around.data() + done);
        for (; x < w; ++x) {
            const F4 px = row[std::size_t(x)];
            if (px.a <= 0)
                continue;
            const F4 c = unpremultiply(px);
            const F4 ls = unpremultiply(around[std::size_t(x)]);
            const float yx = luma(c.r, c.g, c.b), yl = luma(ls.r, ls.g, ls.b);
            // Texel centres: column j at (j + 0.5) / 256 holds x = j / 255.
            const float u = (yx * 255 + 0.5f) / 256, v = (yl * 15 + 0.5f) / 16;
            const float target = curve->SampleScalar(u, v);
            if (yx <= 1e-4f) {
                row[std::size_t(x)] = premultiply(target, target, target, px.a);
                continue;
            }
            const float k = target / yx;
            row[std::size_t(x)] = premultiply(c.r * k, c.g * k, c.b * k, px.a);
        }
        storeRow(*out, y, done, w - done, row.data() + done);
    });
    if (!local.bitmap)
        return {};
    return {out, false};
}

} // namespace gfx
#undef VELMORA_AVX2
