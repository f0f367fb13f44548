/*
 * Carries out the track edits: adding, inserting and removing tracks, changing their heights, and
 * switching them on, off, locked or unlocked. Where an edit sends a notification, it does so after
 * the model has changed and before the project is marked modified, so listeners see the new state.
 * Adding and removing share insertTrack and removeTrack, and the two switches share switchTrack. A
 * refused insertion or removal leaves without announcing anything.
 */
#include "commands/TrackCommands.h"

#include "commands/CommandSupport.h"
#include "document/DocumentNotifications.h"

using namespace CommandSupport;

namespace {

// True only for an element that sits directly on this track while the track is still a child of
// the document; a null element is on no track.
bool onTrack(const CTDocument& doc, const CTTrack& track, const CTElement* element)
{
    return element && element->GetParent().get() == &track && doc.IndexOfChild(&track) >= 0;
}

} // namespace

bool CCommandTrackAdd::insertTrack()
{
    DocumentPtr doc = Document();
    // A track already in the document is not inserted twice.
    if (!doc || !track_ || doc->IndexOfChild(track_.get()) >= 0 || !doc->InsertChild(track_, index_))
        return false;
    doc->NotifyTrackAdded();
    MarkProjectModified();
    return true;
}

// The command's own pointer keeps the track alive, so its height can still be read after the
// removal and insertTrack can later put the same object back at index_.
bool CCommandTrackAdd::removeTrack()
{
    DocumentPtr doc = Document();
    if (!doc || !track_ || !doc->RemoveChild(track_))
        return false;
    doc->NotifyTrackRemoved(track_->GetHeight());
    MarkProjectModified();
    return true;
}

// Has the guards of insertTrack but another announcement: it tells on which side the track went in
// and the height a track has at the current height factor.
bool CCommandTrackInsert::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !track_ || doc->IndexOfChild(track_.get()) >= 0 || !doc->InsertChild(track_, index_))
        return false;
    NotifyTrackInserted(*doc, above_, TrackHeightAtStep(doc->GetTrackHeightFactor()));
    MarkProjectModified();
    return true;
}

bool CCommandTracksRemove::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    // Redo comes back here, so the flags start from zero on each run; a flag left over would let
    // Undo insert a track that this run did not take out.
    removed_.assign(tracks_.size(), 0);
    int height = 0;
    bool any = false;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const TrackPtr& track = tracks_[i];
        if (!track)
            continue;
        // Read before the removal, but added to the total only when the parent gives the track up.
        const int h = track->GetHeight();
        auto parent = track->GetParent();
        if (parent && parent->RemoveChild(track)) {
            removed_[i] = 1;
            height += h;
            any = true;
        }
    }
    if (!any)
        return false;
    doc->NotifyTrackRemoved(height);
    MarkProjectModified();
    return true;
}

// With tracks 1 and 3 taken from 0 to 4, putting 1 back first gives 0, 1, 2, 4, and 3 then lands
// before 4. The other way round, 3 would end up behind 4.
void CCommandTracksRemove::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The indexes were taken with every track present and ascend, so putting
    // the tracks back in list order restores each one's place.
    for (size_t i = 0; i < tracks_.size() && i < indexes_.size(); ++i)
        if (i < removed_.size() && removed_[i] && doc->IndexOfChild(tracks_[i].get()) < 0)
            doc->InsertChild(tracks_[i], indexes_[i]);
    doc->NotifyTrackAdded();
    MarkProjectModified();
}

bool CCommandAdjustTrackHeight::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return false;
    track_->SetHeight(newHeight_);
    NotifyTrackHeightChanged(*doc, track_.get(), newHeight_ - oldHeight_);
    MarkProjectModified();
    return true;
}

void CCommandAdjustTrackHeight::Undo()
{
    if (!track_)
        return;
    track_->SetHeight(oldHeight_);
    MarkProjectModified();
}

void CCommandAdjustTrackHeight::Redo()
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return;
    // The difference is measured from the height the track has now, not from oldHeight_, so it
    // must be read before SetHeight overwrites it.
    const int current = track_->GetHeight();
    track_->SetHeight(newHeight_);
    NotifyTrackHeightChanged(*doc, track_.get(), newHeight_ - current);
    MarkProjectModified();
}

bool CCommandAdjustAllTrackHeights::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    doc->SetAllTrackHeights(height_);
    NotifyAllTrackHeightsChanged(*doc);
    MarkProjectModified();
    return true;
}

namespace {

// The enable and lock switches: set the flag, deselect the track when it
// is now off or locked, announce it and the selection.
template <class Set, class Off, class Announce>
bool switchTrack(const DocumentPtr& doc, const TrackPtr& track, bool fromExecute, Set set, Off off, Announce announce)
{
    if (!doc || !track)
        return false;
    QRect rect;
    // Only Execute hands over the track's view rectangle, and it is emptied when the element with
    // open property rows sits on this track. Undo and Redo announce an empty one.
    if (fromExecute) {
        rect = track->GetViewRect().ToQRect();
        ElementPtr rows = doc->GetElementWithPropertyRows();
        if (onTrack(*doc, *track, rows.get()))
            rect = QRect();
    }
    set(*track);
    // Asked after the flag is set, so it sees the new state. Enabling or unlocking leaves the
    // selection as it is.
    if (off(*track))
        track->Select(0);
    announce(*doc, rect);
    NotifySelectionChanged(*doc, 0);
    MarkProjectModified();
    return true;
}

} // namespace

bool CCommandSetTrackEnable::Execute()
{
    return switchTrack(
        Document(), track_,
        true, [this](CTTrack& t) { t.SetEnabled(value_); }, [](CTTrack& t) { return !t.IsEnabled(); },
        NotifyTrackEnableChanged);
}

void CCommandSetTrackEnable::apply(int enabled)
{
    switchTrack(
        Document(), track_,
        false, [enabled](CTTrack& t) { t.SetEnabled(enabled); }, [](CTTrack& t) { return !t.IsEnabled(); },
        NotifyTrackEnableChanged);
}

bool CCommandSetTrackLock::Execute()
{
    return switchTrack(
        Document(), track_,
        true, [this](CTTrack& t) { t.SetLocked(value_); }, [](CTTrack& t) { return t.IsLocked() != 0; },
        NotifyTrackLockChanged);
}

// Takes the flag as a parameter because Undo passes the opposite of value_.
void CCommandSetTrackLock::apply(int locked)
{
    switchTrack(
        Document(), track_,
        false, [locked](CTTrack& t) { t.SetLocked(locked); }, [](CTTrack& t) { return t.IsLocked() != 0; },
        NotifyTrackLockChanged);
}
