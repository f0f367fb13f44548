#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A frame of a media item: the item's id and the time in the media in
// 100 ns units.  Both are kept whole, so ids never alias however many items
// a run of the editor makes.
struct MediaFrameKey {
    std::int32_t mediaId = -1;
    std::int64_t time = -1;

    bool IsValid() const { return mediaId >= 0 && time >= 0; }
    // Seconds, 100 ns into the frame so that the time falls inside it.
    double Seconds() const { return double(time) * 0.0000001 + 0.0000001; }
    bool operator==(const MediaFrameKey& o) const { return mediaId == o.mediaId && time == o.time; }
    bool operator!=(const MediaFrameKey& o) const { return !(*this == o); }
};

// The key of a media id and a time in seconds; the invalid key (finding
// nothing) for a negative id.  Negative or not-a-number times count as 0.
MediaFrameKey MakeMediaFrameKey(std::int32_t mediaId, double seconds);

struct MediaFrameKeyHash {
    std::size_t operator()(const MediaFrameKey& k) const
    {
        const std::uint64_t mixed = (std::uint64_t(k.time) * 0x9E3779B97F4A7C15ull) ^ std::uint64_t(std::uint32_t(k.mediaId));
        return std::hash<std::uint64_t>()(mixed);
    }
};
