/*
 * Shows the composed layers on a zoomed canvas and turns mouse, wheel and key input into tool
 * actions, selection, panning or zoom. Painting goes from CanvasLayout through ComposeCanvasFrame
 * to PaintComposed, which adds the shade, the outline and the tool's drawing. Zoom, scroll_ and
 * pan_ define the mapping between canvas and view that the hit tests share. The Qt mouse and key
 * events unpack their data for the Handle methods, where an enabled tool has first claim; a press
 * it does not take selects by hit test.
 */
#include "canvas/CMoLayerView.h"

#include "composition/CMoImageLayer.h"
#include "document/DocumentQueries.h"
#include "model/CTDocument.h"
#include "model/properties/CImageProperty.h"
#include "pimage/MulDiv.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CColorScheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// a x b / c rounded to the nearest integer over a 64-bit product, for
// sizes: an overflow or a zero denominator gives 0, an empty canvas.
int scaleBy(int a, int b, int c)
{
    return std::max(pimage::MulDiv(a, b, c), 0);
}

// The rectangle between the edges, or nothing when they are crossed.
QRect band(int left, int top, int right, int bottom)
{
    // QRect counts its last pixel as inside, hence the - 1: edges 0 and 10 give a width of 10.
    return right > left && bottom > top ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) : QRect();
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

int inputFlags(const QInputEvent* event, Qt::MouseButtons buttons)
{
    // The common mouse buttons use low bits and the modifiers high ones, so one int carries both.
    return int(buttons) | int(event->modifiers());
}

// Inside the outline when the four edge cross products, each truncated
// toward zero, are all positive or all negative: a point on an edge, or
// less than one unit of cross product away, is outside.
bool quadContains(const QPointF corners[4], QPointF p)
{
    // Both signs are accepted because a mirrored layer lists its corners in the other direction.
    // For a square of side 10 the centre gives four products of 50; a point on an edge gives a 0
    // and so only three of one sign.
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i], b = corners[(i + 1) % 4];
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        const long long c = static_cast<long long>(std::trunc(cross));
        positive += c > 0;
        negative += c < 0;
    }
    return positive == 4 || negative == 4;
}

} // namespace

// The theme names these entries after other panes; here they are the
// canvas view's background (22), its outline (24) and the host pane (21).
QColor CanvasViewBackColor()
{
    return themeColor(CColorScheme::PreviewAreaBack());
}

QColor CanvasOutlineColor()
{
    return themeColor(CColorScheme::PreviewAreaFill());
}

QColor DisplayAreaBackColor()
{
    return themeColor(CColorScheme::CanvasBack());
}

