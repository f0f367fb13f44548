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

namespace {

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
thread_local const std::atomic<bool>* tLife = nullptr;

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
void addPictures(const PreviewFrame& frame, std::vector<std::pair<const void*, std::int64_t>>* pictures)
{
    for (const PreviewLayerImage& layer : frame.layers)
        for (const pimage::CDIBRef* picture : {&layer.image, &layer.mask})
            if (!picture->IsEmpty())
                pictures->emplace_back((*picture)->GetBits(), (*picture)->GetImageSize());
}

std::int64_t pictureBytes(std::vector<std::pair<const void*, std::int64_t>> pictures)
{
    std::sort(pictures.begin(), pictures.end());
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (i == 0 || pictures[i].first != pictures[i - 1].first)
            bytes += pictures[i].second;
    return bytes;
}

std::int64_t queuedBytes(const std::deque<PreviewFrame>& frames)
{
    std::vector<std::pair<const void*, std::int64_t>> pictures;
    for (const PreviewFrame& frame : frames)
        addPictures(frame, &pictures);
    return pictureBytes(std::move(pictures));
}

// Whether the queue takes no more: its count, its seconds, or its bytes
// with one more frame as large as its last (so that frames of one size
// stay under the bound rather than a frame past it).
bool queueFull(const std::deque<PreviewFrame>& frames, std::size_t most)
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

} // namespace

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
    // What the frame a skip led to teaches skipLead_: it came, or is
    // still to come, `lag` seconds behind the clock.
    void learnSkipLead(double lag);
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
    // A play's start: the player moved to it and the queue prefilled, then
    // the clock started.  generation 0 for one made on the caller, else the
    // start asked for that a stop, a seek or the close calls off.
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
    ThreadLife life_ = std::make_shared<std::atomic<bool>>(false); // guarded by lifeMutex_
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
    // The time of the frame the last skip led to, until it is fetched (-1:
    // none).
    std::atomic<double> skippedTo_{-1};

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
    Wakeup commandWake_, requestWake_, prefetchWake_;
    Wakeup clockWake_; // the clock thread's, between ticks: only the close calls it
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

PreviewControllerCore::PreviewControllerCore(PreviewControllerServices services)
    : services_(std::move(services))
{
    // The sound callback reads the volume from the output's atomic; the
    // volume manager's signal keeps it current.
    audio_.setVolume(CVolumeManager::GetInstance().GetStoredVolume() * 128 / 100);
    audio_.setMostLag(kMostSoundLag);
    volumeConnection_ = CVolumeManager::GetInstance().volumeChanged.connect(
        [this](int volume) { audio_.setVolume(volume * 128 / 100); });
    manager_ = std::make_shared<CMoMultiLayerManager>();
    renderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    renderer_->SetLayerManager(manager_);
    requestRenderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    requestRenderer_->SetLayerManager(manager_);
    requestWrapper_ = pimage::CreateDirect2DDeviceContext();
    canvasRenderer_ = std::make_shared<CMoLayerRenderer>(services_.compositor);
    canvasRenderer_->SetLayerManager(manager_);
    canvasWrapper_ = pimage::CreateDirect2DDeviceContext();
    if (services_.holder)
        services_.holder->SetLayerManager(manager_);
}

PreviewControllerCore::~PreviewControllerCore()
{
    // Only a thread that was given up on can drop the last reference, and
    // its handle was detached then; a handle still joinable here belongs to
    // a thread that has finished with the core.
    for (std::thread* t : {&clockThread_, &requestThread_, &commandThread_, &videoThread_, &audioThread_})
        if (t->joinable())
            t->detach();
}

double PreviewControllerCore::frameRate() const
{
    const double fps = services_.frameRate ? services_.frameRate() : GetProjectFrameRate();
    return fps > 0 ? fps : 30.0;
}

void PreviewControllerCore::Init()
{
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (commandThread_.joinable())
        return;
    quit_.store(0);
    if (services_.clockThread)
        startThread(clockThread_, clockDone_, &PreviewControllerCore::clockLoop);
    startThread(requestThread_, requestDone_, &PreviewControllerCore::requestLoop);
    startThread(commandThread_, commandDone_, &PreviewControllerCore::commandLoop);
}

void PreviewControllerCore::startThread(std::thread& thread, std::shared_future<void>& done,
                                        void (PreviewControllerCore::*loop)(const std::atomic<bool>&))
{
    auto finished = std::make_shared<std::promise<void>>();
    const std::shared_future<void> before = done;
    done = finished->get_future().share();
    // The thread holds the core, never the controller: one left running
    // past Close keeps what it reads alive until it ends.
    thread = std::thread([self = shared_from_this(), finished, loop, before, life = life_] {
        tLife = life.get();
        // Never beside the thread it takes the place of: one given up on
        // at a Close leaves an engine call only to find its life ended.
        bool waited = false;
        while (before.valid() && before.wait_for(kPredecessorBound) != std::future_status::ready && !life->load())
            if (!std::exchange(waited, true))
                platform::traceWarning(QStringLiteral("A preview thread waits for the one it replaces to end"));
        try {
            if (!life->load())
                ((*self).*loop)(*life);
        } catch (...) {
            platform::traceException(QStringLiteral("preview thread"));
        }
        finished->set_value();
    });
}

void PreviewControllerCore::joinThread(std::thread& thread, const std::shared_future<void>& done,
                                       std::chrono::steady_clock::time_point deadline)
{
    if (!thread.joinable())
        return;
    if (!done.valid() || done.wait_until(deadline) == std::future_status::ready) {
        thread.join();
        return;
    }
    // An engine call that does not come back must not hang the editor's
    // exit; the thread was told to stop (its life ended) and ends on its
    // own, and the one started in its place waits for that.
    platform::traceWarning(QStringLiteral("A preview thread did not end in time and was left running"));
    thread.detach();
}

