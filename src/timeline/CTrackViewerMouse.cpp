// The timeline window's mouse gestures: ruler drags, clicks, the rubber
// band, trims, drag-moves of the selected clips, transition grips, filter,
// clip-speed and animation bars, and volume envelopes.
#include "timeline/CTrackViewer.h"

#include "commands/CCommandHistory.h"
#include "commands/ClipSpeedCommands.h"
#include "commands/DocumentOperations.h"
#include "commands/EditOperations.h"
#include "commands/FilterCommands.h"
#include "commands/TransitionCommands.h"
#include "core/AppWindows.h"
#include "core/CDpiHelper.h"
#include "core/Timecode.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "document/EditModeQueries.h"
#include "model/CTDocument.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/elements/CTAudioStream.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CTransitionProperty.h"
#include "timeline/CDragMoveData.h"
#include "timeline/RulerItems.h"
#include "uicontrols/CToolTipDlg.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

constexpr int kLeftButtonKey = 1;
constexpr int kShiftKey = 4;
constexpr int kControlKey = 8;

// The flags are separate bits and combine: left button, Shift and Control together give 1 + 4 + 8
// = 13. At a release Qt no longer lists the released button in buttons(), so OnLButtonUp gets no
// left-button flag.
int KeyFlags(const QMouseEvent* e)
{
    int keys = 0;
    if (e->buttons() & Qt::LeftButton)
        keys |= kLeftButtonKey;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= kShiftKey;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= kControlKey;
    return keys;
}

} // namespace

// Just arms the drag; the clip starts to move in DragPressedElement, on a later step that reaches
// MoveStep.
void CTrackViewer::BeginDragMove(const std::shared_ptr<CTElement>& element, QPoint documentPoint)
{
    if (document_ && element)
        DragMoveDataFor(document_).BeginDrag(element, documentPoint);
}

// OnLButtonDown clears these members before it hands the press to the clip, so what is set during
// that call is kept for the moves that follow. A null transition also clears the resize flag.
void CTrackViewer::SetTransitionUnderEdit(const std::shared_ptr<CTransitionProperty>& transition, bool resize)
{
    pressedTransition_ = transition;
    transitionResize_ = transition && resize;
}

void CTrackViewer::SetPropertyUnderEdit(const std::shared_ptr<CLayerProperty>& property)
{
    pressedBar_ = property;
}

void CTrackViewer::BeginAnimationDrag(const std::shared_ptr<CAnimationProperty>& animation, bool resize)
{
    pressedAnimation_ = animation;
    animationResize_ = animation && resize;
}

void CTrackViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(KeyFlags(event), pt);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(KeyFlags(event), pt);
}

// With the left button held but no press taken here, as after a double click, the move is neither
// a drag nor a hover.
void CTrackViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (leftDown_ && (event->buttons() & Qt::LeftButton))
        OnMouseMoveWithButton(KeyFlags(event), event->position().toPoint());
    else if (!(event->buttons() & Qt::LeftButton))
        UpdateHover(event->position().toPoint());
}

void CTrackViewer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(KeyFlags(event), pt);
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(KeyFlags(event), pt);
}

void CTrackViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(KeyFlags(event), event->position().toPoint());
}

