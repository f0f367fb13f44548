/*
 * Keeps the start and end transition of one element consistent while the element is loaded,
 * copied, trimmed, split, sped up or given freeze frames. Slot 0 is the start and slot 1 the end,
 * and the same numbering serves as direction and as index into the saved length pairs. The freeze
 * frame handlers first save both lengths, then set new ones; SwapLengths can later exchange such a
 * pair with the current lengths. Times are compared with a tolerance, and freeze frame edges are
 * snapped to the element's frame grid before use.
 */
#include "model/CTransitionPropertyController.h"

#include "model/CClipSpeedProperty.h"
#include "model/CFreezeFrameProperty.h"
#include "model/CPropertyController.h"
#include "model/CTElement.h"
#include "model/TimeCompare.h"

#include <cmath>
#include <json/value.h>

namespace {

// Caps x at y, but an excess smaller than the model's time tolerance is let through unchanged, so
// rounding noise does not alter a length.
double limitTo(double x, double y)
{
    return x - y >= kModelTimeEpsilon ? y : x;
}

} // namespace

CTransitionPropertyController::CTransitionPropertyController(CPropertyController* owner) : owner_(owner) {}

CTransitionPropertyController::~CTransitionPropertyController() = default;

CTransitionPropertyController* CTransitionPropertyController::Of(const CTElement* element)
{
    CPropertyController* owner = element ? element->GetController() : nullptr;
    return owner ? owner->GetTransitionController() : nullptr;
}

CTElement* CTransitionPropertyController::GetOwnerElement() const
{
    return owner_ ? owner_->GetOwnerElement() : nullptr;
}

double CTransitionPropertyController::frameRate() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->GetFrameRate() : kFallbackFrameRate;
}

TransitionPtr CTransitionPropertyController::makeTransition(int kind, int direction) const
{
    auto t = std::make_shared<CTransitionProperty>(owner_, kind);
    t->SetDirection(direction);
    return t;
}

// The slot is chosen by which, and the transition's own direction is overwritten to match, so the
// two agree whatever direction it arrived with. The preview mark is cleared because it now is a
// placed transition.
void CTransitionPropertyController::SetTransition(int which, TransitionPtr transition)
{
    if (transition) {
        transition->SetDirection(which);
        transition->SetPreview(0);
    }
    (which ? end_ : start_) = std::move(transition);
}

// Appends to the list without clearing it, the start transition first.
void CTransitionPropertyController::CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list,
                                                       int selectedOnly) const
{
    for (const TransitionPtr& t : {start_, end_})
        if (t && (!selectedOnly || t->IsSelected()))
            list.push_back(t);
}

void CTransitionPropertyController::WriteJson(Json::Value& object) const
{
    Json::Value array(Json::arrayValue);
    for (const TransitionPtr& t : {start_, end_})
        if (t) {
            Json::Value item(Json::objectValue);
            t->WriteJson(item);
            array.append(item);
        }
    object["attributesTransitions"] = array;
}

