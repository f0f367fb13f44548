#pragma once

#include "engine/KerboVECell.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEStreamInfo.h"
#include "engine/KerboVETypes.h"

#include <string>
#include <vector>

namespace KerboVE {

class KerboVEMediaSample;

// Shared part of the layered options: the layer list.
class KerboVELayerList {
public:
    // The option keeps a reference to each layer.
    void SetLayers(const std::vector<KerboVELayer*>& layers);
    const std::vector<KerboVERef<KerboVELayer>>& GetLayers() const { return layers_; }

private:
    std::vector<KerboVERef<KerboVELayer>> layers_;
};

// What the preview player plays: the timeline's layers and the formats it
// delivers them in.
class KerboVELayerPlayOption final : public KerboVEObject, public KerboVELayerList {
public:
    void SetWidth(int32_t w) { width_ = w; }
    int32_t GetWidth() const { return width_; }
    void SetHeight(int32_t h) { height_ = h; }
    int32_t GetHeight() const { return height_; }
    void SetRatioNumerator(int32_t n) { ratioNum_ = n; }
    int32_t GetRatioNumerator() const { return ratioNum_; }
    void SetRatioDenominator(int32_t d) { ratioDen_ = d; }
    int32_t GetRatioDenominator() const { return ratioDen_; }
    void SetFormat(int32_t code) { format_ = code; }
    int32_t GetFormat() const { return format_; }
    void SetFrameRate(double fps) { frameRate_ = fps; }
    double GetFrameRate() const { return frameRate_; }
    void SetPreviewScale(float scale) { previewScale_ = scale; }
    float GetPreviewScale() const { return previewScale_; }
    void SetSampleRate(int32_t hz) { sampleRate_ = hz; }
    int32_t GetSampleRate() const { return sampleRate_; }
    void SetChannels(int32_t n) { channels_ = n; }
    int32_t GetChannels() const { return channels_; }
    void SetBitsPerSample(int32_t bits) { bitsPerSample_ = bits; }
    int32_t GetBitsPerSample() const { return bitsPerSample_; }
    void SetDuration(double seconds) { duration_ = seconds; }
    double GetDuration() const { return duration_; }

private:
    friend KerboVELayerPlayOption* CreateLayerPlayOption();
    KerboVELayerPlayOption() = default;
    int32_t width_ = 0, height_ = 0, ratioNum_ = 16, ratioDen_ = 9;
    int32_t format_ = PixelFormat::BGRA32;
    double frameRate_ = 30;
    float previewScale_ = 1.0f;
    int32_t sampleRate_ = 44100, channels_ = 2, bitsPerSample_ = 16;
    double duration_ = 0;
};

// The per-frame input of a merge job's frame callback: one picture per
// layer (null when the layer shows nothing), the layers' masks at the same
// indexes (the vector may be shorter), and the timeline time.
struct KerboVEFrameInput {
    std::vector<KerboVEMediaSample*> samples;
    std::vector<KerboVEMediaSample*> masks;
    double time = 0;
};

// Composes one output frame: stores a new 32-bit sample (CreateVideoSample,
// top row first) in *out and returns 0, or returns -1.
using KerboVEFrameFunction = int (*)(EngineModel::Enum model, KerboVEMediaSample** out,
                                     const KerboVEFrameInput* input, int32_t width, int32_t height,
                                     void* context);
using KerboVEContextRelease = void (*)(void* context);

struct KerboVEFrameCallback {
    KerboVEFrameFunction function = nullptr;
    void* context = nullptr;
    bool owned = false; // the option releases the context when it dies
    // The function draws the still pictures itself (each at the size it
    // is drawn): the job decodes none for it.
    bool drawsStills = false;
    KerboVEContextRelease release = nullptr;
};
static_assert(sizeof(KerboVEFrameCallback) == 32);

// Base of the options a job runner runs.
class KerboVEJobOption : public KerboVEObject {
public:
    void SetJobKind(int32_t kind) { jobKind_ = kind; }
    int32_t GetJobKind() const { return jobKind_; }
    void SetOutputPath(const std::u16string& path) { outputPath_ = path; }
    const std::u16string& GetOutputPath() const { return outputPath_; }

protected:
    KerboVEJobOption() = default;

private:
    int32_t jobKind_ = 0;
    std::u16string outputPath_;
};

// A produce: the layered timeline rendered into a file.
class KerboVELayerMergeOption final : public KerboVEJobOption, public KerboVELayerList {
public:
    // No video info: no picture; no audio info: no sound. Both are kept
    // by a reference of the option's own.
    void SetVideoInfo(KerboVEVideoStreamInfo* info) { video_ = KerboVERef<KerboVEVideoStreamInfo>::share(info); }
    KerboVEVideoStreamInfo* GetVideoInfo() const { return video_.get(); }
    void SetAudioInfo(KerboVEAudioStreamInfo* info) { audio_ = KerboVERef<KerboVEAudioStreamInfo>::share(info); }
    KerboVEAudioStreamInfo* GetAudioInfo() const { return audio_.get(); }
    void SetUseGpu(bool use) { useGpu_ = use; }
    bool GetUseGpu() const { return useGpu_; }
    void SetGpuType(int32_t kind) { gpuType_ = kind; }
    int32_t GetGpuType() const { return gpuType_; }
    void SetDuration(double seconds) { duration_ = seconds; }
    double GetDuration() const { return duration_; }
    void SetContainer(int32_t id) { container_ = id; }
    int32_t GetContainer() const { return container_; }
    void SetStart(double seconds) { start_ = seconds; }
    double GetStart() const { return start_; }
    void SetLength(double seconds) { length_ = seconds; }
    double GetLength() const { return length_; }
    void SetWidth(int32_t w) { width_ = w; }
    int32_t GetWidth() const { return width_; }
    void SetHeight(int32_t h) { height_ = h; }
    int32_t GetHeight() const { return height_; }
    void SetFrameRate(double fps) { frameRate_ = fps; }
    double GetFrameRate() const { return frameRate_; }
    // Replaces (and, when owned, releases) an earlier callback's context.
    void SetFrameCallback(const KerboVEFrameCallback& callback);
    const KerboVEFrameCallback& GetFrameCallback() const { return callback_; }

private:
    friend KerboVELayerMergeOption* CreateLayerMergeOption();
    KerboVELayerMergeOption() { SetJobKind(JobKind::Merge); }
    ~KerboVELayerMergeOption() override;
    void releaseContext();

