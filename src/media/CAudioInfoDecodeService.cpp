/*
 * Runs one worker thread that takes queued audio items and has the engine compute their levels.
 * AddJob appends under the mutex and wakes run(), which works on the front job without holding the
 * lock and removes it only afterwards. The object passes itself to ComputeLevels as the callback,
 * so ShouldContinue reports false once stop_ is set. Stop joins the worker before it empties the
 * queue.
 */
#include "media/CAudioInfoDecodeService.h"

#include "engine/IKerboVideoEngine.h"
#include "media/MediaServices.h"

#include <algorithm>
#include <cmath>

CAudioInfoDecodeService::CAudioInfoDecodeService()
{
    thread_ = std::thread([this] { run(); });
}

CAudioInfoDecodeService::~CAudioInfoDecodeService()
{
    Stop();
}

void CAudioInfoDecodeService::AddJob(const AudioMediaItemPtr& item)
{
    if (stop_.load() || !item || item->GetLevelState() == AudioLevelState::Finished)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.mediaId == item->id; }))
            return;
        jobs_.push_back(Job{item, item->id});
        // Set under the lock, before the worker can fetch the job; set later, it could overwrite
        // the worker's false and stay true.
        item->levelJobPending.store(true);
    }
    wake_.notify_one();
}

int CAudioInfoDecodeService::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(jobs_.size());
}

void CAudioInfoDecodeService::SetLevelCountFunction(LevelCountFunction function)
{
    std::lock_guard<std::mutex> lock(mutex_);
    levelCount_ = std::move(function);
}

int CAudioInfoDecodeService::levelCountFor(double seconds)
{
    // Copied under the lock and called outside it, so the function may itself use this service
    // without deadlocking.
    LevelCountFunction function;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        function = levelCount_;
    }
    // Without a timeline: 100 levels a second.
    const double n = function ? double(function(seconds)) : std::ceil(std::max(0.0, seconds) * 100.0);
    // Without a function, 2.5 seconds give 250 levels; zero, negative or infinite durations give
    // 1.
    return int(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(kMaxLevels)));
}

void CAudioInfoDecodeService::Stop()
{
    stop_.store(true);
    wake_.notify_all();
    // False after an earlier Stop, so the destructor can call it again.
    if (thread_.joinable())
        thread_.join();
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(jobs_);
    }
    // Builders waiting for these levels learn that no job will come.
    for (const Job& job : dropped)
        if (AudioMediaItemPtr item = job.item.lock())
            item->levelJobPending.store(false);
}

void CAudioInfoDecodeService::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load() || !jobs_.empty(); });
            if (stop_.load())
                return;
            // The job stays queued while it runs, so AddJob still refuses its media id and
            // PendingCount includes it.
            job = jobs_.front();
        }
        AudioMediaItemPtr item = job.item.lock();
        if (item && item->GetLevelState() != AudioLevelState::Finished) {
            item->SetLevelState(AudioLevelState::Running);
            // A width that is already set is kept; 0 means none was chosen.
            if (item->referenceWidth.load() == 0)
                item->referenceWidth.store(levelCountFor(item->GetDuration()));
            if (KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine())
                item->ComputeLevels(*engine, item->referenceWidth.load(), this);
            item->SetLevelState(AudioLevelState::Finished);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!jobs_.empty() && jobs_.front().mediaId == job.mediaId)
                jobs_.pop_front();
        }
        // Cleared after the state is Finished, so a builder that sees false finds the final state.
        if (item)
            item->levelJobPending.store(false);
    }
}
