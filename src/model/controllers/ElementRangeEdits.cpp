/*
 * Builds the pieces that a copy, a cut or a split makes of one timeline element. Each operation
 * clones the element, sets the clone's new edges, drops the transitions at those edges and may
 * then move the clone. Source positions are worked out from the original, which is const here, so
 * the order in which a piece's edges are set does not affect them. A finished piece is returned or
 * appended to the caller's list.
 */
#include "model/controllers/ElementRangeEdits.h"

#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/TimeCompare.h"

namespace ElementRangeEdits {

// With begin 10, source begin 2 and a conversion that leaves the time as it is, t = 13 gives 2 + 3
// = 5.
double SourcePositionOf(const CTElement& element, double t)
{
    return element.GetSourceBegin() + element.ConvertTimeBySpeed(t - element.GetBeginTime(), 1);
}

namespace {
void setBegin(const CTElement& from, CTElement& piece, double t, const Options& o)
{
    if (o.source)
        piece.SetSourceBegin(SourcePositionOf(from, t));
    piece.SetBeginTime(t);
}
void setEnd(const CTElement& from, CTElement& piece, double t, const Options& o)
{
    if (o.source)
        piece.SetSourceEnd(SourcePositionOf(from, t));
    piece.SetEndTime(t);
}
// No transition stays at a cut edge; which 0 is the begin's, 1 the end's.
void dropTransition(CTElement& piece, int which, const Options& o)
{
    if (o.transitions)
        if (CPropertyController* c = piece.GetController())
            c->RemoveTransition(which);
}
} // namespace

// For an element from 10 to 20, the range 5 to 12 gives a piece from 10 to 12, the range 12 to 15
// gives just that stretch, and 15 to 25 gives 15 to 20. The caller must pass a range that overlaps
// the element.
ElementPtr CopyRange(const CTElement& e, const TimeRange& r, const Options& o)
{
    ElementPtr piece = e.Clone();
    if (!piece)
        return nullptr;
    const double b = e.GetBeginTime(), en = e.GetEndTime();
    const bool fromStart = !IsStrictlyAfter(r.begin, b);
    const bool toEnd = !IsStrictlyBefore(r.end, en);
    // A fully covered element comes back as a plain clone: edges, transitions and position stay,
    // even with moveCopies set.
    if (r.whole || (fromStart && toEnd))
        return piece;
    if (fromStart) {
        setEnd(e, *piece, r.end, o);
        dropTransition(*piece, 1, o);
        if (o.moveCopies)
            piece->MoveTo(piece->GetBeginTime());
    } else if (!toEnd) {
        setBegin(e, *piece, r.begin, o);
        setEnd(e, *piece, r.end, o);
        dropTransition(*piece, 0, o);
        dropTransition(*piece, 1, o);
        if (o.moveCopies)
            piece->MoveTo(r.begin);
    } else {
        setBegin(e, *piece, r.begin, o);
        dropTransition(*piece, 0, o);
        if (o.moveCopies)
            piece->MoveTo(r.begin);
    }
    return piece;
}

void CutRange(const CTElement& e, const TimeRange& r, ElementList& pieces, bool keepSelection, const Options& o)
{
    const double b = e.GetBeginTime(), en = e.GetEndTime();
    const bool fromStart = !IsStrictlyAfter(r.begin, b);
    const bool toEnd = !IsStrictlyBefore(r.end, en);
    // Nothing is left of a fully covered element, so the list stays as it was.
    if (fromStart && toEnd)
        return;
    const bool moveBack = !keepSelection || r.closeGap;
    if (fromStart) {
        ElementPtr piece = e.Clone();
        if (!piece)
            return;
        setBegin(e, *piece, r.end, o);
        dropTransition(*piece, 0, o);
        if (moveBack)
            piece->MoveTo(r.begin);
        piece->Select(e.IsSelected());
        pieces.push_back(piece);
    } else if (!toEnd) {
        // Cutting 13 to 15 out of an element from 10 to 20 leaves 10 to 13 and a second piece that
        // starts at 15, or at 13 when it is moved back. If either clone fails, neither piece is
        // added.
        ElementPtr first = e.Clone(), second = e.Clone();
        if (!first || !second)
            return;
        setEnd(e, *first, r.begin, o);
        dropTransition(*first, 1, o);
        setBegin(e, *second, r.end, o);
        dropTransition(*second, 0, o);
        if (moveBack)
            second->MoveTo(r.begin);
        if (keepSelection)
            first->Select(e.IsSelected());
        pieces.push_back(first);
        pieces.push_back(second);
    } else {
        ElementPtr piece = e.Clone();
        if (!piece)
            return;
        setEnd(e, *piece, r.begin, o);
        dropTransition(*piece, 1, o);
        piece->Select(e.IsSelected());
        pieces.push_back(piece);
    }
}

void SplitAt(const CTElement& e, ElementList& pieces, double t, const Options& o)
{
    ElementPtr first = e.Clone(), second = e.Clone();
    if (!first || !second)
        return;
    setEnd(e, *first, t, o);
    setBegin(e, *second, t, o);
    dropTransition(*first, 1, o);
    dropTransition(*second, 0, o);
    // Each piece keeps only the time-ranged properties of its own range.
    for (CTElement* piece : {first.get(), second.get()}) {
        // The new edges must be set before this step, because the range to keep is read back from
        // the piece.
        CPropertyController* c = piece->GetController();
        if (!c)
            continue;
        if (CAnimationPropertyController* a = c->GetAnimationController())
            a->KeepWithinRange(piece->GetBeginTime(), piece->GetEndTime());
        if (CFreezeFramePropertyController* f = c->GetFreezeFrameController())
            f->KeepWithinRange(piece->GetBeginTime(), piece->GetEndTime());
    }
    // Each piece's remaining transition sits against its own edge again.
    if (o.transitions) {
        first->MoveTo(first->GetBeginTime());
        second->MoveTo(second->GetBeginTime());
    }
    pieces.push_back(first);
    pieces.push_back(second);
}

} // namespace ElementRangeEdits
