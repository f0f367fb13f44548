/*
 * Carries out the undoable freeze-frame edits (adding, removing and resizing) and the easing
 * change for animations. Execute walks the requested entries, passes over those that cannot be
 * edited, and keeps one record per edit of what the controller changed: rows, animations,
 * transition durations and, for removals, the sound envelope. Undo and redo work from these
 * records instead of the request, handing them to the controller's Reapply calls and swapping the
 * recorded rows and animations. Undo walks the records backwards, because each was made on the
 * timeline that the one before it had left. A freeze-frame edit ends by updating the document's
 * duration, then notifying, then marking the project.
 */
#include "commands/FreezeFrameCommands.h"

#include "document/DocumentNotifications.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAudioProperty.h"

#include <algorithm>
#include <cmath>

CCommandAddFreezeFrameProperty::CCommandAddFreezeFrameProperty(const DocumentPtr& document, std::vector<Entry> frames)
    : CDocumentCommand(document), requested_(std::move(frames))
{
}

// The frame joins the controller's list first, and only an accepted one reaches the timeline
// rework. A refused entry therefore leaves no record, and undo has nothing to take back for it.
bool CCommandAddFreezeFrameProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    for (const Entry& e : requested_) {
        CPropertyController* c = e.element ? e.element->GetController() : nullptr;
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        if (!frames || !e.frame || !frames->AddFreezeFrame(e.frame))
            continue; // refused: the element keeps its length
        Done d{e.element, e.frame, {}, {}, {}, {}, {}};
        // The controller fills the record's lists and durations while it makes room for the frame.
        // Undo and redo depend on exactly these objects, so the record is stored only after this
        // call.
        c->InsertFreezeFrame(*e.frame, d.removedRows, d.addedRows, d.removedAnimations, d.addedAnimations,
                             d.durations);
        done_.push_back(std::move(d));
    }
    if (done_.empty())
        return false;
    // The duration is brought up to date before the notification, so that listeners read the new
    // length.
    CommandSupport::UpdateDuration(*doc);
    notify();
    MarkProjectModified();
    return true;
}

// Replays one recorded insertion in either direction. The frame list changes first, then the
// timeline, then the envelope, and the rows and animations are exchanged last.
void CCommandAddFreezeFrameProperty::swapIn(Done& d, bool undo)
{
    CPropertyController* c = d.element->GetController();
    CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
    if (!frames)
        return;
    if (undo)
        frames->RemoveFreezeFrame(d.frame);
    else
        frames->AddFreezeFrame(d.frame);
    // The same call serves both directions; the flag chooses between them, and the durations
    // recorded by Execute are handed back in.
    c->ReapplyFreezeFrameInsert(*d.frame, d.durations, undo);
    // The sound's envelope holds its level over the still range again, or
    // lets go of it.
    if (CAudioProperty* audio = c->GetEnabledAudioProperty()) {
        if (undo)
            audio->RemoveFreezeFrame(*d.frame);
        else
            audio->InsertFreezeFrame(*d.frame);
        d.element->AfterResize(1);
    }
    // The lists are named from the view of the original edit, so undo reads them crosswise. If the
    // edit replaced row A by rows B and C, undo takes out B and C and puts A back, while redo
    // takes out A and adds B and C.
    const auto& rowsOut = undo ? d.addedRows : d.removedRows;
    const auto& rowsIn = undo ? d.removedRows : d.addedRows;
    // Outgoing rows leave before the incoming ones arrive, so the old and new versions of a
    // stretch do not stand on the controller together.
    for (const LayerPropertyPtr& p : rowsOut)
        c->RemoveLayerProperty(p);
    for (const LayerPropertyPtr& p : rowsIn)
        c->AddLayerProperty(p);
    if (CAnimationPropertyController* a = c->GetAnimationController()) {
        // The lists hold general property pointers, so each is cast back to the animation type the
        // controller works with.
        for (const PropertyPtr& p : undo ? d.addedAnimations : d.removedAnimations)
            a->RemoveAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
        for (const PropertyPtr& p : undo ? d.removedAnimations : d.addedAnimations)
            a->AddAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
    }
}

void CCommandAddFreezeFrameProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Latest first: if frame A went in and then frame B on the same video, B was placed on a
    // timeline already lengthened by A and must come out before A does.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        swapIn(*it, true);
    CommandSupport::UpdateDuration(*doc);
    // The elements come from the records, so a video whose frames were all refused is not named.
    NotifyFreezeFrameRemoved(*doc, frameElements());
    MarkProjectModified();
}

void CCommandAddFreezeFrameProperty::Redo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (Done& d : done_)
        swapIn(d, false);
    CommandSupport::UpdateDuration(*doc);
    notify();
    MarkProjectModified();
}

ElementList CCommandAddFreezeFrameProperty::frameElements() const
{
    // One entry per freeze frame: a video with two new ones is named twice.
    ElementList elements;
    for (const Done& d : done_)
        elements.push_back(d.element);
    return elements;
}

// Shared by Execute and Redo. Undo sends the removal notification itself.
void CCommandAddFreezeFrameProperty::notify()
{
    if (DocumentPtr doc = Document())
        NotifyFreezeFrameAdded(*doc, frameElements());
}

// Built from the records, so it is empty until Execute has run and leaves out refused frames. Undo
// does not clear the records, so the answer stays the same afterwards.
std::vector<FreezeFramePtr> CCommandAddFreezeFrameProperty::AddedFrames() const
{
    std::vector<FreezeFramePtr> out;
    for (const Done& d : done_)
        out.push_back(d.frame);
    return out;
}

