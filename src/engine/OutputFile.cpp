/*
 * Writes one movie, GIF or sound file through FFmpeg. open() picks the container from the target's
 * extension, opens the encoders, adds their streams and writes the header. writeVideo() then
 * brings each picture into the encoder's format, writeAudio() queues samples and cuts them into
 * encoder frames, and both end in encode(), which moves packets into the file. finish() drains the
 * encoders, writes the trailer and lets TemporaryOutput put the file under its target name;
 * without it, abandon() cleans up. The picture routes share vframe_ and convertedStamp_, so a
 * picture that has not changed is encoded again without a new conversion.
 */
#include "engine/OutputFile.h"

#include "engine/HardwareEncoders.h"
#include "engine/PictureToYuv.h"
#include "engine/ThreadCounts.h"
#include "platform/Trace.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace KerboVE {

namespace {

std::string upper(std::string s)
{
    // The step through unsigned char is needed because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The extension is matched in lower case, and the muxer is FFmpeg's own short name, which can
// differ from it: m4a files come from the "ipod" muxer and wma files from "asf".
struct SoundFile {
    const char* extension;
    const char* muxer;
    const char* encoder;
};
// Sound-only outputs: the extension fixes the codec.
const SoundFile kSoundFiles[] = {
    {"mp3", "mp3", "libmp3lame"}, {"wav", "wav", "pcm_s16le"}, {"aac", "adts", "aac"},
    {"ac3", "ac3", "ac3"},        {"ogg", "ogg", "libvorbis"}, {"m4a", "ipod", "aac"},
    {"wma", "asf", "wmav2"},
};

// An id of 0 leaves the choice to the container: libvpx for webm, libx264 for the rest. An id not
// listed gives null, which encoderFitting() turns into the error text.
const char* videoEncoderFor(int32_t id, const ContainerChoice& c)
{
    switch (id) {
    case codecs::H264: return "libx264";
    case codecs::H265: return "libx265";
    case codecs::MPEG4: return "mpeg4";
    case codecs::VP8: return "libvpx";
    case 0: return c.extension == "webm" ? "libvpx" : "libx264";
    default: return nullptr;
    }
}

// Asked when the extension is not one of kSoundFiles, whose entries fix the encoder themselves. As
// with pictures, 0 lets the container choose and an unlisted id gives null.
const char* audioEncoderFor(int32_t id, const ContainerChoice& c)
{
    switch (id) {
    case codecs::AAC: return "aac";
    case codecs::AC3: return "ac3";
    case codecs::Vorbis: return "libvorbis";
    case codecs::MP3: return "libmp3lame";
    case 0: return c.extension == "webm" ? "libvorbis" : "aac";
    default: return nullptr;
    }
}

// Turns a decimal rate into an exact fraction, so that frame times do not drift over a long file.
// 29.97 lies within 0.005 of 30000/1001 (29.97003) and becomes that fraction, while a true 30 is
// 0.03 away and stays 30/1. A rate that is zero, negative or not finite becomes 30.
AVRational rateOf(double fps)
{
    if (!std::isfinite(fps) || fps <= 0)
        fps = 30;
    for (int base : {24, 30, 60}) // the NTSC rates
        if (std::fabs(fps - base * 1000.0 / 1001.0) < 0.005)
            return AVRational{base * 1000, 1001};
    return av_d2q(fps, 100000);
}

// Together with the process id this keeps temporary names apart: the id separates processes, the
// counter separates outputs within one. It is atomic so that outputs begun on different threads
// still draw different numbers.
std::atomic<unsigned> g_tempCounter{0};

// The encoder of a name that the container can hold, or null with why.
const AVCodec* encoderFitting(const ContainerChoice& c, const char* name, const char* kind, int32_t id,
                              std::string* error)
{
    if (!name) {
        *error = std::string("unknown ") + kind + " codec id " + std::to_string(id);
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = std::string("the ") + name + " encoder is not available";
        return nullptr;
    }
    // On a mismatch checkCodecFits() has already written the reason, so null is returned without
    // touching the text again.
    return checkCodecFits(c, codec->id, error) ? codec : nullptr;
}

// The colour decoders will read a codec's samples in. VP8's own frame
// header says BT.601 and its decoders keep to it whatever the container
// states; a codec whose stream states no colour, in a container that keeps
// none, is read as the field reads an untagged picture (BT.601 below 720
// lines). Everything else reads the tags the encoder is given, and takes
// the engine's own colour.
YuvColour planeColourFor(const AVOutputFormat* format, AVCodecID codec, int height)
{
    const YuvColour bt601{YuvMatrix::Bt601, false};
    if (codec == AV_CODEC_ID_VP8)
        return bt601;
    // These two carry their colour in the stream itself, so the container does not matter. For the
    // others it does: MPEG-4 video at 480 lines takes the engine's colour in an mp4 file, but
    // BT.601 in an avi file.
    if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC)
        return kPlaneColour;
    for (const char* tagged : {"mp4", "mov", "matroska", "webm"})
        if (std::strcmp(format->name, tagged) == 0)
            return kPlaneColour;
    return height >= 720 ? kPlaneColour : bt601;
}

// A luma-and-chroma encoder says what its samples are (BT.709 or BT.601
// in limited range), which players would otherwise guess from the size.
// The pictures' primaries and transfer are BT.709's either way.
void tagPlaneColour(AVCodecContext* enc, YuvColour colour)
{
    // Palette and RGB formats have no luma and chroma to describe, so a GIF encoder, which takes
    // PAL8, leaves here untagged, as does a grey format with fewer than three components.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(enc->pix_fmt);
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) || d->nb_components < 3)
        return;
    enc->color_range = AVCOL_RANGE_MPEG;
    // BT470BG is FFmpeg's name for the 625-line form of BT.601, whose matrix is the same as the
    // 525-line one.
    enc->colorspace = colour.matrix == YuvMatrix::Bt601 ? AVCOL_SPC_BT470BG : AVCOL_SPC_BT709;
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
}

} // namespace

