/*
 * Carries out the timeline's edits of animation bars, freeze frames, clip speed, sound envelopes,
 * filters, text and image properties. Most functions gather what is selected, leave out what
 * cannot take part, and run one command; false means that nothing was recorded. A drag of bars has
 * two halves: while it lasts the bars are changed directly, and on release a commit function works
 * out the distance and records it. Copy and paste go through clipboards the caller owns, and
 * refusals are explained through the caller's warning callback.
 */
#include "commands/EditOperations.h"

#include "commands/AnimationCommands.h"
#include "commands/CaptionCommands.h"
#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/FreezeFrameCommands.h"
#include "commands/ImagePropertyCommands.h"
#include "commands/TextCommands.h"
#include "commands/TransitionCommands.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/IViewer.h"
#include "model/properties/CAudioProperty.h"
#include "model/TimeCompare.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CClipSpeedProperty.h"

#include <algorithm>

namespace EditOperations {

namespace {

DocumentPtr editShared(CTDocument& doc)
{
    // The shared pointer comes from a base class, hence the cast back. The document must already
    // be owned by a shared pointer when this is called.
    return std::static_pointer_cast<CTDocument>(doc.shared_from_this());
}

double editPlayheadTime(const CTDocument& doc)
{
    // A document without a playhead item is treated as standing at 0.
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

void warnOf(const PlayheadWarning& warn, const char* key, const char* fallback, int width, int height)
{
    // A caller that passes no callback gets the same result, just without the message. Sizes are
    // given unscaled and fitted to the display here.
    if (!warn)
        return;
    warn(LoadLangString(QStringLiteral("AnimationTooltip"), QString::fromLatin1(key), QString::fromLatin1(fallback)),
         CDpiHelper::ScaleXStep(width), CDpiHelper::ScaleYStep(height));
}

// A sound envelope in use would be cut by the frozen time: it is switched off.
void switchEnvelopeOff(const CTElement& element)
{
    CPropertyController* c = element.GetController();
    if (c && c->GetAudioProperty() && c->GetAudioProperty()->enabled)
        c->GetAudioProperty()->envelopeShown = 0;
}

// Goes through all elements, not just the selected ones, because a bar can be selected on a clip
// that is not. The bars come element by element into one list.
std::vector<AnimationPtr> selectedBars(const CTDocument& doc)
{
    ElementList all;
    doc.CollectElements(all);
    std::vector<AnimationPtr> bars;
    for (const ElementPtr& e : all) {
        CPropertyController* c = e->GetController();
        if (c && c->GetAnimationController())
            c->GetAnimationController()->GetSelectedAnimations(bars);
    }
    return bars;
}

// The new property gets the bar's own property and animation type before the values are copied, so
// source and copy match in kind. Null when no animation property could be made, which callers must
// check.
AnimationPtr copyOfBar(CPropertyController* into, const CAnimationProperty& bar)
{
    auto copy = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(into, bar.GetPropertyType(), bar.GetAnimationType()));
    if (copy)
        copy->CopyFrom(bar);
    return copy;
}

// Where the owner's track lets its freeze frames grow: the gap to the next
// clip plus the frame's own length, 60 s for the last clip.
double maximumOf(const CFreezeFrameProperty& frame)
{
    const double length = frame.GetEndTime() - frame.GetBeginTime();
    const CTElement* owner = frame.GetOwnerElement();
    if (!owner)
        return 60.0;
    ElementPtr next = owner->GetNextSibling();
    // With the clip ending at 10, the next one beginning at 13 and a frame of 2, the limit is 13 -
    // 10 + 2 = 5: the frame's present length is already part of the clip's end.
    return next ? next->GetBeginTime() - owner->GetEndTime() + length : 60.0;
}

ElementList selectedElements(const CTDocument& doc)
{
    ElementList list;
    doc.CollectSelected(list);
    return list;
}

// The envelope's points go only while the sound is on and its envelope
// shown; the default point always stays.
bool removeControlPoints(CTDocument& doc, const ElementPtr& element, bool selectedOnly)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    CAudioProperty* sound = c ? c->GetAudioProperty().get() : nullptr;
    if (!sound || !element->HasAudio() || !sound->enabled || !sound->envelopeShown)
        return false;
    std::vector<ControlPointPtr> points;
    sound->CollectControlPoints(points, selectedOnly, true);
    // When nothing but the default point is there, or no point is selected in the selected-only
    // case, no step is recorded.
    if (points.empty())
        return false;
    return RunAudioRemoveControlPointsCommand(editShared(doc), element, std::move(points));
}

} // namespace

