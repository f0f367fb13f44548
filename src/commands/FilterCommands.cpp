/*
 * Undoable edits of filters: adding and removing them, moving or resizing their bars, and changing
 * their settings or an annotation's mosaic degree. Adding and removing change the rows in Execute,
 * while the bar and mosaic commands follow a drag that has already changed the values, so their
 * Execute only does the follow-up work. Each change then notifies the document and marks the
 * project modified. Undo and Redo rely on what the command kept: row handles with positions, the
 * other time of a bar, or clones of settings.
 */
#include "commands/FilterCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"

using namespace CommandSupport;

namespace {

// The first row of the controller with the row's layer type, and its place.
LayerPtr firstRowLike(const CPropertyController& c, const CPropertyLayer& row, int* position)
{
    return c.FindLayer(row.GetLayerType(), position);
}

} // namespace

// Adding filters

CCommandAddFilterLayerProperty::CCommandAddFilterLayerProperty(DocumentPtr document,
                                                               std::vector<LayerPropertyPtr> filters)
    : CDocumentCommand(std::move(document))
{
    // Null filters and filters without an element are dropped here, so the other methods can use
    // an entry's element and filter unchecked. If nothing is left, Execute returns false.
    for (LayerPropertyPtr& f : filters)
        if (f)
            if (ElementPtr e = ElementOf(f.get()))
                entries_.push_back({std::move(e), std::move(f), nullptr});
}

bool CCommandAddFilterLayerProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || entries_.empty())
        return false;
    for (Entry& e : entries_) {
        CPropertyController* c = e.element->GetController();
        if (!c)
            continue;
        // A new row goes to the top.
        c->AddLayerProperty(e.filter, 0);
        // Read only after the add, which settles the row the filter belongs to. An entry skipped
        // for lack of a controller keeps a null row, and Undo and Redo pass over it.
        e.row = e.filter->GetLayer();
    }
    doc->NotifyFilterLayersChanged(1, 0, 0);
    MarkProjectModified();
    return true;
}

void CCommandAddFilterLayerProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (const Entry& e : entries_) {
        CPropertyController* c = e.element->GetController();
        if (!c || !e.row)
            continue;
        // The row goes only if this filter is all it holds; a row shared with other filters stays
        // and just loses this one. Row and position are noted before the removal, since the
        // position can't be looked up afterwards.
        if (e.row->GetProperties().size() == 1 && e.row->GetProperties().front() == e.filter) {
            int position = -1;
            if (LayerPtr first = firstRowLike(*c, *e.row, &position)) {
                takenRows_.push_back({e.element, first, position});
                c->RemoveLayerProperties(first->GetLayerType());
            }
        }
        e.row->RemoveProperty(e.filter);
    }
    const bool rowsGone = !takenRows_.empty();
    doc->NotifyFilterLayersChanged(1, rowsGone ? 4 : 0, rowsGone ? -PropertyRowHeight() : 0);
    MarkProjectModified();
}

void CCommandAddFilterLayerProperty::Redo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Taken before the list is cleared, because the notification at the end still needs it.
    const bool rowsBack = !takenRows_.empty();
    for (const TakenRow& t : takenRows_)
        if (CPropertyController* c = t.element->GetController())
            c->InsertLayer(t.row, t.position);
    // Undo only appends to this list, so it has to be empty before the next Undo or old rows would
    // be inserted twice.
    takenRows_.clear();
    // The rows are back in their controllers by now, and each filter returns to the very row
    // object it left.
    for (const Entry& e : entries_)
        if (e.row && e.element->GetController())
            e.row->AddProperty(e.filter);
    doc->NotifyFilterLayersChanged(1, rowsBack ? 4 : 0, rowsBack ? PropertyRowHeight() : 0);
    MarkProjectModified();
}

// Removing one filter

CCommandRemoveFilterProperty::CCommandRemoveFilterProperty(DocumentPtr document, ElementPtr element,
                                                           LayerPropertyPtr filter)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), filter_(std::move(filter))
{
}

bool CCommandRemoveFilterProperty::Execute()
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    LayerPtr row = filter_ ? filter_->GetLayer() : nullptr;
    // The element's controller must still list a row of this type; otherwise nothing is touched.
    if (!doc || !c || !row || c->FindLayer(row->GetLayerType()) == nullptr)
        return false;
    // Redo runs Execute again, so what an earlier run kept is cleared first.
    takenRow_.reset();
    takenPosition_ = -1;
    // Looked up while the filter is still in the row: with one property the row will be empty and
    // must go, with two or more takenRow_ stays null and the row is left in place.
    if (row->GetProperties().size() == 1)
        takenRow_ = firstRowLike(*c, *row, &takenPosition_);
    if (!row->RemoveProperty(filter_))
        return false;
    if (takenRow_ && takenPosition_ != -1) {
        c->RemoveLayerProperties(takenRow_->GetLayerType());
        doc->NotifyFilterLayersChanged(1, 4, -PropertyRowHeight());
    } else {
        doc->NotifyFilterLayersChanged(1, 0, 0);
    }
    MarkProjectModified();
    return true;
}

