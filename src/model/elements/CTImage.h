/*
 * Declares a still picture from the media bin as a timeline element whose length is not bound to
 * its file. It overrides layout, trimming, cutting, mouse handling, drawing and project reading on
 * top of its image base. Free duration and source setters that do nothing work together: trimming
 * skips the source arithmetic of CTMedia, and the source range stays put when a caller sets it.
 * The size queries rest on virtual calls, so they follow whatever the preview and media sizes
 * report.
 */
#pragma once

#include "model/elements/CImageElementBase.h"
#include "model/elements/CTMedia.h"

// A still picture of the media bin on a track.
class CTImage : public CImageElementBase<CTMedia> {
    // Outside code cannot name this tag, which steers construction to Create although the
    // constructor is public.
    struct Private {};

public:
    static std::shared_ptr<CTImage> Create(const std::shared_ptr<CTContainer>& parent,
                                           const std::shared_ptr<CTDocument>& document, MediaInfoPtr media);
    CTImage(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    QString GetTypeDisplayName() const override;
    // Sends CTMedia::TrimTo straight to CTElement::TrimTo, so the file's duration never limits the
    // trim there.
    bool HasFreeDuration() const override { return true; }
    void Layout(const TRect& row) override;
    // Also moves the label and the behaviour bar to the thumbnail's box, so
    // a thumbnail that arrives after the layout takes its place without a
    // new one.
    void LayoutThumbnail() override;
    void ApplyDefaultDuration() override;
    double MoveTo(double newBegin) override;
    void SetBeginTime(double t) override;
    void SetEndTime(double t) override;
    // Both source setters drop their argument, so code that sets a source range on elements of
    // mixed kinds leaves a picture's range unchanged.
    void SetSourceBegin(double) override {}
    void SetSourceEnd(double) override {}
    void FillEngineCell(KerboVE::KerboVECell* cell) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    ElementPtr CopyRange(const TimeRange& range) override;
    void CutRange(const TimeRange& range, ElementList& pieces) override;
    void CutRangeKeepSelection(const TimeRange& range, ElementList& pieces) override;
    ElementPtr Clone() const override;
    void SplitAt(ElementList& pieces, double t) override;
    bool DragTrimHandle(QPoint point) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonDown(int keys, QPoint point) override;
    bool OnRButtonUp(int keys, QPoint point) override;
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawThumbnail(QPainter& dc, QPoint origin) override;
    QSize GetContentSize() const override { return GetPreviewSize(1.0); }
    QSize GetCanvasBounds() const override;
    QSize GetMediaSize() const override;
    QSize GetDisplaySize() const override { return GetMediaSize(); }

private:
    void readCommon(const Json::Value& object, int version);
};