// A missing or malformed array leaves both slots as they are, and an end without an entry keeps
// what it had. When two entries name the same end, the later one wins.
void CTransitionPropertyController::ReadJson(const Json::Value& object)
{
    const Json::Value& array = object["attributesTransitions"];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        // Any nonzero unsigned value means the end slot; a missing, negative or non-numeric one
        // falls back to the start.
        const int direction = item["direction"].isUInt() && item["direction"].asUInt() ? 1 : 0;
        // The cap at 65536 is applied while the value is still unsigned, so the cast to int cannot
        // overflow on a huge number in the file.
        const int kind = item["type"].isUInt() ? int(std::min<Json::UInt>(item["type"].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        t->ReadJson(item);
    }
}

// Follows the same slot and fallback rules as ReadJson, but hands each entry to the reader of its
// older format; a version other than 4 is treated as 3.
void CTransitionPropertyController::readOld(const Json::Value& object, int version)
{
    const Json::Value& array = object["attributesTransitions"];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        const int direction = item["direction"].isUInt() && item["direction"].asUInt() ? 1 : 0;
        const int kind = item["type"].isUInt() ? int(std::min<Json::UInt>(item["type"].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        if (version == 4)
            t->ReadJsonV4(item);
        else
            t->ReadJsonV3(item);
    }
}

// Makes new transitions bound to this controller's owner instead of sharing the other's objects.
// Kind, connected flag and length are carried over; an end that is empty in the other becomes
// empty here.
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

void CTransitionPropertyController::FitToElement(int sync)
{
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    const double length = element->GetDuration();
    for (const TransitionPtr& t : {start_, end_}) {
        if (!t)
            continue;
        // The partner is looked up while the transition still has its old times, before
        // SetDuration changes them.
        TransitionPtr partner = t->GetConnectedPartner();
        // Each end is capped on its own against the whole element: with an element of 2 s, a 3 s
        // transition becomes 2 s. The two ends are not weighed against each other here.
        t->SetDuration(limitTo(t->GetLength(), length));
        if (partner && sync == 1)
            t->ApplyDurationToPartner(partner);
    }
}

// Places the transitions inside the new element range b to e. The wanted lengths come from
// GetDragAnchor, not from the current lengths.
void CTransitionPropertyController::OnSpeedChanged(double b, double e, int keepBegin)
{
    const double length = e - b;
    const double d1 = start_ ? start_->GetDragAnchor() : 0.0;
    const double d2 = end_ ? end_->GetDragAnchor() : 0.0;
    const bool overlap = d1 + d2 - length >= kModelTimeEpsilon;
    // When both do not fit, each gives up half of the excess and they touch at meet. For b = 0, e
    // = 4, d1 = 3 and d2 = 2 the excess is 1, x is 0.5 and meet is 2.5, giving 0 to 2.5 and 2.5 to
    // 4.
    const double x = (d1 + d2 - length) / 2;
    const double meet = e - d2 + x;
    // The end transition starts d2 before the element's end, but not before the element itself.
    auto endBegin = [&] { return IsStrictlyAfter(b, e - d2) ? b : e - d2; };
    if (start_ && !end_) {
        if (d1 - length >= kModelTimeEpsilon)
            start_->SetTimes(b, e);
        else
            start_->SetTimes(b, IsStrictlyBefore(b + d1, e) ? b + d1 : e);
    } else if (end_ && !start_) {
        end_->SetTimes(d2 - length >= kModelTimeEpsilon ? b : endBegin(), e);
    } else if (start_ && end_) {
        // With the begin held, only the end edge has moved, so without overlap just the end
        // transition is placed anew; in the other case it is just the start one. On overlap both
        // change, but the one at the unmoved edge only gets its inner time set.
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

// Returns s, or a lower speed when s would leave the element too short for its transitions.
// Without transitions or an owner element, or for a speed that is not positive, s comes back
// untouched.
double CTransitionPropertyController::LimitClipSpeed(double s) const
{
    CTElement* element = GetOwnerElement();
    if ((!start_ && !end_) || !element || !(s > 0))
        return s;
    const double f = frameRate();
    const CClipSpeedProperty* speed = owner_ ? owner_->GetClipSpeedProperty() : nullptr;
    const double k = speed ? owner_->GetClipSpeed() : 1.0;
    // Length at speed 1: an element lasting 4 s at speed 2 gives m = 8, which is n = 240 frames at
    // 30 fps. The added 0.01 keeps a product just under a whole number from losing a frame.
    const double m = element->GetDuration() * k;
    const double n = std::trunc(f * m + 0.01);
    // One transition needs an element of at least one second. With m = 8 and s = 10 only 24 of 30
    // frames remain, so the result is 8, at which the element lasts exactly 1 s.
    if (!start_ || !end_)
        return std::trunc(f + 0.01) > n / s ? m : s;
    const double d1 = start_->GetLength(), d2 = end_->GetLength();
    // Two transitions need two seconds plus the difference of their lengths. Lengths 1 and 2 give
    // a = 3, so m = 8 allows a speed of at most 8 / 3.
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

// Only a split strictly inside a transition counts; one on its edge cuts nothing. The partner's
// new length is the part on the outer side of the cut: a start transition from 10 to 12 split at
// 11.5 gives 1.5. Nothing is changed here, the lengths are only recorded.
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

// A second call with the same pair exchanges the lengths back, so one pair serves both Undo and
// Redo. For an empty slot the given length is ignored and 0 is stored.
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

// Rounds to the nearest frame, a tie going to the later one. At 25 fps, 1.03 lies between 1.00 and
// 1.04 and becomes 1.04.
double CTransitionPropertyController::snapToFrame(double t) const
{
    const double f = frameRate();
    const double g = std::trunc(t * f + 0.01) / f;
    const double h = g + 1 / f;
    return h - t > t - g ? g : h;
}

void CTransitionPropertyController::saveLengths(std::array<double, 2>& saved) const
{
    saved[0] = start_ ? start_->GetLength() : 0.0;
    saved[1] = end_ ? end_->GetLength() : 0.0;
}

namespace {
// A freeze frame at the very edge of a transition would leave it without
// length, which nothing can play; it keeps one frame instead.
double atLeastOneFrame(double length, double f)
{
    // Zero and negative lengths also end up as one frame, so callers may subtract without checking
    // first.
    return IsStrictlyBefore(length, 1 / f) ? 1 / f : length;
}
} // namespace

void CTransitionPropertyController::OnFreezeFrameAdded(const CFreezeFrameProperty& frame, std::array<double, 2>& saved)
{
    // Must come before the first SetDuration, or the old lengths are lost to SwapLengths.
    saveLengths(saved);
    const double f = frameRate();
    const double t = snapToFrame(frame.GetBeginTime());
    // The start transition is cut to end where the freeze frame begins: 0 to 2 with a freeze at
    // 1.5 leaves 1.5.
    if (start_ && IsStrictlyAfter(start_->GetEndTime(), t))
        start_->SetDuration(atLeastOneFrame(t - start_->GetBeginTime(), f));
    if (end_) {
        double v = end_->GetLength();
        // The end transition keeps only what lies after the insertion point: 8 to 10 with a freeze
        // at 8.5 leaves 1.5. A freeze at or before its begin leaves the length alone.
        if (IsStrictlyAfter(t, end_->GetBeginTime()))
            v -= t - end_->GetBeginTime();
        end_->SetDuration(atLeastOneFrame(v, f));
    }
}

void CTransitionPropertyController::OnFreezeFrameRemoved(const CFreezeFrameProperty& frame, std::array<double, 2>& saved)
{
    saveLengths(saved);
    const double f = frameRate();
    const double g = snapToFrame(frame.GetBeginTime()), a = snapToFrame(frame.GetEndTime());
    if (start_ && IsStrictlyAfter(start_->GetEndTime(), g)) {
        // With a freeze from 1 to 2, a start transition ending inside it at 1.5 is cut back to 1,
        // while one ending at 3 loses the whole second and ends at 2.
        if (IsStrictlyBefore(start_->GetEndTime(), a))
            start_->SetDuration(atLeastOneFrame(g - start_->GetBeginTime(), f));
        else
            start_->SetDuration(atLeastOneFrame(start_->GetLength() - (a - g), f));
    }
    if (end_) {
        const double b = end_->GetBeginTime();
        double v = end_->GetLength();
        // Only the part of the removed stretch that the transition covered.
        if (IsStrictlyAfter(a, b))
            v -= IsStrictlyBefore(g, b) ? a - b : a - g;
        end_->SetDuration(atLeastOneFrame(v, f));
    }
}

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
        // Searches from the last frame back for the one that holds u or lies before it, then adds
        // all earlier ones, so the list must be in time order. With freezes 2 to 3 and 5 to 7, u =
        // 6 gives 1 + 1 = 2 and u = 4 gives 1.
        for (size_t i = frames.size(); i-- > 0;) {
            const CFreezeFrameProperty& item = *frames[i];
            const bool inside = !IsStrictlyAfter(u, item.GetEndTime());
            if (inside && IsStrictlyAfter(item.GetBeginTime(), u))
                continue;
            double sum = 0;
            for (size_t k = 0; k < i; ++k)
                sum += frames[k]->GetEndTime() - frames[k]->GetBeginTime();
            return sum + (inside ? u - item.GetBeginTime() : item.GetEndTime() - item.GetBeginTime());
        }
        return -1.0;
    };
    const double f = frameRate();
    if (start_) {
        const double l = removedBefore(start_->GetEndTime());
        if (l >= 0)
            start_->SetDuration(atLeastOneFrame(snapToFrame(start_->GetEndTime() - l) - start_->GetBeginTime(), f));
    }
    if (end_) {
        const double l = removedBefore(end_->GetBeginTime());
        // The new begin is a time on the timeline without the freezes, so the element's end must
        // already be the shortened one, while end_ still reports its old begin.
        if (l >= 0)
            end_->SetDuration(atLeastOneFrame(element->GetEndTime() - snapToFrame(end_->GetBeginTime() - l), f));
    }
}

// Only the end transition is adjusted. The freeze frame must already carry its new end, the
// previous one being passed as oldEnd, and the element its new end time.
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
    end_->SetDuration(atLeastOneFrame(element->GetEndTime() - b, frameRate()));
}