void PreviewControllerCore::Close()
{
    // A play going on ends as at a stop (its line in the log), which waits
    // for nothing.
    Stop(1, 1);
    std::lock_guard<std::mutex> life(lifeMutex_);
    quit_.store(1);
    life_->store(true);
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        cancelStart();
    }
    // Every wait a thread may sit in is woken: its own, and the player's
    // for the frame a fetch waits on.
    ++prefetchCalls_;
    ++requestCalls_;
    ++startCalls_;
    if (services_.holder)
        services_.holder->WakeFetches();
    commandWake_.notify();
    requestWake_.notify();
    prefetchWake_.notify();
    clockWake_.notify();
    const auto deadline = std::chrono::steady_clock::now() + services_.joinBound;
    joinThread(commandThread_, commandDone_, deadline);
    joinThread(requestThread_, requestDone_, deadline);
    joinThread(clockThread_, clockDone_, deadline);
    joinThread(videoThread_, videoDone_, deadline);
    joinThread(audioThread_, audioDone_, deadline);
    audio_.close();
    audioOpen_.store(0);
    clearQueues();
    requests_.Clear();
    commands_.Clear();
    if (manager_)
        manager_->Clear();
    canvasFrame_.store(nullptr);
    // The threads of the next Init live a life of their own.
    life_ = std::make_shared<std::atomic<bool>>(false);
}

int PreviewControllerCore::IsStopped() const
{
    std::lock_guard<std::mutex> lock(stoppedMutex_);
    return stopped_;
}

void PreviewControllerCore::SetPlayRange(PreviewPlayRange range)
{
    Lock lock(frameMutex_);
    range_ = range;
}

void PreviewControllerCore::SetColorPickMode(int mode)
{
    std::lock_guard<std::mutex> lock(colorPickMutex_);
    colorPick_ = mode;
    if (manager_)
        manager_->SetColorPickMode(mode);
}

PreviewDropCounts PreviewControllerCore::DropCounts() const
{
    std::lock_guard<std::mutex> lock(dropMutex_);
    return drops_;
}

PreviewPlayCounts PreviewControllerCore::LastPlayCounts() const
{
    std::lock_guard<std::mutex> lock(dropMutex_);
    return play_;
}

std::size_t PreviewControllerCore::QueuedFrames() const
{
    Lock lock(frameMutex_);
    return frames_.size();
}

std::int64_t PreviewControllerCore::QueuedBytes() const
{
    Lock lock(frameMutex_);
    return queuedBytes(frames_);
}

double PreviewControllerCore::GetClockTime() const
{
    return services_.clock ? services_.clock() : audio_.clockTime();
}

bool PreviewControllerCore::seek(double t)
{
    const bool sought = services_.holder && services_.holder->Seek(t);
    nextFetch_.store(sought ? t : -1);
    skipLead_.store(0);
    skippedTo_.store(-1);
    // A prefetch at the end of the timeline has frames to fetch again.
    prefetchWake_.notify();
    return sought;
}

void PreviewControllerCore::Tick()
{
    bool ended = false;
    {
        Lock lock(presentLock_);
        if (!IsStopped())
            presentFrame(0, 1, nullptr, nullptr, &ended);
    }
    if (ended)
        stopAtEnd(1);
}

void PreviewControllerCore::stopAtEnd(int source)
{
    const bool wasPlaying = !IsStopped();
    double end = 0;
    {
        Lock lock(frameMutex_);
        end = range_.end;
    }
    Stop(0, 1);
    // The end is told after the stop, so that the window always takes it
    // as a stopped preview's: the playhead stays on the last frame shown,
    // whose picture the canvas keeps, rather than moving to the end's
    // time, where no clip is left to draw. Told before the stop, it found
    // the play still running as often as not on a busy machine.
    if (wasPlaying && services_.hooks.position)
        services_.hooks.position(end, source, 1);
    if (services_.hooks.invalidate)
        services_.hooks.invalidate();
}

void PreviewControllerCore::noteDrop(int cause, double frameTime, double clock, std::size_t queued)
{
    std::lock_guard<std::mutex> drops(dropMutex_);
    ++(cause == PreviewDropCause::Late ? drops_.late : drops_.empty);
    ++(cause == PreviewDropCause::Late ? play_.late : play_.empty);
    if (drops_.first.size() < PreviewDropCounts::kKept)
        drops_.first.push_back(PreviewDrop{cause, frameTime, clock, queued});
}

void PreviewControllerCore::clockLoop(const std::atomic<bool>& ended)
{
    auto next = std::chrono::steady_clock::now();
    const std::uint64_t seen = clockWake_.seen();
    while (!ended.load()) {
        dueAgain_.store(false);
        Tick();
        // The present step's own time comes off the period.
        next += kTick;
        const auto now = std::chrono::steady_clock::now();
        // A tick that came late (the machine was busy) finds the next frame
        // due already: it is shown a quarter period later rather than a
        // whole one, so that the lag does not stay until frames have to be
        // left out.
        if (dueAgain_.load())
            next = std::min(next, now + kTick / 4);
        if (next < now)
            next = now;
        else // the close ends the wait
            clockWake_.waitFor(seen, next - now);
    }
}

