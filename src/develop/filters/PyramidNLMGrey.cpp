/*
 * Removes noise from single-channel 8 and 16-bit images by averaging pixels whose surrounding
 * patches look alike, over the levels of an image pyramid. The public functions pick the pixel
 * type and hand over to templates. pyramidDenoise runs an optional median prefilter, builds the
 * pyramid, then works from the coarsest level down, filtering a level before it is collapsed into
 * the next. nlmPass turns the strength into a distance threshold and lists half of the
 * displacements; NLMPlane collects sums and counts tile by tile, and the results are copied back
 * once no tile reads the image any more. False or an empty reference reports bad input, a failed
 * step or a stop.
 */
#include "develop/filters/PyramidNLMGrey.h"

#include "develop/filters/DenoiseProgress.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CImagePyramid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace develop {

using pimage::FilterProgressCallback;

namespace {

using pimage::CDIB;
using pimage::CDIBRef;

// A search radius beyond this only costs time (the weights are
// all-or-nothing, far patches rarely match); damaged amounts could
// otherwise ask for hundreds of thousands of displacements.
constexpr float kMaxSearchRadius = 16.0f;

// The constants that let one template serve both pixel sizes. K scales a strength to a mean
// squared difference per patch pixel, and shift shrinks the squares so that both depths judge
// alike: a difference of 10 in 8 bits gives 100 of 2040 (4.90%), the matching 2570 in 16 bits
// gives 6604900 >> 8 = 25800 of 524280 (4.92%).
template <typename T>
struct Depth;
template <>
struct Depth<std::uint8_t> {
    static constexpr int bits = 8;
    static constexpr double K = 2040.0;
    static constexpr int shift = 0;
    static constexpr int maxValue = 255;
    static constexpr int mid = 127;
    // Seven squares of 255 exceed this, so the cap does act. For patch radius 1 and 2 the largest
    // thresholds are 18360 and 51000, and one capped row already rules out a match. For radius 3
    // the threshold can reach 99960, so there a patch with one capped row may still match.
    static constexpr std::uint32_t rowSumLimit = 65535; // saturating 16-bit row sums
    static int tableIndex(int m) { return m; }
};
template <>
struct Depth<std::uint16_t> {
    static constexpr int bits = 16;
    static constexpr double K = 524280.0;
    static constexpr int shift = 8;
    static constexpr int maxValue = 65535;
    static constexpr int mid = 32767;
    static constexpr std::uint32_t rowSumLimit = 0xFFFFFFFFu;
    // The factor table has 256 entries for both depths, so a 16-bit value is looked up by its high
    // byte.
    static int tableIndex(int m) { return m >> 8; }
};

// The cast is unchecked: T must fit the image's bit count, which greyOfDepth and the two public
// median functions test up front.
template <typename T>
const T* row(const CDIB& d, int y)
{
    return reinterpret_cast<const T*>(d.GetRow(y));
}
template <typename T>
T* mutableRow(const CDIB& d, int y)
{
    return reinterpret_cast<T*>(d.GetRow(y));
}

bool greyOfDepth(const CDIBRef& image, int bits)
{
    return !image.IsEmpty() && image->GetBitCount() == bits && image->GetWidth() > 0 && image->GetHeight() > 0;
}

// Must come before a clamp, not after: NaN fails both comparisons inside std::clamp and would pass
// through it, then reach a conversion to int.
float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// ---- multistage median -----------------------------------------------------

int median3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Median of five by a fixed exchange network (no sort per pixel).
inline int median5of(int a, int b, int c, int d, int e)
{
    // Sorts two values in place without a branch on the data, which lets the compiler vectorise
    // the loops that use the network.
    auto order = [](int& p, int& q) {
        const int lo = std::min(p, q), hi = std::max(p, q);
        p = lo;
        q = hi;
    };
    // The first four steps leave the smallest of a, b, d and e in a and the largest in e. Both can
    // be dropped, and the last three steps sort b, c and d, whose middle value is the median of
    // all five.
    order(a, b);
    order(d, e);
    order(a, d);
    order(b, e);
    order(b, c);
    order(c, d);
    order(b, c);
    return c;
}

int median5(const int* v)
{
    return median5of(v[0], v[1], v[2], v[3], v[4]);
}

// Blends each pixel with a median of medians taken along the row, the column and both diagonals of
// a 5 x 5 window. The sizes and depths of source and target must agree, but T itself is not
// checked here. Factor 0 returns the source values, factor 1 the pure median; a factor that is not
// finite counts as 0.
template <typename T>
bool multistageMedian(const CDIB& source, CDIB& target, double factor, FilterProgressCallback progress,
                      void* context, double start, double end)
{
    const int w = source.GetWidth(), h = source.GetHeight();
    if (target.GetWidth() != w || target.GetHeight() != h || target.GetBitCount() != source.GetBitCount())
        return false;
    // Rows are read around each output row, so an in-place run works from a
    // copy of the rows.
    std::vector<T> copy;
    // Two different CDIB objects may share one pixel buffer, so the addresses of the bits are
    // compared as well as the objects.
    const bool same = &source == &target || source.GetBits() == target.GetBits();
    if (same) {
        copy.resize(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(copy.data() + std::size_t(y) * std::size_t(w), source.GetRow(y), sizeof(T) * std::size_t(w));
    }
    auto src = [&](int y) -> const T* {
        // Rows above and below the image repeat the border row.
        y = std::clamp(y, 0, h - 1);
        return same ? copy.data() + std::size_t(y) * std::size_t(w) : row<T>(source, y);
    };
    const double fc = std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 0.0;
    // The factor in 16-bit fixed point, 0 to 65536. At 0.5 a median of 100 and a pixel of 111 give
    // (100 + 111 + 1) / 2 = 106.
    const std::int64_t f = std::int64_t(std::trunc(fc * 65536.0 + 0.5));
    DenoiseProgress reporter(progress, context, start, end);
    const std::uint32_t fu = std::uint32_t(f);
    // 65535 x 65536 + 32768 < 2^32: the blend fits 32 unsigned bits.
    auto blend = [&](int m, int c) {
        return T((std::uint32_t(m) * fu + (65536u - fu) * std::uint32_t(c) + 32768u) >> 16);
    };
    return reporter.rows(h, [&](int y) {
        const T* rows[5];
        for (int k = 0; k < 5; ++k)
            rows[k] = src(y + k - 2);
        T* out = mutableRow<T>(target, y);
        // The general form for columns near the left and right sides, where neighbours outside the
        // row repeat the border pixel. It must compute the same as the straight loop below, or the
        // side columns would show a seam.
        auto clamped = [&](int x) {
            int cx[5];
            for (int k = 0; k < 5; ++k)
                cx[k] = std::clamp(x + k - 2, 0, w - 1);
            const int c = rows[2][x];
            int hz[5], vt[5], d1[5], d2[5];
            for (int k = 0; k < 5; ++k) {
                hz[k] = rows[2][cx[k]];
                vt[k] = rows[k][x];
                d1[k] = rows[k][cx[k]];
                d2[k] = rows[k][cx[4 - k]];
            }
            // Taking the pixel itself into each median of three is what spares thin lines. On a
            // horizontal line of 200 over 50, the row median is 200 and the column median 50, so
            // m1 is 200, m2 is 50 and the result stays 200. A lone dot of 200 gets 50 from all
            // four directions and vanishes.
            const int m1 = median3(c, median5(hz), median5(vt));
            const int m2 = median3(c, median5(d1), median5(d2));
            out[x] = blend(median3(c, m1, m2), c);
        };
        // The bounds also hold for narrow images, and each column is written once. For w = 3 both
        // are 2, so the straight loop is empty and the clamped form does columns 0, 1 and then 2.
        const int inner0 = std::min(2, w), inner1 = std::max(inner0, w - 2);
        for (int x = 0; x < inner0; ++x)
            clamped(x);
        // Away from the side columns no index needs a clamp, and the
        // straight loop of minima and maxima runs many pixels at a time.
        const T *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4];
        for (int x = inner0; x < inner1; ++x) {
            const int c = r2[x];
            const int hz = median5of(r2[x - 2], r2[x - 1], c, r2[x + 1], r2[x + 2]);
            const int vt = median5of(r0[x], r1[x], c, r3[x], r4[x]);
            const int d1 = median5of(r0[x - 2], r1[x - 1], c, r3[x + 1], r4[x + 2]);
            const int d2 = median5of(r0[x + 2], r1[x + 1], c, r3[x - 1], r4[x - 2]);
            const int m1 = median3(c, hz, vt), m2 = median3(c, d1, d2);
            out[x] = blend(median3(c, m1, m2), c);
        }
        for (int x = inner1; x < w; ++x)
            clamped(x);
    });
}

// ---- NLM pass ---------------------------------------------------------------

// Tiles of the output: every displacement is run over one tile before the
// next tile starts, so the tile's sums, distances and the image rows around
// it stay in the worker's cache instead of streaming the whole plane
// through memory three times per displacement.  The sums are integers, so
// the order of the tiles and displacements does not change a bit.
constexpr int kTileRows = 64;
constexpr int kTileColumns = 512;

// The offset from a pixel to its partner. Just one of (dx, dy) and (-dx, -dy) is listed, because
// displacement credits both pixels of a pair.
struct Shift {
    int dx, dy;
};

// out[x] for x in lo..hi: the sum of in over x - r .. x + r within 0..w.
// Inside the row the window is summed shift by shift across it, so the
// loops run many columns at a time; the sums must fit Out.
template <typename In, typename Out>
void windowSums(const In* in, Out* out, int lo, int hi, int w, int r)
{
    // Near the sides the window is cut off, not padded, so these sums cover fewer than 2r + 1
    // values.
    auto edge = [&](int x) {
        std::uint32_t c = 0;
        for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx)
            c += in[xx];
        out[x] = Out(c);
    };
    // Columns whose whole window lies inside the row. With w = 10, r = 2 and the range 0 to 10
    // they are 2 to 7, which leaves 0, 1, 8 and 9 to the edge form. The outer min and max keep the
    // three ranges in order when the row is narrower than the window.
    const int full0 = std::min(std::max(lo, r), hi), full1 = std::max(full0, std::min(hi, w - r));
    for (int x = lo; x < full0; ++x)
        edge(x);
    for (int x = full0; x < full1; ++x)
        out[x] = Out(in[x]);
    for (int k = 1; k <= r; ++k)
        for (int x = full0; x < full1; ++x)
            out[x] = Out(out[x] + in[x - k] + in[x + k]);
    for (int x = full1; x < hi; ++x)
        edge(x);
}

