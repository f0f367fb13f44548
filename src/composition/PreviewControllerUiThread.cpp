#include "composition/PreviewControllerCore.h"

using namespace preview_core;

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
    // Closed: no thread is started until the next Init.
    if (quit_.load())
        return;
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
