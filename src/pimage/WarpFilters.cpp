/*
 * Bends pictures by working backwards: for each output pixel a filter computes the source position
 * to read, so the output has no holes. Swirl, bulge and shear hand a row function to bandWarp,
 * which checks the images, keeps to the band and reports progress. Ripple and radial waves hand a
 * per-pixel function to waveWarp, which also shades and takes 32-bit images. Both loops write into
 * the image from outputFor and return an empty one on a refusal or a cancel; each Run then
 * releases the input, after the last read of the source.
 */
#include "pimage/WarpFilters.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterParamsMembers.h"
#include "pimage/PerChannelBilinear.h"
#include "pimage/RowBlocks.h"
#include "pimage/SubPixelInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimage {

// Every field declared in the header for these three classes is compared here, so a new field
// needs its own term.
VELMORA_FILTER_PARAMS(CSwirlParams, centerX == o->centerX && centerY == o->centerY && radius == o->radius
                                        && angle == o->angle && falloff == o->falloff && displaceX == o->displaceX
                                        && displaceY == o->displaceY && keepEdges == o->keepEdges
                                        && backgroundColor == o->backgroundColor)
VELMORA_FILTER_PARAMS(CBulgeParams, centerX == o->centerX && centerY == o->centerY && radius == o->radius
                                        && strength == o->strength && displaceX == o->displaceX && displaceY == o->displaceY
                                        && keepEdges == o->keepEdges && backgroundColor == o->backgroundColor
                                        && interpolation == o->interpolation)
VELMORA_FILTER_PARAMS(CShearParams, amount == o->amount && centerOffset == o->centerOffset && vertical == o->vertical
                                        && interpolation == o->interpolation && backgroundColor == o->backgroundColor)

namespace {

// Writes blue, green, red from a COLORREF, whose low byte is red. A four-byte pixel becomes
// opaque, so background areas do not turn transparent.
void fill(std::uint8_t* px, COLORREF colour, int bpp)
{
    px[0] = std::uint8_t((colour >> 16) & 0xFF);
    px[1] = std::uint8_t((colour >> 8) & 0xFF);
    px[2] = std::uint8_t(colour & 0xFF);
    if (bpp == 4)
        px[3] = 255;
}

// One moved coordinate under the outside rule: the moved value when inside,
// else the unmoved one with keepEdges, else outside (false).
bool place(bool displace, double moved, int unmoved, int size, bool keepEdges, int* out, bool truncateHalf)
{
    // An axis that is switched off keeps its own coordinate and cannot put the pixel outside.
    if (!displace) {
        *out = unmoved;
        return true;
    }
    // The callers add 0.5 beforehand, so cutting to int rounds to the nearest pixel. At size 100 a
    // position of 99.4 arrives as 99.9 and gives 99, while 99.6 arrives as 100.1 and is outside. A
    // NaN fails the comparison and is treated as outside too.
    if (moved >= 0 && moved < size) {
        *out = truncateHalf ? int(moved) : int(moved);
        return true;
    }
    if (keepEdges) {
        *out = unmoved;
        return true;
    }
    return false;
}

// False only when a callback is set and returns 0, which the loops take as a cancel.
bool warpFiltersRowDone(const CFilterParams& p, int row, int height)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(row, 0)), std::uint32_t(height)) != 0;
}

void rowRange(const CFilterParams& p, int height, int* first, int* end)
{
    *first = 0, *end = height;
    // The band counts only together with a destination; a freshly made image needs all its rows.
    // The end cannot fall below the first row, so a reversed band is empty.
    if (!p.destination.IsEmpty()) {
        *first = std::clamp(p.bandFirstRow, 0, height);
        *end = std::clamp(p.bandEndRow, *first, height);
    }
}

