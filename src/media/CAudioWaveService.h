#pragma once

#include "media/CAudioMediaItem.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CAudioInfoDecodeService;

// Asked by a waveform builder between its steps.
class AudioWaveCallback {
public:
    virtual bool ShouldContinue() = 0;

protected:
    ~AudioWaveCallback() = default;
};

// The pixel waveform of one audio-bearing timeline element, built from its
// audio item's level bytes.  The element owns it; waveform jobs hold it
// weakly, so a job never outlives its element.
class CAudioWaveformBuilder {
public:
    static constexpr std::size_t kLevelsPerPass = 102400;

    // progress: called on the worker after each pass that added heights
    // (the element posts WM_WAVEFORM_PROGRESS with its id).
    CAudioWaveformBuilder(std::int32_t elementId, AudioMediaItemPtr audio,
                          std::weak_ptr<CAudioInfoDecodeService> levelService,
                          std::function<void(std::int32_t elementId)> progress = {});

    std::int32_t ElementId() const { return elementId_; }
    bool IsComplete() const { return complete_.load(); }
    // Works until the waveform holds every level or the callback says stop.
    // When the levels are not computed and no job for them can come, it
    // queues one; when none is pending after that, it gives up (false).
    bool Build(AudioWaveCallback& callback);
    // Heights in pixels, 0..ScaleY(100).
    std::vector<std::int16_t> Heights() const;

private:
    bool waitForLevels(AudioWaveCallback& callback);

    const std::int32_t elementId_;
    const AudioMediaItemPtr audio_;
    const std::weak_ptr<CAudioInfoDecodeService> levelService_;
    const std::function<void(std::int32_t)> progress_;
    mutable std::mutex heightsMutex_; // guards heights_
    std::vector<std::int16_t> heights_;
    std::size_t copied_ = 0; // worker only
    std::atomic<bool> complete_{false};
};
using AudioWaveformBuilderPtr = std::shared_ptr<CAudioWaveformBuilder>;

// Runs the waveform builders of a document's elements on one worker, urgent
// jobs first.
class CAudioWaveService : public AudioWaveCallback {
public:
    CAudioWaveService();
    ~CAudioWaveService();
    CAudioWaveService(const CAudioWaveService&) = delete;
    CAudioWaveService& operator=(const CAudioWaveService&) = delete;

    // Nothing while stopping, for none or for a complete waveform; a queued
    // job of the same element takes the new urgency instead.
    void AddJob(const AudioWaveformBuilderPtr& builder, bool urgent);
    int PendingCount() const;
    // The element of the job the worker would take next; −1 for none.
    std::int32_t NextElementId() const;
    void Stop();
    bool ShouldContinue() override { return !stop_.load(); }

private:
    struct Job {
        std::weak_ptr<CAudioWaveformBuilder> builder;
        std::int32_t elementId = -1;
        bool urgent = false;
    };
    void run();
    // Under mutex_.
    const Job* pickLocked() const;

    mutable std::mutex mutex_; // guards jobs_
    std::condition_variable wake_;
    std::deque<Job> jobs_; // a job stays queued while its builder runs
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
