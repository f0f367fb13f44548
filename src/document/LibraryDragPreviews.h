#pragma once

#include "model/CTDocument.h"

#include <QPoint>
#include <cstdint>
#include <vector>

// What the document does while a library item is dragged over the
// timeline: the elements the drop would add (the drag previews), the track
// that takes them and where on it they land.  The drop itself runs a
// command (LibraryDrops in the commands module).
namespace LibraryDragPreviews {

// Each builder does nothing while previews exist; the elements made are
// selected and appended to the document's drag previews.
void BuildDragMediaElements(CTDocument& doc, const std::vector<std::int32_t>& mediaIds);
// The overlay library's shown item at that index.
void BuildDragOverlayElement(CTDocument& doc, int overlayIndex);
// The annotation item of that type.
void BuildDragAnnotationElement(CTDocument& doc, std::int32_t itemId);
// A text element in the style of the text style preset at that index of
// the presets' shown list.
void BuildDragTextElement(CTDocument& doc, int styleIndex);

// The track the previews go to for a pointer at point (document pixels):
// the virtual track over empty space, the previous target over a locked,
// disabled or occupied track (one where the previews, placed at the
// point's time, would overlap an element; touching one does not count).
TrackPtr GetDropTrack(CTDocument& doc, QPoint point);
// The virtual track shows the name of the track a drop would make, or
// none (clear).
void SetVirtualTrackName(CTDocument& doc, bool clear);
// Flag 8: no snapping.
enum : int { NoSnapping = 0x8 };
void PositionDragElements(CTDocument& doc, int flags, const TrackPtr& track, int pointerX);

// The drop-target track (the one the previews are shown on), or null; the
// drop targets clear the mark when the drag leaves or drops.
TrackPtr GetMarkedTrack(const CTDocument& doc);
void ClearTrackMarks(CTDocument& doc);

// The elements laid end to end from t; the last end comes back.
double PlaceOneAfterAnother(const ElementList& elements, double t);

} // namespace LibraryDragPreviews
