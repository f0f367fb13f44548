/*
 * Turns changes of the timeline into typed records and sends them to the document's listeners, so
 * that callers need not know which records and follow-up notices belong together. A typical
 * function builds one payload, sends it, and then asks the document for a redraw, a timeline
 * change or a refresh of the selected properties, as the change requires. Some functions first
 * resolve the given elements through LookUpInDocument, while others pass the list on as received.
 * No state is kept here: whatever is not passed in is read from the document at the moment of the
 * call.
 */
#include "document/DocumentNotifications.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/NotificationCodes.h"

#include <algorithm>

namespace P = Notification::Payload;
using Notification::send;

namespace {

// The element found again by its id, as a list of one, or none.
ElementList findOne(const CTDocument& doc, const ElementPtr& element)
{
    // A null element gives an empty list, so the callers still send their record, only without
    // elements.
    return element ? LookUpInDocument(doc, {element}) : ElementList{};
}

// The hit rectangle of the first element found, or an empty one.
QRect hitRectOf(const ElementList& found)
{
    return found.empty() ? QRect() : found.front()->GetHitRect().ToQRect();
}

// A speed change retimes the element's behavior: its panel must follow.  The
// record names the behavior property itself.
void sendBehaviorOf(CTDocument& doc, CTElement* element)
{
    // The chain may end at any link: without an element, a controller, a behavior controller or a
    // behavior set on it, nothing is sent.
    CPropertyController* c = element ? element->GetController() : nullptr;
    CBehaviorPropertyController* behaviors = c ? c->GetBehaviorController() : nullptr;
    if (!behaviors || !behaviors->GetBehavior())
        return;
    send(doc, P::BehaviorPropertiesChanged{behaviors->GetBehavior().get()});
}

} // namespace

// Matches by id, not by pointer, so the result holds the instances the document returns, which may
// differ from those passed in. Nulls and ids that are not found are dropped, order is kept and
// duplicates stay: ids 5, 9, 5 with 9 gone from the document give element 5 twice. The result can
// therefore be shorter than the input, and the two must not be paired by index.
ElementList LookUpInDocument(const CTDocument& doc, const ElementList& elements)
{
    ElementList found;
    for (const ElementPtr& e : elements)
        if (e)
            if (ElementPtr live = doc.FindById(e->GetId()))
                found.push_back(live);
    return found;
}

void NotifyCaptionTextChanged(CTDocument& doc, const ElementPtr& caption)
{
    // The rectangle is taken from the element found, not from the one passed in, so list and
    // rectangle describe the same instance; a caption that is not found gives both empty.
    const ElementList found = findOne(doc, caption);
    send(doc, P::CaptionTextChanged{found, hitRectOf(found)});
}

void NotifyCaptionAttributesChanged(CTDocument& doc)
{
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, false);
    send(doc, P::CaptionAttributesChanged{std::move(captions)});
}

// value2 comes before value1, here, in the record and in the style notification below. Both are
// plain ints, so swapping them would compile without a warning.
void NotifyTextContentChanged(CTDocument& doc, const ElementPtr& text, int value2, int value1, const void* extra)
{
    const ElementList found = findOne(doc, text);
    send(doc, P::TextContentChanged{found, hitRectOf(found), value2, value1, extra});
}

void NotifyTextStyleChanged(CTDocument& doc, const ElementPtr& text, int flag, int value2, int value1,
                            const void* extra)
{
    send(doc, P::TextStyleChanged{findOne(doc, text), flag, value2, value1, extra});
}

// The list goes out as received, without a lookup by id, so it may hold elements the document does
// not.
void NotifyTextEffectChanged(CTDocument& doc, const ElementList& texts)
{
    send(doc, P::TextEffectChanged{texts});
}

void NotifyTextEffectChangedFor(CTDocument& doc, const ElementPtr& text)
{
    // A null text still sends the record, with an empty list.
    NotifyTextEffectChanged(doc, text ? ElementList{text} : ElementList{});
}

