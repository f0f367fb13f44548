/*
 * Carries media from FFmpeg into the engine: it opens files, chooses their streams, opens
 * decoders, feeds them packets and converts the decoded pictures. InputFile::open comes first,
 * since it sets FFmpeg up for the process and builds the context from which the stream finders,
 * openDecoder and sendNextPacket then work. Times cross over as seconds, with NaN for a time that
 * is not known, and text crosses between UTF-16 and UTF-8. FrameScaler keeps its scaling context
 * and work buffers from one call to the next, so a scaler serves one conversion at a time. The
 * allocation cap, the log callback and the count of opened files are shared by the whole process.
 */
#include "engine/FfmpegSupport.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/IsoEditLists.h"
#include "engine/KerboVEMediaInfo.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/ThreadCounts.h"
#include "platform/Trace.h"
#include "platform/UsableProcessors.h"

#include <QString>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace KerboVE {

namespace {
// Raised on each entry to InputFile::open that gets as far as the context, before the file is
// known to open: failed opens count, and a file that open probes a second time counts twice.
std::atomic<uint64_t> g_filesOpened{0};
} // namespace

// Relaxed order is enough for a plain count; a reader may not conclude from it that other data of
// the opened file is visible.
uint64_t MediaFilesOpened() { return g_filesOpened.load(std::memory_order_relaxed); }

} // namespace KerboVE

namespace KerboVE::ff {

// Each code point is gathered from one or two units, then written in one to four bytes. U+1F600
// arrives as D83D DE00, is joined as 0x10000 + 0xF400 + 0x200, and leaves as F0 9F 98 80.
std::string toUtf8(const std::u16string& text)
{
    std::string out;
    // One byte a unit is exact for ASCII; other text makes the string grow.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a surrogate pair has no UTF-8 form, so the replacement character stands for it;
            // names that differ only in such halves come out the same.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads up to the terminating zero; null gives an empty string. Malformed bytes become U+FFFD
// instead of ending the conversion.
std::u16string fromUtf8(const char* text)
{
    std::u16string out;
    if (!text)
        return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        char32_t c = *s;
        int extra = 0;
        if (c >= 0xF0) { c &= 0x07; extra = 3; }
        else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
        else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
        else if (c >= 0x80) { c = 0xFFFD; }
        ++s;
        for (int i = 0; i < extra; ++i) {
            // The byte that breaks a sequence is not consumed but read again as the start of the
            // next character: E2 41 gives U+FFFD and then "A". The terminating zero also fails
            // this test, so a sequence cut short at the end does not read past it.
            if ((*s & 0xC0) != 0x80) { c = 0xFFFD; break; }
            c = (c << 6) | (*s++ & 0x3F);
        }
        // Above the 16-bit range a pair is needed: 0x1F600 less 0x10000 is 0xF600, whose top bits
        // 0x3D give D83D and whose low ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// A frame with buffers of its own, or an empty pointer when memory runs out. The pixels are not
// initialised, and rows may be padded, so go by linesize and not by the width.
FramePtr makePictureFrame(int width, int height, AVPixelFormat format)
{
    FramePtr f = makeFrame();
    if (!f)
        return {};
    // Size and format have to be in place before av_frame_get_buffer, which works out the planes
    // from them; the 0 lets FFmpeg choose the alignment.
    f->width = width;
    f->height = height;
    f->format = format;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return {};
    return f;
}

// No pixel is copied: the planes point into the frame, and `keep` holds the frame for as long as
// the planes live. A null frame gives null.
std::shared_ptr<const SourcePlanes> heldPlanes(std::shared_ptr<const AVFrame> frame)
{
    if (!frame)
        return nullptr;
    auto planes = std::make_shared<SourcePlanes>();
    // Three planes only; a fourth one, such as alpha, is not passed on.
    for (int i = 0; i < 3; ++i) {
        planes->data[i] = frame->data[i];
        planes->stride[i] = frame->linesize[i];
    }
    planes->width = frame->width;
    planes->height = frame->height;
    // Moved last, because the lines above still read through `frame`.
    planes->keep = std::move(frame);
    return planes;
}

std::string errorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

namespace {

// FFmpeg calls this for each message, whatever the log level, since the level is applied only in
// av_log_default_callback; so complaints are counted even while the log is quiet.
void logOfFfmpeg(void* from, int level, const char* format, va_list arguments)
{
    // The objects that log start with a pointer to their AVClass. Comparing it with the codec
    // class is what makes the cast to AVCodecContext valid, as demuxers and scalers log through
    // here too.
    if (level <= AV_LOG_ERROR && from && *static_cast<const AVClass* const*>(from) == avcodec_get_class()) {
        const auto* decoder = static_cast<const AVCodecContext*>(from);
        if (decoder->codec_id == AV_CODEC_ID_GIF && decoder->opaque)
            ++static_cast<DecoderComplaints*>(decoder->opaque)->errors;
    }
    av_log_default_callback(from, level, format, arguments);
}

} // namespace

// The decoder only borrows `complaints`, which has to outlive its decoding or be taken away by a
// call with null. For decoders other than GIF nothing is set, matching the test in logOfFfmpeg.
void countComplaints(AVCodecContext* decoder, DecoderComplaints* complaints)
{
    if (decoder && decoder->codec_id == AV_CODEC_ID_GIF)
        decoder->opaque = complaints;
}

// Callers that arrive together wait until the first has finished, so none goes on with FFmpeg half
// set up.
void startFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Caps each single block, not the total. A larger request fails as ENOMEM, which
        // openErrorText and failureOf read as the file's own doing.
        av_max_alloc(kMaxFfmpegAllocation);
        if (!std::getenv("VELMORA_TRACE"))
            av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(logOfFfmpeg);
    });
}