// What one tile needs; kept per worker between tiles (the buffers are a
// few hundred kilobytes, which the allocator would otherwise map afresh).
struct TileScratch {
    std::vector<std::uint32_t> square, dist, sum, count;
    std::vector<std::uint8_t> mask, box, credit;
};

// The read-only settings of one pass, shared by the workers; what changes lies in the TileScratch
// and the output plane. It holds references and a pointer, so the image, the shifts and the table
// must outlive it, and the image must not be written while tiles run.
template <typename T>
struct NLMPlane {
    using D = Depth<T>;
    const CDIB& img;
    // t is the patch radius, window the radius within which a match gives credit (0 for the centre
    // alone), and step the spacing of the patch centres that may match.
    int w, h, t, window, step;
    std::uint32_t threshold;
    const std::vector<Shift>& shifts;
    bool useTable;
    float amount;
    const float* table;

    const T* at(int y) const { return row<T>(img, y); }

    // The results of output rows y0..y1 and columns x0..x1 into out.
    void tile(int y0, int y1, int x0, int x1, TileScratch& s, T* out) const
    {
        const int tw = x1 - x0;
        // Sums and counts build up over all displacements, so these two are cleared for each tile;
        // the other buffers are overwritten by each displacement.
        s.sum.assign(std::size_t(tw) * std::size_t(y1 - y0), 0u);
        s.count.assign(s.sum.size(), 0u);
        for (const Shift& shift : shifts)
            displacement(shift.dx, shift.dy, y0, y1, x0, x1, s);
        for (int y = y0; y < y1; ++y) {
            const T* p = at(y);
            const std::uint32_t* S = s.sum.data() + std::size_t(y - y0) * std::size_t(tw);
            const std::uint32_t* C = s.count.data() + std::size_t(y - y0) * std::size_t(tw);
            T* o = out + std::size_t(y) * std::size_t(w);
            for (int x = x0; x < x1; ++x) {
                const std::int64_t I = p[x];
                // The pixel itself joins the average with weight 1, so the divisor is never 0 and
                // a pixel without matches keeps its value. With I = 100 and three credits summing
                // to 315, the result is (2 + 100 + 315) / 4 = 104.
                const std::int64_t c = std::int64_t(C[x - x0]) + 1;
                std::int64_t m = (c / 2 + I + S[x - x0]) / c;
                // The factor is looked up by the averaged value, not by the noisy pixel.
                const float f = useTable ? table[D::tableIndex(int(std::min<std::int64_t>(m, D::maxValue)))] : amount;
                // At factor 1 the average has to stand as it is: the cast below cuts toward zero,
                // so a drop of 10 would become -9.5 and then 9.
                if (f != 1.0f)
                    m = I + std::int64_t(double(m - I) * double(f) + 0.5);
                // An amount above 1 moves past the average: from 100 with an average of 104 and
                // amount 1.5 it gives 106. Near black or white that can leave the range of T.
                o[x] = T(std::clamp<std::int64_t>(m, 0, D::maxValue));
            }
        }
    }

