/*
 * Guards samples and outlines with separate mutexes and hands readers copies, so they hold no lock
 * while using the data.
 */
#include "model/properties/WaveformStore.h"

void WaveformStore::AppendSamples(const std::vector<std::uint16_t>& samples)
{
    std::lock_guard<std::mutex> lock(samplesMutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

std::vector<std::uint16_t> WaveformStore::CopySamples() const
{
    std::lock_guard<std::mutex> lock(samplesMutex_);
    return samples_;
}

void WaveformStore::StoreOutline(std::vector<QPoint> outline, std::vector<QPoint> displayed)
{
    // Both vectors change under one lock, so ReshapeDisplayed never pairs points from two
    // different calls.
    std::lock_guard<std::mutex> lock(outlineMutex_);
    outline_ = std::move(outline);
    displayed_ = std::move(displayed);
}

std::vector<QPoint> WaveformStore::DisplayedOutline() const
{
    std::lock_guard<std::mutex> lock(outlineMutex_);
    return displayed_;
}
