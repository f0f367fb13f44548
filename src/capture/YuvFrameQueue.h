#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vorcap {

// One captured frame as the encoder takes it: 8-bit 4:2:0 planes, three
// eighths of the bytes of its BGRA picture.
struct YuvFrame {
    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    std::int64_t stampMs = 0;
};

// The frames waiting for the encoder, converted, bounded in bytes: an
// encoder that stalls finds every frame captured meanwhile until the bound,
// and the capture drops the rest. Buffers are made as the queue first needs
// them and kept until Close, so a recording whose encoder keeps up holds
// two or three of them, not the bound's worth.
class CYuvFrameQueue {
public:
    // The most frames queued whatever their size, as many as the largest
    // pool of whole pictures holds.
    static constexpr int kMostFrames = 50;

    CYuvFrameQueue() = default;
    ~CYuvFrameQueue();
    CYuvFrameQueue(const CYuvFrameQueue&) = delete;
    CYuvFrameQueue& operator=(const CYuvFrameQueue&) = delete;

    // False for a size that is not positive; an earlier set-up is closed.
    bool Open(int width, int height, std::size_t boundBytes);
    void Close();

    // Bytes of one frame, and how many frames the bound holds (at least two:
    // one the encoder works on, one being converted).
    std::size_t FrameBytes() const { return frameBytes_; }
    int Capacity() const { return capacity_; }

    // A buffer to convert the next frame into; null when the bound is
    // reached, every buffer being queued or with the encoder.
    YuvFrame* Acquire();
    // Queued for the encoder, in order; the frames queued now.
    int Push(YuvFrame* frame);
    // The oldest queued frame, or null.
    YuvFrame* Pop();
    // As Pop, waiting up to `bound` for a frame.
    YuvFrame* WaitPop(std::chrono::milliseconds bound);
    // A buffer from Acquire or Pop goes back for another frame.
    void Release(YuvFrame* frame);
    // Frames queued, not counting the one the encoder works on.
    int Length() const;
    // Buffers taken and not yet released: queued, being converted or with
    // the encoder.
    int InUse() const;
    // Buffer bytes made so far: never above Capacity() × FrameBytes().
    std::size_t BytesHeld() const;

private:
    struct Buffer {
        YuvFrame frame;
        std::uint8_t* memory = nullptr;
    };

    int width_ = 0, height_ = 0;
    std::size_t frameBytes_ = 0;
    int capacity_ = 0;
    mutable std::mutex lock_; // guards the three lists
    std::condition_variable pushed_;
    std::vector<Buffer> buffers_;
    std::vector<YuvFrame*> free_;
    std::deque<YuvFrame*> queued_;
};

} // namespace vorcap
