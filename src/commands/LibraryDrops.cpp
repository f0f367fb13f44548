/*
 * Lays new elements end to end and adds them to a track in one step, creating a track when the
 * chosen one cannot be used. Both functions set default lengths before placing anything, since
 * each element's position depends on the length of those before it. A drop keeps to the track it
 * was given, while an add at a time searches other tracks for room.
 */
#include "commands/LibraryDrops.h"

#include "commands/DocumentOperations.h"
#include "document/LibraryDragPreviews.h"
#include "model/elements/CTTrack.h"

namespace LibraryDrops {

namespace {
bool occupied(const CTTrack& track, double begin, double end)
{
    for (const ElementPtr& e : track.Children())
        if (e->IntersectsTimeRange(begin, end, false))
            return true;
    return false;
}
} // namespace

bool DropElementsOnTrack(CTDocument& doc, const ElementList& elements, const TrackPtr& track)
{
    if (elements.empty() || !track)
        return false;
    // The default length starts an element at 0: the place the preview
    // showed is read first, so that the drop lands there and covers
    // nothing the preview kept clear of.
    const double begin = elements.front()->GetBeginTime();
    for (const ElementPtr& e : elements)
        e->ApplyDefaultDuration();
    LibraryDragPreviews::PlaceOneAfterAnother(elements, begin);
    if (!track->isVirtual)
        return DocumentOperations::AddMediaElements(doc, track, elements);
    track->SetName(QString());
    track->defaultName.clear();
    return DocumentOperations::AddMediaElementsWithTrack(doc, elements);
}

bool AddNewElements(CTDocument& doc, const ElementList& elements, const TrackPtr& track, double& t)
{
    if (elements.empty() || !track)
        return false;
    for (const ElementPtr& e : elements)
        e->ApplyDefaultDuration();
    // The caller's t moves to the end of the run here, before the add, so it has changed even if
    // the add then returns false.
    t = LibraryDragPreviews::PlaceOneAfterAnother(elements, t);
    // The whole run is tested as one range, from the first begin to the last end, because all
    // elements go on the same track.
    const double begin = elements.front()->GetBeginTime();
    const double end = elements.back()->GetEndTime();
    int index = doc.IndexOfChild(track.get());
    TrackPtr target = track;
    // Steps towards index 0, which is never used as a target. Starting at 3 with track 3 occupied
    // and track 2 locked, it settles on 1 if that is free; if 1 is taken too, index reaches 0 and
    // a new track is added. A track that IndexOfChild reports as negative also leads to a new
    // track.
    while (target && index > 0 && (occupied(*target, begin, end) || target->IsLocked() || !target->IsEnabled())) {
        --index;
        target = doc.GetTrack(index);
    }
    if (!target || target->isVirtual || index <= 0)
        return DocumentOperations::AddMediaElementsWithTrack(doc, elements);
    return DocumentOperations::AddMediaElements(doc, target, elements);
}

} // namespace LibraryDrops
