/*
 * Encodes 32-bit BGRA pictures with an FFmpeg encoder and muxes the packets into an AVI file. Open
 * picks the encoder and pixel format, then starts the file. WriteFrame hands over each picture,
 * converted first unless the encoder takes BGRA, and drain moves finished packets to the muxer.
 * Finish flushes the encoder and writes the trailer. The calls must come in that order, because
 * headerWritten and finished in the shared Impl gate them.
 */
#include "capture/AviWriter.h"

#include "engine/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <string_view>

namespace vorcap {

std::int64_t AviFrameIndex(std::int64_t elapsedMs, std::int32_t framePeriodMs, std::int64_t lastIndex)
{
    // Elapsed time is ignored here; starting from a last index of -1, the first frame gets 0.
    if (framePeriodMs > 1000)
        return lastIndex + 1;
    if (framePeriodMs <= 0 || elapsedMs <= 0)
        return 0;
    // Rounded down to a whole period: 1234 ms at a period of 5 ms is 200 × 1.234 = 246.8, so index
    // 246.
    return std::int64_t(1000.0 / double(framePeriodMs) * (double(elapsedMs) / 1000.0));
}

struct AviWriter::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    KerboVE::ff::FrameScaler scaler;
    KerboVE::YuvColour colour; // of the encoder's samples
    bool direct = false; // the encoder takes the frames as they are
    bool headerWritten = false;
    bool finished = false;
    // -1 lets index 0 through as the first frame.
    std::int64_t lastIndex = -1;
    // Counts frames encoded without error; skipped ones are left out.
    std::int64_t written = 0;
    int width = 0, height = 0;

