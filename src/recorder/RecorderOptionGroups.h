#pragma once

#include "core/COptions.h"
#include "recorder/RecorderServices.h"

#include <QString>
#include <memory>

namespace recorder {

// Every recorder value name begins with this.
QString RecorderValueName(const char* suffix);

// Reads and writes one group's values under the recorder's key, in the
// order the caller goes; a missing or empty text gives its fallback.
struct RecorderValueIo {
    DualRegistryKey key;
    long failed = 0;

    // saving: value() writes the members, else it reads them.
    explicit RecorderValueIo(const COptionsTemplate& group, bool saving = false) : saving(saving)
    {
        key.Open(group.GetRootKey(), group.GetSubKey());
    }
    const bool saving;
    int dword(const char* name, int fallback)
    {
        return int(key.QueryDword(RecorderValueName(name), std::uint32_t(fallback)));
    }
    QString text(const char* name, const QString& fallback = {})
    {
        const QString stored = key.QueryString(RecorderValueName(name)).value_or(QString());
        return stored.isEmpty() ? fallback : stored;
    }
    void put(const char* name, int value) { failed |= key.SetDword(RecorderValueName(name), std::uint32_t(value)); }
    void put(const char* name, const QString& value) { failed |= key.SetString(RecorderValueName(name), value); }
    // One list of a group's values serves loading and saving.
    void value(const char* name, int& member, int fallback)
    {
        if (saving)
            put(name, member);
        else
            member = dword(name, fallback);
    }
    void value(const char* name, QString& member, const QString& fallback = {})
    {
        if (saving)
            put(name, member);
        else
            member = text(name, fallback);
    }
    bool close()
    {
        failed |= key.Close();
        return failed == 0;
    }
};

// A plain value with its getter and setter, named after the stored value.
#define RECORDER_INT_VALUE(Name, member)          \
public:                                           \
    int Get##Name() const { return member; }      \
    void Set##Name(int value) { member = value; } \
                                                  \
private:                                          \
    int member

#define RECORDER_TEXT_VALUE(Name, member)                          \
public:                                                            \
    QString Get##Name() const { return member; }                   \
    void Set##Name(const QString& value) { member = value; }       \
                                                                   \
private:                                                           \
    QString member

// The two recording hotkeys: three modifier switches and a key name each.
class CHotkeyOptions : public COptionsGroup<CHotkeyOptions> {
public:
    explicit CHotkeyOptions(QString subkey);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }

    RECORDER_INT_VALUE(HotkeyStartCtrl, startCtrl_) = 0;
    RECORDER_INT_VALUE(HotkeyStartShift, startShift_) = 0;
    RECORDER_INT_VALUE(HotkeyStartAlt, startAlt_) = 0;
    RECORDER_TEXT_VALUE(HotkeyStartKey, startKey_) = QStringLiteral("F9");
    RECORDER_INT_VALUE(HotkeySaveCtrl, saveCtrl_) = 0;
    RECORDER_INT_VALUE(HotkeySaveShift, saveShift_) = 0;
    RECORDER_INT_VALUE(HotkeySaveAlt, saveAlt_) = 0;
    RECORDER_TEXT_VALUE(HotkeySaveKey, saveKey_) = QStringLiteral("F10");
    void exchange(RecorderValueIo& io);
};

// The recording frame rate and the audio format.
class CInputOptions : public COptionsGroup<CInputOptions> {
public:
    explicit CInputOptions(QString subkey);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }

    // Frames per second of a frame-rate index: 120, 60, 30, 15, 10, 1.
    static int FrameRateOfIndex(int index);

    RECORDER_INT_VALUE(VideoFrameRateSel, frameRateSel_) = 2;
    RECORDER_INT_VALUE(AudioFormatSel, audioFormatSel_) = 0;
    RECORDER_INT_VALUE(AudioPropertySel, audioPropertySel_) = 35;
    RECORDER_INT_VALUE(AudioChannel, audioChannel_) = 1;
    RECORDER_INT_VALUE(AudioBitPerSample, audioBits_) = 16;
    RECORDER_INT_VALUE(AudioSamplePerSecond, audioRate_) = 44100;
    void exchange(RecorderValueIo& io);
};

// The last region and the sound sources.
class CRecordOptions : public COptionsGroup<CRecordOptions> {
public:
    explicit CRecordOptions(QString subkey);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }

    RECORDER_INT_VALUE(DimensionSel, dimensionSel_) = 0;
    RECORDER_INT_VALUE(LastSrcX, lastX_) = 0;
    RECORDER_INT_VALUE(LastSrcY, lastY_) = 0;
    RECORDER_INT_VALUE(LastRecordWidth, lastWidth_) = 0;
    RECORDER_INT_VALUE(LastRecordHeight, lastHeight_) = 0;
    RECORDER_INT_VALUE(IsFullScreen, fullScreen_) = 1;
    RECORDER_INT_VALUE(IsSystemAudio, systemAudio_) = 1;
    RECORDER_INT_VALUE(IsMicrophone, microphone_) = 1;
    RECORDER_INT_VALUE(WndLinkedRegionWnd, linkedRegion_) = 0;
    void exchange(RecorderValueIo& io);
};

// Where the webcam picture sits and how big it is.
class CWebCamOptions : public COptionsGroup<CWebCamOptions> {
public:
    explicit CWebCamOptions(QString subkey);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }

    RECORDER_INT_VALUE(WebCamPosition, position_) = 4;
    RECORDER_INT_VALUE(WebCamSize, size_) = 10;
    void exchange(RecorderValueIo& io);
};

} // namespace recorder