void NotifyAudioChanged(CTDocument& doc, const CTElement* element)
{
    send(doc, P::AudioChanged{element ? element->GetHitRect().ToQRect() : QRect()});
}

// Also reached with a null element from the easing and batch notifications, which name no single
// element; the check for grown pictures runs then too.
void NotifyImagePropertyChanged(CTDocument& doc, CTObject* element, const void* origin)
{
    send(doc, P::ImagePropertyChanged{element, origin});
    // A picture zoomed past the size its still was decoded at.
    doc.RebuildIfPicturesGrew();
}

void NotifyBlendModeChanged(CTDocument& doc, const void* origin)
{
    send(doc, P::BlendModeChanged{origin});
}

// These records are sent with no values filled in: the type alone is the message.
void NotifyDocumentReset(CTDocument& doc) { send(doc, P::DocumentReset{}); }
void NotifyPlayheadMoved(CTDocument& doc) { send(doc, P::PlayheadMoved{}); }
void NotifyPreviewRefresh(CTDocument& doc) { send(doc, P::PreviewRefresh{}); }
void NotifyLibraryItemHover(CTDocument& doc) { send(doc, P::LibraryItemHover{}); }
void NotifyElementSplit(CTDocument& doc) { send(doc, P::ElementsSplit{}); }
void NotifyTextLibraryChanged(CTDocument& doc) { send(doc, P::TextLibraryChanged{}); }
void NotifyTextEditRequested(CTDocument& doc) { send(doc, P::TextEditRequested{}); }
void NotifyAllTrackHeightsChanged(CTDocument& doc) { send(doc, P::AllTrackHeightsChanged{}); }

void NotifyPlaybackQualityChanged(CTDocument& doc, int quality)
{
    send(doc, P::PlaybackQualityChanged{quality});
}

void NotifyTrackHeightChanged(CTDocument& doc, CTTrack* track, int change)
{
    send(doc, P::TrackHeightChanged{track, change});
}

void NotifyTrackEnableChanged(CTDocument& doc, const QRect& rect)
{
    send(doc, P::TrackEnableChanged{rect});
}

void NotifyTrackLockChanged(CTDocument& doc, const QRect& rect)
{
    send(doc, P::TrackLockChanged{rect});
}

// Only announces the time given; the document's playhead is not set here.
void NotifyPlayheadTime(CTDocument& doc, double t)
{
    send(doc, P::PlayheadTime{t});
}

// A freeze frame lengthens or shortens its clip, and so perhaps the
// timeline: those that show its length (the player) hear of it as they do
// of a clip speed.
void NotifyFreezeFrameAdded(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::FreezeFramesAdded{LookUpInDocument(doc, elements)});
    doc.NotifyTimelineChanged();
}

void NotifyTrackInserted(CTDocument& doc, int above, int height)
{
    // Any nonzero value means above. The timeline change follows in both cases.
    if (above)
        send(doc, P::TrackInsertedAbove{height});
    else
        send(doc, P::TrackInsertedBelow{height});
    doc.NotifyTimelineChanged();
}

void NotifyPlayheadToNextClip(CTDocument& doc)
{
    // The order matters to listeners of several records: both edge records go out before the
    // general playhead move.
    send(doc, P::NextClipEdge{});
    send(doc, P::NextClipEdgeSecond{});
    send(doc, P::PlayheadMoved{});
}

void NotifyPlayheadToPreviousClip(CTDocument& doc)
{
    send(doc, P::PreviousClipEdge{});
    send(doc, P::PreviousClipEdgeSecond{});
    send(doc, P::PlayheadMoved{});
}

void NotifyCaptionEditStarted(CTDocument& doc, const ElementPtr& caption)
{
    send(doc, P::CaptionEditStarted{});
    send(doc, P::CaptionEditStartedSecond{caption.get()});
    // The selection record is built here because NotifySelectionChanged leaves the elements out
    // when several are selected and does not fill in the caption. This one lists everything
    // selected and names the caption being edited besides.
    P::SelectionChanged selection;
    doc.CollectSelected(selection.elements);
    selection.caption = caption.get();
    send(doc, selection);
}

