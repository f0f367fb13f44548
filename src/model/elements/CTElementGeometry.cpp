// The element's rectangles on the timeline, its hit tests and the parts
// the base paints.
#include "model/elements/CTElement.h"

#include "core/CDpiHelper.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/DragImageInfo.h"
#include "model/ElementPaintCache.h"
#include "model/IViewer.h"
#include "model/TimelineSkin.h"

#include <QPainter>

namespace {
// Layout and GetBodyRect both use this height for a property row, so the space one adds is the
// space the other takes off.
int rowHeight()
{
    return CDpiHelper::ScaleYStep(17);
}

void fillRounded(QPainter& dc, const QRect& r, qreal rx, qreal ry, const QColor& color, bool bottomOnly = false)
{
    ElementPaint::FillRoundedBar(dc, r, rx, ry, color, bottomOnly);
}

// The path is inset by half the pen width so that the whole stroke stays inside r. With a 2 pixel
// pen on a rectangle from 0 to 100, the path runs from 1 to 99 and the stroke covers 0 to 100.
void outlineRounded(QPainter& dc, const TRect& r, int rx, int ry, const QColor& color, int width)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color);
    pen.setWidth(width);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    const qreal inset = width / 2.0;
    dc.drawRoundedRect(QRectF(r.left + inset, r.top + inset, r.Width() - width, r.Height() - width), rx, ry);
    dc.restore();
}
} // namespace

TRect CTElement::ToViewRect(const TRect& r) const
{
    auto document = GetDocument();
    // The document is an element too and may have no document link of its own, so it then supplies
    // its own scroll. With neither, the scroll counts as zero. At scale 1 and scroll (100, 20), a
    // corner at (300, 50) goes to (200, 76).
    const CTDocument* doc = document ? document.get() : dynamic_cast<const CTDocument*>(this);
    const int sx = doc ? doc->GetScrollX() : 0;
    const int sy = doc ? doc->GetScrollY() : 0;
    return r.Offset(-sx, -sy + CDpiHelper::ScaleYStep(46));
}

// The part above the property rows and the strip. At scale 1, an element 90 pixels high with two
// rows shown gives 90 - 7 - 34 = 49; with the rows hidden only the strip's 7 comes off.
TRect CTElement::GetBodyRect() const
{
    TRect r = GetRect();
    const int n = PropertyLayerCount();
    if (n >= 1) {
        r.bottom -= CDpiHelper::ScaleY(7);
        if (RowsShown())
            r.bottom -= n * rowHeight();
    }
    return r;
}

TRect CTElement::GetViewRect() const
{
    return ToViewRect(GetRect());
}

TRect CTElement::GetHitRect() const
{
    // Gives back the vertical margin that Layout takes off the row, so the gap between the drawn
    // element and the row's edge still counts as a hit.
    return GetViewRect().Inflated(0, CDpiHelper::ScaleYStep(2));
}

