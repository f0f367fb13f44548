// When an element's animations happen: drops, pastes, resize and move
// limits, copies for the clipboard, the pieces of a split and the undoing of
// every freeze frame at once.
#include "model/properties/CAnimationProperty.h"

#include "core/CTimingOptions.h"
#include "core/Timecode.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <cmath>

namespace {
// A length as a whole number of frames: the nearer count, a tie going to the
// larger; a negative length gives the count toward zero.
double animationPropertyTimingSnapLength(double length, double fps)
{
    // The added 0.01 of a frame keeps a length that rounding left at 2.9999 frames from being cut
    // to 2. At 30 fps a length of 0.09 s is 2.7 frames, so n is 2; 3/30 lies 0.01 away and 2/30
    // about 0.023, and the result is 0.1.
    const double n = double(int(length * fps + 0.01));
    return (n + 1) / fps - length <= length - n / fps ? (n + 1) / fps : n / fps;
}

// Uses floor rather than a plain cast so that a time below zero falls into the frame beneath it;
// the 0.01 absorbs rounding just under a whole frame.
int frameIndex(double t, double fps)
{
    return int(std::floor(fps * t + 0.01));
}
} // namespace

double CAnimationPropertyController::frameRate() const
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    return UsableFrameRate(element ? element->GetFrameRate() : kFallbackFrameRate);
}

// Asks the factory for an animation of the same two types under this owner; values and times are
// left to the caller. The result is null when the factory gives something that is not an
// animation.
AnimationPtr CAnimationPropertyController::makeLike(const CAnimationProperty& a) const
{
    return std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(owner_, a.GetPropertyType(), a.GetAnimationType()));
}

// Appends to out without clearing it and reads the selected list, whereas CollectAnimations goes
// by each animation's own flag.
void CAnimationPropertyController::GetSelectedAnimations(std::vector<AnimationPtr>& out) const
{
    out.insert(out.end(), selected.begin(), selected.end());
}

void CAnimationPropertyController::CollectAnimations(std::vector<AnimationPtr>& out, bool selectedOnly) const
{
    for (const AnimationPtr& a : animations_)
        if (!selectedOnly || a->IsSelected())
            out.push_back(a);
}

// Cuts the list to the range. With 2 to 6, an animation at 5 to 8 ends at 6, one at 1 to 3 starts
// at 2, and one at 0 to 2 is dropped, because touching an edge does not count as lying inside.
void CAnimationPropertyController::KeepWithinRange(double begin, double end)
{
    if (animations_.empty() || !owner_)
        return;
    // The values at the edges come from the list as it was, before any cut.
    const PropertyPtr atBegin = GetPlacedValueAt(begin);
    const PropertyPtr atEnd = GetPlacedValueAt(end);
    // The value at begin becomes the base, so the element carries on from where the dropped or cut
    // animations had brought it.
    if (auto* value = dynamic_cast<const CImageProperty*>(atBegin.get()))
        owner_->SetBaseImageProperty(value);
    std::vector<AnimationPtr> kept;
    for (const AnimationPtr& a : animations_) {
        if (!IsStrictlyAfter(a->GetEndTime(), begin) || !IsStrictlyBefore(a->GetBeginTime(), end))
            continue;
        if (IsStrictlyAfter(a->GetEndTime(), end)) {
            // The end value has to change with the end time; otherwise the shortened animation
            // would reach its old target already at end.
            a->SetEndProperty(atEnd);
            a->SetEndTime(end);
        }
        if (IsStrictlyBefore(a->GetBeginTime(), begin))
            a->SetBeginTime(begin); // its start is the base, which took the value
        a->UpdateOffsetsInElement();
        kept.push_back(a);
    }
    animations_ = std::move(kept);
    // The selection is a list of its own and would keep dropped animations alive and selected.
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](const AnimationPtr& a) {
                                      return std::find(animations_.begin(), animations_.end(), a) == animations_.end();
                                  }),
                   selected.end());
    SortAnimations();
}

