/*
 * Turns one sound stream of a file into interleaved floats on demand. A read asks fill for a
 * number of sample frames; fill takes decoded frames from the decoder, feeding it packets when it
 * runs short, and pushFrame resamples each into a FIFO from which the read is served. Opening and
 * seeking both leave a target time in seekTarget_, which pushFrame uses once to line the first
 * frame up with silence or trimming. Once finished_ is set, only a seek or another open gets
 * decoding going again.
 */
#include "engine/AudioReader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/opt.h>
}

namespace KerboVE {

bool AudioReader::open(const std::u16string& path, int sampleRate, int channels, std::string* error)
{
    if (sampleRate <= 0 || sampleRate > 768000 || channels <= 0 || channels > 8) {
        if (error)
            *error = "unsupported sound format asked";
        return false;
    }
    if (!input_.open(path, ff::OpenLimits{false, std::chrono::seconds(60), cancel_}, error))
        return false;
    streamIndex_ = ff::findAudioStream(input_.get());
    if (streamIndex_ < 0) {
        if (error)
            *error = "no sound stream";
        return false;
    }
    // Packets of the other streams are dropped while demuxing, so a video's pictures cost no
    // decoding here.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == streamIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* st = input_->streams[streamIndex_];
    decoder_ = ff::openDecoder(st, error);
    if (!decoder_)
        return false;
    // Time counts from the file's common start, so sound that begins after
    // the picture is placed after silence, as it plays.
    startTime_ = ff::commonStart(input_.get());
    // Reading without a seek is placed as after seek(0): sound starting 0.5 s after the common
    // start gets 0.5 s of silence first.
    seekTarget_ = 0;
    rate_ = sampleRate;
    channels_ = channels;
    // 4096 frames is only the first size: the FIFO grows when a write needs more.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, channels_, 4096));
    frame_ = ff::makeFrame();
    packet_ = ff::makePacket();
    return fifo_ && frame_ && packet_;
}

double AudioReader::duration() const
{
    if (streamIndex_ < 0)
        return 0;
    const AVStream* st = input_->streams[streamIndex_];
    // The stream's duration counts in its own time base, the container's in AV_TIME_BASE units; 0
    // means neither is known.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return ff::toSeconds(st->duration, st->time_base);
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        return double(input_->duration) / AV_TIME_BASE;
    return 0;
}

double AudioReader::end() const
{
    if (streamIndex_ < 0)
        return 0;
    return ff::streamEnd(input_.get(), input_->streams[streamIndex_], startTime_);
}

bool AudioReader::seek(double t)
{
    if (!decoder_)
        return false;
    t = std::max(0.0, t);
    AVStream* st = input_->streams[streamIndex_];
    const int64_t ts = ff::fromSeconds(t + startTime_, st->time_base);
    // Backward lands at or before the target, so pushFrame can trim the surplus; landing after it
    // would lose sound.
    int rc = av_seek_frame(input_.get(), streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    // With no stream named, the time has to be in AV_TIME_BASE units instead of the stream's time
    // base.
    if (rc < 0)
        rc = av_seek_frame(input_.get(), -1, int64_t((t + startTime_) * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    // Decoder, FIFO and resampler all hold sound from the old position. This is cleared even when
    // the seek failed; pushFrame builds the resampler anew for the next frame.
    avcodec_flush_buffers(decoder_.get());
    av_audio_fifo_reset(fifo_.get());
    swr_.reset();
    inputDone_ = finished_ = false;
    seekTarget_ = t;
    return rc >= 0;
}

bool AudioReader::pushFrame(AVFrame* frame)
{
    const bool formatChanged = !swr_ || frame->sample_rate != swrInRate_ || frame->format != swrInFormat_ ||
                               av_channel_layout_compare(&frame->ch_layout, &swrInLayout_) != 0;
    if (formatChanged) {
        AVChannelLayout outLayout = ff::defaultLayout(channels_);
        AVChannelLayout inLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        SwrContext* s = nullptr;
        int rc = swr_alloc_set_opts2(&s, &outLayout, AV_SAMPLE_FMT_FLT, rate_, &inLayout,
                                           AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        // A mono source plays at its own level on every speaker, not 3 dB
        // down as a centre channel would.
        std::vector<double> monoToFront(size_t(channels_), 0.0);
        // The matrix has one row per output channel and one column for the mono input, hence the
        // stride of 1: six channels get 1, 1, 0, 0, 0, 0. It must be set before swr_init, which
        // otherwise works out its own.
        if (rc >= 0 && inLayout.nb_channels == 1 && channels_ >= 2) {
            monoToFront[0] = monoToFront[1] = 1.0; // front left and right of the default layouts
            rc = swr_set_matrix(s, monoToFront.data(), 1);
        }
        if (rc < 0 || swr_init(s) < 0) {
            swr_free(&s);
            av_channel_layout_uninit(&inLayout);
            return false;
        }
        swr_.reset(s);
        swrInRate_ = frame->sample_rate;
        swrInFormat_ = frame->format;
        av_channel_layout_uninit(&swrInLayout_);
        // The plain copy hands over whatever inLayout owns, so inLayout is not released on this
        // path.
        swrInLayout_ = inLayout;
    }
    if (seekTarget_ >= 0) {
        // Place the first frame after a seek: pad or trim to the target.
        const double at = ff::frameSeconds(frame, input_->streams[streamIndex_]->time_base);
        // A frame without a time is taken to begin right at the target.
        if (!std::isnan(at)) {
            const double offset = at - startTime_ - seekTarget_;
            if (offset > 0) {
                // Counted at the output rate, as silence goes straight into the FIFO: a frame 0.5
                // s late at 44100 Hz gets 22050 frames.
                const int pad = int(std::lround(offset * rate_));
                std::vector<float> silence(size_t(pad) * channels_, 0.0f);
                void* planes[1] = {silence.data()};
                if (pad > 0)
                    av_audio_fifo_write(fifo_.get(), planes, pad);
            } else {
                const int skipIn = int(std::lround(-offset * frame->sample_rate));
                // seekTarget_ stays set, so the next frame is measured against the same target.
                if (skipIn >= frame->nb_samples)
                    return true; // entirely before the target: keep seeking
                if (skipIn > 0) {
                    // Drop leading input samples by converting and discarding.
                    const int outSkip = int(std::lround(double(skipIn) * rate_ / frame->sample_rate));
                    swr_drop_output(swr_.get(), outSkip);
                }
            }
        }
        // Later frames are joined end to end without looking at their times.
        seekTarget_ = -1;
    }
    // An upper bound that includes samples the resampler holds back; the convert below tells the
    // real count.
    const int outMax = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (outMax <= 0)
        return true;
    std::vector<float> buf(size_t(outMax) * channels_);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    const int got = swr_convert(swr_.get(), out, outMax, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got < 0)
        return false;
    void* planes[1] = {buf.data()};
    if (got > 0)
        av_audio_fifo_write(fifo_.get(), planes, got);
    return true;
}

bool AudioReader::fill(int wanted)
{
    while (av_audio_fifo_size(fifo_.get()) < wanted && !finished_) {
        if (ff::raised(cancel_))
            return false; // not finished: a seek resumes
        const int rc = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (rc == 0) {
            const bool ok = pushFrame(frame_.get());
            av_frame_unref(frame_.get());
            if (!ok) {
                // A frame that cannot be resampled ends the stream, so later reads don't run into
                // it again.
                finished_ = true;
                return false;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            // Flush what the resampler still holds.
            if (swr_) {
                const int outMax = swr_get_out_samples(swr_.get(), 0);
                if (outMax > 0) {
                    std::vector<float> buf(size_t(outMax) * channels_);
                    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
                    // Null input makes the resampler give out its delayed tail, without which the
                    // last few samples would be missing.
                    const int got = swr_convert(swr_.get(), out, outMax, nullptr, 0);
                    void* planes[1] = {buf.data()};
                    if (got > 0)
                        av_audio_fifo_write(fifo_.get(), planes, got);
                }
            }
            finished_ = true;
            break;
        }
        // EAGAIN only means the decoder needs another packet; any other error ends the sound.
        if (rc != AVERROR(EAGAIN)) {
            finished_ = true;
            return false;
        }
        // The decoder wants input but none is left: without this end the loop would never stop.
        if (inputDone_) {
            finished_ = true;
            break;
        }
        ff::sendNextPacket(input_.get(), decoder_.get(), packet_.get(), streamIndex_, &inputDone_);
    }
    return true;
}

int AudioReader::read(int frames, std::vector<float>* out)
{
    if (!decoder_ || frames <= 0)
        return 0;
    // The result is not looked at: after an error or a cancel, what the FIFO already holds is
    // still delivered.
    fill(frames);
    const int n = std::min(frames, av_audio_fifo_size(fifo_.get()));
    if (n <= 0)
        return 0;
    const size_t at = out->size();
    out->resize(at + size_t(n) * channels_);
    void* planes[1] = {out->data() + at};
    const int got = av_audio_fifo_read(fifo_.get(), planes, n);
    // Cut back to what was really read; sizes count floats, while the returned number counts
    // frames over all channels.
    out->resize(at + size_t(std::max(0, got)) * channels_);
    return std::max(0, got);
}

int AudioReader::readS16(int frames, std::vector<int16_t>* out)
{
    std::vector<float> f;
    const int got = read(frames, &f);
    const size_t at = out->size();
    out->resize(at + f.size());
    // Clamping comes first, as a resampled peak above 1.0 would wrap round to a negative sample.
    // The range is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
    for (size_t i = 0; i < f.size(); ++i)
        (*out)[at + i] = static_cast<int16_t>(std::lround(std::clamp(f[i], -1.0f, 1.0f) * 32767.0f));
    return got;
}

} // namespace KerboVE
