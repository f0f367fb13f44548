#include "develop/filters/CDNGLensCorrection.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/RoundDownScope.h"
#include "pimage/RowBlocks.h"
#include "pimage/SubPixelInterpolation.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

int planesOf(const RectilinearWarpParams& warp)
{
    return std::clamp(warp.planes, 0, 4);
}

// The centre in pixels and the distance from it to the farthest corner.
struct WarpFrame {
    WarpFrame(const RectilinearWarpParams& warp, double W, double H)
    {
        cx = std::trunc(W * warp.center[1]);
        cy = std::trunc(H * warp.center[0]);
        if (!std::isfinite(cx) || !std::isfinite(cy))
            cx = std::trunc(W * 0.5), cy = std::trunc(H * 0.5);
        const double mx = std::max(std::abs(W - cx), std::abs(cx)), my = std::max(std::abs(H - cy), std::abs(cy));
        D = std::sqrt(mx * mx + my * my);
    }
    double cx, cy, D;
};

} // namespace

bool IsRadialIdentity(const RectilinearWarpParams& warp)
{
    for (int p = 0; p < planesOf(warp); ++p) {
        const auto& kr = warp.radial[std::size_t(p)];
        if (kr[0] != 1 || kr[1] != 0 || kr[2] != 0 || kr[3] != 0)
            return false;
    }
    return true;
}

bool IsTangentialZero(const RectilinearWarpParams& warp)
{
    for (int p = 0; p < planesOf(warp); ++p)
        if (warp.tangential[std::size_t(p)][0] != 0 || warp.tangential[std::size_t(p)][1] != 0)
            return false;
    return true;
}

bool IsWarpIdentity(const RectilinearWarpParams& warp)
{
    return planesOf(warp) == 0 || (IsRadialIdentity(warp) && IsTangentialZero(warp));
}

namespace {

// Inline, for the row loops.
template <typename Radial>
inline double radialRatio(const Radial& kr, double s)
{
    return kr[0] + s * (kr[1] + s * (kr[2] + s * kr[3]));
}

template <typename Tangential>
inline void tangentialOffset(const Tangential& kt, double s, double dx, double dy, double* tx, double* ty)
{
    *tx = kt[1] * (s + 2 * dx * dx) + 2 * kt[0] * dx * dy;
    *ty = kt[0] * (s + 2 * dy * dy) + 2 * kt[1] * dx * dy;
}

} // namespace

double WarpRadialRatio(const RectilinearWarpParams& warp, int plane, double s)
{
    return radialRatio(warp.radial[std::size_t(std::clamp(plane, 0, 3))], s);
}

void WarpTangentialOffset(const RectilinearWarpParams& warp, int plane, double s, double dx, double dy, double* tx,
                          double* ty)
{
    tangentialOffset(warp.tangential[std::size_t(std::clamp(plane, 0, 3))], s, dx, dy, tx, ty);
}

RectilinearWarpParams ToRectilinearWarpParams(const DngWarpRectilinear& w)
{
    RectilinearWarpParams p;
    p.planes = std::clamp(w.Planes, 0, 4);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k)
            p.radial[std::size_t(i)][std::size_t(k)] = w.Radial[i][k];
        p.tangential[std::size_t(i)] = {w.Tangential[i][0], w.Tangential[i][1]};
    }
    p.center = {w.CenterY, w.CenterX};
    return p;
}

namespace {

// The per-channel bicubic of the samplers, worked a row at a time: the
// whole row's tap positions and weights first (straight loops over the
// row), then the taps.  Each value goes through the same operations in the
// same order as the sampler's, under the row's round-down mode, so the
// pixels are the same; a pixel whose taps leave the picture takes the
// sampler itself.
struct LensRow {
    std::vector<double> X[3], Y[3];
    std::vector<int> ix[3], iy[3];
    std::vector<float> wx[3][4], wy[3][4];
    std::vector<std::uint8_t> inside, interior;
    std::vector<double> dx, s;

