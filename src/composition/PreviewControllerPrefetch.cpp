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
    const double began = fetchClock();
    if (!services_.holder || !services_.holder->FetchFrame(&frame, giveUp))
        return false;
    fetchBeforeSeconds_.store(lastFetchSeconds_.exchange(fetchClock() - began));
    // A cut the player enters at its key frame, on a machine that cannot
    // decode to its first frame in time, left the frames before it out.
    if (const double expected = nextFetch_.load(); playing && expected >= 0)
        if (const long entered = std::lround((frame.time - expected) * frameRate()); entered > 0) {
            Lock drops(dropMutex_);
            play_.late += entered;
            play_.skipped += entered;
        }
    nextFetch_.store(frame.time + 1.0 / frameRate());
    if (const double to = skippedTo_.load(); to >= 0 && frame.time >= to - 1e-6) {
        const double lag = GetClockTime() - frame.time;
        learnSkipLead(lag);
        // What comes after a frame that came late itself says nothing of
        // the spare: the lead is short.
        landed_.store(lag <= 0 ? frame.time : -1);
    } else if (const double landed = landed_.exchange(-1); landed >= 0 && frame.time > landed + 1e-6) {
        learnSkipSpare(GetClockTime() - frame.time);
    }
    Lock lock(frameMutex_);
    // A queue cleared meanwhile belongs to a place the player is moved
    // from before it is played again.
    if (frameEpoch_ == epoch)
        frames_.push_back(std::move(frame));
    return true;
}

double PreviewControllerCore::fetchClock() const
{
    if (services_.fetchClock)
        return services_.fetchClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
        // The frame after a skip's would come too late as well.
        if (landed_.exchange(-1) >= 0)
            learnSkipSpare(clock + fetch - next);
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

// Under playerMutex_.  A frame a skip led to that came later than
// skipSpare_ ahead of the clock has the next skip lead further by as much;
// one that came earlier, by half as much less, so that a machine that
// keeps up again is soon skipping no more than it must.
void PreviewControllerCore::learnSkipLead(double lag)
{
    skippedTo_.store(-1);
    const double miss = lag + skipSpare_.load();
    const double lead = skipLead_.load() + (miss > 0 ? miss : miss / 2);
    skipLead_.store(std::clamp(lead, 0.0, kMostSkipLead));
}

// Under playerMutex_.  The frame after a skip's that came, or would come,
// too late to be shown has the next skip's come earlier by as much as it
// was too late, and by half of kLate at least, so that a spare is soon
// found; one that came in time lets a tenth of the spare go.
void PreviewControllerCore::learnSkipSpare(double lag)
{
    const double tooLate = lag - (kLate - 1.0 / frameRate());
    const double spare = tooLate > 0 ? skipSpare_.load() + std::max(tooLate, kLate / 2) : skipSpare_.load() * 0.9;
    skipSpare_.store(std::clamp(spare, 0.0, kMostSkipSpare));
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
            prefetchWake_.waitFor(seen, services_.prefetchRetry.count() > 0
                                            ? std::chrono::steady_clock::duration(services_.prefetchRetry)
                                            : std::chrono::steady_clock::duration(kIdleBound));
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
