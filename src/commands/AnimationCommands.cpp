/*
 * Undoable commands for splitting, adding, removing, moving and resizing animations. They hold
 * entries that pair an animation with its element, so an animation taken out can be put back where
 * it was. The split, move and resize commands change no animation in Execute: the edit has to be
 * done before they run, and swap or shift changes the animations later. Adding and removing do
 * their work themselves. Each change ends with a notification to the document and the project
 * marked as modified.
 */
#include "commands/AnimationCommands.h"
#include "commands/CommandRunHelpers.h"

#include "commands/CCommandHistory.h"
#include "document/DocumentNotifications.h"
#include "model/TimeCompare.h"
#include "model/elements/CTElement.h"

#include <algorithm>

namespace {

// Null when the entry has no element, or the element no controller or no animation controller; the
// callers then leave that entry alone.
CAnimationPropertyController* animationsOf(const AnimationEntry& e)
{
    CPropertyController* c = e.element ? e.element->GetController() : nullptr;
    return c ? c->GetAnimationController() : nullptr;
}

void takeOut(const AnimationEntry& e)
{
    if (CAnimationPropertyController* a = animationsOf(e))
        a->RemoveAnimation(e.animation);
}

// Back into its element; one that was selected is selected again, and so
// is its element.
void putBack(const AnimationEntry& e)
{
    CAnimationPropertyController* a = animationsOf(e);
    if (!a)
        return;
    // The animation goes in before it is selected, so that UpdateSelection deals with one its
    // controller already holds.
    a->AddAnimation(e.animation);
    if (e.animation->IsSelected()) {
        e.element->Select(1);
        e.animation->Select(1);
        a->UpdateSelection(e.animation);
    }
}

// Serves both list types. An item for which no element is found is dropped, so the result can be
// shorter than the list, or empty. The element is looked up now and kept, since the entry must
// still know it after the animation has been taken out.
template <class Ptr>
std::vector<AnimationEntry> entriesOf(const std::vector<Ptr>& list)
{
    std::vector<AnimationEntry> out;
    for (const Ptr& p : list) {
        auto a = std::dynamic_pointer_cast<CAnimationProperty>(p);
        if (ElementPtr element = CommandSupport::ElementOf(a.get()))
            out.push_back({std::move(element), std::move(a)});
    }
    return out;
}

} // namespace

std::vector<AnimationEntry> EntriesOf(const std::vector<AnimationPtr>& animations)
{
    return entriesOf(animations);
}

std::vector<AnimationEntry> EntriesOf(const std::vector<PropertyPtr>& animations)
{
    return entriesOf(animations);
}

// Splits

CCommandAnimationSplit::CCommandAnimationSplit(DocumentPtr document, std::vector<PropertyPtr> removed,
                                               std::vector<PropertyPtr> added)
    : CDocumentCommand(std::move(document)), removed_(EntriesOf(removed)), added_(EntriesOf(added))
{
}

// The split itself is already in the elements; this only announces it. With nothing removed there
// is no split to record, and the command reports failure.
bool CCommandAnimationSplit::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || removed_.empty())
        return false;
    NotifyImagePropertyReset(*doc);
    MarkProjectModified();
    return true;
}

void CCommandAnimationSplit::Undo()
{
    swap(true);
}

void CCommandAnimationSplit::Redo()
{
    swap(false);
}

// Exchanges the two sets: undo takes the added pieces out and puts the removed animations back,
// redo does the reverse. The outgoing set leaves first, so the pieces and the animation they came
// from are not in the element together.
void CCommandAnimationSplit::swap(bool undo)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The selection is cleared first, so that afterwards it comes from the animations put back.
    doc->Select(0);
    beforeSwap(undo);
    for (const AnimationEntry& e : undo ? added_ : removed_)
        takeOut(e);
    for (const AnimationEntry& e : undo ? removed_ : added_)
        putBack(e);
    NotifyImagePropertyReset(*doc);
    MarkProjectModified();
}