    // Cleans up after whatever stage Open reached. The order matters: the trailer needs the file
    // still open, and the file handle lives in the format context, so it is closed before that is
    // freed. The stream belongs to the format context and needs no freeing of its own. After
    // Finish the handle is already null and closing it again does nothing.
    ~Impl()
    {
        if (format && headerWritten && !finished)
            av_write_trailer(format);
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Moves every packet the encoder has ready into the file. EAGAIN (it wants more input) and EOF
    // (it is flushed) are both the normal end.
    bool drain()
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // The muxer may replace the stream's time base when the header is written, so
            // timestamps cannot be passed on unscaled.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

AviWriter::AviWriter() : d_(std::make_unique<Impl>()) {}
AviWriter::~AviWriter() = default;

namespace {

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Reads the code from its lowest byte up, so 0x34363248 gives "H264"; unprintable bytes become
// '?'.
std::string fourccText(std::uint32_t fourcc)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// The colour decoders will read an encoder's samples in. JPEG is BT.601 in
// full range by its own definition and VP8's frame header says BT.601, and
// their decoders keep to that; an AVI file keeps no colour tags, so any
// other codec is read as the field reads an untagged picture (BT.601 below
// 720 lines, BT.709 from 720 up), as the editor reads it too.
KerboVE::YuvColour colourRead(AVCodecID codec, AVPixelFormat pixels, int height)
{
    using KerboVE::YuvMatrix;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(pixels);
    const bool jpeg = codec == AV_CODEC_ID_MJPEG || (d && std::string_view(d->name).starts_with("yuvj"));
    if (jpeg)
        return {YuvMatrix::Bt601, true};
    if (codec == AV_CODEC_ID_VP8)
        return {YuvMatrix::Bt601, false};
    return {height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601, false};
}

} // namespace

// On failure, whatever was already made stays in Impl for its destructor. Once the format context
// exists, a second Open on the same object is refused, even if the first one failed. The error
// pointer must not be null.
bool AviWriter::Open(const std::string& path, const Settings& s, std::string* error)
{
    Impl& d = *d_;
    if (d.format) {
        *error = "already open";
        return false;
    }
    if (s.width <= 0 || s.height <= 0 || s.scale == 0 || s.rate == 0) {
        *error = "no frame size or time unit";
        return false;
    }
    const AVCodec* encoder = nullptr;
    if (s.fourcc == 0) {
        encoder = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    } else {
        const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
        const AVCodecID id = av_codec_get_id(tags, s.fourcc);
        encoder = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    }
    if (!encoder) {
        *error = "no encoder for the compressor \"" + fourccText(s.fourcc) + "\"";
        return false;
    }

    int r = avformat_alloc_output_context2(&d.format, nullptr, "avi", path.c_str());
    if (r < 0 || !d.format) {
        *error = "no AVI muxer: " + averror(r);
        return false;
    }
    d.codec = avcodec_alloc_context3(encoder);
    d.stream = avformat_new_stream(d.format, nullptr);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.codec || !d.stream || !d.frame || !d.packet) {
        *error = "out of memory";
        return false;
    }

    AVPixelFormat pixels = AV_PIX_FMT_BGRA;
    if (s.fourcc != 0) {
        const AVPixelFormat* formats = encoder->pix_fmts;
        bool takesBgra = false;
        for (const AVPixelFormat* f = formats; f && *f != AV_PIX_FMT_NONE; ++f)
            takesBgra |= *f == AV_PIX_FMT_BGRA;
        // Without BGRA support the listed format that loses least is chosen, alpha included; an
        // encoder that lists none gets 4:2:0.
        if (!takesBgra)
            pixels = formats ? avcodec_find_best_pix_fmt_of_list(formats, AV_PIX_FMT_BGRA, 1, nullptr)
                             : AV_PIX_FMT_YUV420P;
    }
    d.direct = pixels == AV_PIX_FMT_BGRA;
    d.width = s.width;
    d.height = s.height;

    d.codec->width = s.width;
    d.codec->height = s.height;
    d.codec->pix_fmt = pixels;
    // Clamped because AVRational holds signed ints, and a larger unsigned value would turn
    // negative. One pts step is scale / rate seconds, 5 ms at 1 / 200.
    d.codec->time_base = AVRational{int(std::min<std::uint32_t>(s.scale, INT32_MAX)),
                                    int(std::min<std::uint32_t>(s.rate, INT32_MAX))};
    d.codec->framerate = av_inv_q(d.codec->time_base);
    d.codec->gop_size = std::max(1, s.keyInterval);
    // An AVI index has no room for reordered frames.
    d.codec->max_b_frames = 0;
    // Quality 7500 gives 1 + 2500 × 30 / 10000 = 8 in whole numbers. Zero and values above 10000
    // leave the encoder's default; the upper bound also keeps the unsigned subtraction from
    // wrapping.
    if (s.quality > 0 && s.quality <= 10000) {
        // The 0..10000 scale onto the quantiser, 1 best and 31 worst.
        const int q = 1 + int((10000 - s.quality) * 30 / 10000);
        d.codec->flags |= AV_CODEC_FLAG_QSCALE;
        d.codec->global_quality = FF_QP2LAMBDA * q;
    }
    d.colour = colourRead(encoder->id, pixels, s.height);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixels);
    // RGB, palette and grey formats have no YUV matrix to state. BT470BG is FFmpeg's name for a
    // BT.601 matrix.
    if (desc && desc->nb_components >= 3 && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))) {
        // Codecs whose streams can state their colour (H.264, MPEG-2) say
        // what the samples were made in.
        d.codec->colorspace = d.colour.matrix == KerboVE::YuvMatrix::Bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
        d.codec->color_range = d.colour.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    if (d.format->oformat->flags & AVFMT_GLOBALHEADER)
        d.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(d.codec, encoder, nullptr)) < 0) {
        *error = "the compressor \"" + fourccText(s.fourcc) + "\" refuses the frames: " + averror(r);
        return false;
    }
    // Copied only after the encoder is open, since opening may fill in header data the muxer
    // needs. The tag is then set to the requested FOURCC over the copied one.
    avcodec_parameters_from_context(d.stream->codecpar, d.codec);
    d.stream->codecpar->codec_tag = s.fourcc;
    d.stream->time_base = d.codec->time_base;

    d.frame->format = pixels;
    d.frame->width = s.width;
    d.frame->height = s.height;
    if (!d.direct) {
        if (av_frame_get_buffer(d.frame, 0) < 0) {
            *error = "out of memory";
            return false;
        }
    }
    // The file is opened only now, so a refused encoder leaves the path untouched.
    if ((r = avio_open(&d.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        *error = "cannot write " + path + ": " + averror(r);
        return false;
    }
    if ((r = avformat_write_header(d.format, nullptr)) < 0) {
        *error = "cannot start the AVI file: " + averror(r);
        return false;
    }
    d.headerWritten = true;
    return true;
}

bool AviWriter::WriteFrame(const std::uint8_t* pixels, std::int64_t index)
{
    Impl& d = *d_;
    if (!d.headerWritten || d.finished || !pixels)
        return false;
    // Timestamps must keep rising, so a repeated or earlier index never reaches the encoder.
    if (index < 0 || index <= d.lastIndex)
        return true;
    const int stride = d.width * 4;
    if (d.direct) {
        // Points the frame at the caller's pixels; the encoder copies them.
        av_frame_unref(d.frame);
        // The unref reset every field, so format and size are set anew for each frame.
        d.frame->format = AV_PIX_FMT_BGRA;
        d.frame->width = d.width;
        d.frame->height = d.height;
        d.frame->data[0] = const_cast<std::uint8_t*>(pixels);
        d.frame->linesize[0] = stride;
    } else {
        // The encoder may still hold the previous picture's buffer; this gives the frame a fresh
        // one in that case, so that picture is not overwritten.
        if (av_frame_make_writable(d.frame) < 0)
            return false;
        const std::uint8_t* const src[4] = {pixels, nullptr, nullptr, nullptr};
        const int srcStride[4] = {stride, 0, 0, 0};
        if (!d.scaler.convert(src, srcStride, d.width, d.height, AV_PIX_FMT_BGRA, d.frame->data, d.frame->linesize,
                              d.width, d.height, static_cast<AVPixelFormat>(d.frame->format), KerboVE::kPlaneColour,
                              d.colour))
            return false;
    }
    d.frame->pts = index;
    // Draining after each frame keeps the encoder's output from filling up, which would make it
    // refuse the next one.
    if (avcodec_send_frame(d.codec, d.frame) < 0 || !d.drain())
        return false;
    // The caller's pixels need to last only until this returns, so no pointer to them is kept.
    if (d.direct) {
        d.frame->data[0] = nullptr;
        d.frame->linesize[0] = 0;
    }
    d.lastIndex = index;
    ++d.written;
    return true;
}

bool AviWriter::Finish()
{
    Impl& d = *d_;
    if (!d.headerWritten || d.finished)
        return false;
    // A null frame starts the flush, and drain then runs until EOF.
    bool ok = avcodec_send_frame(d.codec, nullptr) >= 0 && d.drain();
    // `ok` stands last so that the trailer is written even after a failed flush; the close below
    // follows the same pattern.
    ok = av_write_trailer(d.format) == 0 && ok;
    d.finished = true;
    // Closing writes out buffered bytes, so a late write error can still turn the result false.
    if (d.format && !(d.format->oformat->flags & AVFMT_NOFILE))
        ok = avio_closep(&d.format->pb) == 0 && ok;
    return ok;
}

std::int64_t AviWriter::FramesWritten() const { return d_->written; }

} // namespace vorcap
