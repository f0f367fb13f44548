#pragma once

#include <cstdint>
#include <string>

struct AVIOContext;

namespace KerboVE::ff {

// The most edits of one track that the demuxer is left to follow. Each edit
// costs a pass over the track's sample index when the file opens and a seek
// with a decode from the key frame before it on every pass through; a file
// of thousands of one-frame edits holds an open or a play for minutes.
inline constexpr uint32_t kMaxFollowedEdits = 256;

// What the edit lists of an ISO media file (MP4, MOV) ask of the reader.
struct IsoEditLists {
    // Some track has more than kMaxFollowedEdits edits: the file is read as
    // its media is stored, edits left out.
    bool flatten = false;
    uint32_t mostEdits = 0;
    // Why the file cannot be shown: an edit that starts at or past the end
    // of its track's media shows nothing.  Empty when nothing is wrong.
    std::string refusal;
};

// Reads the edit lists of the movie box without the demuxer: the boxes on
// the way there are skipped, not read.  The read position is left anywhere;
// the caller seeks back.  A file that is not laid out so (no movie box, a
// box that does not fit its parent) answers nothing: the demuxer's own
// open judges it.
IsoEditLists readIsoEditLists(AVIOContext* io);

} // namespace KerboVE::ff