// Clears the traces of the last gesture, even without a document, and then decides once which
// gesture this press starts: ruler, rubber band or clip. The moves and the release go by that
// choice.
void CTrackViewer::OnLButtonDown(int keys, QPoint pt)
{
    setFocus(Qt::MouseFocusReason);
    leftDown_ = true;
    bandActive_ = false;
    dragMoving_ = false;
    pressPoint_ = lastDragPoint_ = pt;
    pressedElement_.reset();
    pressedTransition_.reset();
    transitionResize_ = resizingTransition_ = false;
    pressedBar_.reset();
    resizingBar_ = movingBar_ = false;
    pressedAnimation_.reset();
    animationResize_ = resizingAnimation_ = movingAnimation_ = false;
    band_ = TRect();
    if (!document_)
        return;
    // While the button is held the timeline never narrows under the pointer.
    document_->SetMinimumWidth(document_->GetWidth());
    pressInRuler_ = pt.y() < CDpiHelper::ScaleYStep(kRulerHeight);
    if (pressInRuler_) {
        using RulerItems::Kind;
        lastRulerPoint_ = pt;
        // Sets pressed to 1 or 0 on each item, so a mark left from before is overwritten. Several
        // overlapping items can be pressed at once; DragRulerItem settles which one moves.
        auto hit = [&](Kind kind, CTimelineMarkerItem* item, int* grab) {
            if (item)
                item->pressed = RulerItems::HitTest(kind, *item, RulerItems::PictureSize(RulerItems::PictureOf(kind)),
                                                    pt, grab)
                                    ? 1
                                    : 0;
        };
        hit(Kind::Playhead, document_->GetPlayheadItem(), &grabPlayhead_);
        hit(Kind::SelectionStart, document_->GetLeftMarker(), &grabStart_);
        hit(Kind::SelectionEnd, document_->GetRightMarker(), &grabEnd_);
        ShowSelectionTip(false);
        // The playhead first; a press away from every item makes it jump there.
        TRect changed;
        if (document_->OnMarkerMouse(pt, &changed)) {
            // After the jump the playhead lies under the pointer, so the drag that may follow
            // needs no grab offset.
            grabPlayhead_ = 0;
            // The caption under the playhead's new place is the one edited.
            EditModeQueries::MoveCaptionEditToPlayhead(*document_);
        }
        NotifyCurrentTimeChanged(*document_);
        update();
        return;
    }
    const QPoint q = DocumentPoint(pt);
    CTElement* hit = document_->HitTest(q);
    if (!hit)
        return;
    const bool container = dynamic_cast<CTContainer*>(hit) != nullptr;
    // Remembered by a weak pointer found through the id, because the hit is a raw pointer and the
    // clip may go away before the release. A container is left out, so a drag on it can become a
    // rubber band.
    if (!container)
        pressedElement_ = document_->FindById(hit->GetId());
    if (hit->OnLButtonDown(keys, q)) {
        NotifySelectionChanged(*document_, 0);
        if (container) {
            bandActive_ = true;
            // Kept in document coordinates, so the anchor stays on its spot in the tracks while
            // the view scrolls.
            bandAnchor_ = q;
        }
    }
    // A grabbed trim handle: the docking snapper keeps the edge on the point it lies on.
    if (ElementPtr e = pressedElement_.lock();
        e && (e->IsLeftHandleGrabbed() || e->IsRightHandleGrabbed()) && !(keys & (kShiftKey | kControlKey))) {
        CDockingSnapper& snapper = DragMoveDataFor(document_).Snapper();
        // The points must be current before the edge is looked up among them. With Shift or
        // Control this step is left out, and DragTrimEdge rebuilds the points itself on its first
        // move.
        snapper.Rebuild();
        snapper.FindAlignmentAt(*e, e->IsLeftHandleGrabbed() != 0);
    }
    update();
}

void CTrackViewer::OnMouseMoveWithButton(int keys, QPoint pt)
{
    if (!document_)
        return;
    if (pressInRuler_) {
        if (pt != pressPoint_)
            DragRulerItem(pt);
        return;
    }
    if (bandActive_)
        DragRubberBand(pt);
    else
        DragPressedElement(keys, pt);
}

// Returns the new offset and leaves applying it to the caller. With a view from 0 to 1000 and a
// margin of 45, a pointer at 980 adds 25; at -50 with an offset of 30 the result is 0, not -20.
int CTrackViewer::HorizontalAutoScroll(QPoint pt) const
{
    // Past the left edge only while there is something to the left; within
    // the margin of the right edge by the overshoot.  No timer: a pointer
    // held still outside the view scrolls no further.
    const TRect v = GetViewRect();
    const int margin = CDpiHelper::ScaleX(45);
    int sx = document_->GetScrollX();
    if (pt.x() < v.left && sx >= 1)
        sx = std::max(0, sx - std::abs(pt.x()));
    else if (pt.x() + margin > v.right)
        sx += std::abs(pt.x() + margin - v.right);
    return sx;
}

