#pragma once

// The preview controller's shared state and loops. Their code is in a file
// for each thread it runs on: CMoEditablePreviewController.cpp (the
// controller, and the threads' start and end), PreviewControllerUiThread.cpp
// (what the UI thread calls), PreviewControllerClockThread.cpp,
// PreviewControllerRequestThread.cpp, PreviewControllerCommandThread.cpp and
// PreviewControllerPrefetch.cpp.

#include "composition/CMoEditablePreviewController.h"

#include "composition/ElementPicture.h"
#include "core/CVolumeManager.h"
#include "core/SharedSnapshot.h"
#include "document/CProject.h"
#include "model/CTDocument.h"
#include "platform/LargeBlockMemory.h"
#include "platform/Trace.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace preview_core {
using Lock = std::lock_guard<std::mutex>;
constexpr auto kTick = std::chrono::microseconds(1000000 / 30);
// The bounds of the workers' waits.  Each wait is also woken by what
// gives it work (a push, a play, a stop, a frame taken, a seek, a quit);
// the bound only has the worker look again.
constexpr auto kIdleBound = std::chrono::milliseconds(250);
// The prefetch's wait for room in a full queue, and the sound's for its
// output to play some of what is queued (nothing tells of that).
constexpr auto kRoomBound = std::chrono::milliseconds(100);
constexpr std::size_t kMaxQueuedFrames = CMoEditablePreviewController::kMaxQueuedFrames;
constexpr std::int64_t kMaxQueuedBytes = CMoEditablePreviewController::kMaxQueuedBytes;
constexpr std::size_t kMinQueuedFrames = CMoEditablePreviewController::kMinQueuedFrames;
constexpr std::size_t kPrefillFrames = 30;
constexpr double kMaxQueuedSeconds = 3.0;
constexpr double kMaxAudioAhead = 6.0;
constexpr double kLate = 0.1;
// The furthest a skip of late frames leads the clock: a skip that cannot
// land in time within a second leaves out no more than that.
constexpr double kMostSkipLead = 1.0;
// The most a skip's frame is meant to come ahead of the clock (skipSpare_).
constexpr double kMostSkipSpare = 0.5;
// How far the play's clock may fall behind the wall clock where the sound
// does not keep pace (a busy machine gives the sound thread its periods
// late, a slow mix runs dry): the play keeps real time, and the sound
// that comes later than this is left out.
constexpr double kMostSoundLag = 0.15;
constexpr int kMaxUnseenCanvasFrames = 3;
// How often a thread started after a Close that gave up on its
// predecessor looks whether that one has ended.
constexpr auto kPredecessorBound = std::chrono::milliseconds(100);

// Raised by the Close that ends the life of the controller's threads it
// belongs to; a thread given up on keeps its own, so that an Init after
// that Close never sets it going again.
using ThreadLife = std::shared_ptr<std::atomic<bool>>;
// The life of the controller thread this code runs on (null on a caller's
// thread): the fetches it makes give up once it is raised.
inline thread_local const std::atomic<bool>* tLife = nullptr;

// Wakes a worker that waits for state kept elsewhere (atomics, queues
// with locks of their own): a notify that comes after the state changed
// reaches a waiter that looked at it before, so no change goes unseen.
class Wakeup {
public:
    std::uint64_t seen() const
    {
        Lock lock(mutex_);
        return calls_;
    }
    void notify()
    {
        {
            Lock lock(mutex_);
            ++calls_;
        }
        changed_.notify_all();
    }
    // Until a notify after `seen`, or the bound.
    void waitFor(std::uint64_t seen, std::chrono::steady_clock::duration bound)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, bound, [&] { return calls_ != seen; });
    }

private:
    mutable std::mutex mutex_; // guards calls_
    std::condition_variable changed_;
    std::uint64_t calls_ = 0;
};

