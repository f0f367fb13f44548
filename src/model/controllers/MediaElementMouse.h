#pragma once

#include "model/elements/CTElement.h"

#include <QPoint>

class CTMedia;

// The timeline mouse protocol of the media elements.  The image element's
// is the full one; video and audio follow it with the steps below switched.
namespace MediaElementMouse {

struct Kind {
    bool animations = false;      // animation bars take the mouse first
    bool transitions = false;     // transition bars take the mouse before the element
    bool envelope = false;        // the volume envelope takes the mouse
    bool markCurrentEnd = false;  // a plain click marks the animation end at the playhead
    bool rowsFirst = false;       // image: the property rows before the animation bars
    bool speedTooltip = false;    // a grabbed clip-speed edge shows the speed text
    // Right button on an unselected element with shift or control: every
    // element's properties are deselected (otherwise only the unselected ones').
    bool deselectAllProperties = false;
    // Right button on a control point needs a selected element and leaves it
    // the only selection.
    bool controlPointNeedsSelection = false;
    // The left-button release selects even while the timeline window drags.
    bool releaseDuringDrag = false;
};

inline constexpr Kind kImage{.animations = true, .transitions = true, .markCurrentEnd = true, .rowsFirst = true};
inline constexpr Kind kVideo{.animations = true,
                             .transitions = true,
                             .envelope = true,
                             .speedTooltip = true,
                             .deselectAllProperties = true};
// Text: no animation end is marked at the playhead by a plain click.
inline constexpr Kind kText{.animations = true, .transitions = true, .rowsFirst = true};
// Overlays and annotations: the caption's protocol, but the release does
// not wait for the window's drag to end.
inline constexpr Kind kLibraryItem{.releaseDuringDrag = true};
inline constexpr Kind kAudio{.envelope = true, .speedTooltip = true, .deselectAllProperties = true,
                             .controlPointNeedsSelection = true};

bool OnLButtonDown(CTElement& element, const Kind& kind, int keys, QPoint point);
bool OnLButtonUp(CTElement& element, const Kind& kind, int keys, QPoint point);
bool OnRButtonDown(CTElement& element, const Kind& kind, int keys, QPoint point);
bool OnRButtonUp(CTElement& element, const Kind& kind, int keys, QPoint point);
void GetCursorHit(CTElement& element, const Kind& kind, QPoint point, CursorHitInfo& hit);

// Deselects every element, property and animation of the element's document.
void DeselectDocument(const CTElement& element);
// Deselects the properties and animations of the document's elements, only
// those of unselected elements when asked.
void DeselectProperties(const CTElement& element, bool unselectedOnly);

} // namespace MediaElementMouse
