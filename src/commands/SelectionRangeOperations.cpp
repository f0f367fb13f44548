/*
 * Carries out timeline edits on the marked range, or on the selected elements when there is no
 * range. The usual path reads the markers, gathers the elements concerned, has them produce their
 * replacement pieces, and hands the lists to a new command. The elements being replaced and the
 * pieces that take their place travel in separate lists, so the command can swap one for the
 * other. Lists that turn out empty end the operation before a command is made. Locked or disabled
 * elements are filtered out by some operations and deliberately kept by others, so check each one
 * before sharing code between them.
 */
#include "commands/SelectionRangeOperations.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "commands/ElementCommands.h"
#include "document/DocumentQueries.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <algorithm>

namespace SelectionRangeOperations {

namespace {

// Commands take a shared pointer to the document, so the document must already be owned by one
// when an operation is called.
DocumentPtr selectionRangeShared(CTDocument& doc)
{
    return std::static_pointer_cast<CTDocument>(doc.shared_from_this());
}

// A missing marker reads as time 0.0, which can't be told from a marker that stands at 0.
double markerTime(const CTimelineMarkerItem* marker)
{
    return marker ? marker->time : 0.0;
}

// Whether the range is empty comes from the document query and not from comparing left and right,
// so test the flag before using the two times.
struct Range {
    double left = 0;
    double right = 0;
    bool empty = true;
};

Range selectedRangeOf(const CTDocument& doc)
{
    Range r;
    r.left = markerTime(doc.GetLeftMarker());
    r.right = markerTime(doc.GetRightMarker());
    r.empty = DocumentQueries::HasSelectionRange(doc) == 0;
    return r;
}

// Bars on locked or disabled elements are not gathered, so they can't turn a Delete of elements
// into a Delete of bars.
std::vector<AnimationPtr> selectedBarsOnEditable(const ElementList& selected)
{
    std::vector<std::shared_ptr<CPropertyBase>> found;
    for (const ElementPtr& e : selected)
        if (e->IsEditable())
            e->CollectAnimations(found, 1);
    std::vector<AnimationPtr> bars;
    for (const auto& p : found)
        if (auto bar = std::dynamic_pointer_cast<CAnimationProperty>(p))
            bars.push_back(bar);
    return bars;
}

// Either list alone is enough to run the command; with both empty, no command is made.
bool runRemove(CTDocument& doc, ElementList removed, ElementList pieces)
{
    if (removed.empty() && pieces.empty())
        return false;
    return RunNewCommand<CCommandRemoveMediaElement>(selectionRangeShared(doc), std::move(removed), std::move(pieces));
}

} // namespace

bool SplitAtPlayhead(CTDocument& doc)
{
    if (!DocumentQueries::CanSplitAtPlayhead(doc))
        return false;
    IViewer* viewer = doc.GetViewer();
    const double t = markerTime(doc.GetPlayheadItem());
    // Two pixels are turned into time at the viewer's scale, so the smallest part allowed depends
    // on the zoom. Without a viewer the minimum is 0.0.
    const double minimum = viewer ? viewer->PixelsToTime(2, true) : 0.0;
    ElementList wholes, parts;
    doc.CollectSplittableSelected(wholes, t, minimum);
    std::vector<std::shared_ptr<CCommandSyncTransition>> syncs;
    for (const ElementPtr& e : wholes) {
        // The transition sync is made while the element is still unsplit, before SplitAt adds its
        // parts. Elements without a transition controller, or with nothing to sync, add no entry,
        // so syncs may be shorter than wholes.
        if (CTransitionPropertyController* c = CTransitionPropertyController::Of(e.get()))
            if (SyncTransitionPtr sync = c->MakeSplitSync(t))
                syncs.push_back(std::move(sync));
        e->SplitAt(parts, t);
    }
    if (parts.empty())
        return false;
    return RunNewCommand<CCommandSplitElement>(selectionRangeShared(doc), std::move(wholes), std::move(parts), std::move(syncs));
}

bool CutSelection(CTDocument& doc, TimelineClipboards& clipboards)
{
    if (!clipboards.elements.CopySelection())
        return false;
    // The range decides what is cut: with one, the elements it touches, selected or not; without
    // one, the selected elements. The flag passed on tells the cut command which case it is.
    const Range range = selectedRangeOf(doc);
    ElementList targets;
    if (range.empty)
        doc.CollectSelected(targets);
    else
        DocumentQueries::CollectElementsInRange(doc, targets);
    if (!RunCutElementsCommand(doc, targets, !range.empty))
        return false;
    clipboards.animations.clear();
    return true;
}

bool CopyToClipboard(CTDocument&, TimelineClipboards& clipboards)
{
    if (!clipboards.elements.CopySelection())
        return false;
    clipboards.animations.clear();
    return true;
}

bool PasteAtPlayhead(CTDocument& doc, TimelineClipboards& clipboards, bool fromPoint, const TrackPtr& track, int x)
{
    if (clipboards.elements.IsEmpty())
        return false;
    double t = markerTime(doc.GetPlayheadItem());
    // Track indexes start at 0, so with three tracks the default is 2. With no tracks it is -1,
    // which the check below turns into false.
    int index = doc.GetChildCount() - 1;
    if (fromPoint) {
        IViewer* viewer = doc.GetViewer();
        // A point left of the start counts as x = 0. Without a viewer the time stays at the
        // playhead, though the track is still the one given.
        t = viewer ? viewer->PixelsToTime(std::max(0, x), true) : t;
        index = track ? doc.IndexOfChild(track.get()) : -1;
    }
    if (index < 0)
        return false;
    return clipboards.elements.PasteAt(t, index);
}

bool DeleteSelection(CTDocument& doc)
{
    const Range range = selectedRangeOf(doc);
    ElementList chosen;
    if (range.empty) {
        doc.CollectSelected(chosen);
        // The clips under selected bars are not what the user pointed at.
        std::vector<AnimationPtr> bars = selectedBarsOnEditable(chosen);
        if (!bars.empty())
            return EditOperations::RemoveSelectedAnimations(doc, std::move(bars));
    } else {
        DocumentQueries::CollectElementsInRange(doc, chosen);
    }
    // A touched element is listed whole in removed, and what the cut leaves of it goes to pieces.
    // Without a range pieces stays empty, so the elements vanish entirely.
    ElementList removed, pieces;
    for (const ElementPtr& e : chosen) {
        if (!e->IsEditable())
            continue;
        removed.push_back(e);
        if (!range.empty)
            e->CutRangeKeepSelection(TimeRange{range.left, range.right, 0, 0}, pieces);
    }
    return runRemove(doc, std::move(removed), std::move(pieces));
}

bool RippleDelete(CTDocument& doc)
{
    if (!DocumentQueries::CanRippleDeleteElements(doc))
        return false;
    const Range range = selectedRangeOf(doc);
    if (!range.empty) {
        ElementList inRange, all, following, removed, pieces;
        DocumentQueries::CollectElementsInRange(doc, inRange);
        doc.CollectElements(all);
        // With a range from 4 to 6, an element beginning at 6 is following because 6 is not
        // strictly before 6, while one beginning at 5 is not.
        for (const ElementPtr& e : all)
            if (e->IsEditable() && !IsStrictlyBefore(e->GetBeginTime(), range.right))
                following.push_back(e);
        for (const ElementPtr& e : inRange) {
            if (!e->IsEditable())
                continue;
            removed.push_back(e);
            e->CutRangeKeepSelection(TimeRange{range.left, range.right, 0, 1}, pieces);
        }
        // Elements that begin inside the range and reach past it are both
        // removed and following: only their piece moves.
        following.erase(std::remove_if(following.begin(), following.end(),
                                       [&](const ElementPtr& e) {
                                           // Keeps removed and following disjoint, so that the
                                           // command is not told to both take out and shift the
                                           // same element.
                                           return std::find(removed.begin(), removed.end(), e) != removed.end();
                                       }),
                        following.end());
        return RippleRemoveSelection(doc, removed, pieces, following);
    }
    ElementList selected, sorted;
    doc.CollectSelected(selected);
    for (const ElementPtr& e : selected)
        if (e->IsEditable())
            sorted.push_back(e);
    if (sorted.empty())
        return false;
    // Puts the elements in time order for the command. The sort is stable, so elements that begin
    // together, say on two tracks, keep their selection order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ElementPtr& a, const ElementPtr& b) {
        return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
    });
    return RunNewCommand<CCommandRippleRemoveMediaElementWithoutSelection>(selectionRangeShared(doc), std::move(sorted));
}