// The pictures of one frame, or of a queue of them, each counted once: a
// still's frames hand out the same picture again and again.
inline void addPictures(const PreviewFrame& frame, std::vector<std::pair<const void*, std::int64_t>>* pictures)
{
    for (const PreviewLayerImage& layer : frame.layers)
        for (const pimage::CDIBRef* picture : {&layer.image, &layer.mask})
            if (!picture->IsEmpty())
                pictures->emplace_back((*picture)->GetBits(), (*picture)->GetImageSize());
}

inline std::int64_t pictureBytes(std::vector<std::pair<const void*, std::int64_t>> pictures)
{
    std::sort(pictures.begin(), pictures.end());
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (i == 0 || pictures[i].first != pictures[i - 1].first)
            bytes += pictures[i].second;
    return bytes;
}

inline std::int64_t queuedBytes(const std::deque<PreviewFrame>& frames)
{
    std::vector<std::pair<const void*, std::int64_t>> pictures;
    for (const PreviewFrame& frame : frames)
        addPictures(frame, &pictures);
    return pictureBytes(std::move(pictures));
}

// Whether the queue takes no more: its count, its seconds, or its bytes
// with one more frame as large as its last (so that frames of one size
// stay under the bound rather than a frame past it).
inline bool queueFull(const std::deque<PreviewFrame>& frames, std::size_t most)
{
    if (frames.size() >= most
        || (frames.size() > 1 && frames.back().time - frames.front().time > kMaxQueuedSeconds))
        return true;
    if (frames.size() < kMinQueuedFrames)
        return false;
    std::vector<std::pair<const void*, std::int64_t>> last;
    addPictures(frames.back(), &last);
    return queuedBytes(frames) + pictureBytes(std::move(last)) > kMaxQueuedBytes;
}

} // namespace preview_core

// The controller's state and loops, shared by the controller and each of
// its threads.
class PreviewControllerCore : public std::enable_shared_from_this<PreviewControllerCore> {
public:
    explicit PreviewControllerCore(PreviewControllerServices services);
    ~PreviewControllerCore();

    void Init();
    void Close();
    void Play(double start, bool rewound);
    void Stop(int haltPrefetch, int clearQueues);
    int IsStopped() const;
    void SeekTo(double time);
    void PushRequest(std::unique_ptr<PreviewRequest> request);
    void PushCommand(std::unique_ptr<PreviewCommand> command);
    void SetColorPickMode(int mode);
    void SetPlayRange(PreviewPlayRange range);
    PreviewDropCounts DropCounts() const;
    PreviewPlayCounts LastPlayCounts() const;
    std::size_t QueuedFrames() const;
    std::int64_t QueuedBytes() const;
    void Tick();
    double GetClockTime() const;

