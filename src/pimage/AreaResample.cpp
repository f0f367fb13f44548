/*
 * Resizes a 24-bit or 64-bit image to the size of a given destination in one or two passes.
 * AreaResample checks the input, has the shared kernel tables filled and picks the pixel depth;
 * run then fills the destination with the cubic pass or, for stronger reductions, the windowed
 * one. Enlargements get a second pass that reworks the first result near edges, reading the source
 * again. The passes write three channels, so the fourth of a 64-bit pixel keeps its old value. A
 * callback returning false ends the work with 0 and may leave the destination partly filled.
 */
#include "pimage/AreaResample.h"
#include "platform/Trace.h"

#include "pimage/CDIB.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace pimage {

// Approximates sqrt(a*a + b*b) without a square root: each round moves length from q into p until
// q is under a tenth of p, which leaves the result at most about 0.5 % low. For 3 and 4 one round
// turns p = 4 into 4.986.
float PythagoreanSum(float a, float b)
{
    float p = std::max(std::fabs(a), std::fabs(b));
    float q = std::min(std::fabs(a), std::fabs(b));
    // Leaves before the division below, which would give NaN for two zeros.
    if (p < 0.01f)
        return q;
    float r = (q / p) * (q / p);
    while (r >= 0.01f) {
        r = r / (r + 4.0f);
        q = q * r;
        p = p * (2.0f * r + 1.0f);
        r = (q / p) * (q / p);
    }
    return p;
}

