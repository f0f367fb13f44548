#include "pimage/CHybridNoiseRemoval.h"

#include "pimage/YCbCrConverters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pimage {

bool CHybridNoiseRemovalParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CHybridNoiseRemovalParams*>(other);
    return o && size == o->size && lumaStrength == o->lumaStrength && chromaStrength == o->chromaStrength;
}

CFilterParams* CHybridNoiseRemovalParams::Clone() const
{
    return CloneFilterParams(*this);
}

int CHybridNoiseRemoval::BandOverlapRows(int, const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CHybridNoiseRemovalParams*>(params);
    if (!p || p->size == 0)
        return 0;
    return std::max(0, p->size / 2 + 1);
}

namespace {

// One channel's row r; rows[k] is row r + k for |k| up to the largest
// distance.  Each distance's hybrid medians are taken for the whole row
// first (a straight loop over the columns), then every pixel takes the
// first that passes; a distance repeated from the one before reuses its
// medians.  candidates holds count * width samples.
// HybridMedian at distance d for columns d .. width - d - 1, the five rows
// held in locals so that the loop vectorises (a byte store may alias the
// row table otherwise).
template <typename T>
void hybridMedianRow(const T* const* rows, int d, int width, T* __restrict out)
{
    const int h = (d + 1) / 2;
    const T* __restrict m2 = rows[-d];
    const T* __restrict m1 = rows[-h];
    const T* __restrict z0 = rows[0];
    const T* __restrict p1 = rows[h];
    const T* __restrict p2 = rows[d];
    for (int c = d; c < width - d; ++c) {
        const T C = z0[c];
        const T H = Median5Of<T>(z0[c - d], z0[c - h], C, z0[c + h], z0[c + d]);
        const T V = Median5Of<T>(m2[c], m1[c], C, p1[c], p2[c]);
        const T G = Median5Of<T>(m2[c - d], m1[c - h], C, p1[c + h], p2[c + d]);
        const T A = Median5Of<T>(p2[c - d], p1[c - h], C, m1[c + h], m2[c + d]);
        out[c] = Median3<T>(C, Median3<T>(C, H, A), Median3<T>(C, V, G));
    }
}

template <typename T>
void filterRow(const T* const* rows, int r, int width, int height, const HybridScaleSet& set, T* out,
               std::vector<T>& candidates)
{
    const T* own = rows[0];
    const int count = std::clamp(set.count, 0, 10);
    candidates.resize(std::size_t(std::max(count, 1)) * std::size_t(width));
    // Each distance's medians once per row: a distance met again (the
    // default sizes repeat 1) reads the row already taken; a row the
    // distance does not fit reads the pixels themselves, which never pass.
    const T* source[10] = {};
    for (int k = 0; k < count; ++k) {
        const int d = set.distance[k];
        if (d <= 0)
            continue;
        for (int j = 0; j < k && !source[k]; ++j)
            if (set.distance[j] == d)
                source[k] = source[j];
        if (source[k])
            continue;
        if (r < d || r >= height - d || 2 * d >= width) {
            source[k] = own;
            continue;
        }
        T* cand = candidates.data() + std::size_t(k) * std::size_t(width);
        std::copy_n(own, d, cand);
        hybridMedianRow<T>(rows, d, width, cand);
        std::copy_n(own + width - d, d, cand + width - d);
        source[k] = cand;
    }
    if (out != own) {
        // Taken from the last distance to the first, each a straight loop
        // over the row, so that the first distance that passes is the one
        // left; differences lie within 0 .. 65535, so thresholds held to
        // 0 .. 65536 pass the same samples.
        std::copy_n(own, width, out);
        for (int k = count - 1; k >= 0; --k) {
            if (!source[k] || source[k] == own)
                continue;
            const T* __restrict cand = source[k];
            const T* __restrict self = own;
            T* __restrict dst = out;
            const int t = int(std::clamp<std::int64_t>(set.threshold[k], 0, 65536));
            for (int c = 0; c < width; ++c) {
                const int diff = int(cand[c]) - int(self[c]);
                const int magnitude = diff < 0 ? -diff : diff;
                dst[c] = magnitude != 0 && magnitude < t ? cand[c] : dst[c];
            }
        }
        return;
    }
    for (int c = 0; c < width; ++c) {
        const T v = own[c];
        T result = v;
        for (int k = 0; k < count; ++k) {
            if (!source[k])
                continue;
            const T candidate = source[k][c];
            const std::int64_t diff = std::int64_t(candidate) - std::int64_t(v);
            if (candidate != v && std::llabs(diff) < set.threshold[k]) {
                result = candidate;
                break;
            }
        }
        out[c] = result;
    }
}

bool hybridNoiseRemovalReport(const CFilterParams& p, int k, int height)
{
    if (!p.progressCallback)
        return true;
    const double v = ((double(k) / height) * (p.progressEnd - p.progressStart) + p.progressStart) * 100.0;
    return p.progressCallback(p.progressContext, std::uint32_t(std::clamp(v, 0.0, 4294967295.0)), 100) != 0;
}

int maxDistance(const HybridScaleSet& a, const HybridScaleSet& b)
{
    int m = 1;
    for (int k = 0; k < a.count; ++k)
        m = std::max(m, a.distance[k]);
    for (int k = 0; k < b.count; ++k)
        m = std::max(m, b.distance[k]);
    return m;
}

template <typename T>
bool removeGrey(const CDIB& src, CDIB& dst, const HybridScaleSet& set, const CFilterParams& p)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    const int dmax = maxDistance(set, set);
    std::vector<const T*> around(std::size_t(2 * dmax + 1));
    std::vector<T> candidates;
    for (int k = 0; k < dmax + h; ++k) {
        if (k >= dmax) {
            const int r = k - dmax;
            for (int off = -dmax; off <= dmax; ++off)
                around[std::size_t(off + dmax)] = reinterpret_cast<const T*>(src.GetRow(std::clamp(r + off, 0, h - 1)));
            filterRow<T>(around.data() + dmax, r, w, h, set, reinterpret_cast<T*>(dst.GetRow(r)), candidates);
        }
        if (!hybridNoiseRemovalReport(p, k, h))
            return false;
    }
    return true;
}