CMoLayerView::CMoLayerView(QWidget* parent) : QWidget(parent)
{
    // Painting covers every pixel: the window system never erases first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CMoLayerView::~CMoLayerView() = default;

std::shared_ptr<CProject> CMoLayerView::Project() const
{
    return services_.project ? services_.project() : CProject::Current();
}

std::shared_ptr<CTDocument> CMoLayerView::Document() const
{
    return services_.document ? services_.document() : CTDocument::GetAppDocument();
}

QSize CMoLayerView::ProjectSize() const
{
    const std::shared_ptr<CProject> p = Project();
    return p ? QSize(p->canvasWidth, p->canvasHeight) : QSize(1920, 1080);
}

// The override wins over both other sources. playhead_ is asked only when no document service is
// set; a view with its own document takes the time from that document. With no playhead item the
// time is 0.
double CMoLayerView::FrameTime() const
{
    if (overrideOn_)
        return overrideTime_;
    if (playhead_ && !services_.document)
        return playhead_();
    const std::shared_ptr<CTDocument> doc = Document();
    return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
}

void CMoLayerView::SetTool(std::unique_ptr<CMoLayerViewTool> tool)
{
    tool_ = std::move(tool);
    if (tool_)
        tool_->SetView(this);
}

void CMoLayerView::Invalidate(bool now)
{
    ++repaintRequests_;
    if (now)
        repaint();
    else
        update();
}

// The value is in ten-thousandths, so 5000 shows half size. The scroll position is worked out anew
// for the canvas centre, while pan_ stays as it is.
void CMoLayerView::SetZoom(int value)
{
    if (value == zoomNum_ && zoomDen_ == 10000)
        return;
    zoomNum_ = value;
    zoomDen_ = 10000;
    CentreCanvas();
    if (parentWidget())
        platform::postMessage(parentWidget(), kOutlinesStaleMessage);
    Invalidate();
}

QSize CMoLayerView::canvasSizeShown() const
{
    const QSize project = ProjectSize();
    return QSize(scaleBy(project.width(), zoomNum_, zoomDen_), scaleBy(project.height(), zoomNum_, zoomDen_));
}

void CMoLayerView::CentreCanvas()
{
    const QSize project = ProjectSize();
    CentreCanvasOn(project.width() / 2, project.height() / 2);
}

void CMoLayerView::CentreCanvasOn(int cx, int cy)
{
    const QSize shown = canvasSizeShown();
    const int W = width(), H = height();
    // A canvas smaller than the view has one possible scroll, the negative one that centres it:
    // 600 in 1000 gives -200. A larger one may scroll from 0 to the excess: 1920 in 1000 gives 0
    // to 920, and centring on 960 gives 960 - 500 = 460.
    auto axis = [](int extent, int client, int* least, int* greatest) {
        if (extent < client) {
            *least = *greatest = -(client - extent) / 2;
        } else {
            *least = 0;
            *greatest = extent - client;
        }
    };
    axis(shown.width(), W, &range_.minX, &range_.maxX);
    axis(shown.height(), H, &range_.minY, &range_.maxY);
    scroll_.setX(std::clamp(scaleBy(cx, zoomNum_, zoomDen_) - W / 2, range_.minX, range_.maxX));
    scroll_.setY(std::clamp(scaleBy(cy, zoomNum_, zoomDen_) - H / 2, range_.minY, range_.maxY));
    Invalidate(true);
}

// The inverse of CanvasToView, so the two must change together. At half size with scroll_ -200 and
// no pan, view x 300 is canvas x (300 - 200) * 2 = 200. A zoom of 0 has no inverse and gives the
// origin.
QPointF CMoLayerView::ViewToCanvas(QPoint point) const
{
    if (zoomNum_ == 0)
        return QPointF(0, 0);
    const double k = double(zoomDen_) / double(zoomNum_);
    return QPointF(double(point.x() + scroll_.x() - pan_.x()) * k, double(point.y() + scroll_.y() - pan_.y()) * k);
}

QPointF CMoLayerView::CanvasToView(QPointF point) const
{
    const double z = zoomDen_ ? double(zoomNum_) / double(zoomDen_) : 0.0;
    return QPointF(z * point.x() - double(scroll_.x() - pan_.x()), z * point.y() - double(scroll_.y() - pan_.y()));
}

// pan_ comes on top of scroll_ and, unlike it, is not clamped to range_.
void CMoLayerView::PanBy(int dx, int dy)
{
    pan_ += QPoint(dx, dy);
    Invalidate(true);
}

// Placed by centring and pan_ alone. A canvas 1920 wide in a view 1000 wide starts at -460, where
// CanvasToView puts canvas x 0 with the centred scroll_ of 460.
QRect CMoLayerView::CanvasRect() const
{
    const QSize shown = canvasSizeShown();
    return QRect((width() - shown.width()) / 2 + pan_.x(), (height() - shown.height()) / 2 + pan_.y(), shown.width(),
                 shown.height());
}

std::vector<gfx::PointF> CMoLayerView::GetAlignPoints() const
{
    const QRect r = CanvasRect();
    const float left = float(r.x()), top = float(r.y());
    // The far edges are left plus width and top plus height, one more than QRect's own right() and
    // bottom(), so the fifth point is the true centre.
    const float right = left + float(r.width()), bottom = top + float(r.height());
    return {{left, top},
            {right, top},
            {right, bottom},
            {left, bottom},
            {left + (right - left) * 0.5f, top + (bottom - top) * 0.5f}};
}

void CMoLayerView::FillBackground(QPainter& painter)
{
    painter.fillRect(rect(), CanvasViewBackColor());
}

// Gathers what the composed picture depends on besides time and layers. CMoEditablePreviewWnd
// compares layouts to tell whether a finished frame still fits, so a new setting that changes the
// picture belongs in here. No result means there is nothing to compose with: no zoom, layer
// manager or wrapper_.
std::optional<CanvasFrameLayout> CMoLayerView::CanvasLayout() const
{
    const LayerManagerPtr manager = renderer_ ? renderer_->GetLayerManager() : nullptr;
    if (zoomNum_ == 0 || zoomDen_ == 0 || !manager || !wrapper_)
        return std::nullopt;
    const std::shared_ptr<CProject> project = Project();
    CanvasFrameLayout layout;
    layout.view = size();
    layout.canvas = CanvasRect();
    layout.zoom = float(zoomNum_) / float(zoomDen_);
    layout.project = ProjectSize();
    layout.watermark = services_.watermark ? services_.watermark() : 0;
    layout.viewBack = CanvasViewBackColor();
    layout.background = project ? platform::colorFromColorref(project->backgroundColor) : QColor(Qt::black);
    layout.document = Document().get();
    return layout;
}

// False means nothing was drawn, and the caller must fill the background itself, because the
// widget is not erased first.
bool CMoLayerView::PaintLayers(QPainter& painter)
{
    const std::optional<CanvasFrameLayout> layout = CanvasLayout();
    if (!layout)
        return false;
    const std::shared_ptr<const ComposedCanvasFrame> frame =
        ComposeCanvasFrame(*renderer_, wrapper_, *layout, FrameTime());
    ++composedPaints_;
    if (!frame)
        return false;
    PaintComposed(painter, *frame);
    return true;
}

void CMoLayerView::PaintComposed(QPainter& painter, const ComposedCanvasFrame& frame)
{
    // The picture covers the view and is opaque: a plain copy.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), frame.picture);
    painter.restore();

    // Whatever a layer places outside the canvas shows through at 10 %.
    const QRect canvas = CanvasRect();
    const int W = width(), H = height();
    QColor shade = CanvasViewBackColor();
    shade.setAlphaF(0.9f);
    const int L = canvas.x(), T = canvas.y(), R = L + canvas.width(), B = T + canvas.height();
    // The side bands run only between the clipped top and bottom of the canvas, so the four never
    // overlap; an overlap would be shaded twice and look denser. In a 1000 by 800 view with the
    // canvas at 200, 100 and 600 by 500, the left band is 200 wide and spans y 100 to 600.
    const int top = std::max(T, 0), bottom = std::min(B, H);
    for (const QRect& r : {band(0, 0, W, T), band(0, top, L, bottom), band(0, B, W, H), band(R, top, W, bottom)})
        if (!r.isNull())
            painter.fillRect(r, shade);

    if (!fullScreen_) {
        painter.save();
        painter.setPen(QPen(CanvasOutlineColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(canvas);
        painter.restore();
    }

    if (tool_ && toolsEnabled_ && SelectableSelection() != kNoLayerKey) {
        // Prepare reads the tool's starting state afresh, as CMoCropTool does with its crop.
        // During a drag that state is what the deltas are measured from, so it must stay.
        if (!tool_->IsDragging())
            tool_->Prepare();
        painter.save();
        tool_->Draw(painter);
        painter.restore();
    }
}

void CMoLayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!PaintLayers(painter))
        FillBackground(painter);
}

void CMoLayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentreCanvas();
}