CCommandAnimationSplitWithTextFontSize::CCommandAnimationSplitWithTextFontSize(
    DocumentPtr document, std::vector<PropertyPtr> removed, std::vector<PropertyPtr> added, ElementPtr text,
    std::shared_ptr<CTextProperty> textBefore, std::shared_ptr<CTextProperty> textAfter)
    : CCommandAnimationSplit(std::move(document), std::move(removed), std::move(added)), text_(std::move(text)),
      before_(std::move(textBefore)), after_(std::move(textAfter))
{
}

// Runs from swap before any animation moves, and writes the text values belonging to the state
// being restored. When the text or the values are missing, only the animations are exchanged.
void CCommandAnimationSplitWithTextFontSize::beforeSwap(bool undo)
{
    CPropertyController* c = text_ ? text_->GetController() : nullptr;
    const std::shared_ptr<CTextProperty>& values = undo ? before_ : after_;
    if (c && c->GetTextProperty() && values)
        c->GetTextProperty()->CopyFrom(*values);
}

// Takes a split already made and turns it into a command on the owner's document; for a controller
// without an element or a document nothing is recorded.
void RecordAnimationSplit(CPropertyController& controller, std::vector<PropertyPtr> removed,
                          std::vector<PropertyPtr> added)
{
    CTElement* element = controller.GetOwnerElement();
    DocumentPtr doc = element ? element->GetDocument() : nullptr;
    if (!doc)
        return;
    RunNewCommand<CCommandAnimationSplit>(doc, std::move(removed), std::move(added));
}

// The text values from before the split are bound into the recorder now, and those from after it
// are read when the recorder is called. The caller must therefore pass a copy that no longer
// changes, not the element's live text.
CPropertyController::AnimationSplitRecorder MakeTextFontSizeSplitRecorder(std::shared_ptr<CTextProperty> textBefore)
{
    return [before = std::move(textBefore)](CPropertyController& controller, std::vector<PropertyPtr> removed,
                                            std::vector<PropertyPtr> added) {
        CTElement* element = controller.GetOwnerElement();
        DocumentPtr doc = element ? element->GetDocument() : nullptr;
        // Turns the raw pointer into an owning one for the command; lock gives null instead of
        // throwing when no shared pointer owns the element.
        ElementPtr text = element ? element->weak_from_this().lock() : nullptr;
        if (!doc || !text || !controller.GetTextProperty())
            return;
        // A copy of its own: the element's text goes on changing.
        auto after = std::make_shared<CTextProperty>(&controller);
        after->CopyFrom(*controller.GetTextProperty());
        RunAnimationSplitWithTextFontSizeCommand(doc, std::move(removed), std::move(added), text, before, after);
    };
}

// Adding and pasting

CCommandAddAnimationProperty::CCommandAddAnimationProperty(const DocumentPtr& document, std::vector<Entry> entries,
                                                           double time)
    : CDocumentCommand(document), entries_(std::move(entries)), time_(time)
{
    // Incomplete entries go here, so add and Undo can use the element and animation of each one
    // unchecked.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return !e.element || !e.animation; }),
                   entries_.end());
    // Read before add moves the playhead, as Undo returns to this time.
    if (document && document->GetPlayheadItem())
        timeBefore_ = document->GetPlayheadItem()->time;
}

void CCommandAddAnimationProperty::movePlayhead(CTDocument& doc, double t)
{
    // The time is set before the notifications, so that listeners find the new one.
    doc.SetPlayheadTime(t);
    NotifyCurrentTimeChanged(doc);
    NotifyAnimationsChanged(doc);
    MarkProjectModified();
}

// Adds the animations and moves the playhead to the latest end. With ends at 3 and 5 seconds in
// one element and 4 in another, it goes to 5.
bool CCommandAddAnimationProperty::add(bool select)
{
    DocumentPtr doc = Document();
    if (!doc || entries_.empty())
        return false;
    // Per element the latest end of its new animations (a later end counts
    // only when later by the time tolerance); the playhead goes to the
    // latest of those.
    double m = 0;
    // A group is a run of neighbouring entries with the same element. An element that turns up
    // again later starts another group, which still counts towards the latest end.
    for (auto first = entries_.begin(); first != entries_.end();) {
        auto last = std::find_if(first, entries_.end(), [&](const Entry& e) { return e.element != first->element; });
        // The given time stands only for a group where nothing could be added; the first
        // animation's end replaces it, even when earlier.
        double t = time_;
        bool any = false;
        for (auto it = first; it != last; ++it) {
            CAnimationPropertyController* a = animationsOf(*it);
            if (!a)
                continue;
            a->AddAnimation(it->animation);
            if (select) {
                it->animation->Select(1);
                a->UpdateSelection(it->animation);
            }
            const double end = it->animation->GetEndTime();
            if (!any || IsStrictlyAfter(end, t))
                t = end;
            any = true;
        }
        // Starting from 0 keeps the playhead from going before the beginning.
        if (IsStrictlyAfter(t, m))
            m = t;
        first = last;
    }
    movePlayhead(*doc, m);
    return true;
}

void CCommandAddAnimationProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Taken out in the reverse of the order they were added.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        takeOut(*it);
    movePlayhead(*doc, timeBefore_);
}

// Removing

CCommandAnimationRemove::CCommandAnimationRemove(DocumentPtr document, std::vector<AnimationPtr> animations)
    : CDocumentCommand(std::move(document)), entries_(EntriesOf(animations))
{
}

// Takes the animations out but keeps them alive in the entries, from which Undo puts them back.
bool CCommandAnimationRemove::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || entries_.empty())
        return false;
    for (const AnimationEntry& e : entries_)
        takeOut(e);
    NotifyAnimationsChanged(*doc);
    MarkProjectModified();
    return true;
}

void CCommandAnimationRemove::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Comes before putBack, which selects again those animations that carry the selected mark;
    // clearing afterwards would lose that.
    doc->Select(0);
    for (const AnimationEntry& e : entries_)
        putBack(e);
    NotifyAnimationsChanged(*doc);
    MarkProjectModified();
}

// Moving and resizing

namespace {

// Has to follow each change of an animation's times, since the offsets are worked out from the
// values it holds then.
void refreshOffsets(const AnimationEntry& e)
{
    e.animation->UpdateOffsetsInElement();
}

} // namespace

CCommandAnimationMove::CCommandAnimationMove(DocumentPtr document, std::vector<AnimationPtr> animations,
                                             double distance)
    : CDocumentCommand(std::move(document)), entries_(EntriesOf(animations)), distance_(distance)
{
}

// Nothing is moved here: the animations already stand at their new times, and distance_ has to be
// the distance they were moved by.
bool CCommandAnimationMove::Execute()
{
    if (!Document() || entries_.empty())
        return false;
    MarkProjectModified();
    return true;
}

void CCommandAnimationMove::shift(double d)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (const AnimationEntry& e : entries_) {
        // Both ends move together, so the length stays: 2 to 5 seconds shifted by 1.5 becomes 3.5
        // to 6.5. A negative distance moves back.
        e.animation->SetTimes(e.animation->GetBeginTime() + d, e.animation->GetEndTime() + d);
        refreshOffsets(e);
        // A move can carry an animation past its neighbours, so the list is sorted again once the
        // new times are in.
        if (CAnimationPropertyController* a = animationsOf(e))
            a->SortAnimations();
    }
    NotifyAnimationTimingChanged(*doc);
    MarkProjectModified();
}

CCommandAnimationResize::CCommandAnimationResize(DocumentPtr document, std::vector<AnimationPtr> animations,
                                                 double distance, int edge)
    : CDocumentCommand(std::move(document)), entries_(EntriesOf(animations)), distance_(distance), edge_(edge)
{
}

// As with a move, the edge has already been dragged when this runs; an empty list makes no
// command.
bool CCommandAnimationResize::Execute()
{
    if (!Document() || entries_.empty())
        return false;
    MarkProjectModified();
    return true;
}

void CCommandAnimationResize::shift(double d)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (const AnimationEntry& e : entries_) {
        // A nonzero edge_ means the beginning, zero the end. For 2 to 5 seconds and a distance of
        // 1, the first gives 3 to 5 and the second 2 to 6.
        if (edge_)
            e.animation->SetBeginTime(e.animation->GetBeginTime() + d);
        else
            e.animation->SetEndTime(e.animation->GetEndTime() + d);
        refreshOffsets(e);
    }
    // Sent once after the loop, when all the animations have their new times.
    NotifyAnimationTimingChanged(*doc);
    MarkProjectModified();
}
