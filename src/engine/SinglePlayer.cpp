/*
 * Plays one media file as two streams, each with its own mutex, reader and position, so a picture
 * and a block of sound can be fetched at the same time. Open, Close, Stop and Seek take the gate's
 * exclusive side and change the shared state only once the fetches have left. A fetch they cut
 * short marks its reader, which the next fetch replaces. Positions are kept as counts of frames
 * and samples, and times are worked out from these.
 */
#include "engine/AudioReader.h"
#include "engine/KerboVEPlayer.h"
#include "engine/PlayerGate.h"
#include "engine/VideoFrameReader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace KerboVE {

namespace {

constexpr int kSinglePlayerAudioRate = 44100;
constexpr int kSinglePlayerAudioChannels = 2;
constexpr int kSinglePlayerBlockFrames = 2048;

class SinglePlayer final : public KerboVESinglePlayer {
public:
    bool Open(KerboVESinglePlayOption* option) override
    {
        PlayerGate::Exclusive only(gate_);
        closeLocked();
        if (!option)
            return false;
        // Bit 1 asks for pictures and bit 2 for sound; a number outside 1 to 3 counts as 3, both.
        const int streams = option->GetStreams() >= 1 && option->GetStreams() <= 3 ? option->GetStreams() : 3;
        auto video = std::make_unique<VideoFrameReader>();
        auto audio = std::make_unique<AudioReader>();
        video->setCancelFlag(gate_.cancelFlag());
        // Clip and hover previews shrink as the timeline's previews do.
        video->setPreviewScaling(true);
        audio->setCancelFlag(gate_.cancelFlag());
        // A stream that is not asked for or does not open is left out and the other plays alone.
        if (!(streams & 1) || !video->open(option->GetPath(), nullptr))
            video.reset();
        if (!(streams & 2) || !audio->open(option->GetPath(), kSinglePlayerAudioRate, kSinglePlayerAudioChannels, nullptr))
            audio.reset();
        if (!video && !audio)
            return false;
        fps_ = option->GetFrameRate() >= 1 && option->GetFrameRate() <= 240 ? option->GetFrameRate() : 30.0;
        // The second remainder brings negative turns into 0 to 359: -90 gives 270, and 450 gives
        // 90.
        rotation_ = ((option->GetRotation() % 360) + 360) % 360;
        if (rotation_ % 90)
            rotation_ = 0;
        // The box is the host's texture, which is turned with the picture:
        // the reader fits the source into the box before turning it.
        const bool turned = rotation_ == 90 || rotation_ == 270;
        boxW_ = turned ? option->GetHeight() : option->GetWidth();
        boxH_ = turned ? option->GetWidth() : option->GetHeight();
        const double limit = std::isfinite(option->GetDuration()) && option->GetDuration() > 0
                                 ? option->GetDuration()
                                 : std::numeric_limits<double>::infinity();
        // Both ends count from the file's common start, as the readers do:
        // a stream that starts late ends late.
        const double videoEnd = video ? video->end() : 0, audioEnd = audio ? audio->end() : 0;
        // A reader's end of zero or less counts as unknown and leaves the option's duration as the
        // limit; a missing stream ends at 0.
        videoEnd_ = video ? std::min(limit, videoEnd > 0 ? videoEnd : limit) : 0;
        audioEnd_ = audio ? std::min(limit, audioEnd > 0 ? audioEnd : limit) : 0;
        path_ = option->GetPath();
        video_ = std::move(video);
        audio_ = std::move(audio);
        base_ = 0;
        frameCount_ = 0;
        nextSample_ = 0;
        return true;
    }

    void Close() override
    {
        PlayerGate::Exclusive only(gate_);
        closeLocked();
    }

    void Stop() override { Close(); }

    // Only the counters move here; the sound reader itself is moved by the next NextAudioSample. A
    // time past one stream's end but within the other's is accepted, and the shorter stream then
    // gives nothing.
    bool Seek(double seconds) override
    {
        PlayerGate::Exclusive only(gate_);
        if ((!video_ && !audio_) || !std::isfinite(seconds) || seconds < 0 ||
            seconds >= std::max(videoEnd_, audioEnd_))
            return false;
        base_ = seconds;
        frameCount_ = 0;
        nextSample_ = std::llround(seconds * kSinglePlayerAudioRate);
        audioPlaced_ = false;
        return true;
    }

    bool NextVideoSample(KerboVESampleRecord* record) override
    {
        if (!record)
            return false;
        // The gate comes before the mutex: a fetch that waited at the gate with the mutex held
        // would block closeLocked, which needs both mutexes while the gate is shut.
        PlayerGate::Fetch fetch(gate_);
        std::lock_guard<std::mutex> lock(videoMutex_);
        if (!video_)
            return false;
        if (reopenVideo_ && !reopen(video_))
            return false;
        // Worked out from the count so that rounding does not add up: from base 2 at 30 frames a
        // second, frame 45 is at 3.5.
        const double t = base_ + double(frameCount_) / fps_;
        if (t >= videoEnd_ - 1e-9)
            return false;
        KerboVERef<KerboVEMediaSample> s = KerboVERef<KerboVEMediaSample>::adopt(
            video_->sampleAt(t + 1e-7, PixelFormat::BGRA32, boxW_, boxH_, rotation_, true, last_.get()));
        // Tested before the sample is used, as a cancelled read may have left the reader anywhere;
        // after a Seek the mark makes the next fetch open a new one.
        if (gate_.cancelled()) {
            reopenVideo_ = true;
            return false;
        }
        if (!s)
            return false;
        s->SetTime(t);
        last_ = s;
        ++frameCount_;
        record->sample = std::move(s);
        record->time = t;
        return true;
    }

