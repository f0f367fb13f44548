/*
 * Sweeps each track once, keeps the elements that fit one after another and moves the rest to a
 * track inserted below. The first element of a track stays, so each new track holds fewer and the
 * loop ends.
 */
#include "model/TimelineRepairs.h"

#include "model/CTDocument.h"
#include "model/TimeCompare.h"

int SeparateOverlappingElements(CTDocument& document)
{
    auto self = std::static_pointer_cast<CTDocument>(document.shared_from_this());
    int moved = 0;
    // A new track is looked at in turn, so what overlaps there moves on.
    for (int i = 0; i < document.GetChildCount(); ++i) {
        auto track = std::dynamic_pointer_cast<CTTrack>(document.GetChild(i));
        if (!track)
            continue;
        ElementList overlapping;
        bool any = false;
        double end = 0;
        for (const ElementPtr& e : track->Children()) {
            // Only kept elements advance end: with 0..5, 3..8 and 6..9, the second moves and the
            // third stays.
            if (any && IsStrictlyBefore(e->GetBeginTime(), end)) {
                overlapping.push_back(e);
                continue;
            }
            end = any && e->GetEndTime() < end ? end : e->GetEndTime();
            any = true;
        }
        if (overlapping.empty())
            continue;
        TrackPtr below = CTDocument::CreateTrack(self, false);
        document.InsertChild(below, i + 1);
        for (const ElementPtr& e : overlapping) {
            track->RemoveChild(e);
            e->SetParent(below);
            below->AddChild(e);
            ++moved;
        }
        // The new track takes over both states, so a locked or disabled track's elements land on
        // one like it.
        below->SetLocked(track->IsLocked());
        below->SetEnabled(track->IsEnabled());
    }
    if (moved)
        document.RenumberTrackNames();
    return moved;
}