int PreviewControllerCore::presentFrame(int immediate, int source, PreviewFrame* fetched,
                                        std::unique_lock<std::mutex>* fetching, bool* ended)
{
    double t = 0;
    double clock = 0;
    int reachedEnd = 0;
    bool presented = false;
    bool behind = false; // the next frame is due as well
    if (fetched)
        immediate = 1;
    {
        Lock lock(frameMutex_);
        if (fetched) {
            // What was queued came before the fetched frame; it never passes
            // through the queue, where the clock thread would show it as one
            // of the play's.
            frames_.clear();
        } else if (frames_.empty()) {
            if (immediate)
                return 0;
            // The player gives nothing past the timeline's end: a range that
            // ends there ends when its last frame was shown.
            if (lastPresented_ >= 0 && lastPresented_ + 1.0 / frameRate() >= range_.end - 1e-6) {
                t = range_.end;
                reachedEnd = 1;
            } else {
                noteDrop(PreviewDropCause::Empty, lastPresented_, GetClockTime(), 0);
                return 0;
            }
        }
        if (!reachedEnd && !immediate) {
            clock = GetClockTime();
            // Only a frame more than kLate behind the clock is left out, and
            // only while more than three are queued: one that is merely due
            // with its successor is shown, and the clock thread comes back
            // early for the next (see clockLoop).
            while (frames_.size() > 3 && clock - frames_.front().time > kLate) {
                noteDrop(PreviewDropCause::Late, frames_.front().time, clock, frames_.size());
                frames_.pop_front();
            }
            if (clock < frames_.front().time)
                return 1;
            behind = frames_.size() > 1 && frames_[1].time <= clock;
            dueAgain_.store(behind);
        }
        if (!reachedEnd) {
            PreviewFrame head;
            if (fetched) {
                head = std::move(*fetched);
            } else {
                head = std::move(frames_.front());
                frames_.pop_front();
            }
            applyFrame(head);
            presented = true;
            t = head.time;
            if (!immediate) {
                std::lock_guard<std::mutex> drops(dropMutex_);
                if (play_.presented() == 0) {
                    play_.from = t;
                    play_.firstFrameDelay =
                        play_.startDelay
                        + std::chrono::duration<double>(std::chrono::steady_clock::now() - playBegan_).count();
                }
                play_.to = t;
                // A frame the decoding could not make in time, or made
                // without a layer's picture, was not shown as it should
                // have been.
                if (head.missing > 0) {
                    ++play_.missing;
                    ++play_.empty;
                } else if (clock - t > kLate) {
                    ++play_.shownLate;
                    ++play_.late;
                } else {
                    ++play_.shown;
                }
            }
            lastPresented_ = t;
            if (!(range_.end - t >= 1e-6)) {
                t = range_.end;
                reachedEnd = 1;
            }
        }
        if (reachedEnd)
            lastPresented_ = -1;
    }
    if (fetching)
        fetching->unlock();
    // A frame left the queue: the prefetch has room.
    if (presented || reachedEnd)
        prefetchWake_.notify();
    // The composition, the observers and the stop run without the frame
    // queue's lock: the prefetch goes on meanwhile.
    if (presented) {
        // A frame whose successor is due already is shown for no time: the
        // clock thread's time goes to the successor's composition.
        if (!behind)
            composeCanvas(t);
        if (services_.hooks.invalidate)
            services_.hooks.invalidate();
    }
    if (!reachedEnd && !IsStopped() && services_.hooks.position)
        services_.hooks.position(t, source, 0);
    if (reachedEnd) {
        if (ended)
            *ended = true;
        else
            stopAtEnd(source);
    }
    return 1;
}

void PreviewControllerCore::applyFrame(const PreviewFrame& frame)
{
    if (manager_)
        for (const PreviewLayerImage& layer : frame.layers)
            if (!layer.image.IsEmpty())
                manager_->SetLayerImages(layer.image, layer.mask, layer.index, frame.time);
}

void PreviewControllerCore::composeCanvas(double time)
{
    const std::shared_ptr<const CanvasFrameLayout> layout = canvasLayout_.load();
    if (!layout)
        return;
    // The play this frame belongs to, taken before asking whether it goes
    // on: a stop that comes after makes the frame one nobody is handed.
    const std::uint64_t serial = playSerial_.load();
    if (IsStopped())
        return;
    if (canvasUnseen_.load() >= kMaxUnseenCanvasFrames) {
        // What the view would be handed now is older than the layers: it
        // composes its own when it paints again.
        canvasFrame_.store(nullptr);
        return;
    }
    std::shared_ptr<const ComposedCanvasFrame> frame;
    {
        std::lock_guard<std::mutex> lock(canvasMutex_);
        frame = ComposeCanvasFrame(*canvasRenderer_, canvasWrapper_, *layout, time);
    }
    if (frame) {
        {
            std::lock_guard<std::mutex> drops(dropMutex_);
            ++play_.composed;
        }
        ++canvasUnseen_;
        canvasFrame_.store(std::make_shared<const std::pair<std::uint64_t, std::shared_ptr<const ComposedCanvasFrame>>>(
            serial, std::move(frame)));
    }
}

std::shared_ptr<const ComposedCanvasFrame> PreviewControllerCore::CanvasFrame()
{
    canvasUnseen_.store(0);
    const auto tagged = canvasFrame_.load();
    if (!tagged || tagged->first != playSerial_.load() || IsStopped())
        return nullptr;
    return tagged->second;
}

// Seeks when asked, fetches the next frame and presents that very frame:
// the answer to a request is the frame at its time whether or not a play
// prefetches beside it.
PreviewControllerCore::GiveUp PreviewControllerCore::giveUpOn(const std::atomic<std::uint64_t>* calls) const
{
    return giveUpOn(calls, calls ? calls->load() : 0);
}

PreviewControllerCore::GiveUp PreviewControllerCore::giveUpOn(const std::atomic<std::uint64_t>* calls,
                                                              std::uint64_t seen) const
{
    const std::atomic<bool>* life = tLife;
    return [this, calls, seen, life] {
        return (calls && calls->load() != seen) || quit_.load() || (life && life->load());
    };
}

void PreviewControllerCore::callOff(std::atomic<std::uint64_t>& calls)
{
    ++calls;
    if (services_.holder)
        services_.holder->WakeFetches();
}

int PreviewControllerCore::fetchAndPresent(bool seekFirst, double time, int source, const GiveUp& giveUp)
{
    std::unique_lock<std::mutex> fetching(playerMutex_);
    if (seekFirst)
        seek(time);
    PreviewFrame frame;
    if (!services_.holder || !services_.holder->FetchFrame(&frame, giveUp))
        return 0;
    nextFetch_.store(frame.time + 1.0 / frameRate());
    return presentFrame(1, source, &frame, &fetching);
}

