/*
 * Holds an element's start and end transitions and keeps their lengths valid while the element is
 * loaded, copied, resized, sped up, split or given freeze frames. The placed pair lives in start_
 * and end_, and a second pair, startPreview_ and endPreview_, holds what a drag proposes. A drop
 * runs in order: a preview call fills the preview slots, here and in a neighbouring element for a
 * connected pair, ReconcileDropPreviews removes overlap, and CommitDropPreviews hands the result
 * to the caller. Freeze-frame handlers first record the old lengths in a pair, which SwapLengths
 * can later exchange for undo and redo. Times are in seconds, compared with a tolerance and often
 * rounded to frames.
 */
#include "model/controllers/CTransitionPropertyController.h"
#include "model/ProjectFileKeys.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/TRect.h"
#include "model/TimeCompare.h"

#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {

// Caps x at y, but only when x exceeds it by kModelTimeEpsilon or more. A smaller excess is
// treated as rounding noise and x comes back unchanged, so the result may lie a hair above y.
double limitTo(double x, double y)
{
    return x - y >= kModelTimeEpsilon ? y : x;
}

} // namespace

CTransitionPropertyController::CTransitionPropertyController(CPropertyController* owner) : owner_(owner) {}

CTransitionPropertyController::~CTransitionPropertyController() = default;

// Null passes through each step: no element, an element without a controller, and a controller
// without transitions all give null, so callers need just one test.
CTransitionPropertyController* CTransitionPropertyController::Of(const CTElement* element)
{
    CPropertyController* owner = element ? element->GetController() : nullptr;
    return owner ? owner->GetTransitionController() : nullptr;
}

CTElement* CTransitionPropertyController::GetOwnerElement() const
{
    return owner_ ? owner_->GetOwnerElement() : nullptr;
}

// snapToFrame and the one-frame minimum divide by this value, so it must not be zero; without an
// element the fallback rate keeps those calculations usable.
double CTransitionPropertyController::frameRate() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->GetFrameRate() : kFallbackFrameRate;
}

// The new transition is bound to this controller's owner but put into no slot; storing it and
// giving it a length is up to the caller.
TransitionPtr CTransitionPropertyController::makeTransition(int kind, int direction) const
{
    auto t = std::make_shared<CTransitionProperty>(owner_, kind);
    t->SetDirection(direction);
    return t;
}

// The slot decides the direction, whatever the transition carried before, and a former drop
// preview becomes an ordinary transition. Both are set before the move, which leaves the parameter
// empty. A null transition empties the slot.
void CTransitionPropertyController::SetTransition(int which, TransitionPtr transition)
{
    if (transition) {
        transition->SetDirection(which);
        transition->SetPreview(0);
    }
    (which ? end_ : start_) = std::move(transition);
}

void CTransitionPropertyController::CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list,
                                                       int selectedOnly) const
{
    for (const TransitionPtr& t : {start_, end_})
        if (t && (!selectedOnly || t->IsSelected()))
            list.push_back(t);
}

void CTransitionPropertyController::WriteJson(Json::Value& object) const
{
    // The array is written even when both slots are empty, so the key is present in the output;
    // the start transition comes first.
    Json::Value array(Json::arrayValue);
    for (const TransitionPtr& t : {start_, end_})
        if (t) {
            Json::Value item(Json::objectValue);
            t->WriteJson(item);
            array.append(std::move(item));
        }
    object[K::kTransitions] = std::move(array);
}

