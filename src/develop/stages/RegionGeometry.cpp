// Rendering part of the developed picture: which source pixels reach an
// output rectangle, and the framing of a piece of the source computed for
// the whole picture and cut to that rectangle.
#include "develop/stages/RegionGeometry.h"

#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDevelopGeometryMapper.h"
#include "develop/filters/CRepairToolInstructions.h"
#include "develop/stages/GeometryStage.h"
#include "pimage/CCrop.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/ResizeDIB.h"
#include "pimage/RightAngleTransforms.h"
#include "platform/Trace.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::POINT;
using pimage::RECT;
using pimage::SIZE;

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp keeps the value inside the
// range of int, and NaN or infinity gives 0.
int nearest(double v)
{
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e9, 1e9))) : 0;
}

// The angle handed to the rotation functions: a negative angle gets one full turn added, so -3
// becomes 357. Sizes, point mapping and the filter itself all take it from here and so agree.
double straightenFilterAngle(const CDevelopParams& settings)
{
    const double a = settings.m_pRotation->StraightenAngle;
    return a < 0 ? a + 360 : a;
}

// Corners are pixels inside the rectangle, in clockwise order from the top left: a 100 by 50
// rectangle at the origin ends at (99, 49). boundsOf adds the one back, so the pair must be
// changed together.
void cornersOf(const RECT& r, POINT p[4])
{
    p[0] = {r.left, r.top};
    p[1] = {r.right - 1, r.top};
    p[2] = {r.right - 1, r.bottom - 1};
    p[3] = {r.left, r.bottom - 1};
}

// The bounds of the points with exclusive right and bottom.
RECT boundsOf(const POINT* p, int n)
{
    // Starts from the first point, so n must be at least 1.
    RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < n; ++i) {
        r.left = std::min(r.left, p[i].x);
        r.top = std::min(r.top, p[i].y);
        r.right = std::max(r.right, p[i].x);
        r.bottom = std::max(r.bottom, p[i].y);
    }
    r.right += 1;
    r.bottom += 1;
    return r;
}

