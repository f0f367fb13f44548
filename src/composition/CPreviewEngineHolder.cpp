/*
 * Passes frame and sound fetches, seeks and opens to one timeline player, and closes or reopens it
 * without making the asking thread wait for a decode. Mutexes are taken in the order frame,
 * sample, handed-over, and the last is released before the player is called. A suspend, resume,
 * play length or rest is stored first, then made by the asker or left to a fetch holding the
 * mutex. The last seek and the frames taken since are kept so that a resume can return to that
 * place.
 */
#include "composition/CPreviewEngineHolder.h"

#include "composition/SamplePictures.h"

#include <utility>

CPreviewEngineHolder::CPreviewEngineHolder(KerboVE::KerboVERef<KerboVE::KerboVEPlayer> player)
    : player_(std::move(player))
{
}

CPreviewEngineHolder::~CPreviewEngineHolder()
{
    Close();
}

void CPreviewEngineHolder::WakeFetches()
{
    // player_ is set once, at construction.
    if (player_)
        player_->WakeVideoFetches();
}

bool CPreviewEngineHolder::FetchFrame(PreviewFrame* frame, const std::function<bool()>& giveUp)
{
    if (!frame)
        return false;
    // Declared outside the locked block, so the pictures are converted after the frame mutex is
    // free and a seek need not wait for that.
    KerboVE::KerboVEPlayRecord record;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        frame->layers.clear();
        frame->missing = 0;
        bool suspendHandedOver = false;
        {
            // Only looks: the sample mutex is taken just when a suspend or resume waits, as
            // otherwise each frame would wait for a sound fetch in progress.
            std::lock_guard<std::mutex> handed(handedMutex_);
            suspendHandedOver = suspend_.has_value();
        }
        if (suspendHandedOver) {
            // Closing or opening the player again is this worker's, not the
            // UI thread's that asked for it.
            std::lock_guard<std::mutex> samples(sampleMutex_);
            makeHandedOverCallsLocked(true);
        } else {
            makeHandedOverCallsLocked();
        }
        // A Suspend made since the calls above has only set suspendAsked_, with the player still
        // open, so both flags are tested.
        if (!player_ || suspended_ || suspendAsked_.load())
            return false;
        const bool fetched = player_->NextVideoFrameUnless(&record, giveUp);
        makeHandedOverCallsLocked();
        if (!fetched)
            return false;
        // Counted before the conversion: the player has moved on by one frame whether or not its
        // pictures come out.
        ++fetchedSinceSeek_;
    }
    makeHandedOverCalls();
    // Masks go by position and may be fewer: with three samples and two masks, the third layer
    // gets index 2 and an empty mask.
    for (std::size_t i = 0; i < record.samples.size(); ++i) {
        PreviewLayerImage entry;
        entry.index = int(i);
        entry.image = LayerPictureOfSample(record.samples[i].get());
        if (i < record.masks.size())
            entry.mask = LayerMaskOfSample(record.masks[i].get());
        frame->layers.push_back(std::move(entry));
    }
    frame->time = record.time;
    frame->missing = record.missing;
    return !frame->layers.empty();
}

std::int64_t CPreviewEngineHolder::SkipFramesBefore(double seconds)
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!player_ || suspended_ || suspendAsked_.load())
        return 0;
    const std::int64_t skipped = player_->SkipVideoFramesBefore(seconds);
    // Counted as taken: a resume goes on after them.
    fetchedSinceSeek_ += skipped;
    return skipped;
}

bool CPreviewEngineHolder::FetchAudioSample(KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>* sample)
{
    if (!sample)
        return false;
    {
        std::lock_guard<std::mutex> lock(sampleMutex_);
        *sample = {};
        if (!player_ || suspended_ || suspendAsked_.load())
            return false;
        KerboVE::KerboVEPlayRecord record;
        if (player_->NextAudioBlock(&record) && !record.samples.empty())
            *sample = record.samples.front();
    }
    // A suspend or resume handed over while this fetch held the sample
    // mutex.
    makeHandedOverCalls();
    return bool(*sample);
}

bool CPreviewEngineHolder::Seek(double seconds)
{
    bool sought = false;
    {
        std::lock_guard<std::mutex> frames(frameMutex_);
        std::lock_guard<std::mutex> samples(sampleMutex_);
        // A resume made here needs the old seek time and count, so it comes before both are
        // replaced.
        makeHandedOverCallsLocked(true);
        // Noted even when the seek then fails because of a suspend: the later resume goes to this
        // time.
        seekedTo_ = seconds;
        seeked_ = true;
        fetchedSinceSeek_ = 0;
        sought = player_ && !suspended_ && !suspendAsked_.load() && player_->Seek(seconds);
    }
    makeHandedOverCalls();
    return sought;
}