// FFmpeg asks this during input and output that may block, and a 1 makes the operation give up
// with AVERROR_EXIT. The cancel flag counts even when no deadline is set.
int InputFile::interrupted(void* self)
{
    auto* f = static_cast<InputFile*>(self);
    if (raised(f->cancel_))
        return 1;
    return f->hasDeadline_ && std::chrono::steady_clock::now() > f->deadline_ ? 1 : 0;
}

namespace {
// Whether some format knows the file's first bytes well enough to claim
// it (a damaged file of a known kind), as opposed to bytes no format
// knows (not media at all).
bool knownByContent(const std::string& utf8)
{
    AVIOContext* io = nullptr;
    if (avio_open(&io, utf8.c_str(), AVIO_FLAG_READ) < 0)
        return false;
    // Probes may read somewhat past the data they are given, so the buffer has FFmpeg's padding
    // behind it, filled with zeros.
    constexpr int kProbeBytes = 1 << 16;
    std::vector<uint8_t> buf(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int got = avio_read(io, buf.data(), kProbeBytes);
    avio_closep(&io);
    if (got <= 0)
        return false;
    AVProbeData pd{};
    pd.filename = ""; // the name's extension proves nothing
    pd.buf = buf.data();
    pd.buf_size = got;
    int score = 0;
    // The 1 asks only for formats that read from an opened file. A score at or below the retry
    // mark is a weak guess and does not make the file a damaged one of a known kind.
    return av_probe_input_format3(&pd, 1, &score) && score > AVPROBE_SCORE_RETRY;
}

// The demuxer for a file of the ISO media family (MP4, MOV, M4A, 3GP):
// an "ftyp" box first. FFmpeg's own probe picks the same one for these
// bytes, but only after trying each of its few hundred demuxers on them,
// which cost an import of small clips a tenth of its time. Whatever does
// not begin so (JPEG 2000 and JPEG XL share the box) is probed as before.
// readable: the start was read and io is back at it. boxed: the file
// begins as an ISO media file or an older QuickTime movie without "ftyp".
const AVInputFormat* isoMediaDemuxer(AVIOContext* io, bool* readable, bool* boxed)
{
    // Twelve bytes cover a box's size, its type and the brand that follows.
    unsigned char head[12] = {};
    const int got = avio_read(io, head, int(sizeof head));
    // Still in the buffer just filled: the file is not read again.
    *readable = got > 0 && avio_seek(io, 0, SEEK_SET) == 0;
    *boxed = false;
    // A file shorter than that stays readable and is left to the ordinary probe.
    if (!*readable || got != int(sizeof head))
        return nullptr;
    // The size is big-endian: 00 00 00 18, "ftyp", "isom" is a box of 24 bytes and goes to the mov
    // demuxer. A size below 12 has no room for the brand; that takes in the special values 0 and
    // 1, which are left to the probe.
    const uint32_t size = AV_RB32(head);
    const auto is = [&](int at, const char* tag) { return std::memcmp(head + at, tag, 4) == 0; };
    *boxed = is(4, "ftyp") || is(4, "moov") || is(4, "mdat") || is(4, "wide") || is(4, "free") || is(4, "skip");
    // An ID3 tag in front is skipped by FFmpeg's probe, and is no box.
    if (size < 12 || !is(4, "ftyp") || std::memcmp(head, "ID3", 3) == 0 || is(8, "jp2 ") || is(8, "jpx ")
        || is(8, "jxl "))
        return nullptr;
    return av_find_input_format("mov");
}

// Streams that may appear after the header (transport streams, raw
// streams) or a video stream without its codec and size need the probe.
bool headerDescribesVideo(AVFormatContext* ctx)
{
    // This flag says that streams may still turn up while packets are read, so the present list
    // cannot be relied on.
    if (ctx->ctx_flags & AVFMTCTX_NOHEADER)
        return false;
    const int v = findVideoStream(ctx);
    if (v < 0)
        return false;
    const AVCodecParameters* par = ctx->streams[v]->codecpar;
    return par->codec_id != AV_CODEC_ID_NONE && par->width > 0 && par->height > 0;
}

// The video stream that the probe may leave alone, or -1: an ISO file's
// H.264 or HEVC stream whose sample table (read whole, not in fragments)
// states its size, length, frame count, start and rate. The probe keeps a
// stated rate and start, and these codecs carry no alpha, the one fact
// only a decoded picture would add.
int videoStatedWhole(AVFormatContext* ctx)
{
    // The demuxer's name is a comma-separated list of the kinds it reads, hence the comparison of
    // its beginning only.
    if (!ctx->iformat || std::strncmp(ctx->iformat->name, "mov,", 4) != 0 || !headerDescribesVideo(ctx))
        return -1;
    const int v = findVideoStream(ctx);
    const AVStream* st = ctx->streams[v];
    const AVCodecID codec = st->codecpar->codec_id;
    const auto stated = [](AVRational r) { return r.num > 0 && r.den > 0; };
    // One missing fact is enough for -1, which costs no more than the full probe.
    if ((codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) || st->nb_frames <= 0
        || st->duration == AV_NOPTS_VALUE || st->duration <= 0 || st->start_time == AV_NOPTS_VALUE
        || !stated(st->r_frame_rate) || !stated(st->avg_frame_rate))
        return -1;
    return v;
}

// A block refused by the cap (or by the system) while reading the file's
// own description: the file asks for what no media file needs.
std::string openErrorText(int rc)
{
    if (rc != AVERROR(ENOMEM))
        return errorText(rc);
    // Shifting by 20 turns the bytes of the cap into megabytes.
    return "it asks for more memory at once than a media file is given (" +
           std::to_string(kMaxFfmpegAllocation >> 20) + " MB), or than is free";
}

// Sorts FFmpeg's code into the kinds the engine reports. Only for invalid data or an early end is
// the file read again, to tell a damaged file from one that is no media; other codes, a cancelled
// open among them, say nothing about its contents.
int failureOf(int rc, const std::string& utf8)
{
    if (rc == AVERROR(ENOMEM))
        return MediaOpenFailure::Damaged;
    if (rc == AVERROR_INVALIDDATA || rc == AVERROR_EOF)
        return knownByContent(utf8) ? MediaOpenFailure::Damaged : MediaOpenFailure::NotMedia;
    return MediaOpenFailure::Unreadable;
}
} // namespace

// Looks at the first bytes and the edit lists through its own I/O, lets FFmpeg read the header,
// then probes the streams as far as `limits` asks. After a false, ctx_ is empty and failure_ holds
// the kind, or 0 if not even the context could be allocated. `error` may be null.
bool InputFile::open(const std::u16string& path, const OpenLimits& limits, std::string* error)
{
    startFfmpeg();
    // The context goes before io_, because it may still be reading through it.
    ctx_.reset();
    failure_ = 0;
    io_.reset();
    probed_ = true;
    g_filesOpened.fetch_add(1, std::memory_order_relaxed);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        if (error)
            *error = "out of memory";
        return false;
    }
    // The flag and the deadline are set before the first I/O, since `interrupted` is consulted
    // from avio_open2 onwards. A timeout of zero or less means no deadline.
    cancel_ = limits.cancel;
    hasDeadline_ = limits.timeout.count() > 0;
    deadline_ = std::chrono::steady_clock::now() + limits.timeout;
    ctx->interrupt_callback.callback = &InputFile::interrupted;
    // FFmpeg keeps this address as long as the file is open, so the InputFile may not move
    // meanwhile.
    ctx->interrupt_callback.opaque = this;
    AVDictionary* opts = nullptr;
    // Two million bytes, or two million microseconds (2 s) of media, whichever limit the probe
    // meets first.
    if (limits.quick) {
        av_dict_set(&opts, "probesize", "2000000", 0);
        av_dict_set(&opts, "analyzeduration", "2000000", 0);
    }
    const std::string utf8 = toUtf8(path);
    // Opened here to look at its first bytes. A file that does not open or
    // read is left to FFmpeg, whose own open then says why.
    const AVInputFormat* format = nullptr;
    AVIOContext* io = nullptr;
    // `opened` closes the file at the end of this block unless it is handed to io_ below.
    if (avio_open2(&io, utf8.c_str(), AVIO_FLAG_READ, &ctx->interrupt_callback, nullptr) >= 0) {
        IoPtr opened(io);
        bool readable = false;
        bool boxed = false;
        format = isoMediaDemuxer(io, &readable, &boxed);
        if (readable && boxed) {
            const IsoEditLists edits = readIsoEditLists(io);
            // The edit lists lie anywhere in the file, so the position has to go back to the start
            // for the demuxer. If that fails, this I/O is dropped and FFmpeg opens the file
            // itself.
            readable = avio_seek(io, 0, SEEK_SET) == 0;
            if (!edits.refusal.empty()) {
                // ctx_ does not own the context yet, so this early return frees the options and
                // the context by hand.
                av_dict_free(&opts);
                avformat_free_context(ctx);
                const std::string why = "cannot show " + utf8 + ": " + edits.refusal;
                // The import's refusal box names only the kind; the log keeps the reason.
                platform::traceWarning(QStringLiteral("engine: %1").arg(QString::fromStdString(why)));
                if (error)
                    *error = why;
                failure_ = MediaOpenFailure::EditedPastEnd;
                return false;
            }
            if (edits.flatten) {
                // Read as stored: every picture once, in its order.
                av_dict_set(&opts, "ignore_editlist", "1", 0);
                platform::traceWarning(QStringLiteral("engine: %1 has an edit list of %2 entries, more than the %3 "
                                                      "followed; its media is read as stored")
                                           .arg(QString::fromStdString(utf8))
                                           .arg(edits.mostEdits)
                                           .arg(kMaxFollowedEdits));
            }
        }
        if (readable) {
            // With pb set beforehand FFmpeg neither opens nor closes the I/O, so io_ has to live
            // as long as the context.
            io_ = std::move(opened);
            ctx->pb = io;
        }
    }
    // A null `format` makes FFmpeg probe for one. Options it did not use are left in `opts`, which
    // is why the dictionary is freed on success and failure alike.
    int rc = avformat_open_input(&ctx, utf8.c_str(), format, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        // FFmpeg has freed its context by now but left our I/O alone; only then may it be closed.
        io_.reset();
        if (error)
            *error = "cannot open " + utf8 + ": " + openErrorText(rc);
        failure_ = failureOf(rc, utf8);
        return false; // avformat_open_input frees ctx on failure
    }
    ctx_.reset(ctx);
    if (limits.quick)
        ctx->max_analyze_duration = 2 * AV_TIME_BASE;
    // The header alone answers, and no packet is read. probed_ records that facts found only by
    // probing may be absent.
    if (limits.headerOnly && headerDescribesVideo(ctx)) {
        probed_ = false;
        hasDeadline_ = hasDeadline_ && limits.boundReads;
        return true;
    }
    // A stream left out is skipped as the probe reads past it.
    const int left = limits.callerDecodesPicture ? videoStatedWhole(ctx) : -1;
    // Remembered because the stream has to be read normally again once the probe is over.
    const AVDiscard kept = left >= 0 ? ctx->streams[left]->discard : AVDISCARD_DEFAULT;
    if (left >= 0)
        ctx->streams[left]->discard = AVDISCARD_ALL;
    rc = avformat_find_stream_info(ctx, nullptr);
    if (left >= 0) {
        AVStream* st = ctx->streams[left];
        st->discard = kept;
        // The probe has read past this stream's packets and dropped them. Without the seek to its
        // start, the first reads would begin somewhere inside the film.
        if (rc >= 0 && av_seek_frame(ctx, left, st->start_time, AVSEEK_FLAG_BACKWARD) < 0) {
            // Not back at its first picture: probed whole instead.
            ctx_.reset();
            io_.reset();
            // This goes one level deep only: with callerDecodesPicture off, `left` is -1 and the
            // seek is not reached again. The timeout starts afresh.
            OpenLimits whole = limits;
            whole.callerDecodesPicture = false;
            return open(path, whole, error);
        }
    }
    if (rc < 0) {
        if (error)
            *error = "cannot read the streams of " + utf8 + ": " + openErrorText(rc);
        // AVERROR_EXIT comes from `interrupted`, so it tells of a cancel or a passed deadline and
        // not of damage.
        failure_ = rc == AVERROR_EXIT ? MediaOpenFailure::Unreadable : MediaOpenFailure::Damaged;
        ctx_.reset();
        io_.reset();
        return false;
    }
    // The deadline covers opening only, unless the reads are bound too; the
    // cancel flag stays bound to every later read, so a read that stops
    // answering can be given up.
    hasDeadline_ = hasDeadline_ && limits.boundReads;
    return true;
}

