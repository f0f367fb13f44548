#include "develop/filters/CDemosaikXTrans.h"

#include "gfx/Parallel.h"
#include "platform/Trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <omp.h>
#include <system_error>
#include <thread>
#include <vector>

namespace develop {

namespace {

// Tiles of 256 x 256 output pixels with 14 more on every side: the
// low-pass reaches 8 cells, the fusion window 4 more, the final colour
// step one more and the candidates' colour completion one beyond that.
constexpr int kOutput = 256;
constexpr int kMargin = 14;
constexpr int kTile = kOutput + 2 * kMargin;
constexpr int kFields = 11;

// exp(-k^2 / 32) normalised over k = -8 .. 8.
constexpr float kLowPass[9] = {0.10315262f, 0.099978946f, 0.091031864f, 0.07786368f, 0.06256522f,
                               0.047226712f, 0.03348875f,  0.022308318f, 0.013960189f};

// The 16-bit scale used for the candidates, 65537 / 2^32 (1 / 65535 to
// float precision).
constexpr float kScale = float(65537.0 / 4294967296.0);

int colourAt(const CPattern6x6Demosaic::Layout& layout, int row, int column)
{
    return layout[std::size_t(((row % 6) + 6) % 6)][std::size_t(((column % 6) + 6) % 6)];
}

// A directional green estimate at a red or blue site: a weighted sum of
// mosaic samples over the divisor, held to the range of the greens it used.
struct GreenStencil {
    int count = 0;
    std::array<int, 12> offset{};
    std::array<int, 12> weight{};
    int divisor = 1;
    int rangeCount = 0;
    std::array<int, 4> range{};
};

// A missing red or blue from the neighbours of that colour in the 3 x 3
// around a site: their samples less the candidate's green at them.
struct ColourStencil {
    int count = 0;
    std::array<int, 8> image{};
    std::array<int, 8> tile{};
};

struct Site {
    int colour = 1;
    GreenStencil green[2]; // 0 vertical, 1 horizontal
    ColourStencil colour3[3]; // red at 0, blue at 2
};

struct Tables {
    Site sites[6][6];
};

// Green at a site of colour o along one direction: per side, the
// Hamilton-Adams style correction from the own colour two steps away (or
// from the two pixels beside that one), and the green one step away (or
// two when that one is not green).
GreenStencil buildGreen(const CPattern6x6Demosaic::Layout& l, int row, int column, bool vertical, int width)
{
    const int o = colourAt(l, row, column);
    std::vector<std::pair<int, int>> colourPart{{0, 0}}, greenPart;
    int wc = 0, wg = 0;
    GreenStencil g;
    auto offset = [&](int dy, int dx) { return dy * width + dx; };
    auto addColour = [&](int dy, int dx) {
        colourPart[0].second += 2;
        colourPart.emplace_back(offset(dy, dx), -2);
        wc += 8;
    };
    for (int side : {-1, 1}) {
        const int sy = vertical ? side : 0, sx = vertical ? 0 : side;
        if (colourAt(l, row + 2 * sy, column + 2 * sx) == o)
            addColour(2 * sy, 2 * sx);
        else
            for (int t : {-1, 1}) {
                const int dy = vertical ? 2 * sy : t, dx = vertical ? t : 2 * sx;
                if (colourAt(l, row + dy, column + dx) == o)
                    addColour(dy, dx);
            }
        int dy = sy, dx = sx, weight = 4;
        if (colourAt(l, row + sy, column + sx) != 1) {
            dy = 2 * sy;
            dx = 2 * sx;
            weight = 2;
        }
        if (colourAt(l, row + dy, column + dx) == 1) {
            greenPart.emplace_back(offset(dy, dx), weight);
            wg += weight;
            g.range[std::size_t(g.rangeCount++)] = offset(dy, dx);
        }
    }
    if (wc == 0)
        colourPart.clear();
    const int colourScale = wc && wg ? wg : 1, greenScale = wc && wg ? wc : 1;
    g.divisor = wc && wg ? wc * wg : std::max(std::max(wc, wg), 1);
    for (const auto& [off, w] : colourPart) {
        g.offset[std::size_t(g.count)] = off;
        g.weight[std::size_t(g.count++)] = w * colourScale;
    }
    for (const auto& [off, w] : greenPart) {
        g.offset[std::size_t(g.count)] = off;
        g.weight[std::size_t(g.count++)] = w * greenScale;
    }
    return g;
}

ColourStencil buildColour(const CPattern6x6Demosaic::Layout& l, int row, int column, int target, int width)
{
    ColourStencil s;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dy == 0 && dx == 0) || colourAt(l, row + dy, column + dx) != target)
                continue;
            s.image[std::size_t(s.count)] = dy * width + dx;
            s.tile[std::size_t(s.count++)] = dy * kTile + dx;
        }
    return s;
}

