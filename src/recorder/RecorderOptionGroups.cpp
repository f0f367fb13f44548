#include "recorder/RecorderOptionGroups.h"

namespace recorder {

QString RecorderValueName(const char* suffix)
{
    return QStringLiteral("ScreenCapture") + QLatin1String(suffix);
}

CHotkeyOptions::CHotkeyOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CHotkeyOptions::Load()
{
    RecorderValueIo io(*this);
    startCtrl_ = io.dword("HotkeyStartCtrl", 0);
    startShift_ = io.dword("HotkeyStartShift", 0);
    startAlt_ = io.dword("HotkeyStartAlt", 0);
    startKey_ = io.text("HotkeyStartKey", QStringLiteral("F9"));
    saveCtrl_ = io.dword("HotkeySaveCtrl", 0);
    saveShift_ = io.dword("HotkeySaveShift", 0);
    saveAlt_ = io.dword("HotkeySaveAlt", 0);
    saveKey_ = io.text("HotkeySaveKey", QStringLiteral("F10"));
    io.key.Close();
}

bool CHotkeyOptions::Save()
{
    RecorderValueIo io(*this);
    io.put("HotkeyStartCtrl", startCtrl_);
    io.put("HotkeyStartShift", startShift_);
    io.put("HotkeyStartAlt", startAlt_);
    io.put("HotkeyStartKey", startKey_);
    io.put("HotkeySaveCtrl", saveCtrl_);
    io.put("HotkeySaveShift", saveShift_);
    io.put("HotkeySaveAlt", saveAlt_);
    io.put("HotkeySaveKey", saveKey_);
    return io.close();
}

CInputOptions::CInputOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

int CInputOptions::FrameRateOfIndex(int index)
{
    switch (index) {
    case 1: return 60;
    case 2: return 30;
    case 3: return 15;
    case 4: return 10;
    case 5: return 1;
    default: return 120;
    }
}

void CInputOptions::Load()
{
    RecorderValueIo io(*this);
    frameRateSel_ = io.dword("VideoFrameRateSel", 2);
    audioFormatSel_ = io.dword("AudioFormatSel", 0);
    audioPropertySel_ = io.dword("AudioPropertySel", 35);
    audioChannel_ = io.dword("AudioChannel", 1);
    audioBits_ = io.dword("AudioBitPerSample", 16);
    audioRate_ = io.dword("AudioSamplePerSecond", 44100);
    io.key.Close();
}

bool CInputOptions::Save()
{
    RecorderValueIo io(*this);
    io.put("VideoFrameRateSel", frameRateSel_);
    io.put("AudioFormatSel", audioFormatSel_);
    io.put("AudioPropertySel", audioPropertySel_);
    io.put("AudioChannel", audioChannel_);
    io.put("AudioBitPerSample", audioBits_);
    io.put("AudioSamplePerSecond", audioRate_);
    return io.close();
}

CRecordOptions::CRecordOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CRecordOptions::Load()
{
    RecorderValueIo io(*this);
    dimensionSel_ = io.dword("DimensionSel", 0);
    lastX_ = io.dword("LastSrcX", 0);
    lastY_ = io.dword("LastSrcY", 0);
    lastWidth_ = io.dword("LastRecordWidth", 0);
    lastHeight_ = io.dword("LastRecordHeight", 0);
    fullScreen_ = io.dword("IsFullScreen", 1);
    systemAudio_ = io.dword("IsSystemAudio", 1);
    microphone_ = io.dword("IsMicrophone", 1);
    linkedRegion_ = io.dword("WndLinkedRegionWnd", 0);
    io.key.Close();
}

bool CRecordOptions::Save()
{
    RecorderValueIo io(*this);
    io.put("DimensionSel", dimensionSel_);
    io.put("LastSrcX", lastX_);
    io.put("LastSrcY", lastY_);
    io.put("LastRecordWidth", lastWidth_);
    io.put("LastRecordHeight", lastHeight_);
    io.put("IsFullScreen", fullScreen_);
    io.put("IsSystemAudio", systemAudio_);
    io.put("IsMicrophone", microphone_);
    io.put("WndLinkedRegionWnd", linkedRegion_);
    return io.close();
}

CWebCamOptions::CWebCamOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CWebCamOptions::Load()
{
    RecorderValueIo io(*this);
    position_ = io.dword("WebCamPosition", 4);
    size_ = io.dword("WebCamSize", 10);
    io.key.Close();
}

bool CWebCamOptions::Save()
{
    RecorderValueIo io(*this);
    io.put("WebCamPosition", position_);
    io.put("WebCamSize", size_);
    return io.close();
}

} // namespace recorder
