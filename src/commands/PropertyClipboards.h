#pragma once

#include "model/CTDocument.h"
#include "model/properties/CImageProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <memory>
#include <vector>

// The document's clipboard of one image transform (opacity, rotations,
// offsets, scales, crop) with the blend mode of the element it came from.
// Copying changes no element; the clipboard keeps what it holds when
// pasted, so one copy pastes many times.
class CCopyPasteImagePropertyController {
public:
    virtual ~CCopyPasteImagePropertyController() = default;

    // Exactly one selected element that takes image properties: its values
    // at the playhead.  False (nothing changes) otherwise.
    bool CopyFromSelection(const CTDocument& doc);
    bool CanPaste(const CTDocument& doc) const { return !PasteTargets(doc).empty(); }
    // The selected elements that take pasted image properties and have an
    // image property; empty while the clipboard is.  Elements without the
    // copy and paste interface (annotations among them) are never targets.
    ElementList PasteTargets(const CTDocument& doc) const;
    // One step giving every target the clipboard's property and blend mode
    // at the playhead; false (no step) without a target.
    bool PasteToSelection(CTDocument& doc) const;

    const ImagePropertyPtr& GetProperty() const { return property_; }
    int GetBlendMode() const { return blendMode_; }

private:
    ImagePropertyPtr property_;
    int blendMode_ = 0;
};

// The document's clipboard of filters: at most one row per filter type,
// each row without an owner and with the source element's range.
class CCopyPasteFilterPropertyController {
public:
    virtual ~CCopyPasteFilterPropertyController() = default;

    void Clear() { rows_.clear(); }
    // Files the copy under the row of its type, made when there is none.
    void AddCopy(const LayerPropertyPtr& copy, const CTElement& source);
    std::shared_ptr<CPropertyLayer> FindRow(const CLayerProperty& property) const;

    // One selected element with a filter; or, with none selected, a
    // selected filter of the element whose rows are shown.
    bool CanCopy(const CTDocument& doc) const;
    bool CanPaste(const CTDocument& doc) const { return !rows_.empty() && !PasteTargets(doc).empty(); }
    // The selected elements that take filters, in selection order.
    ElementList PasteTargets(const CTDocument& doc) const;
    // A fresh copy of every row, for one paste.
    std::vector<std::shared_ptr<CPropertyLayer>> CopyRows() const;
    // One step merging a fresh copy of the rows into every target at the
    // playhead; false (no step) with nothing to paste or no target.
    bool PasteToSelection(CTDocument& doc) const;

    const std::vector<std::shared_ptr<CPropertyLayer>>& GetRows() const { return rows_; }

private:
    std::vector<std::shared_ptr<CPropertyLayer>> rows_;
};

namespace PropertyClipboards {
// Copy Filters: empties the clipboard, then copies from the one selected
// element, or with none selected from the element whose rows are shown;
// with several selected the clipboard stays empty.  False when nothing was
// copied.
bool CopyFilters(const CTDocument& doc, CCopyPasteFilterPropertyController& clipboard);
} // namespace PropertyClipboards
