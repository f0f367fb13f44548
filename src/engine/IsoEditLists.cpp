#include "engine/IsoEditLists.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

namespace KerboVE::ff {

namespace {

// Boxes looked at on one level before the search gives up: a real file's
// top level holds a handful, a track a dozen.
constexpr int kMostBoxesOnALevel = 4096;

struct Box {
    char type[5] = {};
    int64_t payload = 0; // where its content starts
    int64_t end = 0;     // where the next box starts
};

// The next box at the read position, inside [.., limit); false past the
// last or at a header that does not fit.
bool nextBox(AVIOContext* io, int64_t limit, Box* box)
{
    const int64_t at = avio_tell(io);
    if (at < 0 || limit - at < 8)
        return false;
    uint64_t size = avio_rb32(io);
    avio_read(io, reinterpret_cast<unsigned char*>(box->type), 4);
    int64_t header = 8;
    if (size == 1) {
        size = avio_rb64(io);
        header = 16;
    } else if (size == 0) {
        size = uint64_t(limit - at);
    }
    if (avio_feof(io) || size < uint64_t(header) || size > uint64_t(limit - at))
        return false;
    box->payload = at + header;
    box->end = at + int64_t(size);
    return true;
}

// The first box of the type among the children in [from, limit).
bool findChild(AVIOContext* io, int64_t from, int64_t limit, const char* type, Box* found)
{
    if (avio_seek(io, from, SEEK_SET) < 0)
        return false;
    for (int i = 0; i < kMostBoxesOnALevel; ++i) {
        Box box;
        if (!nextBox(io, limit, &box))
            return false;
        if (std::memcmp(box.type, type, 4) == 0) {
            *found = box;
            return true;
        }
        if (avio_seek(io, box.end, SEEK_SET) < 0)
            return false;
    }
    return false;
}

struct TrackMedia {
    uint32_t timescale = 0;
    uint64_t duration = 0; // 0: not stated
    char handler[5] = {};
};

bool readTrackMedia(AVIOContext* io, const Box& trak, TrackMedia* media)
{
    Box mdia, mdhd, hdlr;
    if (!findChild(io, trak.payload, trak.end, "mdia", &mdia))
        return false;
    if (findChild(io, mdia.payload, mdia.end, "hdlr", &hdlr) && hdlr.end - hdlr.payload >= 12) {
        avio_skip(io, 8); // version, flags, pre-defined
        avio_read(io, reinterpret_cast<unsigned char*>(media->handler), 4);
    }
    if (!findChild(io, mdia.payload, mdia.end, "mdhd", &mdhd))
        return false;
    const int version = avio_r8(io);
    avio_skip(io, 3);
    if (version == 1) {
        if (mdhd.end - mdhd.payload < 32)
            return false;
        avio_skip(io, 16);
        media->timescale = avio_rb32(io);
        media->duration = avio_rb64(io);
    } else {
        if (mdhd.end - mdhd.payload < 20)
            return false;
        avio_skip(io, 8);
        media->timescale = avio_rb32(io);
        const uint32_t d = avio_rb32(io);
        media->duration = d == UINT32_MAX ? 0 : d;
    }
    if (media->duration == UINT64_MAX)
        media->duration = 0;
    return !avio_feof(io);
}

std::string trackName(const TrackMedia& media)
{
    if (std::memcmp(media.handler, "vide", 4) == 0)
        return "its video track";
    if (std::memcmp(media.handler, "soun", 4) == 0)
        return "its sound track";
    return "one of its tracks";
}

std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// One track's edit list: its count, and the first edit that starts past
// the media's end when the list is short enough to be followed.
void readTrackEdits(AVIOContext* io, const Box& trak, IsoEditLists* lists)
{
    Box edts, elst;
    if (!findChild(io, trak.payload, trak.end, "edts", &edts) || !findChild(io, edts.payload, edts.end, "elst", &elst))
        return;
    const int version = avio_r8(io);
    avio_skip(io, 3);
    const uint32_t count = avio_rb32(io);
    const int64_t entrySize = version == 1 ? 20 : 12;
    // A count the box cannot hold is the demuxer's to judge.
    if (avio_feof(io) || count == 0 || int64_t(count) > (elst.end - elst.payload - 8) / entrySize)
        return;
    if (count > lists->mostEdits)
        lists->mostEdits = count;
    if (count > kMaxFollowedEdits) {
        lists->flatten = true;
        return;
    }
    if (!lists->refusal.empty())
        return;
    std::vector<int64_t> starts;
    starts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int64_t mediaTime = 0;
        if (version == 1) {
            avio_skip(io, 8);
            mediaTime = int64_t(avio_rb64(io));
        } else {
            avio_skip(io, 4);
            mediaTime = int32_t(avio_rb32(io));
        }
        avio_skip(io, 4); // rate
        if (avio_feof(io))
            return;
        starts.push_back(mediaTime);
    }
    TrackMedia media;
    if (!readTrackMedia(io, trak, &media) || media.timescale == 0 || media.duration == 0)
        return;
    for (const int64_t start : starts) {
        // -1 is an empty edit: time with nothing of the track.
        if (start < 0 || uint64_t(start) < media.duration)
            continue;
        lists->refusal = trackName(media) + " is edited to start at " + seconds(double(start) / media.timescale) +
                         ", past the end of its media (" + seconds(double(media.duration) / media.timescale) +
                         "), so it shows nothing";
        return;
    }
}

} // namespace

IsoEditLists readIsoEditLists(AVIOContext* io)
{
    IsoEditLists lists;
    const int64_t size = avio_size(io);
    if (size <= 0)
        return lists;
    Box moov;
    if (!findChild(io, 0, size, "moov", &moov))
        return lists;
    int64_t at = moov.payload;
    for (int i = 0; i < kMostBoxesOnALevel; ++i) {
        Box trak;
        if (!findChild(io, at, moov.end, "trak", &trak))
            break;
        readTrackEdits(io, trak, &lists);
        at = trak.end;
    }
    return lists;
}

} // namespace KerboVE::ff