void NotifyCurrentTimeChanged(CTDocument& doc)
{
    // The time is read back from the playhead item, so the playhead has to be set before this
    // call; a document without that item reports 0.
    const double t = doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
    send(doc, P::CurrentTimeSet{t});
    NotifyPlayheadTime(doc, t);
    send(doc, P::PlayheadMoved{});
    send(doc, P::PreviewRefresh{});
}

void NotifyFilterLayerTimingChanged(CTDocument& doc)
{
    send(doc, P::FilterLayerTimingChanged{});
    doc.NotifyRedraw();
}

void NotifyFilterSettingChanged(CTDocument& doc, int value, const void* settings)
{
    send(doc, P::FilterSettingChanged{value, settings});
    doc.NotifyRedraw();
}

// Sends neither a redraw nor a timeline change, unlike the removal below; the properties are
// refreshed only when refresh is nonzero.
void NotifyClipSpeedAdded(CTDocument& doc, int refresh, int heightChange)
{
    send(doc, P::ClipSpeedAdded{4, heightChange});
    if (refresh)
        NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyClipSpeedRemoved(CTDocument& doc, const ElementList& elements, int heightChange)
{
    send(doc, P::ClipSpeedsRemoved{LookUpInDocument(doc, elements), 4, heightChange});
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
    doc.NotifyTimelineChanged();
}

void NotifyClipSpeedUpdated(CTDocument& doc, CTElement* element)
{
    send(doc, P::ClipSpeedLengthChanged{element});
    sendBehaviorOf(doc, element);
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
    // The speed record goes last, after the length, behavior and timeline notices. Without an
    // element or a controller it is still sent, with a null property.
    CPropertyController* c = element ? element->GetController() : nullptr;
    send(doc, P::ClipSpeedChanged{c ? c->GetClipSpeedProperty() : nullptr});
}

void NotifyClipSpeedResized(CTDocument& doc, CClipSpeedProperty* property, int lengthChanged)
{
    CTElement* element = property ? property->GetOwnerElement() : nullptr;
    // An unchanged length skips the length record and the timeline change; the redraw, the
    // behavior and the speed record follow either way.
    if (lengthChanged) {
        send(doc, P::ClipSpeedLengthChanged{element});
        doc.NotifyTimelineChanged();
    }
    doc.NotifyRedraw();
    sendBehaviorOf(doc, element);
    send(doc, P::ClipSpeedChanged{property});
}

void NotifyFreezeFrameRemoved(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::FreezeFramesRemoved{LookUpInDocument(doc, elements)});
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
}

void NotifyFreezeFrameDurationChanged(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::FreezeFrameDurationChanged{LookUpInDocument(doc, elements)});
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
}

void NotifyTransitionAdded(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::TransitionsAdded{elements});
    doc.NotifyRedraw();
}

void NotifyTransitionRemoved(CTDocument& doc)
{
    send(doc, P::TransitionRemoved{});
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyTransitionTimingChanged(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::TransitionTimingChanged{LookUpInDocument(doc, elements)});
    doc.NotifyRedraw();
}

void NotifyTransitionTypeChanged(CTDocument& doc, CTObject* transition)
{
    // Two records for one change: the first carries nothing, the second names the transition.
    send(doc, P::TransitionTypeChanged{});
    send(doc, P::TransitionTypeChangedSecond{transition});
    doc.NotifyRedraw();
}

void NotifyAnimationsChanged(CTDocument& doc)
{
    send(doc, P::AnimationsChanged{});
    // Announces the selection again although it has not changed, which also refreshes the selected
    // properties.
    NotifySelectionChanged(doc, 0);
    doc.NotifyRedraw();
    doc.RebuildIfPicturesGrew();
}

