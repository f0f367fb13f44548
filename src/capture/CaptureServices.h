#pragma once

#include "capture/YuvFrameQueue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vorcap {

struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// The capture loop's time: frames are due on its deadlines.
class ICaptureClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~ICaptureClock() = default;
    virtual TimePoint Now() = 0;
    virtual void SleepUntil(TimePoint when) = 0;
};

// Where the frames are copied from.
class IScreenSource {
public:
    virtual ~IScreenSource() = default;
    // False when there is no screen to copy.
    virtual bool Open() = 0;
    virtual Rect RootRect() const = 0;
    virtual bool UseSharedMemory(const Rect& region) = 0;
    virtual bool SharedMemoryInUse() const = 0;
    // Frames lying in memory the screen can write into are copied there
    // by the screen itself, with no copy in between. The memory is a memory
    // file's descriptor and this process's mapping of it; false when the
    // screen cannot take it.
    virtual bool CanShareFrameMemory() const { return false; }
    virtual bool ShareFrameMemory(int, std::uint8_t*, std::size_t) { return false; }
    // Before the memory goes.
    virtual void StopSharingFrameMemory() {}
    // The copies made so, for the diagnostics.
    virtual std::int64_t CopiesInPlace() const { return 0; }
    // Copies the region into a width × height BGRA frame with alpha 0xFF.
    virtual bool Grab(const Rect& region, std::uint8_t* frame) = 0;
    virtual void RequestPointer() = 0;
    virtual void DrawPointer(const Rect& region, std::uint8_t* frame) = 0;
};

// Where the frames go: each picture at its time in seconds, or the picture
// before once more.
class IFrameEncoder {
public:
    virtual ~IFrameEncoder() = default;
    virtual bool Write(const std::uint8_t* pixels, std::uint32_t size, double seconds) = 0;
    // An encoder that takes 8-bit 4:2:0 planes gets the frames so, converted
    // as they are queued: a queue of them holds three eighths of the bytes.
    virtual bool TakesPlanes() const { return false; }
    virtual bool WritePlanes(const YuvFrame&, double) { return false; }
    virtual bool Repeat(double seconds) = 0;
    virtual bool Finish() = 0;
    // After a refused picture: the system's error number when the file
    // itself takes no more (a full disk), 0 when only that frame was dropped.
    virtual int WriteError() { return 0; }
};

// What a recorder works with; each one left null is the real one: the
// steady clock, the X server of DISPLAY, the engine's encoder handed over
// with the record.
struct CaptureServices {
    ICaptureClock* clock = nullptr;
    IScreenSource* screen = nullptr;
    IFrameEncoder* encoder = nullptr;
    // The bytes the frames waiting for the encoder may hold; 0, the
    // recorder's own bound (for converted frames, what the pool leaves of
    // the recording's bytes).
    std::size_t queueBytes = 0;
};

} // namespace vorcap