// Names a hidden file beside the target: "/a/film.mp4" gives something like
// "/a/.film.mp4.1234-1.part". Being in the same folder keeps it on the same file system, which
// rename() needs to replace the target in one step. Nothing is created here; the caller opens
// path() itself.
void TemporaryOutput::begin(const std::u16string& target)
{
    // A file left from an earlier begin() that was not committed is removed before its name is
    // forgotten.
    discard();
    target_ = ff::toUtf8(target);
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temp_ = dir + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(++g_tempCounter) + ".part";
    committed_ = false;
    inPlace_ = false;
}

// The working name is the target itself, so the file is visible under its final name while it
// grows. inPlace_ then makes commit() skip the rename and keeps discard() from deleting the file.
void TemporaryOutput::beginInPlace(const std::u16string& target)
{
    discard();
    target_ = ff::toUtf8(target);
    temp_ = target_;
    committed_ = false;
    inPlace_ = true;
}

// Call it after the writer has closed the file, since bytes still in the writer's buffer would not
// be covered by the sync. The error pointer may be null here.
bool TemporaryOutput::commit(std::string* error)
{
    // The finished bytes reach the disk before the name moves over the old
    // file, so a crash or a full disk never leaves a truncated file there.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    // fsync works on the file, not on one descriptor's writes, so a new read-only descriptor is
    // enough to push out what the muxer wrote through its own.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Saved before close(), which may change errno.
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        if (error)
            *error = "cannot write the finished file " + temp_ + ": " + std::strerror(code);
        return false;
    }
    if (inPlace_) {
        committed_ = true;
        return true;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        if (error)
            *error = "cannot move the finished file to " + target_ + ": " + std::strerror(errno);
        return false;
    }
    // From here the target holds the new file and the temporary name is gone. The flag is set
    // before the folder is synced, so discard() removes nothing even if that last step fails and
    // commit() returns false.
    committed_ = true;
    // The rename itself is kept only with its folder.
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Some file systems cannot sync a folder and answer EINVAL; that counts as success, and so
        // does a folder that cannot be opened for reading. Other errors are reported, although the
        // rename has already happened.
        const bool kept = ::fsync(folder) == 0 || errno == EINVAL;
        const int folderCode = errno;
        ::close(folder);
        if (!kept) {
            if (error)
                *error = "cannot write the folder of " + target_ + ": " + std::strerror(folderCode);
            return false;
        }
    }
    return true;
}

// Deletes the working file only if it is a separate one that was not committed. Clearing the name
// makes a second call do nothing, so it can be called from begin(), from abandon() and again
// later.
void TemporaryOutput::discard()
{
    if (!temp_.empty() && !committed_ && !inPlace_)
        std::remove(temp_.c_str());
    temp_.clear();
}

// Fills in the choice from the target's last extension, in lower case, so "Film.MP4" is treated as
// mp4. When it returns false the reason is in *error and the choice may be partly filled.
bool chooseContainer(const std::u16string& target, ContainerChoice* c, std::string* error)
{
    const std::string path = ff::toUtf8(target);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Three names have no usable extension: one without a dot, one whose last dot belongs to a
    // folder ("/a.b/film"), and one that ends in its dot ("film.").
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) {
        *error = "the output file " + path + " has no extension to choose its format by";
        return false;
    }
    c->extension = path.substr(dot + 1);
    for (char& ch : c->extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c->soundOnly = false;
    c->gif = c->extension == "gif";
    c->format = nullptr;
    for (const SoundFile& s : kSoundFiles)
        if (c->extension == s.extension) {
            c->soundOnly = true;
            // Sound files ask for the muxer by name, so the table decides and not FFmpeg's guess
            // from the extension.
            c->format = av_guess_format(s.muxer, nullptr, nullptr);
        }
    if (!c->format)
        c->format = av_guess_format(nullptr, ("x." + c->extension).c_str(), nullptr);
    // A muxer with AVFMT_NOFILE does its own output and has no use for the file that open() opens,
    // so it is refused like an unknown extension.
    if (!c->format || (c->format->flags & AVFMT_NOFILE)) {
        *error = "no file format is known for ." + c->extension + " files";
        return false;
    }
    return true;
}

// The query answers 1 for yes, 0 for no and a negative code when the muxer cannot tell. Anything
// but 1 is taken as no, unless the codec is one of the muxer's defaults.
bool checkCodecFits(const ContainerChoice& c, AVCodecID codec, std::string* error)
{
    // A muxer's own default codec always fits (the MP3 muxer's query
    // answers no even for MP3).
    if (avformat_query_codec(c.format, codec, FF_COMPLIANCE_NORMAL) == 1 || codec == c.format->audio_codec ||
        codec == c.format->video_codec)
        return true;
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec);
    *error = upper(d ? d->name : "this codec") + " cannot be stored in a " + upper(c.extension) + " file";
    return false;
}

OutputFile::~OutputFile()
{
    // After a successful finish() this finds no context and leaves the finished file alone; in
    // other cases it clears up what open() began.
    abandon();
}

