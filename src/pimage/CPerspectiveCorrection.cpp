/*
 * Finds for every output pixel the source position it comes from and samples the image there. Run
 * turns the four corners into fractions of the frame with y pointing up, checks their shape and
 * makes sure the source is one block of memory; WarpPerspective then builds the map from them and
 * walks the output rows in parallel through its inverse. The corners travel in nx_ and ny_, so
 * they must be set before the warp, and a second Run on the same object has to wait for the first.
 * The free functions at the end use the same map on single points.
 */
#include "pimage/CPerspectiveCorrection.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/InteriorSamplers.h"
#include "pimage/RowBlocks.h"
#include "pimage/SubPixelInterpolation.h"
#include "platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace pimage {

// Solves for the map that takes (0,0), (1,0), (1,1) and (0,1) to corners 0 to 3. As corner 0 is
// the top left and y points up, v runs down from the top while Y runs up. The adjugate is the
// inverse up to a common factor, which the division in Backward cancels.
PerspectiveMap PerspectiveMap::FromCorners(const std::array<double, 4>& x, const std::array<double, 4>& y)
{
    PerspectiveMap m{};
    // Both sums are zero for a parallelogram, which needs no perspective terms. A top side
    // shortened to x 0.25 to 0.75 over a full bottom side gives sx = 0.5, sy = 0, det = 1, g = 0
    // and h = -0.5; the centre (0.5, 0.5) then lands at X = 0.5, Y = 2/3, nearer the short side.
    const double sx = x[0] - x[1] + x[2] - x[3], sy = y[0] - y[1] + y[2] - y[3];
    const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dy1 = y[1] - y[2], dy2 = y[3] - y[2];
    const double det = dx1 * dy2 - dx2 * dy1;
    m.g = (sx * dy2 - sy * dx2) / det;
    m.h = (dx1 * sy - dy1 * sx) / det;
    if (sx == 0 && sy == 0)
        m.g = m.h = 0; // a parallelogram, whatever det is
    m.a = x[1] - x[0] + m.g * x[1];
    m.b = x[3] - x[0] + m.h * x[3];
    m.c = x[0];
    m.d = y[1] - y[0] + m.g * y[1];
    m.e = y[3] - y[0] + m.h * y[3];
    m.f = y[0];
    m.adjugate = {m.e - m.f * m.h, m.c * m.h - m.b, m.b * m.f - m.c * m.e,
                  m.f * m.g - m.d, m.a - m.c * m.g, m.c * m.d - m.a * m.f,
                  m.d * m.h - m.e * m.g, m.b * m.g - m.a * m.h, m.a * m.e - m.b * m.d};
    return m;
}

void PerspectiveMap::Forward(double u, double v, double* X, double* Y) const
{
    // On the line where this is zero the point lies at infinity, and the results are infinite or
    // not a number. Callers have to cope with that.
    const double den = g * u + h * v + 1;
    *X = (a * u + b * v + c) / den;
    *Y = (d * u + e * v + f) / den;
}

void PerspectiveMap::Backward(double X, double Y, double* u, double* v) const
{
    const auto& M = adjugate;
    const double den = M[6] * X + M[7] * Y + M[8];
    *u = (M[0] * X + M[1] * Y + M[2]) / den;
    *v = (M[3] * X + M[4] * Y + M[5]) / den;
}

bool CPerspectiveCorrection::AcceptsShape(const std::array<double, 4>& x, const std::array<double, 4>& y)
{
    // A vertical side gets the slope 1000 instead of a division by zero.
    auto slope = [&](int i, int j) { return x[std::size_t(j)] == x[std::size_t(i)] ? 1000.0 : (y[std::size_t(j)] - y[std::size_t(i)]) / (x[std::size_t(j)] - x[std::size_t(i)]); };
    const double m01 = slope(0, 1), m12 = slope(1, 2), m23 = slope(2, 3), m30 = slope(3, 0);
    // This is pi in single precision, a little above the double value. The same constant is added
    // and compared, so a straight corner, with equal slopes and pi added, gives equality and is
    // refused.
    constexpr double pi = 3.1415927410125732;
    // The arctangent is the turn from one side to the next, and pi is added according to the
    // direction in x. With corner 1 pressed in to (0.25, 0.25) between (0, 1) and (1, 0), the
    // slopes are -3 and -1/3, the turn is atan2(2.67, 2) = 0.93, and with pi added the sum is over
    // the limit: a dented shape.
    const double a1 = std::atan2(m12 - m01, m12 * m01 + 1) + (x[1] < x[2] ? pi : 0.0);
    const double a2 = std::atan2(m23 - m12, m23 * m12 + 1) + (x[2] < x[1] ? pi : 0.0);
    const double a3 = std::atan2(m30 - m23, m30 * m23 + 1) + (x[3] > x[0] ? pi : 0.0);
    const double a4 = std::atan2(m01 - m30, m01 * m30 + 1) + (x[3] < x[0] ? pi : 0.0);
    return a1 < pi && a2 < pi && a3 < pi && a4 < pi;
}

