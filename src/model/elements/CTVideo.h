#pragma once

#include "model/elements/CTAudioStream.h"
#include "model/elements/CImageElementBase.h"
#include "pimage/CDIB.h"

#include <QImage>

// A stretch of a video file on a track: picture and, when the file has
// one, sound; mapped onto its source through clip speed and freeze frames.
class CTVideo : public CImageElementBase<CTAudioStream> {
    struct Private {};

public:
    static std::shared_ptr<CTVideo> Create(const std::shared_ptr<CTContainer>& parent,
                                           const std::shared_ptr<CTDocument>& document, MediaInfoPtr media);
    CTVideo(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    void Select(int flag) override;
    QString GetTypeDisplayName() const override;
    bool HasAudio() const override;
    bool CanFreezeFrame() const override { return true; }
    void Layout(const TRect& row) override;
    void ApplyDefaultDuration() override;
    void BackupTimes() override;
    // Refreshes the thumbnail, and asks for the frame when it is not cached.
    void SetSourceBegin(double t) override;
    bool IsInAppDocument() const override;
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
    void SplitAtAndMove(ElementList& pieces, double t, double newBegin) override;
    bool DragTrimHandle(QPoint point) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonDown(int keys, QPoint point) override;
    bool OnRButtonUp(int keys, QPoint point) override;
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawThumbnail(QPainter& dc, QPoint origin) override;
    QSize GetContentSize() const override;
    QSize GetCanvasBounds() const override;
    QSize GetMediaSize() const override;
    QSize GetDisplaySize() const override;
    int GetRotation() const override { return media_ ? media_->Facts()->rotation : 0; }
    AudioInfoPtr GetAudioMediaInfo() const override;

    // The frame-cache key of the frame at the source begin; -1 for a media
    // item without an id.
    std::int64_t GetFrameKey() const;

    // Takes the cached frame at the source begin as the thumbnail; false
    // when it is not cached.  The thumbnail is only a view of the frame
    // cache, so const elements refresh it too.
    bool UpdateThumbnail() const;
    // Asks for the frame at the source begin once the media item is decoded.
    void RequestThumbnail() const;
    // The picture shown: the frame taken last, else the media item's own.
    pimage::CDIBRef GetThumbnailPicture() const;
    bool HasOwnThumbnail() const { return !ownThumbnail_.IsEmpty(); }

private:
    void refreshThumbnail() const;
    const QImage& thumbnailImage() const;
    void readCommon(const Json::Value& object, int version);
    bool rotatedSideways() const;

    // A cached frame the element took; empty while it shows the media item's
    // own thumbnail, which is looked up afresh so that a later decode shows.
    mutable pimage::CDIBRef ownThumbnail_;
    // The picture thumbnailImage_ was made from, and that picture upright
    // and opaque, ready to draw.
    mutable pimage::CDIBRef drawnPicture_;
    mutable QImage thumbnailImage_;
};
