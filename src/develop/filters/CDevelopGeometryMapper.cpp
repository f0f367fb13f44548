/*
 * Works out the picture's size before and after the geometry stages, then pushes single points
 * through those stages using the same sizes. The constructor takes a private copy of the settings
 * and changes its crop; ComputeSizes fills the public size members from that copy. MapPoint and
 * MapCircle read those members, so ComputeSizes has to run before them. A lens model is made when
 * a point first needs one and is kept for later points, which is why mapping is not const.
 */
#include "develop/filters/CDevelopGeometryMapper.h"

#include "develop/CDevelopProcessor.h"
#include "develop/CLensDatabaseBinding.h"
#include "develop/stages/GeometryStage.h"

#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/RightAngleTransforms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace develop {

namespace {

// Cuts toward zero, so -2.7 gives -2. The clamp comes before the cast because converting a double
// outside the int range is undefined: 1e12 becomes 2147483647, while NaN and infinities become 0.
int developGeometryMapperTruncated(double v)
{
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)) : 0;
}

// A crop edge that is not a number counts as the picture's own edge.
double edge(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

} // namespace

CDevelopGeometryMapper::CDevelopGeometryMapper(const CDevelopParams* settings, pimage::SIZE source,
                                               int extraRotation, bool mirror, bool cropOff,
                                               const DevelopCropSettings* cropOverride)
    : m_sizeSource(source),
      m_pParams(settings ? std::make_unique<CDevelopParams>(*settings) : std::make_unique<CDevelopParams>()),
      m_nExtraRotation(extraRotation), m_bMirror(mirror ? 1 : 0)
{
    DevelopCropSettings& crop = *m_pParams->m_pCrop;
    if (cropOff)
        crop.Active = 0;
    // This comes after cropOff and so has the last word: with both given, the override's own
    // switch decides whether the crop is on.
    if (cropOverride) {
        crop.Active = cropOverride->Active;
        crop.Left = cropOverride->Left;
        crop.Top = cropOverride->Top;
        crop.Right = cropOverride->Right;
        crop.Bottom = cropOverride->Bottom;
    }
    m_lensFactory = [](const AutoLensCorrectionParams& params) {
        // The forward map: where a source position lands on the corrected picture.
        return std::shared_ptr<pimage::CLensFunModWrapper>(
            CLensDatabaseBinding::GetInstance()->CreateModifier(params, true));
    };
}

// The sum is not reduced to one full turn: 270 from the settings and 90 extra give 360, which
// MapPoint still sends through the rotation because it is not 0.
int CDevelopGeometryMapper::quarterTurn() const
{
    return TurnAngle(*m_pParams) + m_nExtraRotation;
}

// Chains the stages: the size leaving one is the size entering the next, and an inactive stage
// passes its size on unchanged. Lens correction has no size of its own because it keeps the
// rotated size.
void CDevelopGeometryMapper::ComputeSizes()
{
    const CDevelopParams& p = *m_pParams;
    m_sizeRotateIn = m_sizeSource;
    const QSize turned = pimage::GetRotatedSize90(QSize(m_sizeSource.cx, m_sizeSource.cy), quarterTurn());
    m_sizeRotated = {turned.width(), turned.height()};
    m_sizePerspectiveIn = m_sizePerspectiveOut = m_sizeRotated;
    if (IsPerspectiveActive(p)) {
        pimage::POINT quad[4];
        m_sizePerspectiveOut = GetKeystoneBounds(m_sizePerspectiveIn, p, quad);
    }
    m_sizeStraightenIn = m_sizeStraightened = m_sizePerspectiveOut;
    // Perspective and straighten exclude each other, with perspective first. MapPoint makes the
    // same choice with its else branch; if the two differed, points would be placed for a size
    // that was not computed.
    if (IsStraightenActive(p) && !IsPerspectiveActive(p))
        m_sizeStraightened = pimage::GetRotatedBoundingSize(m_sizeStraightenIn, p.m_pRotation->StraightenAngle);
    m_sizeCropIn = m_sizeCropped = m_sizeStraightened;
    if (IsCropActive(p)) {
        const DevelopCropSettings& c = *p.m_pCrop;
        const double W = m_sizeCropIn.cx, H = m_sizeCropIn.cy;
        // The width between the edges is rounded, not the edges themselves. On 4000 pixels, edges
        // 0.1 and 0.9 give 0.8 * 4000 + 0.5, cut to 3200. Reversed edges give a size of zero or
        // less, which MapCircle tests for before dividing.
        m_sizeCropped = {developGeometryMapperTruncated((edge(c.Right, 1) - edge(c.Left, 0)) * W + 0.5),
                         developGeometryMapperTruncated((edge(c.Bottom, 1) - edge(c.Top, 0)) * H + 0.5)};
    }
    m_sizeOutput = m_sizeCropped;
}

// Keeps the held model while it matches the correction record and the size; otherwise asks the
// factory for a new one and prepares it. This also replaces a model given through SetLensModel
// when that one does not match. Without a factory, or when it returns null, no model is held.
void CDevelopGeometryMapper::useLensModelFor(int width, int height)
{
    AutoLensCorrectionParams params = m_pParams->m_pLensDistortion->AutoLensCorrection;
    if (m_spLensModel) {
        const LensCorrectionRecord record = MakeLensCorrectionRecord(params, true);
        if (m_spLensModel->Matches(&record, height, width))
            return;
    }
    SetLensModel(m_lensFactory ? m_lensFactory(params) : nullptr);
    if (m_spLensModel)
        m_spLensModel->Prepare(height, width);
}

