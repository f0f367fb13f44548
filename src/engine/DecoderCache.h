#pragma once

#include "engine/VideoFrameReader.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace KerboVE {

// Open video decoders by path, so that scrubbing and thumbnail strips
// decode forward instead of reopening. Each decoder has its own lock: a
// slow file holds up only the callers of that file.
class DecoderCache {
public:
    explicit DecoderCache(size_t capacity = 12) : capacity_(capacity) {}

    KerboVEMediaSample* sampleAt(const std::u16string& path, double t, int32_t format, int32_t* width,
                                 int32_t* height);
    void clear();
    size_t size() const;

private:
    struct Entry {
        std::u16string path;
        std::mutex mutex; // guards reader
        std::unique_ptr<VideoFrameReader> reader;
    };
    bool holds(const std::u16string& path) const;
    std::shared_ptr<Entry> acquire(const std::u16string& path);
    void forget(const std::shared_ptr<Entry>& entry);

    const size_t capacity_;
    mutable std::mutex mutex_; // guards entries_ (most recent first), never held while decoding
    std::list<std::shared_ptr<Entry>> entries_;
};

} // namespace KerboVE
