#pragma once

#include "outside/VorcapInterface.h"

#include <QString>

extern "C" {
typedef std::int32_t (*InitAudioRecorderFn)(RecordingSettings* settings);
typedef std::int32_t (*StartAudioRecorderFn)();
typedef std::int32_t (*PauseAudioRecorderFn)();
typedef std::int32_t (*StopAudioRecorderFn)();
typedef std::int32_t (*WaitAudioStopEventEndFn)();
typedef std::int32_t (*GetSystemAudioGapFn)(double* since);
typedef std::int32_t (*GetSystemAudioReturnFn)(double* at);
}

namespace platform {

// The capture library and the audio-recording library of one recording,
// loaded afresh from one folder by absolute path and bound by name.  The
// handles are closed by the destructor, audio last.
class RecorderLibraries {
public:
    explicit RecorderLibraries(QString folder) : folder_(std::move(folder)) {}
    ~RecorderLibraries() { unload(); }
    RecorderLibraries(const RecorderLibraries&) = delete;
    RecorderLibraries& operator=(const RecorderLibraries&) = delete;

    static QString CaptureLibraryName() { return QStringLiteral("libvorcap.so"); }
    static QString AudioLibraryName() { return QStringLiteral("libmervox.so"); }

    // Loads and binds the capture library; false with a reason when the file
    // cannot be loaded or a required export is missing.
    bool loadCapture(QString* error);
    bool loadAudio(QString* error);
    void unload();

    InitVideoRecorderFn InitVideo = nullptr;
    StartVideoRecorderFn StartVideo = nullptr;
    PauseVideoRecorderFn PauseVideo = nullptr;
    MergeVideoAndAudioFn MergeVideo = nullptr;
    StopVideoRecorderFn StopVideo = nullptr;
    FreeVideoRecorderFn FreeVideo = nullptr;
    SetProgressHwndFn SetProgress = nullptr; // optional
    WaitVideoStopEventEndFn WaitVideo = nullptr;
    InitAudioRecorderFn InitAudio = nullptr;
    StartAudioRecorderFn StartAudio = nullptr;
    PauseAudioRecorderFn PauseAudio = nullptr;
    StopAudioRecorderFn StopAudio = nullptr;
    WaitAudioStopEventEndFn WaitAudio = nullptr;
    GetSystemAudioGapFn SystemAudioGap = nullptr; // optional
    GetSystemAudioReturnFn SystemAudioReturn = nullptr; // optional

private:
    void* open(const QString& name, QString* error);

    QString folder_;
    void* capture_ = nullptr;
    void* audio_ = nullptr;
};

} // namespace platform
