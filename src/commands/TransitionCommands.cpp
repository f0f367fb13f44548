/*
 * Carries out the transition edits on the controllers that hold an element's transitions. A
 * controller has a slot for each direction, numbered 1 for a non-zero direction and 0 otherwise,
 * so adding, replacing and removing all come down to finding the owner and the slot number. Undo
 * finds the slot through the transition itself, which is why the commands keep the transition
 * objects. Changes of length and kind are carried over to a connected partner, and the affected
 * elements are passed along with the timing and add notifications.
 */
#include "commands/TransitionCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTElement.h"

#include <algorithm>

namespace {

// A null transition gives null; both slot helpers test the result, so an empty entry in a list is
// simply passed over.
CTransitionPropertyController* slotsOf(const TransitionPtr& t)
{
    return t ? CTransitionPropertyController::Of(t->GetOwnerElement()) : nullptr;
}

void putInSlot(const TransitionPtr& t)
{
    if (CTransitionPropertyController* c = slotsOf(t))
        c->SetTransition(t->GetDirection() ? 1 : 0, t);
}

// Clears by slot number alone, whichever transition is in the slot at that moment.
void emptySlotOf(const TransitionPtr& t)
{
    if (CTransitionPropertyController* c = slotsOf(t))
        c->RemoveTransition(t->GetDirection() ? 1 : 0);
}

// The document's own pointer to a transition's element.
ElementPtr elementOf(const CTDocument& doc, const TransitionPtr& t)
{
    // The owner is only a raw pointer, while the notification lists need an ElementPtr, hence the
    // lookup by id.
    const CTElement* e = t ? t->GetOwnerElement() : nullptr;
    return e ? doc.FindById(e->GetId()) : nullptr;
}

// Two transitions of one element yield a single entry, and a null element yields none. The order
// of first appearance is kept.
void appendOnce(ElementList& list, const ElementPtr& e)
{
    if (e && std::find(list.begin(), list.end(), e) == list.end())
        list.push_back(e);
}

} // namespace

CCommandTransitionAdd::CCommandTransitionAdd(const DocumentPtr& document, std::vector<TransitionPtr> replaced,
                                             std::vector<TransitionPtr> added, ElementList elements)
    : CDocumentCommand(document), replaced_(std::move(replaced)), added_(std::move(added)),
      elements_(std::move(elements))
{
    // Padded with nulls or cut to the length of added_, so Undo can index both lists with the same
    // i. With three added and one replaced, entries 1 and 2 are null and Undo empties their slots.
    replaced_.resize(added_.size());
}

bool CCommandTransitionAdd::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    for (const TransitionPtr& t : added_)
        putInSlot(t);
    NotifyTransitionAdded(*doc, elements_);
    MarkProjectModified();
    return true;
}

void CCommandTransitionAdd::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The slot is worked out from the replaced transition when there is one, so it must belong to
    // the same element and end as the added one.
    for (size_t i = 0; i < added_.size(); ++i) {
        if (replaced_[i])
            putInSlot(replaced_[i]);
        else
            emptySlotOf(added_[i]);
    }
    NotifyTransitionRemoved(*doc);
    MarkProjectModified();
}

CCommandTransitionRemove::CCommandTransitionRemove(const DocumentPtr& document, std::vector<TransitionPtr> transitions)
    : CDocumentCommand(document), transitions_(std::move(transitions))
{
}

// Transitions without an owner are skipped. Execute asks for deselection; Redo does not.
void CCommandTransitionRemove::removeAll(bool deselect)
{
    for (const TransitionPtr& t : transitions_) {
        if (!t || !t->GetOwner())
            continue;
        if (deselect)
            t->Select(0);
        if (CPropertyController* c = t->GetOwner())
            c->RemoveTransition(t->GetDirection() ? 1 : 0);
    }
}

bool CCommandTransitionRemove::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    // Gathered before the removal, while the transitions are still in place. Undo announces this
    // list, and Redo does not collect it again.
    for (const TransitionPtr& t : transitions_)
        if (t && t->GetOwner())
            appendOnce(elements_, elementOf(*doc, t));
    removeAll(true);
    NotifyTransitionRemoved(*doc);
    MarkProjectModified();
    return true;
}

void CCommandTransitionRemove::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (const TransitionPtr& t : transitions_)
        if (t && t->GetOwner())
            putInSlot(t);
    NotifyTransitionAdded(*doc, elements_);
    MarkProjectModified();
}

void CCommandTransitionRemove::Redo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    removeAll(false);
    NotifyTransitionRemoved(*doc);
    MarkProjectModified();
}

// The drag anchor supplies the length from before the drag. A null transition stores 0, and
// Execute then refuses to run.
CCommandTransitionUpdateTimestamp::CCommandTransitionUpdateTimestamp(const DocumentPtr& document,
                                                                     TransitionPtr transition)
    : CDocumentCommand(document), transition_(std::move(transition)),
      storedLength_(transition_ ? transition_->GetDragAnchor() : 0)
{
}

bool CCommandTransitionUpdateTimestamp::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !transition_)
        return false;
    // A transition still marked connected although no partner is found loses the mark here, and
    // connectionBroken_ remembers it for swap.
    const TransitionPtr partner = transition_->GetConnectedPartner();
    if (transition_->IsConnected() && !partner) {
        transition_->SetConnected(0);
        connectionBroken_ = 1;
    }
    appendOnce(elements_, elementOf(*doc, transition_));
    if (partner)
        appendOnce(elements_, elementOf(*doc, partner));
    NotifyTransitionTimingChanged(*doc, elements_);
    MarkProjectModified();
    return true;
}

void CCommandTransitionUpdateTimestamp::swap()
{
    DocumentPtr doc = Document();
    if (!doc || !transition_)
        return;
    // After a drag from 1.0 to 2.5 the stored length is 1.0. Undo sets 1.0 and stores 2.5, then
    // Redo sets 2.5 and stores 1.0, so the same code serves both ways.
    const double length = storedLength_;
    storedLength_ = transition_->GetLength();
    transition_->Select(0);
    // Looked up while the length and the connected mark are still those of the state being left.
    const TransitionPtr partner = transition_->GetConnectedPartner();
    transition_->SetDuration(length);
    // Execute cleared the mark, so the first Undo sets it again and Redo clears it once more.
    if (connectionBroken_)
        transition_->SetConnected(transition_->IsConnected() ? 0 : 1);
    if (partner) {
        partner->SetDuration(length);
        partner->Select(0);
    }
    NotifyTransitionTimingChanged(*doc, elements_);
    MarkProjectModified();
}

CCommandTransitionChangeType::CCommandTransitionChangeType(const DocumentPtr& document, TransitionPtr transition,
                                                           int oldKind, int newKind)
    : CDocumentCommand(document), transition_(std::move(transition)), oldKind_(oldKind), newKind_(newKind)
{
}

// Serves Execute, Undo and Redo alike. A pair shares one kind, so a single old kind is enough to
// restore both transitions, though the notification names only the command's own.
bool CCommandTransitionChangeType::apply(int kind)
{
    DocumentPtr doc = Document();
    if (!doc || !transition_)
        return false;
    // The partner is found before the change: a pair is one while its kinds agree.
    const TransitionPtr partner = transition_->GetConnectedPartner();
    transition_->SetKind(kind);
    if (partner)
        partner->SetKind(kind);
    NotifyTransitionTypeChanged(*doc, transition_.get());
    MarkProjectModified();
    return true;
}
