#pragma once

#include "engine/FfmpegSupport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

namespace KerboVE {

// Video decoders flushed at the end of their readers, kept for a reader
// of another file whose stream has the same settings (codec, size, pixel
// format, colour, time base, extradata) and asks for as many threads: a
// timeline that cuts between a phone's clips goes on with one decoder, as
// a concatenation does, instead of opening a 4K decoder at every cut,
// whose frames and tables are hundreds of megabytes of fresh memory each
// time. Bounded in count; the oldest goes first. Its owner empties it when
// it rests, so that what it keeps never outlives a play. Any thread.
class DecoderShelf {
public:
    // A shelf of an owner that opens one reader at a time, beside the one
    // in use (a produce): a take that finds no decoder alike lets the kept
    // ones go before the caller opens its own, for nothing would take them
    // before the next ended cut is given, and they would hold their frames
    // beside the two decoders at work.
    enum class Miss { Keep, LetGo };
    explicit DecoderShelf(std::size_t most, Miss miss = Miss::Keep) : most_(most), miss_(miss) {}
    DecoderShelf(const DecoderShelf&) = delete;
    DecoderShelf& operator=(const DecoderShelf&) = delete;

    // A kept decoder for the stream with `threads` decoder threads (as
    // ff::openDecoder would open it), or null; then one kept for such a
    // stream with another count is let go, as asked for no more.
    ff::CodecPtr take(const AVStream& stream, int threads);
    // Keeps a reader's decoder, flushed here, of the stream it was opened
    // for with `threads`; decoders that hold state of their own reader
    // (GIF's complaints) or were not ff::openDecoder's are let go.
    void give(ff::CodecPtr decoder, const AVStream& stream, int threads);
    void clear();
    // A closed shelf (a player at rest) keeps nothing: it is emptied, and
    // the decoders given to it go at once. Open from the start.
    void setOpen(bool open);
    std::size_t size() const;
    // Decoders taken again since the shelf was made.
    std::uint64_t reused() const { return reused_.load(); }

private:
    // What makes a decoder of one stream right for another.
    struct Settings {
        int codec = 0;
        int width = 0, height = 0, format = -1;
        int profile = 0, level = 0, bitsPerRawSample = 0;
        int primaries = 0, transfer = 0, space = 0, range = 0, chroma = 0;
        int sarNum = 0, sarDen = 0, timeNum = 0, timeDen = 0;
        int threads = 0;
        std::string extradata;
        bool operator==(const Settings&) const = default;
    };
    static Settings settingsOf(const AVStream& stream, int threads);
    struct Kept {
        Settings settings;
        ff::CodecPtr decoder;
    };

    const std::size_t most_;
    const Miss miss_;
    mutable std::mutex mutex_; // guards kept_, open_
    std::list<Kept> kept_;      // oldest first
    bool open_ = true;
    std::atomic<std::uint64_t> reused_{0};
};

} // namespace KerboVE
