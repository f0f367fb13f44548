/*
 * Changes when elements play, in two undoable ways: a new length for chosen elements, with or
 * without moving what follows, and a stretch of time opened by shifting some elements and swapping
 * others for prepared pieces. Both edit the live elements and close with a finish step that brings
 * the document's length up to date before it notifies. The length change is undone from times
 * saved at construction, the opened time by reversing its steps. Redo simply executes again, so
 * Execute must give the same result from the same start.
 */
#include "commands/DurationCommands.h"

#include "commands/CommandRunHelpers.h"
#include "document/DocumentNotifications.h"
#include "model/TimeCompare.h"
#include "model/elements/CTMedia.h"
#include "model/elements/CTTrack.h"

#include <algorithm>
#include <cmath>

using namespace CommandSupport;

namespace {

// A shift no larger than this counts as "no room limit".
constexpr double kNoLimit = 4294967295.0;

void sortTracks(CTDocument& doc)
{
    for (const ElementPtr& child : doc.Children())
        if (auto track = std::dynamic_pointer_cast<CTTrack>(child))
            track->SortChildren();
}

// A new end for a duration; a clip's source end follows it inside its file,
// so that the clip plays as long as it shows (and no longer than the file
// lasts).  The end the element takes.
double setEnd(CTElement& element, double end)
{
    if (auto* media = dynamic_cast<CTMedia*>(&element); media && !media->HasFreeDuration())
        media->TrimTo(0, end);
    else
        element.SetEndTime(end);
    // Read back instead of returning the argument, because the trim may stop short: asked to end
    // at 12 when the file runs out at 10, the clip ends at 10, and adjustOne must shift the others
    // by that real change.
    return element.GetEndTime();
}

} // namespace

CCommandAdjustDuration::CCommandAdjustDuration(const DocumentPtr& document, ElementList elements, double duration,
                                               bool ripple)
    : CDocumentCommand(document), elements_(std::move(elements)), duration_(duration), ripple_(ripple)
{
    // Later code uses the elements without a null check, so nulls are dropped here once.
    elements_.erase(std::remove(elements_.begin(), elements_.end(), nullptr), elements_.end());
    if (document) {
        saved_ = TakeElementTimes(*document);
        ElementList all;
        document->CollectElements(all);
        // The saved element times hold begin and end alone; a trim also changes the source end, so
        // that is kept separately under the same ids.
        for (const ElementPtr& e : all)
            savedSourceEnds_[e->GetId()] = e->GetSourceEnd();
    }
}

bool CCommandAdjustDuration::Execute()
{
    DocumentPtr doc = Document();
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // infinity needs its own test.
    if (!doc || elements_.empty() || !(duration_ > 0) || !std::isfinite(duration_))
        return false;
    if (!ripple_) {
        for (const ElementPtr& e : elements_) {
            const double b = e->GetBeginTime();
            ElementPtr next = e->GetNextSibling();
            // For a clip beginning at 2 with its neighbour at 5, a duration of 4 is more than the
            // 3 available and the clip ends at 5. The neighbour itself is not moved.
            if (next && IsStrictlyAfter(duration_, next->GetBeginTime() - b))
                setEnd(*e, next->GetBeginTime());
            else
                setEnd(*e, b + duration_);
            changed_.insert(e->GetId());
        }
        finish(*doc);
        return true;
    }
    // Earlier elements go first, because their change moves the later ones, which then start from
    // their new place. With a duration of 4, clips at 0-2 and 3-5 become 0-4 and 5-9: the second
    // is pushed to 5-7 before it grows.
    ElementList sorted = elements_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ElementPtr& a, const ElementPtr& b) {
        return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
    });
    changed_.clear();
    // Elements stacked on another's very range follow it instead of being
    // adjusted (and pushing what follows) a second time.
    ElementList leaders;
    std::vector<std::pair<ElementPtr, ElementPtr>> stacked;
    for (const ElementPtr& e : sorted) {
        auto same = std::find_if(leaders.begin(), leaders.end(),
                                 [&](const ElementPtr& leader) { return leader->HasSameTimeRange(*e); });
        if (same == leaders.end()) {
            leaders.push_back(e);
        } else {
            stacked.emplace_back(*same, e);
            // While it is off its track, its old end cannot limit the room of what follows there.
            // If leader and stacked element both lie at 0-4 and shrink to 2, a follower at 4 could
            // otherwise not move up at all.
            TakeOut(e);
        }
    }
    for (const ElementPtr& leader : leaders)
        adjustOne(*doc, leader);
    for (const auto& [leader, e] : stacked) {
        PutBack(e);
        e->MoveTo(leader->GetBeginTime());
        setEnd(*e, leader->GetEndTime());
        changed_.insert(e->GetId());
    }
    finish(*doc);
    return true;
}

