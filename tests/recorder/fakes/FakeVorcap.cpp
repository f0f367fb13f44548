// A capture library that records its calls and hands back a prepared video.

#include "FakeLibrary.h"
#include "engine/KerboVEObject.h"

namespace {
// Points at the caller's record and doesn't own it: InitVideoRecorder sets it, StartVideoRecorder
// writes through it, FreeVideoRecorder only forgets it. The record must outlive every start that
// follows its init.
RecordingSettings* g_record = nullptr;
}

FAKE_EXPORT std::int32_t InitVideoRecorder(RecordingSettings* rec)
{
    fake::logCall("InitVideoRecorder");
    g_record = rec;
    const std::string video = fake::place(rec, "VELMORA_FAKE_VIDEO", "video.mp4");
    if (!video.empty())
        fake::assign(&rec->Video->TempVideoPath, video);
    // Rounds an odd height up to the next even one in the caller's own record: 1079 becomes 1081 -
    // 1 = 1080, while 1080 stays.
    if (rec->Video->Height & 1)
        rec->Video->Height += 1;
    return 0;
}

FAKE_EXPORT std::int32_t StartVideoRecorder()
{
    fake::logCall("StartVideoRecorder");
    // The real library adopts the encoder's reference.
    if (g_record && g_record->Encoder)
        static_cast<KerboVE::KerboVEObject*>(g_record->Encoder)->Release();
    // Clearing Encoder after the release keeps a second start from dropping the same reference
    // twice. Without a record there is nothing to mark as started.
    if (g_record) {
        g_record->Encoder = nullptr;
        g_record->Video->State.store(1);
    }
    return 0;
}

FAKE_EXPORT std::int32_t PauseVideoRecorder()
{
    fake::logCall("PauseVideoRecorder");
    return 10000;
}

#ifndef FAKE_WITHOUT_STOP
FAKE_EXPORT std::int32_t StopVideoRecorder()
{
    fake::logCall("StopVideoRecorder");
    return 0;
}
#endif

FAKE_EXPORT std::int32_t WaitVideoStopEventEnd()
{
    fake::logCall("WaitVideoStopEventEnd");
    return 0;
}

FAKE_EXPORT std::int32_t FreeVideoRecorder()
{
    fake::logCall("FreeVideoRecorder");
    g_record = nullptr;
    return 0;
}

FAKE_EXPORT void* SetProgressHwnd(void* receiver)
{
    fake::logCall("SetProgressHwnd");
    return receiver;
}

FAKE_EXPORT std::int32_t MergeVideoAndAudio()
{
    fake::logCall("MergeVideoAndAudio");
    return 10000;
}
