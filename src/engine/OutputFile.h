#pragma once

#include "engine/FfmpegSupport.h"
#include "engine/KerboVEMediaSample.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KerboVE {

struct VideoOutputSettings {
    int32_t codecId = 0; // engine id; a hint checked against the container
    int32_t width = 0, height = 0;
    double frameRate = 30;
    int64_t bitRate = 0;   // 0: constant quality
    int32_t parameter = 0; // GIF loop count, or the quality value
    bool useGpu = false;
    int32_t gpuType = 0;
    // Encoded while it is recorded: a real-time preset, whatever the
    // quality. The file is written under its own name in short fragments,
    // so that what was written stays playable if the process dies, and it
    // is kept whatever happens. Its frames are refused while the disk (or
    // the file-size limit) leaves less than the room needed to close it.
    bool live = false;
};

struct AudioOutputSettings {
    int32_t codecId = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t bitRate = 0;
};

// The file a job writes, under a temporary name beside the target until
// finish() renames it; abandoned (and removed) otherwise.
class TemporaryOutput {
public:
    ~TemporaryOutput() { discard(); }
    // Picks a new temporary name beside the target.
    void begin(const std::u16string& target);
    // Writes the target itself, which is kept even when not committed.
    void beginInPlace(const std::u16string& target);
    const std::string& path() const { return temp_; }
    bool commit(std::string* error);
    void discard();

private:
    std::string target_, temp_;
    bool committed_ = false;
    bool inPlace_ = false;
};

// The room a live recording keeps free on its disk to close its file.
constexpr int64_t kLiveHeadroomBytes = 3 * 1024 * 1024;
// How long a fragment of a live recording's file runs, in microseconds.
constexpr int64_t kLiveFragmentMicroseconds = 250000;

// The container of an output file, from its extension.
struct ContainerChoice {
    const AVOutputFormat* format = nullptr;
    std::string extension;  // lower case, without the dot
    bool soundOnly = false; // a sound file: no picture possible
    bool gif = false;
};
bool chooseContainer(const std::u16string& target, ContainerChoice* choice, std::string* error);
// Whether the container can hold the codec; error names both otherwise.
bool checkCodecFits(const ContainerChoice& c, AVCodecID codec, std::string* error);

// Encodes pictures and sound into a new file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks every choice before anything is written; null settings leave
    // that stream out (a GIF never has sound).
    bool open(const std::u16string& target, const VideoOutputSettings* video, const AudioOutputSettings* audio,
              std::string* error);
    bool hasVideo() const { return bool(venc_); }
    bool hasAudio() const { return bool(aenc_); }
    // The encoder takes 8-bit 4:2:0 pictures: a picture's SourcePlanes can
    // reach it as they are.
    bool takesYuv420() const { return venc_ && vframe_ && !gif_ && vframe_->format == AV_PIX_FMT_YUV420P; }
    int videoWidth() const { return venc_ ? venc_->width : 0; }
    int videoHeight() const { return venc_ ? venc_->height : 0; }
    int audioRate() const { return aenc_ ? aenc_->sample_rate : 0; }
    int audioChannels() const { return aenc_ ? aenc_->ch_layout.nb_channels : 0; }
    AVRational frameRate() const { return frameRate_; }

    // A 32-bit picture (any size; it is scaled) as frame number `index`;
    // or, when its bytes hold less than a whole 32-bit picture and it
    // carries 8-bit 4:2:0 planes of its size, those planes (a recorded frame
    // converted as it was queued).
    bool writeVideo(const KerboVEMediaSample& picture, int64_t index, std::string* error);
    // Interleaved float sound at audioRate() × audioChannels().
    bool writeAudio(const float* samples, int frames, std::string* error);
    // Flushes, closes and renames into place.
    bool finish(std::string* error);
    // Closes and removes what was written (a live file is only closed).
    void abandon();
    // The system's error number when the file took no more (ENOSPC, EFBIG,
    // EIO...), once a write was refused for it; 0 otherwise.
    int writeError() const { return writeError_; }

private:
    bool openVideo(const ContainerChoice& c, const VideoOutputSettings& v, std::string* error);
    bool openAudio(const ContainerChoice& c, const AudioOutputSettings& a, std::string* error);
    bool setUpGifGraph(std::string* error);
    bool encodeVideo(AVFrame* frame, std::string* error);
    bool writePlanes(const KerboVEMediaSample& picture, const std::shared_ptr<const SourcePlanes>& planes, int64_t index,
                     std::string* error);
    // Whether the encoder may take these planes as its frame, uncopied.
    bool planesInPlace(const SourcePlanes& planes) const;
    bool encodePlanesInPlace(const std::shared_ptr<const SourcePlanes>& planes, int64_t index, std::string* error);
    bool encodeConverted(int64_t index, std::string* error);
    bool encodeAudioFrames(bool flushAll, std::string* error);
    bool encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, std::string* error);
    // Traces how much picture a live file of fragments holds on the disk,
    // once the video packet of this dts is written and its write put a
    // fragment there.
    void traceLivePicture(int64_t dts);
    // False, with the reason, when a live file must take no more frames.
    bool roomForMore(std::string* error);

    TemporaryOutput temp_;
    AVFormatContext* out_ = nullptr;
    bool headerWritten_ = false, finished_ = false;
    ff::CodecPtr venc_, aenc_;
    AVStream* vst_ = nullptr;
    AVStream* ast_ = nullptr;
    AVRational frameRate_{30, 1};
    int gifLoop_ = 0;
    bool gif_ = false;
    // The colour the encoder's samples are written in: pictures arrive in
    // the engine's own.
    YuvColour planeColour_ = kPlaneColour;
    ff::FrameScaler scaler_;
    ff::FramePtr vframe_;
    // The content stamp of the picture vframe_ holds converted (0: none),
    // so a picture handed in again (a repeated frame) is not converted again.
    uint64_t convertedStamp_ = 0;
    ff::FilterGraphPtr graph_;
    AVFilterContext* graphIn_ = nullptr;
    AVFilterContext* graphOut_ = nullptr;
    ff::FramePtr gifFrame_;
    // A frame that shows a picture's planes in place (see writePlanes).
    ff::FramePtr planesFrame_;
    ff::SwrPtr swr_;
    std::vector<float> pendingAudio_; // interleaved, not yet a whole frame
    int64_t audioPts_ = 0;
    int audioFrameSize_ = 1024;
    ff::PacketPtr packet_;
    bool live_ = false;
    int liveHeldFrames_ = 0; // frames a live encoder holds back
    bool liveFragments_ = false; // a live file cut into fragments as it is written
    // What a live file had written when last traced, and the dts its
    // picture starts from.
    int64_t bytesOnDisk_ = 0;
    int64_t firstLiveDts_ = AV_NOPTS_VALUE;
    int writeError_ = 0;
    int64_t framesSinceRoomCheck_ = 0;
    int64_t framesTaken_ = 0;
};

} // namespace KerboVE