bool CPreviewEngineHolder::OpenComposition(KerboVE::KerboVELayerPlayOption* option)
{
    bool opened = false;
    {
        std::lock_guard<std::mutex> frames(frameMutex_);
        std::lock_guard<std::mutex> samples(sampleMutex_);
        // A suspend or resume asked for comes first; the play length and a
        // rest apply to the composition opened here, below.
        applySuspendLocked();
        option_ = KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::share(option);
        seeked_ = false;
        fetchedSinceSeek_ = 0;
        if (!player_)
            return false;
        player_->Close();
        // The player stays closed; true means that a resume has a composition to open.
        if (suspended_)
            return option != nullptr;
        opened = option && player_->OpenComposition(option);
        // After the open, so a play length or rest asked for earlier reaches this composition and
        // not the one just closed.
        makeHandedOverCallsLocked(true);
    }
    makeHandedOverCalls();
    return opened;
}

void CPreviewEngineHolder::SetPlayLength(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        playLength_ = seconds;
    }
    makeHandedOverCalls();
}

void CPreviewEngineHolder::Rest()
{
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        rest_ = true;
    }
    makeHandedOverCalls();
}

void CPreviewEngineHolder::makeHandedOverCalls()
{
    // Looks again after letting the mutexes go, as a call handed over meanwhile found them taken
    // and was left to this thread. With a length and a suspend waiting during a sound fetch, the
    // first pass makes the length and the second, finding only the suspend, returns.
    for (;;) {
        bool lengthOrRest = false;
        {
            std::lock_guard<std::mutex> lock(handedMutex_);
            lengthOrRest = playLength_ || rest_;
            if (!lengthOrRest && !suspend_)
                return;
        }
        // A fetch in progress makes them when it ends, and this call
        // returns without waiting for its decode.
        std::unique_lock<std::mutex> frames(frameMutex_, std::try_to_lock);
        if (!frames.owns_lock())
            return;
        // A suspend or resume needs the sound's fetch out of the player
        // too: the one in progress makes it on its way out.
        std::unique_lock<std::mutex> samples(sampleMutex_, std::try_to_lock);
        if (!samples.owns_lock() && !lengthOrRest)
            return;
        makeHandedOverCallsLocked(samples.owns_lock());
    }
}

void CPreviewEngineHolder::makeHandedOverCallsLocked(bool samplesHeld)
{
    std::optional<double> length;
    bool rest = false;
    {
        // Taken out here and made after the mutex is released, so each is made once and an asker
        // storing a new one does not wait for the player.
        std::lock_guard<std::mutex> lock(handedMutex_);
        std::swap(length, playLength_);
        rest = std::exchange(rest_, false);
    }
    if (samplesHeld)
        applySuspendLocked();
    if (!player_)
        return;
    // The player serialises these with an audio fetch itself.
    if (length)
        player_->SetPlayLength(*length);
    if (rest)
        player_->Rest();
}

// Waits for fetches in progress, as it needs both mutexes. With option_ dropped, a later resume
// opens nothing.
void CPreviewEngineHolder::Close()
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    option_ = {};
    seeked_ = false;
    if (player_)
        player_->Close();
}

void CPreviewEngineHolder::Suspend()
{
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        // Replaces an order not yet made: Suspend then Resume leaves only the resume, which finds
        // suspended_ false and does nothing.
        suspend_ = true;
        suspendAsked_.store(true);
    }
    makeHandedOverCalls();
}

void CPreviewEngineHolder::Resume()
{
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        suspend_ = false;
        suspendAsked_.store(false);
    }
    makeHandedOverCalls();
}

void CPreviewEngineHolder::applySuspendLocked()
{
    std::optional<bool> suspend;
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        std::swap(suspend, suspend_);
    }
    if (suspend && *suspend)
        suspendLocked();
    else if (suspend)
        resumeLocked();
}

void CPreviewEngineHolder::suspendLocked()
{
    if (suspended_)
        return;
    suspended_ = true;
    if (player_)
        player_->Close();
}

void CPreviewEngineHolder::resumeLocked()
{
    if (!suspended_)
        return;
    suspended_ = false;
    if (!player_ || !option_ || !player_->OpenComposition(option_.get()))
        return;
    if (!seeked_)
        return;
    // Frame k after a seek to t is at t + k / fps.
    const double fps = option_->GetFrameRate();
    // The count is also the number of the next frame: after a seek to 2 s and 15 frames at 30 fps,
    // frames 0 to 14 are taken and the next is at 2 + 15 / 30 = 2.5 s. A rate of 0 gives the seek
    // time itself.
    const double at = seekedTo_ + (fps > 0 ? double(fetchedSinceSeek_) / fps : 0.0);
    player_->Seek(at);
    // The place reached becomes the new start, so a second suspend does not add the same frames
    // again.
    seekedTo_ = at;
    fetchedSinceSeek_ = 0;
}

void CPreviewEngineHolder::SetLayerManager(std::shared_ptr<CMoMultiLayerManager> manager)
{
    std::lock_guard<std::mutex> lock(managerMutex_);
    manager_ = std::move(manager);
}

std::shared_ptr<CMoMultiLayerManager> CPreviewEngineHolder::GetLayerManager() const
{
    std::lock_guard<std::mutex> lock(managerMutex_);
    return manager_;
}