// Index of the video stream to show, or -1. The first one found is kept unless a later one is
// marked default: audio, video, default video gives 2. Attached pictures are passed over, so a
// song with cover art has no video.
int findVideoStream(AVFormatContext* ctx)
{
    int best = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (best < 0 || (st->disposition & AV_DISPOSITION_DEFAULT))
            best = int(i);
        if (st->disposition & AV_DISPOSITION_DEFAULT)
            break;
    }
    return best;
}

// FFmpeg reports a missing stream with various negative codes; callers get -1 for all of them.
int findAudioStream(AVFormatContext* ctx)
{
    const int i = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return i >= 0 ? i : -1;
}

// The tag is asked first because VP8 and VP9 in WebM carry alpha beside the picture, where the
// pixel format does not show it. An unknown pixel format has no descriptor and counts as opaque.
bool streamHasAlpha(const AVStream* stream)
{
    if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0))
        if (std::strtol(e->value, nullptr, 10) > 0)
            return true;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(stream->codecpar->format));
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// Seconds from `common` to the stream's end: a start of 1.5, a length of 10 and a common start of
// 1 give 10.5. Without a stream length the container's is used, and 0 means that neither is known.
double streamEnd(const AVFormatContext* ctx, const AVStream* st, double common)
{
    if (st && st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        const double start = toSeconds(st->start_time, st->time_base);
        // An unknown start is NaN here and adds no offset; neither does a stream that begins
        // before `common`.
        const double offset = std::isfinite(start) ? std::max(0.0, start - common) : 0.0;
        return offset + toSeconds(st->duration, st->time_base);
    }
    if (ctx && ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
        const double start = ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : common;
        return std::max(0.0, start + double(ctx->duration) / AV_TIME_BASE - common);
    }
    return 0;
}