// Samples by interpolation at (x, y) inside the image.
void warpFiltersSample(const CDIB& src, std::uint8_t* dst, double x, double y, int interpolation)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    // 0 takes the pixel that holds the position, 1 is bilinear, and every other value is bicubic.
    // The offsets of 3 bytes need a 24-bit image, which bandWarp checks before any row is drawn.
    if (interpolation == 0) {
        const int ix = std::clamp(int(x), 0, w - 1), iy = std::clamp(int(y), 0, h - 1);
        std::memcpy(dst, src.GetRow(iy) + 3 * ix, 3);
    } else if (interpolation == 1) {
        BilinearSampleRGB24(src.GetBits(), src.GetStride(), dst, w, h, x, y);
    } else {
        InterpolateBicubicRGB24(src.GetBits(), src.GetStride(), dst, w, h, x, y, 0, 0);
    }
}

// Calls warp(r, row) for each row of the band; warp must fill the whole row, since nothing is
// written to it beforehand. After a cancel the result is empty, but rows already drawn into a
// given destination stay there.
template <typename Warp>
CDIBRef bandWarp(CImageFilter& filter, const CDIBRef& source, const CFilterParams& p, CDIBRef out, Warp&& warp)
{
    (void)filter;
    if (out.IsEmpty() || source->GetBitCount() != 24 || out->GetBitCount() != 24 || !source->GetBits()
        || out->GetSize() != source->GetSize())
        return CDIBRef();
    const int h = source->GetHeight();
    int first, end;
    rowRange(p, h, &first, &end);
    for (int r = first; r < end; ++r) {
        warp(r, out->GetRow(r));
        if (!warpFiltersRowDone(p, r, h))
            return CDIBRef();
    }
    return out;
}

// A given destination is used as it is, so the loops check it themselves. Without a factory the
// result is empty, which they turn into an empty return. With palette set the new image also gets
// the source's colour table.
CDIBRef outputFor(const CDIBRef& source, const CFilterParams& p, bool palette)
{
    if (!p.destination.IsEmpty())
        return p.destination;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    return palette ? factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     source->GetColorCount(), source->GetColorTable())
                   : factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount());
}

} // namespace

CDIBRef CSwirl::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CSwirlParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const int cx = int(float(std::clamp(p->centerX, 0, 1000)) * 0.001f * float(w));
    const int cy = int(float(std::clamp(p->centerY, 0, 1000)) * 0.001f * float(h));
    const double R = std::sqrt(double(w) * w + double(h) * h) * std::clamp(p->radius, 0, 1000) * 0.001;
    const int angle = std::clamp(p->angle, -200, 200);
    // The factor is pi / 200, so an angle of 100 is a quarter turn at the centre and the limit of
    // 200 a half turn.
    const double A = std::abs(angle) * 0.015707963705062868;
    const int falloff = std::clamp(p->falloff, 1, 100);
    CDIBRef out = bandWarp(*this, source, *p, outputFor(source, *p, true), [&](int r, std::uint8_t* o) {
        const std::uint8_t* own = source->GetRow(r);
        for (int c = 0; c < w; ++c) {
            const int dx = c - cx, dy = r - cy;
            const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
            // This also covers a radius of 0: d is never below 0, so the division by R further
            // down is not reached.
            if (d >= R || angle == 0) {
                std::memcpy(o + 3 * c, own + 3 * c, 3);
                continue;
            }
            const double theta = std::atan2(double(dy), double(dx));
            // The turn is full at the centre and sinks to 0 at the rim, so the swirl joins the
            // untouched picture without a seam. With falloff 2 and d = R / 2 it is cos(45 degrees)
            // squared, or half the angle; a higher falloff draws the turn in towards the centre.
            const double f = std::pow(std::cos(d / R * 1.570796325), falloff);
            const double t = angle > 0 ? theta + A * f : theta - A * f;
            int sx, sy;
            // Both axes start from the same turned point, but each is judged alone: with
            // keepEdges, one may fall back to its own coordinate while the other stays moved.
            if (!place(p->displaceX, std::cos(t) * d + cx + 0.5, c, w, p->keepEdges, &sx, true)
                || !place(p->displaceY, std::sin(t) * d + cy + 0.5, r, h, p->keepEdges, &sy, true)) {
                fill(o + 3 * c, p->backgroundColor, 3);
                continue;
            }
            std::memcpy(o + 3 * c, source->GetRow(sy) + 3 * sx, 3);
        }
    });
    ReleaseInput();
    return out;
}

