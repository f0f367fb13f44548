/*
 * Carries out the timeline's element edits as undoable commands: adding, removing, pasting,
 * moving, splitting, trimming and cutting. A command holds shared pointers to its elements and
 * tracks, so what it takes off the document stays alive until it is put back. Most Execute methods
 * change the tracks themselves, but a move or a trim has already been applied to the elements by
 * then, and Execute only settles and announces the result. Times that the edit itself destroys,
 * such as the selection range or old begins, must be captured before Execute, which is why several
 * constructors read the document. After the tracks change, the duration is updated first, then the
 * notifications go out, and the project is marked modified.
 */
#include "commands/ElementCommands.h"

#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/elements/CTVideo.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/TimeCompare.h"

#include <algorithm>

using namespace CommandSupport;

namespace {

// The last steps of most element edits.
void announceElementsChanged(CTDocument& doc)
{
    // The duration comes before the notifications, so a listener that reads it gets the length
    // after the edit.
    UpdateDuration(doc);
    doc.NotifyElementsChanged();
    NotifySelectionChanged(doc, 1);
    MarkProjectModified();
}

// A removal's elements off and the pieces left of them on, then what
// follows moved back by `shift`; undo moves them first and swaps back.
void swapRemoval(const ElementList& removed, const ElementList& pieces, const ElementList& following, double shift,
                 bool undo)
{
    // On undo the followers must leave before the removed elements return, or both would claim the
    // same stretch. With a shift of 3, an element the edit moved from 9 to 6 goes back to 9 first,
    // and only then is the removed clip put back.
    if (undo)
        for (const ElementPtr& e : following)
            e->MoveTo(e->GetBeginTime() + shift);
    // One set leaves before the other enters because the pieces cover part of the range their
    // whole elements held.
    for (const ElementPtr& e : undo ? pieces : removed)
        TakeOut(e);
    for (const ElementPtr& e : undo ? removed : pieces)
        PutBack(e);
    // Moving back waits until the removed elements are off, since the followers slide into the
    // range these occupied.
    if (!undo)
        for (const ElementPtr& e : following)
            e->MoveTo(e->GetBeginTime() - shift);
}

// Adds the element only when the track does not hold it yet, so a repeated call cannot list it
// twice. A null track or element is ignored.
void putOn(const TrackPtr& track, const ElementPtr& element)
{
    if (track && element && track->IndexOfChild(element.get()) < 0)
        track->AddChild(element);
}

} // namespace

// Adding

bool CCommandAddMediaElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !track_ || elements_.empty())
        return false;
    // The selection is changed here and not in Redo, so a direct Redo puts the elements back
    // without touching it.
    doc->Select(0);
    Redo();
    return true;
}

void CCommandAddMediaElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return;
    // Only the track lets go of the elements; elements_ still owns them for Redo.
    for (const ElementPtr& e : elements_)
        track_->RemoveChild(e);
    finish(*doc);
}

void CCommandAddMediaElement::Redo()
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return;
    for (const ElementPtr& e : elements_)
        putOn(track_, e);
    finish(*doc);
}

void CCommandAddMediaElement::finish(CTDocument& doc)
{
    announceElementsChanged(doc);
}

bool CCommandAddMediaElementWithAddTrack::add(bool deselect)
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return false;
    if (deselect)
        doc->Select(0);
    // The track must not be in the document yet, so a second run without an Undo between is
    // refused. The insertion comes before the elements are added, and a failed one leaves the
    // track without them.
    if (doc->IndexOfChild(track_.get()) >= 0 || !doc->InsertChild(track_, 1))
        return false;
    for (const ElementPtr& e : elements_)
        putOn(track_, e);
    announceElementsChanged(*doc);
    return true;
}

void CCommandAddMediaElementWithAddTrack::Undo()
{
    DocumentPtr doc = Document();
    if (!doc || !track_)
        return;
    // The track is emptied before it leaves the document, which gives the next add the same
    // starting state as the first.
    for (const ElementPtr& e : elements_)
        track_->RemoveChild(e);
    doc->RemoveChild(track_);
    announceElementsChanged(*doc);
}

// Removing

