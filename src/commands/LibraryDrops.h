#pragma once

#include "model/CTDocument.h"

// Library items dropped on the timeline, and new elements added at a time
// (the media bin's add-to-timeline, the text styles): each becomes one
// undoable add.
namespace LibraryDrops {

// The elements take their default lengths and are laid end to end from
// where the first one began (the place its drag preview showed); on the
// virtual track they go to a new track.
bool DropElementsOnTrack(CTDocument& doc, const ElementList& elements, const TrackPtr& track);
// The elements laid end to end from t (which comes back as the last end),
// on the given track or the first free, unlocked, enabled one above it;
// reaching the virtual track adds a new track.
bool AddNewElements(CTDocument& doc, const ElementList& elements, const TrackPtr& track, double& t);

} // namespace LibraryDrops