// Removes exactly the bars it is handed and does not look at the selection itself; cutting and
// removing all end here too, each with its own list.
bool RemoveSelectedAnimations(CTDocument& doc, std::vector<AnimationPtr> bars)
{
    if (bars.empty())
        return false;
    return RunAnimationRemoveCommand(editShared(doc), std::move(bars));
}

bool CutSelectedAnimations(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn)
{
    std::vector<AnimationPtr> bars = selectedBars(doc);
    // What the copy refused stays: a cut never loses what is not on the clipboard.
    if (bars.empty() || !CopySelectedAnimations(doc, clipboards, warn))
        return false;
    return RemoveSelectedAnimations(doc, std::move(bars));
}

// Takes the bars of the selected elements, whether the bars themselves are selected or not: that
// is what the false passed to the controller asks for, where MoveSelectedAnimations passes true.
bool RemoveAllAnimations(CTDocument& doc)
{
    std::vector<AnimationPtr> all;
    for (const ElementPtr& e : selectedElements(doc)) {
        CPropertyController* c = e->GetController();
        if (c && c->GetAnimationController())
            c->GetAnimationController()->CollectAnimations(all, false);
    }
    return RemoveSelectedAnimations(doc, std::move(all));
}

// The bars already stand at their new place when this runs, so the distance is read from the
// dragged one: begun at 3.0 and now at 4.5, it gives 1.5. That serves for all, as the drag shifts
// the selected bars by one common delta. A bar brought back to its start records nothing.
bool CommitAnimationMove(CTDocument& doc, const AnimationPtr& dragged, double beginAtDragStart)
{
    if (!dragged)
        return false;
    const double delta = dragged->GetBeginTime() - beginAtDragStart;
    std::vector<AnimationPtr> bars = selectedBars(doc);
    if (TimesEqual(delta, 0.0) || bars.empty())
        return false;
    return RunAnimationMoveCommand(editShared(doc), std::move(bars), delta);
}

bool CommitAnimationResize(CTDocument& doc, const AnimationPtr& dragged, bool beginEdge, double edgeAtDragStart)
{
    if (!dragged)
        return false;
    // Measured at the edge that was dragged, as the other one stays put. DragAnimationEdge moves
    // that edge of the selected bars by the same delta, so one value describes them all.
    const double delta = (beginEdge ? dragged->GetBeginTime() : dragged->GetEndTime()) - edgeAtDragStart;
    std::vector<AnimationPtr> bars = selectedBars(doc);
    if (TimesEqual(delta, 0.0) || bars.empty())
        return false;
    return RunAnimationResizeCommand(editShared(doc), std::move(bars), delta, beginEdge ? 1 : 0);
}

bool RemoveAllFilters(CTDocument& doc)
{
    DocumentQueries::SortTrackElements(doc);
    ElementList selected = selectedElements(doc);
    if (selected.empty())
        return false;
    return RunRemoveAllFilterPropertiesCommand(editShared(doc), std::move(selected));
}

bool RemoveAllLayers(CTDocument& doc)
{
    ElementList selected = selectedElements(doc);
    if (selected.empty())
        return false;
    // One flag for the whole command: a single selected element with a filled clip speed layer
    // sets it, while an empty layer of that type does not. Elements without a controller do not
    // affect it but stay in the list.
    int clipSpeedAmong = 0;
    for (const ElementPtr& e : selected) {
        CPropertyController* c = e->GetController();
        if (!c)
            continue;
        for (const LayerPtr& layer : c->GetLayers())
            if (layer && layer->GetLayerType() == PropertyTypeId::ClipSpeed && !layer->GetProperties().empty())
                clipSpeedAmong = 1;
    }
    return RunRemoveAllLayerPropertiesCommand(editShared(doc), std::move(selected), clipSpeedAmong);
}

bool RemoveAudioControlPoint(CTDocument& doc, const ElementPtr& element)
{
    return removeControlPoints(doc, element, true);
}

