#pragma once

#include "engine/KerboVEObject.h"

#include <cstdint>

namespace KerboVE {

// What a job writes (or an encoder is given) for its picture.
class KerboVEVideoStreamInfo final : public KerboVEObject {
public:
    void SetCodec(int32_t id) { codec_ = id; }
    int32_t GetCodec() const { return codec_; }
    void SetBitRate(int64_t bitsPerSecond) { bitRate_ = bitsPerSecond; }
    int64_t GetBitRate() const { return bitRate_; }
    void SetFrameRate(double fps) { frameRate_ = fps; }
    double GetFrameRate() const { return frameRate_; }
    // Reserved scale factor; the editor passes 1.0.
    void SetFactor(float f) { factor_ = f; }
    float GetFactor() const { return factor_; }
    // The integer setting: the loop count of a GIF output (0 forever,
    // L plays); for the other codecs, when the bit rate is 0, the
    // constant-quality value (CRF; 0 takes the encoder's default).
    void SetCodecParameter(int32_t v) { parameter_ = v; }
    int32_t GetCodecParameter() const { return parameter_; }
    void SetWidth(int32_t w) { width_ = w; }
    int32_t GetWidth() const { return width_; }
    void SetHeight(int32_t h) { height_ = h; }
    int32_t GetHeight() const { return height_; }
    void SetDisplayWidth(int32_t w) { displayWidth_ = w; }
    int32_t GetDisplayWidth() const { return displayWidth_; }
    void SetDisplayHeight(int32_t h) { displayHeight_ = h; }
    int32_t GetDisplayHeight() const { return displayHeight_; }
    void SetSampleFormat(int32_t code) { format_ = code; }
    int32_t GetSampleFormat() const { return format_; }

private:
    friend KerboVEVideoStreamInfo* CreateVideoStreamInfo();
    KerboVEVideoStreamInfo() = default;
    int32_t codec_ = 0;
    int64_t bitRate_ = 0;
    double frameRate_ = 0;
    float factor_ = 1.0f;
    int32_t parameter_ = 0;
    int32_t width_ = 0, height_ = 0, displayWidth_ = 0, displayHeight_ = 0;
    int32_t format_ = 0;
};

// What a job writes for its sound.
class KerboVEAudioStreamInfo final : public KerboVEObject {
public:
    void SetCodec(int32_t id) { codec_ = id; }
    int32_t GetCodec() const { return codec_; }
    void SetSampleRate(int32_t hz) { sampleRate_ = hz; }
    int32_t GetSampleRate() const { return sampleRate_; }
    void SetBitRate(int64_t bitsPerSecond) { bitRate_ = bitsPerSecond; }
    int64_t GetBitRate() const { return bitRate_; }
    void SetChannels(int32_t n) { channels_ = n; }
    int32_t GetChannels() const { return channels_; }
    void SetSampleFormat(int32_t code) { format_ = code; }
    int32_t GetSampleFormat() const { return format_; }

private:
    friend KerboVEAudioStreamInfo* CreateAudioStreamInfo();
    KerboVEAudioStreamInfo() = default;
    int32_t codec_ = 0;
    int32_t sampleRate_ = 0;
    int64_t bitRate_ = 0;
    int32_t channels_ = 0;
    int32_t format_ = 0;
};

KerboVEVideoStreamInfo* CreateVideoStreamInfo();
KerboVEAudioStreamInfo* CreateAudioStreamInfo();

} // namespace KerboVE
