#include "document/DocumentNotifications.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/NotificationCodes.h"

#include <algorithm>

namespace {

void send(CTDocument& doc, int code)
{
    CObserverNotificationData data(code);
    doc.Notify(&data);
}

void sendList(CTDocument& doc, int code, ElementList elements)
{
    CObserverNotificationData data(code);
    data.elements = std::move(elements);
    doc.Notify(&data);
}

// The element found again by its id, as a list of one, with its hit
// rectangle when asked.
void fillOne(const CTDocument& doc, CObserverNotificationData& data, const ElementPtr& element, bool withRect)
{
    if (!element)
        return;
    data.elements = LookUpInDocument(doc, {element});
    if (withRect && !data.elements.empty())
        data.rect = data.elements.front()->GetHitRect().ToQRect();
}

void sendClipSpeedChanged(CTDocument& doc, CTObject* property)
{
    CObserverNotificationData data(Notification::ClipSpeedChanged);
    data.element = property;
    doc.Notify(&data);
}

void sendClipSpeedLength(CTDocument& doc, CTElement* element)
{
    CObserverNotificationData data(Notification::ClipSpeedLengthChanged);
    data.element = element;
    doc.Notify(&data);
}

// A speed change retimes the element's behavior: its panel must follow.  The
// record names the behavior property itself.
void sendBehaviorOf(CTDocument& doc, CTElement* element)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    CBehaviorPropertyController* behaviors = c ? c->GetBehaviorController() : nullptr;
    if (!behaviors || !behaviors->GetBehavior())
        return;
    CObserverNotificationData data(Notification::BehaviorPropertiesChanged);
    data.element = behaviors->GetBehavior().get();
    doc.Notify(&data);
}

} // namespace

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
    CObserverNotificationData data(Notification::CaptionTextChanged);
    fillOne(doc, data, caption, true);
    doc.Notify(&data);
}

void NotifyCaptionAttributesChanged(CTDocument& doc)
{
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, false);
    sendList(doc, Notification::CaptionAttributesChanged, std::move(captions));
}

void NotifyTextContentChanged(CTDocument& doc, const ElementPtr& text, int value2, int value1, const void* extra)
{
    CObserverNotificationData data(Notification::TextContentChanged);
    fillOne(doc, data, text, true);
    data.value2 = value2;
    data.value1 = value1;
    data.extra = extra;
    doc.Notify(&data);
}

void NotifyTextStyleChanged(CTDocument& doc, const ElementPtr& text, int flag, int value2, int value1,
                            const void* extra)
{
    CObserverNotificationData data(Notification::TextStyleChanged);
    fillOne(doc, data, text, false);
    data.flag = flag;
    data.value2 = value2;
    data.value1 = value1;
    data.extra = extra;
    doc.Notify(&data);
}

void NotifyTextEffectChanged(CTDocument& doc, const ElementList& texts)
{
    sendList(doc, Notification::TextEffectChanged, texts);
}

void NotifyTextEffectChangedFor(CTDocument& doc, const ElementPtr& text)
{
    NotifyTextEffectChanged(doc, text ? ElementList{text} : ElementList{});
}

void NotifyAudioChanged(CTDocument& doc, const CTElement* element)
{
    CObserverNotificationData data(Notification::AudioChanged);
    if (element)
        data.rect = element->GetHitRect().ToQRect();
    doc.Notify(&data);
}

void NotifyImagePropertyChanged(CTDocument& doc, CTObject* element, const void* origin)
{
    CObserverNotificationData data(Notification::ImagePropertyChanged);
    data.element = element;
    data.extra = origin;
    doc.Notify(&data);
    // A picture zoomed past the size its still was decoded at.
    doc.RebuildIfPicturesGrew();
}

void NotifyBlendModeChanged(CTDocument& doc, const void* origin)
{
    CObserverNotificationData data(Notification::BlendModeChanged);
    data.extra = origin;
    doc.Notify(&data);
}

void NotifyDocumentReset(CTDocument& doc) { send(doc, Notification::DocumentReset); }
void NotifyPlayheadMoved(CTDocument& doc) { send(doc, Notification::PlayheadMoved); }
void NotifyPreviewRefresh(CTDocument& doc) { send(doc, Notification::PreviewRefresh); }
void NotifyLibraryItemHover(CTDocument& doc) { send(doc, Notification::LibraryItemHover); }
void NotifyElementSplit(CTDocument& doc) { send(doc, Notification::ElementsSplit); }
void NotifyTextLibraryChanged(CTDocument& doc) { send(doc, Notification::TextLibraryChanged); }
void NotifyTextEditRequested(CTDocument& doc) { send(doc, Notification::TextEditRequested); }
void NotifyAllTrackHeightsChanged(CTDocument& doc) { send(doc, Notification::AllTrackHeightsChanged); }

void NotifyPlaybackQualityChanged(CTDocument& doc, int quality)
{
    CObserverNotificationData data(Notification::PlaybackQualityChanged);
    data.value1 = quality;
    doc.Notify(&data);
}

