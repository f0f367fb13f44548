#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CImageProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <vector>

// The image-property clipboard pasted into elements: each takes the
// clipboard's opacity, transform and blend mode at the time.  Elements
// that take no pasted image properties are left out.
class CCommandPasteProperties : public CDocumentCommand {
public:
    CCommandPasteProperties(DocumentPtr document, ElementList elements, const ImagePropertyPtr& clipboard,
                            int blendMode, double time);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: PASTE PROPERTIES."); }

private:
    ElementList elements_;
    std::vector<ImagePropertyPtr> saved_;
    std::vector<int> savedBlendModes_;
    ImagePropertyPtr pasted_;
    const int blendMode_;
    const double time_;
};

// The filter clipboard's rows pasted into elements.  Undo and redo give
// each element the very filter rows it held before or right after the
// paste, so commands made earlier or later that hold those filters still
// find them in place.  Elements that take no pasted filters are left out.
class CCommandPasteFilterProperties : public CDocumentCommand {
public:
    CCommandPasteFilterProperties(DocumentPtr document, ElementList elements, std::vector<LayerPtr> filters,
                                  double time);
    bool Execute() override;
    void Undo() override { restore(before_); }
    void Redo() override { restore(after_); }
    QString GetName() const override { return QStringLiteral("COMMAND: PASTE_FILTERS"); }
    // Where the filters were pasted.
    double Time() const { return time_; }

private:
    using Rows = std::vector<std::vector<LayerPtr>>;
    Rows takeRows() const;
    // Closes the rows of the target whose rows are open; their height.
    int hideShownRows(const CTDocument& doc) const;
    void notify(CTDocument& doc, int hidden);
    void restore(const Rows& rows);

    ElementList elements_;
    const std::vector<LayerPtr> filters_;
    const double time_;
    Rows before_, after_;
    bool executed_ = false;
};
