#pragma once

#include "composition/CMoLayerRenderer.h"
#include "composition/CanvasFrame.h"
#include "composition/CPreviewEngineHolder.h"
#include "composition/PreviewQueues.h"
#include "core/Signal.h"
#include "engine/AudioOutput.h"

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <vector>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// What the controller tells the windows.  Every hook is called on a worker
// thread (or the caller's) and must only post: MakeQueuedPreviewHooks
// wraps hooks into queued calls to a receiver on the UI thread.
struct PreviewControllerHooks {
    std::function<void()> started;
    std::function<void()> stopped;
    // source 0 for a render request, 1 otherwise.
    std::function<void(double time, int source, int reachedEnd)> position;
    // A render request's frame, composed on the worker.
    std::function<void(QImage frame, double time)> renderedFrame;
    std::function<void()> invalidate;
    // A new composition was applied.
    std::function<void()> previewRebuilt;
    std::function<void()> clearFrameCache;
};

// What the controller is made with.
struct PreviewControllerServices {
    std::shared_ptr<CPreviewEngineHolder> holder;
    PreviewControllerHooks hooks;
    CompositorOptions compositor;
    std::function<double()> frameRate; // default: the project's
    QSize projectSize{1920, 1080};
    gfx::ColorF background{0, 0, 0, 1};
    // Tests: the playback clock instead of the sound's, and no clock
    // thread (the test ticks).
    std::function<double()> clock;
    // Tests: what a fetch takes is read off this clock (seconds) instead
    // of the steady clock, so that a fetch from a decoder the test steps
    // costs what the test says, however slow the machine that runs it.
    std::function<double()> fetchClock;
    // Tests: how long the prefetch waits after the player gave no frame
    // before it asks again (zero: as long as it waits when idle); a
    // decoder the test steps never wakes it.
    std::chrono::milliseconds prefetchRetry{0};
    bool clockThread = true;
    bool audio = true;
    // How long Close waits for the threads before those left are given up
    // on (told to stop, and never run beside those of a later Init).
    std::chrono::milliseconds joinBound{5000};
    // How long a pause keeps the frames it queued, for a play or a step on
    // from it that shows them at once; then they go with the pictures the
    // play's canvas frames were composed in, and the preview holds no more
    // than it did before it played.
    std::chrono::milliseconds keepPausedFrames{3000};
};

namespace PreviewDropCause {
enum : int { Late = 0, Empty = 1 };
}

// One frame left out, or one tick that had none: when and why.
struct PreviewDrop {
    int cause = PreviewDropCause::Late;
    double frameTime = 0; // the frame's time (the last one shown for an empty tick)
    double clock = 0;     // the playback clock then
    std::size_t queued = 0;
};

// Frames left out while playing, by cause.
struct PreviewDropCounts {
    long late = 0;  // more than 0.1 s behind the clock while more than 3 were queued
    long empty = 0; // a tick found no frame to show
    // The first of them, in order (at most kKept).
    static constexpr std::size_t kKept = 64;
    std::vector<PreviewDrop> first;
};

// What one play showed, from its start to its stop (or the timeline's end).
// A frame counts as shown only when it was presented in time and whole: one
// presented more than 0.1 s behind the clock counts as late, one with a
// layer drawn empty (its picture could not be made) as empty.
struct PreviewPlayCounts {
    long shown = 0;     // frames presented in time and whole
    long composed = 0;  // frames composed for the canvas (one due with its successor is not)
    long late = 0;      // frames left out or presented behind the clock
    long empty = 0;     // ticks that found no frame, and frames with a layer drawn empty
    long shownLate = 0; // of the late, those presented all the same
    long missing = 0;   // of the empty, the frames presented with a layer drawn empty
    long skipped = 0;   // of the late, those left out before they were decoded
    double from = 0, to = 0; // the first and the last frame's time
    double seconds = 0;      // the play's length on the wall clock, from its clock's start
    double clockSeconds = 0; // how far its clock went meanwhile
    // From the Play asked for to the clock's start, and to the first frame
    // the clock presented (-1: none).
    double startDelay = 0;
    double firstFrameDelay = -1;
    // Frames the clock presented, in time or not.
    long presented() const { return shown + shownLate + missing; }
    // Frames left out behind the clock, decoded or not.
    long leftOut() const { return late - shownLate; }
    // The clock's pace against the wall's.
    double clockRatio() const { return seconds > 0 ? clockSeconds / seconds : 0; }
};

class PreviewControllerCore;