bool RemoveAllAudioControlPoints(CTDocument& doc, const ElementPtr& element)
{
    return removeControlPoints(doc, element, false);
}

bool RemoveClipSpeed(CTDocument& doc, const ElementPtr& element, const PropertyPtr& range, int conflict, int choice)
{
    if (!element || !range)
        return false;
    // The transitions at the clip's ends keep their length as the anchor
    // the speed change measures them from.
    if (CTransitionPropertyController* t = CTransitionPropertyController::Of(element.get()))
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr transition = t->GetTransition(which))
                transition->SetDragAnchor(false);
    return RunRemoveClipSpeedPropertyCommand(editShared(doc), element, range, conflict, choice);
}

bool RemoveClipSpeeds(CTDocument& doc)
{
    ElementList holders;
    for (const ElementPtr& e : selectedElements(doc)) {
        CPropertyController* c = e->GetController();
        if (c && c->GetClipSpeedProperty())
            holders.push_back(e);
    }
    if (holders.empty())
        return false;
    return RunRemoveClipSpeedPropertiesCommand(editShared(doc), std::move(holders));
}

bool AddFreezeFrame(CTDocument& doc, std::vector<FreezeFramePtr>* added)
{
    const double t = editPlayheadTime(doc);
    ElementList selected;
    doc.CollectSelected(selected);
    std::vector<CCommandAddFreezeFrameProperty::Entry> entries;
    for (const ElementPtr& e : selected) {
        // An element that cannot take a frame at the playhead is skipped and does not hold up the
        // others; only when none is left does the edit fail.
        if (!e->CanAddFreezeFrameAt(t))
            continue;
        switchEnvelopeOff(*e);
        auto frame = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::FreezeFrame));
        if (!frame)
            continue;
        double length =
            SnappedTimingDuration(&CTimingOptions::freezeFrameDuration, 1.0, DocumentQueries::GetFrameRate(doc));
        if (ElementPtr next = e->GetNextSibling()) {
            // The frame may lengthen the clip by no more than the free time behind it: a set
            // length of 3 with the next clip 1.2 after the end becomes 1.2. The last clip on a
            // track has no such limit.
            const double gap = next->GetBeginTime() - e->GetEndTime();
            if (IsStrictlyAfter(length, gap))
                length = gap;
        }
        frame->SetBeginTime(t);
        frame->SetEndTime(t + length);
        entries.push_back({e, frame});
    }
    if (entries.empty())
        return false;
    // Made here rather than by the run helper, because the added frames are read from the command
    // after it has run.
    auto command = std::make_shared<CCommandAddFreezeFrameProperty>(editShared(doc), std::move(entries));
    if (!RunCommand(command))
        return false;
    if (added)
        for (const FreezeFramePtr& f : command->AddedFrames())
            added->push_back(f);
    return true;
}

bool RemoveAllFreezeFrames(CTDocument& doc)
{
    // Two lists: what is selected, and those among it that can hold freeze frames and do. The
    // envelope is switched off for the second group alone, so a clip without frames keeps its own.
    ElementList selected, holders;
    doc.CollectSelected(selected);
    for (const ElementPtr& e : selected) {
        CPropertyController* c = e->GetController();
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        if (!e->CanFreezeFrame() || !frames || frames->GetFreezeFrames().empty())
            continue;
        switchEnvelopeOff(*e);
        holders.push_back(e);
    }
    return RunNewCommand<CCommandRemoveAllFreezeFrameProperties>(editShared(doc), std::move(holders));
}

bool RemoveTransition(CTDocument& doc, const std::vector<TransitionPtr>& transitions)
{
    if (transitions.empty())
        return false;
    return RunNewCommand<CCommandTransitionRemove>(editShared(doc), transitions);
}

