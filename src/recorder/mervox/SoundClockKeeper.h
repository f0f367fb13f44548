#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace mervox {

// Keeps a recorded input's sound on the recording's clock, the steady
// clock the picture's slots are counted on. The sound server counts its
// samples by its own clock, which runs a little fast or slow against the
// system's (tens of parts a million): counted sample by sample, the sound
// of a long recording ends tens of milliseconds off its picture. A server
// that stalls gives fewer samples than the time that passed.
//
// What arrives is compared with the time the recording has run: its
// offset, the sound written less that time. Reads come late under load,
// in bursts, which makes the sound look behind for a while but never
// ahead, so the offset is judged by its highest value over the last few
// seconds (the least late read), against the highest of the recording's
// first seconds. Ahead by more than a margin, a little of the sound is
// dropped at a time until it is back; behind by more for all of the last
// seconds, the sound missing is put back as silence in one piece. A
// healthy run stays inside both margins and is written as it comes.
class SoundClockKeeper {
public:
    using Duration = std::chrono::steady_clock::duration;

    // What to do with one delivery: silence frames written before it, or
    // its first `drop` frames left out (never more than it holds).
    struct Correction {
        std::int64_t silence = 0;
        std::int64_t drop = 0;
    };

    // The settings, in frames at `rate` where they are lengths of sound.
    struct Limits {
        Duration settle = std::chrono::seconds(5); // the first seconds, whose highest offset is kept
        Duration window = std::chrono::seconds(4); // the recent seconds judged together
        Duration ahead = std::chrono::milliseconds(10);
        Duration behind = std::chrono::milliseconds(20);
        Duration dropStep = std::chrono::milliseconds(1); // the most dropped from one delivery
    };

    explicit SoundClockKeeper(int rate) : SoundClockKeeper(rate, Limits{}) {}
    SoundClockKeeper(int rate, const Limits& limits);

    // A delivery of `frames` once the recording has run `elapsed` (pauses
    // left out) with `written` frames in its file so far.
    Correction take(Duration elapsed, std::int64_t written, std::int64_t frames);

    std::int64_t droppedFrames() const { return dropped_; }
    std::int64_t silenceFrames() const { return padded_; }

private:
    struct Reading {
        Duration at;
        double offset; // in frames, the corrections since included
    };

    double framesIn(Duration d) const;

    int rate_;
    Limits limits_;
    std::deque<Reading> recent_;
    double reference_ = 0;
    bool haveReference_ = false;
    bool cutting_ = false; // dropping until back at the reference
    std::int64_t dropped_ = 0, padded_ = 0;
};

} // namespace mervox
