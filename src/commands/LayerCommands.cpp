/*
 * Removes property rows, either one row or all rows of several elements, as undoable steps that
 * keep the removed rows alive for undo. Both commands do nothing without a document; otherwise
 * they change the rows, then send notifications with a signed height, negative when rows go and
 * positive when they return, and mark the project modified. Where a clip speed is involved, the
 * speed edit needs the property still attached to its element, which fixes its order relative to
 * detaching and appending rows.
 */
#include "commands/LayerCommands.h"

#include "commands/ClipSpeedCommands.h"
#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CClipSpeedProperty.h"

#include <algorithm>

using namespace CommandSupport;

// One row

CCommandRemovePropertyLayer::CCommandRemovePropertyLayer(DocumentPtr document, ElementPtr element, LayerPtr row)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), row_(std::move(row))
{
    // The place has to be read while the row is still in the element. With no element, row or
    // controller the lookup is skipped and position_ stays -1.
    if (CPropertyController* c = element_ && row_ ? element_->GetController() : nullptr)
        c->FindLayer(row_->GetLayerType(), &position_);
}

bool CCommandRemovePropertyLayer::Execute()
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!doc || !c || !row_)
        return false;
    // Removal below goes by type, not by pointer, so this check makes sure the recorded row itself
    // is present; a second Execute without an Undo between returns false.
    const auto& rows = c->GetLayers();
    if (std::find(rows.begin(), rows.end(), row_) == rows.end())
        return false;
    for (const LayerPropertyPtr& p : row_->GetProperties())
        p->Select(0);
    c->RemoveLayerProperties(row_->GetLayerType());
    doc->NotifyFilterLayersChanged(0, 4, -PropertyRowHeight());
    NotifySelectionChanged(*doc, 0);
    MarkProjectModified();
    return true;
}

void CCommandRemovePropertyLayer::Undo()
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!doc || !c)
        return;
    c->InsertLayer(row_, position_);
    doc->NotifyFilterLayersChanged(0, 4, PropertyRowHeight());
    NotifySelectionChanged(*doc, 0);
    MarkProjectModified();
}

// Every row

CCommandRemoveAllLayerProperties::CCommandRemoveAllLayerProperties(DocumentPtr document, ElementList elements,
                                                                   int clipSpeedAmong)
    : CDocumentCommand(std::move(document)), elements_(std::move(elements)), clipSpeedAmong_(clipSpeedAmong),
      rows_(CollectRows(elements_, [](int) { return true; }))
{
}

int CCommandRemoveAllLayerProperties::shownRowsHeight(const CTDocument& doc) const
{
    // Only the element among these whose rows are on display counts: three rows give three times
    // PropertyRowHeight, no such element gives 0.
    ElementPtr shown = ElementWithRowsAmong(doc, elements_);
    CPropertyController* c = shown ? shown->GetController() : nullptr;
    return c ? int(c->GetLayers().size()) * PropertyRowHeight() : 0;
}

bool CCommandRemoveAllLayerProperties::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || rows_.empty())
        return false;
    // Measured before the rows are detached; afterwards the count would be that of an emptied
    // element.
    const int h = shownRowsHeight(*doc);
    for (const ElementPtr& e : elements_) {
        CPropertyController* c = e ? e->GetController() : nullptr;
        if (!c)
            continue;
        // Must precede DetachLayers, after which the controller no longer has the clip speed to
        // find.
        if (c->GetClipSpeedProperty())
            ClipSpeedEdits::ReturnToNormalSpeed(*e, CollectFollowers(*e));
        c->DetachLayers(0);
    }
    UpdateDuration(*doc);
    NotifyAllLayersRemoved(*doc, elements_, clipSpeedAmong_, h > 0 ? 4 : 0, h > 0 ? -h : 0);
    MarkProjectModified();
    return true;
}

void CCommandRemoveAllLayerProperties::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The rows come back first, because both the height and the clip speed lookup below read them
    // from the controllers.
    AppendRows(rows_);
    const int h = shownRowsHeight(*doc);
    for (const ElementPtr& e : elements_) {
        CPropertyController* c = e ? e->GetController() : nullptr;
        if (CClipSpeedProperty* speed = c ? c->GetClipSpeedProperty() : nullptr)
            ClipSpeedEdits::ReturnToClipSpeed(*e, *speed, CollectFollowers(*e));
    }
    UpdateDuration(*doc);
    NotifyAllLayersRemoved(*doc, elements_, clipSpeedAmong_, h > 0 ? 4 : 0, h > 0 ? h : 0);
    MarkProjectModified();
}
