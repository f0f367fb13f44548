#pragma once

// Small owners and helpers over the FFmpeg C interfaces, for the engine's
// own sources only (callers never see FFmpeg types).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/YuvColour.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace KerboVE {
struct SourcePlanes;
}

namespace KerboVE::ff {

struct FormatInputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct IoDeleter {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using IoPtr = std::unique_ptr<AVIOContext, IoDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }
// A frame with buffers of its own for a picture of the size and format;
// null when they cannot be had.
FramePtr makePictureFrame(int width, int height, AVPixelFormat format);

// An 8-bit 4:2:0 frame's planes as a picture carries them (SourcePlanes),
// kept alive by the frame itself: no copy.  Null for a null frame.
std::shared_ptr<const SourcePlanes> heldPlanes(std::shared_ptr<const AVFrame> frame);

std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const char* text);
std::string errorText(int code);

// The largest block FFmpeg may take at once: the biggest plane of a frame
// the engine takes (16384 x 16384 at 16 bits a sample is 512 MiB) fits, a
// table of a gigabyte that a few bytes of a damaged file ask for does not.
inline constexpr std::size_t kMaxFfmpegAllocation = std::size_t(768) << 20;
// The engine's settings of FFmpeg, made once before its first use: quiet
// logs, and no single allocation above kMaxFfmpegAllocation, so that such a
// file is refused before the memory is reserved (which fails a strict
// overcommit or a `ulimit -v` outright).  Every road into FFmpeg calls it.
void startFfmpeg();

// Errors a decoder logged while it decoded.  The GIF decoder hands back a
// picture of whatever its damaged compressed data gave and says so only in
// its log; a reader that hands one of these to its decoder (through
// countComplaints) learns of it.
struct DecoderComplaints {
    std::atomic<int> errors{0};
};
// Only GIF decoders count: others log errors they conceal soundly (a
// stream cut before its first key frame), and a file that plays must not
// be refused for them.
void countComplaints(AVCodecContext* decoder, DecoderComplaints* complaints);

// Input opening. A deadline makes a stuck read (a dead network share, a
// pipe) give up; quick opens also bound how much is probed.
// A cancel flag (optional, owned by the caller, outliving the input)
// interrupts opening and every later read as soon as it is raised.
struct OpenLimits {
    bool quick = false;
    std::chrono::milliseconds timeout{0}; // 0: none
    const std::atomic<bool>* cancel = nullptr;
    // Skip the stream probe (which decodes pictures of its own) when the
    // container's header already describes its video stream. Stream and
    // file start times are then unknown.
    bool headerOnly = false;
    // The caller decodes the video's first picture itself: a video stream
    // whose header states all that is described of it is left out of the
    // probe (which would decode a picture of its own), and the input is put
    // back at its start. Every other stream is probed as before.
    bool callerDecodesPicture = false;
    // The deadline goes on after the open and ends every read past it: a
    // look at the file (its first picture read at once) ends in its time
    // whatever the file asks the reader to do.
    bool boundReads = false;
};
class InputFile {
public:
    InputFile() = default;
    // The interrupt callback points at this object: it stays in place.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool open(const std::u16string& path, const OpenLimits& limits, std::string* error);
    // Why the last open failed: a MediaOpenFailure value.
    int failure() const { return failure_; }
    AVFormatContext* get() const { return ctx_.get(); }
    AVFormatContext* operator->() const { return ctx_.get(); }
    explicit operator bool() const { return bool(ctx_); }
    // The last open skipped the stream probe.
    bool probed() const { return probed_; }

private:
    static int interrupted(void* self);
    // The file as read, when this object opened it: the input reads through
    // it, so it is closed after the input (declared first, destroyed last).
    IoPtr io_;
    InputPtr ctx_;
    int failure_ = 0;
    bool probed_ = true;
    std::chrono::steady_clock::time_point deadline_{};
    bool hasDeadline_ = false;
    const std::atomic<bool>* cancel_ = nullptr;
};

inline bool raised(const std::atomic<bool>* flag) { return flag && flag->load(std::memory_order_acquire); }

// The main video stream (cover pictures of sound files do not count), or -1.
int findVideoStream(AVFormatContext* ctx);
int findAudioStream(AVFormatContext* ctx);

