#pragma once

// The record by which the recorder configures the capture library and the
// audio-recording library for one recording. The three parties are built
// separately and share it by address, so its layout is fixed byte for byte
// (x86-64, natural alignment) and every offset is checked below.

#include "outside/FontRecord.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

// A NUL-terminated UTF-16 text from malloc. There is one malloc in the
// process, so any party may free what another assigned.
typedef char16_t* RecordString;

// A plain picture: straight-alpha BGRA rows, top row first, owned by the
// controller.
struct RecordPicture {
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
    std::uint8_t* pixels;
};

typedef void (*RecordFrameCallback)(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t bitsPerPixel, void* user);
typedef void (*RecordDeviceLostQuery)(std::int32_t* lost, void* user);

struct VideoRecordSettings {
    // 0 prepared, 1 recording, 2 paused, 3 stop.
    std::atomic<std::int32_t> State;
    std::int32_t padding0;
    std::int32_t DestX;
    std::int32_t DestY;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t RegionLeft; // guarded by RegionLock
    std::int32_t RegionTop;  // guarded by RegionLock
    std::uint32_t AviQuality;
    std::int32_t AviFramePeriod;
    std::uint32_t AviCompressor;
    std::uint32_t AviScale;
    std::uint32_t AviRate;
    std::int32_t FramesPerSecond;
    RecordString TempVideoPath;
    std::int32_t UseGpu;
    std::uint32_t GpuType;
    // Set by the capture library when the file took no more (a full disk,
    // a file-size limit), before it stops by itself: the system's error
    // number, and the steady clock's milliseconds when the write was
    // refused. StopTickMs is written first; 0: not stopped so.
    std::atomic<std::int32_t> StopReason;
    std::int32_t padding1;
    std::atomic<std::int64_t> StopTickMs;
    std::uint8_t reserved[8];
    pthread_mutex_t RegionLock;
};

struct AudioRecordSettings {
    std::int32_t InputDevice;
    std::int32_t Channels;
    std::int32_t BitsPerSample;
    std::int32_t SamplesPerSecond;
    std::int32_t InterleaveEvery;
    std::int32_t InterleaveInFrames;
    std::int32_t Interleave;
    std::int32_t SystemAudio;
    std::int32_t Microphone;
    std::int32_t SystemAudioUnusable;
    std::int32_t reset;
    std::int32_t padding0;
    RecordString MicrophoneFile;
    RecordString SystemAudioFile;
};

struct RecordingSettings {
    RecordString TempFolder;
    RecordString TargetPath;
    RecordString reserved0;
    std::int32_t AudioEnabled;
    std::int32_t UseEngineEncoder;
    std::int32_t DrawPictureOverlay;
    std::int32_t FrameCallbackEnabled;
    void* Encoder; // the engine's KerboVEVideoEncoder; the library takes over its reference
    VideoRecordSettings* Video;
    AudioRecordSettings* Audio;
    RecordFrameCallback FrameCallback;
    void* FrameCallbackUser;
    RecordDeviceLostQuery DeviceLostQuery;
    void* DeviceLostQueryUser;
    std::int32_t WebcamSize;
    std::int32_t WebcamPosition;
    std::int32_t CaptionEnabled;
    std::int32_t CaptionTransparent;
    std::int32_t reserved1;
    std::int32_t CaptionPosition;
    RecordString CaptionText;
    FontRecord CaptionFont;
    std::uint32_t CaptionTextColor; // 0x00BBGGRR
    std::uint32_t CaptionBackColor;
    std::int32_t padding0;
    std::int32_t WatermarkEnabled;
    std::int32_t reserved2;
    std::int32_t WatermarkPosition;
    std::int32_t WatermarkOpacity;
    RecordString WatermarkFile;
    RecordPicture* WatermarkImage;
    RecordPicture* PictureImage;
    std::int32_t TimeStampEnabled;
    std::int32_t TimeStampTransparent;
    std::int32_t reserved3;
    std::int32_t TimeStampPosition;
    FontRecord TimeStampFont;
    std::uint32_t TimeStampTextColor;
    std::uint32_t TimeStampBackColor;
    std::int32_t padding1;
    std::uint64_t reserved4;
    std::uint32_t MonitorCount;
    std::int32_t padding2;
};

} // extern "C"

static_assert(sizeof(FontRecord) == 92);
static_assert(sizeof(std::atomic<std::int32_t>) == 4 && std::atomic<std::int32_t>::is_always_lock_free);
static_assert(sizeof(pthread_mutex_t) == 40);

static_assert(sizeof(VideoRecordSettings) == 136);
static_assert(offsetof(VideoRecordSettings, DestX) == 8);
static_assert(offsetof(VideoRecordSettings, DestY) == 12);
static_assert(offsetof(VideoRecordSettings, Width) == 16);
static_assert(offsetof(VideoRecordSettings, Height) == 20);
static_assert(offsetof(VideoRecordSettings, RegionLeft) == 24);
static_assert(offsetof(VideoRecordSettings, RegionTop) == 28);
static_assert(offsetof(VideoRecordSettings, AviQuality) == 32);
static_assert(offsetof(VideoRecordSettings, AviFramePeriod) == 36);
static_assert(offsetof(VideoRecordSettings, AviCompressor) == 40);
static_assert(offsetof(VideoRecordSettings, AviScale) == 44);
static_assert(offsetof(VideoRecordSettings, AviRate) == 48);
static_assert(offsetof(VideoRecordSettings, FramesPerSecond) == 52);
static_assert(offsetof(VideoRecordSettings, TempVideoPath) == 56);
static_assert(offsetof(VideoRecordSettings, UseGpu) == 64);
static_assert(offsetof(VideoRecordSettings, GpuType) == 68);
static_assert(offsetof(VideoRecordSettings, StopReason) == 72);
static_assert(offsetof(VideoRecordSettings, StopTickMs) == 80);
static_assert(offsetof(VideoRecordSettings, reserved) == 88);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(offsetof(VideoRecordSettings, RegionLock) == 96);