Tables buildTables(const CPattern6x6Demosaic::Layout& l, int width)
{
    Tables t;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            Site& s = t.sites[r][c];
            // Evaluated six rows and columns on, so that no neighbour
            // coordinate is negative.
            s.colour = colourAt(l, r, c);
            if (s.colour != 1) {
                s.green[0] = buildGreen(l, r + 6, c + 6, true, width);
                s.green[1] = buildGreen(l, r + 6, c + 6, false, width);
            }
            for (int k : {0, 2})
                if (s.colour != k)
                    s.colour3[k] = buildColour(l, r + 6, c + 6, k, width);
        }
    return t;
}

int applyGreen(const GreenStencil& g, const std::uint16_t* p)
{
    int sum = 0;
    for (int k = 0; k < g.count; ++k)
        sum += g.weight[std::size_t(k)] * int(p[g.offset[std::size_t(k)]]);
    int v = sum / g.divisor;
    if (g.rangeCount > 0) {
        int lo = 65535, hi = 0;
        for (int k = 0; k < g.rangeCount; ++k) {
            const int s = p[g.range[std::size_t(k)]];
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        v = std::clamp(v, lo, hi);
    }
    return v;
}

struct RunState {
    std::uint16_t* const* rows = nullptr;
    CPattern6x6Demosaic::Layout layout{};
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> mosaic; // each pixel's own sample, never written during the bands
    Tables tables;
    std::atomic<bool> stop{false};
    std::atomic<int> tilesDone{0};
    int tilesTotal = 1;
    pimage::FilterProgressCallback callback = nullptr;
    void* context = nullptr;
    double progressStart = 0, progressEnd = 1;
};

struct Buffers {
    std::vector<float> cells;           // kTile x kTile cells of kFields
    std::vector<std::uint16_t> cand[2]; // horizontal, vertical: kTile x kTile of R, G, B
};

void fillFrame(const RunState& run)
{
    const int w = run.width, h = run.height, f = CPattern6x6Demosaic::kFrame;
    for (int r = 0; r < h; ++r) {
        const bool frameRow = r < f || r >= h - f;
        for (int c = 0; c < w; ++c) {
            if (!frameRow && c == f && w - f > f)
                c = w - f;
            int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
            for (int y = std::max(r - 2, 0); y <= std::min(r + 2, h - 1); ++y)
                for (int x = std::max(c - 2, 0); x <= std::min(c + 2, w - 1); ++x) {
                    const int k = colourAt(run.layout, y, x);
                    sum[k] += run.mosaic[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                    ++count[k];
                }
            const int own = colourAt(run.layout, r, c);
            std::uint16_t* px = run.rows[r] + 4 * c;
            for (int k = 0; k < 3; ++k)
                if (k != own && count[k] > 0)
                    px[k] = std::uint16_t(sum[k] / count[k]);
        }
    }
}

// One tile: output rows y0 .. y1 - 1, columns x0 .. x1 - 1.  Every range
// below is wide enough that each output pixel depends only on the mosaic
// around it, never on where the tile lies, which keeps tiles and bands
// seamless.
void demosaicTile(const RunState& run, Buffers& b, int y0, int y1, int x0, int x1)
{
    const int w = run.width;
    const int nr = y1 - y0 + 2 * kMargin, nc = x1 - x0 + 2 * kMargin;
    const int top = y0 - kMargin, left = x0 - kMargin;
    const std::uint16_t* mosaic = run.mosaic.data();
    auto sample = [&](int i, int j) {
        return mosaic + std::size_t(top + i) * std::size_t(w) + std::size_t(left + j);
    };
    auto site = [&](int i, int j) -> const Site& {
        return run.tables.sites[(top + i) % 6][(left + j) % 6];
    };
    auto cell = [&](int i, int j) { return b.cells.data() + (std::size_t(i) * kTile + std::size_t(j)) * kFields; };
    auto cand = [&](int d, int i, int j) { return b.cand[d].data() + (std::size_t(i) * kTile + std::size_t(j)) * 3; };

    // Directional greens, own colour kept.
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            const Site& s = site(i, j);
            const std::uint16_t* p = sample(i, j);
            std::uint16_t* hc = cand(0, i, j);
            std::uint16_t* vc = cand(1, i, j);
            hc[s.colour] = vc[s.colour] = *p;
            if (s.colour != 1) {
                hc[1] = std::uint16_t(applyGreen(s.green[1], p));
                vc[1] = std::uint16_t(applyGreen(s.green[0], p));
            }
        }
    // Missing red and blue of both candidates from their neighbours'
    // colour differences.
    for (int i = 1; i < nr - 1; ++i)
        for (int j = 1; j < nc - 1; ++j) {
            const Site& s = site(i, j);
            const std::uint16_t* p = sample(i, j);
            for (int k : {0, 2}) {
                if (s.colour == k)
                    continue;
                const ColourStencil& cs = s.colour3[k];
                for (int d = 0; d < 2; ++d) {
                    std::uint16_t* c = cand(d, i, j);
                    if (cs.count == 0) {
                        c[k] = c[1];
                        continue;
                    }
                    int sum = cs.count * int(c[1]);
                    for (int n = 0; n < cs.count; ++n)
                        sum += int(p[cs.image[std::size_t(n)]]) - int(c[cs.tile[std::size_t(n)] * 3 + 1]);
                    c[k] = std::uint16_t(std::clamp(sum / cs.count, 0, 65535));
                }
            }
        }
    // Differences and greens of both candidates; the own sample.
    for (int i = 1; i < nr - 1; ++i)
        for (int j = 1; j < nc - 1; ++j) {
            float* f = cell(i, j);
            const std::uint16_t* hc = cand(0, i, j);
            const std::uint16_t* vc = cand(1, i, j);
            f[0] = float(int(hc[1]) - int(hc[0])) * kScale;
            f[1] = float(int(vc[1]) - int(vc[0])) * kScale;
            f[4] = float(int(hc[1]) - int(hc[2])) * kScale;
            f[5] = float(int(vc[1]) - int(vc[2])) * kScale;
            f[8] = float(hc[1]) * kScale;
            f[9] = float(vc[1]) * kScale;
            f[10] = float(*sample(i, j)) / 65535.0f;
        }
    // Gaussian low-pass of the horizontal differences along the row and of
    // the vertical ones along the column, over cells 9 .. n - 10 (reading
    // 1 .. n - 2).
    constexpr int kReach = 8;
    const int lpFirst = 1 + kReach;
    for (int i = lpFirst; i < nr - lpFirst; ++i)
        for (int j = lpFirst; j < nc - lpFirst; ++j) {
            float* f = cell(i, j);
            float h0 = kLowPass[0] * f[0], v1 = kLowPass[0] * f[1];
            float h4 = kLowPass[0] * f[4], v5 = kLowPass[0] * f[5];
            for (int k = 1; k <= kReach; ++k) {
                const float* l = cell(i, j - k);
                const float* r = cell(i, j + k);
                const float* u = cell(i - k, j);
                const float* d = cell(i + k, j);
                h0 += kLowPass[k] * (l[0] + r[0]);
                h4 += kLowPass[k] * (l[4] + r[4]);
                v1 += kLowPass[k] * (u[1] + d[1]);
                v5 += kLowPass[k] * (u[5] + d[5]);
            }
            f[2] = h0;
            f[3] = v1;
            f[6] = h4;
            f[7] = v5;
        }
    // Fusion of the two directions at red and blue sites by their
    // estimated signal and noise variances over nine cells.
    constexpr int kWindow = 4;
    const int fuseFirst = lpFirst + kWindow;
    for (int i = fuseFirst; i < nr - fuseFirst; ++i)
        for (int j = fuseFirst; j < nc - fuseFirst; ++j) {
            const int own = site(i, j).colour;
            if (own == 1)
                continue;
            float* f = cell(i, j);
            const int p = own == 0 ? 0 : 1;
            float eh[2], ev[2], rh[2], rv[2], vnh[2], vnv[2];
            for (int m = 0; m < 2; ++m) {
                const int raw[2] = {4 * m + 0, 4 * m + 1};
                const int low[2] = {4 * m + 2, 4 * m + 3};
                for (int dir = 0; dir < 2; ++dir) {
                    float fk[9], sum = 0;
                    float vn = 1e-7f;
                    for (int k = -kWindow; k <= kWindow; ++k) {
                        const float* q = dir == 0 ? cell(i, j + k) : cell(i + k, j);
                        fk[k + kWindow] = q[low[dir]];
                        sum += q[low[dir]];
                        const float e = q[raw[dir]] - q[low[dir]];
                        vn += e * e;
                    }
                    const float mean = sum * 0.11111111f;
                    float vs = 1e-7f;
                    for (float v : fk)
                        vs += (v - mean) * (v - mean);
                    const float x0 = f[4 * p + dir], f0 = f[4 * p + 2 + dir];
                    const float e = (vs * x0 + vn * f0) / (vs + vn);
                    const float r = vs * vn / (vs + vn);
                    (dir == 0 ? eh : ev)[m] = e;
                    (dir == 0 ? rh : rv)[m] = r;
                    (dir == 0 ? vnh : vnv)[m] = vn;
                }
            }
            const int s = vnh[0] + vnv[0] > vnh[1] + vnv[1] ? 0 : 1;
            const float gh = f[8], gv = f[9];
            f[10] = (rv[s] * eh[s] + rh[s] * ev[s]) / (rh[s] + rv[s]);
            f[8] = (vnv[s] * gh + vnh[s] * gv) / (vnh[s] + vnv[s]);
        }
    // Fused green and own colour, then the missing colours from the mean
    // colour difference of the 3 x 3 neighbours.
    for (int i = kMargin - 1; i < nr - kMargin + 1; ++i)
        for (int j = kMargin - 1; j < nc - kMargin + 1; ++j) {
            float* f = cell(i, j);
            const int own = site(i, j).colour;
            if (own == 1) {
                f[1] = float(*sample(i, j)) / 65535.0f;
                continue;
            }
            f[own] = f[8] - f[10];
            f[1] = f[8];
        }
    for (int i = kMargin; i < nr - kMargin; ++i) {
        std::uint16_t* out = run.rows[top + i];
        for (int j = kMargin; j < nc - kMargin; ++j) {
            float* f = cell(i, j);
            const int own = site(i, j).colour;
            float dr = 0, db = 0;
            int nrd = 0, nbl = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dy == 0 && dx == 0)
                        continue;
                    const int k = site(i + dy, j + dx).colour;
                    const float* q = cell(i + dy, j + dx);
                    if (k == 0) {
                        dr += q[0] - q[1];
                        ++nrd;
                    } else if (k == 2) {
                        db += q[2] - q[1];
                        ++nbl;
                    }
                }
            if (own != 0 && nrd > 0)
                f[0] = dr / float(nrd) + f[1];
            if (own != 2 && nbl > 0)
                f[2] = db / float(nbl) + f[1];
            std::uint16_t* px = out + 4 * (left + j);
            for (int k = 0; k < 3; ++k)
                px[k] = std::uint16_t(std::clamp(f[k] * 65535.0f + 0.5f, 0.0f, 65535.0f));
        }
    }
}