// Without an array under the key the present transitions stay untouched. Entries that are not
// objects are skipped, and of two entries with the same direction the later one takes the slot.
void CTransitionPropertyController::ReadJson(const Json::Value& object)
{
    const Json::Value& array = object[K::kTransitions];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        const int direction = item[K::kDirection].isUInt() && item[K::kDirection].asUInt() ? 1 : 0;
        // The cap is applied while the value is still unsigned, so a huge number becomes 65536
        // instead of turning negative in the conversion to int. A missing or negative type gives
        // 0.
        const int kind = item[K::kType].isUInt() ? int(std::min<Json::UInt>(item[K::kType].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        t->ReadJson(item);
    }
    placeReadTransitions();
}

// Works like ReadJson for the older layouts: version 4 has its own reader, and any other version
// goes through the version 3 one.
void CTransitionPropertyController::readOld(const Json::Value& object, int version)
{
    const Json::Value& array = object[K::kTransitions];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        const int direction = item[K::kDirection].isUInt() && item[K::kDirection].asUInt() ? 1 : 0;
        const int kind = item[K::kType].isUInt() ? int(std::min<Json::UInt>(item[K::kType].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        if (version == 4)
            t->ReadJsonV4(item);
        else
            t->ReadJsonV3(item);
    }
    placeReadTransitions();
}

void CTransitionPropertyController::placeReadTransitions()
{
    // A transition stands against its own end of the element, inside it,
    // beside the other one.  A range read from a damaged file that does not
    // is put there with what of its length fits; a sound range stays as
    // read, so a project saves back as it was.
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    const double b = element->GetBeginTime(), e = element->GetEndTime();
    // A reversed or non-finite element range counts as no room at all, so the lengths worked out
    // below become 0 rather than negative or NaN.
    const double room = std::isfinite(e - b) && e > b ? e - b : 0.0;
    auto inPlace = [&](const CTransitionProperty& t) {
        const double tb = t.GetBeginTime(), te = t.GetEndTime();
        if (!std::isfinite(tb) || !std::isfinite(te) || IsStrictlyBefore(te, tb) || IsStrictlyBefore(tb, b)
            || IsStrictlyAfter(te, e))
            return false;
        return t.GetDirection() == TransitionDirection::Start ? TimesEqual(tb, b) : TimesEqual(te, e);
    };
    // A length that is not finite or not positive becomes 0, and one longer than the element is
    // cut to the element.
    auto lengthOf = [&](const CTransitionProperty& t) {
        const double length = t.GetLength();
        return std::isfinite(length) && length > 0 ? std::min(length, room) : 0.0;
    };
    for (const TransitionPtr& t : {start_, end_})
        if (t && !inPlace(*t))
            t->SetDuration(lengthOf(*t));
    // On overlap the start transition wins and the end one gets the rest. In an element from 0 to
    // 10 with lengths 7 and 5, the end transition would begin at 5, before 7, so it is cut to 10 -
    // 7 = 3.
    if (start_ && end_ && IsStrictlyAfter(start_->GetEndTime(), end_->GetBeginTime()))
        end_->SetDuration(std::max(0.0, room - start_->GetLength()));
}

// Both slots are emptied first, so a side the source lacks ends up empty here too. The copies are
// new objects made for this owner, taking over kind, connected flag and length; the length is set
// as a duration, not as the source's times, because the two elements may stand at different
// places.
void CTransitionPropertyController::CopyFrom(const CTransitionPropertyController& other)
{
    start_.reset();
    end_.reset();
    for (int which = 0; which < 2; ++which) {
        const TransitionPtr& source = other.GetTransition(which);
        if (!source)
            continue;
        TransitionPtr t = makeTransition(source->GetKind(), which);
        t->SetConnected(source->IsConnected());
        t->SetPreview(0);
        t->SetDuration(source->GetLength());
        (which ? end_ : start_) = t;
    }
}

// Each length is limited by itself against the element's whole duration, not against what the
// other transition leaves. Connected partners receive the new length only when sync is exactly 1.
void CTransitionPropertyController::FitToElement(int sync)
{
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    const double length = element->GetDuration();
    for (const TransitionPtr& t : {start_, end_}) {
        if (!t)
            continue;
        // Looked up before the duration changes, so the search for the partner sees the
        // transition's old range.
        TransitionPtr partner = t->GetConnectedPartner();
        t->SetDuration(limitTo(t->GetLength(), length));
        if (partner && sync == 1)
            t->ApplyDurationToPartner(partner);
    }
}

// Lays the transitions out in the new range b to e. The wanted lengths come from the drag anchors
// rather than the current lengths, so repeated calls during one drag do not add up their
// shortening.
void CTransitionPropertyController::OnSpeedChanged(double b, double e, int keepBegin)
{
    const double length = e - b;
    const double d1 = start_ ? start_->GetDragAnchor() : 0.0;
    const double d2 = end_ ? end_->GetDragAnchor() : 0.0;
    const bool overlap = d1 + d2 - length >= kModelTimeEpsilon;
    // Half of the overlap, so both transitions give up the same amount. With b = 0, e = 10, d1 = 8
    // and d2 = 6 the overlap is 4 and x is 2, so they meet at 10 - 6 + 2 = 6, leaving lengths 6
    // and 4.
    const double x = (d1 + d2 - length) / 2;
    const double meet = e - d2 + x;
    // The begin of an end transition of length d2, held at b so that it cannot start before the
    // element.
    auto endBegin = [&] { return IsStrictlyAfter(b, e - d2) ? b : e - d2; };
    if (start_ && !end_) {
        if (d1 - length >= kModelTimeEpsilon)
            start_->SetTimes(b, e);
        else
            start_->SetTimes(b, IsStrictlyBefore(b + d1, e) ? b + d1 : e);
    } else if (end_ && !start_) {
        end_->SetTimes(d2 - length >= kModelTimeEpsilon ? b : endBegin(), e);
    } else if (start_ && end_) {
        // With the begin kept, the start transition already stands at b, so just its end may need
        // to move; otherwise the end transition keeps its end and the start one is placed anew.
        if (keepBegin) {
            if (!overlap) {
                end_->SetTimes(e - d2, e);
            } else {
                start_->SetEndTime(meet);
                end_->SetTimes(meet, e);
            }
        } else if (!overlap) {
            start_->SetTimes(b, b + d1);
        } else {
            start_->SetTimes(b, meet);
            end_->SetBeginTime(meet);
        }
    }
}

// Returns s, or a lower speed when s would leave the element too short for its transitions. A
// speed that is zero, negative or NaN comes back unchanged, which also protects the divisions
// below.
double CTransitionPropertyController::LimitClipSpeed(double s) const
{
    CTElement* element = GetOwnerElement();
    if ((!start_ && !end_) || !element || !(s > 0))
        return s;
    const double f = frameRate();
    const CClipSpeedProperty* speed = owner_ ? owner_->GetClipSpeedProperty() : nullptr;
    const double k = speed ? owner_->GetClipSpeed() : 1.0;
    // The element's length at speed 1; n is the same in whole frames, so n / s is the frame count
    // at the proposed speed.
    const double m = element->GetDuration() * k;
    const double n = std::trunc(f * m + 0.01);
    // A single transition needs one second of element. At 30 frames per second, 4 seconds at speed
    // 2 give m = 8 and n = 240; s = 10 would leave 24 frames, fewer than 30, so the limit is 8,
    // which leaves exactly one second.
    if (!start_ || !end_)
        return std::trunc(f + 0.01) > n / s ? m : s;
    const double d1 = start_->GetLength(), d2 = end_->GetLength();
    // The difference of the lengths plus two seconds. As OnSpeedChanged shortens both equally,
    // this leaves the shorter one a second when the drag anchors match these lengths: 2 and 4 give
    // a = 4, an overlap of 2, and final lengths 1 and 3.
    const double a = d2 - d1 >= kModelTimeEpsilon ? d2 - d1 + 2 : d1 - d2 + 2;
    return std::trunc(f * a + 0.01) > n / s ? m / a : s;
}

void CTransitionPropertyController::UpdateConnections(const std::vector<std::shared_ptr<CTElement>>& elements,
                                                      int start, int end)
{
    if (start && start_)
        start_->UpdateConnection(elements);
    if (end && end_)
        end_->UpdateConnection(elements);
}

// Prepares the length change for a connected partner when a split at t cuts through a transition.
// The partner is to match the piece that stays at the element's outer edge: from the begin to t
// for the start transition, from t to the end for the end one. A split exactly on a transition's
// edge, or through an unconnected one, gives null.
SyncTransitionPtr CTransitionPropertyController::MakeSplitSync(double t)
{
    if (start_ && IsStrictlyBefore(start_->GetBeginTime(), t) && IsStrictlyBefore(t, start_->GetEndTime()))
        if (TransitionPtr p = start_->GetConnectedPartner())
            return std::make_shared<CCommandSyncTransition>(p, p->GetLength(), t - start_->GetBeginTime());
    if (end_ && IsStrictlyBefore(end_->GetBeginTime(), t) && IsStrictlyBefore(t, end_->GetEndTime()))
        if (TransitionPtr p = end_->GetConnectedPartner())
            return std::make_shared<CCommandSyncTransition>(p, p->GetLength(), end_->GetEndTime() - t);
    return nullptr;
}

// Calling this twice with the same pair restores the first state, so one function serves undo and
// redo. An empty slot ignores its entry and stores 0 there.
void CTransitionPropertyController::SwapLengths(std::array<double, 2>& pair)
{
    const TransitionPtr both[2] = {start_, end_};
    for (int i = 0; i < 2; ++i) {
        const double current = both[i] ? both[i]->GetLength() : 0.0;
        if (both[i])
            both[i]->SetDuration(pair[i]);
        pair[i] = current;
    }
}

// Rounds to the nearest frame, and an exact tie goes to the later one. At 25 frames per second
// 0.05 lies between 0.04 and 0.08 and becomes 0.04, while 0.07 becomes 0.08.
double CTransitionPropertyController::snapToFrame(double t) const
{
    const double f = frameRate();
    // The added 0.01 of a frame keeps a time that rounding left just under a frame boundary from
    // being truncated to the frame before.
    const double g = std::trunc(t * f + 0.01) / f;
    const double h = g + 1 / f;
    return h - t > t - g ? g : h;
}

// Uses the layout SwapLengths expects: index 0 for the start, 1 for the end, and 0 for an empty
// slot. It must run before any length changes.
void CTransitionPropertyController::saveLengths(std::array<double, 2>& saved) const
{
    saved[0] = start_ ? start_->GetLength() : 0.0;
    saved[1] = end_ ? end_->GetLength() : 0.0;
}

namespace {
// A freeze frame at the very edge of a transition would leave it without
// length, which nothing can play; it keeps one frame instead.
double transitionPropertyAtLeastOneFrame(double length, double f)
{
    // Zero and negative lengths are raised to one frame as well, so callers may subtract without
    // checking the result first.
    return IsStrictlyBefore(length, 1 / f) ? 1 / f : length;
}
} // namespace

void CTransitionPropertyController::OnFreezeFrameAdded(const CFreezeFrameProperty& frame, std::array<double, 2>& saved)
{
    saveLengths(saved);
    const double f = frameRate();
    const double t = snapToFrame(frame.GetBeginTime());
    // A start transition reaching past the freeze frame is cut to stop where the freeze begins.
    if (start_ && IsStrictlyAfter(start_->GetEndTime(), t))
        start_->SetDuration(transitionPropertyAtLeastOneFrame(t - start_->GetBeginTime(), f));
    if (end_) {
        double v = end_->GetLength();
        // The part before the freeze frame is given up. An end transition from 6 to 10 with a
        // freeze inserted at 7 loses 1 and keeps 3.
        if (IsStrictlyAfter(t, end_->GetBeginTime()))
            v -= t - end_->GetBeginTime();
        end_->SetDuration(transitionPropertyAtLeastOneFrame(v, f));
    }
}

void CTransitionPropertyController::OnFreezeFrameRemoved(const CFreezeFrameProperty& frame, std::array<double, 2>& saved)
{
    saveLengths(saved);
    const double f = frameRate();
    const double g = snapToFrame(frame.GetBeginTime()), a = snapToFrame(frame.GetEndTime());
    if (start_ && IsStrictlyAfter(start_->GetEndTime(), g)) {
        // A transition ending within the removed stretch now stops where the stretch began; one
        // reaching beyond it loses the whole stretch. With a freeze from 2 to 4, a transition from
        // 0 to 3 becomes 2 long, and one from 0 to 5 becomes 3 long.
        if (IsStrictlyBefore(start_->GetEndTime(), a))
            start_->SetDuration(transitionPropertyAtLeastOneFrame(g - start_->GetBeginTime(), f));
        else
            start_->SetDuration(transitionPropertyAtLeastOneFrame(start_->GetLength() - (a - g), f));
    }
    if (end_) {
        const double b = end_->GetBeginTime();
        double v = end_->GetLength();
        // Only the part of the removed stretch that the transition covered.
        if (IsStrictlyAfter(a, b))
            v -= IsStrictlyBefore(g, b) ? a - b : a - g;
        end_->SetDuration(transitionPropertyAtLeastOneFrame(v, f));
    }
}

// Handles the removal of many freeze frames at once by shifting each transition's inner edge back
// by the frozen time before it. The list must be in time order with the times from before the
// removal, because the search runs from the last one backwards.
void CTransitionPropertyController::OnAllFreezeFramesRemoved(
    const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames, std::array<double, 2>& saved)
{
    saveLengths(saved);
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    // How much of the removed stretches lay before the edge time u, or -1
    // when none did.
    auto removedBefore = [&frames](double u) {
        for (size_t i = frames.size(); i-- > 0;) {
            const CFreezeFrameProperty& item = *frames[i];
            const bool inside = !IsStrictlyAfter(u, item.GetEndTime());
            if (inside && IsStrictlyAfter(item.GetBeginTime(), u))
                continue;
            double sum = 0;
            for (size_t k = 0; k < i; ++k)
                sum += frames[k]->GetEndTime() - frames[k]->GetBeginTime();
            // Adds the earlier freezes in full and the part of this one up to u. With freezes 1 to
            // 2 and 4 to 6 and u = 5, the result is 1 + 1 = 2, so the edge moves to 3.
            return sum + (inside ? u - item.GetBeginTime() : item.GetEndTime() - item.GetBeginTime());
        }
        return -1.0;
    };
    const double f = frameRate();
    if (start_) {
        const double l = removedBefore(start_->GetEndTime());
        if (l >= 0)
            start_->SetDuration(transitionPropertyAtLeastOneFrame(snapToFrame(start_->GetEndTime() - l) - start_->GetBeginTime(), f));
    }
    if (end_) {
        const double l = removedBefore(end_->GetBeginTime());
        // The shifted begin is a time after the removal, so it has to be measured against an
        // element end that is already shortened.
        if (l >= 0)
            end_->SetDuration(transitionPropertyAtLeastOneFrame(element->GetEndTime() - snapToFrame(end_->GetBeginTime() - l), f));
    }
}

// Only the end transition can change, but both lengths are saved first so that the pair is
// complete for undo even on the early return.
void CTransitionPropertyController::OnFreezeFrameResized(const CFreezeFrameProperty& frame, double oldEnd,
                                                         std::array<double, 2>& saved)
{
    saveLengths(saved);
    CTElement* element = GetOwnerElement();
    if (!end_ || !element)
        return;
    const double h = snapToFrame(frame.GetBeginTime()), u = snapToFrame(frame.GetEndTime());
    double b = end_->GetBeginTime();
    if (IsStrictlyAfter(b, h))
        b = IsStrictlyAfter(b, oldEnd) ? b + (u - oldEnd) : u;
    end_->SetDuration(transitionPropertyAtLeastOneFrame(element->GetEndTime() - b, frameRate()));
}

// Drop previews

CTransitionPropertyController* CTransitionPropertyController::neighbour(int direction) const
{
    CTElement* element = GetOwnerElement();
    ElementPtr n = element ? element->GetAdjacentElement(direction == TransitionDirection::Start) : nullptr;
    return n ? Of(n.get()) : nullptr;
}

// Works out how long a dropped transition would be and whether it would pair up with the
// neighbour. An existing transition at this end hands down its length and connection; otherwise r
// is limited to the room that the other end leaves.
CTransitionPropertyController::PreviewLength CTransitionPropertyController::computePreviewLength(int direction,
                                                                                                 double r) const
{
    PreviewLength out;
    CTElement* element = GetOwnerElement();
    if (!element)
        return out;
    const TransitionPtr& own = direction ? end_ : start_;
    const TransitionPtr& other = direction ? start_ : end_;
    if (own) {
        out.length = own->GetLength();
        out.connected = own->GetConnectedPartner() ? 1 : 0;
        return out;
    }
    const double length = element->GetDuration();
    out.length = limitTo(r, length);
    if (other)
        out.length = limitTo(out.length, length - other->GetLength());
    CTransitionPropertyController* n = neighbour(direction);
    CTElement* ne = n ? n->GetOwnerElement() : nullptr;
    // The neighbour's side facing this element must be free.
    if (!ne || (direction ? n->start_ : n->end_))
        return out;
    const TransitionPtr& far = direction ? n->end_ : n->start_;
    const double room = ne->GetDuration() - (far ? far->GetLength() : 0.0);
    // A connected pair shares the length, half on each side: with r = 2 and enough room, both
    // elements show 1 second instead of 2 on one. If the neighbour has less than one frame of
    // room, the transition stays unconnected at the length found above.
    const double c = limitTo(r * 0.5, room);
    if (std::trunc(frameRate() * c + 0.01) == 0)
        return out;
    out.connected = 1;
    out.length = limitTo(c, out.length);
    return out;
}

// Layout comes last because it has to work with the direction, length and connection set here.
// While the rows are shown, the area ends at their top edge so the preview does not cover them.
void CTransitionPropertyController::applyDropPreview(const TransitionPtr& preview, int direction, double length,
                                                     int connected)
{
    CTElement* element = GetOwnerElement();
    if (!preview || !element)
        return;
    preview->SetDirection(direction);
    preview->SetDuration(length);
    preview->SetConnected(connected);
    TRect r = element->GetRect();
    if (element->RowsShown())
        r.bottom = element->GetRowsRect().top;
    preview->Layout(r);
}

// When the opposite end's transition fills the whole element, this end has no room. The preview
// then goes into the slot of that covering transition, at full length and unconnected, so a commit
// replaces it. Returns false, changing nothing, in other cases.
bool CTransitionPropertyController::previewOverCovering(int direction, int kind)
{
    CTElement* element = GetOwnerElement();
    const TransitionPtr& other = direction ? start_ : end_;
    if (!element || !other || !TimesEqual(other->GetLength(), element->GetDuration()))
        return false;
    const int side = direction ? TransitionDirection::Start : TransitionDirection::End;
    TransitionPtr& slot = side ? endPreview_ : startPreview_;
    slot = makeTransition(kind, side);
    slot->SetPreview(1);
    applyDropPreview(slot, side, element->GetDuration(), 0);
    return true;
}

void CTransitionPropertyController::previewOneEnd(int direction, int kind, double r)
{
    TransitionPtr& slot = direction ? endPreview_ : startPreview_;
    slot = makeTransition(kind, direction);
    slot->SetPreview(1);
    const PreviewLength p = computePreviewLength(direction, r);
    applyDropPreview(slot, direction, p.length, p.connected);
    if (!p.connected)
        return;
    // The other half of a connected pair is stored in the neighbour's own preview slot, so it
    // takes a CommitDropPreviews call on that controller to collect it.
    if (CTransitionPropertyController* n = neighbour(direction)) {
        const int facing = direction ? TransitionDirection::Start : TransitionDirection::End;
        TransitionPtr& theirs = facing ? n->endPreview_ : n->startPreview_;
        theirs = n->makeTransition(kind, facing);
        theirs->SetPreview(1);
        n->applyDropPreview(theirs, facing, p.length, 1);
    }
}

void CTransitionPropertyController::PreviewAtStart(int kind, double r)
{
    if (!previewOverCovering(TransitionDirection::Start, kind))
        previewOneEnd(TransitionDirection::Start, kind, r);
}

void CTransitionPropertyController::PreviewAtEnd(int kind, double r)
{
    if (!previewOverCovering(TransitionDirection::End, kind))
        previewOneEnd(TransitionDirection::End, kind, r);
}

// Each end is measured without regard to the other's preview, so the two may overlap: in a
// free-standing element of 3 seconds, r = 2 gives 0 to 2 and 1 to 3. ReconcileDropPreviews settles
// that afterwards.
void CTransitionPropertyController::PreviewAtBothEnds(int kind, double r)
{
    if (previewOverCovering(TransitionDirection::Start, kind) || previewOverCovering(TransitionDirection::End, kind))
        return;
    previewOneEnd(TransitionDirection::Start, kind, r);
    previewOneEnd(TransitionDirection::End, kind, r);
}

void CTransitionPropertyController::ReconcileDropPreviews()
{
    if (!startPreview_ || !endPreview_ || !IsStrictlyAfter(startPreview_->GetEndTime(), endPreview_->GetBeginTime()))
        return;
    // All four times are read before anything is changed, since the steps below resize or drop the
    // previews they came from.
    const double s0 = startPreview_->GetBeginTime(), s1 = startPreview_->GetEndTime();
    const double e0 = endPreview_->GetBeginTime(), e1 = endPreview_->GetEndTime();
    CTransitionPropertyController* p = neighbour(TransitionDirection::Start);
    CTransitionPropertyController* n = neighbour(TransitionDirection::End);
    auto again = [](CTransitionPropertyController& c, const TransitionPtr& t, double length, int connected) {
        c.applyDropPreview(t, t->GetDirection(), length, connected);
    };
    // Drops the end preview when the start preview covers the element, else
    // lets it begin where the start preview ends; true when it stays.
    auto fitEnd = [&](int connected) {
        if (TimesEqual(s1, e1)) {
            endPreview_.reset();
            return false;
        }
        again(*this, endPreview_, e1 - s1, connected);
        return true;
    };
    auto fitStart = [&](int connected) {
        if (TimesEqual(s0, e0)) {
            startPreview_.reset();
            return false;
        }
        again(*this, startPreview_, e0 - s0, connected);
        return true;
    };
    // With a neighbour on one side only, the preview facing it keeps its length and the free side
    // gives way. With no neighbours the end preview is shortened, so 0 to 2 and 1 to 3 become 0 to
    // 2 and 2 to 3, or it is dropped when it covers the element.
    if (!p && n) {
        fitStart(0);
    } else if (!p && !n) {
        if (TimesEqual(s0, e0))
            endPreview_.reset();
        else
            again(*this, endPreview_, e1 - s1, 0);
    } else if (p && !n) {
        fitEnd(0);
    } else if (p->end_ || !n->start_) {
        // The neighbour's half of a cross pair follows; with the end preview
        // gone it is left as proposed rather than given no length.
        if (fitEnd(endPreview_->IsConnected()) && !n->start_ && n->startPreview_)
            again(*n, n->startPreview_, e1 - s1, n->startPreview_->IsConnected());
    } else if (fitStart(startPreview_->IsConnected()) && !p->end_ && p->endPreview_) {
        again(*p, p->endPreview_, e0 - s0, p->endPreview_->IsConnected());
    }
}

// Fills both lists in step, so entries at the same index belong together; replaced receives null
// where the slot was empty. The placed transitions are not changed here, so the caller still has
// to store the added ones, whose direction tells the slot.
void CTransitionPropertyController::CommitDropPreviews(std::vector<TransitionPtr>& replaced,
                                                       std::vector<TransitionPtr>& added)
{
    for (int which = 0; which < 2; ++which) {
        TransitionPtr& preview = which ? endPreview_ : startPreview_;
        if (!preview)
            continue;
        replaced.push_back(which ? end_ : start_);
        preview->SetPreview(0);
        added.push_back(preview);
        preview.reset();
    }
}