// The earliest start among sound and moving pictures, the zero point that streamEnd measures from.
// It may be negative: video at 0 with audio at -0.02 gives -0.02.
double commonStart(const AVFormatContext* ctx)
{
    double earliest = std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const double s = toSeconds(st->start_time, st->time_base);
        // Streams without a start time give NaN and are left out; only if none has one does the
        // container's start count, or else 0.
        if (std::isfinite(s))
            earliest = std::min(earliest, s);
    }
    if (std::isfinite(earliest))
        return earliest;
    return ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : 0.0;
}

// Tells a format FFmpeg cannot decode from a file whose data is bad.
bool errorMeansUnsupported(int code)
{
    return code == AVERROR_DECODER_NOT_FOUND || code == AVERROR_PATCHWELCOME || code == AVERROR(ENOSYS);
}

// Null on failure. `code` is written only when no decoder exists or avcodec_open2 fails, so the
// caller gives it a value beforehand; `error` and `code` may both be null.
CodecPtr openDecoder(const AVStream* stream, std::string* error, int threads, int* code)
{
    const AVCodecID id = stream->codecpar->codec_id;
    const AVCodec* codec = nullptr;
    // FFmpeg's own VP8 and VP9 decoders leave the alpha out, while the libvpx ones return it. If
    // libvpx is not built in, the lookup below takes the usual decoder. DecoderShelf::give turns
    // away a decoder chosen here, as it is not the codec's default.
    if ((id == AV_CODEC_ID_VP9 || id == AV_CODEC_ID_VP8) && streamHasAlpha(stream))
        codec = avcodec_find_decoder_by_name(id == AV_CODEC_ID_VP9 ? "libvpx-vp9" : "libvpx");
    if (!codec)
        codec = avcodec_find_decoder(id);
    if (!codec) {
        if (error)
            *error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        if (code)
            *code = AVERROR_DECODER_NOT_FOUND;
        return nullptr;
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        if (error)
            *error = "cannot set up the decoder";
        return nullptr;
    }
    // The codec parameters do not include the time base, so it is passed on separately for the
    // decoder to read packet times by.
    ctx->pkt_timebase = stream->time_base;
    // Has to be set before avcodec_open2, which starts the threads. Without a count from the
    // caller, 24 usable processors give 16 threads and 8 give 8.
    ctx->thread_count = threads > 0 ? threads : std::min(platform::usableProcessors(), 16);
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        if (error)
            *error = "cannot open the decoder: " + errorText(rc);
        if (code)
            *code = rc;
        return nullptr;
    }
    return ctx;
}

