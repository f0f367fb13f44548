/*
 * Keeps the pictures in a map and their keys in a list ordered by use. Each entry holds its place
 * in the list, so a hit moves to the front without a search. Map, list and byte count change
 * together under one lock.
 */
#include "engine/StillPictureCache.h"

namespace KerboVE {

KerboVERef<KerboVEMediaSample> StillPictureCache::find(const Key& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return {};
    recency_.splice(recency_.begin(), recency_, it->second.recent);
    return it->second.picture;
}

void StillPictureCache::store(const Key& key, const KerboVERef<KerboVEMediaSample>& picture)
{
    if (!picture)
        return;
    // The stride may be negative, so its size is what counts: 7680 or -7680 over 1080 rows is
    // 8294400 bytes.
    const std::int64_t size = std::int64_t(picture->GetStride() < 0 ? -picture->GetStride() : picture->GetStride())
                              * picture->GetHeight();
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the size test, so a picture too large to keep counts too.
    ++decodes_;
    if (size > budget_)
        return;
    if (const auto it = entries_.find(key); it != entries_.end()) {
        // Two layers decoded the same picture at once: the later one stands.
        bytes_ -= it->second.bytes;
        recency_.erase(it->second.recent);
        entries_.erase(it);
    }
    recency_.push_front(key);
    entries_[key] = Entry{picture, size, recency_.begin()};
    bytes_ += size;
    // The new picture is at the front and fits the budget by itself, so it is not dropped here.
    evictLocked();
}

void StillPictureCache::evictLocked()
{
    while (bytes_ > budget_ && !recency_.empty()) {
        const auto it = entries_.find(recency_.back());
        recency_.pop_back();
        if (it == entries_.end())
            continue;
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

std::int64_t StillPictureCache::bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

int StillPictureCache::decodes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return decodes_;
}

} // namespace KerboVE
