#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CPropertyLayer.h"

#include <vector>

// One property row closed from its panel: the row leaves the element and
// comes back at the place of the first row of its type on undo.
class CCommandRemovePropertyLayer : public CDocumentCommand {
public:
    CCommandRemovePropertyLayer(DocumentPtr document, ElementPtr element, LayerPtr row);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_PROPERTY_LAYER"); }

private:
    const ElementPtr element_;
    const LayerPtr row_;
    int position_ = -1;
};

// Every row of the elements.  An element with a clip speed gets back its
// normal-speed length, and what follows it on its track moves by the
// difference; undo moves them back and gives the speed back.
class CCommandRemoveAllLayerProperties : public CDocumentCommand {
public:
    // clipSpeedAmong: 1 when one of the removed rows is a clip speed.
    CCommandRemoveAllLayerProperties(DocumentPtr document, ElementList elements, int clipSpeedAmong);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_ALL_LAYERS"); }

private:
    int shownRowsHeight(const CTDocument& doc) const;
    const ElementList elements_;
    const int clipSpeedAmong_;
    const CommandSupport::ElementRows rows_;
};
