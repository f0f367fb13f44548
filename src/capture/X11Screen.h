#pragma once

#include "capture/CaptureServices.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace vorcap {


// The part of r inside a bounds rectangle (width or height 0 when none).
Rect IntersectRect(const Rect& r, const Rect& bounds);

// Straight-alpha blend of one channel, rounded as the frames expect.
inline std::uint8_t BlendChannel(std::uint32_t frame, std::uint32_t pointer, std::uint32_t alpha)
{
    return std::uint8_t(((frame * (255 - alpha) + pointer * alpha + 128) * 257) >> 16);
}

// A premultiplied ARGB pixel made straight.
std::uint32_t Unpremultiply(std::uint32_t argb);

// Blends a straight-alpha BGRA picture whose top-left lies at (x, y) of the
// frame, its alpha scaled by opacity (percent); the part outside the frame
// is left out and the frame's alpha stays.
void BlendPicture(std::uint8_t* frame, int frameW, int frameH, const std::uint32_t* picture, int picW, int picH,
                  int pictureStride, int x, int y, int opacityPercent = 100);

// The X screen through its own connection: region copies of the root
// window and the pointer image. Every error comes back as a reply; none ends
// the process.
class X11Screen final : public IScreenSource {
public:
    X11Screen() = default;
    ~X11Screen() override;
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // Connects to the display named in DISPLAY; false when there is none.
    bool Open() override;
    bool IsOpen() const { return conn_ != nullptr; }
    Rect RootRect() const override { return {0, 0, rootW_, rootH_}; }

    // Sets up the shared-memory path for frames of width × height when the
    // server offers it and the region lies inside one monitor.
    bool UseSharedMemory(const Rect& region) override;
    bool SharedMemoryInUse() const override { return shmSeg_ != 0; }
    // With shared memory in use and a server that takes descriptors
    // (MIT-SHM 1.2), frames in the given memory are copied into in place.
    bool CanShareFrameMemory() const override { return shmSeg_ != 0 && passesDescriptors_; }
    bool ShareFrameMemory(int fd, std::uint8_t* memory, std::size_t bytes) override;
    void StopSharingFrameMemory() override;
    bool FrameMemoryShared() const { return frameSeg_ != 0; }
    std::int64_t CopiesInPlace() const override { return copiesInPlace_; }

    // Copies the region into a width × height BGRA frame with alpha 0xFF;
    // the parts outside the root stay black. False when the server refused.
    bool Grab(const Rect& region, std::uint8_t* frame) override;
    // Asks for the pointer's picture ahead, so that its reply comes with
    // the next copy's instead of after one more round trip.
    void RequestPointer() override;
    // Draws the pointer where it lies in the region (from the picture asked
    // for ahead, or asked for now).
    void DrawPointer(const Rect& region, std::uint8_t* frame) override;

private:
    bool grabShared(const Rect& part, std::uint8_t* frame, const Rect& region);
    bool grabInPlace(const Rect& region, std::uint8_t* frame);
    bool grabPlain(const Rect& part, std::uint8_t* frame, const Rect& region);
    void releaseShared();

    xcb_connection_t* conn_ = nullptr;
    std::uint32_t root_ = 0;
    std::int32_t rootW_ = 0, rootH_ = 0;
    bool xfixes_ = false;
    bool pointerAsked_ = false;
    unsigned int pointerCookie_ = 0; // the sequence of the pointer request asked ahead
    std::uint32_t shmSeg_ = 0;
    int shmId_ = -1;
    std::uint8_t* shmAddr_ = nullptr;
    std::size_t shmBytes_ = 0;
    bool passesDescriptors_ = false;
    // The frames' memory as the server has it attached.
    std::uint32_t frameSeg_ = 0;
    std::uint8_t* frameMemory_ = nullptr;
    std::size_t frameBytes_ = 0;
    std::int64_t copiesInPlace_ = 0;
};

} // namespace vorcap
