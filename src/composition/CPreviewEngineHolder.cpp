#include "composition/CPreviewEngineHolder.h"

#include "composition/SamplePictures.h"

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
    std::lock_guard<std::mutex> lock(frameMutex_);
    frame->layers.clear();
    frame->missing = 0;
    if (!player_ || suspended_)
        return false;
    KerboVE::KerboVEPlayRecord record;
    if (!player_->NextVideoFrame(&record))
        return false;
    ++fetchedSinceSeek_;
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
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    seekedTo_ = seconds;
    seeked_ = true;
    fetchedSinceSeek_ = 0;
    return player_ && !suspended_ && player_->Seek(seconds);
}

bool CPreviewEngineHolder::OpenComposition(KerboVE::KerboVELayerPlayOption* option)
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
    return option && player_->OpenComposition(option);
}

void CPreviewEngineHolder::SetPlayLength(double seconds)
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (player_)
        player_->SetPlayLength(seconds);
}

void CPreviewEngineHolder::Rest()
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    if (player_)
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
    if (!player_ || !option_ || !player_->OpenComposition(option_.get()) || !seeked_)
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
