#pragma once

#include "engine/MemoryBudget.h"
#include "engine/VideoFrameReader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace KerboVE {

// Open video decoders by path, so that scrubbing and thumbnail strips
// decode forward instead of reopening. Held by what they hold: each open
// decoder's frames (VideoFrameReader::decoderBytes) are charged to the
// budget it shares with the picture caches; past its share of that budget,
// or past the budget itself, the least recently used decoders are closed,
// and so is any decoder left unused for `idle`, or unused at all while a
// timeline player plays. A decoder stays open after its picture only when
// that picture went on from the one asked before it in the file: a lone
// picture from inside a file keeps nothing. Each decoder is given the
// threads that fit beside the others. Each decoder has its own lock: a
// slow file holds up only the callers of that file.
class DecoderCache {
public:
    struct Limits {
        // Of the budget's limit, the most the decoders hold together: on a
        // 24 GB machine one 4K 10-bit decoder, or two 8-bit ones; single
        // frames of many files gain little from more.
        double share = 0.2;
        std::chrono::milliseconds idle{3000};
        int mostThreads = 2; // at most, and no more than the usable processors
    };

    explicit DecoderCache(std::shared_ptr<MemoryBudget> budget, Limits limits);
    explicit DecoderCache(std::shared_ptr<MemoryBudget> budget) : DecoderCache(std::move(budget), Limits{}) {}
    ~DecoderCache();
    DecoderCache(const DecoderCache&) = delete;
    DecoderCache& operator=(const DecoderCache&) = delete;

    KerboVEMediaSample* sampleAt(const std::u16string& path, double t, int32_t format, int32_t* width,
                                 int32_t* height);
    void clear();
    // Open decoders, and what they hold as charged to the budget.
    size_t size() const;
    std::int64_t bytes() const;
    // Times the idle closer looked over the decoders (each closed what it
    // found idle, or unused while a timeline plays, before it counted).
    std::uint64_t idleLooks() const { return idleLooks_.load(); }

private:
    struct Entry {
        std::u16string path;
        std::mutex mutex; // guards reader, lastAsked, readerKept
        std::unique_ptr<VideoFrameReader> reader;
        double lastAsked = -1;  // the file time of the last picture asked
        bool readerKept = false; // the reader stayed open after it
        // Under the cache's mutex_:
        std::int64_t bytes = 0; // charged to the budget
        int users = 0;
        std::chrono::steady_clock::time_point lastUse;
    };
    using Entries = std::list<std::shared_ptr<Entry>>;
    bool holds(const std::u16string& path) const;
    std::shared_ptr<Entry> acquire(const std::u16string& path);
    // After a use: the decoder's charge brought up to date, and the least
    // recently used others closed while the decoders are past their share.
    void release(const std::shared_ptr<Entry>& entry, bool broken);
    // Under mutex_: moves the entry out of the list into `dropped`, its
    // charge given back.
    void dropLocked(Entries::iterator it, Entries* dropped);
    // The threads for a decoder of the stream: as many as fit in the room
    // the others leave.
    int threadsFor(const AVCodecParameters& stream) const;
    std::int64_t shareBytes() const;
    void closeIdle();

    const std::shared_ptr<MemoryBudget> budget_;
    const Limits limits_;
    mutable std::mutex mutex_; // guards entries_, bytes_, stopping_, each entry's bookkeeping; never held while decoding
    Entries entries_; // most recent first
    std::int64_t bytes_ = 0;
    bool stopping_ = false;
    std::condition_variable wake_; // the idle closer's, on mutex_
    std::thread closer_;           // started with the first decoder kept
    std::atomic<std::uint64_t> idleLooks_{0};
};

} // namespace KerboVE