void NotifyTrackHeightChanged(CTDocument& doc, CTTrack* track, int change)
{
    CObserverNotificationData data(Notification::TrackHeightChanged);
    data.element = track;
    data.value2 = change;
    doc.Notify(&data);
}

void NotifyTrackEnableChanged(CTDocument& doc, const QRect& rect)
{
    CObserverNotificationData data(Notification::TrackEnableChanged);
    data.rect = rect;
    doc.Notify(&data);
}

void NotifyTrackLockChanged(CTDocument& doc, const QRect& rect)
{
    CObserverNotificationData data(Notification::TrackLockChanged);
    data.rect = rect;
    doc.Notify(&data);
}

void NotifyPlayheadTime(CTDocument& doc, double t)
{
    CObserverNotificationData data(Notification::PlayheadTime);
    data.time = t;
    doc.Notify(&data);
}

// A freeze frame lengthens or shortens its clip, and so perhaps the
// timeline: those that show its length (the player) hear of it as they do
// of a clip speed.
void NotifyFreezeFrameAdded(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::FreezeFramesAdded, LookUpInDocument(doc, elements));
    doc.NotifyTimelineChanged();
}

void NotifyTrackInserted(CTDocument& doc, int above, int height)
{
    CObserverNotificationData data(above ? Notification::TrackInsertedAbove : Notification::TrackInsertedBelow);
    data.value2 = height;
    doc.Notify(&data);
    doc.NotifyTimelineChanged();
}

void NotifyPlayheadToNextClip(CTDocument& doc)
{
    send(doc, Notification::NextClipEdge);
    send(doc, Notification::NextClipEdgeSecond);
    send(doc, Notification::PlayheadMoved);
}

void NotifyPlayheadToPreviousClip(CTDocument& doc)
{
    send(doc, Notification::PreviousClipEdge);
    send(doc, Notification::PreviousClipEdgeSecond);
    send(doc, Notification::PlayheadMoved);
}

void NotifyCaptionEditStarted(CTDocument& doc, const ElementPtr& caption)
{
    send(doc, Notification::CaptionEditStarted);
    CObserverNotificationData second(Notification::CaptionEditStartedSecond);
    second.extra = caption.get();
    doc.Notify(&second);
    CObserverNotificationData selection(Notification::SelectionChanged);
    doc.CollectSelected(selection.elements);
    selection.extra = caption.get();
    doc.Notify(&selection);
}

void NotifyCurrentTimeChanged(CTDocument& doc)
{
    const double t = doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
    CObserverNotificationData data(Notification::CurrentTimeSet);
    data.time = t;
    doc.Notify(&data);
    NotifyPlayheadTime(doc, t);
    send(doc, Notification::PlayheadMoved);
    send(doc, Notification::PreviewRefresh);
}

void NotifyFilterLayerTimingChanged(CTDocument& doc)
{
    send(doc, Notification::FilterLayerTimingChanged);
    doc.NotifyRedraw();
}

void NotifyFilterSettingChanged(CTDocument& doc, int value, const void* settings)
{
    CObserverNotificationData data(Notification::FilterSettingChanged);
    data.value2 = value;
    data.extra = settings;
    doc.Notify(&data);
    doc.NotifyRedraw();
}

void NotifyClipSpeedAdded(CTDocument& doc, int refresh, int heightChange)
{
    CObserverNotificationData data(Notification::ClipSpeedAdded);
    data.value1 = 4;
    data.value2 = heightChange;
    doc.Notify(&data);
    if (refresh)
        NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyClipSpeedRemoved(CTDocument& doc, const ElementList& elements, int heightChange)
{
    CObserverNotificationData data(Notification::ClipSpeedsRemoved);
    data.elements = LookUpInDocument(doc, elements);
    data.value1 = 4;
    data.value2 = heightChange;
    doc.Notify(&data);
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
    doc.NotifyTimelineChanged();
}

void NotifyClipSpeedUpdated(CTDocument& doc, CTElement* element)
{
    sendClipSpeedLength(doc, element);
    sendBehaviorOf(doc, element);
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
    CPropertyController* c = element ? element->GetController() : nullptr;
    sendClipSpeedChanged(doc, c ? c->GetClipSpeedProperty() : nullptr);
}

void NotifyClipSpeedResized(CTDocument& doc, CClipSpeedProperty* property, int lengthChanged)
{
    CTElement* element = property ? property->GetOwnerElement() : nullptr;
    if (lengthChanged) {
        sendClipSpeedLength(doc, element);
        doc.NotifyTimelineChanged();
    }
    doc.NotifyRedraw();
    sendBehaviorOf(doc, element);
    sendClipSpeedChanged(doc, property);
}

void NotifyFreezeFrameRemoved(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::FreezeFramesRemoved, LookUpInDocument(doc, elements));
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
}

void NotifyFreezeFrameDurationChanged(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::FreezeFrameDurationChanged, LookUpInDocument(doc, elements));
    doc.NotifyRedraw();
    doc.NotifyTimelineChanged();
}