void CTrackViewer::DragRulerItem(QPoint pt)
{
    if (pt.x() == lastRulerPoint_.x())
        return;
    lastRulerPoint_ = pt;
    // Window x of document position 0. With a scroll of 300 it is -300, so an x of -350 is raised
    // to -300 and becomes document position 0 below.
    const int minimum = -document_->GetScrollX();
    CTimelineMarkerItem* item = nullptr;
    int x = pt.x();
    // When items overlap the playhead wins, then the start marker. The start marker's grab is
    // added while the other two are subtracted, so this has to stay in step with how
    // RulerItems::HitTest measures it.
    if (document_->GetPlayheadItem() && document_->GetPlayheadItem()->pressed) {
        item = document_->GetPlayheadItem();
        x -= grabPlayhead_;
    } else if (document_->GetLeftMarker() && document_->GetLeftMarker()->pressed) {
        item = document_->GetLeftMarker();
        x += grabStart_;
    } else if (document_->GetRightMarker() && document_->GetRightMarker()->pressed) {
        item = document_->GetRightMarker();
        x -= grabEnd_;
    }
    if (!item)
        return;
    // Snapped to a frame boundary of the pixel, never before time 0.
    const int absolute = std::max(x, minimum) + document_->GetScrollX();
    const int snapped = SnapX(absolute) - document_->GetScrollX();
    RulerItems::SetPosition(*document_, *item, snapped);
    // Near an edge the timeline follows the item; the layout then keeps its
    // width beyond the item.
    const int sx = HorizontalAutoScroll(pt);
    if (sx != document_->GetScrollX()) {
        document_->SetScroll(sx, document_->GetScrollY());
        Layout();
    }
    document_->UpdateMarkerPositions();
    ShowSelectionTip(true);
    NotifyCurrentTimeChanged(*document_);
    update();
}

// Above or below the track area the tracks scroll by the overshoot.
bool CTrackViewer::VerticalAutoScroll(QPoint pt)
{
    const TRect v = GetViewRect();
    const int before = document_->GetScrollY();
    if (pt.y() < v.top)
        SetVerticalScroll(before - (v.top - pt.y()));
    else if (pt.y() > v.bottom)
        SetVerticalScroll(before + (pt.y() - v.bottom));
    return document_->GetScrollY() != before;
}

void CTrackViewer::DragRubberBand(QPoint pt)
{
    const bool scrolled = VerticalAutoScroll(pt);
    // The band reaches past either side by the overshoot, the right side
    // from within its margin.
    const TRect v = GetViewRect();
    const int margin = CDpiHelper::ScaleX(30);
    int sx = document_->GetScrollX();
    if (pt.x() < 0)
        sx = std::max(0, sx - std::abs(pt.x()));
    else if (pt.x() > v.right - margin)
        sx += std::abs(pt.x() + margin - v.right);
    if (sx != document_->GetScrollX()) {
        document_->SetScroll(sx, document_->GetScrollY());
        Layout();
        document_->UpdateMarkerPositions();
    }
    if (scrolled && services_.headersScrolled)
        services_.headersScrolled();
    const int r = CDpiHelper::ScaleYStep(kRulerHeight);
    // Worked out after both scrolls; with the old offsets the far corner would fall behind the
    // pointer by one step.
    const QPoint far(pt.x() + document_->GetScrollX(), pt.y() + document_->GetScrollY() - r);
    // Minimum and maximum keep the rectangle upright for every drag direction: anchor (100, 50)
    // and far corner (40, 80) give left 40, top 50, right 100, bottom 80.
    band_ = TRect(std::min(bandAnchor_.x(), far.x()), std::min(bandAnchor_.y(), far.y()),
                  std::max(bandAnchor_.x(), far.x()), std::max(bandAnchor_.y(), far.y()));
    document_->SelectByRect(band_);
    update();
}