static_assert(sizeof(AudioRecordSettings) == 64);
static_assert(offsetof(AudioRecordSettings, Channels) == 4);
static_assert(offsetof(AudioRecordSettings, BitsPerSample) == 8);
static_assert(offsetof(AudioRecordSettings, SamplesPerSecond) == 12);
static_assert(offsetof(AudioRecordSettings, InterleaveEvery) == 16);
static_assert(offsetof(AudioRecordSettings, InterleaveInFrames) == 20);
static_assert(offsetof(AudioRecordSettings, Interleave) == 24);
static_assert(offsetof(AudioRecordSettings, SystemAudio) == 28);
static_assert(offsetof(AudioRecordSettings, Microphone) == 32);
static_assert(offsetof(AudioRecordSettings, SystemAudioUnusable) == 36);
static_assert(offsetof(AudioRecordSettings, reset) == 40);
static_assert(offsetof(AudioRecordSettings, MicrophoneFile) == 48);
static_assert(offsetof(AudioRecordSettings, SystemAudioFile) == 56);

static_assert(sizeof(RecordingSettings) == 408);
static_assert(offsetof(RecordingSettings, TargetPath) == 8);
static_assert(offsetof(RecordingSettings, AudioEnabled) == 24);
static_assert(offsetof(RecordingSettings, UseEngineEncoder) == 28);
static_assert(offsetof(RecordingSettings, DrawPictureOverlay) == 32);
static_assert(offsetof(RecordingSettings, FrameCallbackEnabled) == 36);
static_assert(offsetof(RecordingSettings, Encoder) == 40);
static_assert(offsetof(RecordingSettings, Video) == 48);
static_assert(offsetof(RecordingSettings, Audio) == 56);
static_assert(offsetof(RecordingSettings, FrameCallback) == 64);
static_assert(offsetof(RecordingSettings, FrameCallbackUser) == 72);
static_assert(offsetof(RecordingSettings, DeviceLostQuery) == 80);
static_assert(offsetof(RecordingSettings, DeviceLostQueryUser) == 88);
static_assert(offsetof(RecordingSettings, WebcamSize) == 96);
static_assert(offsetof(RecordingSettings, WebcamPosition) == 100);
static_assert(offsetof(RecordingSettings, CaptionEnabled) == 104);
static_assert(offsetof(RecordingSettings, CaptionTransparent) == 108);
static_assert(offsetof(RecordingSettings, CaptionPosition) == 116);
static_assert(offsetof(RecordingSettings, CaptionText) == 120);
static_assert(offsetof(RecordingSettings, CaptionFont) == 128);
static_assert(offsetof(RecordingSettings, CaptionTextColor) == 220);
static_assert(offsetof(RecordingSettings, CaptionBackColor) == 224);
static_assert(offsetof(RecordingSettings, WatermarkEnabled) == 232);
static_assert(offsetof(RecordingSettings, WatermarkPosition) == 240);
static_assert(offsetof(RecordingSettings, WatermarkOpacity) == 244);
static_assert(offsetof(RecordingSettings, WatermarkFile) == 248);
static_assert(offsetof(RecordingSettings, WatermarkImage) == 256);
static_assert(offsetof(RecordingSettings, PictureImage) == 264);
static_assert(offsetof(RecordingSettings, TimeStampEnabled) == 272);
static_assert(offsetof(RecordingSettings, TimeStampTransparent) == 276);
static_assert(offsetof(RecordingSettings, TimeStampPosition) == 284);
static_assert(offsetof(RecordingSettings, TimeStampFont) == 288);
static_assert(offsetof(RecordingSettings, TimeStampTextColor) == 380);
static_assert(offsetof(RecordingSettings, TimeStampBackColor) == 384);
static_assert(offsetof(RecordingSettings, reserved4) == 392);
static_assert(offsetof(RecordingSettings, MonitorCount) == 400);

// Replaces the text held in *slot by a malloc'd copy of text (units code
// units, no NUL needed); a null text empties the slot.
inline void AssignRecordString(RecordString* slot, const char16_t* text, std::size_t units)
{
    RecordString fresh = nullptr;
    if (text) {
        fresh = static_cast<RecordString>(std::malloc((units + 1) * sizeof(char16_t)));
        if (fresh) {
            std::memcpy(fresh, text, units * sizeof(char16_t));
            fresh[units] = 0;
        }
    }
    std::free(*slot);
    *slot = fresh;
}

inline void FreeRecordString(RecordString* slot)
{
    std::free(*slot);
    *slot = nullptr;
}

// Code units before the NUL; 0 for an empty slot.
inline std::size_t RecordStringLength(const char16_t* text)
{
    std::size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}
