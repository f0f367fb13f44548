#include "engine/MediaInfoReader.h"

#include "engine/FfmpegSupport.h"
#include "engine/VideoFrameReader.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>

namespace KerboVE {

namespace {

constexpr auto kQuickTimeout = std::chrono::seconds(5);
constexpr auto kFullTimeout = std::chrono::seconds(60);

std::u16string codecName(AVCodecID id)
{
    std::string name = avcodec_get_name(id);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ff::fromUtf8(name.c_str());
}

// The stream's own length, else the file's; unknown rather than 0 when
// neither is stored.
double streamDuration(const AVFormatContext* ctx, const AVStream* st)
{
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return ff::toSeconds(st->duration, st->time_base);
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return double(ctx->duration) / AV_TIME_BASE;
    return kUnknownDuration;
}

bool knownDuration(const AVFormatContext* ctx, const AVStream* st)
{
    return (st->duration != AV_NOPTS_VALUE && st->duration > 0) || (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0);
}

// Whether a stream holds more than one frame, reading at most a few
// packets from where the probe left the file.
bool moreThanOneFrame(AVFormatContext* ctx, int stream)
{
    constexpr int kMostPackets = 64;
    ff::PacketPtr pkt = ff::makePacket();
    int frames = 0;
    for (int i = 0; pkt && i < kMostPackets && frames < 2; ++i) {
        if (av_read_frame(ctx, pkt.get()) < 0)
            break;
        if (pkt->stream_index == stream)
            ++frames;
        av_packet_unref(pkt.get());
    }
    return frames != 1;
}

// A rate from the stream's average when it is variable: the nominal rate
// of such files is that of their fastest stretch.
struct Rate {
    double fps = 0;
    bool variable = false;
};
Rate frameRateOf(AVFormatContext* ctx, AVStream* st, double duration)
{
    Rate r;
    const AVRational guess = av_guess_frame_rate(ctx, st, nullptr);
    r.fps = guess.num > 0 && guess.den > 0 ? av_q2d(guess) : 0;
    double average = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : 0;
    if (average <= 0 && st->nb_frames > 0 && duration > 0)
        average = double(st->nb_frames) / duration;
    // Rounding of the last frame's length stays well within this.
    constexpr double kTolerance = 0.015;
    if (average > 0 && r.fps > 0 && std::fabs(average - r.fps) > kTolerance * r.fps) {
        r.fps = average;
        r.variable = true;
    } else if (r.fps <= 0) {
        r.fps = average;
    }
    return r;
}

int clampBitRate(int64_t v)
{
    return v > 0 && v < INT32_MAX ? int(v) : 0;
}

class FrameImpl final : public KerboVEVideoFrame {
public:
    explicit FrameImpl(KerboVEMediaSample* s) : sample_(KerboVERef<KerboVEMediaSample>::adopt(s)) {}
    const uint8_t* GetData() const override { return sample_->GetBuffer(); }
    int32_t GetWidth() const override { return sample_->GetWidth(); }
    int32_t GetHeight() const override { return sample_->GetHeight(); }
    int32_t GetStride() const override { return sample_->GetStride(); }
    int32_t GetBitsPerPixel() const override { return sample_->GetBitsPerPixel(); }

private:
    KerboVERef<KerboVEMediaSample> sample_;
};

class VideoStreamImpl final : public KerboVEMediaVideoStream {
public:
    VideoStreamImpl(const std::u16string& path, const AVFormatContext* ctx, const AVStream* st, bool still)
        : path_(path), still_(still)
    {
        duration_ = streamDuration(ctx, st);
        bitRate_ = clampBitRate(st->codecpar->bit_rate);
        if (!bitRate_ && ctx->nb_streams == 1)
            bitRate_ = clampBitRate(ctx->bit_rate);
        codec_ = codecName(st->codecpar->codec_id);
        width_ = st->codecpar->width;
        height_ = st->codecpar->height;
        const Rate r = frameRateOf(const_cast<AVFormatContext*>(ctx), const_cast<AVStream*>(st), duration_);
        frameRate_ = r.fps;
        variable_ = r.variable;
        alpha_ = ff::streamHasAlpha(st);
        rotation_ = ff::streamRotation(st);
    }
    double GetDuration() const override { return duration_; }
    int32_t GetBitRate() const override { return bitRate_; }
    std::u16string GetCodecName() const override { return codec_; }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    double GetFrameRate() const override { return frameRate_; }
    bool IsVariableFrameRate() const override { return variable_; }
    bool HasAlpha() const override { return alpha_; }
    bool IsStillPicture() const override { return still_; }
    int32_t GetRotation() const override { return rotation_; }
    const KerboVEVideoFrame* GetFirstFrame() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!triedFrame_) {
            triedFrame_ = true;
            VideoFrameReader reader;
            if (reader.open(path_, nullptr, 2))
                if (KerboVEMediaSample* s = reader.sampleAt(0.0, PixelFormat::BGRA32, 0, 0, 0, true))
                    frame_ = std::make_unique<FrameImpl>(s);
        }
        return frame_.get();
    }

private:
    std::u16string path_;
    bool still_ = false;
    double duration_ = 0;
    int32_t bitRate_ = 0;
    std::u16string codec_;
    int32_t width_ = 0, height_ = 0;
    double frameRate_ = 0;
    bool variable_ = false;
    bool alpha_ = false;
    int32_t rotation_ = 0;
    std::mutex mutex_; // guards the first frame's lazy decode
    bool triedFrame_ = false;
    std::unique_ptr<FrameImpl> frame_;
};

