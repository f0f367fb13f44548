/*
 * Declares a timeline element that builds on the audio stream element and adds a picture side,
 * with copying and pasting of image properties and filters through two further interfaces. Objects
 * come from Create. Filters and transitions are accepted as IsEditable decides, while an image
 * property, animation support and freeze frames are always reported. Project data is read through
 * one entry point per format: the current one, V4 and V3.
 */
#pragma once

#include "model/CTAudioStream.h"
#include "model/CTImage.h"

// A stretch of a video file on a track: picture and, when the file has
// one, sound; mapped onto its source through clip speed and freeze frames.
class CTVideo : public CTAudioStream, public ICopyPasteImageProperties, public ICopyPasteFilters {
    // The constructor is public so that std::make_shared can call it, yet it asks for this private
    // type, which code outside the class cannot name. That steers creation to Create, so that
    // elements are held by shared_ptr.
    struct Private {};

public:
    static std::shared_ptr<CTVideo> Create(const std::shared_ptr<CTContainer>& parent,
                                           const std::shared_ptr<CTDocument>& document, MediaInfoPtr media);
    CTVideo(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    void Select(int flag) override;
    std::shared_ptr<CAnimationProperty> AnimationAtPoint(QPoint point) override;
    QString GetTypeDisplayName() const override;
    bool HasImageProperty() const override { return true; }
    bool CanTakeFilters() const override { return IsEditable(); }
    bool CanAcceptTransition() const override { return IsEditable(); }
    bool CanAcceptFilter(int filterIndex) const override;
    bool CanAcceptAnimation() const override;
    // A constant answer about the kind of element; CanAcceptAnimation is the separate question
    // with its own implementation.
    bool SupportsAnimation() const override { return true; }
    bool HasAudio() const override;
    bool CanFreezeFrame() const override { return true; }
    void Layout(const TRect& row) override;
    void ApplyDefaultDuration() override;
    void BackupTimes() override;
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
    void Draw(QPainter& dc, QPoint origin) override;
    QSize GetContentSize() const override;
    QSize GetCanvasBounds() const override;
    QSize GetMediaSize() const override;
    QSize GetDisplaySize() const override;
    QSize GetPreviewSize(double scale) const override;
    // Reads 0 when there is no media item, so callers need no null check of their own.
    int GetRotation() const override { return media_ ? media_->rotation : 0; }
    AudioInfoPtr GetAudioMediaInfo() const override;

    void CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t) override;
    void PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t) override;
    // The two directions use different types: copying works on CopiedFilter entries, pasting takes
    // property layers, so the caller has to convert between them.
    void CopyFilters(std::vector<CopiedFilter>& clipboard) override;
    void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers) override;

    // The frame-cache key of the frame at the source begin; -1 for a media
    // item without an id.
    std::int64_t GetFrameKey() const;

private:
    void readCommon(const Json::Value& object, int version);
    bool rotatedSideways() const;
};