namespace {

// Rows and animations back to how they were before the edit (undo) or after.
void swapRowsAndAnimations(CPropertyController& c, const FreezeFrameEdit& e, bool undo)
{
    for (const LayerPropertyPtr& p : undo ? e.addedRows : e.removedRows)
        c.RemoveLayerProperty(p);
    for (const LayerPropertyPtr& p : undo ? e.removedRows : e.addedRows)
        c.AddLayerProperty(p);
    if (CAnimationPropertyController* a = c.GetAnimationController()) {
        for (const PropertyPtr& p : undo ? e.addedAnimations : e.removedAnimations)
            a->RemoveAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
        for (const PropertyPtr& p : undo ? e.removedAnimations : e.addedAnimations)
            a->AddAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
    }
}

// Names each element once, in the order of its first edit: edits on V1, V2 and V1 again give V1,
// V2. This differs from the add command, which repeats an element for each new frame.
ElementList elementsOf(const std::vector<FreezeFrameEdit>& edits)
{
    ElementList list;
    for (const FreezeFrameEdit& e : edits)
        if (std::find(list.begin(), list.end(), e.element) == list.end())
            list.push_back(e.element);
    return list;
}

// Takes a snapshot of the envelope. The points are shared objects whose times can be changed in
// place, so each time is copied beside its pointer. Without an enabled audio property the snapshot
// is empty.
std::vector<std::pair<ControlPointPtr, double>> envelopeOf(CPropertyController& c)
{
    std::vector<std::pair<ControlPointPtr, double>> points;
    if (CAudioProperty* audio = c.GetEnabledAudioProperty())
        for (const ControlPointPtr& p : audio->GetControlPoints())
            points.emplace_back(p, p->timestamp);
    return points;
}

// Puts a snapshot back as the whole envelope. Nothing happens when the element has no enabled
// audio property at this moment.
void restoreEnvelope(CPropertyController& c, CTElement& element,
                     const std::vector<std::pair<ControlPointPtr, double>>& points)
{
    CAudioProperty* audio = c.GetEnabledAudioProperty();
    if (!audio)
        return;
    std::vector<ControlPointPtr> list;
    for (const auto& [p, t] : points) {
        // The recorded time is written back into the point before the points are handed over
        // again, so the audio property receives them with their old times.
        p->timestamp = t;
        list.push_back(p);
    }
    // The current points go first; otherwise the recorded ones would be added on top of them.
    audio->ClearControlPoints();
    audio->AddControlPoints(list);
    element.AfterResize(1);
}

// Looks for this very frame object. Another frame with the same times does not count.
bool holds(const CFreezeFramePropertyController& frames, const FreezeFramePtr& f)
{
    const auto& list = frames.GetFreezeFrames();
    return std::find(list.begin(), list.end(), f) != list.end();
}

// What every freeze-frame edit ends with, when made and at each undo and
// redo: the timeline's length, the one notification, the project marked.
template <typename Notify>
void finishEdit(CTDocument& doc, const std::vector<FreezeFrameEdit>& done, Notify notify)
{
    CommandSupport::UpdateDuration(doc);
    notify(doc, elementsOf(done));
    MarkProjectModified();
}

// Records one removal: the element's envelope around the controller's own
// rework, which `rework` runs.
template <typename Rework>
FreezeFrameEdit recordRemoval(const ElementPtr& element, std::vector<FreezeFramePtr> frames, CPropertyController& c,
                              Rework rework)
{
    // The caller has already taken the frames off the controller's list. The two envelope
    // snapshots must enclose the rework: taken later, the first would show the changed sound, and
    // taken earlier, the second would miss the change.
    FreezeFrameEdit e;
    e.element = element;
    e.frames = std::move(frames);
    e.envelopeBefore = envelopeOf(c);
    rework(e);
    e.envelopeAfter = envelopeOf(c);
    return e;
}

// Undoes or redoes removals, the latest first on undo: the frames go back
// on their videos or off again, the controller replays its rework
// (`reapply`), and rows, animations and the envelope return as recorded.
template <typename Reapply>
void replayRemovals(CTDocument& doc, std::vector<FreezeFrameEdit>& done, bool undo, Reapply reapply)
{
    auto step = [&](FreezeFrameEdit& e) {
        CPropertyController* c = e.element->GetController();
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        if (!frames)
            return;
        // The frame list is set right before the rework is replayed, the same order in which the
        // removal was first made.
        for (const FreezeFramePtr& f : e.frames) {
            if (undo)
                frames->AddFreezeFrame(f);
            else
                frames->RemoveFreezeFrame(f);
        }
        reapply(*c, e);
        // The envelope's own points with their levels and times come back:
        // working the still range in again would level its edges from the
        // envelope as it stands now, not as it was.
        swapRowsAndAnimations(*c, e, undo);
        restoreEnvelope(*c, *e.element, undo ? e.envelopeBefore : e.envelopeAfter);
    };
    if (undo)
        std::for_each(done.rbegin(), done.rend(), step);
    else
        std::for_each(done.begin(), done.end(), step);
    // The notification follows the direction: undoing a removal is announced as an addition,
    // redoing it as a removal.
    finishEdit(doc, done, undo ? NotifyFreezeFrameAdded : NotifyFreezeFrameRemoved);
}

} // namespace

CCommandRemoveFreezeFrameProperty::CCommandRemoveFreezeFrameProperty(
    const DocumentPtr& document, std::vector<CCommandAddFreezeFrameProperty::Entry> frames)
    : CDocumentCommand(document), requested_(std::move(frames))
{
}

bool CCommandRemoveFreezeFrameProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    for (const auto& r : requested_) {
        CPropertyController* c = r.element ? r.element->GetController() : nullptr;
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        // Taking the frame off the list is also the test: a false result means there was nothing
        // to remove, and the entry is passed over without a record.
        if (!frames || !r.frame || !frames->RemoveFreezeFrame(r.frame))
            continue;
        done_.push_back(recordRemoval(r.element, {r.frame}, *c, [&](FreezeFrameEdit& e) {
            c->RemoveFreezeFrame(*r.frame, e.removedRows, e.addedRows, e.removedAnimations, e.addedAnimations,
                                 e.durations);
        }));
    }
    if (done_.empty())
        return false;
    finishEdit(*doc, done_, NotifyFreezeFrameRemoved);
    return true;
}

