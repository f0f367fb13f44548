#include "composition/PreviewControllerCore.h"

using namespace preview_core;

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
        learnPassCost(to);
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
    // The frame the last skip led to is still being decoded to: it is
    // shown when it comes, however late, since a further skip would throw
    // away the decode on its way and show nothing meanwhile.
    if (skippedTo_.load() >= 0)
        return;
    // The frame fetched next is due when its decode ends, and is shown at
    // a tick after that: one that would come later than kLate less a frame
    // behind the clock is not decoded.
    if (clock + fetch - next <= kLate - 1.0 / frameRate())
        return;
    // A skip lands where the decoder, passing the frames before it at the
    // cost the skips measured, reaches it in time: from `next` at `cost`
    // wall seconds a timeline second, frame `to` comes at
    // clock + (to - next) * cost, with a fetch and kSkipSpare to spare.
    // Where passing frames costs as much as playing them (a decoder slower
    // than the clock that must make every frame) no skip lands in time:
    // the frames are fetched in turn and each is shown, late, as the
    // newest there is.
    double to = clock + fetch;
    if (const double cost = passCost_.load(); cost >= 0) {
        if (cost >= 1 - 1e-3)
            return;
        to = std::max(to, (clock + fetch + kSkipSpare - next * cost) / (1 - cost));
    }
    if (to - clock > kMostSkipLead)
        return;
    const std::int64_t left = services_.holder->SkipFramesBefore(to);
    if (left <= 0)
        return;
    skipFrom_.store(next);
    skipClock_.store(clock);
    nextFetch_.store(next + double(left) / frameRate());
    skippedTo_.store(next + double(left) / frameRate());
    Lock drops(dropMutex_);
    play_.late += long(left);
    play_.skipped += long(left);
}

// Under playerMutex_.  The frame the last skip led to (at `to`) came: the
// wall time from the skip to it over the timeline it passed is what
// passing frames costs the decoder.
void PreviewControllerCore::learnPassCost(double to)
{
    skippedTo_.store(-1);
    const double passed = to - skipFrom_.load();
    if (passed <= 1e-6 || IsStopped())
        return;
    const double took = GetClockTime() - skipClock_.load();
    // Half of it the last skip's, so that one skip that passed a key frame
    // or waited for a clip to open does not set the next alone.
    const double cost = std::clamp(took / passed, 0.0, 4.0);
    const double before = passCost_.load();
    passCost_.store(before < 0 ? cost : (before + cost) / 2);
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