// One frame of the play onto the queue; false when the player gave none.
bool PreviewControllerCore::pushPrefetched(const GiveUp& giveUp, bool leaveOutLate, bool playing)
{
    std::lock_guard<std::mutex> fetching(playerMutex_);
    // A stop that came while this waited for the player lock.
    if ((playing && IsStopped()) || giveUp())
        return false;
    if (leaveOutLate)
        leaveOutLateFrames();
    std::uint64_t epoch = 0;
    {
        Lock lock(frameMutex_);
        epoch = frameEpoch_;
    }
    PreviewFrame frame;
    const auto began = std::chrono::steady_clock::now();
    if (!services_.holder || !services_.holder->FetchFrame(&frame, giveUp))
        return false;
    fetchBeforeSeconds_.store(lastFetchSeconds_.exchange(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));
    nextFetch_.store(frame.time + 1.0 / frameRate());
    if (const double to = skippedTo_.load(); to >= 0 && frame.time >= to - 1e-6)
        learnSkipLead(GetClockTime() - frame.time);
    Lock lock(frameMutex_);
    // A queue cleared meanwhile belongs to a place the player is moved
    // from before it is played again.
    if (frameEpoch_ == epoch)
        frames_.push_back(std::move(frame));
    return true;
}

// Under playerMutex_.  A play that decodes slower than real time would
// show every frame later than the last: the frames it would show too late
// are left out before they are decoded or composed, and the play goes on
// at the clock.
void PreviewControllerCore::leaveOutLateFrames()
{
    if (!services_.holder || IsStopped())
        return;
    const double next = nextFetch_.load();
    double base = -1;
    {
        Lock lock(frameMutex_);
        base = videoBase_;
    }
    if (next < 0 || base < 0)
        return;
    const double clock = GetClockTime();
    // What the next fetch will take: the shorter of the last two, since
    // one that waited for a cut's clip to open is not followed by another.
    const double fetch = std::clamp(std::min(lastFetchSeconds_.load(), fetchBeforeSeconds_.load()), 0.0, 0.5);
    const double pending = skippedTo_.load();
    if (pending >= 0) {
        // The frame the last skip led to is still being decoded to: while
        // it may come in time, a further skip only adds to the frames
        // decoded on the way.  Once it cannot, the next skip leads further
        // by as much as it is late already.
        if (clock - pending <= kLate)
            return;
        learnSkipLead(clock - pending);
    } else {
        // The frame fetched next is due when its decode ends, and is shown
        // at a tick after that: one that would come later than kLate less
        // a frame behind the clock is not decoded.
        if (clock + fetch - next <= kLate - 1.0 / frameRate())
            return;
    }
    const double lead = std::min(fetch + skipLead_.load(), kMostSkipLead);
    const std::int64_t left = services_.holder->SkipFramesBefore(clock + lead);
    if (left <= 0)
        return;
    nextFetch_.store(next + double(left) / frameRate());
    skippedTo_.store(next + double(left) / frameRate());
    Lock drops(dropMutex_);
    play_.late += long(left);
    play_.skipped += long(left);
}

// Under playerMutex_.  A frame a skip led to that came behind the clock
// has the next skip lead further by as much; one that came early, by half
// as much less, so that a machine that keeps up again is soon skipping no
// more than it must.
void PreviewControllerCore::learnSkipLead(double lag)
{
    skippedTo_.store(-1);
    const double lead = skipLead_.load() + (lag > 0 ? lag : lag / 2);
    skipLead_.store(std::clamp(lead, 0.0, kMostSkipLead));
}

void PreviewControllerCore::PushRequest(std::unique_ptr<PreviewRequest> request)
{
    if (!request)
        return;
    const bool seeks = request->seek != 0;
    if (seeks) {
        std::lock_guard<std::mutex> lock(seekMutex_);
        latestSeek_ = request->time;
        ++seeksAsked_;
    }
    // A seek makes the frame an earlier request is fetching one nobody
    // wants; its own fetch gives up only for a later one.
    if (seeks)
        callOff(requestCalls_);
    request->seekCount = requestCalls_.load();
    requests_.Push(std::move(request));
    requestWake_.notify();
}

void PreviewControllerCore::PushCommand(std::unique_ptr<PreviewCommand> command)
{
    if (!command)
        return;
    {
        std::lock_guard<std::mutex> lock(seekMutex_);
        command->seeksBefore = seeksAsked_;
    }
    commands_.Push(std::move(command));
    commandWake_.notify();
}

void PreviewControllerCore::SeekTo(double time)
{
    Stop(1, 1);
    auto r = std::make_unique<PreviewRequest>();
    r->kind = PreviewRequestKind::RenderAtTime;
    r->time = time;
    r->seek = 1;
    PushRequest(std::move(r));
}

void PreviewControllerCore::serveRenderRequest(const PreviewRequest& request, const GiveUp& giveUp)
{
    if (fetchAndPresent(request.seek != 0, request.time, 0, giveUp)) {
        // The frame is composed here and posted; the window paints it
        // later, so nothing waits for the UI thread.
        if (services_.hooks.renderedFrame && requestRenderer_ && requestWrapper_) {
            const QSize size = services_.projectSize;
            requestWrapper_->BeginDraw();
            gfx::BitmapPtr frame = requestRenderer_->RenderFrame(requestWrapper_, QRect(QPoint(0, 0), size), {}, 1.0f,
                                                                 size, request.time, 0, services_.background);
            requestWrapper_->EndDraw();
            if (frame)
                services_.hooks.renderedFrame(frame->image().mirrored(false, true), request.time);
        }
    } else if (services_.hooks.invalidate) {
        services_.hooks.invalidate();
    }
    needsReseek_.store(1);
}

void PreviewControllerCore::serveRequest(const PreviewRequest& r, const GiveUp& giveUp)
{
    switch (r.kind) {
    case PreviewRequestKind::RenderAtTime: serveRenderRequest(r, giveUp); break;
    case PreviewRequestKind::ShowNextFrame:
        if (r.seek)
            seek(r.time);
        if (!presentFrame(1, 1))
            fetchAndPresent(false, 0, 1, giveUp);
        needsReseek_.store(1);
        break;
    case PreviewRequestKind::ShowFrameAfterSeek:
        fetchAndPresent(r.seek != 0, r.time, 1, giveUp);
        needsReseek_.store(1);
        break;
    default: break;
    }
}

