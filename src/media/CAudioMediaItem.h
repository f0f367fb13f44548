#pragma once

#include "media/CMediaItem.h"

#include <condition_variable>
#include <cstdint>
#include <vector>

namespace KerboVE {
class KerboVEMediaAudioStream;
}

namespace AudioLevelState {
enum : int { NotStarted = 0, Running = 1, Finished = 2 };
}

// An audio file, or the sound of a video file (made by its video item).
// Besides the stream details it keeps the level bytes from which the
// timeline draws waveforms: the audio information service fills them, the
// waveform builders read them.
class CAudioMediaItem : public CMediaItem {
public:
    explicit CAudioMediaItem(const QString& path);

    bool CheckFile() override;
    bool Decode(bool probeFirst) override;

    // Copies the stream's details (duration, rate, bit rate, channels, codec).
    void TakeStreamDetails(KerboVE::KerboVEMediaAudioStream& stream);

    int GetSampleRate() const;
    int GetBitRate() const;
    int GetChannels() const;
    QString GetCodecName() const;

    // Level store.
    std::mutex levelsMutex; // guards levels; handed to the engine, which appends under it
    std::vector<std::uint8_t> levels;
    std::atomic<int> levelCount{0};
    const int levelFullScale = 100;

    int GetLevelState() const { return levelState_.load(); }
    // Moves the level state on and wakes those who wait for it.
    void SetLevelState(int state);
    // Waits up to the time for the finished state; true when it is there.
    bool WaitForLevels(int milliseconds);
    // Whether an audio information job for this item is queued or running,
    // so a waveform builder knows whether waiting can ever end.
    std::atomic<bool> levelJobPending{false};
    // A copy of the level bytes from the index on, at most count of them.
    std::vector<std::uint8_t> CopyLevels(std::size_t from, std::size_t count);

private:
    int sampleRate_ = 0;
    int bitRate_ = 0;
    int channels_ = 0;
    QString codecName_;

    std::mutex levelStateMutex_; // guards the wait on levelState_
    std::condition_variable levelStateChanged_;
    std::atomic<int> levelState_{AudioLevelState::NotStarted};
};
using AudioMediaItemPtr = std::shared_ptr<CAudioMediaItem>;