// Checks the codec and the size, then tries the hardware encoder, if one was found, before the
// software one and keeps the first that opens. A failed hardware attempt leaves its message in
// *error even when the software encoder then succeeds, so go by the return value and not by the
// text.
bool OutputFile::openVideo(const ContainerChoice& c, const VideoOutputSettings& v, std::string* error)
{
    if (c.soundOnly) {
        *error = "a ." + c.extension + " file cannot hold a picture";
        return false;
    }
    const char* name = nullptr;
    if (c.gif) {
        name = "gif";
    } else if (v.codecId == codecs::GIFV) {
        *error = "animated GIF pictures can only be written to .gif files";
        return false;
    } else {
        name = videoEncoderFor(v.codecId, c);
    }
    const AVCodec* codec = encoderFitting(c, name, "video", v.codecId, error);
    if (!codec)
        return false;
    if (v.width <= 0 || v.height <= 0 || v.width > 16384 || v.height > 16384) {
        *error = "the picture size " + std::to_string(v.width) + "x" + std::to_string(v.height) + " is not valid";
        return false;
    }
    frameRate_ = rateOf(v.frameRate);
    // Hardware encoders take system-memory frames; when one will not open,
    // the software encoder does the work.
    const AVCodec* hw = nullptr;
    if (v.useGpu && !c.gif && v.gpuType != 3)
        for (const HardwareDeviceInfo& d : hardwareEncoders())
            if (d.kind == v.gpuType)
                if (const char* hwName = hardwareEncoderName(d.kind, v.codecId ? v.codecId : codecs::H264))
                    hw = avcodec_find_encoder_by_name(hwName);
    // The order is the preference. hw is null when no hardware was asked for or found, and the
    // loop passes over it.
    for (const AVCodec* candidate : {hw, codec}) {
        if (!candidate)
            continue;
        ff::CodecPtr enc(avcodec_alloc_context3(candidate));
        if (!enc)
            continue;
        const bool evenOnly = !c.gif;
        // 4:2:0 chroma covers two by two pixels, so odd sizes are rounded up: 1279 becomes 1280,
        // and 1280 stays. The picture then no longer has the size of vframe_ and writeVideo()
        // scales it. GIF has no chroma planes and keeps its exact size.
        enc->width = evenOnly ? (v.width + 1) & ~1 : v.width;
        enc->height = evenOnly ? (v.height + 1) & ~1 : v.height;
        // One tick is one frame, which is why a frame's index can be used directly as its pts.
        enc->time_base = av_inv_q(frameRate_);
        enc->framerate = frameRate_;
        enc->sample_aspect_ratio = AVRational{1, 1};
        // H.264 and H.265 are held to 8-bit 4:2:0 whatever the encoder lists first. The direct
        // routes in writeVideo() and writePlanes() need YUV420P; with NV12, pictures go through
        // scaler_ instead.
        if (c.gif)
            enc->pix_fmt = AV_PIX_FMT_PAL8;
        else if (candidate->pix_fmts && candidate->id != AV_CODEC_ID_H264 && candidate->id != AV_CODEC_ID_HEVC)
            enc->pix_fmt = candidate->pix_fmts[0];
        else
            enc->pix_fmt = (std::strstr(candidate->name, "qsv") ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P);
        const YuvColour colour = c.gif ? kPlaneColour : planeColourFor(c.format, candidate->id, enc->height);
        tagPlaneColour(enc.get(), colour);
        AVDictionary* opts = nullptr;
        const std::string cn = candidate->name;
        enc->thread_count = encoderThreadCount(cn, v.live, av_q2d(frameRate_), enc->width, enc->height);
        // A bit rate from the settings comes first. Without one, x264 and x265 take a constant
        // quality, where a parameter from 1 to 51 is used as it is and anything else, 0 included,
        // becomes 23.
        if (v.bitRate > 0) {
            enc->bit_rate = v.bitRate;
        } else if (cn == "libx264" || cn == "libx265") {
            av_dict_set_int(&opts, "crf", v.parameter > 0 && v.parameter <= 51 ? v.parameter : 23, 0);
        } else if (cn == "mpeg4") {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            // FFmpeg states quality in lambda units, so this asks for a fixed quantiser of 3.
            enc->global_quality = FF_QP2LAMBDA * 3;
        } else if (cn == "libvpx") {
            av_dict_set_int(&opts, "crf", 10, 0);
            // With crf set, libvpx treats the bit rate as a ceiling, so it has to grow with the
            // picture: 1280x720 at 30 frames a second gives 1280 * 720 * 30 / 5, about 5.5 million
            // bits a second. Tiny pictures get at least 500000.
            enc->bit_rate = std::max<int64_t>(500000, int64_t(enc->width) * enc->height * av_q2d(frameRate_) / 5);
        } else if (!c.gif) {
            // The remaining encoders, hardware ones among them, get a rate by size: 1920x1080 at
            // 30 frames a second gives 7776000 bits a second.
            enc->bit_rate = std::max<int64_t>(1000000, int64_t(enc->width) * enc->height * av_q2d(frameRate_) / 8);
        }
        // The recorder's encoder must keep up with 1080p at 60 frames a
        // second; produced files can take their time.
        if (cn == "libx264" || cn == "libx265")
            av_dict_set(&opts, "preset", v.live ? "superfast" : "medium", 0);
        // A recording's frames still inside the encoder are lost if the
        // process dies. A live x264 encode reorders nothing and looks
        // nothing ahead, and each of its frame threads holds one frame: as
        // many threads as make a fifteenth of a second (at most eight). Slices
        // in place of frame threads would hold none, but keep up with
        // 1080p at 60 frames a second only on an idle machine.
        if (v.live && cn == "libx264") {
            enc->max_b_frames = 0;
            av_dict_set(&opts, "rc-lookahead", "0", 0);
            // A search to half pixels keeps three interpolated copies of
            // every reference picture, 27 MB each at 4K. A large screen's
            // recording searches whole pixels, as a scrolled page or a
            // dragged window moves, and encodes faster for it.
            const bool wholePixels = int64_t(enc->width) * enc->height > kLiveLargeFramePixels;
            av_dict_set(&opts, "x264-params", wholePixels ? "sync-lookahead=0:subme=0" : "sync-lookahead=0", 0);
            // With 4 threads, 3 earlier frames can still be inside the encoder when a new one goes
            // in. open() shortens the live fragments by this number of frames.
            liveHeldFrames_ = enc->thread_count - 1;
        } else if (cn == "libx264") {
            av_dict_set(&opts, "x264-params",
                        ("lookahead-threads=" + std::to_string(x264LookaheadThreads(enc->height))).c_str(), 0);
        } else if (v.live && cn == "libx265") {
            av_dict_set(&opts, "tune", "zerolatency", 0);
        }
        if (cn == "libx265")
            av_dict_set(&opts, "x265-params", ("log-level=error:pools=" + std::to_string(x265PoolThreads())).c_str(), 0);
        if (cn == "libvpx") {
            av_dict_set(&opts, "deadline", "good", 0);
            av_dict_set(&opts, "cpu-used", "4", 0);
        }
        if (cn == "mpeg4")
            enc->gop_size = 12;
        // Containers such as MP4 keep the codec's parameter sets in their header and not in front
        // of key frames. The encoder must know this before it is opened, because it then puts them
        // in extradata, which open() copies into the stream.
        if (c.format->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int rc = avcodec_open2(enc.get(), candidate, &opts);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed after
        // success and failure alike.
        av_dict_free(&opts);
        if (rc >= 0) {
            venc_ = std::move(enc);
            planeColour_ = colour;
            break;
        }
        *error = std::string("cannot open the ") + candidate->name + " encoder: " + ff::errorText(rc);
    }
    if (!venc_)
        return false;
    gif_ = c.gif;
    // Plays L times: the muxer counts repeats (0 forever, -1 once).
    gifLoop_ = v.parameter <= 0 ? 0 : v.parameter == 1 ? -1 : v.parameter - 1;
    vframe_ = ff::makeFrame();
    // The one frame that pictures are converted into. For GIF it is BGRA and not the encoder's
    // PAL8, because the filter graph makes the palette from full colours afterwards.
    vframe_->format = gif_ ? AV_PIX_FMT_BGRA : venc_->pix_fmt;
    vframe_->width = venc_->width;
    vframe_->height = venc_->height;
    // The frame states the same colour as the encoder. encodePlanesInPlace() copies these
    // properties from here, so they have to be set even if no picture is ever converted into this
    // frame.
    vframe_->color_range = venc_->color_range;
    vframe_->colorspace = venc_->colorspace;
    vframe_->color_primaries = venc_->color_primaries;
    vframe_->color_trc = venc_->color_trc;
    if (av_frame_get_buffer(vframe_.get(), 0) < 0) {
        *error = "out of memory";
        return false;
    }
    return !gif_ || setUpGifGraph(error);
}

// Builds the chain that BGRA frames pass through on their way to the GIF encoder: one copy of a
// frame yields a palette, the other is drawn with it. Needs venc_ open, as size and time base come
// from it.
bool OutputFile::setUpGifGraph(std::string* error)
{
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) {
        *error = "out of memory";
        return false;
    }
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", venc_->width,
                  venc_->height, int(AV_PIX_FMT_BGRA), venc_->time_base.num, venc_->time_base.den);
    int rc = avfilter_graph_create_filter(&graphIn_, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                          graph_.get());
    if (rc >= 0)
        rc = avfilter_graph_create_filter(&graphOut_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                          graph_.get());
    if (rc >= 0) {
        // The sink accepts nothing but PAL8, the one format the GIF encoder was opened with.
        const enum AVPixelFormat fmts[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        rc = av_opt_set_int_list(graphOut_, "pix_fmts", fmts, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (rc >= 0 && outputs && inputs) {
        // The names are seen from the graph around the parsed text: "in" is an open output, the
        // source's, which feeds the text's free input, and "out" is the sink's open input, which
        // takes the text's result.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = graphIn_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = graphOut_;
        // A palette of its own for every frame keeps colours right when
        // scenes change.
        rc = avfilter_graph_parse_ptr(graph_.get(),
                                      "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1",
                                      &inputs, &outputs, nullptr);
        if (rc >= 0)
            rc = avfilter_graph_config(graph_.get(), nullptr);
    } else if (rc >= 0) {
        // Reached when the filters were made but one of the two lists could not be allocated.
        rc = AVERROR(ENOMEM);
    }
    // The parser replaces both pointers with whatever stayed unlinked, so they are freed on each
    // path; freeing a null list does nothing.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0) {
        *error = "cannot set up the GIF palette: " + ff::errorText(rc);
        return false;
    }
    gifFrame_ = ff::makeFrame();
    return true;
}

// Picks the encoder, then bends rate and channel layout to what it supports. For a sound-only
// extension the table's encoder wins over the codec id in the settings: a .mp3 file is written by
// libmp3lame whichever id was given.
bool OutputFile::openAudio(const ContainerChoice& c, const AudioOutputSettings& a, std::string* error)
{
    const char* name = nullptr;
    for (const SoundFile& s : kSoundFiles)
        if (c.extension == s.extension)
            name = s.encoder;
    if (!name)
        name = audioEncoderFor(a.codecId, c);
    const AVCodec* codec = encoderFitting(c, name, "audio", a.codecId, error);
    if (!codec)
        return false;
    ff::CodecPtr enc(avcodec_alloc_context3(codec));
    if (!enc) {
        *error = "out of memory";
        return false;
    }
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    int rate = a.sampleRate > 0 && a.sampleRate <= 192000 ? a.sampleRate : 48000;
    if (codec->supported_samplerates) {
        // Takes the supported rate nearest to the wanted one; the list ends with a 0. A wish for
        // 96000 with 48000 as the highest entry gives 48000. On a tie the earlier entry stays.
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate))
                best = *r;
        rate = best;
    }
    enc->sample_rate = rate;
    int channels = a.channels > 0 && a.channels <= 8 ? a.channels : 2;
    AVChannelLayout layout = ff::defaultLayout(channels);
    if (codec->ch_layouts) {
        bool supported = false;
        // The list ends with a layout of no channels. If the wanted layout is not in it, stereo is
        // used in its place.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
            if (av_channel_layout_compare(l, &layout) == 0)
                supported = true;
        if (!supported) {
            av_channel_layout_uninit(&layout);
            layout = ff::defaultLayout(2);
        }
    }
    av_channel_layout_copy(&enc->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    // PCM's bit rate follows from its rate and channels, so none is set.
    if (codec->id != AV_CODEC_ID_PCM_S16LE)
        enc->bit_rate = a.bitRate > 0 ? a.bitRate : 128000;
    enc->time_base = AVRational{1, rate};
    if (c.format->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(enc.get(), codec, nullptr);
    if (rc < 0) {
        *error = std::string("cannot open the ") + name + " encoder: " + ff::errorText(rc);
        return false;
    }
    // Encoders without a fixed frame size, PCM among them, report 0; their sound is then cut into
    // blocks of 1024.
    audioFrameSize_ = enc->frame_size > 0 ? enc->frame_size : 1024;
    // Both sides have the same rate and layout, so only the sample format changes, from
    // interleaved float to what the encoder takes. Samples given to writeAudio() must therefore
    // already have the encoder's rate and channel count, which can differ from those in the
    // settings.
    SwrContext* s = nullptr;
    if (swr_alloc_set_opts2(&s, &enc->ch_layout, enc->sample_fmt, rate, &enc->ch_layout, AV_SAMPLE_FMT_FLT, rate,
                            0, nullptr) < 0 ||
        swr_init(s) < 0) {
        swr_free(&s);
        *error = "cannot set up the sound conversion";
        return false;
    }
    swr_.reset(s);
    aenc_ = std::move(enc);
    return true;
}

// Encoders are opened first, because the streams copy their parameters, and the file itself is
// opened after that, so settings that no encoder accepts leave an existing target untouched. After
// a failure the object holds a partly built output, which abandon() or the destructor clears away.
bool OutputFile::open(const std::u16string& target, const VideoOutputSettings* video,
                      const AudioOutputSettings* audio, std::string* error)
{
    ff::startFfmpeg();
    ContainerChoice c;
    if (!chooseContainer(target, &c, error))
        return false;
    // A job for a .gif file with sound alone then fails in the next check.
    if (c.gif)
        audio = nullptr; // GIF pictures have no sound
    if (!video && !audio) {
        *error = "the job has neither a picture nor sound to write";
        return false;
    }
    if (video && !openVideo(c, *video, error))
        return false;
    if (audio && !openAudio(c, *audio, error))
        return false;
    // A live recording grows under its final name, so what was recorded is there even if the
    // process dies. A live GIF still goes through a temporary file.
    live_ = video && video->live && !c.gif;
    if (live_)
        temp_.beginInPlace(target);
    else
        temp_.begin(target);
    // The format is passed in, as a temporary name ends in .part and says nothing to FFmpeg.
    int rc = avformat_alloc_output_context2(&out_, c.format, nullptr, temp_.path().c_str());
    if (rc < 0 || !out_) {
        *error = "cannot set up the output file: " + ff::errorText(rc);
        return false;
    }
    if (venc_) {
        vst_ = avformat_new_stream(out_, nullptr);
        if (!vst_ || avcodec_parameters_from_context(vst_->codecpar, venc_.get()) < 0) {
            *error = "cannot add the video stream";
            return false;
        }
        // A wish only: writing the header may settle on another time base, so encode() rescales
        // each packet to the one the stream really has.
        vst_->time_base = venc_->time_base;
        vst_->avg_frame_rate = frameRate_;
    }
    if (aenc_) {
        ast_ = avformat_new_stream(out_, nullptr);
        if (!ast_ || avcodec_parameters_from_context(ast_->codecpar, aenc_.get()) < 0) {
            *error = "cannot add the audio stream";
            return false;
        }
        ast_->time_base = aenc_->time_base;
    }
    rc = avio_open(&out_->pb, temp_.path().c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *error = "cannot write " + temp_.path() + ": " + ff::errorText(rc);
        return false;
    }
    AVDictionary* opts = nullptr;
    if (gif_)
        av_dict_set_int(&opts, "loop", gifLoop_, 0);
    const bool isoFile = c.extension == "mp4" || c.extension == "m4a" || c.extension == "mov";
    if (live_) {
        // Each fragment goes to the disk as it is cut, not when the write
        // buffer fills: a still screen makes little data.
        out_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        out_->flush_packets = 1;
    }
    if (isoFile && live_) {
        // Each fragment carries its own index: a file cut off anywhere
        // plays up to its last whole fragment. The header waits for the
        // first fragment, so its edit list takes the encoder's reordering
        // delay and the first picture is at 0.
        //
        // A fragment is cut when the frame after it comes (which gives its
        // last frame its length, gaps included). The recorder hands each
        // frame over once its slot is over, and the encoder holds a few: a
        // fragment that much short of the quarter second, with a frame's
        // margin for the encoding, keeps what a killed recorder loses
        // within the quarter second (at 15 frames a second and more).
        const double frame = vst_ && frameRate_.num > 0 ? 1e6 / av_q2d(frameRate_) : 0;
        // With 60 frames a second and 3 held frames, a fragment is 250000 - 6 * 16667, about
        // 150000 microseconds. At 10 frames a second with none held, three frames already exceed
        // the quarter second, and the negative result is raised to 1 below.
        const int64_t length = int64_t(double(kLiveFragmentMicroseconds) - (3 + liveHeldFrames_) * frame);
        av_dict_set(&opts, "movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set_int(&opts, "frag_duration", std::max<int64_t>(length, 1), 0);
        liveFragments_ = true;
    } else if (isoFile) {
        // Moves the index to the front once the file is complete, so a player can start before it
        // has read all of it.
        av_dict_set(&opts, "movflags", "+faststart", 0);
    }
    rc = avformat_write_header(out_, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        *error = "cannot start the output file: " + ff::errorText(rc);
        return false;
    }
    // writeVideo(), writeAudio() and finish() refuse to run until this is set.
    headerWritten_ = true;
    // The starting point for traceLivePicture(), so the bytes of the header are not taken for a
    // picture.
    bytesOnDisk_ = avio_tell(out_->pb);
    packet_ = ff::makePacket();
    return bool(packet_);
}

// Hands over one frame and writes each packet the encoder is ready to give, which may be none or
// several. A null frame tells the encoder that no more will come and drains what it still holds.
bool OutputFile::encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, std::string* error)
{
    int rc = avcodec_send_frame(enc, frame);
    // AVERROR_EOF means the encoder was already told to end; that is no failure, and the loop
    // below finds nothing left.
    if (rc < 0 && rc != AVERROR_EOF) {
        *error = "encoding failed: " + ff::errorText(rc);
        return false;
    }
    for (;;) {
        rc = avcodec_receive_packet(enc, packet_.get());
        // EAGAIN means the encoder wants another frame first, EOF that it is fully drained. Either
        // way this call's work is done.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            *error = "encoding failed: " + ff::errorText(rc);
            return false;
        }
        // The encoder counts in its own ticks: with 30 frames a second, frame 2 becomes 1024 in a
        // stream time base of 1/15360.
        av_packet_rescale_ts(packet_.get(), enc->time_base, st->time_base);
        packet_->stream_index = st->index;
        // Kept now, because the write takes over the packet's data and leaves the packet blank.
        const int64_t dts = packet_->dts;
        rc = av_interleaved_write_frame(out_, packet_.get());
        if (rc < 0) {
            *error = "cannot write the output file: " + ff::errorText(rc);
            // FFmpeg returns system errors as small negative numbers and its own as large ones, so
            // a full disk arrives as -ENOSPC and is stored as ENOSPC. roomForMore() then refuses
            // further live pictures with that reason.
            if (rc > -4096 && rc != AVERROR(EAGAIN) && rc != AVERROR(EINVAL))
                writeError_ = AVUNERROR(rc);
            return false;
        }
        if (liveFragments_ && st == vst_)
            traceLivePicture(dts);
    }
}