int CPerspectiveCorrection::WarpPerspective(CDIB& output, const CDIB& source,
                                            const CPerspectiveCorrectionParams& p) const
{
    const int bits = source.GetBitCount();
    if ((bits != 8 && bits != 24 && bits != 32 && bits != 64) || output.GetBitCount() != bits)
        return 0;
    // Several samplers step through the pixels by stride from this address, so the image must be
    // one block. Run sees to that; other callers have to do so themselves.
    const std::uint8_t* block = source.GetBits();
    if (!block)
        return 0;
    const int ws = source.GetWidth(), hs = source.GetHeight(), wo = output.GetWidth(), ho = output.GetHeight();
    const int stride = source.GetStride();
    // Keeping the edges wins over smoothing them.
    const bool E = p.smoothEdges != 0 && p.keepEdges == 0;
    const BackgroundFill fill = MakeBackgroundFill(p.backgroundColor, p.transparentBackground != 0);
    const PerspectiveMap map = PerspectiveMap::FromCorners(nx_, ny_);
    const auto& M = map.adjugate;
    const double fw = double(p.frameRect.right) - p.frameRect.left, fh = double(p.frameRect.bottom) - p.frameRect.top;
    const double Wref = p.useFrames ? fw : ws, Href = p.useFrames ? fh : hs;
    const double ox = p.useFrames ? p.outputRect.left : 0;
    // Rows are stored from the bottom up, so this offset lines up the top edges. A source of 100
    // rows and an output of 80 give 20, and the top output row 79 stands at height 99.
    const double oy = p.useFrames ? Href - p.outputRect.bottom : double(hs - ho);
    const double sx = p.useFrames ? -double(p.sourceRect.left) : 0.0;
    const double sy = p.useFrames ? double(p.sourceRect.bottom) : double(hs);
    if (!(Wref > 0) || !(Href > 0))
        return 0;
    std::vector<const std::uint8_t*> rows;
    try {
        rows.resize(std::size_t(hs));
    } catch (...) {
        platform::traceException(QStringLiteral("perspective correction: the row table of %1 rows").arg(hs));
        return 0;
    }
    for (int y = 0; y < hs; ++y)
        rows[std::size_t(y)] = source.GetRow(y);
    const int bpp = bits / 8;
    std::atomic<int> done{0};
    // Bilinear positions whose four taps lie inside the image need none of
    // the holds to the image and go to the samplers' weighing straight.
    const bool interiorRoad = p.interpolation == 1;
    // Below these limits the right and the upper tap still exist: with 100 columns, 98.9 uses
    // columns 98 and 99, while 99.0 takes the longer way.
    const double lastX = ws - 1.0, lastY = hs - 1.0;
    // Bicubic ones too, whose sixteen taps lie inside (but those whose taps
    // are tested for transparency).
    const bool bicubicRoad = p.interpolation == 2 && !(p.skipTransparentTaps && (bits == 32 || bits == 64));
    const bool ok = ForEachRowBlock(0, ho, [&](int i, int worker) {
        std::uint8_t* out = output.GetRow(i);
        const double H = (i + oy) / Href;
        // The row's positions first, in a loop of their own that the
        // compiler can run two at a time.
        thread_local std::vector<double> xsRow, ysRow;
        // The vectors belong to the thread and are used again for later rows. The loop below
        // writes all wo entries, so old values do not matter, but the data pointers have to be
        // taken after the resize.
        xsRow.resize(std::size_t(wo));
        ysRow.resize(std::size_t(wo));
        double* const xsOf = xsRow.data();
        double* const ysOf = ysRow.data();
        // Terms that hold the height H are the same along the row and are worked out once.
        const double m0 = M[0], m1H = M[1] * H, m2 = M[2], m3 = M[3], m4H = M[4] * H, m5 = M[5];
        const double m6 = M[6], m7H = M[7] * H, m8 = M[8];
        for (int j = 0; j < wo; ++j) {
            const double P = (j + ox) / Wref;
            const double den = m6 * P + m7H + m8;
            xsOf[j] = (m0 * P + m1H + m2) / den * Wref + sx;
            // The map gives a distance down from the top, and the subtraction turns it into a
            // stored row. With unmoved corners, no frames and 100 rows in both images, row 30 has
            // H = 0.3, the map gives 0.7, and ys = 100 - 70 = 30.
            ysOf[j] = sy - (m3 * P + m4H + m5) / den * Href;
        }
        for (int j = 0; j < wo; ++j) {
            std::uint8_t* dst = out + std::size_t(j) * bpp;
            double xs = xsOf[j], ys = ysOf[j];
            // Comparisons with a value that is not a number are false, so such a position fails
            // this test and the next and reaches the border handling.
            if (bicubicRoad && xs >= 1.0 && xs < ws - 4.0 && ys >= 1.0 && ys < hs - 4.0) {
                BicubicInteriorPixel(bits, block, stride, rows.data(), xs, ys, dst);
                continue;
            }
            if (interiorRoad && xs >= 0 && xs < lastX && ys >= 0 && ys < lastY) {
                if (bits == 24 || bits == 8) {
                    // 4x is exact: its whole part holds the pixel and the
                    // quarter step the sampler computes.
                    const int qx = int(4.0 * xs), qy = int(4.0 * ys);
                    // The upper bits are the pixel and the lowest two the quarter: xs = 10.6 gives
                    // qx = 42, thus pixel 10 and quarter 2.
                    const std::uint8_t* top = block + std::ptrdiff_t(qy >> 2) * stride + (qx >> 2) * bpp;
                    if (bits == 24)
                        QuarterPelTaps24(top, top + stride, qx & 3, qy & 3, dst);
                    else
                        QuarterPelTaps<1>(top, top + 1, top + stride, top + stride + 1, qx & 3, qy & 3, dst);
                } else {
                    const int ix = int(xs), iy = int(ys);
                    const std::uint8_t* upper = rows[std::size_t(iy)] + std::size_t(ix) * bpp;
                    const std::uint8_t* lower = rows[std::size_t(iy) + 1] + std::size_t(ix) * bpp;
                    if (bits == 32)
                        BilinearTaps<std::uint8_t>(upper, upper + 4, lower, lower + 4, xs - ix, ys - iy, dst);
                    else
                        BilinearTaps<std::uint16_t>(upper, upper + 8, lower, lower + 8, xs - ix, ys - iy, dst);
                }
                continue;
            }
            bool outside = false;
            // Written as a negation so that a position that is not a number counts as outside too.
            if (xs >= ws || !(xs >= 0)) {
                // The replacement is the output pixel's own column, held to the image, and not the
                // border column nearest to xs. With 100 columns, output column 40 reads column 40
                // and column 120 reads column 99.
                if (p.keepEdges)
                    xs = std::clamp(j, 0, ws - 1);
                else
                    outside = true;
            }
            if (ys >= hs || !(ys >= 0)) {
                if (p.keepEdges)
                    ys = std::clamp(i, 0, hs - 1);
                else
                    outside = true;
            }
            // Bicubic sampling with smooth edges goes on outside the image, because its samplers
            // receive the background and the edge flag. Everything else outside is plain
            // background.
            if (outside && !(p.interpolation >= 2 && E)) {
                WriteBackground(dst, bits, fill);
                continue;
            }
            // Positions of outside pixels (smooth edges) are held near the image.
            xs = std::isfinite(xs) ? std::clamp(xs, -2.0, ws + 1.0) : -2.0;
            // The limits also keep the conversions to int below in range; infinite positions and
            // those that are not a number become -2.
            ys = std::isfinite(ys) ? std::clamp(ys, -2.0, hs + 1.0) : -2.0;
            // The position is cut, not rounded: 10.9 reads pixel 10.
            const int x0 = std::clamp(int(xs), 0, ws - 1), y0 = std::clamp(int(ys), 0, hs - 1);
            const std::uint8_t* nearest = rows[std::size_t(y0)] + std::size_t(x0) * bpp;
            if (p.interpolation == 0) {
                std::memcpy(dst, nearest, std::size_t(bpp));
            } else if (p.interpolation == 1) {
                const double bx = std::clamp(xs, 0.0, ws - 1.0), by = std::clamp(ys, 0.0, hs - 1.0);
                // On the last row the second tap row is the same row again, so the row table is
                // not read past its end.
                const int y1 = y0 + 1 >= hs ? y0 : y0 + 1;
                if (bits == 32)
                    InterpolateBilinearBGRA32(rows[std::size_t(y0)], rows[std::size_t(y1)], ws, dst, bx, by, y0);
                else if (bits == 64)
                    InterpolateBilinearRGBA64(rows[std::size_t(y0)], rows[std::size_t(y1)], ws, dst, bx, by, y0);
                else if (bits == 8)
                    InterpolateQuarterPel8(block, stride, dst, ws, hs, bx, by);
                else
                    InterpolateQuarterPelRGB24(block, stride, dst, ws, hs, bx, by);
            } else if (bits == 32 || bits == 64) {
                // Rounded down, not toward zero, as smooth edges allow positions down to -2: -0.5
                // has to give -1. The four tap rows are then held to the image, so border rows
                // repeat.
                const int yb = int(std::floor(ys));
                const std::uint8_t* taps[4];
                for (int t = 0; t < 4; ++t)
                    taps[t] = rows[std::size_t(std::clamp(yb - 1 + t, 0, hs - 1))];
                const bool sampled =
                    bits == 32 ? InterpolateBicubicBGRA32(taps, dst, ws, hs, xs, ys, yb, E, fill.packed32,
                                                          p.skipTransparentTaps)
                               : InterpolateBicubicRGBA64(taps, dst, ws, hs, xs, ys, yb, E, fill.packed64,
                                                          p.skipTransparentTaps);
                // If the sampler reports that it wrote no pixel, the nearest one is copied.
                if (!sampled)
                    std::memcpy(dst, nearest, std::size_t(bpp));
            } else if (bits == 8) {
                InterpolateBicubic8(block, stride, dst, ws, hs, xs, ys, E, fill.grey);
            } else {
                InterpolateBicubicRGB24(block, stride, dst, ws, hs, xs, ys, E, p.backgroundColor);
            }
        }
        // Counts the finished rows of all workers, but worker 0 alone reports them. With 400 rows
        // and a progress range of 0 to 1, the hundredth row reports 25 of 100. A zero from the
        // callback ends the warp with 0.
        const int rowsDone = done.fetch_add(1) + 1;
        if (worker == 0 && p.progressCallback) {
            const double v = std::round((double(rowsDone) / ho * (p.progressEnd - p.progressStart) + p.progressStart) * 100.0);
            return p.progressCallback(p.progressContext, std::uint32_t(std::clamp(v, 0.0, 4294967295.0)), 100) != 0;
        }
        return true;
    });
    return ok ? 1 : 0;
}