// Reads on until one packet of `stream` has gone to the decoder, dropping those of other streams.
// Returns 0, or a negative code when the decoder fails in earnest. inputDone is only ever set
// here, so the caller starts it as false.
int sendNextPacket(AVFormatContext* in, AVCodecContext* dec, AVPacket* pkt, int stream, bool* inputDone)
{
    for (;;) {
        if (av_read_frame(in, pkt) < 0) {
            *inputDone = true;
            // The null packet puts the decoder into draining, so that the pictures it still holds
            // come out. A read error or a cancel ends the input in the same way as the file's end.
            avcodec_send_packet(dec, nullptr);
            return 0;
        }
        if (pkt->stream_index == stream) {
            // The packet is released whether or not the decoder took it, so the caller has to
            // receive the waiting pictures first: after EAGAIN this packet is gone. Invalid data
            // is passed over, and a damaged packet does not end the decoding.
            const int s = avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
            return (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) ? s : 0;
        }
        av_packet_unref(pkt);
    }
}

namespace {
// Gives 0, 90, 180 or 270: -90 becomes 270, 44 goes to 0, 45 to 90, and 350 comes to a fourth
// quarter that wraps to 0. NaN, which FFmpeg returns for a matrix without a rotation, gives 0.
int normaliseDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    long d = std::lround(degrees) % 360;
    if (d < 0)
        d += 360;
    // Snap to the nearest quarter turn.
    return static_cast<int>(((d + 45) / 90) % 4 * 90);
}

