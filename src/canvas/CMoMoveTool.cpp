/*
 * Moves, scales and turns the selected layer on the canvas by mouse, wheel or Ctrl with the arrow
 * keys. Prepare reads the layer's placement into canvas-space quads (as seen, and flat without the
 * x and y tilt) plus a pivot and an angle, so it has to run before a drag starts. BeginDrag saves
 * that state, then DragStep applies the total delta to the saved flat quad, tilts and snaps the
 * result, and turns it back into offset, scale and angle. Drag sends those values to the layer
 * manager as a preview, EndDrag commits them. The handle being dragged is the one OnSetCursor last
 * stored in hitKind_.
 */
#include "canvas/CMoMoveTool.h"

#include "canvas/CMoLayerView.h"
#include "composition/CMoImageLayer.h"
#include "model/properties/CImageProperty.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMoMoveToolPi = 3.14159265358979323846;
// The view hands over buttons and keyboard modifiers in one int, so the modifiers are tested as
// bit masks.
constexpr int kMoMoveToolShift = int(Qt::ShiftModifier);
constexpr int kMoMoveToolControl = int(Qt::ControlModifier);

// A point turned about a centre the way the screen turns clockwise for a
// positive angle (y points down).
QPointF turnAbout(QPointF p, QPointF c, double degrees)
{
    // With y pointing down, (1, 0) turned by 90 about the origin lands on (0, 1), which is below
    // it on the screen. The layer's own angle counts the other way, so callers negate it to turn
    // with the layer.
    const double r = degrees * kMoMoveToolPi / 180.0, cs = std::cos(r), sn = std::sin(r);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return QPointF(c.x() + dx * cs - dy * sn, c.y() + dx * sn + dy * cs);
}

pimage::CQuadPoint toQuadPoint(QPointF p)
{
    return {float(p.x()), float(p.y())};
}

QPointF toPointF(const pimage::CQuadPoint& p)
{
    return QPointF(p.x, p.y);
}

double edgeLength(const pimage::CQuadPoint& a, const pimage::CQuadPoint& b)
{
    return std::hypot(double(b.x - a.x), double(b.y - a.y));
}

// Length ratio of two edges; 1 when the old edge has no length.
double lengthRatio(double now, double before)
{
    return before > 0 ? now / before : 1.0;
}

// Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
// The rest of the tool depends on this order: edge 0-1 is the width, edge 0-3 the height, and the
// midpoint of 0 and 2 the centre.
pimage::CQuad quadOf(const QRectF& r)
{
    pimage::CQuad q;
    q.corner[0] = {float(r.left()), float(r.top())};
    q.corner[1] = {float(r.right()), float(r.top())};
    q.corner[2] = {float(r.right()), float(r.bottom())};
    q.corner[3] = {float(r.left()), float(r.bottom())};
    return q;
}

// Picture points (y down) through a placement into the bottom-up frame,
// then back to y down.
pimage::CQuad placeQuad(const pimage::CQuad& base, const gfx::Matrix4x4F& m, float pictureHeight)
{
    // Both flips use the picture height, so an identity matrix gives back the same quad: y = 0
    // becomes pictureHeight, then 0 again.
    pimage::CQuad q;
    for (int i = 0; i < 4; ++i) {
        const gfx::PointF p = gfx::TransformPoint4x4(m, gfx::PointF{base.corner[i].x, pictureHeight - base.corner[i].y});
        q.corner[i] = {p.x, pictureHeight - p.y};
    }
    return q;
}

gfx::Matrix4x4F translation(float x, float y)
{
    // Starts from a default matrix, which must be the identity. The offset sits in the fourth row,
    // so points multiply from the left and in a product the left matrix acts first.
    gfx::Matrix4x4F m;
    m._41 = x;
    m._42 = y;
    return m;
}

// Wraps into (-360, 360) the way the stored angles are compared.
double wrapTurn(double degrees)
{
    // The sign is kept: 450 gives 90 and -450 gives -90, so callers that need 0 to 360 add 360 to
    // a negative result.
    return degrees - 360.0 * std::trunc(degrees / 360.0);
}

const QCursor& rotateCursor()
{
    // Drawn once, on the first call, and reused. QPixmap needs a running GUI application, so this
    // must not be called during static initialisation.
    static const QCursor cursor = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The wide white stroke goes first and the thin black one over it, which leaves a white
        // rim that keeps the cursor visible on dark pictures.
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and
            // sweeps 280, leaving a gap for the arrow head.
            p.drawArc(QRectF(7, 7, 18, 18), 30 * 16, 280 * 16);
            QPainterPath head;
            head.moveTo(24, 4);
            head.lineTo(25, 12);
            head.lineTo(17, 11);
            p.drawPath(head);
        }
        return QCursor(pm, 16, 16);
    }();
    return cursor;
}

} // namespace

// The copy is the baseline of a drag: GeometryFromOutline replaces angle, offsets and scales in
// it, while the crop and the x and y rotation pass through unchanged.
LayerTransformValues CopyLayerGeometry(const CImageProperty& property)
{
    const ImageTransform& t = property.transform;
    LayerTransformValues v;
    v.xRotate = t.xRotate;
    v.yRotate = t.yRotate;
    v.zRotate = t.zRotate;
    v.xOffset = t.xOffset;
    v.yOffset = t.yOffset;
    v.xScale = t.xScale;
    v.yScale = t.yScale;
    v.cropLeft = t.cropLeft;
    v.cropTop = t.cropTop;
    v.cropRight = t.cropRight;
    v.cropBottom = t.cropBottom;
    return v;
}

CMoMoveTool::CMoMoveTool(int kind) : CMoLayerViewTool(kind) {}