    void resize(int w)
    {
        const std::size_t n = std::size_t(w);
        dx.resize(n), s.resize(n);
        for (int p = 0; p < 3; ++p) {
            X[p].resize(n), Y[p].resize(n), ix[p].resize(n), iy[p].resize(n);
            for (int k = 0; k < 4; ++k)
                wx[p][k].resize(n), wy[p][k].resize(n);
        }
        inside.resize(n), interior.resize(n);
    }

    // What the sampler's lrint gives under the current rounding mode.
    static int toInt(float v) { return _mm_cvt_ss2si(_mm_set_ss(v)); }

    [[gnu::always_inline]] inline void taps(int w, int h)
    {
        for (int p = 0; p < 3; ++p) {
            const double* px = X[p].data();
            const double* py = Y[p].data();
            int* cx = ix[p].data();
            int* cy = iy[p].data();
            // Four at a time through the same two conversions (both round
            // by the current mode, as toInt does).
            int x = 0;
            for (; x + 4 <= w; x += 4) {
                const __m128 fx = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(px + x)), _mm_cvtpd_ps(_mm_loadu_pd(px + x + 2)));
                const __m128 fy = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(py + x)), _mm_cvtpd_ps(_mm_loadu_pd(py + x + 2)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cx + x), _mm_cvtps_epi32(fx));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cy + x), _mm_cvtps_epi32(fy));
            }
            for (; x < w; ++x) {
                cx[x] = toInt(float(px[x]));
                cy[x] = toInt(float(py[x]));
            }
        }
        for (int x = 0; x < w; ++x) {
            bool in = inside[std::size_t(x)] != 0;
            for (int p = 0; p < 3; ++p) {
                const int i = ix[p][std::size_t(x)], j = iy[p][std::size_t(x)];
                in = in && j > 0 && i > 0 && j < h - 4 && i < w - 4;
            }
            interior[std::size_t(x)] = in;
        }
        for (int p = 0; p < 3; ++p) {
            weights<0>(p, w);
            weights<1>(p, w);
            weights<2>(p, w);
            weights<3>(p, w);
        }
    }

    // Tap k's weights of plane p along the row.  A tap index is the floor of
    // its position (float conversions round down here), so tap 0 lies 1 to
    // 2 away, tap 1 under 1, tap 2 above 0 and at most 1, tap 3 above 1 and
    // at most 2: each tap takes one piece of the kernel (the pieces meet at
    // 0 where they touch), with the kernel's own operations.  Pixels whose
    // taps leave the picture never use these weights.
    template <int k>
    [[gnu::always_inline]] inline void weights(int p, int w)
    {
        const double* __restrict px = X[p].data();
        const double* __restrict py = Y[p].data();
        const int* __restrict cx = ix[p].data();
        const int* __restrict cy = iy[p].data();
        float* __restrict ox = wx[p][k].data();
        float* __restrict oy = wy[p][k].data();
        for (int x = 0; x < w; ++x) {
            ox[x] = cubicPiece<k == 0 || k == 3>(px[x] - (cx[x] - 1 + k));
            oy[x] = cubicPiece<k == 0 || k == 3>(py[x] - (cy[x] - 1 + k));
        }
    }

    // pimage::CubicKernel's pieces, each in the kernel's order of operations.
    template <bool outer>
    static float cubicPiece(double distance)
    {
        const float t = std::fabs(float(distance));
        if (outer)
            return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
        return 1.0f - 2.0f * t * t + t * t * t;
    }

    // Channel c of output pixel x from the rows (top-down) at plane p.
    template <typename T, int C>
    T sample(const std::uint8_t* const* rows, int x, int c, int p) const
    {
        constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
        const std::size_t i = std::size_t(x);
        const int col = ix[p][i] - 1, top = iy[p][i] - 1;
        float sum = 0;
        for (int j = 0; j < 4; ++j) {
            const std::uint8_t* row = rows[top + j];
            float line = 0;
            for (int k = 0; k < 4; ++k) {
                T v;
                std::memcpy(&v, row + (std::size_t((col + k) * C + c)) * sizeof(T), sizeof(T));
                line += wx[p][k][i] * float(v);
            }
            sum += wy[p][j][i] * line;
        }
        return T(std::clamp(toInt(sum), 0, kMax));
    }

    // The same for the four pixels from x on, one in each vector lane: each
    // lane goes through the operations above in their order.
    template <typename T, int C>
    void sample4(const std::uint8_t* const* rows, int x, int c, int p, int* out) const
    {
        const std::size_t i = std::size_t(x);
        const int* col = ix[p].data() + i;
        const int* top = iy[p].data() + i;
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < 4; ++j) {
            const std::uint8_t* row[4] = {rows[top[0] - 1 + j], rows[top[1] - 1 + j], rows[top[2] - 1 + j],
                                          rows[top[3] - 1 + j]};
            __m128 line = _mm_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                int v[4];
                for (int l = 0; l < 4; ++l) {
                    T u;
                    std::memcpy(&u, row[l] + (std::size_t((col[l] - 1 + k) * C + c)) * sizeof(T), sizeof(T));
                    v[l] = u;
                }
                const __m128 values = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
                line = _mm_add_ps(line, _mm_mul_ps(_mm_loadu_ps(wx[p][k].data() + i), values));
            }
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(wy[p][j].data() + i), line));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvtps_epi32(sum));
        constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
        for (int l = 0; l < 4; ++l)
            out[l] = std::clamp(out[l], 0, kMax);
    }
};

