#pragma once

#include "engine/KerboVEObject.h"

#include <cstdint>
#include <string>

namespace KerboVE {

class KerboVEMediaSample;

// Why a file gives no media information.
namespace MediaOpenFailure {
enum Enum {
    None = 0,
    NotMedia = 1,   // no format knows the bytes (a text file named .mp4)
    Damaged = 2,    // a known format whose content does not read (truncated)
    Unreadable = 3, // the file itself cannot be read (rights, a dead share)
    EditedPastEnd = 4, // whole, but an edit list starts a track past its media's end: nothing to show
};
}

// What GetDuration answers when the file does not say how long a stream is
// (a picture under a video's name, a raw stream without an index).
constexpr double kUnknownDuration = -1.0;

// A decoded picture owned by the stream that made it: 32-bit BGRA, memory
// row 0 the bottom picture row.
class KerboVEVideoFrame {
public:
    virtual const uint8_t* GetData() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetStride() const = 0;
    virtual int32_t GetBitsPerPixel() const = 0;
    // The sample holding these rows: a reference taken on it keeps them
    // past the stream's life, so a picture can show them without a copy.
    virtual KerboVEMediaSample* GetSample() const = 0;

protected:
    ~KerboVEVideoFrame() = default;
};

// Stream objects belong to their media information and die with it.
class KerboVEMediaVideoStream {
public:
    virtual double GetDuration() const = 0;
    virtual int32_t GetBitRate() const = 0;
    virtual std::u16string GetCodecName() const = 0;
    // Before rotation.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The average rate for a stream of variable rate (frames over time),
    // else its nominal rate.
    virtual double GetFrameRate() const = 0;
    // Frames of the stream come at uneven intervals.
    virtual bool IsVariableFrameRate() const = 0;
    // The stream carries transparency (VP9 with its alpha side stream,
    // pixel formats with an alpha plane).
    virtual bool HasAlpha() const = 0;
    // One frame and no stored length: a picture, whatever the file's name
    // says, and no video.
    virtual bool IsStillPicture() const = 0;
    // The first decodable frame at full size, or null.
    virtual const KerboVEVideoFrame* GetFirstFrame() = 0;
    // After GetFirstFrame gave null: the stream's coding is one no decoder
    // here reads (a missing codec, a feature the decoder lacks), not data
    // that is damaged.
    virtual bool IsFirstFrameUnsupported() const { return false; }
    // Clockwise degrees the picture is meant to be turned: 0, 90, 180, 270.
    virtual int32_t GetRotation() const = 0;

protected:
    ~KerboVEMediaVideoStream() = default;
};

class KerboVEMediaAudioStream {
public:
    virtual double GetDuration() const = 0;
    virtual int32_t GetBitRate() const = 0;
    virtual std::u16string GetCodecName() const = 0;
    virtual int32_t GetChannels() const = 0;
    virtual int32_t GetSampleRate() const = 0;

protected:
    ~KerboVEMediaAudioStream() = default;
};

// Facts a file stated that cannot be so (a negative sample rate, a picture
// of no size, a million frames a second): the probe answers them as unknown
// (0, or kUnknownDuration) and names them here, so that whoever refuses
// the file can say why.
namespace RefusedFact {
enum : uint32_t {
    None = 0,
    PictureSize = 1 << 0, // width or height outside 1 .. kMaxPictureSide, or too many pixels
    FrameRate = 1 << 1,
    Duration = 1 << 2,
    SampleRate = 1 << 3,
    Channels = 1 << 4,
    FrameCount = 1 << 5,
    BitRate = 1 << 6,
};
}

// What an opened media file holds.
class KerboVEMediaInfo : public KerboVEObject {
public:
    virtual KerboVEMediaVideoStream* GetVideoStream() = 0;
    virtual KerboVEMediaAudioStream* GetAudioStream() = 0;
    // Short container name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", ...).
    virtual std::u16string GetContainerName() const = 0;
    virtual double GetDuration() const = 0;
    // RefusedFact bits of the streams the file holds.
    virtual uint32_t GetRefusedFacts() const { return RefusedFact::None; }
};

} // namespace KerboVE