// Plays the timeline in the canvas: a clock, a request and a command
// thread for its whole life, two prefetch threads from its first play, the
// sound output as the clock.  The UI thread calls the public operations,
// which never wait for a decode: what moves the player is handed to the
// request thread, and a stop calls off the fetch a worker waits in.  The
// workers never wait for the UI thread.  Everything the workers use lives in a
// core that each of them shares, so a thread given up on at Close (stuck
// in the engine) never reaches into a controller that is gone.
class CMoEditablePreviewController {
public:
    // The decoded frames queued ahead of the clock: a count, and a bound in
    // bytes that large frames meet first (50 frames of a 1080p project are
    // 400 MB, of a 4K one 1.6 GB, on top of what the decoders hold).  The
    // queue still takes kMinQueuedFrames however large they are.
    static constexpr std::size_t kMaxQueuedFrames = 50;
    static constexpr std::int64_t kMaxQueuedBytes = std::int64_t(256) << 20;
    static constexpr std::size_t kMinQueuedFrames = 6;
    // What a stop that keeps its queue keeps of it (the frames a step
    // forward shows first): the rest is let go and the player seeks back
    // to the first of them.  What is kept goes the same way once the pause
    // has lasted the services' keepPausedFrames.
    static constexpr std::int64_t kMaxKeptBytes = std::int64_t(64) << 20;

    explicit CMoEditablePreviewController(PreviewControllerServices services);
    ~CMoEditablePreviewController();
    CMoEditablePreviewController(const CMoEditablePreviewController&) = delete;
    CMoEditablePreviewController& operator=(const CMoEditablePreviewController&) = delete;

    void Init();
    void Close();

    // From the start the caller took from the document (the playhead, or
    // the range start when the document rewound to it).
    void Play(double start, bool rewound);
    void Stop(int haltPrefetch, int clearQueues);
    void Pause() { Stop(0, 0); }
    int IsStopped() const;
    void SeekTo(double time);
    void PushRequest(std::unique_ptr<PreviewRequest> request);
    void PushCommand(std::unique_ptr<PreviewCommand> command);
    void MarkNeedsReseek();
    void SetColorPickMode(int mode);
    void SetPlayRange(PreviewPlayRange range);

    // The element drawn alone at the project's size, fitted into size
    // keeping its aspect (0 x 0: its own size), written to the path in the
    // format of its extension; 1 when written.
    int SaveElementPicture(const std::shared_ptr<CTElement>& element, const QString& path, QSize size) const;

    LayerManagerPtr GetLayerManager() const;
    std::shared_ptr<CPreviewEngineHolder> GetHolder() const;
    std::shared_ptr<CMoLayerRenderer> GetRenderer() const;
    PreviewDropCounts DropCounts() const;
    // The last play's counts (the one going on, while playing).  Each stop
    // of a play traces them on one line.
    PreviewPlayCounts LastPlayCounts() const;
    std::size_t QueuedFrames() const;
    // The pixels the queued frames hold, a picture shared by several of
    // them counted once.
    std::int64_t QueuedBytes() const;
    // Times the play's prefetch found the queue full and waited for room:
    // the queue holds all it takes, and no frame is fetched meanwhile.
    std::uint64_t PrefetchRoomWaits() const;
    // The most video prefetch loops that ran at once since the controller
    // was made: one, however the plays, stops and closes met.
    int PrefetchLoopsAtOnce() const;
    std::size_t QueuedRequests() const;
    std::size_t QueuedCommands() const;
    // While playing, the clock thread composes each frame it presents for
    // the canvas as laid out here (null: none is composed), publishes it
    // and only then asks the view to repaint.  Set on the UI thread.
    void SetCanvasLayout(std::shared_ptr<const CanvasFrameLayout> layout);
    // The last frame composed so while this play lasts; null when stopped,
    // before the first of a play, or without a layout.  Asking counts as
    // the view's paint: while nobody asks, the clock thread stops
    // composing after a few frames.
    std::shared_ptr<const ComposedCanvasFrame> CanvasFrame() const;
    // One step of the clock thread (the tests tick themselves).
    void Tick();
    double GetClockTime() const;
    KerboVE::AudioOutput& Audio();

private:
    std::shared_ptr<PreviewControllerCore> core_;
};

class CTDocument;
// Starts playback from the document on the UI thread: the play range and
// the start (rewound to the range's start when the playhead is at its
// end) are taken here, so that no worker reads the document.
void PlayFromDocument(CTDocument& document, CMoEditablePreviewController& controller);

// Hooks whose calls reach the receiver's thread through its event loop.
PreviewControllerHooks MakeQueuedPreviewHooks(QObject* receiver, PreviewControllerHooks hooks);
