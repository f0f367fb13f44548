#pragma once

// The capture library's exports as its callers bind them by name.

#include "outside/RecordingSettings.h"

#include <cstdint>

extern "C" {

// Results of the capture library.
enum VorcapResult : std::int32_t {
    VorcapOk = 0,
    VorcapDone = 10000,          // pause toggled; join or move done
    VorcapOldVideoLayer = 10001, // kept for the interface; never happens here
    VorcapNoEncoder = 10002,
    VorcapEncoderRefused = 10003,
    VorcapMoveFailed = 10005,
    VorcapBadSettings = 10006,    // a missing record, a zero or oversized region, no folder
    VorcapStartFailed = 10007,    // the capture thread could not start, or no recorder
    VorcapNothingRecorded = 10008, // stopped before any frame was encoded
    VorcapNoScreen = 10009         // no X display to capture from
};

// Posted to the progress receiver as the platform's message event: wParam 0
// progress, 1 done, 2 cancelled, 3 failed; lParam the percent itself.
constexpr unsigned kSaveProgressMessage = 0x1401;

// The compressor list the caller lends to GetCompressorList.
struct VorcapCompressorList {
    RecordString unused;
    RecordString descriptions[30];
    std::uint32_t handlers[30];
};
static_assert(sizeof(VorcapCompressorList) == 368);

typedef std::int32_t (*InitVideoRecorderFn)(RecordingSettings* settings);
typedef std::int32_t (*StartVideoRecorderFn)();
typedef std::int32_t (*PauseVideoRecorderFn)();
typedef std::int32_t (*StopVideoRecorderFn)();
typedef std::int32_t (*WaitVideoStopEventEndFn)();
typedef std::int32_t (*FreeVideoRecorderFn)();
typedef std::int32_t (*MergeVideoAndAudioFn)();
// The receiver is a QObject of the caller; the previous one comes back.
typedef void* (*SetProgressHwndFn)(void* receiver);
typedef std::int32_t (*GetCompressorListFn)(VorcapCompressorList* list);

// The library's warnings and failures go to the caller's log through the
// hook it hands over (the library links no log of its own); the text is
// the caller's to copy during the call, from any of the library's threads.
enum VorcapLogLevel : std::int32_t { VorcapLogDebug = 0, VorcapLogWarning = 1, VorcapLogFailure = 2 };
typedef void (*VorcapLogHook)(std::int32_t level, const char* text);
typedef void (*SetLogHookFn)(VorcapLogHook hook);

} // extern "C"