CCommandRemoveMediaElement::CCommandRemoveMediaElement(DocumentPtr document, ElementList removed, ElementList pieces)
    : CDocumentCommand(std::move(document)), removed_(std::move(removed)), pieces_(std::move(pieces))
{
    // Read at construction because Execute collapses the selection range, after which Undo could
    // no longer learn the old times from the document.
    if (DocumentPtr doc = Document())
        markers_ = TakeMarkerTimes(*doc);
}

bool CCommandRemoveMediaElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || (removed_.empty() && pieces_.empty()))
        return false;
    // No followers and a shift of 0: the gap stays open. Either list may be empty, but not both.
    swapRemoval(removed_, pieces_, {}, 0, false);
    doc->CollapseSelectionToPlayhead(nullptr, false, 0);
    announceElementsChanged(*doc);
    return true;
}

void CCommandRemoveMediaElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    swapRemoval(removed_, pieces_, {}, 0, true);
    RestoreMarkerTimes(*doc, markers_);
    announceElementsChanged(*doc);
}

CCommandRippleRemoveMediaElementWithSelection::CCommandRippleRemoveMediaElementWithSelection(DocumentPtr document,
                                                                                             ElementList removed,
                                                                                             ElementList pieces,
                                                                                             ElementList shifted)
    : CDocumentCommand(std::move(document)),
      removed_(std::move(removed)), pieces_(std::move(pieces)), shifted_(std::move(shifted))
{
    if (DocumentPtr doc = Document())
        markers_ = TakeMarkerTimes(*doc);
}

bool CCommandRippleRemoveMediaElementWithSelection::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    // The shift is the width of the selection range at construction. With left at 4 and right at
    // 7, a follower at 9 moves to 6.
    swapRemoval(removed_, pieces_, shifted_, markers_.right - markers_.left, false);
    doc->CollapseSelectionToPlayhead(nullptr, true, markers_.left);
    announceElementsChanged(*doc);
    return true;
}

void CCommandRippleRemoveMediaElementWithSelection::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The width comes from markers_ again and not from the document, whose range has been
    // collapsed by Execute.
    swapRemoval(removed_, pieces_, shifted_, markers_.right - markers_.left, true);
    RestoreMarkerTimes(*doc, markers_);
    announceElementsChanged(*doc);
}

namespace {

// A merged range of the ripple: only begin, end and the element that
// carries it (none for a merged one).
struct RippleRange {
    double begin = 0;
    double end = 0;
    ElementPtr element;
};

// Both comparisons are strict, so ranges that merely touch, such as 1 to 3 and 3 to 5, do not
// overlap. The merge loop tests for touching separately.
bool overlaps(const RippleRange& a, const RippleRange& b)
{
    return IsStrictlyBefore(a.begin, b.end) && IsStrictlyBefore(b.begin, a.end);
}

} // namespace

CCommandRippleRemoveMediaElementWithoutSelection::CCommandRippleRemoveMediaElementWithoutSelection(DocumentPtr document,
                                                                                                   ElementList removed)
    : CDocumentCommand(std::move(document)), removed_(std::move(removed))
{
    // Taken before anything moves; Undo restores from it, so the command must be built while the
    // elements still stand at their old times.
    if (DocumentPtr doc = Document())
        snapshot_ = TakeElementTimes(*doc);
}

