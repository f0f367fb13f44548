#pragma once

#include <atomic>
#include <chrono>

namespace KerboVE {

// Whether a timeline player of this process is playing: handing out its
// frames one after another, the last within `within`. Work that can wait
// (the timeline's thumbnails, the decoders kept for single frames) leaves
// the processors and the memory to it meanwhile. Safe from any thread.
bool anyTimelinePlaying(std::chrono::milliseconds within = std::chrono::milliseconds(1000));

// Each player's own mark in that: set playing as it hands out frames in
// order, and no longer once it rests, seeks, ends or goes.
class PlayingMark {
public:
    PlayingMark() = default;
    ~PlayingMark() { set(false); }
    PlayingMark(const PlayingMark&) = delete;
    PlayingMark& operator=(const PlayingMark&) = delete;

    // true: a frame was handed out in order just now.
    void set(bool playing);

private:
    std::atomic<bool> counted_{false};
};

} // namespace KerboVE