void OutputFile::traceLivePicture(int64_t dts)
{
    if (dts == AV_NOPTS_VALUE)
        return;
    // Times are logged from the first packet on, so they start at 0 even when the first dts does
    // not.
    if (firstLiveDts_ == AV_NOPTS_VALUE)
        firstLiveDts_ = dts;
    // The muxer keeps a fragment's packets to itself and writes the whole
    // fragment, flushed at once, inside the write of the packet after it:
    // the file grows only then, and holds the picture up to this packet.
    const int64_t size = out_->pb ? avio_tell(out_->pb) : 0;
    if (size <= bytesOnDisk_)
        return;
    bytesOnDisk_ = size;
    platform::trace(QStringLiteral("engine encoder: the picture is on the disk up to %1 s")
                        .arg(QString::number(ff::toSeconds(dts - firstLiveDts_, vst_->time_base), 'f', 3)));
}

// For GIF, frames take a detour through the palette graph before they reach encode(). A null frame
// ends the graph first and the encoder after it, so pictures still in the graph are not lost.
bool OutputFile::encodeVideo(AVFrame* frame, std::string* error)
{
    if (!gif_)
        return encode(venc_.get(), vst_, frame, error);
    // KEEP_REF leaves the caller's frame intact. Without it the graph would take over the
    // reference and empty vframe_, which later calls encode again for an unchanged picture.
    int rc = av_buffersrc_add_frame_flags(graphIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc < 0) {
        *error = "GIF palette failed: " + ff::errorText(rc);
        return false;
    }
    for (;;) {
        rc = av_buffersink_get_frame(graphOut_, gifFrame_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            *error = "GIF palette failed: " + ff::errorText(rc);
            return false;
        }
        const bool ok = encode(venc_.get(), vst_, gifFrame_.get(), error);
        av_frame_unref(gifFrame_.get());
        if (!ok)
            return false;
    }
    return frame ? true : encode(venc_.get(), vst_, nullptr, error);
}