    bool NextAudioSample(KerboVESampleRecord* record) override
    {
        if (!record)
            return false;
        PlayerGate::Fetch fetch(gate_);
        std::lock_guard<std::mutex> lock(audioMutex_);
        if (!audio_)
            return false;
        if (reopenAudio_ && !reopen(audio_))
            return false;
        const int64_t last = std::llround(audioEnd_ * kSinglePlayerAudioRate);
        if (nextSample_ >= last)
            return false;
        // Blocks follow on from each other in the reader, so it is moved only for the first one
        // after an open, a seek or a reopen.
        if (!audioPlaced_) {
            audio_->seek(double(nextSample_) / kSinglePlayerAudioRate);
            audioPlaced_ = true;
        }
        // The last block is cut at the end: one second is 44100 samples, 21 blocks of 2048 and one
        // of 1092.
        const int frames = int(std::min<int64_t>(kSinglePlayerBlockFrames, last - nextSample_));
        pcm_.clear();
        const int got = audio_->readS16(frames, &pcm_);
        if (gate_.cancelled()) {
            reopenAudio_ = true; // its input stopped somewhere unknown
            return false;
        }
        if (got <= 0)
            return false;
        KerboVERef<KerboVEMediaSample> block = KerboVERef<KerboVEMediaSample>::adopt(
            KerboVEMediaSample::makeSound(kSinglePlayerAudioRate, kSinglePlayerAudioChannels, 16, int64_t(got) * kSinglePlayerAudioChannels * 2));
        if (!block)
            return false;
        std::copy(pcm_.begin(), pcm_.begin() + ptrdiff_t(got) * kSinglePlayerAudioChannels,
                  reinterpret_cast<int16_t*>(block->GetBuffer()));
        block->SetTime(double(nextSample_) / kSinglePlayerAudioRate);
        // Moved by what was read, not by what was asked, so a short read leaves no gap in the
        // times.
        nextSample_ += got;
        record->time = block->GetTime();
        record->sample = std::move(block);
        return true;
    }

private:
    bool reopen(std::unique_ptr<VideoFrameReader>& reader)
    {
        auto fresh = std::make_unique<VideoFrameReader>();
        fresh->setCancelFlag(gate_.cancelFlag());
        fresh->setPreviewScaling(true);
        // On failure the old reader and its mark stay, so the next fetch tries again.
        if (!fresh->open(path_, nullptr))
            return false;
        reader = std::move(fresh);
        reopenVideo_ = false;
        return true;
    }
    bool reopen(std::unique_ptr<AudioReader>& reader)
    {
        auto fresh = std::make_unique<AudioReader>();
        fresh->setCancelFlag(gate_.cancelFlag());
        if (!fresh->open(path_, kSinglePlayerAudioRate, kSinglePlayerAudioChannels, nullptr))
            return false;
        reader = std::move(fresh);
        reopenAudio_ = false;
        audioPlaced_ = false;
        return true;
    }

    // Needs the caller's exclusive hold on the gate. The rate, the box and path_ keep their old
    // values, which the fetches do not use without a reader.
    void closeLocked()
    {
        std::scoped_lock lock(videoMutex_, audioMutex_);
        video_.reset();
        audio_.reset();
        last_ = {};
        base_ = 0;
        frameCount_ = 0;
        nextSample_ = 0;
        audioPlaced_ = false;
        reopenVideo_ = reopenAudio_ = false;
        videoEnd_ = audioEnd_ = 0;
    }

    // Declared before the readers so that it is destroyed after them: they are given a pointer to
    // its cancel flag.
    PlayerGate gate_;
    // Set only under an exclusive call.
    double fps_ = 30;
    int32_t rotation_ = 0, boxW_ = 0, boxH_ = 0;
    double videoEnd_ = 0, audioEnd_ = 0;
    double base_ = 0;
    std::u16string path_;
    std::mutex videoMutex_; // guards video_'s decoding, frameCount_, last_, reopenVideo_
    std::unique_ptr<VideoFrameReader> video_;
    KerboVERef<KerboVEMediaSample> last_; // reused once the caller lets go of it
    int64_t frameCount_ = 0;
    bool reopenVideo_ = false;
    std::mutex audioMutex_; // guards audio_'s decoding, nextSample_, audioPlaced_, reopenAudio_, pcm_
    std::unique_ptr<AudioReader> audio_;
    int64_t nextSample_ = 0;
    bool audioPlaced_ = false;
    bool reopenAudio_ = false;
    std::vector<int16_t> pcm_;
};

} // namespace

KerboVESinglePlayer* CreateSinglePlayer() { return new SinglePlayer; }

} // namespace KerboVE
