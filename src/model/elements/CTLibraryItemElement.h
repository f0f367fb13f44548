#pragma once

#include "model/elements/CTElement.h"

#include <QImage>

// What the overlay and annotation elements share: an element made from a
// library item, drawn as a thumbnail and a label, trimmed freely, and cut
// and split without transitions.
class CTLibraryItemElement : public CTElement {
public:
    using CTElement::CTElement;

    bool ShowsDragGhost() const override { return true; }
    bool HasFreeDuration() const override { return true; }
    void Layout(const TRect& row) override;
    double MoveTo(double newBegin) override;
    void SetBeginTime(double t) override;
    void SetEndTime(double t) override;
    ElementPtr CopyRange(const TimeRange& range) override;
    void CutRange(const TimeRange& range, ElementList& pieces) override;
    void CutRangeKeepSelection(const TimeRange& range, ElementList& pieces) override;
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

    const TRect& GetThumbnailRect() const { return thumbnailRect_; }
    const TRect& GetLabelRect() const { return labelRect_; }
    const QString& GetDisplayName() const { return displayName_; }

protected:
    // The picture to lay out and draw, or none (the kind decides).
    virtual bool ShowsThumbnail() { return !thumbnail_.isNull(); }

    QImage thumbnail_;
    QString displayName_;
    TRect thumbnailRect_;
    TRect labelRect_;
};
