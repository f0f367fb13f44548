#include "engine/MediaInfoReader.h"

#include "engine/FfmpegSupport.h"
#include "engine/VideoFrameReader.h"
#include "platform/Trace.h"

#include <QString>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace KerboVE {

namespace {

constexpr auto kQuickTimeout = std::chrono::seconds(5);
constexpr auto kFullTimeout = std::chrono::seconds(60);
// A first frame is decoded on the calling thread. Frame threads would each
// decode a frame of their own before the first came out: two threads
// started, two frames decoded and their buffers faulted in for every file a
// bin probes (a 1080p import took 1.8 times the processor time of plain
// single-threaded code for it), and no frame sooner.
constexpr int kFirstFrameThreads = 1;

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

// Frames per second over the stream's packets, for containers that store
// no frame count (Matroska, WebM): their stated average is only that of
// the few frames the probe read. Reads packets without decoding them,
// bounded in count and time (an import waits for it); a scan cut short
// measures what it read.
double measuredAverage(AVFormatContext* ctx, int stream, bool quick)
{
    constexpr int64_t kMostPackets = int64_t(1) << 16;
    const auto budget = quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(2000);
    const auto until = std::chrono::steady_clock::now() + budget;
    std::vector<AVDiscard> kept(ctx->nb_streams);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        kept[i] = ctx->streams[i]->discard;
        if (int(i) != stream)
            ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVRational base = ctx->streams[stream]->time_base;
    ff::PacketPtr pkt = ff::makePacket();
    int64_t frames = 0;
    // In seconds: a damaged file's times may lie anywhere.
    double first = INFINITY, end = -INFINITY;
    for (int64_t n = 0; pkt && n < kMostPackets; ++n) {
        if ((n & 255) == 0 && std::chrono::steady_clock::now() > until)
            break;
        if (av_read_frame(ctx, pkt.get()) < 0)
            break;
        const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (pkt->stream_index == stream && t != AV_NOPTS_VALUE) {
            ++frames;
            const double at = ff::toSeconds(t, base);
            first = std::min(first, at);
            end = std::max(end, at + ff::toSeconds(std::max<int64_t>(pkt->duration, 0), base));
        }
        av_packet_unref(pkt.get());
    }
    // A transport stream adds the streams of a program table found while
    // its packets are read: those keep the discard they were made with.
    for (unsigned i = 0; i < std::min<std::size_t>(kept.size(), ctx->nb_streams); ++i)
        ctx->streams[i]->discard = kept[i];
    if (frames < 2 || !std::isfinite(first) || !std::isfinite(end) || end <= first)
        return 0;
    return double(frames) / (end - first);
}

// A rate from the stream's average when it is variable: the nominal rate
// of such files is that of their fastest stretch.
struct Rate {
    double fps = 0;
    bool variable = false;
};
Rate frameRateOf(AVFormatContext* ctx, AVStream* st, double duration, bool quick)
{
    Rate r;
    const AVRational guess = av_guess_frame_rate(ctx, st, nullptr);
    r.fps = guess.num > 0 && guess.den > 0 ? av_q2d(guess) : 0;
    double average = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : 0;
    if (st->nb_frames > 0 && duration > 0 && average <= 0)
        average = double(st->nb_frames) / duration;
    else if (st->nb_frames <= 0 && duration > 0)
        if (const double measured = measuredAverage(ctx, st->index, quick); measured > 0)
            average = measured;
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

// What every stream states: its length and its bit rate, else the file's
// when the stream is its only one. The length counts from the file's common
// start, as the readers do: a stream that starts after another ends that
// much later.
StatedFacts statedOf(const AVFormatContext* ctx, const AVStream* st)
{
    StatedFacts s;
    s.duration = knownDuration(ctx, st) ? ff::streamEnd(ctx, st, ff::commonStart(ctx)) : kUnknownDuration;
    s.bitRate = st->codecpar->bit_rate != 0 || ctx->nb_streams != 1 ? st->codecpar->bit_rate : ctx->bit_rate;
    return s;
}

class FrameImpl final : public KerboVEVideoFrame {
public:
    explicit FrameImpl(KerboVEMediaSample* s) : sample_(KerboVERef<KerboVEMediaSample>::adopt(s)) {}
    const uint8_t* GetData() const override { return sample_->GetBuffer(); }
    int32_t GetWidth() const override { return sample_->GetWidth(); }
    int32_t GetHeight() const override { return sample_->GetHeight(); }
    int32_t GetStride() const override { return sample_->GetStride(); }
    int32_t GetBitsPerPixel() const override { return sample_->GetBitsPerPixel(); }
    KerboVEMediaSample* GetSample() const override { return sample_.get(); }

private:
    KerboVERef<KerboVEMediaSample> sample_;
};

// The stream's first picture fitted into the box (0: its size), or null
// when it does not decode or its decoder said it was damaged: a picture
// made of damaged data is no picture of the file.
KerboVEMediaSample* firstPicture(VideoFrameReader& reader, const std::u16string& path, int32_t boxW, int32_t boxH)
{
    KerboVERef<KerboVEMediaSample> first =
        KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, PixelFormat::BGRA32, boxW, boxH, 0, true));
    if (first && reader.damageSeen()) {
        platform::traceWarning(QStringLiteral("ENG: the first picture of %1 decodes from damaged data")
                                   .arg(QString::fromStdU16String(path)));
        return nullptr;
    }
    return first.detach();
}

