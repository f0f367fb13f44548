#pragma once

#include <atomic>
#include <cstdint>

namespace KerboVE {

// One account of the bytes that decoded pictures and open decoders hold,
// for the caches that keep them: each charges what it keeps and gives it
// back when it lets go, and before it keeps more it makes room under the
// one limit by letting go of its own least recently used. Safe from any
// thread.
class MemoryBudget {
public:
    explicit MemoryBudget(std::int64_t limit) : limit_(limit > 0 ? limit : 1) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::int64_t limit() const { return limit_; }
    std::int64_t used() const { return used_.load(std::memory_order_relaxed); }
    // Bytes kept (positive) or let go (negative).
    void charge(std::int64_t bytes) { used_.fetch_add(bytes, std::memory_order_relaxed); }
    // What is left under the limit, 0 when it is spent.
    std::int64_t room() const
    {
        const std::int64_t left = limit_ - used();
        return left > 0 ? left : 0;
    }

private:
    const std::int64_t limit_;
    std::atomic<std::int64_t> used_{0};
};

// The bytes a machine of `physicalBytes` gives its pictures and decoders:
// 2.4 / sqrt(MiB) of the memory, within 7 and 32 %.
std::int64_t pictureMemoryLimit(std::uint64_t physicalBytes);
// The same for this machine.
std::int64_t pictureMemoryLimit();

} // namespace KerboVE
