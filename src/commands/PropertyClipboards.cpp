/*
 * Copies an element's image values or filters to a clipboard and pastes them into the selected
 * elements through undoable commands. An image copy reads one selected element at the playhead and
 * keeps the result with its blend mode. A filter copy sorts the copied filters into rows by filter
 * type. Pasting first works out the targets from the current selection, then passes them with the
 * clipboard's contents and the playhead time to a command helper. The clipboard is not changed by
 * a paste, and filters are duplicated for every paste so that the rows held here are not handed
 * out.
 */
#include "commands/PropertyClipboards.h"

#include "commands/CommandRunHelpers.h"
#include "model/controllers/CopyPasteHelpers.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CTextProperty.h"

namespace {

// A document without a playhead item counts as being at time 0.0, so copying and pasting still
// have a time to work with.
double propertyClipboardsPlayheadTime(const CTDocument& doc)
{
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

ElementList propertyClipboardsSelectedOf(const CTDocument& doc)
{
    ElementList list;
    doc.CollectSelected(list);
    return list;
}

// The image property a paste would change: a text's lives in its text
// property (its own when that is absent).
bool hasImageProperty(const CTElement& e)
{
    // An element may have no controller, and then it has no image property to paste into.
    const CPropertyController* c = e.GetController();
    if (!c)
        return false;
    // For a text with a text property the transform alone decides: if it is null the answer is
    // false, and the element's own image property is not looked at.
    if (e.IsOfType(ElementTypeCode::Text) && c->GetTextProperty())
        return c->GetTextProperty()->GetTransform() != nullptr;
    return c->GetImageProperty() != nullptr;
}

// Builds the new filter through the property factory from its filter index, because the concrete
// class is known only at run time, then fills it from the original. The result is null when the
// factory yields no layer property, so callers must test it.
LayerPropertyPtr propertyClipboardsFreshCopy(const CLayerProperty& p)
{
    auto copy = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(
        nullptr, PropertyTypeId::FilterSelector, FilterIndexOf(p.GetPropertyType())));
    if (copy)
        copy->CopyFrom(p);
    return copy;
}

bool hasFilter(const CTElement& e, bool selectedOnly)
{
    const CPropertyController* c = e.GetController();
    if (!c)
        return false;
    std::vector<LayerPropertyPtr> filters;
    c->CollectFilterProperties(filters);
    for (const LayerPropertyPtr& p : filters)
        if (!selectedOnly || p->IsSelected())
            return true;
    return false;
}

} // namespace

bool CCopyPasteImagePropertyController::PasteToSelection(CTDocument& doc) const
{
    // An empty clipboard needs no check of its own here, as PasteTargets returns no elements for
    // it.
    ElementList targets = PasteTargets(doc);
    if (targets.empty())
        return false;
    return RunPastePropertiesCommand(CommandSupport::SharedDocument(doc), std::move(targets), property_, blendMode_,
                                     propertyClipboardsPlayheadTime(doc));
}

bool CCopyPasteFilterPropertyController::PasteToSelection(CTDocument& doc) const
{
    // PasteTargets looks at the selection and not at the rows, so the empty clipboard has to be
    // ruled out first.
    if (rows_.empty())
        return false;
    ElementList targets = PasteTargets(doc);
    if (targets.empty())
        return false;
    return RunPasteFilterPropertiesCommand(CommandSupport::SharedDocument(doc), std::move(targets), CopyRows(),
                                           propertyClipboardsPlayheadTime(doc));
}

bool CCopyPasteImagePropertyController::CopyFromSelection(const CTDocument& doc)
{
    const ElementList selected = propertyClipboardsSelectedOf(doc);
    if (selected.size() != 1)
        return false;
    auto* source = dynamic_cast<ICopyPasteImageProperties*>(selected.front().get());
    if (!source)
        return false;
    // The copy goes into locals first. When it fails, the property and blend mode from the former
    // copy both stay as they were.
    ImagePropertyPtr copied;
    int blend = 0;
    source->CopyImageProperties(copied, blend, propertyClipboardsPlayheadTime(doc));
    if (!copied)
        return false;
    property_ = std::move(copied);
    blendMode_ = blend;
    return true;
}