// Sets the rectangles, in document pixels, that the hit tests and the drawing methods read, so it
// has to run again after a change of time, zoom or layer count. Shown rows grow the element
// upwards and its bottom stays put. At scale 1, a row from 100 to 160 with two layers shown gives
// an element from 68 to 158: body to 117, rows to 151, strip to 158.
void CTElement::Layout(const TRect& row)
{
    TRect r = row.Inflated(0, -CDpiHelper::ScaleYStep(2));
    y_ = r.top;
    height_ = r.bottom - r.top;
    x_ = TimeToX(begin_);
    width_ = TimeToX(end_) - x_;
    const int n = PropertyLayerCount();
    const bool shown = RowsShown();
    if (n >= 1 && shown) {
        y_ -= n * rowHeight();
        height_ += n * rowHeight();
    }
    // A very short element stays visible and can be grabbed, so its right edge may lie beyond the
    // x of its end time. Without a viewer both x values are 0 and this width applies too.
    if (width_ < CDpiHelper::ScaleXStep(3))
        width_ = CDpiHelper::ScaleXStep(3);
    stripRect_ = rowsRect_ = toggleRect_ = TRect();
    const TRect e = GetRect();
    if (n >= 1) {
        stripRect_ = e;
        stripRect_.top = e.bottom - CDpiHelper::ScaleY(7);
        const int c = e.left + (e.right - e.left) / 2;
        // A square centred on the top edge of the strip: its upper half, which DrawPropertyToggle
        // fills, stands above the strip.
        toggleRect_ = TRect(c - CDpiHelper::ScaleY(7), e.bottom - 2 * CDpiHelper::ScaleY(7), c + CDpiHelper::ScaleY(7),
                            e.bottom);
        if (shown) {
            rowsRect_ = e;
            rowsRect_.bottom = stripRect_.top;
            rowsRect_.top = rowsRect_.bottom - n * rowHeight();
            // controller_ is used unchecked here, so a layer count of 1 or more must imply that
            // there is a controller.
            const auto& layers = controller_->GetLayers();
            for (int i = 0; i < n; ++i) {
                const TRect rowRect(e.left, rowsRect_.top + i * rowHeight(), e.right, rowsRect_.top + (i + 1) * rowHeight());
                layers[size_t(i)]->SetRowRect(rowRect);
                for (const LayerPropertyPtr& p : layers[size_t(i)]->GetProperties())
                    p->Layout(rowRect);
            }
        }
    }
    leftHandle_ = rightHandle_ = GetBodyRect();
    const int h = CDpiHelper::ScaleXStep(4);
    // The two handles must not overlap. At scale 1, a width of 20 gives handles of 4 pixels each;
    // a width of 7 gives 3 each and leaves one pixel between them.
    if (2 * h < width_) {
        leftHandle_.right = leftHandle_.left + h;
        rightHandle_.left = rightHandle_.right - h;
    } else {
        leftHandle_.right = leftHandle_.left + width_ / 2;
        rightHandle_.left = rightHandle_.right - width_ / 2;
    }
    if (controller_)
        controller_->LayoutTransitions();
}

CTElement* CTElement::HitTest(QPoint point)
{
    return GetRect().Contains(point) ? this : nullptr;
}

// Records which edge was grabbed and how far inside that edge the point lies, for a later trim
// drag; the offset keeps the edge from jumping to the cursor. GetCursorHit calls this as well, so
// asking about the cursor also overwrites the grab state.
bool CTElement::HitTrimHandle(QPoint p)
{
    leftGrabbed_ = rightGrabbed_ = 0;
    grabOffset_ = 0;
    if (leftHandle_.Contains(p)) {
        leftGrabbed_ = 1;
        grabOffset_ = p.x() - leftHandle_.left;
        return true;
    }
    if (rightHandle_.Contains(p)) {
        rightGrabbed_ = 1;
        grabOffset_ = rightHandle_.right - p.x();
        return true;
    }
    return false;
}

bool CTElement::HitPropertyToggle(QPoint p) const
{
    return PropertyLayerCount() >= 1 && toggleRect_.Contains(p);
}

// With the rows shown, the upper half of the toggle lies over the lowest row, so one point can
// satisfy both this test and HitPropertyToggle. A caller has to choose which to ask first.
bool CTElement::HitPropertyRows(QPoint p) const
{
    return PropertyLayerCount() >= 1 && RowsShown() && rowsRect_.Contains(p);
}

void CTElement::SelectByRect(const TRect& rect)
{
    // A locked or disabled element keeps the selection state it has; an editable one outside the
    // rectangle is deselected.
    if (!IsEditable())
        return;
    Select(GetRect().Intersects(rect) ? 1 : 0);
}

void CTElement::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    hit.element = shared_from_this();
    if (IsEditable() && HitTrimHandle(point))
        hit.cursorKind = 2;
}

