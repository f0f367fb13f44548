/*
 * Loads two shared libraries at run time and fills the public function pointers from their
 * exports. Each load call opens its library once through open(), looks up every name through
 * bind(), and collects the absent required ones for a single error message. Loading the capture
 * library also routes its log lines into this program's log. The pointers are valid only between a
 * successful load and unload(), which closes the handles and clears them all.
 */
#include "platform/RecorderLibraries.h"

#include "platform/Trace.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace platform {

namespace {

// Passing a null list marks an export as optional: its slot stays null and nothing is reported, so
// callers must test that pointer before use.
template <typename F> bool bind(void* handle, F& slot, const char* name, QStringList* missing)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot && missing)
        missing->append(QString::fromLatin1(name));
    return slot != nullptr;
}

// The capture library's warnings and failures, into this program's log.
void logFromCapture(std::int32_t level, const char* text)
{
    // Levels other than failure and warning are logged as debug lines.
    const LogLevel at = level == VorcapLogFailure ? LogLevel::Failure
                        : level == VorcapLogWarning ? LogLevel::Warning
                                                    : LogLevel::Debug;
    logAt(at, QStringLiteral("capture: ") + QString::fromUtf8(text));
}

// Gives, for example, "libvorcap.so lacks StopVideoRecorder, FreeVideoRecorder".
QString missingText(const QString& library, const QStringList& missing)
{
    return QStringLiteral("%1 lacks %2").arg(library, missing.join(QStringLiteral(", ")));
}

} // namespace

void* RecorderLibraries::open(const QString& name, QString* error)
{
    const QString path = QDir(folder_).absoluteFilePath(name);
    // An absolute path keeps dlopen from searching the system's library folders. RTLD_NOW makes
    // unresolved symbols fail here instead of in the middle of a recording, and RTLD_LOCAL keeps
    // the exports from resolving symbols of libraries loaded later.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error)
        *error = QStringLiteral("%1 cannot be loaded: %2").arg(path, QString::fromLocal8Bit(dlerror()));
    return handle;
}

bool RecorderLibraries::loadCapture(QString* error)
{
    // A handle that is already open is reused, so a second call only binds the names again.
    if (!capture_)
        capture_ = open(CaptureLibraryName(), error);
    if (!capture_)
        return false;
    QStringList missing;
    bind(capture_, InitVideo, "InitVideoRecorder", &missing);
    bind(capture_, StartVideo, "StartVideoRecorder", &missing);
    bind(capture_, PauseVideo, "PauseVideoRecorder", &missing);
    bind(capture_, StopVideo, "StopVideoRecorder", &missing);
    bind(capture_, MergeVideo, "MergeVideoAndAudio", &missing);
    bind(capture_, FreeVideo, "FreeVideoRecorder", &missing);
    bind(capture_, WaitVideo, "WaitVideoStopEventEnd", &missing);
    bind(capture_, SetProgress, "SetProgressHwnd", nullptr);
    SetLogHookFn setLogHook = nullptr;
    if (bind(capture_, setLogHook, "SetLogHook", nullptr))
        setLogHook(&logFromCapture);
    if (missing.isEmpty())
        return true;
    // The handle and the pointers that were found stay in place after this failure, until unload()
    // or the destructor.
    if (error)
        *error = missingText(CaptureLibraryName(), missing);
    return false;
}

bool RecorderLibraries::loadAudio(QString* error)
{
    if (!audio_)
        audio_ = open(AudioLibraryName(), error);
    if (!audio_)
        return false;
    QStringList missing;
    bind(audio_, InitAudio, "InitAudioRecorder", &missing);
    bind(audio_, StartAudio, "StartAudioRecorder", &missing);
    bind(audio_, PauseAudio, "PauseAudioRecorder", &missing);
    bind(audio_, StopAudio, "StopAudioRecorder", &missing);
    bind(audio_, WaitAudio, "WaitAudioStopEventEnd", &missing);
    bind(audio_, SystemAudioGap, "GetSystemAudioGap", nullptr);
    bind(audio_, SystemAudioReturn, "GetSystemAudioReturn", nullptr);
    if (missing.isEmpty())
        return true;
    if (error)
        *error = missingText(AudioLibraryName(), missing);
    return false;
}

void RecorderLibraries::unload()
{
    if (capture_)
        dlclose(capture_);
    if (audio_)
        dlclose(audio_);
    // The pointers lead into code that closing may have unmapped, so they are cleared together
    // with the handles; this also makes a second unload() harmless.
    capture_ = audio_ = nullptr;
    InitVideo = nullptr;
    StartVideo = nullptr;
    PauseVideo = nullptr;
    MergeVideo = nullptr;
    StopVideo = nullptr;
    FreeVideo = nullptr;
    SetProgress = nullptr;
    WaitVideo = nullptr;
    InitAudio = nullptr;
    StartAudio = nullptr;
    PauseAudio = nullptr;
    StopAudio = nullptr;
    WaitAudio = nullptr;
    SystemAudioGap = nullptr;
    SystemAudioReturn = nullptr;
}

} // namespace platform