#if defined(__x86_64__)
// sample4 for the eight pixels from x on, in eight lanes: each lane still
// goes through the same operations in their order (no fused multiply-add).
template <typename T, int C>
__attribute__((target("avx2"))) void sample8(const LensRow& lens, const std::uint8_t* const* rows, int x, int c, int p,
                                             int* out)
{
    constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
    const std::size_t i = std::size_t(x);
    const int* col = lens.ix[p].data() + i;
    const int* top = lens.iy[p].data() + i;
    __m256 sum = _mm256_setzero_ps();
    for (int j = 0; j < 4; ++j) {
        const std::uint8_t* row[8];
        for (int l = 0; l < 8; ++l)
            row[l] = rows[top[l] - 1 + j] + std::size_t((col[l] - 1) * C + c) * sizeof(T);
        __m256 line = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            auto at = [&](int l) {
                T u;
                std::memcpy(&u, row[l] + std::size_t(k * C) * sizeof(T), sizeof(T));
                return int(u);
            };
            const __m256 values =
                _mm256_cvtepi32_ps(_mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)));
            line = _mm256_add_ps(line, _mm256_mul_ps(_mm256_loadu_ps(lens.wx[p][k].data() + i), values));
        }
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(lens.wy[p][j].data() + i), line));
    }
    const __m256i held =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(sum), _mm256_setzero_si256()), _mm256_set1_epi32(kMax));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), held);
}

bool dngLensHasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// The n output pixels from x on, each channel through sample(wide, channel,
// plane, values): at 24 bits B, G, R from the blue, green and red planes, at
// 64 bits R, G, B from theirs and alpha where green is taken.
template <int n, typename Sample>
void writeGroup(bool wide, std::uint8_t* out, int x, Sample&& sample)
{
    int v[4][n];
    if (!wide) {
        sample(std::false_type{}, 0, 2, v[0]);
        sample(std::false_type{}, 1, 1, v[1]);
        sample(std::false_type{}, 2, 0, v[2]);
        for (int l = 0; l < n; ++l)
            for (int c = 0; c < 3; ++c)
                out[3 * (x + l) + c] = std::uint8_t(v[c][l]);
        return;
    }
    sample(std::true_type{}, 0, 0, v[0]);
    sample(std::true_type{}, 1, 1, v[1]);
    sample(std::true_type{}, 2, 2, v[2]);
    sample(std::true_type{}, 3, 1, v[3]);
    for (int l = 0; l < n; ++l)
        for (int c = 0; c < 4; ++c) {
            const std::uint16_t u = std::uint16_t(v[c][l]);
            std::memcpy(out + 8 * (x + l) + 2 * c, &u, 2);
        }
}

// The row's positions and weights, built for wider vector units too and
// picked at run time (no fused multiply-add: the same results on either).
__attribute__((target_clones("avx2", "default"))) void rowTaps(LensRow& row, int w, int h)
{
    row.taps(w, h);
}