// Takes view pixels and subtracts origin just before painting. Of cornerFlags, the value 8 alone
// has an effect: it asks for rounding at the bottom only. Without a viewer the bar is its own
// window and is painted uncut.
void CTElement::FillClippedRoundedBar(QPainter& dc, const TRect& view, QPoint origin, const QColor& color,
                                      int cornerFlags) const
{
    TRect r = view;
    TRect client = view;
    if (IViewer* viewer = GetViewer()) {
        client = viewer->GetClientArea();
        const TRect cut = view.Intersected(client);
        if (cut.IsEmpty())
            return;
        // A side cut by the window gets no rounded corner: push it out of sight.
        const int push = CDpiHelper::ScaleXStep(2 * CDpiHelper::ScaleXStep(3));
        r = cut;
        // At scale 1 the push is 6 pixels, twice the corner radius. A bar from -500 to 300 in a
        // window that starts at 0 is painted from -6 to 300, so the left corners fall outside the
        // clip and a long element never needs a shape much wider than the window.
        if (cut.left > view.left)
            r.left -= push;
        if (cut.right < view.right)
            r.right += push;
        if (cut.top > view.top)
            r.top -= push;
        if (cut.bottom < view.bottom)
            r.bottom += push;
    }
    int rx = CDpiHelper::ScaleXStep(3), ry = CDpiHelper::ScaleXStep(3);
    // Measured after the push, so a wide bar of which a sliver is visible keeps the full radius,
    // while a bar that is really narrow gets a smaller one.
    if (r.Width() <= 2 * CDpiHelper::ScaleXStep(3)) {
        rx = CDpiHelper::ScaleXStep(2);
        ry = CDpiHelper::ScaleYStep(2);
    }
    const QRect bar = r.Offset(-origin.x(), -origin.y()).ToQRect();
    const QRect window = client.Offset(-origin.x(), -origin.y()).ToQRect();
    // A bar inside the window needs no cut.
    if (window.contains(bar)) {
        fillRounded(dc, bar, rx, ry, color, cornerFlags == 8);
        return;
    }
    dc.save();
    // Intersecting keeps a clip the caller has already set; replacing it would let the bar paint
    // outside that area.
    dc.setClipRect(window, Qt::IntersectClip);
    fillRounded(dc, bar, rx, ry, color, cornerFlags == 8);
    dc.restore();
}

void CTElement::DrawBody(QPainter& dc, QPoint origin)
{
    const TimelineSkin& skin = TimelineSkin::Of(this);
    FillClippedRoundedBar(dc, GetViewRect(), origin, enabled_ ? skin.elementBorder : skin.elementDisabled, 0);
}

void CTElement::DrawDragFrame(QPainter& dc, QPoint origin)
{
    if (!ShowsDragGhost() || !dragging_)
        return;
    const TRect r = GetViewRect().Offset(-origin.x(), -origin.y());
    int rx = CDpiHelper::ScaleXStep(3), ry = CDpiHelper::ScaleXStep(3);
    if (r.Width() <= 2 * CDpiHelper::ScaleXStep(3)) {
        rx = CDpiHelper::ScaleXStep(2);
        ry = CDpiHelper::ScaleYStep(2);
    }
    QColor c = TimelineSkin::Of(this).elementBorder;
    // Translucent, so what was painted earlier still shows through the tint.
    c.setAlpha(120);
    fillRounded(dc, r.ToQRect(), rx, ry, c);
}

void CTElement::DrawPropertyRows(QPainter& dc, QPoint origin)
{
    if (PropertyLayerCount() < 1 || !RowsShown())
        return;
    const TimelineSkin& skin = TimelineSkin::Of(this);
    for (const LayerPtr& layer : controller_->GetLayers()) {
        // The row rectangles come from the last Layout and are in document pixels, hence the
        // conversion here.
        dc.fillRect(ToViewRect(layer->GetRowRect()).Offset(-origin.x(), -origin.y()).ToQRect(), skin.propertyBar);
        for (const LayerPropertyPtr& p : layer->GetProperties())
            p->Draw(dc, origin);
    }
}

void CTElement::DrawPropertyStrip(QPainter& dc, QPoint origin)
{
    if (PropertyLayerCount() < 1)
        return;
    FillClippedRoundedBar(dc, ToViewRect(stripRect_), origin, TimelineSkin::Of(this).propertyStrip, 8);
}

void CTElement::DrawPropertyToggle(QPainter& dc, QPoint origin)
{
    // An element narrower than the toggle gets none, as the half circle would stick out over its
    // neighbours.
    if (PropertyLayerCount() < 1 || width_ < toggleRect_.Width())
        return;
    const TRect view = ToViewRect(toggleRect_);
    if (IViewer* viewer = GetViewer(); viewer && !view.Intersects(viewer->GetClientArea()))
        return;
    const TimelineSkin& skin = TimelineSkin::Of(this);
    const TRect r = view.Offset(-origin.x(), -origin.y());
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(Qt::NoPen);
    dc.setBrush(skin.propertyStrip);
    // Qt counts pie angles in sixteenths of a degree, so this is the upper half of the circle.
    dc.drawPie(r.ToQRect(), 0, 180 * 16);
    dc.restore();
    const QImage& arrow = RowsShown() ? skin.arrowDown : skin.arrowUp;
    if (!arrow.isNull())
        dc.drawImage(QPoint(r.left + (r.Width() - arrow.width()) / 2, r.top + (r.Height() - arrow.height()) / 2), arrow);
}

