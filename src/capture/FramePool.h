#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>

#include "capture/YuvFrameQueue.h"

namespace vorcap {

// One captured frame: 32-bit top-down BGRA pixels and the time it was taken.
struct Frame {
    std::int32_t id = -1;      // pool slot, or a running number outside the pool
    std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0;
    std::int64_t stampMs = 0;  // since the first frame, pauses left out
    bool owned = false;        // pixels were allocated for this frame
    YuvFrame* yuv = nullptr;   // the frame converted, in place of the pixels
};

// Capture interval the frame rate asks for, in milliseconds.
std::uint32_t NominalFrameInterval(std::int32_t framesPerSecond);

// Queue warning levels.
enum WarningLevel : int { LevelBelow = 1, LevelGrowing = 2, LevelHigh = 4, LevelVeryHigh = 8, LevelBalanced = 16 };
int QueueWarningLevel(int length, int lastLength);
// A queue's length as if it held kSlots frames, for the warning levels of
// a queue that holds `capacity`.
int ScaledQueueLength(int length, int capacity);
// The interval in force after a warning level.
std::uint32_t BalancedFrameInterval(std::uint32_t current, std::uint32_t nominal, int level);

// Frame slots in a file-backed mapping, so a long queue of large frames does
// not need committed heap memory.
class CFramePool {
public:
    // The most slots a pool has, and the fewest.
    static constexpr int kSlots = 50;
    static constexpr int kFewestSlots = 3;
    static constexpr const char* kFileName = "Mo4TempFileMap.vrfm";
    // Slots readied before Create returns, enough for the first frames.
    static constexpr int kSlotsReadyAtOnce = 3;

    CFramePool() = default;
    ~CFramePool();
    CFramePool(const CFramePool&) = delete;
    CFramePool& operator=(const CFramePool&) = delete;

    // False when the file or the mapping cannot be made, or when the pool
    // would not fit in memory; the caller then encodes on the capture thread.
    // The first slots are ready on return, the others are readied by a
    // thread of the pool while the recording starts.
    // `slotCount` is clamped to kFewestSlots .. kSlots.
    bool Create(const std::string& folder, std::uint32_t frameSize, int slotCount = kSlots);
    // The same pool in a memory file that another process (the X server)
    // may map and write into: no file in any folder, and no disk behind the
    // pages, so writes by either side are never held up by writeback.
    bool CreateInMemory(std::uint32_t frameSize, int slotCount = kSlots);
    // True when the backing file is gone afterwards.
    bool Close();

    // A free slot, or false when every slot carries a queued frame: the one
    // given back last, else the next one readied. While slots are still
    // being readied, waits for the next one.
    bool Take(Frame* frame);
    void Give(std::int32_t slot);
    int FreeCount() const;
    int SlotCount() const { return slots_; }
    const std::string& Path() const { return path_; }
    // The pool's descriptor and mapping, while it is open: the slots lie
    // one after another from Memory().
    int Descriptor() const { return fd_; }
    std::uint8_t* Memory() const { return view_; }
    std::size_t Bytes() const { return viewBytes_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint8_t* view_ = nullptr;
    std::size_t viewBytes_ = 0;
    std::uint32_t frameSize_ = 0;
    int slots_ = kSlots;
    bool fits(std::uint32_t frameSize, int slotCount, std::uint64_t* bytes);
    bool mapSlots(std::uint64_t bytes, bool shared);
    void readySlot(std::int32_t slot);
    void readyTheRest(std::int32_t from);

    mutable std::mutex lock_;
    std::condition_variable readied_;
    std::deque<std::int32_t> free_;
    std::int32_t readyCount_ = 0;    // slots readied so far; under lock_
    std::atomic<bool> stopReady_{false};
    std::thread readier_;
};

class CFrameQueue {
public:
    // Appends the frame and returns the warning level for the new length.
    int EnqueueFrame(const Frame& frame);
    bool TakeFront(Frame* frame);
    // As TakeFront, waiting up to `bound` for a frame.
    bool WaitFront(Frame* frame, std::chrono::milliseconds bound);
    int Length() const;

private:
    mutable std::mutex lock_; // guards frames_ and lastLength_
    std::condition_variable queued_;
    std::deque<Frame> frames_;
    int lastLength_ = 0;
};

} // namespace vorcap