    // One displacement over one tile.  Row sums of squared differences give
    // the patch distances down the columns; a match is a distance below the
    // threshold; with aggregation every match within window credits the
    // pixels around it.  Each pair credits both of its pixels: row y takes
    // its own credit with row y + dy and that of row y - dy with itself.
    void displacement(int dx, int dy, int y0, int y1, int x0, int x1, TileScratch& s) const
    {
        // Credit rows and columns the tile's pairs reach (dy <= 0).
        const int cr0 = y0, cr1 = std::min(h, y1 - dy);
        // Each range below widens the one before by what the next sum reads, and ends are
        // exclusive. For tile rows 64 to 128 in a tall image with dy = -3, t = 2 and window = 1,
        // credits cover 64 to 131, the mask 63 to 132 and the distances 61 to 134.
        const int cc0 = std::max(0, x0 - std::max(dx, 0)), cc1 = std::min(w, x1 + std::max(-dx, 0));
        // Mask (and box) rows and columns around them.
        const int mr0 = std::max(0, cr0 - window), mr1 = std::min(h, cr1 + window);
        const int mc0 = std::max(0, cc0 - window), mc1 = std::min(w, cc1 + window);
        // Distance rows; squared differences over the patch's columns.
        const int dr0 = std::max(0, mr0 - t), dr1 = std::min(h, mr1 + t);
        const int sc0 = std::max(0, mc0 - t), sc1 = std::min(w, mc1 + t);
        const int mw = mc1 - mc0, sw = sc1 - sc0, cw = cc1 - cc0;
        if (cr1 <= cr0 || cw <= 0)
            return;
        // Growing or shrinking does not clear old contents, so every element of these buffers has
        // to be written before it is read, as the loops below do.
        s.square.resize(std::size_t(sw));
        s.dist.resize(std::size_t(mw) * std::size_t(dr1 - dr0));
        s.mask.resize(std::size_t(mw) * std::size_t(mr1 - mr0));
        s.credit.resize(std::size_t(cw) * std::size_t(cr1 - cr0));

        // Columns whose partner lies inside the row need no clamp.
        const int inside0 = std::clamp(-dx, sc0, sc1), inside1 = std::clamp(w - dx, inside0, sc1);
        // Shifted so that the image column is the index; column sc0 falls on the first element.
        // The other pointers with a column subtracted work the same way.
        std::uint32_t* d = s.square.data() - sc0;
        for (int y = dr0; y < dr1; ++y) {
            const T* a = at(y);
            const T* b = at(std::clamp(y + dy, 0, h - 1));
            // 16-bit differences square past an int: square in 32 unsigned bits.
            auto square = [&](int x, int partner) {
                const int diff = int(b[partner]) - int(a[x]);
                const std::uint32_t m = std::uint32_t(diff < 0 ? -diff : diff);
                d[x] = (m * m) >> D::shift;
            };
            for (int x = sc0; x < inside0; ++x)
                square(x, std::clamp(x + dx, 0, w - 1));
            for (int x = inside0; x < inside1; ++x)
                square(x, x + dx);
            for (int x = inside1; x < sc1; ++x)
                square(x, std::clamp(x + dx, 0, w - 1));
            std::uint32_t* out = s.dist.data() + std::size_t(y - dr0) * std::size_t(mw) - mc0;
            // The sums stay far below 2^32 (at most 7 squares of 2^24).
            windowSums(d, out, mc0, mc1, w, t);
            // The cap applies to each row's sum, before the rows are added up, so its place
            // affects which patches match.
            for (int x = mc0; x < mc1; ++x)
                out[x] = std::min(out[x], D::rowSumLimit);
        }
        for (int y = mr0; y < mr1; ++y) {
            std::uint8_t* m = s.mask.data() + std::size_t(y - mr0) * std::size_t(mw);
            // Patches cut by the top or bottom border sum fewer rows against the same threshold,
            // so they match more easily than whole ones.
            const int r0 = std::max(0, y - t), r1 = std::min(h - 1, y + t);
            const std::uint32_t* first = s.dist.data() + std::size_t(r0 - dr0) * std::size_t(mw);
            // Row by row into one line of sums, many columns at a time.
            std::uint32_t* sum = s.square.data();
            // The squares are used up by now, and their buffer is long enough for the column sums
            // because sw is at least mw.
            std::memcpy(sum, first, sizeof(std::uint32_t) * std::size_t(mw));
            for (int r = 1; r <= r1 - r0; ++r) {
                const std::uint32_t* d = first + std::size_t(r) * std::size_t(mw);
                for (int x = 0; x < mw; ++x)
                    sum[x] += d[x];
            }
            // The test is strict: a threshold of 0 matches nothing, not even identical patches,
            // and so leaves the image as it was.
            for (int x = 0; x < mw; ++x)
                m[x] = sum[x] < threshold ? 1 : 0;
            // The grid is laid in image coordinates, not tile coordinates. Neighbouring tiles
            // compute the same mask where they overlap, and no seam appears between them.
            if (step > 1)
                for (int x = 0; x < mw; ++x)
                    m[x] = y % step == 0 && (x + mc0) % step == 0 ? m[x] : 0;
        }
        // A pixel earns one credit for each match within window of it, at most 25 for window 2,
        // which fits the 8-bit buffers.
        if (window > 0) {
            // Matches summed along the rows, then down the columns.
            s.box.resize(std::size_t(cw) * std::size_t(mr1 - mr0));
            for (int y = mr0; y < mr1; ++y) {
                const std::uint8_t* m = s.mask.data() + std::size_t(y - mr0) * std::size_t(mw) - mc0;
                std::uint8_t* o = s.box.data() + std::size_t(y - mr0) * std::size_t(cw) - cc0;
                windowSums(m, o, cc0, cc1, w, window);
            }
            for (int y = cr0; y < cr1; ++y) {
                std::uint8_t* o = s.credit.data() + std::size_t(y - cr0) * std::size_t(cw);
                const int r0 = std::max(0, y - window), r1 = std::min(h - 1, y + window);
                std::memcpy(o, s.box.data() + std::size_t(r0 - mr0) * std::size_t(cw), std::size_t(cw));
                for (int r = r0 + 1; r <= r1; ++r) {
                    const std::uint8_t* b = s.box.data() + std::size_t(r - mr0) * std::size_t(cw);
                    for (int x = 0; x < cw; ++x)
                        o[x] = std::uint8_t(o[x] + b[x]);
                }
            }
        } else {
            for (int y = cr0; y < cr1; ++y)
                std::memcpy(s.credit.data() + std::size_t(y - cr0) * std::size_t(cw),
                            s.mask.data() + std::size_t(y - mr0) * std::size_t(mw) + (cc0 - mc0), std::size_t(cw));
        }
        const int tw = x1 - x0;
        auto credit = [&](int y) { return s.credit.data() + std::size_t(y - cr0) * std::size_t(cw) - cc0; };
        // The forward part adds the partner's value to the pixel, the backward part lets the pixel
        // be the partner of (x - dx, y - dy). With dx = -1 and dy = 0, pixel 10 receives pixel 9
        // through credit 10, and pixel 11 through credit 11. Both parts skip partners outside the
        // image, although the distances use repeated border pixels there.
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* S = s.sum.data() + std::size_t(y - y0) * std::size_t(tw) - x0;
            std::uint32_t* C = s.count.data() + std::size_t(y - y0) * std::size_t(tw) - x0;
            const int fy = y + dy, by = y - dy;
            if (fy >= 0) {
                const std::uint8_t* c = credit(y);
                const T* fwd = at(fy);
                for (int x = std::max(x0, -dx); x < std::min(x1, w - dx); ++x) {
                    S[x] += std::uint32_t(c[x]) * fwd[x + dx];
                    C[x] += c[x];
                }
            }
            if (by < h) {
                const std::uint8_t* c = credit(by);
                const T* back = at(by);
                for (int x = std::max(x0, dx); x < std::min(x1, w + dx); ++x) {
                    S[x] += std::uint32_t(c[x - dx]) * back[x - dx];
                    C[x] += c[x - dx];
                }
            }
        }
    }
};