bool RippleRemoveSelection(CTDocument& doc, const ElementList& removed, const ElementList& pieces,
                           const ElementList& following)
{
    // Checked here as well as in RippleDelete, because this function can be called directly and
    // its command depends on a range.
    if (selectedRangeOf(doc).empty)
        return false;
    return RunNewCommand<CCommandRippleRemoveMediaElementWithSelection>(selectionRangeShared(doc), removed, pieces, following);
}

bool RemoveAllCaptions(CTDocument& doc, bool selectedOnly)
{
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, selectedOnly);
    return runRemove(doc, std::move(captions), {});
}

bool RemoveAllTimelineElements(CTDocument& doc)
{
    ElementList all, removed;
    doc.CollectElements(all);
    // Unlike RemoveAllCaptions, this skips elements that are not editable, so they survive.
    for (const ElementPtr& e : all)
        if (e->IsEditable())
            removed.push_back(e);
    return runRemove(doc, std::move(removed), {});
}

bool PrepareInsertTime(const CTDocument& doc, InsertTimeLists* out)
{
    if (!out)
        return false;
    *out = InsertTimeLists();
    const double l = markerTime(doc.GetLeftMarker());
    const double r = markerTime(doc.GetRightMarker());
    ElementList around;
    // Elements at or after the left marker go straight into the output; those returned in around
    // still have to be split.
    doc.CollectAroundTime(around, out->following, l);
    for (const ElementPtr& e : around) {
        // With L = 4 and R = 6, an element from 2 to 10 gives the parts 2 to 4 and 6 to 12. The
        // count before the split shows whether exactly two parts were added; any other result is
        // trimmed off again. This keeps the lists in step: containing[i] belongs to parts[2i] and
        // parts[2i + 1].
        const size_t before = out->parts.size();
        e->SplitAtAndMove(out->parts, l, r);
        // An element that would not split stays whole and where it is.
        if (out->parts.size() == before + 2)
            out->containing.push_back(e);
        else
            out->parts.resize(before);
    }
    out->length = r - l;
    return !out->containing.empty() || !out->parts.empty() || !out->following.empty();
}

bool InsertTime(CTDocument& doc)
{
    // No range, no time to insert: splitting clips for nothing is no edit.
    if (selectedRangeOf(doc).empty)
        return false;
    InsertTimeLists lists;
    if (!PrepareInsertTime(doc, &lists))
        return false;
    // The lists are moved into the command, so they must not be read after this call.
    return RunInsertTimeCommand(selectionRangeShared(doc), std::move(lists.containing), std::move(lists.parts),
                                std::move(lists.following), lists.length);
}

} // namespace SelectionRangeOperations
