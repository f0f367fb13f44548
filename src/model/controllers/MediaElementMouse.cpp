/*
 * Routes a mouse event on a timeline element to the first thing under the pointer that takes it:
 * property row, animation bar, volume envelope, transition bar or the element itself. The Kind
 * flags switch single steps on or off, so one set of handlers serves several element types. A
 * press selects and starts drags through the viewer, while the release finishes what a press
 * cannot decide yet, such as deselecting or narrowing the selection. Between the two, the state
 * lives in the element's deselect-on-release flag, the animation's selectedAtPress and the
 * viewer's button-down point.
 */
#include "model/controllers/MediaElementMouse.h"

#include "core/CDpiHelper.h"
#include "core/Timecode.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/CTDocument.h"
#include "model/properties/CTransitionProperty.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"

namespace MediaElementMouse {
namespace {

// The mask covers bits 4 and 8, shift and control, so keys = 5 gives 4 and counts as held, while
// keys = 1 gives 0.
bool withShiftOrControl(int keys)
{
    return (keys & 0xC) != 0;
}

// The shared pointer of the layer property under the point.
LayerPropertyPtr layerPropertyAt(const CTElement& element, QPoint point)
{
    // The controller's hit test yields a raw pointer, but callers need shared ownership, so the
    // layers are searched for the entry with the same address. The result is null without a
    // controller, without a hit, or if no layer holds the property.
    CPropertyController* c = element.GetController();
    CLayerProperty* raw = c ? c->LayerPropertyAtPoint(point) : nullptr;
    if (!raw)
        return nullptr;
    for (const LayerPtr& l : c->GetLayers())
        for (const LayerPropertyPtr& p : l->GetProperties())
            if (p.get() == raw)
                return p;
    return nullptr;
}

CAnimationPropertyController* animations(const CTElement& element)
{
    CPropertyController* c = element.GetController();
    return c ? c->GetAnimationController() : nullptr;
}

// Null also stands for a kind without animations, so callers can use the result without testing
// the flag first.
AnimationPtr animationAt(CTElement& element, const Kind& kind, QPoint point)
{
    return kind.animations ? element.AnimationAtPoint(point) : nullptr;
}

// The condition groups as (kind.transitions && c), so a missing controller and a kind without
// transitions both give null.
TransitionPtr transitionAt(const CTElement& element, const Kind& kind, QPoint point)
{
    CPropertyController* c = element.GetController();
    return kind.transitions && c ? c->TransitionAtPoint(point) : nullptr;
}

ElementList documentElements(const CTElement& element)
{
    ElementList list;
    if (auto document = element.GetDocument())
        document->CollectElements(list);
    return list;
}

// Deselects the properties of every element, or of the unselected ones only.
void deselectPropertiesOf(const CTElement& element, bool unselectedOnly)
{
    for (const ElementPtr& e : documentElements(element)) {
        // Selected elements are skipped here, so a selection extended with shift or control keeps
        // their selected properties and animations.
        if (unselectedOnly && e->IsSelected())
            continue;
        if (CPropertyController* c = e->GetController())
            c->SelectAllProperties(false);
        if (CAnimationPropertyController* a = animations(*e))
            a->DeselectAll();
    }
}

void notifyAudioChanged(const CTElement& element)
{
    if (auto document = element.GetDocument())
        Notification::send(*document, Notification::Payload::AudioChanged{}); // the whole window repaints
}

// The document point of the window's last button-down.
QPoint buttonDownPoint(const CTElement& element, IViewer& viewer)
{
    // Moves the client point into the coordinates that the handlers receive, so the two can be
    // compared to tell a click from a drag. With client (100, 146), scroll (20, 0) and a scaled
    // step of 46, the result is (120, 100). Without a document the scroll counts as 0.
    const QPoint client = viewer.GetButtonDownPoint();
    auto document = element.GetDocument();
    const int sx = document ? document->GetScrollX() : 0, sy = document ? document->GetScrollY() : 0;
    return QPoint(client.x() + sx, client.y() + sy - CDpiHelper::ScaleYStep(46));
}

// An element without property layers never matches, whatever its strip rectangle contains.
bool overStripOrToggle(const CTElement& element, QPoint point)
{
    return element.PropertyLayerCount() >= 1
        && (element.GetStripRect().Contains(point) || element.HitPropertyToggle(point));
}

// The toggle is left out of the rows, so that a release on it reaches the branch that shows or
// hides them.
bool inRows(const CTElement& element, QPoint point)
{
    return element.HitPropertyRows(point) && !element.HitPropertyToggle(point);
}

// Null means that the envelope takes no part: there is no controller, no enabled audio property,
// or the envelope is hidden.
CAudioProperty* envelopeShown(const CTElement& element)
{
    CPropertyController* c = element.GetController();
    CAudioProperty* a = c ? c->GetEnabledAudioProperty() : nullptr;
    return a && a->envelopeShown ? a : nullptr;
}

// Step 1 of the left button: a layer property in the rows.
bool pressPropertyRow(CTElement& element, const Kind& kind, IViewer* viewer, QPoint point)
{
    // A point in the rows with no property under it returns false, and the callers pass that on
    // instead of trying the element below.
    LayerPropertyPtr p = layerPropertyAt(element, point);
    if (!p)
        return false;
    if (viewer)
        viewer->SetPropertyUnderEdit(p);
    // Clearing must come before selecting, since it deselects the properties of this element too.
    DeselectDocument(element);
    p->Select(1);
    if (p->HitTestBar(point)) {
        if (viewer) {
            viewer->SetDragMode(2);
            if (kind.speedTooltip && p->GetPropertyType() == PropertyTypeId::ClipSpeed) {
                const TRect& bar = p->GetBarRect();
                const int step = CDpiHelper::ScaleXStep(8);
                // The tip sits just inside the dragged edge: for a bar from 100 to 200 and a step
                // of 8, x is 108 in drag mode 1 and 192 otherwise.
                const int x = p->GetDragMode() == 1 ? bar.left + step : bar.right - step;
                viewer->ShowTip(p->GetTooltipText(), QPoint(x, bar.bottom + CDpiHelper::ScaleYStep(8)));
            }
        }
    } else {
        // Off the bar no drag starts; the property only keeps the press point.
        p->SetLastMouse(point);
    }
    return true;
}

// Step 2 of the left button: an animation bar.
void pressAnimation(CTElement& element, IViewer* viewer, const AnimationPtr& a, int keys, QPoint point)
{
    // This must be recorded before the selection changes below. The release deselects with shift
    // or control only if the animation was selected before the press; otherwise the click that
    // selects it would deselect it again.
    a->selectedAtPress = a->IsSelected();
    // An animation that is already selected leaves the selection alone, so several can be dragged
    // together. A plain release later narrows it to this one.
    if (!a->IsSelected()) {
        if (!withShiftOrControl(keys))
            DeselectDocument(element);
        a->Select(1);
        element.Select(1);
    }
    // The handle flags read next are brought up to date for this point first.
    a->HitTestHandle(point);
    if (a->startHandleHot || a->endHandleHot) {
        if (viewer) {
            viewer->SetDragMode(2);
            viewer->BeginAnimationDrag(a, true);
            const TRect& bar = a->GetBarRect();
            viewer->ShowTip(a->GetTimeTooltipText(),
                            QPoint(a->startHandleHot ? bar.left : bar.right, bar.bottom + CDpiHelper::ScaleXStep(8)));
        }
    } else {
        a->TimeAtPoint(point);
        if (viewer)
            viewer->BeginAnimationDrag(a, false);
    }
    if (CAnimationPropertyController* c = animations(element))
        c->UpdateSelection(a);
}

// Step 3 of the left button: the element itself, its trim handles or a move.
void pressElement(CTElement& element, const Kind& kind, IViewer* viewer, int keys, QPoint point)
{
    if (CPropertyController* c = element.GetController())
        c->SelectAllProperties(false);
    const bool onHandle = element.HitTrimHandle(point);
    // The element must already be owned by a shared pointer, even when there is no viewer to
    // receive it.
    const ElementPtr self = element.shared_from_this();
    if (withShiftOrControl(keys)) {
        // A selected element is deselected only at button-up.
        element.SetDeselectOnRelease(element.IsSelected());
        if (!element.IsSelected()) {
            deselectPropertiesOf(element, true);
            element.Select(1);
        }
        // With shift or control held, a press on a trim handle changes the selection but starts
        // neither a trim nor a move.
        if (element.IsSelected() && !onHandle && viewer)
            viewer->BeginDragMove(self, point);
        return;
    }
    element.SetDeselectOnRelease(0);
    // A plain press on a selected element keeps the others selected, so the whole group can be
    // moved. The release reduces the selection if no drag took place.
    if (!element.IsSelected()) {
        DeselectDocument(element);
        element.Select(1);
    }
    auto document = element.GetDocument();
    if (kind.markCurrentEnd)
        if (CAnimationPropertyController* a = animations(element))
            a->MarkCurrentEnd(document && document->GetPlayheadItem() ? document->GetPlayheadItem()->time : 0.0);
    // Off the trim handles the press begins a move and is done; the rest applies to trimming only.
    if (!onHandle) {
        if (viewer)
            viewer->BeginDragMove(self, point);
        return;
    }
    if (viewer)
        viewer->SetDragMode(2);
    element.SetTrimming(1);
    if (document)
        document->GetAlignmentManager().FindAlignmentAt(element);
    if (viewer) {
        const TRect r = element.GetRect();
        const int step = CDpiHelper::ScaleXStep(8);
        const int x = element.IsLeftHandleGrabbed() ? r.left + step : r.right - step;
        viewer->ShowTip(element.GetTimeTooltipText(), QPoint(x, r.bottom + CDpiHelper::ScaleYStep(8)));
    }
}

// The transition becomes the only selection, with the element it joins.
void selectTransition(const CTElement& element, CTransitionProperty& transition)
{
    DeselectDocument(element);
    transition.Select(1);
    if (CTElement* joined = transition.GetConnectedElement())
        joined->Select(1);
}

// Steps 4 and 5 of the left button: a transition bar, resized at its grip.
void pressTransition(CTElement& element, IViewer* viewer, const TransitionPtr& t, QPoint point)
{
    CPropertyController* c = element.GetController();
    TransitionPtr grabbed = c ? c->TransitionHandleAtPoint(point) : nullptr;
    // A press off the grip leaves the selection as it is and only tells the viewer which
    // transition is meant. The release selects it if the pointer has not moved.
    if (!grabbed) {
        if (viewer)
            viewer->SetTransitionUnderEdit(t, false);
        return;
    }
    selectTransition(element, *grabbed);
    if (!viewer)
        return;
    viewer->SetDragMode(2);
    viewer->SetTransitionUnderEdit(grabbed, true);
    const TRect& bar = grabbed->GetBarRect();
    const int step = CDpiHelper::ScaleXStep(8);
    // A start transition is dragged by its right edge and others by their left. For a bar from 50
    // to 90 and a step of 8, the tip goes to 82 or 58.
    const int x = grabbed->GetDirection() == TransitionDirection::Start ? bar.right - step : bar.left + step;
    viewer->ShowTip(FormatTimecode(grabbed->GetLength(), element.GetFrameRate()),
                    QPoint(x, bar.bottom + CDpiHelper::ScaleYStep(8)));
}

} // namespace

// Call this before making a new selection, as it would wipe out one made earlier.
void DeselectDocument(const CTElement& element)
{
    if (auto document = element.GetDocument())
        document->Select(0);
    deselectPropertiesOf(element, false);
}

void DeselectProperties(const CTElement& element, bool unselectedOnly)
{
    deselectPropertiesOf(element, unselectedOnly);
}

// The tests run in order of priority, and the first match takes the press. False comes back only
// for an element that is not editable or for a spot in the rows without a property.
bool OnLButtonDown(CTElement& element, const Kind& kind, int keys, QPoint point)
{
    if (!element.IsEditable())
        return false;
    IViewer* viewer = element.GetViewer();
    if (kind.rowsFirst && inRows(element, point))
        return pressPropertyRow(element, kind, viewer, point);
    if (kind.animations)
        if (AnimationPtr a = animationAt(element, kind, point)) {
            pressAnimation(element, viewer, a, keys, point);
            return true;
        }
    if (kind.envelope) {
        auto* stream = dynamic_cast<CTAudioStream*>(&element);
        // The envelope line is tried only when no envelope drag begins, as || stops at the first
        // success.
        if (stream && (stream->BeginEnvelopeDrag(keys, point) || stream->HitEnvelopeLine(point))) {
            notifyAudioChanged(element);
            return true;
        }
        // A press that misses the envelope clears its control points and then carries on to the
        // steps below.
        if (CAudioProperty* a = stream ? stream->GetAudioProperty() : nullptr)
            a->DeselectControlPoints();
    }
    // Kinds with rowsFirst have already returned for such a point, so this serves the kinds whose
    // bars and envelope come first.
    if (inRows(element, point))
        return pressPropertyRow(element, kind, viewer, point);
    // Where a transition bar and a trim handle overlap, the handle wins and the press goes on to
    // the element.
    if (TransitionPtr t = transitionAt(element, kind, point); t && !element.HitTrimHandle(point)) {
        pressTransition(element, viewer, t, point);
        return true;
    }
    pressElement(element, kind, viewer, keys, point);
    return true;
}

bool OnLButtonUp(CTElement& element, const Kind& kind, int keys, QPoint point)
{
    if (!element.IsEditable())
        return false;
    // A running envelope drag must end before the position is looked at, because the pointer may
    // be released anywhere, even over the rows.
    if (kind.envelope)
        if (auto* stream = dynamic_cast<CTAudioStream*>(&element); stream && stream->EndEnvelopeDrag(keys))
            return true;
    if (inRows(element, point))
        return false;
    IViewer* viewer = element.GetViewer();
    auto document = element.GetDocument();
    if (overStripOrToggle(element, point)) {
        // Only a click counts here: if the pointer has moved since the press, the rows stay as
        // they are.
        if (!viewer || buttonDownPoint(element, *viewer) != point)
            return false;
        // The state is read before the document-wide hide, which could otherwise change the
        // answer. Hidden rows then open while the others close, and shown rows close.
        const bool shown = element.RowsShown();
        if (document)
            document->ShowPropertyRows(0);
        element.ShowPropertyRows(shown ? 0 : 1);
        return true;
    }
    // During a drag the release belongs to the viewer, so the selection must not change here
    // unless the kind allows it.
    if (viewer && viewer->IsInDrag() && !kind.releaseDuringDrag)
        return false;
    AnimationPtr a = animationAt(element, kind, point);
    CAnimationPropertyController* controller = animations(element);
    if (!a) {
        if (TransitionPtr t = transitionAt(element, kind, point); t && !element.HitTrimHandle(point)) {
            // A click on the bar itself, not on its grip, selects it.
            if (!t->HitTestBar(point) && viewer && buttonDownPoint(element, *viewer) == point)
                selectTransition(element, *t);
            // The release is used up even if nothing was selected, so it does not fall through to
            // the element underneath.
            return true;
        }
        if (withShiftOrControl(keys)) {
            // The flag is 0 if the press itself selected the element, and the new selection then
            // stays.
            if (!element.GetDeselectOnRelease())
                return false;
            element.Select(0);
            element.SetDeselectOnRelease(0);
        } else {
            if (!element.IsSelected())
                return false;
            // The envelope shown stays as it was before the others went.
            CAudioProperty* audio = kind.envelope ? envelopeShown(element) : nullptr;
            // This is where a plain click on one element of a group leaves just that element
            // selected.
            if (document)
                document->SelectExcept(0, &element);
            deselectPropertiesOf(element, true);
            if (audio)
                audio->envelopeShown = 1;
        }
        return true;
    }
    if (withShiftOrControl(keys)) {
        if (a->selectedAtPress) {
            a->Select(0);
            bool any = false;
            if (controller)
                for (const AnimationPtr& other : controller->GetAnimations())
                    any = any || other->IsSelected();
            // The element stays selected as long as one of its animations is. With two selected, a
            // control-click on the first leaves the second and the element selected; a click on
            // the second then clears both.
            if (!any)
                element.Select(0);
        }
        if (controller)
            controller->UpdateSelection(a);
    } else if (a->IsSelected()) {
        // A plain release makes this animation the sole selection, which the press put off so that
        // a group could be dragged.
        DeselectDocument(element);
        element.Select(1);
        a->Select(1);
        if (controller)
            controller->UpdateSelection(a);
    }
    return true;
}

namespace {
bool rightPressRow(CTElement& element, QPoint point)
{
    LayerPropertyPtr p = layerPropertyAt(element, point);
    if (!p)
        return false;
    DeselectDocument(element);
    p->Select(1);
    return true;
}
} // namespace

bool OnRButtonDown(CTElement& element, const Kind& kind, int keys, QPoint point)
{
    if (!element.IsEditable())
        return false;
    if (kind.rowsFirst && inRows(element, point))
        return rightPressRow(element, point);
    if (AnimationPtr a = animationAt(element, kind, point)) {
        // A selected animation keeps the whole selection, so the menu opened at button-up can
        // apply to the group.
        if (!a->IsSelected()) {
            DeselectDocument(element);
            element.Select(1);
            a->Select(1);
            if (CAnimationPropertyController* c = animations(element))
                c->UpdateSelection(a);
        }
        return true;
    }
    if (kind.envelope) {
        auto* stream = dynamic_cast<CTAudioStream*>(&element);
        // Kinds without controlPointNeedsSelection pass this test at once; the others need the
        // element to be selected before its control points respond.
        const bool allowed = !kind.controlPointNeedsSelection || element.IsSelected();
        if (stream && allowed && stream->HitControlPoint(point)) {
            if (kind.controlPointNeedsSelection)
                if (auto document = element.GetDocument())
                    document->SelectExcept(0, &element);
            notifyAudioChanged(element);
            return true;
        }
    }
    if (inRows(element, point))
        return rightPressRow(element, point);
    if (TransitionPtr t = transitionAt(element, kind, point)) {
        selectTransition(element, *t);
        return true;
    }
    // The selection is left alone, so a right click inside a group does not break the group up.
    if (element.IsSelected())
        return false;
    // With shift or control the other elements stay selected and only properties and animations
    // are cleared; without them everything goes.
    if (withShiftOrControl(keys))
        deselectPropertiesOf(element, !kind.deselectAllProperties);
    else
        DeselectDocument(element);
    element.Select(1);
    return true;
}

bool OnRButtonUp(CTElement& element, const Kind& kind, int keys, QPoint point)
{
    IViewer* viewer = element.GetViewer();
    // The qualified name calls CTElement's own version without virtual dispatch, so an override
    // that forwards to this function is not entered again.
    if (element.CTElement::OnRButtonUp(keys, point)) {
        if (viewer)
            viewer->ShowSelectionContextMenu();
        return true;
    }
    if (!viewer)
        return true;
    if (kind.animations && element.CanAcceptAnimation() && animationAt(element, kind, point)) {
        viewer->ShowAnimationContextMenu();
        return true;
    }
    // The control point must be selected already, which is the press's work, so this step depends
    // on the button-down having run.
    if (kind.envelope)
        if (auto* stream = dynamic_cast<CTAudioStream*>(&element); stream && stream->HasSelectedControlPointAt(point)) {
            viewer->ShowControlPointContextMenu();
            return true;
        }
    if (element.CanAcceptTransition() && transitionAt(element, kind, point)) {
        viewer->ShowTransitionContextMenu();
        return true;
    }
    if (element.IsEditable() && inRows(element, point))
        if (LayerPropertyPtr p = layerPropertyAt(element, point)) {
            viewer->ShowPropertyContextMenu(p);
            return true;
        }
    // The position is stored before the menu opens, so that it is in place for a command chosen
    // there.
    if (auto* stream = dynamic_cast<CTAudioStream*>(&element))
        stream->clickX = point.x();
    viewer->ShowElementContextMenu();
    return true;
}

// Fields are set but never reset, so the caller must pass a fresh hit. The first match returns,
// and an element that is not editable reports only itself.
void GetCursorHit(CTElement& element, const Kind& kind, QPoint point, CursorHitInfo& hit)
{
    hit.element = element.shared_from_this();
    if (!element.IsEditable())
        return;
    if (overStripOrToggle(element, point)) {
        hit.overToggle = 1;
        return;
    }
    if (kind.envelope)
        if (CAudioProperty* a = envelopeShown(element)) {
            // Control points are tested before the line, so a point lying on the line is reported
            // as a point.
            if (a->ControlPointAtPoint(point)) {
                hit.overControlPoint = 1;
                return;
            }
            if (a->HitTestEnvelopeLine(point, false)) {
                hit.cursorKind = 3;
                return;
            }
        }
    // Trim handles come before animations and transitions, so the resize cursor wins where they
    // share an edge.
    if (element.HitTrimHandle(point)) {
        hit.cursorKind = 2;
        return;
    }
    if (AnimationPtr a = animationAt(element, kind, point)) {
        hit.animation = a;
        a->HitTestHandle(point);
        if (a->startHandleHot || a->endHandleHot)
            hit.cursorKind = 2;
        return;
    }
    if (CPropertyController* c = element.GetController())
        if (std::shared_ptr<CBehaviorProperty> b = c->BehaviorAtPoint(point)) {
            hit.behavior = b;
            // The text must be built for this point before it is fetched.
            if (b->BuildTooltipText(point))
                hit.tooltip = b->GetTooltipText();
            return;
        }
    if (TransitionPtr t = transitionAt(element, kind, point)) {
        hit.transition = t;
        if (t->HitTestBar(point))
            hit.cursorKind = 2;
        return;
    }
    if (!element.HitPropertyRows(point))
        return;
    hit.overRows = 1;
    if (LayerPropertyPtr p = layerPropertyAt(element, point)) {
        hit.property = p;
        // Over a property bar, cursor kind 4 needs both an envelope kind and a clip-speed
        // property; other bars give 2.
        if (p->HitTestBar(point))
            hit.cursorKind = kind.envelope && p->GetPropertyType() == PropertyTypeId::ClipSpeed ? 4 : 2;
    }
}

} // namespace MediaElementMouse