// The gate for the tool's drawing, moves, wheel and keys: caption and overlay layers may be
// selected but give no key here, so the tool leaves them alone.
LayerKey CMoLayerView::SelectableSelection()
{
    const LayerManagerPtr manager = renderer_ ? renderer_->GetLayerManager() : nullptr;
    if (!manager)
        return kNoLayerKey;
    const LayerKey key = manager->GetSelectedLayerIndex();
    if (LayerKeyTrack(key) < 0 || LayerKeyLayer(key) < 0)
        return kNoLayerKey;
    if (manager->IsCaptionLayer(key) || manager->IsOverlayLayer(key))
        return kNoLayerKey;
    return key;
}

bool CMoLayerView::awaitsPicture(CMoLayer& layer)
{
    // A text layer draws its own picture: it never waits for a decoded one.
    if (layer.IsTextLayer())
        return false;
    return layer.GetDIBRect(0).isEmpty() || (layer.IsMovingImageLayer() && !layer.IsReady());
}

// Gives the visible part of the layer as four view points, widened by some slack so that small
// layers are easier to hit. False, with corners untouched, when the picture or its crop is empty
// or the zoom is 0.
bool CMoLayerView::layerOutline(CMoLayer& layer, double time, QPointF corners[4])
{
    const QRect picture = layer.GetDIBRect(0);
    if (picture.isEmpty() || zoomNum_ == 0)
        return false;
    const int w = picture.width(), h = picture.height();
    double left = 0, top = 0, right = w, bottom = h;
    if (const std::shared_ptr<CImageProperty> p = layer.GetImagePropertyAt(time)) {
        const ImageTransform& t = p->transform;
        const int cl = int(float(w) * t.cropLeft), ct = int(float(h) * t.cropTop);
        const int cr = int(float(w) * t.cropRight), cb = int(float(h) * t.cropBottom);
        if (cl != 0 || ct != 0 || cr != w || cb != h) {
            // As the compositor draws it: the fractions count from the
            // picture's top as seen.
            left = cl;
            top = ct;
            right = cr;
            bottom = cb;
        }
    }
    if (right <= left || bottom <= top)
        return false;
    const QSize project = ProjectSize();
    gfx::Matrix4x4F m = layer.GetTransformState(project, time, 1.0f).matrix;
    gfx::Matrix4x4F shift;
    // The matrix works with y upward from the canvas bottom, and this shift lets the same h undo
    // the flip at the end. With h 400 and a project 1080 high, a y of 1000 becomes 1000 - 680 =
    // 320, and 400 - 320 = 80 is its distance from the top, 1080 - 1000.
    shift._42 = float(h - project.height());
    m = MultiplyMatrix4x4F(m, shift);

    // Four view pixels of slack at full preview size.
    const std::shared_ptr<CProject> p = Project();
    const double proxy = p ? p->GetProxyChoice().factor : 1.0;
    // The slack is in picture pixels: at half size and factor 1 it is 8, which a layer at its own
    // size shows as 4.
    double margin = 4.0 * proxy * double(zoomDen_) / double(zoomNum_);
    // A picture held smaller than the media it shows has fewer pixels to
    // the view pixel.
    if (const auto* image = dynamic_cast<const CMoImageLayer*>(&layer))
        if (const QSize placed = image->PlacementSize(); placed.width() > 0)
            margin *= double(w) / double(placed.width());
    const QPointF raw[4] = {{left - margin, top - margin},
                            {right + margin, top - margin},
                            {right + margin, bottom + margin},
                            {left - margin, bottom + margin}};
    const double z = double(zoomNum_) / double(zoomDen_);
    for (int i = 0; i < 4; ++i) {
        const gfx::PointF placed = gfx::TransformPoint4x4(m, gfx::PointF{float(raw[i].x()), float(h - raw[i].y())});
        corners[i] = QPointF(z * placed.x - double(scroll_.x() - pan_.x()),
                             z * (double(h) - placed.y) - double(scroll_.y() - pan_.y()));
    }
    return true;
}