// The checks are in order of precedence: animation bar, volume envelope, transition, filter or
// clip-speed bar, trim handle, and last the move of the clip. What was stored at the press decides
// which applies; a still pointer or a clip that is gone does nothing.
void CTrackViewer::DragPressedElement(int keys, QPoint pt)
{
    const ElementPtr e = pressedElement_.lock();
    if (pt == lastDragPoint_ || !e || !e->IsEditable())
        return;
    if (const std::shared_ptr<CAnimationProperty> a = pressedAnimation_.lock()) {
        DragAnimation(DocumentPoint(pt), a);
        lastDragPoint_ = pt;
        return;
    }
    // A grabbed volume point or segment of a clip's envelope; the clip's
    // release records the change.
    if (auto* stream = dynamic_cast<CTAudioStream*>(e.get());
        stream && !e->IsLeftHandleGrabbed() && !e->IsRightHandleGrabbed() &&
        stream->DragEnvelope(keys, DocumentPoint(pt))) {
        lastDragPoint_ = pt;
        NotifyAudioChanged(*document_, e.get());
        update();
        return;
    }
    if (const TransitionPtr t = pressedTransition_.lock()) {
        const QPoint q = DocumentPoint(pt);
        if (transitionResize_) {
            DragTransitionEdge(q, t);
            lastDragPoint_ = pt;
            return;
        }
        // A transition's body carries its element alone.  The move starts
        // from the press so that the clip keeps up with the pointer.
        pressedTransition_.reset();
        // The transition has just been let go, so this switch happens once per press. With the
        // drag armed, the same mouse event can go on below to the first MoveStep.
        MediaElementMouse::DeselectDocument(*e);
        e->Select(1);
        NotifySelectionChanged(*document_, 0);
        BeginDragMove(e, DocumentPoint(pressPoint_));
    }
    if (const std::shared_ptr<CLayerProperty> bar = pressedBar_.lock()) {
        DragPropertyBar(pt, DocumentPoint(pt), bar);
        lastDragPoint_ = pt;
        return;
    }
    // dragMoving_ keeps a move in progress from turning into a trim. A grabbed handle on a clip
    // that cannot be resized swallows the drag, so the clip is not moved instead.
    if ((e->IsLeftHandleGrabbed() || e->IsRightHandleGrabbed()) && !dragMoving_) {
        if (e->CanResize())
            DragTrimEdge(keys, pt, e);
        lastDragPoint_ = pt;
        return;
    }
    CDragMoveData& drag = DragMoveDataFor(document_);
    if (!drag.IsActive() || !e->CanMove()) {
        lastDragPoint_ = pt;
        return;
    }
    dragMoving_ = true;
    const QPoint q = DocumentPoint(pt);
    if (drag.MoveStep(keys & kControlKey, q)) {
        document_->ApplyDefaultDuration();
        // VerticalAutoScroll stands first in the condition because it does the scrolling; behind
        // the callback test it would not run in a window without that callback.
        if (VerticalAutoScroll(pt) && services_.headersScrolled)
            services_.headersScrolled();
        document_->SetScroll(HorizontalAutoScroll(pt), document_->GetScrollY());
        Layout();
        document_->UpdateMarkerPositions();
        update();
    }
    lastDragPoint_ = pt;
}

