/*
 * Turns pointer drags on a layer's frame into a new crop or a new placement, shown live and then
 * committed. BeginDrag records the starting crop in picture pixels; Drag and EndDrag both run
 * step, which works out the frame afresh from the one at the start of the drag. Handle drags leave
 * through CropRectFromFrame, the others through TransformFromFrame. The geometry is done on a flat
 * frame, with rotation and mirroring undone, because only there do the frame's sides match the
 * crop's.
 */
#include "canvas/CMoCropTool.h"

#include "canvas/CMoLayerView.h"
#include "model/properties/CImageProperty.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMoCropToolPi = 3.14159265358979323846;
constexpr int kMoCropToolShift = int(Qt::ShiftModifier);
constexpr int kMoCropToolControl = int(Qt::ControlModifier);

// The canvas y axis points down, so a positive angle turns clockwise on screen: by 90 degrees, a
// point 10 to the right of c ends 10 below it.
QPointF turned(QPointF p, QPointF c, double degrees)
{
    const double r = degrees * kMoCropToolPi / 180.0, cs = std::cos(r), sn = std::sin(r);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return QPointF(c.x() + dx * cs - dy * sn, c.y() + dx * sn + dy * cs);
}

QPointF centreOf(const pimage::CQuad& q)
{
    return QPointF((q.corner[0].x + q.corner[2].x) / 2.0, (q.corner[0].y + q.corner[2].y) / 2.0);
}

// Whole degrees decide, without sign or full turns: -100 counts as 100 and 450 as 90, both
// mirrored, while 89.9 is cut to 89 and is not.
bool mirrored(float degrees)
{
    const int a = std::abs(int(std::trunc(degrees)) % 360);
    return a >= 90 && a <= 270;
}

bool leftSide(int k)
{
    return k == MoveHit::TopLeft || k == MoveHit::BottomLeft || k == MoveHit::Left;
}
bool rightSide(int k)
{
    return k == MoveHit::TopRight || k == MoveHit::BottomRight || k == MoveHit::Right;
}
bool topSide(int k)
{
    return k == MoveHit::TopLeft || k == MoveHit::TopRight || k == MoveHit::Top;
}
bool bottomSide(int k)
{
    return k == MoveHit::BottomLeft || k == MoveHit::BottomRight || k == MoveHit::Bottom;
}

} // namespace

CMoCropTool::CMoCropTool() : CMoMoveTool(1) {}

// Crop fractions become picture pixels: a cropLeft of 0.25 on a picture 1920 wide gives 480.
void CMoCropTool::refreshCrop()
{
    const auto p = CurrentProperty();
    if (!p)
        return;
    const float w = float(pictureRect_.width()), h = float(pictureRect_.height());
    const ImageTransform& t = p->transform;
    cropAtStart_ = gfx::RectF{w * t.cropLeft, h * t.cropTop, w * t.cropRight, h * t.cropBottom};
}

void CMoCropTool::Prepare()
{
    CMoMoveTool::Prepare();
    refreshCrop();
}

void CMoCropTool::DrawTool(QPainter& painter)
{
    FrameStyle style;
    style.edge = style.handle = QColor(97, 222, 208);
    style.activeWidth = 1;
    style.squares = true;
    DrawFrame(painter, style);
    shownGuides_.clear();
    if (frameDrag_)
        DrawGuides(painter, outline_);
}

// A mirrored picture shows its left side on the right, so the handle the user grabs edits the
// opposite side of the flat frame. A sign comes back as -1 for a mirrored axis; hits outside 0 to
// 7 pass unchanged.
int CMoCropTool::flatHandle(int hit, int* signX, int* signY) const
{
    *signX = *signY = 1;
    const auto p = CurrentProperty();
    if (!p || hit < 0 || hit > 7)
        return hit;
    int k = hit;
    if (mirrored(p->transform.yRotate)) {
        static const int h[8] = {1, 0, 3, 2, 4, 7, 6, 5};
        k = h[k];
        *signX = -1;
    }
    if (mirrored(p->transform.xRotate)) {
        // Applied to the result of the first table: with both mirrors, handle 0 becomes 1 and then
        // 2, the opposite corner.
        static const int v[8] = {3, 2, 1, 0, 6, 5, 4, 7};
        k = v[k];
        *signY = -1;
    }
    return k;
}

