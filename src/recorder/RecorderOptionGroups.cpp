/*
 * Loads and saves four groups of recorder settings. Each group lists its values once, in
 * exchange(), and the direction held by the RecorderValueIo passed in decides whether that list
 * reads or writes the members. Each constructor loads at once, so a new object already holds the
 * stored values.
 */
#include "recorder/RecorderOptionGroups.h"

namespace recorder {

QString RecorderValueName(const char* suffix)
{
    // The prefix is part of the stored name: "HotkeyStartKey" is kept as
    // "ScreenCaptureHotkeyStartKey". Changing it, or a suffix below, would leave existing settings
    // unread.
    return QStringLiteral("ScreenCapture") + QLatin1String(suffix);
}

CHotkeyOptions::CHotkeyOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CHotkeyOptions::exchange(RecorderValueIo& io)
{
    io.value("HotkeyStartCtrl", startCtrl_, 0);
    io.value("HotkeyStartShift", startShift_, 0);
    io.value("HotkeyStartAlt", startAlt_, 0);
    // An empty stored text counts as missing, so a key name saved empty comes back as F9 on the
    // next load.
    io.value("HotkeyStartKey", startKey_, QStringLiteral("F9"));
    io.value("HotkeySaveCtrl", saveCtrl_, 0);
    io.value("HotkeySaveShift", saveShift_, 0);
    io.value("HotkeySaveAlt", saveAlt_, 0);
    io.value("HotkeySaveKey", saveKey_, QStringLiteral("F10"));
}

void CHotkeyOptions::Load()
{
    RecorderValueIo io(*this);
    exchange(io);
    io.key.Close();
}

bool CHotkeyOptions::Save()
{
    RecorderValueIo io(*this, true);
    exchange(io);
    // Write errors are gathered over the whole list, so one failed value does not stop the later
    // ones; the result is true only if every write and the close returned 0.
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
    // Index 0 lands here, and so does any index outside 1 to 5. The stored default index of 2
    // gives 30 frames per second.
    default: return 120;
    }
}

void CInputOptions::exchange(RecorderValueIo& io)
{
    io.value("VideoFrameRateSel", frameRateSel_, 2);
    io.value("AudioFormatSel", audioFormatSel_, 0);
    io.value("AudioPropertySel", audioPropertySel_, 35);
    io.value("AudioChannel", audioChannel_, 1);
    io.value("AudioBitPerSample", audioBits_, 16);
    io.value("AudioSamplePerSecond", audioRate_, 44100);
}

void CInputOptions::Load()
{
    RecorderValueIo io(*this);
    exchange(io);
    io.key.Close();
}

bool CInputOptions::Save()
{
    RecorderValueIo io(*this, true);
    exchange(io);
    return io.close();
}

CRecordOptions::CRecordOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CRecordOptions::exchange(RecorderValueIo& io)
{
    io.value("DimensionSel", dimensionSel_, 0);
    // Numbers are cast to unsigned 32 bits for storage and back on loading, so a negative position
    // survives: -1920 is written as 4294965376 and read as -1920.
    io.value("LastSrcX", lastX_, 0);
    io.value("LastSrcY", lastY_, 0);
    io.value("LastRecordWidth", lastWidth_, 0);
    io.value("LastRecordHeight", lastHeight_, 0);
    io.value("IsFullScreen", fullScreen_, 1);
    io.value("IsSystemAudio", systemAudio_, 1);
    io.value("IsMicrophone", microphone_, 1);
    io.value("WndLinkedRegionWnd", linkedRegion_, 0);
}

void CRecordOptions::Load()
{
    RecorderValueIo io(*this);
    exchange(io);
    io.key.Close();
}

bool CRecordOptions::Save()
{
    RecorderValueIo io(*this, true);
    exchange(io);
    return io.close();
}

CWebCamOptions::CWebCamOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    Load();
}

void CWebCamOptions::exchange(RecorderValueIo& io)
{
    // These fallbacks repeat the member initialisers in the class; keep the two equal when
    // changing a default.
    io.value("WebCamPosition", position_, 4);
    io.value("WebCamSize", size_, 10);
}

void CWebCamOptions::Load()
{
    RecorderValueIo io(*this);
    exchange(io);
    io.key.Close();
}

bool CWebCamOptions::Save()
{
    RecorderValueIo io(*this, true);
    exchange(io);
    return io.close();
}

} // namespace recorder
