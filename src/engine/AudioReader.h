#pragma once

#include "engine/FfmpegSupport.h"

#include <string>
#include <vector>

namespace KerboVE {

// Decodes the sound of a file into interleaved float samples at a chosen
// rate and channel count, from any start time. One thread at a time.
class AudioReader {
public:
    AudioReader() = default;
    ~AudioReader() { av_channel_layout_uninit(&swrInLayout_); }
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    bool open(const std::u16string& path, int sampleRate, int channels, std::string* error);
    // A flag (outliving the reader) that interrupts reads and decoding;
    // set before open. After an interrupted read, seek before reading on.
    void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    // Positions at t seconds from the start of the file (the earliest of
    // its streams' starts); samples before the file's first sound are
    // silence.
    bool seek(double t);
    // Appends up to `frames` sample frames to *out; fewer only at the end.
    int read(int frames, std::vector<float>* out);
    // The same as signed 16-bit samples (the preview's format).
    int readS16(int frames, std::vector<int16_t>* out);
    bool atEnd() const { return finished_ && av_audio_fifo_size(fifo_.get()) == 0; }

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    double duration() const;
    // Where the sound ends, counted from the file's common start as seek
    // counts.
    double end() const;
    int sourceRate() const { return decoder_ ? decoder_->sample_rate : 0; }
    int sourceChannels() const { return decoder_ ? decoder_->ch_layout.nb_channels : 0; }

private:
    bool fill(int wanted);
    bool pushFrame(AVFrame* frame);

    const std::atomic<bool>* cancel_ = nullptr;
    ff::InputFile input_;
    ff::CodecPtr decoder_;
    ff::SwrPtr swr_;
    ff::FifoPtr fifo_;
    ff::FramePtr frame_;
    ff::PacketPtr packet_;
    int streamIndex_ = -1;
    int rate_ = 0, channels_ = 0;
    double startTime_ = 0;
    bool inputDone_ = false, finished_ = false;
    // After a seek: the time of the next sample wanted, until the first
    // decoded frame places the stream.
    double seekTarget_ = -1;
    int swrInRate_ = 0, swrInFormat_ = -1;
    AVChannelLayout swrInLayout_{};
};

} // namespace KerboVE