QRectF CMoCropTool::unturned(const pimage::CQuad& q, QPointF c) const
{
    const QPointF a = angle_ != 0 ? turned(QPointF(q.corner[0].x, q.corner[0].y), c, angle_)
                                  : QPointF(q.corner[0].x, q.corner[0].y);
    const QPointF b = angle_ != 0 ? turned(QPointF(q.corner[2].x, q.corner[2].y), c, angle_)
                                  : QPointF(q.corner[2].x, q.corner[2].y);
    return QRectF(a, b).normalized();
}

QPoint CMoCropTool::ConstrainCropDelta(double aspect, QPoint delta, bool keep, bool snap) const
{
    int sx = 1, sy = 1;
    const int k = flatHandle(hitKind_, &sx, &sy);
    const double r = double(angle_) * kMoCropToolPi / 180.0, cs = std::cos(r), sn = std::sin(r);
    // Into the frame's own axes, unmirrored.
    const double dx = delta.x() * sx, dy = delta.y() * sy;
    double u = dx * cs - dy * sn;
    double v = dx * sn + dy * cs;
    const QRectF frame = unturned(flatAtStart_, pivotAtStart_);
    // One axis leads and the other follows from the aspect. At aspect 2 with u leading, 10 across
    // gives 5 down for corners 0 and 2 and 5 up for 1 and 3, when both start signs are 1.
    if (keep && k >= 0 && k < 4) {
        const bool byHeight = snap ? std::abs(delta.x()) < std::abs(delta.y()) : frame.width() < frame.height();
        const double s = double(signXAtStart_ * signYAtStart_) * (k == 0 || k == 2 ? 1 : -1);
        if (byHeight)
            u = aspect * v * s;
        else
            v = aspect > 0 ? u / aspect * s : 0;
    }
    if (k >= 0 && k < MoveHit::Inside) {
        const auto p = CurrentProperty();
        const double shownW = p ? pictureRect_.width() * p->transform.xScale * p->internalScaleX : 0;
        const double shownH = p ? pictureRect_.height() * p->transform.yScale * p->internalScaleY : 0;
        // The pivot is taken as the centre of the whole uncropped picture. With 400 shown pixels,
        // the pivot at 200 and the left edge at 50, the left side has 200 - 150 = 50 left to grow.
        const QPointF c = pivotAtStart_;
        // Growing stops at the picture's edge; shrinking keeps one pixel.
        const double roomL = std::max(0.0, shownW / 2 - (c.x() - frame.left()));
        const double roomR = std::max(0.0, shownW / 2 - (frame.right() - c.x()));
        const double roomT = std::max(0.0, shownH / 2 - (c.y() - frame.top()));
        const double roomB = std::max(0.0, shownH / 2 - (frame.bottom() - c.y()));
        const double shrinkX = std::max(0.0, frame.width() - 1), shrinkY = std::max(0.0, frame.height() - 1);
        if (leftSide(k))
            u = std::clamp(u, -roomL, shrinkX);
        else if (rightSide(k))
            u = std::clamp(u, -shrinkX, roomR);
        else
            u = 0;
        if (topSide(k))
            v = std::clamp(v, -roomT, shrinkY);
        else if (bottomSide(k))
            v = std::clamp(v, -shrinkY, roomB);
        else
            v = 0;
    }
    // The reverse turn and the signs bring the limited delta back to the canvas axes, the form in
    // which it was passed in.
    const double bx = u * cs + v * sn, by = -u * sn + v * cs;
    return QPoint(int(std::trunc(bx * sx)), int(std::trunc(by * sy)));
}

void CMoCropTool::ApplyDelta(pimage::CQuad& outline, QPoint delta, QPoint pointer)
{
    if (nudging_ || hitKind_ > 7)
        return CMoMoveTool::ApplyDelta(outline, delta, pointer);
    int sx = 1, sy = 1;
    const int seen = hitKind_;
    // The base method works on the flat handle, so hitKind_ holds that one during the call. It
    // must be put back afterwards: later calls map it again, and a mapped value would be flipped
    // twice.
    hitKind_ = flatHandle(seen, &sx, &sy);
    CMoMoveTool::ApplyDelta(outline, QPoint(delta.x() * sx, delta.y() * sy), pointer);
    hitKind_ = seen;
}

