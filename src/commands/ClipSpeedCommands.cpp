/*
 * Changes the speed at which elements play, and with it their length, as undoable steps. A step
 * measures how far the element's end moved and either shifts the elements behind it by that amount
 * or puts the element on a track of its own. CClipSpeedConflict holds that choice together with
 * the followers and the track, so they must be taken on the first run and reused by every undo and
 * redo. The step removing several clip speeds instead collects followers afresh for each element.
 * The resize step moves no followers itself. Steps that take effect finish by updating the
 * duration, notifying the document and marking the project modified.
 */
#include "commands/ClipSpeedCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTTrack.h"

using namespace CommandSupport;

namespace ClipSpeedEdits {

// An element without a controller or clip speed is left alone, its followers too, and the result
// is 0. Otherwise an end that goes from 8 to 11 returns 3, and a follower that began at 8 begins
// at 11.
double ReturnToNormalSpeed(CTElement& element, const ElementList& followers)
{
    CPropertyController* c = element.GetController();
    CClipSpeedProperty* speed = c ? c->GetClipSpeedProperty() : nullptr;
    if (!speed)
        return 0;
    const double oldEnd = element.GetEndTime();
    element.ApplySpeedChange(speed->GetSpeed(), 1.0, true);
    const double change = element.GetEndTime() - oldEnd;
    MoveElementsBy(followers, change);
    return change;
}

double ReturnToClipSpeed(CTElement& element, CClipSpeedProperty& speed, const ElementList& followers)
{
    // The end is read before anything is changed, because both the bar's provisional range and the
    // returned change are worked out from it.
    const double oldEnd = element.GetEndTime();
    const double b = element.GetBeginTime();
    // The speed divides the element's length below, so it must not be zero.
    const double s = speed.GetSpeed();
    // The bar's length times its speed is the source length the element
    // plays: at normal speed that is the element's whole length.
    speed.SetTimes(b, b + (oldEnd - b) / s);
    // With begin 2, end 10 and speed 2 the bar now covers 2 to 6, and those 4 units at speed 2 use
    // up the element's 8.
    element.ApplySpeedChange(1.0, s, true);
    // The provisional range was computed, not rounded; the bar now takes the range the element
    // really got, and the dock flags are updated from that final range.
    speed.SetTimes(element.GetBeginTime(), element.GetEndTime());
    speed.UpdateDockFlags();
    const double change = element.GetEndTime() - oldEnd;
    MoveElementsBy(followers, change);
    return change;
}

} // namespace ClipSpeedEdits

// Conflict handling

void CClipSpeedConflict::TakeFollowers(const CTElement& element)
{
    // For the other choices the list stays empty, so MoveFollowers has nothing to move. Callers do
    // this on the first run only; a redo shifts the very same elements even if others have since
    // come to stand behind.
    if (PushesBack())
        followers_ = CollectFollowers(element);
}

bool CClipSpeedConflict::MoveToNewTrack(const DocumentPtr& doc, const ElementPtr& element)
{
    auto own = std::dynamic_pointer_cast<CTTrack>(element->GetParent());
    // An element whose parent is no track, or whose track is not a child of this document, gives
    // -1 and is refused before anything has changed.
    const int index = own ? doc->IndexOfChild(own.get()) : -1;
    if (index < 0)
        return false;
    if (!newTrack_)
        newTrack_ = CTDocument::CreateTrack(doc, false);
    oldTrack_ = own;
    // A track at index 2 gets the new one at index 3. The insertion comes before the element
    // leaves its own track, so a failed insertion leaves the element where it was.
    if (!doc->InsertChild(newTrack_, index + 1))
        return false;
    own->RemoveChild(element);
    newTrack_->AddChild(element);
    return true;
}

// Does nothing unless a move was made before. The element leaves the new track before that track
// leaves the document; newTrack_ keeps the emptied track alive for the next redo.
void CClipSpeedConflict::MoveBackFromNewTrack(CTDocument& doc, const ElementPtr& element)
{
    if (!newTrack_ || !oldTrack_)
        return;
    newTrack_->RemoveChild(element);
    doc.RemoveChild(newTrack_);
    oldTrack_->AddChild(element);
}

// Adding

CCommandAddClipSpeedLayerProperty::CCommandAddClipSpeedLayerProperty(DocumentPtr document,
                                                                     std::vector<LayerPropertyPtr> properties)
    : CDocumentCommand(std::move(document))
{
    // Properties that belong to no element or are not clip speeds are dropped. If none remain,
    // Execute refuses.
    for (LayerPropertyPtr& p : properties)
        if (ElementPtr e = ElementOf(p.get()); e && p->GetPropertyType() == PropertyTypeId::ClipSpeed)
            entries_.push_back({std::move(e), std::move(p), nullptr});
}

bool CCommandAddClipSpeedLayerProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || entries_.empty())
        return false;
    for (Entry& e : entries_) {
        CPropertyController* c = e.element->GetController();
        if (!c)
            continue;
        // The first run lets the controller choose the row and remembers it. Undo leaves e.row
        // set, so every later run takes the path below and returns the property to that row
        // object.
        if (!e.row) {
            c->AddLayerProperty(e.property, -1);
            e.row = e.property->GetLayer();
            continue;
        }
        // Again: the same row as the first time.
        if (!c->FindLayer(PropertyTypeId::ClipSpeed))
            c->AppendLayer(e.row);
        // The row is looked up again because it may have been appended just above.
        c->FindLayer(PropertyTypeId::ClipSpeed)->AddProperty(e.property);
        c->SelectAllProperties(false);
    }
    NotifyClipSpeedAdded(*doc, 1, PropertyRowHeight());
    MarkProjectModified();
    return true;
}

void CCommandAddClipSpeedLayerProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Each property leaves through its own element's controller; elements that have none are
    // passed over, as in Execute.
    for (const Entry& e : entries_)
        if (CPropertyController* c = e.element->GetController())
            c->RemoveLayerProperty(e.property);
    UpdateDuration(*doc);
    NotifyClipSpeedAdded(*doc, 1, -PropertyRowHeight());
    MarkProjectModified();
}

// Removing one

CCommandRemoveClipSpeedProperty::CCommandRemoveClipSpeedProperty(DocumentPtr document, ElementPtr element,
                                                                 PropertyPtr property, int conflict, int pushBack)
    : CDocumentCommand(std::move(document)), element_(std::move(element)),
      property_(std::dynamic_pointer_cast<CClipSpeedProperty>(property)), conflict_(conflict, pushBack)
{
}

// Runs the removal for both Execute and Redo; first is true only for Execute and decides whether
// followers and length change are recorded. Everything is checked before the first change, and a
// property that was no clip speed is null here and so has no holder.
bool CCommandRemoveClipSpeedProperty::run(bool first)
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    LayerPtr holder = property_ ? property_->GetLayer() : nullptr;
    if (!doc || !c || !holder)
        return false;
    // Kept for Undo, which has to append this row again before the property can go back into it.
    row_ = c->FindLayer(holder->GetLayerType());
    if (!row_)
        return false;
    if (first)
        conflict_.TakeFollowers(*element_);
    const double oldEnd = element_->GetEndTime();
    // Taking a clip speed out of its row gives the element its normal
    // length first.
    if (!row_->RemoveProperty(property_))
        return false;
    c->RemoveLayerProperties(PropertyTypeId::ClipSpeed);
    // A redo keeps the first measurement, so shifts cancel exactly: an end going from 6 to 10
    // moves the followers by 4, Undo by -4, and Redo by 4 again.
    if (first)
        lengthChange_ = element_->GetEndTime() - oldEnd;
    // If the element turns out to be on no track, the move is skipped without a track
    // notification, and the removal itself still counts as done.
    if (conflict_.PushesBack()) {
        conflict_.MoveFollowers(lengthChange_);
    } else if (conflict_.MovesToNewTrack() && conflict_.MoveToNewTrack(doc, element_)) {
        doc->NotifyTrackAdded();
    }
    UpdateDuration(*doc);
    NotifyClipSpeedRemoved(*doc, {element_}, -PropertyRowHeight());
    MarkProjectModified();
    return true;
}

void CCommandRemoveClipSpeedProperty::Undo()
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!doc || !c || !row_)
        return;
    c->AppendLayer(row_);
    property_->Select(0);
    c->AddLayerProperty(property_, -1);
    // The follower list is empty on purpose: the recorded followers are moved back below by the
    // recorded change, and passing them here too would shift them twice.
    ClipSpeedEdits::ReturnToClipSpeed(*element_, *property_, {});
    if (conflict_.PushesBack()) {
        conflict_.MoveFollowers(-lengthChange_);
    } else if (conflict_.MovesToNewTrack()) {
        conflict_.MoveBackFromNewTrack(*doc, element_);
        doc->NotifyTrackAdded();
    }
    UpdateDuration(*doc);
    NotifyClipSpeedRemoved(*doc, {element_}, PropertyRowHeight());
    MarkProjectModified();
}

// Removing several

CCommandRemoveClipSpeedProperties::CCommandRemoveClipSpeedProperties(DocumentPtr document, ElementList elements)
    : CDocumentCommand(std::move(document)), elements_(std::move(elements)),
      rows_(CollectRows(elements_, [](int type) { return type == PropertyTypeId::ClipSpeed; }))
{
}

