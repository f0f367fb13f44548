#pragma once

#include "engine/KerboVETypes.h"
#include "media/CAudioMediaItem.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Has the video engine compute the level bytes of audio items, one item at
// a time in arrival order.  Jobs hold the items weakly: an item that went
// away meanwhile is skipped.
class CAudioInfoDecodeService final : public KerboVE::KerboVETranscoderCallback {
public:
    // The number of levels for a duration: one per pixel of the timeline's
    // most detailed zoom level.
    using LevelCountFunction = std::function<int(double seconds)>;
    static constexpr int kMaxLevels = 1 << 24;

    CAudioInfoDecodeService();
    ~CAudioInfoDecodeService();
    CAudioInfoDecodeService(const CAudioInfoDecodeService&) = delete;
    CAudioInfoDecodeService& operator=(const CAudioInfoDecodeService&) = delete;

    // Nothing while stopping, for none, for an item whose levels are done,
    // or when a job of the same media id is queued.
    void AddJob(const AudioMediaItemPtr& item);
    int PendingCount() const;
    void SetLevelCountFunction(LevelCountFunction function);
    // Asks a running computation to give up, drops the queue and joins.
    void Stop();

    void OnProgress(double, double) override {}
    void OnStatus(int32_t) override {}
    bool ShouldContinue() override { return !stop_.load(); }

private:
    struct Job {
        std::weak_ptr<CAudioMediaItem> item;
        std::int32_t mediaId = -1;
    };
    void run();
    int levelCountFor(double seconds);

    mutable std::mutex mutex_; // guards jobs_ and levelCount_
    std::condition_variable wake_;
    std::deque<Job> jobs_; // the front one stays while it runs
    LevelCountFunction levelCount_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