// Trims the clip directly as the pointer moves and leaves the final resize to OnLButtonUp, which
// needs the times kept here from the first move.
void CTrackViewer::DragTrimEdge(int keys, QPoint pt, const ElementPtr& e)
{
    CDockingSnapper& snapper = DragMoveDataFor(document_).Snapper();
    // Done on the first move, not at the press, so a click on a handle leaves trimming_ off and
    // the release reports no resize.
    if (!trimming_) {
        trimming_ = true;
        trimLeft_ = e->IsLeftHandleGrabbed() != 0;
        trimEdgeAtStart_ = trimLeft_ ? e->GetBeginTime() : e->GetEndTime();
        trimSourceAtStart_ = trimLeft_ ? e->GetSourceBegin() : e->GetSourceEnd();
        e->SetTrimming(1);
        // A trim started with a modifier has no point to stay on.
        if (keys & (kShiftKey | kControlKey))
            snapper.Rebuild();
    }
    const QPoint q = DocumentPoint(pt);
    const double begin = e->GetBeginTime(), end = e->GetEndTime();
    if (keys & kControlKey) {
        // No snapping, and no guide lines.
        for (CAlignment& point : document_->GetAlignmentManager().Points())
            point.value1 = 0;
        e->DragTrimHandle(q);
    } else {
        // The order matters: the state is saved before the handle moves, and the snapper then
        // works on the edge that the pointer has placed.
        snapper.SaveTrimState(*e);
        e->DragTrimHandle(q);
        snapper.SnapTrimEdge(*e);
    }
    // The pointer can move on while the edge stays where it is, for example held by a snap. Then
    // neither time differs by 1e-9 or more, and the engine composition is not built again.
    if (std::abs(e->GetBeginTime() - begin) < 1e-9 && std::abs(e->GetEndTime() - end) < 1e-9)
        return;
    document_->ApplyDefaultDuration();
    document_->SetScroll(HorizontalAutoScroll(pt), document_->GetScrollY());
    Layout();
    document_->UpdateMarkerPositions();
    // The trimmed edge may have left its neighbour: its transition there
    // checks its connection again, and the preview follows the new times.
    if (const ElementPtr again = document_->FindById(e->GetId()))
        DocumentQueries::SyncTransitions({again}, trimLeft_ ? 1 : 0, trimLeft_ ? 0 : 1);
    document_->BuildEngineComposition(0);
    document_->NotifyTimelineChanged();
    update();
}

void CTrackViewer::DragTransitionEdge(QPoint q, const TransitionPtr& t)
{
    // The anchor has to be set before the first DragEdge, and once: OnLButtonUp compares the final
    // length with it to decide whether there is a change to record.
    if (!resizingTransition_) {
        resizingTransition_ = true;
        t->SetDragAnchor(false); // the length the command puts back
    }
    t->DragEdge(q.x());
    Layout();
    update();
    const TRect bar = t->GetViewRect();
    const bool start = t->GetDirection() == TransitionDirection::Start;
    const double fps = t->GetOwnerElement() ? t->GetOwnerElement()->GetFrameRate() : GetFrameRate();
    ShowTipAt(FormatTimecode(t->GetLength(), fps),
              QPoint(start ? bar.left : bar.right, bar.bottom + CDpiHelper::ScaleX(8)), &bar, true);
}