// Works in three passes: it reduces the removed elements to distinct ranges, merges neighbouring
// ranges, then closes each range as far as the tracks allow. Ranges are taken in the order of
// removed_, and the merge and the running total of closed time both count on ascending begins.
bool CCommandRippleRemoveMediaElementWithoutSelection::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || removed_.empty())
        return false;
    // Rebuilt on each run, so Undo restores just the elements this run touched.
    affected_.clear();

    // Distinct ranges: an element with the same range as one already listed
    // only leaves its track.
    std::vector<RippleRange> ranges;
    for (const ElementPtr& e : removed_) {
        bool same = false;
        for (const RippleRange& r : ranges)
            if (TimesEqual(r.begin, e->GetBeginTime()) && TimesEqual(r.end, e->GetEndTime()))
                same = true;
        if (same) {
            TakeOut(e);
            affected_.insert(e->GetId());
        } else {
            ranges.push_back({e->GetBeginTime(), e->GetEndTime(), e});
        }
    }

    // Neighbours that overlap or touch become one range.
    for (size_t i = 1; i < ranges.size();) {
        RippleRange& a = ranges[i - 1];
        RippleRange& b = ranges[i];
        if (overlaps(a, b) || std::abs(a.end - b.begin) < kModelTimeEpsilon) {
            RippleRange merged;
            merged.begin = IsStrictlyBefore(a.begin, b.begin) ? a.begin : b.begin;
            merged.end = IsStrictlyAfter(a.end, b.end) ? a.end : b.end;
            // A merged range keeps no element, so its carriers leave their tracks now. The element
            // is null where a side is itself the result of an earlier merge.
            for (const ElementPtr& e : {a.element, b.element})
                if (e && TakeOut(e))
                    affected_.insert(e->GetId());
            // a and b refer into the vector, so merged is complete and both elements are dealt
            // with before the assignment and the erase.
            ranges[i - 1] = merged;
            ranges.erase(ranges.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }

    // Every range closed so far moved what follows it, later ranges'
    // elements included: a range carried by an element is read from it
    // again, and a merged one moves by the same amount.
    double closed = 0;
    for (const RippleRange& c : ranges) {
        // A merged range still has its original times, hence the subtraction: with 2 already
        // closed, one that began at 10 now begins at 8.
        const double begin = c.element ? c.element->GetBeginTime() : c.begin - closed;
        const double len = c.element ? c.element->GetEndTime() - begin : c.end - c.begin;
        std::vector<ElementList> lists = CollectTrackElementsAfter(*doc, begin, false, c.element.get());
        // The carrier leaves after its times are read and before the gaps are measured, so the
        // space it held counts as free.
        if (c.element && TakeOut(c.element))
            affected_.insert(c.element->GetId());
        double room = 4294967295.0;
        // Finds the smallest gap in front of the first follower on any of the tracks; with no
        // previous sibling the gap is measured from 0. Every list must hold at least one element,
        // because front() is called on it.
        for (const ElementList& list : lists) {
            const ElementPtr& first = list.front();
            ElementPtr previous = first->GetPreviousSibling();
            const double r = first->GetBeginTime() - (previous ? previous->GetEndTime() : 0.0);
            if (!(r >= room + kModelTimeEpsilon))
                room = r;
        }
        // All tracks move by the same amount, so the tightest one decides. For a length of 3 and
        // gaps of 5 and 2 the shift is 2, and 1 of the range stays open.
        const double shift = room >= len + kModelTimeEpsilon ? len : room;
        // Skipping here keeps closed unchanged when nothing follows or some track has no room, so
        // later merged ranges are not offset by a move that never happened.
        if (lists.empty() || !(shift > 0))
            continue;
        closed += shift;
        for (const ElementList& list : lists)
            for (const ElementPtr& e : list) {
                e->MoveTo(e->GetBeginTime() - shift);
                affected_.insert(e->GetId());
            }
    }
    announceElementsChanged(*doc);
    return true;
}

void CCommandRippleRemoveMediaElementWithoutSelection::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The elements that moved go back first: a removed element put back
    // earlier would be sorted in among them where they stood after the
    // ripple, and their move back would leave the track out of order.
    RestoreElementTimes(*doc, affected_, snapshot_, false);
    for (const ElementPtr& e : removed_)
        PutBack(e);
    UpdateDuration(*doc);
    // Takes the place of the general element notification and names the elements that came back.
    NotifyRippleRemovalUndone(*doc, removed_);
    NotifySelectionChanged(*doc, 1);
    MarkProjectModified();
}

// Pasting

