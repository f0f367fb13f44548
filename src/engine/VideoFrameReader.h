#pragma once

#include "engine/FfmpegSupport.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/ColourGraph.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KerboVE {

class DecoderShelf;

// Decodes the video stream of one file frame-accurately: a time far from
// the current position seeks to the key frame before it and decodes
// forward; nearby later times just decode forward. One thread at a time.
class VideoFrameReader {
public:
    VideoFrameReader() = default;
    // Its decoder goes to the shelf, if it was given one.
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // threads: decoder threads, 0 for as many as FFmpeg likes (long runs
    // of frames); single frames do better with few, which buffer less.
    bool open(const std::u16string& path, std::string* error, int threads = 0);
    // Opens for the first picture only, skipping the stream probe where
    // the container's header suffices (a thumbnail costs about half as
    // much). Such a reader knows no times (knowsTimes): every frameAt
    // gives the first picture decoded. Where the probe was needed it is
    // an ordinary reader.
    bool openForFirstPicture(const std::u16string& path, std::string* error, int threads = 0);
    // Opens the file only, with the stream probe of limits, for a describer
    // that reads the streams from format(); attachDecoder then decodes the
    // first picture from the same open (knowsTimes false). False when the
    // file does not open, and then openFailure says why.
    bool openDescribed(const std::u16string& path, const ff::OpenLimits& limits, std::string* error);
    // After openDescribed: the video stream's decoder, every other stream
    // skipped from here on; false when there is no video it can decode.
    bool attachDecoder(int threads = 0);
    // A MediaOpenFailure value for the last open that failed.
    int openFailure() const { return input_.failure(); }
    // The last FFmpeg error of opening the decoder or decoding (0: none).
    int lastDecodeError() const { return lastDecodeError_; }
    // The stream has a decoder here, but it would not open for the stream's
    // coding (a depth or profile it does not implement, as a 16-bit HEVC).
    bool decoderRefused() const { return decoderRefused_; }
    // A flag (outliving the reader) that interrupts reads and decoding;
    // set before open. After an interrupted call the reader's position is
    // unknown: reopen it.
    void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    // Shrinks pictures the cheap way of previews (proxy pictures) rather
    // than the fine way of produced frames.
    void setPreviewScaling(bool preview) { scaler_.setPreview(preview); }
    // Set before open: the decoder comes from the shelf where one for a
    // stream like this one is kept there, and goes back to it when the
    // reader ends (see DecoderShelf).
    void setDecoderShelf(std::shared_ptr<DecoderShelf> shelf) { shelf_ = std::move(shelf); }
    // Decoder threads chosen once the stream is known, before its decoder
    // opens, in place of the count given to open (see decoderBytesOf).
    void setThreadPicker(std::function<int(const AVCodecParameters&)> pick) { pickThreads_ = std::move(pick); }
    // See FrameScaler::setMostThreads.
    void setScalerThreads(int most) { scaler_.setMostThreads(most); }
    // The slice threads of the colour graph an HDR or wide-gamut clip
    // takes (colourGraphThreads), set before its first frame.
    void setColourThreads(int threads) { colourThreads_ = threads; }
    // The size the last frame that needed the colour graph was converted
    // at, before its turn (0 x 0 when none did).
    int colourWidth() const { return colourGraph_ ? colourGraph_->outputWidth() : 0; }
    int colourHeight() const { return colourGraph_ ? colourGraph_->outputHeight() : 0; }
    // Pictures converted from 4:2:0 frames at their own size hold those
    // frames' planes (SourcePlanes), for an encoder that takes them.
    void setKeepSourcePlanes(bool keep) { keepPlanes_ = keep; }
    // With planes kept, the picture's rows are left owed
    // (KerboVEMediaSample::SetRowsOwed) for a consumer that pays them.
    void setOweRows(bool owe) { oweRows_ = owe; }
    bool isOpen() const { return bool(decoder_); }
    // False for a reader opened for its first picture without the probe.
    bool knowsTimes() const { return !firstPictureOnly_; }

