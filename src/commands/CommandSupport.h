#pragma once

#include "commands/CCommand.h"
#include "model/CTDocument.h"
#include "model/properties/CPropertyLayer.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// A command of one document: it keeps the document it was made for, so
// that it never acts on another one that became current since.  It holds
// the document weakly; once that is gone the command does nothing.
class CDocumentCommand : public CCommand {
public:
    DocumentPtr Document() const { return document_.lock(); }

protected:
    explicit CDocumentCommand(const DocumentPtr& document) : document_(document) {}

private:
    std::weak_ptr<CTDocument> document_;
};

// What the element commands share.  Commands refer to tracks and elements
// by shared pointers, so an undo never leaves a command with a freed object.
namespace CommandSupport {

// The document's length after elements came, went or moved.
void UpdateDuration(CTDocument& doc);
// The shared handle of a document its commands keep.
DocumentPtr SharedDocument(const CTDocument& doc);
// The height of a new track at a track-height step, at most that of step 0.
int TrackHeightAtStep(int step);

// Per unlocked, non-virtual track, its elements (by begin) that begin after
// t (inclusive: at t too), without the left-out element; empty lists are
// not added.
std::vector<ElementList> CollectTrackElementsAfter(const CTDocument& doc, double t, bool inclusive,
                                                   const CTElement* leaveOut);

// The markers as they were when a removal was built: times, x positions
// and the marker mode.
struct MarkerTimes {
    double left = 0;
    double right = 0;
    double playhead = 0;
};
MarkerTimes TakeMarkerTimes(const CTDocument& doc);
void RestoreMarkerTimes(CTDocument& doc, const MarkerTimes& times);

// Every element's {begin, end} by id, for an undo that puts times back.
using ElementTimes = std::map<std::int32_t, std::pair<double, double>>;
ElementTimes TakeElementTimes(const CTDocument& doc);
// The elements of the document whose ids are listed go back to their
// begins, and with ends set to their ends too.
void RestoreElementTimes(const CTDocument& doc, const std::set<std::int32_t>& ids, const ElementTimes& times,
                         bool ends);

// The document's track index of the element's track, -1 when none.
int TrackIndexOf(const CTDocument& doc, const CTElement& element);

// Takes the element off its track; false when it was on none.
bool TakeOut(const ElementPtr& element);
// Puts the element back on the track it came from.
bool PutBack(const ElementPtr& element);

// The height of one property row under an element.
int PropertyRowHeight();
// The element whose property rows the timeline shows, when it is one of
// the list (compared by id); else null.
ElementPtr ElementWithRowsAmong(const CTDocument& doc, const ElementList& elements);
// The element after this one on its track and every one after it, nearest
// first.
ElementList CollectFollowers(const CTElement& element);
// Moves every element of the list by delta (begin and end alike).
void MoveElementsBy(const ElementList& elements, double delta);

// The element a property belongs to, or null.
ElementPtr ElementOf(const CPropertyBase* property);
// Property rows with the element that holds them.
using ElementRows = std::vector<std::pair<ElementPtr, LayerPtr>>;
// The rows of each element in their order whose layer type passes take.
ElementRows CollectRows(const ElementList& elements, bool (*take)(int layerType));
// Each row back onto its element, after the element's other rows.
void AppendRows(const ElementRows& rows);

} // namespace CommandSupport