// Each side moves by the change in its distance from the pivot, divided by the scale. At scale
// 0.5, a left edge that goes from 100 to 80 before the pivot adds 40 picture pixels to crop.left.
// An axis with scale 0 keeps its starting crop.
gfx::RectF CMoCropTool::CropRectFromFrame(const pimage::CQuad& flat) const
{
    const auto p = CurrentProperty();
    gfx::RectF crop = cropAtStart_;
    if (!p)
        return crop;
    const double sx = double(p->transform.xScale) * p->internalScaleX;
    const double sy = double(p->transform.yScale) * p->internalScaleY;
    const QRectF before = unturned(flatAtStart_, pivotAtStart_), after = unturned(flat, pivot_);
    const QPointF c0 = pivotAtStart_, c1 = pivot_;
    if (sx != 0) {
        crop.left = float(crop.left + ((c0.x() - before.left()) - (c1.x() - after.left())) / sx);
        crop.right = float(crop.right - ((before.right() - c0.x()) - (after.right() - c1.x())) / sx);
    }
    if (sy != 0) {
        crop.top = float(crop.top + ((c0.y() - before.top()) - (c1.y() - after.top())) / sy);
        crop.bottom = float(crop.bottom - ((before.bottom() - c0.y()) - (after.bottom() - c1.y())) / sy);
    }
    // At least one picture pixel stays visible on each axis, inside the
    // picture.
    const float w = float(pictureRect_.width()), h = float(pictureRect_.height());
    const auto keep = [](float& lo, float& hi, float size) {
        if (size < 1)
            return;
        // The low side goes first because the high side is limited by it: on 100 pixels, 120 and
        // 130 become 99 and 100.
        lo = std::clamp(lo, 0.0f, size - 1);
        hi = std::clamp(hi, lo + 1, size);
    };
    keep(crop.left, crop.right, w);
    keep(crop.top, crop.bottom, h);
    return crop;
}

LayerTransformValues CMoCropTool::TransformFromFrame() const
{
    if (!CurrentProperty())
        return LayerTransformValues();
    LayerTransformValues v = startGeometry_;
    v.zRotate = angle_;
    v.xOffset = startGeometry_.xOffset + float(pivot_.x() - pivotAtRefresh_.x());
    // Canvas y grows downward and yOffset upward: a pivot moved 10 right and 5 down adds 10 to
    // xOffset and takes 5 from yOffset.
    v.yOffset = startGeometry_.yOffset - float(pivot_.y() - pivotAtRefresh_.y());
    return v;
}

int CMoCropTool::BeginDrag(int flags, QPoint point)
{
    const bool idle = !frameDrag_ && !rotateDrag_;
    const int r = CMoMoveTool::BeginDrag(flags, point);
    // Only a press that starts a drag takes the snapshot; a second press during one must not
    // replace the crop that the deltas are measured from.
    if (idle && (frameDrag_ || rotateDrag_)) {
        refreshCrop();
        previewed_ = false;
    }
    if (!r || nudging_)
        return r;
    const int hit = hitKind_;
    return hit == MoveHit::Inside || hit == MoveHit::Nothing ? 0 : 1;
}

