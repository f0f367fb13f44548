#pragma once

#include "engine/KerboVEMediaInfo.h"

#include <string>

namespace KerboVE {

// Opens a file and describes it. quick: bounded probe for the UI thread.
// Null when the file cannot be read; *error says why (English, for the
// trace) and *failure (optional) which MediaOpenFailure it is.
KerboVEMediaInfo* openMediaInfo(const std::u16string& path, bool quick, std::string* error,
                                MediaOpenFailure::Enum* failure = nullptr);
// The same, and the first frame of the video stream decoded from the same
// open, fitted into boxW × boxH, is the stream's GetFirstFrame.
KerboVEMediaInfo* openMediaInfoWithFirstFrame(const std::u16string& path, bool quick, int32_t boxW, int32_t boxH,
                                              std::string* error, MediaOpenFailure::Enum* failure = nullptr);

// What a demuxer states of a stream, before anything is believed.
struct StatedFacts {
    double duration = kUnknownDuration; // seconds
    int64_t bitRate = 0;
    int64_t width = 0, height = 0;
    double frameRate = 0;
    int64_t frameCount = 0;
    int64_t channels = 0, sampleRate = 0;
};
// The same facts as the probe hands them out: each positive, finite and
// within what any format allows, else unknown (0, or kUnknownDuration for a
// duration) with its RefusedFact bit in refused.  The one place a stated
// fact is checked.
struct CheckedFacts {
    double duration = kUnknownDuration;
    int32_t bitRate = 0;
    int32_t width = 0, height = 0;
    double frameRate = 0;
    int64_t frameCount = 0;
    int32_t channels = 0, sampleRate = 0;
    uint32_t refused = RefusedFact::None;
};
// A fact that is not stated at all (0, or an unknown duration) is unknown
// without being refused.
CheckedFacts checkStatedFacts(const StatedFacts& stated);

// The bounds of checkStatedFacts.
inline constexpr int32_t kMaxPictureSide = 32768;
inline constexpr int64_t kMaxPicturePixels = int64_t(16384) * 16384;
inline constexpr double kMaxFrameRate = 1000;
inline constexpr double kMaxMediaDuration = 1e7; // seconds, some four months
inline constexpr int64_t kMaxFrameCount = int64_t(1) << 40;
inline constexpr int32_t kMaxSampleRate = 768000;
inline constexpr int32_t kMaxChannels = 64;

// What a media record keeps of a file, read one way for every record (the
// media bin's items and the project reader's plain list).  Lengths are the
// streams' own, with the container's only where a stream has none, counted
// from the file's common start; a video's spans its sound too.
struct MediaFacts {
    bool hasVideo = false; // a picture stream that is a video, not a single picture
    bool hasAudio = false;
    double videoDuration = kUnknownDuration;
    double audioDuration = kUnknownDuration;
    int32_t width = 0, height = 0; // before rotation
    double frameRate = 0;          // the average for variable rates
    bool variableFrameRate = false;
    int32_t rotation = 0;
    // The length of a video record (unknown when there is no video) or of
    // a sound record.
    double LengthAs(bool video) const { return video ? (hasVideo ? videoDuration : kUnknownDuration) : audioDuration; }
};
MediaFacts describeMedia(KerboVEMediaInfo& info);

// A tag of the file: "rotate" from the video stream (or its display
// matrix); other names from the container, then from the streams.
bool readMediaTag(const std::u16string& path, const std::u16string& tag, std::u16string* value);

} // namespace KerboVE
