/*
 * Pastes copied image properties or filters onto several elements and restores what they had
 * before. Each command first narrows the elements to those that support its kind of paste. The
 * image command saves the old values when it is constructed and undoes by pasting them back; the
 * filter command pastes once and records the filter rows before and after, so that either set can
 * be put back.
 */
#include "commands/PastePropertyCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CopyPasteHelpers.h"
#include "model/elements/CTElement.h"

using namespace CommandSupport;

namespace {

ImagePropertyPtr newImageProperty(CPropertyController* c)
{
    return std::static_pointer_cast<CImageProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::Image));
}

// Keeps only elements that have a controller and implement Target. Later code relies on both: it
// uses the controller unchecked, and its dynamic_cast to a reference would throw for any other
// element.
template <class Target>
ElementList targetsOf(const ElementList& elements)
{
    ElementList out;
    for (const ElementPtr& e : elements)
        if (e && e->GetController() && dynamic_cast<Target*>(e.get()))
            out.push_back(e);
    return out;
}

} // namespace

// Image properties

CCommandPasteProperties::CCommandPasteProperties(DocumentPtr document, ElementList elements,
                                                 const ImagePropertyPtr& clipboard, int blendMode, double time)
    : CDocumentCommand(std::move(document)), elements_(targetsOf<ICopyPasteImageProperties>(elements)),
      blendMode_(blendMode), time_(time)
{
    // saved_ and savedBlendModes_ grow in step with elements_, so index i means the same element
    // in all three; Undo depends on this.
    for (const ElementPtr& e : elements_) {
        CPropertyController* c = e->GetController();
        ImagePropertyPtr saved = newImageProperty(c);
        // If the element has no image property at this time, the saved one stays as newly created,
        // and that is what Undo pastes.
        if (ImagePropertyPtr current = c->GetImagePropertyAt(time_))
            saved->CopyTransformFrom(current.get());
        saved_.push_back(std::move(saved));
        savedBlendModes_.push_back(c->blendMode);
    }
    // A copy: the clipboard may change later without changing the command.
    if (clipboard) {
        // Without a clipboard value pasted_ stays null, and Execute then returns false before
        // touching an element.
        pasted_ = newImageProperty(nullptr);
        pasted_->CopyTransformFrom(clipboard.get());
    }
}

bool CCommandPasteProperties::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !pasted_ || elements_.empty())
        return false;
    for (const ElementPtr& e : elements_)
        dynamic_cast<ICopyPasteImageProperties&>(*e).PasteImageProperties(pasted_, blendMode_, time_);
    NotifyImagePropertyChanged(*doc, nullptr, nullptr);
    MarkProjectModified();
    return true;
}

void CCommandPasteProperties::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // Undo is itself a paste at the same time, with each element's own saved transform and blend
    // mode.
    for (size_t i = 0; i < elements_.size(); ++i)
        dynamic_cast<ICopyPasteImageProperties&>(*elements_[i])
            .PasteImageProperties(saved_[i], savedBlendModes_[i], time_);
    NotifyImagePropertyChanged(*doc, nullptr, nullptr);
    MarkProjectModified();
}

// Filters

CCommandPasteFilterProperties::CCommandPasteFilterProperties(DocumentPtr document, ElementList elements,
                                                             std::vector<LayerPtr> filters, double time)
    : CDocumentCommand(std::move(document)), elements_(targetsOf<ICopyPasteFilters>(elements)),
      filters_(std::move(filters)), time_(time)
{
}

// One entry per element, even when it has no filters, so the entries line up with elements_. They
// hold the row pointers themselves, not copies.
CCommandPasteFilterProperties::Rows CCommandPasteFilterProperties::takeRows() const
{
    Rows rows;
    for (const ElementPtr& e : elements_) {
        std::vector<LayerPtr> own;
        for (const LayerPtr& row : e->GetController()->GetLayers())
            if (PropertyTypeId::IsFilter(row->GetLayerType()))
                own.push_back(row);
        rows.push_back(std::move(own));
    }
    return rows;
}

int CCommandPasteFilterProperties::hideShownRows(const CTDocument& doc) const
{
    ElementPtr shown = ElementWithRowsAmong(doc, elements_);
    CPropertyController* c = shown ? shown->GetController() : nullptr;
    if (!c)
        return 0;
    // The height has to be read before rowsShown is cleared, as it tells the notification how much
    // space disappears.
    const int h = c->GetFilterRowsHeight();
    c->rowsShown = 0;
    return h;
}

void CCommandPasteFilterProperties::notify(CTDocument& doc, int hidden)
{
    // A hidden height of 34 is sent as 1 and -34; with nothing hidden both values are 0.
    doc.NotifyFilterLayersChanged(1, hidden > 0 ? 1 : 0, hidden >= 1 ? -hidden : 0);
    MarkProjectModified();
}

bool CCommandPasteFilterProperties::Execute()
{
    DocumentPtr doc = Document();
    // The paste runs once only. A second run would paste again and overwrite the recorded before_
    // and after_ rows.
    if (!doc || executed_ || elements_.empty() || filters_.empty())
        return false;
    executed_ = true;
    // Taken before the paste and again after it; the difference between the two sets is the whole
    // effect on the filter rows.
    before_ = takeRows();
    const int hidden = hideShownRows(*doc);
    for (const ElementPtr& e : elements_)
        dynamic_cast<ICopyPasteFilters&>(*e).PasteFilters(filters_, time_);
    after_ = takeRows();
    notify(*doc, hidden);
    return true;
}

void CCommandPasteFilterProperties::restore(const Rows& rows)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    const int hidden = hideShownRows(*doc);
    for (size_t i = 0; i < elements_.size() && i < rows.size(); ++i) {
        CPropertyController* c = elements_[i]->GetController();
        // The present filter rows go first, so that the recorded set replaces them instead of
        // adding to them; appending in recorded order keeps the filters' order among themselves.
        c->DetachLayers(PropertyTypeId::FilterSelector);
        for (const LayerPtr& row : rows[i])
            c->AppendLayer(row);
    }
    notify(*doc, hidden);
}
