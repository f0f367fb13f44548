// The geometry stage: the raw file's orientation, the user's turn, lens
// distortion and colour fringes, keystone, straighten and crop.
#include "develop/stages/GeometryStage.h"

#include "develop/CDevelopProcessor.h"
#include "develop/CLensDatabaseBinding.h"
#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/ResizeDIB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace develop {

using pimage::CDIBRef;

// Negative corrections enlarge by a tenth, with integer division: -55 gives 100 + 5 = 105. The
// legacy rule shrinks positive ones: 55 gives 100 - 3 = 97. Otherwise the scale comes from a cubic
// solved at r, half the short side over the diagonal, which for 4000 by 3000 is 1500 / 5000 = 0.3.
// A correction of 0 or a picture without size gives 100.
int DistortionScalePercent(const DevelopLensDistortionSettings& lens, int width, int height)
{
    const int n = lens.nCorrection;
    if (n < 0)
        return 100 + n / -10;
    if (lens.bLegacyScaleCalculation)
        return 100 + n / -14;
    const double w = width, h = height;
    const double r = std::min(w, h) * 0.5 / std::sqrt(w * w + h * h);
    if (r > 0 && n != 0)
        return int(std::trunc(100.0 * pimage::SolveCubic(n * 0.01, r) / r));
    return 100;
}

// Corners run top left, top right, bottom right, bottom left, and are changed in place. An
// adjustment of 0 leaves its quadrilateral equal to the entry corners, so its map changes nothing
// when those are the picture's own rectangle, as they are in GetKeystoneBounds.
void OffsetKeystoneCorners(double x[4], double y[4], pimage::SIZE size, int horizontal, int vertical,
                           int trapezoidH, int trapezoidV)
{
    const double w = size.cx, h = size.cy;
    // Each adjustment is a quadrilateral computed from the corners on entry;
    // the current corners go through the map from the picture's rectangle
    // to it, one adjustment after the other.
    const double x0[4] = {x[0], x[1], x[2], x[3]}, y0[4] = {y[0], y[1], y[2], y[3]};
    double qx[4][4], qy[4][4];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            qx[k][i] = x0[i];
            qy[k][i] = y0[i];
        }
    // One side is drawn in while the other grows by a twelfth of the shift. For a height of 1000
    // and a setting of 50, s is 200 and b is 16.67: the left edge gains 16.67 at both ends and the
    // right edge loses 183.33 at both. A negative setting swaps the sides.
    const double s = horizontal * h * 0.004, a = std::min(s, 0.0), b = std::abs(s) / 12;
    qy[0][0] -= a + b;
    qy[0][1] += std::max(s, 0.0) - b;
    qy[0][2] -= std::max(s, 0.0) - b;
    qy[0][3] += a + b;
    // The same for the top and bottom edges, measured on the width: a positive setting widens the
    // top and narrows the bottom.
    const double c = vertical * w * 0.004, d = std::min(c, 0.0), e = std::abs(c) / 12;
    qx[1][0] -= d + e;
    qx[1][1] += d + e;
    qx[1][2] -= std::max(c, 0.0) - e;
    qx[1][3] += std::max(c, 0.0) - e;
    // The last two adjustments slant the picture instead of tapering it: opposite edges slide by
    // equal amounts in opposite directions. For a width of 1000 and a setting of 50, the top moves
    // right by 100 and the bottom left by 100.
    const double f = trapezoidH * w * 0.002;
    qx[2][0] += f, qx[2][1] += f, qx[2][2] -= f, qx[2][3] -= f;
    const double g = trapezoidV * h * 0.002;
    qy[3][0] -= g, qy[3][1] += g, qy[3][2] += g, qy[3][3] -= g;
    for (int k = 0; k < 4; ++k)
        pimage::MapDoublePointsByPerspective(size, qx[k], qy[k], x, y, 4);
}

// Turns about the centre of the corners' bounding box, not their mean, so a tapered shape turns
// about the middle of the frame it fills. With y growing downwards, positive degrees turn
// clockwise.
void RotateCornersAboutCentre(double x[4], double y[4], double degrees)
{
    const double cx = (*std::min_element(x, x + 4) + *std::max_element(x, x + 4)) / 2;
    const double cy = (*std::min_element(y, y + 4) + *std::max_element(y, y + 4)) / 2;
    const double a = degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double dx = x[i] - cx, dy = y[i] - cy;
        x[i] = ca * dx - sa * dy + cx;
        y[i] = ca * dy + sa * dx + cy;
    }
}

