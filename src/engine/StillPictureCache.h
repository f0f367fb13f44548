#pragma once

#include "engine/KerboVEMediaSample.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace KerboVE {

// Still pictures decoded for a timeline, by file and what they were asked
// for (the box fitted into, the proxy scale, the turn, the format): every
// clip of the same photo drawn at the same size shares one decode.  Bounded in bytes, the least recently used going first; a picture
// dropped here lives on only while a frame still holds it.  Safe from the
// layers' decoding threads at once.
class StillPictureCache {
public:
    struct Key {
        std::u16string path;
        int32_t boxW = 0, boxH = 0, rotation = 0, format = 0;
        float scale = 0;
        bool operator<(const Key& o) const
        {
            return std::tie(path, boxW, boxH, rotation, format, scale)
                   < std::tie(o.path, o.boxW, o.boxH, o.rotation, o.format, o.scale);
        }
    };

    explicit StillPictureCache(std::int64_t budgetBytes) : budget_(budgetBytes) {}
    StillPictureCache(const StillPictureCache&) = delete;
    StillPictureCache& operator=(const StillPictureCache&) = delete;

    // The picture kept for the key, made the most recent; null when none.
    KerboVERef<KerboVEMediaSample> find(const Key& key);
    // Keeps a freshly decoded picture (counted as a decode), then drops the
    // least recent ones past the budget; a picture larger than the whole
    // budget is handed on and not kept.
    void store(const Key& key, const KerboVERef<KerboVEMediaSample>& picture);

    std::int64_t bytes() const;
    // Pictures stored so far: the decodes the cache stood for.
    int decodes() const;

private:
    struct Entry {
        KerboVERef<KerboVEMediaSample> picture;
        std::int64_t bytes = 0;
        std::list<Key>::iterator recent;
    };
    void evictLocked();

    const std::int64_t budget_;
    mutable std::mutex mutex_; // guards entries_, recency_, bytes_, decodes_
    std::map<Key, Entry> entries_;
    std::list<Key> recency_; // most recent first
    std::int64_t bytes_ = 0;
    int decodes_ = 0;
};

} // namespace KerboVE
