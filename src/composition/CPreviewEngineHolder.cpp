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
    if (!player_)
        return false;
    KerboVE::KerboVEPlayRecord record;
    if (!player_->NextVideoFrame(&record))
        return false;
    for (std::size_t i = 0; i < record.samples.size(); ++i) {
        PreviewLayerImage entry;
        entry.index = int(i);
        entry.image = LayerPictureOfSample(record.samples[i].get());
        if (i < record.masks.size())
            entry.mask = LayerMaskOfSample(record.masks[i].get());
        frame->layers.push_back(std::move(entry));
    }
    frame->time = record.time;
    return !frame->layers.empty();
}

bool CPreviewEngineHolder::FetchAudioSample(KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>* sample)
{
    if (!sample)
        return false;
    std::lock_guard<std::mutex> lock(sampleMutex_);
    *sample = {};
    if (!player_)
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
    return player_ && player_->Seek(seconds);
}

bool CPreviewEngineHolder::OpenComposition(KerboVE::KerboVELayerPlayOption* option)
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (!player_)
        return false;
    player_->Close();
    return option && player_->OpenComposition(option);
}

void CPreviewEngineHolder::SetPlayLength(double seconds)
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (player_)
        player_->SetPlayLength(seconds);
}

void CPreviewEngineHolder::Close()
{
    std::lock_guard<std::mutex> frames(frameMutex_);
    std::lock_guard<std::mutex> samples(sampleMutex_);
    if (player_)
        player_->Close();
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