// Works out the frame a keystoned picture needs and where its corners fall in it. Straightening is
// folded into the same corners, so one warp does both and the picture is resampled once.
pimage::SIZE GetKeystoneBounds(pimage::SIZE size, const CDevelopParams& settings, pimage::POINT corners[4])
{
    double x[4] = {0, double(size.cx), double(size.cx), 0};
    double y[4] = {0, 0, double(size.cy), double(size.cy)};
    const auto& p = *settings.m_pPerspective;
    OffsetKeystoneCorners(x, y, size, p.Horizontal, p.Vertical, p.TrapezoidH, p.TrapezoidV);
    if (settings.m_pRotation->Active)
        RotateCornersAboutCentre(x, y, settings.m_pRotation->StraightenAngle);
    int ix[4], iy[4];
    // Rounding comes before the bounds, so that the size and the corners agree to the pixel.
    // Corner rows of -16.67, 183.33, 816.67 and 1016.67 become -17, 183, 817 and 1017; moved to
    // start at 0 they are 0, 200, 834 and 1034, in a frame 1034 high.
    for (int i = 0; i < 4; ++i) {
        ix[i] = int(std::lround(x[i]));
        iy[i] = int(std::lround(y[i]));
    }
    const int minX = *std::min_element(ix, ix + 4), maxX = *std::max_element(ix, ix + 4);
    const int minY = *std::min_element(iy, iy + 4), maxY = *std::max_element(iy, iy + 4);
    for (int i = 0; i < 4; ++i)
        corners[i] = pimage::POINT{ix[i] - minX, iy[i] - minY};
    return pimage::SIZE{maxX - minX, maxY - minY};
}

// Fills the part of the parameters that the framing and the separate colour fix share. In mask
// mode the lens still bends the picture, but nothing that differs between colour channels is set,
// because a mask has to follow the shape and not the colour.
void SetLensAndColourShift(pimage::CDistortionCorrectionParams* p, const CDevelopParams& settings, bool raw,
                           bool maskMode)
{
    const auto& ld = *settings.m_pLensDistortion;
    const auto& ca = *settings.m_pChromaticAberration;
    if (ld.bActive && ld.bIsAutoCorrectionEnabled) {
        p->lensModel = CLensDatabaseBinding::GetInstance()->CreateModifier(ld.AutoLensCorrection);
        if (p->lensModel && maskMode)
            p->lensModel->SetLateralColorCorrection(0);
        // The modifier may be null, in which case both lens map switches stay off and the manual
        // settings alone apply.
        p->useLensMap = p->lensModel ? 1 : 0;
        p->perChannelLensMap = p->lensModel && !maskMode && ld.AutoLensCorrection.m_bDoTCA ? 1 : 0;
    }
    if (!maskMode && ca.bActive && (ca.nRedCyan || ca.nBlueYellow || ca.nDefringeStrength)) {
        p->redShift = ca.nRedCyan;
        p->blueShift = ca.nBlueYellow;
        // For a raw picture the defringe amount stays at its default here, so MarkColourShift does
        // not claim a defringe that this filter was not asked to do.
        if (!raw && ca.nDefringeStrength) {
            p->defringeAmount = ca.nDefringeStrength;
            p->defringeRadius = ca.nDefringeRadius;
            p->defringeHue = ca.nDefringeColor;
        }
    }
}

void MarkColourShift(const CDIBRef& out, const pimage::CDistortionCorrectionParams& p)
{
    if (p.redShift || p.blueShift)
        out->AddUserFlags(kMarkChromaticShift);
    if (p.defringeAmount)
        out->AddUserFlags(kMarkDefringe);
}

// Applies just the colour part of the lens correction, for a picture whose shape is corrected
// elsewhere. When there is nothing to fix it returns the input itself, so the result may share its
// pixels with the caller's picture.
CDIBRef ApplyLensColourFix(const CDIBRef& image, const CDevelopParams& settings, bool raw, pimage::COLORREF background,
                           float scale)
{
    if (image.IsEmpty() || !NeedsLensColorFix(settings))
        return image;
    const auto& ld = *settings.m_pLensDistortion;
    pimage::CDistortionCorrectionParams p;
    p.centerX = p.centerY = 500;
    p.backgroundColor = background;
    p.scale = scale;
    SetLensAndColourShift(&p, settings, raw, false);
    if (p.lensModel && ld.AutoLensCorrection.m_bDoTCA) {
        // The distortion is the framing's.
        p.lensModel->SetDistortionCorrection(0);
    } else {
        // Without lateral colour correction the lens model has nothing to add here, so it is
        // dropped, and the check below can tell whether any work remains.
        p.lensModel.reset();
        p.useLensMap = p.perChannelLensMap = 0;
    }
    // A raw picture's defringe is a stage of its own.
    if (!p.lensModel && !p.redShift && !p.blueShift && !p.defringeAmount)
        return image;
    pimage::CDistortionCorrection fix;
    CDIBRef out = fix.Apply(image, &p);
    if (out.IsEmpty())
        return out;
    out->AddUserFlags(image->GetUserFlags());
    MarkColourShift(out, p);
    return out;
}