    // fetched: a frame fetched for a request, a command or a play's start,
    // shown in place of the queue's head (immediate); fetching: the player
    // lock it was fetched under, let go once the frame is applied and
    // before the observers are called.
    // ended: set when the frame shown ended the range, and the caller
    // stops (a caller that holds presentLock_); without it the call stops.
    int presentFrame(int immediate, int source, PreviewFrame* fetched = nullptr,
                     std::unique_lock<std::mutex>* fetching = nullptr, bool* ended = nullptr);
    // Stops a play that showed its last frame, then tells the end.
    void stopAtEnd(int source);
    void composeCanvas(double time);
    std::shared_ptr<const ComposedCanvasFrame> CanvasFrame();
    void noteDrop(int cause, double frameTime, double clock, std::size_t queued);
    void applyFrame(const PreviewFrame& frame);
    // What a fetch gives up on: `calls` (null: none) moving on from what it
    // is now, the close, or the end of the life of the thread it runs on.
    // Read by the player under its lock: atomics only.
    using GiveUp = std::function<bool()>;
    GiveUp giveUpOn(const std::atomic<std::uint64_t>* calls) const;
    // The same from `seen`, the count a caller took when it asked.
    GiveUp giveUpOn(const std::atomic<std::uint64_t>* calls, std::uint64_t seen) const;
    // Moves `calls` on and wakes the fetch that waits in the player, so
    // that one made under it gives up.
    void callOff(std::atomic<std::uint64_t>& calls);
    int fetchAndPresent(bool seekFirst, double time, int source, const GiveUp& giveUp);
    // leaveOutLate: first the frames the play fell too far behind for;
    // playing: nothing is fetched once the play stopped.  True when a
    // frame came (and was queued, unless a stop cleared the queue since).
    bool pushPrefetched(const GiveUp& giveUp, bool leaveOutLate = false, bool playing = false);
    void leaveOutLateFrames();
    // Seconds on the clock a fetch's time is measured on.
    double fetchClock() const;
    // What the frame a skip led to teaches skipLead_: it came, or is
    // still to come, `lag` seconds behind the clock.
    void learnSkipLead(double lag);
    // What the frame after the one a skip led to, come `lag` seconds behind
    // the clock, teaches skipSpare_.
    void learnSkipSpare(double lag);
    void serveRequest(const PreviewRequest& request, const GiveUp& giveUp);
    void serveRenderRequest(const PreviewRequest& request, const GiveUp& giveUp);
    void drainRequests(int executeLast);
    void drainCommands();
    // followLaterSeek: show the new stack at a seek asked for after the
    // command was queued, when that seek will not be served after it.
    void applyCommand(PreviewCommand& command, bool rebuild, bool followLaterSeek, const GiveUp& giveUp);
    // The prefetch threads run from the first play to the close, idle while
    // stopped.  A play from a new place has the fetch under way give up,
    // empties the queues and opens the sound.
    void ensurePrefetch();
    void resetPrefetch();
    // Both queues emptied; a frame or a block fetched before is not queued
    // after.
    void clearQueues();
    void queueSound(KerboVE::KerboVEMediaSample* block, std::uint64_t epoch);
    // The queue cut down to `keepBytes`, the player moved back to the
    // first frame let go (under the player lock, which a fetch and its
    // push hold: one in flight is queued after what is kept).
    void trimQueue(std::int64_t keepBytes);
    void trimQueueFetching(std::int64_t keepBytes);
    // A trim asked for on the UI thread: made at once when no fetch holds
    // the player lock, else handed to the request thread, so that the UI
    // thread never waits for a decode.
    void askTrim(std::int64_t keepBytes);
    // The request thread's: the trim handed over, unless a play began.
    void trimAsked();
    std::chrono::steady_clock::duration untilPausedFramesGo() const;
    // The request thread's: the frames a pause kept and the pictures the
    // play's canvas frames pooled, let go once the stop has lasted long
    // enough.
    void letGoOfPausedFrames();
    // A play's start: the player moved to it, then the clock started (a
    // caller that ticks has its queue prefilled first).  generation 0 for
    // one made on the caller, else the start asked for that a stop, a seek
    // or the close calls off.
    struct PlayStart {
        double start = 0;
        bool rewound = false;
        bool reseek = false; // the player is moved to the frame after the start
        std::uint64_t generation = 0;
        std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
        std::uint64_t calls = 0; // startCalls_ when it was asked for
    };
    void runStart(const PlayStart& start, const GiveUp& giveUp);
    bool startCurrent(std::uint64_t generation) const;
    // The request thread's: the start asked for, if any.
    void serveStartAsked();
    void cancelStart();
    // Stopped, and no start asked for or under way.
    int IsIdle() const;
    void prefill(std::uint64_t generation, const GiveUp& giveUp);
    void resetClock();
    bool seek(double t);
    double frameRate() const;
    // The loops end when their thread's life does.
    void clockLoop(const std::atomic<bool>& ended);
    void requestLoop(const std::atomic<bool>& ended);
    void commandLoop(const std::atomic<bool>& ended);
    void videoPrefetchLoop(const std::atomic<bool>& ended);
    void audioPrefetchLoop(const std::atomic<bool>& ended);
    // Under lifeMutex_.  The thread's loop begins once the one it takes
    // the place of (given up on at a Close) has ended.
    void startThread(std::thread& thread, std::shared_future<void>& done,
                     void (PreviewControllerCore::*loop)(const std::atomic<bool>&));
    // Waits until the deadline at most; a thread not ended then was told to
    // stop by its life and is left to end on its own.
    void joinThread(std::thread& thread, const std::shared_future<void>& done,
                    std::chrono::steady_clock::time_point deadline);

