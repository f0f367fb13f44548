#pragma once

#include "model/controllers/CopyPasteHelpers.h"
#include "model/elements/CTElement.h"
#include "model/properties/CTextStyleData.h"

class CTextProperty;

// A piece of styled text for a stretch of time on a track.  Its words and
// look live in the text property of its controller; the program composes
// it, so the engine gets an empty cell for it.  Takes filters,
// transitions and animations like a picture.
class CTText : public CTElement, public ICopyPasteImageProperties, public ICopyPasteFilters {
    struct Private {};

public:
    // style null: the text property's defaults.
    static std::shared_ptr<CTText> Create(const std::shared_ptr<CTContainer>& parent,
                                          const std::shared_ptr<CTDocument>& document,
                                          const std::shared_ptr<const CTextStyleData>& style);
    CTText(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document);

    void Select(int flag) override;
    std::shared_ptr<CAnimationProperty> AnimationAtPoint(QPoint point) override;
    QString GetTypeDisplayName() const override;
    void SetEnabled(int flag) override;
    void SetLocked(int flag) override;
    bool HasImageProperty() const override { return true; }
    bool CanTakeFilters() const override { return IsEditable(); }
    bool CanAcceptTransition() const override { return IsEditable(); }
    bool CanAcceptFilter(int filterIndex) const override;
    bool CanAcceptAnimation() const override;
    // Not when locked or hidden, nor a preset the placed behaviour holds.
    bool CanAcceptBehavior(int behaviorId) const override;
    bool ShowsDragGhost() const override { return true; }
    bool HasFreeDuration() const override { return true; }
    bool SupportsAnimation() const override { return true; }
    void Layout(const TRect& row) override;
    void ApplyDefaultDuration() override;
    double MoveTo(double newBegin) override;
    void SetBeginTime(double t) override;
    void SetEndTime(double t) override;
    void SetSourceBegin(double) override {}
    void SetSourceEnd(double) override {}
    void FillEngineCell(KerboVE::KerboVECell* cell) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    // Text exists only in current-generation files.
    void ReadJsonV4(const Json::Value&) override {}
    void ReadJsonV3(const Json::Value&) override {}
    ElementPtr CopyRange(const TimeRange& range) override;
    void CutRange(const TimeRange& range, ElementList& pieces) override;
    void CutRangeKeepSelection(const TimeRange& range, ElementList& pieces) override;
    ElementPtr Clone() const override;
    void SplitAt(ElementList& pieces, double t) override;
    bool DragTrimHandle(QPoint point) override;
    QString GetTooltipText() const override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawThumbnail(QPainter& dc, QPoint origin) override;
    void DrawLabel(QPainter& dc, QPoint origin) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonDown(int keys, QPoint point) override;
    bool OnRButtonUp(int keys, QPoint point) override;
    bool OnLButtonDblClk(int keys, QPoint point) override;
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override;
    void SetEditMode(int flag) override { editMode_ = flag ? 1 : 0; }
    bool IsInEditMode() const override { return editMode_ != 0; }
    // The element's own text frame; the canvas bounds follow the text in
    // effect at the playhead.
    QSize GetContentSize() const override;
    QSize GetCanvasBounds() const override;

    void CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t) override;
    void PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t) override;
    void CopyFilters(std::vector<CopiedFilter>& clipboard) override;
    void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time) override;

    CTextProperty* GetTextProperty() const;
    const TRect& GetThumbnailRect() const { return thumbnailRect_; }
    const TRect& GetLabelRect() const { return labelRect_; }

private:
    TRect thumbnailRect_;
    TRect labelRect_;
    int editMode_ = 1;
};

// Three labels padded with tabs to one column, with the begin, the length
// and the kind's name; the texts come from the language file section.
QString ElementTimesTooltip(const CTElement& element, const QString& section, const char* startKey,
                            const char* durationKey, const char* typeKey);