// Tracks are tried from the highest index down and the first hit wins, since higher tracks cover
// lower ones. Captions and overlays let the click through to what lies below.
LayerKey CMoLayerView::HitTestLayers(QPoint point)
{
    const LayerManagerPtr manager = renderer_ ? renderer_->GetLayerManager() : nullptr;
    if (!manager)
        return kNoLayerKey;
    const double time = FrameTime();
    std::lock_guard<std::recursive_mutex> lock(manager->Lock());
    for (int track = manager->GetTrackCount() - 1; track >= 0; --track) {
        const int index = manager->GetLayerIndexAt(track, time);
        const MoLayerPtr layer = manager->GetLayer(MakeLayerKey(track, index));
        if (!layer || layer->IsCaptionLayer() || layer->IsOverlayLayer())
            continue;
        // A layer whose picture is still to come covers everything below
        // it: a click there must not pick what the user cannot see.
        if (awaitsPicture(*layer))
            return kNoLayerKey;
        QPointF corners[4];
        if (!layer->IsHitTestable() || !layerOutline(*layer, time, corners))
            continue;
        if (quadContains(corners, QPointF(point)))
            return MakeLayerKey(track, index);
    }
    return kNoLayerKey;
}

// Looks at one layer alone and ignores what covers it, so a selected layer can be found under
// another one.
bool CMoLayerView::HitTestLayer(LayerKey key, QPoint point)
{
    const LayerManagerPtr manager = renderer_ ? renderer_->GetLayerManager() : nullptr;
    if (!manager)
        return false;
    std::lock_guard<std::recursive_mutex> lock(manager->Lock());
    const MoLayerPtr layer = manager->GetLayer(key);
    if (!layer || layer->IsCaptionLayer() || layer->IsOverlayLayer() || layer->GetDIBRect(0).isEmpty()
        || !layer->IsHitTestable())
        return false;
    QPointF corners[4];
    return layerOutline(*layer, FrameTime(), corners) && quadContains(corners, QPointF(point));
}