// Filters the image in place. The image is first written in the final copy, so a stop during the
// tiles leaves it unchanged.
template <typename T>
bool nlmPass(const CDIBRef& image, float strength, float amount, float searchRadius, int patchRadius,
             bool aggregate, int step, bool useTable, DenoiseTableMode mode, FilterProgressCallback progress,
             void* context, double start, double end)
{
    using D = Depth<T>;
    // Patches up to radius 3 keep the sums below (see there).
    if (!greyOfDepth(image, D::bits) || patchRadius < 1 || patchRadius > 3)
        return false;
    const CDIB& img = *image;
    const int w = img.GetWidth(), h = img.GetHeight();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    const int t = patchRadius;
    strength = std::clamp(finiteOrZero(strength), 0.0f, 1.0f);
    amount = std::max(finiteOrZero(amount), 0.0f);
    const float R = std::clamp(finiteOrZero(searchRadius), 0.0f, kMaxSearchRadius);
    // Without aggregation a match credits its own centre alone, so a coarser grid would leave the
    // pixels between without credits of their own.
    if (!aggregate)
        step = 1;
    step = std::max(step, 1);

    float table[256];
    FillDenoiseFactorTable(amount, mode, table);
    // The bound for the sum over a whole patch. In 8 bits, strength 0.1 with t = 2 gives 0.1 x
    // 2040 x 25 = 5100, a mean square of 204 or a typical difference of about 14 levels.
    const double thresholdValue = std::trunc(double(strength) * D::K * double((2 * t + 1) * (2 * t + 1)) + 0.5);
    const std::uint32_t threshold = std::uint32_t(std::min(thresholdValue, 4294967295.0));

    std::vector<Shift> shifts;
    const int Rc = int(std::ceil(R));
    for (int dy = -Rc; dy <= 0; ++dy)
        for (int dx = -Rc; dx <= Rc; ++dx)
            if ((dy < 0 || dx < 0) && std::sqrt(float(dx * dx + dy * dy)) <= R)
                shifts.push_back({dx, dy});
    // 32 bits hold the sums: at most 2 (2t - 1)^2 credits per displacement
    // and pixel (50 for t = 3), and a half disc of radius 16 has about 400
    // displacements, 65535 x 50 x 400 < 2^32.
    const NLMPlane<T> plane{img, w, h, t, aggregate && t > 1 ? t - 1 : 0, step, threshold, shifts, useTable,
                            amount, table};

    // The results wait in their own plane: tiles still read the pixels
    // around them.
    std::vector<T> out(n);
    const int across = (w + kTileColumns - 1) / kTileColumns, down = (h + kTileRows - 1) / kTileRows;
    DenoiseProgress reporter(progress, context, start, end);
    if (!reporter.rows(
            across * down,
            [&](int k) {
                // One scratch per thread, kept across tiles and passes. Tiles write disjoint parts
                // of out, so they need no lock.
                thread_local TileScratch scratch;
                const int y0 = (k / across) * kTileRows, x0 = (k % across) * kTileColumns;
                plane.tile(y0, std::min(h, y0 + kTileRows), x0, std::min(w, x0 + kTileColumns), scratch,
                           out.data());
            },
            0.0, 0.95, 2))
        return false;
    return reporter.rows(
        h,
        [&](int y) {
            std::memcpy(mutableRow<T>(img, y), out.data() + std::size_t(y) * std::size_t(w),
                        sizeof(T) * std::size_t(w));
        },
        0.95, 0.05);
}

