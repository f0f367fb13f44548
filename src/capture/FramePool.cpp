#include "capture/FramePool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace vorcap {

std::uint32_t NominalFrameInterval(std::int32_t framesPerSecond)
{
    return framesPerSecond > 0 ? std::uint32_t(1000 / framesPerSecond) : 33u;
}

int QueueWarningLevel(int length, int lastLength)
{
    if (length < 10)
        return LevelBelow;
    if (length < 20)
        return length - lastLength >= 2 ? LevelGrowing : LevelBalanced;
    if (length < 40)
        return LevelHigh;
    return LevelVeryHigh;
}

int ScaledQueueLength(int length, int capacity)
{
    return capacity > 0 ? int(std::int64_t(length) * CFramePool::kSlots / capacity) : length;
}

std::uint32_t BalancedFrameInterval(std::uint32_t current, std::uint32_t nominal, int level)
{
    switch (level) {
    case LevelBelow:
        return current > nominal ? std::max(nominal, current > 15 ? current - 15 : 0u) : current;
    case LevelGrowing:
        return current + 2;
    case LevelHigh:
        return current + 10;
    case LevelVeryHigh:
        return current + 30;
    default:
        return current;
    }
}

CFramePool::~CFramePool() { Close(); }

// The whole pool is mapped at once: refuse a size that overflows or that
// a 32-bit count could not hold, rather than map too little.
bool CFramePool::fits(std::uint32_t frameSize, int slotCount, std::uint64_t* bytes)
{
    slots_ = std::clamp(slotCount, kFewestSlots, kSlots);
    *bytes = std::uint64_t(frameSize) * std::uint64_t(slots_);
    return frameSize != 0 && *bytes <= std::numeric_limits<std::uint32_t>::max() &&
           *bytes <= std::uint64_t(std::numeric_limits<off_t>::max());
}

bool CFramePool::Create(const std::string& folder, std::uint32_t frameSize, int slotCount)
{
    std::uint64_t bytes = 0;
    if (!Close() || !fits(frameSize, slotCount, &bytes) || folder.empty())
        return false;
    path_ = folder + "/" + kFileName;
    ::unlink(path_.c_str()); // a leftover of an earlier run is replaced
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        path_.clear();
        return false;
    }
    frameSize_ = frameSize;
    // Private: only this process's two threads use the slots, and a private
    // page stops being the file's once written. A shared mapping of a file
    // on disk is written back while the capture runs, and frames waiting on
    // that writeback come too late for their slots.
    return mapSlots(bytes, false);
}

bool CFramePool::CreateInMemory(std::uint32_t frameSize, int slotCount)
{
    std::uint64_t bytes = 0;
    if (!Close() || !fits(frameSize, slotCount, &bytes))
        return false;
    fd_ = ::memfd_create("vorcap-frame-pool", MFD_CLOEXEC);
    if (fd_ < 0)
        return false;
    frameSize_ = frameSize;
    return mapSlots(bytes, true);
}

bool CFramePool::mapSlots(std::uint64_t bytes, bool shared)
{
    if (::ftruncate(fd_, off_t(bytes)) != 0) {
        Close();
        return false;
    }
    void* view = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, shared ? MAP_SHARED : MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        Close();
        return false;
    }
    view_ = static_cast<std::uint8_t*>(view);
    viewBytes_ = std::size_t(bytes);
    {
        std::lock_guard<std::mutex> guard(lock_);
        free_.clear();
        readyCount_ = 0;
    }
    stopReady_.store(false);
    for (int s = 0; s < std::min(kSlotsReadyAtOnce, slots_); ++s)
        readySlot(s);
    readier_ = std::thread([this] { readyTheRest(kSlotsReadyAtOnce); });
    return true;
}