    // The frame shown at t seconds from the start of the file (the last
    // frame whose time is <= t; the first frame for earlier times), or
    // null. The file's start is the earliest of its streams', so a picture
    // that starts after the sound keeps its place. Valid until the next call.
    const AVFrame* frameAt(double t);
    const AVFrame* firstFrame() { return frameAt(0.0); }
    // The file times [from, to) at which any reader of the file shows the
    // frame the last frameAt(asked) returned, as far as this reader has
    // seen: false when that is not sure (a frame without a time, times out
    // of order since the last seek, a seek that landed late, one picture).
    bool currentSpan(double asked, double* from, double* to) const;
    // Whether frameAt(t) may go on from the current position rather than
    // seek back, and then how far on (file seconds; 0 for the same frame).
    // It still seeks to a key frame well past the current frame on the way
    // (keyFrameBefore).
    bool decodesForwardTo(double t, double* distance = nullptr) const;
    // Whether a key frame lies before t and so far after the current frame
    // that seeking to it leaves out frames a decode onward would make.
    bool keyFrameBefore(double t) const;
    // The times (counted as frameAt counts) at which the file's key frames
    // show (never earlier; in a stream that reorders its pictures up to a
    // few frames later), in order, as far as its index knows them and at
    // most `most`; empty for a file without an index of them.
    std::vector<double> keyFrameTimes(std::size_t most) const;

    // The frame at t converted into a new sample: format 21 (BGRA) or 72
    // (grey) by the matrix and range the frame states, an HLG frame into SDR
    // BT.709 with its reference white at SDR white, a PQ one tone-mapped,
    // wider primaries brought into BT.709's (ColourGraph); fitted into
    // boxW × boxH (0: full size, never enlarged), turned clockwise by
    // rotation (0/90/180/270) when asked after the fit, memory rows
    // bottom-up when asked.
    // `reuse` (optional) is written into instead of a new sample when
    // nobody else holds it and it has the right size.
    KerboVEMediaSample* sampleAt(double t, int32_t format, int32_t boxW, int32_t boxH, int32_t rotation,
                                 bool bottomUp, KerboVEMediaSample* reuse = nullptr);
    // Converts a decoded frame the same way.
    KerboVEMediaSample* convert(const AVFrame* frame, int32_t format, int32_t boxW, int32_t boxH,
                                int32_t rotation, bool bottomUp, KerboVEMediaSample* reuse = nullptr);

    int width() const;
    int height() const;
    // About what the open decoder holds in frames (decoderBytesOf, with
    // the references an H.264 decoder says its stream keeps, the level's
    // for other codecs; slice threads count as one), and the colour graph
    // of an HDR or wide-gamut clip.
    std::int64_t decoderBytes() const;
    // About what a decoder of the stream holds with `threads` frame
    // threads and `refs` reference pictures (0: as many as a 4K stream's
    // level allows, six): its references, two pictures a thread and two
    // more, each as large as its size and bit depth make it (measured: 4K
    // 8-bit 4:2:0 takes 90 MB with one thread, 250 MB with eight; 4K HEVC
    // 10-bit 230 to 330 MB with two to three).
    static std::int64_t decoderBytesOf(const AVCodecParameters& stream, int threads, int refs = 0);
    // The bytes of one decoded picture of the stream (4:2:0 at 8 bits
    // where its format is not known yet).
    static std::int64_t pictureBytesOf(const AVCodecParameters& stream);
    // The most threads, up to `most`, with which such a decoder holds no
    // more than `bytes`; at least one.
    static int threadsWithin(const AVCodecParameters& stream, int most, std::int64_t bytes);
    int rotation() const;
    double frameRate() const;
    double duration() const;
    // Where the picture ends, counted as frameAt counts: from the file's
    // common start, so a picture that starts late ends late too.
    double end() const;
    const AVStream* stream() const;
    AVFormatContext* format() const { return input_.get(); }
    // Pictures the decoder gave, and packets it was told it may leave
    // undecoded (pictures nothing refers to, before a frame asked for),
    // since the open.
    std::int64_t framesDecoded() const { return framesDecoded_; }
    std::int64_t picturesPassed() const { return picturesPassed_; }
    // The decoder said the data it decoded was damaged (GIF's, which hands
    // back a picture all the same).
    bool damageSeen() const { return complaints_.errors.load() > 0; }

private:
    bool openWith(const std::u16string& path, std::string* error, int threads, bool headerOnly);
    // The decoder of the file's video stream, with every other stream skipped.
    bool openVideoDecoder(std::string* error, int threads);
    void keepPlanesOf(const AVFrame* frame, KerboVEMediaSample& out);
    bool convertThroughScratch(const AVFrame* frame, YuvColour colour, KerboVEMediaSample& out, int w, int h,
                               AVPixelFormat dstFmt, size_t rowBytes, bool flip);
    // A frame the scaler cannot show rightly (HDR, wide primaries) as an
    // SDR BT.709 one at w x h turned by rotation (ColourGraph::map), else
    // the frame.
    const AVFrame* sdrFrame(const AVFrame* frame, int w, int h, int rotation);
    // A 4:2:0 frame scaled to w x h in its own format; a new frame each
    // time, since the planes of the pictures made from it are kept.
    ff::FramePtr scaledPlanes(const AVFrame* frame, int w, int h);
    bool seekTo(double t);
    // Opens the file again at its first packet.
    bool restart();
    // Decodes forward to the last frame at or before t (or the first frame
    // when all are later).
    void decodeUpTo(double t);
    // 1 a frame, 0 end of stream, <0 error.
    int decodeNext(AVFrame* into);
    // Sends the stream's next packet (the end of the stream when there is
    // none): 0, or <0 for an error the decoder cannot go on from.
    int sendNext();
    // Whether the packet's picture is one decodeUpTo passes by: a later
    // packet, read ahead up to kLookahead packets, shows before the target.
    bool passedBy(const AVPacket& packet);
    // The next packet of the stream, read ahead or from the file; null at
    // the end.
    ff::PacketPtr readPacket();
    // The stream's next packet from the file; null at its end (inputRead_).
    ff::PacketPtr readFromFile();
    void dropLookahead();
    double timeOf(const AVFrame* f) const;

