#pragma once

#include "engine/VideoFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace KerboVE {

// Video readers of cells that ended, by file, for a later cell of the same
// file: a cut that goes on in the file decodes on from where the last one
// stopped, instead of opening the file again and decoding from the key
// frame before the cut (hundreds of frames of a 4K file with key frames
// seconds apart). Bounded in count and in the frames the readers' decoders
// hold (VideoFrameReader::decoderBytes), and in age, counted in timeline
// seconds since a reader's cell ended. Shared by the decoders of one
// layer, which open their readers alike; each reader is used by one thread
// at a time, the pool by any.
class IdleReaderPool {
public:
    // Whether a later cell of the file begins within keepSeconds of the
    // timeline time a cell of it ended at: a reader nothing will take
    // again is not kept (its decoder goes to the shelf, for a cut alike).
    using Wanted = std::function<bool(const std::u16string& path, double ended, double keepSeconds)>;

    IdleReaderPool(std::size_t most, std::int64_t budgetBytes, double keepSeconds, Wanted wanted = {})
        : most_(most), budget_(budgetBytes), keepSeconds_(keepSeconds), wanted_(std::move(wanted))
    {
    }
    IdleReaderPool(const IdleReaderPool&) = delete;
    IdleReaderPool& operator=(const IdleReaderPool&) = delete;

    // Keeps the reader of a cell that ended at timeline time `ended`, if it
    // is wanted (see Wanted) and fits beside the ones kept: a full pool keeps those it has rather than
    // the newest, so that a layer going round more files than fit still
    // finds some of them (the least recent first would find none).
    void give(const std::u16string& path, double ended, std::unique_ptr<VideoFrameReader> reader);
    // A reader of the file, the one that decodes forward to `source` with
    // the fewest frames if any does (else the nearest, which seeks); null
    // when the pool holds none of the file.
    std::unique_ptr<VideoFrameReader> take(const std::u16string& path, double source);
    // Drops the readers whose cell ended more than keepSeconds from the
    // timeline time t (before it, or after it after a seek back).
    void dropFarFrom(double t);
    std::size_t size() const;
    std::int64_t bytes() const;

private:
    struct Idle {
        std::u16string path;
        double ended = 0;
        std::int64_t bytes = 0;
        std::unique_ptr<VideoFrameReader> reader;
    };

    const std::size_t most_;
    const std::int64_t budget_;
    const double keepSeconds_;
    const Wanted wanted_;
    mutable std::mutex mutex_; // guards idle_ and bytes_
    std::list<Idle> idle_;
    std::int64_t bytes_ = 0;
};

} // namespace KerboVE