void CCommandAdjustDuration::adjustOne(CTDocument& doc, const ElementPtr& element)
{
    const double b = element->GetBeginTime();
    const double t = element->GetEndTime();
    // Collected before the end changes, since the old end decides who follows. An element that
    // touches it, beginning exactly there, follows too.
    const std::vector<ElementList> later = CollectTrackElementsAfter(doc, t, true, element.get());
    // A clip that reaches the end of its file grows only so far: what
    // follows moves by what it really grew.
    const double change = setEnd(*element, b + duration_) - t;
    changed_.insert(element->GetId());
    double shift = change;
    if (change <= -kModelTimeEpsilon) {
        double room = kNoLimit;
        for (const ElementList& list : later) {
            const ElementPtr& first = list.front();
            // With nothing before it, a track's first later element has all
            // the time back to 0 to move into.
            ElementPtr previous = first->GetPreviousSibling();
            // The previous element may be the one just shortened, so the time it gave up counts as
            // room. Empty tracks give no list, so taking the front is valid.
            const double gap = first->GetBeginTime() - (previous ? previous->GetEndTime() : 0.0);
            if (IsStrictlyBefore(gap, room))
                room = gap;
        }
        // All tracks shift by the same amount, so the tightest one decides. Shrinking by 2 with
        // gaps of 3 and 1 gives a shift of -1, not -2.
        if (!IsStrictlyAfter(change, -room))
            shift = -room;
    }
    for (const ElementList& list : later)
        for (const ElementPtr& e : list) {
            e->MoveTo(e->GetBeginTime() + shift);
            changed_.insert(e->GetId());
        }
}

void CCommandAdjustDuration::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    RestoreElementTimes(*doc, changed_, saved_, true);
    // Source ends are not part of the saved times and need this second pass, limited to the
    // elements the command changed.
    ElementList all;
    doc->CollectElements(all);
    for (const ElementPtr& e : all)
        if (changed_.count(e->GetId()))
            if (auto it = savedSourceEnds_.find(e->GetId()); it != savedSourceEnds_.end())
                e->SetSourceEnd(it->second);
    finish(*doc);
}

void CCommandAdjustDuration::finish(CTDocument& doc)
{
    UpdateDuration(doc);
    ElementList changed;
    // Only ids are kept, so each element is looked up again; one the document no longer has is
    // left out of the notification.
    for (std::int32_t id : changed_)
        if (ElementPtr e = doc.FindById(id))
            changed.push_back(e);
    NotifyElementResized(doc, changed, 0);
    MarkProjectModified();
}

bool CCommandInsertTime::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !(length_ > 0) || (split_.empty() && shifted_.empty()))
        return false;
    for (const ElementPtr& e : shifted_)
        e->MoveTo(e->GetBeginTime() + length_);
    for (const ElementPtr& e : split_)
        TakeOut(e);
    // The pieces already have their final times and are not shifted. For a range of 4-6, a clip at
    // 2-8 is replaced by pieces at 2-4 and 6-10. The originals leave first, since they cover the
    // same stretch of the track.
    for (const ElementPtr& p : pieces_) {
        PutBack(p);
        p->Select(0);
    }
    finish(*doc);
    return true;
}

void CCommandInsertTime::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Takes back the same length from the same elements, then swaps the pieces for the originals.
    // These were never altered, so they return with their old times.
    for (const ElementPtr& e : shifted_)
        e->MoveTo(e->GetBeginTime() - length_);
    for (const ElementPtr& p : pieces_)
        TakeOut(p);
    for (const ElementPtr& e : split_)
        PutBack(e);
    finish(*doc);
}

void CCommandInsertTime::finish(CTDocument& doc)
{
    // Moving and swapping elements can leave a track's children out of time order, so they are
    // sorted before anything reads them again. Undo passes through here as well.
    sortTracks(doc);
    UpdateDuration(doc);
    NotifyTimeInserted(doc);
    MarkProjectModified();
}

bool AdjustSelectedDuration(CTDocument& doc, double duration, bool ripple)
{
    ElementList selected;
    doc.CollectSelected(selected);
    if (selected.empty())
        return false;
    return RunAdjustDurationCommand(SharedDocument(doc), selected, duration, ripple);
}
