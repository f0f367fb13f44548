#pragma once

#include "model/elements/CTElement.h"

class CTDocument;

// Library items dropped on an element: the preview while the drag is over
// it and the one undoable step of the drop.  Kinds are the drag payload's.
namespace LibraryDrops {

inline constexpr int kTransition = 3;
inline constexpr int kFilter = 4;
inline constexpr int kAudioEffect = 5;
inline constexpr int kClipSpeed = 6;
inline constexpr int kAnimation = 8;
inline constexpr int kBehavior = 9;

// Where on an element a transition lands: 1 its start, 2 its end, 3 both
// ends, 0 nowhere.  x in document pixels.
int TransitionDropZone(const CTElement& element, int x);

// The elements an item dropped on target goes to: every selected element
// that takes it when target is selected or none, else target alone.
ElementList CollectDropTargets(const CTDocument& doc, const ElementPtr& target, int kind);

// Previews of transition type over target at document x, with the default
// transition length.
void PreviewTransition(CTDocument& doc, const ElementPtr& target, int x, int type);

// Previews of filter index over the targets at time t of target; true when
// one was made or moved.
bool PreviewFilter(CTDocument& doc, const ElementPtr& target, double t, int filter);
// The filter previews become filters; the elements that got one go to added.
bool AddFilterLayer(CTDocument& doc, const ElementPtr& target, ElementList* added);

// Audio effects (0 fade in, 1 fade out): the targets are highlighted while
// dragging; the drop adds the effect to those whose sound is on.
void PreviewAudioEffect(CTDocument& doc, const ElementPtr& target);
bool AddAudioEffect(CTDocument& doc, const ElementPtr& target, int effect);

// A clip speed range over the whole of each target.
bool PreviewClipSpeed(CTDocument& doc, const ElementPtr& target);
bool AddClipSpeed(CTDocument& doc, const ElementPtr& target, ElementList* added);

// A behaviour preset over the targets; the drop replaces each target's
// behaviour by the preset's.
bool PreviewBehavior(CTDocument& doc, const ElementPtr& target, int preset);
bool AddBehavior(CTDocument& doc, const ElementPtr& target);

// An animation preset at time t over the targets whose range holds t.
bool PreviewAnimation(CTDocument& doc, const ElementPtr& target, double t, int preset);
bool AddAnimation(CTDocument& doc, const ElementPtr& target);

} // namespace LibraryDrops