// The rows were collected from elements_ at construction, while the clip speeds were still in
// place. elements_ must stay declared before rows_, since members are initialised in that order.
bool CCommandRemoveClipSpeedProperties::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || rows_.empty())
        return false;
    for (const ElementPtr& e : elements_) {
        CPropertyController* c = e ? e->GetController() : nullptr;
        if (!c)
            continue;
        // Followers are collected for each element in turn, so shifts add up: if A grows by 2 and
        // B behind it by 3, B moves by 2 and what follows both moves by 5. The speed is read
        // through the controller, so this must come before the row is detached.
        ClipSpeedEdits::ReturnToNormalSpeed(*e, CollectFollowers(*e));
        c->DetachLayers(PropertyTypeId::ClipSpeed);
    }
    UpdateDuration(*doc);
    NotifyClipSpeedRemoved(*doc, elements_, -PropertyRowHeight());
    MarkProjectModified();
    return true;
}

void CCommandRemoveClipSpeedProperties::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Walks the stored rows, not elements_, so an element that had no such row is not touched. The
    // row goes back first because the clip speed is then looked up through the controller.
    for (const auto& [element, row] : rows_) {
        CPropertyController* c = element->GetController();
        if (!c)
            continue;
        c->AppendLayer(row);
        if (CClipSpeedProperty* speed = c->GetClipSpeedProperty())
            ClipSpeedEdits::ReturnToClipSpeed(*element, *speed, CollectFollowers(*element));
    }
    UpdateDuration(*doc);
    NotifyClipSpeedRemoved(*doc, elements_, PropertyRowHeight());
    MarkProjectModified();
}

// A new speed

CCommandUpdateClipSpeedProperty::CCommandUpdateClipSpeedProperty(DocumentPtr document,
                                                                 std::shared_ptr<CClipSpeedProperty> property,
                                                                 double newSpeed, int conflict, int pushBack)
    : CDocumentCommand(std::move(document)), property_(std::move(property)), element_(ElementOf(property_.get())),
      storedSpeed_(newSpeed), conflict_(conflict, pushBack)
{
}

// Run and Undo both end here. The track notification serves for the new track's arrival and for
// its departure.
void CCommandUpdateClipSpeedProperty::notify(CTDocument& doc)
{
    UpdateDuration(doc);
    NotifyClipSpeedUpdated(doc, element_.get());
    if (conflict_.MovesToNewTrack())
        doc.NotifyTrackAdded();
    MarkProjectModified();
}

bool CCommandUpdateClipSpeedProperty::run(bool first)
{
    DocumentPtr doc = Document();
    if (!doc || !element_ || !property_->GetLayer())
        return false;
    const double old = property_->GetSpeed();
    if (first)
        conflict_.TakeFollowers(*element_);
    // Done before the speed changes, so a longer element never lies over its old neighbour, and a
    // refused move leaves the speed as it was.
    if (conflict_.MovesToNewTrack() && !conflict_.MoveToNewTrack(doc, element_))
        return false;
    const double oldEnd = element_->GetEndTime();
    property_->SetSpeed(storedSpeed_, true);
    // Measured after the speed is set: the end the followers must meet is
    // the rounded one.
    if (first)
        lengthChange_ = element_->GetEndTime() - oldEnd;
    if (conflict_.PushesBack())
        conflict_.MoveFollowers(lengthChange_);
    // The two speeds swap places: with the property at 1 and 2 stored, a run leaves the property
    // at 2 and 1 stored, and Undo swaps them back.
    storedSpeed_ = old;
    notify(*doc);
    return true;
}

// Takes the steps of run in reverse order: followers, speed, then track. The element thus has its
// old length again before it returns to its old track.
void CCommandUpdateClipSpeedProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc || !element_)
        return;
    const double noted = property_->GetSpeed();
    if (conflict_.PushesBack())
        conflict_.MoveFollowers(-lengthChange_);
    property_->SetSpeed(storedSpeed_, true);
    if (conflict_.MovesToNewTrack())
        conflict_.MoveBackFromNewTrack(*doc, element_);
    storedSpeed_ = noted;
    notify(*doc);
}

// A dragged edge

CCommandResizeClipSpeedProperty::CCommandResizeClipSpeedProperty(DocumentPtr document,
                                                                 std::shared_ptr<CClipSpeedProperty> property,
                                                                 int keepBegin, double oldSpeed, double newSpeed)
    : CDocumentCommand(std::move(document)), property_(std::move(property)), element_(ElementOf(property_.get())),
      keepBegin_(keepBegin), oldSpeed_(oldSpeed), newSpeed_(newSpeed)
{
}

// The drag has normally set this speed already, so the first run writes the same value again; on a
// redo the write is what restores the new speed.
bool CCommandResizeClipSpeedProperty::Execute()
{
    if (!Document() || !property_)
        return false;
    apply(newSpeed_);
    return true;
}

void CCommandResizeClipSpeedProperty::apply(double speed)
{
    // Tested here as well because Undo calls apply directly, without the checks in Execute.
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The same edge moves in both directions: a nonzero keepBegin_ holds the begin, and 0 lets the
    // begin move as it did in the drag.
    property_->SetSpeed(speed, keepBegin_ != 0);
    UpdateDuration(*doc);
    NotifyClipSpeedResized(*doc, property_.get(), 1);
    MarkProjectModified();
}