CDIBRef CPerspectiveCorrection::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CPerspectiveCorrectionParams>(params);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!p || source.IsEmpty() || !source->GetHeader() || !factory)
        return CDIBRef();
    // An empty frame would divide every position by zero; four corners are
    // the whole of the transform.
    const double fw = double(p->frameRect.right) - p->frameRect.left;
    const double fh = double(p->frameRect.bottom) - p->frameRect.top;
    if (!(fw > 0) || !(fh > 0) || p->corners.size() != 4)
        return CDIBRef();
    currentInput = source;
    for (std::size_t i = 0; i < 4; ++i) {
        // The corners become fractions of the frame: at a frame height of 200, y = 50 gives 0.75.
        // WarpPerspective scales them up again by the frame or by the source size, depending on
        // useFrames.
        nx_[i] = p->corners[i].x / fw;
        ny_[i] = (fh - p->corners[i].y) / fh;
    }
    // A refused shape yields an unchanged copy of the source, in the source's size, and not an
    // empty result.
    if (!p->skipShapeCheck && !AcceptsShape(nx_, ny_)) {
        ReleaseInput();
        return factory->CopyDIB(source);
    }
    // The frames decide the size first, then outputSize if both its sides are set, and otherwise
    // the source. A size that is not positive or is above the limit leads to an empty result.
    SIZE size{source->GetWidth(), source->GetHeight()};
    if (p->useFrames)
        size = {p->outputRect.right - p->outputRect.left, p->outputRect.bottom - p->outputRect.top};
    else if (p->outputSize.cx != 0 && p->outputSize.cy != 0)
        size = p->outputSize;
    CDIBRef work = source->GetBits() ? source : MakeContiguousDIB(source);
    CDIBRef out;
    if (size.cx > 0 && size.cy > 0 && size.cx <= kMaxDIBSide && size.cy <= kMaxDIBSide)
        out = factory->GetDIB(size.cx, size.cy, source->GetBitCount(), source->GetColorCount(),
                              source->GetColorTable());
    // A failed or stopped warp gives no image at all, not a partly filled one.
    if (!out.IsEmpty() && (work.IsEmpty() || !WarpPerspective(*out, *work, *p)))
        out.Reset();
    ReleaseInput();
    return out;
}