bool CopySelectedAnimations(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn)
{
    const std::vector<AnimationPtr> bars = selectedBars(doc);
    if (bars.empty())
        return false;
    for (const AnimationPtr& bar : bars) {
        // Comparing with the first bar's owner is enough: if all match it, they all match each
        // other. The whole copy is refused on the first mismatch.
        if (bar->GetOwner() != bars.front()->GetOwner()) {
            warnOf(warn, "IDS_ANIMATION_TOOLTIP_MULTISELECT_COPY",
                   "To copy multiple animations, they must be on the same clip.", 445, 85);
            return false;
        }
    }
    // Cleared only after the checks, so a refused copy leaves the earlier contents in place.
    // Copied elements are dropped as well, so that a paste finds just the latest kind of copy.
    clipboards.animations.clear();
    clipboards.elements.Reset();
    // The clipboard gets copies, not the bars themselves, so a cut or a later edit of the
    // originals does not change what will be pasted.
    for (const AnimationPtr& bar : bars)
        if (AnimationPtr copy = copyOfBar(bar->GetOwner(), *bar))
            clipboards.animations.push_back(copy);
    return !clipboards.animations.empty();
}

bool PasteAnimation(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn)
{
    static const char* const kNoElement =
        "To paste animation, select desired media clip and place playhead where animation will end. Press CTRL + V "
        "or click the Paste icon.";
    static const char* const kNonVisual = "Animations cannot be pasted on non-visual media.";
    const double t = editPlayheadTime(doc);
    ElementList selected;
    doc.CollectSelected(selected);
    if (selected.empty()) {
        warnOf(warn, "IDS_ANIMATION_TOOLTIP_NON_ELEMENT", kNoElement, 445, 110);
        return false;
    }
    ElementList candidates;
    // Turns false as soon as one selected element cannot be animated; it then decides which
    // warning is shown, but does not by itself stop the paste.
    bool allVisual = true;
    for (const ElementPtr& e : selected) {
        if (!e->SupportsAnimation()) {
            allVisual = false;
            continue;
        }
        // Both ends count as inside: a clip at 2-6 accepts a playhead at 2 and at 6.
        if (!IsStrictlyAfter(e->GetBeginTime(), t) && !IsStrictlyBefore(e->GetEndTime(), t))
            candidates.push_back(e);
    }
    if (candidates.empty()) {
        // With animatable clips alone in the selection, the playhead must lie outside all of them,
        // so the user is told where to place it. Otherwise the unsuitable media is named as the
        // reason.
        if (allVisual)
            warnOf(warn, "IDS_ANIMATION_TOOLTIP_NON_ELEMENT", kNoElement, 445, 110);
        else
            warnOf(warn, "IDS_ANIMATION_TOOLTIP_PASTE_NON_VISUAL", kNonVisual, 445, 85);
        return false;
    }
    // A mixed selection gets the warning, yet the paste goes on for the clips that can take it.
    if (!allVisual)
        warnOf(warn, "IDS_ANIMATION_TOOLTIP_PASTE_NON_VISUAL", kNonVisual, 445, 85);

    std::vector<AnimationPtr> copies = clipboards.animations;
    const double span = copies.empty() ? 0.0 : CAnimationPropertyController::GetSpan(copies);
    ElementList kept;
    for (const ElementPtr& e : candidates) {
        CPropertyController* c = e->GetController();
        CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
        if (!a)
            continue;
        // With nothing on the clipboard there is no length to fit, so the gap is not examined.
        if (!copies.empty()) {
            double g1 = 0, g2 = 0;
            a->GetGapAt(t, g1, g2);
            // The group must be shorter than the gap around the playhead: a span of 2 in a gap of
            // exactly 2 is turned down.
            if (!IsStrictlyBefore(span, g2 - g1))
                continue;
        }
        kept.push_back(e);
    }
    // Clips without room are dropped with one warning for them together, and the rest still
    // receive the paste.
    if (kept.size() < candidates.size())
        warnOf(warn, "IDS_ANIMATION_TOOLTIP_PASTE_TOO_LONG",
               "The animation being pasted is too long to fit in current position.", 400, 85);

    // Each clip's controller places the group so that it ends at the
    // playhead; the command then puts the new bars in.
    std::vector<CCommandAddAnimationProperty::Entry> entries;
    for (const ElementPtr& e : kept) {
        // No null checks are needed, since an element was kept above only if it has both
        // controllers.
        CAnimationPropertyController* a = e->GetController()->GetAnimationController();
        // Taken afresh from the playhead for each clip, so that placing the group on one cannot
        // affect where the next one's ends.
        double end = t;
        std::vector<AnimationPtr> placed;
        a->PasteAnimations(copies, end, &placed);
        for (const AnimationPtr& p : placed) {
            // Placing has put the bar in the controller's list; left there, it would be added a
            // second time by the command.
            a->RemoveAnimation(p);
            entries.push_back({e, p});
        }
    }
    if (entries.empty())
        return false;
    return RunNewCommand<CCommandAnimationPaste>(editShared(doc), std::move(entries), t);
}

