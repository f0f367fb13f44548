#pragma once

#include "core/SharedSnapshot.h"

#include "model/CMediaInfo.h"

#include <mutex>

// The audio information of a sound stream: its peak bytes, which the media
// module's worker fills while the waveform worker reads them.  The media
// module's items derive from both this and their own item base, so the
// media facts are a virtual base.
class CAudioInfo : public virtual CMediaInfo {
public:
    CAudioInfo() { kind = MediaKind::Audio; }

    // Copies the peaks from index from, at most max of them; returns the
    // end index of the copy.
    size_t CopyPeaks(size_t from, size_t max, std::vector<std::uint8_t>& out) const
    {
        std::lock_guard<std::mutex> lock(peaksMutex);
        const size_t end = std::min(peaks.size(), from + max);
        if (from < end)
            out.assign(peaks.begin() + long(from), peaks.begin() + long(end));
        else
            out.clear();
        return std::max(end, from);
    }
    void AppendPeaks(const std::vector<std::uint8_t>& more)
    {
        std::lock_guard<std::mutex> lock(peaksMutex);
        peaks.insert(peaks.end(), more.begin(), more.end());
    }

    static constexpr int kPeaksReady = 2;
    std::atomic<int> peakState{0};   // kPeaksReady once peaks can be read
    int fullScalePeak = 100;
    std::atomic<std::int32_t> referenceWidth{0};

protected:
    // The media module hands both to the engine, which appends under the lock.
    mutable std::mutex peaksMutex;   // guards peaks
    std::vector<std::uint8_t> peaks;
};
using AudioInfoPtr = std::shared_ptr<CAudioInfo>;

// A video file of the media bin with the audio information of its sound
// stream (empty when the file has none).  The decode worker sets the sound
// item while the UI thread reads it, so it is swapped whole too.
class CVideoInfo : public virtual CMediaInfo {
public:
    CVideoInfo() { kind = MediaKind::Video; }
    AudioInfoPtr GetAudio() const { return audio_.load(); }
    void SetAudio(AudioInfoPtr audio) { audio_.store(std::move(audio)); }

private:
    SharedSnapshot<CAudioInfo> audio_;
};
