#pragma once

#include "model/elements/CCaptionInfo.h"
#include "model/elements/CTElement.h"

// A short subtitle for a stretch of time on a track.  Its content is the
// text with per-character bold, italic and underline; font, size, colours
// and place come from the caption options every caption shares.  The
// program draws captions over the composed frame: no engine cell.
class CTCaption : public CTElement {
    struct Private {};

public:
    static std::shared_ptr<CTCaption> Create(const std::shared_ptr<CTContainer>& parent,
                                             const std::shared_ptr<CTDocument>& document);
    CTCaption(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document);

    QString GetTypeDisplayName() const override;
    void SetEnabled(int flag) override;
    bool HasFreeDuration() const override { return true; }
    void ApplyDefaultDuration() override;
    void FillEngineCell(KerboVE::KerboVECell*) override {}
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    ElementPtr CopyRange(const TimeRange& range) override;
    void CutRange(const TimeRange& range, ElementList& pieces) override;
    void CutRangeKeepSelection(const TimeRange& range, ElementList& pieces) override;
    ElementPtr Clone() const override;
    bool DragTrimHandle(QPoint point) override;
    QString GetTooltipText() const override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawBody(QPainter& dc, QPoint origin) override;
    void DrawLabel(QPainter& dc, QPoint origin) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonDown(int keys, QPoint point) override;
    bool OnRButtonUp(int keys, QPoint point) override;
    // Only an enabled caption changes its edit mode.
    void SetEditMode(int flag) override;
    bool IsInEditMode() const override { return editMode_ != 0; }
    void SetCaptionVisibility(int visible, double firstVisibleTime) override;

    const CaptionInfoPtr& GetContent() const { return content_; }
    // Replaces the content by a deep copy (undo and redo of content edits).
    void SetCaptionContent(const CCaptionInfo& content);
    // The label: the characters, or the blank placeholder for a caption
    // with no characters and fewer than two paragraphs (empty text then).
    bool ShowsBlankPlaceholder() const;
    int IsCaptionVisible() const { return captionVisible_; }
    double GetFirstVisibleTime() const { return firstVisibleTime_; }

    // The caption list of the library pane.
    int listed = 1;
    double listTime = 0;
    TRect timeCellRect, textCellRect;
    int listScrollOffset = 0;
    void DrawListRow(QPainter& dc);

private:
    void readContent(const Json::Value& object, int version);

    CaptionInfoPtr content_ = std::make_shared<CCaptionInfo>();
    int editMode_ = 1;
    int captionVisible_ = 1;
    double firstVisibleTime_ = 0;
};

// The caption list's order: first shown time, times under 1e-6 s apart
// counting as equal (so neither is earlier).
bool CaptionShownEarlier(const std::shared_ptr<CTCaption>& a, const std::shared_ptr<CTCaption>& b);

// "hh:mm:ss;ff" of a caption list row.
QString CaptionListTimeCode(double seconds, double fps);