namespace {

constexpr int kLanczosEntries = 738;
constexpr int kKeysEntries = 512;

// Kernels sampled in steps of 1/256; the integer versions are scaled by 1024. The Lanczos table
// ends at 737/256, about 2.88, and the cubic just below 2; lookups beyond either end count as
// zero.
struct KernelTables {
    float lanczos[kLanczosEntries];
    int lanczosInt[kLanczosEntries];
    float keys[kKeysEntries];
    float keysIntAsFloat[kKeysEntries];
    int logTable[256];
};

KernelTables tables;
std::atomic<bool> tablesBuilt{false};
std::mutex tablesMutex; // guards the one-time filling of tables

// The tables are made once, by the first call that brings a sharpness the
// cubic accepts; two first calls meeting wait for each other.
bool ensureTables(float sharpness)
{
    if (tablesBuilt.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(tablesMutex);
    if (tablesBuilt.load(std::memory_order_relaxed))
        return true;
    // The negated range also refuses NaN, which fails both comparisons.
    if (!(sharpness >= 0.0f && sharpness <= 1.5f))
        return false;
    const float pi = std::numbers::pi_v<float>;
    tables.lanczos[0] = 1.0f;
    tables.lanczosInt[0] = 1024;
    for (int i = 1; i < kLanczosEntries; ++i) {
        const float x = float(i) / 256.0f;
        const float v = std::sin(pi * x) * std::sin(pi * x / 3.0f) / ((pi * x / 3.0f) * (pi * x));
        tables.lanczos[i] = v;
        tables.lanczosInt[i] = int(v * 1024.0f + 0.5f);
    }
    for (int i = 0; i < kKeysEntries; ++i) {
        const float x = float(i) / 256.0f;
        if (x < 1.0f) {
            tables.keys[i] = 1.5f * x * x * x - 2.5f * x * x + 1.0f;
            tables.keysIntAsFloat[i] = float(int((1536.0f * x - 2560.0f) * x * x + 1024.5f));
        } else {
            tables.keys[i] = -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
            tables.keysIntAsFloat[i] = float(int(((2560.0f - 512.0f * x) * x - 4096.0f) * x + 2048.5f));
        }
    }
    // Maps channel values 0 to 255 onto a logarithmic scale of 0 to 255; the + 1 keeps black away
    // from log(0).
    for (int i = 0; i < 256; ++i)
        tables.logTable[i] = int(106.0 * std::log10(double(i + 1)));
    // Set last: the release pairs with the acquire load at the top, so a thread that sees the flag
    // without taking the lock also sees filled tables.
    tablesBuilt.store(true, std::memory_order_release);
    return true;
}

// The Mitchell-Netravali cubic with B = 1 - 2s/3, C = s/3.
struct SharpCubic {
    // Members are initialised in this order, and E is computed from D, so D must stay ahead of it.
    float H, I, D, F, G, E;
    // At s = 0 this is the smoothing cubic B-spline, with a centre weight D of 2/3. At s = 1.5 it
    // is the Catmull-Rom cubic, where D is 1 and a source sample hit exactly is reproduced.
    explicit SharpCubic(float s)
        : H(0.5f + 2.0f * s / 3.0f)
        , I(1.0f + s)
        , D(2.0f / 3.0f + 2.0f * s / 9.0f)
        , F((-4.0f * s / 3.0f - 1.0f) / 6.0f)
        , G(-4.0f * s / 3.0f - 2.0f)
        , E(2.0f * D)
    {
    }
    float operator()(float d) const
    {
        d = std::fabs(d);
        if (d < 1.0f)
            return (H * d - I) * d * d + D;
        if (d < 2.0f)
            return ((F * d + I) * d + G) * d + E;
        return 0.0f;
    }
};

// The quadratic B-spline, zero from 1.5 on. Its weights at unit spacing add up to 1: a point on a
// sample gives 0.125, 0.75 and 0.125, so three taps around the nearest sample are enough.
double bell(double d)
{
    d = std::fabs(d);
    if (d < 0.5)
        return 0.75 - d * d;
    if (d < 1.5)
        return 0.5 * (1.5 - d) * (1.5 - d);
    return 0.0;
}

// What differs between 24-bit and 64-bit pixels.
template <bool Wide>
struct Depth {
    using Channel = std::conditional_t<Wide, std::uint16_t, std::uint8_t>;
    using Weight = std::conditional_t<Wide, float, int>;
    static constexpr int step = Wide ? 4 : 3;        // channels a pixel
    static constexpr float maxValue = Wide ? 65535.0f : 255.0f;
    // Undoes the product of a row weight and a column weight, each scaled by 1024. The float
    // weights of the wide format carry no such factor.
    static constexpr float scale = Wide ? 1.0f : 1.0f / 1048576.0f; // weight products
    // The wide thresholds from here on are 256 times the narrow ones, matching the wider channel
    // range.
    static constexpr float edgeBase = Wide ? 6144.0f : 24.0f;
    static constexpr float strongEdge = Wide ? 12288.0f : 48.0f;
    static constexpr float strongFloor = Wide ? 6144.0f : 24.0f;
    static constexpr float blendBase = Wide ? 16384.0f : 64.0f;
    static constexpr float blendSlope = Wide ? 32768.0f : 128.0f;
    static constexpr float curvature = Wide ? 98304.0f : 384.0f;
    static constexpr float strength = Wide ? 36864.0f : 144.0f;

    static Weight weightOf(double k) { return Wide ? Weight(k) : Weight(int(k * 1024.0 + 0.5)); }
    static Weight lanczosAt(double distance)
    {
        // Truncates to the table's step, so 0.5 reads entry 128. The range check then serves taps
        // beyond the end of the table.
        const int i = int(distance * 256.0);
        if (i < 0 || i >= kLanczosEntries)
            return Weight(0);
        return Wide ? Weight(tables.lanczos[i]) : Weight(tables.lanczosInt[i]);
    }
};

template <bool Wide>
inline const typename Depth<Wide>::Channel* areaResampleRowOf(const CDIB& image, int y)
{
    return reinterpret_cast<const typename Depth<Wide>::Channel*>(image.GetRow(y));
}

template <bool Wide>
inline typename Depth<Wide>::Channel* areaResampleRowOf(CDIB& image, int y)
{
    return reinterpret_cast<typename Depth<Wide>::Channel*>(image.GetRow(y));
}

struct Axis {
    float ratio;
    int sourceSize, destinationSize;
    // Maps the middle of destination pixel i to source coordinates, equal to (i + 0.5) * ratio -
    // 0.5. Doubling 100 pixels to 200 gives -0.25 for i = 0 and 0.25 for i = 1.
    float centre(int i) const { return float(i) * ratio + (ratio - 1.0f) * 0.5f; }
    // The centre can lie slightly below 0 when enlarging, hence the explicit 0 for negative
    // values.
    int nearest(float c) const { return std::min(sourceSize - 1, c >= 0.0f ? int(c + 0.5f) : 0); }
    int clampIndex(int i) const { return std::clamp(i, 0, sourceSize - 1); }
};

// Five taps of the sharpness cubic around the nearest sample.
template <bool Wide>
struct CubicTaps {
    int index[5];
    typename Depth<Wide>::Weight weight[5];
};

// The cubic reaches 2 samples and the centre lies within half a sample of n, so n - 2 to n + 2
// covers every nonzero weight.
template <bool Wide>
CubicTaps<Wide> cubicTaps(const Axis& axis, int i, const SharpCubic& cubic)
{
    CubicTaps<Wide> t;
    const float c = axis.centre(i);
    const int n = axis.nearest(c);
    for (int k = 0; k < 5; ++k) {
        const int tap = n - 2 + k;
        // Only the index is clamped; the weight keeps the distance of the unclamped tap. Border
        // samples are thereby repeated: n = 0 reads 0, 0, 0, 1, 2, and the weights still add up to
        // about one.
        t.index[k] = axis.clampIndex(tap);
        t.weight[k] = Depth<Wide>::weightOf(cubic(std::fabs(c - float(tap))));
    }
    return t;
}

template <bool Wide>
bool cubicPass(const CDIB& src, CDIB& dst, const Axis& ax, const Axis& ay, float sharpness,
               FilterProgressCallback callback, void* context)
{
    using D = Depth<Wide>;
    const SharpCubic cubic(sharpness);
    // Column taps are the same for every row, so they are worked out once.
    std::vector<CubicTaps<Wide>> columns(std::size_t(ax.destinationSize));
    for (int x = 0; x < ax.destinationSize; ++x)
        columns[std::size_t(x)] = cubicTaps<Wide>(ax, x, cubic);
    for (int y = 0; y < ay.destinationSize; ++y) {
        const CubicTaps<Wide> rows = cubicTaps<Wide>(ay, y, cubic);
        const typename D::Channel* in[5];
        for (int k = 0; k < 5; ++k)
            in[k] = areaResampleRowOf<Wide>(src, rows.index[k]);
        typename D::Channel* out = areaResampleRowOf<Wide>(dst, y);
        for (int x = 0; x < ax.destinationSize; ++x) {
            const CubicTaps<Wide>& col = columns[std::size_t(x)];
            for (int ch = 0; ch < 3; ++ch) {
                std::conditional_t<Wide, float, std::int64_t> sum = 0;
                for (int i = 0; i < 5; ++i) {
                    std::conditional_t<Wide, float, std::int64_t> line = 0;
                    for (int j = 0; j < 5; ++j)
                        line += decltype(line)(col.weight[j]) * in[i][std::size_t(col.index[j]) * D::step + ch];
                    sum += decltype(sum)(rows.weight[i]) * line;
                }
                float v;
                if constexpr (Wide) {
                    v = sum <= 0.0f ? 0.0f : std::min(sum, 65535.0f);
                } else {
                    // Divides out 1024 * 1024 from the two weights. The quotient is truncated, not
                    // rounded, and negative lobes of the kernel can push it outside 0 to 255, so
                    // both ends are limited.
                    const std::int64_t q = sum / 1048576;
                    v = q < 1 ? 0.0f : float(std::min<std::int64_t>(q, 255));
                }
                out[std::size_t(x) * D::step + ch] = typename D::Channel(v);
            }
        }
        // This pass reports the first fifth of the range and edgePass the rest. With 100 rows it
        // sends 0 to 99 of 500, and edgePass goes on from 104 to 500.
        if (callback && !callback(context, std::uint32_t(y), std::uint32_t(5 * ay.destinationSize)))
            return false;
    }
    return true;
}

template <bool Wide>
bool reductionPass(const CDIB& src, CDIB& dst, const Axis& ax, const Axis& ay, float hw, float hh,
                   FilterProgressCallback callback, void* context)
{
    using D = Depth<Wide>;
    // Narrow pixels use the rounded weights scaled by 1024; the factor cancels in the division by
    // W.
    const float* keys = Wide ? tables.keys : tables.keysIntAsFloat;
    auto weightAt = [keys](float distance, float half) {
        // Stretches the cubic over the window: a distance of half maps to 512, just past the
        // table, and so weighs zero. With half = 6, a tap 3 samples away reads entry 256.
        const int i = int(distance * 512.0f / half);
        return i >= 0 && i < kKeysEntries ? keys[i] : 0.0f;
    };
    for (int y = 0; y < ay.destinationSize; ++y) {
        const float cy = float(y) * ay.ratio;
        // Limits the taps to the window and the image. With cy = 30 and hh = 6 the rows are 25 to
        // 36, the last with weight zero.
        const int r0 = std::max(0, int(cy - hh) + 1), r1 = std::min(ay.sourceSize - 1, int(cy + hh));
        typename D::Channel* out = areaResampleRowOf<Wide>(dst, y);
        for (int x = 0; x < ax.destinationSize; ++x) {
            const float cx = float(x) * ax.ratio;
            const int c0 = std::max(0, int(cx - hw) + 1), c1 = std::min(ax.sourceSize - 1, int(cx + hw));
            float W = 0.0f, V[3] = {0.0f, 0.0f, 0.0f};
            for (int r = r0; r <= r1; ++r) {
                const float wr = weightAt(std::fabs(float(r) - cy), hh);
                const typename D::Channel* in = areaResampleRowOf<Wide>(src, r);
                float Wr = 0.0f, Vr[3] = {0.0f, 0.0f, 0.0f};
                for (int c = c0; c <= c1; ++c) {
                    const float wc = weightAt(std::fabs(float(c) - cx), hw);
                    Wr += wc;
                    for (int ch = 0; ch < 3; ++ch)
                        Vr[ch] += wc * float(in[std::size_t(c) * D::step + ch]);
                }
                W += wr * Wr;
                for (int ch = 0; ch < 3; ++ch)
                    V[ch] += wr * Vr[ch];
            }
            // An axis may grow while the other shrinks, and its window can then miss all samples:
            // 100 columns to 1000 give hw = 0.2, and x = 3 at 0.3 finds none.
            if (!(W > 0.0f)) {
                // Every tap fell on a zero of the window: the nearest pixel.
                const int r = ay.clampIndex(int(cy + 0.5f)), c = ax.clampIndex(int(cx + 0.5f));
                const typename D::Channel* in = areaResampleRowOf<Wide>(src, r);
                for (int ch = 0; ch < 3; ++ch)
                    out[std::size_t(x) * D::step + ch] = in[std::size_t(c) * D::step + ch];
                continue;
            }
            for (int ch = 0; ch < 3; ++ch) {
                // Dividing by the weights really used keeps the brightness where the border cuts
                // the window. The 0.5 rounds, as the cast truncates.
                const float v = (1.0f / W) * V[ch] + 0.5f;
                out[std::size_t(x) * D::step + ch] = typename D::Channel(v > 0.0f ? std::min(v, D::maxValue) : 0.0f);
            }
        }
        if (callback && !callback(context, std::uint32_t(y), std::uint32_t(ay.destinationSize)))
            return false;
    }
    return true;
}

// Per destination column (or row) of the edge pass: the nearest sample, its
// bell weights and the six Lanczos3 taps.
template <bool Wide>
struct EdgeTaps {
    float centre;
    int nearest;
    int index[5];
    // The sixth Lanczos tap lies on the side the centre leans to, since the kernel reaches 3
    // samples and five taps around the nearest one leave that side short.
    int far;
    typename Depth<Wide>::Weight bell[3];    // nearest - 1, nearest, nearest + 1
    typename Depth<Wide>::Weight lanczos[5]; // nearest - 2 .. nearest + 2
    typename Depth<Wide>::Weight lanczosFar;
};

template <bool Wide>
EdgeTaps<Wide> edgeTaps(const Axis& axis, int i)
{
    using D = Depth<Wide>;
    EdgeTaps<Wide> t;
    t.centre = axis.centre(i);
    const int n = axis.nearest(t.centre);
    t.nearest = n;
    for (int k = 0; k < 5; ++k) {
        t.index[k] = axis.clampIndex(n - 2 + k);
        t.lanczos[k] = D::lanczosAt(std::fabs(double(t.centre) - (n - 2 + k)));
    }
    const double dn = std::fabs(double(t.centre) - n);
    // A centre of 10.25 has n = 10, dl = 1.25 and dr = 0.75, so the far tap is 13 at distance 0.75
    // + 2 = 2.75. At equal distances the far tap is 3 away and weighs zero.
    const double dl = std::fabs(double(t.centre) - (n - 1));
    const double dr = std::fabs(double(t.centre) - (n + 1));
    t.far = axis.clampIndex(dr <= dl ? n + 3 : n - 3);
    t.lanczosFar = D::lanczosAt(std::min(dl, dr) + 2.0);
    t.bell[0] = D::weightOf(bell(dl));
    t.bell[1] = D::weightOf(bell(dn));
    t.bell[2] = D::weightOf(bell(dr));
    return t;
}

// The edge threshold divisor from a pixel's colour: 3 for ordinary pixels,
// 1.5 or 1 on skin tones.
float skinDivisor(int red, int green, int blue)
{
    const int* L = tables.logTable;
    // Differences of logarithms compare channel ratios, so overall brightness matters little. Red
    // 200, green 150, blue 120 give a = 14, b = -17, a length of about 22 and an angle of about
    // 140.5 degrees, hence divisor 1.
    const int a = L[red] - L[green];
    if (a > 130)
        return 3.0f;
    const int b = L[blue] - (L[red] + L[green]) / 2;
    const float X = PythagoreanSum(float(a), float(b));
    // Short vectors are nearly grey and long ones strongly coloured; both count as ordinary.
    if (X < 5.0f || X > 130.0f)
        return 3.0f;
    // Angles between 110 and 170 degrees need a positive a and a negative b: red above green, and
    // blue below their mean.
    const float theta = float(std::atan2(double(a), double(b)) * 57.29577951);
    if (theta < 110.0f || theta > 170.0f)
        return 3.0f;
    if ((X >= 10.0f && X <= 60.0f && theta >= 120.0f && theta <= 150.0f)
        || (X >= 20.0f && X <= 120.0f && theta >= 140.0f && theta <= 160.0f))
        return 1.0f;
    return 1.5f;
}

// Refines the cubic result in place. Each pixel reads the source and its own destination value,
// never a neighbour's, so the row order does not affect the picture. Pixels failing an edge test
// keep the cubic value.
template <bool Wide>
bool edgePass(const CDIB& src, CDIB& dst, const Axis& ax, const Axis& ay, float s, int skinToneGuard,
              FilterProgressCallback callback, void* context)
{
    using D = Depth<Wide>;
    std::vector<EdgeTaps<Wide>> columns(std::size_t(ax.destinationSize));
    for (int x = 0; x < ax.destinationSize; ++x)
        columns[std::size_t(x)] = edgeTaps<Wide>(ax, x);
    // Below a sharpness of 0.5 the narrow limit falls from 48 to 24 at zero, so directional
    // filtering starts on weaker edges, while blendExtra rises from 0 to 64 and delays the full
    // Lanczos value.
    const float strong = s >= 0.5f ? D::strongEdge : std::max(D::strongFloor, D::strongEdge - (0.5f - s) * D::strongEdge);
    const float blendExtra = s < 0.5f ? (0.5f - s) * D::blendSlope : 0.0f;
    const int total = 5 * ay.destinationSize;

    for (int y = ay.destinationSize - 1; y >= 0; --y) {
        const EdgeTaps<Wide> row = edgeTaps<Wide>(ay, y);
        const typename D::Channel* in[5];
        for (int k = 0; k < 5; ++k)
            in[k] = areaResampleRowOf<Wide>(src, row.index[k]);
        const typename D::Channel* inFar = areaResampleRowOf<Wide>(src, row.far);
        typename D::Channel* out = areaResampleRowOf<Wide>(dst, y);
        const float gamma[3] = {float(row.bell[0]), float(row.bell[1]), float(row.bell[2])};

        for (int x = 0; x < ax.destinationSize; ++x) {
            const EdgeTaps<Wide>& col = columns[std::size_t(x)];
            typename D::Channel* px = out + std::size_t(x) * D::step;
            float divisor = 3.0f;
            // Must run before the channel loop, which overwrites px. Channels are stored blue,
            // green, red, and wide values are reduced to 8 bits to index the log table.
            if (skinToneGuard) {
                auto level = [](int v) { return Wide ? v >> 8 : v; };
                divisor = skinDivisor(level(px[2]), level(px[1]), level(px[0]));
            }
            // A smaller divisor raises the threshold, so skin tones are altered less readily: for
            // narrow pixels E is 8 for ordinary colours and 16 or 24 on skin.
            const float E = D::edgeBase / divisor;
            const float beta[3] = {float(col.bell[0]), float(col.bell[1]), float(col.bell[2])};

            for (int ch = 0; ch < 3; ++ch) {
                float v[5][5];
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j)
                        v[i][j] = float(in[i][std::size_t(col.index[j]) * D::step + ch]);
                float M = v[1][1], N = v[1][1];
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) {
                        M = std::max(M, v[i][j]);
                        N = std::min(N, v[i][j]);
                    }
                // A flat 3 x 3 neighbourhood keeps the cubic value. Past this test M and N differ.
                if (M - N <= E)
                    continue;
                // Counts how many of the 25 samples equal M or N, at least 2 as each occurs once.
                // Two-tone areas raise T and so receive less of the Lanczos value: for narrow
                // pixels at sharpness 0.5, 12 extremes give 12 * 12 + 64 = 208.
                int extremes = 0;
                for (const auto& line : v)
                    for (float value : line)
                        extremes += (value == M || value == N) ? 1 : 0;
                const float T = ((extremes - 2) * 1.2f) * ((extremes - 2) * 1.2f) + D::blendBase + blendExtra;

                // Bell-weighted differences over two samples. Gx and Gy add magnitudes and measure
                // all activity; gx and gy keep the sign, so opposing steps cancel and a clear edge
                // remains. The minus makes gy point up the image.
                float Gx = 0.0f, Gy = 0.0f, gx = 0.0f, gy = 0.0f;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const float w = gamma[i + 1] * beta[j + 1];
                        const float h = v[i + 2][j + 3] - v[i + 2][j + 1];
                        const float e = v[i + 3][j + 2] - v[i + 1][j + 2];
                        Gx += w * std::fabs(h);
                        Gy += w * std::fabs(e);
                        gx += w * h;
                        gy -= w * e;
                    }
                Gx *= D::scale, Gy *= D::scale, gx *= D::scale, gy *= D::scale;
                const float Gr = PythagoreanSum(Gx, Gy);
                if (Gr <= E)
                    continue;

                // The separable Lanczos3 value from 6 x 6 samples; the sixth row and column come
                // from the far taps.
                float Z = 0.0f;
                {
                    const auto* farCol = &col.lanczosFar;
                    for (int i = 0; i < 6; ++i) {
                        const typename D::Channel* line = i < 5 ? in[i] : inFar;
                        const float wr = float(i < 5 ? row.lanczos[i] : row.lanczosFar);
                        float sum = 0.0f;
                        for (int j = 0; j < 5; ++j)
                            sum += float(col.lanczos[j]) * float(line[std::size_t(col.index[j]) * D::step + ch]);
                        sum += float(*farCol) * float(line[std::size_t(col.far) * D::step + ch]);
                        Z += wr * sum;
                    }
                    Z *= D::scale;
                }
                const float p = float(px[ch]);
                // Fades from the cubic value p at E to the Lanczos value Z at T. With E = 8, T =
                // 64 and Gr = 36 the two count half each. T is always above E, so the divisor is
                // positive.
                float w = Gr >= T ? Z : p + (Gr - E) / (T - E) * (Z - p);

                // These feed the overshoot limit below. On strong activity the signed sums replace
                // the magnitudes, which weakens the limit where directions cancel.
                float hx = Gx, hy = Gy;
                if (Gr > strong) {
                    hx = gx, hy = gy;
                    const float Gs = PythagoreanSum(gx, gy);
                    if (Gs > strong) {
                        float t, o;
                        if (std::fabs(gy) < 1e-6f) {
                            t = gx > 0.0f ? 1.0f : -1.0f, o = 0.0f;
                        } else if (std::fabs(gx) < 1e-6f) {
                            t = 0.0f, o = 1.0f;
                        } else {
                            // Turns the gradient into a unit vector (t, o) in row and column terms
                            // that runs along the edge. Opposite signs of gx and gy mean the other
                            // diagonal, hence the flipped t.
                            const float len = PythagoreanSum(std::fabs(gx), std::fabs(gy));
                            t = std::fabs(gx) / len, o = std::fabs(gy) / len;
                            if ((gx > 0.0f) != (gy > 0.0f))
                                t = -t;
                        }
                        // Position inside v, where index 2 is the nearest sample.
                        const float baseRow = 2.0f + (row.centre - float(row.nearest));
                        const float baseCol = 2.0f + (col.centre - float(col.nearest));
                        // Reads the neighbourhood on a grid turned with the edge: a steps along
                        // the edge and b across it. For a vertical edge, t = 1 and o = 0, so a
                        // moves between rows. The clamp keeps turned points inside the 5 x 5
                        // block.
                        auto sample = [&](int a, int b) {
                            const float rr = baseRow + a * t + b * o;
                            const float cc = baseCol + a * o - b * t;
                            const int ri = int(std::round(rr)), ci = int(std::round(cc));
                            double acc = 0.0;
                            for (int i = ri - 1; i <= ri + 1; ++i)
                                for (int j = ci - 1; j <= ci + 1; ++j) {
                                    const int gi = std::clamp(i, 0, 4), gj = std::clamp(j, 0, 4);
                                    acc += bell(rr - gi) * bell(cc - gj) * v[gi][gj];
                                }
                            return float(acc);
                        };
                        float S[3][3];
                        for (int a = -1; a <= 1; ++a)
                            for (int b = -1; b <= 1; ++b)
                                S[a + 1][b + 1] = sample(a, b);
                        // Second difference along the edge, limited to 1: near 0 on a straight
                        // edge, larger at corners and line ends.
                        const float dj = std::min(1.0f, std::fabs(2.0f * S[1][1] - S[0][1] - S[2][1]) / D::curvature);
                        const float q = std::min(1.0f, Gs / D::strength + dj);
                        // Near 1 when the differences all point one way, smaller in texture. The
                        // fourth power in rho makes the directional value fade quickly there.
                        const float ratio = Gs / Gr;
                        const float rho = q * ratio * ratio * ratio * ratio;
                        // Smoothing weights along the edge: a straight one gets a third for each
                        // of the three points, and a rising dj moves weight to the centre so
                        // corners are not smeared.
                        const float w1 = dj + 1.0f / 3.0f;
                        const float w2 = (1.0f - w1) / 2.0f;
                        // Weight of the line through the pixel. It exceeds 1, so the two lines
                        // beside it count negatively, which sharpens across the edge. At s = 0.6,
                        // q = 1 and dj = 0 it is 2.2, leaving -0.6 for each side line. The total
                        // stays 1, which preserves flat brightness.
                        const float k = s / 3.0f + 1.0f + q + dj;
                        const float u = k * (w2 * S[0][1] + w1 * S[1][1] + w2 * S[2][1])
                                        + (1.0f - k) / 2.0f
                                              * (w2 * (S[0][0] + S[2][0] + S[0][2] + S[2][2])
                                                 + w1 * (S[1][0] + S[1][2]));
                        w = rho >= 1.0f ? u : (1.0f - rho) * w + rho * u;
                    }
                }
                // Pulls overshoot back towards the brightest of the nearest 3 x 3 samples. With w
                // = 210, M = 200 and d = 0.99 the result is 200.1. The + 1 avoids a division by
                // zero.
                if (w > M) {
                    const float d = std::min(1.0f, PythagoreanSum(hx / (Gx + 1.0f), hy / (Gy + 1.0f)));
                    w = (1.0f - d) * w + d * M;
                }
                const int result = int(w + 0.5f);
                px[ch] = typename D::Channel(std::clamp(result, 0, int(D::maxValue)));
            }
        }
        if (callback && !callback(context, std::uint32_t(total - 4 * y), std::uint32_t(total)))
            return false;
    }
    return true;
}

