#include "composition/PreviewControllerCore.h"

using namespace preview_core;

bool PreviewControllerCore::seek(double t)
{
    const bool sought = services_.holder && services_.holder->Seek(t);
    nextFetch_.store(sought ? t : -1);
    skipLead_.store(0);
    skipSpare_.store(0);
    skippedTo_.store(-1);
    landed_.store(-1);
    // A prefetch at the end of the timeline has frames to fetch again.
    prefetchWake_.notify();
    return sought;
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