void CTElement::DrawSelectionFrame(QPainter& dc, QPoint origin)
{
    if (!IsSelected())
        return;
    TRect r = GetViewRect().Offset(-origin.x(), -origin.y());
    r.right -= CDpiHelper::ScaleXStep(1);
    int rx = CDpiHelper::ScaleXStep(3), ry = CDpiHelper::ScaleXStep(3);
    if (width_ <= 2 * CDpiHelper::ScaleXStep(3)) {
        rx = CDpiHelper::ScaleXStep(1);
        ry = CDpiHelper::ScaleYStep(1);
    }
    outlineRounded(dc, r, rx, ry, TimelineSkin::Of(this).selectionFrame, CDpiHelper::ScaleXStep(1));
}

void CTElement::DrawTransitionDropZone(QPainter& dc, QPoint origin)
{
    const DragImageInfo& drag = GetDragImageInfo();
    if (!drag.active || drag.kind != LibraryDragKind::Transition || !CanAcceptTransition())
        return;
    TRect e = GetRect();
    // Shown property rows, and the strip below them, are left out of the zones.
    if (RowsShown() && !rowsRect_.IsEmpty())
        e.bottom = rowsRect_.top;
    const TRect r = ToViewRect(e).Offset(-origin.x(), -origin.y());
    const int w = r.Width();
    const QColor zone = ColorFromColorRef(0x03C2F9);
    if (w <= CDpiHelper::ScaleXStep(3))
        return;
    // Too narrow for filled zones: two thin bars mark the ends instead. At scale 1 this covers
    // widths from 4 to 9.
    if (w <= CDpiHelper::ScaleXStep(9)) {
        const int top = r.top + CDpiHelper::ScaleXStep(3);
        const int h = r.Height() - 2 * CDpiHelper::ScaleXStep(3);
        const int bw = CDpiHelper::ScaleXStep(1);
        dc.fillRect(QRect(r.left + CDpiHelper::ScaleXStep(1), top, bw, h), zone);
        dc.fillRect(QRect(r.right - CDpiHelper::ScaleXStep(2), top, bw, h), zone);
        return;
    }
    int z = CDpiHelper::ScaleXStep(50);
    // Keeps at least the middle third clear. At scale 1, a width of 120 is below 150, so each zone
    // is 40 wide.
    if (w < 3 * z)
        z = w / 3;
    QColor faint = zone;
    faint.setAlpha(100);
    const int radius = CDpiHelper::ScaleXStep(3);
    fillRounded(dc, QRect(r.left, r.top, z, r.Height()), radius, radius, faint);
    fillRounded(dc, QRect(r.right - z, r.top, z, r.Height()), radius, radius, faint);
    DrawSelectionFrame(dc, origin);
}

void CTElement::DrawDropHighlight(QPainter& dc, QPoint origin)
{
    const DragImageInfo& drag = GetDragImageInfo();
    if (!drag.active)
        return;
    bool accepts = false;
    // Transitions fall to the default and get no frame here, because DrawTransitionDropZone marks
    // them at the element's ends.
    switch (drag.kind) {
    case LibraryDragKind::Filter: accepts = CanAcceptFilter(drag.itemId); break;
    case LibraryDragKind::AudioEffect: accepts = CanAcceptAudioEffect(); break;
    case LibraryDragKind::ClipSpeed: accepts = CanAcceptClipSpeed(); break;
    case LibraryDragKind::Animation: accepts = CanAcceptAnimation(); break;
    case LibraryDragKind::Behavior: accepts = CanAcceptBehavior(drag.itemId); break;
    default: break;
    }
    if (!accepts)
        return;
    const TimelineSkin& skin = TimelineSkin::Of(this);
    const int radius = width_ > CDpiHelper::ScaleXStep(6) ? CDpiHelper::ScaleXStep(3) : CDpiHelper::ScaleXStep(3) / 2;
    outlineRounded(dc, GetViewRect().Offset(-origin.x(), -origin.y()), radius, radius,
                   dropTarget_ ? skin.dropTargetFrame : skin.dropCandidateFrame, CDpiHelper::ScaleXStep(2));
}

void CTElement::DrawTransitions(QPainter& dc, QPoint origin)
{
    if (controller_)
        controller_->DrawTransitions(dc, origin);
}