void NotifyTransitionAdded(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::TransitionsAdded, elements);
    doc.NotifyRedraw();
}

void NotifyTransitionRemoved(CTDocument& doc)
{
    send(doc, Notification::TransitionRemoved);
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyTransitionTimingChanged(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::TransitionTimingChanged, LookUpInDocument(doc, elements));
    doc.NotifyRedraw();
}

void NotifyTransitionTypeChanged(CTDocument& doc, CTObject* transition)
{
    send(doc, Notification::TransitionTypeChanged);
    CObserverNotificationData data(Notification::TransitionTypeChangedSecond);
    data.element = transition;
    doc.Notify(&data);
    doc.NotifyRedraw();
}

void NotifyAnimationsChanged(CTDocument& doc)
{
    send(doc, Notification::AnimationsChanged);
    NotifySelectionChanged(doc, 0);
    doc.NotifyRedraw();
    doc.RebuildIfPicturesGrew();
}

void NotifyBehaviorUpdated(CTDocument& doc, const std::vector<std::shared_ptr<CBehaviorProperty>>& behaviors,
                           int flag)
{
    CObserverNotificationData data(Notification::BehaviorUpdated);
    data.flag = flag;
    for (const std::shared_ptr<CBehaviorProperty>& b : behaviors) {
        CTElement* owner = b ? b->GetOwnerElement() : nullptr;
        ElementPtr element = owner ? doc.FindById(owner->GetId()) : nullptr;
        if (element && std::find(data.elements.begin(), data.elements.end(), element) == data.elements.end())
            data.elements.push_back(element);
    }
    doc.Notify(&data);
    doc.NotifyRedraw();
    doc.RebuildIfPicturesGrew();
    // The record holds one object: the first behavior stands for the list,
    // whose elements the 81 before has named.
    if (flag && !behaviors.empty() && behaviors.front()) {
        CObserverNotificationData changed(Notification::BehaviorPropertiesChanged);
        changed.element = behaviors.front().get();
        doc.Notify(&changed);
    }
}

void NotifyAnimationEasingChanged(CTDocument& doc, const ElementList& elements)
{
    NotifyImagePropertyChanged(doc, nullptr, nullptr);
    sendList(doc, Notification::AnimationEasingChanged, LookUpInDocument(doc, elements));
    doc.NotifyRedraw();
}

void NotifyAnimationTimingChanged(CTDocument& doc)
{
    send(doc, Notification::AnimationTimingChanged);
    doc.NotifyRedraw();
}

void NotifyImagePropertyReset(CTDocument& doc)
{
    send(doc, Notification::ImagePropertyReset);
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifyBatchImagePropertyChanged(CTDocument& doc)
{
    send(doc, Notification::BatchImagePropertyChanged);
    NotifyImagePropertyChanged(doc, nullptr, nullptr);
    NotifySelectedPropertiesChanged(doc, 0);
}

void NotifySelectionChanged(CTDocument& doc, int flag)
{
    ElementList selected;
    doc.CollectSelected(selected);
    CObserverNotificationData data(Notification::SelectionChanged);
    if (selected.size() == 1)
        data.elements = selected;
    doc.Notify(&data);
    send(doc, Notification::SelectionChangedSecond);
    NotifySelectedPropertiesChanged(doc, flag);
}

void NotifySelectedPropertiesChanged(CTDocument& doc, int flag)
{
    doc.NotifySelectedPropertiesChanged(flag);
}

void NotifyElementResized(CTDocument& doc, const ElementList& elements, int edge)
{
    CObserverNotificationData data(Notification::ElementResized);
    data.elements = LookUpInDocument(doc, elements);
    data.flag = edge;
    doc.Notify(&data);
    doc.NotifyTimelineChanged();
}

void NotifyElementMoved(CTDocument& doc, const ElementList& elements, int flag)
{
    CObserverNotificationData data(Notification::ElementsMoved);
    data.elements = elements;
    data.flag = flag;
    doc.Notify(&data);
    doc.NotifyTimelineChanged();
}

void NotifyTimeInserted(CTDocument& doc)
{
    send(doc, Notification::TimeInserted);
    doc.NotifyTimelineChanged();
}

void NotifyElementsCut(CTDocument& doc)
{
    send(doc, Notification::ElementsCut);
    doc.NotifyTimelineChanged();
    NotifySelectedPropertiesChanged(doc, 1);
}

void NotifyRippleRemovalUndone(CTDocument& doc, const ElementList& elements)
{
    sendList(doc, Notification::RippleRemovalUndone, elements);
    doc.NotifyTimelineChanged();
}

void NotifyAllLayersRemoved(CTDocument& doc, const ElementList& elements, int flag, int value1, int value2)
{
    CObserverNotificationData data(Notification::AllLayersRemoved);
    data.elements = elements;
    data.flag = flag;
    data.value1 = value1;
    data.value2 = value2;
    doc.Notify(&data);
    doc.NotifyRedraw();
    NotifySelectedPropertiesChanged(doc, 0);
    doc.NotifyTimelineChanged();
}