// Records an edit that has already been made, from its values before and after. A text element
// needs the text pair and ignores the image pair, any other element the reverse; a missing half of
// the needed pair means no step.
bool UpdateElementProperty(CTDocument&, const ElementPtr& element, double time, const CImageProperty* imageBefore,
                           const CImageProperty* imageAfter, const CTextProperty* textBefore,
                           const CTextProperty* textAfter, std::array<int, 3> rotationFlags)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    if (!c)
        return false;
    // The flag works once: it suppresses this one recording and is cleared, so the next edit is
    // recorded as usual.
    if (c->splitRecorded) {
        c->splitRecorded = 0;
        return false;
    }
    if (element->IsOfType(ElementTypeCode::Text)) {
        if (!textBefore || !textAfter)
            return false;
        return RunNewCommand<CCommandUpdateTextProperty>(element, time, rotationFlags, *textBefore, *textAfter);
    }
    if (!imageBefore || !imageAfter)
        return false;
    return RunNewCommand<CCommandUpdateImageProperty>(element, time, rotationFlags, *imageBefore, *imageAfter);
}

bool SetTextFontSize(CTDocument& doc, const std::shared_ptr<CTText>& text, double time, const CTextProperty& before,
                     const CTextProperty& after, int selectionStart, int selectionEnd, const void* editor)
{
    CPropertyController* c = text ? text->GetController() : nullptr;
    if (!c)
        return false;
    // The same one-time flag as in UpdateElementProperty: whichever of the two runs first uses it
    // up.
    if (c->splitRecorded) {
        c->splitRecorded = 0;
        return false;
    }
    TextSelection selection;
    // A selection made backwards arrives with its ends swapped; from 8 to 3 is stored as 3 to 8.
    selection.start = std::min(selectionStart, selectionEnd);
    selection.end = std::max(selectionStart, selectionEnd);
    return RunNewCommand<CCommandEditTextStyleFontSize>(editShared(doc), text, time, before, after, selection, editor);
}

bool SetCaptionAlignment(CTDocument& doc, int previous, int alignment)
{
    if (previous == alignment)
        return false;
    return RunNewCommand<CCommandEditCaptionAlignment>(editShared(doc), previous, alignment);
}

// Turns each selected element that has an image property by a quarter at the playhead. The change
// is made here at once, and for each element an action keeps the old and the new value; all
// actions go into one command, so a single undo turns everything back.
bool RotateSelection(CTDocument& doc, bool right)
{
    ElementList selected;
    doc.CollectSelected(selected);
    const double t = editPlayheadTime(doc);
    std::vector<ImagePropertyActionPtr> actions;
    for (const ElementPtr& e : selected) {
        CPropertyController* c = e->GetController();
        if (!e->HasImageProperty() || !c)
            continue;
        ImagePropertyPtr current = c->GetImagePropertyAt(t);
        if (!current)
            continue;
        // The preview stands for the value before the edit. If one is already set, it is kept and
        // becomes the old value, otherwise the property at the playhead does.
        if (!c->GetPreviewImageProperty())
            c->SetPreviewImageProperty(current.get());
        const ImagePropertyPtr snapshot = c->GetPreviewImageProperty();
        // The turn is made on a separate copy, so the current property is still untouched when the
        // change is applied.
        auto changed = std::static_pointer_cast<CImageProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::Image));
        changed->CopyFrom(*current);
        // Not wrapped: two turns left are 180, not -180.
        changed->transform.zRotate += right ? -90.0f : 90.0f;
        std::vector<PropertyPtr> removed, added;
        c->ApplyImagePropertyAt(t, changed.get(), removed, added);

        auto action = std::make_shared<CImagePropertyActionData>(e);
        action->newValue = changed;
        action->oldValue = std::static_pointer_cast<CImageProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::Image));
        action->oldValue->CopyFrom(*snapshot);
        // Filled when applying the change at this time replaced a property by others; the action
        // then keeps the replaced one and its parts along with the values.
        if (!removed.empty()) {
            action->splitOriginal = removed.front();
            action->splitParts = added;
        }
        actions.push_back(action);
        // Cleared only after the old value has been copied from it, so that the next edit starts
        // with a fresh one.
        c->SetPreviewImageProperty(nullptr);
    }
    if (actions.empty())
        return false;
    return RunNewCommand<CCommandBatchUpdateImageProperty>(std::move(actions), t);
}

