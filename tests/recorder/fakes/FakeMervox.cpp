// An audio-recording library that records its calls and hands back
// prepared sound files.

#include "FakeLibrary.h"

FAKE_EXPORT std::int32_t InitAudioRecorder(RecordingSettings* rec)
{
    fake::logCall("InitAudioRecorder");
    if (rec->Audio->Microphone)
        fake::assign(&rec->Audio->MicrophoneFile, fake::place(rec, "VELMORA_FAKE_MIC", "microphone.wav"));
    if (rec->Audio->SystemAudio)
        fake::assign(&rec->Audio->SystemAudioFile, fake::place(rec, "VELMORA_FAKE_SYSTEM", "system.wav"));
    return 0;
}

FAKE_EXPORT std::int32_t StartAudioRecorder()
{
    fake::logCall("StartAudioRecorder");
    return 0;
}

FAKE_EXPORT std::int32_t PauseAudioRecorder()
{
    fake::logCall("PauseAudioRecorder");
    return 0;
}

FAKE_EXPORT std::int32_t StopAudioRecorder()
{
    fake::logCall("StopAudioRecorder");
    return 0;
}

FAKE_EXPORT std::int32_t WaitAudioStopEventEnd()
{
    fake::logCall("WaitAudioStopEventEnd");
    return 0;
}

// VELMORA_FAKE_SYSTEM_GAP: the recording time in seconds from which the
// system sound has no output; unset, it flows.
FAKE_EXPORT std::int32_t GetSystemAudioGap(double* since)
{
    const char* at = std::getenv("VELMORA_FAKE_SYSTEM_GAP");
    if (!at)
        return 0;
    *since = std::atof(at);
    return 1;
}

// VELMORA_FAKE_SYSTEM_RETURN: the recording time in seconds at which the
// system sound came back after its last gap; unset, it never went.
FAKE_EXPORT std::int32_t GetSystemAudioReturn(double* at)
{
    const char* back = std::getenv("VELMORA_FAKE_SYSTEM_RETURN");
    if (!back)
        return 0;
    *at = std::atof(back);
    return 1;
}