const uint8_t* displayMatrix(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* m = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is nine 32-bit numbers; shorter side data is treated as none, so that reading it
    // stays within its bounds. The stream owns the memory.
    return (m && size >= 9 * sizeof(int32_t)) ? m : nullptr;
}
} // namespace

// The "rotate" tag wins over the display matrix, and with neither the picture counts as upright.
int streamRotation(const AVStream* stream)
{
    if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "rotate", nullptr, 0))
        return normaliseDegrees(std::strtod(e->value, nullptr));
    if (const uint8_t* m = displayMatrix(stream)) {
        // av_display_rotation_get is counter-clockwise.
        return normaliseDegrees(-av_display_rotation_get(reinterpret_cast<const int32_t*>(m)));
    }
    return 0;
}

// Empty when the file says nothing of rotation, which "0" keeps apart from a file that states
// none.
std::string rotationTagText(const AVStream* stream)
{
    if (av_dict_get(stream->metadata, "rotate", nullptr, 0) || displayMatrix(stream))
        return std::to_string(streamRotation(stream));
    return {};
}

// NaN stands for a missing timestamp and fails every ordered comparison, so callers test with
// isfinite.
double toSeconds(int64_t ts, AVRational base)
{
    if (ts == AV_NOPTS_VALUE)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(ts) * av_q2d(base);
}

// Rounds down to the tick in progress at that time. The small addition makes up for binary
// fractions: 0.3 s in tenths divides to just under 3 and would otherwise land on tick 2.
int64_t fromSeconds(double seconds, AVRational base)
{
    if (!std::isfinite(seconds))
        return AV_NOPTS_VALUE;
    return static_cast<int64_t>(std::floor(seconds / av_q2d(base) + 1e-6));
}

// The decoder's best guess comes before pts, since it can fill in where the stream left a time
// out; with neither the result is NaN.
double frameSeconds(const AVFrame* frame, AVRational base)
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    return toSeconds(ts, base);
}

AVChannelLayout defaultLayout(int channels)
{
    AVChannelLayout layout{};
    // A count of zero or less is taken as stereo.
    av_channel_layout_default(&layout, channels > 0 ? channels : 2);
    return layout;
}

namespace {
// The formats whose samples are full range by their kind.
bool jpegFormat(int f)
{
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}
} // namespace

// A matrix the frame does not name is guessed from its height: 720 lines and up read as BT.709,
// 576 as BT.601.
YuvColour frameColour(const AVFrame* frame)
{
    YuvColour c;
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: c.matrix = YuvMatrix::Bt709; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: c.matrix = YuvMatrix::Bt601; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: c.matrix = YuvMatrix::Bt2020; break;
    case AVCOL_SPC_FCC: c.matrix = YuvMatrix::Fcc; break;
    case AVCOL_SPC_SMPTE240M: c.matrix = YuvMatrix::Smpte240; break;
    default: c.matrix = frame->height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601; break;
    }
    // Either sign is enough; a frame with no stated range is read as limited.
    c.fullRange = jpegFormat(frame->format) || frame->color_range == AVCOL_RANGE_JPEG;
    return c;
}

// HLG and PQ, the two HDR curves. Wide primaries or ten bits alone do not make a picture HDR here.
bool hdrTransfer(const AVFrame* frame)
{
    return frame->color_trc == AVCOL_TRC_ARIB_STD_B67 || frame->color_trc == AVCOL_TRC_SMPTE2084;
}

int swsMatrix(YuvMatrix m)
{
    switch (m) {
    case YuvMatrix::Bt601: return SWS_CS_ITU601;
    case YuvMatrix::Bt709: return SWS_CS_ITU709;
    case YuvMatrix::Bt2020: return SWS_CS_BT2020;
    case YuvMatrix::Fcc: return SWS_CS_FCC;
    case YuvMatrix::Smpte240: return SWS_CS_SMPTE240M;
    }
    return SWS_CS_DEFAULT;
}

namespace {
// Frees nothing, because the pixels belong to the caller of convert.
void keepBuffer(void*, uint8_t*) {}

int threadsFor(int w, int h)
{
    return conversionThreads(w, h);
}

// Frames over caller memory, for the threaded entry point.
void wrap(AVFrame* f, const uint8_t* const data[4], const int stride[4], int w, int h, AVPixelFormat fmt)
{
    // The cast drops const only because AVFrame has no read-only form; the scaler only reads the
    // source.
    for (int i = 0; i < 4; ++i) {
        f->data[i] = const_cast<uint8_t*>(data[i]);
        f->linesize[i] = stride[i];
    }
    f->width = w;
    f->height = h;
    f->format = fmt;
    // The frame needs a buffer reference to count as already allocated: without one on the output,
    // sws_scale_frame would allocate its own picture and dst would stay unwritten. The size of 1
    // is nominal. A failed creation leaves null, which convert checks.
    f->buf[0] = av_buffer_create(f->data[0], 1, &keepBuffer, nullptr, 0);
}
} // namespace