CMoMoveTool::~CMoMoveTool() = default;

void CMoMoveTool::SetView(CMoLayerView* view)
{
    // A null view is ignored and the former one stays in use.
    if (view)
        view_ = view;
}

// Null without a view or a renderer, so callers test the result before using it.
LayerManagerPtr CMoMoveTool::Manager() const
{
    const auto renderer = view_ ? view_->GetRenderer() : nullptr;
    return renderer ? renderer->GetLayerManager() : nullptr;
}

double CMoMoveTool::Playhead() const
{
    return view_ ? view_->FrameTime() : 0.0;
}

QSize CMoMoveTool::ProjectSize() const
{
    return view_ ? view_->ProjectSize() : QSize(1920, 1080);
}

bool CMoMoveTool::HasSelection() const
{
    return LayerKeyTrack(selection_) >= 0 && LayerKeyLayer(selection_) >= 0;
}

// Looked up anew on each call, so it follows the playhead and the selection. The result can be
// null even with a valid selection, and callers check for that.
std::shared_ptr<CImageProperty> CMoMoveTool::CurrentProperty() const
{
    const LayerManagerPtr m = Manager();
    return m && HasSelection() ? m->GetLayerImagePropertyAt(selection_, Playhead()) : nullptr;
}

QPointF CMoMoveTool::ToCanvas(QPoint view) const
{
    return view_ ? view_->ViewToCanvas(view) : QPointF(view);
}

QPointF CMoMoveTool::ToView(const pimage::CQuadPoint& canvas) const
{
    return view_ ? view_->CanvasToView(toPointF(canvas)) : toPointF(canvas);
}

int CMoMoveTool::AlignKey() const
{
    const LayerManagerPtr m = Manager();
    const MoLayerPtr layer = m ? m->GetLayer(selection_) : nullptr;
    return layer ? layer->GetAlignId() : -1;
}

void CMoMoveTool::Prepare()
{
    const LayerManagerPtr m = Manager();
    const LayerKey s = m ? m->GetSelectedLayerIndex() : kNoLayerKey;
    // Captions and overlays are not edited with this tool. Dropping the selection also ends a
    // running drag, because Drag and EndDrag do nothing unless exactly one of the two drag flags
    // is set.
    if (!m || LayerKeyTrack(s) < 0 || LayerKeyLayer(s) < 0 || m->IsCaptionLayer(s) || m->IsOverlayLayer(s)) {
        selection_ = kNoLayerKey;
        frameDrag_ = rotateDrag_ = 0;
        return;
    }
    selection_ = s;
    const double t = Playhead();
    const std::shared_ptr<CImageProperty> p = m->GetLayerImagePropertyAt(s, t);
    if (!p)
        return;
    const QRect picture = m->GetLayerDIBRect(s);
    const float w = float(picture.width()), h = float(picture.height());
    const ImageTransform& g = p->transform;
    const QRectF r0(0, 0, w, h);
    QRectF r1 = r0;
    // The crop values are positions, not margins: with a width of 1000, cropLeft 0.1 and cropRight
    // 0.9 span 100 to 900. Both rectangles in the comparison below are built from two corner
    // points, so QRect's inclusive right and bottom edges cancel out.
    const QRect crop(QPoint(int(w * g.cropLeft), int(h * g.cropTop)), QPoint(int(w * g.cropRight), int(h * g.cropBottom)));
    // The frame covers what the compositor draws: the crop fractions count
    // from the picture's top as seen.
    if (crop != QRect(QPoint(0, 0), QPoint(int(w), int(h))))
        r1 = QRectF(QPointF(w * g.cropLeft, h * g.cropTop), QPointF(w * g.cropRight, h * g.cropBottom));
    // A crop less than a pixel wide or high leaves no frame to place. Leaving here keeps the
    // outlines, the pivot and the start geometry as they were.
    if (int(r1.right()) <= int(r1.left()) || int(r1.bottom()) <= int(r1.top()))
        return;
    pictureRect_ = picture;
    const QSize project = ProjectSize();
    // The matrices place the picture in a bottom-up frame of the project's height, while placeQuad
    // flips back with the picture's height; d makes up the difference. For a project height of
    // 1080 and a picture height of 200, d is 880: a placed y of 980 becomes 100, and 200 - 100 =
    // 100 equals 1080 - 980.
    const float d = float(project.height()) - h;

    gfx::Matrix4x4F full, flat;
    {
        // The layer and both of its matrices are read under one lock, so that they describe the
        // same state.
        std::lock_guard<std::recursive_mutex> lock(m->Lock());
        if (const MoLayerPtr layer = m->GetLayer(s)) {
            if (const auto* image = dynamic_cast<const CMoImageLayer*>(layer.get())) {
                full = image->GetTransform(project, t);
                flat = image->GetFlatTransform(project, t);
            } else {
                // Other layer types have a single matrix, so their flat and seen outlines
                // coincide.
                full = flat = layer->GetTransformState(project, t, 1.0f).matrix;
            }
        }
    }
    const gfx::Matrix4x4F unflip = translation(0, -d);
    const gfx::Matrix4x4F a = MultiplyMatrix4x4F(full, unflip), b = MultiplyMatrix4x4F(flat, unflip);
    baseOutline_ = quadOf(r1);
    wholeBase_ = quadOf(r0);
    outline_ = placeQuad(baseOutline_, a, h);
    flatOutline_ = placeQuad(baseOutline_, b, h);
    wholeOutline_ = placeQuad(wholeBase_, a, h);
    wholeFlat_ = placeQuad(wholeBase_, b, h);
    outlineAtStart_ = outline_;
    flatAtStart_ = flatOutline_;
    // The pivot is the centre of the whole picture, not of the cropped frame, so a cropped layer
    // still turns about its picture's centre. It comes from the flat quad because perspective
    // shifts the midpoint of a tilted one.
    pivot_ = pivotAtRefresh_ = pivotAtStart_ = (toPointF(wholeFlat_.corner[0]) + toPointF(wholeFlat_.corner[2])) / 2.0;
    angle_ = angleAtStart_ = g.zRotate;
    signX_ = signY_ = signXAtStart_ = signYAtStart_ = 1;
    startGeometry_ = CopyLayerGeometry(*p);
}

