#pragma once

#include <chrono>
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
    virtual bool Repeat(double seconds) = 0;
    virtual bool Finish() = 0;
};

// What a recorder works with; each one left null is the real one: the
// steady clock, the X server of DISPLAY, the engine's encoder handed over
// with the record.
struct CaptureServices {
    ICaptureClock* clock = nullptr;
    IScreenSource* screen = nullptr;
    IFrameEncoder* encoder = nullptr;
};

} // namespace vorcap