// On entry t is the wanted end and d the wanted length; on success the place found is t - d to t.
// The walk relies on the animations being in time order. Both arguments may have changed even when
// the result is false.
bool CAnimationPropertyController::FitNewAnimation(double& t, double& d) const
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (!element)
        return false;
    // The epsilon lets a place of exactly the minimum length pass in spite of rounding.
    const double minimum = kMinimumFrames / frameRate() - kModelTimeEpsilon;
    if (animations_.empty())
        return d >= minimum;
    double prevEnd = element->GetBeginTime();
    for (const AnimationPtr& a : animations_) {
        const double b = a->GetBeginTime(), e = a->GetEndTime();
        // A t inside an animation moves to that animation's end, and the next turn of the loop
        // then looks at what follows from there.
        if (!IsStrictlyAfter(b, t) && IsStrictlyBefore(t, e)) {
            t = e;
            prevEnd = e;
        } else if (!IsStrictlyAfter(e, t)) {
            prevEnd = e;
        } else {
            // The gap before this animation is the candidate. With animations at 0 to 2 and 3 to
            // 5, t = 1 and d = 1.5, t first becomes 2, then 3.5 to clear the previous end, and is
            // cut back to 3 with d = 1, which gives 2 to 3.
            if (IsStrictlyBefore(t - d, prevEnd))
                t = prevEnd + d;
            if (IsStrictlyBefore(b, t)) {
                d -= t - b;
                t = b;
            }
            // A gap narrower than the minimum takes no animation.
            return d >= minimum;
        }
    }
    // No animation begins after t, so the room between the last one and the element's end is left.
    // With a last end of 8, an element end of 10, t = 9 and d = 3, t goes to 11 and is cut back to
    // 10 with d = 2.
    const double lastEnd = animations_.back()->GetEndTime(), elementEnd = element->GetEndTime();
    if (!IsStrictlyBefore(lastEnd, elementEnd) || IsStrictlyAfter(lastEnd, t))
        return false;
    if (IsStrictlyBefore(t - lastEnd, d))
        t = lastEnd + d;
    if (IsStrictlyBefore(elementEnd, t)) {
        d -= t - elementEnd;
        t = elementEnd;
    }
    return d >= minimum;
}

// Builds the animation a drop would create and holds it in pending, outside the list. The time
// goes through FitNewAnimation first, so the preview can sit elsewhere than at the pointer; false
// means there is no place or no animation to show.
bool CAnimationPropertyController::PreviewDrop(int presetType, double t, const TRect& bar)
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (!element)
        return false;
    double d = SnappedTimingDuration(&CTimingOptions::animationDuration, 1.0, frameRate());
    if (!FitNewAnimation(t, d))
        return false;
    const int kind =
        element->GetTypeCode() == ElementTypeCode::Text ? PropertyTypeId::TextAnimation : PropertyTypeId::ImageAnimation;
    auto preview =
        std::dynamic_pointer_cast<CAnimationProperty>(CPropertyController::CreateProperty(owner_, kind, presetType));
    if (!preview)
        return false;
    preview->SetTimes(t - d, t);
    preview->UpdateOffsetsInElement();
    preview->SetStartProperty(owner_->GetPlacedValueAt(t - d));
    preview->SetEndProperty(owner_->GetPlacedValueAt(t));
    // A restore ends at the value the preceding animation started from, which takes back that
    // animation's change. Without a preceding one it is handled like the other presets.
    const AnimationPtr before = presetType == AnimationType::Restore ? FindPrecedingAnimation(t - d) : nullptr;
    if (before)
        preview->SetEndProperty(before->GetStartProperty());
    else
        preview->ApplyPreset();
    preview->Layout(bar);
    pending = preview;
    // Linking comes last because it hands the preview's end value, settled just above, to the next
    // animation in the list.
    LinkFollowing(preview);
    return true;
}

