/*
 * Runs two jobs that produce one output file from existing media. The mix job decodes its inputs
 * to float samples, adds them block by block and hands the sums to an OutputFile for encoding. The
 * mux job decodes nothing: it copies the packets of one video and one audio stream into a new
 * container, after checking that the container accepts both. Both report failures through the
 * JobContext, poll it for cancellation and send it their progress. The mux job writes to a
 * temporary path and commits it only after the trailer is written and the file closed.
 */
#include "engine/AudioReader.h"
#include "engine/JobContext.h"
#include "engine/KerboVEOptions.h"
#include "engine/OutputFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <memory>

namespace KerboVE {

// Inputs are summed at full level, without scaling by their number. The mix lasts as long as the
// longest input, and shorter ones simply stop contributing.
JobStatus::Enum runMixJob(KerboVEMixAudioOption& option, JobContext& job)
{
    const auto& inputs = option.GetInputFiles();
    if (inputs.empty())
        return job.fail("there are no sound files to mix");
    AudioOutputSettings as;
    if (KerboVEAudioStreamInfo* a = option.GetAudioInfo()) {
        as.codecId = a->GetCodec();
        as.sampleRate = a->GetSampleRate();
        as.channels = a->GetChannels();
        as.bitRate = a->GetBitRate();
    }
    OutputFile out;
    if (!out.open(option.GetOutputPath(), nullptr, &as, &job.error))
        return JobStatus::Failed;
    // The readers are opened with the rate and channel count of the opened output, so samples at
    // the same index belong together and can be added directly.
    const int rate = out.audioRate(), channels = out.audioChannels();
    std::vector<std::unique_ptr<AudioReader>> readers;
    double longest = 0;
    for (const std::u16string& path : inputs) {
        auto r = std::make_unique<AudioReader>();
        std::string why;
        if (!r->open(path, rate, channels, &why))
            return job.fail("cannot mix " + ff::toUtf8(path) + ": " + why);
        longest = std::max(longest, r->duration());
        readers.push_back(std::move(r));
    }
    // At least 1, so progress never has a zero total when no duration is known.
    const double total = std::max(1.0, longest * rate);
    constexpr int kBlock = 4096;
    std::vector<float> sum, buf;
    int64_t done = 0;
    for (;;) {
        if (job.shouldStop())
            return JobStatus::Cancelled;
        sum.assign(size_t(kBlock) * channels, 0.0f);
        int most = 0;
        for (auto& r : readers) {
            buf.clear();
            const int got = r->read(kBlock, &buf);
            // The longest read decides how much of the block is real. If two inputs give 4096 and
            // 1000 frames, all 4096 are written and the second adds only to the first 1000. The
            // loop ends when no input gives a frame.
            most = std::max(most, got);
            for (size_t i = 0; i < size_t(got) * channels; ++i)
                sum[i] += buf[i];
        }
        if (most <= 0)
            break;
        // Sums can leave the sample range: 0.7 + 0.6 gives 1.3 and is cut to 1.0.
        for (float& v : sum)
            v = std::clamp(v, -1.0f, 1.0f);
        if (!out.writeAudio(sum.data(), most, &job.error))
            return JobStatus::Failed;
        done += most;
        // Durations can be estimates, so the count of written frames is held at the total.
        job.progress(std::min(double(done), total), total);
    }
    if (!out.finish(&job.error))
        return JobStatus::Failed;
    return JobStatus::Finished;
}

namespace {

// One source of the mux job. The stream index is -1 until a matching stream is found; out belongs
// to the output's format context and is not freed here. lastTime, in seconds, decides which input
// is read next.
struct CopyInput {
    ff::InputFile file;
    int stream = -1;
    AVStream* out = nullptr;
    bool done = false;
    double lastTime = 0;
};

bool openCopyInput(const std::u16string& path, AVMediaType type, CopyInput* in, std::string* error)
{
    if (!in->file.open(path, ff::OpenLimits{false, std::chrono::seconds(60)}, error))
        return false;
    in->stream = type == AVMEDIA_TYPE_VIDEO ? ff::findVideoStream(in->file.get()) : ff::findAudioStream(in->file.get());
    if (in->stream < 0) {
        *error = ff::toUtf8(path) + (type == AVMEDIA_TYPE_VIDEO ? " has no video stream" : " has no sound stream");
        return false;
    }
    return true;
}

struct OutputContext {
    AVFormatContext* ctx = nullptr;
    ~OutputContext()
    {
        // Freeing a format context does not close its file, so the file is closed first. After a
        // successful mux pb is already null and only the context is left.
        if (ctx) {
            if (ctx->pb)
                avio_closep(&ctx->pb);
            avformat_free_context(ctx);
        }
    }
};

std::string upperName(const char* name)
{
    std::string s = name ? name : "";
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// "the sound of a.mp3 (MP3, 8000 Hz)" and the like, for messages.
std::string describeStream(const std::u16string& path, const AVStream* st)
{
    const AVCodecParameters* p = st->codecpar;
    std::string name = ff::toUtf8(path);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    std::string what = p->codec_type == AVMEDIA_TYPE_VIDEO ? "the picture of " : "the sound of ";
    what += name + " (" + upperName(avcodec_get_name(p->codec_id));
    if (p->codec_type == AVMEDIA_TYPE_VIDEO)
        what += ", " + std::to_string(p->width) + "x" + std::to_string(p->height);
    else
        what += ", " + std::to_string(p->sample_rate) + " Hz";
    return what + ")";
}

// Asks the muxer itself whether it takes the stream, by writing a header
// for it alone into memory: some pairs pass avformat_query_codec and are
// refused only when the file is started (MP3 below 16 kHz in MP4).
bool muxerTakes(const ContainerChoice& c, const AVStream* src, std::string* why)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, c.format, nullptr, nullptr) < 0 || !ctx)
        return true; // nothing to ask: the real start reports
    bool fits = true;
    AVStream* st = avformat_new_stream(ctx, nullptr);
    // If this trial cannot be set up, the stream counts as accepted and the real header decides.
    if (st && avcodec_parameters_copy(st->codecpar, src->codecpar) >= 0 && avio_open_dyn_buf(&ctx->pb) >= 0) {
        st->codecpar->codec_tag = 0;
        st->time_base = src->time_base;
        const int rc = avformat_write_header(ctx, nullptr);
        if (rc < 0) {
            fits = false;
            *why = ff::errorText(rc);
        }
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(ctx->pb, &bytes);
        av_free(bytes);
        // Closing the buffer frees the I/O context but leaves this pointer as it was, so it is
        // cleared before the format context is freed.
        ctx->pb = nullptr;
    }
    avformat_free_context(ctx);
    return fits;
}

