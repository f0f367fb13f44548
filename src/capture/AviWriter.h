#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vorcap {

// Where a frame goes in an AVI file whose time unit is the frame period:
// the elapsed time in periods, or simply the next index for periods above
// a second. Elapsed time leaves pauses out, so a pause leaves no gap.
std::int64_t AviFrameIndex(std::int64_t elapsedMs, std::int32_t framePeriodMs, std::int64_t lastIndex);

// An AVI file written by FFmpeg's muxer, its frames encoded by the FFmpeg
// encoder of a FOURCC (0: uncompressed 32-bit frames).
class AviWriter {
public:
    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    struct Settings {
        int width = 0, height = 0;
        std::uint32_t fourcc = 0;
        // The time unit is scale / rate seconds (the recorder: 1 / 200).
        std::uint32_t scale = 1, rate = 200;
        // 0 to 10000, higher is better; 0 leaves the encoder's default.
        std::uint32_t quality = 0;
        // Frames between key frames.
        int keyInterval = 200;
    };

    // False, with *error saying why, when the file or encoder cannot be set up.
    bool Open(const std::string& path, const Settings& settings, std::string* error);
    // One 32-bit BGRA frame, top row first, rows of width × 4 bytes, at an
    // index in time units; an index not after the last written is skipped
    // (true). False when writing fails.
    bool WriteFrame(const std::uint8_t* pixels, std::int64_t index);
    // Flushes the encoder and completes the index; false on failure.
    bool Finish();
    std::int64_t FramesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vorcap