// Each plane's positions along row topRow, the same operations as for one
// pixel in straight loops (built for wider vector units too, no fused
// multiply-add), and whether all three lie in the picture.
template <bool radial, bool tangential>
[[gnu::always_inline]] inline void planePositions(LensRow& lens, int plane, const RectilinearWarpParams& warp, double ox, double oy,
                           double dy, double cx, double cy, double D, int w)
{
    const double* __restrict rdx = lens.dx.data();
    const double* __restrict rs = lens.s.data();
    double* __restrict X = lens.X[plane].data();
    double* __restrict Y = lens.Y[plane].data();
    const auto kr = warp.radial[std::size_t(plane)];
    const auto kt = warp.tangential[std::size_t(plane)];
    for (int x = 0; x < w; ++x) {
        const double dx = rdx[x], s = rs[x];
        double rx = dx, ry = dy, tx = 0, ty = 0;
        if constexpr (radial) {
            const double ratio = radialRatio(kr, s);
            rx = ratio * dx, ry = ratio * dy;
        }
        if constexpr (tangential)
            tangentialOffset(kt, s, dx, dy, &tx, &ty);
        X[x] = (tx + rx) * D + cx - ox;
        Y[x] = (ty + ry) * D + cy - oy;
    }
}

__attribute__((target_clones("avx2", "default"))) void rowPositions(LensRow& lens, const RectilinearWarpParams& warp,
                                                                    int planes, bool hasRadial, bool hasTangential,
                                                                    double ox, double oy, int topRow, double cx,
                                                                    double cy, double D, int w, int h)
{
    const double dy = (oy + topRow - cy) / D;
    double* __restrict rdx = lens.dx.data();
    double* __restrict rs = lens.s.data();
    for (int x = 0; x < w; ++x) {
        const double dx = (ox + x - cx) / D;
        rdx[x] = dx;
        rs[x] = std::min(dx * dx + dy * dy, 1.0);
    }
    for (int plane = 0; plane < std::min(planes, 3); ++plane) {
        if (hasRadial && hasTangential)
            planePositions<true, true>(lens, plane, warp, ox, oy, dy, cx, cy, D, w);
        else if (hasRadial)
            planePositions<true, false>(lens, plane, warp, ox, oy, dy, cx, cy, D, w);
        else if (hasTangential)
            planePositions<false, true>(lens, plane, warp, ox, oy, dy, cx, cy, D, w);
        else
            planePositions<false, false>(lens, plane, warp, ox, oy, dy, cx, cy, D, w);
    }
    for (int plane = std::min(planes, 3); plane < 3; ++plane) {
        lens.X[plane] = lens.X[0];
        lens.Y[plane] = lens.Y[0];
    }
    std::uint8_t* __restrict inside = lens.inside.data();
    for (int x = 0; x < w; ++x) {
        bool in = true;
        for (int plane = 0; plane < 3; ++plane) {
            const double X = lens.X[plane][std::size_t(x)], Y = lens.Y[plane][std::size_t(x)];
            in = in && X >= 0 && X < w && Y >= 0 && Y < h;
        }
        inside[x] = in;
    }
}

} // namespace

CDNGLensCorrection::CDNGLensCorrection()
{
    SetClassDefaults(*pimage::FindFilterClass("CDNGLensCorrection"));
    supportedFormats = {40, 48};
    alphaMode = 1;
}

CDIBRef CDNGLensCorrection::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CDNGLensCorrectionParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef result;
    if (IsWarpIdentity(p->warpParams)) {
        result = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    } else {
        CDIBRef destination = p->destination.IsEmpty()
                                  ? pimage::GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(),
                                                                          source->GetBitCount(),
                                                                          source->GetColorCount(),
                                                                          source->GetColorTable())
                                  : p->destination;
        if (!destination.IsEmpty() && ApplyRectilinearWarp(destination, source, *p))
            result = destination;
    }
    currentInput = CDIBRef();
    return result;
}