pimage::RECT CropRectFor(const DevelopCropSettings& crop, int w, int h)
{
    // Whole pixels of a crop that may come from anywhere: the doubles are
    // bounded before they become ints, and a crop that leaves no pixel
    // keeps the whole picture rather than developing into nothing.
    const auto pixels = [](double v) { return int(std::clamp(std::trunc(v + 0.5), -1e9, 1e9)); };
    const pimage::RECT whole{0, 0, w, h};
    if (!std::isfinite(crop.Left) || !std::isfinite(crop.Top) || !std::isfinite(crop.Right)
        || !std::isfinite(crop.Bottom))
        return whole;
    pimage::RECT r;
    r.left = pixels(w * crop.Left);
    r.top = pixels(h * crop.Top);
    // The right edge is the rounded left edge plus the rounded width, so the size does not depend
    // on the position. For a width of 1000, a crop from 0.1004 to 0.5008 gives left 100, width 400
    // and right 500; rounding 500.8 by itself would give 501 and a width of 401.
    r.right = int(std::min<std::int64_t>(std::int64_t(r.left) + pixels((crop.Right - crop.Left) * w), w));
    r.bottom = int(std::min<std::int64_t>(std::int64_t(r.top) + pixels((crop.Bottom - crop.Top) * h), h));
    // Clamped after the far edges have been derived from it: a crop that hangs over the border
    // loses the part outside instead of sliding inwards.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (r.right <= r.left || r.bottom <= r.top)
        return whole;
    return r;
}

namespace {

// Runs a geometry filter; the result keeps the processing marks of its input.
CDIBRef applyKeepingMarks(pimage::CImageFilter& filter, const CDIBRef& image, const pimage::CFilterParams& params)
{
    CDIBRef out = filter.Apply(image, &params);
    if (!out.IsEmpty())
        out->AddUserFlags(image->GetUserFlags());
    return out;
}

} // namespace

int TurnAngle(const CDevelopParams& settings)
{
    // Rotate90 keeps its value while rotation is switched off, so the switch is tested first.
    // Values other than 1, 2 and -1 count as no turn.
    if (!settings.m_pRotation->Active)
        return 0;
    switch (settings.m_pRotation->Rotate90) {
    case 1: return 90;
    case 2: return 180;
    case -1: return -90;
    default: return 0;
    }
}

