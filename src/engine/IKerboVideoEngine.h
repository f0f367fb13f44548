#pragma once

#include "engine/KerboVEMediaInfo.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEPlayer.h"
#include "engine/KerboVETypes.h"
#include "engine/KerboVEWebcamSource.h"
#include "engine/MemoryBudget.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KerboVE {

// Runs one job option at a time on the calling thread.
class KerboVEJobRunner : public KerboVEObject {
public:
    // The runner does not own the callback; it must outlive Run.
    virtual void SetCallback(KerboVETranscoderCallback* callback) = 0;
    // Blocks until the job ends; true when the file was written.
    virtual bool Run(KerboVEJobOption* option) = 0;
    // Why the last Run failed (English, for diagnostics).
    virtual std::string GetLastError() const = 0;
};

// Encodes frames handed in one by one (the recorder).
class KerboVEVideoEncoder : public KerboVEObject {
public:
    // False when the options are refused; nothing is written then.
    virtual bool Initialize(KerboVEEncoderOption* option) = 0;
    // Stream 0 is the picture; the sample's time places the frame.
    virtual bool WriteSample(int32_t stream, KerboVEMediaSample* sample) = 0;
    // Completes the file.
    virtual bool Finish() = 0;
    // The system's error number (ENOSPC, EFBIG...) once a sample was
    // refused because the file takes no more; 0 while frames are only
    // dropped (a slot taken).
    virtual int32_t GetWriteError() const { return 0; }
};

// One engine instance. Every operation may be called from several threads
// at once.
class IKerboVideoEngine : public KerboVEObject {
public:
    // The hardware video encoders that work on this machine; false (and
    // nothing appended) when there are none.
    virtual bool GetHardwareDevices(std::vector<HardwareDeviceInfo>* devices) = 0;
    // full false: a bounded, quick open for the UI thread; true: a full
    // probe. Null when the file cannot be read, and then *failure
    // (optional) says why, for the message the user sees.
    virtual KerboVEMediaInfo* OpenMediaInfo(const std::u16string& path, bool full,
                                            MediaOpenFailure::Enum* failure = nullptr) = 0;
    // As OpenMediaInfo, and the video stream's first frame is decoded from
    // the same open, fitted into boxW × boxH (0 × 0: source size), before
    // the file is closed: GetFirstFrame hands it out without opening the
    // file again.
    virtual KerboVEMediaInfo* OpenMediaInfoWithFirstFrame(const std::u16string& path, bool full, int32_t boxW,
                                                          int32_t boxH,
                                                          MediaOpenFailure::Enum* failure = nullptr) = 0;
    // The frame shown at a time (the last frame with pts <= time), fitted
    // into *width × *height with its aspect kept (0 × 0: source size), in
    // pixel format 21 (BGRA) or 72 (grey); memory row 0 is the bottom
    // picture row; no rotation. The size it decoded is written back.
    virtual KerboVEMediaSample* GetVideoFrame(const std::u16string& path, double time, int32_t format,
                                              int32_t* width, int32_t* height) = 0;
    // The budget the decoders of GetVideoFrame hold their frames under,
    // for the caller's caches of the pictures it gives to share: pictures
    // kept there leave the decoders less room, and the other way round.
    virtual std::shared_ptr<MemoryBudget> GetPictureMemory() = 0;
    // A tag's text, NUL-terminated within capacity; "rotate" gives the
    // clockwise rotation in degrees. False when the file has no such tag.
    virtual bool GetMetadata(const std::u16string& path, const std::u16string& tag, char16_t* buffer,
                             int32_t capacity = 255) = 0;
    // Appends exactly levelCount bytes (0..100, peaks over equal spans of
    // the whole file's sound) to *levels, taking *levelsMutex for each
    // append. Stops early when the callback says so. 0 on success.
    virtual int32_t DecodeAudioLevels(const std::u16string& path, int32_t levelCount,
                                      KerboVETranscoderCallback* callback, std::mutex* levelsMutex,
                                      std::vector<uint8_t>* levels) = 0;
    // A new runner (one reference, for the caller).
    virtual KerboVEJobRunner* GetJobRunner() = 0;
    // A new encoder (one reference, for the caller).
    virtual KerboVEVideoEncoder* CreateVideoEncoder() = 0;
    // The instance's timeline player, made on first use (one reference
    // added for the caller).
    virtual KerboVEPlayer* GetPlayer() = 0;
    // A new single-file player (one reference, for the caller).
    virtual KerboVESinglePlayer* CreatePlayer() = 0;
    // The instance's webcam source over the machine's V4L2 cameras, made
    // on first use (one reference added for the caller).
    virtual KerboVEWebcamSource* GetWebcamSource() = 0;
    virtual EngineModel::Enum GetModel() const = 0;
};

// The process-wide instance of a model (created on first use), or null for
// an unknown model. The engine keeps its own reference; callers that keep
// the instance beyond shutdown add one.
IKerboVideoEngine* GetKerboVedioEngine(EngineModel::Enum model);
// How many times the engine's readers have opened a media file in this
// process (probes, decoders, tag reads), for checks that a task opens each
// file as often as it must.
uint64_t MediaFilesOpened();
// Drops the engine's references to every instance and frees the open
// decoders; call once at exit after every worker that used it has joined.
void ShutdownKerboVedioEngine();

} // namespace KerboVE