// Drag mode 0 moves the bar, 1 drags its begin edge and any other value its end edge. The bar
// changes live, and CommitBarDrags later records the difference from the anchor set on the first
// move.
void CTrackViewer::DragPropertyBar(QPoint pt, QPoint q, const std::shared_ptr<CLayerProperty>& bar)
{
    const bool clipSpeed = bar->GetPropertyType() == PropertyTypeId::ClipSpeed;
    if (bar->GetDragMode() == 0) {
        if (!movingBar_) {
            movingBar_ = true;
            bar->SetDragAnchor(true); // the begin the command puts back
        }
        bar->DragMove(q.x());
        Layout();
        update();
        return;
    }
    if (!resizingBar_) {
        resizingBar_ = true;
        bar->ResetDragAnchor(); // the edge, and a clip speed's speed, from before
    }
    const double speedBefore = clipSpeed ? static_cast<CClipSpeedProperty&>(*bar).GetSpeed() : 0.0;
    bar->DragEdge(q.x());
    if (clipSpeed) {
        // A new speed changes the clip's length and what the engine plays,
        // and the clip speed panel shows it while the edge moves.
        auto& speed = static_cast<CClipSpeedProperty&>(*bar);
        if (speed.GetSpeed() != speedBefore)
            NotifyClipSpeedResized(*document_, &speed, 0);
        document_->ApplyDefaultDuration();
        document_->BuildEngineComposition(0);
    }
    const int sx = HorizontalAutoScroll(pt);
    if (sx != document_->GetScrollX())
        document_->SetScroll(sx, document_->GetScrollY());
    Layout();
    document_->UpdateMarkerPositions();
    if (clipSpeed) {
        document_->NotifyTimelineChanged();
        const TRect view = bar->GetViewRect();
        const int step = CDpiHelper::ScaleX(8);
        // The tip sits a step inside the edge being dragged; the bar's rectangle goes along as
        // anchor so that the tip can flip above it near the screen's lower edge.
        const QPoint at(bar->GetDragMode() == 1 ? view.left + step : view.right - step, view.bottom + step);
        ShowTipAt(bar->GetTooltipText(), at, &view, true);
    }
    update();
}

void CTrackViewer::DragAnimation(QPoint q, const std::shared_ptr<CAnimationProperty>& a)
{
    // A hot handle means a resize. animationResize_ without one does nothing, so a press meant as
    // a resize cannot turn into a move.
    if (a->startHandleHot || a->endHandleHot) {
        if (!resizingAnimation_) {
            resizingAnimation_ = true;
            animationBeginEdge_ = a->startHandleHot != 0;
            animationAtStart_ = animationBeginEdge_ ? a->GetBeginTime() : a->GetEndTime();
        }
        // Every selected bar's same edge moves by the same amount.
        EditOperations::DragAnimationEdge(*document_, a, animationBeginEdge_, q.x());
    } else if (!animationResize_) {
        if (!movingAnimation_) {
            movingAnimation_ = true;
            animationAtStart_ = a->GetBeginTime();
        }
        // The selected bars move together, by what every clip's bars allow;
        // the command at the release takes them back as one.
        const double t = PixelsToTime(std::max(q.x(), 0), true);
        double delta = t - a->timeAtPoint;
        if (std::abs(delta) < 1e-9)
            return;
        EditOperations::MoveSelectedAnimations(*document_, delta, delta > 0 ? 1 : 0);
        // The next step measures from here. A pointer at 2.5 with timeAtPoint at 2.0 asks for a
        // shift of 0.5; without this line the following event would ask for that shift again.
        a->timeAtPoint += delta;
    } else {
        return;
    }
    Layout();
    update();
    const TRect view = a->GetViewRect();
    const bool left = !resizingAnimation_ || animationBeginEdge_;
    ShowTipAt(a->GetTimeTooltipText(), QPoint(left ? view.left : view.right, view.bottom + CDpiHelper::ScaleX(8)),
              &view, true);
}