RECT regionGeometryGrown(RECT r, int by)
{
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Empty rectangles get no special treatment: uniting with one at the origin stretches the result
// to the origin.
RECT unite(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT offset(RECT r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Shared edges count as contained, so a rectangle contains itself.
bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

SIZE regionGeometrySizeOf(const CDIBRef& image)
{
    return image.IsEmpty() ? SIZE{} : SIZE{image->GetWidth(), image->GetHeight()};
}

// The origin of the crop on a picture of size (w, h).
POINT cropOrigin(const DevelopCropSettings& crop, SIZE size)
{
    // Left and Top are fractions of the picture: 0.25 of a width of 4000 starts at 1000.
    return POINT{nearest(size.cx * crop.Left), nearest(size.cy * crop.Top)};
}

// Rounds the extent itself, not the difference of two rounded edges. A crop from 0.25 to 0.5 of
// width 1002 has origin 251 and width 251, so it ends at 502 although the right edge alone would
// round to 501.
SIZE croppedSize(const DevelopCropSettings& crop, SIZE size)
{
    return SIZE{nearest((crop.Right - crop.Left) * size.cx), nearest((crop.Bottom - crop.Top) * size.cy)};
}

bool cloneHealSelected(const CDevelopParams& settings)
{
    return settings.m_pCloneHeal->Active && !settings.m_pCloneHeal->Strokes.empty();
}

// The rectangle counts from the image's own top left, so callers holding a place in the whole
// picture must subtract the piece's origin first. The user flags are added to the result by hand,
// since later steps read them as marks of work already done.
CDIBRef regionGeometryCropped(const CDIBRef& image, const RECT& rect)
{
    pimage::CCropParams p;
    p.cropRect = rect;
    pimage::CCrop crop;
    CDIBRef out = crop.Apply(image, &p);
    if (!out.IsEmpty())
        out->AddUserFlags(image->GetUserFlags());
    return out;
}

// The lens step of the framing: distortion, lens model and colour shifts.
bool lensStepRuns(const CDevelopParams& settings)
{
    // The last condition does not ask for bActive: automatic correction with m_bDoTCA is enough to
    // run the step even when distortion is switched off.
    const auto& ld = *settings.m_pLensDistortion;
    const auto& ca = *settings.m_pChromaticAberration;
    return (ld.bActive && (ld.bIsAutoCorrectionEnabled || ld.nCorrection != 0)) ||
           (ca.bActive && (ca.nRedCyan || ca.nBlueYellow || ca.nDefringeStrength)) ||
           (ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrection.m_bDoTCA);
}

// Its parameters for the turned picture of this size: the scale of the
// whole picture's correction, so that a piece matches it.
void setLensStep(pimage::CDistortionCorrectionParams* p, const CDevelopParams& settings,
                 const RawDevelopInput& request, SIZE turned)
{
    const auto& ld = *settings.m_pLensDistortion;
    // The strength and its direction travel apart: a correction of -20 becomes amount 20 with type
    // 1. With bActive off the amount is 0 and the scale 100, which leaves the lens model and the
    // colour shifts to SetLensAndColourShift. The search for source pixels and the real correction
    // both fill their parameters here, so that the first predicts what the second reads.
    p->centerX = p->centerY = 500;
    p->amount = std::abs(ld.bActive ? ld.nCorrection : 0);
    p->distortionType = ld.nCorrection < 0 ? 1 : 0;
    p->scalePercent = ld.bActive ? DistortionScalePercent(ld, turned.cx, turned.cy) : 100;
    SetLensAndColourShift(p, settings, request.IsRaw != 0, false);
}

} // namespace

// Raw pictures add the camera's orientation to the turn from the settings. The double modulo
// brings negative sums into 0..359: -90 becomes 270, and 270 + 180 becomes 90.
int RegionTurnAngle(const CDevelopParams& settings, const RawDevelopInput& request)
{
    int angle = TurnAngle(settings);
    if (request.IsRaw)
        angle += request.RawInfo.OrientationAngle;
    return ((angle % 360) + 360) % 360;
}

// Follows the framing in its order, each step working on the size left by the one before: turn,
// then perspective or straightening, then crop. Perspective wins when both are active. A 6000 by
// 4000 picture turned by 90 degrees is 4000 by 6000, and a crop to the left half makes it 2000 by
// 6000. Passes other than 0 and 3 keep the input size.
SIZE GetDevelopedSize(SIZE input, int pass, const CDevelopParams& settings, const RawDevelopInput& request)
{
    SIZE size = input;
    if (!NeedsGeometry(settings, request) || (pass != 0 && pass != 3))
        return size;
    const int turn = RegionTurnAngle(settings, request);
    if (turn == 90 || turn == 270)
        std::swap(size.cx, size.cy);
    if (IsPerspectiveActive(settings)) {
        POINT corners[4];
        size = GetKeystoneBounds(size, settings, corners);
    } else if (IsStraightenActive(settings)) {
        size = pimage::GetRotatedBoundingSize(size, straightenFilterAngle(settings));
    }
    if (IsCropActive(settings)) {
        const auto& c = *settings.m_pCrop;
        size.cx = int(std::trunc((c.Right - c.Left) * size.cx + 0.5));
        size.cy = int(std::trunc((c.Bottom - c.Top) * size.cy + 0.5));
    }
    return size;
}

// Finds how far the source can be reduced before developing, by trying 100, 99, 98 percent and so
// on until the developed size no longer exceeds the wanted one in either direction. Trying sizes
// avoids having to invert the rounding and the bounds of turned or warped pictures.
SIZE GetInputSizeForOutput(SIZE wanted, SIZE source, const CDevelopParams& settings, const RawDevelopInput& request)
{
    if (!NeedsGeometry(settings, request))
        return wanted;
    SIZE compared = source, last = source, beforeLast = source;
    int tried = 0;
    while ((wanted.cx < compared.cx || wanted.cy < compared.cy) && tried < 99) {
        const int percent = 100 - tried;
        // The product is formed in 64 bits, so a large source side times the percentage cannot
        // overflow an int.
        const SIZE candidate{int(std::int64_t(source.cx) * percent / 100), int(std::int64_t(source.cy) * percent / 100)};
        beforeLast = last;
        last = candidate;
        ++tried;
        compared = GetDevelopedSize(candidate, 0, settings, request);
    }
    // Returns the candidate before the one that ended the search, one step larger. If framing
    // leaves sizes alone, a source of 1000 by 1000 and a wanted 950 by 950 stop at 95 percent and
    // give 960 by 960. With no try or just one, the source is returned. The limit of 99 tries ends
    // at 2 percent and returns the 3 percent size.
    return tried <= 1 ? source : beforeLast;
}

// Scales the extents and not the edges, so rectangles of equal size get equal results wherever
// they lie.
SIZE ScaleRectSize(const float factor[2], const RECT& r)
{
    return SIZE{int(std::trunc(float(r.right - r.left) * factor[0] + 0.5f)),
                int(std::trunc(float(r.bottom - r.top) * factor[1] + 0.5f))};
}

// Widens a rectangle of the framed picture so that strokes touching it find both the pixels they
// cover and those they copy from. The result is not clamped and may reach past the picture;
// GeometryReverseTransformROI clamps what it derives from it.
RECT AddCloneHealToRegion(const RECT& rect, const CDevelopParams& settings, const RawDevelopInput& request,
                          SIZE inputSize)
{
    RECT out = rect;
    if (!cloneHealSelected(settings) || inputSize.cx <= 0 || inputSize.cy <= 0)
        return out;
    const bool noSettings = request.Mode == 3 && !request.FinalRender;
    // Stroke positions are fractions of the input picture, while rect lies in the framed one, so
    // the points have to pass through the mapper. Its sizes are computed before the first point is
    // mapped.
    CDevelopGeometryMapper map(noSettings ? nullptr : &settings, inputSize, request.RawInfo.OrientationAngle,
                               request.RawInfo.OrientationFlip != 0);
    map.ComputeSizes();
    const double w = inputSize.cx, h = inputSize.cy;
    auto placed = [&](double fx, double fy) {
        POINT p{nearest(std::floor(fx * w + 0.5)), nearest(std::floor(fy * h + 0.5))}, q;
        map.MapPoint(p, &q);
        return q;
    };
    for (const QString& text : settings.m_pCloneHeal->Strokes) {
        CRepairToolInstructions stroke;
        // A stroke whose text cannot be read is passed over and the others still count.
        if (!stroke.FromString(text))
            continue;
        // The brush scales with width plus height. For 6000 by 4000, size 0.01 gives g = 100, and
        // a feather of 0.5 then gives a reach r of 50 + 50 = 100 pixels around each point.
        const int g = int(std::trunc((w + h) * stroke.Size() + 0.5));
        const int r = int(std::trunc(g * stroke.Feather() + 0.5)) + g / 2;
        const POINT a = placed(stroke.Source.x, stroke.Source.y), b = placed(stroke.Target.x, stroke.Target.y);
        // The way from target to source, measured after mapping, so it holds in the framed picture
        // too.
        const int dx = a.x - b.x, dy = a.y - b.y;
        for (const auto& point : stroke.Points) {
            const POINT p = placed(point.x, point.y);
            const RECT square{p.x - r, p.y - r, p.x + r, p.y + r};
            // Compares with the rectangle as given and not with the growing result, so the order
            // of the strokes does not matter.
            if (square.right <= rect.left || square.left >= rect.right || square.bottom <= rect.top ||
                square.top >= rect.bottom)
                continue;
            out = unite(out, unite(square, offset(square, dx, dy)));
        }
    }
    return out;
}

// Walks the framing backwards to find the input pixels an output rectangle needs: crop, warp, lens
// step, turn, flip. It must undo the steps of ApplyGeometryToRegion in exactly the reverse order;
// a step added or moved there has to be mirrored here, or the piece will not cover its target.
RECT CDevelopProcessor::GeometryReverseTransformROI(const CDevelopParams& settings, SIZE inputSize,
                                                    const RECT& output) const
{
    const RawDevelopInput& request = m_request;
    const int turn = RegionTurnAngle(settings, request);
    // S is the picture's size after the turn, E its size after the warp as well. Without a warp
    // the two are equal.
    SIZE S = inputSize;
    if (turn % 180 != 0)
        std::swap(S.cx, S.cy);
    const bool keystone = IsPerspectiveActive(settings);
    const bool straighten = IsStraightenActive(settings);
    POINT quad[4];
    SIZE E = S;
    if (keystone)
        E = GetKeystoneBounds(S, settings, quad);
    else if (straighten)
        E = pimage::GetRotatedBoundingSize(S, straightenFilterAngle(settings));
    RECT r = output;
    if (IsCropActive(settings)) {
        // The crop's fractions refer to the warped picture, so its origin is taken on E and not on
        // S.
        const POINT o = cropOrigin(*settings.m_pCrop, E);
        r = offset(r, o.x, o.y);
    }
    if (keystone) {
        POINT p[4];
        cornersOf(r, p);
        pimage::UnmapPointsByPerspective(S, quad, p, 4);
        // The mapped corners are whole pixels, so one more pixel on each side makes up for their
        // rounding.
        r = regionGeometryGrown(boundsOf(p, 4), 1);
    } else if (straighten) {
        POINT p[4];
        cornersOf(r, p);
        // Straightening is undone by turning E the rest of the way round. That gives a box R
        // larger than S with the picture in its middle, so the points are shifted by half the
        // difference: widths 1000 for S and 1200 for R give dx = -99. The grown bounds below
        // absorb the rounding.
        const double inverse = 360.0 - straightenFilterAngle(settings);
        pimage::MapPointsByRotation(E, inverse, p, 4);
        const SIZE R = pimage::GetRotatedBoundingSize(E, inverse);
        const int dx = (S.cx - R.cx + 1) / 2, dy = (S.cy - R.cy + 1) / 2;
        for (POINT& q : p)
            q = POINT{q.x + dx, q.y + dy};
        r = regionGeometryGrown(boundsOf(p, 4), 1);
    }
    if (lensStepRuns(settings)) {
        // Every colour plane of every border pixel: a lens model or a colour
        // shift reads some planes from further out than the others.
        pimage::CDistortionCorrectionParams p;
        // The clock covers the filling of the parameters, and the time is traced only when that
        // produced a lens model.
        const auto started = std::chrono::steady_clock::now();
        setLensStep(&p, settings, request, S);
        if (p.lensModel)
            platform::trace(QStringLiteral("CDevelopProcessor::GeometryReverseTransformROI: lens model in %1 us")
                                .arg(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
        // The rectangle itself stays in the union, so the result can only grow, even where the
        // correction reads from further inside.
        r = regionGeometryGrown(unite(r, pimage::DistortionSourceReach(p, S, r)), 1);
    }
    // For right angles two opposite corners are enough. Turning may swap which of them is left or
    // top, hence the minimum and maximum, and the added one makes right and bottom exclusive
    // again. S is the turned size, which is the frame the points are in.
    if (turn != 0) {
        QPoint p[2] = {QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)};
        pimage::RotatePoints90(QSize(S.cx, S.cy), 360 - turn, p, 2);
        r = RECT{std::min(p[0].x(), p[1].x()), std::min(p[0].y(), p[1].y()), std::max(p[0].x(), p[1].x()) + 1,
                 std::max(p[0].y(), p[1].y()) + 1};
    }
    // Undone last because the flip comes before the turn on the way forward; the height is
    // therefore that of the unturned input.
    if (request.IsRaw && request.RawInfo.OrientationFlip) {
        // Rows [top, bottom) of a flipped picture come from rows
        // [H - bottom, H - top).
        const int H = inputSize.cy, top = r.top;
        r.top = H - r.bottom;
        r.bottom = H - top;
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, int(inputSize.cx));
    r.bottom = std::min(r.bottom, int(inputSize.cy));
    return r;
}

// Takes a piece of the source through the same framing as the whole picture and returns the part
// at target, which is given in coordinates of the finished, cropped picture. On entry fullSize and
// region tell the size of the source and the piece's place in it; every step that moves pixels
// updates both, so that they describe the current image. An empty result means failure, and the
// two may then have been changed already.
CDIBRef CDevelopProcessor::ApplyGeometryToRegion(const CDIBRef& piece, const CDevelopParams& settings, SIZE* fullSize,
                                                 RECT* region, const RECT& target, bool allowSameImage,
                                                 bool skipLensVignette)
{
    if (piece.IsEmpty() || !fullSize || !region)
        return CDIBRef();
    ++m_stageRuns.geometry;
    const RawDevelopInput& r = m_request;
    // The region must match the piece pixel for pixel and lie inside the picture, since all later
    // positions are derived from it.
    if (region->right - region->left != piece->GetWidth() || region->bottom - region->top != piece->GetHeight() ||
        region->left < 0 || region->top < 0 || region->right > fullSize->cx || region->bottom > fullSize->cy) {
        platform::traceWarning(QStringLiteral("ApplyGeometryToRegion: the piece does not fit its place in the picture"));
        return CDIBRef();
    }
    const bool editPreview = r.Mode == 3 && !r.FinalRender;
    // Kept because fullSize changes below, while the repair stage still asks for the size of the
    // source.
    const SIZE sourceSize = *fullSize;
    const int angle = RegionTurnAngle(settings, r);
    const bool flip = r.IsRaw && r.RawInfo.OrientationFlip;
    const bool cropWanted = IsCropActive(settings);
    const bool straighten = IsStraightenActive(settings);
    const bool keystone = IsPerspectiveActive(settings);
    const bool cloneHeal = cloneHealSelected(settings);
    // The crop can be folded into the warp so that pixels outside the target are not computed. Not
    // so with clone and heal strokes, which need the uncropped picture; their crop waits until
    // after the repair.
    const bool keystoneCrops = cropWanted && keystone && !cloneHeal;
    const bool rotationCrops = cropWanted && straighten && !keystone && !cloneHeal;
    const auto& crop = *settings.m_pCrop;
    (void)allowSameImage; // the piece is only ever read: a handle to it is the working image

    CDIBRef image = piece;
    const auto& vignette = *settings.m_pVignette;
    // Runs before flip and turn, while region and fullSize are still in source coordinates.
    if (!skipLensVignette && vignette.Active && vignette.Strength != 0) {
        const int marks = image->GetUserFlags();
        image = ApplyVignetteCorrection(0, image, settings, region, fullSize);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(marks);
    }
    // The place is mirrored along with the pixels: in a picture 100 rows high, rows [10, 30)
    // become [70, 90).
    if (flip) {
        const int marks = image->GetUserFlags();
        image = pimage::FlipDIB(image, false, true, nullptr, nullptr, 0, 1);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(marks);
        const int H = fullSize->cy, top = region->top;
        region->top = H - region->bottom;
        region->bottom = H - top;
    }
    if (angle != 0) {
        const int marks = image->GetUserFlags();
        image = pimage::RotateDIB(image, angle, nullptr, nullptr, 0, 1);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(marks);
        // The corners are turned within the old size, so fullSize may be replaced only after that.
        const QSize full(fullSize->cx, fullSize->cy);
        QPoint p[2] = {QPoint(region->left, region->top), QPoint(region->right - 1, region->bottom - 1)};
        pimage::RotatePoints90(full, angle, p, 2);
        *region = RECT{std::min(p[0].x(), p[1].x()), std::min(p[0].y(), p[1].y()), std::max(p[0].x(), p[1].x()) + 1,
                       std::max(p[0].y(), p[1].y()) + 1};
        const QSize turned = pimage::GetRotatedSize90(full, angle);
        *fullSize = SIZE{turned.width(), turned.height()};
    }
    if (lensStepRuns(settings)) {
        pimage::CDistortionCorrectionParams p;
        // The parameters come from the size of the whole turned picture, and the piece is passed
        // with its place in it. That way it is bent around the picture's centre and not around its
        // own. The region stays the same, as the output covers the same rectangle.
        setLensStep(&p, settings, r, *fullSize);
        p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
        p.useSourceFrame = 1;
        p.sourceSize = *fullSize;
        p.sourceRect = *region;
        pimage::CDistortionCorrection filter;
        CDIBRef out = filter.Apply(image, &p);
        if (out.IsEmpty())
            return CDIBRef();
        out->AddUserFlags(image->GetUserFlags());
        MarkColourShift(out, p);
        image = out;
    }
    // After a warp that crops inside: the output rectangle becomes the
    // target when the region still differs from it.
    auto cropInside = [&](RECT* outputRect) {
        // Needs fullSize to be the warp's whole output already, since the crop's origin is taken
        // from it.
        const POINT o = cropOrigin(crop, *fullSize);
        *region = offset(*region, -o.x, -o.y);
        *fullSize = croppedSize(crop, *fullSize);
        if (!(*region == target)) {
            *outputRect = offset(*outputRect, target.left - region->left, target.top - region->top);
            // The output rectangle now has the target's size at the target's place before
            // cropping. With a crop origin of 100 and a mapped left edge of 80, the region's left
            // becomes -20; for a target at 0 the output rectangle moves by 20 to 100.
            outputRect->right = outputRect->left + (target.right - target.left);
            outputRect->bottom = outputRect->top + (target.bottom - target.top);
            *region = target;
        }
    };
    // A warp's output is computed for the whole picture, so it may cover
    // the target where the piece's own corners do not reach it (at the
    // picture's edges, where the background shows): the output rectangle
    // takes in the target, placed before the crop that follows.
    auto reachTarget = [&](const RECT& mapped, SIZE out) {
        // The target is in cropped coordinates, so the crop's origin is added to place it in the
        // warp's output. Clamping keeps the union inside that output.
        const POINT o = cropWanted ? cropOrigin(crop, out) : POINT{};
        return ClampedRect(unite(mapped, offset(target, o.x, o.y)), out);
    };
    if (keystone) {
        pimage::CPerspectiveCorrectionParams p;
        POINT corners[4];
        // Bounds and corners are worked out for the whole picture, so every piece is warped by the
        // same mapping.
        const SIZE M = GetKeystoneBounds(*fullSize, settings, corners);
        p.corners.assign(corners, corners + 4);
        p.frameRect = RECT{0, 0, fullSize->cx, fullSize->cy};
        p.outputSize = M;
        p.skipShapeCheck = 1;
        p.interpolation = 2;
        p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
        p.useFrames = 1;
        p.sourceRect = *region;
        POINT q[4];
        cornersOf(*region, q);
        pimage::MapPointsByPerspective(*fullSize, corners, q, 4);
        *region = reachTarget(boundsOf(q, 4), M);
        // Must be set before cropInside, which shifts it together with the region.
        p.outputRect = *region;
        *fullSize = M;
        if (keystoneCrops)
            cropInside(&p.outputRect);
        (void)editPreview;
        pimage::CPerspectiveCorrection warp;
        CDIBRef out = warp.Apply(image, &p);
        if (out.IsEmpty())
            return CDIBRef();
        out->AddUserFlags(image->GetUserFlags());
        image = out;
    } else if (straighten) {
        pimage::CFreeAngleRotateParams p;
        p.angle = straightenFilterAngle(settings);
        p.interpolation = 2;
        p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
        // As with perspective, the filter gets the piece's place in the whole picture. These
        // source fields are filled before fullSize takes the turned size.
        p.useSourceFrame = 1;
        p.sourceSize = *fullSize;
        p.sourceRect = *region;
        POINT q[4];
        cornersOf(*region, q);
        pimage::MapPointsByRotation(*fullSize, p.angle, q, 4);
        const SIZE turned = pimage::GetRotatedBoundingSize(*fullSize, p.angle);
        *region = reachTarget(boundsOf(q, 4), turned);
        p.useOutputRect = 1;
        p.outputRect = *region;
        *fullSize = turned;
        if (rotationCrops)
            cropInside(&p.outputRect);
        pimage::CFreeAngleRotate rotate;
        CDIBRef out = rotate.Apply(image, &p);
        if (out.IsEmpty())
            return CDIBRef();
        out->AddUserFlags(image->GetUserFlags());
        image = out;
    }
    if (cloneHeal) {
        // The strokes are placed on the framed, uncropped picture, seen
        // through the piece's place in it as a crop.
        DevelopCropSettings place;
        // The region is expressed as fractions of the framed picture: a piece from 1000 to 3000 in
        // a width of 4000 gives Left 0.25 and Right 0.75.
        place.Active = 1;
        place.Left = double(region->left) / fullSize->cx;
        place.Right = double(region->right) / fullSize->cx;
        place.Top = double(region->top) / fullSize->cy;
        place.Bottom = double(region->bottom) / fullSize->cy;
        auto holder = std::make_shared<CCloneHealCacheMgr>();
        holder->SetCachedDIB(image);
        const int marks = image->GetUserFlags();
        image = RunRepairStage(settings, holder, sourceSize, &place);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(marks);
    }
    // When no warp took in the crop, it changes nothing but the coordinates here; the pixels are
    // cut below.
    if (cropWanted && !keystoneCrops && !rotationCrops) {
        const POINT o = cropOrigin(crop, *fullSize);
        *region = offset(*region, -o.x, -o.y);
        *fullSize = croppedSize(crop, *fullSize);
    }
    if (!(*region == target)) {
        // A piece that misses part of the target is refused, as the cut would reach outside the
        // image.
        if (!contains(*region, target)) {
            platform::traceWarning(QStringLiteral("ApplyGeometryToRegion: the piece does not cover the wanted rectangle"));
            return CDIBRef();
        }
        // Counted from the piece's own origin: a region starting at 40 and a target at 50 cut from
        // column 10.
        const RECT cut{target.left - region->left, target.top - region->top, target.right - region->left,
                       target.bottom - region->top};
        image = regionGeometryCropped(image, cut);
        if (image.IsEmpty())
            return CDIBRef();
        *region = target;
    }
    return image;
}

// Renders the wanted rectangle from the smallest piece of the source that suffices. ImageC
// contributes just its size, which sets the scale of the output. Three frames are in play: R in
// source pixels, G in the developed picture at source scale, and P in the output at the scale of
// ImageC. Each failing step returns an empty image.
CDIBRef CDevelopProcessor::RenderRegionGeometry(const CDevelopParams& settings, const CDIBRef* given)
{
    const RawDevelopInput& r = m_request;
    const CDIBRef& imageA = given ? *given : r.ImageA;
    if (imageA.IsEmpty() || r.ImageC.IsEmpty())
        return CDIBRef();
    const SIZE sizeA = regionGeometrySizeOf(imageA), sizeC = regionGeometrySizeOf(r.ImageC);
    const bool geometry = NeedsGeometry(settings, r);
    RECT D{0, 0, sizeA.cx, sizeA.cy};
    if (geometry) {
        const SIZE developed = GetDevelopedSize(sizeA, 0, settings, r);
        D = RECT{0, 0, developed.cx, developed.cy};
    }
    if (IsRectEmpty(D))
        return CDIBRef();
    auto mulDiv = [](int v, int num, int den) { return den ? int(std::lround(double(v) * num / den)) : 0; };
    RECT G, P;
    // An empty request rectangle stands for the whole picture.
    if (IsRectEmpty(r.Rect)) {
        G = D;
        P = RECT{mulDiv(D.left, sizeC.cx, D.right), mulDiv(D.top, sizeC.cy, D.bottom),
                 mulDiv(D.right, sizeC.cx, D.right), mulDiv(D.bottom, sizeC.cy, D.bottom)};
    } else {
        P = r.Rect;
        // With a developed width of 6000 and 1500 for ImageC, columns [150, 300) of the output
        // come from [600, 1200).
        G = RECT{mulDiv(P.left, D.right, sizeC.cx), mulDiv(P.top, D.bottom, sizeC.cy),
                 mulDiv(P.right, D.right, sizeC.cx), mulDiv(P.bottom, D.bottom, sizeC.cy)};
    }
    // A thin rectangle can round to nothing: with a developed width of 100 and 1000 for ImageC,
    // columns [1, 3) both land on 0 and the request is refused.
    if (IsRectEmpty(G) || !contains(D, G)) {
        platform::traceWarning(QStringLiteral("RenderRegionGeometry: the region lies outside the developed picture"));
        return CDIBRef();
    }
    const bool whole = P == RECT{0, 0, sizeC.cx, sizeC.cy};
    const bool cloneHeal = cloneHealSelected(settings);
    // G remains the rectangle to deliver; the grown one serves just to find the source pixels.
    const RECT grownG = cloneHeal ? AddCloneHealToRegion(G, settings, r, sizeA) : G;
    RECT R = GeometryReverseTransformROI(settings, sizeA, grownG);
    if (geometry || cloneHeal)
        R = ClampedRect(regionGeometryGrown(R, kRegionTapMargin), sizeA);
    // R0 is the piece the geometry step will get. R may become wider below, so the two must be
    // kept apart.
    const RECT R0 = R;
    // The camera's own lens correction of the piece reads the source
    // around it: the piece taken is wider, corrected as part of the whole
    // and cut back.
    const bool lensOpcodes =
        r.IsRaw && !(imageA->GetUserFlags() & kMarkLensOpcodes) && !IsWarpNoOp(r.RawInfo.RenderParams.Warp);
    if (lensOpcodes)
        R = ClampedRect(LensOpcodeReach(R0, sizeA), sizeA);
    CDIBRef image = imageA;
    // When the whole source is needed no cut is made and the image stays a handle to the input.
    if (!(R == RECT{0, 0, sizeA.cx, sizeA.cy})) {
        image = regionGeometryCropped(imageA, R);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (lensOpcodes) {
        // R is passed by pointer, and the cut back to R0 is measured from R as it stands after the
        // call.
        image = ApplyLensOpcodes(image, settings, &R, sizeA);
        if (!image.IsEmpty() && !(R == R0))
            image = regionGeometryCropped(image, offset(R0, -R.left, -R.top));
        if (image.IsEmpty())
            return CDIBRef();
    }
    // The image now covers exactly R0, which ApplyGeometryToRegion checks before it starts.
    SIZE full = sizeA;
    RECT place = R0;
    if (geometry || cloneHeal) {
        image = ApplyGeometryToRegion(image, settings, &full, &place, G, true, false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (whole && !(RECT{0, 0, image->GetWidth(), image->GetHeight()} == RECT{0, 0, G.right - G.left, G.bottom - G.top})) {
        image = regionGeometryCropped(image, RECT{0, 0, G.right - G.left, G.bottom - G.top});
        if (image.IsEmpty())
            return CDIBRef();
    }
    const int pw = P.right - P.left, ph = P.bottom - P.top;
    // Scaling comes last, so the framing works on source pixels, and it is left out when the size
    // already fits.
    if (image->GetWidth() != pw || image->GetHeight() != ph) {
        const int marks = image->GetUserFlags();
        image = pimage::ResizeDIB(image, pw, ph, 2, settings.progressCallback, settings.progressContext, 5, 1);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(marks);
    }
    return image;
}

// A rectangle that misses the picture is not turned into zeros: columns [110, 120) against a width
// of 100 give left 110 and right 100, so callers must test for emptiness by comparing the edges.
RECT ClampedRect(const RECT& r, SIZE size)
{
    return RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int(size.cx)),
                std::min(r.bottom, int(size.cy))};
}

} // namespace develop