// Stops a live recording while there is still room for finish() to write the encoders' last
// packets and the trailer. A reason once found stays in writeError_, so later calls fail at once.
bool OutputFile::roomForMore(std::string* error)
{
    if (writeError_ != 0) {
        *error = std::string("the file takes no more: ") + std::strerror(writeError_);
        return false;
    }
    // A check a quarter of a second or so: far less than the headroom is
    // written in between.
    if (framesSinceRoomCheck_++ % 8 != 0)
        return true;
    const int64_t written = out_ && out_->pb ? avio_tell(out_->pb) : 0;
    rlimit limit{};
    // Writing past this limit would also raise SIGXFSZ, which by default ends the process, so the
    // recording stops ahead of it.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        written + kLiveHeadroomBytes > int64_t(limit.rlim_cur))
        writeError_ = EFBIG;
    struct statvfs disk {};
    // f_bavail counts the blocks open to ordinary users, which can be fewer than all free ones, in
    // units of f_frsize.
    if (writeError_ == 0 && ::statvfs(temp_.path().c_str(), &disk) == 0 &&
        int64_t(disk.f_bavail) * int64_t(disk.f_frsize) < kLiveHeadroomBytes)
        writeError_ = ENOSPC;
    if (writeError_ == 0)
        return true;
    *error = "cannot write the output file: " + std::string(std::strerror(writeError_));
    return false;
}

