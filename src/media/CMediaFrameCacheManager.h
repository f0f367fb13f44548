#pragma once

#include "media/MediaFrameKey.h"
#include "pimage/CDIB.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace KerboVE {
struct SourceFrame;
class MemoryBudget;
} // namespace KerboVE

// What the cache needs to decode a frame of a media id.
struct MediaFrameSource {
    QString path;
    int kind = 0;     // MediaKind
    int rotation = 0; // clockwise degrees of a video's "rotate" tag
};

// Decoded frames of media files under MediaFrameKeys, least recently used
// first out, within a byte budget taken from the machine's memory; when
// given one, also within a budget shared with the engine's decoders and
// the other caches, to which its frames are charged.  Missing frames can
// be decoded (videos through the engine, pictures through the image
// plug-ins).  Decodes run outside the lock.
class CMediaFrameCacheManager {
public:
    using MediaLookup = std::function<bool(std::int32_t mediaId, MediaFrameSource* source)>;

    CMediaFrameCacheManager(double budgetBytes, int initialCapacity,
                            std::shared_ptr<KerboVE::MemoryBudget> shared = nullptr);
    ~CMediaFrameCacheManager();
    CMediaFrameCacheManager(const CMediaFrameCacheManager&) = delete;
    CMediaFrameCacheManager& operator=(const CMediaFrameCacheManager&) = delete;

    // How media ids lead to files; decodes fail without one.
    void SetMediaLookup(MediaLookup lookup);

    // Capacity = budget / bytes of one frame; evicts down to it.  Returns
    // the bytes of one frame.
    double SetFrameSize(int width, int height);
    bool Put(const MediaFrameKey& key, const pimage::CDIBRef& image);
    // A cached frame; otherwise, unless noDecode, decodes and stores it.
    bool Get(const MediaFrameKey& key, pimage::CDIBRef* image, QSize* size, bool noDecode);
    // 0 failed, 1 present, 2 decoded and stored; size in: wanted, out: stored.
    int CacheFrame(const MediaFrameKey& key, QSize* size);
    // Decodes without looking into the cache or storing.
    bool DecodeFrame(const MediaFrameKey& key, pimage::CDIBRef* image, QSize* size);
    // Whether a picture of the given size that is the frame `frame` of its
    // file, at the frame's own size, is exactly what DecodeFrame(key, size)
    // gives: the key's file, a video not turned, the key's time among the
    // frame's times, and a size the decode neither shrinks nor stretches.
    // Such a picture can stand in for the decode.
    bool DecodesTo(const MediaFrameKey& key, QSize size, const KerboVE::SourceFrame& frame, QSize picture) const;
    // Where the media id leads; false without a lookup or a file.
    bool FindSource(std::int32_t mediaId, MediaFrameSource* source) const
    {
        return lookup(mediaId, source) && !source->path.isEmpty();
    }
    void Clear();

    double Budget() const { return budget_; }
    int Capacity() const;
    int Count() const;
    std::int64_t BytesUsed() const;
    bool Contains(const MediaFrameKey& key) const;

private:
    struct Item {
        MediaFrameKey key;
        pimage::CDIBRef image;
        std::int64_t bytes = 0;
    };
    using Recency = std::list<Item>;
    void evictOldestLocked();
    // Under mutex_: whether `more` bytes fit beside those kept here and,
    // with a shared budget, beside everything charged to it.
    bool fitsLocked(std::int64_t more) const;
    bool lookup(std::int32_t mediaId, MediaFrameSource* source) const;

    const double budget_;
    const std::shared_ptr<KerboVE::MemoryBudget> shared_;
    mutable std::mutex mutex_; // guards map_, recency_, bytes_, capacity_, frameSize_
    std::unordered_map<MediaFrameKey, Recency::iterator, MediaFrameKeyHash> map_;
    Recency recency_; // least recent first
    std::int64_t bytes_ = 0;
    int capacity_;
    QSize frameSize_{512, 512};

    mutable std::mutex lookupMutex_; // guards lookup_
    MediaLookup lookup_;
};
using MediaFrameCachePtr = std::shared_ptr<CMediaFrameCacheManager>;

// The frame engine's picture budget (KerboVE::pictureMemoryLimit of the
// physical memory), shared with its decoders.
MediaFrameCachePtr MakeMediaFrameCache();

class CMediaBinManager;
// Leads the cache's media ids to the files of the bin the function gives
// at each look-up (called on the decoding threads).
void LookUpMediaInBin(CMediaFrameCacheManager& cache, std::function<std::shared_ptr<CMediaBinManager>()> bin);
// A budget of its own for a machine of that memory, shared with nobody.
MediaFrameCachePtr MakeMediaFrameCache(std::uint64_t physicalBytes, std::shared_ptr<KerboVE::MemoryBudget> shared = nullptr);
std::uint64_t PhysicalMemoryBytes();
