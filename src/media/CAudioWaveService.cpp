/*
 * Turns level bytes into pixel heights on one worker thread. AddJob queues a builder by weak
 * reference, run picks a job, and Build waits for the levels and then scales them pass by pass.
 * The service is itself the callback that Build asks, so a stop request ends a build between two
 * passes or after one short wait. The builder remembers how far it has copied, so a later Build
 * goes on from there.
 */
#include "media/CAudioWaveService.h"

#include "core/CDpiHelper.h"
#include "media/CAudioInfoDecodeService.h"

#include <algorithm>

CAudioWaveformBuilder::CAudioWaveformBuilder(std::int32_t elementId, AudioMediaItemPtr audio,
                                             std::weak_ptr<CAudioInfoDecodeService> levelService,
                                             std::function<void(std::int32_t)> progress)
    : elementId_(elementId), audio_(std::move(audio)), levelService_(std::move(levelService)),
      progress_(std::move(progress))
{
}

bool CAudioWaveformBuilder::waitForLevels(AudioWaveCallback& callback)
{
    if (audio_->GetLevelState() == AudioLevelState::Finished)
        return true;
    // A job is queued only when none has started or is pending. If the level service is already
    // gone, nothing is queued and the loop below gives up in its first round.
    if (audio_->GetLevelState() == AudioLevelState::NotStarted && !audio_->levelJobPending.load())
        if (auto service = levelService_.lock())
            service->AddJob(audio_);
    while (callback.ShouldContinue()) {
        // Short waits of 10 ms, so that a stop request and a dropped job are noticed soon.
        if (audio_->WaitForLevels(10))
            return true;
        // The job was dropped (its service stopped): nothing will come.
        if (!audio_->levelJobPending.load() && audio_->GetLevelState() != AudioLevelState::Finished)
            return false;
    }
    return false;
}

bool CAudioWaveformBuilder::Build(AudioWaveCallback& callback)
{
    if (complete_.load())
        return true;
    if (!audio_ || !waitForLevels(callback))
        return false;
    const int fullHeight = CDpiHelper::ScaleY(100);
    // At least 1, because it divides below and a silent sound may have a peak of 0.
    const int fullScale = std::max(1, audio_->fullScalePeak);
    while (callback.ShouldContinue()) {
        // An empty copy means the end, not a pause: waitForLevels has seen the finished state
        // before this loop begins. A sound without levels therefore completes with no heights.
        const std::vector<std::uint8_t> levels = audio_->CopyLevels(copied_, kLevelsPerPass);
        if (levels.empty()) {
            complete_.store(true);
            return true;
        }
        std::vector<std::int16_t> heights(levels.size());
        std::transform(levels.begin(), levels.end(), heights.begin(), [&](std::uint8_t level) {
            // With a full height of 100 and a full scale of 128, level 64 gives 64 * 100 / 128 =
            // 50. Level 200 would give 156 and is cut to 100.
            return std::int16_t(std::clamp(int(level) * fullHeight / fullScale, 0, fullHeight));
        });
        {
            // The scaling is done before the lock, so Heights waits only for the append.
            std::lock_guard<std::mutex> lock(heightsMutex_);
            heights_.insert(heights_.end(), heights.begin(), heights.end());
        }
        copied_ += levels.size();
        if (progress_)
            progress_(elementId_);
    }
    return false;
}

std::vector<std::int16_t> CAudioWaveformBuilder::Heights() const
{
    std::lock_guard<std::mutex> lock(heightsMutex_);
    return heights_;
}

CAudioWaveService::CAudioWaveService()
{
    // Started in the constructor's body, when the mutex, the queue and the stop flag that run uses
    // already exist.
    thread_ = std::thread([this] { run(); });
}

CAudioWaveService::~CAudioWaveService()
{
    Stop();
}

void CAudioWaveService::AddJob(const AudioWaveformBuilderPtr& builder, bool urgent)
{
    if (stop_.load() || !builder || builder->IsComplete())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One job per element: a queued one keeps its place, and the new urgency may raise or
        // lower it.
        auto found = std::find_if(jobs_.begin(), jobs_.end(),
                                  [&](const Job& j) { return j.elementId == builder->ElementId(); });
        if (found != jobs_.end())
            found->urgent = urgent;
        else
            jobs_.push_back(Job{builder, builder->ElementId(), urgent});
    }
    wake_.notify_one();
}

int CAudioWaveService::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(jobs_.size());
}

const CAudioWaveService::Job* CAudioWaveService::pickLocked() const
{
    if (jobs_.empty())
        return nullptr;
    // The oldest urgent job, or else the oldest job. The pointer leads into jobs_, so it holds
    // only while the caller keeps the lock and leaves the queue unchanged.
    auto urgent = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.urgent; });
    return urgent != jobs_.end() ? &*urgent : &jobs_.front();
}

std::int32_t CAudioWaveService::NextElementId() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Job* job = pickLocked();
    return job ? job->elementId : -1;
}

void CAudioWaveService::Stop()
{
    stop_.store(true);
    wake_.notify_all();
    // The destructor calls Stop again after an explicit call; by then the thread is joined and
    // this is skipped.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
}

void CAudioWaveService::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load() || !jobs_.empty(); });
            if (stop_.load())
                return;
            // Copied, because the queue may change once the lock is released for the build.
            job = *pickLocked();
        }
        // The strong reference keeps the builder alive while it works. When the element is gone
        // there is nothing to build and the job is just removed.
        if (AudioWaveformBuilderPtr builder = job.builder.lock())
            builder->Build(*this);
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up again by id, since the queue may have changed meanwhile. The job goes whatever
        // Build returned, so an unfinished waveform needs a new AddJob.
        auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.elementId == job.elementId; });
        if (found != jobs_.end())
            jobs_.erase(found);
    }
}