// Runs vignette, flip, quarter turn, lens, then keystone or straighten, then crop, each on the
// output of the one before. In mode 3 the picture after the lens step can be kept in stage cache
// 1, so that a later call repeats just the warp and the crop.
CDIBRef CDevelopProcessor::ApplyGeometry(const CDIBRef& source, const CDevelopParams& settings, bool allowSameImage,
                                         bool skipLensVignette, bool maskMode, bool ignoreRawOrientation,
                                         int cloneHealMode, CloneHealCacheHolder cloneHealCache, bool lowQuality)
{
    (void)cloneHealCache;
    if (source.IsEmpty())
        return CDIBRef();
    ++m_stageRuns.geometry;
    const RawDevelopInput& r = m_request;
    CDIBRef image = source;
    // Interpolation for the lens step, straighten and keystone, in that order. The later tests
    // override the earlier ones: mode 2 puts the request's quality back into the lens step even
    // when low quality was asked for.
    int q1 = 2, q2 = 2, q3 = 2;
    if (r.Mode == 3)
        q1 = q2 = q3 = r.Quality == 1 ? 2 : r.Quality;
    if (lowQuality)
        q1 = q2 = q3 = 1;
    if (r.Mode == 2)
        q1 = r.Quality;
    // Must come before the slot is tested below, so that outside mode 3 a picture kept earlier
    // cannot stand in for this source.
    if (r.Mode != 3)
        m_stageCache[1].Reset();
    int angle = TurnAngle(settings);
    bool flip = false;
    if (r.IsRaw && !ignoreRawOrientation && (r.Mode != 3 || r.FinalRender)) {
        angle += r.RawInfo.OrientationAngle;
        flip = r.RawInfo.OrientationFlip != 0;
    }
    // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
    // 270, and 270 + 180 becomes 90.
    angle = ((angle % 360) + 360) % 360;
    const auto& ld = *settings.m_pLensDistortion;
    const auto& ca = *settings.m_pChromaticAberration;
    const bool distortionPending =
        ld.bActive && (ld.bIsAutoCorrectionEnabled || ld.nCorrection != 0) && m_stageCache[1].IsEmpty();
    // Mode 3 without a final render leaves the crop out and returns the whole framed picture.
    const bool cropWanted = (r.FinalRender || r.Mode != 3) && IsCropActive(settings);
    const bool straighten = IsStraightenActive(settings);
    const bool keystone = IsPerspectiveActive(settings);
    const bool editPreview = r.Mode == 3 && !r.FinalRender;
    // The kept picture of a geometry edit carries the lens colour fix.
    const bool noColour = maskMode || editPreview;
    const bool colourShift = !noColour && ca.bActive && (ca.nRedCyan || ca.nBlueYellow || ca.nDefringeStrength);
    const bool lensTCA = !noColour && ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrection.m_bDoTCA;
    (void)cloneHealMode;

    // Progress: flip 0.2, turn 0.3, distortion 5, keystone or straighten 1.
    const double wFlip = flip ? 0.2 : 0, wTurn = angle ? 0.3 : 0;
    const bool distortionRuns = distortionPending || colourShift || lensTCA;
    const double wLens = distortionRuns ? 5.0 : 0, wWarp = (keystone || straighten) ? 1.0 : 0;
    const double total = wFlip + wTurn + wLens + wWarp;
    double done = 0;
    // Gives a step its share of the progress range and moves on, so steps must ask in the order
    // they run. With all four active the total is 6.5, and the lens step reports from 0.5 / 6.5 to
    // 5.5 / 6.5, about 8 to 85 percent.
    auto range = [&](double w, double* from, double* to) {
        const double q = settings.progressStart, rr = settings.progressEnd;
        *from = total > 0 ? q + (rr - q) * done / total : q;
        *to = total > 0 ? q + (rr - q) * (done + w) / total : rr;
        done += w;
    };
    auto withProgress = [&](pimage::CFilterParams& p, double w) {
        p.progressCallback = settings.progressCallback;
        p.progressContext = settings.progressContext;
        range(w, &p.progressStart, &p.progressEnd);
    };

    // The kept picture already has vignette, flip, turn and lens step behind it, which is why all
    // four are skipped. It is matched on pixel format alone, so the slot must be empty once the
    // source or a setting of those steps has changed.
    const bool fromCache = !m_stageCache[1].IsEmpty() && m_stageCache[1]->GetPixelFormat() == image->GetPixelFormat();
    if (fromCache) {
        image = m_stageCache[1];
        done = 0;
    } else {
        const auto& vignette = *settings.m_pVignette;
        // The mark on the picture keeps the vignette from being corrected twice when an earlier
        // stage has done it. It runs ahead of flip and turn, on the picture as it came in.
        if (vignette.Active && vignette.Strength != 0 && !skipLensVignette && !(image->GetUserFlags() & kMarkVignette)) {
            const int marks = image->GetUserFlags();
            image = ApplyVignetteCorrection(0, image, settings, nullptr, nullptr);
            if (image.IsEmpty())
                return CDIBRef();
            image->AddUserFlags(marks);
        }
        // The mirror has to come before the turn: for a quarter turn the two do not commute, and
        // swapping them would leave the picture upside down.
        if (flip) {
            double from, to;
            range(wFlip, &from, &to);
            const int marks = image->GetUserFlags();
            image = pimage::FlipDIB(image, false, true, settings.progressCallback, settings.progressContext, from, to);
            if (image.IsEmpty())
                return CDIBRef();
            image->AddUserFlags(marks);
        }
        if (angle) {
            double from, to;
            range(wTurn, &from, &to);
            const int marks = image->GetUserFlags();
            image = pimage::RotateDIB(image, angle, settings.progressCallback, settings.progressContext, from, to);
            if (image.IsEmpty())
                return CDIBRef();
            image->AddUserFlags(marks);
        }
        if (distortionRuns) {
            pimage::CDistortionCorrectionParams p;
            withProgress(p, wLens);
            p.centerX = p.centerY = 500;
            // The filter takes size and direction apart: a correction of -30 becomes amount 30
            // with type 1.
            p.amount = std::abs(ld.bActive ? ld.nCorrection : 0);
            p.distortionType = ld.nCorrection < 0 ? 1 : 0;
            p.interpolation = (q1 == 0 && r.Mode == 2 && NeedsLensColorFix(settings)) ? 1 : q1;
            p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
            p.scalePercent = ld.bActive ? DistortionScalePercent(ld, image->GetWidth(), image->GetHeight()) : 100;
            SetLensAndColourShift(&p, settings, r.IsRaw != 0, noColour);
            pimage::CDistortionCorrection distortion;
            CDIBRef out = distortion.Apply(image, &p);
            if (out.IsEmpty())
                return CDIBRef();
            MarkColourShift(out, p);
            image = out;
            // Just a lens step run at interpolation 2 is kept, so a coarser picture is not reused
            // by a later call that wants the better one.
            if (q1 == 2 && r.Mode == 3)
                m_stageCache[1] = image;
        }
    }
    // Straighten is the other branch, not a second step: GetKeystoneBounds has already turned the
    // corners by that angle, and turning again would double it.
    if (keystone) {
        pimage::CPerspectiveCorrectionParams p;
        withProgress(p, wWarp);
        pimage::POINT corners[4];
        const pimage::SIZE size{image->GetWidth(), image->GetHeight()};
        p.outputSize = GetKeystoneBounds(size, settings, corners);
        p.corners.assign(corners, corners + 4);
        p.frameRect = pimage::RECT{0, 0, size.cx, size.cy};
        p.skipShapeCheck = 1;
        p.interpolation = q3;
        p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
        pimage::CPerspectiveCorrection warp;
        image = applyKeepingMarks(warp, image, p);
        if (image.IsEmpty())
            return CDIBRef();
    } else if (straighten) {
        pimage::CFreeAngleRotateParams p;
        withProgress(p, wWarp);
        const double a = settings.m_pRotation->StraightenAngle;
        // Brings a negative angle into the positive range: -5 becomes 355.
        p.angle = a < 0 ? a + 360 : a;
        p.interpolation = q2;
        p.backgroundColor = pimage::COLORREF(r.BackgroundColor);
        pimage::CFreeAngleRotate rotate;
        image = applyKeepingMarks(rotate, image, p);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // Clone and heal strokes are the repair stage's: not built here yet.
    if (cropWanted) {
        // The crop is a fraction of the picture as it stands now, so the frame a keystone or
        // straighten has produced is what it refers to.
        pimage::CCropParams p;
        p.cropRect = CropRectFor(*settings.m_pCrop, image->GetWidth(), image->GetHeight());
        pimage::CCrop crop;
        image = applyKeepingMarks(crop, image, p);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // If no step ran, the result is still the source; a caller who did not allow that gets a copy,
    // which it can change without touching the source.
    if (image.Get() == source.Get() && !allowSameImage)
        image = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    return image;
}

} // namespace develop

namespace develop {

// Takes the masks through the same geometry as the picture, so that they still lie over it.
// MaskState is read but not updated, so a second call in the same state would bend the masks
// again; the caller has to keep track.
void ApplyGeometryToMaskImages(const RawDevelopInput& request, pimage::CAdjustmentMaskSet* set,
                               const CDevelopParams& settings, bool rawInput)
{
    if (!set->IsActive()) {
        for (auto& item : set->Items)
            item.Mask.Reset();
        return;
    }
    bool ignoreOrientation = false;
    if (rawInput) {
        // States other than these leave the masks as they are. In state 1 the raw file's
        // orientation is left out and the user's own turn still applies.
        if (set->MaskState != 0 && set->MaskState != 1)
            return;
        ignoreOrientation = set->MaskState == 1;
    } else if (set->MaskState != 0) {
        return;
    }
    for (auto& item : set->Items) {
        // A mask that is not in use is released instead of transformed, so an empty mask
        // afterwards means the item has none to apply.
        if (!item.Active || !item.Enabled || item.Mask.IsEmpty()) {
            item.Mask.Reset();
            continue;
        }
        // A new processor for each mask keeps stage caches from carrying one mask's picture over
        // to the next.
        CDevelopProcessor processor;
        processor.SetRenderRequest(request);
        // Vignette and colour shifts are switched off because a mask holds weights, not light. If
        // the geometry fails, the mask becomes empty, like that of an unused item.
        item.Mask = processor.ApplyGeometry(item.Mask, settings, false, true, true, ignoreOrientation, 0,
                                            CloneHealCacheHolder(), true);
    }
}

} // namespace develop
