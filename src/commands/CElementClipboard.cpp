/*
 * Copies timeline elements into a light document, pastes them back as one command, and cuts
 * elements out of the timeline. Copying first measures the tracks and time the elements span, then
 * stores each copy relative to that span's start. PasteAt adds the target time back and relies on
 * the track count and range left by the last copy. RunCutElementsCommand does not read the
 * clipboard: it works out the range from the markers again.
 */
#include "commands/CElementClipboard.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/CommandSupport.h"
#include "commands/ElementCommands.h"
#include "document/DocumentQueries.h"
#include "model/TimeCompare.h"

#include <cstdlib>

using namespace CommandSupport;

namespace {

// A missing marker counts as time 0, so with neither marker the range is empty.
void elementClipboardSelectionRange(const CTDocument& doc, double* left, double* right)
{
    *left = doc.GetLeftMarker() ? doc.GetLeftMarker()->time : 0.0;
    *right = doc.GetRightMarker() ? doc.GetRightMarker()->time : 0.0;
}

} // namespace

void CCopyPasteController::Reset()
{
    clipboard_ = CTDocument::CreateLight();
    trackCount_ = firstTrack_ = lastTrack_ = 0;
    rangeBegin_ = rangeEnd_ = 0;
}

bool CCopyPasteController::CopySelection()
{
    DocumentPtr doc = document_.lock();
    if (!doc)
        return false;
    double left, right;
    elementClipboardSelectionRange(*doc, &left, &right);
    // A range shorter than the epsilon, or one whose right end lies before its left, falls back to
    // the selected elements.
    const bool rangeMode = right - left >= kModelTimeEpsilon;
    ElementList chosen;
    if (rangeMode)
        DocumentQueries::CollectElementsInRange(*doc, chosen);
    else
        doc->CollectSelected(chosen);
    // Leaving before Reset keeps the earlier clipboard when there is nothing to copy.
    if (chosen.empty())
        return false;
    Reset();
    storeCopies(*doc, chosen, rangeMode);
    return true;
}

void CCopyPasteController::computeSpan(const CTDocument& doc, const ElementList& elements, bool rangeMode)
{
    // Needs a non-empty list, which CopySelection has checked.
    firstTrack_ = lastTrack_ = TrackIndexOf(doc, *elements.front());
    if (rangeMode) {
        elementClipboardSelectionRange(doc, &rangeBegin_, &rangeEnd_);
    } else {
        rangeBegin_ = elements.front()->GetBeginTime();
        rangeEnd_ = elements.front()->GetEndTime();
    }
    for (size_t i = 1; i < elements.size(); ++i) {
        const int index = TrackIndexOf(doc, *elements[i]);
        firstTrack_ = std::min(firstTrack_, index);
        lastTrack_ = std::max(lastTrack_, index);
        if (!rangeMode) {
            if (IsStrictlyBefore(elements[i]->GetBeginTime(), rangeBegin_))
                rangeBegin_ = elements[i]->GetBeginTime();
            if (IsStrictlyAfter(elements[i]->GetEndTime(), rangeEnd_))
                rangeEnd_ = elements[i]->GetEndTime();
        }
    }
    // Tracks between the first and last count even when nothing on them was copied: elements on
    // tracks 2 and 4 give 3, which keeps their spacing on paste.
    trackCount_ = std::abs(lastTrack_ - firstTrack_) + 1;
}

void CCopyPasteController::storeCopies(const CTDocument& doc, const ElementList& elements, bool rangeMode)
{
    // Must come first: the loops below and placeCopy use the track count, first track and range it
    // sets.
    computeSpan(doc, elements, rangeMode);
    for (int i = 0; i < trackCount_; ++i)
        clipboard_->AddChild(CTDocument::CreateTrack(clipboard_, false));
    for (const ElementPtr& e : elements) {
        // Whole copies are clones; a range copy is cut to the range.
        ElementPtr copy = rangeMode ? e->CopyRange({rangeBegin_, rangeEnd_}) : e->Clone();
        if (copy)
            placeCopy(doc, *e, copy);
    }
}