// ---- driver -----------------------------------------------------------------

template <typename T>
CDIBRef pyramidDenoise(const CDIBRef& image, float a, float b, float preFilter, bool finestLevel, int patchRadius,
                       float searchRadius, bool aggregate, int step, bool useTable, int maxLevels, float strengthBase,
                       DenoiseTableMode mode, FilterProgressCallback progress, void* context, double start,
                       double end, bool inPlace)
{
    using D = Depth<T>;
    if (!greyOfDepth(image, D::bits))
        return CDIBRef();
    a = finiteOrZero(a);
    b = finiteOrZero(b);
    preFilter = std::clamp(finiteOrZero(preFilter), 0.0f, 1.0f);
    // With nothing to do the caller's own image comes back, not a copy, even when inPlace is
    // false. A caller that wants to write to the result must compare the two first, as plane does.
    if (!(a > 0 && b > 0) && !(preFilter > 0))
        return image;
    const int w = image->GetWidth(), h = image->GetHeight();
    // At most floor(log2) of the shorter side: a side of 10 allows 3 levels, a side of 1 still
    // gets one.
    const int levels =
        std::max(1, std::min(maxLevels, int(std::trunc(std::log2(float(std::min(w, h)))))));
    std::vector<float> strength(static_cast<std::size_t>(levels)), amount(static_cast<std::size_t>(levels));
    for (int k = 0; k < levels; ++k) {
        // The strength falls by strengthBase per level. With a = 0.5 and a base of 0.15 the levels
        // get 0.25, 0.0375, 0.005625 and so on. Coarser levels blend in 1.2 times as much, up to
        // the full average, while level 0 takes b as given.
        strength[std::size_t(k)] = std::min(a * a * std::pow(strengthBase, float(k)), 1.0f);
        amount[std::size_t(k)] = k == 0 ? b : std::min(1.2f * b, 1.0f);
    }
    if (!finestLevel)
        strength[0] = 0.0f;
    const int steps = levels + 1 + (preFilter > 0 ? 1 : 0);
    // Splits the progress range evenly over the prefilter, the pyramid build and the levels. With
    // 4 levels and a prefilter there are 6 steps, and the build covers the second sixth.
    auto stepStart = [&](int s) { return start + (end - start) * s / steps; };
    int s = 0;

    // The caller's pixels change only when it allows it.
    CDIBRef target = image;
    if (!inPlace) {
        target = pimage::GetDIBFactoryHandle()->CopyDIB(image);
        if (target.IsEmpty())
            return CDIBRef();
    }
    if (preFilter > 0) {
        // Reads the original and writes the target. For an in-place run these are the same image,
        // and the median then makes its own copy of the rows.
        const bool ok = multistageMedian<T>(*image, *target, preFilter, progress, context, stepStart(s),
                                            stepStart(s + 1));
        if (!ok)
            return CDIBRef();
        ++s;
    }
    pimage::CImagePyramid pyramid;
    if (!pyramid.Build(target, levels, progress, context, stepStart(s), stepStart(s + 1)))
        return CDIBRef();
    ++s;
    // The order matters: level k is fetched after the coarser ones have been filtered and
    // collapsed, so it already carries their result. Nothing is copied into target at the end, so
    // the code relies on level 0 using target's pixels. Levels of strength 0 skip the filter but
    // are still collapsed.
    for (int k = levels - 1; k >= 0; --k, ++s) {
        const CDIBRef level = pyramid.Level(k);
        if (strength[std::size_t(k)] > 0) {
            if (level.IsEmpty() || level->GetBitCount() != D::bits)
                return CDIBRef();
            if (!nlmPass<T>(level, strength[std::size_t(k)], amount[std::size_t(k)], searchRadius, patchRadius,
                            aggregate, step, useTable, mode, progress, context, stepStart(s), stepStart(s + 1)))
                return CDIBRef();
        }
        if (k > 0 && pyramid.CollapseTop(nullptr, nullptr, 0.0, 1.0).IsEmpty())
            return CDIBRef();
    }
    return target;
}