namespace {

// Normalises as Run does, but by the given size. Both sides must be above zero, which the callers
// check.
PerspectiveMap mapOf(SIZE size, const POINT corners[4])
{
    std::array<double, 4> x{}, y{};
    for (std::size_t i = 0; i < 4; ++i) {
        x[i] = double(corners[i].x) / size.cx;
        y[i] = double(size.cy - corners[i].y) / size.cy;
    }
    return PerspectiveMap::FromCorners(x, y);
}

int perspectiveCorrectionToInt(double v)
{
    // Converting a double beyond the range of int is undefined, so the value is held first: 1e12
    // becomes 2147483647, and an infinite value or one that is not a number becomes 0.
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)) : 0;
}

} // namespace

void MapPointsByPerspective(SIZE size, const POINT corners[4], POINT* points, int count)
{
    if (!points || !corners || size.cx <= 0 || size.cy <= 0)
        return;
    const PerspectiveMap m = mapOf(size, corners);
    for (int i = 0; i < count; ++i) {
        double X, Y;
        m.Forward(double(points[i].x) / size.cx, double(points[i].y) / size.cy, &X, &Y);
        // Adding a half before the cut rounds to the nearest pixel: 10.4 gives 10 and 10.6 gives
        // 11.
        points[i].x = perspectiveCorrectionToInt(X * size.cx + 0.5);
        points[i].y = perspectiveCorrectionToInt(size.cy - Y * size.cy + 0.5);
    }
}