// Turns the live changes of a drag into commands. Returns false when an animation bar was dragged,
// and OnLButtonUp then does not pass the release on to the clip.
bool CTrackViewer::CommitBarDrags()
{
    bool forward = true;
    if (const std::shared_ptr<CLayerProperty> bar = pressedBar_.lock()) {
        const double anchor = bar->GetDragAnchor();
        if (resizingBar_) {
            const bool beginEdge = bar->GetDragMode() == 1;
            if (auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(bar)) {
                // The begin edge is 0 for this command but 1 for the filter command below, so the
                // two arguments cannot be exchanged. A speed back at its start value records
                // nothing.
                if (std::abs(speed->GetSpeed() - speed->GetSpeedAtDragStart()) >= 1e-9)
                    RunNewCommand<CCommandResizeClipSpeedProperty>(document_, speed, beginEdge ? 0 : 1,
                                                                   speed->GetSpeedAtDragStart(), speed->GetSpeed());
            } else if (std::abs((beginEdge ? bar->GetBeginTime() : bar->GetEndTime()) - anchor) >= 1e-9) {
                RunNewCommand<CCommandResizeFilterLayerProperty>(document_, bar, beginEdge ? 1 : 0, anchor);
            }
        } else if (movingBar_ && std::abs(bar->GetBeginTime() - anchor) >= 1e-9) {
            RunNewCommand<CCommandMoveFilterLayerProperty>(document_, bar, anchor);
        }
    }
    if (const std::shared_ptr<CAnimationProperty> a = pressedAnimation_.lock()) {
        if (resizingAnimation_) {
            EditOperations::CommitAnimationResize(*document_, a, animationBeginEdge_, animationAtStart_);
            // A handle left hot would make DragAnimation treat the next drag of this bar as a
            // resize.
            a->startHandleHot = a->endHandleHot = 0;
            forward = false;
        } else if (movingAnimation_) {
            EditOperations::CommitAnimationMove(*document_, a, animationAtStart_);
            forward = false;
        }
    }
    resizingBar_ = movingBar_ = false;
    resizingAnimation_ = movingAnimation_ = false;
    return forward;
}

// Closes whatever gesture the press began. Changes are recorded first, while the pressed pointers
// are still set; then the release goes to the clip, and the layout and the reset come last. A
// release without a press here, as at the end of a double click, does nothing.
void CTrackViewer::OnLButtonUp(int keys, QPoint pt)
{
    const bool wasDown = leftDown_;
    leftDown_ = false;
    if (!document_ || !wasDown)
        return;
    bandActive_ = false;
    band_ = TRect();
    HideHoverTip();
    if (services_.sharedTip)
        services_.sharedTip->hide();
    CTimelineMarkerItem* left = document_->GetLeftMarker();
    CTimelineMarkerItem* right = document_->GetRightMarker();
    // A marker dragged past the other leaves the pair crossed: 8.0 and 3.0 become 3.0 and 8.0.
    // Just the times are swapped, so the positions are worked out anew.
    if (left && right && left->time - right->time >= 1e-6) {
        std::swap(left->time, right->time);
        document_->UpdateMarkerPositions();
    }
    for (CTimelineMarkerItem* item : {static_cast<CTimelineMarkerItem*>(document_->GetPlayheadItem()), left, right})
        if (item)
            item->pressed = 0;
    document_->UpdateMarkerMode();
    // The clip already has its new edge from DragTrimEdge; the saved edge and source times tell
    // ResizeElement where the trim began.
    if (trimming_) {
        trimming_ = false;
        if (ElementPtr e = pressedElement_.lock())
            DocumentOperations::ResizeElement(*document_, e, trimLeft_ ? 1 : 0, trimEdgeAtStart_, trimSourceAtStart_);
    }
    const bool forward = CommitBarDrags();
    if (resizingTransition_) {
        resizingTransition_ = false;
        // A grip pressed and let go without a change records nothing.
        const TransitionPtr t = pressedTransition_.lock();
        if (t && std::abs(t->GetLength() - t->GetDragAnchor()) >= 1e-9)
            RunNewCommand<CCommandTransitionUpdateTimestamp>(document_, t);
    }
    CDragMoveData& drag = DragMoveDataFor(document_);
    if (drag.IsActive()) {
        drag.Drop();
        // The dropped clip is shown as it now is, not dimmed by the mark.
        Unmark();
        justDropped_ = pressedElement_;
    }
    document_->SetTrimming(0);
    // Lifts the limit set at the press; it comes before Layout so that the timeline can shrink in
    // this very step.
    document_->SetMinimumWidth(0);
    if (!pressInRuler_ && forward) {
        if (ElementPtr e = pressedElement_.lock()) {
            if (e->OnLButtonUp(keys, DocumentPoint(pt)))
                NotifySelectionChanged(*document_, 0);
        }
    }
    document_->RebuildAlignments();
    Layout();
    dragMoving_ = false;
    dragMode_ = 0;
    pressInRuler_ = false;
    pressedElement_.reset();
    pressedTransition_.reset();
    transitionResize_ = false;
    pressedBar_.reset();
    pressedAnimation_.reset();
    animationResize_ = false;
    pressPoint_ = QPoint();
    update();
}