ElementList CCopyPasteImagePropertyController::PasteTargets(const CTDocument& doc) const
{
    ElementList targets;
    if (!property_)
        return targets;
    for (const ElementPtr& e : propertyClipboardsSelectedOf(doc))
        if (dynamic_cast<ICopyPasteImageProperties*>(e.get()) && hasImageProperty(*e))
            targets.push_back(e);
    return targets;
}

void CCopyPasteFilterPropertyController::AddCopy(const LayerPropertyPtr& copy, const CTElement& source)
{
    if (!copy)
        return;
    // Two filters of one type share a row: the first makes it and the second finds it. The range
    // is set when the row is made, so later filters in that row leave it alone.
    std::shared_ptr<CPropertyLayer> row = FindRow(*copy);
    if (!row) {
        row = std::make_shared<CPropertyLayer>(nullptr, copy->GetPropertyType());
        row->SetOwnerRange(source.GetBeginTime(), source.GetEndTime());
        rows_.push_back(row);
    }
    row->AddProperty(copy);
}

std::shared_ptr<CPropertyLayer> CCopyPasteFilterPropertyController::FindRow(const CLayerProperty& property) const
{
    for (const auto& row : rows_)
        if (row->GetLayerType() == property.GetPropertyType())
            return row;
    return nullptr;
}

bool CCopyPasteFilterPropertyController::CanCopy(const CTDocument& doc) const
{
    // With one element selected any filter on it will do, but with none selected a filter must
    // itself be selected in the element whose rows are shown.
    const ElementList selected = propertyClipboardsSelectedOf(doc);
    if (selected.size() == 1)
        return hasFilter(*selected.front(), false);
    if (!selected.empty())
        return false;
    ElementPtr shown = doc.GetElementWithPropertyRows();
    return shown && hasFilter(*shown, true);
}

ElementList CCopyPasteFilterPropertyController::PasteTargets(const CTDocument& doc) const
{
    ElementList targets;
    for (const ElementPtr& e : propertyClipboardsSelectedOf(doc))
        if (e->CanTakeFilters() && dynamic_cast<ICopyPasteFilters*>(e.get()))
            targets.push_back(e);
    return targets;
}

std::vector<std::shared_ptr<CPropertyLayer>> CCopyPasteFilterPropertyController::CopyRows() const
{
    std::vector<std::shared_ptr<CPropertyLayer>> out;
    for (const auto& row : rows_) {
        auto fresh = std::make_shared<CPropertyLayer>(nullptr, row->GetLayerType());
        fresh->SetOwnerRange(row->GetOwnerBegin(), row->GetOwnerEnd());
        // A filter that can't be duplicated is skipped, while its row is still added to the
        // result.
        for (const LayerPropertyPtr& p : row->GetProperties())
            if (LayerPropertyPtr copy = propertyClipboardsFreshCopy(*p))
                fresh->AddProperty(copy);
        out.push_back(fresh);
    }
    return out;
}

namespace PropertyClipboards {

bool CopyFilters(const CTDocument& doc, CCopyPasteFilterPropertyController& clipboard)
{
    clipboard.Clear();
    const ElementList selected = propertyClipboardsSelectedOf(doc);
    ElementPtr source;
    if (selected.size() == 1)
        source = selected.front();
    else if (selected.empty())
        source = doc.GetElementWithPropertyRows();
    auto* filters = source ? dynamic_cast<ICopyPasteFilters*>(source.get()) : nullptr;
    if (!filters)
        return false;
    std::vector<CopiedFilter> copies;
    filters->CopyFilters(copies);
    for (const CopiedFilter& c : copies)
        clipboard.AddCopy(c.property, *source);
    // Judged by the rows and not by the number of copies, since AddCopy drops null ones.
    return !clipboard.GetRows().empty();
}

} // namespace PropertyClipboards