// Resetting pending alone would leave the next animation with the start value that PreviewDrop
// gave it through LinkFollowing, hence the pass over the list afterwards.
void CAnimationPropertyController::ClearPreview()
{
    pending.reset();
    SortAnimations();
}

// Gives x's end value to the first animation that begins at or after x's end. x need not be in the
// list, as with a preview, so the early exit compares end times as well as pointers.
void CAnimationPropertyController::LinkFollowing(const AnimationPtr& x)
{
    if (!x || animations_.empty() || x == animations_.back()
        || !IsStrictlyBefore(x->GetEndTime(), animations_.back()->GetEndTime()))
        return;
    for (const AnimationPtr& a : animations_)
        if (!IsStrictlyAfter(x->GetEndTime(), a->GetBeginTime())) {
            a->SetStartProperty(x->GetEndProperty());
            return;
        }
}

// Finds the free stretch around t in a list that is in time order. With an element of 0 to 10 and
// animations at 2 to 4 and 6 to 8, t = 5 gives 4 to 6 and t = 9 gives 8 to 10. A t within an
// animation, its end included, gives the gap before it, so t = 7 also gives 4 to 6.
void CAnimationPropertyController::GetGapAt(double t, double& begin, double& end) const
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    begin = element ? element->GetBeginTime() : 0;
    end = element ? element->GetEndTime() : 0;
    for (const AnimationPtr& a : animations_) {
        if (!IsStrictlyAfter(t, a->GetEndTime())) {
            end = a->GetBeginTime();
            return;
        }
        begin = a->GetEndTime();
    }
}

// Sorts the caller's vector in place, and PasteAnimations counts on that when it takes the front
// as the earliest. Entries must not be null.
double CAnimationPropertyController::GetSpan(std::vector<AnimationPtr>& animations)
{
    if (animations.empty())
        return 0;
    std::sort(animations.begin(), animations.end(),
              [](const AnimationPtr& a, const AnimationPtr& b) { return a->GetBeginTime() < b->GetBeginTime(); });
    // The animation that begins last need not end last: 1 to 6 with 2 to 3 spans 5.
    double latest = animations.front()->GetEndTime();
    for (const AnimationPtr& a : animations)
        latest = std::max(latest, a->GetEndTime());
    return latest - animations.front()->GetBeginTime();
}

// Places the copies as a group that ends at t and keeps the distances between them. t comes back
// as the group's end, moved later if the group would have started before the gap.
void CAnimationPropertyController::PasteAnimations(std::vector<AnimationPtr> copies, double& t,
                                                   std::vector<AnimationPtr>* added)
{
    copies.erase(std::remove(copies.begin(), copies.end(), nullptr), copies.end());
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (copies.empty() || !element)
        return;
    const double span = GetSpan(copies);
    double gb = 0, ge = 0;
    GetGapAt(t, gb, ge);
    // With t = 5, a span of 3 and a gap from 4, the start would be 2, so the group moves to 4 and
    // t becomes 7.
    double g = t - span;
    if (IsStrictlyBefore(g, gb)) {
        t += gb - g;
        g = gb;
        if (IsStrictlyBefore(ge, t))
            t = gb + span;
    }
    const double d = g - copies.front()->GetBeginTime();
    // The kind follows the receiving element, not the copy, so an animation copied from a text
    // element can be pasted onto an image.
    const int kind =
        element->GetTypeCode() == ElementTypeCode::Text ? PropertyTypeId::TextAnimation : PropertyTypeId::ImageAnimation;
    for (const AnimationPtr& c : copies) {
        auto a = std::dynamic_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(owner_, kind, c->GetAnimationType()));
        if (!a)
            continue;
        a->SetTimes(c->GetBeginTime() + d, c->GetEndTime() + d);
        a->UpdateOffsetsInElement();
        // Start and end both take the element's value at that moment, and the end then receives
        // the copied transform. The copy's own start value is not used.
        const PropertyPtr here = owner_->GetAnimatedValueAt(a->GetBeginTime());
        a->SetStartProperty(here);
        a->SetEndProperty(here);
        if (auto* end = dynamic_cast<const CImageProperty*>(c->GetEndProperty().get()))
            a->SetEndTransform(end);
        animations_.push_back(a);
        if (added)
            added->push_back(a);
    }
    SortAnimations();
}

