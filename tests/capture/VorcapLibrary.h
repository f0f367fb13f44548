/*
 * Loads the capture library at run time and gives tests its exports as typed function pointers,
 * together with a settings record to pass to them. Constructing a VorcapLibrary opens the library
 * and binds each name, and neither step throws or reports, so ready() has to be checked before a
 * pointer is called. TestRecord joins three settings structs by address and frees their strings
 * and lock when it goes.
 */
#pragma once

#include "outside/VorcapInterface.h"

#include <QString>

#include <dlfcn.h>
#include <memory>
#include <string>

// The capture library as the recorder binds it: loaded afresh by absolute
// path, every export looked up by name.
struct VorcapLibrary {
    static QString path() { return QStringLiteral(VELMORA_BIN_DIR "/libvorcap.so"); }

    VorcapLibrary()
    {
        // RTLD_NOW resolves undefined functions at load, so a missing dependency fails here and
        // not at the first call.
        handle = dlopen(path().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        bind(Init, "InitVideoRecorder");
        bind(Start, "StartVideoRecorder");
        bind(Pause, "PauseVideoRecorder");
        bind(Stop, "StopVideoRecorder");
        bind(Wait, "WaitVideoStopEventEnd");
        bind(Free, "FreeVideoRecorder");
        bind(Merge, "MergeVideoAndAudio");
        bind(SetProgress, "SetProgressHwnd");
        bind(Compressors, "GetCompressorList");
        bind(SetLogHook, "SetLogHook");
    }
    ~VorcapLibrary() { unload(); }
    VorcapLibrary(const VorcapLibrary&) = delete;
    VorcapLibrary& operator=(const VorcapLibrary&) = delete;

    // Ten is the number of bind calls in the constructor. One name not found leaves bound at 9 and
    // the library not ready, so a new export needs both its bind and a higher count here.
    bool ready() const { return handle && bound == 10; }
    // True when the library really left the process.
    bool unload()
    {
        if (handle)
            dlclose(handle);
        // Cleared so the destructor does not close the handle again after an explicit unload. The
        // bound pointers keep their old values and must not be called from here on.
        handle = nullptr;
        // RTLD_NOLOAD loads nothing: it yields a handle only if the library is still resident.
        // That handle counts as a reference of its own, so it is closed again.
        void* still = dlopen(path().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (still)
            dlclose(still);
        return still == nullptr;
    }

    void* handle = nullptr;
    int bound = 0;
    InitVideoRecorderFn Init = nullptr;
    StartVideoRecorderFn Start = nullptr;
    PauseVideoRecorderFn Pause = nullptr;
    StopVideoRecorderFn Stop = nullptr;
    WaitVideoStopEventEndFn Wait = nullptr;
    FreeVideoRecorderFn Free = nullptr;
    MergeVideoAndAudioFn Merge = nullptr;
    SetProgressHwndFn SetProgress = nullptr;
    GetCompressorListFn Compressors = nullptr;
    SetLogHookFn SetLogHook = nullptr;

private:
    template <typename F> void bind(F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(dlsym(handle, name));
        bound += slot != nullptr;
    }
};

// A record as the controller fills it, with its two sub-records.
struct TestRecord {
    TestRecord()
    {
        // The record points at its own sibling members, so a copy would still point into the first
        // object; copying is deleted for that reason.
        rec.Video = &video;
        rec.Audio = &audio;
        rec.UseEngineEncoder = 1;
        pthread_mutex_init(&video.RegionLock, nullptr);
        video.FramesPerSecond = 30;
    }
    ~TestRecord()
    {
        FreeRecordString(&rec.TempFolder);
        FreeRecordString(&rec.TargetPath);
        FreeRecordString(&video.TempVideoPath);
        FreeRecordString(&audio.MicrophoneFile);
        FreeRecordString(&audio.SystemAudioFile);
        pthread_mutex_destroy(&video.RegionLock);
    }
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;

    static void set(RecordString* slot, const QString& text)
    {
        const std::u16string u = text.toStdU16String();
        AssignRecordString(slot, u.data(), u.size());
    }
    static QString text(const char16_t* s) { return QString::fromUtf16(s, qsizetype(RecordStringLength(s))); }
    void region(int left, int top, int width, int height)
    {
        video.RegionLeft = left;
        video.RegionTop = top;
        video.Width = width;
        video.Height = height;
    }

    RecordingSettings rec{};
    VideoRecordSettings video{};
    AudioRecordSettings audio{};
};