void CCommandRemoveFilterProperty::Undo()
{
    DocumentPtr doc = Document();
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!doc || !c)
        return;
    // Worked out before the two members are reset, as the notification below depends on it.
    const bool rowBack = takenRow_ && takenPosition_ != -1;
    if (rowBack)
        c->InsertLayer(takenRow_, takenPosition_);
    takenRow_.reset();
    takenPosition_ = -1;
    filter_->Select(0);
    // Back into its own row when that row came back.
    c->AddLayerProperty(filter_, -1);
    doc->NotifyFilterLayersChanged(1, rowBack ? 4 : 0, rowBack ? PropertyRowHeight() : 0);
    MarkProjectModified();
}

// Removing every filter

CCommandRemoveAllFilterProperties::CCommandRemoveAllFilterProperties(DocumentPtr document, ElementList elements)
    : CDocumentCommand(std::move(document)), elements_(std::move(elements)),
      // Only the rows in the list: an annotation's private mosaic row is
      // not one of them.
      rows_(CollectRows(elements_, PropertyTypeId::IsFilter))
{
}

bool CCommandRemoveAllFilterProperties::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || rows_.empty())
        return false;
    // The height is measured before the rows are detached, since afterwards they no longer count.
    // With a height of 60 the notification carries -60; with no shown element or no filter rows it
    // carries 0.
    ElementPtr shown = ElementWithRowsAmong(*doc, elements_);
    const int d = shown && shown->GetController() ? shown->GetController()->GetFilterRowsHeight() : 0;
    for (const ElementPtr& e : elements_)
        if (CPropertyController* c = e ? e->GetController() : nullptr)
            c->DetachLayers(PropertyTypeId::FilterSelector);
    doc->NotifyFilterLayersChanged(1, d >= 1 ? 4 : 0, d >= 1 ? -d : 0);
    MarkProjectModified();
    return true;
}

void CCommandRemoveAllFilterProperties::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Here the rows go back first and are measured second, the reverse of Execute, so that the
    // height covers the restored rows.
    AppendRows(rows_);
    ElementPtr shown = ElementWithRowsAmong(*doc, elements_);
    const int b = shown && shown->GetController() ? shown->GetController()->GetFilterRowsHeight() : 0;
    doc->NotifyFilterLayersChanged(1, b > 0 ? 4 : 0, b > 0 ? b : 0);
    MarkProjectModified();
}

// Timing of a filter bar

namespace {

// After a bar's times changed: the row is sorted again, the docking
// (which looks at the neighbours) follows, and the timeline hears of it.
void afterTimingEdit(CTDocument& doc, CLayerProperty& property, bool docking)
{
    // A property without a row skips the sorting, but the timeline is still told and the project
    // still marked. Sorting comes before the free ranges are rebuilt, and both before docking,
    // which needs the neighbours in their final order.
    if (LayerPtr row = property.GetLayer()) {
        row->SortProperties();
        row->RebuildFreeRanges();
    }
    if (docking)
        property.UpdateDockFlags();
    NotifyFilterLayerTimingChanged(doc);
    MarkProjectModified();
}

} // namespace

CCommandMoveFilterLayerProperty::CCommandMoveFilterLayerProperty(DocumentPtr document, LayerPropertyPtr property,
                                                                 double beginAtDragStart)
    : CDocumentCommand(std::move(document)), property_(std::move(property)), otherBegin_(beginAtDragStart)
{
}

bool CCommandMoveFilterLayerProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !property_)
        return false;
    // The bar already has its new times, so only the follow-up work is left.
    afterTimingEdit(*doc, *property_, true);
    return true;
}

void CCommandMoveFilterLayerProperty::swap()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Exchanges the bar's begin with the kept one and keeps its length, so the same call serves
    // Undo and Redo. For a bar at 5 to 8 with 2 kept, it moves to 2 to 5 and keeps 5; the next
    // call brings it back to 5 to 8.
    const double b = property_->GetBeginTime();
    const double length = property_->GetEndTime() - b;
    property_->SetTimes(otherBegin_, otherBegin_ + length);
    otherBegin_ = b;
    afterTimingEdit(*doc, *property_, true);
}

CCommandResizeFilterLayerProperty::CCommandResizeFilterLayerProperty(DocumentPtr document, LayerPropertyPtr property,
                                                                     int edge, double edgeTimeAtDragStart)
    : CDocumentCommand(std::move(document)), property_(std::move(property)), edge_(edge),
      otherTime_(edgeTimeAtDragStart)
{
}

bool CCommandResizeFilterLayerProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !property_)
        return false;
    afterTimingEdit(*doc, *property_, false);
    return true;
}

void CCommandResizeFilterLayerProperty::swap()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Only the dragged edge is exchanged, so the bar's length changes. With the begin edge at 3
    // and 1 kept, the begin becomes 1 and 3 is kept for the next call. The old time must be read
    // before the setter overwrites it.
    const double taken = edge_ ? property_->GetBeginTime() : property_->GetEndTime();
    if (edge_)
        property_->SetBeginTime(otherTime_);
    else
        property_->SetEndTime(otherTime_);
    otherTime_ = taken;
    afterTimingEdit(*doc, *property_, true);
}