namespace {
// Colour pictures coded as luma and chroma (not grey, RGB or a palette).
bool colourYuv(AVPixelFormat f)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    // Three components leave out grey, with or without alpha; an unknown format has no descriptor
    // and gives false.
    return d && d->nb_components >= 3 && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

bool rgb(AVPixelFormat f)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// The scaler's matrices and ranges where a colour side meets another colour
// side; grey outputs keep the scaler's own reading.
void setColours(SwsContext* c, AVPixelFormat srcFmt, AVPixelFormat dstFmt, YuvColour src, YuvColour dst)
{
    const bool yuvIn = colourYuv(srcFmt), yuvOut = colourYuv(dstFmt);
    // Goes on for YUV to YUV, YUV to RGB and RGB to YUV; all other pairs keep what
    // sws_init_context chose.
    if (!((yuvIn && (yuvOut || rgb(dstFmt))) || (rgb(srcFmt) && yuvOut)))
        return;
    // An RGB side's matrix is never used; its range is the scaler's own.
    const int* in = sws_getCoefficients(swsMatrix(yuvIn ? src.matrix : dst.matrix));
    const int* out = sws_getCoefficients(swsMatrix(yuvOut ? dst.matrix : src.matrix));
    const bool fullIn = yuvIn && (src.fullRange || jpegFormat(srcFmt));
    const bool fullOut = yuvOut && (dst.fullRange || jpegFormat(dstFmt));
    // Brightness 0, with contrast and saturation at 1.0 in 16.16 fixed point, so only matrix and
    // range change.
    sws_setColorspaceDetails(c, in, fullIn, out, fullOut, 0, 1 << 16, 1 << 16);
}
} // namespace