void PreviewControllerCore::requestLoop(const std::atomic<bool>& ended)
{
    while (!ended.load()) {
        const std::uint64_t seen = requestWake_.seen();
        std::chrono::steady_clock::duration bound = kIdleBound;
        // A play's start takes the command lock and then the request lock,
        // so it is made without the latter.
        serveStartAsked();
        // While a command is applied its requests wait: it clears them.
        if (!commandBusy_.load()) {
            Lock lock(requestLock_);
            std::unique_ptr<PreviewRequest> r = requests_.Pop();
            if (r)
                serveRequest(*r, giveUpOn(&requestCalls_, r->seekCount));
            trimAsked();
            letGoOfPausedFrames();
            if (r)
                continue;
            bound = std::min(bound, untilPausedFramesGo());
        }
        requestWake_.waitFor(seen, bound);
    }
}

std::chrono::steady_clock::duration PreviewControllerCore::untilPausedFramesGo() const
{
    Lock lock(stoppedMutex_);
    if (!stopped_ || !pausedAt_)
        return kIdleBound;
    const auto left = *pausedAt_ + services_.keepPausedFrames - std::chrono::steady_clock::now();
    return std::max<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(1));
}

void PreviewControllerCore::drainRequests(int executeLast)
{
    Lock lock(requestLock_);
    while (requests_.Size() > std::size_t(executeLast ? 1 : 0))
        requests_.Pop();
    if (executeLast)
        if (auto r = requests_.Pop())
            serveRenderRequest(*r, giveUpOn(&requestCalls_, r->seekCount));
}

void PreviewControllerCore::applyCommand(PreviewCommand& command, bool rebuild, bool followLaterSeek,
                                         const GiveUp& giveUp)
{
    if (command.clearFrameCache && services_.hooks.clearFrameCache)
        services_.hooks.clearFrameCache();
    if (services_.holder)
        services_.holder->OpenComposition(command.option.get());
    if (followLaterSeek) {
        // A seek asked for after the command was queued has moved the
        // playhead since, and was served before it or dropped for it: the
        // new stack is shown there.
        std::lock_guard<std::mutex> lock(seekMutex_);
        if (seeksAsked_ != command.seeksBefore)
            command.range.playhead = latestSeek_;
    }
    SetPlayRange(command.range);
    if (command.layers && manager_)
        manager_->TakeTracksFrom(*command.layers);
    if (command.seek) {
        fetchAndPresent(true, command.range.playhead, 1, giveUp);
        needsReseek_.store(1);
    }
    if (command.select && manager_)
        manager_->SelectLayerByElement(command.select.get());
    if (services_.hooks.invalidate)
        services_.hooks.invalidate();
    if (rebuild && services_.hooks.previewRebuilt)
        services_.hooks.previewRebuilt();
}

void PreviewControllerCore::commandLoop(const std::atomic<bool>& ended)
{
    while (!ended.load()) {
        const std::uint64_t seen = commandWake_.seen();
        {
            Lock lock(commandLock_);
            if (auto c = commands_.Pop()) {
                commandBusy_.store(1);
                {
                    Lock requests(requestLock_);
                    requests_.Clear();
                }
                if (!IsStopped())
                    Stop(1, 1);
                applyCommand(*c, true, true, giveUpOn(nullptr));
                commandBusy_.store(0);
                requestWake_.notify();
                continue;
            }
        }
        commandWake_.waitFor(seen, kIdleBound);
    }
}

void PreviewControllerCore::drainCommands()
{
    Lock lock(commandLock_);
    std::unique_ptr<PreviewCommand> newest;
    int clear = 0;
    std::shared_ptr<CTElement> select;
    while (auto c = commands_.Pop()) {
        clear |= c->clearFrameCache;
        if (c->select)
            select = c->select;
        newest = std::move(c);
    }
    if (!newest)
        return;
    newest->clearFrameCache |= clear;
    if (!newest->select)
        newest->select = select;
    // The requests queued after it are served next, their seeks too.
    // Its frame is shown though the start be called off.
    applyCommand(*newest, false, false, giveUpOn(nullptr));
}

void PreviewControllerCore::Play(double start, bool rewound)
{
    ++playSerial_;
    canvasUnseen_.store(0);
    // A controller its caller ticks (no clock thread, or none to serve
    // requests) starts on the caller, so that its next tick shows the first
    // frame.  Otherwise the fetches of the start are the request thread's:
    // the caller never waits for a decode.
    PlayStart asked;
    asked.start = start;
    asked.rewound = rewound;
    asked.calls = startCalls_.load();
    // The prefetch threads are started with the first play, idle until the
    // play begins; the start moves the player for them.
    const bool fresh = !videoThread_.joinable();
    ensurePrefetch();
    if (rewound || needsReseek_.load() || fresh) {
        resetPrefetch();
        asked.reseek = !rewound;
    }
    if (!services_.clockThread || !requestThread_.joinable()) {
        playStarting_.store(1);
        runStart(asked, giveUpOn(&startCalls_, asked.calls));
        playStarting_.store(0);
        return;
    }
    bool wasIdle = false;
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        wasIdle = stopped_ && !starting_;
        asked.generation = ++startGeneration_;
        startAsked_ = asked;
        starting_ = true;
    }
    requestWake_.notify();
    // The play has begun for the windows (Pause, a stop); its clock starts
    // with the first frame.
    if (wasIdle && services_.hooks.started)
        services_.hooks.started();
}

bool PreviewControllerCore::startCurrent(std::uint64_t generation) const
{
    if (generation == 0)
        return true;
    std::lock_guard<std::mutex> lock(stoppedMutex_);
    return starting_ && startGeneration_ == generation && !quit_.load();
}

void PreviewControllerCore::serveStartAsked()
{
    std::optional<PlayStart> asked;
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        std::swap(asked, startAsked_);
    }
    // A stop after the Play calls its fetches off.
    if (asked)
        runStart(*asked, giveUpOn(&startCalls_, asked->calls));
}