// Moves the selection to the layer under the point, or clears it on empty ground. With the
// selected layer on track 1, a hit on track 3 takes the selection. Where the hit test finds
// nothing, as under a layer still waiting for its picture, a selected layer that contains the
// point stays selected.
void CMoLayerView::selectByClick(QPoint point)
{
    const LayerManagerPtr manager = renderer_ ? renderer_->GetLayerManager() : nullptr;
    if (!manager)
        return;
    const LayerKey s = manager->GetSelectedLayerIndex();
    const LayerKey t = HitTestLayers(point);
    const bool sValid = LayerKeyTrack(s) >= 0 && LayerKeyLayer(s) >= 0;
    const bool tValid = LayerKeyTrack(t) >= 0 && LayerKeyLayer(t) >= 0;
    // The selected layer stays while it is under the point, unless a layer
    // of a higher track is under it too.
    const bool keep = sValid && HitTestLayer(s, point) && !(tValid && LayerKeyTrack(s) < LayerKeyTrack(t));
    if (keep || s == t)
        return;
    std::shared_ptr<CTElement> owner;
    if (tValid) {
        std::lock_guard<std::recursive_mutex> lock(manager->Lock());
        if (const MoLayerPtr layer = manager->GetLayer(t))
            owner = layer->GetOwner();
    }
    const std::shared_ptr<CTDocument> doc = Document();
    // The document goes first: the layers' own flags change only once it has accepted, so the two
    // stay in step.
    if (!doc || !DocumentQueries::SelectOnly(*doc, owner))
        return; // a locked element keeps the selection as it was
    if (sValid)
        if (const MoLayerPtr layer = manager->GetLayer(s))
            layer->SetSelected(0);
    if (tValid)
        if (const MoLayerPtr layer = manager->GetLayer(t))
            layer->SetSelected(1);
    // Sent after both flags are set, so the parent sees the finished selection; -1 and -1 stand
    // for no layer.
    if (parentWidget())
        platform::sendMessage(parentWidget(), kLayerClickedMessage, tValid ? LayerKeyTrack(t) : -1,
                              tValid ? LayerKeyLayer(t) : -1);
}

void CMoLayerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        HandleLButtonDown(inputFlags(event, event->buttons()), event->position().toPoint());
}

void CMoLayerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        HandleLButtonUp(inputFlags(event, event->buttons()), event->position().toPoint());
}

void CMoLayerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    HandleSetCursor(point);
    HandleMouseMove(inputFlags(event, event->buttons()), point);
}

void CMoLayerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget's own handler would call mousePressEvent; taking the event here keeps the second
    // press of a double click from starting a drag or a selection.
    event->accept();
}