// The turn of the picture travels as the stream's display matrix.
bool copyDisplayMatrix(const AVStream* src, AVStream* dst)
{
    size_t size = 0;
    const uint8_t* m = av_stream_get_side_data(src, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // No matrix means there is no turn to carry over, which is success; only a failed allocation
    // returns false.
    if (!m || size == 0)
        return true;
    uint8_t* copy = av_stream_new_side_data(dst, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!copy)
        return false;
    std::memcpy(copy, m, size);
    return true;
}

} // namespace

JobStatus::Enum runMuxJob(KerboVEMuxVideoAudioOption& option, JobContext& job)
{
    ff::startFfmpeg();
    ContainerChoice c;
    if (!chooseContainer(option.GetOutputPath(), &c, &job.error))
        return JobStatus::Failed;
    if (c.soundOnly || c.gif)
        return job.fail("a ." + c.extension + " file cannot hold both a picture and sound");
    CopyInput video, audio;
    if (!openCopyInput(option.GetVideoFile(), AVMEDIA_TYPE_VIDEO, &video, &job.error) ||
        !openCopyInput(option.GetAudioFile(), AVMEDIA_TYPE_AUDIO, &audio, &job.error))
        return JobStatus::Failed;
    const std::string container = upperName(c.extension.c_str());
    // Both streams are checked before the temporary output is begun. The codec id is tested first,
    // then the muxer with the stream's full parameters, whose reason is added to the message.
    for (CopyInput* in : {&video, &audio}) {
        const AVStream* st = in->file->streams[in->stream];
        const std::u16string& path = in == &video ? option.GetVideoFile() : option.GetAudioFile();
        std::string why;
        const std::string refused = describeStream(path, st) + " cannot be stored in a " + container + " file";
        if (!checkCodecFits(c, st->codecpar->codec_id, &why))
            return job.fail(refused);
        if (!muxerTakes(c, st, &why))
            return job.fail(refused + " (" + why + ")");
    }
    TemporaryOutput temp;
    temp.begin(option.GetOutputPath());
    // Declared after temp, so on an early return it is destroyed first and the file is closed
    // before temp goes.
    OutputContext out;
    int rc = avformat_alloc_output_context2(&out.ctx, c.format, nullptr, temp.path().c_str());
    if (rc < 0 || !out.ctx)
        return job.fail("cannot set up the output file: " + ff::errorText(rc));
    for (CopyInput* in : {&video, &audio}) {
        AVStream* src = in->file->streams[in->stream];
        in->out = avformat_new_stream(out.ctx, nullptr);
        if (!in->out || avcodec_parameters_copy(in->out->codecpar, src->codecpar) < 0)
            return job.fail("cannot add a stream to the output file");
        // The copied tag belongs to the source container and may be invalid in this one; zero lets
        // the muxer choose. It must be cleared after the parameters are copied.
        in->out->codecpar->codec_tag = 0;
        // Only a request: writing the header may change the time base, so packets are later
        // rescaled to whatever the output stream then holds.
        in->out->time_base = src->time_base;
        if (in == &video) {
            in->out->avg_frame_rate = src->avg_frame_rate;
            av_dict_copy(&in->out->metadata, src->metadata, 0);
            if (!copyDisplayMatrix(src, in->out))
                return job.fail("out of memory");
        }
        // Lets the demuxer skip streams that are not copied. The read loop still checks the stream
        // index of what arrives.
        for (unsigned i = 0; i < in->file->nb_streams; ++i)
            in->file->streams[i]->discard = int(i) == in->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    rc = avio_open(&out.ctx->pb, temp.path().c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return job.fail("cannot write " + temp.path() + ": " + ff::errorText(rc));
    rc = avformat_write_header(out.ctx, nullptr);
    if (rc < 0)
        return job.fail("cannot start the output file: " + ff::errorText(rc));
    const AVStream* vsrc = video.file->streams[video.stream];
    double total = vsrc->duration != AV_NOPTS_VALUE ? ff::toSeconds(vsrc->duration, vsrc->time_base) : 0;
    // Falls back to the container's duration, held in microseconds: 12500000 gives 12.5 seconds.
    // If neither is known, total stays 0 and the loop reports no progress.
    if (!(total > 0) && video.file->duration > 0)
        total = double(video.file->duration) / AV_TIME_BASE;
    ff::PacketPtr pkt = ff::makePacket();
    int packets = 0;
    while (!video.done || !audio.done) {
        // Counts turns of the loop, so skipped packets also bring the next cancellation check
        // closer.
        if ((++packets % 32) == 0 && job.shouldStop())
            return JobStatus::Cancelled;
        // Take from whichever input is behind, so the muxer interleaves
        // without buffering a whole stream.
        CopyInput* in = video.done ? &audio : audio.done ? &video : (video.lastTime <= audio.lastTime ? &video : &audio);
        rc = av_read_frame(in->file.get(), pkt.get());
        if (rc < 0) {
            in->done = true;
            continue;
        }
        if (pkt->stream_index != in->stream) {
            av_packet_unref(pkt.get());
            continue;
        }
        AVStream* src = in->file->streams[in->stream];
        // Decoding time is preferred because it rises in file order, while presentation times can
        // jump back and forth with reordered frames. Without a usable time the previous one stays.
        const double at = ff::toSeconds(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts, src->time_base);
        if (!std::isnan(at))
            in->lastTime = at;
        // For example, 48000 in units of 1/48000 becomes 90000 in units of 1/90000, the same
        // second.
        av_packet_rescale_ts(pkt.get(), src->time_base, in->out->time_base);
        pkt->stream_index = in->out->index;
        pkt->pos = -1;
        // The muxer takes over the packet's data and leaves pkt blank, so it can be reused without
        // an unref.
        rc = av_interleaved_write_frame(out.ctx, pkt.get());
        if (rc < 0)
            return job.fail("cannot write the output file: " + ff::errorText(rc));
        if (in == &video && total > 0)
            job.progress(std::min(video.lastTime, total), total);
    }
    // The trailer flushes packets still queued for interleaving. Closing can then report a failed
    // write of buffered data, so its result is checked before the commit.
    rc = av_write_trailer(out.ctx);
    if (rc >= 0)
        rc = avio_closep(&out.ctx->pb);
    if (rc < 0)
        return job.fail("cannot complete the output file: " + ff::errorText(rc));
    if (!temp.commit(&job.error))
        return JobStatus::Failed;
    job.progress(total, total);
    return JobStatus::Finished;
}

} // namespace KerboVE