// One step of a running drag: the bars are changed directly and nothing is recorded until
// CommitAnimationResize. The selected bars move the same edge by the same delta, held back by
// whichever has the least room.
void DragAnimationEdge(CTDocument& doc, const AnimationPtr& dragged, bool beginEdge, int x)
{
    const std::vector<AnimationPtr> bars = selectedBars(doc);
    if (bars.empty() || !dragged)
        return;
    IViewer* viewer = doc.GetViewer();
    // A pointer left of the start counts as position 0.
    const double t = viewer ? viewer->PixelsToTime(x < 1 ? 0 : x, true) : 0.0;
    const int edge = beginEdge ? 1 : 0;
    constexpr double kFar = 1e300;
    // How far the edge may go earlier (lo) and later (hi), as distances. The huge start value
    // means no limit and is replaced by the smallest distance a bar reports.
    double lo = kFar, hi = kFar;
    auto narrow = [&](const AnimationPtr& bar) {
        CPropertyController* c = bar->GetOwner();
        if (!c || !c->GetAnimationController())
            return;
        double first = kFar, second = kFar;
        c->GetAnimationController()->GetResizeLimits(bar, first, second, edge);
        if (IsStrictlyBefore(first, lo))
            lo = first;
        if (IsStrictlyBefore(second, hi))
            hi = second;
    };
    // Asked on its own as well, because the dragged bar need not be among the selected ones.
    narrow(dragged);
    for (const AnimationPtr& bar : bars)
        narrow(bar);
    const double v = beginEdge ? dragged->GetBeginTime() : dragged->GetEndTime();
    double delta = t - v;
    // With the edge at 5, the pointer at 2 and 1.5 of room towards the start, the wish of -3
    // becomes -1.5 and the edge stops at 3.5. Moves towards later times are capped by hi in the
    // same way.
    if (IsStrictlyAfter(v, t) && IsStrictlyAfter(v - t, lo))
        delta = -lo;
    else if (IsStrictlyAfter(t, v) && IsStrictlyAfter(delta, hi))
        delta = hi;
    for (const AnimationPtr& bar : bars) {
        if (beginEdge)
            bar->SetTimes(bar->GetBeginTime() + delta, bar->GetEndTime());
        else
            bar->SetTimes(bar->GetBeginTime(), bar->GetEndTime() + delta);
        bar->UpdateOffsetsInElement();
    }
    // The playhead goes to where the edge really ended up, which may be short of the pointer.
    doc.SetPlayheadTime(beginEdge ? dragged->GetBeginTime() : dragged->GetEndTime());
    NotifyCurrentTimeChanged(doc);
}

// Moves the selected bars of the selected clips while a drag runs. The delta goes in as the wish
// and comes back as what was applied, 0 when nothing moved, so the caller must read it afterwards.
void MoveSelectedAnimations(CTDocument& doc, double& delta, int direction)
{
    ElementList selected;
    doc.CollectSelected(selected);
    struct Group {
        CAnimationPropertyController* controller;
        std::vector<AnimationPtr> bars;
    };
    std::vector<Group> groups;
    for (const ElementPtr& e : selected) {
        CPropertyController* c = e->GetController();
        CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
        if (!a)
            continue;
        Group g{a, {}};
        a->CollectAnimations(g.bars, true);
        if (!g.bars.empty())
            groups.push_back(std::move(g));
    }
    if (groups.empty()) {
        delta = 0;
        return;
    }
    // Every clip must take the same delta: a reduction by one starts the
    // walk again with the smaller delta.
    size_t restarts = 0;
    for (size_t i = 0; i < groups.size();) {
        // The limit works on a copy, so that a reduction can be told from an unchanged delta
        // below.
        double d = delta;
        if (!groups[i].controller->LimitGroupMove(groups[i].bars, d, direction)) {
            delta = 0;
            return;
        }
        if (!TimesEqual(d, delta)) {
            // Each restart narrows the delta; a walk that does not settle
            // moves nothing.
            if (++restarts > 4 * groups.size() + 8) {
                delta = 0;
                return;
            }
            // If the first clip accepts 3 but the second just 2, the walk begins again with 2,
            // because the first one has so far agreed only to 3.
            delta = d;
            i = 0;
        } else {
            ++i;
        }
    }
    // Bars are touched only once all clips have agreed, so the early returns above leave them as
    // they were. Sorting follows because a shifted bar may have changed its place among the
    // others.
    for (const Group& g : groups) {
        CAnimationPropertyController::ShiftAnimations(g.bars, delta);
        g.controller->SortAnimations();
    }
    NotifyImagePropertyChanged(doc, nullptr, nullptr);
    doc.NotifyRedraw();
}

