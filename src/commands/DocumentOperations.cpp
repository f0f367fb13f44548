/*
 * Collects and checks what an edit of tracks, elements, animations or transitions needs, then
 * passes it as one command to the run helpers, whose result goes back to the caller. Commands get
 * a shared handle of the document, from which they keep their own weak one. Where a drop or paste
 * starts from bars that an animation controller already holds, those are taken out of the
 * controller first, so that the command is what puts them in. The device check stands apart: it
 * sets flags on the clips directly and runs no command.
 */
#include "commands/DocumentOperations.h"

#include "commands/AnimationCommands.h"
#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/ElementCommands.h"
#include "commands/FreezeFrameCommands.h"
#include "commands/TrackCommands.h"
#include "commands/TransitionCommands.h"
#include "document/CElementFactory.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

namespace DocumentOperations {

namespace {

DocumentPtr documentShared(CTDocument& doc)
{
    return CommandSupport::SharedDocument(doc);
}

} // namespace

bool InsertTrack(CTDocument& doc, int index, int above)
{
    return RunTrackInsertCommand(documentShared(doc), CTDocument::CreateTrack(documentShared(doc), false), index, above);
}

// Tracks and their indexes are gathered side by side, entry by entry, so a change to one list must
// be made to the other as well. Virtual tracks are passed over even when they are empty.
bool RemoveEmptyTracks(CTDocument& doc)
{
    std::vector<TrackPtr> tracks;
    std::vector<int> indexes;
    for (int i = 0; i < doc.GetChildCount(); ++i) {
        TrackPtr track = doc.GetTrack(i);
        if (!track || track->isVirtual || track->GetChildCount() > 0)
            continue;
        tracks.push_back(track);
        indexes.push_back(i);
    }
    if (tracks.empty())
        return false;
    // At least one track always stays: the lowest empty one is held back.
    if (doc.GetChildCount() - int(tracks.size()) <= 1) {
        // The count takes in all children, also the tracks skipped above. Of 4 with 2 empty, 4 - 2
        // = 2 would stay and both empty ones go; of 3 with 2 empty, one would stay, so the last
        // one collected is kept and a single track is removed.
        tracks.pop_back();
        indexes.pop_back();
    }
    // A document whose sole candidate was just held back ends here, without a step in the history.
    if (tracks.empty())
        return false;
    return RunTracksRemoveCommand(documentShared(doc), tracks, indexes);
}

bool SetTrackHeight(const TrackPtr& track, int height)
{
    if (!track)
        return false;
    CCommandAdjustTrackHeight command(track->GetDocument(), track, track->GetHeight(), height);
    return command.Execute();
}

bool SetTrackEnabled(const TrackPtr& track, int enabled)
{
    return track && RunNewCommand<CCommandSetTrackEnable>(track->GetDocument(), track, enabled);
}

bool SetTrackLocked(const TrackPtr& track, int locked)
{
    return track && RunNewCommand<CCommandSetTrackLock>(track->GetDocument(), track, locked);
}

bool AddMediaElements(CTDocument& doc, const TrackPtr& track, const ElementList& elements)
{
    if (!track || elements.empty())
        return false;
    doc.ShowPropertyRows(0);
    if (!RunNewCommand<CCommandAddMediaElement>(documentShared(doc), track, elements))
        return false;
    // The call works on a copy, so the caller's list stays as it was whatever is done to this one.
    // It comes after the command, so a refused insertion asks for no decoding.
    ElementList withSound = elements;
    DocumentQueries::RequestAudioDecode(doc, withSound);
    return true;
}

bool AddMediaElementsWithTrack(CTDocument& doc, const ElementList& elements)
{
    if (elements.empty())
        return false;
    doc.ShowPropertyRows(0);
    const DocumentPtr document = documentShared(doc);
    // The new track and its elements go into the same command, so they arrive together as a single
    // step.
    TrackPtr track = CTDocument::CreateTrack(document, false);
    if (!RunAddMediaElementWithAddTrackCommand(document, track, elements))
        return false;
    ElementList withSound = elements;
    DocumentQueries::RequestAudioDecode(doc, withSound);
    return true;
}

bool ResizeElement(CTDocument& doc, const ElementPtr& element, int beginEdge, double edgeTimeAtStart,
                   double sourceTimeAtStart)
{
    if (!element)
        return false;
    // By now the drag has already moved the edge, so the element's present time is compared with
    // the one from the start. An edge that began at 2.0 and was let go at 2.0 again leaves no
    // step.
    const double current = beginEdge ? element->GetBeginTime() : element->GetEndTime();
    if (TimesEqual(current, edgeTimeAtStart))
        return false;
    return RunNewCommand<CCommandResizeElement>(documentShared(doc), element, beginEdge, edgeTimeAtStart, sourceTimeAtStart);
}

bool AddCaption(CTDocument& doc, const TrackPtr& track, double time, bool movePlayhead)
{
    // Gathered before the new caption is created, so the loop touches the older ones and not the
    // new one.
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, false);
    for (const ElementPtr& c : captions) {
        c->Select(false);
        c->SetEditMode(0);
    }
    ElementPtr caption = CElementFactory::CreateCaptionElement(documentShared(doc), track);
    if (!caption)
        return false;
    // Length and position must both be set before the range check below, which reads the caption's
    // begin and end.
    caption->ApplyDefaultDuration();
    caption->MoveTo(time);
    if (movePlayhead) {
        // The playhead is placed before the caption goes in, while the notification waits until
        // after it, so that what reacts to the new time already finds the caption.
        doc.SetPlayheadTime(time);
        doc.RebuildAlignments();
    }
    const bool added = track && !track->IntersectsTimeRange(caption->GetBeginTime(), caption->GetEndTime(), false)
                           ? AddMediaElements(doc, track, {caption})
                           : AddMediaElementsWithTrack(doc, {caption});
    // The player's time and knob and the preview follow the moved playhead
    // as after any other move of it, the new caption in the frame.
    if (movePlayhead)
        NotifyCurrentTimeChanged(doc);
    return added;
}

