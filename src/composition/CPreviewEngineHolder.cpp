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

bool CPreviewEngineHolder::FetchFrame(PreviewFrame* frame)
{
    if (!frame)
        return false;
    KerboVE::KerboVEPlayRecord record;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        frame->layers.clear();
        frame->missing = 0;
        if (!player_ || suspended_)
            return false;
        makeHandedOverCallsLocked();
        const bool fetched = player_->NextVideoFrame(&record);
        makeHandedOverCallsLocked();
        if (!fetched)
            return false;
        ++fetchedSinceSeek_;
    }
    makeHandedOverCalls();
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
    if (!player_ || suspended_)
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
    std::lock_guard<std::mutex> lock(sampleMutex_);
    *sample = {};
    if (!player_ || suspended_)
        return false;
    KerboVE::KerboVEPlayRecord record;
    if (!player_->NextAudioBlock(&record) || record.samples.empty())
        return false;
    *sample = record.samples.front();
    return bool(*sample);
}

bool CPreviewEngineHolder::Seek(double seconds)
{
    bool sought = false;
    {
        std::lock_guard<std::mutex> frames(frameMutex_);
        std::lock_guard<std::mutex> samples(sampleMutex_);
        makeHandedOverCallsLocked();
        seekedTo_ = seconds;
        seeked_ = true;
        fetchedSinceSeek_ = 0;
        sought = player_ && !suspended_ && player_->Seek(seconds);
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
        option_ = KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::share(option);
        seeked_ = false;
        fetchedSinceSeek_ = 0;
        if (!player_)
            return false;
        player_->Close();
        if (suspended_)
            return option != nullptr;
        opened = option && player_->OpenComposition(option);
        makeHandedOverCallsLocked();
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
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(handedMutex_);
            if (!playLength_ && !rest_)
                return;
        }
        // A fetch in progress makes them when it ends, and this call
        // returns without waiting for its decode.
        std::unique_lock<std::mutex> frames(frameMutex_, std::try_to_lock);
        if (!frames.owns_lock())
            return;
        makeHandedOverCallsLocked();
    }
}

void CPreviewEngineHolder::makeHandedOverCallsLocked()
{
    std::optional<double> length;
    bool rest = false;
    {
        std::lock_guard<std::mutex> lock(handedMutex_);
        std::swap(length, playLength_);
        rest = std::exchange(rest_, false);
    }
    if (!player_)
        return;
    // The player serialises these with an audio fetch itself.
    if (length)
        player_->SetPlayLength(*length);
    if (rest)
        player_->Rest();
}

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
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (suspended_)
        return;
    suspended_ = true;
    if (player_)
        player_->Close();
}

void CPreviewEngineHolder::Resume()
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (!suspended_)
        return;
    suspended_ = false;
    if (!player_ || !option_ || !player_->OpenComposition(option_.get()))
        return;
    makeHandedOverCallsLocked();
    if (!seeked_)
        return;
    // Frame k after a seek to t is at t + k / fps.
    const double fps = option_->GetFrameRate();
    const double at = seekedTo_ + (fps > 0 ? double(fetchedSinceSeek_) / fps : 0.0);
    player_->Seek(at);
    seekedTo_ = at;
    fetchedSinceSeek_ = 0;
}

bool CPreviewEngineHolder::IsSuspended() const
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    return suspended_;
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