class VideoStreamImpl final : public KerboVEMediaVideoStream {
public:
    VideoStreamImpl(const std::u16string& path, const CheckedFacts& facts, bool variable, const AVStream* st,
                    bool still)
        : path_(path), still_(still)
    {
        duration_ = facts.duration;
        bitRate_ = facts.bitRate;
        codec_ = codecName(st->codecpar->codec_id);
        width_ = facts.width;
        height_ = facts.height;
        frameRate_ = facts.frameRate;
        variable_ = variable && facts.frameRate > 0;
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
            if (reader.open(path_, nullptr, kFirstFrameThreads))
                if (KerboVEMediaSample* s = firstPicture(reader, path_, 0, 0))
                    frame_ = std::make_unique<FrameImpl>(s);
            unsupported_ = !frame_ && (reader.decoderRefused() || ff::errorMeansUnsupported(reader.lastDecodeError()));
        }
        return frame_.get();
    }
    bool IsFirstFrameUnsupported() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return unsupported_;
    }
    // The first frame as the open that described the stream decoded it
    // (null when it did not decode): GetFirstFrame opens nothing more.
    void takeFirstFrame(KerboVEMediaSample* s, bool unsupported)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        triedFrame_ = true;
        frame_ = s ? std::make_unique<FrameImpl>(s) : nullptr;
        unsupported_ = !s && unsupported;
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
    mutable std::mutex mutex_; // guards the first frame's lazy decode
    bool triedFrame_ = false;
    bool unsupported_ = false;
    std::unique_ptr<FrameImpl> frame_;
};