void PreviewControllerCore::runStart(const PlayStart& s, const GiveUp& giveUp)
{
    if (s.rewound) {
        fetchAndPresent(true, s.start, 1, giveUp);
        needsReseek_.store(0);
    }
    if (!startCurrent(s.generation))
        return;
    drainCommands();
    drainRequests(1);
    if (!startCurrent(s.generation))
        return;
    if (s.reseek || needsReseek_.load()) {
        const double next = s.start + 1.0 / frameRate();
        {
            // A play going on prefetches already: what it fetched before
            // the seek is not queued behind it.
            std::lock_guard<std::mutex> fetching(playerMutex_);
            seek(next);
            Lock lock(frameMutex_);
            frames_.clear();
            ++frameEpoch_;
        }
        prefetchWake_.notify();
        needsReseek_.store(0);
    }
    // A caller that ticks shows the first frame at its next tick.  The
    // clock thread's play starts its clock now, with the picture the
    // canvas holds: the prefetch's frames follow the clock from there, and
    // those that cannot be decoded in time are left out, as they are once
    // the play runs.
    if (s.generation == 0)
        prefill(s.generation, giveUp);
    bool started = false;
    {
        // A stop takes startMutex_ first: it comes before the start (which
        // then does nothing) or after the sound was started.
        std::lock_guard<std::mutex> begin(startMutex_);
        resetClock();
        {
            std::lock_guard<std::mutex> lock(stoppedMutex_);
            if (s.generation != 0 && !(starting_ && startGeneration_ == s.generation))
                return;
            starting_ = false;
            pausedAt_.reset();
            if (stopped_) {
                stopped_ = 0;
                started = true;
            }
        }
        if (started) {
            double base;
            {
                // With nothing queued the clock starts at the picture shown,
                // and the frames fetched from here on follow it.
                Lock lock(frameMutex_);
                if (videoBase_ < 0)
                    videoBase_ = s.start;
                base = videoBase_;
            }
            {
                std::lock_guard<std::mutex> drops(dropMutex_);
                play_ = PreviewPlayCounts{};
                playBegan_ = std::chrono::steady_clock::now();
                play_.startDelay = std::chrono::duration<double>(playBegan_ - s.asked).count();
                clockFrom_ = base;
            }
            audio_.play(base);
        }
    }
    prefetchWake_.notify();
    // A start on the request thread told the windows when it was asked for.
    if (started && s.generation == 0 && services_.hooks.started)
        services_.hooks.started();
}

void PreviewControllerCore::Stop(int haltPrefetch, int clearQueues)
{
    bool wasPlaying = false;
    bool wasStarting = false;
    {
        std::lock_guard<std::mutex> begin(startMutex_);
        Lock present(presentLock_);
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        wasPlaying = stopped_ == 0;
        stopped_ = 1;
        // A start the request thread has not made is called off.
        wasStarting = starting_;
        cancelStart();
    }
    // The prefetch fetches nothing while stopped, and the fetch it is in
    // gives up (the frame it waited for is the next fetch's); so do the
    // fetches of a start called off.  Nothing here waits for either.
    callOff(prefetchCalls_);
    if (wasStarting)
        callOff(startCalls_);
    prefetchWake_.notify();
    ++playSerial_;
    canvasFrame_.store(nullptr);
    // The clock where the play stopped, before the sound's stop holds it.
    const double clockAt = wasPlaying ? GetClockTime() : 0;
    // A halt closes the sound and, when asked, lets the queues go; a stop
    // at the range's end keeps both for a play after it.
    if (haltPrefetch && audioOpen_.exchange(0))
        audio_.close();
    if (haltPrefetch && clearQueues) {
        this->clearQueues();
        // The player stands past what was queued.
        needsReseek_.store(1);
    }
    if (!clearQueues)
        askTrim(CMoEditablePreviewController::kMaxKeptBytes);
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        if (stopped_ && !pausedAt_)
            pausedAt_ = std::chrono::steady_clock::now();
    }
    // Its wait now ends when the kept frames go.
    requestWake_.notify();
    if (wasPlaying && services_.holder)
        services_.holder->Rest();
    if (wasPlaying) {
        PreviewPlayCounts played;
        {
            std::lock_guard<std::mutex> drops(dropMutex_);
            play_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - playBegan_).count();
            play_.clockSeconds = clockAt - clockFrom_;
            played = play_;
        }
        const std::shared_ptr<const CanvasFrameLayout> layout = canvasLayout_.load();
        const QSize canvas = layout ? layout->canvas.size() : QSize();
        // One line a play, so that a run of the editor shows how its
        // playback kept up without a profiler.
        platform::trace(QStringLiteral("The preview played %1 s from %2 to %3: %4 frames shown, %5 composed, %6 late, "
                                       "%7 ticks without a frame; canvas %8x%9; of them %10 shown behind the clock, "
                                       "%11 with a layer drawn empty, %12 left out before they were decoded; "
                                       "%13 s of sound left out behind the clock; began %14 s after it was asked for, "
                                       "the first frame after %15 s, the clock at %16 of real time, %17 frames left out")
                            .arg(played.seconds, 0, 'f', 2)
                            .arg(played.from, 0, 'f', 3)
                            .arg(played.to, 0, 'f', 3)
                            .arg(played.shown)
                            .arg(played.composed)
                            .arg(played.late)
                            .arg(played.empty)
                            .arg(canvas.width())
                            .arg(canvas.height())
                            .arg(played.shownLate)
                            .arg(played.missing)
                            .arg(played.skipped)
                            .arg(double(audio_.bytesLeftOut()) / KerboVE::AudioOutput::kBytesPerSecond, 0, 'f', 2)
                            .arg(played.startDelay, 0, 'f', 3)
                            .arg(played.firstFrameDelay, 0, 'f', 3)
                            .arg(played.clockRatio(), 0, 'f', 3)
                            .arg(played.leftOut()));
        audio_.stop();
    }
    if ((wasPlaying || wasStarting) && services_.hooks.stopped)
        services_.hooks.stopped();
}

// Under stoppedMutex_.
void PreviewControllerCore::cancelStart()
{
    starting_ = false;
    startAsked_.reset();
    ++startGeneration_;
}

int PreviewControllerCore::IsIdle() const
{
    std::lock_guard<std::mutex> lock(stoppedMutex_);
    return stopped_ && !starting_;
}

void PreviewControllerCore::ensurePrefetch()
{
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (!videoThread_.joinable())
        startThread(videoThread_, videoDone_, &PreviewControllerCore::videoPrefetchLoop);
    if (services_.audio && !audioThread_.joinable())
        startThread(audioThread_, audioDone_, &PreviewControllerCore::audioPrefetchLoop);
}

