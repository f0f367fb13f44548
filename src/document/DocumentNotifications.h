#pragma once

#include "model/CTDocument.h"

#include <QRect>

class CTTrack;
class CClipSpeedProperty;
class CBehaviorProperty;

// The document's notify operations: each builds the records of its code or
// fixed sequence and hands them to the document's observers in order.
// Elements that travel by id are looked up again in the document, so a
// record never carries an element that has left it.

// Single codes
void NotifyCaptionTextChanged(CTDocument& doc, const ElementPtr& caption);
void NotifyCaptionAttributesChanged(CTDocument& doc);
// The ints go to value2 and value1, in that order.
void NotifyTextContentChanged(CTDocument& doc, const ElementPtr& text, int value2, int value1, const void* extra);
// The ints go to flag, value2 and value1, in that order.
void NotifyTextStyleChanged(CTDocument& doc, const ElementPtr& text, int flag, int value2, int value1,
                            const void* extra);
void NotifyTextEffectChanged(CTDocument& doc, const ElementList& texts);
void NotifyTextEffectChangedFor(CTDocument& doc, const ElementPtr& text);
void NotifyAudioChanged(CTDocument& doc, const CTElement* element);
void NotifyImagePropertyChanged(CTDocument& doc, CTObject* element, const void* origin);
void NotifyBlendModeChanged(CTDocument& doc, const void* origin);
void NotifyDocumentReset(CTDocument& doc);
void NotifyPlayheadMoved(CTDocument& doc);
void NotifyPlaybackQualityChanged(CTDocument& doc, int quality);
void NotifyPreviewRefresh(CTDocument& doc);
void NotifyTrackHeightChanged(CTDocument& doc, CTTrack* track, int change);
void NotifyTrackEnableChanged(CTDocument& doc, const QRect& rect);
void NotifyTrackLockChanged(CTDocument& doc, const QRect& rect);
void NotifyPlayheadTime(CTDocument& doc, double t);
void NotifyLibraryItemHover(CTDocument& doc);
void NotifyFreezeFrameAdded(CTDocument& doc, const ElementList& elements);
void NotifyElementSplit(CTDocument& doc);
void NotifyTextLibraryChanged(CTDocument& doc);
void NotifyTextEditRequested(CTDocument& doc);
void NotifyAllTrackHeightsChanged(CTDocument& doc);

// Sequences
void NotifyTrackInserted(CTDocument& doc, int above, int height);
void NotifyPlayheadToNextClip(CTDocument& doc);
void NotifyPlayheadToPreviousClip(CTDocument& doc);
void NotifyCaptionEditStarted(CTDocument& doc, const ElementPtr& caption);
void NotifyCurrentTimeChanged(CTDocument& doc);
void NotifyFilterLayerTimingChanged(CTDocument& doc);
void NotifyFilterSettingChanged(CTDocument& doc, int value, const void* settings);
void NotifyClipSpeedAdded(CTDocument& doc, int refresh, int heightChange);
void NotifyClipSpeedRemoved(CTDocument& doc, const ElementList& elements, int heightChange);
void NotifyClipSpeedUpdated(CTDocument& doc, CTElement* element);
// The element's length changed too when lengthChanged is set.
void NotifyClipSpeedResized(CTDocument& doc, CClipSpeedProperty* property, int lengthChanged);
void NotifyFreezeFrameRemoved(CTDocument& doc, const ElementList& elements);
void NotifyFreezeFrameDurationChanged(CTDocument& doc, const ElementList& elements);
void NotifyTransitionAdded(CTDocument& doc, const ElementList& elements);
void NotifyTransitionRemoved(CTDocument& doc);
void NotifyTransitionTimingChanged(CTDocument& doc, const ElementList& elements);
void NotifyTransitionTypeChanged(CTDocument& doc, CTObject* transition);
void NotifyAnimationsChanged(CTDocument& doc);
// 81 naming the elements of the behaviors, 21, then, with the flag set, 14
// naming the first behavior.
void NotifyBehaviorUpdated(CTDocument& doc, const std::vector<std::shared_ptr<CBehaviorProperty>>& behaviors,
                           int flag);
// Code 13 with the elements whose animations took a new easing.
void NotifyAnimationEasingChanged(CTDocument& doc, const ElementList& elements);
void NotifyAnimationTimingChanged(CTDocument& doc);
void NotifyImagePropertyReset(CTDocument& doc);
void NotifyBatchImagePropertyChanged(CTDocument& doc);
void NotifySelectionChanged(CTDocument& doc, int flag);
void NotifySelectedPropertiesChanged(CTDocument& doc, int flag);
void NotifyElementResized(CTDocument& doc, const ElementList& elements, int edge);
void NotifyElementMoved(CTDocument& doc, const ElementList& elements, int flag);
void NotifyTimeInserted(CTDocument& doc);
void NotifyElementsCut(CTDocument& doc);
void NotifyRippleRemovalUndone(CTDocument& doc, const ElementList& elements);
void NotifyAllLayersRemoved(CTDocument& doc, const ElementList& elements, int flag, int value1, int value2);

// The elements of the list that are still in the document, found by id.
ElementList LookUpInDocument(const CTDocument& doc, const ElementList& elements);
