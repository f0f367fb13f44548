#include "develop/filters/COutsideIn.h"

#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

constexpr double kOutsideInPi = 3.1415926499999998;
constexpr double kCapHalfAngle = 1.74532925;   // 100 degrees
constexpr double kNormal = 1.5707963249999999; // a quarter turn
constexpr double kStraightHalf = 0.0174532925; // one degree
constexpr double kCurvedHalf = 0.2617993875;   // 15 degrees

struct Cell {
    int x, row; // column and stored row
};

double pointAngle(const Cell& from, const Cell& to)
{
    return std::atan2(double(to.row - from.row), double(to.x - from.x));
}

} // namespace

COutsideIn::COutsideIn()
{
    SetClassDefaults(*pimage::FindFilterClass("COutsideIn"));
}

CDIBRef COutsideIn::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<COutsideInParams>(source, params);
    if (!p)
        return CDIBRef();
    const pimage::RECT& rc = p->regionRect;
    CDIBRef output;
    if (rc.right <= rc.left || rc.bottom <= rc.top) {
        output = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    } else {
        pimage::CCrop crop;
        pimage::CCropParams cp;
        cp.cropRect = rc;
        output = crop.Apply(source, &cp);
    }
    const bool ok = !output.IsEmpty() && (p->useOutline ? fillAlongRays(output, source, *p)
                                                        : fillCentralDisc(output, source, *p));
    currentInput = CDIBRef();
    return ok ? output : CDIBRef();
}

// Rays from the stroke's points: the pixel at distance i on a ray takes the
// pixel at the brush edge plus up to one more pixel (a + min(i / 8, 1)) on
// the same ray, so the ring just outside the brush is drawn inwards.  The
// rays step half a pixel at a time: whole-pixel steps, truncated to pixels,
// leave pixels between neighbouring rays unfilled.  Rays run in a fixed
// order, caps first, so that where rays of several points meet the result
// is the same on any number of cores.
bool COutsideIn::fillAlongRays(const CDIBRef& output, const CDIBRef& source, const COutsideInParams& p)
{
    const int bits = source->GetBitCount();
    if ((bits != 24 && bits != 64) || output->GetBitCount() != bits)
        return false;
    const int bytes = bits / 8;
    const double a = p.bandWidth * 0.5;
    if (!(a > 0) || p.outline.empty())
        return true;
    const int n = int(std::ceil(2 * a));
    std::vector<double> reach(static_cast<std::size_t>(n)), dist(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        reach[std::size_t(k)] = k * 0.5;
        dist[std::size_t(k)] = a + std::min(reach[std::size_t(k)] * 0.125, 1.0);
    }
    const int Hs = source->GetHeight(), Ws = source->GetWidth();
    const int Wo = output->GetWidth(), Ho = output->GetHeight();
    const pimage::RECT& rc = p.regionRect;
    const bool cropped = rc.right > rc.left && rc.bottom > rc.top;
    const int offsetX = cropped ? rc.left : 0, offsetRow = cropped ? Hs - rc.bottom : 0;
    const double step = 0.9999999710297988 / a;

    std::vector<Cell> points;
    points.reserve(p.outline.size());
    for (const pimage::POINT& pt : p.outline)
        points.push_back({pt.x, Hs - 1 - pt.y});

    auto ray = [&](const Cell& from, double t) {
        const double c = std::cos(t), s = std::sin(t);
        for (int i = 0; i < n; ++i) {
            const double r = reach[std::size_t(i)];
            const int tx = from.x + int(r * c) - offsetX, trow = from.row + int(r * s) - offsetRow;
            const int sx = from.x + int(dist[std::size_t(i)] * c), srow = from.row + int(dist[std::size_t(i)] * s);
            if (tx < 0 || trow < 0 || tx >= Wo || trow >= Ho || sx < 0 || srow < 0 || sx >= Ws || srow >= Hs)
                return;
            std::memcpy(output->GetRow(trow) + std::size_t(tx) * bytes, source->GetRow(srow) + std::size_t(sx) * bytes,
                        std::size_t(bytes));
        }
    };
    auto fan = [&](const Cell& from, double centre, double half) {
        for (double o = -half; o < half; o += step)
            ray(from, centre + o);
    };

    const std::size_t m = points.size();
    if (m <= 2) {
        for (double t = -kOutsideInPi; t < kOutsideInPi; t += step)
            ray(points[0], t);
        return true;
    }
    fan(points[0], pointAngle(points[2], points[0]), kCapHalfAngle);
    fan(points[m - 1], pointAngle(points[m - 2], points[m - 1]), kCapHalfAngle);
    // The body from the second point to the last but one, the neighbours two
    // away held to the stroke: starting at the third point leaves the
    // columns of the second and the last but one unfilled.
    for (std::size_t v = 1; v + 1 < m; ++v) {
        const Cell& q = points[v];
        const Cell& before2 = points[v >= 2 ? v - 2 : 0];
        const Cell& after2 = points[std::min(v + 2, m - 1)];
        const double normal = pointAngle(after2, before2) - kNormal;
        const Cell* around[4] = {&before2, &points[v - 1], &points[v + 1], &after2};
        bool sameX = true, sameRow = true;
        for (const Cell* c : around) {
            sameX = sameX && c->x == q.x;
            sameRow = sameRow && c->row == q.row;
        }
        const double half = sameX || sameRow ? kStraightHalf : kCurvedHalf;
        for (double L = -half; L < half; L += step) {
            ray(q, normal + L);
            ray(q, normal + L + kOutsideInPi);
        }
    }
    return true;
}

bool COutsideIn::fillCentralDisc(const CDIBRef& output, const CDIBRef& source, const COutsideInParams& p)
{
    if (source->GetBitCount() != 24 || output->GetSize() != source->GetSize())
        return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const int g = int(0.4 * std::sqrt(double(W) * W + double(H) * H));
    const int cx = W / 2, cy = H / 2;
    auto distance = [&](int x, int row) {
        return int(std::sqrt(double(x - cx) * (x - cx) + double(row - cy) * (row - cy)));
    };
    long long sum[3] = {}, count = 0;
    for (int row = 0; row < H; ++row) {
        const std::uint8_t* in = source->GetRow(row);
        for (int x = 0; x < W; ++x)
            if (distance(x, row) > g) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += in[3 * x + c];
                ++count;
            }
        if (!ReportRows(&p, row, H))
            return false;
    }
    if (count == 0)
        return false;
    const std::uint8_t mean[3] = {std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count),
                                  std::uint8_t(sum[2] / count)};
    for (int row = 0; row < H; ++row) {
        const std::uint8_t* in = source->GetRow(row);
        std::uint8_t* out = output->GetRow(row);
        for (int x = 0; x < W; ++x)
            std::memcpy(out + 3 * x, distance(x, row) < g ? mean : in + 3 * x, 3);
        if (!ReportRows(&p, row, H))
            return false;
    }
    return true;
}

} // namespace develop