template <typename T, typename ToYCbCr, typename FromYCbCr>
bool removeColour(const CDIB& src, CDIB& dst, const HybridScaleSet& luma, const HybridScaleSet& chroma,
                  const CFilterParams& p, int step)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    const int dmax = maxDistance(luma, chroma);
    const int ringRows = 2 * dmax + 1;
    std::vector<T> planes[3];
    for (auto& plane : planes)
        plane.assign(std::size_t(ringRows) * std::size_t(w), 0);
    std::vector<T> filtered[3];
    for (auto& f : filtered)
        f.assign(std::size_t(w), 0);
    std::vector<int> slot(static_cast<std::size_t>(ringRows));
    for (int i = 0; i < ringRows; ++i)
        slot[std::size_t(i)] = i;
    std::vector<const T*> around(static_cast<std::size_t>(ringRows));
    std::vector<T> candidates;
    const ToYCbCr to;
    const FromYCbCr from;
    auto ringRow = [&](int plane, int index) {
        return planes[plane].data() + std::size_t(slot[std::size_t(index)]) * std::size_t(w);
    };
    for (int k = 0; k < dmax + h; ++k) {
        if (k < h)
            to.ConvertRow(reinterpret_cast<const T*>(src.GetRow(k)), ringRow(0, ringRows - 1),
                          ringRow(1, ringRows - 1), ringRow(2, ringRows - 1), w, step);
        if (k >= dmax) {
            const int r = k - dmax;
            for (int c = 0; c < 3; ++c) {
                for (int off = -dmax; off <= dmax; ++off)
                    around[std::size_t(off + dmax)] = ringRow(c, off + dmax);
                filterRow<T>(around.data() + dmax, r, w, h, c == 0 ? luma : chroma, filtered[c].data(), candidates);
            }
            from.ConvertRow(filtered[0].data(), filtered[1].data(), filtered[2].data(),
                            reinterpret_cast<T*>(dst.GetRow(r)), w, step);
        }
        std::rotate(slot.begin(), slot.begin() + 1, slot.end());
        if (!hybridNoiseRemovalReport(p, k, h))
            return false;
    }
    return true;
}

std::int64_t strength(double s, int bits)
{
    const double v = std::isfinite(s) ? std::clamp(s * 100.0 + 0.5, -1e9, 1e9) : 0.0;
    const std::int64_t n = std::int64_t(v);
    return bits == 16 || bits == 64 ? n * 256 : n;
}

} // namespace

bool CHybridNoiseRemoval::ApplyHybridNoiseRemoval(CDIB& dst, const CDIB& src, const CHybridNoiseRemovalParams& p)
{
    const int bits = src.GetBitCount();
    if (!src.GetHeader() || !dst.GetHeader() || dst.GetBitCount() != bits || dst.GetSize() != src.GetSize())
        return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 64)
        return false;
    const std::int64_t sL = strength(p.lumaStrength, bits), sC = strength(p.chromaStrength, bits);
    // Distances beyond the image never pass the bounds test; holding them to
    // its size keeps the row rings small for huge sizes.
    const int reach = std::max(src.GetWidth(), src.GetHeight());
    const int distances[4] = {std::clamp(p.size / 2, -1, reach), std::clamp(p.size / 5, -1, reach),
                              std::clamp(p.size / 9, -1, reach), 1};
    HybridScaleSet luma, chroma;
    luma.count = chroma.count = 4;
    const std::int64_t lt[4] = {sL / 3, sL / 2, 2 * sL, 10 * sL}, ct[4] = {sC / 3, sC / 2, 2 * sC, 10 * sC};
    for (int k = 0; k < 4; ++k) {
        luma.distance[k] = chroma.distance[k] = distances[k];
        luma.threshold[k] = lt[k];
        chroma.threshold[k] = ct[k];
    }
    switch (bits) {
    case 8:
        return removeGrey<std::uint8_t>(src, dst, luma, p);
    case 16:
        return removeGrey<std::uint16_t>(src, dst, luma, p);
    case 24:
        return removeColour<std::uint8_t, CRGBToYCbCr, CYCbCrToRGB>(src, dst, luma, chroma, p, 3);
    default:
        return removeColour<std::uint16_t, CRGBToYCbCr16, CYCbCrToRGB16>(src, dst, luma, chroma, p, 4);
    }
}

CDIBRef CHybridNoiseRemoval::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CHybridNoiseRemovalParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    if (!out.IsEmpty() && !ApplyHybridNoiseRemoval(*out, *source, *p))
        out.Reset();
    ReleaseInput();
    return out;
}

} // namespace pimage