// Clears the stored click before the first return, so that a menu opened later does not act on an
// earlier clip.
void CTrackViewer::OnRButtonDown(int keys, QPoint pt)
{
    rightClickPoint_ = QPoint();
    rightClicked_.reset();
    rightClickedAnimation_.reset();
    HideHoverTip();
    if (!document_)
        return;
    const QPoint q = DocumentPoint(pt);
    if (CTElement* hit = document_->HitTest(q))
        if (hit->OnRButtonDown(keys, q))
            NotifySelectionChanged(*document_, 0);
    update();
}

void CTrackViewer::OnRButtonUp(int keys, QPoint pt)
{
    if (!document_)
        return;
    const QPoint q = DocumentPoint(pt);
    const CTimelineMarkerItem* left = document_->GetLeftMarker();
    const CTimelineMarkerItem* right = document_->GetRightMarker();
    // Both ends are outside: with markers at 100 and 300, x 100 is out and 101 is in. Markers on
    // the same spot make no range, and their order does not matter.
    const bool inside = left && right && left->x != right->x && q.x() > std::min(left->x, right->x) &&
                        q.x() < std::max(left->x, right->x);
    if (!inside)
        DocumentQueries::ClearSelectionRange(*document_);
    AppWindows::PostToMainWindow(kRefreshEditToolbarMessage);
    // MenuContext reads this point and the two members filled below, so they are set before a menu
    // is opened.
    rightClickPoint_ = q;
    CTElement* hit = document_->HitTest(q);
    // For a container, the qualified call further down runs CTElement's own handler and not an
    // override of it.
    if (hit && !dynamic_cast<CTContainer*>(hit)) {
        if (ElementPtr e = document_->FindById(hit->GetId())) {
            rightClicked_ = e;
            rightClickedAnimation_ = e->AnimationAtPoint(q);
            e->OnRButtonUp(keys, q);
        }
    } else if (hit && hit->CTElement::OnRButtonUp(keys, q)) {
        // Empty track space inside the range: the range's menu.
        ShowSelectionContextMenu();
    } else if (hit) {
        // q is a document point already; passing false would add the scroll a second time.
        PopupTrackMenu(true, q);
    }
    update();
}

// Qt sends this in place of the second press, so leftDown_ stays off and holding the button
// afterwards starts no drag.
void CTrackViewer::OnLButtonDblClk(int keys, QPoint pt)
{
    if (!document_)
        return;
    if (pt.y() < CDpiHelper::ScaleYStep(kRulerHeight)) {
        DocumentQueries::ClearSelectionRange(*document_);
        update();
        return;
    }
    CTElement* hit = document_->HitTest(DocumentPoint(pt));
    if (!hit || dynamic_cast<CTContainer*>(hit) || !hit->IsEditable())
        return;
    if (hit->OnLButtonDblClk(keys, pt)) {
        TRect changed;
        document_->CollapseSelectionToPlayhead(&changed, true, hit->GetBeginTime());
        NotifyCurrentTimeChanged(*document_);
        NotifyTextEditRequested(*document_);
        // A caption is edited where it is double-clicked, also after its
        // editing ended.
        if (hit->GetTypeCode() == ElementTypeCode::Caption)
            if (const ElementPtr caption = document_->FindById(hit->GetId())) {
                EditModeQueries::StartCaptionEdit(*document_, caption);
                NotifyCaptionEditStarted(*document_, caption);
            }
        update();
    }
}