// Gives the distances an edge may travel to the left (first) and to the right (second), both
// counted as positive. Edge 0 is the end, any other value the beginning. The outputs stay
// untouched when the animation is not in the list.
void CAnimationPropertyController::GetResizeLimits(const AnimationPtr& animation, double& first, double& second,
                                                   int edge) const
{
    const auto it = std::find(animations_.begin(), animations_.end(), animation);
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (it == animations_.end() || !element)
        return;
    const double m = kMinimumFrames / frameRate();
    const double b = animation->GetBeginTime(), e = animation->GetEndTime();
    // For an animation at 2 to 4 with a minimum of 0.5 and a neighbour at 7, the end may go 1.5
    // left and 3 right.
    if (edge == 0) {
        first = e - (b + m);
        second = (it + 1 == animations_.end() ? element->GetEndTime() : (*(it + 1))->GetBeginTime()) - e;
    } else {
        first = b - (it == animations_.begin() ? element->GetBeginTime() : (*(it - 1))->GetEndTime());
        second = (e - m) - b;
    }
}

// Finds how far the group can move, with direction 0 meaning toward the start. The group must be
// in time order, since its front and back stand for its outer edges. delta is written on success
// alone.
bool CAnimationPropertyController::LimitGroupMove(const std::vector<AnimationPtr>& group, double& delta,
                                                  int direction) const
{
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (group.empty() || !element)
        return false;
    const double eb = element->GetBeginTime(), ee = element->GetEndTime();
    const double firstBegin = group.front()->GetBeginTime(), lastEnd = group.back()->GetEndTime();
    double d = delta;
    if (direction == 0) {
        for (const AnimationPtr& y : group)
            if (!IsStrictlyAfter(y->GetBeginTime(), eb))
                return false;
        if (IsStrictlyBefore(firstBegin + d, eb))
            d = eb - firstBegin;
    } else {
        for (const AnimationPtr& y : group)
            if (!IsStrictlyAfter(ee, y->GetEndTime()))
                return false;
        if (IsStrictlyBefore(ee, lastEnd + d))
            d = ee - lastEnd;
    }
    // Each correction pushes the group past one animation; a bounded number
    // of passes ends every case, even one with no free place.
    const size_t maxPasses = (animations_.size() + 1) * (group.size() + 1) + 1;
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        bool corrected = false;
        for (const AnimationPtr& x : animations_) {
            for (const AnimationPtr& y : group) {
                if (x == y)
                    continue;
                const double yb = y->GetBeginTime() + d, ye = y->GetEndTime() + d;
                if (IsStrictlyBefore(yb, x->GetEndTime()) && IsStrictlyBefore(x->GetBeginTime(), ye)) {
                    // The correction goes against the movement, to the near side of the obstacle.
                    // With x at 0 to 2, y at 3 to 4 and d = -2, y would begin at 1, so d becomes
                    // -1 and y lands at 2 to 3.
                    d += direction == 0 ? x->GetEndTime() - yb : x->GetBeginTime() - ye;
                    corrected = true;
                    break;
                }
            }
            if (corrected)
                break;
        }
        if (!corrected)
            break;
    }
    // The corrections may have changed d since it was held to the element's edge, so that edge is
    // tested again.
    const bool inside = direction == 0 ? !IsStrictlyBefore(firstBegin + d, eb) : !IsStrictlyAfter(lastEnd + d, ee);
    if (!inside)
        return false;
    delta = d;
    return true;
}

