#pragma once

#include "model/CTDocument.h"

#include <utility>
#include <vector>

// The planning side of the element menu's audio entries: which sounds of
// the selected videos become audio elements, on which tracks, and which
// videos lose their sound.  The commands that carry the plans out belong
// to the commands module.
namespace AudioSeparation {

struct Plan {
    // New tracks to insert, in planning order: {index in the document, track}.
    std::vector<std::pair<int, TrackPtr>> newTracks;
    // The audio elements, each with its target track as parent.
    ElementList elements;
    bool IsEmpty() const { return elements.empty(); }
};

// "Separate Audio and Video": per track, the selected videos with switched-on
// sound become audio elements split around their freeze frames, on the
// track above when it is free there, else on a new track.
Plan PlanSeparateAudioFromVideo(CTDocument& doc);
// "Remove Audio from Video": the selected videos whose sound is on.
ElementList CollectVideosWithSound(const CTDocument& doc);
// "Edit Audio": the selected elements with switched-on sound show their
// envelopes; the changed area is repainted.  True when any changed.
bool ShowAudioEnvelopes(CTDocument& doc);

// The nearer of the frame below x and the one after it (the later on a tie).
double SnapToNearestFrame(double x, double fps);

} // namespace AudioSeparation