bool CDNGLensCorrection::ApplyRectilinearWarp(const CDIBRef& destination, const CDIBRef& source,
                                              const CDNGLensCorrectionParams& params)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return false;
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return false;
    // A caller's output image of another size or depth would be written past its end.
    if (destination->GetSize() != source->GetSize() || destination->GetBitCount() != bits
        || destination.Get() == source.Get())
        return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    const double W = params.wholeSize.cx ? params.wholeSize.cx : w;
    const double H = params.wholeSize.cy ? params.wholeSize.cy : h;
    const WarpFrame frame(params.warpParams, W, H);
    if (!(frame.D > 0))
        return false;
    // Where the source lies in the full picture; rows are worked top-down
    // and turned into stored rows only to address pixels, so that the
    // optical centre is right whether or not it sits at half height.
    const double ox = params.regionRect.left, oy = params.regionRect.top;
    const RectilinearWarpParams warp = params.warpParams;
    const int planes = planesOf(warp);
    const bool hasRadial = !IsRadialIdentity(warp), hasTangential = !IsTangentialZero(warp);

    // The 24-bit sampler takes the source as one block: a striped one is
    // first copied into one.
    CDIBRef block = source;
    if (bits == 24 && source->IsStriped())
        block = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    if (block.IsEmpty() || (bits == 24 && block->IsStriped()))
        return false;
    // Sampler rows top-down, so that positions need no turning; the block
    // is addressed from its top row with a negative stride.
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r)
        rows[std::size_t(r)] = block->GetRow(h - 1 - r);
    const std::ptrdiff_t stride = h > 1 ? rows[1] - rows[0] : 0;
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    const double cx = frame.cx, cy = frame.cy, D = frame.D;
#if defined(__x86_64__)
    const bool avx2 = dngLensHasAvx2();
#endif
    pimage::ForEachRowBlock(0, h, [&](int topRow, int worker) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        pimage::RoundDownScope roundDown;
        std::uint8_t* out = destination->GetRow(h - 1 - topRow);
        thread_local LensRow lens;
        lens.resize(w);
        rowPositions(lens, warp, planes, hasRadial, hasTangential, ox, oy, topRow, cx, cy, D, w, h);
        rowTaps(lens, w, h);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(x);
#if defined(__x86_64__)
            // Eight neighbours inside at once.
            std::uint64_t eight = 0;
            if (x + 8 <= w && avx2)
                std::memcpy(&eight, lens.interior.data() + i, 8);
            if (eight == 0x0101010101010101u) {
                writeGroup<8>(bits == 64, out, x, [&](auto wide, int c, int p, int* v) {
                    if constexpr (decltype(wide)::value)
                        sample8<std::uint16_t, 4>(lens, rows.data(), x, c, p, v);
                    else
                        sample8<std::uint8_t, 3>(lens, rows.data(), x, c, p, v);
                });
                x += 7;
                continue;
            }
#endif
            // Four neighbours inside at once.
            if (x + 4 <= w && lens.interior[i] && lens.interior[i + 1] && lens.interior[i + 2]
                && lens.interior[i + 3]) {
                writeGroup<4>(bits == 64, out, x, [&](auto wide, int c, int p, int* v) {
                    if constexpr (decltype(wide)::value)
                        lens.sample4<std::uint16_t, 4>(rows.data(), x, c, p, v);
                    else
                        lens.sample4<std::uint8_t, 3>(rows.data(), x, c, p, v);
                });
                x += 3;
                continue;
            }
            const bool inside = lens.inside[i] != 0;
            if (bits == 24) {
                std::uint8_t* px = out + 3 * x;
                if (!inside)
                    px[0] = px[1] = px[2] = 0;
                else if (lens.interior[i]) {
                    // B, G, R from the blue, green and red planes.
                    px[0] = lens.sample<std::uint8_t, 3>(rows.data(), x, 0, 2);
                    px[1] = lens.sample<std::uint8_t, 3>(rows.data(), x, 1, 1);
                    px[2] = lens.sample<std::uint8_t, 3>(rows.data(), x, 2, 0);
                } else
                    pimage::InterpolateBicubicPerChannelRGB24(rows[0], int(stride), px, w, h, lens.X[1][i],
                                                              lens.Y[1][i], lens.X[0][i], lens.Y[0][i], lens.X[2][i],
                                                              lens.Y[2][i], 0, 0);
            } else {
                std::uint8_t* px = out + 8 * x;
                if (!inside)
                    std::fill(px, px + 6, std::uint8_t(0));
                else if (lens.interior[i]) {
                    // R, G, B from their planes; alpha where green is taken.
                    const std::uint16_t v[4] = {lens.sample<std::uint16_t, 4>(rows.data(), x, 0, 0),
                                                lens.sample<std::uint16_t, 4>(rows.data(), x, 1, 1),
                                                lens.sample<std::uint16_t, 4>(rows.data(), x, 2, 2),
                                                lens.sample<std::uint16_t, 4>(rows.data(), x, 3, 1)};
                    std::memcpy(px, v, sizeof v);
                } else
                    pimage::InterpolateBicubicPerChannelRGBA64(rows.data(), px, w, h, lens.X[1][i], lens.Y[1][i],
                                                               lens.X[0][i], lens.Y[0][i], lens.X[2][i],
                                                               lens.Y[2][i], 0, 0);
            }
        }
        const int finished = ++done;
        if (worker == 0 && topRow % 100 == 0 && !ReportRows(&params, finished, h)) {
            cancelled = true;
            return false;
        }
        return true;
    });
    return !cancelled.load();
}