// Takes the cheapest route that gives the right picture: decoded planes alone, the last conversion
// again, untouched planes lent to the encoder, or a full conversion. The index is the frame's time
// in frames, so it has to rise from call to call. Some refusals, such as a call before open() has
// succeeded, return false without a text.
bool OutputFile::writeVideo(const KerboVEMediaSample& picture, int64_t index, std::string* error)
{
    if (!venc_ || !headerWritten_)
        return false;
    if (live_ && !roomForMore(error))
        return false;
    const std::shared_ptr<const SourcePlanes>& planes = picture.GetSourcePlanes();
    // A buffer shorter than width * 4 * height cannot hold the 32-bit picture, so the planes are
    // the picture. At 1920x1080 that bound is 8294400 bytes.
    if (planes && picture.GetKind() == SampleKind::Video && planes->width == picture.GetWidth() &&
        planes->height == picture.GetHeight() && picture.GetWidth() > 0 && picture.GetHeight() > 0 &&
        picture.GetLength() < int64_t(picture.GetWidth()) * 4 * picture.GetHeight())
        return writePlanes(picture, planes, index, error);
    if (picture.GetKind() != SampleKind::Video || picture.GetBitsPerPixel() != 32 || picture.GetWidth() <= 0 ||
        picture.GetHeight() <= 0 || picture.GetStride() < picture.GetWidth() * 4 ||
        picture.GetCapacity() < int64_t(picture.GetStride()) * picture.GetHeight()) {
        *error = "a frame handed in is not a 32-bit picture";
        return false;
    }
    // Equal stamps mean that vframe_ already holds this content, as on a still screen. A stamp of
    // 0 never matches, so such pictures are converted anew each time.
    const uint64_t stamp = picture.GetContentStamp();
    if (stamp != 0 && stamp == convertedStamp_)
        return encodeConverted(index, error);
    const AVPixelFormat dst = AVPixelFormat(vframe_->format);
    if (planes && planesInPlace(*planes) && picture.GetWidth() == vframe_->width
        && picture.GetHeight() == vframe_->height) {
        int first = 0, count = 0;
        picture.GetChangedRows(&first, &count);
        // Nothing drawn: the picture is its planes, rows owed or not.
        if (count <= 0) {
            convertedStamp_ = 0;
            return encodePlanesInPlace(planes, index, error);
        }
    }
    // Cleared before vframe_ is overwritten, so a conversion that fails halfway cannot later pass
    // for a finished one.
    convertedStamp_ = 0;
    // The encoder may still hold references to the buffers of the last frame. This gives vframe_
    // buffers of its own in that case; writing into shared ones would alter pictures not yet
    // encoded.
    if (av_frame_make_writable(vframe_.get()) < 0) {
        *error = "out of memory";
        return false;
    }
    const uint8_t* src[4] = {picture.GetBuffer(), nullptr, nullptr, nullptr};
    int srcStride[4] = {picture.GetStride(), 0, 0, 0};
    // Starting at the row stored last and stepping back with a negative stride turns the picture
    // upright without a copy.
    if (picture.IsBottomUp()) {
        src[0] = picture.Row(picture.GetHeight() - 1);
        srcStride[0] = -picture.GetStride();
    }
    // The usual intake, at the frame's own size, is converted here: the
    // general scaler took as long as composing the frame.
    if (dst == AV_PIX_FMT_YUV420P && picture.GetWidth() == vframe_->width && picture.GetHeight() == vframe_->height) {
        const std::shared_ptr<const SourcePlanes>& planes = picture.GetSourcePlanes();
        if (planes && planes->width == vframe_->width && planes->height == vframe_->height) {
            int first = 0, count = 0;
            picture.GetChangedRows(&first, &count);
            // Rows are compared in pairs, as chroma is shared; no other
            // row is read, so those still owed stay unconverted.
            const int pairsFrom = first - first % 2;
            // Widens the changed rows to whole pairs. Rows 5 to 8 (first 5, count 4) start at 4,
            // and the count becomes 4 + 1 + 1 = 6, so rows 4 to 9 are paid.
            picture.PayRows(pairsFrom, count + first % 2 + (first + count) % 2);
            convertBgraToYuv420Keeping(src[0], srcStride[0], vframe_->width, vframe_->height, planes->data,
                                       planes->stride, vframe_->data, vframe_->linesize, first, count);
        } else {
            picture.PayAllRows();
            convertBgraToYuv420(src[0], srcStride[0], vframe_->width, vframe_->height, vframe_->data,
                                vframe_->linesize, 0, yuv420RowPairs(vframe_->height));
        }
        // The conversion above yields the engine's own colour. An encoder whose output is read as
        // BT.601, VP8 for one, needs this second pass, which works within the same buffers.
        if (planeColour_ != kPlaneColour)
            convertYuv420Matrix(vframe_->data, vframe_->linesize, vframe_->width, vframe_->height,
                                kPlaneColour.matrix, planeColour_.matrix, vframe_->data, vframe_->linesize);
    } else {
        // The scaler route serves different sizes, GIF's BGRA and other plane formats. It reads
        // the whole picture, so each owed row must be there first.
        picture.PayAllRows();
        if (!scaler_.convert(src, srcStride, picture.GetWidth(), picture.GetHeight(), AV_PIX_FMT_BGRA, vframe_->data,
                             vframe_->linesize, vframe_->width, vframe_->height, dst, kPlaneColour, planeColour_)) {
            *error = "cannot convert the frame";
            return false;
        }
    }
    // Recorded after success only, so the stamp always speaks for a complete conversion.
    convertedStamp_ = stamp;
    return encodeConverted(index, error);
}

