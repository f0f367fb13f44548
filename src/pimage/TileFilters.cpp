/*
 * Draws three effects on 24-bit pictures: a centred disc on a painted ground, scattered tiles with
 * grout, and a ribbon weave. Each Run gets its typed parameters from BeginRun and its image
 * through usableOutput, reports progress as it goes, and lets the input go before returning; an
 * empty result means a refusal or a cancel. Only the disc filter writes into a given destination
 * and heeds its band. The tiles depend on the order of the random draws and the weave carries
 * counters from row to row, so both must run from the top in sequence.
 */
#include "pimage/TileFilters.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterParamsMembers.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimage {

// Each condition names every field its class declares in the header; a field added there has to be
// added here too, or a change in it does not count in the comparison.
VELMORA_FILTER_PARAMS(CAntialiasAroundCircleParams, backgroundColor == o->backgroundColor)
VELMORA_FILTER_PARAMS(CScatteredTilesParams, tileWidth == o->tileWidth && tileHeight == o->tileHeight
                                                 && squareTiles == o->squareTiles && scatter == o->scatter
                                                 && groutColor == o->groutColor && seed == o->seed)
VELMORA_FILTER_PARAMS(CWeaveParams, stripWidth == o->stripWidth && gapWidth == o->gapWidth && gapColor == o->gapColor)

namespace {

// A COLORREF keeps blue in bits 16 to 23 and red in the low byte, while the pixel's first byte is
// blue, hence the reversed order.
void paint(std::uint8_t* p, COLORREF c)
{
    p[0] = std::uint8_t((c >> 16) & 0xFF), p[1] = std::uint8_t((c >> 8) & 0xFF), p[2] = std::uint8_t(c & 0xFF);
}

// True means go on. A missing callback never stops the run; one that returns 0 does.
bool tileFiltersRowDone(const CFilterParams& p, int row, int height)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(row, 0)), std::uint32_t(height)) != 0;
}

double diagonal(int w, int h)
{
    // In 64 bits: the squares leave 32 bits from 46341 pixels on.
    return std::sqrt(double(std::int64_t(h) * h + std::int64_t(w) * w));
}

bool tileFiltersUsable(const CDIBRef& s, const CDIBRef& o)
{
    return !s.IsEmpty() && !o.IsEmpty() && s->GetBitCount() == 24 && o->GetBitCount() == 24
           && s->GetSize() == o->GetSize();
}

// The output when both images are 24-bit of one size; otherwise empty, with
// the input let go.
CDIBRef usableOutput(CImageFilter& filter, const CDIBRef& source, CDIBRef out)
{
    if (tileFiltersUsable(source, out))
        return out;
    filter.ReleaseInput();
    return CDIBRef();
}

} // namespace

CDIBRef CAntialiasAroundCircle::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CAntialiasAroundCircleParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef out = usableOutput(*this, source, p->destination.IsEmpty() ? MakeLike(source) : p->destination);
    if (out.IsEmpty())
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const double R = std::min(w, h) * 0.47619047619047616, cx = w * 0.5, cy = h * 0.5;
    const int Ri = int(R), cxi = int(cx), cyi = int(cy);
    const std::uint8_t colour[3] = {std::uint8_t((p->backgroundColor >> 16) & 0xFF),
                                    std::uint8_t((p->backgroundColor >> 8) & 0xFF),
                                    std::uint8_t(p->backgroundColor & 0xFF)};
    // Without a destination the whole image is drawn. With one, only the band is, and since the
    // end is clamped to no less than the first row, a reversed band draws nothing.
    int first = 0, end = h;
    if (!p->destination.IsEmpty()) {
        first = std::clamp(p->bandFirstRow, 0, h);
        end = std::clamp(p->bandEndRow, first, h);
    }
    for (int y = first; y < end; ++y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* o = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = o + 3 * x;
            // A shortcut for the corners that spares the square root: a pixel at least Ri away on
            // both axes is about 1.4 Ri from the centre. The 0.0 put in r is not used, as the next
            // test asks for quickOutside first.
            const bool quickOutside = std::abs(x - cxi) >= Ri && std::abs(y - cyi) >= Ri;
            const double r = quickOutside ? 0.0 : std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            if (quickOutside || r >= R + 1) {
                std::copy_n(colour, 3, px);
            } else if (r <= R) {
                std::memcpy(px, s + 3 * x, 3);
            } else {
                // Here R < r < R + 1, so t runs from 0 at the disc to 1 at the ground. With t =
                // 0.5, a sample of 200 over a background of 0 gives 100.
                const double t = r - R;
                for (int c = 0; c < 3; ++c)
                    px[c] = std::uint8_t(s[3 * x + c] * (1 - t) + colour[c] * t);
            }
        }
        if (!tileFiltersRowDone(*p, y, h)) {
            out.Reset();
            break;
        }
    }
    ReleaseInput();
    return out;
}