CDIBRef CBulge::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CBulgeParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const double cx = p->centerX * 0.001 * w, cy = p->centerY * 0.001 * h;
    const double R = std::sqrt(double(w) * w + double(h) * h) * p->radius * 0.001;
    const double k = std::fabs(p->strength * 0.0003);
    // This scale makes both curves below map R to R, so the picture is continuous at the rim. With
    // strength 0, k is 0 and the logarithm too, so u is not finite.
    const double u = R / std::log(k * R + 1);
    CDIBRef out = bandWarp(*this, source, *p, outputFor(source, *p, true), [&](int r, std::uint8_t* o) {
        const std::uint8_t* own = source->GetRow(r);
        for (int c = 0; c < w; ++c) {
            const double dx = c - cx, dy = r - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Written as a negation so that a NaN radius also copies the pixel. The tests on u
            // keep unusable scales, such as those of strength 0, away from the curves.
            if (!(d < R) || p->strength == 0 || !std::isfinite(u) || !(u > 0)) {
                std::memcpy(o + 3 * c, own + 3 * c, 3);
                continue;
            }
            const double theta = std::atan2(dy, dx);
            // The two curves are inverses of each other. With R = 1000 and strength 50, k is 0.015
            // and u about 360.7: an output pixel at d = 500 reads from 200, which magnifies. With
            // strength -50 it reads from about 772, which shrinks the middle.
            const double s = p->strength < 0 ? u * std::log(d * k + 1) : (std::pow(2.7182818, d / u) - 1) / k;
            const double mx = std::cos(theta) * s + cx, my = std::sin(theta) * s + cy;
            // Starts from the pixel's own position, which an axis keeps when it is off or when
            // keepEdges catches a move outside. Unlike place, this keeps the fraction for the
            // interpolation and adds no half.
            double sx = c, sy = r;
            bool outside = false;
            if (p->displaceX) {
                if (mx >= 0 && mx < w)
                    sx = mx;
                else if (!p->keepEdges)
                    outside = true;
            }
            if (p->displaceY) {
                if (my >= 0 && my < h)
                    sy = my;
                else if (!p->keepEdges)
                    outside = true;
            }
            if (outside)
                fill(o + 3 * c, p->backgroundColor, 3);
            else
                warpFiltersSample(*source, o + 3 * c, sx, sy, p->interpolation);
        }
    });
    ReleaseInput();
    return out;
}

CDIBRef CShear::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CShearParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const double f = p->centerOffset * 0.001 + 0.5;
    // The row or column that stays still: the middle one at offset 0, moved by thousandths of the
    // height or width otherwise.
    const int cy = int(f * h), cx = int(f * w);
    // The slide per line: an amount of 50 gives 0.15 pixels, so 100 rows below the still one the
    // source is read about 15 columns further right.
    const double g = p->amount * 0.003;
    CDIBRef out = bandWarp(*this, source, *p, outputFor(source, *p, true), [&](int r, std::uint8_t* o) {
        for (int c = 0; c < w; ++c) {
            const double sx = p->vertical ? double(c) : c + (r - cy) * g;
            const double sy = p->vertical ? r + (c - cx) * g : double(r);
            // Shear has no keepEdges, so whatever slides in from beyond the picture takes the
            // background colour.
            if (!(sx >= 0 && sx < w) || !(sy >= 0 && sy < h))
                fill(o + 3 * c, p->backgroundColor, 3);
            else
                warpFiltersSample(*source, o + 3 * c, sx, sy, p->interpolation);
        }
    });
    ReleaseInput();
    return out;
}