// Averages blocks down to the output size in 4:2:2, then lets convert change the colours alone.
// From 1920 x 1080 with k = 2 the luma becomes 960 x 540; the colour planes are 960 x 540 already
// and are only halved across, to 480 x 540. The divisibility that convert tests is a precondition,
// since no edge pixels are handled.
bool FrameScaler::convertReduced(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH, int k,
                                 AVPixelFormat srcFmt, uint8_t* const dst[4], const int dstStride[4],
                                 AVPixelFormat dstFmt, YuvColour srcColour, YuvColour dstColour)
{
    const int w = srcW / k, h = srcH / k, cw = w / 2;
    // The reduced planes are packed without padding, so each stride is the plane's width.
    const int strides[4] = {w, cw, cw, 0};
    reduced_[0].resize(size_t(w) * h);
    reduced_[1].resize(size_t(cw) * h);
    reduced_[2].resize(size_t(cw) * h);
    for (int y = 0; y < h; ++y) {
        uint8_t* o = reduced_[0].data() + size_t(y) * w;
        const uint8_t* a = src[0] + ptrdiff_t(k * y) * srcStride[0];
        if (k == 2) {
            const uint8_t* b = a + srcStride[0];
            // Adding half the divisor rounds to nearest: 10, 11, 11, 11 add up to 43, and 45 >> 2
            // is 11.
            for (int x = 0; x < w; ++x)
                o[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
            for (int p = 1; p < 3; ++p) {
                const uint8_t* c = src[p] + ptrdiff_t(y) * srcStride[p];
                uint8_t* q = reduced_[p].data() + size_t(y) * cw;
                for (int x = 0; x < cw; ++x)
                    q[x] = uint8_t((c[2 * x] + c[2 * x + 1] + 1) >> 1);
            }
            continue;
        }
        // k = 4: 4 x 4 luma blocks; the colour planes (half size) in 4 x 2
        // blocks.
        for (int x = 0; x < w; ++x) {
            // Starts at half of 16 for rounding; sixteen samples of 255 give 4088 >> 4 = 255, so
            // the result fits a byte.
            unsigned sum = 8;
            for (int r = 0; r < 4; ++r) {
                const uint8_t* l = a + ptrdiff_t(r) * srcStride[0] + 4 * x;
                sum += unsigned(l[0]) + l[1] + l[2] + l[3];
            }
            o[x] = uint8_t(sum >> 4);
        }
        // From 1920 x 1080 the colour planes of 960 x 540 become 240 x 270: four columns and two
        // rows to a sample, hence the 4 for rounding and the shift by 3.
        for (int p = 1; p < 3; ++p) {
            const uint8_t* c0 = src[p] + ptrdiff_t(2 * y) * srcStride[p];
            const uint8_t* c1 = c0 + srcStride[p];
            uint8_t* q = reduced_[p].data() + size_t(y) * cw;
            for (int x = 0; x < cw; ++x) {
                const unsigned sum = 4u + c0[4 * x] + c0[4 * x + 1] + c0[4 * x + 2] + c0[4 * x + 3] + c1[4 * x]
                                     + c1[4 * x + 1] + c1[4 * x + 2] + c1[4 * x + 3];
                q[x] = uint8_t(sum >> 3);
            }
        }
    }
    const uint8_t* const planes[4] = {reduced_[0].data(), reduced_[1].data(), reduced_[2].data(), nullptr};
    // The YUVJ kind is carried over, so that setColours still sees a full-range source.
    const AVPixelFormat mid = srcFmt == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV422P;
    // Does not come back here: the middle format is 4:2:2, and convert sends only 4:2:0 sources
    // this way.
    return convert(planes, strides, w, h, mid, dst, dstStride, w, h, dstFmt, srcColour, dstColour);
}

// Previews at an exact half or quarter go through convertReduced: 1920 x 1080 to 960 x 540 does,
// while a width of 1918 does not, as it is no multiple of 4. Other conversions use the kept
// context, rebuilt when a setting differs. False means that dst may not hold a whole picture.
bool FrameScaler::convert(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH,
                          AVPixelFormat srcFmt, uint8_t* const dst[4], const int dstStride[4], int dstW, int dstH,
                          AVPixelFormat dstFmt, YuvColour srcColour, YuvColour dstColour)
{
    // Previews at a half or a quarter of a 4:2:0 source whose sizes divide
    // evenly (the colour planes' blocks whole).
    if (preview_ && (srcFmt == AV_PIX_FMT_YUV420P || srcFmt == AV_PIX_FMT_YUVJ420P) && dstFmt != AV_PIX_FMT_GRAY8)
        for (int k : {2, 4})
            if (srcW % (2 * k) == 0 && srcH % k == 0 && dstW * k == srcW && dstH * k == srcH)
                return convertReduced(src, srcStride, srcW, srcH, k, srcFmt, dst, dstStride, dstFmt, srcColour,
                                      dstColour);
    // A mostThreads_ of 0 or less sets no cap beyond what the output size calls for.
    const int threads = mostThreads_ > 0 ? std::min(mostThreads_, threadsFor(dstW, dstH)) : threadsFor(dstW, dstH);
    // This test has to name everything the context is built from. A setting added below but not
    // here would leave an old context in use after it changes.
    if (!ctx_ || srcW != srcW_ || srcH != srcH_ || srcFmt != srcFmt_ || dstW != dstW_ || dstH != dstH_ ||
        dstFmt != dstFmt_ || threads != threads_ || preview_ != ctxPreview_ || !(srcColour == srcColour_) ||
        !(dstColour == dstColour_)) {
        // The old context goes first, and the remembered settings are written only after success;
        // a failure leaves ctx_ null, so the next call builds again.
        ctx_.reset(sws_alloc_context());
        if (!ctx_)
            return false;
        SwsContext* c = ctx_.get();
        av_opt_set_int(c, "srcw", srcW, 0);
        av_opt_set_int(c, "srch", srcH, 0);
        av_opt_set_int(c, "src_format", srcFmt, 0);
        av_opt_set_int(c, "dstw", dstW, 0);
        av_opt_set_int(c, "dsth", dstH, 0);
        av_opt_set_int(c, "dst_format", dstFmt, 0);
        // Same-size conversions only resample chroma, where bilinear does.
        const bool sameSize = srcW == dstW && srcH == dstH;
        // Area averaging takes in all the source pixels when a preview shrinks; bicubic is for
        // full-quality resizing.
        const int flags = sameSize ? SWS_BILINEAR : preview_ ? SWS_AREA : SWS_BICUBIC;
        av_opt_set_int(c, "sws_flags", flags, 0);
        av_opt_set_int(c, "threads", threads, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            ctx_.reset();
            return false;
        }
        // Comes after sws_init_context, whose own choice of matrix and range it replaces.
        setColours(c, srcFmt, dstFmt, srcColour, dstColour);
        srcW_ = srcW;
        srcH_ = srcH;
        srcFmt_ = srcFmt;
        dstW_ = dstW;
        dstH_ = dstH;
        dstFmt_ = dstFmt;
        threads_ = threads;
        ctxPreview_ = preview_;
        srcColour_ = srcColour;
        dstColour_ = dstColour;
    }
    // One thread needs no frames around the planes; several are put to work only through
    // sws_scale_frame.
    if (threads == 1)
        return sws_scale(ctx_.get(), src, srcStride, 0, srcH, dst, dstStride) > 0;
    FramePtr in = makeFrame(), out = makeFrame();
    if (!in || !out)
        return false;
    wrap(in.get(), src, srcStride, srcW, srcH, srcFmt);
    wrap(out.get(), dst, dstStride, dstW, dstH, dstFmt);
    if (!in->buf[0] || !out->buf[0])
        return false;
    return sws_scale_frame(ctx_.get(), out.get(), in.get()) >= 0;
}

} // namespace KerboVE::ff