    KerboVERef<KerboVEVideoStreamInfo> video_;
    KerboVERef<KerboVEAudioStreamInfo> audio_;
    bool useGpu_ = false;
    int32_t gpuType_ = 0;
    double duration_ = 0;
    int32_t container_ = 0;
    double start_ = 0, length_ = 0;
    int32_t width_ = 0, height_ = 0;
    double frameRate_ = 30;
    KerboVEFrameCallback callback_;
};

// One media file played by the clip player.
class KerboVESinglePlayOption final : public KerboVEObject {
public:
    void SetPath(const std::u16string& path) { path_ = path; }
    const std::u16string& GetPath() const { return path_; }
    void SetWidth(int32_t w) { width_ = w; }
    int32_t GetWidth() const { return width_; }
    void SetHeight(int32_t h) { height_ = h; }
    int32_t GetHeight() const { return height_; }
    void SetAspect(int32_t x, int32_t y)
    {
        aspectX_ = x;
        aspectY_ = y;
    }
    int32_t GetAspectX() const { return aspectX_; }
    int32_t GetAspectY() const { return aspectY_; }
    void SetRotation(int32_t degrees) { rotation_ = degrees; }
    int32_t GetRotation() const { return rotation_; }
    void SetFormat(int32_t code) { format_ = code; }
    int32_t GetFormat() const { return format_; }
    void SetFrameRate(double fps) { frameRate_ = fps; }
    double GetFrameRate() const { return frameRate_; }
    void SetBitsPerSample(int32_t bits) { bitsPerSample_ = bits; }
    int32_t GetBitsPerSample() const { return bitsPerSample_; }
    void SetChannels(int32_t n) { channels_ = n; }
    int32_t GetChannels() const { return channels_; }
    void SetSampleRate(int32_t hz) { sampleRate_ = hz; }
    int32_t GetSampleRate() const { return sampleRate_; }
    void SetDuration(double seconds) { duration_ = seconds; }
    double GetDuration() const { return duration_; }
    // 1 video, 2 audio, 3 both.
    void SetStreams(int32_t selector) { streams_ = selector; }
    int32_t GetStreams() const { return streams_; }

private:
    friend KerboVESinglePlayOption* CreateSinglePlayOption();
    KerboVESinglePlayOption() = default;
    std::u16string path_;
    int32_t width_ = 0, height_ = 0, aspectX_ = 0, aspectY_ = 0, rotation_ = 0;
    int32_t format_ = PixelFormat::BGRA32;
    double frameRate_ = 30;
    int32_t bitsPerSample_ = 16, channels_ = 2, sampleRate_ = 44100;
    double duration_ = 0;
    int32_t streams_ = 3;
};

// Mixes several audio files into one.
class KerboVEMixAudioOption final : public KerboVEJobOption {
public:
    void SetInputFiles(std::vector<std::u16string> paths) { inputs_ = std::move(paths); }
    const std::vector<std::u16string>& GetInputFiles() const { return inputs_; }
    void SetAudioInfo(KerboVEAudioStreamInfo* info) { audio_ = KerboVERef<KerboVEAudioStreamInfo>::share(info); }
    KerboVEAudioStreamInfo* GetAudioInfo() const { return audio_.get(); }
    // The codec the inputs were recorded with (a hint; inputs are probed).
    void SetSourceCodec(int32_t id) { sourceCodec_ = id; }
    int32_t GetSourceCodec() const { return sourceCodec_; }

private:
    friend KerboVEMixAudioOption* CreateMixAudioOption();
    KerboVEMixAudioOption() { SetJobKind(JobKind::Mix); }
    std::vector<std::u16string> inputs_;
    KerboVERef<KerboVEAudioStreamInfo> audio_;
    int32_t sourceCodec_ = 0;
};

// Puts a video stream and an audio stream into one file as they are.
class KerboVEMuxVideoAudioOption final : public KerboVEJobOption {
public:
    void SetVideoFile(const std::u16string& path) { videoFile_ = path; }
    const std::u16string& GetVideoFile() const { return videoFile_; }
    void SetVideoCodec(int32_t id) { videoCodec_ = id; }
    int32_t GetVideoCodec() const { return videoCodec_; }
    void SetAudioFile(const std::u16string& path) { audioFile_ = path; }
    const std::u16string& GetAudioFile() const { return audioFile_; }
    void SetAudioCodec(int32_t id) { audioCodec_ = id; }
    int32_t GetAudioCodec() const { return audioCodec_; }
    void SetContainer(int32_t id) { container_ = id; }
    int32_t GetContainer() const { return container_; }
    void SetVideoInfo(KerboVEVideoStreamInfo* info) { video_ = KerboVERef<KerboVEVideoStreamInfo>::share(info); }
    KerboVEVideoStreamInfo* GetVideoInfo() const { return video_.get(); }
    void SetAudioInfo(KerboVEAudioStreamInfo* info) { audio_ = KerboVERef<KerboVEAudioStreamInfo>::share(info); }
    KerboVEAudioStreamInfo* GetAudioInfo() const { return audio_.get(); }

private:
    friend KerboVEMuxVideoAudioOption* CreateMuxVideoAudioOption();
    KerboVEMuxVideoAudioOption() { SetJobKind(JobKind::Mux); }
    std::u16string videoFile_, audioFile_;
    int32_t videoCodec_ = 0, audioCodec_ = 0, container_ = 0;
    KerboVERef<KerboVEVideoStreamInfo> video_;
    KerboVERef<KerboVEAudioStreamInfo> audio_;
};

// How the recorder's encoder writes its file.
class KerboVEEncoderOption final : public KerboVEObject {
public:
    void SetOutputPath(const std::u16string& path) { outputPath_ = path; }
    const std::u16string& GetOutputPath() const { return outputPath_; }
    // The frames handed in (codec RawVideo32, format BGRA32, size).
    void SetInputVideoInfo(KerboVEVideoStreamInfo* info) { input_ = KerboVERef<KerboVEVideoStreamInfo>::share(info); }
    KerboVEVideoStreamInfo* GetInputVideoInfo() const { return input_.get(); }
    // What is written (codec, bit rate, size, frame rate).
    void SetOutputVideoInfo(KerboVEVideoStreamInfo* info) { output_ = KerboVERef<KerboVEVideoStreamInfo>::share(info); }
    KerboVEVideoStreamInfo* GetOutputVideoInfo() const { return output_.get(); }
    void SetModeValue(int32_t v) { modeValue_ = v; }
    int32_t GetModeValue() const { return modeValue_; }
    void SetModeFlag(bool f) { modeFlag_ = f; }
    bool GetModeFlag() const { return modeFlag_; }
    void SetUseGpu(bool use) { useGpu_ = use; }
    bool GetUseGpu() const { return useGpu_; }
    void SetGpuType(int32_t kind) { gpuType_ = kind; }
    int32_t GetGpuType() const { return gpuType_; }

private:
    friend KerboVEEncoderOption* CreateEncoderOption();
    KerboVEEncoderOption() = default;
    std::u16string outputPath_;
    KerboVERef<KerboVEVideoStreamInfo> input_, output_;
    int32_t modeValue_ = 0;
    bool modeFlag_ = false;
    bool useGpu_ = false;
    int32_t gpuType_ = 0;
};

KerboVELayerPlayOption* CreateLayerPlayOption();
KerboVELayerMergeOption* CreateLayerMergeOption();
KerboVESinglePlayOption* CreateSinglePlayOption();
KerboVEMixAudioOption* CreateMixAudioOption();
KerboVEMuxVideoAudioOption* CreateMuxVideoAudioOption();
KerboVEEncoderOption* CreateEncoderOption();

} // namespace KerboVE