pimage::RECT CDNGLensCorrection::CalcSourceRect(const pimage::RECT& R, const CDNGLensCorrectionParams& params) const
{
    const int W = params.wholeSize.cx ? params.wholeSize.cx : R.right - R.left;
    const int H = params.wholeSize.cy ? params.wholeSize.cy : R.bottom - R.top;
    const WarpFrame frame(params.warpParams, W, H);
    pimage::RECT S = R;
    if (frame.D > 0 && R.right > R.left && R.bottom > R.top) {
        // The warp is smooth and one to one over the picture, so the
        // rectangle's border bounds what its inside reads: every border
        // pixel, through every plane, as the filter maps it.
        const RectilinearWarpParams& warp = params.warpParams;
        const int planes = std::max(1, std::min(planesOf(warp), 3));
        double left = R.left, top = R.top, right = R.left, bottom = R.top;
        auto reach = [&](int x, int y) {
            const double dx = (x - frame.cx) / frame.D, dy = (y - frame.cy) / frame.D;
            const double s = std::min(dx * dx + dy * dy, 1.0);
            for (int plane = 0; plane < planes; ++plane) {
                const double ratio = radialRatio(warp.radial[std::size_t(plane)], s);
                double tx = 0, ty = 0;
                tangentialOffset(warp.tangential[std::size_t(plane)], s, dx, dy, &tx, &ty);
                const double X = (tx + ratio * dx) * frame.D + frame.cx, Y = (ty + ratio * dy) * frame.D + frame.cy;
                if (!std::isfinite(X) || !std::isfinite(Y)) {
                    left = top = -1e9, right = bottom = 1e9;
                    continue;
                }
                left = std::min(left, X), right = std::max(right, X);
                top = std::min(top, Y), bottom = std::max(bottom, Y);
            }
        };
        for (int x = R.left; x < R.right; ++x) {
            reach(x, R.top);
            reach(x, R.bottom - 1);
        }
        for (int y = R.top; y < R.bottom; ++y) {
            reach(R.left, y);
            reach(R.right - 1, y);
        }
        auto held = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
        S.left = std::min(S.left, held(std::floor(left)));
        S.top = std::min(S.top, held(std::floor(top)));
        S.right = std::max(S.right, held(std::ceil(right)) + 1);
        S.bottom = std::max(S.bottom, held(std::ceil(bottom)) + 1);
    }
    // The bicubic taps reach two pixels past a position.
    S.left = std::max(S.left - 5, 0);
    S.top = std::max(S.top - 5, 0);
    S.right = std::min(S.right + 5, W);
    S.bottom = std::min(S.bottom + 5, H);
    return S;
}

} // namespace develop
