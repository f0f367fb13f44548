#include "engine/VideoFrameReader.h"

#include "engine/DecoderShelf.h"
#include "engine/ThreadCounts.h"
#include "engine/YuvToBgra.h"
#include "platform/SharedRowPool.h"
#include "platform/Trace.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KerboVE {

namespace {
// Rows a helper of the shared pool takes at a time (a 1080p picture is 34
// such blocks, each some 30 microseconds).
constexpr int kConvertedRows = 32;
// Forward decoding beats seeking for targets this close after the current
// frame (most files have key frames every few seconds).
constexpr double kForwardWindow = 2.0;
constexpr double kTimeEpsilon = 1e-6;
// Seeking back further than this reads from the start instead.
constexpr double kLongestSeekBack = 32.0;
// A key frame at least this many frames after the current one, and before
// the target, is sought rather than decoded up to: the frames between
// would be decoded for nothing (a play that skips ahead, a cut further on
// in the file), and a seek costs about the decoder's frame threads in
// frames.
constexpr int kFramesASeekSaves = 8;
} // namespace

void fitIntoBox(int srcW, int srcH, int boxW, int boxH, int* outW, int* outH)
{
    *outW = srcW;
    *outH = srcH;
    if (boxW <= 0 || boxH <= 0 || srcW <= 0 || srcH <= 0)
        return;
    if (srcW <= boxW && srcH <= boxH)
        return;
    const double scale = std::min(double(boxW) / srcW, double(boxH) / srcH);
    *outW = std::max(1, int(std::lround(srcW * scale)));
    *outH = std::max(1, int(std::lround(srcH * scale)));
    *outW = std::min(*outW, boxW);
    *outH = std::min(*outH, boxH);
}

VideoFrameReader::~VideoFrameReader()
{
    // A decoder that failed may be in any state; the others are flushed.
    if (shelf_ && decoder_ && lastDecodeError_ == 0 && streamIndex_ >= 0 && input_)
        shelf_->give(std::move(decoder_), *input_->streams[streamIndex_], decoderThreads_);
}

bool VideoFrameReader::open(const std::u16string& path, std::string* error, int threads)
{
    return openWith(path, error, threads, false);
}

bool VideoFrameReader::openForFirstPicture(const std::u16string& path, std::string* error, int threads)
{
    return openWith(path, error, threads, true);
}

bool VideoFrameReader::openWith(const std::u16string& path, std::string* error, int threads, bool headerOnly)
{
    path_ = path;
    ff::OpenLimits limits{false, std::chrono::seconds(60), cancel_};
    limits.headerOnly = headerOnly;
    if (!input_.open(path, limits, error))
        return false;
    firstPictureOnly_ = !input_.probed();
    return openVideoDecoder(error, threads);
}

bool VideoFrameReader::openDescribed(const std::u16string& path, const ff::OpenLimits& limits, std::string* error)
{
    path_ = path;
    ff::OpenLimits bound = limits;
    bound.cancel = cancel_;
    firstPictureOnly_ = true;
    return input_.open(path, bound, error);
}

bool VideoFrameReader::attachDecoder(int threads)
{
    if (!input_ || decoder_)
        return bool(decoder_);
    if (!openVideoDecoder(nullptr, threads)) {
        decoder_.reset();
        return false;
    }
    return true;
}