void CCommandRemoveFreezeFrameProperty::replay(bool undo)
{
    if (DocumentPtr doc = Document())
        replayRemovals(*doc, done_, undo, [undo](CPropertyController& c, FreezeFrameEdit& e) {
            // Each record of this command holds exactly one frame, so the first one is the whole
            // edit.
            c.ReapplyFreezeFrameRemove(*e.frames.front(), e.durations, undo);
        });
}

CCommandRemoveAllFreezeFrameProperties::CCommandRemoveAllFreezeFrameProperties(const DocumentPtr& document,
                                                                               ElementList elements)
    : CDocumentCommand(document), requested_(std::move(elements))
{
}

bool CCommandRemoveAllFreezeFrameProperties::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    for (const ElementPtr& element : requested_) {
        CPropertyController* c = element ? element->GetController() : nullptr;
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        if (!frames || frames->GetFreezeFrames().empty())
            continue;
        // The list is copied before the loop empties it. The copy also goes into the record, since
        // undo needs to know which frames to put back.
        const std::vector<FreezeFramePtr> all = frames->GetFreezeFrames();
        for (const FreezeFramePtr& f : all)
            frames->RemoveFreezeFrame(f);
        // All frames of an element form a single record, because the controller reworks its
        // timeline once for the whole set and replays it the same way.
        done_.push_back(recordRemoval(element, all, *c, [&](FreezeFrameEdit& e) {
            c->RemoveAllFreezeFrames(e.frames, e.removedRows, e.addedRows, e.removedAnimations, e.addedAnimations,
                                     e.durations);
        }));
    }
    if (done_.empty())
        return false;
    finishEdit(*doc, done_, NotifyFreezeFrameRemoved);
    return true;
}

void CCommandRemoveAllFreezeFrameProperties::replay(bool undo)
{
    if (DocumentPtr doc = Document())
        replayRemovals(*doc, done_, undo, [undo](CPropertyController& c, FreezeFrameEdit& e) {
            c.ReapplyRemoveAllFreezeFrames(e.frames, e.durations, undo);
        });
}

CCommandAdjustFreezeFramePropertiesDuration::CCommandAdjustFreezeFramePropertiesDuration(
    const DocumentPtr& document, std::vector<CCommandAddFreezeFrameProperty::Entry> frames, double duration)
    : CDocumentCommand(document), requested_(std::move(frames)), duration_(duration)
{
}

// The length test is written as a negated comparison so that it also refuses NaN, for which every
// comparison is false. Zero and negative lengths fail it too, and infinity is caught by the
// finiteness check.
bool CCommandAdjustFreezeFramePropertiesDuration::Execute()
{
    DocumentPtr doc = Document();
    // A length that is not a positive number leaves every freeze frame alone.
    if (!doc || !(duration_ > 0) || !std::isfinite(duration_))
        return false;
    for (const auto& r : requested_) {
        CPropertyController* c = r.element ? r.element->GetController() : nullptr;
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        // Membership is tested here because setting the duration takes only the frame and not the
        // controller it belongs to.
        if (!frames || !r.frame || !holds(*frames, r.frame))
            continue;
        FreezeFrameEdit e;
        e.element = r.element;
        e.frames = {r.frame};
        // The old end and the old length must be read before the duration is set. For a frame from
        // 4 to 7 s given a length of 5 s, 7 is kept as the old end and 3 as the old length; with
        // its begin unchanged it then ends at 9, and the controller can shift what follows by the
        // difference.
        e.otherEnd = r.frame->GetEndTime();
        lengths_.push_back(r.frame->GetEndTime() - r.frame->GetBeginTime());
        CFreezeFramePropertyController::SetFreezeFrameDuration(r.frame, duration_);
        c->AdjustFreezeFrameDuration(*r.frame, e.otherEnd, e.removedRows, e.addedRows, e.removedAnimations,
                                     e.addedAnimations, e.durations);
        done_.push_back(std::move(e));
    }
    if (done_.empty())
        return false;
    finishEdit(*doc, done_, NotifyFreezeFrameDurationChanged);
    return true;
}

