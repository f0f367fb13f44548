// The library's only visible symbols. Each export catches at its edge: no
// exception reaches the caller.

#include "capture/CRecorderView.h"
#include "capture/CompressorList.h"
#include "capture/VorcapTrace.h"
#include "outside/VorcapInterface.h"

#include <exception>
#include <memory>

#define VORCAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Freed by the static destructors when the library is unloaded.
struct Library {
    // Null until InitVideoRecorder succeeds; the exports that need a recorder then do nothing and
    // mostly return VorcapOk.
    std::unique_ptr<vorcap::CRecorderView> recorder;
    // Belongs to the library rather than the recorder, so it survives a new InitVideoRecorder.
    void* progressReceiver = nullptr;
};
Library library;

// Runs the body and returns its result; an exception is traced and becomes the failure value the
// export chose. Where that value is VorcapOk, as in PauseVideoRecorder, only the trace tells of
// the exception.
template <typename F> std::int32_t guarded(const char* what, std::int32_t failure, F&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        vorcap::TraceFailure("%s failed: %s", what, e.what());
    } catch (...) {
        vorcap::TraceFailure("%s failed", what);
    }
    return failure;
}

} // namespace

VORCAP_EXPORT std::int32_t InitVideoRecorder(RecordingSettings* settings)
{
    return guarded("InitVideoRecorder", VorcapBadSettings, [&] {
        // The previous recorder is destroyed before the next is constructed, so the two never
        // exist together. If the new one then fails, the library is left with none.
        library.recorder.reset();
        auto recorder = std::make_unique<vorcap::CRecorderView>(settings);
        const std::int32_t rc = recorder->Initialize();
        // A recorder that did not initialize is destroyed on return, and its code goes to the
        // caller.
        if (rc == VorcapOk)
            library.recorder = std::move(recorder);
        return rc;
    });
}

VORCAP_EXPORT std::int32_t StartVideoRecorder()
{
    return guarded("StartVideoRecorder", VorcapStartFailed, [] {
        if (!library.recorder)
            return std::int32_t(VorcapOk);
        // Caught here as well as in guarded, because a recorder whose Start threw must be dropped:
        // later calls then find none. When Start merely returns an error code, the recorder is
        // kept.
        try {
            return library.recorder->Start();
        } catch (...) {
            vorcap::TraceFailure("StartVideoRecorder failed: the recorder did not start");
            library.recorder.reset();
            return std::int32_t(VorcapStartFailed);
        }
    });
}

VORCAP_EXPORT std::int32_t PauseVideoRecorder()
{
    return guarded("PauseVideoRecorder", VorcapOk,
                   [] { return library.recorder ? library.recorder->TogglePause() : std::int32_t(VorcapOk); });
}

VORCAP_EXPORT std::int32_t StopVideoRecorder()
{
    return guarded("StopVideoRecorder", VorcapOk, [] {
        if (library.recorder)
            library.recorder->Stop();
        return std::int32_t(VorcapOk);
    });
}

VORCAP_EXPORT std::int32_t WaitVideoStopEventEnd()
{
    return guarded("WaitVideoStopEventEnd", VorcapOk,
                   [] { return library.recorder ? library.recorder->WaitForEnd() : std::int32_t(VorcapOk); });
}

VORCAP_EXPORT std::int32_t FreeVideoRecorder()
{
    return guarded("FreeVideoRecorder", VorcapOk, [] {
        // The object itself stays until the next InitVideoRecorder or the unloading of the
        // library, so later exports still reach it.
        if (library.recorder)
            library.recorder->Release();
        return std::int32_t(VorcapOk);
    });
}

VORCAP_EXPORT void SetLogHook(VorcapLogHook hook)
{
    vorcap::SetLogHook(hook);
}

VORCAP_EXPORT void* SetProgressHwnd(void* receiver)
{
    // Without a recorder the new receiver is ignored and the one already held is returned.
    if (library.recorder)
        library.progressReceiver = receiver;
    return library.progressReceiver;
}

VORCAP_EXPORT std::int32_t MergeVideoAndAudio()
{
    return guarded("MergeVideoAndAudio", VorcapMoveFailed, [] {
        if (!library.recorder)
            return std::int32_t(VorcapOk);
        // The receiver is read at this moment, so SetProgressHwnd has to be called before the
        // merge.
        return library.recorder->JoinToTarget(library.progressReceiver);
    });
}

VORCAP_EXPORT std::int32_t GetCompressorList(VorcapCompressorList* list)
{
    return guarded("GetCompressorList", VorcapOk, [&] {
        if (!library.recorder || !list)
            return std::int32_t(VorcapOk);
        vorcap::FillCompressorList(list);
        // Says that the list was filled; the number of entries is not passed on.
        return std::int32_t(1);
    });
}