// --- Drawing and hit tests -------------------------------------------------

void CMoMoveTool::DrawTool(QPainter& painter)
{
    FrameStyle style;
    style.edge = QColor(142, 142, 142);
    style.handle = QColor(55, 113, 199);
    style.activeWidth = 2;
    style.squares = false;
    DrawFrame(painter, style);
    // The list describes the current paint only, so it is emptied even when no guides are drawn.
    // Guides appear while the frame is moved, resized or nudged, but not while it is turned.
    shownGuides_.clear();
    if ((buttonDown_ && !rotateDrag_) || nudging_)
        DrawGuides(painter, outline_);
}

void CMoMoveTool::DrawFrame(QPainter& painter, const FrameStyle& style)
{
    const LayerManagerPtr m = Manager();
    if (!view_ || !m || !HasSelection())
        return;
    const QColor handleLine(32, 43, 50);
    const bool active = m->IsLayerActiveAt(selection_, Playhead()) != 0;
    // A layer that is not active at the playhead gets a one-pixel dashed edge. Qt measures dash
    // patterns in pen widths, so here 5 on and 10 off are pixels.
    QPen edgePen(style.edge, active ? style.activeWidth : 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    edgePen.setMiterLimit(10);
    if (!active)
        edgePen.setDashPattern({5, 10});
    const QPen handlePen(handleLine, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto dot = [&](QPointF at, double radius) {
        painter.setPen(handlePen);
        painter.setBrush(style.handle);
        painter.drawEllipse(at, radius, radius);
    };
    const auto handle = [&](QPointF at) {
        if (!style.squares)
            return dot(at, 5);
        painter.setPen(handlePen);
        painter.setBrush(style.handle);
        painter.drawRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8)));
    };
    // The corners are converted to view pixels before drawing, which keeps line widths and handle
    // sizes the same at any zoom.
    QPointF v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = ToView(outline_.corner[i]);
    for (int i = 0; i < 4; ++i) {
        const QPointF a = v[i], b = v[(i + 1) % 4];
        painter.setPen(edgePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(a, b);
        handle(a);
        handle((a + b) / 2.0);
    }
    // The last edge ends at corner 0 and is painted over the handle drawn there first, so that
    // handle is drawn again.
    handle(v[0]);

    const QPointF c = view_->CanvasToView(pivot_);
    const double r = double(angle_) * kMoMoveToolPi / 180.0;
    // The knob sits 30 view pixels from the pivot. The minus sign accounts for y pointing down:
    // angle 0 puts it to the right and 90 straight above. HitTest repeats this formula, so the two
    // must change together.
    const QPointF knob = c + QPointF(30 * std::cos(r), -30 * std::sin(r));
    dot(c, 5);
    // The larger circle under the smaller one leaves a ring that tells the knob from the pivot
    // dot.
    dot(knob, 7);
    dot(knob, 5);
    QPen dashed(style.handle, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    painter.drawLine(c, knob);
    painter.restore();
}

void CMoMoveTool::DrawGuides(QPainter& painter, const pimage::CQuad& outline)
{
    if (!Aligner().FindGuides(GetAlignPoints(outline), shownGuides_, AlignKey()))
        return;
    painter.save();
    painter.setPen(QPen(QColor(55, 113, 199), 1));
    const int W = view_->width(), H = view_->height();
    // A guide spans the whole view, from the layer's own coordinate on one side to the target's on
    // the other.
    for (const AlignGuide& g : shownGuides_) {
        if (g.horizontal)
            painter.drawLine(QPointF(0, g.ownY), QPointF(W, g.targetY));
        else
            painter.drawLine(QPointF(g.ownX, 0), QPointF(g.targetX, H));
    }
    painter.restore();
}

int CMoMoveTool::HitTest(QPoint point) const
{
    if (!view_)
        return MoveHit::Nothing;
    const QPointF p(point);
    const QPointF c = view_->CanvasToView(pivot_);
    const double r = double(angle_) * kMoMoveToolPi / 180.0;
    const QPointF knob = c + QPointF(30 * std::cos(r), -30 * std::sin(r));
    // The knob is tested first because it may lie outside the frame or on top of a handle. The
    // radius matches the larger circle that DrawFrame paints.
    if (std::hypot(p.x() - knob.x(), p.y() - knob.y()) <= 7.0)
        return MoveHit::Rotate;

    const pimage::RECT box = outline_.GetBoundingRect();
    const int num = view_->ZoomNumerator(), den = std::max(view_->ZoomDenominator(), 1);
    // Follows the view's mapping, zoom x canvas - (scroll - pan). This box is a quick rejection,
    // widened by 4 pixels so that handles on the border can still be hit: at a zoom of 5000 /
    // 10000 with no shift, a left edge at 200 gives 100 - 4 = 96.
    const QPoint shift = view_->PanOffset() - view_->ScrollPosition();
    const QRect bounds(QPoint(box.left * num / den + shift.x() - 4, box.top * num / den + shift.y() - 4),
                       QPoint(box.right * num / den + shift.x() + 4, box.bottom * num / den + shift.y() + 4));
    if (!bounds.contains(point))
        return MoveHit::Nothing;

    int hit = MoveHit::Nothing;
    // Keys 0 to 3 are the corners, 4 to 7 the middles of the edges that start at them: top, right,
    // bottom, left. Corners come first, so they win when a small frame makes handles overlap.
    for (int key = 0; key < 8 && hit == MoveHit::Nothing; ++key) {
        const int i = key % 4;
        const QPointF a = ToView(outline_.corner[i]);
        const QPointF at = key < 4 ? a : (a + ToView(outline_.corner[(i + 1) % 4])) / 2.0;
        if (std::fabs(p.x() - at.x()) <= 4.25 && std::fabs(p.y() - at.y()) <= 4.25)
            hit = key;
    }
    if (hit == MoveHit::Nothing) {
        const QPointF q = ToCanvas(point);
        return outline_.ContainsPoint(float(q.x()), float(q.y())) ? MoveHit::Inside : MoveHit::Nothing;
    }
    // Renamed for mirrored pictures, so the answer is the handle's place
    // as seen.
    if (const auto prop = CurrentProperty()) {
        // Past a quarter turn the back of the picture shows. Negative angles are brought into 0 to
        // 360 first: -100 becomes 260 and counts as turned over.
        const auto turnedOver = [](float degrees) {
            double x = wrapTurn(degrees);
            if (x < 0)
                x += 360;
            return 90 < x && x < 270;
        };
        if (turnedOver(prop->transform.xRotate)) {
            // A turn about the x axis swaps top and bottom: top left (0) becomes bottom left (3),
            // top (4) becomes bottom (6), left and right stay. The drag moves the flat quad, which
            // is not mirrored, so it needs the handle's seen place. With both axes turned over,
            // the two tables apply one after the other.
            static const int flipV[8] = {3, 2, 1, 0, 6, 5, 4, 7};
            hit = flipV[hit];
        }
        if (turnedOver(prop->transform.yRotate)) {
            static const int flipH[8] = {1, 0, 3, 2, 4, 7, 6, 5};
            hit = flipH[hit];
        }
    }
    return hit;
}

int CMoMoveTool::SectorOfAngle(float degrees)
{
    // Expects an angle between -360 and 360. Opposite directions share a sector because resize
    // cursors are symmetric: 90 and 270 both give 2, and -30 becomes 330 and gives 3.
    float a = degrees;
    if (a < 0)
        a += 360;
    if ((23 <= a && a < 68) || (203 <= a && a < 248))
        return 1;
    if ((68 <= a && a < 113) || (248 <= a && a < 293))
        return 2;
    if ((113 <= a && a < 158) || (293 <= a && a < 338))
        return 3;
    return 0;
}

Qt::CursorShape CMoMoveTool::HandleCursor(int hit, float angle)
{
    // The shapes go clockwise in steps of 45 degrees from the top left corner, with corners at
    // even and edge middles at odd places.
    static const Qt::CursorShape table[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (hit < 0 || hit > 7)
        return hit == MoveHit::Inside ? Qt::SizeAllCursor : Qt::ArrowCursor;
    // The layer's angle counts anticlockwise and the table clockwise, hence the minus sign. For
    // the top handle (hit 4, so k = 1) at 90 degrees, -90 becomes 270, which is sector 2, and
    // entry 3 is the horizontal cursor: the top handle has moved to the left side.
    const int s = SectorOfAngle(-float(wrapTurn(angle)));
    const int k = hit < 4 ? 2 * hit : 2 * (hit - 4) + 1;
    return table[(s + k) % 8];
}

int CMoMoveTool::OnSetCursor(CMoLayerView* view, QPoint point)
{
    // The hit must not change during a drag, or the step would switch to another handle when the
    // pointer crosses it.
    if (frameDrag_ || rotateDrag_)
        return 1;
    // BeginDrag, ApplyDelta and KeepAspect read this stored hit, so the cursor request for a point
    // has to come before the press there.
    hitKind_ = HitTest(point);
    if (view) {
        if (hitKind_ == MoveHit::Rotate)
            view->setCursor(rotateCursor());
        else
            view->setCursor(HandleCursor(hitKind_, angle_));
    }
    return 1;
}

// The points are in view pixels, so the distances the aligner compares are distances on the
// screen.
std::vector<gfx::PointF> CMoMoveTool::GetAlignPoints(const pimage::CQuad& outline) const
{
    const auto viewPoint = [this](const pimage::CQuadPoint& p) {
        const QPointF v = ToView(p);
        return gfx::PointF{float(v.x()), float(v.y())};
    };
    // While a handle is held only a point that moves with it may snap. An edge handle uses the
    // corner its edge starts at: the right handle (5) gives corner 1, top right.
    if (hitKind_ >= 0 && hitKind_ < 8)
        return {viewPoint(outline.corner[hitKind_ % 4])};
    std::vector<gfx::PointF> points;
    for (const pimage::CQuadPoint& c : outline.corner)
        points.push_back(viewPoint(c));
    const pimage::RECT box = outline.GetBoundingRect();
    points.push_back(viewPoint({float((box.left + box.right) / 2), float((box.top + box.bottom) / 2)}));
    return points;
}

// Stores the four corners and a centre in view pixels, so the points hold only for the current
// zoom and pan.
void CMoMoveTool::StoreLayerPoints(const pimage::CQuad& outline)
{
    const LayerManagerPtr m = Manager();
    if (!m)
        return;
    std::vector<gfx::PointF> points;
    QPointF v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = ToView(outline.corner[i]);
        points.push_back({float(v[i].x()), float(v[i].y())});
    }
    // For an upright frame from (100, 50) to (300, 150) the fifth point is (200, 100).
    points.push_back({float((v[1].x() - v[0].x()) * 0.5 + v[0].x()), float((v[2].y() - v[1].y()) * 0.5 + v[0].y())});
    m->SetLayerPoints(selection_, std::move(points));
}

// --- Input ---------------------------------------------------------------

int CMoMoveTool::OnLButtonDown(int flags, QPoint point)
{
    if (nudging_)
        return 1;
    // Set whatever BeginDrag answers: a press inside the frame returns 0 so the view can still
    // select by click, yet the moves that follow must drag.
    buttonDown_ = 1;
    return BeginDrag(flags, point);
}

int CMoMoveTool::OnMouseMove(int flags, QPoint point)
{
    if (nudging_)
        return 1;
    if (!buttonDown_)
        return 0;
    return Drag(flags, point);
}

int CMoMoveTool::OnLButtonUp(int flags, QPoint point)
{
    if (nudging_)
        return 1;
    if (!buttonDown_)
        return 0;
    const int r = EndDrag(flags, point);
    // Cleared before the repaint below, which paints before it returns; otherwise DrawTool would
    // still show the guides.
    buttonDown_ = 0;
    if (view_)
        view_->Invalidate(true);
    return r;
}

int CMoMoveTool::OnKeyDown(int key, int, int flags)
{
    if (buttonDown_ || !(flags & kMoMoveToolControl))
        return 0;
    if (key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right && key != Qt::Key_Down)
        return 0;
    if (!nudging_) {
        // Set before BeginDrag, which reads it to start a move even if the last hit was the
        // rotation handle.
        nudging_ = 1;
        // The nudge imitates a mouse drag that starts at (0, 0) in the view: nudge_ holds the
        // total of the presses, so three presses to the right give (3, 0), which is 6 canvas
        // pixels at a zoom of 50 %.
        nudge_ = QPoint();
        BeginDrag(0, QPoint(0, 0));
    }
    if (key == Qt::Key_Left)
        nudge_.rx() -= 1;
    else if (key == Qt::Key_Up)
        nudge_.ry() -= 1;
    else if (key == Qt::Key_Right)
        nudge_.rx() += 1;
    else
        nudge_.ry() += 1;
    Drag(0, nudge_);
    return 1;
}

int CMoMoveTool::OnKeyUp(int, int repeat, int)
{
    if (!nudging_)
        return 0;
    // Held keys repeat as press and release pairs; only the real release
    // ends the nudge.
    if (repeat)
        return 1;
    // EndDrag runs one more step, which needs nudging_ still set to move the whole frame without
    // snapping. Prepare then reads the committed placement back.
    EndDrag(0, nudge_);
    nudging_ = 0;
    Prepare();
    return 1;
}

int CMoMoveTool::OnMouseWheel(int, int delta, QPoint)
{
    if (nudging_ || buttonDown_)
        return 1;
    const LayerManagerPtr m = Manager();
    const std::shared_ptr<CImageProperty> p = CurrentProperty();
    if (!m || !p)
        return 0;
    const float scale = p->transform.xScale;
    float step = 1;
    if (scale < 1)
        step = 0.25f;
    else if (scale < 2)
        step = 0.5f;
    else if (scale < 5)
        step = 1;
    else
        step = 2;
    // The same amount is added to both scales, with a step chosen from the x scale: a delta of 120
    // at scale 1.5 uses step 0.5 and adds 0.06.
    const float f = float(std::int16_t(delta)) * step / 1000.0f;
    const float x = p->transform.xScale + f, y = p->transform.yScale + f;
    // Refused when either scale would fall to 0.01 or below, so the wheel cannot shrink the layer
    // to nothing. The answer 0 leaves the input to the view.
    if (x <= 0.01f || y <= 0.01f)
        return 0;
    LayerTransformValues block = CopyLayerGeometry(*p);
    block.xScale = x;
    block.yScale = y;
    m->CommitLayerTransform(selection_, block, Playhead());
    pendingSelection_ = kNoLayerKey;
    StoreLayerPoints(outline_);
    Prepare();
    if (view_)
        view_->Invalidate();
    return 1;
}

// --- Drags ----------------------------------------------------------------

QPoint CMoMoveTool::WholeDelta(QPointF d)
{
    const auto whole = [](double v) {
        if (std::fabs(v) <= 0.1)
            return 0;
        return int(std::trunc(v > 0 ? std::max(v + 0.5, 1.0) : std::min(v - 0.5, -1.0)));
    };
    return QPoint(whole(d.x()), whole(d.y()));
}

QPoint CMoMoveTool::SnapToCanvas(float dx, float dy) const
{
    const int num = view_ ? view_->ZoomNumerator() : 1, den = view_ ? view_->ZoomDenominator() : 1;
    if (num <= 0)
        return QPoint();
    // Divides the view offset by the zoom: 3 view pixels at 5000 / 10000 are 6 canvas pixels. A
    // zoom of 0 has returned above.
    return QPoint(int(std::round(double(den) * dx / num)), int(std::round(double(den) * dy / num)));
}

int CMoMoveTool::BeginDrag(int, QPoint point)
{
    const std::shared_ptr<CImageProperty> p = CurrentProperty();
    if (!HasSelection() || !p)
        return 0;
    // A second start during a drag must not overwrite the saved start state.
    if (frameDrag_ || rotateDrag_)
        return 1;
    // A nudge always moves: it never turns the layer, even when the last
    // cursor request found the rotation handle.
    if (hitKind_ == MoveHit::Rotate && !nudging_) {
        rotateDrag_ = 1;
        startPoint_ = pivot_;
    } else {
        frameDrag_ = 1;
        startPoint_ = ToCanvas(point);
    }
    const LayerManagerPtr m = Manager();
    if ((hitKind_ != MoveHit::Nothing || nudging_) && m && !m->IsCaptionLayer(selection_)) {
        pendingSelection_ = selection_;
        pendingGeometry_ = CopyLayerGeometry(*p);
    }
    // The steps that follow apply the whole delta to this saved state, so rounding does not build
    // up from one mouse move to the next.
    signXAtStart_ = signX_;
    signYAtStart_ = signY_;
    outlineAtStart_ = outline_;
    flatAtStart_ = flatOutline_;
    angleAtStart_ = angle_;
    currentPoint_ = ToCanvas(point);
    startGeometry_ = CopyLayerGeometry(*p);
    pivotAtStart_ = pivot_;
    if (nudging_)
        return 1;
    // Answers 0 for a press inside or outside the frame, so the view may still select the layer
    // under it; a press on a handle is consumed.
    const int hit = HitTest(point);
    return hit == MoveHit::Inside || hit == MoveHit::Nothing ? 0 : 1;
}

// Width over height, or 0 for a frame without height, which KeepAspect tests before dividing.
double CMoMoveTool::EdgeRatio(const pimage::CQuad& q)
{
    const double h = edgeLength(q.corner[0], q.corner[3]);
    return h > 0 ? edgeLength(q.corner[0], q.corner[1]) / h : 0.0;
}

LayerTransformValues CMoMoveTool::DragStep(int flags, QPoint point)
{
    const LayerManagerPtr m = Manager();
    const QPointF at = ToCanvas(point);
    QPoint d = WholeDelta(at - startPoint_);
    if (rotateDrag_)
        TrackAngle(angle_, QPoint(int(at.x()), int(at.y())), QPoint(int(pivot_.x()), int(pivot_.y())));
    const bool freeAspect = (flags & kMoMoveToolShift) && hitKind_ != MoveHit::Inside;
    // With aspectDefault_ set the ratio is kept unless Shift is held on a handle; without it, only
    // while Shift is held on a handle. Moving the whole frame does not respond to Shift.
    const bool keep = freeAspect == !aspectDefault_;
    const double ratio = EdgeRatio(outlineAtStart_);
    const auto keepAspect = [&](QPoint v, int mode) {
        // A delta that already fits the ratio is returned as it is, since turning it into the
        // layer's axes and back could cut off a pixel.
        if (v.x() != 0 && v.y() != 0 && std::fabs(ratio - double(v.x()) / double(v.y())) <= 0.0005)
            return v;
        return KeepAspect(ratio, v, mode);
    };
    // With Shift a rotation is cut towards zero to a multiple of 45: 100 becomes 90 and -50
    // becomes -45. The next step starts again from the pointer's direction, so the cut does not
    // hold the angle back.
    if (keep && !rotateDrag_)
        d = keepAspect(d, 0);
    else if (rotateDrag_ && freeAspect)
        angle_ = float(std::trunc(angle_ / 45.0f) * 45.0f);

    pimage::CQuad flat, placed;
    bool snapped = false;
    // The first pass places the frame at the raw delta and asks the aligner for a correction; if
    // there is one, the second pass places it again and stops at the snapped test.
    for (int pass = 0; pass < 2; ++pass) {
        // Starts over from the saved quad, because d is the total delta and would otherwise be
        // applied twice.
        flat = flatAtStart_;
        ApplyDelta(flat, d, point);
        placed = TiltOutline(flat);
        // Ctrl switches snapping off, and rotations and nudges do not snap. The test comes after
        // placing, so flat and placed are valid on the way out.
        if ((flags & kMoMoveToolControl) || snapped || rotateDrag_ || nudging_ || !m->GetLayer(selection_))
            break;
        float ox = 0, oy = 0;
        if (!Aligner().FindSnap(GetAlignPoints(placed), &ox, &oy, AlignKey()))
            break;
        QPoint vu = SnapToCanvas(ox, oy);
        if (vu.isNull())
            break;
        // The correction has to keep the ratio too, or snapping along one axis would distort the
        // frame.
        if (keep && !rotateDrag_) {
            vu = keepAspect(vu, 1);
            if (vu.isNull())
                break;
        }
        // A handle is not pulled by a pixel or less.
        if (hitKind_ < MoveHit::Inside && std::abs(vu.x()) <= 1 && std::abs(vu.y()) <= 1)
            break;
        d += vu;
        snapped = true;
    }
    outline_ = placed;
    flatOutline_ = flat;
    // The order matters: NewPivot reads the flat outline stored just above, and
    // GeometryFromOutline takes the offsets from the new pivot. A rotation leaves its pivot in
    // place.
    if (!rotateDrag_)
        pivot_ = NewPivot();
    return GeometryFromOutline(flatOutline_);
}

int CMoMoveTool::Drag(int flags, QPoint point)
{
    // Exactly one kind of drag must be running; otherwise the input is consumed without effect.
    if (frameDrag_ + rotateDrag_ != 1)
        return 1;
    if (!HasSelection())
        return 0;
    const LayerManagerPtr m = Manager();
    if (!m)
        return 0;
    const LayerTransformValues geometry = DragStep(flags, point);
    if (const auto p = CurrentProperty()) {
        pendingSelection_ = selection_;
        pendingGeometry_ = CopyLayerGeometry(*p);
    }
    m->PreviewLayerTransform(selection_, geometry, Playhead(), this);
    if (view_)
        view_->Invalidate();
    return 1;
}

int CMoMoveTool::EndDrag(int flags, QPoint point)
{
    if (frameDrag_ + rotateDrag_ != 1)
        return 1;
    if (!HasSelection())
        return 0;
    currentPoint_ = ToCanvas(point);
    const LayerManagerPtr m = Manager();
    // A release without movement commits the geometry unchanged.
    if (m) {
        pendingSelection_ = selection_;
        // Runs a full step for the release point, so movement since the last mouse move is
        // included in the commit.
        pendingGeometry_ = DragStep(flags, point);
        m->CommitLayerTransform(selection_, pendingGeometry_, Playhead());
        pendingSelection_ = kNoLayerKey;
        StoreLayerPoints(outline_);
    }
    frameDrag_ = rotateDrag_ = 0;
    return 1;
}

void CMoMoveTool::ApplyDelta(pimage::CQuad& q, QPoint d, QPoint)
{
    const QPointF dd(d);
    const auto shift = [&q](const QPointF offsets[4]) {
        for (int i = 0; i < 4; ++i)
            q.corner[i] = toQuadPoint(toPointF(q.corner[i]) + offsets[i]);
    };
    if (nudging_) {
        const QPointF all[4] = {dd, dd, dd, dd};
        shift(all);
        return;
    }
    const int k = hitKind_;
    if (k == MoveHit::Rotate) {
        // Turns the saved quad by the change since the start: from 10 to 40 degrees it turns by
        // -30, which turnAbout takes as anticlockwise.
        for (pimage::CQuadPoint& c : q.corner)
            c = toQuadPoint(turnAbout(toPointF(c), pivot_, -(double(angle_) - double(angleAtStart_))));
        return;
    }
    if (k < 0 || k > MoveHit::Inside)
        return;
    QPointF a, b;
    if (k < MoveHit::Inside)
        ProjectDelta(q.corner[k % 4], d, &a, &b);
    const QPointF o;
    // Rows are hits, columns are corners. The held corner takes the full delta, its neighbours
    // only the part along one side, and the opposite corner stays. With angle 0 and a delta of
    // (10, 4), a is (0, 4) and b is (10, 0): dragging the top left moves corner 0 by both, corner
    // 1 by a and corner 3 by b. The last row moves the whole frame.
    const QPointF table[9][4] = {
        {dd, a, o, b}, {a, dd, b, o}, {o, b, dd, a}, {b, o, a, dd}, {a, a, o, o},
        {o, b, b, o},  {o, o, a, a},  {b, o, o, b},  {dd, dd, dd, dd},
    };
    shift(table[k]);
}

void CMoMoveTool::ProjectDelta(const pimage::CQuadPoint&, QPoint d, QPointF* a, QPointF* b) const
{
    // The delta's parts along the layer's axes v = (sin r, cos r) and
    // u = (cos r, -sin r), cut to whole pixels.  Projected directly, a
    // delta along an axis keeps its full length instead of losing a pixel
    // to rounding in the angle's round trip.
    const double r = wrapTurn(angle_) * kMoMoveToolPi / 180.0, sn = std::sin(r), cs = std::cos(r);
    // The small push before cutting keeps a value such as 4.9999999, a 5 with floating-point
    // error, from becoming 4.
    const auto whole = [](double v) { return std::trunc(v + (v > 0 ? 1e-6 : -1e-6)); };
    const double A = whole(d.x() * sn + d.y() * cs);
    const double B = whole(d.x() * cs - d.y() * sn);
    if (a)
        *a = QPointF(A * sn, A * cs);
    if (b)
        *b = QPointF(B * cs, -B * sn);
}

QPoint CMoMoveTool::KeepAspect(double ratio, QPoint d, int mode) const
{
    const double r = double(angle_) * kMoMoveToolPi / 180.0, cs = std::cos(r), sn = std::sin(r);
    // The delta in the layer's own axes: fx along its width, fy along its height.
    double fx = d.x() * cs - d.y() * sn;
    double fy = d.x() * sn + d.y() * cs;
    // Picks the axis that leads. For the pointer's delta (mode 0) it is the height when the frame
    // is narrower than high, else the width; for a snap correction it is the larger component, so
    // the axis that found a target decides.
    const bool byHeight = mode == 0 ? edgeLength(outlineAtStart_.corner[0], outlineAtStart_.corner[1])
                                          < edgeLength(outlineAtStart_.corner[0], outlineAtStart_.corner[3])
                                    : std::abs(d.x()) < std::abs(d.y());
    const double s = double(signXAtStart_ * signYAtStart_);
    // A frame without height keeps no ratio to divide by.
    const auto over = [ratio](double v) { return ratio != 0 ? v / ratio : 0.0; };
    switch (hitKind_) {
    // On this diagonal width and height grow with the same sign, on the other with opposite signs.
    // With ratio 2, angle 0 and a wide frame, a delta of (10, 3) becomes (10, 5) at the bottom
    // right and (10, -5) at the top right.
    case MoveHit::TopLeft:
    case MoveHit::BottomRight:
        if (byHeight)
            fx = ratio * fy * s;
        else
            fy = over(fx) * s;
        break;
    case MoveHit::TopRight:
    case MoveHit::BottomLeft:
        if (byHeight)
            fx = -(ratio * fy * s);
        else
            fy = -(over(fx) * s);
        break;
    default:
        // Edge handles and whole moves have no ratio to keep.
        return d;
    }
    return QPoint(int(std::trunc(fx * cs + fy * sn)), int(std::trunc(-fx * sn + fy * cs)));
}

void CMoMoveTool::TrackAngle(float& angle, QPoint q, QPoint c)
{
    // The pointer's direction from the centre in degrees, anticlockwise from the right; y is
    // subtracted the other way round because it points down.
    double t = std::atan2(double(c.y() - q.y()), double(q.x() - c.x())) * 57.2957795;
    if (t < 0)
        t += 360;
    double e = wrapTurn(angle);
    if (e < 0)
        e += 360;
    if (t == e)
        return;
    // Goes the shorter way round and adds to the stored angle, so full turns are kept: at 350 with
    // the pointer at 10, the difference of 340 becomes 20 forward and the angle 370, not 10.
    double f = std::fabs(t - e);
    if (f > 180)
        f = 360 - f;
    bool forward;
    if (e <= 180)
        forward = e <= t && t <= e + 180;
    else
        forward = !(e - 180 <= t && t <= e);
    angle = float(double(angle) + (forward ? f : -f));
}

// Gives the outline as seen from the flat one, which already holds the rotation in the plane.
// DragStep needs it for every placement, since snapping works on the seen corners.
pimage::CQuad CMoMoveTool::TiltOutline(const pimage::CQuad& flat) const
{
    const auto p = CurrentProperty();
    if (!p || (p->transform.xRotate == 0 && p->transform.yRotate == 0))
        return flat;
    const float x = -p->transform.xRotate * 0.017453292f, y = p->transform.yRotate * 0.017453292f;
    gfx::Matrix4x4F rx, ry, persp;
    rx._22 = std::cos(x);
    rx._23 = std::sin(x);
    rx._32 = -std::sin(x);
    rx._33 = std::cos(x);
    ry._11 = std::cos(y);
    ry._13 = -std::sin(y);
    ry._31 = std::sin(y);
    ry._33 = std::cos(y);
    // The viewing distance is twice the picture's scaled width, so the strength of the perspective
    // stays in proportion to the layer. A distance of 0 leaves the perspective out instead of
    // dividing by it.
    const float depth = 2.0f * float(pictureRect_.width()) * p->transform.xScale * p->internalScaleX;
    if (depth > 0)
        persp._34 = -1.0f / depth;
    // The pivot moves to the origin, the tilts and the perspective apply there, and the pivot
    // moves back. Another order would tilt the layer about the canvas corner.
    gfx::Matrix4x4F m = translation(-float(pivot_.x()), -float(pivot_.y()));
    for (const gfx::Matrix4x4F& next : {rx, ry, persp, translation(float(pivot_.x()), float(pivot_.y()))})
        m = MultiplyMatrix4x4F(m, next);
    if (m == gfx::Matrix4x4F::Identity())
        return flat;
    pimage::CQuad out;
    for (int i = 0; i < 4; ++i) {
        const gfx::PointF t = gfx::TransformPoint4x4(m, gfx::PointF{flat.corner[i].x, flat.corner[i].y});
        out.corner[i] = {t.x, t.y};
    }
    return out;
}

QPointF CMoMoveTool::NewPivot() const
{
    if (!CurrentProperty())
        return pivotAtRefresh_;
    const QPointF c0 = pivotAtRefresh_;
    const QPointF m0 = (toPointF(flatAtStart_.corner[0]) + toPointF(flatAtStart_.corner[2])) / 2.0;
    const QPointF m1 = (toPointF(flatOutline_.corner[0]) + toPointF(flatOutline_.corner[2])) / 2.0;
    const double sw = lengthRatio(edgeLength(flatOutline_.corner[0], flatOutline_.corner[1]),
                                  edgeLength(flatAtStart_.corner[0], flatAtStart_.corner[1]));
    const double sh = lengthRatio(edgeLength(flatOutline_.corner[0], flatOutline_.corner[3]),
                                  edgeLength(flatAtStart_.corner[0], flatAtStart_.corner[3]));
    // Finds how far the cropped frame's centre lies from the picture's: the offset is turned
    // upright, scaled by the frame's growth, turned back and taken off the new frame centre. With
    // the picture centre at x = 500, the frame centre at 400 and the width doubled so that the
    // frame centre moves to 300, the offset grows from -100 to -200 and the pivot stays at 500.
    // Without a crop the result is the new frame centre.
    const QPointF q = turnAbout(m0, c0, angle_);
    const QPointF f(c0.x() + (q.x() - c0.x()) * sw, c0.y() + (q.y() - c0.y()) * sh);
    const QPointF g = turnAbout(f, c0, -angle_);
    return m1 - g + c0;
}

LayerTransformValues CMoMoveTool::GeometryFromOutline(const pimage::CQuad& q) const
{
    const auto p = CurrentProperty();
    if (!p)
        return LayerTransformValues();
    LayerTransformValues v = startGeometry_;
    v.zRotate = angle_;
    v.xOffset = startGeometry_.xOffset + float(pivot_.x() - pivotAtRefresh_.x());
    // The stored y offset grows upwards while canvas y grows downwards, hence the minus sign.
    v.yOffset = startGeometry_.yOffset - float(pivot_.y() - pivotAtRefresh_.y());
    // A collapsed base edge or a zero internal scale leaves the scale as
    // it was rather than storing an infinity.
    const double baseW = edgeLength(baseOutline_.corner[0], baseOutline_.corner[1]);
    const double baseH = edgeLength(baseOutline_.corner[0], baseOutline_.corner[3]);
    // The stored scale excludes the internal one: an edge of 300 over a base of 400 with an
    // internal scale of 0.5 gives 1.5. Lengths carry no sign, so pulling a handle past the
    // opposite side does not store a mirrored scale.
    if (baseW > 0 && p->internalScaleX != 0)
        v.xScale = float(edgeLength(q.corner[0], q.corner[1]) / baseW / double(p->internalScaleX));
    if (baseH > 0 && p->internalScaleY != 0)
        v.yScale = float(edgeLength(q.corner[0], q.corner[3]) / baseH / double(p->internalScaleY));
    return v;
}