void PreviewControllerCore::resetPrefetch()
{
    // What a fetch under way brings is of the old place.
    callOff(prefetchCalls_);
    clearQueues();
    std::string error;
    if (services_.audio && !audioOpen_.load()) {
        if (audio_.open(&error))
            audioOpen_.store(1);
        else // Playback goes on without sound, on the video clock.
            platform::traceWarning(QStringLiteral("The preview plays without sound: %1").arg(QString::fromStdString(error)));
    }
    prefetchWake_.notify();
}

void PreviewControllerCore::clearQueues()
{
    std::deque<PreviewFrame> dropped;
    {
        Lock lock(frameMutex_);
        dropped.swap(frames_);
        ++frameEpoch_;
    }
    Lock lock(soundQueueMutex_);
    ++soundEpoch_;
    audio_.clearQueue();
}

void PreviewControllerCore::queueSound(KerboVE::KerboVEMediaSample* block, std::uint64_t epoch)
{
    Lock lock(soundQueueMutex_);
    if (epoch == soundEpoch_ && audioOpen_.load())
        audio_.queue(block);
}

void PreviewControllerCore::askTrim(std::int64_t keepBytes)
{
    // The trim moves the player, which waits for the layers' decodes in
    // progress: the request thread makes it, never the caller.
    {
        Lock lock(trimMutex_);
        trimAsked_ = keepBytes;
    }
    requestWake_.notify();
}

void PreviewControllerCore::trimAsked()
{
    std::optional<std::int64_t> keep;
    {
        Lock lock(trimMutex_);
        std::swap(keep, trimAsked_);
    }
    // A play that began meanwhile wants its queue whole; either way the
    // player goes on from the first frame not queued.
    if (keep && !playStarting_.load() && IsIdle())
        trimQueue(*keep);
}

void PreviewControllerCore::trimQueue(std::int64_t keepBytes)
{
    Lock fetching(playerMutex_);
    trimQueueFetching(keepBytes);
}

// Under playerMutex_.
void PreviewControllerCore::trimQueueFetching(std::int64_t keepBytes)
{
    double next = 0;
    {
        Lock lock(frameMutex_);
        std::vector<std::pair<const void*, std::int64_t>> pictures;
        std::size_t keep = 0;
        while (keep < frames_.size()) {
            addPictures(frames_[keep], &pictures);
            if (pictureBytes(pictures) > keepBytes)
                break;
            ++keep;
        }
        if (keep == frames_.size())
            return;
        next = frames_[keep].time;
        frames_.resize(keep);
    }
    // The seek waits for the layers' decodes: not under the queue's lock,
    // which the clock thread and the windows' questions take.
    seek(next);
}

void PreviewControllerCore::letGoOfPausedFrames()
{
    {
        std::lock_guard<std::mutex> lock(stoppedMutex_);
        if (!stopped_ || !pausedAt_ || std::chrono::steady_clock::now() - *pausedAt_ < services_.keepPausedFrames)
            return;
        pausedAt_.reset();
    }
    // A play that starts meanwhile finds the queue whole or empty: either
    // way the player goes on from the first frame not queued.
    if (playStarting_.load() || !IsIdle())
        return;
    trimQueue(0);
    // The clip shown before the one at the playhead kept its last frame for
    // a transition the play might have drawn next.
    if (manager_)
        manager_->LetGoOfEarlierClipPictures();
    {
        // The play's canvas frames were composed in pictures its context
        // pools for the next frame: a fresh context holds none.
        std::lock_guard<std::mutex> lock(canvasMutex_);
        canvasWrapper_ = pimage::CreateDirect2DDeviceContext();
    }
    platform::ReturnFreedMemory();
}

void PreviewControllerCore::videoPrefetchLoop(const std::atomic<bool>& ended)
{
    // Counted so that a test sees that no two ever run at once.
    const int running = ++videoLoops_;
    for (int most = mostVideoLoops_.load(); running > most && !mostVideoLoops_.compare_exchange_weak(most, running);) {
    }
    while (!ended.load()) {
        const std::uint64_t seen = prefetchWake_.seen();
        // Taken before the stopped flag is read: a stop after it calls the
        // fetch off.
        const GiveUp giveUp = giveUpOn(&prefetchCalls_);
        if (IsStopped()) {
            prefetchWake_.waitFor(seen, kIdleBound);
            continue;
        }
        bool full;
        {
            Lock lock(frameMutex_);
            full = queueFull(frames_, kMaxQueuedFrames + 1);
        }
        // Wait without the queue's lock: the clock thread presents from it
        // meanwhile, and its taking a frame ends the wait.
        if (full) {
            ++roomWaits_;
            prefetchWake_.waitFor(seen, kRoomBound);
            continue;
        }
        // At the end of the timeline there is nothing to wait for but a
        // seek, which ends the wait; a fetch called off by a play from a new
        // place finds the wait ended at once.
        if (!pushPrefetched(giveUp, true, true))
            prefetchWake_.waitFor(seen, kIdleBound);
    }
    --videoLoops_;
}

void PreviewControllerCore::audioPrefetchLoop(const std::atomic<bool>& ended)
{
    double blockSeconds = 0;
    while (!ended.load()) {
        const std::uint64_t seen = prefetchWake_.seen();
        std::uint64_t epoch = 0;
        {
            Lock lock(soundQueueMutex_);
            epoch = soundEpoch_;
        }
        if (!IsStopped() && audioOpen_.load() && double(audio_.queuedBlocks()) * blockSeconds <= kMaxAudioAhead) {
            KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> block;
            if (services_.holder && services_.holder->FetchAudioSample(&block) && block) {
                blockSeconds = double(block->GetLength()) / double(KerboVE::AudioOutput::kBytesPerSecond);
                queueSound(block.get(), epoch);
                continue;
            }
        }
        prefetchWake_.waitFor(seen, kRoomBound);
    }
}