void CCommandAdjustFreezeFramePropertiesDuration::replay(bool undo)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The lengths and the records were added in pairs, so one index serves both lists. With three
    // edits, undo visits 2, 1, 0 and redo 0, 1, 2.
    for (size_t i = 0; i < done_.size(); ++i) {
        FreezeFrameEdit& e = done_[undo ? done_.size() - 1 - i : i];
        const double before = lengths_[undo ? done_.size() - 1 - i : i];
        CPropertyController* c = e.element->GetController();
        if (!c)
            continue;
        const FreezeFramePtr& f = e.frames.front();
        // The end the frame leaves becomes the one to measure the next swap by.
        const double leaving = f->GetEndTime();
        // Undo gives each frame its own former length, while redo gives them all the one requested
        // length.
        CFreezeFramePropertyController::SetFreezeFrameDuration(f, undo ? before : duration_);
        // No direction flag is needed: the frame already has its new end, and the end it left is
        // passed beside it. Undoing a change from 7 to 9 s passes 9 with a frame that ends at 7
        // again.
        c->ReapplyFreezeFrameAdjust(*f, leaving, e.durations);
        swapRowsAndAnimations(*c, e, undo);
    }
    finishEdit(*doc, done_, NotifyFreezeFrameDurationChanged);
}

CCommandAnimationChangeEasingFunc::CCommandAnimationChangeEasingFunc(const DocumentPtr& document,
                                                                     std::vector<AnimationPtr> animations, int easingId)
    : CDocumentCommand(document), animations_(std::move(animations)), easingId_(easingId)
{
    // Empty pointers are dropped once here, so the other methods can use each animation without a
    // check.
    animations_.erase(std::remove(animations_.begin(), animations_.end(), nullptr), animations_.end());
}

bool CCommandAnimationChangeEasingFunc::Execute()
{
    if (!Document())
        return false;
    // Redo runs Execute again, so the old list is emptied first. Otherwise its entries would no
    // longer line up with the animations by index.
    before_.clear();
    for (const AnimationPtr& a : animations_) {
        before_.push_back(a->GetEasingId());
        // Both copies of the current easing are taken before the new one is set. The animation's
        // own copy is a plain field, while undo relies on the command's list.
        a->previousEasingId = a->GetEasingId();
        a->SetEasingId(easingId_);
    }
    notify();
    MarkProjectModified();
    return true;
}

void CCommandAnimationChangeEasingFunc::Undo()
{
    if (!Document())
        return;
    // Each animation gets the easing recorded at its index, and the one being undone becomes its
    // previous easing. After a change from 2 to 5, undo sets 2 and leaves 5 as the previous one.
    for (size_t i = 0; i < animations_.size() && i < before_.size(); ++i) {
        animations_[i]->previousEasingId = animations_[i]->GetEasingId();
        animations_[i]->SetEasingId(before_[i]);
    }
    notify();
    MarkProjectModified();
}

void CCommandAnimationChangeEasingFunc::notify()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // An animation gives only a plain pointer to its owner, while the notification needs shared
    // ones, so the document's elements are searched for the owners. An element that owns several
    // of the animations is matched once.
    ElementList all, elements;
    doc->CollectElements(all);
    for (const ElementPtr& e : all)
        if (std::any_of(animations_.begin(), animations_.end(),
                        [&](const AnimationPtr& a) { return a->GetOwnerElement() == e.get(); }))
            elements.push_back(e);
    NotifyAnimationEasingChanged(*doc, elements);
}