void UnmapPointsByPerspective(SIZE size, const POINT corners[4], POINT* points, int count)
{
    if (!points || !corners || size.cx <= 0 || size.cy <= 0)
        return;
    const PerspectiveMap m = mapOf(size, corners);
    for (int i = 0; i < count; ++i) {
        double u, v;
        // The reverse of MapPointsByPerspective, so here y is turned upward on the way in and the
        // result already runs down. The points are overwritten in place.
        m.Backward(double(points[i].x) / size.cx, double(size.cy - points[i].y) / size.cy, &u, &v);
        points[i].x = perspectiveCorrectionToInt(u * size.cx + 0.5);
        points[i].y = perspectiveCorrectionToInt(v * size.cy + 0.5);
    }
}

void MapDoublePointsByPerspective(SIZE size, const double cornerX[4], const double cornerY[4], double* x, double* y,
                                  int count)
{
    if (!x || !y || !cornerX || !cornerY || size.cx <= 0 || size.cy <= 0)
        return;
    std::array<double, 4> nx{}, ny{};
    for (std::size_t i = 0; i < 4; ++i) {
        nx[i] = cornerX[i] / size.cx;
        ny[i] = (size.cy - cornerY[i]) / size.cy;
    }
    const PerspectiveMap m = PerspectiveMap::FromCorners(nx, ny);
    for (int i = 0; i < count; ++i) {
        double X, Y;
        // Works like MapPointsByPerspective but without rounding, so fractions remain and infinite
        // results are passed on as they are.
        m.Forward(x[i] / size.cx, y[i] / size.cy, &X, &Y);
        x[i] = X * size.cx;
        y[i] = size.cy - Y * size.cy;
    }
}

} // namespace pimage
