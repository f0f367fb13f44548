#pragma once

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace KerboVE {

// Plays queued S16 stereo 44.1 kHz blocks on a sound device of its own,
// and keeps the clock the pictures follow. Several outputs may be open at
// once (a timeline preview, a clip dialog, the snapshot sound). When no
// device opens, the clock runs on the video base and the wall clock, and
// the owner plays silent.
class AudioOutput {
public:
    // Called on the sound thread, where an owner only posts.
    struct Hooks {
        std::function<void(double time)> blockUsed; // a block was played out; its time
        std::function<void()> ranDry;               // the queue ran out of sound while playing
    };

    AudioOutput() = default;
    ~AudioOutput() { close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Before open: the sound thread reads them without a lock.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Before play: how far the clock may fall behind the wall clock since
    // the sound began (0, the default: the clock holds with the sound).
    // With a bound, a sound thread that is not given its periods in time
    // (a busy machine) or a queue that ran dry no longer holds back the
    // pictures that follow the clock, and sound that comes later than the
    // bound allows is left out, so that sound and pictures meet again.
    void setMostLag(double seconds) { mostLag_.store(std::max(0.0, seconds)); }
    // Opens a device, paused: it plays silence until play. False (with
    // *error) when sound cannot start or no device opens.
    bool open(std::string* error);
    // The device is open in SDL (still there after other outputs closed).
    bool isOpen() const;
    void close();

    // Starts the clock at videoBase (the first frame's time) and plays the
    // queue; the audio base is the first queued block's time, or the first
    // block the device plays when none was queued yet.
    void play(double videoBase);
    // Pauses: the device plays silence, no block is used, the clock holds.
    void stop();
    bool playing() const { return playing_.load(); }

    // The output plays an owned copy of the block (the caller's block is
    // left as it was); blocks play oldest first from their offset.
    void queue(KerboVEMediaSample* block);
    void clearQueue();
    size_t queuedBlocks() const;

    // 0 (silence) .. 128 (the blocks as they are).
    void setVolume(int volume) { volume_.store(std::clamp(volume, 0, 128)); }
    int volume() const { return volume_.load(); }

    // Seconds on the play clock: with sound playing, the time of the
    // sound last handed to the device plus the wall time since, no more
    // than the most lag (setMostLag) behind the wall clock; else the video
    // base plus the wall time since play.
    double clockTime() const;
    // Bytes of sound (not silence) handed to the device since play.
    int64_t bytesPlayed() const;
    // Bytes of queued sound left out since play, as later than the most
    // lag allows.
    int64_t bytesLeftOut() const;
    // Periods handed to the device since open, silent (paused, dry) or not:
    // the sound thread's pace, which a pause keeps.
    int64_t periodsServed() const { return periodsServed_.load(); }

    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSecond = kRate * kChannels * 2;
    static constexpr int kCallbackFrames = 1024;

private:
    static void callback(void* self, uint8_t* stream, int len);
    void fill(uint8_t* stream, int len);
    using Clock = std::chrono::steady_clock;

    std::atomic<uint32_t> device_{0};
    bool subsystem_ = false;
    Hooks hooks_;
    std::atomic<int> volume_{128};
    std::atomic<double> mostLag_{0.0};
    std::atomic<bool> playing_{false};
    std::atomic<int64_t> periodsServed_{0};
    bool wasDry_ = true; // the sound thread's own: the queue was empty at the last callback

    mutable std::mutex queueMutex_; // guards queue_; taken before clockMutex_
    std::deque<KerboVERef<KerboVEMediaSample>> queue_;

    mutable std::mutex clockMutex_; // guards the fields below
    bool audioStarted_ = false;     // the device has played sound since play
    double audioBase_ = 0;
    double videoBase_ = 0;
    int64_t bytesPlayed_ = 0;
    int64_t bytesLeftOut_ = 0;
    // The wall clock's place in the sound: wallBase_ seconds at wallFrom_,
    // set where the sound begins and moved on to the sound whenever the
    // device takes it ahead of the wall (its own clock runs a little fast).
    double wallBase_ = 0;
    Clock::time_point wallFrom_{};
    Clock::time_point start_{};
    Clock::time_point lastCallback_{};
    Clock::time_point stoppedAt_{};
    bool stopped_ = true;
    // The clock never goes back while it follows one base: the wall time filled in
    // between callbacks can run past what the last callback handed over
    // (a short last block, an empty callback).
    mutable double lastClock_ = -1e300;
};

} // namespace KerboVE