bool CMoCropTool::step(int flags, QPoint point)
{
    const QPointF at = ToCanvas(point);
    QPoint d = WholeDelta(at - startPoint_);
    // Back at the start after a live change: the model goes back too.
    if (d.isNull() && !rotateDrag_ && !previewed_)
        return false;
    if (rotateDrag_) {
        TrackAngle(angle_, QPoint(int(at.x()), int(at.y())), QPoint(int(pivot_.x()), int(pivot_.y())));
        // Shift steps the angle by 45 degrees, cut toward zero: 100 gives 90 and -100 gives -90.
        if (flags & kMoCropToolShift)
            angle_ = float(std::trunc(angle_ / 45.0f) * 45.0f);
    }
    const double w = flatAtStart_.Width(), h = flatAtStart_.Height();
    const double aspect = w > 0 && h > 0 ? w / h : 1.0;
    bool keep = false;
    if (!rotateDrag_) {
        if ((flags & kMoCropToolShift) && hitKind_ != MoveHit::Inside) {
            d = ConstrainCropDelta(aspect, d, false, false);
        } else {
            const bool sameRatio =
                d.x() != 0 && d.y() != 0 && std::fabs(aspect - double(d.x()) / double(d.y())) <= 0.0005;
            keep = true;
            d = ConstrainCropDelta(aspect, d, !sameRatio, false);
        }
    }
    // The frame is rebuilt from the start frame with the full delta on each move, so rounding does
    // not add up over a drag.
    pimage::CQuad flat = flatAtStart_;
    ApplyDelta(flat, d, point);
    pimage::CQuad placed = TiltOutline(flat);
    const LayerManagerPtr m = Manager();
    float ox = 0, oy = 0;
    if (!(flags & kMoCropToolControl) && !rotateDrag_ && !nudging_ && m && m->GetLayer(selection_)
        && Aligner().FindSnap(GetAlignPoints(placed), &ox, &oy, AlignKey())) {
        QPoint vu = SnapToCanvas(ox, oy);
        if (hitKind_ < MoveHit::Inside && keep)
            vu = ConstrainCropDelta(aspect, vu, true, true);
        const bool small = std::abs(vu.x()) <= 1 && std::abs(vu.y()) <= 1;
        if (!vu.isNull() && (hitKind_ >= MoveHit::Inside || !small)) {
            d += vu;
            // The snap can push the sum past the picture's edge, so it is limited once more.
            if (hitKind_ < MoveHit::Inside)
                d = ConstrainCropDelta(aspect, d, false, false);
            flat = flatAtStart_;
            ApplyDelta(flat, d, point);
            placed = TiltOutline(flat);
        }
    }
    outline_ = placed;
    flatOutline_ = flat;
    if (!rotateDrag_)
        pivot_ = cropsHandle() ? pivotAtRefresh_ : pivotAtRefresh_ + centreOf(flat) - centreOf(flatAtStart_);
    return true;
}

int CMoCropTool::Drag(int flags, QPoint point)
{
    if (frameDrag_ + rotateDrag_ != 1)
        return 1;
    const LayerManagerPtr m = Manager();
    if (!HasSelection() || !m)
        return 0;
    if (!step(flags, point))
        return 1;
    // A press beside the frame edits nothing, so it leaves no preview copy
    // behind that no commit would clear.
    if (pendingSelection_ != selection_)
        return 1;
    // Tells step to run even when the pointer is back at the start, so that the model does not
    // keep the last preview.
    previewed_ = true;
    if (cropsHandle())
        m->PreviewLayerCrop(selection_, CropRectFromFrame(flatOutline_), pictureRect_.size(), Playhead(), this);
    else
        m->PreviewLayerTransform(selection_, TransformFromFrame(), Playhead(), this);
    if (view_)
        view_->Invalidate();
    return 1;
}

int CMoCropTool::EndDrag(int flags, QPoint point)
{
    if (frameDrag_ + rotateDrag_ != 1)
        return 1;
    if (!HasSelection())
        return 0;
    currentPoint_ = ToCanvas(point);
    const LayerManagerPtr m = Manager();
    // Nothing moved: nothing to commit.
    if (m && step(flags, point) && pendingSelection_ == selection_) {
        // The release point went through step once more, so the commit uses it and not the last
        // move. A drag that came back to its start after a preview is committed too.
        if (cropsHandle())
            m->CommitLayerCrop(selection_, CropRectFromFrame(flatOutline_), pictureRect_.size(), Playhead());
        else
            m->CommitLayerTransform(selection_, TransformFromFrame(), Playhead());
        pendingSelection_ = kNoLayerKey;
        StoreLayerPoints(outline_);
    }
    frameDrag_ = rotateDrag_ = 0;
    previewed_ = false;
    if (view_)
        view_->Invalidate();
    return 1;
}