bool CCommandPasteElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || elements_.empty())
        return false;
    // The tracks are created on the first run and kept, so a later run puts the same objects back
    // and targets_ stays valid.
    if (newTracks_.empty())
        for (int i = 0; i < newTrackCount_; ++i)
            newTracks_.insert(newTracks_.begin(), CTDocument::CreateTrack(doc, false));
    // Inserting bottom first at index 1 leaves newTracks_ standing from 1 on.
    for (auto it = newTracks_.rbegin(); it != newTracks_.rend(); ++it)
        if (doc->IndexOfChild(it->get()) < 0)
            doc->InsertChild(*it, 1);
    doc->Select(0);
    // Resolved once, after the new tracks are in, because they push the older ones down. With
    // base_ 2 and one new track, offset 0 gives track 3, which stood at 2 before, and offset 2
    // gives the new track at 1. A missing offset counts as 0.
    if (targets_.empty()) {
        targets_.resize(elements_.size());
        for (size_t j = 0; j < elements_.size(); ++j) {
            const int offset = j < offsets_.size() ? offsets_[j] : 0;
            targets_[j] = doc->GetTrack(base_ + newTrackCount_ - offset);
        }
    }
    for (size_t j = 0; j < elements_.size(); ++j) {
        // An element whose target does not exist or is no longer in the document is left out; the
        // others are still pasted.
        if (!targets_[j] || doc->IndexOfChild(targets_[j].get()) < 0)
            continue;
        elements_[j]->Select(1);
        putOn(targets_[j], elements_[j]);
    }
    announceElementsChanged(*doc);
    return true;
}

void CCommandPasteElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The elements come off before the new tracks go; targets_ is kept for the next run.
    for (const ElementPtr& e : elements_)
        TakeOut(e);
    for (const TrackPtr& t : newTracks_)
        doc->RemoveChild(t);
    announceElementsChanged(*doc);
}

// Moving

CCommandMoveElement::CCommandMoveElement(DocumentPtr document,
                                         ElementList elements, int newTrackCount, std::vector<int> oldTrackIndexes,
                                         std::vector<double> oldBegins)
    : CDocumentCommand(std::move(document)),
      elements_(std::move(elements)), oldIndexes_(std::move(oldTrackIndexes)), oldBegins_(std::move(oldBegins)),
      newTrackCount_(newTrackCount > 0 ? newTrackCount : 0)
{
    // Short lists are padded, so the loops can index all of them by element: a missing old track
    // index becomes 1, a missing old begin 0.
    oldIndexes_.resize(elements_.size(), 1);
    oldBegins_.resize(elements_.size(), 0);
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The drag's own tracks are expected from index 1 on, top to bottom.
    for (int i = 0; i < newTrackCount_; ++i)
        if (TrackPtr t = doc->GetTrack(1 + i))
            dragTracks_.push_back(t);
    // The elements already stand where the drag left them, so the new begin, index and track are
    // read from them, while the old ones come from the arguments. Old index 2 with one new track
    // means track 3 now.
    for (size_t j = 0; j < elements_.size(); ++j) {
        const ElementPtr& e = elements_[j];
        newBegins_.push_back(e->GetBeginTime());
        newIndexes_.push_back(TrackIndexOf(*doc, *e));
        newTracks_.push_back(std::dynamic_pointer_cast<CTTrack>(e->GetParent()));
        // The old indexes count the tracks before the drag made its own.
        oldTracks_.push_back(doc->GetTrack(newTrackCount_ + oldIndexes_[j]));
    }
}

bool CCommandMoveElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || elements_.empty())
        return false;
    // Nothing is moved here, as the drag has done it; the tracks' drag marks are reset and the
    // result is announced.
    for (const ElementPtr& c : doc->Children())
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c))
            t->dragMoveMark = 0;
    finish(*doc);
    return true;
}

void CCommandMoveElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (size_t j = 0; j < elements_.size(); ++j) {
        const ElementPtr& e = elements_[j];
        e->MoveTo(oldBegins_[j]);
        // The element leaves its present track before it joins the old one, and all of them are
        // off the drag's tracks before those are removed.
        TakeOut(e);
        if (oldTracks_[j])
            putOn(oldTracks_[j], e);
    }
    for (const TrackPtr& t : dragTracks_)
        doc->RemoveChild(t);
    finish(*doc);
}

void CCommandMoveElement::Redo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The tracks return before the elements, which may belong on them. Inserting in reverse at
    // index 1 restores the order: for A and B, B goes in first and A then lands above it.
    for (auto it = dragTracks_.rbegin(); it != dragTracks_.rend(); ++it)
        if (doc->IndexOfChild(it->get()) < 0)
            doc->InsertChild(*it, 1);
    for (size_t j = 0; j < elements_.size(); ++j) {
        const ElementPtr& e = elements_[j];
        e->MoveTo(newBegins_[j]);
        TakeOut(e);
        if (newTracks_[j])
            putOn(newTracks_[j], e);
    }
    finish(*doc);
}