// Sums up several frames for one shared duration: the shortest length, the smallest maximum, and
// whether the lengths differ. With no frames, or a null first one, only the frame length is filled
// in.
FreezeFrameDurationLimits GetFreezeFrameDurationLimits(const CTDocument& doc, const std::vector<FreezeFramePtr>& frames)
{
    FreezeFrameDurationLimits out;
    const double fps = DocumentQueries::GetFrameRate(doc);
    // At 25 frames per second this is 0.04; an unknown rate gives 0 instead of a division by zero.
    out.frameLength = fps > 0 ? 1.0 / fps : 0.0;
    if (frames.empty() || !frames.front())
        return out;
    out.duration = frames.front()->GetEndTime() - frames.front()->GetBeginTime();
    out.maximum = maximumOf(*frames.front());
    for (size_t i = 1; i < frames.size(); ++i) {
        if (!frames[i])
            continue;
        const double d = frames[i]->GetEndTime() - frames[i]->GetBeginTime();
        // Comparing with the shortest length so far is enough, since the first frame that deviates
        // is always noticed. Lengths 2, 3 and 1 give a duration of 1 with differ set.
        if (!TimesEqual(d, out.duration))
            out.differ = 1;
        if (IsStrictlyBefore(d, out.duration))
            out.duration = d;
        const double m = maximumOf(*frames[i]);
        // The smallest limit wins, so that a length within it fits all the clips concerned.
        if (IsStrictlyBefore(m, out.maximum))
            out.maximum = m;
    }
    return out;
}

// Tracks without a selected element give no list, so callers may take front and back freely, but a
// position in the result is not a track index. Elements that begin together keep their order on
// the track.
std::vector<ElementList> SelectedPerTrack(const CTDocument& doc)
{
    std::vector<ElementList> out;
    for (int i = 0; i < doc.GetChildCount(); ++i) {
        TrackPtr track = doc.GetTrack(i);
        if (!track)
            continue;
        ElementList list;
        for (const ElementPtr& e : track->Children())
            if (e->IsSelected())
                list.push_back(e);
        if (list.empty())
            continue;
        std::stable_sort(list.begin(), list.end(), [](const ElementPtr& a, const ElementPtr& b) {
            return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
        });
        out.push_back(std::move(list));
    }
    return out;
}

bool SelectAdjacentMedia(CTDocument& doc, bool preceding)
{
    bool any = false;
    for (const ElementList& selected : SelectedPerTrack(doc)) {
        // Measured from the outermost selected clip of the track: with clips beginning at 3 and 8
        // selected, preceding takes those that begin before 3 and following those after 8.
        // Unselected clips in between stay as they are.
        const double t = preceding ? selected.front()->GetBeginTime() : selected.back()->GetBeginTime();
        auto parent = selected.front()->GetParent();
        if (!parent)
            continue;
        // Iterates over a copy, so that whatever reacts to the notifications below cannot disturb
        // the loop by changing the track's children.
        const ElementList children = parent->Children();
        for (const ElementPtr& e : children) {
            const bool beyond = preceding ? IsStrictlyBefore(e->GetBeginTime(), t) : IsStrictlyAfter(e->GetBeginTime(), t);
            if (!beyond || e->IsSelected())
                continue;
            e->Select(1);
            NotifySelectionChanged(doc, 0);
            any = true;
        }
    }
    return any;
}

} // namespace EditOperations
