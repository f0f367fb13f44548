#pragma once

#include "model/CMediaInfo.h"
#include "model/elements/CTElement.h"
#include "pimage/CDIB.h"

#include <functional>

// Base of the elements that show a file of the media bin (image, video,
// audio): named after the file, trimmed within its source.
class CTMedia : public CTElement {
public:
    CTMedia(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    virtual QSize GetMediaSize() const { return QSize(0, 0); }
    virtual QSize GetDisplaySize() const { return QSize(0, 0); }
    virtual int GetRotation() const { return 0; }
    virtual QSize GetPreviewSize(double /*scale*/) const { return QSize(0, 0); }
    // The part of the source the window shows; false when none.
    virtual bool GetVisibleTimeRange(double* from, double* to) const;
    virtual void LayoutThumbnail();
    virtual void DrawMissingMedia(QPainter& dc, QPoint origin);

    bool IsMediaElement() const override { return true; }
    bool ShowsDragGhost() const override { return true; }
    void TrimTo(int edge, double t) override;
    void FillEngineCell(KerboVE::KerboVECell* cell) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    std::int32_t GetMediaId() const override;
    QString GetTooltipText() const override;
    void DrawLabel(QPainter& dc, QPoint origin) override;
    void Draw(QPainter& dc, QPoint origin) override;

    const MediaInfoPtr& GetMediaInfo() const { return media_; }
    const QString& GetFileName() const { return fileName_; }
    const TRect& GetThumbnailRect() const { return thumbnailRect_; }
    const TRect& GetLabelRect() const { return labelRect_; }
    int IsMediaMissing() const { return mediaMissing_; }
    void SetMediaMissing(int flag) { mediaMissing_ = flag ? 1 : 0; }

protected:
    // The item is the library's (its group mark is set), not one of the
    // document's bin.
    bool IsLibraryMedia() const { return media_ && media_->groupMark != -1; }
    // The media item's own thumbnail, looked up afresh through the
    // process's frame source so that one decoded after the layout shows;
    // empty while it has none.
    pimage::CDIBRef MediaItemThumbnail() const;

    MediaInfoPtr media_;
    QString fileName_;
    TRect thumbnailRect_;
    TRect labelRect_;
    int mediaMissing_ = 0;
};