namespace {

// The shared loop of the ripple and the radial waves: move(c, r, &d', &theta, &o).
template <typename Move>
CDIBRef waveWarp(const CDIBRef& source, const CWaveParams& p, CDIBRef out, double cx, double cy, Move&& move)
{
    const int bits = source->GetBitCount();
    if (out.IsEmpty() || (bits != 24 && bits != 32) || out->GetBitCount() != bits)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight(), bpp = bits / 8;
    // Rows may be handled by several workers, so move must only read what it captures and write
    // through its pointers.
    const bool ok = ForEachRowBlock(0, h, [&](int r, int worker) {
        std::uint8_t* o = out->GetRow(r);
        for (int c = 0; c < w; ++c) {
            double moved, theta;
            int shade;
            move(c, r, &moved, &theta, &shade);
            int sx, sy;
            if (!place(p.displaceX, std::cos(theta) * moved + cx + 0.5, c, w, p.keepEdges, &sx, true)
                || !place(p.displaceY, std::sin(theta) * moved + cy + 0.5, r, h, p.keepEdges, &sy, true)) {
                fill(o + bpp * c, p.backgroundColor, bpp);
                continue;
            }
            const std::uint8_t* s = source->GetRow(sy) + std::size_t(bpp) * sx;
            // The shade can be negative or push a sample past 255, so the sum is clamped before it
            // is stored. Alpha is copied unshaded from the same source pixel.
            for (int k = 0; k < 3; ++k)
                o[bpp * c + k] = std::uint8_t(std::clamp(s[k] + shade, 0, 255));
            if (bpp == 4)
                o[4 * c + 3] = s[3];
        }
        // Only worker 0 calls the progress callback, so a cancel comes from one of its rows; the
        // other workers always report that they can go on.
        return worker != 0 || warpFiltersRowDone(p, r, h);
    });
    return ok ? out : CDIBRef();
}

} // namespace

CDIBRef CRipple::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CRippleParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const double cx = std::clamp(p->centerX, 0, 1000) * 0.001 * w, cy = std::clamp(p->centerY, 0, 1000) * 0.001 * h;
    const double D = std::sqrt(double(h) * h + double(w) * w);
    // With a diagonal of 1000, an amplitude of 10 moves pixels by up to 20. A wavelength of 10
    // gives wl = 4, and as wl divides the sine's argument, the rings are 2 pi wl, or about 25
    // pixels, apart. The lower limit of 1 keeps wl above 0.
    const double a = std::clamp(p->amplitude, 1, 100) * D * 0.002, wl = std::clamp(p->wavelength, 1, 100) * D * 0.0004;
    const int shading = std::clamp(p->shading, 0, 100);
    CDIBRef out = waveWarp(source, *p, outputFor(source, *p, false), cx, cy,
                           [&](int c, int r, double* moved, double* theta, int* shade) {
                               const double dx = c - cx, dy = r - cy, d = std::sqrt(dx * dx + dy * dy);
                               *theta = std::atan2(dy, dx);
                               // One sine drives both effects, so the shading follows the rings:
                               // where t is 1 the pixel reads from furthest out and is darkened by
                               // the full shading.
                               const double t = std::sin(d / wl);
                               *moved = d + t * a;
                               *shade = int(-shading * t);
                           });
    ReleaseInput();
    return out;
}

CDIBRef CRadialWaves::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CRadialWavesParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const float cx = float(p->centerX) * 0.001f * float(w), cy = float(p->centerY) * 0.001f * float(h);
    const float D = std::sqrt(float(h) * float(h) + float(w) * float(w));
    const float a = float(p->amplitude) * 0.0001f * D;
    // The number of waves around the circle, so a larger wavelength gives fewer: 490 leaves 10.
    // Being whole, it lets the sine meet itself where atan2 jumps from pi to -pi.
    const float n = float(500 - p->wavelength);
    CDIBRef out = waveWarp(source, *p, outputFor(source, *p, false), cx, cy,
                           [&](int c, int r, double* moved, double* theta, int* shade) {
                               const float dx = float(c) - cx, dy = float(r) - cy;
                               const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
                               *theta = std::atan2(double(dy), double(dx));
                               // q grows with the distance and is 0 at the centre, where the waves
                               // crowd together. For a centred effect it reaches 0.5 in the
                               // corners, so a shading of 50 at t = 1 darkens by 25 there.
                               const double t = std::sin(n * *theta), q = D > 0 ? d / D : 0.0;
                               *moved = d + a * t * q;
                               *shade = int(std::trunc(-p->shading * t) * q);
                           });
    ReleaseInput();
    return out;
}

} // namespace pimage