int tileCount(int first, int end, int width)
{
    const int f = CPattern6x6Demosaic::kFrame;
    if (end <= first || width - f <= f)
        return 0;
    return ((end - first + kOutput - 1) / kOutput) * ((width - 2 * f + kOutput - 1) / kOutput);
}

// Rows first .. end - 1, written only there.  False when stopped.
bool demosaicBand(RunState& run, Buffers& b, int first, int end, bool reports)
{
    const int f = CPattern6x6Demosaic::kFrame;
    for (int y0 = first; y0 < end; y0 += kOutput)
        for (int x0 = f; x0 < run.width - f; x0 += kOutput) {
            if (run.stop.load(std::memory_order_relaxed))
                return false;
            demosaicTile(run, b, y0, std::min(y0 + kOutput, end), x0, std::min(x0 + kOutput, run.width - f));
            const int done = run.tilesDone.fetch_add(1, std::memory_order_relaxed) + 1;
            if (reports && run.callback) {
                const double value = std::round(
                    (double(done) / double(run.tilesTotal) * (run.progressEnd - run.progressStart) + run.progressStart)
                    * 100.0);
                const int v = std::isfinite(value) ? int(std::clamp(value, 0.0, 2e9)) : 0;
                if (run.callback(run.context, std::uint32_t(v), 100) == 0) {
                    run.stop = true;
                    return false;
                }
            }
        }
    return true;
}

} // namespace