void CMoLayerView::HandleLButtonDown(int flags, QPoint point)
{
    // Qt's implicit grab keeps the pointer's input here until the release,
    // which is all the confinement a press needs.
    if (tool_ && toolsEnabled_) {
        setFocus(Qt::MouseFocusReason);
        // With an enabled tool a press ends here either way, so panning by mouse needs the tool to
        // be absent or off.
        if (tool_->OnLButtonDown(flags, point))
            return;
        selectByClick(point);
        return;
    }
    if (panMode_) {
        panning_ = true;
        lastPan_ = point;
    }
}

void CMoLayerView::HandleLButtonUp(int flags, QPoint point)
{
    if (tool_ && toolsEnabled_ && tool_->OnLButtonUp(flags, point))
        return;
    if (panMode_) {
        if (panning_ && parentWidget())
            platform::postMessage(parentWidget(), kOutlinesStaleMessage);
        panning_ = false;
    }
}

void CMoLayerView::HandleMouseMove(int flags, QPoint point)
{
    // A repeat of the same flags and point is dropped; a change of modifier alone still gets
    // through, since it can change what a drag does.
    if (flags == lastMoveFlags_ && point == lastMovePoint_)
        return;
    lastMoveFlags_ = flags;
    lastMovePoint_ = point;
    if (tool_ && toolsEnabled_ && SelectableSelection() != kNoLayerKey && tool_->OnMouseMove(flags, point))
        return;
    if (panMode_ && panning_) {
        if (point != lastPan_)
            PanBy(point.x() - lastPan_.x(), point.y() - lastPan_.y());
        lastPan_ = point;
    }
}

void CMoLayerView::HandleSetCursor(QPoint point)
{
    if (!tool_ || !toolsEnabled_) {
        if (panMode_)
            setCursor(panning_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        else
            unsetCursor();
        return;
    }
    if (SelectableSelection() != kNoLayerKey && tool_->OnSetCursor(this, point))
        return;
    setCursor(Qt::ArrowCursor);
}

void CMoLayerView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (tool_ && toolsEnabled_)
        tool_->OnMouseLeave();
}

// Only the sign of delta counts. The project names the next choice, and its percent becomes
// ten-thousandths: 150 gives 15000. The view is zoomed before the project stores the choice, and
// zoomChosen runs last, when both agree.
void CMoLayerView::zoomByWheel(int delta)
{
    const std::shared_ptr<CProject> project = Project();
    if (!project || delta == 0)
        return;
    const ScaleChoice choice = delta > 0 ? project->GetZoomInChoice() : project->GetZoomOutChoice();
    SetZoom(pimage::MulDiv(10000, choice.percent, 100));
    project->SetScaleChoice(choice);
    project->fitFlag = 0;
    if (services_.zoomChosen)
        services_.zoomChosen(choice);
}

void CMoLayerView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with the wheel belongs to the tool; it never zooms the view.
        if (tool_ && toolsEnabled_ && SelectableSelection() != kNoLayerKey
            && tool_->OnMouseWheel(inputFlags(event, event->buttons()), delta, event->position().toPoint())) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    // One choice per message, however far the wheel turned.
    zoomByWheel(delta);
    event->accept();
}

// Returns 0 when the tool does not take the key, and keyPressEvent then falls back to QWidget's
// handling. An arrow pressed with Shift is not offered to the tool.
int CMoLayerView::HandleKeyDown(int key, int repeat, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ShiftModifier) || !isArrowKey(key) || !tool_ || !toolsEnabled_
        || SelectableSelection() == kNoLayerKey)
        return 0;
    return tool_->OnKeyDown(key, repeat, int(modifiers));
}

int CMoLayerView::HandleKeyUp(int key, int repeat, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ShiftModifier) || !isArrowKey(key) || !tool_ || !toolsEnabled_
        || SelectableSelection() == kNoLayerKey)
        return 0;
    return tool_->OnKeyUp(key, repeat, int(modifiers));
}

void CMoLayerView::keyPressEvent(QKeyEvent* event)
{
    if (HandleKeyDown(event->key(), event->isAutoRepeat() ? 1 : 0, event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CMoLayerView::keyReleaseEvent(QKeyEvent* event)
{
    if (HandleKeyUp(event->key(), event->isAutoRepeat() ? 1 : 0, event->modifiers()))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}