bool OnDeviceChange(CTDocument& doc)
{
    ElementList all;
    doc.CollectElements(all);
    bool changed = false;
    for (const ElementPtr& e : all) {
        auto* media = e->IsMediaElement() ? dynamic_cast<CTMedia*>(e.get()) : nullptr;
        if (!media)
            continue;
        // A clip without media info counts as missing too, just like one whose state says so.
        const MediaInfoPtr& info = media->GetMediaInfo();
        const int missing = (!info || info->state == MediaState::Missing) ? 1 : 0;
        // The flag is written only when it differs, so a check that finds nothing new costs no
        // rebuild and no repaint.
        if (media->IsMediaMissing() != missing) {
            media->SetMediaMissing(missing);
            changed = true;
        }
    }
    if (changed) {
        doc.BuildEngineComposition(0);
        if (IViewer* viewer = doc.GetViewer())
            viewer->Invalidate(TRect(), true);
    }
    return changed;
}

} // namespace DocumentOperations

namespace DocumentOperations {

bool ChangeAnimationEasing(CTDocument& doc, int easingId)
{
    ElementList chosen;
    doc.CollectSelected(chosen);
    std::vector<AnimationPtr> bars;
    for (const ElementPtr& e : chosen) {
        const int type = e->GetTypeCode();
        // Text elements are passed over here, although AddAnimation below can give them animations
        // too. The bars of all matching elements land in one list and so in one command.
        CPropertyController* c = e->GetController();
        if ((type == ElementTypeCode::Image || type == ElementTypeCode::Video) && c && c->GetAnimationController())
            c->GetAnimationController()->GetSelectedAnimations(bars);
    }
    return RunAnimationChangeEasingCommand(documentShared(doc), std::move(bars), easingId);
}

bool AddTransition(CTDocument& doc)
{
    ElementList holders;
    doc.CollectWithTransitionPreview(holders);
    // The controllers all fill the same two lists, so drops on several elements end up in one
    // command.
    std::vector<TransitionPtr> replaced, added;
    for (const ElementPtr& e : holders)
        if (CTransitionPropertyController* c = CTransitionPropertyController::Of(e.get()))
            c->CommitDropPreviews(replaced, added);
    return RunNewCommand<CCommandTransitionAdd>(documentShared(doc), std::move(replaced), std::move(added), std::move(holders));
}

bool AddAnimation(CTDocument& doc, const ElementPtr& target)
{
    // Without a target, or with a selected one, the whole selection is meant, less the elements
    // that cannot take an animation. An unselected target stands alone.
    ElementList targets;
    if (!target || target->IsSelected()) {
        ElementList selected;
        doc.CollectSelected(selected);
        for (const ElementPtr& e : selected)
            if (e->CanAcceptAnimation())
                targets.push_back(e);
    } else if (ElementPtr found = doc.FindById(target->GetId())) {
        // Looked up by id, so that the element edited is the one the document holds now; a target
        // it no longer has gives no entry.
        targets.push_back(found);
    }
    std::vector<CCommandAddAnimationProperty::Entry> entries;
    double end = 0;
    for (const ElementPtr& e : targets) {
        CPropertyController* c = e->GetController();
        CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
        // A target without a pending preview has nothing to turn into an animation and is skipped.
        if (!a || !a->pending)
            continue;
        const int kind =
            e->GetTypeCode() == ElementTypeCode::Text ? PropertyTypeId::TextAnimation : PropertyTypeId::ImageAnimation;
        auto animation = std::dynamic_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, kind, a->pending->GetAnimationType()));
        if (!animation)
            continue;
        // Everything needed from the pending preview, its values and its end, is read before
        // ClearPreview, after which it can no longer be counted on. With several targets the end
        // of the last one handled goes to the command.
        animation->CopyFrom(*a->pending);
        animation->UpdateOffsetsInElement();
        end = a->pending->GetEndTime();
        a->ClearPreview();
        entries.push_back({e, animation});
    }
    if (entries.empty())
        return false;
    return RunAddAnimationPropertyCommand(documentShared(doc), std::move(entries), end);
}

bool PasteAnimations(CTDocument& doc, const ElementPtr& element, const std::vector<AnimationPtr>& copies, double t)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
    if (!a)
        return false;
    std::vector<AnimationPtr> added;
    // The controller works out where the copies fit and puts them in its own list; added tells
    // which bars are new, so they can be taken out again with the times they were given.
    a->PasteAnimations(copies, t, &added);
    if (added.empty())
        return false;
    // The command puts them in; until it runs they are not part of the list.
    for (const AnimationPtr& p : added)
        a->RemoveAnimation(p);
    std::vector<CCommandAddAnimationProperty::Entry> entries;
    for (const AnimationPtr& p : added)
        entries.push_back({element, p});
    return RunAnimationPasteCommand(documentShared(doc), std::move(entries), t);
}

} // namespace DocumentOperations