void CCopyPasteController::placeCopy(const CTDocument& doc, const CTElement& source, const ElementPtr& copy)
{
    copy->SetDocument(clipboard_);
    if (ElementPtr track = clipboard_->GetChild(TrackIndexOf(doc, source) - firstTrack_))
        static_cast<CTContainer&>(*track).AddChild(copy);
    // With a range starting at 10, a copy that begins at 12.5 is stored at 2.5.
    copy->MoveTo(copy->GetBeginTime() - rangeBegin_);
}

bool CCopyPasteController::PasteAt(double t, int b)
{
    DocumentPtr doc = document_.lock();
    if (!doc || IsEmpty())
        return false;
    const double end = t + (rangeEnd_ - rangeBegin_);
    // Move the block up while any of its tracks is taken in the range; the
    // virtual track at 0 is never looked at.
    for (;;) {
        bool conflict = false;
        for (int i = 0; i < trackCount_; ++i) {
            // The block runs upwards from b: three tracks with b at 5 cover 5, 4 and 3. A conflict
            // on one of them moves the whole block, and all its tracks are tested again.
            const int index = b - i;
            if (index < 1)
                continue;
            ElementPtr track = doc->GetChild(index);
            if (track && track->IntersectsTimeRange(t, end, false))
                conflict = true;
        }
        if (!conflict || b < 1)
            break;
        --b;
    }
    // Counts the block's tracks that do not fit between 1 and b: three tracks with b at 1 need 2
    // new ones, with b at 5 none.
    const int newTracks = std::max(trackCount_ - b, 0);

    ElementList clones;
    std::vector<int> offsets;
    for (int i = 0; i < clipboard_->GetChildCount(); ++i) {
        auto track = std::dynamic_pointer_cast<CTContainer>(clipboard_->GetChild(i));
        if (!track)
            continue;
        for (const ElementPtr& e : track->Children()) {
            // Until the element factories take over, a clone of the copy is
            // the pasted element.
            ElementPtr clone = e->Clone();
            if (!clone)
                continue;
            // Stored times start at 0, so a copy at 2.5 pasted at 20 begins at 22.5.
            clone->MoveTo(clone->GetBeginTime() + t);
            clone->SetDocument(doc);
            // Each paste clones the clipboard again, so every clone needs an id of its own.
            clone->AssignNewId();
            clones.push_back(clone);
            // Counted back from the last clipboard track: of three, child 0 gets 2 and child 2
            // gets 0. The entry must stay at the same position as its clone.
            offsets.push_back(trackCount_ - 1 - i);
        }
    }
    if (clones.empty())
        return false;
    return RunPasteElementCommand(doc, clones, offsets, b, newTracks);
}

bool RunCutElementsCommand(const CTDocument& doc, const ElementList& elements, bool rangeMode)
{
    double left, right;
    elementClipboardSelectionRange(doc, &left, &right);
    ElementList later, cut, pieces;
    if (rangeMode) {
        ElementList all;
        doc.CollectElements(all);
        // Gathered before the CutRange calls below. With a range of 4 to 8, an element starting at
        // 8 is later, one starting at 6 is not.
        for (const ElementPtr& e : all)
            if (e->IsEditable() && !IsStrictlyBefore(e->GetBeginTime(), right))
                later.push_back(e);
    } else {
        left = right = 0;
    }
    for (const ElementPtr& e : elements) {
        if (!e->IsEditable())
            continue;
        cut.push_back(e);
        // The same list goes to every call, so it gathers the pieces of all cut elements.
        if (rangeMode)
            e->CutRange({left, right}, pieces);
    }
    const double playhead = doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
    if (!rangeMode) {
        // Without a range both ends are the left marker's time, so the command receives a range of
        // zero length.
        left = doc.GetLeftMarker() ? doc.GetLeftMarker()->time : 0.0;
        right = left;
    }
    return RunNewCommand<CCommandCutElement>(CommandSupport::SharedDocument(doc), cut, pieces, later, left, right,
                                             playhead);
}
