#pragma once

#include "model/elements/CTAudioStream.h"

// A stretch of a sound file, or of a video's separated sound, on a track.
class CTAudio : public CTAudioStream {
    struct Private {};

public:
    // media: a sound file's item, or the audio information of a video's
    // sound stream.
    static std::shared_ptr<CTAudio> Create(const std::shared_ptr<CTContainer>& parent,
                                           const std::shared_ptr<CTDocument>& document, MediaInfoPtr media);
    CTAudio(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    void Select(int flag) override;
    QString GetTypeDisplayName() const override;
    void Layout(const TRect& row) override;
    void ApplyDefaultDuration() override;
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

    int separatedFlag = 0;
    // The video the sound was separated from; not owned, not saved.
    std::weak_ptr<CTElement> separatedFrom;

private:
    void readCommon(const Json::Value& object, int version);
};