// The picture converted last, as frame number `index`.
bool OutputFile::encodeConverted(int64_t index, std::string* error)
{
    // Only the time changes between repeats. With the time base of one frame, index 90 at 30
    // frames a second is shown at 3 seconds.
    vframe_->pts = index;
    if (!encodeVideo(vframe_.get(), error))
        return false;
    // abandon() uses this count to tell a live recording with pictures from an empty one.
    ++framesTaken_;
    return true;
}

// Tells whether the encoder could read these planes as they are: same format, size and colour, all
// three present, and rows running forward in memory.
bool OutputFile::planesInPlace(const SourcePlanes& planes) const
{
    return vframe_->format == AV_PIX_FMT_YUV420P && planes.width == vframe_->width && planes.height == vframe_->height
        && planeColour_ == kPlaneColour && planes.data[0] && planes.data[1] && planes.data[2] && planes.stride[0] > 0
        && planes.stride[1] > 0 && planes.stride[2] > 0;
}

namespace {

// FFmpeg calls this when the last reference to the buffer goes, which can be long after
// encodePlanesInPlace() has returned. Deleting the held pointer gives up this frame's share of the
// planes; the planes free their memory themselves.
void releasePlanes(void* opaque, uint8_t*)
{
    delete static_cast<std::shared_ptr<const SourcePlanes>*>(opaque);
}

} // namespace

// The encoder's frame shows the planes themselves, held for as long as the
// codec keeps the frame.  x264 copies each picture into frames of its own
// as it takes it; a copy into vframe_ before that was a second pass over
// every 1080p frame a produce hands on as it was decoded (about 1 % of it).
bool OutputFile::encodePlanesInPlace(const std::shared_ptr<const SourcePlanes>& planes, int64_t index,
                                     std::string* error)
{
    if (!planesFrame_)
        planesFrame_ = ff::makeFrame();
    AVFrame* f = planesFrame_.get();
    av_frame_unref(f);
    // Brings over the colour tags. Format and size are not among the copied properties and are set
    // by hand below.
    if (av_frame_copy_props(f, vframe_.get()) < 0) {
        *error = "out of memory";
        return false;
    }
    f->format = vframe_->format;
    f->width = vframe_->width;
    f->height = vframe_->height;
    // A shared pointer on the heap, so that its life follows the buffer's and not this call's.
    auto* held = new std::shared_ptr<const SourcePlanes>(planes);
    // The buffer is a token for ownership, hence its size of 1; the encoder reads through data and
    // linesize. READONLY makes FFmpeg copy before it changes a pixel, so the shared decoded planes
    // are not written to.
    f->buf[0] = av_buffer_create(const_cast<uint8_t*>(planes->data[0]), 1, releasePlanes, held,
                                 AV_BUFFER_FLAG_READONLY);
    if (!f->buf[0]) {
        // The release function is not called when the buffer could not be made, so the pointer is
        // deleted here.
        delete held;
        *error = "out of memory";
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        f->data[i] = const_cast<uint8_t*>(planes->data[i]);
        f->linesize[i] = planes->stride[i];
    }
    f->pts = index;
    const bool ok = encodeVideo(f, error);
    // Gives up this side's reference. If the codec still keeps the frame, its own reference holds
    // the planes.
    av_frame_unref(f);
    if (!ok)
        return false;
    ++framesTaken_;
    return true;
}