void PreviewControllerCore::prefill(std::uint64_t generation, const GiveUp& giveUp)
{
    for (int attempt = 0; attempt < 30 && startCurrent(generation); ++attempt) {
        {
            Lock lock(frameMutex_);
            if (queueFull(frames_, kPrefillFrames))
                break;
        }
        // A frame that did not come (the end, a picture that takes long)
        // is the prefetch thread's to wait for, not the caller's.
        if (!pushPrefetched(giveUp))
            break;
    }
    if (!audioOpen_.load())
        return;
    for (int attempt = 0; attempt < 30 && audio_.queuedBlocks() == 0 && startCurrent(generation); ++attempt) {
        std::uint64_t epoch = 0;
        {
            Lock lock(soundQueueMutex_);
            epoch = soundEpoch_;
        }
        KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> block;
        if (services_.holder && services_.holder->FetchAudioSample(&block) && block)
            queueSound(block.get(), epoch);
    }
}

void PreviewControllerCore::resetClock()
{
    Lock lock(frameMutex_);
    lastPresented_ = -1;
    videoBase_ = frames_.empty() ? -1 : frames_.front().time;
}

CMoEditablePreviewController::CMoEditablePreviewController(PreviewControllerServices services)
    : core_(std::make_shared<PreviewControllerCore>(std::move(services)))
{
}

CMoEditablePreviewController::~CMoEditablePreviewController()
{
    Close();
}

void CMoEditablePreviewController::Init() { core_->Init(); }
void CMoEditablePreviewController::Close() { core_->Close(); }
void CMoEditablePreviewController::Play(double start, bool rewound) { core_->Play(start, rewound); }
void CMoEditablePreviewController::Stop(int haltPrefetch, int clearQueues) { core_->Stop(haltPrefetch, clearQueues); }
int CMoEditablePreviewController::IsStopped() const { return core_->IsIdle(); }
void CMoEditablePreviewController::SeekTo(double time) { core_->SeekTo(time); }
void CMoEditablePreviewController::PushRequest(std::unique_ptr<PreviewRequest> request)
{
    core_->PushRequest(std::move(request));
}
void CMoEditablePreviewController::PushCommand(std::unique_ptr<PreviewCommand> command)
{
    core_->PushCommand(std::move(command));
}
void CMoEditablePreviewController::MarkNeedsReseek() { core_->needsReseek_.store(1); }
void CMoEditablePreviewController::SetColorPickMode(int mode) { core_->SetColorPickMode(mode); }
void CMoEditablePreviewController::SetPlayRange(PreviewPlayRange range) { core_->SetPlayRange(range); }
LayerManagerPtr CMoEditablePreviewController::GetLayerManager() const { return core_->manager_; }
std::shared_ptr<CPreviewEngineHolder> CMoEditablePreviewController::GetHolder() const { return core_->services_.holder; }
std::shared_ptr<CMoLayerRenderer> CMoEditablePreviewController::GetRenderer() const { return core_->renderer_; }
PreviewDropCounts CMoEditablePreviewController::DropCounts() const { return core_->DropCounts(); }
PreviewPlayCounts CMoEditablePreviewController::LastPlayCounts() const { return core_->LastPlayCounts(); }
std::size_t CMoEditablePreviewController::QueuedFrames() const { return core_->QueuedFrames(); }
std::int64_t CMoEditablePreviewController::QueuedBytes() const { return core_->QueuedBytes(); }
std::uint64_t CMoEditablePreviewController::PrefetchRoomWaits() const { return core_->roomWaits_.load(); }
int CMoEditablePreviewController::PrefetchLoopsAtOnce() const { return core_->mostVideoLoops_.load(); }
std::size_t CMoEditablePreviewController::QueuedRequests() const { return core_->requests_.Size(); }
std::size_t CMoEditablePreviewController::QueuedCommands() const { return core_->commands_.Size(); }
void CMoEditablePreviewController::SetCanvasLayout(std::shared_ptr<const CanvasFrameLayout> layout)
{
    core_->canvasLayout_.store(std::move(layout));
}
std::shared_ptr<const ComposedCanvasFrame> CMoEditablePreviewController::CanvasFrame() const
{
    return core_->CanvasFrame();
}
void CMoEditablePreviewController::Tick() { core_->Tick(); }
double CMoEditablePreviewController::GetClockTime() const { return core_->GetClockTime(); }
KerboVE::AudioOutput& CMoEditablePreviewController::Audio() { return core_->audio_; }

void PlayFromDocument(CTDocument& document, CMoEditablePreviewController& controller)
{
    PreviewPlayRange range;
    document.GetPlayRange(&range.start, &range.end);
    double start = 0;
    const bool rewound = document.MovePlayheadToPlayStart(&start);
    range.playhead = start;
    controller.SetPlayRange(range);
    controller.Play(start, rewound);
}

PreviewControllerHooks MakeQueuedPreviewHooks(QObject* receiver, PreviewControllerHooks h)
{
    QPointer<QObject> to(receiver);
    PreviewControllerHooks out;
    auto post = [to](std::function<void()> call) {
        if (to)
            QMetaObject::invokeMethod(to.data(), std::move(call), Qt::QueuedConnection);
    };
    if (h.started)
        out.started = [post, f = h.started] { post(f); };
    if (h.stopped)
        out.stopped = [post, f = h.stopped] { post(f); };
    if (h.position)
        out.position = [post, f = h.position](double t, int s, int e) { post([f, t, s, e] { f(t, s, e); }); };
    if (h.renderedFrame)
        out.renderedFrame = [post, f = h.renderedFrame](QImage image, double t) {
            post([f, image = std::move(image), t] { f(image, t); });
        };
    if (h.invalidate)
        out.invalidate = [post, f = h.invalidate] { post(f); };
    if (h.previewRebuilt)
        out.previewRebuilt = [post, f = h.previewRebuilt] { post(f); };
    if (h.clearFrameCache)
        out.clearFrameCache = [post, f = h.clearFrameCache] { post(f); };
    return out;
}

int CMoEditablePreviewController::SaveElementPicture(const std::shared_ptr<CTElement>& element, const QString& path,
                                                     QSize size) const
{
    ElementPictureSources sources;
    sources.project = core_->services_.projectSize;
    return ::SaveElementPicture(element, path, size, sources);
}
