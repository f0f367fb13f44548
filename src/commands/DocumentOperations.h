#pragma once

#include "model/CTDocument.h"
#include "model/properties/CAnimationProperty.h"

// The document's edits of tracks and whole elements.  Each builds one
// command and runs it through the history, apart from the track height,
// which is executed alone and not recorded.  A precondition that fails
// makes the operation a silent no-op (false).
namespace DocumentOperations {

bool InsertTrack(CTDocument& doc, int index, int above);
bool RemoveEmptyTracks(CTDocument& doc);
bool SetTrackHeight(const TrackPtr& track, int height);
bool SetTrackEnabled(const TrackPtr& track, int enabled);
bool SetTrackLocked(const TrackPtr& track, int locked);
bool AddMediaElements(CTDocument& doc, const TrackPtr& track, const ElementList& elements);
bool AddMediaElementsWithTrack(CTDocument& doc, const ElementList& elements);
// Records a finished trim: the dragged edge (non-zero: the begin) with its
// time and source time from when the drag started.
bool ResizeElement(CTDocument& doc, const ElementPtr& element, int beginEdge, double edgeTimeAtStart,
                   double sourceTimeAtStart);
// A new caption of the default length beginning at time: on the track when
// its range there is free, else on a new track.  Every other caption is
// deselected and leaves its editing first.
bool AddCaption(CTDocument& doc, const TrackPtr& track, double time, bool movePlayhead);
// Re-checks every media element's file; true when a missing flag changed
// (the engine composition was then rebuilt).
bool OnDeviceChange(CTDocument& doc);
// The selected animation bars of the selected image and video elements
// take the easing (one step, also with no bar selected).
bool ChangeAnimationEasing(CTDocument& doc, int easingId);
// The transition drop previews become transitions, as one step (also when
// there is none: the drop still ends in a step).
bool AddTransition(CTDocument& doc);
// The animation drop previews of the targets (the selection when the target
// is none or selected) become animations as one step; false, with no step,
// when no target held one.
bool AddAnimation(CTDocument& doc, const ElementPtr& target);
// Copies of the animations, as one group ending at t where the gap under t
// allows, on the element; false, with no step, when none could be made.
bool PasteAnimations(CTDocument& doc, const ElementPtr& element, const std::vector<AnimationPtr>& copies, double t);

} // namespace DocumentOperations
