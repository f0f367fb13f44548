#pragma once

#include "capture/AviWriter.h"
#include "capture/CaptureServices.h"
#include "capture/FrameOverlays.h"
#include "capture/FramePool.h"
#include "capture/TempVideoName.h"
#include "capture/X11Screen.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"
#include "outside/VorcapInterface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vorcap {

// Frames lost, by cause.
struct DropCounts {
    std::atomic<std::int64_t> late{0};      // a capture step overran its interval
    std::atomic<std::int64_t> poolFull{0};  // no free slot: the encoder is the queue's bound behind
    std::atomic<std::int64_t> failed{0};    // the screen refused the copy
    std::atomic<std::int64_t> refused{0};   // the encoder did not take it (its slot was taken)
    std::atomic<std::int64_t> repeated{0};  // slots missed late that show the picture before
    std::atomic<std::int64_t> unfilled{0};  // slots missed whose repeat the encoder refused
};

// The engine's encoder set up as a recording's: the record's size and rate,
// BGRA pictures in, H.264 into its temporary video. False when refused.
bool OpenRecordingEncoder(KerboVE::KerboVEVideoEncoder& encoder, const VideoRecordSettings& v);

// One recording: the capture thread, the encode thread and their frames.
class CRecorderView {
public:
    // The services left null in the record are the real ones.
    explicit CRecorderView(RecordingSettings* settings, const CaptureServices& services = {});
    ~CRecorderView();
    CRecorderView(const CRecorderView&) = delete;
    CRecorderView& operator=(const CRecorderView&) = delete;

    // 0, or VorcapBadSettings when the record cannot be recorded.
    std::int32_t Initialize();
    std::int32_t Start();
    std::int32_t TogglePause();
    void Stop();
    // Waits until the capture thread has finished the file; its result.
    std::int32_t WaitForEnd();
    void Release();
    // Moves the temporary video to the target, posting the progress to the
    // receiver (a QObject or null): VorcapDone or VorcapMoveFailed.
    std::int32_t MoveToTarget(void* progressReceiver);
    // Joins the temporary video with the recorded sound (the microphone,
    // else the system sound) into the target: the picture copied, the sound
    // made AAC, written beside the target and renamed over it when whole.
    // Without sound, or when the join fails, the video is moved instead.
    std::int32_t JoinToTarget(void* progressReceiver);

    bool SingleThread() const { return singleThread_; }
    bool SharedMemory() const { return source_->SharedMemoryInUse(); }
    const DropCounts& Drops() const { return drops_; }
    std::int64_t FramesEncoded() const { return encoded_.load(); }
    // Frames held for the encoder at most, and the most bytes their
    // converted copies took.
    int QueueCapacity() const { return queueCapacity_; }
    std::size_t QueuedBytesPeak() const { return queuedBytesPeak_.load(); }
    // Frames captured and not yet converted (0 when frames are not converted),
    // the one the converter has in hand included.
    int FramesToConvert() const { return planar_ ? toConvert_.load() : 0; }
    // Converted frames queued for the encoder, and those with it besides
    // (0 when frames are not converted).
    int ConvertedFramesQueued() const { return planar_ ? yuv_.Length() : 0; }
    int ConvertedFramesOut() const { return planar_ ? yuv_.InUse() : 0; }

private:
    void captureThread();
    void encodeThread();
    void convertThread();
    // Frames waiting for the encoder, as if the queue held kSlots.
    int scaledBacklog() const;
    std::int32_t prepareEncoder();
    std::int32_t prepareAvi();
    bool finishFile();
    void recordLoop();
    // After the loop and the encoder's end: the slots from the last frame
    // to the stop show its picture.
    void fillTail();
    // Takes the picture of the slot due now; false when there is none.
    bool captureStep(Frame* taken);
    // To the encode thread's queue, or encoded here in single-thread mode.
    void handOver(const Frame& frame);
    bool takeFrame(Frame* frame);
    void encodeFrame(const Frame& frame);
    void returnFrame(const Frame& frame);
    // The encode thread is done (or never ran): wakes the capture loop's
    // end.
    void markEncodeEnded();
    Rect region();
    std::int32_t state() const { return settings_->Video->State.load(); }

    RecordingSettings* settings_;
    std::int32_t result_ = 0;
    std::unique_ptr<ICaptureClock> steadyClock_;
    ICaptureClock* clock_;
    IScreenSource* source_;
    IFrameEncoder* injectedEncoder_;
    std::unique_ptr<IFrameEncoder> engineEncoder_; // over the engine's encoder of the record
    IFrameEncoder* frames_ = nullptr;                // the one in use, once prepared
    std::unique_ptr<AviWriter> avi_; // the AVI mode's file, in place of the engine's encoder
    std::int64_t aviLastIndex_ = -1;
    std::int64_t lastSlot_ = -1; // the last slot handed to the encoder, taken or refused
    X11Screen screen_;
    FrameOverlays overlays_;
    CFramePool pool_;
    CFrameQueue queue_;
    // Frames converted for an encoder that takes planes (planar_), bounded
    // in bytes; the pool then holds only the few frames being captured.
    bool planar_ = false;
    CYuvFrameQueue yuv_;
    std::size_t queueBytes_;
    int queueCapacity_ = CFramePool::kSlots;
    int lastBacklog_ = 0;
    std::atomic<std::size_t> queuedBytesPeak_{0};
    std::mutex freeLock_;
    std::deque<Frame> freeFrames_;
    std::int32_t nextFrameId_ = 0;
    bool singleThread_ = false;
    std::uint32_t frameSize_ = 0;
    std::uint32_t nominalInterval_ = 33;
    std::uint32_t realTimeInterval_ = 33;
    std::int64_t startTick_ = -1;
    std::int64_t currentTick_ = -1;
    std::atomic<std::int64_t> encoded_{0};
    DropCounts drops_;
    // The capture loop's worst step and worst wake-up after its sleep, in
    // microseconds, for the diagnostics.
    std::int64_t slowestStepUs_ = 0, latestWakeUs_ = 0, slowWakes_ = 0, slowSteps_ = 0;
    // Where a frame's time goes, summed in microseconds: the copy from the
    // screen, the pointer, the overlays on the capture thread; the encoder's
    // intake on the thread that feeds it.
    std::int64_t grabUs_ = 0, pointerUs_ = 0, overlayUs_ = 0, grabbed_ = 0;
    std::int64_t writeUs_ = 0, written_ = 0;
    std::int64_t convertUs_ = 0, converted_ = 0; // the converter's own

    std::thread capture_, encode_, convert_;
    bool captureStarted_ = false;
    bool released_ = false;
    std::string tempPath_; // the placeholder this recorder made
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool loopReady_ = false; // the encoder is set up (or failed); under endLock_
    bool captureEnded_ = false;
    std::atomic<bool> captureLoopDone_{false};
    // Set under encodeEndLock_, so the end of the capture loop waits on
    // encodeEndSignal_ for it.
    std::atomic<bool> encodeEnded_{false};
    std::mutex encodeEndLock_;
    std::condition_variable encodeEndSignal_;
    std::atomic<bool> convertEnded_{false};
    // Counted up before a frame is queued and down once its slot is given
    // back, so a frame taken off the queue is still counted while its
    // conversion holds the capture's slot.
    std::atomic<int> toConvert_{0};
    // When Stop was asked for, on the capture clock (ticks since its
    // epoch); 0 until then.
    std::atomic<std::int64_t> stopRequestedAt_{0};
};

} // namespace vorcap
