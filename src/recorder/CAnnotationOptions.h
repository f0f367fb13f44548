#pragma once

#include "outside/FontRecord.h"
#include "recorder/RecorderOptionGroups.h"

#include <QStringList>

namespace recorder {

// One overlay text's font as stored: the values behind its font record.
struct StoredFont {
    QString name;       // kept whole, even where the record must cut it
    int italic = 0;
    int style = 1;
    int size = 0;
    int strikeout = 0;
    int underline = 0;
};

// The time stamp, caption and watermark drawn into recordings.
class CAnnotationOptions : public COptionsGroup<CAnnotationOptions> {
public:
    CAnnotationOptions(QString subkey, std::shared_ptr<const RecorderServices> services);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }

    FontRecord GetTimeStampFont() const { return timeStampRecord_; }
    void SetTimeStampFont(const FontRecord& font) { setFont(font, &timeStampFont_, &timeStampRecord_); }
    FontRecord GetCaptionFont() const { return captionRecord_; }
    void SetCaptionFont(const FontRecord& font) { setFont(font, &captionFont_, &captionRecord_); }

    void GetCaptionList(QStringList* out) const { *out = captionList_; }
    // An empty list is refused: the drawn caption is always its first entry.
    void SetCaptionList(const QStringList& list);
    QString GetCurrentCaption() const { return captionList_.value(0); }
    // The list with `text` first and no other copy of it.
    static QStringList WithCaptionFirst(QStringList list, const QString& text);

    QString GetWatermarkPath() const { return watermarkPath_; }
    void SetWatermarkPath(const QString& path) { watermarkPath_ = path; }
    QString GetDefaultWatermarkPath() const;

    // The stored font values behind each record, for tests and the pages.
    const StoredFont& timeStampFont() const { return timeStampFont_; }
    const StoredFont& captionFont() const { return captionFont_; }

    static FontRecord RecordOf(const StoredFont& font);

    RECORDER_INT_VALUE(TimeStampAdd, timeStampAdd_) = 0;
    RECORDER_INT_VALUE(TimeStampPosition, timeStampPosition_) = 5;
    RECORDER_INT_VALUE(TimeStampFontColor, timeStampColor_) = 0xFFFFFF;
    RECORDER_INT_VALUE(TimeStampBkColor, timeStampBkColor_) = 0;
    RECORDER_INT_VALUE(TimeStampBkTransparent, timeStampTransparent_) = 0;
    RECORDER_INT_VALUE(CaptionAdd, captionAdd_) = 0;
    RECORDER_INT_VALUE(CaptionPosition, captionPosition_) = 5;
    RECORDER_INT_VALUE(CaptionFontColor, captionColor_) = 0xFFFFFF;
    RECORDER_INT_VALUE(CaptionBkColor, captionBkColor_) = 0;
    RECORDER_INT_VALUE(CaptionBkTransparent, captionTransparent_) = 0;
    RECORDER_INT_VALUE(CaptionPrompt, captionPrompt_) = 0;
    RECORDER_INT_VALUE(WatermarkAdd, watermarkAdd_) = 0;
    RECORDER_INT_VALUE(WatermarkPosition, watermarkPosition_) = 5;
    RECORDER_INT_VALUE(WatermarkOpacity, watermarkOpacity_) = 100;

private:
    static void setFont(const FontRecord& font, StoredFont* stored, FontRecord* record);

    std::shared_ptr<const RecorderServices> services_;
    StoredFont timeStampFont_;
    FontRecord timeStampRecord_;
    QStringList captionList_;
    StoredFont captionFont_;
    FontRecord captionRecord_;
    QString watermarkPath_;
};

} // namespace recorder