// Adds the same delta to both ends, so lengths stay. Nothing is checked or sorted here; the limit
// has to be found beforehand, as LimitGroupMove does.
void CAnimationPropertyController::ShiftAnimations(const std::vector<AnimationPtr>& animations, double delta)
{
    for (const AnimationPtr& a : animations) {
        a->SetTimes(a->GetBeginTime() + delta, a->GetEndTime() + delta);
        a->UpdateOffsetsInElement();
    }
}

// Closes up the time taken by the frames, which must be in ascending order. Affected animations
// are replaced by shifted copies and the originals keep their times, so removed and added together
// record the whole exchange.
void CAnimationPropertyController::RemoveAllTimeRanges(const std::vector<std::pair<double, double>>& frames,
                                                       std::vector<PropertyPtr>& removed,
                                                       std::vector<PropertyPtr>& added)
{
    if (frames.empty())
        return;
    const double fps = frameRate();
    struct Place {
        int index = -1;
        bool inside = false;
    };
    // Finds the last frame that begins at or before x, and whether x lies within it, both ends
    // included. An index of -1 means that x comes before all frames.
    auto placeOf = [&](double x) {
        Place p;
        for (size_t k = 0; k < frames.size(); ++k)
            if (!IsStrictlyAfter(frames[k].first, x))
                p.index = int(k);
        p.inside = p.index >= 0 && !IsStrictlyAfter(x, frames[size_t(p.index)].second);
        return p;
    };
    // Adds up the frame time that lies before x. With frames at 2 to 4 and 6 to 7, x = 6.5 gives 2
    // + 0.5 = 2.5 and x = 9 gives 3. The sum is brought to whole frames once, at the end, so
    // rounding does not pile up.
    auto shiftOf = [&](double x, const Place& p) {
        if (p.index < 0)
            return 0.0;
        double sum = 0;
        for (int k = 0; k < p.index; ++k)
            sum += frames[size_t(k)].second - frames[size_t(k)].first;
        const auto& f = frames[size_t(p.index)];
        sum += p.inside ? x - f.first : f.second - f.first;
        return animationPropertyTimingSnapLength(sum, fps);
    };
    const std::vector<AnimationPtr> list = animations_;
    std::vector<AnimationPtr> gone, copies;
    for (const AnimationPtr& a : list) {
        const double h = a->GetBeginTime(), g = a->GetEndTime();
        const Place pi = placeOf(h), pj = placeOf(g);
        if (pi.index < 0 && pj.index < 0)
            continue;
        // An animation lying wholly in frozen time has no length left. Frames that meet on the
        // same frame index count as one stretch, so with 2 to 3 and 3 to 5 an animation at 2.5 to
        // 4 goes.
        if (pi.inside && pj.inside) {
            bool touching = true;
            for (int k = pi.index; k < pj.index; ++k)
                touching = touching
                    && frameIndex(frames[size_t(k)].second, fps) == frameIndex(frames[size_t(k) + 1].first, fps);
            if (pi.index == pj.index || touching) {
                gone.push_back(a);
                continue;
            }
        }
        AnimationPtr copy = makeLike(*a);
        if (!copy)
            continue;
        copy->CopyFrom(*a);
        // With frames at 2 to 4 and 6 to 7, an animation at 3 to 8 loses 1 before its start and 3
        // before its end, and becomes 2 to 5.
        copy->SetTimes(h - shiftOf(h, pi), g - shiftOf(g, pj));
        copy->UpdateOffsetsInElement();
        gone.push_back(a);
        copies.push_back(copy);
    }
    // All originals leave before the first copy enters, so a copy never shares the list with the
    // animation it replaces.
    for (const AnimationPtr& a : gone) {
        RemoveAnimation(a);
        removed.push_back(a);
    }
    for (const AnimationPtr& a : copies) {
        AddAnimation(a);
        added.push_back(a);
    }
}