bool VideoFrameReader::openVideoDecoder(std::string* error, int threads)
{
    streamIndex_ = ff::findVideoStream(input_.get());
    if (streamIndex_ < 0) {
        if (error)
            *error = "no video stream";
        return false;
    }
    AVStream* st = input_->streams[streamIndex_];
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == streamIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    // Small pictures decode on the calling thread: decoder threads would
    // only add hand-offs (and frame threading holds the first frame back).
    if (pickThreads_)
        threads = std::max(1, pickThreads_(*st->codecpar));
    if (threads > 1 && int64_t(st->codecpar->width) * st->codecpar->height < 640 * 360)
        threads = 1;
    decoderThreads_ = threads;
    if (shelf_)
        decoder_ = shelf_->take(*st, threads);
    if (!decoder_)
        decoder_ = ff::openDecoder(st, error, threads, &lastDecodeError_);
    if (!decoder_) {
        decoderRefused_ = lastDecodeError_ != 0;
        return false;
    }
    ff::countComplaints(decoder_.get(), &complaints_);
    startTime_ = ff::commonStart(input_.get());
    // Frames before this are the stream's first, shown for earlier times.
    const double streamStart = ff::toSeconds(st->start_time, st->time_base);
    firstFrameTime_ = std::isfinite(streamStart) ? std::max(0.0, streamStart - startTime_) : 0.0;
    current_ = ff::makeFrame();
    ahead_ = ff::makeFrame();
    return current_ && ahead_;
}

const AVStream* VideoFrameReader::stream() const
{
    return streamIndex_ >= 0 ? input_->streams[streamIndex_] : nullptr;
}

int VideoFrameReader::width() const { return decoder_ ? decoder_->width : 0; }
int VideoFrameReader::height() const { return decoder_ ? decoder_->height : 0; }

std::int64_t VideoFrameReader::decoderBytes() const
{
    const AVStream* st = stream();
    if (!decoder_ || !st)
        return 0;
    AVCodecParameters par = *st->codecpar;
    // What the decoder has seen of its stream wins over the header.
    if (decoder_->width > 0 && decoder_->height > 0) {
        par.width = decoder_->width;
        par.height = decoder_->height;
    }
    if (decoder_->pix_fmt != AV_PIX_FMT_NONE)
        par.format = decoder_->pix_fmt;
    const std::int64_t mapped = colourGraph_ ? colourGraph_->bytes() : 0;
    // Only the H.264 decoder says how many references its stream keeps;
    // the others leave the context's default of one (an HEVC decoder
    // holds its level's six and more).
    const int refs = decoder_->codec_id == AV_CODEC_ID_H264 ? decoder_->refs : 0;
    // Slice threads share the one picture being decoded.
    const int threads = decoder_->active_thread_type == FF_THREAD_FRAME ? decoder_->thread_count : 1;
    return decoderBytesOf(par, threads, refs) + mapped;
}

std::int64_t VideoFrameReader::decoderBytesOf(const AVCodecParameters& stream, int threads, int refs)
{
    constexpr int kLevelReferences = 6;
    const int references = refs > 0 ? std::min(refs, 16) : kLevelReferences;
    return pictureBytesOf(stream) * (references + 2 * std::max(threads, 1) + 2);
}

std::int64_t VideoFrameReader::pictureBytesOf(const AVCodecParameters& stream)
{
    const AVPixelFormat format =
        stream.format >= 0 ? AVPixelFormat(stream.format) : AV_PIX_FMT_YUV420P; // unknown before a frame
    const int picture = av_image_get_buffer_size(format, std::max(stream.width, 1), std::max(stream.height, 1), 1);
    return std::max(picture, 0);
}

int VideoFrameReader::threadsWithin(const AVCodecParameters& stream, int most, std::int64_t bytes)
{
    int threads = std::max(most, 1);
    while (threads > 1 && decoderBytesOf(stream, threads) > bytes)
        --threads;
    return threads;
}
int VideoFrameReader::rotation() const { return stream() ? ff::streamRotation(stream()) : 0; }