CDIBRef CScatteredTiles::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CScatteredTilesParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef out = usableOutput(*this, source, MakeLike(source));
    if (out.IsEmpty())
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const double d = diagonal(w, h);
    // Sizes follow the diagonal: a 3000 x 4000 picture has one of 5000, so a tileWidth of 500
    // gives 250 pixels. The lower limit of 1 keeps the loops below advancing on small pictures.
    const int tw = std::max(1, int(std::clamp(p->tileWidth, 1, 1000) * d * 0.0001));
    const int th = p->squareTiles ? tw : std::max(1, int(std::clamp(p->tileHeight, 1, 1000) * d * 0.0001));
    const int s = std::max(1, int(std::clamp(p->scatter, 1, 1000) * d * 0.0003));
    // A spread beyond the generator's range would make the divisor 0.
    const int divisor = std::max(1, 32767 / s);
    CrtRandom random(std::uint32_t(std::clamp(p->seed, 1, 999)));
    // The grout goes down first because shifted tiles leave holes that no later step fills.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            paint(out->GetRow(y) + 3 * x, p->groutColor);
    for (int y0 = 0; y0 < h; y0 += th) {
        for (int x0 = 0; x0 < w; x0 += tw) {
            // One draw per tile, even for a tile that lands outside, so the pattern depends on
            // this loop order. With s = 100 the divisor is 327: a draw of 0 gives -50 and one of
            // 32767 gives 50. The same offset serves both axes, and later tiles cover earlier
            // ones.
            const int o = random.Next() / divisor - s / 2;
            for (int i = 0; i < th && y0 + i < h; ++i) {
                const int ty = y0 + i + o;
                if (ty < 0)
                    continue;
                if (ty >= h)
                    continue;
                for (int j = 0; j < tw && x0 + j < w; ++j) {
                    const int tx = x0 + j + o;
                    if (tx < 0)
                        continue;
                    if (tx >= w)
                        break;
                    std::uint8_t* px = out->GetRow(ty) + 3 * tx;
                    // The outermost pixels of a tile are grout, so a tile one or two pixels wide
                    // or high shows no picture at all.
                    if (i > 0 && i < th - 1 && j > 0 && j < tw - 1)
                        std::memcpy(px, source->GetRow(y0 + i) + 3 * (x0 + j), 3);
                    else
                        paint(px, p->groutColor);
                }
            }
        }
        if (!tileFiltersRowDone(*p, y0, h)) {
            out.Reset();
            break;
        }
    }
    ReleaseInput();
    return out;
}

void CWeave::Sizes(int width, int height, const CWeaveParams& p, int* strip, int* gap)
{
    // The limits keep the conversion to int in range. With a smaller side of 1000, stripWidth 100
    // and gapWidth 250, both the ribbon and the gap come to 100 pixels.
    const int c = int(std::clamp(double(std::min(width, height)) * p.stripWidth * 0.001, 0.0, 1e9));
    // The gap must be even: Run steps its parity counter G + 1 times from one ribbon to the next,
    // and only an odd number of steps makes over and under alternate.
    int G = int(std::clamp(p.gapWidth * (c * 0.004), -1e9, 1e9));
    if (G > 0 && G % 2)
        ++G;
    *strip = c;
    *gap = std::max(G, 2);
}