void CCommandMoveElement::finish(CTDocument& doc)
{
    // Elements are moved and re-added one by one, so the tracks are sorted before the duration and
    // the listeners rely on their order.
    DocumentQueries::SortTrackElements(doc);
    UpdateDuration(doc);
    NotifyElementMoved(doc, elements_, 1);
    MarkProjectModified();
}

// Splitting

bool CCommandSplitElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || wholes_.empty() || parts_.empty())
        return false;
    Redo();
    return true;
}

namespace {

// Takes one set of elements off and puts the other back, then gives the
// recorded transitions the lengths of the state put back.
void swapSplit(const DocumentPtr& doc, const ElementList& out, const ElementList& in,
               const std::vector<SyncTransitionPtr>& records, bool after)
{
    if (!doc)
        return;
    // Elements are deselected as they leave, so they do not come back selected when the swap is
    // reversed.
    for (const ElementPtr& e : out) {
        e->Select(0);
        TakeOut(e);
    }
    for (const ElementPtr& e : in)
        PutBack(e);
    // Lengths are set to recorded values and not changed by a difference, so repeated undo and
    // redo cannot let them drift. Records without a partner are skipped.
    for (const auto& record : records)
        if (record && record->partner)
            record->partner->SetDuration(after ? record->lengthAfter : record->lengthBefore);
    NotifyElementSplit(*doc);
    MarkProjectModified();
}

} // namespace

void CCommandSplitElement::Undo()
{
    swapSplit(Document(), parts_, wholes_, transitions_, false);
}

void CCommandSplitElement::Redo()
{
    swapSplit(Document(), wholes_, parts_, transitions_, true);
}

// Trimming

bool CCommandResizeElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !element_)
        return false;
    // A trim that ended snapped onto a point set the source begin directly.
    if (beginEdge_)
        if (auto* video = dynamic_cast<CTVideo*>(element_.get()))
            video->RequestThumbnail();
    UpdateDuration(*doc);
    NotifyElementResized(*doc, {element_}, beginEdge_);
    MarkProjectModified();
    return true;
}

// Exchanges the element's edge with the stored one, so a second call brings the trim back. If the
// begin was trimmed from 2 to 3, edgeTime_ holds 2; the call sets the begin to 2 and keeps 3.
void CCommandResizeElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc || !element_)
        return;
    double edge, source;
    if (beginEdge_) {
        edge = element_->GetBeginTime();
        source = element_->GetSourceBegin();
        element_->SetBeginTime(edgeTime_);
        element_->SetSourceBegin(sourceTime_);
    } else {
        edge = element_->GetEndTime();
        source = element_->GetSourceEnd();
        element_->SetEndTime(edgeTime_);
        element_->SetSourceEnd(sourceTime_);
    }
    // Called once both the timeline edge and the source edge are set, so the element never adjusts
    // itself to a half-restored pair.
    element_->AfterResize(1);
    edgeTime_ = edge;
    sourceTime_ = source;
    UpdateDuration(*doc);
    NotifyElementResized(*doc, {element_}, beginEdge_);
    MarkProjectModified();
}

// Cutting

bool CCommandCutElement::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || cut_.empty())
        return false;
    // The range width is the shift; with later_ empty nothing moves and the gap stays.
    swapRemoval(cut_, pieces_, later_, right_ - left_, false);
    // In both modes the playhead goes to the range begin and the range
    // collapses there.
    doc->CollapseSelectionToPlayhead(nullptr, true, left_);
    UpdateDuration(*doc);
    NotifyElementsCut(*doc);
    MarkProjectModified();
    return true;
}

void CCommandCutElement::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    swapRemoval(cut_, pieces_, later_, right_ - left_, true);
    // The collapse lost all three times, so they are restored from the command's own copies, after
    // the elements are back.
    RestoreMarkerTimes(*doc, {left_, right_, playhead_});
    UpdateDuration(*doc);
    NotifyElementsCut(*doc);
    MarkProjectModified();
}