// A decoder for one stream of an input; threads 0 lets FFmpeg choose.
// VP8 and VP9 streams with alpha get libvpx, which decodes the alpha side
// stream that FFmpeg's own decoders skip.
// *code (optional): the FFmpeg error of a failed open, AVERROR_DECODER_NOT_FOUND
// when this build has no decoder for the stream.
CodecPtr openDecoder(const AVStream* stream, std::string* error, int threads = 0, int* code = nullptr);
// Whether a decoder's error says the stream uses what no decoder here reads
// (a missing codec, a feature FFmpeg does not implement) rather than data
// that does not decode.
bool errorMeansUnsupported(int code);

// The stream carries transparency: an "alpha_mode" tag (VP8/VP9 in WebM)
// or a pixel format with an alpha plane.
bool streamHasAlpha(const AVStream* stream);

// Seconds where the file's time starts: the earliest start of its sound
// and picture streams (cover pictures aside), as players count. Readers
// of each stream count from it, so the streams keep their offset.
double commonStart(const AVFormatContext* ctx);

// Where a stream ends in the file's time (seconds from the common start):
// its own start offset plus its duration, or the container's end when the
// stream has no duration; 0 when neither is known.
double streamEnd(const AVFormatContext* ctx, const AVStream* st, double commonStart);

// Reads packets until one of the stream is sent to the decoder (bad
// packets are skipped); at the end of the input sends the flush instead and
// sets *inputDone. Returns a decoder error, else 0.
int sendNextPacket(AVFormatContext* in, AVCodecContext* dec, AVPacket* pkt, int stream, bool* inputDone);

// Clockwise degrees from the "rotate" tag or the display matrix, 0 when none.
int streamRotation(const AVStream* stream);
// That rotation as decimal text when the stream has a "rotate" tag or a
// display matrix; empty when it has neither.
std::string rotationTagText(const AVStream* stream);

// Seconds of a stream timestamp (NaN for AV_NOPTS_VALUE).
double toSeconds(int64_t ts, AVRational base);
int64_t fromSeconds(double seconds, AVRational base);

// The frame's best timestamp in seconds, or NaN.
double frameSeconds(const AVFrame* frame, AVRational base);

AVChannelLayout defaultLayout(int channels);

// The matrix and range a decoded frame's samples are coded in, as the frame
// states them (the JPEG formats are full range); a frame that states no
// matrix as players read one: BT.601 below 720 lines, BT.709 from 720 up.
YuvColour frameColour(const AVFrame* frame);
// The scaler's name (an SWS_CS_ value) of a matrix.
int swsMatrix(YuvMatrix m);
// The frame's transfer is one of high dynamic range (HLG, PQ): its code
// values are no SDR picture and must be tone-mapped.
bool hdrTransfer(const AVFrame* frame);

// Converts whole pictures, large ones with slice threads. Strides may be
// negative (bottom-up rows). One thread at a time.
class FrameScaler {
public:
    // Preview pictures are shrunk with area averaging: several times
    // cheaper than bicubic, and a shrunk picture stays free of aliasing.
    // Same-size conversions are unaffected.
    void setPreview(bool preview) { preview_ = preview; }
    // At most this many slice threads (0: as many as the size calls for).
    // Each of swscale's slice threads keeps its own full-size intermediate
    // pictures for a source it converts in steps (a raw photo's mosaic):
    // a picture converted once is better off with one.
    void setMostThreads(int most) { mostThreads_ = std::max(0, most); }

    // YUV sides are read and written in the colours given (an RGB side has
    // none): a source in another matrix or range than the output's is
    // converted between them.
    bool convert(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH, AVPixelFormat srcFmt,
                 uint8_t* const dst[4], const int dstStride[4], int dstW, int dstH, AVPixelFormat dstFmt,
                 YuvColour srcColour = kPlaneColour, YuvColour dstColour = kPlaneColour);

private:
    // A preview at exactly a half (k = 2) or a quarter (k = 4) of a 4:2:0
    // source's size: the luma is averaged over k x k blocks and the colour
    // planes, already half size, over k x k / 2 blocks, into a 4:2:2 picture
    // of the output size that swscale turns into the output without scaling.
    bool convertReduced(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH, int k,
                        AVPixelFormat srcFmt, uint8_t* const dst[4], const int dstStride[4], AVPixelFormat dstFmt,
                        YuvColour srcColour, YuvColour dstColour);

    SwsPtr ctx_;
    std::vector<uint8_t> reduced_[3]; // the 4:2:2 planes of convertReduced
    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0, threads_ = 0, mostThreads_ = 0;
    bool preview_ = false, ctxPreview_ = false;
    AVPixelFormat srcFmt_ = AV_PIX_FMT_NONE, dstFmt_ = AV_PIX_FMT_NONE;
    YuvColour srcColour_, dstColour_;
};

} // namespace KerboVE::ff