CDIBRef CWeave::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CWeaveParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef out = usableOutput(*this, source, MakeLike(source));
    if (out.IsEmpty())
        return CDIBRef();
    const int W = source->GetWidth(), H = source->GetHeight();
    int c, G;
    Sizes(W, H, *p, &c, &G);
    const int u = int(c * 0.5);
    struct Seq {
        long long cur, prev;
        int flag;
    };
    // Moves to the next ribbon edge, by turns across a ribbon (c) and across the two gaps and the
    // ribbon between (c + 2G).
    auto advance = [&](Seq& s) {
        s.prev = s.cur;
        s.cur += c + (s.flag ? 2LL * G : 0);
        s.flag = !s.flag;
    };
    // A holds the edges of the even ribbons, B those of the odd ones. For c = G = 100, A goes 100,
    // 400, 500, 800 and B goes 200, 300, 600, 700.
    Seq A{c, c, 1}, B{c + G, c + G, 0};
    int m = 0, o = 0, sI = 0, h = 2;
    for (int n = 0; n < H; ++n) {
        if (n == B.cur)
            advance(B);
        else if (n == A.cur)
            advance(A);
        // After G gap rows a new ribbon starts: o counts the rows into it and stays at c through
        // the gap, while m counts the gap rows.
        const bool N = m == G;
        if (N)
            ++sI, ++h;
        const int w = N ? 0 : o;
        m = (N ? 0 : m) + (w >= c ? 1 : 0);
        o = w < c ? w + 1 : w;
        const bool stripRow = w < c;
        Seq A2{c, c, 1}, B2{c + G, c + G, 0};
        // Starting from the parity of h makes each horizontal ribbon begin with the opposite
        // crossing to the one before.
        int C = 0, i = 0, k = (h % 2) + 2, sJ = 0;
        const std::uint8_t* s = source->GetRow(n);
        std::uint8_t* row = out->GetRow(n);
        for (int j = 0; j < W; ++j) {
            if (j == B2.cur)
                advance(B2);
            else if (j == A2.cur)
                advance(A2);
            const int k2 = i == c ? k + 1 : k;
            const bool J = C == G;
            if (J)
                ++sJ;
            const int K = J ? 0 : C;
            const int i2 = J ? 0 : i;
            const int P = k2 % 2;
            // True where the horizontal ribbon shows or neither does: in a gap between columns, or
            // at a crossing with odd parity.
            const bool T = i2 >= c || (P == 1 && (K != 0 || w < c));
            std::uint8_t* px = row + 3 * j;
            if (T && !stripRow) {
                paint(px, p->gapColor);
            } else {
                std::memcpy(px, s + 3 * j, 3);
                // Picks the edges of the ribbons that pass over the visible one, so that it
                // darkens where it dives under them.
                const Seq& q = T ? ((sI % 2) ? B2 : A2) : ((sJ % 2) ? A : B);
                const long long pos = T ? j : n;
                const long long a = q.cur - pos, b = q.prev - pos;
                const long long L = std::llabs(a) < std::llabs(b) ? a : b;
                if (u > 0 && std::llabs(L) < u) {
                    // The shade fades from the edge: -204 at distance 0, -18 at u / 2 and about -1
                    // just short of u.
                    const int delta = int(-204.0 * std::pow(0.3, 4.0 - 4.0 * (1.0 - double(std::llabs(L)) / u)));
                    for (int ch = 0; ch < 3; ++ch)
                        px[ch] = std::uint8_t(std::max(0, px[ch] + delta));
                }
            }
            i = i2 < c ? i2 + 1 : i2;
            C = K + (i2 >= c ? 1 : 0);
            k = k2;
        }
        if (!tileFiltersRowDone(*p, n, H)) {
            out.Reset();
            break;
        }
    }
    ReleaseInput();
    return out;
}

} // namespace pimage
