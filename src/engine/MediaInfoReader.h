#pragma once

#include "engine/KerboVEMediaInfo.h"

#include <string>

namespace KerboVE {

// Opens a file and describes it. quick: bounded probe for the UI thread.
// Null when the file cannot be read; *error says why (English, for the
// trace) and *failure (optional) which MediaOpenFailure it is.
KerboVEMediaInfo* openMediaInfo(const std::u16string& path, bool quick, std::string* error,
                                MediaOpenFailure::Enum* failure = nullptr);

// What a media record keeps of a file, read one way for every record (the
// media bin's items and the project reader's plain list).  Lengths are the
// streams' own, with the container's only where a stream has none.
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
