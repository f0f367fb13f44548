#pragma once

#include "model/CTDocument.h"

#include <QString>
#include <cstdint>
#include <map>

// The small queries and housekeeping of a timeline document that the
// views, menus, commands and media workers use.  None runs a command.
namespace DocumentQueries {

// Every track's elements in begin order (1e-6 apart counts as later).
void SortTrackElements(CTDocument& document);
void ClearTrackMarks(CTDocument& document);
// The drop-target track of a drag in progress, or null.
TrackPtr GetMarkedTrack(const CTDocument& document);
int GetSelectedElementCount(const CTDocument& document);
int GetElementCount(const CTDocument& document);
// 1 when the selection markers are at least 1e-6 apart.
int HasSelectionRange(const CTDocument& document);
// Every element of an enabled, unlocked track that meets [left, right].
void CollectElementsInRange(const CTDocument& document, ElementList& out);
bool CanSplitAtPlayhead(const CTDocument& document);
bool CanDeleteElements(const CTDocument& document);
bool CanRippleDeleteElements(const CTDocument& document);
bool IsTimelineEmpty(const CTDocument& document);
bool HasSelectedAnimation(const CTDocument& document);
// False (and nothing changes) for a locked element; null clears the
// selection.
bool SelectOnly(CTDocument& document, const ElementPtr& element);
void DeselectAllProperties(CTDocument& document);
// Both selection markers onto the playhead; repaints their columns.
void ClearSelectionRange(CTDocument& document);
double GetTimelineScale(const CTDocument& document);
double GetFrameRate(const CTDocument& document);

// The document's media bin first, then the application's.
QString GetMediaPathById(const CTDocument& document, std::int32_t id);
int GetMediaTypeById(const CTDocument& document, std::int32_t id);
int GetMediaRotationById(const CTDocument& document, std::int32_t id);

// Element id to selected flag, kept by the full-screen canvas while it is
// open.
using SavedSelection = std::map<std::int32_t, int>;
// Gives the elements named in the map their stored flags (no other element
// changes), tells the observers the selection changed and empties the map.
void RestoreSavedSelection(CTDocument& document, SavedSelection& saved);
// Each element's start and/or end transition re-checks its connection
// against the list.
void SyncTransitions(const ElementList& elements, int start, int end);
// Whether a text element on the timeline uses the named style (any case).
bool IsTextStyleInUse(const CTDocument& document, const QString& styleName);

// Asks the document's media manager for the sound levels of each element
// that carries sound, then empties the list.
void RequestAudioDecode(CTDocument& document, ElementList& elements);
// A media file finished decoding: its video elements take or ask for their
// thumbnails, its pictures make room for theirs, its elements show as
// missing when the decode found the file gone or undecodable (the
// composition is rebuilt then), and the timeline repaints.  False when no
// element shows it.
bool OnMediaDecoded(CTDocument& document, const QString& path);
// Once a loaded project is installed: thumbnails of the decoded videos,
// then sound levels and waveforms of every element with active sound.
void RequestMediaWorkAfterLoad(CTDocument& document);

// Captions on several tracks may overlap in time; only the one on the
// track nearest the top is drawn.  1 when the caption is drawn at t.
int IsCaptionShownAt(const CTDocument& document, const CTElement& element, double t);
struct CaptionVisibility {
    int visible = 1;
    double firstVisibleTime = 0; // the start of its earliest uncovered part
};
// Which part of a caption the captions of higher enabled tracks leave
// uncovered.
CaptionVisibility ComputeCaptionVisibility(const CTDocument& document, const CTElement& caption);
// Gives every caption its visible flag and first visible time.
void UpdateCaptionVisibility(CTDocument& document);

} // namespace DocumentQueries
