#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <vector>

// Filters added to elements (one per element, each already made for its
// element's controller).  A filter that got a new row takes the row with it
// on undo, and redo puts that same row back where it was.
class CCommandAddFilterLayerProperty : public CDocumentCommand {
public:
    CCommandAddFilterLayerProperty(DocumentPtr document, std::vector<LayerPropertyPtr> filters);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_FILTER_PROPERTY"); }

private:
    struct Entry {
        ElementPtr element; // keeps the controller the filter belongs to
        LayerPropertyPtr filter;
        LayerPtr row;       // the row the filter went into
    };
    struct TakenRow {
        ElementPtr element;
        LayerPtr row;
        int position;
    };
    std::vector<Entry> entries_;
    std::vector<TakenRow> takenRows_;
};

// One filter taken off its row; when it was the row's only filter the row
// goes too and comes back at its place on undo.
class CCommandRemoveFilterProperty : public CDocumentCommand {
public:
    CCommandRemoveFilterProperty(DocumentPtr document, ElementPtr element, LayerPropertyPtr filter);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_FILTER_PROPERTY"); }

private:
    const ElementPtr element_;
    const LayerPropertyPtr filter_;
    LayerPtr takenRow_;
    int takenPosition_ = -1;
};

// Every filter row of the elements (a clip-speed row stays).  The rows are
// collected once, when the command is made.
class CCommandRemoveAllFilterProperties : public CDocumentCommand {
public:
    CCommandRemoveAllFilterProperties(DocumentPtr document, ElementList elements);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_ALL_FILTERS"); }

private:
    const ElementList elements_;
    const CommandSupport::ElementRows rows_;
};

// The end of a drag that moved a filter bar: the bar is where the drag
// left it; undo and redo swap its begin with the one kept here.
class CCommandMoveFilterLayerProperty : public CDocumentCommand {
public:
    CCommandMoveFilterLayerProperty(DocumentPtr document, LayerPropertyPtr property, double beginAtDragStart);
    bool Execute() override;
    void Undo() override { swap(); }
    void Redo() override { swap(); }
    QString GetName() const override { return QStringLiteral("COMMAND: MOVE_FILTER_PROPERTY"); }

private:
    void swap();
    const LayerPropertyPtr property_;
    double otherBegin_;
};

// The end of a drag of one edge of a filter bar (edge non-zero: the begin).
class CCommandResizeFilterLayerProperty : public CDocumentCommand {
public:
    CCommandResizeFilterLayerProperty(DocumentPtr document, LayerPropertyPtr property, int edge,
                                      double edgeTimeAtDragStart);
    bool Execute() override;
    void Undo() override { swap(); }
    void Redo() override { swap(); }
    QString GetName() const override { return QStringLiteral("COMMAND: RESIZE_FILTER_PROPERTY"); }

private:
    void swap();
    const LayerPropertyPtr property_;
    const int edge_;
    double otherTime_;
};

// New adjustment settings for the selected filters, made by a panel.
// Every filter gets the one new settings object.  The command keeps clones
// of the new settings and of each filter's earlier ones, and undo and redo
// hand out fresh clones of those, so no write into a filter's settings
// ever reaches what a later undo or redo gives back.  The source panel is
// only compared, never called.
class CCommandUpdateFilterLayerPropertySetting : public CDocumentCommand {
public:
    CCommandUpdateFilterLayerPropertySetting(DocumentPtr document, std::vector<LayerPropertyPtr> filters,
                                             pimage::CAdjustmentLayerSettingsPtr settings, const void* sourcePanel);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_FILTER_LAYER_PROPERTY"); }

private:
    void notify(const void* source);
    const std::vector<LayerPropertyPtr> filters_;
    const pimage::CAdjustmentLayerSettingsPtr settings_;
    const pimage::CAdjustmentLayerSettingsPtr keptSettings_;
    std::vector<pimage::CAdjustmentLayerSettingsPtr> oldSettings_;
    const void* const sourcePanel_;
    bool executed_ = false;
};

// The end of a drag of the annotation's mosaic degree slider.
class CCommandUpdateAnnotationMosaicDegree : public CDocumentCommand {
public:
    CCommandUpdateAnnotationMosaicDegree(DocumentPtr document, AnnotationPropertyPtr annotation, int degreeBefore,
                                         int degreeAfter);
    bool Execute() override;
    void Undo() override { apply(degreeBefore_); }
    void Redo() override { apply(degreeAfter_); }
    QString GetName() const override { return QStringLiteral("COMMAND_UPDATE_ANNOTATION_MOSAIC_DEGREE"); }

private:
    void apply(int degree);
    const AnnotationPropertyPtr annotation_;
    const int degreeBefore_, degreeAfter_;
};