const CPattern6x6Demosaic::Layout& CPattern6x6Demosaic::DefaultLayout()
{
    static const Layout layout = [] {
        Layout l{};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                l[std::size_t(r)][std::size_t(c)] = std::uint8_t(PatternColour(r, c));
        return l;
    }();
    return layout;
}

bool CPattern6x6Demosaic::Run(std::uint16_t* const* rows, int width, int height,
                              pimage::FilterProgressCallback callback, void* context, double progressStart,
                              double progressEnd, int threads, const Layout* layout)
{
    if (!rows || width <= 0 || height <= 0)
        return false;
    RunState run;
    run.rows = rows;
    run.layout = layout ? *layout : DefaultLayout();
    for (const auto& row : run.layout)
        for (std::uint8_t colour : row)
            if (colour > 2)
                return false;
    run.width = width;
    run.height = height;
    run.callback = callback;
    run.context = context;
    run.progressStart = progressStart;
    run.progressEnd = progressEnd;
    try {
        run.mosaic.resize(std::size_t(width) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        platform::traceFailure(QStringLiteral("CPattern6x6Demosaic: no memory for the mosaic copy"));
        return false;
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            run.mosaic[std::size_t(r) * std::size_t(width) + std::size_t(c)] =
                rows[r][4 * c + colourAt(run.layout, r, c)];
    run.tables = buildTables(run.layout, width);
    fillFrame(run);

    // Rows kFrame .. height - kFrame - 1 in kBands bands, none starting
    // inside the frame.
    struct Band {
        int first = 0, end = 0;
        bool ok = false;
    };
    std::array<Band, kBands> bands;
    const int last = height - kFrame;
    const int step = (height - kFrame) / kBands;
    int start = kFrame;
    run.tilesTotal = 0;
    for (int i = 0; i < kBands; ++i) {
        const int limit = std::max(start, last);
        const int end = i + 1 < kBands ? std::clamp(step * (i + 1), start, limit) : limit;
        bands[std::size_t(i)].first = start;
        bands[std::size_t(i)].end = end;
        run.tilesTotal += tileCount(start, end, width);
        start = end;
    }
    run.tilesTotal = std::max(run.tilesTotal, 1);

    // Bands are taken in turn by the threads; the calling thread alone
    // reports progress, so it keeps the last band, which is never empty
    // while there are rows, for itself.
    std::atomic<int> next{0};
    auto work = [&](bool reports) {
        Buffers b;
        try {
            b.cells.assign(std::size_t(kTile) * kTile * kFields, 0.0f);
            for (auto& c : b.cand)
                c.assign(std::size_t(kTile) * kTile * 3, 0);
        } catch (const std::bad_alloc&) {
            platform::traceFailure(QStringLiteral("CPattern6x6Demosaic: no memory for a band's tiles"));
            run.stop = true;
            return;
        }
        auto one = [&](Band& band) {
            band.ok = demosaicBand(run, b, band.first, band.end, reports);
            if (!band.ok)
                run.stop = true;
        };
        if (reports)
            one(bands[kBands - 1]);
        for (int i; (i = next.fetch_add(1)) < kBands - 1;)
            one(bands[std::size_t(i)]);
    };
    const int wanted = std::clamp(threads > 0 ? threads : gfx::teamSize(), 1, kBands);
    std::vector<std::thread> workers;
    for (int t = 1; t < wanted; ++t) {
        try {
            workers.emplace_back(work, false);
        } catch (const std::system_error&) {
            break; // the threads there are take the remaining bands
        }
    }
    work(true);
    for (std::thread& t : workers)
        t.join();
    if (run.stop.load())
        return false;
    return std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.ok; });
}

} // namespace develop
