#pragma once

#include <QPoint>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// An element's waveform: the peak samples the waveform worker has taken,
// the outline built from them and the outline as drawn.  The worker's job
// and the element's sound property share it, so that the worker writes
// here and never into the property itself.
class WaveformStore {
public:
    void AppendSamples(const std::vector<std::uint16_t>& samples);
    std::vector<std::uint16_t> CopySamples() const;
    void StoreOutline(std::vector<QPoint> outline, std::vector<QPoint> displayed);
    std::vector<QPoint> DisplayedOutline() const;
    // Redraws the displayed outline from the stored one: displayedY gives
    // each inner point's height from the outline's point; the ends sit at
    // height.  Nothing when no outline was stored.
    template <class F>
    void ReshapeDisplayed(int height, F displayedY)
    {
        std::lock_guard<std::mutex> lock(outlineMutex_);
        if (outline_.size() < 2 || displayed_.size() != outline_.size())
            return;
        displayed_.front().setY(height);
        displayed_.back().setY(height);
        for (std::size_t i = 1; i + 1 < outline_.size(); ++i)
            displayed_[i].setY(displayedY(outline_[i]));
    }

    // Set by the worker once every peak has been taken.
    bool IsComplete() const { return complete_.load() != 0; }
    void MarkComplete() { complete_.store(1); }

private:
    mutable std::mutex samplesMutex_; // guards samples_
    std::vector<std::uint16_t> samples_;
    mutable std::mutex outlineMutex_; // guards outline_, displayed_
    std::vector<QPoint> outline_, displayed_;
    std::atomic<int> complete_{0};
};