template <bool Wide>
int run(const CDIB& src, CDIB& dst, float sharpness, int skinToneGuard, bool grows, FilterProgressCallback callback,
        void* context)
{
    const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
    const Axis ax{float(sw) / float(dw), sw, dw};
    const Axis ay{float(sh) / float(dh), sh, dh};
    bool finished;
    // The cubic is not widened for reductions, so it serves only while both sides keep more than
    // two thirds of their size. 900 to 600 is exactly two thirds and goes to the window pass.
    if (double(dw) > sw * 2.0 / 3.0 && double(dh) > sh * 2.0 / 3.0) {
        finished = cubicPass<Wide>(src, dst, ax, ay, sharpness, callback, context);
    } else {
        // Half the window is two destination pixels in source samples, so 3000 to 1000 gives 6.
        // The cap of 16 bounds the work per pixel from 8:1 on, and the other limit keeps the
        // window within the image; with the minimum size of 8 it is at least 3.
        const float hw = std::min(16.0f, std::min(2.0f * float(sw) / float(dw), float(sw) * 0.5f - 1.0f));
        const float hh = std::min(16.0f, std::min(2.0f * float(sh) / float(dh), float(sh) * 0.5f - 1.0f));
        finished = reductionPass<Wide>(src, dst, ax, ay, hw, hh, callback, context);
    }
    // An image that grows has passed the two-thirds test, so this pass always starts from the
    // cubic result.
    if (finished && grows)
        finished = edgePass<Wide>(src, dst, ax, ay, sharpness, skinToneGuard, callback, context);
    return finished ? 1 : 0;
}

} // namespace

