#pragma once

#include "media/CMediaItem.h"
#include "model/CAudioInfo.h"

#include <condition_variable>
#include <cstdint>
#include <vector>

namespace KerboVE {
class IKerboVideoEngine;
class KerboVEMediaAudioStream;
class KerboVEMediaInfo;
class KerboVETranscoderCallback;
}

namespace AudioLevelState {
enum : int { NotStarted = 0, Running = 1, Finished = 2 };
static_assert(Finished == CAudioInfo::kPeaksReady);
}

// An audio file, or the sound of a video file (made by its video item).
// Besides the stream details it keeps the level bytes from which the
// timeline draws waveforms: the audio information service fills them, the
// waveform builders read them.  The levels are the model's peaks, the level
// state its peak state and the level count (0 until the first level job
// sets it) its reference width, so an element built on the item finds them
// through CTAudioStream.
class CAudioMediaItem : public CMediaItem, public CAudioInfo {
public:
    explicit CAudioMediaItem(const QString& path);

    bool CheckFile() override;
    bool Decode(bool probeFirst) override;
    void PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const override;

    // Copies the sound's details: the length as the engine's one probe
    // reads it, and the stream's rate, bit rate, channels and codec.
    void TakeStreamDetails(KerboVE::KerboVEMediaInfo& media, KerboVE::KerboVEMediaAudioStream& stream);

    int GetSampleRate() const;
    int GetBitRate() const;
    int GetChannels() const;
    QString GetCodecName() const;

    // Has the engine append the count levels of the file's sound to the
    // peaks; the callback can stop it early.  The engine's result.
    std::int32_t ComputeLevels(KerboVE::IKerboVideoEngine& engine, std::int32_t count,
                               KerboVE::KerboVETranscoderCallback* callback);

    int GetLevelState() const { return peakState.load(); }
    // Moves the level state on and wakes those who wait for it.
    void SetLevelState(int state);
    // Waits up to the time for the finished state; true when it is there.
    bool WaitForLevels(int milliseconds);
    // Whether an audio information job for this item is queued or running,
    // so a waveform builder knows whether waiting can ever end.
    std::atomic<bool> levelJobPending{false};
    // A copy of the level bytes from the index on, at most count of them.
    std::vector<std::uint8_t> CopyLevels(std::size_t from, std::size_t count);

protected:
    unsigned TooltipLines() const override { return TooltipSize | TooltipDuration; }
    const SkinPicture* KindIcon() const override;

private:
    // Why a probed sound makes no audio item (a MediaFailure), or None.
    static int unusable(const KerboVE::KerboVEMediaInfo& media, const KerboVE::KerboVEMediaAudioStream* stream);

    int sampleRate_ = 0;
    int bitRate_ = 0;
    int channels_ = 0;
    QString codecName_;

    std::mutex levelStateMutex_; // guards the wait on the peak state
    std::condition_variable levelStateChanged_;
};
using AudioMediaItemPtr = std::shared_ptr<CAudioMediaItem>;