// Scales each pyramid level's distance from mid grey, then collapses the pyramid into the image.
// Unlike pyramidDenoise it changes all levels before the first collapse, so the factors act on the
// levels as they were built.
template <typename T>
bool amplify(CDIBRef& image, int factorCoarse, int factorFinest, FilterProgressCallback progress, void* context)
{
    using D = Depth<T>;
    if (!greyOfDepth(image, D::bits))
        return false;
    pimage::CImagePyramid pyramid;
    if (!pyramid.Build(image, 3, progress, context, 0.0, 1.0))
        return false;
    for (int k = 0; k < pyramid.Count(); ++k) {
        // The row loops below report no progress, so a stop is noticed here, once per level.
        if (progress && progress(context, 1, 1) == 0)
            return false;
        const CDIBRef level = pyramid.Level(k);
        // Factor 0 turns a level into flat mid grey and 1 leaves it alone. In 8 bits a value of
        // 130 with factor 5 becomes 5 x 3 + 127 = 142.
        const std::int64_t factor = k == 0 ? factorFinest : factorCoarse;
        const int lw = level->GetWidth();
        DenoiseProgress quiet(nullptr, nullptr, 0.0, 1.0);
        quiet.rows(level->GetHeight(), [&](int y) {
            T* p = mutableRow<T>(*level, y);
            for (int x = 0; x < lw; ++x)
                p[x] = T(std::clamp<std::int64_t>(factor * (std::int64_t(p[x]) - D::mid) + D::mid, 0, D::maxValue));
        });
    }
    while (pyramid.Count() > 1)
        if (pyramid.CollapseTop(progress, context, 0.0, 1.0).IsEmpty())
            return false;
    return true;
}

