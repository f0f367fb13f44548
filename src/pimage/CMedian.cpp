/*
 * Replaces each sample by the median of its neighbours in the same channel, for 8-, 16-, 24- and
 * 64-bit images. Run picks the sample type from the depth and hands over to one shared template,
 * which collects the neighbours inside the image and sends nine of them to the fixed network and
 * fewer to the quickselect. When the parameters carry a destination, just the rows of their band
 * are written, so several calls can fill one image. A failed check or a stop comes back as 0,
 * which Run turns into an empty reference.
 */
#include "pimage/CMedian.h"

#include <algorithm>
#include <utility>

namespace pimage {

bool CMedianParams::IsEqual(const CFilterParams* other) const
{
    // The cast gives null for a null pointer and for parameters of another filter, so both count
    // as unequal. The band, the destination and the callback take no part in the comparison.
    const auto* o = dynamic_cast<const CMedianParams*>(other);
    return o && window == o->window;
}

CFilterParams* CMedianParams::Clone() const
{
    return CloneFilterParams(*this);
}

namespace {

template <typename T>
T medianOf9(T* v)
{
    // Each step puts the smaller of two values first. The steps depend on the ones before them, so
    // their order is fixed; at the end just v[4] is sure to be in its place, and the rest is not
    // sorted.
    static const int pairs[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
                                     {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
    for (const auto& p : pairs)
        if (v[p[0]] > v[p[1]])
            std::swap(v[p[0]], v[p[1]]);
    return v[4];
}

template <typename T>
T selectMedian(T* v, int n)
{
    if (n <= 0)
        return T(0);
    // For an even count this is the lower of the two middle places: four values give k = 1, so 1,
    // 2, 3, 4 yields 2.
    const int k = (n - 1) / 2;
    int lo = 0, hi = n - 1;
    while (hi > lo) {
        if (hi == lo + 1) {
            if (v[lo] > v[hi])
                std::swap(v[lo], v[hi]);
            break;
        }
        const int mid = (lo + hi) / 2;
        // The median of the first, middle and last as the pivot.
        if (v[mid] < v[lo])
            std::swap(v[mid], v[lo]);
        if (v[hi] < v[lo])
            std::swap(v[hi], v[lo]);
        if (v[hi] < v[mid])
            std::swap(v[hi], v[mid]);
        // The three exchanges leave v[lo] <= pivot <= v[hi]. That is what stops the two scans
        // below inside the range without an index test.
        const T pivot = v[mid];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot)
                ++i;
            while (pivot < v[j])
                --j;
            // Values equal to the pivot are exchanged too, so both indices move on and a run of
            // equal values cannot hold the loop.
            if (i <= j)
                std::swap(v[i++], v[j--]);
        }
        // Now lo to j holds nothing above the pivot and i to hi nothing below it. If k lies
        // between the two parts, v[k] equals the pivot and is final.
        if (k <= j)
            hi = j;
        else if (k >= i)
            lo = i;
        else
            break;
    }
    return v[k];
}

template <typename T>
int median(CDIB& out, const CDIB& src, const CMedianParams& p)
{
    const int bits = src.GetBitCount();
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 64) || out.GetBitCount() != bits
        || out.GetSize() != src.GetSize())
        return 0;
    const int w = src.GetWidth(), h = src.GetHeight();
    int first = 0, end = h;
    // The band counts only with a destination. A reversed band is empty: rows 40 to 30 give end =
    // 40, nothing is filtered, and the result is still 1.
    if (!p.destination.IsEmpty()) {
        first = std::clamp(p.bandFirstRow, 0, h);
        end = std::clamp(p.bandEndRow, first, h);
    }
    const int samples = bits == 24 ? 3 : bits == 64 ? 4 : 1;
    // The fourth sample of a 64-bit pixel is copied below and not filtered.
    const int filtered = samples == 4 ? 3 : samples;
    static const int square[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static const int plus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static const int cross[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int (*offsets)[2] = p.window == 1 ? plus : p.window == 2 ? cross : square;
    const int taps = p.window == 1 || p.window == 2 ? 5 : 9;
    for (int y = first; y < end; ++y) {
        // A null row marks the place above the first or below the last row. The rows are read
        // after earlier output rows were written, so source and output have to be different
        // images.
        const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(src.GetRow(y - 1)) : nullptr,
                            reinterpret_cast<const T*>(src.GetRow(y)),
                            y + 1 < h ? reinterpret_cast<const T*>(src.GetRow(y + 1)) : nullptr};
        T* o = reinterpret_cast<T*>(out.GetRow(y));
        for (int x = 0; x < w; ++x) {
            if (samples == 4)
                o[4 * x + 3] = rows[1][4 * x + 3];
            for (int c = 0; c < filtered; ++c) {
                T v[9];
                int n = 0;
                for (int t = 0; t < taps; ++t) {
                    const int xx = x + offsets[t][0], dy = offsets[t][1];
                    // Neighbours beyond the border are left out, not repeated. The square window
                    // keeps four values in a corner and six at an edge, and the centre is always
                    // there, so n is at least 1.
                    if (xx < 0 || xx >= w || !rows[dy + 1])
                        continue;
                    v[n++] = rows[dy + 1][std::size_t(xx) * samples + c];
                }
                // Both functions reorder v, which is why it is filled anew for every channel.
                o[std::size_t(x) * samples + c] = n == 9 ? medianOf9(v) : selectMedian(v, n);
            }
        }
        if (p.progressCallback && !p.progressCallback(p.progressContext, std::uint32_t(y), std::uint32_t(h)))
            return 0;
    }
    return 1;
}

} // namespace

std::uint8_t MedianOf9(std::uint8_t v[9])
{
    return medianOf9(v);
}
std::uint16_t MedianOf9(std::uint16_t v[9])
{
    return medianOf9(v);
}
std::uint8_t SelectMedian(std::uint8_t* v, int count)
{
    return selectMedian(v, count);
}
std::uint16_t SelectMedian(std::uint16_t* v, int count)
{
    return selectMedian(v, count);
}

// For one byte a sample. The shared template does not compare the depth with the sample type, so
// the caller chooses between this and Median16, as Run does.
int CMedian::Median8(CDIB& output, const CDIB& source, const CMedianParams& params)
{
    return median<std::uint8_t>(output, source, params);
}

int CMedian::Median16(CDIB& output, const CDIB& source, const CMedianParams& params)
{
    return median<std::uint16_t>(output, source, params);
}

CDIBRef CMedian::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CMedianParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = p->destination.IsEmpty() ? MakeLike(source) : p->destination;
    const int bits = source->GetBitCount();
    int ok = 0;
    if (!out.IsEmpty())
        ok = bits == 8 || bits == 24 ? Median8(*out, *source, *p)
             : bits == 16 || bits == 64 ? Median16(*out, *source, *p)
                                        : 0;
    if (!ok)
        out.Reset();
    ReleaseInput();
    return out;
}

} // namespace pimage