    // Packets read ahead at most to learn whether a picture is passed by.
    static constexpr std::size_t kLookahead = 16;

    std::u16string path_;
    const std::atomic<bool>* cancel_ = nullptr;
    ff::InputFile input_;
    ff::CodecPtr decoder_;
    int streamIndex_ = -1;
    int lastDecodeError_ = 0;
    bool decoderRefused_ = false;
    double startTime_ = 0;     // the file's common start, seconds in stream time
    double firstFrameTime_ = 0; // the stream's first frame, from the common start
    bool fromStart_ = false;    // decoding has gone on from the first packet
    int decodedSinceStart_ = 0;
    bool singlePicture_ = false; // the file holds one frame
    bool keepPlanes_ = false;
    bool oweRows_ = false;
    bool firstPictureOnly_ = false;
    ff::FramePtr current_;  // the last frame handed out, or decoded with time <= target
    ff::FramePtr ahead_;    // decoded past the target, kept for the next call
    std::deque<ff::PacketPtr> lookahead_; // read, not yet sent
    bool inputRead_ = false;              // the file has no more packets
    // The target of decodeUpTo in the stream's time base (AV_NOPTS_VALUE
    // outside it).
    std::int64_t passTarget_ = AV_NOPTS_VALUE;
    std::int64_t framesDecoded_ = 0, picturesPassed_ = 0;
    ff::DecoderComplaints complaints_;
    bool haveCurrent_ = false;
    bool haveAhead_ = false;
    bool inputDone_ = false;
    bool decoderDrained_ = false;
    double lastTime_ = 0;
    bool timesInOrder_ = true; // every frame taken since the last seek had a later time
    ff::FrameScaler scaler_;
    ff::FramePtr scratch_; // what swscale writes into, with its own row padding
    KerboVERef<KerboVEMediaSample> unturned_; // a turned clip's picture before its turn
    std::unique_ptr<ColourGraph> colourGraph_; // made for the first frame that needs it
    bool colourGraphFailed_ = false;           // told once
    int colourThreads_ = 0;                    // 0: colourGraphThreads()
    std::function<int(const AVCodecParameters&)> pickThreads_;
    std::shared_ptr<DecoderShelf> shelf_;
    int decoderThreads_ = 0; // asked of the open decoder
};

// Fits w × h into a box with its aspect kept, never enlarging; 0-sized box
// keeps the size.
void fitIntoBox(int srcW, int srcH, int boxW, int boxH, int* outW, int* outH);

} // namespace KerboVE