// The steps must keep the order in which ComputeSizes chained the sizes, since each step reads its
// point in the pixel grid the previous one produced.
void CDevelopGeometryMapper::MapPoint(const pimage::POINT& in, pimage::POINT* out)
{
    const CDevelopParams& p = *m_pParams;
    pimage::POINT pt = in;
    // Pixel positions run from 0 to width - 1, hence the - 1: on a width of 100, column 0 goes to
    // 99.
    if (m_bMirror)
        pt.x = m_sizeSource.cx - pt.x - 1;
    if (const int angle = quarterTurn()) {
        QPoint q(pt.x, pt.y);
        pimage::RotatePoints90(QSize(m_sizeRotateIn.cx, m_sizeRotateIn.cy), angle, &q, 1);
        pt = {q.x(), q.y()};
    }
    if (IsLensCorrectionActive(p)) {
        const DevelopLensDistortionSettings& ld = *p.m_pLensDistortion;
        const int W = m_sizeRotated.cx, H = m_sizeRotated.cy;
        const int scale = DistortionScalePercent(ld, W, H);
        if (ld.bIsAutoCorrectionEnabled)
            useLensModelFor(W, H);
        const int m = ld.nCorrection;
        // The signed correction is handed over as a magnitude and a direction flag, so -30 becomes
        // 30 with flag 1.
        pimage::MapPointsByDistortion(m_sizeRotated, m < 0 ? -m : m, m < 0 ? 1 : 0, scale, &pt, 1,
                                      ld.bIsAutoCorrectionEnabled ? m_spLensModel : nullptr);
    }
    if (IsPerspectiveActive(p)) {
        pimage::POINT quad[4];
        GetKeystoneBounds(m_sizePerspectiveIn, p, quad);
        pimage::MapPointsByPerspective(m_sizePerspectiveIn, quad, &pt, 1);
    } else if (IsStraightenActive(p)) {
        RotateStraightenPoints(m_sizeStraightenIn, m_sizeStraightened, p.m_pRotation->StraightenAngle, &pt, 1);
    }
    if (IsCropActive(p)) {
        const DevelopCropSettings& c = *p.m_pCrop;
        // The crop's offset is rounded to whole pixels: 4000 * 0.1 + 0.5 is cut to 400, so x 1000
        // becomes 600. A point left of or above the crop comes out negative and stays so.
        pt.x -= developGeometryMapperTruncated(m_sizeCropIn.cx * edge(c.Left, 0) + 0.5);
        pt.y -= developGeometryMapperTruncated(m_sizeCropIn.cy * edge(c.Top, 0) + 0.5);
    }
    *out = pt;
}

void CDevelopGeometryMapper::RotateStraightenPoints(pimage::SIZE in, pimage::SIZE out, double angle,
                                                    pimage::POINT* points, int count)
{
    if (!points || !std::isfinite(angle))
        return;
    // The rotation filter's own point map, so that a point lands on the
    // pixel the straighten stage moves it to (whole-pixel centres would put
    // it up to two pixels off); an output of another size keeps the centre.
    pimage::MapPointsByRotation(in, angle, points, count);
    const pimage::SIZE turned = pimage::GetRotatedBoundingSize(in, angle);
    // Zero when out is the bounding size itself, as it is for MapPoint after ComputeSizes;
    // otherwise half the difference shifts the points, 5 pixels for 1010 against 1000.
    const int dx = (out.cx - turned.cx) / 2, dy = (out.cy - turned.cy) / 2;
    for (int i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
}

// Sends just the centre through the stages and builds a square around it. A 3000 x 4000 source has
// a diagonal of 5000, so q 0.01 gives a radius of 50 pixels. Either result pointer may be null.
void CDevelopGeometryMapper::MapCircle(double fx, double fy, double q, pimage::SIZE target, double relative[4],
                                       pimage::RECT* pixels)
{
    const double Ws = m_sizeSource.cx, Hs = m_sizeSource.cy;
    pimage::POINT centre{developGeometryMapperTruncated(Ws * fx), developGeometryMapperTruncated(Hs * fy)};
    MapPoint(centre, &centre);
    const int r = developGeometryMapperTruncated(std::sqrt(Ws * Ws + Hs * Hs) * q);
    // Damaged settings can put the centre at the ends of the int range.
    const auto edge = [](int a, long long b) {
        return int(std::clamp<long long>(a + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    pimage::RECT rect{edge(centre.x, -r), edge(centre.y, -r), edge(centre.x, r), edge(centre.y, r)};
    const double Wo = m_sizeOutput.cx, Ho = m_sizeOutput.cy;
    double rel[4] = {0, 0, 0, 0};
    // An empty output leaves the shares at 0, which avoids the division and gives an empty
    // rectangle for a target of another size.
    if (Wo > 0 && Ho > 0) {
        rel[0] = rect.left / Wo;
        rel[1] = rect.right / Wo;
        rel[2] = rect.top / Ho;
        rel[3] = rect.bottom / Ho;
    }
    // With equal sizes the whole-pixel rectangle is kept, as going through the shares could lose a
    // pixel to the cut. The shares are ordered left, right, top, bottom but RECT is left, top,
    // right, bottom, hence the indices 0, 2, 1, 3.
    if (!(target == m_sizeOutput))
        rect = {developGeometryMapperTruncated(target.cx * rel[0]), developGeometryMapperTruncated(target.cy * rel[2]), developGeometryMapperTruncated(target.cx * rel[1]),
                developGeometryMapperTruncated(target.cy * rel[3])};
    if (relative)
        for (int i = 0; i < 4; ++i)
            relative[i] = rel[i];
    if (pixels)
        *pixels = rect;
}

} // namespace develop