    PreviewControllerServices services_;
    LayerManagerPtr manager_;
    std::shared_ptr<CMoLayerRenderer> renderer_;        // the canvas view's, on the UI thread
    std::shared_ptr<CMoLayerRenderer> requestRenderer_; // the request thread's
    pimage::CDirect2DContextWrapperPtr requestWrapper_;
    // The canvas frames composed while playing, under canvasMutex_ (the
    // clock thread's, and the UI thread's presents at the start of a play).
    std::mutex canvasMutex_;
    std::shared_ptr<CMoLayerRenderer> canvasRenderer_;
    pimage::CDirect2DContextWrapperPtr canvasWrapper_;
    SharedSnapshot<const CanvasFrameLayout> canvasLayout_;
    // The frames are tagged with the play they belong to: a play's start
    // and a stop each count one on, and a frame of another count is
    // never handed out, however late its composition ended.
    SharedSnapshot<const std::pair<std::uint64_t, std::shared_ptr<const ComposedCanvasFrame>>> canvasFrame_;
    std::atomic<std::uint64_t> playSerial_{0};
    // Frames published since the view last asked for one: a view that is
    // not painting (hidden, minimised) costs no compositions past a few.
    std::atomic<int> canvasUnseen_{0};
    KerboVE::AudioOutput audio_;

    std::atomic<int> quit_{0};
    preview_core::ThreadLife life_ = std::make_shared<std::atomic<bool>>(false); // guarded by lifeMutex_
    // Moved on by what calls off the fetches of a thread: the prefetch's
    // by every stop and by a play from a new place, a request's by a seek
    // asked for after it, a start's by a stop.  The requests and the starts
    // take theirs on the UI thread when they are asked for.
    std::atomic<std::uint64_t> prefetchCalls_{0};
    std::atomic<std::uint64_t> requestCalls_{0};
    std::atomic<std::uint64_t> startCalls_{0};
    // Video prefetch loops running now, and the most that ever ran at once.
    std::atomic<int> videoLoops_{0};
    std::atomic<int> mostVideoLoops_{0};
    std::atomic<int> needsReseek_{0};
    std::atomic<int> playStarting_{0};
    std::atomic<int> commandBusy_{0};
    std::atomic<int> audioOpen_{0};
    // Times the video prefetch found the queue full and rested for room.
    std::atomic<std::uint64_t> roomWaits_{0};
    // The time of the frame the player gives next; -1 when not known.
    std::atomic<double> nextFetch_{-1};
    // How long the prefetch's last fetch and the one before it took, in
    // seconds.
    std::atomic<double> lastFetchSeconds_{0};
    std::atomic<double> fetchBeforeSeconds_{0};
    // How much further than one fetch a skip of late frames leads, learnt
    // from how late the frame it led to came: the frames a skip leaves
    // out are still decoded on the way there (only their conversion is
    // saved), so on a machine that cannot keep up a skip to the clock plus
    // one fetch lands behind the clock again, and every frame after it is
    // shown late.  Set back by a seek.
    std::atomic<double> skipLead_{0};
    // How much ahead of the clock the frame a skip leads to is meant to
    // come.  A decoder that seeks to a key frame gives the frames after it
    // slowly at first (its threads fill again): one that lands just in time
    // shows that one frame, and the next comes too late and has the play
    // skip again.  Learnt from how late the frame after the skip's came,
    // and let go a little at a time while it comes in time.  Set back by a
    // seek.
    std::atomic<double> skipSpare_{0};
    // The time of the frame the last skip led to, until it is fetched (-1:
    // none), and then until the frame after it is (landed_).
    std::atomic<double> skippedTo_{-1};
    std::atomic<double> landed_{-1};