// What sets luma and chroma runs apart. a drives the strength and searchA the search radius, so
// one can be raised without the other.
struct PlaneSettings {
    float a, searchA;
    int patchRadius;
    bool aggregate;
    DenoiseTableMode mode;
};

template <typename T>
CDIBRef plane(const CDIBRef& image, const PlaneSettings& p, float b, float preFilter, bool useTable,
              bool showNoise, FilterProgressCallback progress, void* context, double start, double end,
              bool inPlace)
{
    // The radius grows with the square root and has a floor of 2: searchA = 1 gives 4, and 0.25 or
    // less gives 2.
    const float searchRadius = std::max(4.0f * std::sqrt(std::max(finiteOrZero(p.searchA), 0.0f)), 2.0f);
    CDIBRef out = pyramidDenoise<T>(image, p.a, b, preFilter, true, p.patchRadius, searchRadius, p.aggregate, 1,
                                    useTable, 4, 0.15f, p.mode, progress, context, start, end, inPlace);
    if (!out.IsEmpty() && showNoise) {
        // The view works on the pixels it is given: never on the caller's
        // image unless the run may change it.
        if (!inPlace && out.Get() == image.Get())
            out = pimage::GetDIBFactoryHandle()->CopyDIB(image);
        // Coarse levels go to mid grey and the finest is raised fivefold, so the view shows the
        // fine detail left after denoising, not what was removed.
        if (out.IsEmpty() || !amplify<T>(out, 0, 5, progress, context))
            return CDIBRef();
    }
    return out;
}

} // namespace

// Fills 256 factors, so table must have room for them. With amount 1 the curve starts at 1.5, is
// capped at 1 up to about u = 0.82 and falls to 0.6 at u = 1; with amount 0.5 it runs from 0.75 to
// 0.3 and never meets the cap.
void FillDenoiseFactorTable(float amount, DenoiseTableMode mode, float* table)
{
    for (int i = 0; i < 256; ++i) {
        // NeutralCentred measures the distance from the middle, so values at both ends get the
        // weakest smoothing; otherwise just the bright end does.
        const float u = mode == DenoiseTableMode::NeutralCentred ? std::fabs(float(i) - 127.5f) / 127.5f
                                                                 : float(i) / 255.0f;
        table[i] = std::min((1.5f - 0.9f * u * u * u) * amount, 1.0f);
    }
}

// The depth test belongs here because the template compares the target with the source but neither
// with its own pixel type.
bool MultistageMedianFilter8(const CDIB& source, CDIB& target, double factor, FilterProgressCallback progress,
                             void* context, double start, double end)
{
    return source.GetBitCount() == 8 && multistageMedian<std::uint8_t>(source, target, factor, progress, context,
                                                                        start, end);
}