// Settings of filters

CCommandUpdateFilterLayerPropertySetting::CCommandUpdateFilterLayerPropertySetting(
    DocumentPtr document, std::vector<LayerPropertyPtr> filters, pimage::CAdjustmentLayerSettingsPtr settings,
    const void* sourcePanel)
    : CDocumentCommand(std::move(document)), filters_(std::move(filters)), settings_(std::move(settings)),
      keptSettings_(settings_ ? settings_->Clone() : nullptr), sourcePanel_(sourcePanel)
{
}

namespace {
// What a filter is given: a fresh clone of a kept object, so that nothing a
// filter later does to its settings reaches what the command keeps.
pimage::CAdjustmentLayerSettingsPtr filterCommandsFreshCopy(const pimage::CAdjustmentLayerSettingsPtr& kept)
{
    return kept ? kept->Clone() : nullptr;
}
} // namespace

bool CCommandUpdateFilterLayerPropertySetting::Execute()
{
    // Runs once only: a second run would record the new settings as the old ones. Redo therefore
    // has its own path and doesn't call Execute.
    if (!Document() || filters_.empty() || executed_)
        return false;
    executed_ = true;
    // Kept parallel to filters_, so an entry that isn't a CFilterProperty or had no settings
    // leaves a null at its index.
    oldSettings_.assign(filters_.size(), nullptr);
    for (size_t i = 0; i < filters_.size(); ++i) {
        auto* f = dynamic_cast<CFilterProperty*>(filters_[i].get());
        if (!f)
            continue;
        // Undo goes back to the values before the edit: a panel's live
        // preview has already replaced the current settings by then.
        const pimage::CAdjustmentLayerSettingsPtr& before = f->committedSettings ? f->committedSettings : f->settings;
        // Cloned before the call below replaces the filter's settings.
        if (before)
            oldSettings_[i] = before->Clone();
        f->SetAdjustmentSettings(settings_, 1);
    }
    notify(sourcePanel_);
    MarkProjectModified();
    return true;
}

void CCommandUpdateFilterLayerPropertySetting::Undo()
{
    if (!Document())
        return;
    // Each filter gets its own earlier settings back, matched by index. A filter that had none is
    // given null.
    for (size_t i = 0; i < filters_.size() && i < oldSettings_.size(); ++i)
        if (auto* f = dynamic_cast<CFilterProperty*>(filters_[i].get()))
            f->SetAdjustmentSettings(filterCommandsFreshCopy(oldSettings_[i]), 1);
    // The source panel is passed only by Execute; Undo and Redo pass null, so no panel is named as
    // the origin of the change.
    notify(nullptr);
    MarkProjectModified();
}

void CCommandUpdateFilterLayerPropertySetting::Redo()
{
    if (!Document())
        return;
    // The changed filters share one object again, as after the edit.
    const pimage::CAdjustmentLayerSettingsPtr shared = filterCommandsFreshCopy(keptSettings_);
    for (const LayerPropertyPtr& p : filters_)
        if (auto* f = dynamic_cast<CFilterProperty*>(p.get()))
            f->SetAdjustmentSettings(shared, 1);
    notify(nullptr);
    MarkProjectModified();
}

void CCommandUpdateFilterLayerPropertySetting::notify(const void* source)
{
    DocumentPtr doc = Document();
    // front() needs a non-empty list, which Execute has checked. The type reported is the first
    // filter's row type, or its own property type when it has no row, or 0 when the first entry is
    // null.
    LayerPtr row = filters_.front() ? filters_.front()->GetLayer() : nullptr;
    const int type = row ? row->GetLayerType() : (filters_.front() ? filters_.front()->GetPropertyType() : 0);
    NotifyFilterSettingChanged(*doc, type, source);
}

// Mosaic degree

CCommandUpdateAnnotationMosaicDegree::CCommandUpdateAnnotationMosaicDegree(DocumentPtr document,
                                                                           AnnotationPropertyPtr annotation,
                                                                           int degreeBefore, int degreeAfter)
    : CDocumentCommand(std::move(document)), annotation_(std::move(annotation)), degreeBefore_(degreeBefore),
      degreeAfter_(degreeAfter)
{
}

bool CCommandUpdateAnnotationMosaicDegree::Execute()
{
    if (!Document() || !annotation_)
        return false;
    // The degree is not written here; Execute only accepts the finished drag and marks the
    // project.
    MarkProjectModified();
    return true;
}

void CCommandUpdateAnnotationMosaicDegree::apply(int degree)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // The degree is stored first because UpdateMosaic is not passed one. Unlike the swaps of the
    // bar commands, this writes a fixed value: for a drag from 3 to 7, Undo always writes 3 and
    // Redo 7.
    annotation_->degree = degree;
    annotation_->UpdateMosaic();
    NotifyBlendModeChanged(*doc, nullptr);
    MarkProjectModified();
}