double VideoFrameReader::frameRate() const
{
    const AVStream* st = stream();
    if (!st)
        return 0;
    AVRational r = av_guess_frame_rate(input_.get(), const_cast<AVStream*>(st), nullptr);
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

double VideoFrameReader::duration() const
{
    const AVStream* st = stream();
    if (st && st->duration != AV_NOPTS_VALUE)
        return ff::toSeconds(st->duration, st->time_base);
    if (input_ && input_->duration != AV_NOPTS_VALUE)
        return double(input_->duration) / AV_TIME_BASE;
    return 0;
}

double VideoFrameReader::end() const
{
    return input_ ? ff::streamEnd(input_.get(), stream(), startTime_) : 0;
}

double VideoFrameReader::timeOf(const AVFrame* f) const
{
    const double s = ff::frameSeconds(f, input_->streams[streamIndex_]->time_base);
    return std::isnan(s) ? std::numeric_limits<double>::quiet_NaN() : s - startTime_;
}

int VideoFrameReader::decodeNext(AVFrame* into)
{
    for (;;) {
        if (ff::raised(cancel_))
            return AVERROR_EXIT;
        const int rc = avcodec_receive_frame(decoder_.get(), into);
        if (rc == 0) {
            ++framesDecoded_;
            return 1;
        }
        if (rc == AVERROR_EOF) {
            decoderDrained_ = true;
            return 0;
        }
        if (rc != AVERROR(EAGAIN))
            return lastDecodeError_ = rc;
        if (inputDone_)
            return 0;
        const int s = sendNext();
        if (s < 0)
            return lastDecodeError_ = s;
    }
}

int VideoFrameReader::sendNext()
{
    ff::PacketPtr packet = readPacket();
    if (!packet) {
        inputDone_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        return 0;
    }
    // A picture no other refers to, shown before another that still comes
    // before the target, is never seen: the decoder may leave it out.  The
    // frames a seek decodes on its way from the key frame, and those a play
    // that fell behind leaves out, are mostly such pictures.
    const bool passed = passedBy(*packet);
    decoder_->skip_frame = passed ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    picturesPassed_ += passed ? 1 : 0;
    const int s = avcodec_send_packet(decoder_.get(), packet.get());
    return (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) ? s : 0;
}

bool VideoFrameReader::passedBy(const AVPacket& packet)
{
    if (passTarget_ == AV_NOPTS_VALUE || packet.pts == AV_NOPTS_VALUE || packet.pts >= passTarget_)
        return false;
    for (std::size_t i = 0;; ++i) {
        if (i == lookahead_.size()) {
            if (inputRead_ || lookahead_.size() >= kLookahead)
                return false;
            ff::PacketPtr next = readFromFile();
            if (!next)
                return false;
            lookahead_.push_back(std::move(next));
        }
        const AVPacket& later = *lookahead_[i];
        if (later.pts != AV_NOPTS_VALUE && later.pts > packet.pts && later.pts <= passTarget_)
            return true;
    }
}

ff::PacketPtr VideoFrameReader::readPacket()
{
    if (!lookahead_.empty()) {
        ff::PacketPtr next = std::move(lookahead_.front());
        lookahead_.pop_front();
        return next;
    }
    return inputRead_ ? nullptr : readFromFile();
}

ff::PacketPtr VideoFrameReader::readFromFile()
{
    ff::PacketPtr next = ff::makePacket();
    while (next && av_read_frame(input_.get(), next.get()) >= 0) {
        if (next->stream_index == streamIndex_)
            return next;
        av_packet_unref(next.get());
    }
    inputRead_ = true;
    return nullptr;
}

void VideoFrameReader::dropLookahead()
{
    lookahead_.clear();
    inputRead_ = false;
}

bool VideoFrameReader::restart()
{
    // Reopening is the one sure way back to the first packet: some
    // demuxers cannot seek at all (GIF), others land past it.
    if (!input_.open(path_, ff::OpenLimits{false, std::chrono::seconds(60), cancel_}, nullptr))
        return false;
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = int(i) == streamIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    avcodec_flush_buffers(decoder_.get());
    dropLookahead();
    haveCurrent_ = haveAhead_ = false;
    inputDone_ = decoderDrained_ = false;
    fromStart_ = true;
    decodedSinceStart_ = 0;
    timesInOrder_ = true;
    return true;
}

bool VideoFrameReader::seekTo(double t)
{
    AVStream* st = input_->streams[streamIndex_];
    const int64_t ts = ff::fromSeconds(t + startTime_, st->time_base);
    int rc = av_seek_frame(input_.get(), streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        rc = avformat_seek_file(input_.get(), streamIndex_, INT64_MIN, ts, ts, 0);
    avcodec_flush_buffers(decoder_.get());
    dropLookahead();
    haveCurrent_ = haveAhead_ = false;
    inputDone_ = decoderDrained_ = false;
    fromStart_ = false;
    decodedSinceStart_ = 0;
    timesInOrder_ = true;
    return rc >= 0;
}

void VideoFrameReader::decodeUpTo(double t)
{
    const double fallbackStep = frameRate() > 0 ? 1.0 / frameRate() : 0.04;
    const AVStream* st = input_->streams[streamIndex_];
    passTarget_ = ff::fromSeconds(t + startTime_ + kTimeEpsilon, st->time_base);
    struct PassEnds {
        std::int64_t& target;
        ~PassEnds() { target = AV_NOPTS_VALUE; }
    } passEnds{passTarget_};
    for (;;) {
        if (!haveAhead_) {
            const int rc = decodeNext(ahead_.get());
            if (rc <= 0)
                break;
            haveAhead_ = true;
            ++decodedSinceStart_;
        }
        double at = timeOf(ahead_.get());
        const bool timed = !std::isnan(at);
        if (!timed)
            at = haveCurrent_ ? lastTime_ + fallbackStep : 0.0;
        if (fromStart_ && decodedSinceStart_ == 1 && !haveCurrent_)
            firstFrameTime_ = at; // what the stream really shows first
        if (haveCurrent_ && at > t + kTimeEpsilon)
            break;
        // Take it: it is at or before t, or the first frame after a seek
        // that landed late (checked by the caller).
        if (!timed || (haveCurrent_ && !(at > lastTime_)))
            timesInOrder_ = false;
        std::swap(current_, ahead_);
        av_frame_unref(ahead_.get());
        haveAhead_ = false;
        haveCurrent_ = true;
        lastTime_ = at;
        if (at > t + kTimeEpsilon)
            break;
    }
}

bool VideoFrameReader::decodesForwardTo(double t, double* distance) const
{
    if (!std::isfinite(t))
        t = 0;
    const bool forward = haveCurrent_ && lastTime_ <= t + kTimeEpsilon && t - lastTime_ < kForwardWindow;
    if (forward && distance)
        *distance = std::max(0.0, t - lastTime_);
    return forward;
}

bool VideoFrameReader::keyFrameBefore(double t) const
{
    if (!haveCurrent_ || !input_ || streamIndex_ < 0)
        return false;
    AVStream* st = input_->streams[streamIndex_];
    const int64_t ts = ff::fromSeconds(t + startTime_ + kTimeEpsilon, st->time_base);
    const int i = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* key = i >= 0 ? avformat_index_get_entry(st, i) : nullptr;
    if (!key || !(key->flags & AVINDEX_KEYFRAME) || key->timestamp == AV_NOPTS_VALUE)
        return false;
    // The index holds decode times: a key frame shows no earlier than that.
    const double at = ff::toSeconds(key->timestamp, st->time_base) - startTime_;
    const double step = frameRate() > 0 ? 1.0 / frameRate() : 0.04;
    return at > lastTime_ + kFramesASeekSaves * step - kTimeEpsilon && at <= t + kTimeEpsilon;
}

std::vector<double> VideoFrameReader::keyFrameTimes(std::size_t most) const
{
    std::vector<double> times;
    if (!input_ || streamIndex_ < 0 || singlePicture_ || firstPictureOnly_)
        return times;
    AVStream* st = input_->streams[streamIndex_];
    // The index holds decode times: a stream that reorders shows its key
    // frame later than it is decoded, by its picture delay at the start and
    // by up to twice that further on (its decode times are moved back by
    // the delay, and a group open onto the one before decodes its leading
    // pictures after the key frame).  The latest of those is given: a
    // time past the key frame costs the few pictures decoded up to it, one
    // before it a decode of the whole group before.
    const double step = frameRate() > 0 ? 1.0 / frameRate() : 0.0;
    const double delay = 2 * std::max(0, st->codecpar->video_delay) * step;
    const int entries = avformat_index_get_entries_count(st);
    for (int i = 0; i < entries && times.size() < most; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (e && (e->flags & AVINDEX_KEYFRAME) && e->timestamp != AV_NOPTS_VALUE) {
            const double at = ff::toSeconds(e->timestamp, st->time_base) - startTime_ + delay;
            if (times.empty() || at > times.back())
                times.push_back(std::max(0.0, at));
        }
    }
    return times;
}

const AVFrame* VideoFrameReader::frameAt(double t)
{
    if (!decoder_)
        return nullptr;
    if (!std::isfinite(t))
        t = 0;
    if (singlePicture_ && haveCurrent_)
        return current_.get();
    if (firstPictureOnly_) {
        if (!haveCurrent_ && decodeNext(current_.get()) == 1)
            haveCurrent_ = true;
        return haveCurrent_ ? current_.get() : nullptr;
    }
    const bool forward = decodesForwardTo(t) && !keyFrameBefore(t);
    if (forward && haveAhead_ && timeOf(ahead_.get()) > t + kTimeEpsilon)
        return current_.get(); // still the same frame
    if (forward) {
        decodeUpTo(t);
        return haveCurrent_ && !ff::raised(cancel_) ? current_.get() : nullptr;
    }
    // A frame later than t is right only when it is the stream's first;
    // otherwise the seek landed past the frame shown at t (transport
    // streams seek by bytes, picture demuxers to their end): go further
    // back, and in the end read from the start.
    double back = 0;
    for (int attempt = 0;; ++attempt) {
        if (ff::raised(cancel_))
            return nullptr;
        const double from = t - back;
        const bool fromTheStart = attempt > 0 && (from <= kTimeEpsilon || back > kLongestSeekBack);
        if (fromTheStart ? !restart() : !seekTo(std::max(0.0, from))) {
            if (fromTheStart)
                return nullptr;
            back = from <= kTimeEpsilon ? t + 1 : std::max(1.0, back * 2);
            continue;
        }
        decodeUpTo(t);
        if (ff::raised(cancel_))
            return nullptr;
        const bool late = !haveCurrent_ || (lastTime_ > t + kTimeEpsilon && lastTime_ > firstFrameTime_ + kTimeEpsilon);
        if (!late || fromStart_)
            break;
        back = std::max(1.0, back * 2);
    }
    // One picture and the end of the file: every time shows it.
    if (fromStart_ && haveCurrent_ && !haveAhead_ && decodedSinceStart_ == 1 && (inputDone_ || decoderDrained_))
        singlePicture_ = true;
    return haveCurrent_ ? current_.get() : nullptr;
}

namespace {

// Rows of a turned picture taken at once: whole tiles of them (below).
constexpr int kTurnedRows = 64;

// Rows [begin, end) of `dst` (picture rows, top-down; its memory rows
// bottom-up where it is so) from the top-down `src` turned clockwise by a
// quarter, half or three quarters. Square tiles: a row of the one is a
// column of the other, and a tile of both stays in the cache where a whole
// column of a 4K picture did not.
template <typename Pixel>
void turnRows(const KerboVEMediaSample& src, KerboVEMediaSample& dst, int rotation, int begin, int end)
{
    constexpr int kTile = 16;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int rw = dst.GetWidth(), rh = dst.GetHeight();
    const bool up = dst.IsBottomUp();
    const std::ptrdiff_t srcStride = src.GetStride();
    const uint8_t* const top = src.Row(0);
    const auto at = [&](int x, int y) { return reinterpret_cast<const Pixel*>(top + y * srcStride) + x; };
    for (int ty = begin; ty < end; ty += kTile) {
        const int yEnd = std::min(end, ty + kTile);
        for (int tx = 0; tx < rw; tx += kTile) {
            const int xEnd = std::min(rw, tx + kTile);
            for (int dy = ty; dy < yEnd; ++dy) {
                Pixel* row = reinterpret_cast<Pixel*>(dst.Row(up ? rh - 1 - dy : dy));
                if (rotation == 90) {
                    // A destination row is a source column, read upwards.
                    for (int dx = tx; dx < xEnd; ++dx)
                        row[dx] = *at(dy, h - 1 - dx);
                } else if (rotation == 270) {
                    for (int dx = tx; dx < xEnd; ++dx)
                        row[dx] = *at(w - 1 - dy, dx);
                } else {
                    const Pixel* s = at(0, h - 1 - dy);
                    for (int dx = tx; dx < xEnd; ++dx)
                        row[dx] = s[w - 1 - dx];
                }
            }
        }
    }
}

// `src` (top-down) turned into `dst`, which has the turned size, on the
// shared row pool.
void turnInto(const KerboVEMediaSample& src, KerboVEMediaSample& dst, int rotation)
{
    const int rh = dst.GetHeight();
    const bool grey = src.GetBitsPerPixel() == 8;
    platform::runSharedRowBlocks(rh, kTurnedRows, conversionThreads(dst.GetWidth(), rh), [&](int begin, int end) {
        if (grey)
            turnRows<uint8_t>(src, dst, rotation, begin, end);
        else
            turnRows<uint32_t>(src, dst, rotation, begin, end);
    });
}

} // namespace

void VideoFrameReader::keepPlanesOf(const AVFrame* frame, KerboVEMediaSample& out)
{
    // A new reference to the decoder's buffers, no copy: decoded frames are
    // never written again.
    std::shared_ptr<const AVFrame> held(av_frame_clone(frame), [](AVFrame* f) { av_frame_free(&f); });
    if (!held)
        return;
    out.SetSourcePlanes(ff::heldPlanes(std::move(held)));
}

ff::FramePtr VideoFrameReader::scaledPlanes(const AVFrame* frame, int w, int h)
{
    ff::FramePtr scaled = ff::makePictureFrame(w, h, AV_PIX_FMT_YUV420P);
    if (!scaled)
        return {};
    if (!scaler_.convert(frame->data, frame->linesize, frame->width, frame->height, AVPixelFormat(frame->format),
                         scaled->data, scaled->linesize, w, h, AV_PIX_FMT_YUV420P))
        return {};
    return scaled;
}

const AVFrame* VideoFrameReader::sdrFrame(const AVFrame* frame, int w, int h, int rotation)
{
    if (colourGraphFailed_ || !ColourGraph::needed(frame))
        return frame;
    if (!colourGraph_)
        colourGraph_ = std::make_unique<ColourGraph>(colourThreads_ > 0 ? colourThreads_ : colourGraphThreads());
    std::string error;
    if (const AVFrame* mapped = colourGraph_->map(frame, w, h, rotation, &error))
        return mapped;
    // Its code values are shown as they are rather than nothing.
    colourGraphFailed_ = true;
    colourGraph_.reset();
    platform::traceWarning(QString::fromStdString("engine: " + error));
    return frame;
}

bool VideoFrameReader::convertThroughScratch(const AVFrame* frame, YuvColour colour, KerboVEMediaSample& out, int w,
                                             int h, AVPixelFormat dstFmt, size_t rowBytes, bool flip)
{
    if (!scratch_ || scratch_->width != w || scratch_->height != h || scratch_->format != dstFmt) {
        scratch_ = ff::makeFrame();
        if (!scratch_)
            return false;
        scratch_->width = w;
        scratch_->height = h;
        scratch_->format = dstFmt;
        if (av_frame_get_buffer(scratch_.get(), 0) < 0) {
            scratch_.reset();
            return false;
        }
    }
    if (av_frame_make_writable(scratch_.get()) < 0)
        return false;
    if (!scaler_.convert(frame->data, frame->linesize, frame->width, frame->height, AVPixelFormat(frame->format),
                         scratch_->data, scratch_->linesize, w, h, dstFmt, colour))
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.Row(flip ? h - 1 - y : y), scratch_->data[0] + size_t(y) * scratch_->linesize[0], rowBytes);
    return true;
}

KerboVEMediaSample* VideoFrameReader::convert(const AVFrame* frame, int32_t format, int32_t boxW, int32_t boxH,
                                              int32_t rotation, bool bottomUp, KerboVEMediaSample* reuse)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation % 90)
        rotation = 0;
    bool turned = rotation == 90 || rotation == 270;
    int w = 0, h = 0;
    if (turned)
        fitIntoBox(frame->width, frame->height, boxH, boxW, &w, &h);
    else
        fitIntoBox(frame->width, frame->height, boxW, boxH, &w, &h);
    const bool grey = format == PixelFormat::Gray8;
    // An HDR or wide-gamut frame comes back as an SDR BT.709 one of the
    // picture's size, turned there by the graph.
    const AVFrame* const decoded = frame;
    if (!grey) {
        frame = sdrFrame(frame, w, h, rotation);
        if (frame != decoded && rotation != 0) {
            if (turned)
                std::swap(w, h);
            rotation = 0;
            turned = false;
        }
    }
    const int bits = grey ? 8 : 32;
    const AVPixelFormat dstFmt = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGRA;
    const size_t rowBytes = size_t(w) * (bits / 8);
    // Every row is written below; only a grey row's padding would be left.
    const bool cleared = rowBytes % 4 != 0;
    // A turned picture is converted at the size it is drawn into a picture
    // of the reader's own, kept for the next frame, and turned from there.
    KerboVERef<KerboVEMediaSample> out = KerboVERef<KerboVEMediaSample>::adopt(
        rotation == 0 ? KerboVEMediaSample::reusePicture(reuse, w, h, bits, bottomUp, cleared)
                      : KerboVEMediaSample::reusePicture(unturned_.get(), w, h, bits, false, cleared));
    if (!out)
        return nullptr;
    if (rotation != 0)
        unturned_ = out;
    const bool flip = rotation == 0 && bottomUp;
    const AVPixelFormat srcFmt = AVPixelFormat(frame->format);
    const YuvColour colour = ff::frameColour(frame);
    // Planes in another colour than the engine's own are not kept: the
    // encoder takes the picture, converted straight from them.
    const bool keepHere = keepPlanes_ && rotation == 0 && h % 2 == 0 && srcFmt == AV_PIX_FMT_YUV420P &&
                          colour == kPlaneColour;
    // Decoders' usual 4:2:0 at its own size is converted here, straight into
    // the sample; odd heights (which the scaler interpolates) and all else go
    // through the scaler.
    if (!grey && w == frame->width && h == frame->height && h % 2 == 0
        && (srcFmt == AV_PIX_FMT_YUV420P || srcFmt == AV_PIX_FMT_YUVJ420P)) {
        // Rows owed are converted by whoever reads them, if anyone does.
        bool owed = false;
        if (keepHere && oweRows_) {
            keepPlanesOf(frame, *out);
            out->SetRowsOwed();
            owed = out->HasRowsOwed();
        }
        if (!owed) {
            const std::ptrdiff_t stride = out->GetStride();
            // On the shared row pool: converted on the decoding thread alone,
            // a 1080p picture took as long as its decode on eight frame
            // threads, and a layer's frames came no faster than that.
            std::uint8_t* const top = flip ? out->Row(h - 1) : out->Row(0);
            platform::runSharedRowBlocks(h, kConvertedRows, conversionThreads(w, h), [&](int begin, int end) {
                convertYuv420ToBgra(frame->data, frame->linesize, w, h, colour, top, flip ? -stride : stride, begin,
                                    end - begin);
            });
            if (keepHere)
                keepPlanesOf(frame, *out);
        }
    } else if (!grey && keepHere) {
        // An encoder that takes 4:2:0 gets a scaled frame scaled in its own
        // format, as a plain scaler gives it: through 8-bit BGRA, saturated
        // colours outside its gamut would be clipped and reach the encoder
        // paler, where nothing was drawn on them.
        const ff::FramePtr scaled = scaledPlanes(frame, w, h);
        if (!scaled)
            return nullptr;
        const std::ptrdiff_t stride = out->GetStride();
        convertYuv420ToBgra(scaled->data, scaled->linesize, w, h, kPlaneColour, flip ? out->Row(h - 1) : out->Row(0),
                            flip ? -stride : stride, 0, h);
        keepPlanesOf(scaled.get(), *out);
    } else if (w % 32 == 0 && size_t(out->GetStride()) == rowBytes) {
        // swscale stores whole vector blocks (8 pixels and more) at the end
        // of a row, past a packed row's last byte. Rows that end on a block
        // of 32 pixels take its stores as they are, straight into the sample
        // (bottom up through a negative stride); others go through a frame
        // of its own alignment and padding, and the rows are copied out.
        uint8_t* dst[4] = {flip ? out->Row(h - 1) : out->Row(0), nullptr, nullptr, nullptr};
        const int stride = int(rowBytes);
        const int dstStride[4] = {flip ? -stride : stride, 0, 0, 0};
        if (!scaler_.convert(frame->data, frame->linesize, frame->width, frame->height,
                             AVPixelFormat(frame->format), dst, dstStride, w, h, dstFmt, colour))
            return nullptr;
    } else if (!convertThroughScratch(frame, colour, *out, w, h, dstFmt, rowBytes, flip)) {
        return nullptr;
    }
    if (rotation != 0) {
        const int rw = turned ? h : w, rh = turned ? w : h;
        KerboVERef<KerboVEMediaSample> turnedSample = KerboVERef<KerboVEMediaSample>::adopt(
            KerboVEMediaSample::reusePicture(reuse, rw, rh, bits, bottomUp, size_t(rw) * (bits / 8) % 4 != 0));
        if (!turnedSample)
            return nullptr;
        turnInto(*out, *turnedSample, rotation);
        out = std::move(turnedSample);
    }
    // swscale gives full alpha to pictures from formats without it.
    const AVPixFmtDescriptor* from = av_pix_fmt_desc_get(AVPixelFormat(decoded->format));
    out->SetOpaque(!grey && from && !(from->flags & AV_PIX_FMT_FLAG_ALPHA));
    const double at = timeOf(decoded);
    out->SetTime(std::isnan(at) ? 0.0 : at);
    return out.detach();
}

bool VideoFrameReader::currentSpan(double asked, double* from, double* to) const
{
    if (!decoder_ || !haveCurrent_ || !timesInOrder_ || singlePicture_ || firstPictureOnly_ || !std::isfinite(asked))
        return false;
    const double at = timeOf(current_.get());
    if (std::isnan(at) || at > asked + kTimeEpsilon)
        return false;
    // A reader takes every frame up to the asked time (and a little past
    // it), so this frame answers from its own time to the next one's.
    double until = std::nextafter(asked, std::numeric_limits<double>::infinity());
    if (haveAhead_) {
        const double next = timeOf(ahead_.get());
        if (std::isnan(next) || !(next > at))
            return false;
        until = std::max(until, next - kTimeEpsilon);
    }
    *from = at - kTimeEpsilon;
    *to = until;
    return true;
}

KerboVEMediaSample* VideoFrameReader::sampleAt(double t, int32_t format, int32_t boxW, int32_t boxH,
                                               int32_t rotation, bool bottomUp, KerboVEMediaSample* reuse)
{
    const AVFrame* f = frameAt(t);
    return f ? convert(f, format, boxW, boxH, rotation, bottomUp, reuse) : nullptr;
}

} // namespace KerboVE
