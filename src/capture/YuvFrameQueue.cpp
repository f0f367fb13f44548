/*
 * Hands converted frames from the capture to the encoder through a bounded set of reusable
 * buffers. A buffer goes from Acquire to Push, out through Pop or WaitPop, and back through
 * Release; one that is never released counts against the bound until Close. One mutex guards the
 * lists, while the sizes are set by Open without it, so Open has to finish before other threads
 * use the queue.
 */
#include "capture/YuvFrameQueue.h"

#include <sys/mman.h>

#include <algorithm>

namespace vorcap {

CYuvFrameQueue::~CYuvFrameQueue() { Close(); }

bool CYuvFrameQueue::Open(int width, int height, std::size_t boundBytes)
{
    // Has to come before the sizes change, because Close unmaps the old buffers with the old
    // frameBytes_.
    Close();
    if (width <= 0 || height <= 0)
        return false;
    width_ = width;
    height_ = height;
    const std::size_t luma = std::size_t(width) * std::size_t(height);
    const std::size_t chroma = std::size_t((width + 1) / 2) * std::size_t((height + 1) / 2);
    frameBytes_ = luma + 2 * chroma;
    // A 1920 × 1080 frame takes 2073600 + 2 * 518400 = 3110400 bytes, so a bound of 67108864 holds
    // 21.
    capacity_ = int(std::clamp<std::size_t>(boundBytes / frameBytes_, 2, kMostFrames));
    std::lock_guard<std::mutex> guard(lock_);
    // Reserved whole, so the frames handed out keep their places.
    buffers_.reserve(std::size_t(capacity_));
    return true;
}

// Every frame handed out becomes invalid here, so neither side may still be using one.
void CYuvFrameQueue::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (Buffer& b : buffers_)
        ::munmap(b.memory, frameBytes_);
    buffers_.clear();
    free_.clear();
    queued_.clear();
    capacity_ = 0;
}

YuvFrame* CYuvFrameQueue::Acquire()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!free_.empty()) {
        YuvFrame* f = free_.back();
        free_.pop_back();
        return f;
    }
    if (int(buffers_.size()) >= capacity_)
        return nullptr;
    // Mapped rather than taken from the heap, so the pages go back to the
    // system when the recording ends, whatever the allocator's thresholds.
    void* memory = ::mmap(nullptr, frameBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    Buffer b;
    b.memory = static_cast<std::uint8_t*>(memory);
    // Chroma sizes round up, as in Open: a width of 5 has 3 chroma columns.
    const int chromaStride = (width_ + 1) / 2;
    const std::size_t luma = std::size_t(width_) * std::size_t(height_);
    b.frame.planes[0] = b.memory;
    b.frame.planes[1] = b.memory + luma;
    b.frame.planes[2] = b.memory + luma + std::size_t(chromaStride) * std::size_t((height_ + 1) / 2);
    b.frame.strides[0] = width_;
    b.frame.strides[1] = b.frame.strides[2] = chromaStride;
    buffers_.push_back(b);
    return &buffers_.back().frame;
}

int CYuvFrameQueue::Push(YuvFrame* frame)
{
    int n = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(frame);
        n = int(queued_.size());
    }
    // Notified after the lock is dropped, so the woken thread need not wait for it.
    pushed_.notify_one();
    return n;
}

YuvFrame* CYuvFrameQueue::Pop()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (queued_.empty())
        return nullptr;
    YuvFrame* f = queued_.front();
    queued_.pop_front();
    return f;
}

YuvFrame* CYuvFrameQueue::WaitPop(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> guard(lock_);
    // The condition covers frames queued before the wait as well as wake-ups without a frame.
    if (!pushed_.wait_for(guard, bound, [this] { return !queued_.empty(); }))
        return nullptr;
    YuvFrame* f = queued_.front();
    queued_.pop_front();
    return f;
}

void CYuvFrameQueue::Release(YuvFrame* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_back(frame);
}

int CYuvFrameQueue::Length() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(queued_.size());
}

int CYuvFrameQueue::InUse() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(buffers_.size() - free_.size());
}

std::size_t CYuvFrameQueue::BytesHeld() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return buffers_.size() * frameBytes_;
}

} // namespace vorcap
