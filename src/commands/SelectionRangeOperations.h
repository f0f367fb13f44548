#pragma once

#include "commands/CElementClipboard.h"
#include "commands/PropertyClipboards.h"
#include "model/CTDocument.h"
#include "model/properties/CAnimationProperty.h"

#include <vector>

// The document's private clipboards.  Elements and animation bars are
// never held at once: filling one empties the other.
struct TimelineClipboards {
    explicit TimelineClipboards(const DocumentPtr& document) : elements(document) {}
    CCopyPasteController elements;
    std::vector<AnimationPtr> animations;
    CCopyPasteImagePropertyController imageProperties;
    CCopyPasteFilterPropertyController filters;
};

// The edits of the selection range, or of the selected elements while the
// range is empty.  Each runs at most one command; an operation that finds
// nothing to act on changes nothing and returns false.
namespace SelectionRangeOperations {

// The selected elements of usable tracks that the playhead cuts with both
// parts wider than two pixels become their two parts.
bool SplitAtPlayhead(CTDocument& doc);
// Copies the range (or the selection) and cuts it out.  A copy that found
// nothing cuts nothing, so what is removed is always on the clipboard.
bool CutSelection(CTDocument& doc, TimelineClipboards& clipboards);
bool CopyToClipboard(CTDocument& doc, TimelineClipboards& clipboards);
// At the playhead on the last track, or (fromPoint) at the time under the
// document x on the given track.
bool PasteAtPlayhead(CTDocument& doc, TimelineClipboards& clipboards, bool fromPoint, const TrackPtr& track, int x);
// Empty range: the selected editable elements go.  A range: the elements
// it touches lose the part inside it; the gap stays.  While animation bars
// of an editable selected element are selected the elements stay: those
// bars are what Delete takes away then.
bool DeleteSelection(CTDocument& doc);
// As Delete, closing the gap: what followed the range (or the removed
// elements) moves left.
bool RippleDelete(CTDocument& doc);
bool RippleRemoveSelection(CTDocument& doc, const ElementList& removed, const ElementList& pieces,
                           const ElementList& following);
// Every caption (or the selected ones), on locked and disabled tracks too.
bool RemoveAllCaptions(CTDocument& doc, bool selectedOnly);
// Every enabled, unlocked element.
bool RemoveAllTimelineElements(CTDocument& doc);

// What Insert Time hands its command: the elements that hold L, their
// parts (the second moved to begin at R) and the elements that begin at or
// after L, over every track, locked and disabled ones too; length R - L.
struct InsertTimeLists {
    ElementList containing;
    ElementList parts;
    ElementList following;
    double length = 0;
};
// False when all three lists are empty (no command is to run then).
bool PrepareInsertTime(const CTDocument& doc, InsertTimeLists* out);
// The range's length as empty time at its left marker on every track.
bool InsertTime(CTDocument& doc);

} // namespace SelectionRangeOperations