bool MultistageMedianFilter16(const CDIB& source, CDIB& target, double factor, FilterProgressCallback progress,
                              void* context, double start, double end)
{
    return source.GetBitCount() == 16 && multistageMedian<std::uint16_t>(source, target, factor, progress,
                                                                          context, start, end);
}

// Works on the image's own pixels. A patch radius outside 1 to 3 or another bit depth returns
// false with nothing changed.
bool NLMDenoiseGrey8(const CDIBRef& image, float strength, float amount, float searchRadius, int patchRadius,
                     bool aggregate, int step, bool useTable, DenoiseTableMode mode,
                     FilterProgressCallback progress, void* context, double start, double end)
{
    return nlmPass<std::uint8_t>(image, strength, amount, searchRadius, patchRadius, aggregate, step, useTable,
                                 mode, progress, context, start, end);
}

bool NLMDenoiseGrey16(const CDIBRef& image, float strength, float amount, float searchRadius, int patchRadius,
                      bool aggregate, int step, bool useTable, DenoiseTableMode mode,
                      FilterProgressCallback progress, void* context, double start, double end)
{
    return nlmPass<std::uint16_t>(image, strength, amount, searchRadius, patchRadius, aggregate, step, useTable,
                                  mode, progress, context, start, end);
}

// An empty result means failure. With inPlace true a failed or stopped run may leave the image
// partly processed, for instance with the prefilter already applied.
CDIBRef PyramidNLMDenoiseGrey8(const CDIBRef& image, float a, float b, float preFilter, bool finestLevel,
                               int patchRadius, float searchRadius, bool aggregate, int step, bool useTable,
                               int maxLevels, float strengthBase, DenoiseTableMode mode,
                               FilterProgressCallback progress, void* context, double start, double end,
                               bool inPlace)
{
    return pyramidDenoise<std::uint8_t>(image, a, b, preFilter, finestLevel, patchRadius, searchRadius, aggregate,
                                        step, useTable, maxLevels, strengthBase, mode, progress, context, start,
                                        end, inPlace);
}

CDIBRef PyramidNLMDenoiseGrey16(const CDIBRef& image, float a, float b, float preFilter, bool finestLevel,
                                int patchRadius, float searchRadius, bool aggregate, int step, bool useTable,
                                int maxLevels, float strengthBase, DenoiseTableMode mode,
                                FilterProgressCallback progress, void* context, double start, double end,
                                bool inPlace)
{
    return pyramidDenoise<std::uint16_t>(image, a, b, preFilter, finestLevel, patchRadius, searchRadius,
                                         aggregate, step, useTable, maxLevels, strengthBase, mode, progress,
                                         context, start, end, inPlace);
}

// Patch radius 2 with aggregation gives a credit window of 1, so each match counts for the 3 x 3
// pixels around it.
CDIBRef DenoiseLumaGrey8(const CDIBRef& image, float a, float b, float preFilter, bool useTable, bool showNoise,
                         FilterProgressCallback progress, void* context, double start, double end, bool inPlace)
{
    return plane<std::uint8_t>(image, {a, a, 2, true, DenoiseTableMode::Brightness}, b, preFilter, useTable,
                               showNoise, progress, context, start, end, inPlace);
}

CDIBRef DenoiseLumaGrey16(const CDIBRef& image, float a, float b, float preFilter, bool useTable, bool showNoise,
                          FilterProgressCallback progress, void* context, double start, double end, bool inPlace)
{
    return plane<std::uint16_t>(image, {a, a, 2, true, DenoiseTableMode::Brightness}, b, preFilter, useTable,
                                showNoise, progress, context, start, end, inPlace);
}

// Doubling a makes the strength four times as high, because it is squared, while the search radius
// still follows the plain a. Patches are 3 x 3 and each match credits its own pair alone. The
// table is centred, so values near the neutral middle are smoothed most.
CDIBRef DenoiseChromaGrey16(const CDIBRef& image, float a, float b, float preFilter, bool useTable, bool showNoise,
                            FilterProgressCallback progress, void* context, double start, double end, bool inPlace)
{
    return plane<std::uint16_t>(image, {2.0f * a, a, 1, false, DenoiseTableMode::NeutralCentred}, b, preFilter,
                                useTable, showNoise, progress, context, start, end, inPlace);
}

// Changes the image passed in. factorFinest applies to level 0 and factorCoarse to the levels
// above it.
bool AmplifyFinestDetail8(CDIBRef& image, int factorCoarse, int factorFinest, FilterProgressCallback progress,
                          void* context)
{
    return amplify<std::uint8_t>(image, factorCoarse, factorFinest, progress, context);
}

bool AmplifyFinestDetail16(CDIBRef& image, int factorCoarse, int factorFinest, FilterProgressCallback progress,
                           void* context)
{
    return amplify<std::uint16_t>(image, factorCoarse, factorFinest, progress, context);
}

} // namespace develop