// The first write to each page of a file mapping faults it in through the
// file system: on a disk folder the first lap of 1080p frames took 25-30 ms
// a copy, so each of the first 50 frames missed its slot. Readying every
// slot before the start took 0.3-1 s on a loaded machine, the start's delay;
// so the pages are faulted in here, off the capture thread, and a slot is
// handed out only once it is ready.
void CFramePool::readySlot(std::int32_t slot)
{
    const std::size_t page = std::size_t(std::max(4096L, ::sysconf(_SC_PAGESIZE)));
    const std::size_t from = std::size_t(slot) * frameSize_ / page * page;
    const std::size_t to = std::min(viewBytes_, std::size_t(slot + 1) * frameSize_);
#ifdef MADV_POPULATE_WRITE
    const bool populated = ::madvise(view_ + from, to - from, MADV_POPULATE_WRITE) == 0;
#else
    const bool populated = false;
#endif
    if (!populated) {
        // An older kernel: a write to each page breaks its copy-on-write,
        // or gives a memory file's page its memory. The page shared with the
        // slot before was written when that slot was readied, and may carry
        // its frame by now, so it is left alone.
        volatile std::uint8_t* p = view_;
        const std::size_t start = slot == 0 ? 0 : (std::size_t(slot) * frameSize_ + page - 1) / page * page;
        for (std::size_t at = start; at < to; at += page)
            p[at] = 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_back(slot);
    ++readyCount_;
    readied_.notify_all();
}

void CFramePool::readyTheRest(std::int32_t from)
{
    for (std::int32_t s = from; s < slots_ && !stopReady_.load(); ++s)
        readySlot(s);
}

bool CFramePool::Close()
{
    stopReady_.store(true);
    {
        // Under the lock, so a Take about to wait sees the stop.
        std::lock_guard<std::mutex> guard(lock_);
    }
    readied_.notify_all();
    if (readier_.joinable())
        readier_.join();
    if (view_)
        ::munmap(view_, viewBytes_);
    view_ = nullptr;
    viewBytes_ = 0;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        free_.clear();
    }
    if (path_.empty())
        return true;
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0)
        ::unlink(path_.c_str());
    const bool gone = ::stat(path_.c_str(), &st) != 0 && errno == ENOENT;
    if (gone)
        path_.clear();
    return gone;
}

bool CFramePool::Take(Frame* frame)
{
    std::unique_lock<std::mutex> guard(lock_);
    // Waits at most for one slot to be readied, and only while the encoder
    // holds every slot readied so far.
    readied_.wait(guard, [this] { return !free_.empty() || readyCount_ >= slots_ || stopReady_.load(); });
    if (!view_ || free_.empty())
        return false;
    const std::int32_t s = free_.front();
    free_.pop_front();
    frame->id = s;
    frame->pixels = view_ + std::size_t(s) * frameSize_;
    frame->size = frameSize_;
    frame->owned = false;
    return true;
}

void CFramePool::Give(std::int32_t slot)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A slot given back is the next one taken: while the encoder keeps up,
    // the frames go round two or three slots still in the processor's
    // cache, where a round of all fifty would meet memory at each copy.
    if (view_ && slot >= 0 && slot < slots_ && std::find(free_.begin(), free_.end(), slot) == free_.end())
        free_.push_front(slot);
}

int CFramePool::FreeCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(free_.size());
}

int CFrameQueue::EnqueueFrame(const Frame& frame)
{
    int n = 0, last = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        frames_.push_back(frame);
        n = int(frames_.size());
        last = lastLength_;
        lastLength_ = n;
    }
    queued_.notify_one();
    return QueueWarningLevel(n, last);
}

bool CFrameQueue::TakeFront(Frame* frame)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty())
        return false;
    *frame = frames_.front();
    frames_.pop_front();
    return true;
}

bool CFrameQueue::WaitFront(Frame* frame, std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!queued_.wait_for(guard, bound, [this] { return !frames_.empty(); }))
        return false;
    *frame = frames_.front();
    frames_.pop_front();
    return true;
}

int CFrameQueue::Length() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(frames_.size());
}

} // namespace vorcap