class AudioStreamImpl final : public KerboVEMediaAudioStream {
public:
    AudioStreamImpl(const CheckedFacts& facts, const AVStream* st)
    {
        duration_ = facts.duration;
        bitRate_ = facts.bitRate;
        codec_ = codecName(st->codecpar->codec_id);
        channels_ = facts.channels;
        sampleRate_ = facts.sampleRate;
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
    MediaInfoImpl(const std::u16string& path, AVFormatContext* ctx, bool quick)
    {
        container_ = ff::fromUtf8(ctx->iformat ? ctx->iformat->name : "");
        StatedFacts file;
        if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
            file.duration = double(ctx->duration) / AV_TIME_BASE;
        const CheckedFacts fileFacts = checkStatedFacts(file);
        duration_ = fileFacts.duration;
        refused_ = fileFacts.refused;
        const int v = ff::findVideoStream(ctx);
        if (v >= 0) {
            AVStream* st = ctx->streams[v];
            StatedFacts stated = statedOf(ctx, st);
            stated.width = st->codecpar->width;
            stated.height = st->codecpar->height;
            stated.frameCount = st->nb_frames;
            // One frame and no length is a picture (a JPEG named .mp4), not
            // a video of no length. Asked before the rate is measured: both
            // read on from where the probe left the file.
            const bool noLength = !knownDuration(ctx, st);
            const bool still = noLength && !moreThanOneFrame(ctx, v);
            const double length = streamDuration(ctx, st);
            const Rate r = frameRateOf(ctx, st, length, quick);
            // Both the look for a second frame and the measured rate of a
            // container without a frame count read packets on: the first
            // frame is then no longer next in the file.
            readAhead_ = noLength || (st->nb_frames <= 0 && length > 0);
            stated.frameRate = r.fps;
            const CheckedFacts facts = checkStatedFacts(stated);
            refused_ |= facts.refused;
            // A picture of no known size is no video to show.
            if (facts.width > 0 && facts.height > 0) {
                video_ = std::make_unique<VideoStreamImpl>(path, facts, r.variable, st, still);
            }
        }
        const int a = ff::findAudioStream(ctx);
        if (a >= 0) {
            AVStream* st = ctx->streams[a];
            StatedFacts stated = statedOf(ctx, st);
            stated.channels = st->codecpar->ch_layout.nb_channels;
            stated.sampleRate = st->codecpar->sample_rate;
            const CheckedFacts facts = checkStatedFacts(stated);
            refused_ |= facts.refused;
            audio_ = std::make_unique<AudioStreamImpl>(facts, st);
        }
    }
    KerboVEMediaVideoStream* GetVideoStream() override { return video_.get(); }
    KerboVEMediaAudioStream* GetAudioStream() override { return audio_.get(); }
    VideoStreamImpl* videoStream() { return video_.get(); }
    // Describing read packets past where the probe left the file.
    bool readAhead() const { return readAhead_; }
    std::u16string GetContainerName() const override { return container_; }
    double GetDuration() const override { return duration_; }
    uint32_t GetRefusedFacts() const override { return refused_; }

private:
    std::u16string container_;
    double duration_ = 0;
    uint32_t refused_ = RefusedFact::None;
    bool readAhead_ = false;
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

CheckedFacts checkStatedFacts(const StatedFacts& stated)
{
    CheckedFacts c;
    // Each fact: unknown when not stated, refused when stated but impossible.
    const auto count = [&c](int64_t v, int64_t most, uint32_t bit) -> int64_t {
        if (v == 0)
            return 0;
        if (v > 0 && v <= most)
            return v;
        c.refused |= bit;
        return 0;
    };
    const auto real = [&c](double v, double most, uint32_t bit, double unknown) {
        if (v == unknown || v == 0)
            return unknown;
        if (std::isfinite(v) && v > 0 && v <= most)
            return v;
        c.refused |= bit;
        return unknown;
    };
    c.duration = real(stated.duration, kMaxMediaDuration, RefusedFact::Duration, kUnknownDuration);
    c.bitRate = int32_t(count(stated.bitRate, INT32_MAX - 1, RefusedFact::BitRate));
    c.frameRate = real(stated.frameRate, kMaxFrameRate, RefusedFact::FrameRate, 0.0);
    c.frameCount = count(stated.frameCount, kMaxFrameCount, RefusedFact::FrameCount);
    c.channels = int32_t(count(stated.channels, kMaxChannels, RefusedFact::Channels));
    c.sampleRate = int32_t(count(stated.sampleRate, kMaxSampleRate, RefusedFact::SampleRate));
    // A picture's size is one fact: both sides or neither.
    const int64_t w = count(stated.width, kMaxPictureSide, RefusedFact::PictureSize);
    const int64_t h = count(stated.height, kMaxPictureSide, RefusedFact::PictureSize);
    if ((w > 0) != (h > 0) || w * h > kMaxPicturePixels) {
        c.refused |= RefusedFact::PictureSize;
    } else {
        c.width = int32_t(w);
        c.height = int32_t(h);
    }
    return c;
}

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
    return new MediaInfoImpl(path, in.get(), quick);
}

KerboVEMediaInfo* openMediaInfoWithFirstFrame(const std::u16string& path, bool quick, int32_t boxW, int32_t boxH,
                                              std::string* error, MediaOpenFailure::Enum* failure)
{
    VideoFrameReader reader;
    // The frame is fitted into a box for a look at the file, not produced.
    reader.setPreviewScaling(true);
    if (failure)
        *failure = MediaOpenFailure::None;
    ff::OpenLimits limits{quick, quick ? kQuickTimeout : kFullTimeout};
    limits.callerDecodesPicture = true;
    // The first picture is part of the look: its reads end with the open's
    // deadline, and a picture not had by then is left to GetFirstFrame.
    limits.boundReads = true;
    if (!reader.openDescribed(path, limits, error)) {
        if (failure)
            *failure = MediaOpenFailure::Enum(reader.openFailure());
        return nullptr;
    }
    auto info = std::make_unique<MediaInfoImpl>(path, reader.format(), quick);
    // Where describing read on, the first frame is no longer next in the
    // file: GetFirstFrame opens it afresh, as for any other description.
    if (VideoStreamImpl* video = info->videoStream(); video && !info->readAhead() && !video->IsStillPicture()) {
        KerboVEMediaSample* first = reader.attachDecoder(kFirstFrameThreads) ? firstPicture(reader, path, boxW, boxH) : nullptr;
        video->takeFirstFrame(first, reader.decoderRefused() || ff::errorMeansUnsupported(reader.lastDecodeError()));
    }
    return info.release();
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
    // Sound of no known rate or channels cannot be played: no sound.
    if (KerboVEMediaAudioStream* a = info.GetAudioStream(); a && a->GetSampleRate() > 0 && a->GetChannels() > 0) {
        f.hasAudio = true;
        f.audioDuration = a->GetDuration();
    }
    // A video lasts until its last stream ends: sound that outlasts the
    // picture plays under the picture's last frame.
    if (f.hasVideo && f.hasAudio && f.videoDuration != kUnknownDuration && f.audioDuration != kUnknownDuration)
        f.videoDuration = std::max(f.videoDuration, f.audioDuration);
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