class AudioStreamImpl final : public KerboVEMediaAudioStream {
public:
    AudioStreamImpl(const AVFormatContext* ctx, const AVStream* st)
    {
        duration_ = streamDuration(ctx, st);
        bitRate_ = clampBitRate(st->codecpar->bit_rate);
        if (!bitRate_ && ctx->nb_streams == 1)
            bitRate_ = clampBitRate(ctx->bit_rate);
        codec_ = codecName(st->codecpar->codec_id);
        channels_ = st->codecpar->ch_layout.nb_channels;
        sampleRate_ = st->codecpar->sample_rate;
    }
    double GetDuration() const override { return duration_; }
    int32_t GetBitRate() const override { return bitRate_; }
    std::u16string GetCodecName() const override { return codec_; }
    int32_t GetChannels() const override { return channels_; }
    int32_t GetSampleRate() const override { return sampleRate_; }

private:
    double duration_ = 0;
    int32_t bitRate_ = 0;
    std::u16string codec_;
    int32_t channels_ = 0, sampleRate_ = 0;
};

class MediaInfoImpl final : public KerboVEMediaInfo {
public:
    MediaInfoImpl(const std::u16string& path, AVFormatContext* ctx)
    {
        container_ = ff::fromUtf8(ctx->iformat ? ctx->iformat->name : "");
        duration_ = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE
                                                                           : kUnknownDuration;
        const int v = ff::findVideoStream(ctx);
        if (v >= 0 && ctx->streams[v]->codecpar->width > 0) {
            // One frame and no length is a picture (a JPEG named .mp4), not
            // a video of no length.
            const bool still = !knownDuration(ctx, ctx->streams[v]) && !moreThanOneFrame(ctx, v);
            video_ = std::make_unique<VideoStreamImpl>(path, ctx, ctx->streams[v], still);
        }
        const int a = ff::findAudioStream(const_cast<AVFormatContext*>(ctx));
        if (a >= 0)
            audio_ = std::make_unique<AudioStreamImpl>(ctx, ctx->streams[a]);
    }
    KerboVEMediaVideoStream* GetVideoStream() override { return video_.get(); }
    KerboVEMediaAudioStream* GetAudioStream() override { return audio_.get(); }
    std::u16string GetContainerName() const override { return container_; }
    double GetDuration() const override { return duration_; }

private:
    std::u16string container_;
    double duration_ = 0;
    std::unique_ptr<VideoStreamImpl> video_;
    std::unique_ptr<AudioStreamImpl> audio_;
};

bool sameNoCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return !a[i] && i == b.size();
}

const char* findTag(const AVDictionary* dict, const std::string& name)
{
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
        if (sameNoCase(e->key, name))
            return e->value;
    return nullptr;
}

} // namespace

KerboVEMediaInfo* openMediaInfo(const std::u16string& path, bool quick, std::string* error,
                                MediaOpenFailure::Enum* failure)
{
    ff::InputFile in;
    if (failure)
        *failure = MediaOpenFailure::None;
    if (!in.open(path, ff::OpenLimits{quick, quick ? kQuickTimeout : kFullTimeout}, error)) {
        if (failure)
            *failure = MediaOpenFailure::Enum(in.failure());
        return nullptr;
    }
    return new MediaInfoImpl(path, in.get());
}

MediaFacts describeMedia(KerboVEMediaInfo& info)
{
    MediaFacts f;
    if (KerboVEMediaVideoStream* v = info.GetVideoStream(); v && !v->IsStillPicture()) {
        f.hasVideo = true;
        f.videoDuration = v->GetDuration();
        f.width = v->GetWidth();
        f.height = v->GetHeight();
        f.frameRate = v->GetFrameRate();
        f.variableFrameRate = v->IsVariableFrameRate();
        f.rotation = v->GetRotation();
    }
    if (KerboVEMediaAudioStream* a = info.GetAudioStream()) {
        f.hasAudio = true;
        f.audioDuration = a->GetDuration();
    }
    return f;
}

bool readMediaTag(const std::u16string& path, const std::u16string& tag, std::u16string* value)
{
    ff::InputFile in;
    if (!in.open(path, ff::OpenLimits{true, kQuickTimeout}, nullptr))
        return false;
    const std::string name = ff::toUtf8(tag);
    if (sameNoCase("rotate", name)) {
        const int v = ff::findVideoStream(in.get());
        if (v < 0)
            return false;
        const std::string text = ff::rotationTagText(in->streams[v]);
        if (text.empty())
            return false;
        *value = ff::fromUtf8(text.c_str());
        return true;
    }
    if (const char* t = findTag(in->metadata, name)) {
        *value = ff::fromUtf8(t);
        return true;
    }
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (const char* t = findTag(in->streams[i]->metadata, name)) {
            *value = ff::fromUtf8(t);
            return true;
        }
    return false;
}

} // namespace KerboVE