// Returns 1 only for a completed picture; refused input, a stopped callback and an exception all
// give 0. Equal sizes are refused too, so a plain copy is left to the caller.
int AreaResample(const CDIB& source, CDIB& destination, float sharpness, int skinToneGuard,
                 FilterProgressCallback callback, void* context)
{
    const int bits = source.GetBitCount();
    if ((bits != 24 && bits != 64) || destination.GetBitCount() != bits)
        return 0;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    if (sw == dw && sh == dh)
        return 0;
    // Too small for the 5 x 5 neighbourhoods, or no tables to work with: a
    // blank destination must not pass for a result.
    if (std::min({sw, sh, dw, dh}) < 8 || !ensureTables(sharpness))
        return 0;
    // Growth on one side with a reduction on the other does not count as growing and skips the
    // edge pass. The equal-size case has already left.
    bool grows;
    if (sw == dw)
        grows = dh >= sh;
    else if (sh == dh)
        grows = dw >= sw;
    else
        grows = dw > sw && dh > sh;
    // The tap vectors allocate and the callback is outside code, so exceptions are turned into a
    // trace and a 0 here.
    try {
        return bits == 64 ? run<true>(source, destination, sharpness, skinToneGuard, grows, callback, context)
                          : run<false>(source, destination, sharpness, skinToneGuard, grows, callback, context);
    } catch (...) {
        platform::traceException(QStringLiteral("area resample %1 x %2 -> %3 x %4").arg(sw).arg(sh).arg(dw).arg(dh));
        return 0;
    }
}

} // namespace pimage