// For pictures that exist as decoded planes alone. They are lent to the encoder if they fit as
// they are; otherwise they are copied, recoloured or scaled into vframe_, and that step is skipped
// when the stamp shows it already holds them.
bool OutputFile::writePlanes(const KerboVEMediaSample& picture, const std::shared_ptr<const SourcePlanes>& shared,
                             int64_t index, std::string* error)
{
    const SourcePlanes& planes = *shared;
    const AVPixelFormat dst = AVPixelFormat(vframe_->format);
    const bool asTheyAre = dst == AV_PIX_FMT_YUV420P && planes.width == vframe_->width &&
                           planes.height == vframe_->height;
    if (planesInPlace(planes)) {
        // vframe_ no longer holds what its stamp says.
        convertedStamp_ = 0;
        return encodePlanesInPlace(shared, index, error);
    }
    const uint64_t stamp = picture.GetContentStamp();
    if (stamp == 0 || stamp != convertedStamp_) {
        convertedStamp_ = 0;
        if (av_frame_make_writable(vframe_.get()) < 0) {
            *error = "out of memory";
            return false;
        }
        // Size and colour match, yet the planes could not be lent, for instance because a stride
        // is not positive. A plain copy, row by row, is enough.
        if (asTheyAre && planeColour_ == kPlaneColour) {
            for (int i = 0; i < 3; ++i) {
                const int w = i == 0 ? planes.width : (planes.width + 1) / 2;
                const int h = i == 0 ? planes.height : (planes.height + 1) / 2;
                av_image_copy_plane(vframe_->data[i], vframe_->linesize[i], planes.data[i], planes.stride[i], w, h);
            }
        } else if (asTheyAre) {
            convertYuv420Matrix(planes.data, planes.stride, planes.width, planes.height, kPlaneColour.matrix,
                                planeColour_.matrix, vframe_->data, vframe_->linesize);
        } else {
            const uint8_t* src[4] = {planes.data[0], planes.data[1], planes.data[2], nullptr};
            const int srcStride[4] = {planes.stride[0], planes.stride[1], planes.stride[2], 0};
            if (!scaler_.convert(src, srcStride, planes.width, planes.height, AV_PIX_FMT_YUV420P, vframe_->data,
                                 vframe_->linesize, vframe_->width, vframe_->height, dst, kPlaneColour,
                                 planeColour_)) {
                *error = "cannot convert the frame";
                return false;
            }
        }
        convertedStamp_ = stamp;
    }
    return encodeConverted(index, error);
}

// Cuts the queued samples into frames of the encoder's size. With a size of 1024 and 2500 samples
// per channel waiting, two frames go out and 452 stay for the next call; flushAll sends those too,
// as a short last frame.
bool OutputFile::encodeAudioFrames(bool flushAll, std::string* error)
{
    const int channels = aenc_->ch_layout.nb_channels;
    size_t used = 0;
    for (;;) {
        // pendingAudio_ holds interleaved floats, so the count is divided by the channels: 5000
        // floats in stereo are 2500 samples each.
        const int available = int((pendingAudio_.size() - used) / channels);
        if (available <= 0 || (available < audioFrameSize_ && !flushAll))
            break;
        const int n = std::min(available, audioFrameSize_);
        ff::FramePtr f = ff::makeFrame();
        f->format = aenc_->sample_fmt;
        f->sample_rate = aenc_->sample_rate;
        f->nb_samples = n;
        av_channel_layout_copy(&f->ch_layout, &aenc_->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0) {
            *error = "out of memory";
            return false;
        }
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pendingAudio_.data() + used)};
        if (swr_convert(swr_.get(), f->extended_data, n, in, n) < 0) {
            *error = "cannot convert the sound";
            return false;
        }
        // Sound is timed by counting samples, in a time base of one sample. It therefore runs on
        // without gaps, and a caller that has silence must write it as samples.
        f->pts = audioPts_;
        audioPts_ += n;
        used += size_t(n) * channels;
        if (!encode(aenc_.get(), ast_, f.get(), error))
            return false;
    }
    // The used samples are taken out once at the end, so the rest is moved a single time and not
    // after each frame.
    pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + long(used));
    return true;
}

// The count is per channel: 480 frames in stereo are 960 floats. They are copied into the queue,
// so the caller may reuse its buffer at once. Less than a full encoder frame may wait there until
// more sound comes or finish() is called.
bool OutputFile::writeAudio(const float* samples, int frames, std::string* error)
{
    if (!aenc_ || !headerWritten_)
        return false;
    if (frames <= 0)
        return true;
    pendingAudio_.insert(pendingAudio_.end(), samples, samples + size_t(frames) * aenc_->ch_layout.nb_channels);
    return encodeAudioFrames(false, error);
}

// The order matters: both encoders are drained before the trailer, which needs to know all
// packets, and the file is closed before commit(), so that buffered bytes are in it when it is
// synced. It succeeds once; later calls return false.
bool OutputFile::finish(std::string* error)
{
    if (!headerWritten_ || finished_)
        return false;
    if (venc_ && !(gif_ ? encodeVideo(nullptr, error) : encode(venc_.get(), vst_, nullptr, error)))
        return false;
    if (aenc_) {
        if (!encodeAudioFrames(true, error) || !encode(aenc_.get(), ast_, nullptr, error))
            return false;
    }
    int rc = av_write_trailer(out_);
    if (rc < 0) {
        *error = "cannot complete the output file: " + ff::errorText(rc);
        return false;
    }
    // Closing writes out what is still buffered, so a full disk may first show here. The pointer
    // is cleared even on failure, which keeps abandon() from closing it again.
    rc = avio_closep(&out_->pb);
    if (rc < 0) {
        *error = "cannot close the output file: " + ff::errorText(rc);
        return false;
    }
    if (!temp_.commit(error))
        return false;
    // Set after the commit, so that any earlier failure still leaves the cleaning up to abandon().
    finished_ = true;
    avformat_free_context(out_);
    out_ = nullptr;
    return true;
}

// Closes the output without a trailer. A temporary file is then deleted, while a live recording
// that took at least one picture stays where it is. Calling it again does nothing more.
void OutputFile::abandon()
{
    if (out_) {
        if (out_->pb)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        out_ = nullptr;
    }
    // A live file keeps what it holds; one that never took a frame holds
    // nothing worth keeping.
    if (live_ && !finished_ && framesTaken_ == 0 && !temp_.path().empty())
        std::remove(temp_.path().c_str());
    if (!finished_)
        temp_.discard();
}

} // namespace KerboVE