void NotifyBehaviorUpdated(CTDocument& doc, const std::vector<std::shared_ptr<CBehaviorProperty>>& behaviors,
                           int flag)
{
    P::BehaviorUpdated updated;
    updated.flag = flag;
    for (const std::shared_ptr<CBehaviorProperty>& b : behaviors) {
        // Behaviors are reduced to their owners, each listed once: behaviors of clips A, A and B
        // give the elements A and B. A null behavior, one without an owner, or one whose owner the
        // document does not find adds nothing.
        CTElement* owner = b ? b->GetOwnerElement() : nullptr;
        ElementPtr element = owner ? doc.FindById(owner->GetId()) : nullptr;
        if (element && std::find(updated.elements.begin(), updated.elements.end(), element) == updated.elements.end())
            updated.elements.push_back(element);
    }
    send(doc, updated);
    doc.NotifyRedraw();
    doc.RebuildIfPicturesGrew();
    // The record holds one object: the first behavior stands for the list,
    // whose elements the 81 before has named.
    if (flag && !behaviors.empty() && behaviors.front())
        send(doc, P::BehaviorPropertiesChanged{behaviors.front().get()});
}

void NotifyAnimationEasingChanged(CTDocument& doc, const ElementList& elements)
{
    // Goes first with no element named, so the check for grown pictures has run before the easing
    // record is sent.
    NotifyImagePropertyChanged(doc, nullptr, nullptr);
    send(doc, P::AnimationEasingChanged{LookUpInDocument(doc, elements)});
    doc.NotifyRedraw();
}

void NotifyAnimationTimingChanged(CTDocument& doc)
{
    send(doc, P::AnimationTimingChanged{});
    doc.NotifyRedraw();
}

void NotifyImagePropertyReset(CTDocument& doc)
{
    send(doc, P::ImagePropertyReset{});
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyBatchImagePropertyChanged(CTDocument& doc)
{
    send(doc, P::BatchImagePropertyChanged{});
    NotifyImagePropertyChanged(doc, nullptr, nullptr);
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifySelectionChanged(CTDocument& doc, int flag)
{
    ElementList selected;
    doc.CollectSelected(selected);
    P::SelectionChanged selection;
    // Only a single selected element is named. With three selected the list stays empty, just as
    // with none, so a listener cannot tell those cases apart from this record. The flag does not
    // enter either selection record; it is only handed on to the properties notice.
    if (selected.size() == 1)
        selection.elements = selected;
    send(doc, selection);
    send(doc, P::SelectionChangedSecond{});
    NotifySelectedPropertiesChanged(doc, flag);
}

void NotifySelectedPropertiesChanged(CTDocument& doc, int flag)
{
    doc.NotifySelectedPropertiesChanged(flag);
}

void NotifyElementResized(CTDocument& doc, const ElementList& elements, int edge)
{
    send(doc, P::ElementResized{LookUpInDocument(doc, elements), edge});
    doc.NotifyTimelineChanged();
}

void NotifyElementMoved(CTDocument& doc, const ElementList& elements, int flag)
{
    // Unlike the resize above, the moved elements are passed on without a lookup by id.
    send(doc, P::ElementsMoved{elements, flag});
    doc.NotifyTimelineChanged();
}

void NotifyTimeInserted(CTDocument& doc)
{
    send(doc, P::TimeInserted{});
    doc.NotifyTimelineChanged();
}

void NotifyElementsCut(CTDocument& doc)
{
    send(doc, P::ElementsCut{});
    doc.NotifyTimelineChanged();
    // Passes 1, where the other calls in these functions that give a constant pass 0.
    NotifySelectedPropertiesChanged(doc, 1);
}

void NotifyRippleRemovalUndone(CTDocument& doc, const ElementList& elements)
{
    send(doc, P::RippleRemovalUndone{elements});
    doc.NotifyTimelineChanged();
}

void NotifyAllLayersRemoved(CTDocument& doc, const ElementList& elements, int flag, int value1, int value2)
{
    // The list is sent as received: a lookup by id would drop the elements that are no longer in
    // the document.
    send(doc, P::AllLayersRemoved{elements, flag, value1, value2});
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
    doc.NotifyTimelineChanged();
}