    mutable std::mutex stoppedMutex_; // guards stopped_, pausedAt_ and the start's state below
    int stopped_ = 1;
    // A start handed to the request thread (asked, not yet taken), whether
    // one is asked or under way, and the count that a stop moves on so that
    // one under way ends without starting.
    std::optional<PlayStart> startAsked_;
    bool starting_ = false;
    std::uint64_t startGeneration_ = 0;
    // Held by the start's last step (the flag and the sound's clock) and by
    // a stop before the others, so that the sound never plays past a stop.
    std::mutex startMutex_;
    // When the stop came; unset while playing and once what the play left
    // (the kept frames, the canvas's pooled pictures) went.
    std::optional<std::chrono::steady_clock::time_point> pausedAt_;
    std::mutex colorPickMutex_;       // guards colorPick_
    int colorPick_ = 0;
    std::mutex presentLock_; // held by each present step and by Stop around stopped_
    std::mutex requestLock_; // held while one request is served; after commandLock_
    std::mutex commandLock_; // held while one command is applied
    // The commands' and the requests' threads, and the two prefetch
    // threads (what the clock takes, a play, a stop, a seek).
    preview_core::Wakeup commandWake_, requestWake_, prefetchWake_;
    preview_core::Wakeup clockWake_; // the clock thread's, between ticks: only the close calls it
    std::mutex trimMutex_; // guards trimAsked_
    std::optional<std::int64_t> trimAsked_;
    // Guards the engine player's position, which the requests, the
    // commands, the play's start and the prefetch share: held from a seek
    // through the fetch that answers it, and by each prefetch fetch with
    // its push, so that no frame of the play is fetched between a seek and
    // its frame, and none fetched before a seek is queued after it.  Taken
    // before frameMutex_ and the holder's mutexes.
    std::mutex playerMutex_;
    mutable std::mutex frameMutex_; // guards frames_, range_, videoBase_ and lastPresented_
    std::deque<PreviewFrame> frames_;
    PreviewPlayRange range_;
    mutable std::mutex dropMutex_; // guards drops_
    PreviewDropCounts drops_;
    PreviewPlayCounts play_; // guarded by dropMutex_
    std::chrono::steady_clock::time_point playBegan_; // guarded by dropMutex_
    // Set by a present step whose next frame is due as well.
    std::atomic<bool> dueAgain_{false};
    std::mutex lifeMutex_; // guards the thread handles below against two Close calls

    PreviewLockedQueue<PreviewRequest> requests_;
    PreviewLockedQueue<PreviewCommand> commands_;
    // The time of the last seek asked for and how many were: a composition
    // queued before a seek shows the seek's time, not the playhead it was
    // queued at.
    std::mutex seekMutex_; // guards the two below
    double latestSeek_ = 0;
    std::uint64_t seeksAsked_ = 0;

    std::thread clockThread_, requestThread_, commandThread_, videoThread_, audioThread_;
    std::shared_future<void> clockDone_, requestDone_, commandDone_, videoDone_, audioDone_;
    double videoBase_ = -1;     // guarded by frameMutex_
    // Moved on by each clearing of the queue (under frameMutex_), and of
    // the sound's (under soundQueueMutex_): a fetch that began before does
    // not queue what it got.
    std::uint64_t frameEpoch_ = 0;
    std::mutex soundQueueMutex_; // guards soundEpoch_; held to queue a block and to clear the queue
    std::uint64_t soundEpoch_ = 0;
    // The play's clock where it started (guarded by dropMutex_).
    double clockFrom_ = 0;
    double lastPresented_ = -1; // guarded by frameMutex_; -1 before the first frame of a play
    // Last, so that it disconnects before the output it sets goes.
    Signal<int>::Connection volumeConnection_;
};
